// The AI player's model of the galaxy for its side: the evaluations of its systems, sectors, ships, fleets
// and persons, the pools of planners, agents and records the AI makes while it plays, the unit-class
// catalogue, the quotas and the summary the tasks read. The player's set-up builds it one step per call,
// its step refreshes it one record of work per call, and its notifications mark what changed.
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

class AiAgentBase;
class AiAgentSimple;
class AiMissionPlanner;
class AiRankedList;

// The one filter of the ranked queries over the system and sector evaluations: every required bit and none
// of the excluded ones, in the 64-bit flag word (a system's condition word low, its opportunity word high;
// a sector's flag word) and in the role word.
struct AiEvalFilter {
  uint64_t required_flags = 0;
  uint32_t required_role = 0;
  uint64_t excluded_flags = 0;
  uint32_t excluded_role = 0;

  // The same filter over a system's three words: condition, opportunity and role.
  static constexpr AiEvalFilter OfWords(uint32_t required_condition, uint32_t required_opportunity,
                                        uint32_t required_role, uint32_t excluded_condition,
                                        uint32_t excluded_opportunity, uint32_t excluded_role) {
    return AiEvalFilter{uint64_t(required_opportunity) << 32 | required_condition, required_role,
                        uint64_t(excluded_opportunity) << 32 | excluded_condition, excluded_role};
  }
  bool Passes(uint64_t flags, uint32_t role) const {
    return (flags & required_flags) == required_flags && (flags & excluded_flags) == 0 &&
           (role & required_role) == required_role && (role & excluded_role) == 0;
  }
};

class AiWorldModel {
 public:
  // The flag word. Bit 0: the game's victory mode is 1. Bit 1: the strategic situation changed (a
  // system's control, an AllFacility's parent, the victory conditions); the tasks clear it. Bits 2 and
  // 3: an own fleet with fleet flag 4 / 5 was summed. Bits 4, 5, 7, 8: a sector with role bit 2 and role
  // bit 24 / 25 / 9 / sector flag 59; bit 10 a sector with role bit 31. Bit 9: a counted character
  // record with person flags 29 and 6. Bit 24: a key class became available; bits 25-27: the shipyard,
  // training and construction research reached their highest levels. Bits 28-30: characters, sectors,
  // fleets changed since the last summary; bit 31: a summary is due.
  static constexpr uint32_t kVictoryMode = 0x1u;
  static constexpr uint32_t kStrategicChange = 0x2u;
  static constexpr uint32_t kFleetFlag4Seen = 1u << 2;
  static constexpr uint32_t kFleetFlag5Seen = 1u << 3;
  static constexpr uint32_t kSectorRole24 = 1u << 4;
  static constexpr uint32_t kSectorRole25 = 1u << 5;
  static constexpr uint32_t kSectorRole9 = 1u << 7;
  static constexpr uint32_t kSectorFlag59 = 1u << 8;
  static constexpr uint32_t kCharacterFlags29And6 = 1u << 9;
  static constexpr uint32_t kSectorRole31 = 1u << 10;
  static constexpr uint32_t kKeyClassAvailable = 1u << 24;
  static constexpr uint32_t kShipyardLineDone = 1u << 25;
  static constexpr uint32_t kTrainingLineDone = 1u << 26;
  static constexpr uint32_t kConstructionLineDone = 1u << 27;
  static constexpr uint32_t kCharactersChanged = 1u << 28;
  static constexpr uint32_t kSectorsChanged = 1u << 29;
  static constexpr uint32_t kFleetsChanged = 1u << 30;
  static constexpr uint32_t kChangedMark = 0x80000000u;
  static constexpr uint32_t kPassMarks = 0xF0000000u;

