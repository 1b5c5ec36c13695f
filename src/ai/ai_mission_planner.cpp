// The planners' shared part: taking and giving back persons, the team and decoy choice, staging and
// gathering, the mission order, the repeat decision, release, the two families' step machines and the
// saved fields.
#include "ai/ai_mission_planner.h"

#include <vector>

#include "ai/ai_character_record.h"
#include "ai/ai_ranked_list.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "missions/mission.h"
#include "missions/mission_commands.h"
#include "sim/order_base.h"
#include "sim/orders/mission_order.h"
#include "sim/orders/move_order.h"

namespace qor {

namespace {

// Gathers characters into teams with decoys, picks targets and staging systems, and issues the
// move and mission orders. Each NextOrder call performs one step, and both families begin at step
// 1 with a pending repeat decision or release. Free planners choose the team before the target and
// staging, while system planners take the target from their system record and choose staging
// before the team. A member is held in two places, the planner's set and the character's record,
// so taking and returning go through AddMember and GiveBack. Mission events reach the step machine
// only through flags and the finished-mission set.
void WriteKey(io::ostream& out, uint32_t value) { WriteInt32(out, int32_t(value)); }

// Fills the pointers in list order, so the list must follow the order in which Save writes the
// keys. The stream is tested once, after the last read.
bool ReadKeys(io::istream& in, std::initializer_list<uint32_t*> keys) {
  for (uint32_t* key : keys) ReadInt32(in, key);
  return io::IsStreamGood(in) != 0;
}

// Rankings: the best pick goes to the highest score, or to the lowest (the nearest).
constexpr int32_t kHighFirst = 1;
constexpr int32_t kLowFirst = 2;
constexpr int32_t kMaxRating = 10000;

// Control word bit 0: the AI's side holds the system; bit 9 keeps it from serving as a gathering place
// found elsewhere.
constexpr uint32_t kHeld = 0x1;
constexpr uint32_t kNotForStaging = 1u << 9;

// A key naming an object at all: type byte neither 0 nor 0xFF.
bool NamesObject(ObjectKey key) {
  const uint32_t type = key.GetTypeCode();
  return type != 0 && type != 0xFF;
}

bool IsHeldAndOpen(const AiSystemEval& system) {
  return (system.GetRole() & kHeld) != 0 && (system.GetCondition() & AiSystemEval::kUnsafe) == 0;
}

// The keys are copied so that a caller can loop over them while GiveBack erases from the set
// itself.
std::vector<ObjectKey> KeysOf(const ObjectKeySet& set) {
  std::vector<ObjectKey> keys;
  keys.reserve(set.Size());
  for (const auto& [key, node] : set.GetItems()) keys.push_back(key);
  return keys;
}

ObjectKeyValueSet ValueSetOf(const ObjectKeySet& set) {
  ObjectKeyValueSet values;
  for (const auto& [key, node] : set.GetItems()) values.InsertValue(key, 0);
  return values;
}

}  // namespace

// The fields are set before OnAttached runs, so the hook can already look up records and systems.
void AiMissionPlanner::Attach(int32_t side, AiWorldModel* model, AiCharacterRecordSet* records) {
  side_ = side;
  model_ = model;
  records_ = records;
  OnAttached();
}

AiCharacterRecord* AiMissionPlanner::FindRecord(ObjectKey key) const {
  return records_ != nullptr ? records_->FindRecord(key) : nullptr;
}

AiSystemEval* AiMissionPlanner::FindSystemEval(ObjectKey key) const {
  return model_ != nullptr ? model_->FindSystemEval(key) : nullptr;
}

// ---- taking and giving back ----

int32_t AiMissionPlanner::AddMember(ObjectKey key, ObjectKeySet& set) {
  // A key that is not a character, is already in this set or has no record is refused before
  // anything changes. Otherwise the record loses its available flag and receives this planner's id
  // and level, which keeps rankings that require the flag from offering the character again.
  if (!type_range::kCharacters.Contains(key) || set.Find(key) != nullptr) return 0;
  AiCharacterRecord* record = FindRecord(key);
  if (record == nullptr) return 0;
  record->ClearFlags(AiCharacterRecord::kAvailable);
  record->SetAssignment(GetId());
  record->SetOwnerId(0);
  record->SetReservation(GetLevel());
  record->MarkChanged();
  set.InsertKey(key);
  return 1;
}

// A new team member restarts the failure count, so CountFailure measures the team as it now
// stands. Decoys do not touch the count.
int32_t AiMissionPlanner::AddTeamMember(ObjectKey key) {
  if (!AddMember(key, team_)) return 0;
  failure_count_ = 0;
  return 1;
}

int32_t AiMissionPlanner::AddDecoy(ObjectKey key) { return AddMember(key, decoys_); }

// The record is reset only while it still names this planner, so a character that has since been
// assigned to another planner keeps that assignment. The key leaves the set in either case.
void AiMissionPlanner::GiveBack(ObjectKey key, ObjectKeySet& set) {
  AiCharacterRecord* record = FindRecord(key);
  if (record != nullptr && record->GetAssignment() == GetId()) {
    record->AddFlags(AiCharacterRecord::kAvailable);
    record->SetAssignment(0);
    record->SetOwnerId(0);
    record->SetReservation(0);
    record->MarkChanged();
  }
  set.Erase(key);
}

void AiMissionPlanner::GiveBackAll() {
  for (ObjectKey key : KeysOf(team_)) GiveBack(key, team_);
  for (ObjectKey key : KeysOf(decoys_)) GiveBack(key, decoys_);
}

void AiMissionPlanner::DropFirstDecoy() {
  if (!decoys_.Empty()) GiveBack(decoys_.GetItems().begin()->first, decoys_);
}

// ---- the team check ----

ObjectKey AiMissionPlanner::FindHoldingSystem(ObjectKey key) const {
  const AiCharacterRecord* record = FindRecord(key);
  if (record == nullptr) return ObjectKey::Null();
  ObjectKey at = record->GetLocation();
  // Climbs from the recorded location through the parents until a system key is reached. An object
  // that this side's view does not have, or one without a parent, ends the climb with the null
  // key.
  while (!type_range::kSystems.Contains(at)) {
    const GameObj* object = FindGameObjView(side_, at);
    if (object == nullptr || object->GetParent() == nullptr) return ObjectKey::Null();
    at = object->GetParent()->GetKey();
  }
  return at;
}

// Only a character standing directly in a system that is marked unsafe fails here. One who is en
// route, is located in something other than a system, or is in a system without an evaluation
// passes; one without a record does not.
int32_t AiMissionPlanner::IsLocationUsable(ObjectKey key) const {
  const AiCharacterRecord* record = FindRecord(key);
  if (record == nullptr) return 0;
  const ObjectKey location = record->GetLocation();
  if (!type_range::kSystems.Contains(location) || (record->GetFlags() & AiCharacterRecord::kEnRoute) != 0) return 1;
  const AiSystemEval* system = FindSystemEval(location);
  return system != nullptr && (system->GetCondition() & AiSystemEval::kUnsafe) != 0 ? 0 : 1;
}

// A character is acceptable when unassigned or already assigned to this planner. IsMemberFit is
// asked last, so it runs only for characters that passed the common checks.
int32_t AiMissionPlanner::IsMemberUsable(ObjectKey key) {
  const AiCharacterRecord* record = FindRecord(key);
  if (record == nullptr || (record->GetFlags() & kUnusable) != 0) return 0;
  if (record->GetAssignment() != 0 && record->GetAssignment() != GetId()) return 0;
  if (!IsLocationUsable(key)) return 0;
  return IsMemberFit(key);
}

// Returns every unusable character from both sets. The flag kMemberPassed ends up true if at least
// one member or decoy remains, not only if all of them passed.
void AiMissionPlanner::CheckTeam() {
  SetFlag(kMemberPassed, false);
  for (ObjectKeySet* set : {&team_, &decoys_}) {
    for (ObjectKey key : KeysOf(*set)) {
      if (IsMemberUsable(key)) {
        SetFlag(kMemberPassed, true);
      } else {
        GiveBack(key, *set);
      }
    }
  }
}

// ---- team and decoy choice ----

void AiMissionPlanner::TakePicks(ObjectKeySet& set, int32_t size, bool decoys) {
  // The loop ends when the set is full or the pick is no longer a character key. Picks in unsafe
  // systems are skipped, so the set can stay below the wanted size even when candidates were
  // ranked.
  for (ObjectKey key = selector_.PickBest(); type_range::kCharacters.Contains(key) && int32_t(set.Size()) < size;
       key = selector_.PickBest()) {
    if (!IsLocationUsable(key)) continue;
    if (decoys) {
      AddDecoy(key);
    } else {
      AddTeamMember(key);
    }
  }
  // Leftover entries are dropped, since the next choice uses the same selector and would otherwise
  // still find them there.
  selector_.Clear();
}

// Fills the team from up to three rankings: the first rating, a second one unless it is negative,
// and nearness to the staging system if one is known. With a team size of 3 and two members
// present, one more is taken; if no pick is usable, kTeamComplete stays false and the two are
// kept.
void AiMissionPlanner::PickTeamByQuery(const AiTeamQuery& query) {
  SetFlag(kTeamComplete, false);
  if (int32_t(team_.Size()) >= query.team_size) {
    SetFlag(kTeamComplete, true);
    return;
  }
  if (records_ == nullptr) return;
  selector_.AddList(records_->RankByRating(query.required_status, query.required_ability, query.excluded_status, 0,
                                           query.rating, query.minimum, kMaxRating, kHighFirst));
  if (query.second_rating >= 0) {
    selector_.AddList(records_->RankByRating(query.required_status, query.required_ability, query.excluded_status,
                                             0, query.second_rating, query.minimum, kMaxRating, kHighFirst));
  }
  if (type_range::kSystems.Contains(staging_system_)) {
    selector_.AddList(records_->RankByDistance(staging_system_, query.required_status, query.required_ability,
                                               query.excluded_status, 0, kLowFirst));
  }
  TakePicks(team_, query.team_size, false);
  SetFlag(kTeamComplete, int32_t(team_.Size()) >= query.team_size);
}

// Looks for decoys only while fewer than wanted are held, and accepts ratings from 51 upward. If
// wanted is 0, the set counts as complete at once.
void AiMissionPlanner::PickDecoys(int32_t wanted, uint32_t ability) {
  SetFlag(kDecoysComplete, false);
  if (int32_t(decoys_.Size()) < wanted && records_ != nullptr) {
    constexpr uint32_t kDecoyStatus =
        AiCharacterRecord::kSpecialForce | AiCharacterRecord::kAvailable | AiCharacterRecord::kOwnHands;
    constexpr int32_t kEspionage = 1;
    selector_.AddList(records_->RankByRating(kDecoyStatus, ability, kUnusable, 0, kEspionage, 51, kMaxRating,
                                             kHighFirst));
    if (type_range::kSystems.Contains(staging_system_)) {
      selector_.AddList(records_->RankByDistance(staging_system_, kDecoyStatus, ability, kUnusable, 0, kLowFirst));
    }
    TakePicks(decoys_, wanted, true);
  }
  if (int32_t(decoys_.Size()) >= wanted) {
    SetFlag(kDecoysComplete, true);
    // At most one surplus decoy is returned per call. With 1 wanted and 3 held, this pass leaves 2
    // and the next one leaves 1.
    if (int32_t(decoys_.Size()) > wanted) DropFirstDecoy();
  }
}

// The decoy step counts as done although none are sought. One held decoy goes back per call, so
// several need several passes.
void AiMissionPlanner::SkipDecoys() {
  SetFlag(kDecoysComplete, true);
  DropFirstDecoy();
}

// ---- orders ----

std::unique_ptr<OrderBase> AiMissionPlanner::MakeMoveToStaging(const ObjectKeySet& movers) const {
  // With nobody to move there is no order at all, rather than an order without objects.
  if (movers.Empty()) return nullptr;
  auto order = std::make_unique<MoveOrder>();
  order->SetSide(side_);
  order->CopyObjects(ValueSetOf(movers));
  order->SetTarget(staging_system_);
  return order;
}

// Team members become the order's objects and decoys its co-located ones. Unavailable characters
// and those without a record are left out but stay in their sets. Everyone sent is marked
// kSentOnMission, which MissionEnded clears again.
std::unique_ptr<OrderBase> AiMissionPlanner::BuildMissionOrder() {
  if (!NamesObject(target_)) return nullptr;
  auto order = std::make_unique<MissionOrder240>();
  order->SetSide(side_);
  order->SetTarget(target_);
  order->SetMissionTypeKey(mission_type_);
  order->SetMissionParam1(GetId());
  ObjectKeyValueSet members;
  for (const auto& [key, node] : team_.GetItems()) {
    AiCharacterRecord* record = FindRecord(key);
    if (record == nullptr || (record->GetFlags() & kUnavailable) != 0) continue;
    record->AddFlags(AiCharacterRecord::kSentOnMission);
    members.InsertValue(key, 0);
  }
  order->CopyObjects(members);
  for (const auto& [key, node] : decoys_.GetItems()) {
    AiCharacterRecord* record = FindRecord(key);
    if (record == nullptr || (record->GetFlags() & kUnavailable) != 0) continue;
    record->AddFlags(AiCharacterRecord::kSentOnMission);
    order->CoLocated().InsertValue(key, 0);
  }
  return order;
}

// ---- the mission's course ----

void AiMissionPlanner::NoteMission(ObjectKey mission) {
  // FinishMission remembers the missions that are over, so a late notice about one of them cannot
  // mark the planner as busy again.
  if (finished_missions_.Find(mission) != nullptr) return;
  mission_ = mission;
  flags_ |= kMissionInProgress;
}

void AiMissionPlanner::NoteTaskStatus(int32_t value) {
  // The mission's wait at its repeat decision announces itself by TaskStatus 0, in the same delivery as
  // the outcome that asked for the decision. Marking the mission in progress then would keep the planner
  // from being stepped until the wait is over, so the decision could never be taken: while a decision is
  // pending, the wait leaves the planner idle and its next pass decides.
  if (value == 0 && (flags_ & (kStopMission | kMayRepeat)) != 0) return;
  OnTaskStatus(value);
}

// Acts only when this side sees the mission and its phase is 8. Until then it returns null with
// the flags untouched, so a later pass through step 1 asks again.
std::unique_ptr<OrderBase> AiMissionPlanner::StopOrRepeat() {
  const Mission* mission = FindMissionView<Mission>(side_, mission_);
  if (mission == nullptr || mission->GetPhase() != 8) return nullptr;
  // A refused repeat is turned into a stop, so one branch below serves both a refusal and a stop
  // that was already requested.
  if ((flags_ & kMayRepeat) != 0 && ShouldRepeat() == 0) {
    flags_ &= ~kMayRepeat;
    flags_ |= kStopMission;
  }
  std::unique_ptr<OrderBase> order;
  if ((flags_ & kStopMission) != 0) {
    order = std::make_unique<Order250>();
    order->SetSide(side_);
    ObjectKeyValueSet missions;
    missions.InsertValue(mission_, 0);
    order->CopyObjects(missions);
  } else {
    // The mission goes on under this planner, which waits for it again.
    flags_ |= kMissionInProgress;
  }
  // The decision is now taken either way. Flags left standing would make step 1 come back here
  // instead of going on to the team.
  flags_ &= ~(kStopMission | kMayRepeat);
  return order;
}

// Clears the mission flags and the sent marks. Normally only injured or captured characters, and
// those without a record, are returned, and the rest stay for the next mission.
void AiMissionPlanner::MissionEnded() {
  flags_ &= ~(kStopMission | kMayRepeat | kMissionInProgress);
  // Read before the flag is cleared below. Giving up returns the whole team and forgets the
  // staging system, so the next pass has to find a new one; decoys are still judged one by one.
  const bool give_up = (flags_ & kGiveUp) != 0;
  constexpr uint32_t kHurtOrTaken = AiCharacterRecord::kInjured | AiCharacterRecord::kCaptured;
  for (ObjectKey key : KeysOf(team_)) {
    AiCharacterRecord* record = FindRecord(key);
    if (record != nullptr) {
      record->ClearFlags(AiCharacterRecord::kSentOnMission);
      record->MarkChanged();
    }
    if (give_up || record == nullptr || (record->GetFlags() & kHurtOrTaken) != 0) GiveBack(key, team_);
  }
  if (give_up) staging_system_.SetNull();
  flags_ &= ~kGiveUp;
  for (ObjectKey key : KeysOf(decoys_)) {
    AiCharacterRecord* record = FindRecord(key);
    if (record != nullptr) {
      record->ClearFlags(AiCharacterRecord::kSentOnMission);
      record->MarkChanged();
    }
    if (record == nullptr || (record->GetFlags() & kHurtOrTaken) != 0) GiveBack(key, decoys_);
  }
}

// Returns 1 when the failures exceed the limit. With a RetryLimit of 2, the first and second
// failure return 0, and the third sets kGiveUp, resets the count to 0 and returns 1. MissionEnded
// then acts on the flag.
int32_t AiMissionPlanner::CountFailure() {
  ++failure_count_;
  if (RetryLimit() >= failure_count_) return 0;
  flags_ |= kGiveUp;
  failure_count_ = 0;
  return 1;
}

// Ends the busy state and records the mission once, so that NoteMission ignores further notices
// about it.
void AiMissionPlanner::FinishMission() {
  flags_ &= ~kMissionInProgress;
  if (finished_missions_.Find(mission_) == nullptr) finished_missions_.InsertKey(mission_);
}

void AiMissionPlanner::Release() {
  // Compares the whole top four bits, so the planner is retired only when the release request is
  // the sole flag among them. Members are given back first, while the planner can still match its
  // id against their records. OnRelease runs in either case.
  if ((flags_ & 0xF0000000u) == kReleaseRequested) {
    GiveBackAll();
    if (model_ != nullptr) model_->RetirePlanner(GetId());
  }
  OnRelease();
}

// A pending stop or repeat decision goes before a release request, which then waits for a later
// pass. With neither pending, the planner moves on to the team check.
std::unique_ptr<OrderBase> AiMissionPlanner::DecideOrRelease() {
  if ((flags_ & (kStopMission | kMayRepeat)) != 0) {
    EndPass();
    return StopOrRepeat();
  }
  if ((flags_ & kReleaseRequested) != 0) {
    EndPass();
    Release();
    return nullptr;
  }
  step_ = 2;
  return nullptr;
}

// Values outside 3 to 10 leave the mission in progress.
void AiMissionPlanner::OnCompletionStatus(int32_t value) {
  if (value >= 3 && value <= 10) FinishMission();
}

// ---- free planners ----

std::unique_ptr<OrderBase> AiFreePlanner::NextOrder(int32_t* flag) {
  std::unique_ptr<OrderBase> order;
  // The step number is part of the saved form, so renumbering the cases would change where a
  // loaded planner resumes. A value without a case goes back to step 1.
  switch (GetStep()) {
    case 1:
      order = DecideOrRelease();
      break;
    case 2:
      CheckTeam();
      SetStep(3);
      break;
    case 3:
      ChooseTeam();
      SetStep(4);
      break;
    case 4:
      ChooseDecoys();
      SetStep(5);
      break;
    case 5:
      ChooseTarget();
      SetStep(6);
      break;
    case 6:
      NextOrEnd(ChooseStaging() != 0, 7);
      break;
    case 7:
      order = Assemble();
      // Assemble must run first, because it sets kTeamGathered anew for this test. A target is
      // also required, as BuildMissionOrder yields nothing without one.
      NextOrEnd(HasFlag(kTeamGathered) && HasFlag(kTargetChosen), 8);
      break;
    case 8:
      order = BuildMissionOrder();
      EndPass();
      break;
    default:
      SetStep(1);
      break;
  }
  ReportMore(flag);
  return order;
}

// Works like PickTeamByQuery but ranks by rating alone, without regard to distance. A negative
// second_rating means that there is no second ranking.
void AiFreePlanner::PickTeam(uint32_t ability, int32_t rating, int32_t minimum, uint32_t excluded_status,
                             uint32_t excluded_ability, int32_t team_size, int32_t second_rating) {
  SetFlag(kTeamComplete, false);
  if (int32_t(Team().Size()) >= team_size) {
    SetFlag(kTeamComplete, true);
    return;
  }
  if (Records() == nullptr) return;
  Selector().AddList(Records()->RankAvailable(0, AiCharacterRecord::kOwnHands, ability, excluded_status,
                                              excluded_ability, rating, minimum, kMaxRating, kHighFirst));
  if (second_rating >= 0) {
    Selector().AddList(Records()->RankAvailable(0, AiCharacterRecord::kOwnHands, ability, excluded_status,
                                                excluded_ability, second_rating, minimum, kMaxRating, kHighFirst));
  }
  for (ObjectKey key = Selector().PickBest();
       type_range::kCharacters.Contains(key) && int32_t(Team().Size()) < team_size; key = Selector().PickBest()) {
    // The ranking does not settle whether the character's system is safe to leave, so each pick is
    // tested here and passed over if it fails.
    if (IsLocationUsable(key)) AddTeamMember(key);
  }
  Selector().Clear();
  SetFlag(kTeamComplete, int32_t(Team().Size()) >= team_size);
}

// Tries places in a fixed order: the present staging system, the target system itself, a held and
// open system in the target's sector, a held one near that sector, and at last a system where a
// team member already is. Without a complete team the staging system is cleared.
int32_t AiFreePlanner::ChooseStaging() {
  SetFlag(kStagingFound, false);
  if (!HasFlag(kTeamComplete)) {
    SetStagingSystem(ObjectKey::Null());
    return 0;
  }
  if (GetStagingSystem().IsValid()) {
    const AiSystemEval* staging = FindSystemEval(GetStagingSystem());
    if (staging != nullptr && IsHeldAndOpen(*staging)) {
      SetFlag(kStagingFound, true);
      return 1;
    }
    // A staging system that has an evaluation but is lost or unsafe is dropped. One without an
    // evaluation is kept, and it is accepted further down unless the target leads to another.
    if (staging != nullptr) SetStagingSystem(ObjectKey::Null());
  }
  const AiSystemEval* target = GetTargetSystem().IsValid() ? FindSystemEval(GetTargetSystem()) : nullptr;
  if (target != nullptr) {
    if (IsHeldAndOpen(*target)) {
      SetStagingSystem(GetTargetSystem());
    } else if (Model() != nullptr && target->GetSector() != nullptr) {
      const ObjectKey sector = target->GetSector()->GetKey();
      AiEvalFilter open;
      open.required_role = kHeld;
      // The bit is added, so exclusions that the filter already starts with stay in force.
      open.excluded_flags |= AiSystemEval::kUnsafe;
      ObjectKey found = Selector().PickBestOf(Model()->RankSectorSystemsAtRandom(sector, open, kHighFirst));
      if (!type_range::kSystems.Contains(found)) {
        AiEvalFilter elsewhere;
        elsewhere.required_role = kHeld;
        elsewhere.excluded_role = kNotForStaging;
        found = Model()->NearestSectorSystem(sector, elsewhere);
      }
      SetStagingSystem(found);
    }
  }
  if (type_range::kSystems.Contains(GetStagingSystem())) {
    SetFlag(kStagingFound, true);
    return 1;
  }
  // Reached only when neither the old staging system nor the target gave a system. The first
  // member in a held, open system decides.
  for (const auto& [key, node] : Team().GetItems()) {
    if (FindRecord(key) == nullptr) continue;
    const ObjectKey holding = FindHoldingSystem(key);
    const AiSystemEval* system = FindSystemEval(holding);
    if (system != nullptr && IsHeldAndOpen(*system)) {
      SetStagingSystem(holding);
      SetFlag(kStagingFound, true);
      break;
    }
  }
  return HasFlag(kStagingFound) ? 1 : 0;
}

// One team member at the staging system is enough for kTeamGathered; a decoy there does not count.
// With one of three members present, the flag is set and the other two still go into the move
// order.
std::unique_ptr<OrderBase> AiFreePlanner::Assemble() {
  SetFlag(kTeamGathered, false);
  ObjectKeySet movers;
  for (const ObjectKeySet* set : {&Team(), &Decoys()}) {
    for (const auto& [key, node] : set->GetItems()) {
      const AiCharacterRecord* record = FindRecord(key);
      if (record == nullptr || (record->GetFlags() & kUnavailable) != 0) continue;
      if (record->GetLocation() != GetStagingSystem()) {
        movers.InsertKey(key);
      } else if (set == &Team()) {
        SetFlag(kTeamGathered, true);
      }
    }
  }
  return MakeMoveToStaging(movers);
}

// Members without a record add nothing, and kNoStrength makes the whole sum 0 whatever the team
// is.
int32_t AiFreePlanner::TeamRatingSum(int32_t rating) const {
  if (HasFlag(kNoStrength)) return 0;
  int32_t sum = 0;
  for (const auto& [key, node] : Team().GetItems()) {
    if (const AiCharacterRecord* record = FindRecord(key)) sum += record->GetRating(rating);
  }
  return sum;
}

// Besides testing the opportunity, this makes the target system the staging system when the side
// holds it and bit 9 does not bar it. That happens even if the result is 0.
int32_t AiFreePlanner::TargetStillOpen(uint32_t opportunity_bit) {
  const AiSystemEval* target = FindSystemEval(GetTargetSystem());
  if (target == nullptr) return 0;
  if ((target->GetRole() & kHeld) != 0 && (target->GetRole() & kNotForStaging) == 0) {
    SetStagingSystem(GetTargetSystem());
  }
  return (target->GetOpportunity() & opportunity_bit) != 0 ? 1 : 0;
}

void AiFreePlanner::PickTargetInSector(uint32_t sector_bit, uint32_t system_bit, int32_t sector_column) {
  if (Model() == nullptr) return;
  AiEvalFilter sectors;
  // The filter's flags are 64 bits wide and the caller's bits belong in the upper half: 0x10
  // becomes 0x1000000000. The cast must come before the shift, since a 32-bit value cannot be
  // shifted by 32.
  sectors.required_flags = uint64_t(sector_bit) << 32;
  AiEvalFilter systems;
  systems.required_flags |= uint64_t(system_bit) << 32;
  ObjectKey system;
  // Without a staging system, the sector and then the system with the best score win. With one,
  // nearness to it decides both choices.
  if (!type_range::kSystems.Contains(GetStagingSystem())) {
    const ObjectKey sector = Selector().PickBestOf(Model()->RankSectors(sectors, sector_column, kHighFirst));
    SetTargetSystem(sector);
    system = Selector().PickBestOf(Model()->RankSectorSystems(sector, systems, 0, kHighFirst));
  } else {
    const ObjectKey staging = GetStagingSystem();
    const ObjectKey sector = Selector().PickBestOf(Model()->RankSectorsByDistance(staging, sectors, kLowFirst));
    SetTargetSystem(sector);
    system = Selector().PickBestOf(Model()->RankSectorSystemsByDistance(sector, staging, systems, kLowFirst));
  }
  SetTargetSystem(system);
  // Only a real system key sets the target and the flag. Otherwise both stay as KeepOrPickTarget
  // cleared them, and it reports 0.
  if (type_range::kSystems.Contains(system)) {
    SetTarget(system);
    SetFlag(kTargetChosen, true);
  }
}

// The previous target system is kept as long as its opportunity still shows system_bit, so the
// planner stays with it from pass to pass. A new one is sought only when that bit is gone, and an
// incomplete team clears the target system.
int32_t AiFreePlanner::KeepOrPickTarget(uint32_t sector_bit, uint32_t system_bit, int32_t sector_column) {
  SetTarget(ObjectKey::Null());
  SetFlag(kTargetChosen, false);
  if (!HasFlag(kTeamComplete)) {
    SetTargetSystem(ObjectKey::Null());
    return 0;
  }
  const AiSystemEval* target = FindSystemEval(GetTargetSystem());
  if (GetTargetSystem().IsValid() && target != nullptr && (target->GetOpportunity() & system_bit) != 0) {
    SetTarget(GetTargetSystem());
    SetFlag(kTargetChosen, true);
  } else {
    PickTargetInSector(sector_bit, system_bit, sector_column);
  }
  return HasFlag(kTargetChosen) ? 1 : 0;
}

int32_t AiFreePlanner::CountDecoysAtStaging() const {
  int32_t count = 0;
  for (const auto& [key, node] : Decoys().GetItems()) {
    const AiCharacterRecord* record = FindRecord(key);
    if (record != nullptr && (record->GetFlags() & kUnavailable) == 0 && record->GetLocation() == GetStagingSystem()) {
      ++count;
    }
  }
  return count;
}

// ---- system planners ----

std::unique_ptr<OrderBase> AiSystemPlanner::NextOrder(int32_t* flag) {
  std::unique_ptr<OrderBase> order;
  switch (GetStep()) {
    case 1:
      order = DecideOrRelease();
      break;
    case 2: {
      // The target is cleared and asked for anew on each pass, so a change in the system record's
      // answer takes effect at once. Without a usable target, step 9 gives the team back instead
      // of holding it idle.
      SetTarget(ObjectKey::Null());
      SetTargetSystem(ObjectKey::Null());
      SetFlag(kTargetChosen, false);
      ObjectKey system;
      ObjectKey target;
      if (AiSystemRecord* record = Model() != nullptr ? Model()->FindSystemRecord(system_record_id_) : nullptr) {
        record->PostureQuery(int32_t(GetMissionType().GetRecordId()), &system, &target);
      }
      SetTargetSystem(system);
      SetTarget(target);
      SetFlag(kTargetChosen, NamesObject(target) && type_range::kSystems.Contains(system));
      SetStep(HasFlag(kTargetChosen) ? 3 : 9);
      break;
    }
    case 3:
      // Staging is settled before the team here, so the team and decoy choices can rank candidates
      // by distance to it.
      SetStep(ChooseStaging() != 0 ? 4 : 9);
      break;
    case 4:
      CheckTeam();
      SetStep(5);
      break;
    case 5:
      ChooseTeam();
      SetStep(6);
      break;
    case 6:
      ChooseDecoys();
      SetStep(7);
      break;
    case 7:
      order = Assemble();
      NextOrEnd(HasFlag(kTeamGathered), 8);
      break;
    case 8:
      order = BuildMissionOrder();
      EndPass();
      break;
    case 9:
      ReleaseTeam();
      EndPass();
      break;
    default:
      SetStep(1);
      break;
  }
  ReportMore(flag);
  return order;
}

// AddMember stores the level as the reservation of each new member. A change must therefore be
// carried to those already held, except where the record no longer names this planner.
void AiSystemPlanner::SetLevel(int32_t level) {
  if (level == level_) return;
  level_ = level;
  for (const ObjectKeySet* set : {&Team(), &Decoys()}) {
    for (const auto& [key, node] : set->GetItems()) {
      AiCharacterRecord* record = FindRecord(key);
      if (record != nullptr && record->GetAssignment() == GetId()) record->SetReservation(level);
    }
  }
}

// Prefers a system in the planner's own sector and goes outside only when none is held and open.
// The flag kStagingAway records that an outside system was chosen here, which decides whether a
// later pass may keep it.
int32_t AiSystemPlanner::ChooseStaging() {
  SetFlag(kStagingFound, false);
  if (!type_range::kSectors.Contains(sector_)) return 0;
  const auto in_sector = [this](const AiSystemEval& system) {
    return system.GetSector() != nullptr && system.GetSector()->GetKey() == sector_;
  };
  if (const AiSystemEval* staging = FindSystemEval(GetStagingSystem());
      GetStagingSystem().IsValid() && staging != nullptr) {
    const bool held = (staging->GetRole() & kHeld) != 0;
    const bool blockaded = (staging->GetCondition() & AiSystemEval::kUnsafe) != 0;
    if (held && in_sector(*staging)) {
      SetFlag(kStagingAway, false);
      if (blockaded) {
        SetStagingSystem(ObjectKey::Null());
      } else {
        SetFlag(kStagingFound, true);
      }
    } else if (held) {
      // Elsewhere: kept only when it was chosen as a place elsewhere; else a later step may replace it.
      if (HasFlag(kStagingAway)) {
        if (blockaded) {
          SetStagingSystem(ObjectKey::Null());
        } else {
          SetFlag(kStagingFound, true);
        }
      }
    } else if (in_sector(*staging) || HasFlag(kStagingAway)) {
      SetStagingSystem(ObjectKey::Null());
    }
    if (HasFlag(kStagingFound)) return 1;
  }
  // A system in the sector that already holds a team member comes before a random one.
  for (const auto& [key, node] : Team().GetItems()) {
    const ObjectKey holding = FindHoldingSystem(key);
    const AiSystemEval* system = FindSystemEval(holding);
    if (system != nullptr && in_sector(*system) && IsHeldAndOpen(*system)) {
      SetStagingSystem(holding);
      SetFlag(kStagingAway, false);
      SetFlag(kStagingFound, true);
      return 1;
    }
  }
  SetFlag(kStagingFound, false);
  SetFlag(kStagingAway, false);
  if (Model() == nullptr) return 0;
  AiEvalFilter open;
  open.required_role = kHeld;
  open.excluded_flags |= AiSystemEval::kUnsafe;
  const ObjectKey found = Selector().PickBestOf(Model()->RankSectorSystemsAtRandom(sector_, open, kHighFirst));
  if (type_range::kSystems.Contains(found)) {
    SetStagingSystem(found);
    SetFlag(kStagingFound, true);
    return 1;
  }
  AiEvalFilter elsewhere;
  elsewhere.required_role = kHeld;
  elsewhere.excluded_role = kNotForStaging;
  const ObjectKey nearest = Model()->NearestSectorSystem(sector_, elsewhere);
  if (!type_range::kSystems.Contains(nearest)) return 0;
  SetStagingSystem(nearest);
  SetFlag(kStagingFound, true);
  // Without this mark the next pass would not accept the outside system again and would repeat the
  // search.
  SetFlag(kStagingAway, true);
  return 1;
}

// Stricter than the free planner's version: every member and decoy must be available and at the
// staging system, and both choices must be complete. With the whole team present and one decoy
// elsewhere, the flag stays false and only that decoy is ordered to move.
std::unique_ptr<OrderBase> AiSystemPlanner::Assemble() {
  SetFlag(kTeamGathered, false);
  bool all_present = !Team().Empty();
  ObjectKeySet movers;
  for (const ObjectKeySet* set : {&Team(), &Decoys()}) {
    for (const auto& [key, node] : set->GetItems()) {
      const AiCharacterRecord* record = FindRecord(key);
      if (record == nullptr || (record->GetFlags() & kUnavailable) != 0) {
        all_present = false;
      } else if (record->GetLocation() != GetStagingSystem()) {
        all_present = false;
        movers.InsertKey(key);
      }
    }
  }
  if (all_present && HasFlag(kTeamComplete) && HasFlag(kDecoysComplete)) SetFlag(kTeamGathered, true);
  return MakeMoveToStaging(movers);
}

void AiSystemPlanner::ReleaseTeam() {
  // While a mission runs or its decision is pending, the members are still tied to it and must
  // stay in the sets.
  if ((GetFlags() & (kStopMission | kMayRepeat | kMissionInProgress)) == 0) GiveBackAll();
}

int32_t AiSystemPlanner::DecoysForTarget() const {
  const AiSystemEval* target = FindSystemEval(GetTargetSystem());
  // In 64 bits: a saved evaluation's column may stand at the edge of the int range.
  return target != nullptr ? static_cast<int32_t>((int64_t{target->GetColumn(29)} + 2) / 2) : 0;
}

// ---- saved form ----

int32_t AiMissionPlanner::Load(io::istream& in) {
  // The keys pass through locals and are stored only if the stream is still good, but the step,
  // flags and side are read straight into the fields. After a result of 0 the planner may be
  // partly filled.
  int32_t id = 0;
  uint32_t mission = 0, type = 0, target = 0, target_system = 0, staging = 0;
  ReadInt32(in, &id);
  ReadInt32(in, &step_);
  ReadInt32(in, &flags_);
  ReadInt32(in, &side_);
  if (!ReadKeys(in, {&mission, &type, &target, &target_system, &staging})) return 0;
  // The id has to survive a save, because character records name their planner by it and GiveBack
  // compares the two.
  SetId(id);
  mission_ = ObjectKey(mission);
  mission_type_ = TypeKey(type);
  target_ = ObjectKey(target);
  target_system_ = ObjectKey(target_system);
  staging_system_ = ObjectKey(staging);
  if (!selector_.Load(in)) return 0;
  team_.Read(in);
  decoys_.Read(in);
  finished_missions_.Read(in);
  ReadInt32(in, &failure_count_);
  return io::IsStreamGood(in);
}

int32_t AiMissionPlanner::Save(io::ostream& out) const {
  WriteInt32(out, GetId());
  WriteInt32(out, step_);
  WriteInt32(out, &flags_);
  WriteInt32(out, side_);
  for (uint32_t key :
       {mission_.Value(), mission_type_.Value(), target_.Value(), target_system_.Value(), staging_system_.Value()}) {
    WriteKey(out, key);
  }
  selector_.Save(out);
  team_.Write(out);
  decoys_.Write(out);
  finished_missions_.Write(out);
  WriteInt32(out, failure_count_);
  return io::IsStreamGood(out);
}

int32_t AiSystemPlanner::Load(io::istream& in) {
  if (!AiMissionPlanner::Load(in)) return 0;
  uint32_t sector = 0;
  ReadInt32(in, &system_record_id_);
  // Read straight into the field, not through SetLevel, so loading does not touch the reservations
  // in the character records.
  ReadInt32(in, &level_);
  ReadInt32(in, &sector);
  sector_ = ObjectKey(sector);
  return io::IsStreamGood(in);
}

int32_t AiSystemPlanner::Save(io::ostream& out) const {
  // The common part must be written first, because Load reads it before the record id, the level
  // and the sector.
  if (!AiMissionPlanner::Save(out)) return 0;
  WriteInt32(out, system_record_id_);
  WriteInt32(out, level_);
  WriteKey(out, sector_.Value());
  return io::IsStreamGood(out);
}

}  // namespace qor
