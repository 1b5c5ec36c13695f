// The system-target mission kinds: their chances, member outcomes, mission effects and kind checks, and
// the outcome helpers every rule kind shares.
#include "missions/system_target_missions.h"

#include <vector>

#include "core/base/refusal_reasons.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/dat_record.h"
#include "core/tables/game_parameters.h"
#include "core/tables/rule_formulas.h"
#include "missions/mission_member_iterator.h"
#include "world/character.h"
#include "world/character_mgr.h"
#include "world/manu_mgr.h"
#include "world/role.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {

namespace {

// The upper bound is exclusive, as the pair below for the first two system types shows, so this
// range takes 0x30 up to 0x37.
constexpr TypeCodeRange kMajorCharacters{0x30, 0x38};
constexpr TypeCodeRange kAllFacilities{0x20, 0x22};
// The systems an espionage success may give away: every type, or only the first two.
constexpr TypeCodeRange kFirstSystemTypes{0x90, 0x92};

// These codes go with refusals over the target. Refusals over a member use kMissionNoCompletion in
// their place.
constexpr int32_t kLoyaltyCompleteCode = 15;
constexpr int32_t kNoResearchFacilityCode = 12;
constexpr int32_t kResearchDoneCode = 14;
constexpr int32_t kRecruitmentDoneCode = 16;

// The target system is shown in full to a successful spy, and far enough to a recon team to see its forces.
constexpr int32_t kEspionageDetail = 10;
constexpr int32_t kReconDetail = 8;
// The one system whose capture makes the Empire's side of the galaxy easier to read.
constexpr ObjectKey kEmpireSeatSystem = ObjectKey(0x90000109);

// The position in this array carries meaning: LineOfKey maps index 0 to the shipyard, 1 to the
// construction yard and 2 to training, so reordering the keys would redirect the research.
constexpr TypeKey kResearchKeys[] = {TypeKey(0x53000020), TypeKey(0x53000021), TypeKey(0x53000022)};

// The system-target family's objective as a system, for the chance and outcome steps.
System* ObjectiveSystemOf(const MissionSystemTargetBase& mission) {
  // The result is null both when there is no objective and when it is not a System, so callers
  // test it before use.
  return dynamic_cast<System*>(mission.GetObjectiveSystem());
}

// What the common member step raises and by how much: a second rating only with a parameter.
struct RatingGain {
  MissionRating rating;
  // This is the number of a general parameter, not the amount itself; 0 stands for no gain.
  int32_t param;
};

int32_t ApplyCommonSuccess(Mission& mission, Role& member, int32_t percent, int32_t* success, RatingGain gain,
                           const NotifyContext& ctx) {
  // The rating is passed twice, but the second time with parameter 0, which makes the common step
  // skip it.
  return ApplyCommonMemberSuccess(mission, member, percent, success, gain.rating, gain.param, gain.rating, 0, ctx);
}

// The loyalty toward the opposing side and the Empire's class-6 garrison, which every system kind's chance
// weighs.
void SystemOdds(const System& system, int32_t side, int32_t* opposing_loyalty, int32_t* garrison) {
  *opposing_loyalty = system.GetLoyalty(MissionOpposingSide(side));
  *garrison = system.CountEmpireTroopsOfKind6();
}

// Each list's members in order, stopping at the first that `judge` refuses or cannot judge (0).
template <class Judge>
int32_t EachOrderedMember(const MissionCheckArgs& args, CheckResult* out, Judge&& judge) {
  // Decoys and captives are judged by the same rule as the team. A list that was not given is
  // passed over.
  for (const ObjectKeyValueSet* list : {args.team, args.decoys, args.captives}) {
    if (list == nullptr) continue;
    for (const auto& item : list->GetItems()) {
      if (!judge(item.first)) return 0;
      // A refusal ends the walk with 1, since the check itself worked and the refusal is in the
      // result. Stopping here also keeps the first reason from being replaced by a later member's.
      if (out->IsRefused()) return 1;
    }
  }
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The shared outcome steps

int32_t MissionKindChance(uint32_t kind, int32_t a, int32_t b, int32_t c, int32_t* percent) {
  // What a, b and c mean depends on the kind. Diplomacy passes the member's rating, the opposing
  // loyalty and the garrison, while Velari training passes the pupil's and the teacher's Vyre and
  // 0. Swapping them at a call would still compile and give a wrong chance.
  return MissionSuccessLevel(kind, MissionRatings{a, b, c}, *percent);
}

int32_t RaiseMemberRating(Role& member, MissionRating rating, int32_t gain_param, const NotifyContext& ctx) {
  // Members that are not characters have no rating to grow here. Both cases count as success, so
  // callers need not test for them.
  if (!member.IsCharacter() || gain_param == 0) return 1;
  const int32_t gain = GetGeneralParamSlot(gain_param);
  switch (rating) {
    case MissionRating::kDiplomacy:
      // The gain goes on the base rating, not on the value GetDiplomacy returns, so that anything
      // that value includes beyond the base is not written back into it.
      return member.SetBaseDiplomacy(member.GetBaseDiplomacy() + gain, ctx);
    case MissionRating::kEspionage:
      return member.SetBaseEspionage(member.GetBaseEspionage() + gain, ctx);
    case MissionRating::kCombat:
      return member.SetBaseCombat(member.GetBaseCombat() + gain, ctx);
    case MissionRating::kLeadership:
      return member.SetBaseLeadership(member.GetBaseLeadership() + gain, ctx);
  }
  // This is reached with a value outside the four ratings, and reported as a failure.
  return 0;
}

int32_t ApplyCommonMemberSuccess(Mission& mission, Role& member, int32_t percent, int32_t* succeeded,
                                 MissionRating rating_a, int32_t param_a, MissionRating rating_b, int32_t param_b,
                                 const NotifyContext& ctx) {
  *succeeded = 0;
  // A lost roll returns 1 because the step itself worked; whether the member succeeded is told
  // through *succeeded alone.
  if (!RollPercentChance(percent)) return 1;
  *succeeded = 1;
  // Status 3 is what the steps in this file set for a task achieved, and 2 for one that fell
  // short. A failure to set it does not hold back the rating gains.
  int32_t ok = mission.SetTaskStatus(3, ctx);
  ok = RaiseMemberRating(member, rating_a, param_a, ctx) && ok;
  if (param_b != 0) ok = RaiseMemberRating(member, rating_b, param_b, ctx) && ok;
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Diplomacy

int32_t CheckDiplomacyMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  const int32_t ok = CheckSystemTargetMission(args, out, code);
  // Without a target, or after a refusal by the common check, the test of the system is skipped
  // and the common result stands.
  if (!args.has_target || !out->IsAccepted()) return ok;
  if (args.side != 1 && args.side != 2) return 0;
  const System* system = AsSystem(args.objective);
  // At full loyalty to the ordering side there is nothing left to win, so 100 is refused while 99
  // still passes.
  if (system != nullptr && system->GetLoyalty(args.side) == 100) {
    RefuseMission(out, code, kMissionLoyaltyComplete, kLoyaltyCompleteCode);
  }
  return ok;
}

int32_t MissionDiplomacy::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckDiplomacyMission};
  return 1;
}