  // The summary array: 0 maintenance capacity, 1 maintenance required, 2 ten per sector, 3 and 4 the
  // victory conditions met by the own and the other side, 10-49 the sector block, 50-79 the fleet block,
  // 80-99 the character block (94 the greatest sector column 52), 100-102 and 116-117 the tasks' planner
  // and agent requests, 103-115 planners per kind, 118-119 agents per category, 120-131 the quotas.
  static constexpr int32_t kSummarySize = 132;
  static constexpr int32_t kPlannerKindCount = 13;
  static constexpr int32_t kPlannerCountBase = 103;
  static constexpr int32_t kAgentCountBase = 118;
  static constexpr int32_t kQuotaBase = 120;
  static constexpr int32_t kQuotaCount = 12;
  static constexpr int32_t kInitialQuotas[kQuotaCount] = {3, 3, 2, 1, 1, 0, 0, 3, 9, 0, 6, 12};
  static constexpr int32_t kTargetKeyCount = 6;
  // The focus bits, from the first of the rotation (128) down to 1.
  static constexpr int32_t kFirstFocus = 128;
  // The build's steps: the catalogue and the quotas, systems, sectors, ships, characters, a first refresh.
  static constexpr int32_t kLastBuildStep = 6;
  // The refresh's steps, in the order they run: characters, fleets, sectors, summary.
  enum RefreshSteps : int32_t { kSectorStep = 1, kFleetStep = 2, kCharacterStep = 4, kSummaryStep = 5 };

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
  // Bit 31: a summary is due. Every record that changes sets it.
  bool IsChanged() const { return (flags_ & kChangedMark) != 0; }
  void MarkChanged() { flags_ |= kChangedMark; }
  void MarkSummaryDue() { MarkChanged(); }

  // The summary entry; 0 outside the array, where a write changes nothing.
  int32_t GetSummary(int32_t index) const;
  void SetSummary(int32_t index, int32_t value);
  const std::array<int32_t, kSummarySize>& Summary() const { return summary_; }
  // Quota Qi (summary[120 + i]); 0 outside the twelve.
  int32_t GetQuota(int32_t index) const { return GetSummary(kQuotaBase + index); }
  // Qi one up or down (i taken as 16 bits; nothing outside the twelve), then every system evaluation is
  // marked, so that the next sector pass applies the new quota.
  void RaiseQuota(int32_t index) { MoveQuota(index, 1); }
  void LowerQuota(int32_t index) { MoveQuota(index, -1); }

  // The focus the tasks take turns by: one of 128, 64, ... 1. Pending bits are served first, each once.
  int32_t GetCurrentFocus() const { return current_focus_; }
  int32_t GetNextFocus() const { return next_focus_; }
  int32_t GetPendingFocus() const { return pending_focus_; }
  void AddPendingFocus(int32_t bits) { pending_focus_ |= bits & 0xFF; }
  // A task at its build turn withdraws its request; it asks again when it still has means to spend.
  void ClearPendingFocus(int32_t bits) { pending_focus_ &= ~bits; }
  void RotateFocus();

  // The six keys the tasks leave for each other; the null key outside them.
  ObjectKey GetTargetKey(int32_t index) const;
  void SetTargetKey(int32_t index, ObjectKey key);

  // The record sets, pools and catalogue.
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
  const AiCharacterRecordSet& CharacterRecords() const { return character_records_; }
  const AiSystemEvalSet& SystemEvals() const { return system_evals_; }
  const AiSectorEvalSet& SectorEvals() const { return sector_evals_; }
  const AiShipRecordSet& ShipRecords() const { return ship_records_; }
  const AiFleetEvalSet& FleetEvals() const { return fleet_evals_; }
  const AiUnitClassCatalogue& Catalogue() const { return catalogue_; }
  AiSystemEval* FindSystemEval(ObjectKey key) const { return system_evals_.FindEval(key); }
  AiSectorEval* FindSectorEval(ObjectKey key) const { return sector_evals_.FindEval(key); }
  AiShipRecord* FindShipRecord(ObjectKey key) const { return ship_records_.FindRecord(key); }
  AiFleetEval* FindFleetEval(ObjectKey key) const { return fleet_evals_.FindRecord(key); }
  AiSystemRecord* FindSystemRecord(int32_t id) const;
  // A fleet evaluation is about to go for want of ships: the system evaluation at its location is marked.
  void NoteFleetEmptied(ObjectKey fleet);
  // The refresh's cursors: the next fleet and character record to examine, the next sector (null when
  // unset).
  ObjectKey GetFleetCursor() const { return fleet_cursor_; }
  ObjectKey GetCharacterCursor() const { return character_cursor_; }
  ObjectKey GetSectorCursor() const { return sector_cursor_; }

