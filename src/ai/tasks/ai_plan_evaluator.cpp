// The plan evaluators' cycle, their shared rules and the seven plans' target searches.
#include "ai/tasks/ai_plan_evaluator.h"

#include <algorithm>
#include <vector>

#include "ai/ai_agent.h"
#include "ai/ai_mission_planner.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_build_routines.h"
#include "ai/tasks/ai_task_record.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"

namespace qor {

using ai_build::IsSectorKey;
using ai_build::IsSystemKey;

namespace {

// Runs a side's strategic planning as a repeating cycle, one step per call of Step. A cycle
// searches for target sectors when the model's re-evaluation bit is set, judges the reports of the
// groups sent there, then writes into the model's summary which missions and agents to start or
// stop, and ends with the pool size and home marks. CheckTargets sets that bit and the more or
// fewer wish, which the search of the next cycle reads. The seven plans differ in EvaluateTargets:
// each may make its own picks first and then calls Complete, which fills the remaining places and
// swaps the targets. The searches share one selector, so they clear it between rankings.
constexpr uint32_t Bit(int32_t bit) { return 1u << bit; }

// Model flag word bits the evaluators read or write.
constexpr uint32_t kReevaluate = AiWorldModel::kStrategicChange;
// A system record's report: it holds its sector, something is starving, the force is met, the agents are
// at the target, the sector report stands.
constexpr uint32_t kRecordStarved = AiSystemRecord::kStarved;
constexpr uint32_t kRecordHolds = AiSystemRecord::kHolds;
constexpr uint32_t kRecordForceMet = AiSystemRecord::kForceMet;
constexpr uint32_t kRecordAtTarget = AiSystemRecord::kAgentsAtTarget;
constexpr uint32_t kRecordReported = AiSystemRecord::kSectorReported;
// The sector's target mark.
constexpr uint32_t kTargetMark = SectorRole::kPlanAssignment;
// System role bits: the side's own system, the current build site, the headquarters class.
constexpr uint32_t kOwnSystem = Bit(0);
constexpr uint32_t kHomeMark = Bit(28);
constexpr uint32_t kHeadquartersClass = Bit(31);
// The Empire's capital system, which keeps its home mark as long as the Empire holds it.
constexpr uint32_t kCapitalSystem = 0x90000109u;
constexpr int32_t kHeadquartersKeyIndex = 5;
// The planner search's starting bound on the progress value.
constexpr int32_t kNoProgressBound = 2000000;
constexpr int32_t kStrengthColumn = 2;
constexpr int32_t kSquadronColumn = 25;

// Sets the second and fourth filter words and leaves the first and third at 0. The first fill in
// Complete builds its filter by hand because it needs the first word as well.
AiEvalFilter Roles(uint32_t required, uint32_t excluded = 0) { return AiEvalFilter{0, required, 0, excluded}; }

// The first system of the sector: distance rankings measure from the sector that holds an object.
ObjectKey DistanceOrigin(const AiWorldModel& model, ObjectKey sector) {
  const AiSectorEval* eval = model.FindSectorEval(sector);
  return eval != nullptr ? eval->GetSystemKey(0) : ObjectKey::Null();
}

// One evaluation's search: how many targets it wants, what it found so far and the reference it ranks
// distances from.
class TargetSearch {
 public:
  // Model and targets are dereferenced at once, so a search may be built only when the evaluator
  // has both; Step checks this before it calls EvaluateTargets.
  TargetSearch(AiTaskEvaluator& evaluator, bool with_reference)
      : evaluator_(evaluator),
        model_(*evaluator.Model()),
        selector_(evaluator.Selector()),
        targets_(*evaluator.Targets()) {
    const int32_t current = int32_t(targets_.Size());
    // The search aims at the present number of targets, one more or one fewer, and a wish for more
    // wins if both are set. With 3 targets and fewer wanted it looks for 2; with none and no wish
    // it looks for 0, and both Wanted and Short are false.
    wanted_ = current + (evaluator.GetMoreWanted() != 0 ? 1 : evaluator.GetFewerWanted() != 0 ? -1 : 0);
    has_targets_ = current > 0;
    if (has_targets_) first_target_ = static_cast<const AiTaskObject&>(*targets_.GetItems().begin()->second).GetKey();
    if (with_reference) reference_ = first_target_;
  }

  bool Wanted() const { return wanted_ > 0; }
  bool Short() const { return found_ < wanted_; }
  bool HasTargets() const { return has_targets_; }
  AiWorldModel& Model() { return model_; }
  AiRankedSelector& Selector() { return selector_; }