int32_t MissionDiplomacy::GetSuccessChance(const Role& member, int32_t* percent) {
  const System* system = ObjectiveSystemOf(*this);
  // With no system to weigh, the percentage is left as the caller set it, and this is not treated
  // as an error.
  if (system == nullptr) return 1;
  int32_t loyalty = 0;
  int32_t garrison = 0;
  SystemOdds(*system, GetControlKind(), &loyalty, &garrison);
  return MissionKindChance(kTypeCode, member.GetDiplomacy(), loyalty, garrison, percent);
}

int32_t MissionDiplomacy::ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success,
                                             const NotifyContext& ctx) {
  // Without a system there is no roll, and *success keeps the value the caller gave it.
  if (ObjectiveSystemOf(*this) == nullptr) return 1;
  return ApplyCommonSuccess(*this, member, percent, success, {MissionRating::kDiplomacy, param::kDiplomacyRatingGain},
                            ctx);
}

int32_t MissionDiplomacy::ApplyEffects(const NotifyContext& ctx) {
  return ApplyCommonEffect(*this, ctx, [&] {
    System* system = ObjectiveSystemOf(*this);
    if (system == nullptr) return 1;
    const int32_t side = GetControlKind();
    // The rolled gain depends on both the mission's side and the side in control of the system
    // when the effect is applied, and it is credited to the mission's side.
    return system->AdjustLoyalty(RollDiplomacyLoyaltyGain(side, system->GetControlKind()), side, ctx);
  });
}

