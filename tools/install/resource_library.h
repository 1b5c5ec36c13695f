// A resource library of invented art as the installation ships it: bitmap, RCDATA, string, sound and other
// resources put into a PE DLL (pe_image_builder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qor::install {

class ResourceLibrary {
 public:
  ResourceLibrary& Bitmap(uint16_t id, const std::vector<uint8_t>& packed_dib);
  ResourceLibrary& NamedBitmap(const std::string& name, const std::vector<uint8_t>& packed_dib);
  ResourceLibrary& RcData(uint16_t id, const std::vector<uint8_t>& bytes);
  ResourceLibrary& String(uint32_t id, const std::string& text);
  // Any other resource by its type id (an accelerator table is type 9).
  ResourceLibrary& Resource(uint16_t type, uint16_t id, const std::vector<uint8_t>& bytes);
  // A sound, under the classic libraries' named type "WAVE".
  ResourceLibrary& Wave(uint16_t id, const std::vector<uint8_t>& bytes);
  // The bitmap of the id taken out again (none there: nothing).
  ResourceLibrary& RemoveBitmap(uint16_t id);
  // Every resource of `other`, replacing those of the same type and id here; a string id that already holds
  // another text throws std::logic_error, since two parts then claim one text.
  ResourceLibrary& Add(const ResourceLibrary& other);

  // A resource's bytes, shared by the libraries that hold the same resource: the tests add libraries of
  // megabytes built once per process, and copying their bytes into each was much of a fixture's set-up.
  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
  struct Resources {
    std::map<uint16_t, Bytes> bitmaps;
    std::map<std::string, Bytes> named_bitmaps;
    std::map<uint16_t, Bytes> rcdata;
    std::map<uint32_t, std::string> strings;
    std::map<std::pair<uint16_t, uint16_t>, Bytes> others;
    std::map<uint16_t, Bytes> waves;
    // Equal bytes, whether shared or not.
    bool operator==(const Resources& other) const;
  };
  const Resources& resources() const { return resources_; }
  // The bitmaps by id, each as the packed DIB the library stores.
  const std::map<uint16_t, Bytes>& Bitmaps() const { return resources_.bitmaps; }
  bool empty() const;

  // The DLL image of the resources as they stand.
  std::vector<uint8_t> Image() const;

 private:
  Resources resources_;
};

// Bitmaps of at least this many bytes of pixels are stored run-length coded where that makes them smaller.
inline constexpr size_t kRunLengthCodedFrom = 1024;
// A bitmap as a library's image stores it: a big 8-bit one run-length coded (RLE8), which the program expands
// as it loads it, when that is smaller; any other as it is. The program finds a bitmap's HD companion by the
// hash of these bytes, not of the uncoded DIB the library keeps.
std::vector<uint8_t> StoredBitmap(const std::vector<uint8_t>& packed_dib);

// A library of nothing but its version block (English, version 1.00.000) naming it: the first resource of
// every library the installation writes, and all of one the program never opens.
ResourceLibrary NamedLibrary(const std::string& stem);

// What `Build` puts into an art library and a text library, built once per process and added to the
// caller's: the builders make the same bytes every time, and under the sanitizers remaking them was most of
// an interface test's set-up. Each caller still gets libraries of its own to add to.
template <void (*Build)(ResourceLibrary& art, ResourceLibrary& texts)>
void AddBuiltOnce(ResourceLibrary& art, ResourceLibrary& texts) {
  struct Built {
    Built() { Build(art, texts); }
    ResourceLibrary art;
    ResourceLibrary texts;
  };
  static const Built built;
  art.Add(built.art);
  texts.Add(built.texts);
}

template <void (*Build)(ResourceLibrary& art)>
void AddBuiltOnce(ResourceLibrary& art) {
  struct Built {
    Built() { Build(art); }
    ResourceLibrary art;
  };
  static const Built built;
  art.Add(built.art);
}

}  // namespace qor::install
