// The rules manager's route checks, the fallback destination search, the placement rules and the reveal.
#include "core/objects/child_iterator.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/rules_mgr.h"
#include "data/rules/capacity.h"
#include "core/base/order_origin.h"
#include "data/rules/route_context.h"
#include "world/system.h"
#include "world/system_neighbour_table.h"

namespace qor {

namespace {

// The kinds of container an object can be sent back into.
constexpr TypeCodeRange kShips{0x14, 0x1C};
// Units that may stay in another side's blockade: fleets and the ships they carry.
constexpr TypeCodeRange kBlockadeRunners[] = {{0x08, 0x10}, {0x14, 0x1C}};

int32_t Refuse(CheckResult* out) {
  out->SetGeneral(kReasonCheckFailed);
  return 0;
}

bool IsShip(const GameObj* object) { return object != nullptr && kShips.Contains(object->GetTypeCode()); }
bool IsFleet(const GameObj* object) {
  return object != nullptr && type_range::kFleets.Contains(object->GetTypeCode());
}
bool IsSystem(const GameObj* object) {
  return object != nullptr && type_range::kSystems.Contains(object->GetTypeCode());
}
bool IsContainerKey(ObjectKey key) { return type_range::kRoleContainers.Contains(key); }

bool MayStayInBlockade(const GameObj& object, int32_t blockading_side) {
  for (const TypeCodeRange& range : kBlockadeRunners) {
    if (range.Contains(object.GetTypeCode())) return true;
  }
  return object.GetControlKind() == blockading_side;
}

// One search of the fallback destination: each candidate only while nothing has been accepted.
class FallbackSearch {
 public:
  FallbackSearch(const RulesMgr& rules, const GameObj& object, ObjectKey* destination, CheckResult* out)
      : rules_(rules), object_(object), destination_(destination), out_(out) {}

  bool Open() const { return out_->IsRefused(); }

  // Tries one candidate; false when the check could not be carried out.
  bool Try(const GameObj* candidate, int32_t skip_parent_check) {
    if (candidate == nullptr || !Open()) return true;
    return rules_.CheckMoveInto(object_, candidate->GetKey(), skip_parent_check, destination_, out_) != 0;
  }

  // Tries the systems of the location's neighbour row that `pick` accepts, nearest first.
  template <class Pick>
  bool TryRow(ObjectKey location, Pick pick) {
    if (!Open()) return true;
    const SystemNeighbourTable* table = rules_.GetNeighbourTable();
    SystemNeighbourCursor cursor;
    if (table == nullptr || !table->OpenCursor(location, &cursor)) return false;
    for (System* system = cursor.GetCurrent(); system != nullptr && Open(); system = cursor.Next()) {
      if (!pick(*system)) continue;
      if (!Try(system, 0)) return false;
    }
    return true;
  }

  // Tries every Existing fleet of the object's side in each system of the row.
  bool TryRowFleets(ObjectKey location) {
    if (!Open()) return true;
    const SystemNeighbourTable* table = rules_.GetNeighbourTable();
    SystemNeighbourCursor cursor;
    if (table == nullptr || !table->OpenCursor(location, &cursor)) return false;
    const int32_t side = object_.GetControlKind();
    for (System* system = cursor.GetCurrent(); system != nullptr && Open(); system = cursor.Next()) {
      for (GameObj* fleet : FleetIterator::Existing(system).Controlled(side)) {
        if (!Open()) break;
        if (!Try(fleet, 0)) return false;
      }
    }
    return true;
  }

