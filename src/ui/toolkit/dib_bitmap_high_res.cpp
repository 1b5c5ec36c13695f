// DibBitmap's high-resolution pixels: installing and resampling them, repeating blits, fills and remaps on
// them, exchanging them with the DIB section's companion buffer, artwork files and the 4x upscaler.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <span>
#include <type_traits>

#include "core/base/fnv1a64.h"
#include "minwin/config_store.h"
#include "minwin/high_res_pixels.h"
#include "minwin/screen_surface.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/hd_artwork.h"
#include "ui/toolkit/pixel_rows.h"

namespace qor::ui {

namespace {

// Widened to 64 bits before multiplying, so large bitmap sides cannot overflow the product.
int64_t PixelCount(const DibBitmap& bitmap) { return int64_t{bitmap.Width()} * bitmap.AbsHeight(); }

// Divides the limit instead of multiplying the count, so nothing here can overflow. At scale 4 a
// base pixel takes 16 bytes, so the bitmap may have at most a sixteenth of the limit in pixels.
// The scale must not be zero; callers test its range first.
bool ScaleFits(const DibBitmap& bitmap, int64_t scale) {
  return PixelCount(bitmap) <= kMaxHighResPixelBytes / (scale * scale);
}

// The highest index among the pixels, in one pass the compiler can vectorise.
uint8_t HighestIndex(const uint8_t* pixels, size_t count) {
  // Starting from 0 means that an empty run reports 0.
  uint8_t highest = 0;
  for (size_t i = 0; i < count; ++i) highest = std::max(highest, pixels[i]);
  return highest;
}

// Each of the row's `count` pixels as `T` copies; a fixed width lets the compiler unroll and vectorise. Two
// or four copies go as one word store, which an unvectorised (sanitized) build also checks once.
template <int64_t T>
void ExpandFixed(const uint8_t* from, int64_t count, uint8_t* to) {
  if constexpr (T == 2 || T == 4) {
    using Word = std::conditional_t<T == 2, uint16_t, uint32_t>;
    // Multiplying a byte by this repeats it in every byte of the word: 0x2A * 0x0101 = 0x2A2A. All
    // bytes of the word are equal, so the machine's byte order does not matter.
    constexpr Word kSpread = T == 2 ? 0x0101u : 0x01010101u;
    for (int64_t j = 0; j < count; ++j) {
      const auto word = static_cast<Word>(from[j] * kSpread);
      // Copied with memcpy because the destination need not be aligned for a whole word.
      std::memcpy(to + j * T, &word, T);
    }
  } else {
    for (int64_t j = 0; j < count; ++j) {
      for (int64_t l = 0; l < T; ++l) to[j * T + l] = from[j];
    }
  }
}

// Writes count * scale bytes to `to`. Any scale but 2 and 3 is expanded fourfold, so a scale of 1
// would overrun the output; both callers get here only after ResampleHighRes's test for 2 to 4.
void ExpandRow(const uint8_t* from, int64_t count, int64_t scale, uint8_t* to) {
  switch (scale) {
    case 2:
      ExpandFixed<2>(from, count, to);
      break;
    case 3:
      ExpandFixed<3>(from, count, to);
      break;
    default:
      ExpandFixed<4>(from, count, to);
      break;
  }
}

// One quarter of a non-key pixel's 4x block, towards the neighbours h (beside it), v (above or below) and d
// (diagonal): the outer sub-pixels weigh the pixel 5 against a neighbour's 3, the inner ones 7 against 1, key
// neighbours count for nothing, and the nearest cube colour replaces the pixel's own only when nearer.
uint32_t BlendQuarter(const InversePaletteCube& cube, uint8_t p, uint8_t h, uint8_t v, uint8_t d) {
  // Indexed by distance from the block's edge, 0 outer and 1 inner. Each pair adds up to 8, so the
  // four products add up to 64: the outer corner weighs p, h, v and d as 25, 15, 15 and 9, the
  // inner one as 49, 7, 7 and 1.
  static constexpr int32_t kOwnWeight[2] = {5, 7};
  static constexpr int32_t kNeighbourWeight[2] = {3, 1};
  const uint8_t* table = cube.colours;
  // Palette entries take four bytes each, with blue first, then green and red.
  const auto channel = [table](uint8_t index, int32_t offset) { return int32_t{table[4 * index + offset]}; };
  const uint8_t samples[4] = {p, h, v, d};
  uint32_t quarter = 0;
  for (int32_t r = 0; r < 2; ++r) {
    for (int32_t c = 0; c < 2; ++c) {
      const int32_t weights[4] = {kOwnWeight[r] * kOwnWeight[c], kOwnWeight[r] * kNeighbourWeight[c],
                                  kNeighbourWeight[r] * kOwnWeight[c], kNeighbourWeight[r] * kNeighbourWeight[c]};
      int32_t sum[3] = {0, 0, 0};
      int32_t total = 0;
      for (int32_t n = 0; n < 4; ++n) {
        // Skipped neighbours also leave the total, so the average is taken over the remaining
        // colours alone. The pixel p itself must not be the key: its weight of at least 25 is what
        // keeps the divisions below from dividing by zero.
        if (samples[n] == cube.key) continue;
        for (int32_t ch = 0; ch < 3; ++ch) sum[ch] += weights[n] * channel(samples[n], ch);
        total += weights[n];
      }
      // Adding half the total first rounds to the nearest value instead of down.
      const int32_t blue = (sum[0] + total / 2) / total;
      const int32_t green = (sum[1] + total / 2) / total;
      const int32_t red = (sum[2] + total / 2) / total;
      // The cube has 32 steps per channel, each 8 values wide. Red 139, green 64, blue 0 gives 17
      // * 1024 + 8 * 32 + 0 = 17664.
      const uint8_t candidate = cube.cube[(red / 8) * 1024 + (green / 8) * 32 + blue / 8];
      const auto distance = [&](uint8_t index) {
        const int32_t db = channel(index, 0) - blue;
        const int32_t dg = channel(index, 1) - green;
        const int32_t dr = channel(index, 2) - red;
        return dr * dr + dg * dg + db * db;
      };
      // The candidate stands for a whole 8-wide cell, so it can lie farther from the exact blend
      // than p does. The strict comparison lets p win a tie.
      const uint8_t result = distance(candidate) < distance(p) ? candidate : p;
      quarter |= uint32_t{result} << (8 * (2 * r + c));
    }
  }
  return quarter;
}

// The quarter through the cube's cache of blends; four equal indices blend to themselves.
inline uint32_t BlendedQuarter(InversePaletteCube& cube, uint8_t p, uint8_t h, uint8_t v, uint8_t d) {
  // The four indices packed into one word identify the blend completely, so comparing tags is
  // enough to detect a collision.
  const uint32_t tag = p | uint32_t{h} << 8 | uint32_t{v} << 16 | uint32_t{d} << 24;
  if (tag == p * 0x01010101u) return tag;
  // Each tag has exactly one slot, picked by the top bits of a multiplicative hash; a colliding
  // blend simply overwrites the earlier one. The low half of a slot holds the tag and the high
  // half the result. A zero slot cannot pass for a hit, because the tag of four zero indices has
  // already been answered above. Entries hold only for the palette and key they were computed
  // with.
  uint64_t& slot = cube.blends[(tag * 0x9E3779B1u) >> (32 - InversePaletteCube::kBlendSlotBits)];
  if (static_cast<uint32_t>(slot) != tag) slot = uint64_t{BlendQuarter(cube, p, h, v, d)} << 32 | tag;
  return static_cast<uint32_t>(slot >> 32);
}

}  // namespace

// Takes over a finished set of pixels, which must be exactly scale * scale bytes per base pixel.
// Every test comes before the first assignment, so a refusal leaves the earlier pixels, scale and
// key flag as they were. A nonzero own_key makes later blits from this bitmap test the key on
// these pixels instead of on the base ones.
bool DibBitmap::SetHighResPixels(int32_t scale, std::vector<uint8_t> pixels, uint8_t own_key) {
  if (!IsLoaded() || BitCount() != 8 || scale < 2 || scale > 4 || !ScaleFits(*this, scale)) return false;
  if (static_cast<int64_t>(pixels.size()) != PixelCount(*this) * scale * scale) return false;
  // Each index must have a palette entry. With 256 colours every byte value has one, so the scan
  // is skipped.
  if (colour_count_ < 256 && HighestIndex(pixels.data(), pixels.size()) >= colour_count_) return false;
  high_res_ = std::move(pixels);
  high_res_scale_ = scale;
  own_key_ = own_key;
  // The zero rectangle names no changed part, as the whole buffer is new.
  PushHighResToSection(this, 0, 0, 0, 0);
  return true;
}

// Brings the high-resolution pixels to the given scale, from the existing ones if there are any,
// otherwise by repeating the base pixels. The new buffer is built aside and swapped in at the end.
// The section's companion is not updated here; BlitHighRes pushes once it has drawn.
bool DibBitmap::ResampleHighRes(int32_t scale) {
  if (!IsLoaded() || BitCount() != 8 || scale < 2 || scale > 4 || !ScaleFits(*this, scale)) return false;
  const int64_t s = scale;
  const int64_t width = Width();
  const int64_t height = AbsHeight();
  const size_t wanted = static_cast<size_t>(width * height * s * s);
  // Pixels already at this scale are kept untouched, since rebuilding them from the base would
  // lose their detail.
  if (high_res_scale_ == scale && high_res_.size() == wanted) return true;
  std::vector<uint8_t> resampled(wanted);
  const int64_t row_length = s * width;
  if (!high_res_.empty() && high_res_scale_ >= 2) {
    const int64_t d = high_res_scale_;
    const int64_t old_row_length = d * width;
    for (int64_t y = 0; y < s * height; ++y) {
      // Finds the base row first, then the nearest lower sub-row inside it, so samples never cross
      // into a neighbouring base pixel. Going from scale 2 to 4, row 7 reads 7 / 4 * 2 + 3 * 2 / 4
      // = 3. Going from 3 to 2, sub-rows 0 and 1 of each three are read and the third is dropped.
      const uint8_t* from = high_res_.data() + (y / s * d + (y % s) * d / s) * old_row_length;
      uint8_t* to = resampled.data() + y * row_length;
      for (int64_t x = 0; x < row_length; ++x) to[x] = from[x / s * d + (x % s) * d / s];
    }
  } else {
    // Each base row expanded once; its other s - 1 sub-rows are copies.
    for (int64_t y = 0; y < height; ++y) {
      uint8_t* first = resampled.data() + y * s * row_length;
      ExpandRow(RowPointer(static_cast<int32_t>(y)), width, s, first);
      for (int64_t k = 1; k < s; ++k) std::memcpy(first + k * row_length, first, static_cast<size_t>(row_length));
    }
  }
  high_res_ = std::move(resampled);
  high_res_scale_ = scale;
  return true;
}

// Prepares a destination for a source that is keyed per sub-pixel, by expanding the destination's
// base pixels to the source's scale. It belongs before the base pixels are blitted: expanded
// afterwards, they would already show the source where its finer key should leave the background
// visible. If the resample refuses, the destination simply stays without high-resolution pixels.
void DibBitmap::MatchHighResOf(DibBitmap* destination, const DibBitmap* source) {
  if (destination == nullptr || source == nullptr) return;
  if (destination->high_res_.empty() && !source->high_res_.empty() && source->own_key_ != 0) {
    destination->ResampleHighRes(source->high_res_scale_);
  }
}

// Repeats a blit on the high-resolution pixels, at the finer of the two scales. Operation 0
// copies, 1 copies all but the key, 2 remaps the destination under the source's shape, 3 draws the
// source remapped, and 4 does the same while remapping the destination under key pixels through a
// second table. The tables are the source's. Coordinates are in base pixels.
void DibBitmap::BlitHighRes(DibBitmap* destination, const DibBitmap* source, int32_t x, int32_t y,
                            int32_t source_x, int32_t source_y, int32_t width, int32_t height, int32_t operation,
                            uint8_t key) {
  if (destination == nullptr) return;
  if (source == nullptr || source->BitCount() != 8 || destination->BitCount() != 8) {
    // Without 8-bit indices on both sides the blit cannot be repeated, and the old high-resolution
    // pixels would no longer match the base.
    destination->DropHighResPixels();
    return;
  }
  if (x < 0 || y < 0 || source_x < 0 || source_y < 0) return;
  // Clips at the right and bottom edges only; negative origins have been turned away above.
  const int64_t w = std::min<int64_t>({width, int64_t{destination->Width()} - x, int64_t{source->Width()} - source_x});
  const int64_t h =
      std::min<int64_t>({height, int64_t{destination->AbsHeight()} - y, int64_t{source->AbsHeight()} - source_y});
  if (w <= 0 || h <= 0) return;
  // Operation 2 uses the source only as a mask, which is taken from its base pixels, so its
  // high-resolution pixels play no part.
  const bool source_takes_part = !source->high_res_.empty() && operation != 2;
  if (!source_takes_part && destination->high_res_.empty()) {
    // With no pixels to hand over, this call discards the section's companion buffer.
    PushHighResToSection(destination, 0, 0, 0, 0);
    return;
  }
  const int64_t t = std::max(destination->high_res_scale_, source_takes_part ? source->high_res_scale_ : 1);
  // Read before the resample fills the buffer. Operation 4 needs it to tell existing samples from
  // ones just expanded from the base rows, which it leaves as they are under key pixels.
  const bool had_high_res = !destination->high_res_.empty();
  const bool sub_pixel_keying = source_takes_part && source->own_key_ != 0;
  // The source's own pixels, set aside when the resample below would change them under us.
  std::vector<uint8_t> kept;
  const uint8_t* source_pixels = source_takes_part ? source->high_res_.data() : nullptr;
  const int64_t m = source_takes_part ? source->high_res_scale_ : 1;
  // For a bitmap blitted onto itself the copy keeps rows written early in the loop from being read
  // back as source when the rectangles overlap.
  if (source == destination && source_takes_part) {
    kept = source->high_res_;
    source_pixels = kept.data();
  }
  // The blit cannot be drawn at this scale, so the destination falls back to its base pixels alone
  // and the companion is discarded too.
  if (!destination->ResampleHighRes(static_cast<int32_t>(t))) {
    destination->high_res_.clear();
    destination->high_res_scale_ = 1;
    PushHighResToSection(destination, 0, 0, 0, 0);
    return;
  }
  const uint8_t* table = source->remap_table_;
  const int64_t source_row_length = m * source->Width();
  const int64_t row_length = t * destination->Width();
  const size_t span = static_cast<size_t>(t * w);
  // The source's base pixels, each t wide: the samples of a source without high-resolution pixels, and
  // the key test without sub-pixel keying. An opaque copy of high-resolution samples needs neither.
  const bool needs_base = source_pixels == nullptr || (operation != 0 && !sub_pixel_keying);
  std::vector<uint8_t> base_row(needs_base ? span : 0);
  std::vector<uint8_t> sample_row(source_pixels != nullptr && m != t ? span : 0);
  for (int64_t i = 0; i < h; ++i) {
    if (needs_base) {
      ExpandRow(source->RowPointer(static_cast<int32_t>(source_y + i)) + source_x, w, t, base_row.data());
    }
    for (int64_t k = 0; k < t; ++k) {
      const uint8_t* sample = base_row.data();
      if (source_pixels != nullptr) {
        // Source sub-rows are stretched to the common scale: with m = 2 and t = 4, sub-rows 0 to 3
        // read source sub-rows 0, 0, 1 and 1. The columns below follow the same rule.
        const uint8_t* from = source_pixels + (m * (source_y + i) + k * m / t) * source_row_length;
        if (m == t) {
          sample = from + t * source_x;
        } else {
          for (int64_t j = 0; j < w; ++j) {
            for (int64_t l = 0; l < t; ++l) sample_row[static_cast<size_t>(j * t + l)] = from[m * (source_x + j) + l * m / t];
          }
          sample = sample_row.data();
        }
      }
      // With sub-pixel keying the edge follows the source's fine shape; otherwise a whole t by t
      // block is kept or skipped according to its base pixel.
      const uint8_t* test = sub_pixel_keying ? sample : base_row.data();
      uint8_t* to = destination->high_res_.data() + (t * (y + i) + k) * row_length + t * x;
      switch (operation) {
        case 0:
          std::memmove(to, sample, span);
          break;
        case 1:
          rows::KeyedRow(test, sample, to, span, key);
          break;
        case 2:
          if (table == nullptr) break;
          for (size_t n = 0; n < span; ++n) {
            if (test[n] != key) to[n] = table[to[n]];
          }
          break;
        case 3:
          if (table == nullptr) break;
          for (size_t n = 0; n < span; ++n) {
            if (test[n] != key) to[n] = table[sample[n]];
          }
          break;
        case 4:
          if (table == nullptr) break;
          for (size_t n = 0; n < span; ++n) {
            if (test[n] != key) {
              to[n] = table[sample[n]];
            } else if (had_high_res) {
              // The second 256 entries serve the destination under key pixels, so operation 4
              // needs a table of 512.
              to[n] = table[256 + to[n]];
            }
          }
          break;
        default:
          break;
      }
    }
  }
  // The destination now holds edges finer than its base pixels, so blits from it must test the key
  // per sub-pixel as well.
  if (sub_pixel_keying) destination->own_key_ = 1;
  PushHighResToSection(destination, x, y, static_cast<int32_t>(w), static_cast<int32_t>(h));
}

// The rectangle must already lie inside the bitmap, as nothing is clipped here. At scale 4, y = 2
// and height = 3 fill sub-rows 8 to 19.
void DibBitmap::FillHighResRect(DibBitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height,
                                uint8_t index) {
  if (bitmap == nullptr) return;
  if (!bitmap->high_res_.empty()) {
    const int64_t s = bitmap->high_res_scale_;
    const int64_t row_length = s * bitmap->Width();
    for (int64_t row = s * y; row < s * (int64_t{y} + height); ++row) {
      std::memset(bitmap->high_res_.data() + row * row_length + s * x, index, static_cast<size_t>(s * width));
    }
  }
  PushHighResToSection(bitmap, x, y, width, height);
}

// Looks every sub-pixel of the rectangle up in the bitmap's own table. The rectangle must already
// be clipped. Repeating the call applies the table again, so it has to run once for each remap of
// the base pixels.
void DibBitmap::RemapHighResRect(DibBitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (bitmap == nullptr) return;
  const uint8_t* table = bitmap->remap_table_;
  if (!bitmap->high_res_.empty() && table != nullptr && width > 0 && height > 0) {
    const int64_t s = bitmap->high_res_scale_;
    const int64_t row_length = s * bitmap->Width();
    const auto span = static_cast<size_t>(s * width);
    // Most sub-rows repeat the one above, and equal before the remap means equal after: those are copied
    // rather than looked up byte by byte again.
    std::vector<uint8_t> above(span);
    bool have_above = false;
    for (int64_t row = s * y; row < s * (int64_t{y} + height); ++row) {
      uint8_t* line = bitmap->high_res_.data() + row * row_length + s * x;
      if (have_above && std::memcmp(line, above.data(), span) == 0) {
        // The buffer `above` keeps the row as it was before the remap, while the row above in the
        // bitmap already holds the result. After a copy `above` is still right for the next row,
        // because the two rows were equal.
        std::memcpy(line, line - row_length, span);
        continue;
      }
      std::memcpy(above.data(), line, span);
      have_above = true;
      for (size_t n = 0; n < span; ++n) line[n] = table[line[n]];
    }
  }
  PushHighResToSection(bitmap, x, y, width, height);
}

// Hands the high-resolution pixels to the DIB section's companion buffer, or discards that buffer
// when there are none. The version returned is remembered so that PullHighResFromSection can tell
// this bitmap's own push from a change made elsewhere. The rectangle is the changed part, in base
// pixels.
void DibBitmap::PushHighResToSection(DibBitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (bitmap == nullptr || (bitmap->kind_ & kBitmapDibSection) == 0 || bitmap->dib_section_ == 0) return;
  if (bitmap->high_res_.empty()) {
    minwin::mwgdi::DiscardBitmapHighRes(bitmap->dib_section_);
    bitmap->synced_version_ = 0;
    bitmap->synced_screen_scale_ = 0;
    return;
  }
  const int32_t screen_scale = minwin::mwgdi::GetScreenScale();
  // After a change of screen scale the changed part alone is not enough, so the rectangle is given
  // up.
  if (screen_scale != bitmap->synced_screen_scale_) x = y = width = height = 0;
  const uint64_t version =
      minwin::mwgdi::SetBitmapHighRes(bitmap->dib_section_, bitmap->high_res_scale_, bitmap->high_res_.data(),
                                      bitmap->high_res_.size(), x, y, width, height);
  // Zero is no valid version, so the last one known is kept.
  if (version != 0) bitmap->synced_version_ = version;
  bitmap->synced_screen_scale_ = screen_scale;
}

// Takes the companion buffer back when its version differs from the last one synced. The version
// is asked for first, which spares copying the pixels when nothing has changed.
void DibBitmap::PullHighResFromSection(DibBitmap* bitmap) {
  if (bitmap == nullptr || bitmap->BitCount() != 8 || (bitmap->kind_ & kBitmapDibSection) == 0 ||
      bitmap->dib_section_ == 0) {
    return;
  }
  const uint64_t version = minwin::mwgdi::GetBitmapHighResVersion(bitmap->dib_section_);
  if (version == bitmap->synced_version_) return;
  minwin::mwgdi::HighResPixels copy;
  if (!minwin::mwgdi::CopyBitmapHighRes(bitmap->dib_section_, copy)) return;
  // The version is tested again on the copy, since it was fetched by a separate call and the copy
  // carries its own.
  if (copy.version == 0 || copy.version == bitmap->synced_version_ || copy.scale < 2 || copy.scale > 4) return;
  // A buffer of any other size would break the row arithmetic of the blits, fills and remaps, so
  // the present pixels stay.
  if (!ScaleFits(*bitmap, copy.scale) ||
      static_cast<int64_t>(copy.pixels.size()) != PixelCount(*bitmap) * copy.scale * copy.scale) {
    return;
  }
  bitmap->high_res_ = std::move(copy.pixels);
  bitmap->high_res_scale_ = copy.scale;
  bitmap->synced_version_ = copy.version;
  bitmap->synced_screen_scale_ = minwin::mwgdi::GetScreenScale();
}

// Looks for a replacement image named after a hash of the resource's bytes, so an altered resource
// no longer finds its file. Having no folder or no file is the ordinary case and ends quietly. The
// pixels go in through SetHighResPixels, which applies its own tests.
void DibBitmap::LoadHighResArtwork(const uint8_t* resource, size_t size) {
  if (!IsLoaded() || BitCount() != 8 || resource == nullptr) return;
  if (HdArtworkSwitchedOff(std::getenv("QOR_NO_HD"))) return;
  try {
    const std::string folder = HdArtworkFolder(minwin::GetConfigStore(), std::getenv("QOR_HD_ASSET_DIR"));
    if (folder.empty()) return;
    const uint64_t hash = Fnv1a64(std::span<const uint8_t>(resource, size));
    const std::string name = HdArtworkFileName(hash);
    std::ifstream in(std::filesystem::path(folder) / name, std::ios::binary);
    if (!in) return;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // Checked before the buffer is allocated. A failed tellg gives -1, which is refused here as
    // too short.
    if (length < kHdArtworkHeaderBytes || length > kMaxHdArtworkFileBytes) return;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) return;
    HdArtwork artwork;
    if (!ParseHdArtwork(bytes, hash, Width(), AbsHeight(), colour_count_, artwork)) return;
    const int32_t scale = static_cast<int32_t>(artwork.scale);
    if (SetHighResPixels(scale, std::move(artwork.pixels), artwork.own_key) && std::getenv("QOR_HD_TRACE") != nullptr) {
      std::fprintf(stderr, "HD artwork: %s (%dx%d, %dx)\n", name.c_str(), Width(), AbsHeight(), scale);
    }
  } catch (const std::exception&) {
    // A path or file the system cannot handle: the bitmap keeps its base pixels only.
  }
}

