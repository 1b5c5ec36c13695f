#include "support/art_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <system_error>
#include <utility>

#include <sys/inotify.h>
#include <unistd.h>

#include "minwin/module_cache.h"
#include "os/mapped_file.h"
#include "support/temp_dir.h"

namespace qor::test {

namespace {

// The images' files, written once per process into a folder of their own: the interface tests opened
// libraries of some megabytes test after test, and writing each one afresh was most of their system time
// under the sanitizers. A test's folder gets a hard link to a file that no other name links, so each name
// of a test is still a file of its own to it (an image placed under two names has two files). A test may
// write over its library in place (a module still open then reads the new bytes), which changes the shared
// file too: a file is linked again only while it still holds its image.
class WrittenImages {
 public:
  WrittenImages() = default;
  ~WrittenImages() {
    if (watcher_ >= 0) close(watcher_);
  }
  WrittenImages(const WrittenImages&) = delete;
  WrittenImages& operator=(const WrittenImages&) = delete;

  // Links a file of the image to the path, which must not exist yet; false when it could not be.
  bool Link(const std::shared_ptr<const std::vector<uint8_t>>& image, const std::string& path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::string file = FreeFile(image);
    if (file.empty()) return false;
    std::error_code code;
    std::filesystem::create_hard_link(file, path, code);
    return !code;
  }

 private:
  struct Written {
    std::shared_ptr<const std::vector<uint8_t>> image;
    std::string file;
    int watch = -1;  // the file's inotify watch; -1: none, its bytes are compared instead
    bool written_to = false;
  };

  // A file of the image that no test's name links, written when there is none; empty when it cannot be.
  std::string FreeFile(const std::shared_ptr<const std::vector<uint8_t>>& image) {
    constexpr size_t kKept = 16;
    NoteWrites();
    for (auto it = written_.begin(); it != written_.end();) {
      if (it->image != image || !Free(it->file)) {
        ++it;
      } else if (Holds(*it)) {
        written_.splice(written_.begin(), written_, it);
        return written_.front().file;
      } else {
        it = Forget(it);
      }
    }
    Written entry{image, folder_.File(std::to_string(next_++) + ".dll")};
    {
      std::ofstream out(entry.file, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(image->data()), static_cast<std::streamsize>(image->size()));
      if (!out.good()) return {};
    }
    if (watcher_ >= 0) entry.watch = inotify_add_watch(watcher_, entry.file.c_str(), IN_MODIFY);
    written_.push_front(std::move(entry));
    if (written_.size() > kKept) Forget(std::prev(written_.end()));
    return written_.front().file;
  }

  static bool Free(const std::string& file) {
    std::error_code code;
    return std::filesystem::hard_link_count(file, code) == 1 && !code;
  }

  // A file whose writes the watcher reports holds its image while none came; comparing the bytes of some
  // megabytes a link, for every library a test opened, was a twentieth of the finders' tests.
  static bool Holds(const Written& written) {
    if (written.watch >= 0) return !written.written_to;
    const std::unique_ptr<os::MappedFile> view = os::MappedFile::Open(written.file);
    const std::vector<uint8_t>& image = *written.image;
    return view != nullptr && view->size() == image.size() && std::equal(image.begin(), image.end(), view->base());
  }