  std::unique_ptr<AiRankedList> ByColumn(const AiEvalFilter& filter, int32_t column, int32_t order) const {
    return model_.RankSectors(filter, column, order);
  }
  // Callers pass a sector, but the ranking measures from a system, hence DistanceOrigin. The list
  // is null when `from` is no sector key, as it is before the side has a first target.
  std::unique_ptr<AiRankedList> ByDistance(ObjectKey from, const AiEvalFilter& filter) const {
    return IsSectorKey(from) ? model_.RankSectorsByDistance(DistanceOrigin(model_, from), filter, 2)
                             : nullptr;
  }
  // Twice the ranking by target number, so that sectors already aimed at weigh against a new pick.
  void AddClaimRankings(const AiEvalFilter& filter) {
    if (!has_targets_) return;
    selector_.AddList(model_.RankSectorsByClaimValue(filter, 2));
    selector_.AddList(model_.RankSectorsByClaimValue(filter, 2));
  }
  ObjectKey PickAndClear() {
    const ObjectKey best = selector_.PickBest();
    selector_.Clear();
    return best;
  }
  // The sector ranking by the column with the target-number rankings.
  ObjectKey ColumnPick(const AiEvalFilter& filter, int32_t column, int32_t order) {
    selector_.AddList(ByColumn(filter, column, order));
    AddClaimRankings(filter);
    return PickAndClear();
  }
  ObjectKey SinglePick(const AiEvalFilter& filter, int32_t column, int32_t order) {
    selector_.AddList(ByColumn(filter, column, order));
    selector_.AddList(ByDistance(reference_, filter));
    AddClaimRankings(filter);
    return PickAndClear();
  }
  ObjectKey Reference() const { return reference_; }
  ObjectKey FirstTarget() const { return first_target_; }

  // Compares with this search's picks and not with the old targets, so a sector already aimed at
  // can be chosen again and so kept.
  bool IsNew(ObjectKey sector) const {
    return std::none_of(fresh_.begin(), fresh_.end(), [&](const Fresh& target) { return target.key == sector; });
  }
  // Refuses a key that is no sector, so callers can pass on a failed pick unchecked. Only an
  // accepted pick raises found_, which is what Short compares with the wanted number.
  bool Add(ObjectKey pick, int32_t kind, int32_t value = 0) {
    if (!IsSectorKey(pick) || !IsNew(pick)) return false;
    fresh_.push_back({pick, kind, value});
    ++found_;
    return true;
  }

  // The fills every plan ends with, then the new targets in place of the old ones.
  void Complete(uint32_t excluded_role) {
    // The fills run in order of preference, and each does nothing once enough targets are found.
    // If 3 are wanted and the plan's own search found 1, they add at most 2 between them. The
    // plan's excluded role bears on the last fill alone.
    Fill(AiEvalFilter{0x40000000, 4, 0, 0}, 38, 3);
    Fill(Roles(0x16, 8), 38, 3);
    Fill(Roles(6), 38, 3);
    Fill(Roles(0x80000, excluded_role), 4, 1);
    // Remembered past this search: CheckTargets does not ask for a further target while the flag
    // stands, and Step clears it before the next search.
    if (Short()) evaluator_.SetFlags(evaluator_.GetFlags() | AiTaskEvaluator::kSearchFellShort);
    // When nothing was found the old targets stay, together with the marks on their sectors.
    if (!fresh_.empty()) Replace();
  }

 private:
  void Fill(const AiEvalFilter& filter, int32_t column, int32_t kind) {
    if (!Short()) return;
    selector_.AddList(ByColumn(filter, column, 1));
    AddClaimRankings(filter);
    // Add may refuse a sector that is already chosen, so the loop goes on to the next best until
    // the number is reached or the ranking gives no more sectors.
    while (Short()) {
      const ObjectKey pick = selector_.PickBest();
      if (!IsSectorKey(pick)) break;
      Add(pick, kind);
    }
    selector_.Clear();
  }

