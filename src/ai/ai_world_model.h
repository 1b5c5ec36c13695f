// The AI player's model of the galaxy for its side: what the player's set-up builds, its step refreshes
// and its notifications keep current. Today the model holds its own words, its record sets, pools and
// unit-class catalogue, but its build and refresh do not walk them yet: each finishes after a fixed number
// of calls, and its saved form holds only its own words.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ai/ai_character_record.h"
#include "ai/ai_evaluation_set.h"
#include "ai/ai_pools.h"
#include "ai/ai_unit_class_catalogue.h"
#include "core/base/object_key.h"

namespace qor {

namespace io {
class istream;
class ostream;
}  // namespace io

class AiRankedList;

// The filter of the ranked queries over the system and sector evaluations: every required bit and none of
// the excluded ones, in the 64-bit flag word (a system's condition word low, its opportunity word high; a
// sector's flag word) and in the class mask.
struct AiEvalFilter {
  uint64_t required_flags = 0;
  uint64_t excluded_flags = 0;
  uint32_t required_class = 0;
  uint32_t excluded_class = 0;
  bool Passes(uint64_t flags, uint32_t class_mask) const {
    return (flags & required_flags) == required_flags && (flags & excluded_flags) == 0 &&
           (class_mask & required_class) == required_class && (class_mask & excluded_class) == 0;
  }
};

// The filter of the ranked queries over a sector's systems by their three words: every required bit and
// none of the excluded ones in each of the condition, opportunity and control words.
struct AiSystemMasks {
  uint32_t required_condition = 0;
  uint32_t required_opportunity = 0;
  uint32_t required_control = 0;
  uint32_t excluded_condition = 0;
  uint32_t excluded_opportunity = 0;
  uint32_t excluded_control = 0;
  bool Passes(const AiSystemEval& system) const;
};

// What the side's strategy asks of the planner and agent tasks: a member to release and one to create
// (0: nothing asked). Set by hand until the strategy that fills them is in place.
struct AiPoolRequests {
  int32_t planner_to_release = 0;
  int32_t planner_type = 0;
  int32_t planner_variant = 0;
  int32_t agent_to_release = 0;
  int32_t agent_kind = 0;
};

class AiWorldModel {
 public:
  // Flag word: bit 31 the changed mark (a notification touched the model; the refresh pass clears it
  // with bits 28-30), bit 1 the strategic-change mark (victory conditions, a system's control kind).
  static constexpr uint32_t kChangedMark = 0x80000000u;
  static constexpr uint32_t kPassMarks = 0xF0000000u;
  static constexpr uint32_t kStrategicChange = 0x2u;
  // Calls a build and a refresh pass take while the model holds no records: one per build step, one per
  // record set walked.
  static constexpr int32_t kBuildCalls = 6;
  static constexpr int32_t kRefreshCalls = 5;

  // Bit 0: the victory mode that keeps the story persons in play. Bits 25, 26, 27: the shipyard,
  // training-facility and construction-yard research lines are completed.
  static constexpr uint32_t kVictoryMode = 0x1u;
  static constexpr uint32_t kShipyardLineDone = 1u << 25;
  static constexpr uint32_t kTrainingLineDone = 1u << 26;
  static constexpr uint32_t kConstructionLineDone = 1u << 27;
  // The per-kind counters of free planners.
  static constexpr int32_t kPlannerKindCount = 13;

  AiWorldModel();
  ~AiWorldModel();
  AiWorldModel(const AiWorldModel&) = delete;
  AiWorldModel& operator=(const AiWorldModel&) = delete;

