// The team summary, the role lookups the checks share, and the feasibility check of a running mission.
#include "missions/mission_mgr.h"

#include "core/base/refusal_reasons.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "missions/mission_phases.h"
#include "world/role.h"
#include "world/special_forces.h"

namespace qor {

namespace {

// The completion codes a check gives by itself: no team left, and the end of phase 11 without a
// failing code.
constexpr int32_t kNoTeamLeft = 5;
constexpr int32_t kEndedWithoutFailure = 1;

// Keys with this type code or a higher one are treated as special forces, the lower ones as
// characters.
constexpr uint32_t kFirstSpecialForcesCode = 0x3C;

// Whether a team member stays: a role without a remove or resign request.
bool Stays(ObjectKey key) {
  const Role* role = FindRole(key);
  return role != nullptr && !role->GetMissionRemoveRequest() && !role->GetMissionResignRequest();
}

}  // namespace

// Answers 0 if a key has no role or a role's side is neither 1 nor 2; out then stays accepted and
// the summary is only partly filled, so callers must test the answer as well as the verdict.
int32_t SummariseMissionTeam(const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                             const ObjectKeyValueSet& captives, MissionTeamSummary* summary, CheckResult* out) {
  *summary = MissionTeamSummary{};
  out->SetAccepted();
  // Captives count like members: one whose control kind is 2 in a team of side 1 sets both flags
  // and leads to the mixed allegiance refusal.
  for (const ObjectKeyValueSet* list : {&team, &decoys, &captives}) {
    for (const auto& item : list->GetItems()) {
      Role* role = nullptr;
      Role* special_forces = nullptr;
      Role* character = nullptr;
      if (!FindRoleMasterSplit(item.first, &role, &special_forces, &character)) return 0;
      const int32_t side = role->GetControlKind();
      if (side == 1) {
        summary->side1_seen = 1;
      } else if (side == 2) {
        summary->side2_seen = 1;
      } else {
        return 0;
      }
      if (special_forces != nullptr) {
        // The masks are joined bit by bit, so units with 1 and 4 give 5. The static cast relies on
        // every role from code 0x3C up being a SpecialForces.
        summary->special_forces_kinds |= static_cast<SpecialForces*>(special_forces)->GetMissionCapabilityMask();
      } else {
        summary->character_kinds |= MissionTeamSummary::kCharacterBit;
      }
    }
  }
  if (summary->side1_seen && summary->side2_seen) {
    out->SetGeneral(kReasonMixedAllegiance);
  } else if (!summary->side1_seen && !summary->side2_seen) {
    out->SetGeneral(kReasonNothingToOrder);
  } else {
    summary->team_side = summary->side1_seen ? 1 : 2;
  }
  return 1;
}

int32_t FindRoleMaster(ObjectKey key, Role** role) {
  *role = FindRole(key);
  return *role != nullptr ? 1 : 0;
}

// Exactly one of special_forces and character is set when this answers 1, and both are null when
// it answers 0.
int32_t FindRoleMasterSplit(ObjectKey key, Role** role, Role** special_forces, Role** character) {
  *special_forces = nullptr;
  *character = nullptr;
  if (!FindRoleMaster(key, role)) return 0;
  if (key.GetTypeCode() >= kFirstSpecialForcesCode) {
    *special_forces = *role;
  } else {
    *character = *role;
  }
  return 1;
}

int32_t FindRoleTypeRecord(TypeKey key, const DatRecord** record) {
  *record = FindTypeRecord(key);
  // Only the high half of the code's low byte is compared: 0x35 gives 0x30 and passes, 0x41 gives
  // 0x40 and is turned down with a null record.
  if (*record != nullptr && (static_cast<uint32_t>((*record)->GetTypeCode()) & 0xF0u) == 0x30u) return 1;
  *record = nullptr;
  return 0;
}

int32_t FindRoleTypeRecordSplit(TypeKey key, const DatRecord** record, const DatRecord** special_forces,
                                const DatRecord** character) {
  *special_forces = nullptr;
  *character = nullptr;
  if (!FindRoleTypeRecord(key, record)) return 0;
  const uint32_t code = static_cast<uint32_t>((*record)->GetTypeCode());
  // The mask drops the two lowest bits, so 0x3C to 0x3F match. Codes 0x39 to 0x3B fall in neither
  // branch: the answer is 1 with both split pointers null.
  if ((code & 0xFCu) == kFirstSpecialForcesCode) {
    *special_forces = *record;
  } else if (code <= 0x38) {
    *character = *record;
  }
  return 1;
}

// Collects a completion code and hands it to Finish if the mission has to end; a code of 0 lets it
// go on. A mission already concluded answers 1 at once, so it is not finished twice from here.
int32_t Mission::CheckFeasibility(const NotifyContext& ctx) {
  if (IsConcluded()) return 1;
  int32_t code = 0;
  int32_t success = 1;
  bool team_left = false;
  for (const auto& item : team_.GetItems()) team_left = team_left || Stays(item.first);
  if (!GetImpliedTeam() && !team_left) {
    code = kNoTeamLeft;
  } else {
    // Objective and target must come from the same source, both masters or both views, because the
    // rule checks compare their locations.
    const bool masters = UsesMasterTargets() != 0;
    const GameObj* objective = masters ? GetObjective() : GetObjectiveView();
    const GameObj* target = masters ? GetTarget() : GetTargetView();
    MissionTeamSummary summary;
    CheckResult verdict;
    success = SummariseMissionTeam(team_, decoys_, captured_, &summary, &verdict) && objective != nullptr &&
                      target != nullptr
                  ? 1
                  : 0;
    // Accepted does not mean complete: a missing objective or target also gets here, with success
    // already 0. CheckMissionBase then answers 0 and leaves the code at 0, so a gap in the lookup
    // does not by itself end the mission.
    if (verdict.IsAccepted()) {
      MissionKindFunctions functions;
      GetKindFunctions(&functions);
      if (functions.check == nullptr) return 0;
      MissionCheckArgs args;
      args.for_order = 0;
      args.has_target = 1;
      args.side = GetControlKind();
      args.type_record = GetTypeRecord();
      args.team = &team_;
      args.decoys = &decoys_;
      args.captives = &captured_;
      args.summary = &summary;
      args.target = target;
      args.objective = objective;
      // The check stands left of the && so that it runs, and can set the code, even when success
      // is 0.
      success = functions.check(args, &verdict, &code) && success;
    }
    // In any phase but the break-up a code of 0 just returns. In the break-up it becomes 1, so the
    // mission is finished there either way.
    if (code == 0) {
      if (GetPhase() != mission_phase::kBreakUp) return success;
      code = kEndedWithoutFailure;
    }
  }
  return Finish(code, ctx) && success;
}

}  // namespace qor