// ---------------------------------------------------------------------------------------------------------
// Espionage

int32_t MissionEspionage::SyncView(const NotifyContext& ctx) {
  return PropertyTable<MissionEspionage>::SyncViewAfter(Mission::SyncView(ctx), *this, ctx);
}

// This hook does the actual revealing of an extra system. RevealExtraSystems just sets the key
// once for each system drawn and relies on the change arriving here; a key that names no system,
// such as the null key, does nothing.
int32_t MissionEspionage::OnExtraSystemKeyChanged(ObjectKey, ObjectKey new_key, const NotifyContext& ctx) {
  System* system = FindSystem(new_key);
  return system != nullptr ? system->RevealToSide(kEspionageDetail, GetControlKind(), ctx) : 1;
}

int32_t MissionEspionage::GetSuccessChance(const Role& member, int32_t* percent) {
  if (ObjectiveSystemOf(*this) == nullptr) return 1;
  // The spy's own rating is the one input: neither loyalty nor garrison affects this chance.
  return MissionKindChance(kTypeCode, member.GetEspionage(), 0, 0, percent);
}

int32_t MissionEspionage::ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success,
                                             const NotifyContext& ctx) {
  if (ObjectiveSystemOf(*this) == nullptr) return 1;
  // Spying on one's own side teaches nothing.
  const System* place = AsSystem(GetTargetLocationSystem());
  // A neutral system still teaches, because the test is against the spy's own side and not for the
  // opponent's. No gain is expressed as parameter 0, which RaiseMemberRating ignores, so the
  // mission can succeed without the rating growing.
  const int32_t learns = place != nullptr && place->GetControlKind() != GetControlKind() ? 1 : 0;
  return ApplyCommonSuccess(*this, member, percent, success,
                            {MissionRating::kEspionage, learns ? param::kEspionageRatingGain : 0}, ctx);
}

int32_t MissionEspionage::ApplyEffects(const NotifyContext& ctx) {
  return ApplyCommonEffect(*this, ctx, [&] {
    GameObj* place = GetTargetLocationSystem();
    if (place == nullptr) return 1;
    auto* system = dynamic_cast<System*>(place);
    // A missing place was let through above, but a place that is not a system is an error.
    if (!IsIn(place, type_range::kSystems) || system == nullptr) return 0;
    const int32_t side = GetControlKind();
    // The target itself is revealed first, whatever the roll for further systems brings.
    int32_t ok = system->RevealToSide(kEspionageDetail, side, ctx);
    const uint32_t type = system->GetTypeCode();
    // More systems are given away when the opponent controls the target and its type is one of the
    // first two. A target of type 0x92, for instance, yields knowledge of itself and nothing more.
    if (system->GetControlKind() != MissionOpposingSide(side) || !kFirstSystemTypes.Contains(type)) return ok;
    const bool facility = ChildIterator::Usable(system, kAllFacilities).Count() > 0;
    const bool seat = system->GetKey() == kEmpireSeatSystem && system->GetControlKind() == 2;
    int32_t count = 0;
    int32_t rolled = 0;
    int32_t wide = 0;
    // The seat counts just when there is no usable facility, so at most one of the two flags is
    // passed as set. A count of 0 leaves the mission with the target alone.
    ok = RollEspionageDetail(true, seat && !facility, facility, count, rolled, wide) && ok;
    if (count > 0) ok = RevealExtraSystems(*system, count, wide, ctx) && ok;
    return ok;
  });
}

