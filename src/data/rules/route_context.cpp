// Route feasibility: loading a region's carriers into legs, and placing units into the best carrier.
#include "data/rules/route_context.h"

#include <memory>

#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "core/base/order_origin.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/system.h"

namespace qor {

namespace {

// Half-open, so the codes 0x14 to 0x1B match: the first two unit categories side by side. 0x1C
// already belongs to the fighter squadrons and is no carrier here.
constexpr TypeCodeRange kShipsAndStations{0x14, 0x1C};

// Answers the failure of an operation: the verdict callers would make of it anyway.
int32_t Fail(CheckResult* verdict) {
  // Answer 0 means the operation itself broke down, while a refusal is answer 1 with the reason in
  // the verdict. Setting the general reason here keeps a caller that reads only the verdict from
  // taking a breakdown for acceptance.
  if (verdict != nullptr) verdict->SetGeneral(kReasonCheckFailed);
  return 0;
}

// FindCarrierInRegion handles these same four groups and fails on anything else, so a group added
// here needs a branch there too.
bool IsPlaceType(uint32_t code) {
  return type_range::kSystems.Contains(code) || kShipsAndStations.Contains(code) ||
         type_range::kFleets.Contains(code) || type_range::kRoleContainers.Contains(code);
}

}  // namespace

// What one call of Place is to count. The kind decides which fields are read: kUnit uses the unit
// key and invert, kTeam the two sets, kType the type alone. The sets are borrowed from the caller
// and need to live only as long as the call.
struct RouteContext::Counting {
  enum class Kind { kUnit, kTeam, kType };
  Kind kind = Kind::kUnit;
  ObjectKey unit;
  const ObjectKeySet* objects = nullptr;
  const ObjectKeySet* co_located = nullptr;
  TypeKey type;
  int32_t invert = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Initialisation

int32_t RouteContext::Init(int32_t ordering_side, int32_t moving_side, int32_t order_type_id,
                           StateFilter state_filter) {
  // FileLeg hands these four values to each leg it fills, so they must be set before the first
  // load. Legs already filed are not touched here and keep the room they were filled with.
  ordering_side_ = ordering_side;
  moving_side_ = moving_side;
  order_type_id_ = order_type_id;
  state_filter_ = state_filter;
  verdict_.SetAccepted();
  return 1;
}

int32_t RouteContext::InitForOrder(const OrderOrigin& origin, int32_t moving_side, StateFilter state_filter) {
  // A side other than 1 or 2 is passed on as 0.
  const int32_t side = (origin.side == 1 || origin.side == 2) ? origin.side : 0;
  return Init(side, moving_side, origin.orderTypeId, state_filter);
}

int32_t RouteContext::InitForUnit(const GameObj& unit, int32_t moving_side, StateFilter state_filter) {
  // The order type matters beyond the room checks: FindCarrierInRegion also picks the standing
  // fleet of a system by it.
  const int32_t order =
      type_range::kCharacters.Contains(unit.GetTypeCode()) ? kMissionTeamOrder : kObjectMoveOrder;
  return Init(unit.GetControlKind(), moving_side, order, state_filter);
}

// ---------------------------------------------------------------------------------------------------------
// Loading

GameObj* RouteContext::View(ObjectKey key) const { return FindGameObjView(ordering_side_, key); }

// The cast gives null both for a key that is not filed and for a node that is no leg, so callers
// need only the one test.
CapacityLeg* RouteContext::FindLeg(ObjectKey key) const { return dynamic_cast<CapacityLeg*>(Find(key)); }

// A carrier already filed is a failure here, whereas LoadIfMissing counts it as success.
int32_t RouteContext::AddLeg(const GameObj& carrier) {
  if (FindLeg(carrier.GetKey()) != nullptr) return 0;
  return FileLeg(carrier);
}

int32_t RouteContext::FileLeg(const GameObj& carrier) {
  auto leg = std::make_unique<CapacityLeg>();
  // Fill must come before Insert because it stores the key under which the set files the leg.
  if (!leg->Fill(ordering_side_, moving_side_, order_type_id_, state_filter_, carrier)) return 0;
  // Until Insert succeeds the unique_ptr owns the leg and deletes it on the early return. After
  // that the set owns it, hence the release on the next line.
  if (Insert(leg.get()) == 0) return 0;
  leg.release();
  return 1;
}

int32_t RouteContext::LoadIfMissing(const GameObj& object) {
  // An existing leg is kept rather than filled again, since a fresh snapshot would lose the room
  // consumed or released so far.
  return FindLeg(object.GetKey()) != nullptr ? 1 : FileLeg(object);
}

// The parent is loaded along with the object because RateCarrier and Consume need both legs: the
// parent's nested slots also limit what the object may take.
int32_t RouteContext::LoadWithParent(const GameObj& object) {
  if (FindLeg(object.GetKey()) != nullptr) return 1;
  if (!FileLeg(object)) return 0;
  const GameObj* parent = object.GetParent();
  if (parent == nullptr) return 0;
  return LoadIfMissing(*parent);
}

GameObj* RouteContext::CheckPlace(ObjectKey key, GameObj** location) {
  *location = nullptr;
  // The refusals below go into the context's own verdict, not a caller's. They stick: later loads
  // do nothing and later placements answer with the same reason until Init accepts again.
  GameObj* target = View(key);
  if (target == nullptr) {
    verdict_.SetGeneral(kReasonTargetGone);
    return nullptr;
  }
  ObjectKey location_key;
  target->GetLocationKey(&location_key);
  // The place is looked up in the ordering side's view as well, so a target that is visible in a
  // place that is not still refuses.
  GameObj* place = location_key.IsValid() ? View(location_key) : nullptr;
  if (place == nullptr) {
    verdict_.SetGeneral(kReasonLocationNotVisible);
    return nullptr;
  }
  if (!IsPlaceType(target->GetTypeCode())) {
    verdict_.SetGeneral(kReasonNoRoom);
    return nullptr;
  }
  *location = place;
  return target;
}

int32_t RouteContext::AddObjectAndParent(ObjectKey key) {
  if (verdict_.IsRefused()) return 1;
  if (!IsOrderingSideValid()) return 0;
  GameObj* location = nullptr;
  GameObj* target = CheckPlace(key, &location);
  // A null target answers 1 because CheckPlace has already recorded the refusal; only a leg that
  // cannot be loaded answers 0.
  return target != nullptr ? LoadWithParent(*target) : 1;
}

// Loads four levels around the target: the parent of its location, the location, the children
// there and their children. For a system that takes in its fleets and the ships inside them, which
// FindCarrierInRegion rates later.
int32_t RouteContext::AddRegion(ObjectKey target_key) {
  if (verdict_.IsRefused()) return 1;
  if (!IsOrderingSideValid()) return 0;
  GameObj* location = nullptr;
  if (CheckPlace(target_key, &location) == nullptr) return 1;
  // The leg of the location stands for the whole region; once it is filed, nothing more is loaded.
  if (FindLeg(location->GetKey()) != nullptr) return 1;
  if (!FileLeg(*location)) return 0;
  const GameObj* parent = location->GetParent();
  if (parent == nullptr || !LoadIfMissing(*parent)) return 0;
  int32_t ok = 1;
  for (const GameObj* child : GameObjIterator::AnyState(location)) {
    // The load stands left of the && so that it runs even after an earlier one failed. One bad
    // carrier makes the answer 0 but does not keep the others from being filed.
    ok = LoadIfMissing(*child) && ok;
    for (const GameObj* grandchild : GameObjIterator::AnyState(child)) ok = LoadIfMissing(*grandchild) && ok;
  }
  return ok;
}

// Unlike the loading methods, this answers 0 when the context is already refused. A carrier
// without a leg answers 1, as there is nothing to exclude. The excluded leg stays filed, so
// RateCarrier still finds it and rates it instead of failing.
int32_t RouteContext::ExcludeCarrier(ObjectKey carrier_key) {
  if (verdict_.IsRefused()) return 0;
  CapacityLeg* leg = FindLeg(carrier_key);
  if (leg == nullptr) return 1;
  if (FindLeg(leg->parentKey) == nullptr) return 0;
  leg->RefuseAll();
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Counting and release

int32_t RouteContext::CountUnitKey(ObjectKey unit_key, int32_t invert, UnitCountTable* counts,
                                   CheckResult* verdict) const {
  // The counts are added to the table, not written over it, so several units can be summed by
  // repeated calls.
  const GameObj* unit = View(unit_key);
  if (unit == nullptr) {
    verdict->SetGeneral(kReasonObjectGone);
    return 1;
  }
  return CountUnit(counts, *unit, state_filter_, invert, verdict);
}

int32_t RouteContext::CountMembers(const ObjectKeySet& members, CheckResult* verdict,
                                   UnitCountTable* counts) const {
  // The verdict starts afresh on each call but the counts do not, which lets Place add the two
  // sets of a team into one table.
  verdict->SetAccepted();
  for (const auto& item : members.GetItems()) {
    if (!CountUnitKey(item.first, 0, counts, verdict)) return Fail(verdict);
    // Counting stops at the first refused member, leaving a partial sum that must not be used.
    if (verdict->IsRefused()) return 1;
  }
  return 1;
}

// Gives back the room a unit takes where it now stands: its counts go to the direct slots of its
// parent's leg and to the nested slots of the leg above. For a counted squadron (category 2)
// aboard a ship in a fleet, a limited direct slot 2 of the ship and a limited nested slot 2 of the
// fleet each gain 1.
int32_t RouteContext::ReleaseUnit(ObjectKey unit_key, CheckResult* verdict) {
  *verdict = verdict_;
  if (verdict->IsRefused()) return 1;
  const GameObj* unit = View(unit_key);
  if (unit == nullptr) {
    verdict->SetGeneral(kReasonObjectGone);
    return 1;
  }
  UnitCountTable counts;
  CountUnit(&counts, *unit, state_filter_, 0, verdict);
  if (verdict->IsRefused()) return 1;
  const GameObj* carrier = unit->GetParent();
  if (carrier == nullptr) return Fail(verdict);
  CapacityLeg* leg = FindLeg(carrier->GetKey());
  // A unit coming from a carrier that was never loaded has no room to give back in this context,
  // so this is success.
  if (leg == nullptr) return 1;
  CapacityLeg* parent_leg = FindLeg(leg->parentKey);
  if (parent_leg == nullptr) return Fail(verdict);
  int32_t ok = leg->ApplyOwn(counts, 0);
  // The parent is applied even if the first release failed, since the call stands left of the &&.
  ok = parent_leg->ApplyNested(counts, 0) && ok;
  return ok ? 1 : Fail(verdict);
}

// Releases the queued units one by one, each from its own parent. PlaceManagedUnit releases
// nothing itself, so units released here can then be placed without giving their room back twice.
int32_t RouteContext::ReleaseManagerUnits(const ManuMgr& manager, CheckResult* verdict) {
  *verdict = verdict_;
  if (verdict->IsRefused()) return 1;
  // The build queue is kept with the master only.
  const auto* master = static_cast<const ManuMgr*>(manager.GetView(kMasterView));
  if (master == nullptr) return Fail(verdict);
  for (const auto& item : master->GetQueueKeys().GetItems()) {
    // ReleaseUnit has already set the verdict when it answers 0, so no Fail is needed.
    if (!ReleaseUnit(item.first, verdict)) return 0;
    if (verdict->IsRefused()) return 1;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Choosing

int32_t RouteContext::RateCarrier(const GameObj& candidate, const UnitCountTable& counts,
                                  const CapacityLeg** best_leg, CapacityScratch* best_rating) const {
  // A missing leg, of the candidate or its parent, is a failure and not a poor rating: every
  // candidate has to be loaded before the search.
  const CapacityLeg* leg = FindLeg(candidate.GetKey());
  if (leg == nullptr) return 0;
  const CapacityLeg* parent = FindLeg(leg->parentKey);
  if (parent == nullptr) return 0;
  CapacityScratch overall;
  CapacityScratch direct;
  CapacityScratch parent_rating;
  RateLeg(*leg, counts, &overall, &direct);
  RateParentNested(*parent, counts, &parent_rating);
  // Takes the worse of the two ratings, so an objection from the parent stops a carrier that has
  // room of its own.
  CapacityScratch rating = overall.IsBetterThan(parent_rating) ? parent_rating : overall;
  // Carriers that can take the units are ranked by their own room: unlimited first, then the most left.
  if (rating.FirstObjection().IsAccepted()) rating = direct;
  // Only a strictly better rating replaces the best, so on a tie the carrier asked first stays.
  // With ships left with 2, 4 and 4, the second is chosen. The order of the calls in
  // FindCarrierInRegion is therefore part of the result.
  if (*best_leg == nullptr || rating.IsBetterThan(*best_rating)) {
    *best_leg = leg;
    *best_rating = rating;
  }
  return 1;
}

// Shared start of both searches. A null target means the search is over, and the answer then tells
// a refusal (1) from a failure (0); callers return it unchanged.
int32_t RouteContext::StartCarrierSearch(const UnitCountTable& counts, ObjectKey key, CheckResult* verdict,
                                         CapacityScratch* rating, const GameObj** target) const {
  *target = nullptr;
  verdict->SetAccepted();
  rating->Reset();
  if (!counts.IsValid()) return Fail(verdict);
  *verdict = verdict_;
  if (verdict->IsRefused()) return 1;
  if (!IsOrderingSideValid()) return Fail(verdict);
  *target = View(key);
  if (*target == nullptr) verdict->SetGeneral(kReasonTargetGone);
  return 1;
}

int32_t RouteContext::FindCarrierInRegion(const UnitCountTable& counts, ObjectKey place_key,
                                          CheckResult* verdict, CapacityScratch* rating,
                                          ObjectKey* carrier_key) const {
  carrier_key->SetNull();
  const GameObj* place = nullptr;
  const int32_t started = StartCarrierSearch(counts, place_key, verdict, rating, &place);
  if (place == nullptr) return started;
  const CapacityLeg* best = nullptr;
  CapacityScratch best_rating;
  // The place itself is rated first. This also makes sure that a best leg exists by the time its
  // key is read at the end.
  if (!RateCarrier(*place, counts, &best, &best_rating)) return Fail(verdict);
  const uint32_t code = place->GetTypeCode();
  const auto rate_ships_of = [&](const GameObj& fleet) {
    // Only Usable ships controlled by the moving side compete, though AddRegion loads children in
    // any state.
    for (const GameObj* ship : CapShipIterator::Usable(&fleet).Controlled(moving_side_)) {
      if (!RateCarrier(*ship, counts, &best, &best_rating)) return 0;
    }
    return 1;
  };
  if (type_range::kFleets.Contains(code)) {
    // In a fleet, the fleet and its ships compete on equal terms.
    if (!rate_ships_of(*place)) return Fail(verdict);
  } else if (type_range::kSystems.Contains(code)) {
    const auto& system = static_cast<const System&>(*place);
    Fleet* standing = nullptr;
    // An answer of 0 is a failure, while success with a null fleet means that the side has no such
    // fleet here and the system stands alone.
    const int32_t found = order_type_id_ == kCarrierMoveOrder
                              ? system.FindSpareFleet(moving_side_, &standing)
                              : system.FindHoldingFleet(moving_side_, &standing);
    if (!found) return Fail(verdict);
    if (standing != nullptr && !RateCarrier(*standing, counts, &best, &best_rating)) return Fail(verdict);
    // Only when neither the system nor its standing fleet can take the units are the ships asked.
    if (best_rating.FirstObjection().IsRefused()) {
      // This goes through all Usable fleets of the moving side, not just the standing one, but
      // rates only their ships; the fleets themselves are not asked.
      for (const GameObj* fleet : FleetIterator::Usable(place).Controlled(moving_side_)) {
        if (!rate_ships_of(*fleet)) return Fail(verdict);
      }
    }
  } else if (!kShipsAndStations.Contains(code) && !type_range::kRoleContainers.Contains(code)) {
    // Ships, stations and role containers need no further search, as they were rated above as the
    // place itself.
    return Fail(verdict);
  }
  *rating = best_rating;
  *verdict = best_rating.FirstObjection();
  // On a refusal the key stays null, while the rating still describes the best of the refusing
  // carriers.
  if (verdict->IsAccepted()) *carrier_key = best->GetKey();
  return 1;
}

int32_t RouteContext::FindCarrierAt(const UnitCountTable& counts, ObjectKey carrier_key, CheckResult* verdict,
                                    CapacityScratch* rating) const {
  const GameObj* carrier = nullptr;
  const int32_t started = StartCarrierSearch(counts, carrier_key, verdict, rating, &carrier);
  if (carrier == nullptr) return started;
  const CapacityLeg* best = nullptr;
  // With no best leg yet, the single rating is always stored, even one that objects.
  if (!RateCarrier(*carrier, counts, &best, rating)) return Fail(verdict);
  *verdict = rating->FirstObjection();
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Placements

int32_t RouteContext::Consume(ObjectKey carrier_key, const UnitCountTable& counts) {
  // The mirror of ReleaseUnit: the same counts are taken from the carrier's direct slots and its
  // parent's nested slots. The next placement in this context then sees the reduced room.
  CapacityLeg* leg = FindLeg(carrier_key);
  if (leg == nullptr) return 0;
  CapacityLeg* parent = FindLeg(leg->parentKey);
  if (parent == nullptr) return 0;
  int32_t ok = leg->ApplyOwn(counts, 1);
  ok = parent->ApplyNested(counts, 1) && ok;
  return ok;
}

// All placements run through here in a fixed order: count, release, search, consume. Counting
// first means that a unit refused by type or state leaves the legs untouched. Releasing before the
// search lets a unit compete for the room it holds itself: a full ship with 0 left goes to 1 when
// its squadron is released, and back to 0 if it is chosen again.
int32_t RouteContext::Place(const Counting& counting, bool release, ObjectKey place_key, bool in_region,
                            CheckResult* verdict, CapacityScratch* rating, ObjectKey* carrier_key) {
  verdict->SetAccepted();
  rating->Reset();
  if (carrier_key != nullptr) carrier_key->SetNull();
  *verdict = verdict_;
  if (verdict->IsRefused()) return 1;
  if (!IsOrderingSideValid()) return Fail(verdict);

  UnitCountTable counts;
  switch (counting.kind) {
    case Counting::Kind::kUnit:
      if (!CountUnitKey(counting.unit, counting.invert, &counts, verdict)) return Fail(verdict);
      break;
    case Counting::Kind::kTeam:
      if (!CountMembers(*counting.objects, verdict, &counts)) return Fail(verdict);
      // CountMembers resets the verdict, so the second set may be counted only after the first was
      // accepted; otherwise its refusal would be lost.
      if (verdict->IsAccepted() && !CountMembers(*counting.co_located, verdict, &counts))
        return Fail(verdict);
      break;
    case Counting::Kind::kType:
      // The answer is not tested because CountType always gives 1 and reports an unknown type
      // through the verdict.
      CountType(&counts, counting.type.GetTypeCode(), 1, verdict);
      break;
  }
  if (verdict->IsRefused()) return 1;

  if (release) {
    const auto release_all = [&](const ObjectKeySet& members) {
      for (const auto& item : members.GetItems()) {
        // A refusal ends the loop with answer 1, leaving the caller to look at the verdict.
        if (!ReleaseUnit(item.first, verdict)) return 0;
        if (verdict->IsRefused()) return 1;
      }
      return 1;
    };
    if (counting.kind == Counting::Kind::kTeam) {
      if (!release_all(*counting.objects)) return Fail(verdict);
      // ReleaseUnit overwrites the verdict at its start, so a refusal from the first set has to
      // stop the second.
      if (verdict->IsAccepted() && !release_all(*counting.co_located)) return Fail(verdict);
    } else if (!ReleaseUnit(counting.unit, verdict)) {
      return Fail(verdict);
    }
    if (verdict->IsRefused()) return 1;
  }

  // The region search overwrites this with the carrier it finds; the search at a fixed carrier
  // leaves it as given.
  ObjectKey chosen = place_key;
  if (in_region) {
    if (!FindCarrierInRegion(counts, place_key, verdict, rating, &chosen)) return 0;
  } else if (!FindCarrierAt(counts, place_key, verdict, rating)) {
    return 0;
  }
  if (verdict->IsRefused()) return 1;
  // Both searches work on the legs without changing them, so the room is taken only here, once the
  // verdict is accepted.
  if (!Consume(chosen, counts)) return Fail(verdict);
  if (carrier_key != nullptr) *carrier_key = chosen;
  return 1;
}

int32_t RouteContext::PlaceUnit(ObjectKey unit_key, ObjectKey place_key, CheckResult* verdict,
                                CapacityScratch* rating, ObjectKey* carrier_key) {
  Counting counting;
  // The kind is left at its default, kUnit.
  counting.unit = unit_key;
  return Place(counting, true, place_key, true, verdict, rating, carrier_key);
}

int32_t RouteContext::PlaceTeam(const ObjectKeySet& objects, const ObjectKeySet& co_located,
                                ObjectKey place_key, CheckResult* verdict, CapacityScratch* rating,
                                ObjectKey* carrier_key) {
  Counting counting;
  counting.kind = Counting::Kind::kTeam;
  counting.objects = &objects;
  counting.co_located = &co_located;
  return Place(counting, true, place_key, true, verdict, rating, carrier_key);
}

int32_t RouteContext::PlaceManagedUnit(ObjectKey unit_key, ObjectKey place_key, CheckResult* verdict,
                                       CapacityScratch* rating, ObjectKey* carrier_key) {
  Counting counting;
  counting.unit = unit_key;
  // No release: the room the unit holds at its present parent stays taken unless the caller has
  // given it back before.
  return Place(counting, false, place_key, true, verdict, rating, carrier_key);
}

int32_t RouteContext::PlaceNewUnit(TypeKey type_key, ObjectKey place_key, CheckResult* verdict,
                                   CapacityScratch* rating, ObjectKey* carrier_key) {
  Counting counting;
  counting.kind = Counting::Kind::kType;
  counting.type = type_key;
  // Release must be false for a type, since there is no unit whose key could be looked up.
  return Place(counting, false, place_key, true, verdict, rating, carrier_key);
}

int32_t RouteContext::PlaceUnitInto(ObjectKey unit_key, ObjectKey carrier_key, CheckResult* verdict,
                                    CapacityScratch* rating, ObjectKey* chosen_key) {
  Counting counting;
  counting.unit = unit_key;
  // The carrier is fixed: if it objects, the verdict refuses and no ship or fleet near it is
  // tried.
  return Place(counting, true, carrier_key, false, verdict, rating, chosen_key);
}

int32_t RouteContext::CheckUnitInto(ObjectKey unit_key, ObjectKey carrier_key, CheckResult* verdict,
                                    CapacityScratch* rating) {
  Counting counting;
  counting.unit = unit_key;
  // An accepted check consumes the room as a placement does, so checking two units against the
  // same carrier in turn tests whether both fit together.
  return Place(counting, false, carrier_key, false, verdict, rating, nullptr);
}

int32_t RouteContext::CheckNewUnitInto(TypeKey type_key, ObjectKey carrier_key, CheckResult* verdict,
                                       CapacityScratch* rating) {
  Counting counting;
  counting.kind = Counting::Kind::kType;
  counting.type = type_key;
  // Each call counts one unit; to test three of a type, call it three times on the same context.
  return Place(counting, false, carrier_key, false, verdict, rating, nullptr);
}

int32_t RouteContext::CheckUnitStays(ObjectKey unit_key, ObjectKey carrier_key, CheckResult* verdict,
                                     CapacityScratch* rating) {
  Counting counting;
  counting.unit = unit_key;
  // Inverted counting adds only the unit or children that the state filter rejects. Those that
  // pass it add nothing here.
  counting.invert = 1;
  return Place(counting, false, carrier_key, false, verdict, rating, nullptr);
}

}  // namespace qor
