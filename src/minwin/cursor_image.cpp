// Cursor and icon group resources and the bitmaps they point to, decoded to RGBA. Bitmap fields come
// from outside files, so every size is bounded before it is multiplied and every sum taken in 64 bits.
#include "minwin/cursor_image.h"

#include <algorithm>
#include <cstdlib>

#include "minwin/little_endian.h"
#include "minwin/module.h"
#include "minwin/module_cache.h"

namespace qor::minwin {
namespace {

// Turns a cursor or icon named in a module's resources into one RGBA image. LoadCursorImage and
// LoadIconImage supply the resource types to LoadGroupImage, which reads the group directory,
// picks an entry by width and passes the bitmap it refers to on to DecodeIconBitmap. The decoder
// checks the header and the extent of the pixel data before it writes any pixel. Results are built
// in a local image and moved to the caller last, so a failed load leaves the output as it was.
constexpr uint16_t kCursorImageType = 1;
constexpr uint16_t kIconImageType = 3;
constexpr uint16_t kCursorGroupType = 12;
constexpr uint16_t kIconGroupType = 14;
constexpr int64_t kMaxSide = 4096;


struct GroupEntry {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t bit_count = 0;
  uint16_t image_id = 0;
};

}  // namespace

bool DecodeIconBitmap(const uint8_t* data, uint64_t size, bool use_mask, CursorImage* out) {
  if (data == nullptr || out == nullptr || size < 40) return false;
  const uint32_t header_size = ReadLe32(data);
  // Widened unsigned, so a negative width becomes a huge one and is refused below. The height
  // stays signed because its sign gives the row order.
  const int64_t width = ReadLe32(data + 4);
  const auto stored_height = static_cast<int32_t>(ReadLe32(data + 8));
  const uint16_t bit_count = ReadLe16(data + 14);
  const uint32_t compression = ReadLe32(data + 16);
  const uint32_t colours_used = ReadLe32(data + 32);
  if (header_size < 40) return false;
  if (compression != 0 && !(compression == 3 && (bit_count == 16 || bit_count == 32))) return false;
  // A bit count of 0 gives rows of no bytes, which no pixel can be read from.
  if (bit_count == 0 || (bit_count > 8 && bit_count != 16 && bit_count != 24 && bit_count != 32)) return false;
  // Working in 64 bits keeps the lowest 32-bit height from overflowing. With a mask, a stored
  // height of 64 means 32 colour rows, then 32 mask rows.
  const int64_t stored_rows = std::llabs(int64_t{stored_height});
  const int64_t height = use_mask ? stored_rows / 2 : stored_rows;
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) return false;

  const uint64_t colour_count = colours_used != 0 ? colours_used : uint64_t{1} << std::min<uint16_t>(bit_count, 32);
  uint64_t palette = header_size;
  if (compression == 3 && header_size == 40) palette += 12;
  const uint64_t pixel_offset = bit_count <= 8 ? palette + 4 * colour_count : palette;
  // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, so 16 bytes.
  const uint64_t stride = 4 * ((uint64_t{bit_count} * width + 31) / 32);
  if (pixel_offset + stride * height > size) return false;
  const uint64_t mask_offset = pixel_offset + stride * height;
  const uint64_t mask_stride = 4 * ((uint64_t(width) + 31) / 32);
  // Data that ends before the full mask still decodes; every pixel then counts as unmasked.
  const bool mask = use_mask && mask_offset + mask_stride * height <= size;

