#include "support/art_library.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <system_error>

#include <sys/inotify.h>
#include <unistd.h>

#include "minwin/module_cache.h"
#include "os/mapped_file.h"
#include "support/pe_image_builder.h"
#include "support/startup_asset_builder.h"
#include "support/temp_dir.h"

namespace qor::test {

ArtLibrary& ArtLibrary::Bitmap(uint16_t id, const std::vector<uint8_t>& packed_dib) {
  resources_.bitmaps[id] = std::make_shared<const std::vector<uint8_t>>(packed_dib);
  return *this;
}

ArtLibrary& ArtLibrary::NamedBitmap(const std::string& name, const std::vector<uint8_t>& packed_dib) {
  resources_.named_bitmaps[name] = std::make_shared<const std::vector<uint8_t>>(packed_dib);
  return *this;
}

ArtLibrary& ArtLibrary::RcData(uint16_t id, const std::vector<uint8_t>& bytes) {
  resources_.rcdata[id] = std::make_shared<const std::vector<uint8_t>>(bytes);
  return *this;
}

ArtLibrary& ArtLibrary::String(uint32_t id, const std::string& text) {
  resources_.strings[id] = text;
  return *this;
}

ArtLibrary& ArtLibrary::Resource(uint16_t type, uint16_t id, const std::vector<uint8_t>& bytes) {
  resources_.others[{type, id}] = std::make_shared<const std::vector<uint8_t>>(bytes);
  return *this;
}

ArtLibrary& ArtLibrary::Wave(uint16_t id, const std::vector<uint8_t>& bytes) {
  resources_.waves[id] = std::make_shared<const std::vector<uint8_t>>(bytes);
  return *this;
}

namespace {

template <typename Key>
bool SameResources(const std::map<Key, ArtLibrary::Bytes>& a, const std::map<Key, ArtLibrary::Bytes>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.first == y.first && (x.second == y.second || *x.second == *y.second);
  });
}

}  // namespace

bool ArtLibrary::Resources::operator==(const Resources& other) const {
  return SameResources(bitmaps, other.bitmaps) && SameResources(named_bitmaps, other.named_bitmaps) &&
         SameResources(rcdata, other.rcdata) && strings == other.strings && SameResources(others, other.others) &&
         SameResources(waves, other.waves);
}

ArtLibrary& ArtLibrary::Add(const ArtLibrary& other) {
  for (const auto& [id, dib] : other.resources_.bitmaps) resources_.bitmaps[id] = dib;
  for (const auto& [name, dib] : other.resources_.named_bitmaps) resources_.named_bitmaps[name] = dib;
  for (const auto& [id, bytes] : other.resources_.rcdata) resources_.rcdata[id] = bytes;
  for (const auto& [id, text] : other.resources_.strings) resources_.strings[id] = text;
  for (const auto& [key, bytes] : other.resources_.others) resources_.others[key] = bytes;
  for (const auto& [id, bytes] : other.resources_.waves) resources_.waves[id] = bytes;
  return *this;
}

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

bool LinkWrittenImage(const std::shared_ptr<const std::vector<uint8_t>>& image, const std::string& path) {
  static WrittenImages written;
  return written.Link(image, path);
}

// Whether a module of the cache may map the file: matched by its name alone, so that any spelling of its
// folder counts.
bool HeldByModule(const std::string& file_name) {
  const minwin::ModuleCache* cache = minwin::CurrentModuleCache();
  return cache != nullptr && cache->FindLoadedModule(file_name) != nullptr;
}

}  // namespace

std::shared_ptr<const std::vector<uint8_t>> ArtLibrary::Image() const {
  // The fixtures open the same libraries test after test: an image is built once per process for each set
  // of resources (compared whole, so a changed library never gets a stale one), and the last few are kept.
  constexpr size_t kKept = 8;
  static std::mutex mutex;
  static std::list<std::pair<Resources, std::shared_ptr<const std::vector<uint8_t>>>> built;
  const std::lock_guard<std::mutex> lock(mutex);
  for (auto it = built.begin(); it != built.end(); ++it) {
    if (it->first == resources_) {
      built.splice(built.begin(), built, it);
      return built.front().second;
    }
  }
  PeImageBuilder builder;
  for (const auto& [id, dib] : resources_.bitmaps) builder.Add(PeName::Id(2), PeName::Id(id), 0x409, *dib);
  for (const auto& [name, dib] : resources_.named_bitmaps) builder.Add(PeName::Id(2), PeName::Text(name), 0x409, *dib);
  for (const auto& [id, bytes] : resources_.rcdata) builder.Add(PeName::Id(10), PeName::Id(id), 0x409, *bytes);
  for (const auto& [id, bytes] : resources_.waves) builder.Add(PeName::Text("WAVE"), PeName::Id(id), 0x409, *bytes);
  for (const auto& [name, bytes] : resources_.others) {
    builder.Add(PeName::Id(name.first), PeName::Id(name.second), 0x409, *bytes);
  }
  AddStringTables(builder, resources_.strings, 0x409);
  auto image = std::make_shared<const std::vector<uint8_t>>(builder.Build());
  built.emplace_front(resources_, image);
  if (built.size() > kKept) built.pop_back();
  return image;
}

void ArtLibrary::Place(const std::string& folder, const std::string& file_name) const {
  const std::string path = folder + "/" + file_name;
  const std::shared_ptr<const std::vector<uint8_t>> image = Image();
  // A library an open module maps is written over in place, as a test that replaces one expects: the module
  // reads the new bytes. One that no module holds is only a name, and takes a link like a new one (the
  // fixtures that give a slot a larger library wrote megabytes over the first one's file test after test).
  std::error_code code;
  bool there = std::filesystem::exists(path, code) || code;
  if (there && !code && !HeldByModule(std::filesystem::path(path).filename().string())) {
    there = !std::filesystem::remove(path, code) || code;
  }
  if (there || !LinkWrittenImage(image, path)) WriteBytes(path, *image);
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

std::vector<uint8_t> GreyDib(int32_t width, int32_t height, const std::vector<uint8_t>& pixels) {
  BmpSpec spec;
  spec.width = width;
  spec.height = -height;
  static const std::vector<uint32_t> grey = GreyPalette();
  spec.palette = grey;
  spec.pixels = pixels;
  return PackedDib(spec);
}

std::vector<uint8_t> SolidGreyDib(int32_t width, int32_t height, uint8_t level) {
  return GreyDib(width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, level));
}

std::vector<uint8_t> RingPixels(int32_t width, int32_t height, uint8_t inside, uint8_t ring, int32_t thickness) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), inside);
  const int32_t side = std::clamp(thickness, 0, width);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    if (y < thickness || y >= height - thickness) {
      std::fill_n(row, width, ring);
    } else {
      std::fill_n(row, side, ring);
      std::fill_n(row + (width - side), side, ring);
    }
  }
  return pixels;
}

}  // namespace qor::test