 private:
  const RulesMgr& rules_;
  const GameObj& object_;
  ObjectKey* destination_;
  CheckResult* out_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Route checks

int32_t RulesMgr::CheckMoveInto(const GameObj& object, ObjectKey candidate, int32_t skip_parent_check,
                                ObjectKey* destination, CheckResult* out) const {
  out->SetAccepted();
  *destination = ObjectKey::Null();
  RouteContext context;
  if (!context.InitForUnit(object, object.GetControlKind(), kFilterExisting)) return Refuse(out);
  if (!context.AddRegion(candidate)) return Refuse(out);
  // A candidate the side cannot see stays refused for what the region load found.
  if (context.GetVerdict().IsRefused()) {
    *out = context.GetVerdict();
    return 1;
  }
  if (!skip_parent_check) {
    const GameObj* parent = object.GetParent();
    if (parent == nullptr || !context.ExcludeCarrier(parent->GetKey())) return Refuse(out);
  }
  CheckResult verdict;
  CapacityScratch rating;
  ObjectKey carrier;
  if (!context.PlaceUnit(object.GetKey(), candidate, &verdict, &rating, &carrier)) return Refuse(out);
  *out = verdict;
  if (verdict.IsAccepted()) *destination = carrier;
  return 1;
}

int32_t RulesMgr::CheckMoveCapacity(const GameObj& object, ObjectKey destination, RouteContext& context,
                                    CheckResult* out) const {
  out->SetAccepted();
  const GameObj* parent = object.GetParent();
  if (parent == nullptr) return Refuse(out);
  if (!context.AddObjectAndParent(destination) || !context.AddObjectAndParent(parent->GetKey())) {
    return Refuse(out);
  }
  CheckResult verdict;
  CapacityScratch rating;
  ObjectKey carrier;
  if (!context.PlaceUnitInto(object.GetKey(), destination, &verdict, &rating, &carrier)) return Refuse(out);
  *out = verdict;
  return 1;
}

int32_t RulesMgr::CheckCommandMove(const GameObj& object, ObjectKey destination, const OrderOrigin& origin,
                                   CheckResult* out) const {
  RouteContext context;
  if (!context.InitForOrder(origin, object.GetControlKind(), kFilterExisting)) return Refuse(out);
  return CheckMoveCapacity(object, destination, context, out);
}

int32_t RulesMgr::CheckObjectMove(const GameObj& object, ObjectKey destination, CheckResult* out) const {
  RouteContext context;
  if (!context.InitForUnit(object, object.GetControlKind(), kFilterExisting)) return Refuse(out);
  return CheckMoveCapacity(object, destination, context, out);
}

int32_t RulesMgr::CheckCurrentPlacement(const GameObj& object, CheckResult* out) const {
  out->SetAccepted();
  const GameObj* parent = object.GetParent();
  RouteContext context;
  if (parent == nullptr || !context.InitForUnit(object, object.GetControlKind(), kFilterExisting) ||
      !context.AddObjectAndParent(parent->GetKey())) {
    return Refuse(out);
  }
  CheckResult verdict;
  CapacityScratch rating;
  if (!context.CheckUnitStays(object.GetKey(), parent->GetKey(), &verdict, &rating)) return Refuse(out);
  *out = verdict;
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Fallback destination

int32_t RulesMgr::FindFallbackDestination(const GameObj& object, ObjectKey location, ObjectKey previous_key,
                                          int32_t skip_parent_check, int32_t try_containers,
                                          ObjectKey* destination, CheckResult* out) const {
  out->SetGeneral(kReasonCheckFailed);
  *destination = ObjectKey::Null();
  FallbackSearch search(*this, object, destination, out);

  // 1. Back into its own containers, unless it stands in a role container.
  const GameObj* parent = object.GetParent();
  if (try_containers && !IsContainerKey(GetObjectLocationKey(&object)) && parent != nullptr) {
    const GameObj* grandparent = parent->GetParent();
    if ((IsShip(parent) || IsFleet(parent) || IsSystem(parent)) && !search.Try(parent, skip_parent_check)) {
      return 0;
    }
    if ((IsShip(parent) || IsFleet(parent)) && !search.Try(grandparent, skip_parent_check)) return 0;
    if (IsShip(parent) && grandparent != nullptr && !search.Try(grandparent->GetParent(), skip_parent_check)) {
      return 0;
    }
  }

  // 2. The containers of the place it came from.
  const GameObj* previous = search.Open() ? FindObject(previous_key) : nullptr;
  if (previous != nullptr && previous != parent && !IsContainerKey(GetObjectLocationKey(previous))) {
    const GameObj* previous_parent = previous->GetParent();
    if ((IsShip(previous) || IsFleet(previous) || IsSystem(previous)) && !search.Try(previous, 0)) return 0;
    if ((IsShip(previous) || IsFleet(previous)) && !search.Try(previous_parent, 0)) return 0;
    if (IsShip(previous) && previous_parent != nullptr && !search.Try(previous_parent->GetParent(), 0)) return 0;
  }

  // 3 to 7. The nearest systems of the location's neighbour row.
  const int32_t side = object.GetControlKind();
  const auto own = [side](const System& system) { return system.GetControlKind() == side; };
  if (!search.TryRow(location, [&](const System& s) { return own(s) && !s.GetBlockade(); })) return 0;
  if (!search.TryRowFleets(location)) return 0;
  if (!search.TryRow(location, [&](const System& s) { return own(s) && s.GetBlockade(); })) return 0;
  if (!search.TryRow(location, [](const System& s) { return s.GetControlKind() == 3; })) return 0;
  // A neutral object has no enemy systems to fall back on.
  if (side == 3) {
    if (search.Open()) out->SetGeneral(kReasonCheckFailed);
    return 1;
  }
  const int32_t enemy = side == 1 ? 2 : 1;
  if (!search.TryRow(location, [enemy](const System& s) { return s.GetControlKind() == enemy; })) return 0;
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Placement rules

int32_t RulesMgr::EnforcePlacementRules(GameObj& object, const NotifyContext& ctx) const {
  GameObj* parent = object.GetParent();
  if (parent == nullptr) return 0;
  int32_t ok = 1;
  const auto gone_or_routing = [&object] { return object.GetDestroyed() || object.GetAutorouting(); };

  // The parent's fate and side come first.
  if (!object.GetDestroyed() && parent->GetDestroyed()) ok = object.OnParentDestroyed(ctx) && ok;
  if (!gone_or_routing()) {
    CheckResult entry;
    entry.SetAccepted();
    ok = parent->CheckMayEnter(&object, &entry) && ok;
    if (entry.IsRefused()) ok = object.OnParentControlChanged(ctx) && ok;
  }

  // Then the carrier's room: only a real overflow destroys (a parent the check cannot load does not).
  if (!gone_or_routing()) {
    const int32_t side = object.GetControlKind();
    RouteContext context;
    // The placement rules ask the carriers on behalf of the payload event's order type, counting Usable
    // units only.
    context.Init(side, side, kPayloadEventOrder, kFilterUsable);
    if (!context.AddObjectAndParent(parent->GetKey())) return 0;
    CheckResult verdict;
    CapacityScratch rating;
    if (!context.CheckUnitStays(object.GetKey(), parent->GetKey(), &verdict, &rating)) return 0;
    if (verdict.IsRefused() && rating.FirstObjection().IsRefused()) return object.DestroyAsExcess(ctx);
  }

  // Last, an arrival into (or a delivery away from the builder into) another side's blockade.
  if (gone_or_routing()) return ok;
  bool arriving = object.GetEnroute() != 0;
  if (!arriving && !object.GetCompleted()) {
    // Without a builder there is no place it is being delivered from.
    const GameObj* builder = FindObject(object.GetBuilderKey());
    int32_t same = 1;
    if (builder != nullptr) ok = CompareLocations(object, *builder, &same) && ok;
    arriving = !same;
  }
  if (!arriving) return ok;
  const System* system = FindLocationSystem(object);
  if (system == nullptr || !system->GetBlockade()) return ok;
  int32_t blockading_side = 0;
  if (!system->GetBlockadingFleetSide(&blockading_side)) return 0;
  if (MayStayInBlockade(object, blockading_side)) return ok;
  return object.DestroyAsExcess(ctx) && ok;
}

// ---------------------------------------------------------------------------------------------------------
// Reveal

}  // namespace qor
