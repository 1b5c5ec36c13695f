// The rules manager (the one 0xF9 object) and the movement, travel-time, placement and change rules.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/check_result.h"
#include "core/objects/game_obj.h"
#include "core/base/object_key.h"
#include "core/base/timer_spec.h"

namespace qor {

class ManuMgr;
class ObjectKeySet;
class ObjectKeyValueSet;
class RouteContext;
class Sector;
class Side;
class System;
class SystemNeighbourTable;
struct OrderOrigin;

// Timer codes of the two galaxy-wide incident timers the manager drives.
// The hyperdrive timer of every object in transit.
// Posted for a destroyed object that has become empty, so it can go back under the root.
// At or below this escape chance a headquarters cannot leave a blockaded system.
inline constexpr int32_t kBlockadeEscapeLimit = 30;

// Answers follow the rules' convention: 1 when the rule could be carried out, 0 when a lookup or a nested
// step failed (callers combine the results of their steps and go on); a refusal is reported in the
// CheckResult only. "Refused with reason R" is (1, R).
//
// Travel times use the checked rule arithmetic, whose std::domain_error and std::overflow_error pass
// through the functions marked "may throw" unchanged; those functions compute everything they need before
// they change an object, so an error leaves every object as it was. (Whatever changes an object also runs
// the master hooks of its class, whose own rule errors pass through the same way.)
//
// One instance per game: type 0xF9, instance 7, created at new-game set-up and reached through
// GetRulesMgr. Only the master owns a neighbour table, built at set-up and after every load and never
// saved. The object has no properties of its own.
class RulesMgr : public GameObj {
 public:
  static constexpr int32_t kInstance = 7;

  RulesMgr();
  ~RulesMgr() override;

  // A fresh manager: instance 7, both timers zeroed, no table.
  static std::unique_ptr<GameObj> Create();

  // ---- operations of GameObj ----
  static constexpr uint32_t kTypeCode = type_code::kRulesMgr;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  // The GameObj part, then each timer as (change count, packed word); 0 as soon as a step fails.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  int32_t Validate() const override { return ValidateBase(); }
  // The GameObj part on a view; 0 on the master.
  int32_t SyncView(const NotifyContext& ctx) override;
  // No order is ever addressed to the rules manager: the set is empty and every code is refused (1, 0x17).
  int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const override;
  int32_t CheckCommandAllowed(int32_t selection, int32_t command_code, CheckResult* out) const override;
  // Both sides always see the rules manager.
  int32_t RecomputeObservedByAlliance(const NotifyContext& ctx) override;
  int32_t RecomputeObservedByEmpire(const NotifyContext& ctx) override;
  // The GameObj part, then both incident timers switched on (base and spread from general parameters
  // 7717/7718 and 7719/7720), each scheduled under a fresh cause serial.
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override;
  std::unique_ptr<GameObj> New() const override { return Create(); }

  TimerSpec* GetDisasterTimer() { return &disaster_timer_; }
  TimerSpec* GetResourceTimer() { return &resource_timer_; }
  const TimerSpec& GetDisasterTimerSpec() const { return disaster_timer_; }
  const TimerSpec& GetResourceTimerSpec() const { return resource_timer_; }

  // ---- the neighbour table ----
  // Master only: replaces any table by a newly built one; on failure no table is kept and the answer is 0.
  // The GameRoot rebuilds it after a load.
  int32_t BuildNeighbourTable() override;
  // As BuildNeighbourTable; a galaxy laid out as the one the earlier manager's table was built over takes
  // that table's rows (the same rows a fresh build gives) instead of sorting them again.
  int32_t BuildNeighbourTableLike(const GameObj* earlier) override;
  const SystemNeighbourTable* GetNeighbourTable() const { return neighbour_table_.get(); }

  // ---- move legality ----
  // Unknown object: refused 1, answer 0. Accepted for an object that is not mobile or already at the
  // destination's location; refused 0x18 without travel capability; refused 0x28 for troops moving to
  // another side's object. An unknown destination or a failed comparison: refused 1, answer 0.
  int32_t CheckMoveDestination(ObjectKey object_key, ObjectKey destination_key, CheckResult* out) const;
  // A mobile headquarters in a blockaded system escapes only with a chance above 30 percent (from the
  // Usable ships and squadrons there, of any side); else (0x90, 4). Unknown object: refused 1, answer 0.
  int32_t CheckBlockadeEscape(ObjectKey object_key, CheckResult* out) const;

