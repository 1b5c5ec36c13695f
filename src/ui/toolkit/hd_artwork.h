// High-resolution artwork for 8-bit bitmaps: .qhd files named by the hash of the bitmap resource they
// replace, found in the artwork folder of the configuration, and the inverse-palette cube of the 4x
// pixel-art upscaler. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qor::minwin {
class ConfigStore;
}

namespace qor::ui {

class DibBitmap;

// An artwork file is its 32-byte header and at most kMaxHighResPixelBytes pixels.
inline constexpr int64_t kMaxHighResPixelBytes = 0x4000000;
inline constexpr int64_t kHdArtworkHeaderBytes = 32;
inline constexpr int64_t kMaxHdArtworkFileBytes = kHdArtworkHeaderBytes + kMaxHighResPixelBytes;
// The upscaler takes at most this many base pixels (16 output bytes each).
inline constexpr int64_t kMaxUpscaleSourcePixels = 0x400000;

struct HdArtwork {
  uint32_t scale = 0;
  uint8_t own_key = 0;  // "QORHD02": the pixels carry their own transparency
  std::vector<uint8_t> pixels;
};

// The artwork a .qhd file holds for a bitmap of that size and colour count whose resource hashes to
// `hash`; false for anything else.
bool ParseHdArtwork(std::span<const uint8_t> file, uint64_t hash, int32_t width, int32_t height,
                    int32_t colour_count, HdArtwork& out);

// Whether a QOR_NO_HD value (null: unset) turns artwork off: any text but "0..." and "".
bool HdArtworkSwitchedOff(const char* value);
// The artwork folder: the store's "hd_asset_dir" (default the QOR_HD_ASSET_DIR value, null: unset), a
// relative one taken beside the configuration file. Empty for none.
std::string HdArtworkFolder(const minwin::ConfigStore* store, const char* environment_default);
// "%016llx.qhd".
std::string HdArtworkFileName(uint64_t hash);

// The nearest palette index of each 5-bit-per-channel colour, cached for the palette and key it was built
// for. Zero-initialised before first use.
struct InversePaletteCube {
  static constexpr size_t kCells = 32 * 32 * 32;
  uint8_t colours[256 * 4] = {};  // blue, green, red, reserved
  uint8_t cube[kCells] = {};      // red5 x 1024 + green5 x 32 + blue5
  int32_t colour_count = 0;
  uint8_t key = 0;
  // The upscaler's blends already worked out for these colours and key: a quarter of a pixel's 4x block
  // (high word) by the indices of the pixel and its horizontal, vertical and diagonal neighbours (low word,
  // one byte each in that order from the low byte). A figure repeats few such neighbourhoods, so a changed
  // frame costs lookups rather than blends. Cleared with every rebuild; a zero entry stands for four equal
  // indices, whose blend is that index.
  static constexpr int32_t kBlendSlotBits = 12;
  uint64_t blends[size_t{1} << kBlendSlotBits] = {};
  // The last upscale's base pixels (rows from the top, unpadded) and its 4x pixels: a talking figure's next
  // frame of the same size recomputes only the blocks whose neighbourhood changed. Cleared with every
  // rebuild.
  int64_t last_width = 0;
  int64_t last_rows = 0;
  std::vector<uint8_t> last_source;
  std::vector<uint8_t> last_output;

  // Rebuilds only when the bitmap's colour count, key or colour table differ from those cached.
  void Update(const DibBitmap& bitmap);
};

}  // namespace qor::ui