  // Stores the side in the model and in every set and saved pool it owns (the retired pools keep 0).
  void SetSide(int32_t side);
  int32_t GetSide() const { return side_; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlagBits(uint32_t bits) { flags_ |= bits; }
  void ClearFlagBits(uint32_t bits) { flags_ &= ~bits; }
  bool IsChanged() const { return (flags_ & kChangedMark) != 0; }
  // Quota Qi (0-11) that the system evaluations read: defence targets, minimum garrisons, fighter reserves;
  // 0 outside them.
  int32_t GetQuota(int32_t index) const;
  void MarkChanged() { flags_ |= kChangedMark; }

  // The record sets, pools and catalogue.
  AiPoolRequests& PoolRequests() { return pool_requests_; }
  AiCharacterRecordSet& CharacterRecords() { return character_records_; }
  AiSystemEvalSet& SystemEvals() { return system_evals_; }
  AiSectorEvalSet& SectorEvals() { return sector_evals_; }
  AiPlannerPool& Planners() { return planners_; }
  AiPlannerPool& RetiredPlanners() { return retired_planners_; }
  AiSystemRecordPool& SystemRecords() { return system_records_; }
  AiAgentPool& Agents() { return agents_; }
  AiAgentPool& RetiredAgents() { return retired_agents_; }
  AiTaskRecordPool& TaskRecords() { return task_records_; }
  AiUnitClassCatalogue& Catalogue() { return catalogue_; }
  AiShipRecordSet& ShipRecords() { return ship_records_; }
  AiFleetEvalSet& FleetEvals() { return fleet_evals_; }
  const AiSystemEvalSet& SystemEvals() const { return system_evals_; }
  const AiSectorEvalSet& SectorEvals() const { return sector_evals_; }
  const AiShipRecordSet& ShipRecords() const { return ship_records_; }
  const AiFleetEvalSet& FleetEvals() const { return fleet_evals_; }
  AiSystemEval* FindSystemEval(ObjectKey key) const { return system_evals_.FindEval(key); }
  AiSectorEval* FindSectorEval(ObjectKey key) const { return sector_evals_.FindEval(key); }
  AiShipRecord* FindShipRecord(ObjectKey key) const { return ship_records_.FindRecord(key); }
  AiFleetEval* FindFleetEval(ObjectKey key) const { return fleet_evals_.FindRecord(key); }
  AiSystemRecord* FindSystemRecord(int32_t id) const;
  // A fleet evaluation is about to go for want of ships: the system evaluation at its location is marked.
  void NoteFleetEmptied(ObjectKey fleet);

  // Ranked queries, each a new numbered list for the caller. The sector evaluations passing the filter,
  // by their column or at random (0..19); the systems a sector's evaluation lists, by their column or at
  // random (0..9), null for a sector without an evaluation.
  std::unique_ptr<AiRankedList> RankSectors(const AiEvalFilter& filter, int32_t column, int32_t order) const;
  std::unique_ptr<AiRankedList> RankSectorsAtRandom(const AiEvalFilter& filter, int32_t order) const;
  // The same, by the squared map distance (of their first systems) from the sector that holds the object;
  // sectors without a system are left out. Null when no evaluated system holds the object or its sector
  // lists no system.
  std::unique_ptr<AiRankedList> RankSectorsByDistance(ObjectKey object, const AiEvalFilter& filter,
                                                      int32_t order) const;
  std::unique_ptr<AiRankedList> RankNeighbourSectors(ObjectKey sector, const AiEvalFilter& filter, int32_t column,
                                                     int32_t order) const;
  std::unique_ptr<AiRankedList> RankSectorSystemsAtRandom(ObjectKey sector, const AiEvalFilter& filter,
                                                          int32_t order) const;
  // The same over the three words of the systems: by a column, at random (0..9), by the days since the
  // last mission there (0 for the side's own systems), by the squared map distance from the system that
  // holds the object (null when no system holds it). Null for a sector without an evaluation.
  std::unique_ptr<AiRankedList> RankNeighbourSectors(ObjectKey sector, const AiSystemMasks& masks, int32_t column,
                                                     int32_t order) const;
  std::unique_ptr<AiRankedList> RankSectorSystemsAtRandom(ObjectKey sector, const AiSystemMasks& masks,
                                                          int32_t order) const;
  std::unique_ptr<AiRankedList> RankSectorSystemsByAge(ObjectKey sector, const AiSystemMasks& masks,
                                                       int32_t order) const;
  std::unique_ptr<AiRankedList> RankSectorSystemsByDistance(ObjectKey sector, ObjectKey object,
                                                            const AiSystemMasks& masks, int32_t order) const;
  // Of the other sectors' evaluations, in key order, the nearest (by the squared map distance of their
  // first systems; a strictly nearer one replaces) that has a system passing the masks: one of those at
  // random. Null when none.
  ObjectKey NearestSectorSystem(ObjectKey sector, const AiSystemMasks& masks) const;
  // The fleet evaluations the system record owns whose flags hold every required bit and none of the
  // excluded ones, by a fleet counter, or by the squared map distance from the system that holds the
  // object (null when none holds it).
  // Every fleet evaluation whose flags hold every required bit and none of the excluded ones, by a fleet
  // counter; null for a counter outside the records.
  std::unique_ptr<AiRankedList> RankFleets(uint32_t required, uint32_t excluded, int32_t counter,
                                           int32_t order) const;
  // The sector evaluations whose flag word lacks the bits.
  int32_t CountSectorsWithout(uint64_t bits) const;
  std::unique_ptr<AiRankedList> RankRecordFleets(int32_t record_id, uint32_t required, uint32_t excluded,
                                                 int32_t counter, int32_t order) const;
  std::unique_ptr<AiRankedList> RankRecordFleetsByDistance(ObjectKey object, int32_t record_id, uint32_t required,
                                                           uint32_t excluded, int32_t order) const;
  // The fleet's ship records by a ship counter; null when the fleet has no evaluation.
  std::unique_ptr<AiRankedList> RankFleetShips(ObjectKey fleet, uint32_t required, uint32_t excluded,
                                               int32_t counter, int32_t order) const;
  // The system evaluation of the system that holds the object in the side's view (parents climbed); null
  // when none.
  AiSystemEval* HoldingSystemEval(ObjectKey object) const;
  // The roles at the place (a system or a ship) whose character records mark an enemy person that can be
  // taken (person flags 0x20000000 and 0x4 set, 0x20 clear) with some of the bits, added by key.
  void CollectEnemyCharacters(ObjectKey place, uint32_t bits, ObjectKeySet* out) const;

  // Moves the planner or agent into its retired pool and marks the model changed; nothing for an
  // unknown id.
  void RetirePlanner(int32_t id);
  void RetireAgent(int32_t id);
  // The free planners' per-kind counters; an index outside 0..12 reads 0 and changes nothing.
  int32_t GetPlannerCounter(int32_t index) const;
  void AddToPlannerCounter(int32_t index, int32_t delta);

  // One step of the build; 1 only when the build is complete (the next call starts a new build).
  int32_t BuildStep();
  // One step of the refresh; 1 once per completed pass, after its summary step has cleared the pass
  // marks, else 0.
  int32_t RefreshStep();
  // How many calls a build and a pass take (at least 1 each).
  void SetStepCalls(int32_t build_calls, int32_t refresh_calls);
  int32_t GetBuildStep() const { return build_step_; }
  int32_t GetRefreshStep() const { return refresh_step_; }

  // The kinds of the tasks attached to the model, in the order they attached: the tasks the model's
  // requests go to. Not saved: a loaded task set attaches its tasks again.
  void NoteTaskAttached(int32_t kind) { attached_task_kinds_.push_back(kind); }
  const std::vector<int32_t>& AttachedTaskKinds() const { return attached_task_kinds_; }

  // What the player's notifications tell the model.
  void SetMaintenanceCapacity(int32_t capacity);
  void SetMaintenanceRequired(int32_t required);
  int32_t GetMaintenanceCapacity() const { return maintenance_capacity_; }
  int32_t GetMaintenanceRequired() const { return maintenance_required_; }
  // Counts the conditions each side has met: bits 0x1, 0x10, 0x20 are side 1's; 0x100 or 0x200 (as one),
  // 0x1000 and 0x2000 side 2's.
  void NoteVictoryConditions(uint32_t conditions);
  int32_t GetOwnVictoryCount() const { return own_victory_count_; }
  int32_t GetEnemyVictoryCount() const { return enemy_victory_count_; }
  void NoteObjectChanged(ObjectKey key);
  void NoteObjectDestroyed(ObjectKey key);
  void NoteObjectLost(ObjectKey key);
  void NoteParentChanged(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent);
  // A system's control kind changed: the strategic-change mark.
  void NoteControlKindChanged(ObjectKey key);
  void NoteCommandKindChanged(ObjectKey character);
  void NoteEspionageTarget(ObjectKey system);
  void NoteShipRenamed(ObjectKey ship);
  void NoteMissionTaskStatus(ObjectKey mission, int32_t value);
  void NoteMissionCompletion(ObjectKey mission, int32_t value);
  void NoteShipyardResearch(int32_t level);
  void NoteTrainingResearch(int32_t level);
  void NoteConstructionYardResearch(int32_t level);

  // Side, flag word, build step, refresh step, the two step lengths, maintenance capacity and requirement,
  // and the two victory counts. A failed read leaves the fail bit set; answers 1 when
  // everything was read and is in range.
  int32_t Load(io::istream& in);
  int32_t Save(io::ostream& out) const;

 private:
  int32_t side_ = 0;
  uint32_t flags_ = 0;
  AiPoolRequests pool_requests_;
  int32_t build_step_ = 0;
  int32_t refresh_step_ = 0;
  int32_t build_calls_ = kBuildCalls;
  int32_t refresh_calls_ = kRefreshCalls;
  int32_t maintenance_capacity_ = 0;
  int32_t maintenance_required_ = 0;
  int32_t own_victory_count_ = 0;
  int32_t enemy_victory_count_ = 0;
  std::vector<int32_t> attached_task_kinds_;
  std::array<int32_t, kPlannerKindCount> planner_counters_{};
  AiCharacterRecordSet character_records_;
  AiSystemEvalSet system_evals_;
  AiSectorEvalSet sector_evals_;
  AiShipRecordSet ship_records_;
  AiFleetEvalSet fleet_evals_;
  AiPlannerPool planners_;
  AiPlannerPool retired_planners_;
  AiSystemRecordPool system_records_;
  AiAgentPool agents_;
  AiAgentPool retired_agents_;
  AiTaskRecordPool task_records_;
  AiUnitClassCatalogue catalogue_;
};

}  // namespace qor