// This collects the candidates first and then draws from them without putting any back, so no
// system is revealed twice in one call.
int32_t MissionEspionage::RevealExtraSystems(const System& target, int32_t count, int32_t wide,
                                             const NotifyContext& ctx) {
  const TypeCodeRange types = wide ? type_range::kSystems : kFirstSystemTypes;
  std::vector<ObjectKey> candidates;
  for (GameObj* object = FirstInTypeRange(type_range::kSystems, 0, 1); object != nullptr;
       object = NextInTypeRange(object, type_range::kSystems, 1)) {
    // Candidates share the target's controlling side, and the target is left out because it has
    // already been revealed.
    if (object == &target || object->GetControlKind() != target.GetControlKind()) continue;
    if (types.Contains(object->GetTypeCode())) candidates.push_back(object->GetKey());
  }
  int32_t ok = 1;
  // The loop also ends when the candidates run out: a count of 5 with 3 candidates reveals 3.
  for (int32_t left = count; left > 0 && !candidates.empty(); --left) {
    // The roll's upper bound is the last index, so 3 candidates are drawn as 0, 1 or 2. A negative
    // roll would turn into a huge unsigned value and be stopped by the next line.
    const auto pick = static_cast<size_t>(RollUpTo(static_cast<int32_t>(candidates.size()) - 1));
    if (pick >= candidates.size()) return 0;
    ok = SetExtraSystemKey(candidates[pick], ctx) && ok;
    // Removing the drawn key keeps it from being picked again and shrinks the range of the next
    // roll.
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Research

int32_t MissionResearch::LineOfKey(TypeKey key, int32_t* line) {
  *line = kResearchShipyard;
  for (int32_t i = 0; i < 3; ++i) {
    if (kResearchKeys[i] == key) {
      *line = i == 0 ? kResearchShipyard : i == 1 ? kResearchConstructionYard : kResearchTrainingFacil;
      return 1;
    }
  }
  // For an unknown key the result is 0 while *line still holds the shipyard, a valid line, so the
  // return value is what tells the two cases apart.
  return 0;
}

int32_t CheckResearchMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  int32_t ok = CheckSystemTargetMission(args, out, code);
  // The line of research comes from the type record, because the check is given arguments and not
  // a mission object.
  if (args.type_record == nullptr) return 0;
  int32_t line = 0;
  const int32_t known = MissionResearch::LineOfKey(args.type_record->GetTypeKey(), &line);
  if (args.for_order && out->IsAccepted()) {
    ok = EachOrderedMember(args, out, [&](ObjectKey key) {
      const Role* role = FindRole(key);
      int32_t rating = 0;
      // A member who cannot be found or rated makes the check fail, while one whose rating is 0 is
      // refused with a reason the player can be given.
      if (role == nullptr || !known || !role->GetResearchRating(line, &rating)) return 0;
      if (rating == 0) RefuseMission(out, code, kMissionNoResearchRating, kMissionNoCompletion);
      return 1;
    }) && ok;
  }
  if (!args.has_target || !out->IsAccepted()) return ok;
  // An unknown kind may have passed the order step if no member was listed, so it is tested again
  // before the line is used.
  if (!known) return 0;
  const System* system = AsSystem(args.objective);
  const ManuMgr* manager = system != nullptr ? system->FindManuMgr(line) : nullptr;
  // An objective that is no system, or a system without a manager for this line, is refused in the
  // same way as one without the facility.
  if (manager == nullptr || !manager->HasFacility(1)) {
    RefuseMission(out, code, kMissionNoResearchFacility, kNoResearchFacilityCode);
    return ok;
  }
  // A side other than 1 or 2 gives null here, and the test for finished research is then skipped
  // without an error.
  const auto* side = dynamic_cast<const Side*>(args.side == 1 || args.side == 2 ? GetSide(args.side) : nullptr);
  int32_t done = 0;
  if (side != nullptr && side->GetRdDoneByLine(line, done) && done) {
    RefuseMission(out, code, kMissionResearchDone, kResearchDoneCode);
  }
  return ok;
}

// Read, Write and AddToCrc each handle the Mission part first and then the same property table.
// That shared order keeps a saved mission readable and its checksum comparable.
int32_t MissionResearch::Read(io::istream& in) {
  return PropertyTable<MissionResearch>::ReadAfter(Mission::Read(in), in, *this);
}

int32_t MissionResearch::Write(io::ostream& out) const {
  return PropertyTable<MissionResearch>::WriteAfter(Mission::Write(out), out, *this);
}

int32_t MissionResearch::AddToCrc(Crc32& crc) const {
  return PropertyTable<MissionResearch>::AddToCrcAfter(Mission::AddToCrc(crc), crc, *this);
}

int32_t MissionResearch::SyncView(const NotifyContext& ctx) {
  return PropertyTable<MissionResearch>::SyncViewAfter(Mission::SyncView(ctx), *this, ctx);
}

int32_t MissionResearch::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckResearchMission};
  return 1;
}

// Research does not use the common percentage. It reports 0 here, and ApplyMemberOutcome ignores
// what it is passed and rolls on each member's own research rating.
int32_t MissionResearch::GetSuccessChance(const Role&, int32_t* percent) {
  *percent = 0;
  return 1;
}

