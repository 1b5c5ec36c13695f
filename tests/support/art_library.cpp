#include "support/art_library.h"

#include "minwin/module_cache.h"
#include "support/pe_image_builder.h"
#include "support/startup_asset_builder.h"

namespace qor::test {

ArtLibrary& ArtLibrary::Bitmap(uint16_t id, const std::vector<uint8_t>& packed_dib) {
  bitmaps_[id] = packed_dib;
  return *this;
}

ArtLibrary& ArtLibrary::NamedBitmap(const std::string& name, const std::vector<uint8_t>& packed_dib) {
  named_bitmaps_[name] = packed_dib;
  return *this;
}

ArtLibrary& ArtLibrary::RcData(uint16_t id, const std::vector<uint8_t>& bytes) {
  rcdata_[id] = bytes;
  return *this;
}

ArtLibrary& ArtLibrary::String(uint32_t id, const std::string& text) {
  strings_[id] = text;
  return *this;
}

ArtLibrary& ArtLibrary::Resource(uint16_t type, uint16_t id, const std::vector<uint8_t>& bytes) {
  others_[{type, id}] = bytes;
  return *this;
}

ArtLibrary& ArtLibrary::Wave(uint16_t id, const std::vector<uint8_t>& bytes) {
  waves_[id] = bytes;
  return *this;
}

ArtLibrary& ArtLibrary::Add(const ArtLibrary& other) {
  for (const auto& [id, dib] : other.bitmaps_) bitmaps_[id] = dib;
  for (const auto& [name, dib] : other.named_bitmaps_) named_bitmaps_[name] = dib;
  for (const auto& [id, bytes] : other.rcdata_) rcdata_[id] = bytes;
  for (const auto& [id, text] : other.strings_) strings_[id] = text;
  for (const auto& [key, bytes] : other.others_) others_[key] = bytes;
  for (const auto& [id, bytes] : other.waves_) waves_[id] = bytes;
  return *this;
}

minwin::HMODULE ArtLibrary::Open(const std::string& folder, const std::string& file_name) {
  PeImageBuilder builder;
  for (const auto& [id, dib] : bitmaps_) builder.Add(PeName::Id(2), PeName::Id(id), 0x409, dib);
  for (const auto& [name, dib] : named_bitmaps_) builder.Add(PeName::Id(2), PeName::Text(name), 0x409, dib);
  for (const auto& [id, bytes] : rcdata_) builder.Add(PeName::Id(10), PeName::Id(id), 0x409, bytes);
  for (const auto& [id, bytes] : waves_) builder.Add(PeName::Text("WAVE"), PeName::Id(id), 0x409, bytes);
  for (const auto& [name, bytes] : others_) builder.Add(PeName::Id(name.first), PeName::Id(name.second), 0x409, bytes);
  AddStringTables(builder, strings_, 0x409);
  const std::string path = folder + "/" + file_name;
  WriteBytes(path, builder.Build());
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
