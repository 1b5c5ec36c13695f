// DibBitmap's record: construction, loading and validation of .bmp files and bitmap resources, the RLE8
// decoder, queries and destruction.
#include "ui/toolkit/dib_bitmap.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <utility>

#include "minwin/bitmap_blit.h"
#include "minwin/gdi_object.h"
#include "minwin/high_res_pixels.h"
#include "minwin/little_endian.h"
#include "minwin/module_cache.h"
#include "minwin/palette.h"
#include "minwin/process_services.h"
#include "os/miss_trace.h"

namespace qor::ui {

namespace {

constexpr uint16_t kBitmapResourceType = 2;
// At this limit a row takes 0x7FFFFFFC bytes, the largest multiple of four that an int32_t holds,
// so RowStride can narrow the result.
constexpr int64_t kMaxRowBits = 0x3FFFFFFE0;
constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kReadPiece = 0x8000;

// Rounds a row up to a multiple of four bytes: 5 pixels of 24 bits are 120 bits or 15 bytes, and
// (120 + 31) / 8 = 18 is masked down to 16. The answer 0 means the row is too long, and callers
// with new extents or loaded pixels treat it as a refusal.
int64_t StrideOf(int64_t width, int64_t bits) {
  const int64_t row_bits = width * bits;
  if (row_bits > kMaxRowBits) return 0;
  return ((row_bits + 31) / 8) & ~int64_t{3};
}

uint32_t ReadU32(const uint8_t* at) { return minwin::ReadLe32(at); }

// The colour count the header states: 0 means 256 for 8 bits; -1 for a header that is neither a valid
// 8-bit nor a valid 24-bit one.
int32_t HeaderColourCount(const minwin::BITMAPINFOHEADER& header) {
  // A 24-bit pixel carries its own colour, so a header that also states a colour table is refused.
  if (header.biBitCount == 24) return header.biClrUsed == 0 ? 0 : -1;
  if (header.biBitCount == 8) {
    if (header.biClrUsed > 256) return -1;
    return header.biClrUsed == 0 ? 256 : static_cast<int32_t>(header.biClrUsed);
  }
  return -1;
}

}  // namespace

DibBitmap::DibBitmap() = default;

// The header, and the pixels outside a DIB section, live in packed_ and go with it. A section owns
// its pixel memory, so deleting the section also ends the life of pixels_.
DibBitmap::~DibBitmap() {
  if (BaseKind() == kBitmapDibSection && dib_section_ != 0) minwin::DeleteObject(dib_section_);
  if (resource_data_ != nullptr) minwin::FreeResource(resource_data_);
  if (gdi_palette_ != 0) minwin::DeleteObject(gdi_palette_);
}

// Swapping the vectors exchanges their buffers without moving the bytes, so header_ and pixels_
// stay right as long as they are swapped together with packed_. A new field has to be added here
// too.
void DibBitmap::Swap(DibBitmap& other) {
  std::swap(header_, other.header_);
  std::swap(pixels_, other.pixels_);
  std::swap(key_index_, other.key_index_);
  std::swap(key_colour_, other.key_colour_);
  std::swap(kind_, other.kind_);
  std::swap(colour_count_, other.colour_count_);
  std::swap(resource_data_, other.resource_data_);
  std::swap(module_, other.module_);
  std::swap(dib_section_, other.dib_section_);
  std::swap(gdi_palette_, other.gdi_palette_);
  std::swap(remap_table_, other.remap_table_);
  packed_.swap(other.packed_);
  high_res_.swap(other.high_res_);
  std::swap(high_res_scale_, other.high_res_scale_);
  std::swap(own_key_, other.own_key_);
  std::swap(synced_version_, other.synced_version_);
  std::swap(synced_screen_scale_, other.synced_screen_scale_);
}

// The result is never null: a null name, a failed load or an unsupported kind gives a bitmap
// without pixels. Of these only the unsupported kind is also reset to kind 0.
std::unique_ptr<DibBitmap> DibBitmap::ConstructFromName(minwin::HMODULE module, const char* name, uint8_t kind) {
  auto bitmap = std::make_unique<DibBitmap>();
  bitmap->kind_ = kind;
  const uint8_t base = bitmap->BaseKind();
  if (name == nullptr) return bitmap;
  if (base == kBitmapFromResource) {
    bitmap->LoadResourceByName(module, name);
  } else if (base == kBitmapFromFile) {
    bitmap->LoadFile(name);
  } else {
    bitmap->kind_ = 0;
    return bitmap;
  }
  bitmap->TakeKeyFromFirstPixel();
  return bitmap;
}

std::unique_ptr<DibBitmap> DibBitmap::ConstructFromResourceId(minwin::HMODULE module, uint16_t id, uint8_t kind) {
  auto bitmap = std::make_unique<DibBitmap>();
  bitmap->kind_ = kind;
  bitmap->LoadResourceById(module, id);
  bitmap->TakeKeyFromFirstPixel();
  return bitmap;
}

namespace {

// The header and colour table of a template, with the new extents; empty when the limits refuse them.
// `pixel_bytes` is the room the pixels need.
std::vector<uint8_t> HeaderLike(int32_t width, int32_t height, const DibBitmap* model, int64_t& pixel_bytes) {
  // INT32_MIN is refused because its negation does not fit an int32_t, and AbsHeight negates
  // negative heights.
  if (model == nullptr || !model->IsLoaded() || width <= 0 || height == 0 || height == INT32_MIN) return {};
  const int32_t bits = model->BitCount();
  const int32_t colours = model->ColourCount();
  if (bits != 8 && bits != 24) return {};
  if (colours > 256 || (bits == 8 && colours <= 0)) return {};
  if (int64_t{width} * bits > kMaxRowBits) return {};
  const int64_t head = int64_t{model->HeaderSize()} + 4 * int64_t{colours};
  if (model->HeaderSize() < 40 || head > kMaxPackedDibBytes) return {};
  const int64_t stride = StrideOf(width, bits);
  const int64_t rows = height < 0 ? -int64_t{height} : int64_t{height};
  // Dividing the room left by the row count avoids a product that could overflow. The height is
  // not 0 here, so rows is at least 1.
  if (stride == 0 || stride > (kMaxPackedDibBytes - head) / rows) return {};
  // For 5 by -3 pixels at 8 bits the stride is 8 and there are 3 rows, so 24 bytes; a 40-byte
  // header with 256 colours makes head 40 + 1024 = 1064.
  pixel_bytes = stride * rows;
  const auto* from = reinterpret_cast<const uint8_t*>(model->Header());
  std::vector<uint8_t> bytes(from, from + head);
  // Only the standard header fields are rewritten. The rest of a longer header and the colour
  // table stay as copied from the model.
  minwin::BITMAPINFOHEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  header.biWidth = width;
  header.biHeight = height;
  header.biCompression = 0;
  header.biSizeImage = static_cast<uint32_t>(pixel_bytes);
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes;
}

}  // namespace

std::unique_ptr<DibBitmap> DibBitmap::ConstructBlankLike(int32_t width, int32_t height, const DibBitmap* model) {
  auto bitmap = std::make_unique<DibBitmap>();
  bitmap->kind_ = kBitmapBlank;
  int64_t pixel_bytes = 0;
  std::vector<uint8_t> head = HeaderLike(width, height, model, pixel_bytes);
  if (head.empty()) return bitmap;
  const size_t head_size = head.size();
  head.resize(head_size + static_cast<size_t>(pixel_bytes), 0);
  bitmap->packed_ = std::move(head);
  // The pointers are taken after the last resize and the move, since a resize may put the bytes
  // elsewhere.
  bitmap->header_ = reinterpret_cast<minwin::BITMAPINFOHEADER*>(bitmap->packed_.data());
  bitmap->pixels_ = bitmap->packed_.data() + head_size;
  bitmap->colour_count_ = model->ColourCount();
  bitmap->module_ = model->Module();
  bitmap->own_key_ = model->own_key_;
  // The pixels are all zero at this point, so an 8-bit bitmap gets key index 0 whatever key the
  // model has.
  bitmap->TakeKeyFromFirstPixel();
  return bitmap;
}

std::unique_ptr<DibBitmap> DibBitmap::ConstructDibSectionLike(int32_t width, int32_t height, const DibBitmap* model,
                                                              minwin::HDC dc) {
  auto bitmap = std::make_unique<DibBitmap>();
  bitmap->kind_ = kBitmapDibSection;
  int64_t pixel_bytes = 0;
  std::vector<uint8_t> head = HeaderLike(width, height, model, pixel_bytes);
  if (head.empty()) return bitmap;
  void* bits = nullptr;
  const minwin::HBITMAP section = minwin::CreateDIBSection(
      dc, reinterpret_cast<const minwin::BITMAPINFO*>(head.data()), minwin::DIB_RGB_COLORS, &bits, nullptr, 0);
  // Both the handle and the pixel address are needed; a section without an address is deleted at
  // once, as the bitmap does not own it yet.
  if (section == 0 || bits == nullptr) {
    if (section != 0) minwin::DeleteObject(section);
    return bitmap;
  }
  // Here packed_ holds just the header and the colour table. The pixels are in the section's
  // memory, so no distance may be computed between pixels_ and packed_.
  bitmap->packed_ = std::move(head);
  bitmap->header_ = reinterpret_cast<minwin::BITMAPINFOHEADER*>(bitmap->packed_.data());
  bitmap->pixels_ = static_cast<uint8_t*>(bits);
  bitmap->dib_section_ = section;
  bitmap->colour_count_ = model->ColourCount();
  bitmap->module_ = model->Module();
  bitmap->own_key_ = model->own_key_;
  bitmap->TakeKeyFromFirstPixel();
  return bitmap;
}

// Runs at the start of each load, so the old picture is gone even when the new one is refused. The
// kind, the module and the key last taken from a pixel are kept.
void DibBitmap::ClearContents() {
  DropHighResPixels();
  packed_.clear();
  packed_.shrink_to_fit();
  colour_count_ = 0;
  header_ = nullptr;
  pixels_ = nullptr;
  if (gdi_palette_ != 0) {
    minwin::DeleteObject(gdi_palette_);
    gdi_palette_ = 0;
  }
}

bool DibBitmap::LoadFile(const char* path) {
  ClearContents();
  if (path == nullptr) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    os::TraceMiss(std::string("bitmap file ") + path);
    return false;
  }
  uint8_t file_header[kFileHeaderBytes];
  if (!in.read(reinterpret_cast<char*>(file_header), kFileHeaderBytes)) return false;
  const uint32_t file_size = ReadU32(file_header + 2);
  // 0x4D42 is the letters BM read as a little-endian word. The least size, 54, is the 14-byte file
  // header plus a 40-byte info header, which also keeps the subtraction for wanted from wrapping.
  if (minwin::ReadLe16(file_header) != 0x4D42 || file_size < 54 || file_size > kMaxPackedDibBytes) return false;
  // A file shorter than its header says fails at the read anyway; asking the size first keeps a lying
  // header from reserving its full size.
  const std::streampos here = in.tellg();
  in.seekg(0, std::ios::end);
  const std::streamoff available = in.tellg() - here;
  in.seekg(here);
  const size_t wanted = file_size - kFileHeaderBytes;
  // Both numbers count from the end of the file header. Bytes beyond the stated size are allowed
  // and are not read.
  if (available < 0 || static_cast<uint64_t>(available) < wanted) return false;
  std::vector<uint8_t> body(wanted);
  for (size_t done = 0; done < wanted;) {
    const size_t piece = std::min(kReadPiece, wanted - done);
    if (!in.read(reinterpret_cast<char*>(body.data() + done), static_cast<std::streamsize>(piece))) return false;
    done += piece;
  }
  return LoadFileBody(file_header, std::move(body));
}

