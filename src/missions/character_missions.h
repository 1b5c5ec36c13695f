// The mission kinds aimed at a character (rescue, abduction, assassination) and at an object (sabotage,
// sabotage of the battle station), with the two sabotage checks.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"
#include "missions/mission_kinds.h"

namespace qor {

// A plain sabotage may not be aimed at the battle station (0x40, 0x28) nor at a character (0x40, 0x25).
int32_t CheckSabotageMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code);
// A battle-station sabotage must be aimed at the battle station (0x40, 0x29).
int32_t CheckOssSabotageMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code);

class MissionRescue : public MissionKind<MissionRescue, MissionCharacterTargetBase, type_code::kMissionRescue> {
 public:
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  // A successful member frees the captive.
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
};

class MissionAbduction : public MissionKind<MissionAbduction, MissionCharacterTargetBase, type_code::kMissionAbduction> {
 public:
  // The member's combat against the target's; 0 and a failed step without a target character.
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  // Every successful member captures the target, again if another already did.
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
};

class MissionAssassination : public MissionKind<MissionAssassination, MissionCharacterTargetBase, type_code::kMissionAssassination> {
 public:
  // The member's combat against the target's; 0 and a failed step without a target character.
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  // A successful member wounds the target; the task is done only when the wound kills it.
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
};

class MissionSabotage : public MissionKind<MissionSabotage, MissionObjectTargetBase, type_code::kMissionSabotage> {
 public:
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
  // A done task destroys the objective.
  int32_t ApplyEffects(const NotifyContext& ctx) override;
};

class MissionOssSabotage : public MissionKind<MissionOssSabotage, MissionObjectTargetBase, type_code::kMissionOssSabotage> {
 public:
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
  // A done task destroys the battle station.
  int32_t ApplyEffects(const NotifyContext& ctx) override;
};

}  // namespace qor
