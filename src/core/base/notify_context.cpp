// The notify context's side flags and its stream and checksum forms.
#include "core/base/notify_context.h"

#include "core/base/crc32.h"
#include "core/base/save_stream.h"

namespace qor {

NotifyContext& NotifyContext::Assign(const NotifyContext& other) {
  if (this != &other) *this = other;
  return *this;
}

int32_t NotifyContext::NotifiesSide(int32_t side) const {
  if (side == 1) return notifySide1;
  if (side == 2) return notifySide2;
  return 0;
}

void NotifyContext::SetNotifiesSide(int32_t side, int32_t value) {
  if (side == 1) notifySide1 = value;
  if (side == 2) notifySide2 = value;
}

int32_t NotifyContext::Read(io::istream& in) {
  ReadInt32(in, &syncMode);
  ReadInt32(in, &visibleSides);
  ReadInt32(in, &notifySide1);
  ReadInt32(in, &notifySide2);
  ReadInt32(in, &causeSerial);
  ReadInt32(in, &causeCode);
  return 1;
}

int32_t NotifyContext::Write(io::ostream& out) const {
  WriteInt32(out, syncMode);
  WriteInt32(out, visibleSides);
  WriteInt32(out, notifySide1);
  WriteInt32(out, notifySide2);
  WriteInt32(out, causeSerial);
  WriteInt32(out, causeCode);
  return 1;
}

int32_t NotifyContext::AddToCrc(Crc32& crc) const {
  // One run of words: every timer in the queue sums its context at every step's checksum.
  crc.AddUInt32s(syncMode, visibleSides, notifySide1, notifySide2, causeSerial, causeCode);
  return 1;
}

}  // namespace qor