  // Ranked queries, each a new numbered list for the caller. The sector evaluations passing the filter,
  // by their column, at random (0..19), by their claim value (the posture assignment id; a sector without
  // one counts as 100) and by their staleness.
  std::unique_ptr<AiRankedList> RankSectors(const AiEvalFilter& filter, int32_t column, int32_t order) const;
  std::unique_ptr<AiRankedList> RankSectorsAtRandom(const AiEvalFilter& filter, int32_t order) const;
  std::unique_ptr<AiRankedList> RankSectorsByClaimValue(const AiEvalFilter& filter, int32_t order) const;
  std::unique_ptr<AiRankedList> RankSectorsByAge(const AiEvalFilter& filter, int32_t order) const;
  // The same, by the squared map distance from the sector that holds the object (a sector key is its
  // own); null when no evaluated sector holds it.
  std::unique_ptr<AiRankedList> RankSectorsByDistance(ObjectKey object, const AiEvalFilter& filter,
                                                      int32_t order) const;
  // The systems a sector's evaluation lists that pass the filter, by their column or at random (0..9); null
  // for a sector without an evaluation.
  std::unique_ptr<AiRankedList> RankSectorSystems(ObjectKey sector, const AiEvalFilter& filter, int32_t column,
                                                  int32_t order) const;
  std::unique_ptr<AiRankedList> RankSectorSystemsAtRandom(ObjectKey sector, const AiEvalFilter& filter,
                                                          int32_t order) const;
  // The same by the days since the last report there (0 for the side's own systems), and by the squared
  // map distance from the system that holds the object (null when no system holds it). Null for a sector
  // without an evaluation.
  std::unique_ptr<AiRankedList> RankSectorSystemsByAge(ObjectKey sector, const AiEvalFilter& filter,
                                                       int32_t order) const;
  std::unique_ptr<AiRankedList> RankSectorSystemsByDistance(ObjectKey sector, ObjectKey object,
                                                            const AiEvalFilter& filter, int32_t order) const;
  // Of the other sectors' evaluations, in key order, the nearest to the sector (by squared map distance
  // below 2,000,000,000; a strictly nearer one replaces) that has a system passing the filter: one of those
  // at random, each nearer sector drawing its own. Null when none, or when the sector has no evaluation.
  ObjectKey NearestSectorSystem(ObjectKey sector, const AiEvalFilter& filter) const;
  // The sector evaluations whose flag word lacks the bits.
  int32_t CountSectorsWithout(uint64_t bits) const;