int32_t MissionResearch::PrepareOutcome(const NotifyContext& ctx) {
  // The members add their points one after another, so the sum has to start from 0; without this
  // reset the points of an earlier outcome would be counted again.
  const int32_t ok = SetRdPoints(0, ctx);
  return SetRdOrders(0, ctx) && ok;
}

// No path sets *success to 1, not even one that gains points. Whether research succeeded is
// decided in ApplyEffects from the points all members brought in together.
int32_t MissionResearch::ApplyMemberOutcome(Role& member, int32_t, int32_t* success, const NotifyContext& ctx) {
  *success = 0;
  if (ObjectiveSystemOf(*this) == nullptr) return 1;
  int32_t line = 0;
  const int32_t known = LineOfKey(GetTypeKey(), &line);
  int32_t rating = 0;
  member.GetResearchRating(line, &rating);
  if (!RollPercentChance(rating)) return known;
  int32_t points = 0;
  RollResearchGain(points);
  // A won roll may still bring no points, and then the member's rating does not grow either.
  if (points == 0) return known;
  // Points accumulate over the members: gains of 3 and 5 leave 8 for ApplyEffects to hand to the
  // side.
  int32_t ok = SetRdPoints(GetRdPoints() + points, ctx);
  // The points count for any member, but the base rating is raised for characters alone.
  if (member.IsCharacter()) {
    int32_t base = 0;
    ok = member.GetBaseResearchRating(line, &base) &&
         member.SetBaseResearchRating(line, base + GetGeneralParamSlot(param::kResearchRatingGain), ctx) && ok;
  }
  return ok && known;
}

int32_t MissionResearch::ApplyEffects(const NotifyContext& ctx) {
  const int32_t side_code = GetControlKind();
  auto* side = dynamic_cast<Side*>(side_code == 1 || side_code == 2 ? GetSide(side_code) : nullptr);
  if (side == nullptr) return 0;
  int32_t line = 0;
  LineOfKey(GetTypeKey(), &line);
  int32_t orders_before = 0;
  int32_t points = 0;
  int32_t orders_after = 0;
  // The order level is read before the points are added, because the difference afterwards is the
  // one sign of how many orders they completed.
  int32_t ok = side->GetRdOrderByLine(line, orders_before);
  ok = side->GetRdPointsByLine(line, points) && ok;
  // The side's own hooks may turn the points into completed orders.
  ok = side->SetRdPointsByLine(line, points + GetRdPoints(), ctx) && ok;
  ok = side->GetRdOrderByLine(line, orders_after) && ok;
  // If the side's level rises from 2 to 3, the mission records 1 completed order; points that
  // complete nothing record 0.
  ok = SetRdOrders(orders_after - orders_before, ctx) && ok;
  // Any points at all make the task achieved, even when no order was completed.
  return SetTaskStatus(GetRdPoints() != 0 ? 3 : 2, ctx) && ok;
}

// ---------------------------------------------------------------------------------------------------------
// Recon

int32_t MissionRecon::GetSuccessChance(const Role&, int32_t* percent) {
  *percent = 100;
  return 1;
}

// Recon takes no roll: each member who gets this far succeeds, in line with the fixed chance of
// 100, and no rating grows.
int32_t MissionRecon::ApplyMemberOutcome(Role&, int32_t, int32_t* success, const NotifyContext& ctx) {
  *success = 1;
  return SetTaskStatus(3, ctx);
}

int32_t MissionRecon::ApplyEffects(const NotifyContext& ctx) {
  return ApplyCommonEffect(*this, ctx, [&] {
    GameObj* place = GetTargetLocationSystem();
    // No place means nothing to show and is accepted, while a place that is not a system fails the
    // effect.
    if (place == nullptr) return 1;
    auto* system = dynamic_cast<System*>(place);
    if (!IsIn(place, type_range::kSystems) || system == nullptr) return 0;
    return system->RevealToSide(kReconDetail, GetControlKind(), ctx);
  });
}

// ---------------------------------------------------------------------------------------------------------
// Recruitment

