// The saved forms of the lobby messages.
#include "sim/message_lobby.h"

#include "core/base/save_stream.h"

namespace qor {

// The base answer is dropped and 1 is returned whatever happens, so a caller has to look at the
// stream itself to learn that a body was short.
int32_t MpLobbySettingsMsg::Load(io::istream& in) {
  MessageBase::Load(in);
  for (int32_t& value : values_) ReadInt32(in, &value);
  return 1;
}

int32_t MpLobbySettingsMsg::Save(io::ostream& out) const {
  MessageBase::Save(out);
  for (const int32_t& value : values_) WriteInt32(out, value);
  return 1;
}

int32_t MpPlayerInfoMsg::Load(io::istream& in) {
  const int32_t result = MessageBase::Load(in);
  ReadInt32(in, &request_kind_);
  ReadInt32(in, &slot_);
  ReadString(in, &save_name_);
  ReadInt32(in, &value_);
  return result;
}

int32_t MpPlayerInfoMsg::Apply(SaveRequestTarget& target) const {
  // The slot is checked before the kind, so slot 0 or 7 leaves the target untouched for both kinds
  // of request.
  if (slot_ < 1 || slot_ > 6) return 0;
  if (request_kind_ == kLoadRequest) {
    target.SetPendingLoad(slot_);
    return 1;
  }
  if (request_kind_ == kSaveRequest) {
    // The value goes in before the save is made pending, so it is already set once the target has
    // a save to perform.
    target.SetMultiplayerValue(value_);
    target.SetPendingSave(slot_, save_name_);
    return 1;
  }
  return 0;
}

int32_t MpPlayerInfoMsg::Save(io::ostream& out) const {
  const int32_t result = MessageBase::Save(out);
  WriteInt32(out, request_kind_);
  WriteInt32(out, slot_);
  WriteString(out, save_name_);
  WriteInt32(out, value_);
  return result;
}

int32_t MpSlotTableMsg::Load(io::istream& in) {
  const int32_t result = MessageBase::Load(in);
  // Reading into a local array keeps the message whole: if the stream fails after three of the six
  // values, values_ still holds its earlier six.
  std::array<int32_t, 6> read{};
  for (int32_t& value : read) ReadInt32(in, &value);
  if (!io::IsStreamGood(in)) return 0;
  values_ = read;
  return result;
}

int32_t MpSlotTableMsg::Save(io::ostream& out) const {
  const int32_t result = MessageBase::Save(out);
  for (const int32_t& value : values_) WriteInt32(out, value);
  return result;
}

}  // namespace qor