bool DibBitmap::LoadFileImage(const uint8_t* data, size_t size) {
  ClearContents();
  if (data == nullptr || size < kFileHeaderBytes) return false;
  const uint32_t file_size = ReadU32(data + 2);
  if (minwin::ReadLe16(data) != 0x4D42 || file_size < 54 || file_size > kMaxPackedDibBytes) return false;
  // The first check and the minimum file size keep both subtractions from wrapping. A buffer of 60
  // bytes that states 70 is refused, while bytes after the stated size are ignored.
  if (size - kFileHeaderBytes < file_size - kFileHeaderBytes) return false;
  return LoadFileBody(data, std::vector<uint8_t>(data + kFileHeaderBytes, data + file_size));
}

bool DibBitmap::LoadFileBody(const uint8_t* file_header, std::vector<uint8_t> body) {
  const uint64_t read = body.size();
  if (read < sizeof(minwin::BITMAPINFOHEADER)) return false;
  minwin::BITMAPINFOHEADER header;
  std::memcpy(&header, body.data(), sizeof header);
  const int32_t colours = HeaderColourCount(header);
  // The mask drops the sign bit, so this one test refuses both height 0 and INT32_MIN.
  if (header.biSize < 40 || header.biSize > read || header.biWidth < 1 || (header.biHeight & 0x7FFFFFFF) == 0 ||
      header.biPlanes != 1 || colours < 0) {
    return false;
  }
  const uint64_t table_end = uint64_t{header.biSize} + 4 * uint64_t(colours);
  const uint64_t pixel_offset = ReadU32(file_header + 10);
  // The offset counts from the start of the file, but the body starts 14 bytes later. With a
  // 40-byte header and 256 colours table_end is 1064, so the offset must be at least 1078.
  if (read < table_end || pixel_offset < kFileHeaderBytes + table_end || pixel_offset - kFileHeaderBytes > read) {
    return false;
  }
  // The pixels follow the colour table directly in memory.
  const uint64_t gap = pixel_offset - kFileHeaderBytes - table_end;
  // AttachPackedDib finds the pixels from the end of the table alone, so bytes in between must go.
  // In the case above, offset 1080 leaves a gap of 2 bytes to cut.
  if (gap > 0) {
    body.erase(body.begin() + static_cast<std::ptrdiff_t>(table_end),
               body.begin() + static_cast<std::ptrdiff_t>(table_end + gap));
  }
  packed_ = std::move(body);
  if (!AttachPackedDib()) {
    ClearContents();
    return false;
  }
  return true;
}

