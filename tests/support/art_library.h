// A resource library of invented art for the toolkit's tests: bitmap, RCDATA and string resources put
// into a PE DLL (pe_image_builder), written beside the test and opened through the module cache.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "minwin/win32_types.h"
#include "support/bmp_file_builder.h"

namespace qor::test {

class ArtLibrary {
 public:
  ArtLibrary& Bitmap(uint16_t id, const std::vector<uint8_t>& packed_dib);
  ArtLibrary& NamedBitmap(const std::string& name, const std::vector<uint8_t>& packed_dib);
  ArtLibrary& RcData(uint16_t id, const std::vector<uint8_t>& bytes);
  ArtLibrary& String(uint32_t id, const std::string& text);
  // Any other resource by its type id (an accelerator table is type 9).
  ArtLibrary& Resource(uint16_t type, uint16_t id, const std::vector<uint8_t>& bytes);
  // A sound, under the classic libraries' named type "WAVE".
  ArtLibrary& Wave(uint16_t id, const std::vector<uint8_t>& bytes);
  // Every resource of `other`, replacing those of the same type and id here.
  ArtLibrary& Add(const ArtLibrary& other);
  // Writes the library to folder/file_name, over a file already there.
  void Place(const std::string& folder, const std::string& file_name) const;
  // Writes the library to folder/file_name and opens it; null when it could not be opened.
  minwin::HMODULE Open(const std::string& folder, const std::string& file_name);
  // A resource's bytes, shared by the libraries that hold the same resource: a fixture adds libraries of
  // megabytes built once per process, and copying their bytes into each was much of its set-up.
  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
  // The bitmaps by id, each as the packed DIB the library stores.
  const std::map<uint16_t, Bytes>& Bitmaps() const { return resources_.bitmaps; }
  ~ArtLibrary();

 private:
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
  // The DLL image of the resources as they stand.
  std::shared_ptr<const std::vector<uint8_t>> Image() const;

  Resources resources_;
  std::vector<minwin::HMODULE> opened_;
};

// What `Build` puts into an art library and a text library, built once per process and added to the
// caller's: the builders make the same bytes every time, and under the sanitizers remaking them was most of
// an interface test's set-up. Each fixture still gets libraries of its own to add to and open.
template <void (*Build)(ArtLibrary& art, ArtLibrary& texts)>
void AddBuiltOnce(ArtLibrary& art, ArtLibrary& texts) {
  struct Built {
    Built() { Build(art, texts); }
    ArtLibrary art;
    ArtLibrary texts;
  };
  static const Built built;
  art.Add(built.art);
  texts.Add(built.texts);
}

template <void (*Build)(ArtLibrary& art)>
void AddBuiltOnce(ArtLibrary& art) {
  struct Built {
    Built() { Build(art); }
    ArtLibrary art;
  };
  static const Built built;
  art.Add(built.art);
}

// An 8-bit packed DIB over the grey palette, top-down rows from the top given as one byte a pixel.
std::vector<uint8_t> GreyDib(int32_t width, int32_t height, const std::vector<uint8_t>& pixels);
// A width x height picture of one grey level.
std::vector<uint8_t> SolidGreyDib(int32_t width, int32_t height, uint8_t level);
// A width x height picture whose row y is all of grey `levelOfRow(y)`. The support compiles unoptimised,
// where a call a pixel adds up over every fixture that builds its art: the rows are filled whole.
template <class LevelOfRow>
std::vector<uint8_t> RowGreyDib(int32_t width, int32_t height, const LevelOfRow& levelOfRow) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    std::fill_n(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width), width,
                static_cast<uint8_t>(levelOfRow(y)));
  }
  return GreyDib(width, height, pixels);
}
// The pixels, a byte each, of a width x height picture of `inside` within a ring of `ring` `thickness`
// pixels wide, filled a row or a side at a time.
std::vector<uint8_t> RingPixels(int32_t width, int32_t height, uint8_t inside, uint8_t ring, int32_t thickness);

}  // namespace qor::test
