// The mission kinds aimed at a system: diplomacy, espionage, research, recon, recruitment, incitement,
// subdual and Velari training, with the kind checks they add and the helpers every rule kind's outcome
// shares.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"
#include "core/objects/property.h"
#include "missions/mission_kinds.h"

namespace qor {

class Character;
class System;
class UiNotif370;

// ---- what the rule kinds' outcomes share ----
// The kind's chance for the ratings: its success level taken as a percentage, 0 and a failed step
// without a table entry.
int32_t MissionKindChance(uint32_t kind, int32_t a, int32_t b, int32_t c, int32_t* percent);
// The base ratings a successful member may raise.
enum class MissionRating { kDiplomacy, kEspionage, kCombat, kLeadership };
// Only characters learn from a mission: the base rating grows by the general parameter (none: no change).
int32_t RaiseMemberRating(Role& member, MissionRating rating, int32_t gain_param, const NotifyContext& ctx);
// The common member step: a roll of the percent; on success the member succeeded, the task is done, and
// up to two ratings grow (each only with its parameter). 1 unless a step failed; `succeeded` tells whether
// the roll came up.
int32_t ApplyCommonMemberSuccess(Mission& mission, Role& member, int32_t percent, int32_t* succeeded,
                                 MissionRating rating_a, int32_t param_a, MissionRating rating_b, int32_t param_b,
                                 const NotifyContext& ctx);
// The common mission effect: an open task fails; a done one runs the kind's own effect (none: nothing).
template <class Effect>
int32_t ApplyCommonEffect(Mission& mission, const NotifyContext& ctx, Effect&& effect) {
  if (mission.GetTaskStatus() == 0) return mission.SetTaskStatus(2, ctx);
  return mission.GetTaskStatus() == 3 ? effect() : 1;
}

// ---- the kind checks (each after its family's common check) ----
// Refused (0x40, 0x33) with completion 15 once the objective is wholly loyal to the mission's side.
int32_t CheckDiplomacyMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code);
// Every ordered member needs a rating in the kind's line (0x40, 4); the objective needs a facility of that
// line (0x40, 0x2c, completion 12) and the side that line's research still open (0x40, 0x32, completion 14).
int32_t CheckResearchMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code);
// Every ordered member must be a major character (0x40, 6); the side must still have someone to recruit
// (0x40, 0x35, completion 16).
int32_t CheckRecruitMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code);
// An ordered team needs a teacher (0x40, 0x90), pupils with some Vyre (0x40, 5) below the teacher's
// (0x40, 0x0d), and at least two members (0x40, 0x94).
int32_t CheckVelariTrainingMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code);

// ---- the kinds ----

class MissionDiplomacy : public MissionKind<MissionDiplomacy, MissionSystemTargetBase, type_code::kMissionDiplomacy> {
 public:
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
  // A done task wins the system's loyalty for the side: only its own or a neutral system's.
  int32_t ApplyEffects(const NotifyContext& ctx) override;
};

class MissionEspionage : public MissionKind<MissionEspionage, MissionExtraKeyBase, type_code::kMissionEspionage> {
 public:
  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
  // A done task shows the side the target system in full; an enemy system of the first two types may give
  // away more systems of its side.
  int32_t ApplyEffects(const NotifyContext& ctx) override;
  // Up to `count` other systems of the target's control side, drawn one by one in key order; `wide` takes
  // every system type, otherwise only the first two.
  int32_t RevealExtraSystems(const System& target, int32_t count, int32_t wide, const NotifyContext& ctx);

  QOR_PROPERTIES(MissionEspionage);
  // The last extra system given away; setting it shows it to the side.
  QOR_BASE_KEY(ExtraSystemKey, extra_key_, Posts<UiNotif370>(), Hooked());
  QOR_END_PROPERTIES();
  virtual int32_t OnExtraSystemKeyChanged(ObjectKey old_key, ObjectKey new_key, const NotifyContext& ctx);
};