bool DibBitmap::LoadResourceById(minwin::HMODULE module, uint16_t id) {
  return LoadResource(module, os::MakeIntResource(id));
}

bool DibBitmap::LoadResourceByName(minwin::HMODULE module, const char* name) { return LoadResource(module, name); }

bool DibBitmap::LoadResource(minwin::HMODULE module, const char* name) {
  ClearContents();
  if (module == nullptr) return false;
  // Set before the lookup, so the module stays recorded even when the resource is not found.
  module_ = module;
  const minwin::HRSRC found = minwin::FindResourceA(module, name, os::MakeIntResource(kBitmapResourceType));
  if (found == nullptr) return false;
  resource_data_ = minwin::LoadResource(module, found);
  const uint32_t size = minwin::SizeofResource(module, found);
  const auto* bytes = static_cast<const uint8_t*>(minwin::LockResource(resource_data_));
  bool loaded = false;
  if (resource_data_ != nullptr && bytes != nullptr && size >= 40 && size <= kMaxPackedDibBytes) {
    // The copy lets the resource be freed below and gives CheckPixels a buffer it can resize for
    // an RLE8 image.
    packed_.assign(bytes, bytes + size);
    loaded = AttachPackedDib();
    // This is handed the resource's own bytes, so it has to run before FreeResource. It also needs
    // the plain bitmap attached first.
    if (loaded) LoadHighResArtwork(bytes, size);
  }
  if (resource_data_ != nullptr) {
    minwin::FreeResource(resource_data_);
    resource_data_ = nullptr;
  }
  if (!loaded) ClearContents();
  return loaded;
}

