// Route feasibility: may these units go to that place for this side, into which carrier, and if not, why not.
#pragma once

#include <cstdint>

#include "core/base/check_result.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "core/base/order_type_ids.h"
#include "data/rules/capacity.h"

namespace qor {

class GameObj;
class ManuMgr;
struct OrderOrigin;


// One check's worth of capacity bookkeeping. An order initialises a context (who orders, whose units
// move, on behalf of which order type), loads the carriers of the destination's region as legs, then
// places its units one after the other; each placement gives back what the unit occupies where it stands,
// rates the candidate carriers, chooses the best and consumes its room, so that the units of one order
// compete for the same room. Everything is seen through the ordering side's views.
//
// Answers: 1 when the operation ran to an answer (accepted or refused, see the verdict), 0 when it failed
// (a carrier's answer failed, a needed leg is missing, a count table is invalid; the verdict is then
// (1, 1)). A refusal met while loading is kept and answered by every later placement; the only way back is
// a new context. A failure leaves what earlier placements consumed, so callers abandon the context.
class RouteContext : public ObjectKeySet {
 public:
  // Not initialised: the verdict is (1, 1) until one of the initialisers runs.
  RouteContext() = default;
  RouteContext(const RouteContext&) = delete;
  RouteContext& operator=(const RouteContext&) = delete;
  ~RouteContext() override = default;

  // ---- initialisation (each sets the verdict to no objection and answers 1) ----
  // The ordering side from the origin when it is 1 or 2, else 0; the order type from the origin.
  int32_t InitForOrder(const OrderOrigin& origin, int32_t moving_side, StateFilter state_filter);
  // A unit's own check: the unit's allegiance orders, as a mission team (0x241) for characters and special
  // forces, else as an object move (0x204).
  int32_t InitForUnit(const GameObj& unit, int32_t moving_side, StateFilter state_filter);
  int32_t Init(int32_t ordering_side, int32_t moving_side, int32_t order_type_id, StateFilter state_filter);

  // ---- loading ----
  // Fills a leg for the carrier and files it; 0 when a carrier answer failed or the carrier is loaded.
  int32_t AddLeg(const GameObj& carrier);
  // The object of the key and its parent. Like AddRegion: nothing (answer 1) while the verdict objects, 0
  // when the ordering side is not 1 or 2; the key must name a system, capital ship, battle station, fleet
  // or role container that the ordering side sees, at a location it sees, or the refusal is kept.
  int32_t AddObjectAndParent(ObjectKey key);
  // The target's location, its parent, its children and their children (in any state). Deeper objects are
  // not loaded: their units are part of the room their carriers report.
  int32_t AddRegion(ObjectKey target_key);
  // A loaded carrier refuses (1, 0x29) in every direct category. 1 when the key is not loaded; 0 while the
  // verdict objects or when the carrier's parent is not loaded.
  int32_t ExcludeCarrier(ObjectKey carrier_key);
  // The leg of a key, or null.
  CapacityLeg* FindLeg(ObjectKey key) const;

  // ---- counting and release ----
  // Counts each member of the set (and its children) into the table; (1, 0x12) for a missing member.
  int32_t CountMembers(const ObjectKeySet& members, CheckResult* verdict, UnitCountTable* counts) const;
  // Gives the unit's share back to its present carrier (and that carrier's parent), so that a unit moving
  // within the region is not counted twice. Nothing when the carrier is not loaded.
  int32_t ReleaseUnit(ObjectKey unit_key, CheckResult* verdict);
  // ReleaseUnit for every unit in the manager's build queue, in key order, up to the first refusal.
  int32_t ReleaseManagerUnits(const ManuMgr& manager, CheckResult* verdict);

  // ---- choosing ----
  // Rates the candidate against the counts; it becomes the best when there is none yet or it rates strictly
  // better (earlier candidates win ties). Carriers that can take the units rank by their own direct room.
  // 0 when the candidate or its parent is not loaded.
  int32_t RateCarrier(const GameObj& candidate, const UnitCountTable& counts, const CapacityLeg** best_leg,
                      CapacityScratch* best_rating) const;
  // Rates the place and, by its kind, the carriers in it; the best one's first objection is the verdict,
  // and with none its key is the carrier.
  int32_t FindCarrierInRegion(const UnitCountTable& counts, ObjectKey place_key, CheckResult* verdict,
                              CapacityScratch* rating, ObjectKey* carrier_key) const;
  // Rates exactly the given carrier.
  int32_t FindCarrierAt(const UnitCountTable& counts, ObjectKey carrier_key, CheckResult* verdict,
                        CapacityScratch* rating) const;