  // Starting from the caller's record keeps the hot spot that LoadGroupImage stores before it
  // calls here.
  CursorImage image = *out;
  image.width = static_cast<uint32_t>(width);
  image.height = static_cast<uint32_t>(height);
  image.pixels.assign(static_cast<size_t>(width * height * 4), 0);
  bool any_alpha = false;
  for (int64_t r = 0; r < height; ++r) {
    // A positive stored height means the bottom row comes first, so with 32 rows output row 0
    // reads stored row 31. The mask rows follow the same order.
    const int64_t stored_row = stored_height < 0 ? r : height - 1 - r;
    const uint8_t* row = data + pixel_offset + stride * stored_row;
    const uint8_t* mask_row = mask ? data + mask_offset + mask_stride * stored_row : nullptr;
    for (int64_t x = 0; x < width; ++x) {
      uint8_t* pixel = image.pixels.data() + (r * width + x) * 4;
      // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1, shifted right by
      // 5. A set bit means masked out.
      const bool masked = mask && ((mask_row[x / 8] >> (7 - x % 8)) & 1) != 0;
      if (bit_count <= 8) {
        uint32_t index;
        if (bit_count == 8) {
          index = row[x];
        } else if (bit_count == 4) {
          index = (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
        } else {
          index = (row[x / 8] >> (7 - x % 8)) & 1;
        }
        const uint64_t entry = palette + 4 * uint64_t{index};
        // An index beyond the colour table leaves the pixel black, as the buffer starts zeroed.
        // Table entries are stored blue, green, red.
        if (index < colour_count && entry + 4 <= size) {
          pixel[0] = data[entry + 2];
          pixel[1] = data[entry + 1];
          pixel[2] = data[entry];
        }
        // A 1-bit cursor draws its masked light pixels (the inverted ones of the classic cursors) opaque.
        const bool shown = !masked || (bit_count == 1 && pixel[0] > 0);
        pixel[3] = !mask || shown ? 255 : 0;
      } else if (bit_count == 32) {
        const uint8_t* p = row + x * 4;
        pixel[0] = p[2];
        pixel[1] = p[1];
        pixel[2] = p[0];
        pixel[3] = masked ? 0 : p[3];
        // Counts alpha under masked pixels too, since the question is whether the image carries
        // alpha at all.
        any_alpha = any_alpha || p[3] != 0;
      } else if (bit_count == 24) {
        const uint8_t* p = row + x * 3;
        pixel[0] = p[2];
        pixel[1] = p[1];
        pixel[2] = p[0];
        pixel[3] = masked ? 0 : 255;
      } else {
        const uint16_t word = ReadLe16(row + x * 2);
        pixel[0] = static_cast<uint8_t>(((word >> 10) & 31) * 255 / 31);
        pixel[1] = static_cast<uint8_t>(((word >> 5) & 31) * 255 / 31);
        pixel[2] = static_cast<uint8_t>((word & 31) * 255 / 31);
        pixel[3] = masked ? 0 : 255;
      }
    }
  }
  if (bit_count == 32 && !any_alpha) {
    // An image with no alpha of its own takes its transparency from the mask alone.
    for (int64_t r = 0; r < height; ++r) {
      const int64_t stored_row = stored_height < 0 ? r : height - 1 - r;
      const uint8_t* mask_row = mask ? data + mask_offset + mask_stride * stored_row : nullptr;
      for (int64_t x = 0; x < width; ++x) {
        const bool masked = mask && ((mask_row[x / 8] >> (7 - x % 8)) & 1) != 0;
        image.pixels[static_cast<size_t>((r * width + x) * 4 + 3)] = masked ? 0 : 255;
      }
    }
  }
  *out = std::move(image);
  return true;
}

bool Module::LoadGroupImage(uint16_t group_type, uint16_t image_type, const ResourceKey& name, bool is_cursor,
                            CursorImage* out, uint32_t wanted_width) const {
  ResourceData group;
  if (out == nullptr || !FindResourceData(ResourceKey::Id(group_type), name, &group, 0)) return false;
  if (group.size < 6) return false;
  const uint16_t count = ReadLe16(group.data + 4);
  // The directory is a 6-byte header and 14 bytes an entry, so 3 entries need 48 bytes. This check
  // is what lets entry_at read any index below count without a bounds test of its own.
  if (count == 0 || 6 + 14 * uint64_t{count} > group.size) return false;
  auto entry_at = [&](uint32_t i) {
    const uint8_t* e = group.data + 6 + 14 * i;
    GroupEntry entry;
    if (is_cursor) {
      entry.width = ReadLe16(e);
      entry.height = ReadLe16(e + 2) / 2u;  // the stored height counts the mask rows too
    } else {
      entry.width = e[0] == 0 ? 256 : e[0];
      entry.height = e[1] == 0 ? 256 : e[1];
    }
    entry.bit_count = ReadLe16(e + 6);
    entry.image_id = ReadLe16(e + 12);
    return entry;
  };
  auto distance = [wanted_width](uint32_t width) {
    return width > wanted_width ? width - wanted_width : wanted_width - width;
  };
  GroupEntry chosen = entry_at(0);
  for (uint32_t i = 1; i < count; ++i) {
    const GroupEntry entry = entry_at(i);
    const bool deeper = entry.width == chosen.width && entry.bit_count > chosen.bit_count;
    // With 32 wanted, widths 16 and 48 are both 16 away and the one listed first stays, because
    // only a strictly smaller distance wins. Between equal widths the greater bit count wins. A
    // wanted width of 0 picks the widest.
    const bool better = wanted_width == 0 ? entry.width > chosen.width : distance(entry.width) < distance(chosen.width);
    if (better || deeper) chosen = entry;
  }
  ResourceData image;
  // Only the chosen entry is tried: if its image is absent or cannot be decoded, the load fails
  // without falling back to another.
  if (!FindResourceData(ResourceKey::Id(image_type), ResourceKey::Id(chosen.image_id), &image, 0)) return false;
  CursorImage decoded;
  if (is_cursor) {
    if (image.size < 4) return false;  // the hot spot, then the bitmap
    decoded.hot_spot_x = ReadLe16(image.data);
    decoded.hot_spot_y = ReadLe16(image.data + 2);
    if (!DecodeIconBitmap(image.data + 4, image.size - 4, true, &decoded)) return false;
  } else if (!DecodeIconBitmap(image.data, image.size, true, &decoded)) {
    return false;
  }
  *out = std::move(decoded);
  return true;
}

bool Module::LoadCursorImage(const ResourceKey& name, CursorImage* out, uint32_t wanted_width) const {
  return LoadGroupImage(kCursorGroupType, kCursorImageType, name, true, out, wanted_width);
}

bool Module::LoadIconImage(const ResourceKey& name, CursorImage* out, uint32_t wanted_width) const {
  return LoadGroupImage(kIconGroupType, kIconImageType, name, false, out, wanted_width);
}

}  // namespace qor::minwin
