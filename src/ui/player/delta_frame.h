// One frame of a delta animation (DeltaFrame): a type-302 resource whose rows add byte values to the pixels
// of a working bitmap, so a talking figure changes only its mouth between frames. The resource is outside
// data: a frame whose sizes or row offsets leave it loads empty, and every run stops at its row's end.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/base/base_node.h"
#include "os/win32_resources.h"

namespace qor::ui {
class DibBitmap;
}

namespace qor::player {

class DeltaFrame : public IdNode {
 public:
  static constexpr uint16_t kResourceType = 302;
  static constexpr size_t kHeaderSize = 17;

  DeltaFrame() = default;
  // The type-302 resource of the id in the module; empty when it is missing or malformed.
  DeltaFrame(os::HMODULE module, int32_t resource_id);
  ~DeltaFrame() override = default;

  // Reads the resource's bytes; false, with the frame left empty, when 17 + 4h + d exceeds them or a row
  // offset is not below d.
  bool Load(std::span<const uint8_t> bytes);
  // Adds the rows onto a loaded, uncompressed 8-bit bitmap of exactly the frame's size, dropping its
  // high-resolution pixels first; 1 when applied, else 0 with nothing changed.
  int32_t ApplyTo(ui::DibBitmap* bitmap) const;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  uint32_t DataSize() const { return static_cast<uint32_t>(data_.size()); }

 private:
  void DecodeRow(uint32_t offset, uint8_t* row) const;

  int32_t width_ = 0;
  int32_t height_ = 0;
  uint8_t header_byte_ = 0;  // kept, not read
  std::vector<uint32_t> rows_;
  std::vector<uint8_t> data_;
};

}  // namespace qor::player
