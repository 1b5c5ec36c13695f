// CRC-32 (polynomial 0x04C11DB7, most significant bit first) behind the state checksums.
#pragma once

#include <bit>
#include <cstdint>

namespace qor {

// A run of a checksum's stream fed on its own from a register of 0: the register it left, its length in
// bytes and x^(8 * length) mod P. The register of a stream with the run appended is the register before it
// times that power, plus the run's register (the CRC is linear), so a run worked out once can be appended
// again without its bytes.
struct Crc32Run {
  uint32_t value = 0;
  uint32_t shift = 1;
  uint64_t length = 0;
};

// Multi-byte values go in least significant byte first, so the checksum of a
// value equals the checksum of its saved stream form. Words are gathered and
// folded in as one run once a kilobyte or so has come together (or when the
// register is read), so a checksum fed field by field runs on the fast path of a
// flat buffer; the result is the same as feeding them one at a time.
class Crc32 {
 public:
  // Gathered words are folded in once this many have come together: the fewer the flushes, the less each
  // word bears of a flush's set-up.
  static constexpr int kFlushWords = 256;
  // The longest run AddUInt32s takes.
  static constexpr int kLongestRun = 61;
  // The gathering buffer's length in words. Below the flush mark there is always room for a whole run, so a
  // run is written first and the buffer flushed after it: the run's words need not be kept across the
  // flush, which spares every caller the saving and restoring of the registers that hold them.
  static constexpr int kPendingWords = kFlushWords + kLongestRun;

  // The gathering buffer is left unset: only its first pending words are ever read.
  Crc32() {}
  Crc32(const Crc32& other) { CopyFrom(other); }
  // Not virtual: nothing derives from a checksum, and a polymorphic one would have its dynamic type
  // checked by the sanitized build at every word it takes.
  ~Crc32() = default;

  Crc32& Assign(const Crc32& other) {
    SetRegister(other.GetRegister());
    return *this;
  }
  Crc32& operator=(const Crc32& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }

  void AddBytes(const void* bytes, int length);
  // The cursor is a pointer, not a count of the buffer's own type, so the compiler may keep it in a
  // register across a run of words instead of storing and reloading it after each one.
  void AddUInt32(uint32_t value) {
    *next_++ = InStreamOrder(value);
    if (next_ >= words_ + kFlushWords) FoldWholeBlocks();
  }
  // The words in order, exactly as one AddUInt32 each; the cursor moves once, and the flush mark is checked
  // once, after the whole run.
  template <class... Words>
  void AddUInt32s(Words... words) {
    static_assert(sizeof...(Words) <= kLongestRun, "a run of words fits the gathering buffer");
    uint32_t* at = next_;
    ((*at++ = InStreamOrder(static_cast<uint32_t>(words))), ...);
    next_ = at;
    if (at >= words_ + kFlushWords) FoldWholeBlocks();
  }
  void AddUInt16(uint16_t value);
  // As if the run's bytes were fed here.
  void AddRun(const Crc32Run& run);
  // Bytes fed since the register was last set.
  uint64_t Length() const { return length_ + static_cast<uint64_t>(next_ - words_) * 4; }
  // What was fed since SetRegister(0), as a run.
  Crc32Run AsRun() const;
  // x^(8 * length) mod P.
  static uint32_t ShiftFor(uint64_t length);
  // The register inverted; 0 for a fresh register.
  uint32_t Value() const { return ~GetRegister(); }
  // The register as it is, for records that carry a running checksum across a save or the wire.
  uint32_t GetRegister() const {
    if (next_ != words_ || folding_) Flush();
    return register_;
  }
  void SetRegister(uint32_t value) {
    register_ = value;
    folding_ = false;
    next_ = words_;
    length_ = 0;
  }

 private:
  // The word as it lies in memory in its stream form, least significant byte first.
  static constexpr uint32_t InStreamOrder(uint32_t value) {
    if constexpr (std::endian::native == std::endian::little) {
      return value;
    } else {
      return (value << 24) | ((value << 8) & 0x00FF0000u) | ((value >> 8) & 0x0000FF00u) | (value >> 24);
    }
  }

  // Folds everything gathered into the register; reading the register is not a change of the checksum.
  void Flush() const;
  // Folds the gathered words in whole 64-byte groups, the fast path, and keeps the rest (at most fifteen
  // words) gathered. Where the processor folds by carry-less multiplication, the groups are folded onto four
  // interleaved 128-bit lanes that are joined and reduced to the register only when the register is read:
  // the joining and the reduction cost as much as several groups, and a checksum fed field by field would
  // pay them on every flush.
  void FoldWholeBlocks() const;
  void CopyFrom(const Crc32& other);

  mutable uint32_t register_ = 0xFFFFFFFFu;
  // While set, the register is what the lanes reduce to.
  mutable bool folding_ = false;
  // Four 128-bit lanes, each low half first as the processor's register lies in memory; the run folded so
  // far is lane 0 times x^384 plus lane 1 times x^256 plus lane 2 times x^128 plus lane 3.
  alignas(16) mutable uint64_t lanes_[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  mutable uint32_t* next_ = words_;
  // Bytes folded into the register or the lanes since it was set; the gathered words come on top.
  mutable uint64_t length_ = 0;
  mutable uint32_t words_[kPendingWords];
};

}  // namespace qor