bool DibBitmap::AttachPackedDib() {
  // Each refusal leaves through here, so header_ and pixels_ do not go on pointing at bytes that
  // were given up.
  const auto fail = [this] {
    packed_.clear();
    header_ = nullptr;
    pixels_ = nullptr;
    colour_count_ = 0;
    return false;
  };
  const uint64_t total = packed_.size();
  if (total < 40 || total > static_cast<uint64_t>(kMaxPackedDibBytes)) return fail();
  header_ = reinterpret_cast<minwin::BITMAPINFOHEADER*>(packed_.data());
  const int32_t colours = HeaderColourCount(*header_);
  if (header_->biSize < 40 || header_->biSize > total || header_->biWidth < 1 ||
      (header_->biHeight & 0x7FFFFFFF) == 0 || header_->biPlanes != 1 || colours < 0) {
    return fail();
  }
  const uint64_t table_end = uint64_t{header_->biSize} + 4 * uint64_t(colours);
  if (total < table_end) return fail();
  colour_count_ = colours;
  pixels_ = packed_.data() + table_end;
  // CheckPixels may move the buffer and set header_ and pixels_ anew. The key is taken only
  // afterwards, because the first byte of an RLE8 stream is a run length or an escape, not a
  // pixel.
  if (!CheckPixels()) return fail();
  TakeKeyFromFirstPixel();
  return true;
}

