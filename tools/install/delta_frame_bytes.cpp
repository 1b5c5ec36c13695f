#include "install/delta_frame_bytes.h"

namespace qor::install {

namespace {

void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> DeltaFrameBytes(uint16_t width, const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<uint8_t> data;
  std::vector<uint32_t> offsets;
  for (const auto& row : rows) {
    offsets.push_back(static_cast<uint32_t>(data.size()));
    data.insert(data.end(), row.begin(), row.end());
  }
  std::vector<uint8_t> out;
  PutLittleEndian(out, width, 2);
  PutLittleEndian(out, static_cast<uint32_t>(rows.size()), 2);
  PutLittleEndian(out, static_cast<uint32_t>(data.size()), 4);
  out.resize(17, 0);
  for (uint32_t offset : offsets) PutLittleEndian(out, offset, 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace qor::install