// Builds 4x pixels by blending each pixel's four quarters with its neighbours. The cube keeps the
// last source and output, so for another bitmap of the same size only blocks near changed pixels
// are computed again. Returns 1 if the bitmap has high-resolution pixels afterwards, 0 if it was
// refused.
int32_t DibBitmap::UpscalePixelArt4x(InversePaletteCube& cube, DibBitmap* bitmap) {
  if (bitmap == nullptr) return 0;
  // Pixels already present, such as loaded artwork, are not replaced.
  if (!bitmap->high_res_.empty()) return 1;
  const int32_t colours = bitmap->colour_count_;
  const int32_t height = bitmap->Height();
  // Rows must be plain uncompressed bytes. INT32_MIN is refused because it has no positive
  // counterpart to serve as a row count.
  if (!bitmap->IsLoaded() || bitmap->BitCount() != 8 || bitmap->Compression() != 0 || bitmap->pixels_ == nullptr ||
      colours < 2 || colours > 256 || bitmap->Width() <= 0 || height == 0 || height == INT32_MIN ||
      bitmap->key_index_ >= colours || PixelCount(*bitmap) > kMaxUpscaleSourcePixels) {
    return 0;
  }
  // The blends read the colours, the key and the nearest-colour table from the cube, so it must
  // match this bitmap before the first one.
  cube.Update(*bitmap);
  const int64_t width = bitmap->Width();
  const int64_t rows = bitmap->AbsHeight();
  const uint8_t key = bitmap->key_index_;
  for (int64_t y = 0; colours < 256 && y < rows; ++y) {
    // Refusing here, before the kept source and output are touched, leaves them fit for the next
    // call.
    if (HighestIndex(bitmap->RowPointer(static_cast<int32_t>(y)), static_cast<size_t>(width)) >= colours) return 0;
  }
  // The columns of each row that differ from the last upscale's (none: first > last); every column when
  // that upscale was of another size or there was none.
  const bool incremental = cube.last_width == width && cube.last_rows == rows &&
                           cube.last_source.size() == static_cast<size_t>(width * rows) &&
                           cube.last_output.size() == static_cast<size_t>(16 * width * rows);
  std::vector<int64_t> first(static_cast<size_t>(rows), 0);
  std::vector<int64_t> last(static_cast<size_t>(rows), width - 1);
  if (!incremental) {
    cube.last_width = width;
    cube.last_rows = rows;
    cube.last_source.assign(static_cast<size_t>(width * rows), 0);
    cube.last_output.assign(static_cast<size_t>(16 * width * rows), 0);
  }
  for (int64_t y = 0; y < rows; ++y) {
    const uint8_t* line = bitmap->RowPointer(static_cast<int32_t>(y));
    uint8_t* kept = cube.last_source.data() + y * width;
    if (incremental) {
      int64_t a = 0;
      while (a < width && line[a] == kept[a]) ++a;
      int64_t b = width - 1;
      while (b >= a && line[b] == kept[b]) --b;
      // One span covers all changes in the row: with columns 2 and 5 changed it is 2 to 5. An
      // unchanged row gives first = width and last = width - 1, which reads as none.
      first[static_cast<size_t>(y)] = a;
      last[static_cast<size_t>(y)] = b;
    }
    // Stored only after the comparison, ready for the next call.
    std::memcpy(kept, line, static_cast<size_t>(width));
  }
  const int64_t row_length = 4 * width;
  const uint32_t key_block = key * 0x01010101u;
  for (int64_t y = 0; y < rows; ++y) {
    // A block depends on its pixel's row and the rows beside it, a column either way.
    int64_t from = width;
    int64_t to = -1;
    for (int64_t n = std::max<int64_t>(y - 1, 0); n <= std::min<int64_t>(y + 1, rows - 1); ++n) {
      if (first[static_cast<size_t>(n)] > last[static_cast<size_t>(n)]) continue;
      // Widened by one column because neighbours enter the blend: a change in columns 2 to 5
      // redoes columns 1 to 6, in this row and those beside it. At the edges the clamps below
      // bring the span back inside.
      from = std::min(from, first[static_cast<size_t>(n)] - 1);
      to = std::max(to, last[static_cast<size_t>(n)] + 1);
    }
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, width - 1);
    // Nothing near this row changed, so its four output rows from the last upscale still hold.
    if (from > to) continue;
    const uint8_t* own = bitmap->RowPointer(static_cast<int32_t>(y));
    // At the edges the pixel's own row or column stands in for the missing neighbour, so the
    // border blends with itself.
    const uint8_t* up = bitmap->RowPointer(static_cast<int32_t>(std::max<int64_t>(y - 1, 0)));
    const uint8_t* down = bitmap->RowPointer(static_cast<int32_t>(std::min<int64_t>(y + 1, rows - 1)));
    uint8_t* out[4];
    for (int32_t r = 0; r < 4; ++r) out[r] = cube.last_output.data() + (4 * y + r) * row_length;
    for (int64_t x = from; x <= to; ++x) {
      const uint8_t p = own[x];
      uint8_t* at[4] = {out[0] + 4 * x, out[1] + 4 * x, out[2] + 4 * x, out[3] + 4 * x};
      // Key pixels become solid key blocks and never reach the blend, which keeps the transparent
      // shape that of the base pixels.
      if (p == key) {
        for (uint8_t* line : at) std::memcpy(line, &key_block, 4);
        continue;
      }
      const int64_t left = std::max<int64_t>(x - 1, 0);
      const int64_t right = std::min<int64_t>(x + 1, width - 1);
      // Each quarter's bytes: outer row outer column, outer row inner column, inner row outer column, inner
      // row inner column; the quarters mirror one another around the pixel's centre.
      const uint32_t tl = BlendedQuarter(cube, p, own[left], up[x], up[left]);
      const uint32_t tr = BlendedQuarter(cube, p, own[right], up[x], up[right]);
      const uint32_t bl = BlendedQuarter(cube, p, own[left], down[x], down[left]);
      const uint32_t br = BlendedQuarter(cube, p, own[right], down[x], down[right]);
      const auto byte = [](uint32_t quarter, int32_t n) { return static_cast<uint8_t>(quarter >> (8 * n)); };
      // Byte 0 of each quarter lands in a corner of the block and byte 3 beside its centre; byte 0
      // of tr, for example, goes to row 0, column 3.
      const uint8_t block[4][4] = {{byte(tl, 0), byte(tl, 1), byte(tr, 1), byte(tr, 0)},
                                   {byte(tl, 2), byte(tl, 3), byte(tr, 3), byte(tr, 2)},
                                   {byte(bl, 2), byte(bl, 3), byte(br, 3), byte(br, 2)},
                                   {byte(bl, 0), byte(bl, 1), byte(br, 1), byte(br, 0)}};
      for (int32_t r = 0; r < 4; ++r) std::memcpy(at[r], block[r], 4);
    }
  }
  // Passed as a copy, because the cube needs its output for the next incremental upscale. The own
  // key is 0 since the key blocks follow the base pixels exactly.
  return bitmap->SetHighResPixels(4, cube.last_output, 0) ? 1 : 0;
}

}  // namespace qor::ui