bool DibBitmap::CheckPixels() {
  const int64_t width = header_->biWidth;
  const int64_t rows = AbsHeight();
  const uint64_t offset = static_cast<uint64_t>(pixels_ - packed_.data());
  if (header_->biCompression == 0) {
    const int64_t stride = StrideOf(width, header_->biBitCount);
    if (stride == 0 || static_cast<uint64_t>(stride) * static_cast<uint64_t>(rows) > packed_.size() - offset) {
      return false;
    }
    // With a full table no 8-bit index can lie past it: the walk over every pixel is skipped.
    if (header_->biBitCount == 8 && colour_count_ < 256) {
      for (int64_t row = 0; row < rows; ++row) {
        const uint8_t* line = pixels_ + row * stride;
        for (int64_t x = 0; x < width; ++x) {
          // Just the width bytes of each row are tested; the padding up to the stride may hold
          // other values.
          if (line[x] >= colour_count_) return false;
        }
      }
    }
    return true;
  }
  if (header_->biCompression != 1 || header_->biBitCount != 8) return false;
  std::vector<uint8_t> decoded;
  const bool top_down = header_->biHeight < 0;
  // The decoder answers rows from the top without padding, for either storage direction. It needs
  // a separate buffer, as its source lies in the part of packed_ that is overwritten below.
  if (!DecodeRle8(pixels_, packed_.size() - offset, header_->biWidth, static_cast<int32_t>(rows), top_down,
                  decoded)) {
    return false;
  }
  if (colour_count_ < 256) {
    for (const uint8_t value : decoded) {
      if (value >= colour_count_) return false;
    }
  }
  if (width > 0x7FFFFFFC || offset > static_cast<uint64_t>(kMaxPackedDibBytes)) return false;
  const int64_t stride = (width + 3) & ~int64_t{3};
  if (stride * rows > kMaxPackedDibBytes - static_cast<int64_t>(offset)) return false;
  packed_.resize(offset + static_cast<size_t>(stride * rows));
  // Clears the old compressed bytes, so the padding at the end of each row is zero.
  std::fill(packed_.begin() + static_cast<std::ptrdiff_t>(offset), packed_.end(), 0);
  // The resize may have moved the buffer, so both pointers are derived again before the header is
  // written.
  header_ = reinterpret_cast<minwin::BITMAPINFOHEADER*>(packed_.data());
  pixels_ = packed_.data() + offset;
  header_->biCompression = 0;
  header_->biSizeImage = static_cast<uint32_t>(stride * rows);
  for (int64_t row = 0; row < rows; ++row) {
    // Turns top-first rows without padding into the stored order. In a bottom-up image of 5 by 3
    // pixels the stride is 8, so row 0 goes to storage row 2 at byte 16.
    std::memcpy(pixels_ + StorageRow(static_cast<int32_t>(row)) * stride, decoded.data() + row * width,
                static_cast<size_t>(width));
  }
  return true;
}

