// Notice groups and their store: collection by number, completion, and the saved forms.
#include "sim/ai_notice_group.h"

#include <utility>

#include "core/base/save_stream.h"
#include "core/objects/notif_payload.h"

namespace qor {
namespace {

// Both a payload that is not keyed and a keyed one numbered 0 give 0, which the callers treat as
// having no number.
int32_t SequenceNumberOf(const NotifPayload& payload) {
  const auto* keyed = payload.AsKeyed();
  return keyed != nullptr ? keyed->GetSequenceNumber() : 0;
}

}  // namespace

// Defined here because the header only declares NotifPayload, and deleting the payloads needs the
// full type.
AiNoticeGroup::~AiNoticeGroup() = default;

void AiNoticeGroup::Add(std::unique_ptr<NotifPayload> payload) {
  if (payload == nullptr) return;
  // The number and the code are both read before the payload is moved into the list, since the
  // pointer is null afterwards. A group that already has an id keeps it, whatever number the
  // payload carries.
  if (payloads_.empty() && GetId() == 0) SetId(SequenceNumberOf(*payload));
  if (payload->GetCode() == kClosingCode) complete_ = 1;
  payloads_.push_back(std::move(payload));
}

int32_t AiNoticeGroup::Load(io::istream& in) {
  payloads_.clear();
  int32_t id = 0;
  uint32_t count = 0;
  ReadInt32(in, &id);
  ReadInt32(in, &count);
  // The flag is taken from the stream as saved. The payloads below are appended directly and not
  // through Add, so a closing code among them does not set it.
  ReadInt32(in, &complete_);
  if (!io::IsStreamGood(in)) return 0;
  // No cause raises this many notifications in one step; a hostile count must not drive the allocator.
  if (count > IdMap::kMaxLoadCount) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  SetId(id);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t code = 0;
    ReadInt32(in, &code);
    // The code picks the class of payload to make, so it is used only if it was really read. A
    // broken stream and an unknown code then fail the same way.
    std::unique_ptr<NotifPayload> payload = io::IsStreamGood(in) ? CreateNotifPayload(code) : nullptr;
    if (payload == nullptr) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    payload->Read(in);
    if (!io::IsStreamGood(in)) return 0;
    payloads_.push_back(std::move(payload));
  }
  return 1;
}

int32_t AiNoticeGroup::Save(io::ostream& out) const {
  WriteInt32(out, GetId());
  if (WriteCount(out, payloads_.size()) == 0) return 0;
  WriteInt32(out, complete_);
  for (const auto& payload : payloads_) {
    WriteInt32(out, payload->GetCode());
    payload->Write(out);
  }
  return io::IsStreamGood(out);
}

void NoticeGroupStore::AddNotice(std::unique_ptr<NotifPayload> payload) {
  if (payload == nullptr) return;
  const int32_t number = SequenceNumberOf(*payload);
  if (number == 0) return;
  // The payload is moved only once its number is known. A second closing notice is harmless, as
  // the set holds each number once.
  if (auto* group = groups_.FindAs<AiNoticeGroup>(static_cast<uint32_t>(number)); group != nullptr) {
    group->Add(std::move(payload));
    if (group->IsComplete() != 0) complete_.insert(static_cast<uint32_t>(number));
    return;
  }
  auto group = std::make_unique<AiNoticeGroup>();
  // The new group takes its id from this payload, so it is filed under the same number that was
  // looked up. A first payload with number 7 and code 2 gives group 7, complete at once and ready
  // to be popped.
  group->Add(std::move(payload));
  const bool complete = group->IsComplete() != 0;
  if (groups_.Insert(group.get()) == 0) return;
  // Ownership passes to the map only after it accepted the group; when Insert refuses, the
  // unique_ptr still deletes it.
  group.release();
  if (complete) complete_.insert(static_cast<uint32_t>(number));
}

std::unique_ptr<AiNoticeGroup> NoticeGroupStore::PopNoticeGroup() {
  if (complete_.empty()) return nullptr;
  // The set is sorted, so with groups 12 and 5 complete, 5 comes out first even if 12 was
  // completed earlier. The number leaves the set together with its group, which keeps the two in
  // step.
  const uint32_t number = *complete_.begin();
  complete_.erase(complete_.begin());
  return std::unique_ptr<AiNoticeGroup>(static_cast<AiNoticeGroup*>(groups_.Remove(number)));
}

int32_t NoticeGroupStore::LoadNoticeGroups(io::istream& in) {
  Clear();
  uint32_t count = 0;
  ReadInt32(in, &count);
  // A count of zero is a valid empty store and answers 1; a failed read answers 0.
  if (!io::IsStreamGood(in) || count == 0) return io::IsStreamGood(in);
  if (count > IdMap::kMaxLoadCount) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    auto group = std::make_unique<AiNoticeGroup>();
    // A group without a number or with one already filed cannot be told apart from another.
    if (group->Load(in) == 0 || group->GetId() == 0 || groups_.Find(static_cast<uint32_t>(group->GetId())) != nullptr ||
        groups_.Insert(group.get()) == 0) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    // The set is not saved, so it is rebuilt from each group's flag. This must come before the
    // release, which leaves `group` null.
    if (group->IsComplete() != 0) complete_.insert(static_cast<uint32_t>(group->GetId()));
    group.release();
  }
  return 1;
}

int32_t NoticeGroupStore::SaveNoticeGroups(io::ostream& out) const {
  if (WriteCount(out, groups_.Size()) == 0) return 0;
  for (const auto& item : groups_.GetItems()) {
    if (static_cast<const AiNoticeGroup&>(*item.second).Save(out) == 0) return 0;
  }
  return io::IsStreamGood(out);
}

}  // namespace qor
