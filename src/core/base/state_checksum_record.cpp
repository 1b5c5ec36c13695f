// The state checksum record's stream form.
#include "core/base/state_checksum_record.h"

#include "core/base/save_stream.h"

namespace qor {

int32_t StateChecksumRecord::Read(io::istream& in) {
  int32_t words[3] = {};
  uint32_t registers[2] = {};
  for (int32_t& word : words) ReadInt32(in, &word);
  for (uint32_t& value : registers) ReadInt32(in, &value);
  if (!in) return 0;
  step_ = words[0];
  checksum_step_ = words[1];
  version_ = words[2];
  state_.SetRegister(registers[0]);
  static_.SetRegister(registers[1]);
  return 1;
}

int32_t StateChecksumRecord::Write(io::ostream& out) const {
  WriteInt32(out, step_);
  WriteInt32(out, checksum_step_);
  WriteInt32(out, version_);
  WriteInt32(out, static_cast<int32_t>(state_.GetRegister()));
  WriteInt32(out, static_cast<int32_t>(static_.GetRegister()));
  return out ? 1 : 0;
}

bool StateChecksumRecord::operator==(const StateChecksumRecord& other) const {
  return step_ == other.step_ && checksum_step_ == other.checksum_step_ && version_ == other.version_ &&
         state_.GetRegister() == other.state_.GetRegister() &&
         static_.GetRegister() == other.static_.GetRegister();
}

}  // namespace qor