// Succeeds only on reaching the end marker; on failure the output is empty. Pixels that the stream
// skips keep the value 0.
bool DecodeRle8(const uint8_t* data, size_t length, int32_t width, int32_t height, bool rows_from_top,
                std::vector<uint8_t>& output) {
  output.clear();
  if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPackedDibBytes) return false;
  output.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  const auto fail = [&output] {
    output.clear();
    output.shrink_to_fit();
    return false;
  };
  int64_t line = 0;
  int64_t column = 0;
  size_t at = 0;
  const auto row_start = [&] {
    const int64_t row = rows_from_top ? line : height - 1 - line;
    return static_cast<size_t>(row) * static_cast<size_t>(width);
  };
  // Each branch checks its bytes before moving on, so at does not pass length and the unsigned
  // subtraction cannot wrap.
  while (length - at >= 2) {
    const uint8_t count = data[at];
    const uint8_t value = data[at + 1];
    at += 2;
    if (count > 0) {
      // A run may fill a row exactly but not spill into the next: at column 3 of width 4, a count
      // of 2 is refused.
      if (line >= height || count > width - column) return fail();
      std::memset(output.data() + row_start() + column, value, count);
      column += count;
    } else if (value == 0) {
      if (line >= height) return fail();
      // After the last row, line may equal height. From then on only the end marker is accepted.
      ++line;
      column = 0;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (length - at < 2) return fail();
      column += data[at];
      line += data[at + 1];
      at += 2;
      if (column > width || line >= height) return fail();
    } else {
      // Literal pixels are padded to an even number of bytes: 3 pixels use up 4 bytes, but only 3
      // are copied.
      const size_t padded = (value + 1u) & ~1u;
      if (line >= height || value > width - column || length - at < padded) return fail();
      std::memcpy(output.data() + row_start() + column, data + at, value);
      column += value;
      at += padded;
    }
  }
  // Running out of data without the end marker fails, even if all the pixels were filled.
  return fail();
}

int32_t DibBitmap::Width() const { return header_ != nullptr ? header_->biWidth : 0; }
int32_t DibBitmap::Height() const { return header_ != nullptr ? header_->biHeight : 0; }
int32_t DibBitmap::AbsHeight() const {
  const int32_t height = Height();
  return height < 0 ? -height : height;
}
int32_t DibBitmap::BitCount() const { return header_ != nullptr ? header_->biBitCount : 0; }
uint32_t DibBitmap::HeaderSize() const { return header_ != nullptr ? header_->biSize : 0; }
uint32_t DibBitmap::Compression() const { return header_ != nullptr ? header_->biCompression : 0; }

int32_t DibBitmap::RowStride() const {
  if (header_ == nullptr) return 0;
  return static_cast<int32_t>(StrideOf(header_->biWidth, header_->biBitCount));
}

int32_t DibBitmap::StorageRow(int32_t row) const {
  if (header_ == nullptr) return -1 - row;
  // A positive height means the bottom row is stored first: with height 3, row 0 from the top is
  // storage row 2. A negative height keeps the order.
  return header_->biHeight < 0 ? row : header_->biHeight - 1 - row;
}

minwin::HBITMAP DibBitmap::DibSectionHandle() const { return (kind_ & kBitmapDibSection) != 0 ? dib_section_ : 0; }

uint8_t* DibBitmap::RowPointer(int32_t row_from_top) const {
  return pixels_ + static_cast<ptrdiff_t>(StorageRow(row_from_top)) * RowStride();
}

