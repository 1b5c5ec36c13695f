// The system's order checks (command sets, order targets, room and capacity, assault and bombardment) and
// the refresh of a side's view at a chosen level of detail.
#include <initializer_list>
#include <vector>

#include "core/objects/child_iterator.h"
#include "core/base/object_key_set.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/objects/unit_obj_base.h"
#include "core/tables/rule_formulas.h"
#include "core/base/order_origin.h"
#include "world/character.h"
#include "world/role.h"
#include "world/system.h"
#include "world/system_rules.h"

namespace qor {

using namespace system_rules;

namespace {

// Answers what may be ordered at a system and brings a side's copy of it up to date. A selection
// mode leads to a set of command codes and to the keys of the objects an order can apply to;
// further checks cover entry, room, capacity, assault and bombardment. In the room, assault and
// bombardment checks the verdict goes into the CheckResult, while the return value tells only
// whether the question could be answered. A reveal looks its detail level up in a table, then
// works from the system's properties down through its children to the contents of fleets and
// ships.
constexpr TypeCodeRange kDefence24{0x24, 0x25};
constexpr TypeCodeRange kCharacterClasses{0x30, 0x3C};
constexpr TypeCodeRange kEverything{0x01, 0xFF};

// Clearing the lowest set bit must leave nothing: 8 & 7 is 0 and passes, 12 & 11 is 8 and fails.
// Zero and negative values are turned away first.
bool IsSingleBit(int32_t bits) { return bits > 0 && (bits & (bits - 1)) == 0; }
// Ranges are half-open, hi being one past the last code, so {0x24, 0x25} holds only 0x24 and equal
// ends still count as within.
bool Within(TypeCodeRange range, uint32_t lo, uint32_t hi) { return range.lo >= lo && range.hi <= hi; }

// The command set of a selection mode, built on first use; null for a mode without one.
const CommandCodeTable* CommandsOfMode(int32_t mode) {
  static const CommandCodeTable facilities{kScrapOrder, kDestinationOrder, kHoldBuildOrder};
  static const CommandCodeTable units{kScrapOrder, kMoveOrder, kConfirmedMoveOrder};
  static const CommandCodeTable fleets{kScrapOrder, kMoveOrder, kConfirmedMoveOrder, kOrder220,
                                       kOrder221,   kOrder222,  kOrder223,           kOrder234};
  static const CommandCodeTable missions{kOrder250};
  // The lowest bit is ignored, so modes 8 and 9 share one set. A combination such as 12 matches no
  // case and has none.
  switch (mode & ~1) {
    case 4:
      return &facilities;
    case 8:
      return &units;
    case 16:
      return &fleets;
    case 64:
      return &missions;
    default:
      return nullptr;
  }
}

// Inserts the keys of the side's Existing children in the range, in key order.
int32_t AddSideChildren(const GameObj& system, int32_t side, TypeCodeRange range, ObjectKeySet* out) {
  auto children = ChildIterator::Existing(&system, range);
  return CollectIteratedKeys(children, out, 1, side);
}

int32_t AddSideChildren(const GameObj& system, int32_t side, std::initializer_list<TypeCodeRange> ranges,
                        ObjectKeySet* out) {
  for (TypeCodeRange range : ranges) {
    // The first range that fails ends the walk, and keys inserted before it stay in the set.
    if (!AddSideChildren(system, side, range, out)) return 0;
  }
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Command sets and order targets

int32_t System::GetAllowedCommandsForMode(int32_t mode, CommandCodeMap* out) {
  const CommandCodeTable* commands = CommandsOfMode(mode);
  if (commands == nullptr || out == nullptr) return 0;
  return commands->CopyTo(out);
}

int32_t System::CheckCommandAllowedForMode(int32_t mode, int32_t order_type, CheckResult* out) {
  if (out == nullptr) return 0;
  // The refusal is written before the table is looked up, so a mode without commands leaves a
  // reason behind along with the answer 0.
  out->SetGeneral(kReasonCommandNotAccepted);
  const CommandCodeTable* commands = CommandsOfMode(mode);
  return commands != nullptr ? commands->Check(order_type, out) : 0;
}

int32_t System::GetAllowedCommands(int32_t selection, CommandCodeMap* out) const {
  return GetAllowedCommandsForMode(selection, out);
}

int32_t System::CheckCommandAllowed(int32_t selection, int32_t command_code, CheckResult* out) const {
  return CheckCommandAllowedForMode(selection, command_code, out);
}

int32_t System::CollectKeys(const OrderOrigin* origin, int32_t mode, ObjectKeySet* out) {
  if (out == nullptr) return 0;
  out->Clear();
  // The system itself is the target here, so these two modes need no origin and work even when it
  // is null.
  if (mode == 0 || mode == 1) return out->InsertValue(GetKey(), 0);
  const int32_t selection = mode & ~1;
  // From here on exactly one kind of object must be selected, for a playing side. Anything else is
  // a bad request and answers 0 with the set empty.
  if (origin == nullptr || !IsSingleBit(selection) || !IsPlayingSide(origin->side)) return 0;
  const int32_t side = origin->side;
  const int32_t order = origin->orderTypeId;
  // An order that a selection does not list gives an empty set and the answer 1, so callers must
  // tell "nothing to offer" from the failure answer 0.
  switch (selection) {
    case 4:
      if (order == kScrapOrder) return AddSideChildren(*this, side, kProcessing, out);
      if (order == kDestinationOrder || order == kHoldBuildOrder)
        return AddSideChildren(*this, side, type_range::kManuMgrs, out);
      return 1;
    case 8:
      if (order == kScrapOrder) {
        // Defence facilities can be scrapped through the unit selection but not moved; with
        // characters it is the other way round.
        return AddSideChildren(*this, side, {type_range::kRegiments, type_range::kSquadrons, kDefences}, out);
      }
      if (order == kMoveOrder || order == kConfirmedMoveOrder) {
        return AddSideChildren(
            *this, side, {type_range::kRegiments, type_range::kSquadrons, type_range::kCharacters}, out);
      }
      if (order == kMissionOrder || order == kOrder242)
        return AddSideChildren(*this, side, type_range::kCharacters, out);
      return 1;
    case 16:
      // Fleets are offered whatever the order type is.
      return AddSideChildren(*this, side, type_range::kFleets, out);
    case 64: {
      // The missions the side's roles here are on, each once; hidden missions are not offered.
      for (const GameObj* child :
           ChildIterator::Existing(this, type_range::kCharacters).Controlled(side)) {
        const auto* role = dynamic_cast<const Role*>(child);
        if (role == nullptr) continue;
        const ObjectKey mission = role->GetMissionKey();
        if (!mission.IsValid() || (role->GetRoleFlags() & RoleFlags::OnHiddenMission) != 0) continue;
        // Several roles can share a mission, so the key is looked for before it is inserted. A
        // failed insert ends the collection with 0.
        if (out->Find(mission) == nullptr && !out->InsertKey(mission)) return 0;
      }
      return 1;
    }
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Entry, room and capacity

int32_t System::CheckMayEnter(const GameObj* other, CheckResult* out) const {
  if (other == nullptr || out == nullptr) return 0;
  // Nobody holds an empty neutral world: any side's troops may land.
  if (!GetPopulated() && GetControlKind() == 3 && type_range::kRegiments.Contains(other->GetTypeCode())) {
    out->SetAccepted();
    return 1;
  }
  return GameObj::CheckMayEnter(other, out);
}

// Tests destruction, then the carrier's state, then the blockade. A refusal still answers 1,
// because the verdict is in the result; only a missing result answers 0.
int32_t System::CheckRoomFor(int32_t side, int32_t second_side, int32_t order_type, TypeCodeRange child_range,
                             CheckResult* out) const {
  if (out == nullptr) return 0;
  const bool roles = Within(child_range, 0x30, 0x40);
  const bool character_request = order_type == kMissionTeamOrder && roles;
  const bool mission_request = order_type == kMissionOrder && roles;
  const bool moving = order_type == kObjectMoveOrder && child_range.lo > 7;
  // For a move, a range of {16, 20} is a troop request, since its lo is above 15 and its hi is not
  // above 20. A range of {8, 16} is a fleet request instead.
  const bool troop_request = moving && child_range.lo > 15 && child_range.hi <= 20;
  const bool fleet_request = moving && child_range.hi <= 16;
  // Fleets and missions may still go to a destroyed system; everything else is told that the
  // target is gone.
  if (!fleet_request && !mission_request && GetDestroyed()) {
    out->SetGeneral(kReasonTargetGone);
    return 1;
  }
  CheckCarrierState(side, second_side, true, true, out);
  if (out->IsRefused()) {
    // Three kinds of request overrule a carrier refusal: fleets, missions, and troops landing on
    // an explored, unpopulated world of control kind 3. The last repeats the exception in
    // CheckMayEnter but also asks that the system be explored.
    const bool landing_on_empty_world =
        troop_request && GetExplored() && !GetPopulated() && GetControlKind() == 3;
    if (!fleet_request && !mission_request && !landing_on_empty_world) return 1;
    out->SetAccepted();
  }
  if (GetBlockade()) {
    // Only these requests pass a blockade, so troops bound for an empty world are stopped here
    // even though the carrier refusal was lifted for them. A mission team gets no such lift: if
    // the carrier state refused it, the method has already returned.
    if (character_request || mission_request || fleet_request || order_type == kPayloadEventOrder) {
      out->SetAccepted();
    } else {
      out->Set(kSystemDomain, kBlockadedReason);
    }
  }
  return 1;
}

int32_t System::GetFreeCapacity(TypeCodeRange range, StateFilter state_filter, int32_t* applies,
                                int32_t* unlimited, int32_t* free_count, CheckResult* out) const {
  if (applies == nullptr || unlimited == nullptr || free_count == nullptr || out == nullptr) return 0;
  // Accepted is the starting verdict and stays for the unlimited kinds and for ranges that do not
  // apply.
  out->SetAccepted();
  *applies = 1;
  *unlimited = 1;
  *free_count = 0;
  // Facilities are limited by slots. The reason is stored whether or not there is room, so the
  // caller must judge by the free count, which goes negative when more are counted than there are
  // slots: 10 slots and 12 facilities give -2.
  if (Within(range, 0x20, 0x30)) {
    *unlimited = 0;
    if (range.lo > 0x2B && range.hi <= 0x2D) {
      *free_count = GetSystemRawMaterial() - ChildIterator(this, kMinesAndRefineries, state_filter).Count();
      out->Set(kSystemDomain, kNoRawMaterialReason);
    } else {
      *free_count = GetSystemEnergy() - ChildIterator(this, type_range::kFacilities, state_filter).Count();
      out->Set(kSystemDomain, kNoEnergyReason);
    }
    return 1;
  }
  for (TypeCodeRange open : {type_range::kFleets, type_range::kRegiments, type_range::kSquadrons,
                             type_range::kCharacters, type_range::kMissions, type_range::kManuMgrs}) {
    // The range must fit wholly inside one of these; one that spans two of them falls through and
    // is reported as not applying.
    if (Within(range, open.lo, open.hi)) return 1;
  }
  *applies = 0;
  *unlimited = 0;
  return 1;
}

int32_t System::GetNestedFreeCapacity(TypeCodeRange range, StateFilter state_filter, int32_t* applies,
                                      int32_t* unlimited, int32_t* free_count, CheckResult* out) const {
  if (applies == nullptr || unlimited == nullptr || free_count == nullptr || out == nullptr) return 0;
  *applies = 1;
  *free_count = 0;
  if (!Within(range, type_range::kBattleStations.lo, type_range::kBattleStations.hi)) {
    *unlimited = 1;
    out->SetAccepted();
    return 1;
  }
  // One battle station per system, whichever fleet carries it.
  int32_t stations = 0;
  // Fleets in any state are searched; the caller's filter applies only to the stations they carry.
  for (const GameObj* fleet : FleetIterator::AnyState(this)) {
    stations += ChildIterator(fleet, type_range::kBattleStations, state_filter).Count();
  }
  *unlimited = 0;
  *free_count = 1 - stations;
  // As in GetFreeCapacity, the reason is set even when the place is free. No station gives a free
  // count of 1, one gives 0 and two give -1.
  out->Set(kSystemDomain, kStationTakenReason);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Assault and bombardment

int32_t System::CheckAssaultRule(const OrderOrigin&, CheckResult* out) const {
  if (out == nullptr) return 0;
  out->SetAccepted();
  // The first test that matches supplies the only reason. The limit itself is enough to refuse:
  // with a limit of 2, two usable facilities of code 0x24 stop the assault and one does not.
  if (GetDestroyed()) {
    out->SetGeneral(kReasonTargetGone);
  } else if (!GetBlockade()) {
    out->Set(kSystemDomain, kNotBlockadedReason);
  } else if (ChildIterator::Usable(this, kDefence24).Count() >= GetDefenseFacility24Limit()) {
    out->Set(kSystemDomain, kDefencesHoldReason);
  }
  return 1;
}

int32_t System::CheckAssault(const OrderOrigin& request, CheckResult* out) const {
  if (out == nullptr) return 0;
  out->SetAccepted();
  if (CheckAssaultRule(request, out)) return 1;
  // A rule that could not be run must not leave a half-made refusal behind, so the result means
  // something only when the answer is 1.
  out->SetAccepted();
  return 0;
}

// Unlike an assault, a bombardment needs no blockade and is not held off by defences; only a
// destroyed system refuses it.
int32_t System::CheckBombardRule(const OrderOrigin&, CheckResult* out) const {
  if (out == nullptr) return 0;
  out->SetAccepted();
  if (GetDestroyed()) out->SetGeneral(kReasonTargetGone);
  return 1;
}

// Treats a rule that cannot be run as CheckAssault does, with an accepted result and the answer 0.
int32_t System::CheckBombard(const OrderOrigin& request, CheckResult* out) const {
  if (out == nullptr) return 0;
  out->SetAccepted();
  if (CheckBombardRule(request, out)) return 1;
  out->SetAccepted();
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// View refresh

namespace {

// The property groups a reveal syncs, in the order they run.
enum RevealGroup : uint32_t {
  kExploredGroup = 1u << 0,
  kLoyaltyGroup = 1u << 1,
  kUprisingGroup = 1u << 2,
  kResourcesGroup = 1u << 3,
  // Overrides the other bits: SyncGroups then syncs the view as a whole and does not look at the
  // single groups.
  kWholeSystem = 1u << 4,
};

// What one detail level shows: property groups, the system's children by range, then inside every fleet
// (all of its children or nothing) and inside every capital ship in those fleets (a range, or only the
// commanders).
struct RevealDetail {
  uint32_t groups;
  std::vector<TypeCodeRange> children;
  bool fleet_contents;
  // An empty range opens no ships, unless the commanders flag asks for them.
  TypeCodeRange ship_contents;
  // Replaces the ship range inside ships, and also refreshes the commanders directly at the
  // system.
  bool commanders;
};

// The level indexes the table unchecked, so it must be 0 to 12, which RevealToSide tests
// beforehand. Level 0 shows nothing, 5 shows fleets with their direct children, and 7 goes on into
// the ships. A new level needs both the table and that test extended.
const RevealDetail& DetailOfLevel(int32_t level) {
  static const TypeCodeRange kNothing{0, 0};
  static const RevealDetail kLevels[13] = {
      {0, {}, false, kNothing, false},
      {kExploredGroup | kLoyaltyGroup, {}, false, kNothing, false},
      {kExploredGroup | kResourcesGroup, {}, false, kNothing, false},
      {kExploredGroup, {{0x10, 0x20}, kDefences}, false, kNothing, false},
      {kExploredGroup, {type_range::kManuMgrs, kProcessing}, false, kNothing, false},
      {kExploredGroup, {type_range::kFleets}, true, kNothing, false},
      {kExploredGroup | kLoyaltyGroup | kUprisingGroup, {type_range::kFleets}, true, kNothing, true},
      {kExploredGroup, {type_range::kFleets}, true, kEverything, false},
      {kWholeSystem,
       {type_range::kFacilities, {0x10, 0x20}, type_range::kManuMgrs, type_range::kFleets},
       true,
       {0x10, 0x20},
       false},
      {kExploredGroup, {type_range::kCharacters}, false, kNothing, false},
      {kWholeSystem, {kEverything}, true, kEverything, false},
      {kWholeSystem, {{0x10, 0x40}, type_range::kManuMgrs}, false, kNothing, false},
      {kExploredGroup, {type_range::kFacilities}, false, kNothing, false},
  };
  return kLevels[level];
}

using SyncStep = int32_t (System::*)(const NotifyContext&);

int32_t SyncGroups(System& view, uint32_t groups, const NotifyContext& ctx) {
  struct Group {
    uint32_t bit;
    SyncStep steps[3];
  };
  // The order of the rows is the order of syncing. Groups with fewer than three steps are padded
  // with null, which the loop skips.
  static const Group kGroups[] = {
      {kExploredGroup, {&System::SyncExplored, &System::SyncPopulated, &GameObj::SyncControlKind}},
      {kLoyaltyGroup,
       {&System::SyncLoyaltyCausedCurrentControlKind, &System::SyncControlData, &System::SyncLoyalty}},
      {kUprisingGroup, {&System::SyncUprising, &System::SyncControlKindUprising, nullptr}},
      {kResourcesGroup, {&System::SyncSystemEnergy, &System::SyncSystemRawMaterial, nullptr}},
  };
  if ((groups & kWholeSystem) != 0) return Ok(view.SyncView(ctx));
  for (const Group& group : kGroups) {
    if ((groups & group.bit) == 0) continue;
    int32_t ok = 1;
    for (SyncStep step : group.steps) {
      if (step != nullptr) ok &= Ok((view.*step)(ctx));
    }
    // Every sync of a group runs; a group that fails leaves the later ones out.
    if (!ok) return 0;
  }
  return 1;
}

std::vector<ObjectKey> ChildKeys(const GameObj* parent, TypeCodeRange range) {
  // The keys are copied out first because refreshing while walking could change the very children
  // being walked.
  std::vector<ObjectKey> keys;
  for (const GameObj* child : ChildIterator::AnyState(parent, range)) keys.push_back(child->GetKey());
  return keys;
}

}  // namespace

int32_t System::RevealToSide(int32_t detail_level, int32_t side, const NotifyContext& ctx) {
  // A side or level that cannot be served means nothing to do, not a failure, and so does a side
  // without a view of the system.
  if (!IsPlayingSide(side) || detail_level < 0 || detail_level > 12) return 1;
  auto* view = static_cast<System*>(GetView(side));
  if (view == nullptr) return 1;
  // The reveal reaches the view whatever the side currently sees of the system.
  NotifyContext every_copy(ctx);
  every_copy.syncMode = 1;
  every_copy.visibleSides = 3;
  const RevealDetail& detail = DetailOfLevel(detail_level);
  // A failed group does not stop the refresh of the children below, but it does keep the reveal
  // from going on into the fleets.
  int32_t ok = SyncGroups(*view, detail.groups, every_copy);
  for (TypeCodeRange range : detail.children) ok &= Ok(view->RefreshViewChildren(range, every_copy));
  if (detail.commanders) ok &= RefreshCommanderViews(view, every_copy);
  if (!ok) return 0;
  // Level 5 has the range {0, 0} and leaves ships closed, level 7 has {0x01, 0xFF} and opens them,
  // and level 6 opens them through the commanders flag.
  const bool ships = detail.commanders || detail.ship_contents.hi > detail.ship_contents.lo;
  if (!detail.fleet_contents && !ships) return 1;
  // The fleets are read from the side's view, not from the master, so this must follow the refresh
  // above: only then are newly shown fleets listed. A fleet without a copy is passed over and is
  // no failure.
  for (ObjectKey fleet_key : ChildKeys(view, type_range::kFleets)) {
    GameObj* fleet = FindObjectCopy(fleet_key, side);
    if (fleet == nullptr) continue;
    if (detail.fleet_contents) ok &= Ok(fleet->RefreshAllViewChildren(every_copy));
    if (!ships) continue;
    // The fleet's own children were refreshed just before, so ships that have only now appeared
    // are found here too.
    for (ObjectKey ship_key : ChildKeys(fleet, kShips)) {
      GameObj* ship = FindObjectCopy(ship_key, side);
      if (ship == nullptr) continue;
      ok &= detail.commanders ? RefreshCommanderViews(ship, every_copy)
                              : Ok(ship->RefreshViewChildren(detail.ship_contents, every_copy));
    }
  }
  return ok;
}

int32_t RefreshCommanderViews(GameObj* view, const NotifyContext& ctx) {
  // Needs a side's copy, not the master, because the side to sync is taken from the copy itself.
  if (view == nullptr || !view->IsView()) return 0;
  const GameObj* master = view->GetView(kMasterView);
  if (master == nullptr) return 0;
  const int32_t side = view->GetViewIndex();
  int32_t ok = 1;
  // The first pass starts from the master's children, which brings in commanders that the side's
  // copy does not show yet.
  for (ObjectKey key : ChildKeys(master, kCharacterClasses)) {
    const auto* character = dynamic_cast<const Character*>(FindObject(key));
    if (character != nullptr && character->GetCommandKind() != 0) {
      ok &= Ok(FindObject(key)->SyncViewAt(side, ctx));
    }
  }
  // A commander's copy still shown here after its master has gone elsewhere follows it.
  for (ObjectKey key : ChildKeys(view, kCharacterClasses)) {
    const GameObj* character = FindObject(key);
    GameObj* copy = FindObjectCopy(key, side);
    // Commanders whose master is still here were handled by the first pass. Of the rest, only
    // those that still hold a command are moved.
    if (character == nullptr || copy == nullptr || character->GetParent() == master) continue;
    const auto* commander = dynamic_cast<const Character*>(character);
    if (commander != nullptr && commander->GetCommandKind() != 0) ok &= Ok(copy->SyncParent(ctx));
  }
  return ok;
}

int32_t RevealObjectToSide(ObjectKey object_key, int32_t side, const NotifyContext& ctx) {
  GameObj* object = FindObject(object_key);
  if (object == nullptr) return 0;
  ObjectKey location;
  ObjectKey parent_key;
  if (!object->GetLocationKey(&location) || !object->GetParentKey(&parent_key)) return 0;
  // The object sits inside something else at the system, so the fleets and their direct children
  // are revealed first, at level 5, before the object itself is synced. If that fails, the object
  // is left alone.
  if (type_range::kSystems.Contains(location) && !type_range::kSystems.Contains(parent_key)) {
    System* system = FindSystem(location);
    if (system == nullptr || !system->RevealToSide(5, side, ctx)) return 0;
  }
  // Other sides have no copy to sync here, and RevealToSide likewise answers 1 for them.
  if (side != 1 && side != 2) return 1;
  NotifyContext every_copy(ctx);
  every_copy.syncMode = 1;
  every_copy.visibleSides = 3;
  return object->SyncViewAt(side, every_copy);
}

}  // namespace qor
