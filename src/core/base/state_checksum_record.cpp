// The state checksum record's stream form.
#include "core/base/state_checksum_record.h"

#include "core/base/save_stream.h"

namespace qor {

// The five words land in locals and the stream is tested once after the last of them, so no member
// changes until the whole record has arrived.
int32_t StateChecksumRecord::Read(io::istream& in) {
  uint32_t step_low = 0;
  uint32_t step_high = 0;
  int32_t version = 0;
  uint32_t registers[2] = {};
  ReadInt32(in, &step_low);
  ReadInt32(in, &step_high);
  ReadInt32(in, &version);
  for (uint32_t& value : registers) ReadInt32(in, &value);
  if (!in) return 0;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined:
  // high 1 and low 5 give 4294967301.
  step_ = static_cast<int64_t>((uint64_t{step_high} << 32) | step_low);
  version_ = version;
  state_.SetRegister(registers[0]);
  static_.SetRegister(registers[1]);
  return 1;
}

int32_t StateChecksumRecord::Write(io::ostream& out) const {
  const auto step = static_cast<uint64_t>(step_);
  // The low half goes first because Read takes the words in this same order.
  WriteInt32(out, static_cast<int32_t>(static_cast<uint32_t>(step)));
  WriteInt32(out, static_cast<int32_t>(static_cast<uint32_t>(step >> 32)));
  WriteInt32(out, version_);
  WriteInt32(out, static_cast<int32_t>(state_.GetRegister()));
  WriteInt32(out, static_cast<int32_t>(static_.GetRegister()));
  return out ? 1 : 0;
}

bool StateChecksumRecord::operator==(const StateChecksumRecord& other) const {
  return step_ == other.step_ && version_ == other.version_ &&
         state_.GetRegister() == other.state_.GetRegister() &&
         static_.GetRegister() == other.static_.GetRegister();
}

}  // namespace qor