int32_t CheckRecruitMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  int32_t ok = CheckSystemTargetMission(args, out, code);
  if (args.for_order && out->IsAccepted()) {
    ok = EachOrderedMember(args, out, [&](ObjectKey key) {
      // The test goes by the key's type alone and needs no lookup. It covers decoys and captives
      // as well, so one minor character in any list refuses the order.
      if (!kMajorCharacters.Contains(key.GetTypeCode())) RefuseMission(out, code, kMissionNotMajorCharacter, kMissionNoCompletion);
      return 1;
    }) && ok;
  }
  if (!args.has_target || !out->IsAccepted()) return ok;
  const auto* side = dynamic_cast<const Side*>(args.side == 1 || args.side == 2 ? GetSide(args.side) : nullptr);
  // Unlike the research check, this one fails when the side cannot be found, since the recruitment
  // state could not be read.
  if (side == nullptr) return 0;
  if (side->GetRecruitmentDone()) RefuseMission(out, code, kMissionRecruitmentDone, kRecruitmentDoneCode);
  return ok;
}

int32_t MissionRecruit::Read(io::istream& in) {
  return PropertyTable<MissionRecruit>::ReadAfter(Mission::Read(in), in, *this);
}

int32_t MissionRecruit::Write(io::ostream& out) const {
  return PropertyTable<MissionRecruit>::WriteAfter(Mission::Write(out), out, *this);
}

int32_t MissionRecruit::AddToCrc(Crc32& crc) const {
  return PropertyTable<MissionRecruit>::AddToCrcAfter(Mission::AddToCrc(crc), crc, *this);
}

int32_t MissionRecruit::SyncView(const NotifyContext& ctx) {
  return PropertyTable<MissionRecruit>::SyncViewAfter(Mission::SyncView(ctx), *this, ctx);
}

int32_t MissionRecruit::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckRecruitMission};
  return 1;
}

int32_t MissionRecruit::GetSuccessChance(const Role& member, int32_t* percent) {
  const System* system = ObjectiveSystemOf(*this);
  if (system == nullptr) return 1;
  // The garrison is passed as 0, so troops at the system do not affect recruitment, unlike
  // diplomacy and incitement.
  return MissionKindChance(kTypeCode, member.GetLeadership(), system->GetLoyalty(MissionOpposingSide(GetControlKind())),
                           0, percent);
}

int32_t MissionRecruit::PrepareOutcome(const NotifyContext& ctx) {
  // The recruit of an earlier outcome is cleared first; otherwise a round that finds nobody would
  // still name the old one.
  return SetRecruitedCharacterKey(ObjectKey::Null(), ctx);
}

int32_t MissionRecruit::ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success,
                                           const NotifyContext& ctx) {
  *success = 0;
  System* system = ObjectiveSystemOf(*this);
  if (system == nullptr) return 1;
  // The roll is made here and not through ApplyCommonMemberSuccess, because that would set the
  // status and raise the rating before it is known whether anyone was recruited.
  if (!RollPercentChance(percent)) return 1;
  *success = 1;
  CharacterMgr* characters = FindCharacterMgr();
  if (characters == nullptr) return 0;
  ObjectKey recruit = ObjectKey::Null();
  int32_t ok = characters->RecruitMinorCharacter(system, GetControlKind(), &recruit, ctx);
  // A won roll may still turn up nobody. The member then counts as successful, but the task status
  // and the leadership rating stay as they are.
  if (!recruit.IsValid()) return ok;
  // There is one key for the whole mission, so when several members each bring a recruit, the last
  // one is recorded.
  ok = SetRecruitedCharacterKey(recruit, ctx) && ok;
  ok = SetTaskStatus(3, ctx) && ok;
  return RaiseMemberRating(member, MissionRating::kLeadership, param::kRecruitRatingGain, ctx) && ok;
}

// ---------------------------------------------------------------------------------------------------------
// Incitement and subdual

int32_t MissionIncite::GetSuccessChance(const Role& member, int32_t* percent) {
  const System* system = ObjectiveSystemOf(*this);
  if (system == nullptr) return 1;
  int32_t loyalty = 0;
  int32_t garrison = 0;
  SystemOdds(*system, GetControlKind(), &loyalty, &garrison);
  // The member's leadership is weighed against the loyalty to the opposing side and the garrison,
  // in the same order as for diplomacy.
  return MissionKindChance(kTypeCode, member.GetLeadership(), loyalty, garrison, percent);
}

