// Delta frames read with every count bounded by the resource that holds them.
#include "ui/player/delta_frame.h"

#include <cstddef>
#include <utility>

#include "ui/toolkit/dib_bitmap.h"

namespace qor::player {

namespace {

// Requires offset + count to lie within bytes, since nothing is checked here, and count to be at
// most 4; the bytes 0x34 0x12 give 0x1234.
uint32_t LittleEndian(std::span<const uint8_t> bytes, size_t offset, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
  return value;
}

}  // namespace

// The id is set first, so the frame keeps it even when the resource is missing or Load refuses the
// bytes.
DeltaFrame::DeltaFrame(os::HMODULE module, int32_t resource_id) {
  SetId(resource_id);
  if (module == nullptr || resource_id < 0 || resource_id > 0xFFFF) return;
  os::HRSRC resource = os::FindResourceA(module, os::MakeIntResource(static_cast<uint16_t>(resource_id)),
                                         os::MakeIntResource(kResourceType));
  if (resource == nullptr) return;
  const auto* bytes = static_cast<const uint8_t*>(os::LockResource(os::LoadResource(module, resource)));
  const uint32_t size = os::SizeofResource(module, resource);
  if (bytes != nullptr) Load({bytes, size});
}

bool DeltaFrame::Load(std::span<const uint8_t> bytes) {
  // Cleared before the checks, so a refused load leaves a frame of 0 by 0 without rows rather than
  // the previous one.
  width_ = height_ = 0;
  rows_.clear();
  data_.clear();
  if (bytes.size() < kHeaderSize) return false;
  const uint32_t width = LittleEndian(bytes, 0, 2);
  const uint32_t height = LittleEndian(bytes, 2, 2);
  // Held in 64 bits so that adding a size near 0xFFFFFFFF to the table's end cannot wrap and pass
  // the check.
  const uint64_t data_size = LittleEndian(bytes, 4, 4);
  const uint64_t table_end = kHeaderSize + 4ull * height;
  if (table_end + data_size > bytes.size()) return false;
  std::vector<uint32_t> rows(height);
  for (uint32_t row = 0; row < height; ++row) {
    rows[row] = LittleEndian(bytes, kHeaderSize + 4ull * row, 4);
    // Row offsets count from the end of the table, and each must hit a data byte; a frame with
    // rows but no data is refused.
    if (rows[row] >= data_size) return false;
  }
  width_ = static_cast<int32_t>(width);
  height_ = static_cast<int32_t>(height);
  header_byte_ = bytes[8];
  rows_ = std::move(rows);
  data_.assign(bytes.begin() + static_cast<ptrdiff_t>(table_end),
               bytes.begin() + static_cast<ptrdiff_t>(table_end + data_size));
  return true;
}

int32_t DeltaFrame::ApplyTo(ui::DibBitmap* bitmap) const {
  // DecodeRow checks columns against the frame's width only and treats a pixel as one byte, so the
  // bitmap must match in size and be uncompressed 8-bit.
  if (bitmap == nullptr || !bitmap->IsLoaded() || bitmap->Pixels() == nullptr || bitmap->Width() != width_ ||
      bitmap->AbsHeight() != height_ || bitmap->BitCount() != 8 || bitmap->Compression() != 0) {
    return 0;
  }
  bitmap->DropHighResPixels();
  for (int32_t row = 0; row < height_; ++row) {
    DecodeRow(rows_[static_cast<size_t>(row)],
              bitmap->Pixels() + static_cast<ptrdiff_t>(bitmap->StorageRow(row)) * bitmap->RowStride());
  }
  return 1;
}

// Skip and run groups until the column reaches the width; a run past the width is cut there, and the data's
// end ends the row.
void DeltaFrame::DecodeRow(uint32_t offset, uint8_t* row) const {
  size_t at = offset;
  int64_t column = 0;
  // Only the end of the data stops a short row, not the next row's offset; an empty group still
  // uses two bytes, so the loop ends.
  while (column < width_ && at < data_.size()) {
    column += data_[at++];
    if (column >= width_ || at >= data_.size()) return;
    // With the bytes 2, 3, 5, 5, 1 at column 0, two pixels stay as they are and columns 2 to 4
    // grow by 5, 5 and 1.
    const size_t run = data_[at++];
    for (size_t i = 0; i < run && at < data_.size(); ++i, ++at, ++column) {
      // The value is added to the pixel already there, modulo 256: 250 plus 10 gives 4.
      if (column < width_) row[column] = static_cast<uint8_t>(row[column] + data_[at]);
    }
  }
}

}  // namespace qor::player
