// .qhd parsing, the artwork folder and switch, and the inverse-palette cube.
#include "ui/toolkit/hd_artwork.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "minwin/config_store.h"
#include "minwin/little_endian.h"
#include "ui/toolkit/dib_bitmap.h"

namespace qor::ui {

namespace {

constexpr char kMagicMaskedByBase[8] = {'Q', 'O', 'R', 'H', 'D', '0', '1', 0};
constexpr char kMagicOwnKey[8] = {'Q', 'O', 'R', 'H', 'D', '0', '2', 0};

}  // namespace

// Checks everything before writing to out, so a refused file leaves the caller's artwork as it
// was. After the 8-byte magic the header holds width, height, scale and pixel count as
// little-endian 32-bit values, then the hash with its low half first.
bool ParseHdArtwork(std::span<const uint8_t> file, uint64_t hash, int32_t width, int32_t height,
                    int32_t colour_count, HdArtwork& out) {
  if (colour_count < 1 || colour_count > 256 || width <= 0 || height <= 0) return false;
  if (file.size() < static_cast<size_t>(kHdArtworkHeaderBytes)) return false;
  const uint8_t* at = file.data();
  uint8_t own_key = 0;
  if (std::memcmp(at, kMagicOwnKey, 8) == 0) {
    own_key = 1;
  } else if (std::memcmp(at, kMagicMaskedByBase, 8) != 0) {
    return false;
  }
  const uint32_t file_width = minwin::ReadLe32(at + 8);
  const uint32_t file_height = minwin::ReadLe32(at + 12);
  const uint32_t scale = minwin::ReadLe32(at + 16);
  const uint32_t count = minwin::ReadLe32(at + 20);
  const uint64_t file_hash = uint64_t{minwin::ReadLe32(at + 24)} | (uint64_t{minwin::ReadLe32(at + 28)} << 32);
  const uint32_t w = static_cast<uint32_t>(width);
  const uint32_t h = static_cast<uint32_t>(height);
  if (file_width != w || file_height != h || (scale != 2 && scale != 4) || file_hash != hash) return false;
  // Dividing the limit avoids a product that could overflow. At scale 4 and height 480 it is
  // 0x4000000 / 4 / 4 / 480 = 8738, the widest bitmap accepted. Height and scale are known to be
  // non-zero by now.
  if (w > static_cast<uint32_t>(kMaxHighResPixelBytes) / scale / scale / h) return false;
  const uint64_t expected = uint64_t{w} * h * scale * scale;
  // The size must match exactly, so a truncated file and one with trailing bytes are both refused.
  // A 640 x 480 bitmap at scale 2 needs 1228800 pixels.
  if (file.size() - kHdArtworkHeaderBytes != expected || count != expected) return false;
  const std::span<const uint8_t> pixels = file.subspan(kHdArtworkHeaderBytes);
  // With 256 colours every byte value is a valid index, so only smaller tables need the scan.
  if (colour_count < 256) {
    for (const uint8_t value : pixels) {
      if (value >= colour_count) return false;
    }
  }
  out.scale = scale;
  out.own_key = own_key;
  out.pixels.assign(pixels.begin(), pixels.end());
  return true;
}

bool HdArtworkSwitchedOff(const char* value) { return value != nullptr && value[0] != '0' && value[0] != '\0'; }

std::string HdArtworkFolder(const minwin::ConfigStore* store, const char* environment_default) {
  return minwin::ConfigFolder(store, "hd_asset_dir", environment_default);
}

std::string HdArtworkFileName(uint64_t hash) {
  char name[32];
  // Sixteen zero-padded digits, the extension and the NUL take 21 of the 32 bytes.
  std::snprintf(name, sizeof name, "%016llx.qhd", static_cast<unsigned long long>(hash));
  return name;
}

void InversePaletteCube::Update(const DibBitmap& bitmap) {
  const int32_t count = bitmap.ColourCount();
  const uint8_t new_key = bitmap.KeyIndex();
  // Only the table access is clamped; the cache remembers and compares the count as the bitmap
  // reports it.
  const int32_t entries = std::clamp(count, 0, 256);
  // The bitmap's table is read in place (it holds `count` entries, as ColourEntry reads them): the check
  // runs at every upscale of a changed figure.
  const minwin::BITMAPINFOHEADER* header = bitmap.Header();
  const uint8_t* table = header != nullptr ? reinterpret_cast<const uint8_t*>(header) + header->biSize : nullptr;
  const size_t bytes = table != nullptr ? 4 * static_cast<size_t>(entries) : 0;
  // Without a table the byte count is 0, and comparing colours with itself merely keeps a null
  // pointer out of memcmp. A zero-initialised cube already answers correctly for count 0 and key
  // 0.
  if (count == colour_count && new_key == key && std::memcmp(table != nullptr ? table : colours, colours, bytes) == 0) {
    return;
  }
  std::memset(colours, 0, sizeof colours);
  if (bytes != 0) std::memcpy(colours, table, bytes);
  colour_count = count;
  key = new_key;
  std::memset(blends, 0, sizeof blends);
  last_width = 0;
  last_rows = 0;
  last_source.clear();
  last_output.clear();
  if (count <= 0) {
    std::memset(cube, key, sizeof cube);
    return;
  }
  // Each cell takes the nearest colour, the lowest index of equals, never the key. Along a cell column (one
  // red and green) the entries are tried in order of their red and green distance, which the blue distance
  // only adds to: once that alone exceeds the best distance, no later entry can win.
  struct Candidate {
    int32_t partial;
    int32_t index;
  };
  Candidate order[256];
  for (int32_t r = 0; r < 32; ++r) {
    for (int32_t g = 0; g < 32; ++g) {
      // Distances are measured from the middle of the cell: each spans 8 levels, so cell 0 stands
      // for 4 and cell 31 for 252.
      const int32_t red = 8 * r + 4;
      const int32_t green = 8 * g + 4;
      int32_t candidates = 0;
      for (int32_t i = 0; i < entries; ++i) {
        if (i == key) continue;
        const int32_t dg = colours[4 * i + 1] - green;
        const int32_t dr = colours[4 * i + 2] - red;
        order[candidates++] = {dr * dr + dg * dg, i};
      }
      std::sort(order, order + candidates, [](const Candidate& a, const Candidate& b) {
        return a.partial != b.partial ? a.partial < b.partial : a.index < b.index;
      });
      for (int32_t b = 0; b < 32; ++b) {
        const int32_t blue = 8 * b + 4;
        uint8_t best = key;
        // Larger than any possible distance, which is at most 3 x 252 x 252 = 190512, so the first
        // candidate replaces the key. The key remains only when there are no candidates.
        int32_t best_distance = 0x30000;
        // The bound includes equality because an entry whose red and green distance equals the
        // best can still tie when its blue matches exactly, and may then win by its lower index.
        for (int32_t n = 0; n < candidates && order[n].partial <= best_distance; ++n) {
          const int32_t i = order[n].index;
          const int32_t db = colours[4 * i] - blue;
          const int32_t distance = order[n].partial + db * db;
          // Candidates come in order of distance rather than index, so ties need the index test.
          if (distance < best_distance || (distance == best_distance && i < best)) {
            best_distance = distance;
            best = static_cast<uint8_t>(i);
          }
        }
        cube[r * 1024 + g * 32 + b] = best;
      }
    }
  }
}

}  // namespace qor::ui