  void Replace() {
    // The old marks must go before the new ones are set: a sector chosen again is in both sets,
    // and clearing afterwards would wipe its fresh mark. The loop also needs the old targets, so
    // it runs before the set is cleared.
    for (const auto& [id, node] : targets_.GetItems()) {
      AiSectorEval* sector = model_.FindSectorEval(static_cast<const AiTaskObject&>(*node).GetKey());
      if (sector == nullptr) continue;
      sector->SetRole(sector->GetRole() & ~kTargetMark);
      sector->ClearPosture();
      sector->SetAssignmentId(0);
    }
    targets_.Clear();
    for (const Fresh& target : fresh_) {
      // The target's id is stored on the sector as its assignment id, tying the two together. An
      // id of 0 means there is no target to tie, and the sector is left unmarked.
      const int32_t id = targets_.Add(target.key, target.kind, target.value);
      AiSectorEval* sector = id != 0 ? model_.FindSectorEval(target.key) : nullptr;
      if (sector == nullptr) continue;
      sector->SetRole(sector->GetRole() | kTargetMark);
      sector->SetPosture(target.kind, target.value);
      sector->SetAssignmentId(id);
    }
    fresh_.clear();
  }

  struct Fresh {
    ObjectKey key;
    int32_t kind = 0;
    int32_t value = 0;
  };

