// The change rules the object-change events run, the orders' fleet places, and the incident timers' bodies.
#include <set>
#include <string>

#include "core/objects/child_iterator.h"
#include "core/base/object_key_set.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/dat_record.h"
#include "data/rules/rules_mgr.h"
#include "core/posting/event_posting.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/sector.h"
#include "world/side.h"
#include "world/system.h"
#include "core/posting/change_events.h"

namespace qor {

namespace {

// The Existing system masters in key order, passing over those parked under the SideRoot.
template <class Visit>
void ForEachGalaxySystem(Visit visit) {
  // The next system is looked up from the current one after the visit returns, so a visitor must
  // leave the system it was given in place.
  for (System* system = FirstSystem(); system != nullptr;
       system = NextObjectInTypeRange<System>(system, type_range::kSystems, 1)) {
    visit(*system);
  }
}

// One Existing system drawn uniformly in key order; null (and no draw) when there is none.
System* DrawExistingSystem() {
  // Two walks with the same Existing filter: the first counts, the second steps down to the rolled
  // position. With three Existing systems the roll is RollUpTo(2); a roll of 1 passes the first
  // and takes the second. Nothing may change a system's Existing state between the walks, or the
  // pick could run past the end.
  int32_t count = 0;
  ForEachGalaxySystem([&count](System& system) { count += system.GetExisting() ? 1 : 0; });
  if (count == 0) return nullptr;
  int32_t pick = RollUpTo(count - 1);
  System* drawn = nullptr;
  ForEachGalaxySystem([&](System& system) {
    if (drawn != nullptr || !system.GetExisting()) return;
    if (pick-- == 0) drawn = &system;
  });
  return drawn;
}

}  // namespace

// The return value tells whether the check could be carried out, and the result tells whether the
// order is refused. A refusal therefore returns 1, and callers must read both. On a refusal or
// failure inside the loop, out still holds the places gathered so far.
int32_t CollectFleetLocations(const OrderOrigin& origin, const ObjectKeyValueSet& objects, ObjectKeySet* out,
                              CheckResult* result) {
  out->Clear();
  result->SetAccepted();
  ObjectKeySet fleets;
  if (!ExpandObjectKeys(&origin, objects, &fleets, result)) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  if (result->IsRefused()) return 1;
  for (const auto& item : fleets.GetItems()) {
    const Fleet* fleet = FindFleet(item.first);
    if (fleet == nullptr || fleet->GetDestroyed()) {
      result->SetGeneral(kReasonObjectGone);
      return 1;
    }
    const ObjectKey place = fleet->GetParent() != nullptr ? fleet->GetParent()->GetKey() : ObjectKey::Null();
    // Fleets may share a place only if it is a system. Two fleets in one system yield a single
    // entry, while two fleets under the same non-system parent fail the check.
    if (out->Find(place) == nullptr) {
      if (!out->InsertKey(place)) {
        result->SetGeneral(kReasonCheckFailed);
        return 0;
      }
    } else if (!type_range::kSystems.Contains(place)) {
      result->SetGeneral(kReasonCheckFailed);
      return 0;
    }
  }
  return 1;
}

// Answers 1 without posting while the object is undestroyed, locked, permanent or still has
// children, so it can be asked again after each change until the last condition falls into place.
int32_t RequestReparentIfEmpty(GameObj& object, const NotifyContext& ctx) {
  if (!object.GetDestroyed() || object.GetLocked() || object.FirstChild() != nullptr || object.IsPermanent()) {
    return 1;
  }
  return Post<ReparentToRootEvent>(&object, ctx);
}

int32_t AcknowledgeIfDeletable(GameObj& object, const NotifyContext& ctx) {
  if (!object.GetDestroyed() || !object.IsDeletedWhenDestroyed()) return 1;
  return object.AcknowledgeDestroyed(ctx);
}

int32_t RetargetIdleManagers(const GameObj& object, const NotifyContext& ctx) {
  const ObjectKey target = object.GetKey();
  auto idle_on_target = [&target](const GameObj& manager) {
    const auto& idle = static_cast<const ManuMgr&>(manager);
    return idle.GetRemainingGameObjCount() == 0 && idle.GetTargetKey() == target;
  };
  // Nearly every change names an object no idle manager aims at: one look over the managers' masters
  // saves the walk over every system's children.
  const ObjectRegistry* registry = CurrentObjectRegistry();
  // Without a registry the shortcut cannot rule anything out, so the full walk runs.
  if (registry != nullptr && !registry->AnyInTypeRange(ManuMgrIterator::kRange, kMasterView, idle_on_target)) return 1;
  int32_t ok = 1;
  ForEachGalaxySystem([&](System& system) {
    for (ManuMgr* manager : ManuMgrIterator::AnyState(&system).As<ManuMgr>()) {
      // The same idle test as in the shortcut is repeated for each manager found under a system. A
      // match is aimed at the system that holds it.
      if (manager->GetRemainingGameObjCount() != 0 || manager->GetTargetKey() != target) continue;
      // The setter stands left of the && so that one failure does not keep the remaining managers
      // from being retargeted.
      ok = manager->SetTargetKey(system.GetKey(), ctx) && ok;
    }
  });
  return ok;
}

// Only an object still bearing its bare type name is numbered: type name "X" and number 3 give "X
// 3". After that the names differ, so a repeated call answers 1 before asking the side for another
// number.
int32_t AssignNumberedName(GameObj& object, const NotifyContext& ctx) {
  const DatRecord* record = object.GetTypeRecord();
  if (!object.IsShipOrFleet() || !object.GetExisting() || record == nullptr) return 1;
  const std::string type_name = record->GetName();
  if (object.GetName() != type_name) return 1;
  Side* side = nullptr;
  if (!FindOwnSide(object, &side) || side == nullptr) return 0;
  int32_t number = 0;
  if (!side->NextUnitNumber(object.GetTypeKey(), number)) return 0;
  return object.Rename(type_name + " " + std::to_string(number), ctx);
}

int32_t RecomputeOssarakNearby(const NotifyContext& ctx) {
  int32_t ok = 1;
  // Sectors holding at least one usable station, gathered before any system is written. Several
  // stations in one sector collapse into one key.
  std::set<ObjectKey> guarded;
  for (GameObj* station = FirstOssarak<GameObj>(); station != nullptr;
       station = NextObjectInTypeRange(station, lookup_range::kOssarak, 1)) {
    if (!station->GetUsable()) continue;
    Sector* sector = nullptr;
    if (!FindLocationSector(*station, &sector) || sector == nullptr) {
      // A station whose sector cannot be found fails the answer, but the others are still counted
      // and the systems still updated.
      ok = 0;
      continue;
    }
    guarded.insert(sector->GetKey());
  }
  for (GameObj* sector = FirstSector<GameObj>(); sector != nullptr;
       sector = NextObjectInTypeRange(sector, type_range::kSectors, 1)) {
    // Sectors without a station are written too, with 0, which clears the mark where the last
    // usable station has gone.
    const int32_t nearby = guarded.count(sector->GetKey()) != 0 ? 1 : 0;
    for (System* system : SystemIterator::Usable(sector).As<System>()) {
      ok = system->SetOssarakNearby(nearby, ctx) && ok;
    }
  }
  return ok;
}

// The incident timer's handler draws a fresh system on each run. With no Existing system there is
// nothing to strike, and that counts as success.
int32_t RunRandomDisasterIncident(RulesMgr&, const NotifyContext& ctx) {
  System* system = DrawExistingSystem();
  return system != nullptr ? system->PulseDisasterIncident(ctx) : 1;
}

int32_t RunRandomResourceIncident(RulesMgr&, const NotifyContext& ctx) {
  System* system = DrawExistingSystem();
  return system != nullptr ? system->ApplyResourceDrift(ctx) : 1;
}

}  // namespace qor