  // The fleet queries pass a fleet evaluation when its flag word f holds ((required XOR excluded) AND f)
  // = required, and measure a distance from the fleet's system (GetSystemPosition; a fleet outside any
  // evaluated system stands at 0, 0).
  // The fleets that pass, by a fleet counter (null for a counter outside the records); the same of the
  // fleets the system record owns, by a counter or by the squared map distance from the system that holds
  // the object (null when none holds it).
  std::unique_ptr<AiRankedList> RankFleets(uint32_t required, uint32_t excluded, int32_t counter,
                                           int32_t order) const;
  std::unique_ptr<AiRankedList> RankRecordFleets(int32_t record_id, uint32_t required, uint32_t excluded,
                                                 int32_t counter, int32_t order) const;
  std::unique_ptr<AiRankedList> RankRecordFleetsByDistance(ObjectKey object, int32_t record_id, uint32_t required,
                                                           uint32_t excluded, int32_t order) const;
  // The fleets that pass, by the squared map distance from the sector that holds the object, or from the
  // system that holds it (null when none holds it); of those whose group value is above the threshold, by
  // the group value.
  std::unique_ptr<AiRankedList> RankFleetsByDistance(ObjectKey object, uint32_t required, uint32_t excluded,
                                                     int32_t order) const;
  std::unique_ptr<AiRankedList> RankFleetsByDistanceFromSystem(ObjectKey object, uint32_t required,
                                                               uint32_t excluded, int32_t order) const;
  std::unique_ptr<AiRankedList> RankFleetsAbove(int32_t threshold, uint32_t required, uint32_t excluded,
                                                int32_t order) const;
  // The fleet's ship records by a ship counter; null when the fleet has no evaluation.
  std::unique_ptr<AiRankedList> RankFleetShips(ObjectKey fleet, uint32_t required, uint32_t excluded,
                                               int32_t counter, int32_t order) const;
  // The character records passing the flag words, by a rating within bounds (the set's RankByRating).
  std::unique_ptr<AiRankedList> RankCharacters(uint32_t required_low, uint32_t required_high, uint32_t excluded_low,
                                               uint32_t excluded_high, int32_t rating, int32_t minimum,
                                               int32_t maximum, int32_t order) const;
  // The classes the side may build of the research family (40 shipyard, 41 training, 42 construction)
  // holding the class filter's bits, by the selected class value: the best one (its type key written to
  // the product, 0 when none) and its maintenance cost (0 when none), or all of them ranked.
  int32_t PickBuildableClass(ObjectKey* product, int32_t family, uint32_t class_filter, uint32_t value_selector,
                             int32_t order) const;
  std::unique_ptr<AiRankedList> RankBuildableClasses(int32_t family, uint32_t class_filter, uint32_t value_selector,
                                                     int32_t order) const;
  // The system evaluation of the system that holds the object in the side's view (parents climbed); null
  // when none.
  AiSystemEval* HoldingSystemEval(ObjectKey object) const;
  // The sector evaluation of the sector that holds the object (a sector key is its own); null when none.
  AiSectorEval* HoldingSectorEval(ObjectKey object) const;
  // The packed map position (x low 16 bits, y high 16 bits) of the system that holds the object; 0 when
  // the object is not inside an evaluated system.
  int32_t GetSystemPosition(ObjectKey object) const;
  // The roles at the place (a system or a ship) whose character records mark an enemy person that can be
  // taken (person flags 0x20000000 and 0x4 set, 0x20 clear) with some of the bits, added by key.
  void CollectEnemyCharacters(ObjectKey place, uint32_t bits, ObjectKeySet* out) const;

  // Moves the planner or agent into its retired pool and marks a summary due; nothing for an unknown id.
  // The retired member stays valid until the next summary deletes it.
  void RetirePlanner(int32_t id);
  void RetireAgent(int32_t id);
  // The planners per kind (summary[103 + kind]) and simple agents per counter index (summary[118 + index]); a
  // kind outside 0..12 or a null member changes nothing.
  int32_t GetPlannerCounter(int32_t kind) const;
  void AddToPlannerCounter(int32_t kind, int32_t delta);
  void CountPlannerAdded(const AiMissionPlanner* planner);
  void CountPlannerRemoved(const AiMissionPlanner* planner);
  void CountAgentAdded(const AiAgentSimple* agent);

  // One build step per call (catalogue and quotas, systems, sectors, ships, characters, then a first
  // refresh); 1 once the model is complete. The step is saved, so a build may span a save.
  int32_t Build();
  // One refresh step per call (characters, fleets, sectors, summary), each recomputing only changed
  // records and stopping after the first that did work; 1 at the end of each cycle, after the summary.
  int32_t Refresh();
  int32_t GetBuildStep() const { return build_step_; }
  int32_t GetRefreshStep() const { return refresh_step_; }

  // The kinds of the tasks attached to the model, in the order they attached: the tasks the model's
  // requests go to. Not saved: a loaded task set attaches its tasks again.
  void NoteTaskAttached(int32_t kind) { attached_task_kinds_.push_back(kind); }
  const std::vector<int32_t>& AttachedTaskKinds() const { return attached_task_kinds_; }

