// The story's mission kinds: the rescue from the palace, the bounty hunters' attack on Doskel, Tarvo's
// training at Zelvoth and his stay at the retreat, and Vantor's pickup of the prisoners. The story's
// triggers start most of them; their checks limit what a player may order.
#pragma once

#include <cstdint>

#include "core/objects/property.h"
#include "missions/mission_kinds.h"

namespace qor {

// 0x64: Imsa, Tarvo or Grummal try to free the prisoners of the palace; the objective is the captive.
class MissionPalace : public MissionKind<MissionPalace, MissionCharacterTargetBase, type_code::kMissionPalace> {
 public:
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  // Espionage / parameter 6154 + combat / parameter 6155.
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  // On the roll: the member's combat and espionage grow, and the objective and every prisoner at the
  // target are freed by the member.
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
  // When nobody succeeded, every member is left behind, a prisoner who cannot escape.
  int32_t ApplyEffects(const NotifyContext& ctx) override;
};

// 0x65: bounty hunters attack Doskel; the objective is Doskel.
class MissionBounty : public MissionKind<MissionBounty, MissionCharacterTargetBase, type_code::kMissionBounty> {
 public:
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  // Doskel faces the hunter; taken, he is theirs and cannot escape. Fails for an objective other than him.
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
  // The attack has no effect beyond the members' own.
  int32_t ApplyEffects(const NotifyContext&) override { return 1; }
};

// 0x71: Tarvo's training in the mystic power at Zelvoth, which grows his Vyre when it ends.
class ZelvothMission : public MissionKind<ZelvothMission, MissionStoryBase, type_code::kZelvothMission> {
 public:
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
  // The story base's phases; phase 8 starts the training, and the break-up after a training that began
  // rewards Tarvo: a completed one with the share of parameter 6174, a broken-off one with a share that
  // grows with the days trained. Either way he has then completed it.
  int32_t OnPhaseChanged(int32_t old_phase, int32_t new_phase, const NotifyContext& ctx) override;

  // The mission's own part, then FirstTrainingDay.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  int32_t SyncView(const NotifyContext& ctx) override;

  // The game day on which the training began; 0 before.
  QOR_PROPERTIES(ZelvothMission);
  QOR_INT(FirstTrainingDay, int32_t, first_training_day_, NotifName("(ZelvothMissionFirstTrainingDayNotif)"));
  QOR_END_PROPERTIES();
};

// 0x72: Tarvo's stay at the retreat; only ever ordered.
class MissionVacation : public MissionKind<MissionVacation, MissionStoryBase, type_code::kMissionVacation> {
 public:
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
};

// 0x73: Vantor takes the prisoners his side holds at the palace along on his mission.
class MissionPickup : public MissionKind<MissionPickup, MissionStoryBase, type_code::kMissionPickup> {
 public:
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  // Every prisoner of the mission's side at its place that is on no mission joins it, to be taken where
  // the picking member goes.
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
};

}  // namespace qor