  // ---- placements ----
  // Count, release, find in the place's region, consume.
  int32_t PlaceUnit(ObjectKey unit_key, ObjectKey place_key, CheckResult* verdict, CapacityScratch* rating,
                    ObjectKey* carrier_key);
  // The whole team (the objects, then the co-located ones) into one carrier.
  int32_t PlaceTeam(const ObjectKeySet& objects, const ObjectKeySet& co_located, ObjectKey place_key,
                    CheckResult* verdict, CapacityScratch* rating, ObjectKey* carrier_key);
  // A unit whose room its manager has already given back: no release.
  int32_t PlaceManagedUnit(ObjectKey unit_key, ObjectKey place_key, CheckResult* verdict,
                           CapacityScratch* rating, ObjectKey* carrier_key);
  // One unit of the key's type, not yet built.
  int32_t PlaceNewUnit(TypeKey type_key, ObjectKey place_key, CheckResult* verdict, CapacityScratch* rating,
                       ObjectKey* carrier_key);
  // Count, release, rate the given carrier, consume; on acceptance the carrier key is the given one.
  int32_t PlaceUnitInto(ObjectKey unit_key, ObjectKey carrier_key, CheckResult* verdict,
                        CapacityScratch* rating, ObjectKey* chosen_key);
  // The same without release.
  int32_t CheckUnitInto(ObjectKey unit_key, ObjectKey carrier_key, CheckResult* verdict,
                        CapacityScratch* rating);
  int32_t CheckNewUnitInto(TypeKey type_key, ObjectKey carrier_key, CheckResult* verdict,
                           CapacityScratch* rating);
  // Whether a unit still fits the carrier it is in: only its parts that are not Existing are counted, since
  // the carrier's free room already includes the others.
  int32_t CheckUnitStays(ObjectKey unit_key, ObjectKey carrier_key, CheckResult* verdict,
                         CapacityScratch* rating);

  CheckResult GetVerdict() const { return verdict_; }
  int32_t GetOrderingSide() const { return ordering_side_; }
  int32_t GetMovingSide() const { return moving_side_; }
  int32_t GetOrderTypeId() const { return order_type_id_; }
  StateFilter GetStateFilter() const { return state_filter_; }

 private:
  // What a placement places: one unit, a team, or a unit of a type not yet built.
  struct Counting;

  int32_t IsOrderingSideValid() const { return ordering_side_ == 1 || ordering_side_ == 2; }
  // The ordering side's view of the key, or null.
  GameObj* View(ObjectKey key) const;
  // The start of both carrier searches: verdict accepted and rating reset, then bad counts, the context's
  // own refusal, a bad ordering side and a target the side does not see. Leaves `*target` null when the
  // search ends there, answering what the search answers; else the side's view of the key.
  int32_t StartCarrierSearch(const UnitCountTable& counts, ObjectKey key, CheckResult* verdict,
                             CapacityScratch* rating, const GameObj** target) const;
  // Steps 1 to 3 of loading: the target and its location as the ordering side sees them; a refusal is
  // kept in the verdict. Null when refused.
  GameObj* CheckPlace(ObjectKey key, GameObj** location);
  // AddLeg for a carrier already known not to be loaded: the region's loading looks each object up once.
  int32_t FileLeg(const GameObj& carrier);
  // A leg for the object unless it is loaded.
  int32_t LoadIfMissing(const GameObj& object);
  // The object and its parent, unless loaded.
  int32_t LoadWithParent(const GameObj& object);
  // Counts the view of the key into the table; (1, 0x12) when it is missing.
  int32_t CountUnitKey(ObjectKey unit_key, int32_t invert, UnitCountTable* counts,
                       CheckResult* verdict) const;
  // The chosen carrier's leg, then its parent's, lose the counted room. 0 when a leg is missing or the
  // consumption is refused.
  int32_t Consume(ObjectKey carrier_key, const UnitCountTable& counts);
  // The steps every placement shares: count, give the counted units back when `release`, choose (among the
  // place and the carriers in it when `in_region`, else the place is the carrier), consume.
  int32_t Place(const Counting& counting, bool release, ObjectKey place_key, bool in_region,
                CheckResult* verdict, CapacityScratch* rating, ObjectKey* carrier_key);

  CheckResult verdict_ = CheckResult::General(kReasonCheckFailed);
  int32_t ordering_side_ = 0;
  int32_t moving_side_ = 0;
  int32_t order_type_id_ = 0;
  StateFilter state_filter_{};
};

}  // namespace qor
