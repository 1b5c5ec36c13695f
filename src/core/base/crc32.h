// CRC-32 (polynomial 0x04C11DB7, most significant bit first) behind the state checksums.
#pragma once

#include <cstdint>

namespace qor {

// Multi-byte values go in least significant byte first, so the checksum of a
// value equals the checksum of its saved stream form.
class Crc32 {
 public:
  Crc32() = default;
  Crc32(const Crc32& other) = default;
  virtual ~Crc32() = default;

  Crc32& Assign(const Crc32& other) {
    register_ = other.register_;
    return *this;
  }
  Crc32& operator=(const Crc32& other) = default;

  void AddBytes(const void* bytes, int length);
  void AddUInt32(uint32_t value);
  void AddUInt16(uint16_t value);
  // The register inverted; 0 for a fresh register.
  uint32_t Value() const { return ~register_; }
  // The register as it is, for records that carry a running checksum across a save or the wire.
  uint32_t GetRegister() const { return register_; }
  void SetRegister(uint32_t value) { register_ = value; }

 private:
  uint32_t register_ = 0xFFFFFFFFu;
};

}  // namespace qor
