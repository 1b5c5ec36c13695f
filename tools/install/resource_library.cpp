/*
 * Collects resources in one ordered map per kind and turns them into a DLL image on request.
 * Binary resources are copied once into shared, constant buffers, so merging one library into
 * another passes pointers on and neither can change the other's bytes. Bitmaps stay uncoded in the
 * maps; run-length coding happens as the image is built, so Image can be called again after more
 * is added.
 */
#include "install/resource_library.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "install/bmp_file_builder.h"
#include "install/pe_image_builder.h"

namespace qor::install {

namespace {

constexpr uint16_t kBitmapType = 2;
constexpr uint16_t kRcDataType = 10;
constexpr uint16_t kEnglish = 0x409;

ResourceLibrary::Bytes Shared(const std::vector<uint8_t>& bytes) {
  return std::make_shared<const std::vector<uint8_t>>(bytes);
}

// The four-iterator std::equal also returns false for maps of different sizes. Comparing the
// pointers first spares a walk through bytes that two libraries share. No pointer may be null,
// which holds for those made by Shared.
template <typename Key>
bool SameResources(const std::map<Key, ResourceLibrary::Bytes>& a, const std::map<Key, ResourceLibrary::Bytes>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.first == y.first && (x.second == y.second || *x.second == *y.second);
  });
}

}  // namespace

ResourceLibrary& ResourceLibrary::Bitmap(uint16_t id, const std::vector<uint8_t>& packed_dib) {
  resources_.bitmaps[id] = Shared(packed_dib);
  return *this;
}

ResourceLibrary& ResourceLibrary::NamedBitmap(const std::string& name, const std::vector<uint8_t>& packed_dib) {
  resources_.named_bitmaps[name] = Shared(packed_dib);
  return *this;
}

ResourceLibrary& ResourceLibrary::RcData(uint16_t id, const std::vector<uint8_t>& bytes) {
  resources_.rcdata[id] = Shared(bytes);
  return *this;
}

ResourceLibrary& ResourceLibrary::String(uint32_t id, const std::string& text) {
  resources_.strings[id] = text;
  return *this;
}

// A type of 2 or 10 given here stays apart from what Bitmap and RcData hold, so neither replaces
// the other, and a bitmap added this way is written without run-length coding.
ResourceLibrary& ResourceLibrary::Resource(uint16_t type, uint16_t id, const std::vector<uint8_t>& bytes) {
  resources_.others[{type, id}] = Shared(bytes);
  return *this;
}

ResourceLibrary& ResourceLibrary::Wave(uint16_t id, const std::vector<uint8_t>& bytes) {
  resources_.waves[id] = Shared(bytes);
  return *this;
}

ResourceLibrary& ResourceLibrary::RemoveBitmap(uint16_t id) {
  resources_.bitmaps.erase(id);
  return *this;
}

bool ResourceLibrary::Resources::operator==(const Resources& other) const {
  return SameResources(bitmaps, other.bitmaps) && SameResources(named_bitmaps, other.named_bitmaps) &&
         SameResources(rcdata, other.rcdata) && strings == other.strings && SameResources(others, other.others) &&
         SameResources(waves, other.waves);
}

ResourceLibrary& ResourceLibrary::Add(const ResourceLibrary& other) {
  for (const auto& [id, dib] : other.resources_.bitmaps) resources_.bitmaps[id] = dib;
  for (const auto& [name, dib] : other.resources_.named_bitmaps) resources_.named_bitmaps[name] = dib;
  for (const auto& [id, bytes] : other.resources_.rcdata) resources_.rcdata[id] = bytes;
  for (const auto& [id, text] : other.resources_.strings) {
    // emplace leaves a text already held in place, so `held` points at the old one and the same
    // text twice passes. At a throw, the bitmaps, RCDATA and earlier strings of `other` are
    // already merged in.
    const auto [held, fresh] = resources_.strings.emplace(id, text);
    if (!fresh && held->second != text) {
      throw std::logic_error("string " + std::to_string(id) + " holds \"" + held->second + "\", not \"" + text + "\"");
    }
  }
  for (const auto& [key, bytes] : other.resources_.others) resources_.others[key] = bytes;
  for (const auto& [id, bytes] : other.resources_.waves) resources_.waves[id] = bytes;
  return *this;
}

// A library from NamedLibrary is not empty, since its version block counts among the others.
bool ResourceLibrary::empty() const {
  return resources_.bitmaps.empty() && resources_.named_bitmaps.empty() && resources_.rcdata.empty() &&
         resources_.strings.empty() && resources_.others.empty() && resources_.waves.empty();
}

std::vector<uint8_t> ResourceLibrary::Image() const {
  PeImageBuilder builder;
  for (const auto& [id, dib] : resources_.bitmaps) {
    builder.Add(PeName::Id(kBitmapType), PeName::Id(id), kEnglish, StoredBitmap(*dib));
  }
  for (const auto& [name, dib] : resources_.named_bitmaps) {
    builder.Add(PeName::Id(kBitmapType), PeName::Text(name), kEnglish, StoredBitmap(*dib));
  }
  for (const auto& [id, bytes] : resources_.rcdata) builder.Add(PeName::Id(kRcDataType), PeName::Id(id), kEnglish, *bytes);
  for (const auto& [id, bytes] : resources_.waves) builder.Add(PeName::Text("WAVE"), PeName::Id(id), kEnglish, *bytes);
  for (const auto& [name, bytes] : resources_.others) {
    builder.Add(PeName::Id(name.first), PeName::Id(name.second), kEnglish, *bytes);
  }
  AddStringTables(builder, resources_.strings, kEnglish);
  return builder.Build();
}

}  // namespace qor::install

namespace qor::install {

// A header of 40 bytes and 256 colours of 4 bytes make 1064, so with 1024 bytes of pixels coding
// is first tried at 2088 bytes in all. A coded result of equal size is dropped too.
std::vector<uint8_t> StoredBitmap(const std::vector<uint8_t>& packed_dib) {
  constexpr size_t kInfoAndTable = 40 + 4 * 256;
  if (packed_dib.size() < kInfoAndTable + kRunLengthCodedFrom) return packed_dib;
  std::optional<std::vector<uint8_t>> coded = Rle8Dib(packed_dib);
  if (!coded || coded->size() >= packed_dib.size()) return packed_dib;
  return *std::move(coded);
}

ResourceLibrary NamedLibrary(const std::string& stem) {
  constexpr uint16_t kVersionType = 16;
  const std::u16string name = Utf16(stem);
  ResourceLibrary library;
  // Windows keeps a version block under type 16 with id 1. Here it lands in the map of other
  // resources, so adding one named library to another replaces the first one's block.
  library.Resource(kVersionType, 1,
                   StandardVersionBlock({{"CompanyName", u"Qorvessan"},
                                         {"FileDescription", name + u" of the invented installation"},
                                         {"FileVersion", u"1.00.000"},
                                         {"InternalName", name},
                                         {"ProductName", u"Kelvorath: Qorvessan"}},
                                        kEnglish, 1252));
  return library;
}

}  // namespace qor::install