class MissionResearch : public MissionKind<MissionResearch, MissionSystemTargetBase, type_code::kMissionResearch> {
 public:
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  // Research is no matter of chance: the member step rolls the member's own rating.
  int32_t GetSuccessChance(const Role&, int32_t* percent) override;
  int32_t PrepareOutcome(const NotifyContext& ctx) override;
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
  // The points gathered go to the side's research of the line; the task is done when there were any.
  int32_t ApplyEffects(const NotifyContext& ctx) override;
  // The line of research a type record key stands for (0 shipyard, 1 construction yard, 2 training
  // facility); 0 for a key that names none.
  static int32_t LineOfKey(TypeKey key, int32_t* line);

  QOR_PROPERTIES(MissionResearch);
  QOR_INT(RdPoints, int32_t, rd_points_, NotifName("(RdPointsNotif)"));
  // The research orders the points completed.
  QOR_INT(RdOrders, int32_t, rd_orders_, NotifName("(RdOrdersNotif)"));
  QOR_END_PROPERTIES();
};

class MissionRecon : public MissionKind<MissionRecon, MissionSystemTargetBase, type_code::kMissionRecon> {
 public:
  int32_t GetSuccessChance(const Role&, int32_t* percent) override;
  // Reaching the system is the task: every member succeeds without a roll.
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
  int32_t ApplyEffects(const NotifyContext& ctx) override;
};

class MissionRecruit : public MissionKind<MissionRecruit, MissionSystemTargetBase, type_code::kMissionRecruit> {
 public:
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  int32_t PrepareOutcome(const NotifyContext& ctx) override;
  // Each successful member places one new character of the side at the system.
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;

  QOR_PROPERTIES(MissionRecruit);
  // The last character recruited.
  QOR_KEY(RecruitedCharacterKey, recruited_character_key_, NotifName("(MissionRecruitRecruitedCharacterKeyNotif)"));
  QOR_END_PROPERTIES();
};

class MissionIncite : public MissionKind<MissionIncite, MissionSystemTargetBase, type_code::kMissionIncite> {
 public:
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  // A success stirs the system up; the task is done once the people no longer side with the enemy and no
  // garrison of the system's controller holds it.
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
};

class MissionSubdue : public MissionKind<MissionSubdue, MissionSystemTargetBase, type_code::kMissionSubdue> {
 public:
  // 0 (a failed step) for a chance of 0.
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  // Without an uprising there is nothing to subdue: the step fails before any roll. A success wins
  // loyalty and may end the uprising, which is the task.
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
};

class MissionVelariTraining : public MissionKind<MissionVelariTraining, MissionExtraKeyBase, type_code::kMissionVelariTraining> {
 public:
  // The training ends so when the teacher leaves.
  static constexpr int32_t kTeacherLeftStatus = 11;

  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  // The rule kinds' phases; on setting out (phase 2) the teacher is chosen from the team.
  int32_t OnPhaseChanged(int32_t old_phase, int32_t new_phase, const NotifyContext& ctx) override;
  // The base's removal; a running training whose teacher leaves ends.
  int32_t RemoveMember(ObjectKey role_key, int32_t moving_between_missions, const NotifyContext& ctx) override;
  // The gap between the teacher's Vyre and the pupil's; 0 and a failed step without both.
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override;
  // A success trains the pupil's Vyre part of the way toward the teacher's.
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) override;
  // The first character of the team (in key order) strong enough in the Vyre to teach; the null key when
  // none is. 0 when a team key of a character names none.
  static int32_t FindTeacher(const ObjectKeyValueSet& team, ObjectKey* teacher);
  // The teacher's master; null when there is none.
  Character* GetTeacher() const;

  QOR_PROPERTIES(MissionVelariTraining);
  QOR_BASE_KEY(TeacherKey, extra_key_);
  QOR_END_PROPERTIES();
};

}  // namespace qor
