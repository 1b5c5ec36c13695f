#include "support/art_library.h"

#include <list>
#include <mutex>

#include "minwin/module_cache.h"
#include "support/pe_image_builder.h"
#include "support/startup_asset_builder.h"

namespace qor::test {

ArtLibrary& ArtLibrary::Bitmap(uint16_t id, const std::vector<uint8_t>& packed_dib) {
  resources_.bitmaps[id] = packed_dib;
  return *this;
}

ArtLibrary& ArtLibrary::NamedBitmap(const std::string& name, const std::vector<uint8_t>& packed_dib) {
  resources_.named_bitmaps[name] = packed_dib;
  return *this;
}

ArtLibrary& ArtLibrary::RcData(uint16_t id, const std::vector<uint8_t>& bytes) {
  resources_.rcdata[id] = bytes;
  return *this;
}

ArtLibrary& ArtLibrary::String(uint32_t id, const std::string& text) {
  resources_.strings[id] = text;
  return *this;
}

ArtLibrary& ArtLibrary::Resource(uint16_t type, uint16_t id, const std::vector<uint8_t>& bytes) {
  resources_.others[{type, id}] = bytes;
  return *this;
}

ArtLibrary& ArtLibrary::Wave(uint16_t id, const std::vector<uint8_t>& bytes) {
  resources_.waves[id] = bytes;
  return *this;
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
  for (const auto& [id, dib] : resources_.bitmaps) builder.Add(PeName::Id(2), PeName::Id(id), 0x409, dib);
  for (const auto& [name, dib] : resources_.named_bitmaps) builder.Add(PeName::Id(2), PeName::Text(name), 0x409, dib);
  for (const auto& [id, bytes] : resources_.rcdata) builder.Add(PeName::Id(10), PeName::Id(id), 0x409, bytes);
  for (const auto& [id, bytes] : resources_.waves) builder.Add(PeName::Text("WAVE"), PeName::Id(id), 0x409, bytes);
  for (const auto& [name, bytes] : resources_.others) {
    builder.Add(PeName::Id(name.first), PeName::Id(name.second), 0x409, bytes);
  }
  AddStringTables(builder, resources_.strings, 0x409);
  auto image = std::make_shared<const std::vector<uint8_t>>(builder.Build());
  built.emplace_front(resources_, image);
  if (built.size() > kKept) built.pop_back();
  return image;
}

minwin::HMODULE ArtLibrary::Open(const std::string& folder, const std::string& file_name) {
  const std::string path = folder + "/" + file_name;
  WriteBytes(path, *Image());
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

}  // namespace qor::test
