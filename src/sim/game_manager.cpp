// The game manager's members so far: set-up of the sink's members, notification numbering, and the hooks.
#include "sim/game_manager.h"

#include <new>
#include <utility>

#include "core/base/campaign.h"
#include "core/objects/host_hooks.h"
#include "core/objects/notif_payload.h"
#include "core/base/object_key.h"

namespace qor {

namespace {

// Instance numbers of the two Side objects, for view index 1 and otherwise.
constexpr uint32_t kSideOneInstance = 15;
constexpr uint32_t kSideTwoInstance = 16;
constexpr int32_t kAnnouncementCode = 2;

}  // namespace

GameManager::GameManager() { Init(); }

GameManager::~GameManager() { Release(); }

int32_t GameManager::Init() {
  Release();
  status_ = 1;
  request_serial_ = 0;
  outgoing_queue_1_.reset(new (std::nothrow) NotificationQueue());
  outgoing_queue_2_.reset(new (std::nothrow) NotificationQueue());
  tick_table_.reset(new (std::nothrow) TickTable());
  if (outgoing_queue_1_ == nullptr || outgoing_queue_1_->GetStatus() == 0 || outgoing_queue_2_ == nullptr ||
      outgoing_queue_2_->GetStatus() == 0 || tick_table_ == nullptr || tick_table_->GetStatus() == 0) {
    status_ = 0;
  }
  return status_;
}

void GameManager::Release() {
  outgoing_queue_1_.reset();
  outgoing_queue_2_.reset();
  tick_table_.reset();
}

int32_t GameManager::NextRequestSerial() { return ++request_serial_; }

int32_t GameManager::PostNotification(std::unique_ptr<NotifPayload>& payload) {
  // Checked first so that a payload that cannot be queued draws no number and no announcement.
  if (payload == nullptr || outgoing_queue_1_ == nullptr) return 0;
  auto* keyed = dynamic_cast<KeyedNotifPayload*>(payload.get());
  if (keyed == nullptr) return 0;
  switch (payload->GetSequenceKind()) {
    case 1:
      keyed->SetSequenceNumber(0);
      break;
    case 2:
    case 3:
    case 4:
      if (NumberNotification(*keyed) == 0) return 0;
      break;
    default:
      return 0;
  }
  payload->ResolveKeys();
  outgoing_queue_1_->PushBack(std::move(payload));
  return 1;
}

int32_t GameManager::NumberNotification(KeyedNotifPayload& payload) {
  const int32_t kind = payload.GetSequenceKind();
  if (kind < 2 || kind > 4) return 0;
  SeedKey key;
  key.words = {uint32_t(kind), kind == 4 ? 0u : uint32_t(payload.GetCode()), uint32_t(payload.GetViewIndex()),
               uint32_t(payload.GetCauseSerial()), uint32_t(payload.GetCauseCode())};
  int32_t number = 0;
  if (AllocateSequence(key, &number) == 0) return 0;
  payload.SetSequenceNumber(number);
  return 1;
}

int32_t GameManager::AllocateSequence(const SeedKey& key, int32_t* number) {
  *number = 0;
  if (tick_table_ == nullptr) return 0;
  if (key.words[0] != 2) {
    if (const SeedKeyCountNode* found = tick_table_->Find(key); found != nullptr) {
      *number = found->GetCount();
      return 1;
    }
  }
  // The announcement is made before anything changes, so a failure leaves no number behind that a
  // later payload of the same cause would reuse unannounced.
  if (outgoing_queue_2_ == nullptr) return 0;
  std::unique_ptr<NotifPayload> announcement = CreateNotifPayload(kAnnouncementCode);
  auto* keyed = dynamic_cast<KeyedNotifPayload*>(announcement.get());
  if (keyed == nullptr) return 0;
  SeedKeyCountNode* node = tick_table_->Replace(key);
  if (node == nullptr) return 0;
  node->SetCount(NextRequestSerial());

  const int32_t view_index = int32_t(key.words[2]);
  keyed->SetViewIndex(view_index);
  keyed->SetSequenceNumber(node->GetCount());
  keyed->SetCause(0, int32_t(key.words[4]));
  keyed->SetObjectKey(
      ObjectKey::Make(type_code::kSide, view_index == 1 ? kSideOneInstance : kSideTwoInstance));
  announcement->ResolveKeys();
  outgoing_queue_2_->PushBack(std::move(announcement));
  *number = node->GetCount();
  return 1;
}

GameManager* CurrentGameManager() { return CurrentCampaign().GetGameManager(); }

void SetCurrentGameManager(GameManager* manager) { CurrentCampaign().SetGameManager(manager); }

const StateChecksumRecord* GameManager::SideChecksum(int32_t side) const {
  return side == 1 || side == 2 ? &side_checksums_[side - 1] : nullptr;
}

int32_t GameManager::StorePeerChecksum(const StateChecksumRecord& record, int32_t side) {
  if (side != 1 && side != 2) return 0;
  side_checksums_[side - 1] = record;
  return 1;
}

void CopyOwnStateChecksum(StateChecksumRecord* out) {
  const GameManager* manager = CurrentGameManager();
  if (manager != nullptr && out != nullptr) *out = manager->OwnChecksum();
}

int32_t StorePeerStateChecksum(const StateChecksumRecord& record, int32_t side) {
  GameManager* manager = CurrentGameManager();
  return manager != nullptr ? manager->StorePeerChecksum(record, side) : 1;
}

int32_t GameManagerHost::NextRequestSerial() {
  GameManager* manager = CurrentGameManager();
  return manager != nullptr ? manager->NextRequestSerial() : 0;
}

// A payload the manager refuses is freed here when the argument goes out of scope.
int32_t GameManagerHost::PostNotification(std::unique_ptr<NotifPayload> payload) {
  GameManager* manager = CurrentGameManager();
  if (manager == nullptr) return 1;
  return manager->PostNotification(payload);
}

}  // namespace qor