int32_t MissionIncite::ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) {
  *success = 0;
  System* system = ObjectiveSystemOf(*this);
  if (system == nullptr || !RollPercentChance(percent)) return 1;
  *success = 1;
  // The incident is resolved before the system is examined, because the status below has to
  // reflect what it left behind.
  int32_t ok = system->ResolveUprisingIncident(ctx);
  int32_t status = 2;
  // Both conditions must hold for status 3. If even one usable troop of the controlling side
  // remains, the status is 2 and leadership does not grow, although the roll was won.
  if (system->GetControlData().GetL() != MissionOpposingSide(GetControlKind()) &&
      system->CountTroopRegs(system->GetControlKind(), kFilterUsable) == 0) {
    status = 3;
  }
  ok = SetTaskStatus(status, ctx) && ok;
  if (status == 3) ok = RaiseMemberRating(member, MissionRating::kLeadership, param::kInciteRatingGain, ctx) && ok;
  return ok;
}

int32_t MissionSubdue::GetSuccessChance(const Role& member, int32_t* percent) {
  const System* system = ObjectiveSystemOf(*this);
  if (system == nullptr) return 1;
  int32_t loyalty = 0;
  int32_t garrison = 0;
  SystemOdds(*system, GetControlKind(), &loyalty, &garrison);
  const int32_t found = MissionKindChance(kTypeCode, member.GetLeadership(), loyalty, garrison, percent);
  // Subdual treats a chance of 0 as a failure of the step, where the other kinds would pass it on
  // as an ordinary percentage.
  return found && *percent != 0 ? 1 : 0;
}

int32_t MissionSubdue::ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) {
  *success = 0;
  System* system = ObjectiveSystemOf(*this);
  if (system == nullptr) return 1;
  // Without an uprising there is nothing to subdue, and this is reported as an error rather than
  // as a lost roll.
  if (!system->GetUprising()) return 0;
  if (!RollPercentChance(percent)) return 1;
  *success = 1;
  const int32_t side = GetControlKind();
  int32_t ok = system->AdjustLoyalty(RollSubdualLoyaltyGain(side, system->GetControlKind()), side, ctx);
  // The loyalty gain may already have ended the uprising through the system's own handling, so the
  // flag is read again and the explicit check is made just if it still stands.
  if (system->GetUprising()) ok = system->CheckUprisingSuppressed(ctx) && ok;
  // The flag is read a third time, after that check: status 3 and the leadership gain require that
  // the uprising is really over.
  const int32_t status = system->GetUprising() ? 2 : 3;
  ok = SetTaskStatus(status, ctx) && ok;
  if (status == 3) ok = RaiseMemberRating(member, MissionRating::kLeadership, param::kSubdueRatingGain, ctx) && ok;
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Velari training

int32_t MissionVelariTraining::FindTeacher(const ObjectKeyValueSet& team, ObjectKey* teacher) {
  *teacher = ObjectKey::Null();
  // The teacher is the first person in the set's order who meets the Vyre threshold, not
  // necessarily the strongest. Finding none also returns 1, with a null key, so callers have to
  // test the key as well as the result.
  for (const auto& item : team.GetItems()) {
    if (!type_range::kPersons.Contains(item.first.GetTypeCode())) continue;
    const Character* character = FindCharacter(item.first);
    // A person's key that leads to no character fails the search instead of being passed over.
    if (character == nullptr) return 0;
    int32_t meets = 0;
    character->MeetsVyreThreshold(&meets);
    if (meets) {
      *teacher = item.first;
      return 1;
    }
  }
  return 1;
}

Character* MissionVelariTraining::GetTeacher() const { return FindCharacter(GetTeacherKey()); }

int32_t CheckVelariTrainingMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code) {
  int32_t ok = CheckSystemTargetMission(args, out, code);
  // Who teaches whom matters when an order is given; at other times the common check is enough.
  if (!args.for_order || !out->IsAccepted()) return ok;
  if (args.team == nullptr) return 0;
  ObjectKey teacher_key = ObjectKey::Null();
  if (!MissionVelariTraining::FindTeacher(*args.team, &teacher_key)) return 0;
  if (!teacher_key.IsValid()) {
    RefuseMission(out, code, kMissionNoTeacher, kMissionNoCompletion);
    return ok;
  }
  if (args.side != 1 && args.side != 2) return 0;
  // This needs no null test: FindTeacher has just found a character under the same key.
  const Character* teacher = FindCharacter(teacher_key);
  ok = EachOrderedMember(args, out, [&](ObjectKey key) {
    if (FindRole(key) == nullptr) return 0;
    const Character* member = type_range::kPersons.Contains(key.GetTypeCode()) ? FindCharacter(key) : nullptr;
    // Members who are not persons are let through without a Vyre test.
    if (member == nullptr) return 1;
    // This applies to the teacher too, as his key is exempt from the comparison below but not from
    // this test.
    if (member->GetVyre() == 0) {
      RefuseMission(out, code, kMissionNoVyre, kMissionNoCompletion);
    } else if (key != teacher_key && member->GetVyre() >= teacher->GetVyre()) {
      // Equal strength is refused as well: under a teacher with a Vyre of 80, a member with 79
      // passes and one with 80 does not.
      RefuseMission(out, code, kMissionVyreNotBelowTeacher, kMissionNoCompletion);
    }
    return 1;
  }) && ok;
  // The size is that of the team list alone, so decoys do not make up for a missing pupil. With
  // fewer than two members the teacher would have nobody to train.
  if (out->IsAccepted() && args.team->Size() < 2) RefuseMission(out, code, kMissionTeamTooSmall, kMissionNoCompletion);
  return ok;
}

