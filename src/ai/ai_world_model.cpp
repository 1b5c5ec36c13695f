// The AI world model's build, refresh cycle, summary, notification notes, bookkeeping and saved form.
#include "ai/ai_world_model.h"

#include <algorithm>

#include "ai/ai_agent.h"
#include "ai/ai_character_agents.h"
#include "ai/ai_mission_planner.h"
#include "ai/ai_ranked_list.h"
#include "ai/ai_system_record.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_root.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "sim/game_manager.h"
#include "world/side.h"

namespace qor {

namespace {

constexpr TypeCodeRange kShips{0x14, 0x1C};
constexpr TypeCodeRange kAllFacilities{0x20, 0x22};

// Widening to 64 bits lets the same test serve 32-bit role words and the 64-bit sector flag word,
// such as bit 59. The bit number must lie in 0 to 63. NoteVictoryConditions adds the results up as
// 0 or 1.
bool Bit(uint64_t word, int bit) { return ((word >> bit) & 1u) != 0; }

// The type records whose research makes a key class available: the Alliance's and the Empire's ship, and
// the construction yard's facility.
constexpr uint32_t kAllianceKeyShip = 0x1400004Au;
constexpr uint32_t kEmpireKeyShip = 0x14000082u;
constexpr uint32_t kKeyFacility = 0x25000004u;

// A focus value the rotation can hold: a single bit of 0..7.
bool IsFocusBit(int32_t focus) { return focus > 0 && focus <= AiWorldModel::kFirstFocus && (focus & (focus - 1)) == 0; }

// Moves one bit down and wraps from 1 to the first focus, so 8 gives 4 and 1 starts the circle
// again. A value holding a single bit in range keeps exactly one bit; Load checks this before it
// accepts a saved focus.
int32_t FocusAfter(int32_t focus) { return focus == 1 ? AiWorldModel::kFirstFocus : focus >> 1; }

// Sums wrap: the summary may hold any values a save gave it.
int32_t Plus(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The record to examine first in a cursor walk: the one under the cursor, else the first.
ObjectKeySet::Items::const_iterator WalkStart(const ObjectKeySet::Items& items, ObjectKey cursor) {
  // A cursor naming a record that has since left the set restarts the walk at the first record.
  // Nothing is lost by that, since records with no work to do are simply passed over again.
  if (cursor.IsValid()) {
    auto at = items.find(cursor);
    if (at != items.end()) return at;
  }
  return items.begin();
}

// One call of a record phase: from the cursor's record on, in key order, each record recomputed until one
// reports work done; the cursor then names the record after it (`skip` more records passed over) and the
// phase's marks join the flags. True when the walk ran past the last record (the cursor is then null).
// The next record is found again by key after each call, which may have changed the set.
template <class Record, class Recompute>
bool StepPhase(const ObjectKeySet& set, ObjectKey* cursor, int32_t skip, uint32_t marks, uint32_t* flags,
               Recompute recompute) {
  const auto& items = set.GetItems();
  // A call may pass many idle records but stops at the first one that did work, which limits the
  // cost of each cycle. An empty set finishes the phase at once.
  for (auto at = WalkStart(items, *cursor); at != items.end();) {
    // The key is copied before the call because the recompute may remove this very record, after
    // which neither the iterator nor the record could be used.
    const ObjectKey key = at->first;
    const int32_t worked = recompute(static_cast<Record&>(*at->second));
    at = items.upper_bound(key);
    // Only a return of exactly 1 counts as work; any other value moves on to the next record
    // within the same call.
    if (worked != 1) continue;
    *flags |= AiWorldModel::kChangedMark | marks;
    // With a skip of 1 and changed records A, B, C and D, one call recomputes A and leaves the
    // cursor on C. The next recomputes C, passes D and ends the phase, so B and D wait for the
    // following pass.
    for (int32_t i = 0; i < skip && at != items.end(); ++i) at = items.upper_bound(at->first);
    *cursor = at != items.end() ? at->first : ObjectKey::Null();
    // Work on the last record also ends the phase, so the caller moves to its next step without an
    // extra empty call.
    return at == items.end();
  }
  cursor->SetNull();
  return true;
}

// The index is not range-checked here; the callers pass constants that lie inside the summary.
void AddTo(std::array<int32_t, AiWorldModel::kSummarySize>& summary, int32_t index, int32_t value) {
  summary[size_t(index)] = Plus(summary[size_t(index)], value);
}

}  // namespace

// Hands the pools and record sets the model, the catalogue and one another's addresses, so they
// can work together before any step runs. The retired pools are attached like the live ones
// because they take over the same nodes. The side passed here is only the initial one; SetSide
// gives the real one later.
AiWorldModel::AiWorldModel() {
  character_records_.SetModel(this);
  planners_.Attach(this, &character_records_);
  retired_planners_.Attach(this, &character_records_);
  agents_.Attach(this, &character_records_);
  retired_agents_.Attach(this, &character_records_);
  system_records_.Attach(this);
  task_records_.Attach(this);
  system_evals_.SetCatalogue(&catalogue_);
  ship_records_.Wire(side_, &fleet_evals_, &catalogue_, this);
  fleet_evals_.Wire(side_, this, &ship_records_);
}

AiWorldModel::~AiWorldModel() = default;

// Passes the side on to the parts that keep their own copy, so changing side_ alone would leave
// them working for the old side. Load calls this twice, before and after reading those parts.
void AiWorldModel::SetSide(int32_t side) {
  side_ = side;
  character_records_.SetSide(side);
  system_evals_.SetSide(side);
  sector_evals_.SetSide(side);
  ship_records_.SetSide(side);
  fleet_evals_.SetSide(side);
  planners_.SetSide(side);
  system_records_.SetSide(side);
  agents_.SetSide(side);
  task_records_.SetSide(side);
}

// ---------------------------------------------------------------------------------------------
// Summary words, quotas, focus, target keys

int32_t AiWorldModel::GetSummary(int32_t index) const {
  // An index outside the summary reads as 0, and SetSummary ignores one, so callers need no check
  // of their own.
  return index >= 0 && index < kSummarySize ? summary_[size_t(index)] : 0;
}

void AiWorldModel::SetSummary(int32_t index, int32_t value) {
  if (index >= 0 && index < kSummarySize) summary_[size_t(index)] = value;
}

void AiWorldModel::MoveQuota(int32_t index, int32_t delta) {
  // The index is cut to 16 bits before the range test, so 0x10001 addresses quota 1 while 0xFFFF
  // becomes -1 and is ignored.
  const int32_t i = int16_t(index);
  if (i < 0 || i >= kQuotaCount) return;
  SetSummary(kQuotaBase + i, Plus(GetQuota(i), delta));
  // A valid index marks the system evaluations even when delta is 0; an index out of range returns
  // before this.
  system_evals_.MarkAllChanged();
}

void AiWorldModel::RotateFocus() {
  // Requested focuses go ahead of the regular rotation. With current 8 and pending 0x22, the loop
  // steps 8, 4, 2, stops on 2 and leaves 0x20 pending for a later call. The loop ends because a
  // single-bit focus passes through all eight positions.
  if ((pending_focus_ & 0xFF) != 0) {
    while ((current_focus_ & pending_focus_) == 0) current_focus_ = FocusAfter(current_focus_);
    pending_focus_ &= ~current_focus_;
    return;
  }
  // The regular rotation has its own place in next_focus_, which the pending branch leaves alone,
  // so it resumes where it was once the requests are served.
  current_focus_ = next_focus_;
  next_focus_ = FocusAfter(next_focus_);
}

ObjectKey AiWorldModel::GetTargetKey(int32_t index) const {
  return index >= 0 && index < kTargetKeyCount ? target_keys_[size_t(index)] : ObjectKey::Null();
}

void AiWorldModel::SetTargetKey(int32_t index, ObjectKey key) {
  if (index >= 0 && index < kTargetKeyCount) target_keys_[size_t(index)] = key;
}

// ---------------------------------------------------------------------------------------------
// Pools

void AiWorldModel::RetirePlanner(int32_t id) {
  // The planner leaves the live pool but is handed to the retired one instead of being destroyed
  // here. RefreshSummary empties that pool at the end of a pass that carries the change mark. An
  // unknown id changes nothing.
  std::unique_ptr<IdNode> planner = planners_.Detach(id);
  if (!planner) return;
  MarkChanged();
  retired_planners_.Insert(std::move(planner));
}

// Works as RetirePlanner does: ownership moves from the live pool to the retired one, and an id
// not found leaves the model unmarked.
void AiWorldModel::RetireAgent(int32_t id) {
  std::unique_ptr<IdNode> agent = agents_.Detach(id);
  if (!agent) return;
  MarkChanged();
  retired_agents_.Insert(std::move(agent));
}

int32_t AiWorldModel::GetPlannerCounter(int32_t kind) const {
  return kind >= 0 && kind < kPlannerKindCount ? summary_[size_t(kPlannerCountBase + kind)] : 0;
}

// The counters live inside the summary from kPlannerCountBase on, so they are saved and loaded
// with it. Kinds out of range are ignored, and the sum wraps instead of overflowing.
void AiWorldModel::AddToPlannerCounter(int32_t kind, int32_t delta) {
  if (kind < 0 || kind >= kPlannerKindCount) return;
  int32_t& count = summary_[size_t(kPlannerCountBase + kind)];
  count = Plus(count, delta);
}

void AiWorldModel::CountPlannerAdded(const AiMissionPlanner* planner) {
  if (planner != nullptr) AddToPlannerCounter(int16_t(planner->KindIndex()), 1);
}

void AiWorldModel::CountPlannerRemoved(const AiMissionPlanner* planner) {
  if (planner != nullptr) AddToPlannerCounter(int16_t(planner->KindIndex()), -1);
}

void AiWorldModel::CountAgentAdded(const AiAgentSimple* agent) {
  if (agent == nullptr) return;
  const int32_t category = agent->CounterIndex();
  // Only categories 0 and 1 have a counter word; agents of other categories are left uncounted.
  if (category == 0 || category == 1) {
    int32_t& count = summary_[size_t(kAgentCountBase + category)];
    count = Plus(count, 1);
  }
}

AiSystemRecord* AiWorldModel::FindSystemRecord(int32_t id) const { return system_records_.Find(id); }

// The system to mark comes from the location held in the fleet's record. A fleet without a record
// still marks the model as changed, but no system.
void AiWorldModel::NoteFleetEmptied(ObjectKey fleet) {
  const AiFleetEval* record = fleet_evals_.FindRecord(fleet);
  if (record != nullptr) system_evals_.MarkSystem(record->GetLocation());
  MarkChanged();
}

// ---------------------------------------------------------------------------------------------
// Build

int32_t AiWorldModel::Build() {
  switch (build_step_) {
    case 0:
    case 1: {
      catalogue_.Clear();
      catalogue_.Build(side_);
      // Recruitment takes its number from the catalogue, so the catalogue must be built first.
      character_records_.SetOpenRecruitment(catalogue_.GetCharacterTypeCount());
      GameSettings settings;
      CopyCurrentGameSettings(&settings);
      if (settings.victory_mode == 1) flags_ |= kVictoryMode;
      std::copy(std::begin(kInitialQuotas), std::end(kInitialQuotas), summary_.begin() + kQuotaBase);
      // Without a view of the side, words 0 to 2 keep the values they had. Word 2 starts at 0 here
      // and gains its sector share in step 3.
      if (const Side* side = FindSideView<Side>(side_, side_); side != nullptr) {
        summary_[0] = side->GetMaintState().capacity;
        summary_[1] = side->GetMaintRequired();
        summary_[2] = 0;
        MarkChanged();
      }
      build_step_ = 2;
      return 0;
    }
    case 2:
      if (system_evals_.SetupStep() == 1) build_step_ = 3;
      return 0;
    case 3:
      if (sector_evals_.SetupStep(system_evals_, this) == 1) {
        // Each sector adds 10 to word 2, so 20 sectors add 200. The cap of 1048576 sectors keeps
        // the product at 10485760 or less, well within 32 bits.
        summary_[2] = Plus(summary_[2], int32_t(std::min<std::size_t>(sector_evals_.Size(), 1 << 20)) * 10);
        build_step_ = 4;
      }
      return 0;
    case 4:
      if (ship_records_.SetupStep() == 1) build_step_ = 5;
      return 0;
    case 5:
      if (character_records_.BuildStep() == 1) {
        MarkChanged();
        build_step_ = 6;
      }
      return 0;
    case 6:
      // Each call advances the refresh by one step, and the build reports completion only when the
      // summary step has run.
      return Refresh() == 1 ? 1 : 0;
    default:
      // An unknown step, which a save could supply, restarts the build at the next call.
      build_step_ = 1;
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Refresh

int32_t AiWorldModel::Refresh() {
  // Runs one step per call in the order characters, fleets, sectors, summary, and returns 1 only
  // from the summary. Each record phase stays current across calls until its walk reaches the end.
  // The summary comes last because it uses the marks the earlier phases left in the flags.
  switch (refresh_step_) {
    case 0:
      refresh_step_ = kCharacterStep;
      [[fallthrough]];
    case kCharacterStep:
      if (StepPhase<AiCharacterRecord>(character_records_, &character_cursor_, 0, kCharactersChanged, &flags_,
                                       [](AiCharacterRecord& record) { return record.Refresh(); })) {
        refresh_step_ = kFleetStep;
      }
      return 0;
    case kFleetStep:
      if (StepPhase<AiFleetEval>(fleet_evals_, &fleet_cursor_, 0, kFleetsChanged, &flags_,
                                 [](AiFleetEval& fleet) { return fleet.Refresh(); })) {
        refresh_step_ = kSectorStep;
      }
      return 0;
    case kSectorStep:
      // A sector recomputes its systems first, then itself. The sector right after a recomputed one waits
      // for the next pass, which spreads the work of a run of changed sectors over the cycles.
      if (StepPhase<AiSectorEval>(sector_evals_, &sector_cursor_, 1, kSectorsChanged, &flags_,
                                  [](AiSectorEval& sector) { return sector.Recompute(); })) {
        refresh_step_ = kSummaryStep;
      }
      return 0;
    case kSummaryStep:
      return RefreshSummary();
    default:
      refresh_step_ = kCharacterStep;
      return 0;
  }
}

int32_t AiWorldModel::RefreshSummary() {
  // Without the change mark the whole summary stands as it was and the retired pools keep their
  // nodes for a later pass.
  if ((flags_ & kChangedMark) != 0) {
    retired_planners_.Clear();
    retired_agents_.Clear();
    // Each group of words is rebuilt from nothing only if its own phase did work. A pass in which
    // only fleets changed leaves the sector and character totals alone.
    if ((flags_ & kSectorsChanged) != 0) SumSectors();
    if ((flags_ & kFleetsChanged) != 0) SumFleets();
    if ((flags_ & kCharactersChanged) != 0) SumCharacters();
    // The pass marks are dropped after the sums have used them, so the next pass starts by
    // collecting its own.
    flags_ &= ~kPassMarks;
  }
  refresh_step_ = kCharacterStep;
  return 1;
}

void AiWorldModel::SumSectors() {
  // Clears words 10 to 49, the end being exclusive, since the loop below adds onto them. Words 0
  // to 9 stay untouched, which preserves the maintenance figures and victory counts written
  // elsewhere.
  std::fill(summary_.begin() + 10, summary_.begin() + 50, 0);
  flags_ &= ~(kSectorRole24 | kSectorRole9 | kSectorFlag59 | kSectorRole31);
  auto add = [this](int32_t index, int32_t value) { AddTo(summary_, index, value); };
  // Column sums: summary index, sector column.
  static constexpr int32_t kSums[][2] = {{10, 3},  {11, 4},  {12, 5},  {18, 31}, {19, 14}, {20, 15}, {21, 35},
                                         {22, 36}, {23, 37}, {25, 9},  {26, 10}, {27, 40}, {28, 38}, {29, 48},
                                         {30, 11}, {31, 32}, {32, 71}, {36, 62}, {37, 66}, {38, 61}, {39, 70},
                                         {40, 76}};
  for (const auto& [key, node] : sector_evals_.GetItems()) {
    const auto& sector = static_cast<const AiSectorEval&>(*node);
    const uint32_t w = sector.GetRole();
    const uint64_t f = sector.GetFlagWord();
    for (const auto& [index, column] : kSums) add(index, sector.GetColumn(column));
    if (Bit(w, 2)) add(13, 1);
    if (Bit(w, 3)) add(14, 1);
    if (Bit(w, 4)) add(15, 1);
    // Words 16 and 17 count the sectors where a bit is absent, the reverse of words 13 to 15.
    if (!Bit(f, 30)) add(16, 1);
    if (!Bit(w, 1)) add(17, 1);
    // Words 33 and 34 hold the largest column value, not a sum. They start from the cleared 0, so
    // negative columns leave them at 0.
    summary_[33] = std::max(summary_[33], sector.GetColumn(50));
    summary_[34] = std::max(summary_[34], sector.GetColumn(49));
    if (Bit(w, 3) && (summary_[35] == 0 || sector.GetColumn(12) < summary_[35])) summary_[35] = sector.GetColumn(12);
    summary_[94] = std::max(summary_[94], sector.GetColumn(52));
    if (Bit(w, 2)) {
      if (Bit(w, 24)) flags_ |= kSectorRole24;
      if (Bit(w, 25)) flags_ |= kSectorRole25;
      if (Bit(w, 9)) flags_ |= kSectorRole9;
      if (Bit(f, 59)) flags_ |= kSectorFlag59;
    }
    if (Bit(w, 31)) flags_ |= kSectorRole31;
  }
  // A positive total becomes its fifth, rounded down, plus one: 4 gives 1, 5 gives 2 and 12 gives
  // 3. A total of 0 stays 0. Word 37 follows the same rule with sixths, so this must run after the
  // loop has finished adding.
  if (summary_[36] > 0) summary_[36] = int32_t(uint32_t(summary_[36]) / 5u + 1u);
  if (summary_[37] > 0) summary_[37] = int32_t(uint32_t(summary_[37]) / 6u + 1u);
}

void AiWorldModel::SumFleets() {
  // Clears words 50 to 79 before the totals are added again.
  std::fill(summary_.begin() + 50, summary_.begin() + 80, 0);
  flags_ &= ~(kFleetFlag4Seen | kFleetFlag5Seen);
  auto add = [this](int32_t index, int32_t value) { AddTo(summary_, index, value); };
  static constexpr int32_t kOwnSums[][2] = {{50, 14}, {51, 15}, {52, 16}, {53, 25}, {54, 11}, {55, 27}, {56, 17}};
  static constexpr int32_t kFreeSums[][2] = {{57, 18}, {58, 19}, {59, 20}, {60, 25}, {61, 26}, {62, 10}, {63, 6}};
  static constexpr int32_t kOtherSums[][2] = {{65, 25}, {66, 10}, {67, 26}};
  bool other_seen = false;
  for (const auto& [key, node] : fleet_evals_.GetItems()) {
    const auto& fleet = static_cast<const AiFleetEval&>(*node);
    const uint32_t f = fleet.GetFlags();
    // Flag bit 0 splits the fleets in two. Those without it feed only words 64 to 70 and skip the
    // rest of the loop; those with it feed words 50 to 56, and bit 2 adds them to words 57 to 63
    // as well.
    if (!Bit(f, 0)) {
      add(64, 1);
      for (const auto& [index, column] : kOtherSums) add(index, fleet.GetCounter(column));
      // Words 68 to 70 describe one fleet, the one with the largest counter 25, and are copied
      // together so they never mix two fleets. The seen flag lets the first fleet in even when its
      // counter is 0 or less. On a tie the earlier one stays: 4, 9, 9 keeps the second.
      if (!other_seen || fleet.GetCounter(25) > summary_[68]) {
        summary_[68] = fleet.GetCounter(25);
        summary_[69] = fleet.GetCounter(26);
        summary_[70] = fleet.GetCounter(10);
        other_seen = true;
      }
      continue;
    }
    for (const auto& [index, column] : kOwnSums) add(index, fleet.GetCounter(column));
    if (Bit(f, 2)) {
      for (const auto& [index, column] : kFreeSums) add(index, fleet.GetCounter(column));
    }
    if (Bit(f, 4)) flags_ |= kFleetFlag4Seen;
    if (Bit(f, 5)) flags_ |= kFleetFlag5Seen;
  }
}

void AiWorldModel::SumCharacters() {
  // Clears words 80 to 99 before the characters are counted.
  std::fill(summary_.begin() + 80, summary_.begin() + 100, 0);
  flags_ &= ~kCharacterFlags29And6;
  auto add = [this](int32_t index, int32_t value) { AddTo(summary_, index, value); };
  for (const auto& [key, node] : character_records_.GetItems()) {
    const auto& record = static_cast<const AiCharacterRecord&>(*node);
    const uint32_t c = record.GetFlags();
    const uint32_t d = record.GetMissionKinds();
    // Characters without flag bit 1 count for nothing, not even in the rating total of word 80.
    if (!Bit(c, 1)) continue;
    add(80, record.GetRating(AiCharacterRecord::kMaintenanceRating));
    // Characters with bit 29 are counted in words 81 to 83 by three mission kinds and then leave
    // the loop, so they do not appear in words 86 to 93.
    if (Bit(c, 29)) {
      if (Bit(d, 13)) add(81, 1);
      if (Bit(d, 11)) add(82, 1);
      if (Bit(d, 12)) add(83, 1);
      if (Bit(c, 6)) flags_ |= kCharacterFlags29And6;
      continue;
    }
    const bool also23 = Bit(d, 23);
    // Kinds 28 and 29 exclude each other, with 28 taking precedence, while 30 and 31 are counted
    // independently. A record with kinds 23, 28 and 30 adds one to each of words 86, 90, 88 and
    // 92.
    if (Bit(d, 28)) {
      add(86, 1);
      if (also23) add(90, 1);
    } else if (Bit(d, 29)) {
      add(87, 1);
      if (also23) add(91, 1);
    }
    if (Bit(d, 30)) {
      add(88, 1);
      if (also23) add(92, 1);
    }
    if (Bit(d, 31)) {
      add(89, 1);
      if (also23) add(93, 1);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Notifications

void AiWorldModel::SetMaintenanceCapacity(int32_t capacity) {
  // Word 0 lies below the ranges the refresh clears, so the value lasts until the next notice or a
  // new build. Word 1 works the same way.
  summary_[0] = capacity;
  MarkChanged();
}

void AiWorldModel::SetMaintenanceRequired(int32_t required) {
  summary_[1] = required;
  MarkChanged();
}

void AiWorldModel::NoteVictoryConditions(uint32_t conditions) {
  flags_ |= kStrategicChange;
  // Bits 0, 4 and 5 belong to the Empire and bits 8, 9, 12 and 13 to the Alliance. Bits 8 and 9
  // together count as one condition, so each side can reach three.
  const bool empire_met = (conditions & 0x31u) != 0;
  const bool alliance_met = (conditions & 0x3300u) != 0;
  const int32_t empire = Bit(conditions, 0) + Bit(conditions, 4) + Bit(conditions, 5);
  const int32_t alliance = ((conditions & 0x300u) != 0) + Bit(conditions, 12) + Bit(conditions, 13);
  const bool alliance_ai = side_ != 2;
  summary_[3] = 0;
  summary_[4] = 0;
  // Word 3 takes this side's count and word 4 the opponent's. Conditions 0x1301 give the Alliance
  // 2 and the Empire 1, so an Alliance model stores 2 and 1 and a side 2 model stores 1 and 2.
  if (alliance_ai ? alliance_met : empire_met) summary_[3] = alliance_ai ? alliance : empire;
  if (alliance_ai ? empire_met : alliance_met) summary_[4] = alliance_ai ? empire : alliance;
}

// Climbs from the object towards the root and notifies the first ancestor whose type has a
// handler, then stops. Types are tested on the key alone, so an object of a handled type is noted
// even when its view no longer exists.
void AiWorldModel::ClimbChanged(ObjectKey start, bool destroyed) {
  ObjectKey key = start;
  // Parent chains are short; the bound only keeps a damaged tree from holding the walk.
  for (int32_t depth = 0; depth < 64 && key.IsValid(); ++depth) {
    const bool itself = key == start;
    if (type_range::kSystems.Contains(key)) {
      system_evals_.MarkSystem(key);
      return;
    }
    if (kShips.Contains(key)) {
      if (destroyed) {
        // Passes both the ship and the object that was destroyed; the two differ when the climb
        // began at something the ship carried.
        ship_records_.NoteDestroyed(key, start);
      } else {
        ship_records_.NoteShip(key);
      }
      return;
    }
    if (type_range::kSectors.Contains(key)) {
      sector_evals_.MarkSector(key);
      return;
    }
    if (type_range::kFleets.Contains(key)) {
      // A destroyed fleet is not marked on its own account, but a fleet reached from something
      // destroyed inside it is. Either way the climb ends here.
      if (!destroyed || !itself) fleet_evals_.MarkDirty(key);
      return;
    }
    if (type_range::kCharacters.Contains(key)) {
      if (destroyed) {
        character_records_.Forget(key);
      } else {
        character_records_.NoteCharacter(key);
      }
      return;
    }
    if (type_range::kMissions.Contains(key)) {
      if (destroyed) {
        planners_.NoteMissionGone(key);
      } else {
        planners_.NoteMission(key);
      }
      return;
    }
    const uint32_t type = key.GetTypeCode();
    // These types end the climb with nothing to notify.
    if (type == type_code::kGameRoot || type == type_code::kSideRoot || type == type_code::kMissionMgr ||
        type == 0x98) {
      return;
    }
    // Only types without a handler need their view, to find the parent. If the view or its parent
    // is missing, the notice ends quietly.
    const GameObj* view = FindGameObjView(side_, key);
    const GameObj* parent = view != nullptr ? view->GetParent() : nullptr;
    if (parent == nullptr) return;
    key = parent->GetKey();
  }
}

void AiWorldModel::NoteObjectChanged(ObjectKey key) { ClimbChanged(key, false); }

void AiWorldModel::NoteObjectDestroyed(ObjectKey key) { ClimbChanged(key, true); }

void AiWorldModel::NoteObjectSeen(ObjectKey start) {
  // Unlike ClimbChanged this needs a view from the start and stops only at a fleet or a system.
  // Something seen aboard a fleet stamps that fleet and does not reach the system around it.
  const GameObj* view = FindGameObjView(side_, start);
  for (int32_t depth = 0; depth < 64 && view != nullptr; ++depth, view = view->GetParent()) {
    const ObjectKey key = view->GetKey();
    if (type_range::kFleets.Contains(key)) {
      fleet_evals_.StampDay(key);
      fleet_evals_.MarkDirty(key);
      return;
    }
    if (type_range::kSystems.Contains(key)) {
      system_evals_.NoteSystemSeen(key);
      return;
    }
  }
}

void AiWorldModel::NoteObjectLost(ObjectKey key, ObjectKey location) {
  // A lost object that still has a view is noted where it stands; otherwise the supplied location
  // takes its place.
  NoteObjectSeen(FindGameObjView(side_, key) != nullptr ? key : location);
}

void AiWorldModel::NoteParentChange(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent) {
  // The moved object is handled first by its own type, then both parents are notified. A fleet
  // changing systems is therefore marked itself, along with the system it left and the one it
  // entered. A null parent ends its climb at once.
  if (type_range::kSystems.Contains(key)) {
    system_evals_.MarkSystem(key);
  } else if (kShips.Contains(key)) {
    ship_records_.NoteFleetChange(key, old_parent, new_parent);
  } else if (type_range::kFleets.Contains(key)) {
    fleet_evals_.MarkDirty(key);
  } else if (type_range::kCharacters.Contains(key)) {
    character_records_.NoteParentChanged(key, old_parent, new_parent);
  } else if (type_range::kSectors.Contains(key)) {
    sector_evals_.MarkSector(key);
  } else if (kAllFacilities.Contains(key)) {
    flags_ |= kStrategicChange;
  }
  NoteObjectChanged(old_parent);
  NoteObjectChanged(new_parent);
}

void AiWorldModel::NoteControlChange(ObjectKey key) {
  // Only a system's change of control counts as strategic; other keys are ignored.
  if (type_range::kSystems.Contains(key)) flags_ |= kStrategicChange;
}

void AiWorldModel::NoteShipRenamed(ObjectKey ship) {
  if (!kShips.Contains(ship)) return;
  if (AiShipRecord* record = ship_records_.FindRecord(ship); record != nullptr) {
    record->NoteRenamed();
    record->MarkChanged();
  }
}

void AiWorldModel::NoteCharacterChanged(ObjectKey character) {
  if (AiCharacterRecord* record = character_records_.FindRecord(character); record != nullptr) {
    record->MarkChanged();
  }
}

void AiWorldModel::NoteSystemReport(ObjectKey system) {
  if (type_range::kSystems.Contains(system)) system_evals_.NoteSystemReport(system);
}

void AiWorldModel::NoteMissionTaskStatus(ObjectKey mission, int32_t value) { planners_.NoteTaskStatus(mission, value); }

void AiWorldModel::NoteMissionCompletion(ObjectKey mission, int32_t value) { planners_.NoteCompletion(mission, value); }

namespace {

// The type key of the research record the family reaches at the level, or 0.
uint32_t ResearchTypeKey(int (*find)(int32_t, int32_t, const DatRecord*&), int32_t side, int32_t level) {
  const DatRecord* record = nullptr;
  // A failed lookup returns 0, which equals none of the key class constants, so callers can
  // compare without a separate check.
  if (find(side, level, record) == 0 || record == nullptr) return 0;
  return record->GetTypeKey().Value();
}

}  // namespace

void AiWorldModel::NoteShipyardResearch(int32_t level) {
  if (level == catalogue_.GetShipyardMaximum()) flags_ |= kShipyardLineDone;
  // The key ship depends on the side, with side 2 using the Empire's record and any other side the
  // Alliance's. The flags are only set here, so a later level does not take the class away.
  const uint32_t key_ship = side_ == 2 ? kEmpireKeyShip : kAllianceKeyShip;
  if (ResearchTypeKey(&FindShipyardRdRecord, side_, level) == key_ship) flags_ |= kKeyClassAvailable;
  catalogue_.SetShipyardLevel(level, side_);
}

void AiWorldModel::NoteTrainingResearch(int32_t level) {
  if (level == catalogue_.GetTrainingMaximum()) flags_ |= kTrainingLineDone;
  // The training line has a completion flag but no key class, so it needs no record lookup.
  catalogue_.SetTrainingLevel(level, side_);
}

void AiWorldModel::NoteConstructionResearch(int32_t level) {
  if (level == catalogue_.GetConstructionMaximum()) flags_ |= kConstructionLineDone;
  // Both sides share one key facility, though the research record is looked up for this model's
  // side.
  if (ResearchTypeKey(&FindConstructionYardRdRecord, side_, level) == kKeyFacility) flags_ |= kKeyClassAvailable;
  catalogue_.SetConstructionYardLevel(level);
}

// ---------------------------------------------------------------------------------------------
// Saved form

int32_t AiWorldModel::Save(io::ostream& out) const {
  // The order of these writes is the format: Load reads the same sequence back, so a change here
  // needs the same change there. A part that fails to write ends the save with 0.
  WriteInt32(out, side_);
  WriteInt32(out, build_step_);
  WriteInt32(out, refresh_step_);
  WriteInt32(out, &flags_);
  WriteInt32(out, current_focus_);
  WriteInt32(out, next_focus_);
  WriteInt32(out, pending_focus_);
  for (ObjectKey key : target_keys_) key.Write(out);
  if (catalogue_.Save(out) == 0) return 0;
  if (system_evals_.Write(out) == 0 || sector_evals_.Save(out) == 0 || ship_records_.Write(out) == 0 ||
      fleet_evals_.Save(out) == 0) {
    return 0;
  }
  fleet_cursor_.Write(out);
  if (character_records_.Save(out) == 0) return 0;
  character_cursor_.Write(out);
  if (planners_.Save(out) == 0 || agents_.Save(out) == 0 || system_records_.Save(out) == 0 ||
      task_records_.Save(out) == 0) {
    return 0;
  }
  for (int32_t value : summary_) WriteInt32(out, value);
  // The sector cursor is preceded by its type code, with 0 meaning no cursor and no key following.
  // A cursor whose sector has left the set is also written as 0.
  if (sector_cursor_.IsValid() && sector_evals_.FindEval(sector_cursor_) != nullptr) {
    WriteInt32(out, int32_t(sector_cursor_.GetTypeCode()));
    sector_cursor_.Write(out);
  } else {
    WriteInt32(out, 0);
  }
  return io::IsStreamGood(out);
}

int32_t AiWorldModel::Load(io::istream& in) {
  // Rejected values set the stream's fail bit as well as returning 0, so code that checks only the
  // stream sees the failure too.
  auto refuse = [&in] {
    in.setstate(io::ios::failbit);
    return 0;
  };
  retired_planners_.Clear();
  retired_agents_.Clear();
  int32_t head[7] = {};
  // The seven header words are read and checked before any is stored, so a bad header leaves the
  // side, steps and focus as they were. The retired pools have already been emptied by then.
  for (int32_t& word : head) ReadInt32(in, &word);
  if (!io::IsStreamGood(in)) return 0;
  const int32_t side = head[0];
  // A focus outside the eight bits would stall the rotation; a side other than 0-2 names no view.
  if (side < 0 || side > 2 || !IsFocusBit(head[4]) || !IsFocusBit(head[5]) || (head[6] & ~0xFF) != 0) {
    return refuse();
  }
  SetSide(side);
  // The steps need no range check, because Build and Refresh both turn an unknown step back into a
  // valid one.
  build_step_ = head[1];
  refresh_step_ = head[2];
  const uint32_t flags = uint32_t(head[3]);
  current_focus_ = head[4];
  next_focus_ = head[5];
  pending_focus_ = head[6];
  for (ObjectKey& key : target_keys_) key.Read(in);
  catalogue_.Clear();
  if (catalogue_.Load(in) == 0) return 0;
  // The catalogue is rebuilt for the loaded side on top of its saved part, before the evaluations
  // that follow are read.
  catalogue_.Build(side_);
  if (system_evals_.Read(in) == 0) return 0;
  // Sectors are read with the system evaluations at hand, so the systems must be loaded first.
  if (sector_evals_.Read(in, system_evals_, this) == 0) return 0;
  if (ship_records_.Read(in) == 0) return 0;
  if (fleet_evals_.Load(in) == 0) return 0;
  fleet_cursor_.Read(in);
  if (!io::IsStreamGood(in) || character_records_.Load(in) == 0) return 0;
  character_cursor_.Read(in);
  if (!io::IsStreamGood(in)) return 0;
  if (planners_.Load(in) == 0 || agents_.Load(in) == 0 || system_records_.Load(in) == 0 ||
      task_records_.Load(in) == 0) {
    return 0;
  }
  for (int32_t& value : summary_) ReadInt32(in, &value);
  int32_t cursor_type = 0;
  ReadInt32(in, &cursor_type);
  if (!io::IsStreamGood(in)) return 0;
  sector_cursor_.SetNull();
  if (cursor_type != 0) {
    ObjectKey cursor;
    cursor.Read(in);
    if (!io::IsStreamGood(in)) return 0;
    // The type code stored ahead of the key must agree with the key itself; a mismatch means the
    // data is out of step, and the load is refused.
    if (int32_t(cursor.GetTypeCode()) != cursor_type) return refuse();
    // A sector the loaded set does not hold reads as unset.
    if (sector_evals_.FindEval(cursor) != nullptr) sector_cursor_ = cursor;
  }
  // The sets and pools were read with the side they wrote; the model's side speaks for them all. The
  // records mark the model as they load: the flags read stand.
  SetSide(side_);
  flags_ = flags;
  return 1;
}

}  // namespace qor