  // What the player's notifications tell the model. Maintenance capacity (0x600) and requirement (0x120)
  // go to summary[0] and [1] with a summary due.
  void SetMaintenanceCapacity(int32_t capacity);
  void SetMaintenanceRequired(int32_t required);
  int32_t GetMaintenanceCapacity() const { return summary_[0]; }
  int32_t GetMaintenanceRequired() const { return summary_[1]; }
  // The victory-condition word (0x128): bits 0x1, 0x10, 0x20 are the Empire's conditions, 0x100 or
  // 0x200 (counted once), 0x1000 and 0x2000 the Alliance's; summary[3] counts the own side's, [4] the
  // other's, each only when one of its bits is set. Sets the strategic-change mark.
  void NoteVictoryConditions(uint32_t conditions);
  int32_t GetOwnVictoryCount() const { return summary_[3]; }
  int32_t GetEnemyVictoryCount() const { return summary_[4]; }
  // Marks the record of the object, or of its nearest ancestor that has one.
  void NoteObjectChanged(ObjectKey key);
  // The destroyed object's own record goes (a ship's, a person's, a mission's planner hears), or the
  // nearest ancestor's is marked (0x302).
  void NoteObjectDestroyed(ObjectKey key);
  // The fleet or system that holds the object was seen today.
  void NoteObjectSeen(ObjectKey key);
  // The object was lost to sabotage (0x305): the fleet or system that held it is seen today, climbing from
  // the object while the side still sees it, else from its last location.
  void NoteObjectLost(ObjectKey key, ObjectKey location);
  // The object moved from the first parent to the second (0x300): its own record is told, then both
  // parents are marked.
  void NoteParentChange(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent);
  // A system's control changed (0x100): the strategic-change mark.
  void NoteControlChange(ObjectKey key);
  // A capital ship was renamed (0x500): its record takes the renamed mark and is marked.
  void NoteShipRenamed(ObjectKey ship);
  // The person's record and the record of the place it names as its location are marked.
  void NoteCharacterChanged(ObjectKey character);
  // An espionage mission reported on the system (0x370): its report day is today, it and its sector are
  // marked.
  void NoteSystemReport(ObjectKey system);
  // A mission's task status or completion (0x1f0, 0x1f1), for the planner that ordered it.
  void NoteMissionTaskStatus(ObjectKey mission, int32_t value);
  void NoteMissionCompletion(ObjectKey mission, int32_t value);
  // The newly reached research level of a facility family.
  void NoteShipyardResearch(int32_t level);
  void NoteTrainingResearch(int32_t level);
  void NoteConstructionResearch(int32_t level);

  // Side, build step, refresh step, flags, current, next and pending focus; the six target keys; the
  // catalogue's levels; the system, sector, ship and fleet sets; the fleet cursor, the character set, the
  // character cursor; the planner, agent, system-record and task-record pools; the summary; the sector
  // cursor (0, or its type byte and its key). Loading stops at the first failure with the fail bit set,
  // refuses a side or focus out of range, and answers 1 when everything was read.
  int32_t Load(io::istream& in);
  int32_t Save(io::ostream& out) const;

 private:
  void MoveQuota(int32_t index, int32_t delta);
  // The refresh's last step: the blocks whose records changed summed again.
  int32_t RefreshSummary();
  void SumSectors();
  void SumFleets();
  void SumCharacters();
  // The model's marking walk up the object's parents; `destroyed` for the destroyed object's walk.
  void ClimbChanged(ObjectKey key, bool destroyed);

  int32_t side_ = 0;
  uint32_t flags_ = 0;
  int32_t pending_focus_ = 0;
  int32_t current_focus_ = kFirstFocus;
  int32_t next_focus_ = kFirstFocus / 2;
  std::array<ObjectKey, kTargetKeyCount> target_keys_{};
  std::vector<int32_t> attached_task_kinds_;
  AiUnitClassCatalogue catalogue_;
  AiSystemEvalSet system_evals_;
  AiSectorEvalSet sector_evals_;
  AiShipRecordSet ship_records_;
  AiFleetEvalSet fleet_evals_;
  AiCharacterRecordSet character_records_;
  AiPlannerPool planners_;
  AiPlannerPool retired_planners_;
  AiSystemRecordPool system_records_;
  AiAgentPool agents_;
  AiAgentPool retired_agents_;
  AiTaskRecordPool task_records_;
  ObjectKey fleet_cursor_;
  ObjectKey character_cursor_;
  // Not owned: the sector under the refresh's cursor is looked up by key, so a sector that goes leaves
  // no dangling cursor.
  ObjectKey sector_cursor_;
  int32_t build_step_ = 0;
  int32_t refresh_step_ = 0;
  std::array<int32_t, kSummarySize> summary_{};
};

}  // namespace qor