uint8_t DibBitmap::PixelAt(int32_t x, int32_t y) const {
  if (pixels_ == nullptr) return 0;
  // x is a byte offset, so the result is a pixel's colour index only in an 8-bit bitmap. The
  // caller keeps x and y inside the image.
  return RowPointer(y)[x];
}

uint32_t DibBitmap::ColourEntry(int32_t index) const {
  if (header_ == nullptr || index < 0 || index >= colour_count_) return 0;
  // The table starts right after the header, whose length biSize gives. Entry bytes 10 20 30 00 in
  // hex read as 0x00302010, with red in bits 16 to 23 and blue lowest.
  return ReadU32(reinterpret_cast<const uint8_t*>(header_) + header_->biSize + 4 * index);
}

uint8_t DibBitmap::NearestColourIndex(int32_t red, int32_t green, int32_t blue) const {
  uint8_t best = 0;
  int64_t best_distance = -1;
  for (int32_t i = 0; i < colour_count_ && i < 256; ++i) {
    // The key index is passed over even on an exact match, so a colour that is looked up does not
    // turn into the key.
    if (i == key_index_) continue;
    const uint32_t entry = ColourEntry(i);
    const int64_t dr = static_cast<int64_t>((entry >> 16) & 0xFF) - red;
    const int64_t dg = static_cast<int64_t>((entry >> 8) & 0xFF) - green;
    const int64_t db = static_cast<int64_t>(entry & 0xFF) - blue;
    const int64_t distance = dr * dr + dg * dg + db * db;
    // The strict comparison lets the lowest index win a tie. With no candidate at all the answer
    // stays 0.
    if (best_distance < 0 || distance < best_distance) {
      best_distance = distance;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

uint8_t DibBitmap::TakeKeyFromFirstPixel() {
  if (pixels_ == nullptr || header_ == nullptr) return 0;
  if (header_->biBitCount == 24) {
    // The key is the first pixel in storage, which is the bottom left one in a bottom-up image. A
    // 24-bit pixel is stored as blue, green, red, hence the reversed indices.
    key_colour_ = RgbTriple{pixels_[2], pixels_[1], pixels_[0]};
    return key_colour_.red;
  }
  key_index_ = pixels_[0];
  return key_index_;
}

minwin::HPALETTE DibBitmap::CreateGdiPalette() const {
  if (header_ == nullptr || header_->biBitCount != 8 || colour_count_ < 1 || colour_count_ > 256) return 0;
  minwin::LOGPALETTE first{};
  first.palVersion = 0x300;
  // LOGPALETTE has room for a single entry, so the palette is created with one and then grown to
  // 256. The handle is not stored here, so the caller has to keep and delete it.
  first.palNumEntries = 1;
  const minwin::HPALETTE palette = minwin::CreatePalette(&first);
  if (palette == 0) return 0;
  minwin::ResizePalette(palette, 256);
  minwin::PALETTEENTRY entries[256];
  for (int32_t i = 0; i < 256; ++i) {
    // Indices past the table repeat its last colour: with 16 colours, entries 16 to 255 take
    // colour 15.
    const uint32_t colour = ColourEntry(std::min(i, colour_count_ - 1));
    entries[i] = minwin::PALETTEENTRY{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                      static_cast<uint8_t>(colour), 0};
  }
  minwin::SetPaletteEntries(palette, 0, 256, entries);
  return palette;
}

void DibBitmap::DropHighResPixels() {
  high_res_.clear();
  high_res_.shrink_to_fit();
  high_res_scale_ = 1;
  own_key_ = 0;
  synced_version_ = 0;
  synced_screen_scale_ = 0;
  NotePixelsChanged();
}

void DibBitmap::NotePixelsChanged() const {
  // The high resolution pixels tied to the section's handle would no longer match the changed
  // bitmap. Without a section there is nothing to discard.
  if (dib_section_ != 0) minwin::mwgdi::DiscardBitmapHighRes(dib_section_);
}

}  // namespace qor::ui
