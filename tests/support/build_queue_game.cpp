// The build-queue game: a new game over the synthetic data with the systems the manager tests use.
#include "support/build_queue_game.h"

#include <string>
#include <utility>

#include "support/rank_classes.h"
#include "core/base/notify_context.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "sim/order_base.h"
#include "support/synthetic_campaign.h"
#include "world/manu_mgr.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::test {

namespace {

// A system counts only when it has all three managers, so tests can use any of them without
// searching further.
bool HasManagers(const GameObj& system) {
  return BuildQueueGame::Manager(&system, 0xA0) != nullptr && BuildQueueGame::Manager(&system, 0xA2) != nullptr &&
         BuildQueueGame::Manager(&system, 0xA4) != nullptr;
}

}  // namespace

// Each early return leaves ok_ at 0, and without static data there is no game at all, so tests
// must check ok() before using game().
BuildQueueGame::BuildQueueGame() {
  RegisterTestClasses();
  std::string why;
  const std::shared_ptr<const StaticData> data = SharedSyntheticStaticData(&why);
  if (data == nullptr) return;
  game_ = std::make_unique<ManagedGame>(data);
  if (game_->NewGame(GameSettings(1, 0, 7, 12345)) == 0) return;
  scope_ = std::make_unique<CampaignScope>(game_->campaign());
  // Runs what the new game queued before the systems are looked at.
  Drain();
  for (GameObj* system = FirstSystem<GameObj>(); system != nullptr;
       system = NextObjectInTypeRange(system, type_range::kSystems, 1)) {
    if (!system->GetCompleted() || system->GetDestroyed() || !HasManagers(*system)) continue;
    // The first side-1 system becomes home_ and the next second_. For further ones the target is
    // the loop variable itself, so nothing changes.
    if (system->GetControlKind() == 1) {
      (home_ == nullptr ? home_ : second_ == nullptr ? second_ : system) = system;
    } else if (system->GetControlKind() == 2 && enemy_ == nullptr) {
      enemy_ = system;
    }
  }
  const NotifyContext ctx;
  for (GameObj* place : {home_, second_, enemy_}) {
    // A place that was not found is null and casts to null, so set-up also ends here when a system
    // is missing.
    auto* system = dynamic_cast<System*>(place);
    if (system == nullptr || system->SetSystemEnergy(build_queue::kSystemEnergy, ctx) == 0) return;
  }
  for (int32_t side = 1; side <= 2; ++side) {
    Side* object = SideObject(side);
    if (object == nullptr) return;
    // Every record of the synthetic lines is of research level 1 to 3.
    object->SetShipyardRdOrder(10, ctx);
    object->SetTrainingFacilRdOrder(10, ctx);
    object->SetConstructionYardRdOrder(10, ctx);
  }
  ok_ = home_ != nullptr && second_ != nullptr && enemy_ != nullptr ? 1 : 0;
}

// Members go in reverse order of declaration, so the campaign scope ends before the game that owns
// the campaign.
BuildQueueGame::~BuildQueueGame() = default;

// Returns the first child with the code, or null if there is none or it is not a ManuMgr.
ManuMgr* BuildQueueGame::Manager(const GameObj* system, uint32_t code) {
  if (system == nullptr) return nullptr;
  for (GameObj* child : ManuMgrIterator::AnyState(system)) {
    if (child->GetTypeCode() == code) return dynamic_cast<ManuMgr*>(child);
  }
  return nullptr;
}

void BuildQueueGame::AddFacilities(GameObj* system, TypeKey type, int32_t count) {
  const NotifyContext ctx;
  // New facilities belong to whichever side controls the system at the time of the call.
  for (int32_t i = 0; i < count; ++i) system->CreateChild(type, system->GetControlKind(), ctx, 1, 1);
  Drain();
}

Side* BuildQueueGame::SideObject(int32_t side) { return dynamic_cast<Side*>(GetSide(side)); }

void BuildQueueGame::SetFreeMaintenance(int32_t side, int32_t room) {
  Side* object = SideObject(side);
  if (object == nullptr) return;
  MaintPair pair = object->GetMaintState();
  // Capacity is set from what is allocated now: 30 allocated and a room of 5 give 35. Later
  // allocations use up that room.
  pair.capacity = pair.allocated + room;
  object->SetMaintState(pair, NotifyContext());
}

void BuildQueueGame::Run(std::unique_ptr<OrderBase> order) {
  if (order == nullptr) return;
  // Each side counts its own ids, with side 2 starting at 2000000001 to keep the ranges apart. The
  // id is set before posting because the order is then moved away.
  order->SetMessageId(order->GetSide() == 1 ? next_id_1_++ : next_id_2_++);
  game_->manager().PostMessage(std::move(order));
  Drain();
}

void BuildQueueGame::Drain() { game_->manager().DrainQueues(); }

OrderOrigin BuildQueueGame::Origin(int32_t order_type, int32_t side, ObjectKey target) {
  OrderOrigin origin;
  origin.side = side;
  // The serial is the same for every origin, so tests cannot tell two origins apart by it.
  origin.serial = 5;
  origin.targetKey = target;
  origin.orderTypeId = order_type;
  return origin;
}

}  // namespace qor::test