  // ---- route checks (a check that cannot be carried out is refused 1 and answers 0) ----
  // May the object go to the candidate? Unless `skip_parent_check`, its present carrier is excluded. On
  // acceptance `destination` is the chosen carrier.
  int32_t CheckMoveInto(const GameObj& object, ObjectKey candidate, int32_t skip_parent_check,
                        ObjectKey* destination, CheckResult* out) const;
  // Loads the destination and the object's parent into the context and places the object into the
  // destination itself.
  int32_t CheckMoveCapacity(const GameObj& object, ObjectKey destination, RouteContext& context,
                            CheckResult* out) const;
  // CheckMoveCapacity with a context for the command's origin / for the object's own side.
  int32_t CheckCommandMove(const GameObj& object, ObjectKey destination, const OrderOrigin& origin,
                           CheckResult* out) const;
  int32_t CheckObjectMove(const GameObj& object, ObjectKey destination, CheckResult* out) const;
  // Whether the object still fits the carrier it is in.
  int32_t CheckCurrentPlacement(const GameObj& object, CheckResult* out) const;
  // Where an object that must leave goes: its own containers (when `try_containers`), the previous place's
  // containers, then the systems of the location's neighbour row (own unblockaded systems, own fleets,
  // own blockaded systems, neutral systems, enemy systems). Refused 1 when nothing takes it; 0 when a
  // candidate check fails or the location has no neighbour row.
  int32_t FindFallbackDestination(const GameObj& object, ObjectKey location, ObjectKey previous_key,
                                  int32_t skip_parent_check, int32_t try_containers, ObjectKey* destination,
                                  CheckResult* out) const;

  // ---- travel times (all may throw) ----
  // 0 days for an object that is not mobile; else the days between the two keys' locations at the
  // object's travel-time factor.
  int32_t GetTravelDays(const GameObj& object, ObjectKey from_key, ObjectKey to_key, int32_t* days) const;
  // Days from the manager to its DeploymentKey object at the product type's pace (word 31 of a combat
  // unit's record when nonzero, else general parameter 1). 0 without the type's record.
  int32_t GetDeliveryDays(const ManuMgr& manager, TypeKey product, CheckResult* out, int32_t* days) const;
  // The game day an Enroute object arrives: its ETA plus, when it was redirected on the way, the leg from
  // its recorded destination to where it is now heading. 0 days for an object that is not Enroute.
  int32_t GetArrivalDay(const GameObj& object, CheckResult* out, int32_t* day) const;
  // The game day the manager's queue is done; 0 when the estimate objects.
  int32_t GetBuildCompletionDay(const ManuMgr& manager, CheckResult* out, int32_t* day) const;
  int32_t EstimateNewBuildDays(const ManuMgr& manager, TypeKey type, int32_t count, CheckResult* out,
                               int32_t* days) const;

  // ---- transit ----
  // Starts a journey between the locations of the two keys' objects when they differ: EnrouteActive,
  // the hyperdrive timer's delay, DestinationLocationAtDepartureKey, HyperdriveActive and ETA. 1 and no
  // change for an object that is not mobile or already in hyperdrive, or when the locations are the same
  // or unknown; 0 when a key names no object. May throw (before any change).
  int32_t BeginTransit(GameObj& object, ObjectKey from_key, ObjectKey to_key, const NotifyContext& ctx) const;
  // Moves the object under the destination; a mobile object not in hyperdrive gets EnrouteActive when the
  // locations differ (cleared when they match); a destroyed mobile one is left as it is. 0 for an
  // unknown object or destination, nothing changed.
  int32_t MoveObject(ObjectKey object_key, ObjectKey destination_key, const NotifyContext& ctx) const;
  // Starts the next leg when the object is not where it was heading; `settled` is 1 when no hyperdrive
  // journey runs afterwards. May throw (before any change).
  int32_t CheckLocationChange(GameObj& object, int32_t* settled, const NotifyContext& ctx) const;

  // ---- placement and reveal ----
  // After a move or a change of parent: a unit under a destroyed parent follows it, one its parent refuses
  // follows the parent's side, one over its carrier's capacity is destroyed as excess, and a unit arriving
  // or being delivered into another side's blockade is destroyed as excess unless it is a fleet or a ship.
  int32_t EnforcePlacementRules(GameObj& object, const NotifyContext& ctx) const;

  // ---- location lookup ----
  // The master of the object at the location of `object` (a facility, a builder): null and 1 for the null
  // location, null and 0 for a location that names nothing. It needs no manager's state, so it serves
  // callers that have none.
  static int32_t FindLocationObject(const GameObj& object, GameObj** out);

