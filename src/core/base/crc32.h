// CRC-32 (polynomial 0x04C11DB7, most significant bit first) behind the state checksums.
#pragma once

#include <cstdint>

namespace qor {

// Multi-byte values go in least significant byte first, so the checksum of a
// value equals the checksum of its saved stream form. Words are gathered and
// folded in as one run once a few hundred bytes have come together (or when the
// register is read), so a checksum fed field by field runs on the fast path of a
// flat buffer; the result is the same as feeding them one at a time.
class Crc32 {
 public:
  // The gathering buffer is left unset: only its first pending bytes are ever read.
  Crc32() {}
  Crc32(const Crc32& other) { CopyFrom(other); }
  virtual ~Crc32() = default;

  Crc32& Assign(const Crc32& other) {
    register_ = other.GetRegister();
    pending_ = 0;
    return *this;
  }
  Crc32& operator=(const Crc32& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }

  void AddBytes(const void* bytes, int length);
  void AddUInt32(uint32_t value) {
    if (pending_ == kPendingBytes) Flush();
    for (int shift = 0; shift < 32; shift += 8) pending_bytes_[pending_++] = static_cast<uint8_t>(value >> shift);
  }
  void AddUInt16(uint16_t value);
  // The register inverted; 0 for a fresh register.
  uint32_t Value() const { return ~GetRegister(); }
  // The register as it is, for records that carry a running checksum across a save or the wire.
  uint32_t GetRegister() const {
    if (pending_ != 0) Flush();
    return register_;
  }
  void SetRegister(uint32_t value) {
    register_ = value;
    pending_ = 0;
  }

 private:
  // Enough for the carry-less folding to pay off on every flush.
  static constexpr int kPendingBytes = 256;

  // Folds the gathered bytes into the register; reading the register is not a change of the checksum.
  void Flush() const;
  void CopyFrom(const Crc32& other);

  mutable uint32_t register_ = 0xFFFFFFFFu;
  mutable int pending_ = 0;
  mutable uint8_t pending_bytes_[kPendingBytes];
};

}  // namespace qor