int32_t MissionVelariTraining::SyncView(const NotifyContext& ctx) {
  return PropertyTable<MissionVelariTraining>::SyncViewAfter(Mission::SyncView(ctx), *this, ctx);
}

int32_t MissionVelariTraining::GetKindFunctions(MissionKindFunctions* out) const {
  *out = MissionKindFunctions{&ResolveLocationTarget, &CheckVelariTrainingMission};
  return 1;
}

int32_t MissionVelariTraining::OnPhaseChanged(int32_t old_phase, int32_t new_phase, const NotifyContext& ctx) {
  const int32_t ok = MissionRuleBase::OnPhaseChanged(old_phase, new_phase, ctx);
  if (new_phase != 2) return ok;
  ObjectKey teacher = ObjectKey::Null();
  // The teacher is settled when the mission enters phase 2, from the team as it then is. The later
  // steps use the stored key and do not search again, so a mission without a teacher fails here.
  if (!FindTeacher(Team(), &teacher) || !teacher.IsValid()) return 0;
  return SetTeacherKey(teacher, ctx) && ok;
}

int32_t MissionVelariTraining::RemoveMember(ObjectKey role_key, int32_t moving_between_missions,
                                            const NotifyContext& ctx) {
  // The member is removed before the mission is ended, so Finish works on a team the teacher has
  // already left.
  const int32_t ok = Mission::RemoveMember(role_key, moving_between_missions, ctx);
  // A pupil may leave without ending the training. Testing for a concluded mission after the
  // removal keeps it from being finished twice.
  if (IsConcluded() || role_key != GetTeacherKey()) return ok;
  return Finish(kTeacherLeftStatus, ctx) && ok;
}

int32_t MissionVelariTraining::GetSuccessChance(const Role& member, int32_t* percent) {
  const Character* teacher = GetTeacher();
  const auto* pupil = IsIn(&member, type_range::kPersons) ? dynamic_cast<const Character*>(&member) : nullptr;
  if (teacher == nullptr || pupil == nullptr) {
    *percent = 0;
    // A missing teacher, or a member who is not a person, gets a chance of 0 and also a failed
    // result, so the two signs agree.
    return 0;
  }
  return MissionKindChance(kTypeCode, pupil->GetVyre(), teacher->GetVyre(), 0, percent);
}

int32_t MissionVelariTraining::ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success,
                                                  const NotifyContext& ctx) {
  *success = 0;
  if (!RollPercentChance(percent)) return 1;
  *success = 1;
  const Character* teacher = GetTeacher();
  auto* pupil = IsIn(&member, type_range::kPersons) ? dynamic_cast<Character*>(&member) : nullptr;
  if (teacher == nullptr || pupil == nullptr) return 0;
  // The starting value is the pupil's present Vyre, so if the roll leaves it untouched the next
  // test sees no gain.
  int32_t trained = pupil->GetVyre();
  RollVyreTrainingGain(pupil->GetVyre(), teacher->GetVyre(), trained);
  // The member has then succeeded without progress, and the mission's status is not raised for it.
  if (trained == pupil->GetVyre()) return 1;
  // The gain is added to the training share instead of overwriting the Vyre: with a Vyre of 40, a
  // rolled value of 46 and a training share of 5, the share becomes 11.
  int32_t ok = pupil->SetVyreTraining(pupil->GetVyreTraining() + (trained - pupil->GetVyre()), ctx);
  return SetTaskStatus(3, ctx) && ok;
}

}  // namespace qor
