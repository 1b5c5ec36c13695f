// The rules manager object, the move checks, travel times, transit, and the location and side lookups.
#include "data/rules/rules_mgr.h"

#include <stdexcept>

#include "core/posting/event_posting.h"
#include "core/objects/child_iterator.h"
#include "core/base/crc32.h"
#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "core/objects/unit_obj_base.h"
#include "core/tables/dat_record.h"
#include "core/tables/game_parameters.h"
#include "core/tables/rule_formulas.h"
#include "world/manu_mgr.h"
#include "world/sector.h"
#include "world/side.h"
#include "world/system.h"
#include "world/system_neighbour_table.h"
#include "data/rules/rules_timers.h"

namespace qor {

namespace {

// A combat unit's record gives its hyperdrive rating in word 31.
constexpr TypeCodeRange kCombatUnitTypes{0x14, 0x20};
constexpr int32_t kHyperdriveRatingWord = 31;

// Pairs the verdict (1, 1) with the answer 0, so a failed lookup can end a check with a single
// return statement.
int32_t Refuse(CheckResult* out) {
  out->SetGeneral(kReasonCheckFailed);
  return 0;
}

// A game day plus a number of days, checked like the rest of the rule arithmetic.
int32_t AddDays(int32_t day, int32_t days) {
  // Adding in 64 bits keeps the sum itself from overflowing before the range test. Day 2147483647
  // plus 1 gives 2147483648 here and throws, where a 32-bit signed addition would be undefined.
  const int64_t sum = static_cast<int64_t>(day) + days;
  if (sum < INT32_MIN || sum > INT32_MAX) throw std::overflow_error("integer math result is outside int range");
  return static_cast<int32_t>(sum);
}

// The rules manager accepts no order at all.
const CommandCodeTable& RulesMgrCommands() {
  // Built on the first call and shared by the list and the check below, so the two cannot disagree
  // about which codes are accepted.
  static const CommandCodeTable table(std::initializer_list<int32_t>{});
  return table;
}

// Switches an incident timer on with its parameters, under a fresh cause serial.
int32_t StartIncidentTimer(TimerSpec& timer, ClassCode code, int32_t base_param, int32_t spread_param,
                           GameObj* owner, const NotifyContext& ctx) {
  // Base and spread go in before SetTimerActive receives the timer, so the call that switches it
  // on already works with this game's parameters.
  timer.SetBase(GetGeneralParamSlot(base_param));
  timer.SetSpread(GetGeneralParamSlot(spread_param));
  // The new serial goes into a copy. The caller's context keeps its own serial, and two timers
  // started from the same context each get a different one.
  NotifyContext scheduled(ctx);
  scheduled.causeSerial = NextCauseSerial();
  return SetTimerActive(timer, code, 1, owner, scheduled);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The object

RulesMgr::RulesMgr() { SetId(kInstance); }

// Only a master ever holds a table; the unique pointer deletes it.
RulesMgr::~RulesMgr() = default;

std::unique_ptr<GameObj> RulesMgr::Create() { return std::make_unique<RulesMgr>(); }

int32_t RulesMgr::Read(io::istream& in) {
  if (!ReadBase(in)) return 0;
  // The timers carry no tags here, so the order of reading must stay that of Write: disaster, then
  // resource. Success is judged by the stream's state after each timer, which stops the second
  // read once the first has run off the data.
  disaster_timer_.Read(in);
  if (!in.good()) return 0;
  resource_timer_.Read(in);
  return in.good() ? 1 : 0;
}

int32_t RulesMgr::Write(io::ostream& out) const {
  if (!WriteBase(out)) return 0;
  // Any change to what is written here, or to its order, has to be made in Read as well, or saves
  // no longer load correctly. The neighbour table is left out because it is rebuilt after a load.
  disaster_timer_.Write(out);
  if (!out.good()) return 0;
  resource_timer_.Write(out);
  return out.good() ? 1 : 0;
}

int32_t RulesMgr::AddToCrc(Crc32& crc) const {
  if (!AddToCrcBase(crc)) return 0;
  // A CRC depends on the order of its input, so the timers must be added in the same order
  // wherever two sums are to be compared. The neighbour table does not enter the sum.
  disaster_timer_.AddToCrc(crc);
  resource_timer_.AddToCrc(crc);
  return 1;
}

int32_t RulesMgr::SyncView(const NotifyContext& ctx) { return IsView() ? SyncViewBase(ctx) : 0; }

int32_t RulesMgr::GetAllowedCommands(int32_t, CommandCodeMap* out) const {
  return RulesMgrCommands().CopyTo(out);
}

int32_t RulesMgr::CheckCommandAllowed(int32_t, int32_t command_code, CheckResult* out) const {
  return RulesMgrCommands().Check(command_code, out);
}

int32_t RulesMgr::RecomputeObservedByAlliance(const NotifyContext& ctx) {
  // Nothing is computed from the surroundings: the master simply sets the flag to 1, and a view
  // answers 0 without touching its own.
  return IsView() ? 0 : SetObservedByAlliance(1, ctx);
}

int32_t RulesMgr::RecomputeObservedByEmpire(const NotifyContext& ctx) {
  return IsView() ? 0 : SetObservedByEmpire(1, ctx);
}

int32_t RulesMgr::Initialize(int32_t side, const NotifyContext& ctx) {
  if (!InitializeBase(side, ctx)) return 0;
  // Reached only when the base part succeeded; otherwise both timers stay as they were.
  int32_t ok = StartIncidentTimer(disaster_timer_, CodeOf<SideStatATimer>(), param::kDisasterTimerBase,
                                  param::kDisasterTimerSpread, this, ctx);
  // The call stands to the left of the && so that the second timer is started even when the first
  // one failed. Swapping the operands would skip it.
  ok = StartIncidentTimer(resource_timer_, CodeOf<SideStatBTimer>(), param::kResourceTimerBase, param::kResourceTimerSpread,
                          this, ctx) &&
       ok;
  return ok;
}

int32_t RulesMgr::BuildNeighbourTable() {
  if (!IsMaster()) return 0;
  // The old table goes first and the new one stays in a local until Build succeeds, so a failure
  // or an exception leaves the manager with no table instead of a stale or half-built one.
  neighbour_table_.reset();
  auto table = std::make_unique<SystemNeighbourTable>();
  if (!table->Build()) return 0;
  neighbour_table_ = std::move(table);
  return 1;
}

int32_t RulesMgr::BuildNeighbourTableLike(const GameObj* earlier) {
  // The cast gives null for a null pointer and for an object of another class. This manager itself
  // is ruled out too, since the reset below would destroy the very table that BuildLike is to
  // read.
  const auto* earlier_rules = dynamic_cast<const RulesMgr*>(earlier);
  const SystemNeighbourTable* earlier_table =
      earlier_rules != nullptr && earlier_rules != this ? earlier_rules->GetNeighbourTable() : nullptr;
  // With no table to copy from, the full build takes over, and it makes the master test itself.
  if (earlier_table == nullptr) return BuildNeighbourTable();
  if (!IsMaster()) return 0;
  neighbour_table_.reset();
  auto table = std::make_unique<SystemNeighbourTable>();
  // The earlier table is only borrowed: its manager still owns it and must stay alive through this
  // call.
  if (!table->BuildLike(*earlier_table)) return 0;
  neighbour_table_ = std::move(table);
  return 1;
}

RulesMgr* FindRulesMgr() { return dynamic_cast<RulesMgr*>(GetRulesMgr()); }

// ---------------------------------------------------------------------------------------------------------
// Move legality

int32_t RulesMgr::CheckMoveDestination(ObjectKey object_key, ObjectKey destination_key, CheckResult* out) const {
  const GameObj* object = FindObject(object_key);
  if (object == nullptr) return Refuse(out);
  // An order towards nothing is refused even for an object that would not travel: the move it asks for
  // could never be carried out.
  const GameObj* destination = FindObject(destination_key);
  if (destination == nullptr) return Refuse(out);
  // From here on a rule's refusal goes into the verdict while the answer stays 1. Only a failed
  // comparison still answers 0.
  out->SetAccepted();
  if (!object->IsMobile()) return 1;
  // CompareLocations also reports 1 when either location is the null key, so an object without a
  // location is accepted at the next test.
  int32_t same = 1;
  if (!CompareLocations(*object, *destination, &same)) return Refuse(out);
  if (same) return 1;
  // Travel capability is tested before the side, so a regiment that fails both gets
  // kReasonCannotTravel. The side test compares control kinds for equality, so a neutral
  // destination refuses a regiment from side 1 or 2 as well.
  if (object->GetTravelTimeFactor(1) == 0) {
    out->SetGeneral(kReasonCannotTravel);
  } else if (type_range::kRegiments.Contains(object->GetTypeCode()) &&
             destination->GetControlKind() != object->GetControlKind()) {
    out->SetGeneral(kReasonNotMovingSide);
  }
  return 1;
}

int32_t RulesMgr::CheckBlockadeEscape(ObjectKey object_key, CheckResult* out) const {
  const GameObj* object = FindObject(object_key);
  if (object == nullptr) return Refuse(out);
  out->SetAccepted();
  // The blockade rule concerns mobile facilities alone; whatever else is asked about keeps the
  // accepted verdict.
  if (!lookup_range::kAllFacility.Contains(object->GetTypeCode()) || !object->IsMobile()) return 1;
  const System* system = FindLocationSystem(*object);
  if (system == nullptr || !system->GetBlockade()) return 1;

  // Whoever's they are, the ships and squadrons at the system close the way out.
  int32_t ships = 0;
  // Squadrons are gathered from two places, aboard the fleets' ships and at the system itself. Two
  // ships with three squadrons each and one more at the system make 2 ships and 7 squadrons.
  int32_t squadrons = 0;
  for (const GameObj* fleet : FleetIterator::Usable(system)) {
    for (const GameObj* ship : CapShipIterator::Usable(fleet)) {
      ++ships;
      squadrons += FightSquadIterator::Usable(ship).Count();
    }
  }
  squadrons += FightSquadIterator::Usable(system).Count();
  // The limit itself still refuses: a chance of 30 is blocked and 31 gets away.
  if (ComputeTroopWithdrawPercent(ships, squadrons) <= kBlockadeEscapeLimit) {
    out->Set(kSystemDomain, kBlockadedReason);
  }
  return 1;
}

int32_t CheckBlockadeEscape(ObjectKey object_key, CheckResult* out) {
  const RulesMgr* rules = FindRulesMgr();
  if (rules == nullptr) return Refuse(out);
  return rules->CheckBlockadeEscape(object_key, out);
}

int32_t CheckMoveDestination(ObjectKey object_key, ObjectKey destination_key, CheckResult* out) {
  const RulesMgr* rules = FindRulesMgr();
  if (rules == nullptr) return Refuse(out);
  return rules->CheckMoveDestination(object_key, destination_key, out);
}

int32_t MoveObjectByRules(ObjectKey object_key, ObjectKey destination_key, const NotifyContext& ctx) {
  const RulesMgr* rules = FindRulesMgr();
  return rules != nullptr ? rules->MoveObject(object_key, destination_key, ctx) : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Travel times

int32_t TravelDaysBetween(int32_t factor, int32_t view_index, ObjectKey from_key, ObjectKey to_key,
                          int32_t* days) {
  *days = 0;
  const GameObj* from = FindObjectCopy(from_key, view_index);
  const GameObj* to = FindObjectCopy(to_key, view_index);
  if (from == nullptr || to == nullptr) return 0;
  const ObjectKey from_location = GetObjectLocationKey(from);
  const ObjectKey to_location = GetObjectLocationKey(to);
  // Tested before the kind of place, so two objects sharing a location that is not a system take 0
  // days and not the flat 1 day below.
  if (from_location == to_location) return 1;
  if (!type_range::kSystems.Contains(from_location) || !type_range::kSystems.Contains(to_location)) {
    *days = 1;
    return 1;
  }
  // The casts rely on the range test above: both keys are known to name systems by now, so only a
  // missing object remains to be checked.
  const auto* from_system = static_cast<const System*>(FindObjectCopy(from_location, view_index));
  const auto* to_system = static_cast<const System*>(FindObjectCopy(to_location, view_index));
  if (from_system == nullptr || to_system == nullptr) return 0;
  *days = ComputeTravelDays(from_system->GetMapPosition(), to_system->GetMapPosition(), factor);
  return 1;
}

int32_t RulesMgr::GetTravelDays(const GameObj& object, ObjectKey from_key, ObjectKey to_key, int32_t* days) const {
  *days = 0;
  if (!object.IsMobile()) return 1;
  return TravelDaysBetween(object.GetTravelTimeFactor(1), object.GetViewIndex(), from_key, to_key, days);
}

int32_t RulesMgr::GetDeliveryDays(const ManuMgr& manager, TypeKey product, CheckResult* out, int32_t* days) const {
  // The verdict is accepted at once and never changed here, so a missing type record or location
  // shows only in the answer 0. Callers must look at both.
  out->SetAccepted();
  *days = 0;
  const DatRecord* record = FindTypeRecord(product);
  if (record == nullptr) return 0;
  int32_t factor = kCombatUnitTypes.Contains(product.GetTypeCode()) ? record->GetWord(kHyperdriveRatingWord) : 0;
  // Zero stands both for a type outside the combat unit range and for a combat unit whose record
  // gives no rating, so one test supplies the default for either.
  if (factor == 0) factor = GetGeneralParamSlot(param::kDefaultTravelFactor);
  return TravelDaysBetween(factor, manager.GetViewIndex(), manager.GetKey(), manager.GetDeploymentKey(), days);
}

int32_t RulesMgr::GetArrivalDay(const GameObj& object, CheckResult* out, int32_t* day) const {
  out->SetAccepted();
  *day = 0;
  if (!object.GetEnroute()) return 1;
  int32_t arrival = object.GetETA();
  int32_t ok = 1;
  const ObjectKey location = GetObjectLocationKey(&object);
  const ObjectKey heading = object.GetDestinationLocationAtDepartureKey();
  // Redirected on the way: the leg from where it was heading to where it now is comes on top.
  if (location.IsValid() && heading.IsValid() && location != heading && object.IsMobile()) {
    // If the extra leg cannot be worked out, it stays 0: the day is then the plain ETA and the
    // answer is 0. Otherwise it is added, so an ETA of day 120 with a leg of 15 days gives day
    // 135.
    int32_t extra = 0;
    ok = TravelDaysBetween(object.GetTravelTimeFactor(1), object.GetViewIndex(), heading, location, &extra);
    arrival = AddDays(arrival, extra);
  }
  *day = arrival;
  return ok;
}

int32_t RulesMgr::GetBuildCompletionDay(const ManuMgr& manager, CheckResult* out, int32_t* day) const {
  out->SetAccepted();
  *day = 0;
  int32_t days = 0;
  const int32_t ok = manager.EstimateQueueEndDays(*out, days);
  // The estimate counts from today and is turned into a calendar day: 12 days on day 200 give day
  // 212. The verdict alone decides whether the day is filled in; the estimate's own answer is
  // passed on separately.
  if (out->IsAccepted()) *day = AddDays(GetGameDay(), days);
  return ok;
}

int32_t RulesMgr::EstimateNewBuildDays(const ManuMgr& manager, TypeKey type, int32_t count, CheckResult* out,
                                       int32_t* days) const {
  *days = 0;
  return manager.EstimateNewBuildDays(type, count, *out, *days);
}

// ---------------------------------------------------------------------------------------------------------
// Transit

int32_t RulesMgr::BeginTransit(GameObj& object, ObjectKey from_key, ObjectKey to_key,
                               const NotifyContext& ctx) const {
  // An object already in hyperdrive keeps its running journey, with its recorded destination and
  // ETA. A redirection in the meantime is accounted for by GetArrivalDay, and CheckLocationChange
  // starts the next leg once hyperdrive is off.
  if (!object.IsMobile() || object.GetHyperdriveActive()) return 1;
  const GameObj* from = FindObject(from_key);
  const GameObj* to = FindObject(to_key);
  if (from == nullptr || to == nullptr) return 0;
  const ObjectKey from_location = GetObjectLocationKey(from);
  const ObjectKey to_location = GetObjectLocationKey(to);
  if (!from_location.IsValid() || !to_location.IsValid() || from_location == to_location) return 1;

  // Everything that can fail or throw comes first, so a journey is either started whole or not at all.
  int32_t days = 0;
  if (!GetTravelDays(object, from_key, to_key, &days)) return 0;
  const int32_t eta = AddDays(GetGameDay(), days);

  // Each setter stands to the left of its &&, so one failure does not keep the others from
  // running. The delay and the recorded destination are stored before HyperdriveActive goes on, so
  // whatever reacts to that switch finds them. A trip of 8 days begun on day 100 gets delay 8 and
  // ETA 108.
  int32_t ok = object.SetEnrouteActive(1, ctx);
  ok = object.SetHyperdriveDelay(days, ctx) && ok;
  ok = object.SetDestinationLocationAtDepartureKey(to_location, ctx) && ok;
  ok = object.SetHyperdriveActive(1, ctx) && ok;
  ok = object.SetETA(eta, ctx) && ok;
  return ok;
}

int32_t RulesMgr::MoveObject(ObjectKey object_key, ObjectKey destination_key, const NotifyContext& ctx) const {
  GameObj* object = FindObject(object_key);
  const GameObj* destination = FindObject(destination_key);
  if (object == nullptr || destination == nullptr) return 0;
  int32_t ok = 1;
  if (object->IsMobile()) {
    // A destroyed object neither starts a journey nor goes anywhere. Marking it EnrouteActive first, as
    // the rule's order would, leaves it EnrouteActive with no journey behind it: a state that fails
    // validation and stays until the object is deleted.
    if (object->GetDestroyed()) return 1;
    int32_t same = 1;
    // When a location key names nothing, `same` stays 1: EnrouteActive is cleared, the move below
    // still takes place, and only the answer turns 0.
    ok = CompareLocations(*object, *destination, &same);
    if (!object->GetHyperdriveActive()) ok = object->SetEnrouteActive(same ? 0 : 1, ctx) && ok;
  }
  // MoveTo comes first in the expression so that the object is moved even when an earlier step
  // failed.
  return object->MoveTo(destination_key, ctx) && ok;
}

int32_t RulesMgr::CheckLocationChange(GameObj& object, int32_t* settled, const NotifyContext& ctx) const {
  const ObjectKey location = GetObjectLocationKey(&object);
  // The last recorded destination serves as the starting point of the next leg, since that is
  // where the previous journey led.
  const ObjectKey heading = object.GetDestinationLocationAtDepartureKey();
  int32_t ok = 1;
  if (location != heading) ok = BeginTransit(object, heading, location, ctx);
  *settled = object.GetHyperdriveActive() ? 0 : 1;
  // `settled` only tells that no hyperdrive journey is running. It can be 1 together with the
  // answer 0 when BeginTransit failed, so the two must be read separately.
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Location and side lookups

GameObj* FindLocationObject(const GameObj& object) {
  const ObjectKey location = GetObjectLocationKey(&object);
  // The lookup stays in the object's own view, so a side's copy leads to that side's copy of the
  // place.
  return location.IsValid() ? FindObjectCopy(location, object.GetViewIndex()) : nullptr;
}

int32_t RulesMgr::FindLocationObject(const GameObj& object, GameObj** out) {
  // Unlike the free function of the same name, this one ignores the object's view index. Inside
  // the class an unqualified call finds this member first; the free one needs the namespace in
  // front.
  const ObjectKey location = GetObjectLocationKey(&object);
  *out = location.IsValid() ? FindGameObj(location) : nullptr;
  return !location.IsValid() || *out != nullptr ? 1 : 0;
}

System* FindLocationSystem(const GameObj& object) {
  GameObj* location = FindLocationObject(object);
  // The type test is what makes the static cast below valid, so it must stay in step with the
  // types that System objects carry.
  if (location == nullptr || !type_range::kSystems.Contains(location->GetTypeCode())) return nullptr;
  return static_cast<System*>(location);
}

int32_t FindLocationSector(const GameObj& object, Sector** out) {
  *out = nullptr;
  const ObjectKey location = GetObjectLocationKey(&object);
  if (!type_range::kSystems.Contains(location)) return 1;
  const GameObj* system = FindObjectCopy(location, object.GetViewIndex());
  if (system == nullptr) return 0;
  // The sector is the system's direct parent. The range test guards the cast and turns a system
  // standing anywhere else into the answer 0.
  GameObj* parent = system->GetParent();
  if (parent == nullptr || !type_range::kSectors.Contains(parent->GetTypeCode())) return 0;
  *out = static_cast<Sector*>(parent);
  return 1;
}

int32_t CompareLocations(const GameObj& object, const GameObj& other, int32_t* same) {
  *same = 1;
  const ObjectKey first = GetObjectLocationKey(&object);
  const ObjectKey second = GetObjectLocationKey(&other);
  if (!first.IsValid() || !second.IsValid()) return 1;
  // Each location is looked up in its own object's view. The two may be different copies of one
  // place, which is why the keys are compared below and not the pointers.
  const GameObj* first_place = FindObjectCopy(first, object.GetViewIndex());
  const GameObj* second_place = FindObjectCopy(second, other.GetViewIndex());
  if (first_place == nullptr || second_place == nullptr) return 0;
  *same = first_place->GetKey() == second_place->GetKey() ? 1 : 0;
  return 1;
}

int32_t CompareObjectLocations(ObjectKey first, ObjectKey second, int32_t* same) {
  *same = 1;
  const GameObj* first_object = FindObject(first);
  const GameObj* second_object = FindObject(second);
  if (first_object == nullptr || second_object == nullptr) return 0;
  return CompareLocations(*first_object, *second_object, same);
}

int32_t FindSideObject(int32_t side, Side** out) {
  *out = nullptr;
  if (side != 1 && side != 2) return 1;
  *out = dynamic_cast<Side*>(GetSide(side));
  // The cast gives null both for a missing object and for one that is not a Side, so either case
  // answers 0.
  return *out != nullptr ? 1 : 0;
}

int32_t FindOwnSide(const GameObj& object, Side** out) { return FindSideObject(object.GetControlKind(), out); }

GameObj* NextCharacter(const GameObj& object) {
  return NextObjectInTypeRange(&object, lookup_range::kCharacter, 0);
}

}  // namespace qor