  AiTaskEvaluator& evaluator_;
  AiWorldModel& model_;
  AiRankedSelector& selector_;
  AiTaskTargets& targets_;
  int32_t wanted_ = 0;
  int32_t found_ = 0;
  bool has_targets_ = false;
  ObjectKey first_target_;
  ObjectKey reference_;
  std::vector<Fresh> fresh_;
};

// The searches plans share.
void SearchLeastAimedAt(TargetSearch& search) {
  if (search.Wanted()) search.Add(search.SinglePick(Roles(0, 2), 4, 2), 5);
}

// The sector ranking (role 0x408) by a column with the target-number rankings; the first sector not yet
// chosen is added as an attack target. False when the ranking's best was no sector at all.
bool AddBestAttackTarget(TargetSearch& search, const AiEvalFilter& filter, int32_t column) {
  search.Selector().AddList(search.ByColumn(filter, column, 2));
  search.AddClaimRankings(filter);
  bool any = false;
  for (ObjectKey pick = search.Selector().PickBest(); IsSectorKey(pick); pick = search.Selector().PickBest()) {
    // Set before Add is tried, so a ranking whose sectors were all chosen already still answers
    // true and the caller does not turn to its fallback column.
    any = true;
    if (search.Add(pick, 6)) break;
  }
  search.Selector().Clear();
  return any;
}

// The pending build focus's distance-weighted search: per focus bit, the system and sector columns to look
// at and the value the target carries.
struct FocusSearch {
  int32_t system_column;
  int32_t sector_column;
  int32_t value;
};
// Indexed by focus bit. Column pairs and value go together: 4 with 43 carries 1, 5 with 44 carries
// 2, 6 with 45 carries 3. Bit 5, for example, looks at system column 5 and sector column 44, and
// its target carries 2.
constexpr FocusSearch kFocusSearches[8] = {{6, 45, 3}, {4, 43, 1}, {5, 44, 2}, {4, 43, 1},
                                           {4, 43, 1}, {5, 44, 2}, {6, 45, 3}, {6, 45, 3}};

bool SectorServesFocus(TargetSearch& search, ObjectKey sector, const FocusSearch& focus) {
  AiWorldModel& model = search.Model();
  const AiSectorEval* eval = model.FindSectorEval(sector);
  // The sector's own column is tested first, which spares ranking its systems when it has nothing
  // for this focus.
  if (eval == nullptr || eval->GetColumn(focus.sector_column) <= 0) return false;
  // A selector of its own is needed here: the shared one still holds the sector ranking that
  // SearchForFocus is walking.
  AiRankedSelector systems;
  const AiEvalFilter filter = Roles(0x20, 0x101);
  systems.AddList(model.RankSectorSystems(sector, filter, focus.system_column, 2));
  systems.AddList(model.RankSectorSystems(sector, filter, 20, 2));
  for (ObjectKey system = systems.PickBest(); system.IsValid(); system = systems.PickBest()) {
    const AiSystemEval* system_eval = model.FindSystemEval(system);
    if (system_eval != nullptr && system_eval->GetColumn(focus.system_column) > 0) return true;
  }
  return false;
}

// Tries the pending focus bits from 7 down to 0 and stops at the first that yields a sector, so it
// adds at most one target. With mask 0x82, bit 7 is tried with {6, 45, 3}, and bit 1 with {4, 43,
// 1} only if bit 7 found nothing. With mask 0 nothing is added and the places are left to the
// fills in Complete.
void SearchForFocus(TargetSearch& search) {
  const int32_t mask = search.Model().GetPendingFocus();
  const AiEvalFilter filter = Roles(2);
  for (int32_t bit = 7; bit >= 0; --bit) {
    if ((mask & (1 << bit)) == 0) continue;
    const FocusSearch& focus = kFocusSearches[bit];
    AiRankedSelector& selector = search.Selector();
    selector.AddList(search.ByColumn(filter, 12, 2));
    // Measured from the first target directly, because the plan that uses this search builds it
    // without a reference.
    selector.AddList(search.ByDistance(search.FirstTarget(), filter));
    search.AddClaimRankings(filter);
    ObjectKey found;
    for (ObjectKey pick = selector.PickBest(); pick.IsValid() && !found.IsValid(); pick = selector.PickBest()) {
      if (IsSectorKey(pick) && SectorServesFocus(search, pick, focus)) found = pick;
    }
    selector.Clear();
    if (found.IsValid()) {
      search.Add(found, 4, focus.value);
      return;
    }
  }
}

}  // namespace

AiTaskEvaluator::~AiTaskEvaluator() = default;

int32_t AiTaskEvaluator::Save(io::ostream& out) const {
  for (int32_t word : {side_, step_, int32_t(flags_), more_wanted_, fewer_wanted_}) WriteInt32(out, word);
  if (!io::IsStreamGood(out)) return 0;
  return selector_.Save(out);
}

int32_t AiTaskEvaluator::Load(io::istream& in) {
  int32_t words[5] = {};
  for (int32_t& word : words) ReadInt32(in, &word);
  if (!io::IsStreamGood(in)) return 0;
  // The words are checked before any is stored, so a refused block leaves the evaluator's fields
  // as they were. A step without a case in Step is accepted here; Step then resets it to 1.
  if (words[0] < 0 || words[0] > 2 || words[1] < 0) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  side_ = words[0];
  step_ = words[1];
  flags_ = uint32_t(words[2]);
  more_wanted_ = words[3];
  fewer_wanted_ = words[4];
  return selector_.Load(in);
}

// Answers 1 only on the call that finishes the last step. Without a model or targets the steps do
// no work but still advance, so the cycle takes as many calls as usual. An unknown step, such as
// 0, costs one call that merely sets it to 1.
int32_t AiTaskEvaluator::Step() {
  const bool with_model = model_ != nullptr && targets_ != nullptr;
  switch (step_) {
    case 1:
      if (with_model && (model_->GetFlags() & kReevaluate) != 0) {
        // Cleared before the search because Complete may set it again for the new result.
        flags_ &= ~kSearchFellShort;
        EvaluateTargets();
        model_->ClearFlagBits(kReevaluate);
      }
      break;
    case 2:
      if (with_model) CheckTargets();
      break;
    case 3:
      if (with_model) WriteMissionWants();
      break;
    case 4:
      if (with_model) WriteFurtherWants();
      break;
    case 5:
      if (with_model) AdjustPoolCount();
      break;
    case kLastStep:
      if (with_model) KeepHomeMarks();
      step_ = 1;
      return 1;
    default:
      step_ = 1;
      return 0;
  }
  ++step_;
  return 0;
}

// Clears the report bit of every system record, so that CheckTargets waits for new reports, and
// drops the evaluator's own flags, among them the note that a search fell short.
void AiTaskEvaluator::ReleaseMarks() {
  if (model_ != nullptr) {
    for (const auto& [id, node] : model_->SystemRecords().Members().GetItems()) {
      static_cast<AiSystemRecord&>(*node).ClearStatusBits(kRecordReported);
    }
  }
  flags_ = 0;
}

// Works in two passes. The first finds the record behind each target and judges nothing until all
// of them are at their target and have reported; the second uses up the reports and decides
// whether the next cycle searches again, and for how many targets.
void AiTaskEvaluator::CheckTargets() {
  // The search in the first step has already had its chance to read these wishes, so they can
  // start afresh here.
  more_wanted_ = 0;
  fewer_wanted_ = 0;
  std::vector<AiSystemRecord*> records;
  bool ends = false;
  for (const auto& [id, node] : targets_->GetItems()) {
    const AiSectorEval* sector = model_->FindSectorEval(static_cast<const AiTaskObject&>(*node).GetKey());
    if (sector == nullptr) continue;
    AiSystemRecord* record = model_->FindSystemRecord(sector->GetOwner());
    if (record != nullptr) {
      // Set before the readiness test, so a group still on its way also learns the id of its
      // target.
      record->SetGroupValue(int32_t(id));
      records.push_back(record);
    }
    // One target without a record, not yet reached or not yet reported holds up the judgement of
    // all. A target whose sector has no evaluation was skipped above and holds up nothing.
    if (record == nullptr || (record->FlagWord() & kRecordAtTarget) == 0 ||
        (record->FlagWord() & kRecordReported) == 0) {
      ends = true;
    }
  }
  if (ends) return;
  int32_t starved = 0;
  bool last_starved = false;
  bool any_short_of_force = false;
  for (AiSystemRecord* record : records) {
    const uint32_t word = record->FlagWord();
    if ((word & kRecordHolds) == 0) model_->SetFlagBits(kReevaluate);
    // The report is used up here, so the next judgement needs a new one. The tests below work on
    // the copy of the flags taken before.
    record->ClearStatusBits(kRecordReported);
    last_starved = (word & kRecordStarved) != 0;
    if (last_starved) ++starved;
    if ((word & kRecordForceMet) == 0) any_short_of_force = true;
  }
  if (starved > 0) {
    // Two starving groups, the last among them: the side holds too many targets.
    if (starved >= 2 && last_starved) {
      model_->SetFlagBits(kReevaluate);
      fewer_wanted_ = 1;
    }
    return;
  }
  if (any_short_of_force) return;
  // Reached when no group starves or lacks force, and also when there are no targets at all; that
  // is how the side comes to ask for its first one.
  if ((flags_ & kSearchFellShort) == 0) {
    model_->SetFlagBits(kReevaluate);
    more_wanted_ = 1;
  }
}

// Compares summary counts with the numbers wanted and answers at most one start and one stop. The
// two are independent, so one call may ask for a start of one mission type and a stop of another.
// The model must be set, as it is dereferenced unchecked.
AiMissionWants AiTaskEvaluator::MissionWants() const {
  const AiWorldModel& model = *model_;
  auto s = [&](int32_t index) { return model.GetSummary(index); };
  const uint32_t f = model.GetFlags();
  auto bit = [&](int32_t b) { return (f & Bit(b)) != 0; };
  const int32_t a = model.CharacterRecords().GetOpenRecruitment();
  // The unexplored sectors: recon goes there, and espionage aims at the enemy sectors beyond them.
  const int32_t n = int16_t(model.CountSectorsWithout(uint64_t{1} << 30));
  AiMissionWants wants;
  // The first rule to claim a code keeps it, so the order of the calls below is their priority. A
  // rule whose start holds is not considered for a stop, even if an earlier rule has already taken
  // the start.
  auto rule = [&](bool start, bool stop, int32_t code, int32_t kind) {
    if (start) {
      if (wants.start_code == 0) {
        wants.start_code = code;
        wants.start_kind = kind;
      }
    } else if (stop && wants.stop_code == 0) {
      wants.stop_code = code;
      wants.stop_kind = kind;
    }
  };
  // While a is positive this steers towards 2: a count of 1 starts, 3 stops, and 2 does neither.
  // Once a is 0, any count above 0 asks for a stop.
  rule(s(103) < 2 && a > 0, s(103) > 2 || (a == 0 && s(103) > 0), 0x55, 0);
  // These three rules share code 0x53 and are told apart by kind. A set flag bit blocks the start
  // and asks for a stop as long as any are counted.
  rule(!bit(25) && s(104) < s(82), s(82) < s(104) || (s(104) > 0 && bit(25)), 0x53, 1);
  rule(!bit(26) && s(105) < s(83), s(83) < s(105) || (s(105) > 0 && bit(26)), 0x53, 2);
  rule(!bit(27) && s(106) < s(81), s(81) < s(106) || (s(106) > 0 && bit(27)), 0x53, 3);
  rule(s(114) < s(36), s(36) < s(114), 0x51, 0);
  // s(38) may stand at the edge of the int range (sums of a damaged save's evaluations): one more is
  // worked in 64 bits.
  rule(bit(8) && s(107) < int64_t{s(38)} + 1, int64_t{s(38)} + 1 < s(107) || (s(107) > 0 && !bit(8)), 0x57, 0);
  rule(s(115) < s(37), s(37) < s(115), 0x56, 0);
  if (side_ == 1) rule(s(108) <= 0 && bit(2), s(108) > 1 || (s(108) == 1 && !bit(2)), 0x6a, 0);
  // Keeps one: a count of 0 starts, 1 is left alone, 2 or more stops.
  rule(s(109) <= 0, s(109) > 1, 0x62, 0);
  rule(bit(9) && s(111) <= 0, s(111) > 1 || (s(111) == 1 && !bit(9)), 0x61, 0);
  rule(s(112) < n, n < s(112), 0x54, 5);
  // The complement of the rule above. With s(14) at 20 and n at 5, the wanted counts are 5 for
  // code 0x54 and 15 for code 0x52.
  rule(s(113) < s(14) - n, s(14) - n < s(113), 0x52, 6);
  return wants;
}

void AiTaskEvaluator::WriteMissionWants() {
  const AiMissionWants wants = MissionWants();
  // Without a start wish, entries 101 and 102 keep their earlier values.
  if (wants.start_code != 0) {
    model_->SetSummary(101, wants.start_code);
    model_->SetSummary(102, wants.start_kind);
  }
  if (wants.stop_code == 0) return;
  int32_t chosen = 0;
  int32_t bound = kNoProgressBound;
  for (const auto& [id, node] : model_->Planners().Members().GetItems()) {
    const auto& planner = static_cast<const AiMissionPlanner&>(*node);
    if (planner.MissionTypeCode() != wants.stop_code || planner.Variant() != wants.stop_kind) continue;
    // Chooses the matching planner with the lowest TeamStrength, passing over those with flag bit
    // 4. The comparison is strict, so the first in iteration order wins a tie.
    if ((planner.GetFlags() & Bit(4)) != 0 || planner.TeamStrength() >= bound) continue;
    bound = planner.TeamStrength();
    chosen = int32_t(id);
  }
  // Written whenever a stop is wished for, and then 0 if no planner qualifies.
  model_->SetSummary(100, chosen);
}

// Compares summary 118 with the number wanted in summary 39: below it start value 1 is asked for,
// above it a stop, and at equality neither.
AiFurtherWants AiTaskEvaluator::FurtherWants() const {
  const AiWorldModel& model = *model_;
  const int32_t v = model.GetSummary(39);
  const int32_t agents = model.GetSummary(118);
  AiFurtherWants wants;
  if (agents < v) {
    wants.start_value = 1;
  } else if (v < agents) {
    wants.stop = true;
  }
  if (side_ == 2) {
    const int32_t a = model.CharacterRecords().GetOpenRecruitment();
    const bool f7 = (model.GetFlags() & Bit(7)) != 0;
    const int32_t second = model.GetSummary(119);
    // Side 2 may also ask for start value 6, but only if the first rule asked for no start. It
    // needs flag bit 7, no open recruitment and summary 119 at 0. Once 119 is 1, losing the flag
    // or gaining open recruitment asks for a stop instead.
    if (wants.start_value == 0 && second == 0 && a == 0 && f7) {
      wants.start_value = 6;
    } else if (!wants.stop && second == 1 && !(f7 && a <= 0)) {
      wants.stop = true;
    }
  }
  return wants;
}

void AiTaskEvaluator::WriteFurtherWants() {
  const AiFurtherWants wants = FurtherWants();
  if (wants.start_value != 0) model_->SetSummary(117, wants.start_value);
  if (!wants.stop) return;
  int32_t chosen = 0;
  for (const auto& [id, node] : model_->Agents().Members().GetItems()) {
    const auto& agent = static_cast<const AiAgentBase&>(*node);
    // The first agent of the simple family without a valid target is the one to stop; if there is
    // none, entry 116 gets 0.
    if (agent.Family() == AiAgentBase::kSimple && (agent.GetFlags() & AiAgentBase::kTargetValid) == 0) {
      chosen = int32_t(id);
      break;
    }
  }
  model_->SetSummary(116, chosen);
}

// Moves the pool by at most one record a cycle, so going from 5 records to 8 takes at least three
// cycles.
void AiTaskEvaluator::AdjustPoolCount() {
  AiTaskRecordPool& pool = model_->TaskRecords();
  const int32_t count = int16_t(pool.Size());
  const int32_t wanted = model_->GetSummary(40);
  if (count < wanted) {
    pool.CreateRecord();
  } else if (count > wanted) {
    pool.DropFirstIdle();
  }
}

// The capital's mark is refreshed for either side. Side 1 goes on to its headquarters: the stored
// system stays while it is both the side's own and of the headquarters class; otherwise its key is
// dropped and a replacement is sought in the same call.
void AiTaskEvaluator::KeepHomeMarks() {
  auto keep_or_drop = [](AiSystemEval& system) {
    const uint32_t role = system.GetRole();
    system.SetRole((role & kOwnSystem) != 0 ? role | kHomeMark : role & ~(kOwnSystem | kHomeMark));
  };
  if (AiSystemEval* capital = model_->FindSystemEval(ObjectKey(kCapitalSystem))) keep_or_drop(*capital);
  if (side_ != 1) return;
  ObjectKey headquarters = model_->GetTargetKey(kHeadquartersKeyIndex);
  if (IsSystemKey(headquarters)) {
    AiSystemEval* system = model_->FindSystemEval(headquarters);
    const uint32_t both = kOwnSystem | kHeadquartersClass;
    if (system != nullptr && (system->GetRole() & both) == both) {
      system->SetRole(system->GetRole() | kHomeMark);
    } else {
      if (system != nullptr) system->SetRole(system->GetRole() & ~kHomeMark);
      model_->SetTargetKey(kHeadquartersKeyIndex, ObjectKey::Null());
      headquarters = ObjectKey::Null();
    }
  }
  if (IsSystemKey(headquarters)) return;
  // Chosen in two stages, first a sector with the headquarters class and then a system of that
  // class inside it.
  const ObjectKey sector = ai_build::PickOf(selector_, model_->RankSectors(Roles(kHeadquartersClass), 3, 1));
  const ObjectKey best =
      ai_build::PickOf(selector_, model_->RankSectorSystems(sector, Roles(kHeadquartersClass), 0, 1));
  AiSystemEval* system = IsSystemKey(best) ? model_->FindSystemEval(best) : nullptr;
  if (system == nullptr) return;
  // Only a system the side owns is stored. Otherwise the key stays null, and the search is
  // repeated in the next cycle.
  if ((system->GetRole() & kOwnSystem) != 0) {
    system->SetRole(system->GetRole() | kHomeMark);
    model_->SetTargetKey(kHeadquartersKeyIndex, best);
  } else {
    system->SetRole(system->GetRole() & ~(kOwnSystem | kHomeMark));
  }
}

// Writes a weight from the balance of fleet strength at the system, capped at the default. The
// default itself is the answer when the system has no evaluation or view, is not the side's own,
// or has nothing in the squadron column.
void AiTaskEvaluator::BattleChoiceAnswer(ObjectKey system, float* weight) const {
  if (weight == nullptr) return;
  const AiSystemEval* eval = model_ != nullptr ? model_->FindSystemEval(system) : nullptr;
  if (eval == nullptr || (eval->GetRole() & kOwnSystem) == 0 || eval->GetColumn(kSquadronColumn) <= 0) {
    *weight = kDefaultChoice;
    return;
  }
  // The headquarters class is never given up.
  if ((eval->GetCondition() & kHeadquartersClass) != 0) {
    *weight = 0.0f;
    return;
  }
  const GameObj* view = FindSystemView<GameObj>(side_, system);
  if (view == nullptr) {
    *weight = kDefaultChoice;
    return;
  }
  // Summed in 64 bits so that many large counters cannot overflow.
  int64_t own = 0;
  int64_t other = 0;
  for (GameObj* fleet : FleetIterator::Existing(view)) {
    const AiFleetEval* record = model_->FindFleetEval(fleet->GetKey());
    // A fleet without an evaluation counts for neither side.
    if (record == nullptr) continue;
    ((record->GetFlags() & 1u) != 0 ? own : other) += record->GetCounter(kStrengthColumn);
  }
  // With no opposing strength the own sum stands in for the ratio, which avoids a division by
  // zero. Own 30 against 120 gives 0.25, before the cap.
  const float ratio = other == 0 ? float(own) : float(own) / float(other);
  *weight = std::min(kDefaultChoice, ratio);
}

// ---- the plans' own searches ----

template <>
void AiEvaluatorPlan<1>::EvaluateTargets() {
  // This plan has no search of its own; all its targets come from the fills in Complete.
  TargetSearch search(*this, false);
  search.Complete(4);
}

template <>
void AiEvaluatorPlan<2>::EvaluateTargets() {
  TargetSearch search(*this, true);
  SearchLeastAimedAt(search);
  search.Complete(4);
}

// Looks for one attack target (kind 6), first without role 0x40000 and ranked with distance, then
// by column 72 with that exclusion lifted. If both fail, a sector without role 2 is taken as kind
// 5.
template <>
void AiEvaluatorPlan<3>::EvaluateTargets() {
  TargetSearch search(*this, true);
  if (search.Wanted()) {
    ObjectKey pick = search.SinglePick(Roles(0x408, 0x40000), 12, 2);
    if (!IsSectorKey(pick)) pick = search.ColumnPick(Roles(0x408), 72, 2);
    if (IsSectorKey(pick)) {
      search.Add(pick, 6);
    } else {
      search.Add(search.SinglePick(Roles(0, 2), 3, 1), 5);
    }
  }
  search.Complete(0);
}

template <>
void AiEvaluatorPlan<4>::EvaluateTargets() {
  TargetSearch search(*this, false);
  if (search.Wanted()) SearchForFocus(search);
  search.Complete(0);
}

// Seeks one target of kind 2: first a sector with role 0x40000, and failing that one ranked by age
// and by distance from the first target. If both fail, Add refuses the null pick and the fills
// take over.
template <>
void AiEvaluatorPlan<5>::EvaluateTargets() {
  TargetSearch search(*this, true);
  if (search.Wanted()) {
    ObjectKey pick = search.SinglePick(Roles(0x40000), 72, 1);
    if (!IsSectorKey(pick)) {
      const AiEvalFilter stale = Roles(8, 0x20000000);
      search.Selector().AddList(search.Model().RankSectorsByAge(stale, 1));
      search.Selector().AddList(search.ByDistance(search.Reference(), stale));
      search.AddClaimRankings(stale);
      pick = search.PickAndClear();
    }
    search.Add(pick, 2);
  }
  search.Complete(0);
}

// A chain of fallbacks for a single target, each tried only when those before gave no sector: for
// side 2 under its model flag the 0x80000408 roles, then role 0x408 by column 75, then by column
// 48, all as kind 6; after these role 0x80100 as kind 1, and at last a sector without role 2 as
// kind 5.
template <>
void AiEvaluatorPlan<6>::EvaluateTargets() {
  TargetSearch search(*this, true);
  if (search.Wanted()) {
    ObjectKey pick;
    if (GetSide() == 2 && (Model()->GetFlags() & AiWorldModel::kSectorRole31) != 0) {
      pick = Selector().PickBestOf(search.ByColumn(Roles(0x80000408), 75, 1));
    }
    if (!IsSectorKey(pick)) pick = search.SinglePick(Roles(0x408), 75, 1);
    if (!IsSectorKey(pick)) {
      search.Selector().AddList(search.ByColumn(Roles(0x408), 48, 1));
      search.Selector().AddList(search.ByDistance(search.Reference(), Roles(8)));
      search.AddClaimRankings(Roles(0x408));
      pick = search.PickAndClear();
    }
    if (IsSectorKey(pick)) {
      search.Add(pick, 6);
    } else {
      pick = search.SinglePick(Roles(0x80100), 4, 1);
      if (IsSectorKey(pick)) {
        search.Add(pick, 1);
      } else {
        search.Add(search.SinglePick(Roles(0, 2), 3, 1), 5);
      }
    }
  }
  search.Complete(0);
}

template <>
void AiEvaluatorPlan<7>::EvaluateTargets() {
  TargetSearch search(*this, true);
  SearchLeastAimedAt(search);
  // Short matters here because the search above may have used up the quota: with 1 wanted and
  // found, no attack target is added. Column 72 is tried only if the first ranking held no sector
  // at all.
  if (search.Wanted() && search.Short() && !AddBestAttackTarget(search, Roles(0x408, 0x40000), 12)) {
    AddBestAttackTarget(search, Roles(0x408), 72);
  }
  search.Complete(4);
}

// The caller owns the evaluator; a plan outside 1 to 7 gives null.
std::unique_ptr<AiTaskEvaluator> MakePlanEvaluator(int32_t plan, int32_t side, AiWorldModel* model) {
  switch (plan) {
    case 1: return std::make_unique<AiEvaluatorPlan1>(side, model);
    case 2: return std::make_unique<AiEvaluatorPlan2>(side, model);
    case 3: return std::make_unique<AiEvaluatorPlan3>(side, model);
    case 4: return std::make_unique<AiEvaluatorPlan4>(side, model);
    case 5: return std::make_unique<AiEvaluatorPlan5>(side, model);
    case 6: return std::make_unique<AiEvaluatorPlan6>(side, model);
    case 7: return std::make_unique<AiEvaluatorPlan7>(side, model);
    default: return nullptr;
  }
}

}  // namespace qor