 private:
  TimerSpec disaster_timer_;
  TimerSpec resource_timer_;
  std::unique_ptr<SystemNeighbourTable> neighbour_table_;
};

// The running game's rules manager; null without one (or when the fixed object is not a RulesMgr).
RulesMgr* FindRulesMgr();

// ---- forwarding through the running game's manager ----
// Without a manager: refused 1, answer 0.
int32_t CheckBlockadeEscape(ObjectKey object_key, CheckResult* out);
int32_t CheckMoveDestination(ObjectKey object_key, ObjectKey destination_key, CheckResult* out);
// RulesMgr::MoveObject; 0 without a manager.
int32_t MoveObjectByRules(ObjectKey object_key, ObjectKey destination_key, const NotifyContext& ctx);

// ---- travel times (may throw) ----
// 0 days when both keys' locations are the same object, 1 when they differ and either is not a system,
// else ComputeTravelDays of the two systems' positions at the factor. The keys are looked up in the view
// of `view_index`; 0 when one names nothing there.
int32_t TravelDaysBetween(int32_t factor, int32_t view_index, ObjectKey from_key, ObjectKey to_key,
                          int32_t* days);

// ---- location and side lookups ----
// The object its location key names; null for the null key (or one that names nothing).
GameObj* FindLocationObject(const GameObj& object);
// The location when it is a system; else null.
System* FindLocationSystem(const GameObj& object);
// The sector whose system is the object's location: null and 1 for no location or one that is not a
// system; 0 when the system is missing or not inside a sector.
int32_t FindLocationSector(const GameObj& object, Sector** out);
// `same` is 1 when both locations are the same object, and when either location is the null key; the
// answer is 0 when a location that is not null names nothing (same stays 1).
int32_t CompareLocations(const GameObj& object, const GameObj& other, int32_t* same);
// The same for two keys; 0 when either names nothing.
int32_t CompareObjectLocations(ObjectKey first, ObjectKey second, int32_t* same);
// The Side of a side number; null and 1 for a side other than 1 and 2, 0 when side 1 or 2 has none.
int32_t FindSideObject(int32_t side, Side** out);
// The Side of the object's control side, as FindSideObject.
int32_t FindOwnSide(const GameObj& object, Side** out);
// The next registered character (types 0x30-0x3B) after this one in key order, in the same view.
GameObj* NextCharacter(const GameObj& object);

// ---- order support ----
// The places of the fleets an order names, each once: the order's objects are expanded (ExpandObjectKeys);
// a key that is not a live fleet refuses (1, 0x12); a place met a second time must be a system, else the
// answer is 0 with (1, 1). A failed expansion: (1, 1) and 0.
int32_t CollectFleetLocations(const OrderOrigin& origin, const ObjectKeyValueSet& objects, ObjectKeySet* out,
                              CheckResult* result);

// ---- change rules, run by the change events ----
// A destroyed, unlocked, childless object that is not permanent asks to go back under the root (0x372).
int32_t RequestReparentIfEmpty(GameObj& object, const NotifyContext& ctx);
// A destroyed object that is deleted when destroyed acknowledges its destruction.
int32_t AcknowledgeIfDeletable(GameObj& object, const NotifyContext& ctx);
// Idle build-queue managers (nothing left to build) whose TargetKey is this object target their own
// system instead; systems and managers in key order.
int32_t RetargetIdleManagers(const GameObj& object, const NotifyContext& ctx);
// An Existing ship or fleet still carrying its type's name is renamed "<type name> <n>", n being its
// side's next number for the type. 0 without a Side to number it.
int32_t AssignNumberedName(GameObj& object, const NotifyContext& ctx);
// Every sector's systems (Usable ones) learn whether a Usable battle station stands in the sector. A
// station whose location is not a system inside a sector makes the answer 0; the walk goes on.
int32_t RecomputeOssarakNearby(const NotifyContext& ctx);

// ---- the bodies of the two incident timers ----
// On one Existing system drawn uniformly (RollUpTo (count - 1)) in key order: a disaster incident / a
// resource drift. 1 and no draw without an Existing system. May throw (the systems' incident rules).
int32_t RunRandomDisasterIncident(RulesMgr& rules, const NotifyContext& ctx);
int32_t RunRandomResourceIncident(RulesMgr& rules, const NotifyContext& ctx);

}  // namespace qor
