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

class MissionRescue : public MissionCharacterTargetBase {
 public:
  static constexpr uint32_t kTypeCode = type_code::kMissionRescue;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<MissionRescue>(); }
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  int32_t PrepareOutcome(const NotifyContext&) override { return 1; }
  // A successful member frees the captive.
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
  int32_t ApplyEffects(const NotifyContext& ctx) override { return FailIfOpen(ctx); }
};

class MissionAbduction : public MissionCharacterTargetBase {
 public:
  static constexpr uint32_t kTypeCode = type_code::kMissionAbduction;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<MissionAbduction>(); }
  // The member's combat against the target's; 0 and a failed step without a target character.
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  int32_t PrepareOutcome(const NotifyContext&) override { return 1; }
  // Every successful member captures the target, again if another already did.
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
  int32_t ApplyEffects(const NotifyContext& ctx) override { return FailIfOpen(ctx); }
};

class MissionAssassination : public MissionCharacterTargetBase {
 public:
  static constexpr uint32_t kTypeCode = type_code::kMissionAssassination;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<MissionAssassination>(); }
  // The member's combat against the target's; 0 and a failed step without a target character.
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  int32_t PrepareOutcome(const NotifyContext&) override { return 1; }
  // A successful member wounds the target; the task is done only when the wound kills it.
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
  int32_t ApplyEffects(const NotifyContext& ctx) override { return FailIfOpen(ctx); }
};

class MissionSabotage : public MissionObjectTargetBase {
 public:
  static constexpr uint32_t kTypeCode = type_code::kMissionSabotage;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<MissionSabotage>(); }
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  int32_t PrepareOutcome(const NotifyContext&) override { return 1; }
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
  // A done task destroys the objective.
  int32_t ApplyEffects(const NotifyContext& ctx) override;
};

class MissionOssSabotage : public MissionObjectTargetBase {
 public:
  static constexpr uint32_t kTypeCode = type_code::kMissionOssSabotage;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<MissionOssSabotage>(); }
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  int32_t PrepareOutcome(const NotifyContext&) override { return 1; }
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
  // A done task destroys the battle station.
  int32_t ApplyEffects(const NotifyContext& ctx) override;
};

}  // namespace qor