  // Marks the files written to (or truncated) through any of their names since the last look.
  void NoteWrites() {
    if (watcher_ < 0) return;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = read(watcher_, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        for (Written& written : written_) {
          // A lost event may have been anyone's write.
          if (written.watch == event->wd || (event->mask & IN_Q_OVERFLOW) != 0) written.written_to = true;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  // The file's name goes; a test folder's link to it keeps the file itself.
  std::list<Written>::iterator Forget(std::list<Written>::iterator it) {
    if (it->watch >= 0) inotify_rm_watch(watcher_, it->watch);
    std::error_code ignored;
    std::filesystem::remove(it->file, ignored);
    return written_.erase(it);
  }

  std::mutex mutex_;
  TempDir folder_;
  std::list<Written> written_;
  uint64_t next_ = 0;
  int watcher_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
};

// Whether a module of the cache may map the file: matched by its name alone, so that any spelling of its
// folder counts.
bool HeldByModule(const std::string& file_name) {
  const minwin::ModuleCache* cache = minwin::CurrentModuleCache();
  return cache != nullptr && cache->FindLoadedModule(file_name) != nullptr;
}

}  // namespace

std::shared_ptr<const std::vector<uint8_t>> CachedImage(const install::ResourceLibrary& library) {
  // The fixtures open the same libraries test after test.
  constexpr size_t kKept = 8;
  using Resources = install::ResourceLibrary::Resources;
  static std::mutex mutex;
  static std::list<std::pair<Resources, std::shared_ptr<const std::vector<uint8_t>>>> built;
  const std::lock_guard<std::mutex> lock(mutex);
  for (auto it = built.begin(); it != built.end(); ++it) {
    if (it->first == library.resources()) {
      built.splice(built.begin(), built, it);
      return built.front().second;
    }
  }
  auto image = std::make_shared<const std::vector<uint8_t>>(library.Image());
  built.emplace_front(library.resources(), image);
  if (built.size() > kKept) built.pop_back();
  return image;
}

bool PlaceFile(const std::string& path, const std::shared_ptr<const std::vector<uint8_t>>& bytes) {
  static WrittenImages written;
  // A file an open module maps is written over in place, as a test that replaces a library expects: the
  // module reads the new bytes. One that no module holds is only a name, and takes a link like a new one (the
  // fixtures that give a slot a larger library wrote megabytes over the first one's file test after test).
  std::error_code code;
  bool there = std::filesystem::exists(path, code) || code;
  if (there && !code && !HeldByModule(std::filesystem::path(path).filename().string())) {
    there = !std::filesystem::remove(path, code) || code;
  }
  if (!there && written.Link(bytes, path)) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  return out.good();
}

ArtLibrary& ArtLibrary::Bitmap(uint16_t id, const std::vector<uint8_t>& packed_dib) {
  ResourceLibrary::Bitmap(id, packed_dib);
  return *this;
}

ArtLibrary& ArtLibrary::NamedBitmap(const std::string& name, const std::vector<uint8_t>& packed_dib) {
  ResourceLibrary::NamedBitmap(name, packed_dib);
  return *this;
}

ArtLibrary& ArtLibrary::RcData(uint16_t id, const std::vector<uint8_t>& bytes) {
  ResourceLibrary::RcData(id, bytes);
  return *this;
}

ArtLibrary& ArtLibrary::String(uint32_t id, const std::string& text) {
  ResourceLibrary::String(id, text);
  return *this;
}

ArtLibrary& ArtLibrary::Resource(uint16_t type, uint16_t id, const std::vector<uint8_t>& bytes) {
  ResourceLibrary::Resource(type, id, bytes);
  return *this;
}

ArtLibrary& ArtLibrary::Wave(uint16_t id, const std::vector<uint8_t>& bytes) {
  ResourceLibrary::Wave(id, bytes);
  return *this;
}

ArtLibrary& ArtLibrary::Add(const install::ResourceLibrary& other) {
  ResourceLibrary::Add(other);
  return *this;
}

void ArtLibrary::Place(const std::string& folder, const std::string& file_name) const {
  EXPECT_TRUE(PlaceFile(folder + "/" + file_name, CachedImage(*this))) << folder << "/" << file_name;
}

minwin::HMODULE ArtLibrary::Open(const std::string& folder, const std::string& file_name) {
  const std::string path = folder + "/" + file_name;
  Place(folder, file_name);
  const minwin::HMODULE module = minwin::LoadLibraryA(path.c_str());
  if (module != nullptr) opened_.push_back(module);
  return module;
}

ArtLibrary::~ArtLibrary() {
  for (const minwin::HMODULE module : opened_) minwin::FreeLibrary(module);
}

}  // namespace qor::test
