// The command base's cause stamp and its saved and checksum forms.
#include "sim/command.h"

#include "core/base/crc32.h"
#include "core/base/notify_context.h"
#include "core/base/object_key_set.h"
#include "core/base/save_stream.h"
#include "core/objects/object_registry.h"
#include "sim/event_queue.h"

namespace qor {

// The context is read, changed in two fields and written back, so its other fields survive the
// stamp.
void Command::StampCause() {
  if (origin_.serial == 0) return;
  NotifyContext context = GetContext();
  context.causeSerial = origin_.serial;
  context.causeCode = TypeId();
  SetContext(context);
}

int32_t Command::BuildClones(const ObjectKeyValueSet& objects, CommandQueue* queue, CheckResult* result) const {
  if (queue == nullptr) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  // Cleared before the expansion, so a refused or failed order leaves no commands of an earlier
  // one in the queue.
  queue->Clear();
  ObjectKeySet keys;
  if (ExpandObjectKeys(&origin_, objects, &keys, result) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  // A refusal is a proper answer and not a failure: the caller gets 1 and must look at the result
  // to tell it from success.
  if (result->IsRefused()) return 1;
  return CloneEach(keys, queue, result);
}

int32_t Command::CloneEach(const ObjectKeySet& keys, CommandQueue* queue, CheckResult* result) const {
  if (queue == nullptr) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  queue->Clear();
  for (const auto& [key, node] : keys.GetItems()) {
    std::unique_ptr<EventBase> clone = Clone();
    // Status 0 counts as a failed copy and stops the whole build. Clones queued before that stay
    // in the queue, so the caller must not run it after a 0.
    if (clone == nullptr || clone->GetStatus() == 0) {
      result->SetGeneral(kReasonCheckFailed);
      return 0;
    }
    // A clone of any other status is no command of the order and is dropped.
    if (clone->GetStatus() != 1) continue;
    clone->SetTarget(key);
    if (queue->Insert(clone) == 0) {
      result->SetGeneral(kReasonCheckFailed);
      return 0;
    }
  }
  return 1;
}

// Reads in exactly the order Save writes. The answer is 1 whatever the stream's state, so a caller
// has to check the stream itself.
int32_t Command::Load(io::istream& in) {
  LoadHead(in);
  ReadInt32(in, &origin_.side);
  ReadInt32(in, &origin_.serial);
  origin_.targetKey.Read(in);
  ReadInt32(in, &origin_.orderTypeId);
  return 1;
}

int32_t Command::Save(io::ostream& out) const {
  SaveHead(out);
  WriteInt32(out, origin_.side);
  WriteInt32(out, origin_.serial);
  origin_.targetKey.Write(out);
  WriteInt32(out, origin_.orderTypeId);
  return 1;
}

// Covers the same origin fields as Save, in the same order. The casts keep the bit pattern, so a
// side of -1 enters as 0xFFFFFFFF.
int32_t Command::Checksum(Crc32& crc) const {
  ChecksumHead(crc);
  crc.AddUInt32(static_cast<uint32_t>(origin_.side));
  crc.AddUInt32(static_cast<uint32_t>(origin_.serial));
  origin_.targetKey.AddToCrc(crc);
  crc.AddUInt32(static_cast<uint32_t>(origin_.orderTypeId));
  return 1;
}

}  // namespace qor
