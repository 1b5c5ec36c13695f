// The record in which the game manager keeps one of its state checksums, with its saved and wire form.
#pragma once

#include <cstdint>

#include "core/base/classic_stream.h"
#include "core/base/crc32.h"

namespace qor {

class StateChecksumRecord {
 public:
  // One 64-bit word, so a step count past 2^31 is still held.
  int64_t GetStep() const { return step_; }
  void SetStep(int64_t step) { step_ = step; }
  // The game manager's two words in the 64-bit one: the step the record was stamped at (low half) and
  // the step its checksums were computed at (high half).
  int32_t GetStepWord() const { return static_cast<int32_t>(static_cast<uint32_t>(step_)); }
  void SetStepWord(int32_t step) {
    step_ = static_cast<int64_t>((static_cast<uint64_t>(step_) & 0xFFFFFFFF00000000u) | static_cast<uint32_t>(step));
  }
  int32_t GetChecksumStep() const { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(step_) >> 32)); }
  void SetChecksumStep(int32_t step) {
    step_ = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(step)) << 32) |
                                 (static_cast<uint64_t>(step_) & 0xFFFFFFFFu));
  }
  int32_t GetVersion() const { return version_; }
  void SetVersion(int32_t version) { version_ = version; }
  Crc32& StateChecksum() { return state_; }
  const Crc32& StateChecksum() const { return state_; }
  Crc32& StaticChecksum() { return static_; }
  const Crc32& StaticChecksum() const { return static_; }

  // Five int32: the step's low then high half, the version, then the two registers as they are (not
  // inverted). Read answers 0 on a short stream and leaves the record unchanged.
  int32_t Read(io::istream& in);
  int32_t Write(io::ostream& out) const;

  bool operator==(const StateChecksumRecord& other) const;

 private:
  int64_t step_ = 0;
  int32_t version_ = 0;
  Crc32 state_;
  Crc32 static_;
};

}  // namespace qor
