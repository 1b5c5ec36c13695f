// The agents' shared part: attaching, the character claims, the orders they make and the common saved
// fields.
#include "ai/ai_agent.h"

#include "ai/ai_character_record.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_world_model.h"
#include "core/base/object_key_set.h"
#include "core/base/save_stream.h"
#include "sim/message_factory.h"
#include "sim/order_base.h"
#include "sim/orders/move_order.h"
#include "sim/orders/root_orders.h"

namespace qor {

namespace {

// Drives an agent through its pass and keeps its claim on a character in step with the character
// records. NextOrder picks one step per call by state_ and leaves the family's work to
// ReleaseStep, TargetStep, AcquireStep and OrderStep. A claim lives in two places: the agent's
// character_key_ and kHoldsCharacter flag, and the record's owner id, reservation and free bit.
// The key alone proves nothing, as another agent may since have become the owner, so OwnedRecord
// and KeepHeldRecord compare the owner id. Attach has to come first for the records to be found.
constexpr TypeCodeRange kCharacters = type_range::kPersons;
// The states of both machines.
constexpr int32_t kMaxState = 4;

}  // namespace

// ---- base ----

AiAgentBase::~AiAgentBase() { selector_.Clear(); }

void AiAgentBase::Attach(int32_t side, AiWorldModel* model, AiCharacterRecordSet* records) {
  side_ = side;
  model_ = model;
  records_ = records;
}

AiCharacterRecord* AiAgentBase::HeldRecord() const {
  if (records_ == nullptr || !type_range::kCharacters.Contains(character_key_)) return nullptr;
  return records_->FindRecord(character_key_);
}

AiCharacterRecord* AiAgentBase::OwnedRecord() const {
  AiCharacterRecord* record = HeldRecord();
  return record != nullptr && record->GetOwnerId() == GetId() ? record : nullptr;
}

// With no record found the key stays as it is; a later Claim overwrites it. kHoldsCharacter is not
// touched here, so the caller sets or clears it from the result.
AiCharacterRecord* AiAgentBase::KeepHeldRecord(bool* lost) {
  *lost = false;
  AiCharacterRecord* record = HeldRecord();
  if (record == nullptr) return nullptr;
  if (record->GetOwnerId() == GetId() && (record->GetFlags() & kLost) == 0) return record;
  // A record with another owner is left unchanged, since its claim belongs to that agent; this
  // agent just forgets the key.
  if (record->GetOwnerId() == GetId()) {
    Free(*record, true);
    *lost = true;
  }
  character_key_.SetNull();
  return nullptr;
}

int32_t AiAgentBase::IsReady() const {
  const AiCharacterRecord* record = HeldRecord();
  return record != nullptr && (record->GetFlags() & kBusy) != 0 ? 0 : 1;
}

void AiAgentBase::Claim(AiCharacterRecord& record, int32_t priority) {
  character_key_ = record.GetKey();
  record.ClearFlags(kFree);
  record.SetAssignment(0);
  record.SetOwnerId(GetId());
  record.SetReservation(priority);
  record.MarkChanged();
  flags_ |= kHoldsCharacter;
}

// Touches the record alone: the caller still has to clear character_key_. With lost false the
// record keeps naming this agent as its owner.
void AiAgentBase::Free(AiCharacterRecord& record, bool lost) {
  record.AddFlags(kFree);
  record.SetReservation(0);
  if (lost) {
    record.SetAssignment(0);
    record.SetOwnerId(0);
  }
}

std::unique_ptr<OrderBase> AiAgentBase::FreeOnRelease() {
  AiCharacterRecord* record = OwnedRecord();
  if (record == nullptr) return nullptr;
  const uint32_t status = record->GetFlags();
  Free(*record, false);
  // For example, record flags 0x4000000 give the relieving order, while 0x4000020 give null
  // because the busy bit 0x20 is set. The order is built from character_key_, so the key must not
  // be cleared before this.
  if ((status & kCommandRole) != 0 && (status & kBusy) == 0) return MakeRoleOrder(RootOrder260::kTypeId);
  return nullptr;
}

// The result is read from kHoldsCharacter, so the caller must clear that flag first; a flag left
// from an earlier pass would report a claim that was not made.
int32_t AiAgentBase::ClaimBestCandidate(int32_t priority) {
  for (ObjectKey key = selector_.PickBest(); key.IsValid(); key = selector_.PickBest()) {
    AiCharacterRecord* record = records_ != nullptr ? records_->FindRecord(key) : nullptr;
    if (record == nullptr || IsCharacterUsable(key) == 0) continue;
    Claim(*record, priority);
    break;
  }
  selector_.Clear();
  return HasFlag(kHoldsCharacter) ? 1 : 0;
}

std::unique_ptr<OrderBase> AiAgentBase::MakeRoleOrder(int32_t type_id) const {
  if (!kCharacters.Contains(character_key_)) return nullptr;
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(type_id);
  auto* order = dynamic_cast<OrderBase*>(message.get());
  if (order == nullptr) return nullptr;
  ObjectKeyValueSet objects;
  objects.InsertValue(character_key_, 0);
  order->CopyObjects(objects);
  order->SetSide(side_);
  // The cast pointer and the message are the same object: it is released here so that one owner
  // remains, and on the earlier failure return the message still deletes it.
  message.release();
  return std::unique_ptr<OrderBase>(order);
}

std::unique_ptr<OrderBase> AiAgentBase::MakeMoveOrder(ObjectKey destination) const {
  const uint32_t type = destination.GetTypeCode();
  if (type == 0 || type == 0xFF) return nullptr;
  std::unique_ptr<OrderBase> order = MakeRoleOrder(MoveOrder::kTypeId);
  if (order != nullptr) order->SetTarget(destination);
  return order;
}

int32_t AiAgentBase::IsCharacterUsable(ObjectKey character) const {
  const AiCharacterRecord* record = records_ != nullptr ? records_->FindRecord(character) : nullptr;
  if (record == nullptr) return 0;
  const ObjectKey location = record->GetLocation();
  if (!type_range::kSystems.Contains(location) || (record->GetFlags() & 0x20) != 0) return 1;
  const AiSystemEval* system = model_ != nullptr ? model_->FindSystemEval(location) : nullptr;
  // A system without an evaluation does not rule the character out.
  return system != nullptr && (system->GetCondition() & AiSystemEval::kUnsafe) != 0 ? 0 : 1;
}

// A full pass takes five calls, with state_ going 0, 1, 3, 2, 4 and back to 0; the flag is cleared
// in the first four. With a release requested, the second call ends the pass instead.
std::unique_ptr<OrderBase> AiAgentBase::NextOrder(int32_t* flag) {
  std::unique_ptr<OrderBase> order;
  switch (state_) {
    case 0:
      state_ = 1;
      *flag = 0;
      return nullptr;
    case 1:
      if (!HasFlag(kReleaseRequested)) {
        state_ = 3;
        *flag = 0;
        return nullptr;
      }
      order = ReleaseStep();
      break;
    case 3:
      TargetStep();
      state_ = 2;
      *flag = 0;
      return nullptr;
    case 2:
      if (AcquireStep() != 0) {
        state_ = 4;
        *flag = 0;
        return nullptr;
      }
      break;
    default:
      order = OrderStep();
      break;
  }
  // The pass ends: the caller's flag stays as it came.
  ResetState();
  return order;
}

int32_t AiAgentBase::Save(io::ostream& out) const {
  WriteInt32(out, GetId());
  WriteInt32(out, state_);
  WriteInt32(out, &flags_);
  WriteInt32(out, side_);
  character_key_.Write(out);
  target_key_.Write(out);
  if (selector_.Save(out) == 0) return 0;
  SaveOwn(out);
  return io::IsStreamGood(out);
}

int32_t AiAgentBase::Load(io::istream& in) {
  int32_t id = 0;
  ReadInt32(in, &id);
  ReadInt32(in, &state_);
  ReadInt32(in, &flags_);
  ReadInt32(in, &side_);
  character_key_.Read(in);
  target_key_.Read(in);
  if (!io::IsStreamGood(in)) return 0;
  // The fields are already overwritten when this check refuses them, so a failed load leaves the
  // agent partly changed. The failbit makes the refusal visible on the stream as well.
  if (state_ < 0 || state_ > kMaxState || side_ < 0 || side_ > 2) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  SetId(id);
  if (selector_.Load(in) == 0) return 0;
  return LoadOwn(in);
}

}  // namespace qor
