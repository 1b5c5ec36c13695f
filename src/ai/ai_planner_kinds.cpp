// The planner kinds' target choices, TaskStatus forms, claims and extra saved fields.
#include "ai/ai_planner_kinds.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "ai/ai_character_record.h"
#include "ai/ai_evaluation_set.h"
#include "ai/ai_ranked_list.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_world_model.h"
#include "core/base/object_key_set.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"

namespace qor {

namespace {

using Flags = AiMissionPlanner;

// Decides where each kind of planner sends its team and what it does when the mission reports
// back. A target choice typically tests whether the present target system still qualifies, then
// narrows from ranked sectors to ranked systems, and sets kTargetChosen once it has a target. Some
// kinds also mark their choice with claim bits in the model's shared evaluations, and must drop
// the old claim before they move on. ApplyTaskStatus turns a mission's result into flags, failure
// counts and forgotten systems, which the next choice then starts from.
constexpr uint32_t kHeld = 0x1;
constexpr uint32_t kUnheld = 0x2;
constexpr uint32_t kEnemyHeld = 0x4;
// Tested in a system's role word. Bit(9) of the opportunity word, which the espionage choice
// tests, is unrelated although the value is the same.
constexpr uint32_t kHostileFleet = 1u << 9;
constexpr uint32_t kFleetOwnSide = 0x1;
// Ship records: flag 0x80 marks the ships battle-station sabotage aims at; a fleet record has 0x10 when
// one of its ships does.
constexpr uint32_t kShipStation = 0x80;
constexpr uint32_t kFleetArmedStation = 0x10;
// The system column that decoy numbers are worked out from, both for how many are wanted and for
// how few are enough.
constexpr int32_t kDecoyColumn = 29;

constexpr uint32_t Bit(int32_t n) { return 1u << n; }
// Widened before the shift, because shifting a 32-bit value by 32 is undefined. Bit(26) ends up as
// bit 58 of the flag word.
constexpr uint64_t High(uint32_t bits) { return uint64_t(bits) << 32; }

AiEvalFilter SectorFilter(uint32_t high, uint32_t required_role = 0, uint32_t excluded_high = 0,
                          uint32_t excluded_role = 0) {
  // Filled by position, so the values must follow the field order of AiEvalFilter: required flags,
  // required role, excluded flags, excluded role.
  return {High(high), required_role, High(excluded_high), excluded_role};
}

AiEvalFilter SystemMasks(uint32_t opportunity, uint32_t control = 0, uint32_t excluded_opportunity = 0) {
  AiEvalFilter masks;
  masks.required_flags |= uint64_t(opportunity) << 32;
  masks.required_role = control;
  masks.excluded_flags |= uint64_t(excluded_opportunity) << 32;
  return masks;
}

bool IsSystem(ObjectKey key) { return type_range::kSystems.Contains(key); }
bool IsSector(ObjectKey key) { return type_range::kSectors.Contains(key); }
bool IsCharacter(ObjectKey key) { return type_range::kCharacters.Contains(key); }
bool IsValidType(ObjectKey key) { return key.GetTypeCode() != 0 && key.GetTypeCode() != 0xFF; }

// The best of the lists the rankings make by summed rank, the first the candidates (MakeRankingsLastFirst:
// each is a callable, so the order the lists are made in is fixed); the selector cleared before and after.
template <class... Rankings>
ObjectKey PickBestOfAll(AiRankedSelector& selector, Rankings&&... rankings) {
  // The selector belongs to the planner and serves all its choices, so lists left over from
  // another one would be ranked along with these.
  selector.Clear();
  for (std::unique_ptr<AiRankedList>& list : MakeRankingsLastFirst(rankings...)) selector.AddList(std::move(list));
  const ObjectKey best = selector.PickBest();
  selector.Clear();
  return best;
}

// The first candidate, in key order, whose evaluation exists and for which the decoys at the staging
// system are the kind's full number or at least half the system's column 29.
ObjectKey FirstCoveredByDecoys(const AiFreePlanner& planner, const ObjectKeySet& candidates, int32_t decoys,
                               int32_t wanted) {
  for (const auto& [key, node] : candidates.GetItems()) {
    const AiSystemEval* eval = planner.FindSystemEval(key);
    // Half is rounded down: a column value of 7 asks for 3 decoys, and a value of 0 or 1 asks for
    // none. Having exactly the wanted number passes whatever the column says.
    if (eval != nullptr && (wanted == decoys || decoys >= eval->GetColumn(kDecoyColumn) / 2)) return key;
  }
  return ObjectKey::Null();
}

void CollectListed(const AiRankedList* list, ObjectKeySet* out) {
  // A null list counts as an empty one, so callers can hand over a ranking's result untested.
  if (list == nullptr) return;
  for (const auto& item : list->GetItems()) {
    // The same system can turn up in more than one ranking, so a key already collected is skipped.
    if (out->Find(item->GetKey()) == nullptr) out->InsertKey(item->GetKey());
  }
}

// The usable persons among the place's children whose records match the rule.
void CollectTargetCharacters(const AiMissionPlanner& planner, const GameObj* place, const AiCharacterTargetRule& rule,
                             ObjectKeySet* out) {
  // Callers pass the result of a view lookup directly, so a ship without a view simply adds
  // nobody.
  if (place == nullptr) return;
  for (GameObj* person : RoleIterator::Usable(place)) {
    const AiCharacterRecord* record = planner.FindRecord(person->GetKey());
    if (record == nullptr) continue;
    const uint32_t status = record->GetFlags();
    // One common bit with each mask is enough, but both masks must be hit, so a mask of 0 would
    // match nobody.
    if ((status & rule.status_mask_a) != 0 && (status & rule.status_mask_b) != 0 &&
        out->Find(person->GetKey()) == nullptr) {
      out->InsertKey(person->GetKey());
    }
  }
}

// A matching person at the target system, or aboard the fleets there the rule searches; one at random.
ObjectKey PickTargetCharacter(const AiFreePlanner& planner, const AiCharacterTargetRule& rule) {
  const int32_t side = planner.GetSide();
  const GameObj* view = FindSystemView<GameObj>(side, planner.GetTargetSystem());
  const AiSystemEval* eval = planner.FindSystemEval(planner.GetTargetSystem());
  if (view == nullptr || eval == nullptr) return ObjectKey::Null();
  ObjectKeySet found;
  // The system's opportunity bits decide which places are searched at all; persons elsewhere in
  // the system are not considered when the matching bit is off.
  if ((eval->GetOpportunity() & rule.at_system_bit) != 0) CollectTargetCharacters(planner, view, rule, &found);
  if ((eval->GetOpportunity() & rule.in_fleet_bit) != 0) {
    for (GameObj* fleet : FleetIterator::Usable(view)) {
      // Own fleets and fleets without the rule's bit are passed over. The ships come from the
      // fleet's record, while the persons aboard come from each ship's view.
      const AiFleetEval* record = planner.Model()->FindFleetEval(fleet->GetKey());
      if (record == nullptr || (record->GetFlags() & kFleetOwnSide) != 0 ||
          (record->GetFlags() & rule.fleet_bit) == 0) {
        continue;
      }
      for (const auto& [ship, node] : record->Ships().GetItems()) {
        CollectTargetCharacters(planner, FindCapShipView<GameObj>(side, ship), rule, &found);
      }
    }
  }
  if (found.Empty()) return ObjectKey::Null();
  // The set is known not to be empty here, so there is an element to step to. The keys have no
  // index, hence the walk from the beginning.
  auto at = found.GetItems().begin();
  std::advance(at, RollBelow(int32_t(found.Size())));
  return at->first;
}

// The best sector of the filter: the nearest to the staging system when there is one, else at random.
ObjectKey PickSectorFromStaging(AiFreePlanner& planner, const AiEvalFilter& filter, int32_t distance_order,
                                int32_t random_order) {
  const AiWorldModel* model = planner.Model();
  if (IsSystem(planner.GetStagingSystem())) {
    return planner.Selector().PickBestOf(
        model->RankSectorsByDistance(planner.GetStagingSystem(), filter, distance_order));
  }
  return planner.Selector().PickBestOf(model->RankSectorsAtRandom(filter, random_order));
}

// Step 5 of the state variants: a target system in a claimed sector with a record is taken and claimed.
int32_t TakeClaimedTarget(AiFreePlanner& planner, ObjectKey sector, uint64_t claim) {
  const AiWorldModel* model = planner.Model();
  // A failed test leaves kTargetChosen as it was, so this relies on KeepTargetSystem having
  // cleared it earlier in the same choice. The sector is claimed only when there is a target
  // system to go with it.
  if (IsSystem(planner.GetTargetSystem()) && IsSector(sector) && model->FindSectorEval(sector) != nullptr) {
    ai_planner_detail::ClaimSector(model, sector, claim, true);
    planner.SetTarget(planner.GetTargetSystem());
    planner.SetFlag(Flags::kTargetChosen, true);
  }
  return planner.HasFlag(Flags::kTargetChosen) ? 1 : 0;
}

// Step 1 of the free kinds with a kept target: target null, kTargetChosen cleared; 1 (and the target
// system as target) when the target system's evaluation passes.
template <class Keep>
bool KeepTargetSystem(AiFreePlanner& planner, Keep keep) {
  // The target and its flag are cleared, but the target system is not: after a false answer it
  // still holds the old key, and the caller has to replace or clear it.
  planner.SetTarget(ObjectKey::Null());
  planner.SetFlag(Flags::kTargetChosen, false);
  const AiSystemEval* eval = planner.FindSystemEval(planner.GetTargetSystem());
  if (eval == nullptr || !keep(*eval)) return false;
  planner.SetTarget(planner.GetTargetSystem());
  planner.SetFlag(Flags::kTargetChosen, true);
  return true;
}

void StampTarget(AiMissionPlanner& planner) {
  // Looks the system up by the planner's target system, so it must run before that key is cleared.
  if (AiSystemEval* eval = planner.FindSystemEval(planner.GetTargetSystem())) eval->StampMissionDay();
}

}  // namespace

namespace ai_planner_detail {

// Sets or clears the claim bits of the sector's flag word; nothing without its record.
void ClaimSector(const AiWorldModel* model, ObjectKey sector, uint64_t claim, bool on) {
  // A planner that has claimed nothing yet passes a key that is no sector, and the call then does
  // nothing.
  AiSectorEval* record = IsSector(sector) ? model->FindSectorEval(sector) : nullptr;
  if (record == nullptr) return;
  // Only the claim bits change; the other flags in the same word are shared with the rest of the
  // model and must survive.
  record->SetFlagWord(on ? record->GetFlagWord() | claim : record->GetFlagWord() & ~claim);
}

int32_t TeamStrength(const AiMissionPlanner& planner, int32_t strength) {
  if (planner.HasFlag(Flags::kNoStrength)) return 0;
  // Summed in 64 bits and clamped at the end, so a large team or extreme ratings cannot overflow
  // the 32-bit result.
  int64_t sum = 0;
  for (const auto& [key, node] : planner.Team().GetItems()) {
    const AiCharacterRecord* record = planner.FindRecord(key);
    if (record == nullptr) continue;
    // This strength code is no single rating but the mean of two, rounded towards zero: 61 and 70
    // count as 65.
    const int32_t value = strength == ai_rating::kEspionageAndCombat
                              ? (record->GetRating(ai_rating::kEspionage) + record->GetRating(ai_rating::kCombat)) / 2
                              : record->GetRating(strength);
    sum += value;
  }
  return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void ApplyTaskStatus(AiMissionPlanner& planner, AiTaskStatusForm form, int32_t value) {
  // Waiting is not a result: the mission counts as in progress again, and neither the failure
  // count nor the finished missions change.
  if (value == 0) {
    planner.SetFlag(Flags::kMissionInProgress, true);
    return;
  }
  // Statuses other than 2 and 3 leave the planner as it is.
  if (value != 2 && value != 3) return;
  const bool success = value == 3;
  switch (form) {
    case AiTaskStatusForm::kRepeatable:
      // Finished either way; the repeat decision at the mission's next phase 8 goes on or stops it.
      planner.FinishMission();
      if (success) {
        planner.SetFailureCount(0);
        planner.SetFlag(Flags::kMayRepeat, true);
      } else {
        // Past the retry limit the team goes back (kGiveUp) and the mission is stopped.
        planner.SetFlag(planner.CountFailure() != 0 ? Flags::kStopMission : Flags::kMayRepeat, true);
      }
      // Leaves at once because this form has already called FinishMission; the other forms break
      // out to the call at the end.
      return;
    case AiTaskStatusForm::kSimple:
    case AiTaskStatusForm::kSystemEspionage:
      if (success) {
        if (form == AiTaskStatusForm::kSystemEspionage) StampTarget(planner);
        planner.SetFailureCount(0);
      } else {
        // CountFailure sets kGiveUp by itself once the retry limit is passed, so its answer is not
        // needed here.
        planner.CountFailure();
      }
      break;
    case AiTaskStatusForm::kFreeRecon:
    case AiTaskStatusForm::kFreeEspionage:
      if (success) {
        StampTarget(planner);
        planner.SetFailureCount(0);
      }
      // Forgotten after success and failure alike, so the next choice has to find a new system.
      // This comes after the stamp, which still needs the key. A failure is not counted in these
      // two forms.
      planner.SetTargetSystem(ObjectKey::Null());
      if (form == AiTaskStatusForm::kFreeEspionage) planner.SetStagingSystem(ObjectKey::Null());
      break;
    case AiTaskStatusForm::kRecruit:
      if (success) {
        // A system just won over is a good place to gather the next team.
        const AiSystemEval* eval = planner.FindSystemEval(planner.GetTargetSystem());
        // Staging needs a system that is held and has no hostile fleet. If the test fails, the
        // former staging system stays.
        if (eval != nullptr && (eval->GetRole() & kHeld) != 0 && (eval->GetRole() & kHostileFleet) == 0) {
          planner.SetStagingSystem(planner.GetTargetSystem());
        }
        planner.SetFailureCount(0);
      } else {
        planner.CountFailure();
      }
      break;
    // A failure changes no count here, so it never brings this form nearer to giving up.
    case AiTaskStatusForm::kSystemRecon:
      if (success) {
        StampTarget(planner);
        planner.SetFailureCount(0);
      }
      break;
  }
  planner.FinishMission();
}

}  // namespace ai_planner_detail

// ---- diplomacy ----

void AiDiplomacyPlanner::SetClaim(bool on) {
  // Works on whatever the target system is at this moment, so an old claim must be dropped before
  // the key is replaced. PickSystem leaves claimed systems out.
  AiSystemEval* eval = FindSystemEval(GetTargetSystem());
  if (eval != nullptr) eval->SetOpportunity(on ? eval->GetOpportunity() | kClaim : eval->GetOpportunity() & ~kClaim);
}

int32_t AiDiplomacyPlanner::ChooseTarget() {
  SetTarget(ObjectKey::Null());
  SetFlag(kTargetChosen, false);
  // Without a full team no system is held back: the claim goes first, while the key still names
  // the system, and only then the key.
  if (!HasFlag(kTeamComplete)) {
    SetClaim(false);
    SetTargetSystem(ObjectKey::Null());
    return 0;
  }
  if (const AiSystemEval* eval = FindSystemEval(GetTargetSystem())) {
    const bool keep = (eval->GetOpportunity() & Bit(6)) != 0 && (eval->GetRole() & kHostileFleet) == 0;
    // Either renews the claim or drops it. When the system no longer qualifies, its claim is gone
    // before PickSystem replaces the key.
    SetClaim(keep);
    if (keep) {
      SetTarget(GetTargetSystem());
      SetFlag(kTargetChosen, true);
      return 1;
    }
  }
  // PickSystem can come back without a system; the target then stays null, nothing is claimed and
  // the answer is 0.
  SetTargetSystem(PickSystem());
  if (IsSystem(GetTargetSystem())) {
    SetTarget(GetTargetSystem());
    SetFlag(kTargetChosen, true);
    SetClaim(true);
  }
  return HasFlag(kTargetChosen) ? 1 : 0;
}

ObjectKey AiDiplomacyPlanner::PickSystem() {
  const AiWorldModel* model = Model();
  AiRankedSelector& selector = Selector();
  const uint32_t kSectorBits = Bit(5) | Bit(26);
  // Both filters leave out claimed systems. The second also demands the unheld role and is tried
  // first, with the wider one as the fallback.
  const AiEvalFilter open = SystemMasks(Bit(6), 0, kClaim);
  const AiEvalFilter unheld = SystemMasks(Bit(6), kUnheld, kClaim);
  // Own sectors that diplomacy has not yet won over.
  ObjectKey sector = selector.PickBestOf(model->RankSectors(SectorFilter(kSectorBits, Bit(2)), 7, 2));
  const AiSectorEval* record = IsSector(sector) ? model->FindSectorEval(sector) : nullptr;
  // Only the best-ranked sector is tested. With 69 in column 7 it is searched for a held system;
  // with 70 the search moves on without trying the next sector.
  if (record != nullptr && record->GetColumn(7) <= 69) {
    const ObjectKey found =
        selector.PickBestOf(model->RankSectorSystemsAtRandom(sector, SystemMasks(Bit(6), kHeld, kClaim), 2));
    if (IsSystem(found)) return found;
  }
  // Unheld systems near the staging system, then any open one in that sector.
  const ObjectKey staging = GetStagingSystem();
  if (IsSystem(staging)) {
    sector = selector.PickBestOf(model->RankSectorsByDistance(staging, SectorFilter(kSectorBits, Bit(4)), 2));
    // The sector pick may have found nothing, so the result is tested as a system before it is
    // returned, as after each stage here.
    ObjectKey found = selector.PickBestOf(model->RankSectorSystemsAtRandom(sector, unheld, 1));
    if (IsSystem(found)) return found;
    found = selector.PickBestOf(model->RankSectorSystemsByDistance(sector, staging, open, 2));
    if (IsSystem(found)) return found;
  }
  const AiEvalFilter wide = SectorFilter(kSectorBits, Bit(4));
  // Ranks from two columns and a random list are added up, so good sectors are favoured but the
  // choice can differ from one pass to the next.
  sector = PickBestOfAll(
      selector, [&] { return model->RankSectors(wide, 3, 1); }, [&] { return model->RankSectors(wide, 5, 1); },
      [&] { return model->RankSectorsAtRandom(wide, 1); });
  ObjectKey found = selector.PickBestOf(model->RankSectorSystemsAtRandom(sector, unheld, 1));
  if (IsSystem(found)) return found;
  // The last resort drops the sector role condition. The random list has a looser filter than the
  // first, but adds no sectors, since the first list alone names the candidates.
  sector = PickBestOfAll(
      selector, [&] { return model->RankSectors(SectorFilter(kSectorBits), 3, 1); },
      [&] { return model->RankSectorsAtRandom(SectorFilter(Bit(5)), 1); });
  return selector.PickBestOf(model->RankSectorSystemsAtRandom(sector, open, 1));
}

int32_t AiDiplomacyPlanner::IsMemberFit(ObjectKey key) {
  const AiCharacterRecord* member = FindRecord(key);
  // The yardstick is the best person the side has available now, chosen under the same ability and
  // minimum as the team. A member rated 80 stays against 75 or 80, but fails against 85.
  const ObjectKey best = Selector().PickBestOf(
      Records()->RankAvailable(0, AiCharacterRecord::kOwnHands, kTeamRule.ability, kTeamRule.excluded_status, 0,
                               ai_rating::kDiplomacy, kTeamRule.minimum, 10000, 1));
  const AiCharacterRecord* diplomat = FindRecord(best);
  // With nobody to compare, the member is kept, so an empty pool of candidates never breaks up the
  // team.
  if (member == nullptr || diplomat == nullptr) return 1;
  return member->GetRating(ai_rating::kDiplomacy) >= diplomat->GetRating(ai_rating::kDiplomacy) ? 1 : 0;
}

// Runs at the end of every release attempt, even one that does not retire the planner;
// ChooseTarget renews the claim if it keeps the system.
void AiDiplomacyPlanner::OnRelease() { SetClaim(false); }

// ---- the free recon and espionage variants ----

int32_t AiMission54State5Planner::ChooseTarget() {
  // Returns before the claim is touched, so a kept system also keeps its sector claimed.
  if (KeepTargetSystem(*this, [](const AiSystemEval& eval) { return (eval.GetOpportunity() & Bit(7)) != 0; })) {
    return 1;
  }
  AiWorldModel* model = Model();
  // Done before claimed_sector_ is overwritten, since that member is the only note of which sector
  // to unclaim.
  ai_planner_detail::ClaimSector(model, claimed_sector_, kClaim, false);
  const uint32_t kExcludedClass = Bit(26);
  // As long as some sector lacks bit 30, only such sectors are considered, and systems with bit 27
  // are left out. Once none lacks it, both conditions fall away and the systems are ranked by age
  // instead.
  if (model->CountSectorsWithout(Bit(30)) <= 0) {
    claimed_sector_ = PickSectorFromStaging(*this, SectorFilter(Bit(6), 0, Bit(28), kExcludedClass), 2, 1);
    SetTargetSystem(Selector().PickBestOf(model->RankSectorSystemsByAge(claimed_sector_, SystemMasks(Bit(7)), 1)));
  } else {
    claimed_sector_ = PickSectorFromStaging(*this, SectorFilter(Bit(6), 0, Bit(28) | Bit(30), kExcludedClass), 2, 2);
    const int32_t order = IsSystem(GetStagingSystem()) ? 2 : 1;
    SetTargetSystem(Selector().PickBestOf(
        model->RankSectorSystemsAtRandom(claimed_sector_, SystemMasks(Bit(7), 0, Bit(27)), order)));
  }
  return TakeClaimedTarget(*this, claimed_sector_, kClaim);
}

int32_t AiEspionageState6Planner::ChooseTarget() {
  // Both conditions must still hold: a system that is no longer held by the enemy is given up even
  // if its opportunity bit remains.
  if (KeepTargetSystem(*this, [](const AiSystemEval& eval) {
        return (eval.GetRole() & kEnemyHeld) != 0 && (eval.GetOpportunity() & Bit(9)) != 0;
      })) {
    return 1;
  }
  AiWorldModel* model = Model();
  ai_planner_detail::ClaimSector(model, claimed_sector_, kClaim, false);
  claimed_sector_ = PickSectorFromStaging(*this, SectorFilter(Bit(10), Bit(3), Bit(29), Bit(26)), 2, 1);
  // Asks for the same opportunity bit and role as the keep test above, so a system chosen here
  // passes that test until its evaluation changes.
  SetTargetSystem(
      Selector().PickBestOf(model->RankSectorSystemsByAge(claimed_sector_, SystemMasks(Bit(9), kEnemyHeld), 1)));
  return TakeClaimedTarget(*this, claimed_sector_, kClaim);
}

// ---- recruitment and incitement ----

int32_t AiRecruitPlanner::ChooseTarget() {
  SetTarget(ObjectKey::Null());
  SetFlag(kTargetChosen, false);
  if (!HasFlag(kTeamComplete)) {
    SetTargetSystem(ObjectKey::Null());
    return 0;
  }
  // A null or unknown system has no evaluation and so answers false, which lets the calls below
  // pass any key.
  const auto recruits_there = [this](ObjectKey system) {
    const AiSystemEval* eval = FindSystemEval(system);
    return eval != nullptr && (eval->GetOpportunity() & Bit(1)) != 0;
  };
  // Sets only the flag; the target itself is filled in at the end from the target system,
  // whichever of the ways found it.
  if (recruits_there(GetTargetSystem())) {
    SetFlag(kTargetChosen, true);
  } else if (!Team().Empty()) {
    // The recruiter's own system, when it offers recruits.
    const ObjectKey recruiter = Team().GetItems().begin()->first;
    const ObjectKey at = FindRecord(recruiter) != nullptr ? FindHoldingSystem(recruiter) : ObjectKey::Null();
    if (recruits_there(at)) {
      SetTargetSystem(at);
      SetFlag(kTargetChosen, true);
    }
  }
  // System bit 0x2 is the bit recruits_there tests, so all three ways of finding a system ask for
  // the same thing.
  if (!HasFlag(kTargetChosen)) PickTargetInSector(0x8, 0x2, 60);
  if (!HasFlag(kTargetChosen)) return 0;
  SetTarget(GetTargetSystem());
  return 1;
}

int32_t AiIncitePlanner::DecoysWanted() {
  const AiSystemEval* eval = FindSystemEval(GetTargetSystem());
  // A column value of 5 gives 3 decoys and a value of 0 gives 1. The number follows the target
  // system, so it can change when another one is chosen.
  return eval != nullptr ? (eval->GetColumn(kDecoyColumn) + 2) / 2 : 0;
}

int32_t AiIncitePlanner::ChooseTarget() {
  SetTarget(ObjectKey::Null());
  SetFlag(kTargetChosen, false);
  if (!HasFlag(kTeamComplete)) {
    SetTargetSystem(ObjectKey::Null());
    return 0;
  }
  if (KeepTargetSystem(*this, [](const AiSystemEval& eval) {
        return (eval.GetOpportunity() & Bit(8)) != 0 && (eval.GetRole() & kHostileFleet) == 0;
      })) {
    return 1;
  }
  // KeepTargetSystem leaves the rejected key in place. Without this, the test after the staging
  // search would take the old system for a new find when there is no staging system.
  SetTargetSystem(ObjectKey::Null());
  const AiWorldModel* model = Model();
  const AiEvalFilter sectors = SectorFilter(Bit(9), Bit(3));
  const AiEvalFilter enemy = SystemMasks(Bit(8), kEnemyHeld);
  const ObjectKey staging = GetStagingSystem();
  if (IsSystem(staging)) {
    const ObjectKey sector = Selector().PickBestOf(model->RankSectorsByDistance(staging, sectors, 2));
    SetTargetSystem(Selector().PickBestOf(model->RankSectorSystemsByDistance(sector, staging, enemy, 2)));
  }
  // Reached with no staging system, or when the sector nearest to it offers nothing; the search
  // then starts again over sectors ranked by column 4 and chance.
  if (!IsSystem(GetTargetSystem())) {
    const ObjectKey sector = PickBestOfAll(
        Selector(), [&] { return model->RankSectors(sectors, 4, 1); },
        [&] { return model->RankSectorsAtRandom(sectors, 1); });
    SetTargetSystem(Selector().PickBestOf(model->RankSectorSystems(sector, enemy, 0, 1)));
  }
  if (!IsSystem(GetTargetSystem())) return 0;
  SetTarget(GetTargetSystem());
  SetFlag(kTargetChosen, true);
  return 1;
}

// ---- battle-station sabotage ----

int32_t AiOssSabotagePlanner::ChooseTarget() {
  // Nothing is kept from the last pass: this kind looks for its ship afresh each time.
  SetTarget(ObjectKey::Null());
  SetTargetSystem(ObjectKey::Null());
  SetFlag(kTargetChosen, false);
  const int32_t decoys = CountDecoysAtStaging();
  AiWorldModel* model = Model();
  // Collects the places of enemy fleets that have a marked ship. The fleets' ranking is lost in
  // the set, so the lowest system key with enough decoys wins, not the best fleet.
  ObjectKeySet systems;
  if (std::unique_ptr<AiRankedList> fleets = model->RankFleets(kFleetArmedStation, kFleetOwnSide, 21, 2)) {
    for (const auto& item : fleets->GetItems()) {
      const AiFleetEval* fleet = model->FindFleetEval(item->GetKey());
      if (fleet != nullptr && IsSystem(fleet->GetLocation()) && systems.Find(fleet->GetLocation()) == nullptr) {
        systems.InsertKey(fleet->GetLocation());
      }
    }
  }
  SetTargetSystem(FirstCoveredByDecoys(*this, systems, decoys, DecoysWanted()));
  const GameObj* view = FindSystemView<GameObj>(GetSide(), GetTargetSystem());
  const AiSystemEval* eval = FindSystemEval(GetTargetSystem());
  // The evaluation's bit is tested as well as the fleet records, so the fleets are not searched
  // when the system itself does not offer this target.
  if (view != nullptr && eval != nullptr && (eval->GetOpportunity() & Bit(24)) != 0) {
    for (GameObj* fleet : FleetIterator::Usable(view)) {
      const AiFleetEval* record = model->FindFleetEval(fleet->GetKey());
      if (record == nullptr || (record->GetFlags() & kFleetArmedStation) == 0 ||
          (record->GetFlags() & kFleetOwnSide) != 0) {
        continue;
      }
      for (const auto& [ship, node] : record->Ships().GetItems()) {
        const AiShipRecord* ship_record = model->FindShipRecord(ship);
        if (ship_record != nullptr && (ship_record->GetFlags() & kShipStation) != 0) {
          // The target is the ship itself, while the target system stays the place where its fleet
          // is.
          SetTarget(ship);
          break;
        }
      }
      // The break above leaves only the ship loop; this one ends the fleet loop, so that a later
      // fleet cannot replace the target.
      if (IsValidType(GetTarget())) break;
    }
  }
  // The target system can remain set when the answer is 0, so kTargetChosen is what tells whether
  // there is a target.
  if (!IsValidType(GetTarget())) return 0;
  SetFlag(kTargetChosen, true);
  return 1;
}

// ---- character targets ----

template <class Kind>
int32_t AiCharacterTargetPlanner<Kind>::ChooseTarget() {
  const AiCharacterTargetRule& rule = Kind::kTargetRule;
  this->SetFlag(AiMissionPlanner::kTargetChosen, false);
  const int32_t decoys = this->CountDecoysAtStaging();
  if (IsSystem(this->GetTargetSystem()) && IsCharacter(this->GetTarget())) {
    // Kept while the person is still where it was and still to be taken.
    const ObjectKey target = this->GetTarget();
    const AiCharacterRecord* record = this->FindRecord(target);
    // Cleared before the tests, so that any failed condition leads straight into the search below.
    this->SetTarget(ObjectKey::Null());
    // The masked bits must equal the value exactly, so a rule can demand clear bits too: mask 0x3
    // with value 0x1 wants the first bit set and the second clear.
    if (record != nullptr && this->FindHoldingSystem(target) == this->GetTargetSystem() &&
        (record->GetFlags() & rule.keep_mask) == rule.keep_value) {
      this->SetTarget(target);
    }
  }
  if (!IsCharacter(this->GetTarget())) {
    this->SetTargetSystem(ObjectKey::Null());
    this->SetTarget(ObjectKey::Null());
    AiWorldModel* model = this->Model();
    AiRankedSelector& selector = this->Selector();
    selector.Clear();
    selector.AddList(model->RankSectors(SectorFilter(rule.sector_bit), int32_t(rule.sector_column), 1));
    // The ranking only says which systems are candidates; the first in key order wins.
    ObjectKeySet candidates;
    // Goes through the sectors until the selector has none left. It still holds the sector list
    // meanwhile, so the system rankings go straight to CollectListed and not through the selector.
    for (ObjectKey sector = selector.PickBest(); IsSector(sector); sector = selector.PickBest()) {
      const int32_t column = int32_t(rule.system_column);
      CollectListed(model->RankSectorSystems(sector, SystemMasks(rule.at_system_bit), column, 1).get(), &candidates);
      CollectListed(model->RankSectorSystems(sector, SystemMasks(rule.in_fleet_bit), column, 2).get(), &candidates);
    }
    selector.Clear();
    this->SetTargetSystem(FirstCoveredByDecoys(*this, candidates, decoys, this->DecoysWanted()));
    // The evaluation may promise a person whom the records do not confirm. The target is then null
    // and the answer 0, although a target system is set.
    if (IsSystem(this->GetTargetSystem())) this->SetTarget(PickTargetCharacter(*this, rule));
  }
  if (!IsCharacter(this->GetTarget())) return 0;
  this->SetFlag(AiMissionPlanner::kTargetChosen, true);
  return 1;
}

// ChooseTarget is defined in this source file only, so another kind needs its own line here, and a
// kTargetRule of its own.
template class AiCharacterTargetPlanner<AiRescuePlanner>;
template class AiCharacterTargetPlanner<AiMission62Planner>;

// ---- abduction and assassination ----

void AiAbductionPlanner::OnAttached() {
  // Depends on the side, which is known only after Attach and not in the constructor. Side 2 gets
  // the assassination type and ability, any other side those of abduction.
  const bool assassin = GetSide() == 2;
  SetMissionType(TypeKey(assassin ? kAssassinationType : kTraits.mission_type));
  ability_ = assassin ? kAssassinationAbility : kAbductionAbility;
}

void AiAbductionPlanner::ChooseTeam() {
  // Two persons with a combat rating of at least 51 and no second rating. The excluded status
  // 0x47400051 is kUnusable, 0x07400051, with bit 30 added.
  PickTeamByQuery(AiTeamQuery{0x10800002, ability_, 0x47400051, ai_rating::kCombat, 51, -1, 2});
}

int32_t AiAbductionPlanner::Load(io::istream& in) {
  // The base fields come first in the stream; if they fail, nothing more is read and ability_
  // keeps the value set by OnAttached.
  if (!AiSystemPlanner::Load(in)) return 0;
  ReadInt32(in, &ability_);
  return io::IsStreamGood(in);
}

int32_t AiAbductionPlanner::Save(io::ostream& out) const {
  if (!AiSystemPlanner::Save(out)) return 0;
  // Must stay in step with Load in order and width, or saved games are misread. The cast changes
  // only the type, not the stored bits.
  WriteInt32(out, int32_t(ability_));
  return io::IsStreamGood(out);
}

}  // namespace qor
