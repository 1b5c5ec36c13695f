// The families of mission kinds: how each puts its team on the mission, what it may be aimed at and which
// checks guard that, and how the rule kinds resolve their outcome and show their side the target.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/check_result.h"
#include "core/base/object_key.h"
#include "missions/mission.h"

namespace qor {

class DatRecord;
class System;

// What the members of a team are: the special-forces kind bits of their records, 0x10000 when a character
// is among them, which sides were seen, and the one side of the team.
struct MissionTeamSummary {
  static constexpr int32_t kCharacterBit = 0x10000;

  int32_t special_forces_kinds = 0;
  int32_t character_kinds = 0;
  int32_t side1_seen = 0;
  int32_t side2_seen = 0;
  int32_t team_side = 0;
};

// What a kind's check judges: an order (for_order) or a running mission, with or without its target and
// objective, for a side, against the kind's type record.
struct MissionCheckArgs {
  int32_t for_order = 0;
  int32_t has_target = 0;
  int32_t side = 0;
  const DatRecord* type_record = nullptr;
  const ObjectKeyValueSet* team = nullptr;
  const ObjectKeyValueSet* decoys = nullptr;
  const ObjectKeyValueSet* captives = nullptr;
  const MissionTeamSummary* summary = nullptr;
  const GameObj* target = nullptr;
  const GameObj* objective = nullptr;
};

// Turns the object a side aims at into the object the team travels to; 0 when that cannot be done.
using MissionTargetResolver = int32_t (*)(int32_t side, const GameObj* objective, GameObj** target,
                                          CheckResult* out);
// Judges a team, target and objective: the verdict and a completion code for a running mission (0 none);
// 0 only when the check cannot be carried out.
using MissionFeasibilityCheck = int32_t (*)(const MissionCheckArgs& args, CheckResult* out, int32_t* code);

// The two functions the mission manager keeps for each kind.
struct MissionKindFunctions {
  MissionTargetResolver resolve_target = nullptr;
  MissionFeasibilityCheck check = nullptr;
};

// ---- what every kind's rules share ----
// The side a mission works against: 1 and 2 swap, any other side stays what it is.
int32_t MissionOpposingSide(int32_t side);
// A kind check's completion code for a refusal that ends no running mission (an order's alone).
inline constexpr int32_t kMissionNoCompletion = -1;
// A refusal of the mission domain, with the code a running mission finishes with.
void RefuseMission(CheckResult* out, int32_t* code, int32_t reason, int32_t completion);
// The object as a system; null for none or an object of another class.
const System* AsSystem(const GameObj* object);

// ---- target resolvers ----
// The target is the objective itself.
int32_t ResolveIdentityTarget(int32_t side, const GameObj* objective, GameObj** target, CheckResult* out);
// The target is the place the objective stands at, or for an object still being built the place of its
// builder: the side's view of it for an objective that is a view. (0x40, 0x21) for a destroyed objective
// without a place, (0x40, 0x20) for any other.
int32_t ResolveLocationTarget(int32_t side, const GameObj* objective, GameObj** target, CheckResult* out);

// ---- feasibility checks ----
// Every kind's first step: an order's team must suit the kind; the target may not be on its way (order),
// destroyed (word 31) or of an allegiance the kind does not take (words 35 to 37).
int32_t CheckMissionBase(const MissionCheckArgs& args, CheckResult* out, int32_t* code);
// The rule kinds' first step: the target is a system (explored when word 32 asks), the objective is there,
// alive (word 34) and not on its way, and a populated system when word 33 asks.
int32_t CheckRuleMissionCommon(const MissionCheckArgs& args, CheckResult* out, int32_t* code);
// The common rule check; the objective is a system in an uprising state the kind takes (words 38, 39).
int32_t CheckSystemTargetMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code);
// The common rule check; the objective is a character in a capture state the kind takes (words 40, 41). That
// last step judges even after an earlier objection, and its refusal then replaces the earlier one.
int32_t CheckCharacterTargetMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code);
// The common rule check; an order's objective is a completed unit, role or facility.
int32_t CheckObjectTargetMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code);
// The common rule check; an order's objective is a role container.
int32_t CheckStoryMission(const MissionCheckArgs& args, CheckResult* out, int32_t* code);

// ---- the bases ----

// The travel kinds: the leader goes in the team, the followers as decoys.
class MissionTypeBase : public Mission {
 public:
  // The candidate leader (and any captured character) joins the team list, every other team key and
  // every decoy key the decoy list; all keys are tried. 1 only when every step succeeded and someone leads
  // or the team is implied.
  int32_t AddTeam(const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                  const NotifyContext& ctx) override;

 protected:
  MissionTypeBase() = default;
};

// The kinds that attempt a task at their target and have an outcome per member.
class MissionRuleBase : public Mission {
 public:
  // The location resolver and the common rule check; each family names its own check.
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  int32_t IsInObjectivePhase() const override { return GetPhase() == 9 ? 1 : 0; }
  // Team keys in the team, decoy keys as decoys; 1 only when all joined.
  int32_t AddTeam(const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                  const NotifyContext& ctx) override;

  // The member's chance of success in percent; the output comes preset to 0.
  virtual int32_t GetSuccessChance(const Role& member, int32_t* percent) = 0;
  // Whatever the kind readies before the members' outcomes; most ready nothing.
  virtual int32_t PrepareOutcome(const NotifyContext&) { return 1; }
  virtual int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext& ctx) = 0;
  // The mission's effect once every member's outcome is in; a kind without one of its own only fails a
  // task no member did.
  virtual int32_t ApplyEffects(const NotifyContext& ctx) { return FailIfOpen(ctx); }
  // Once the team has reached a distant target: the target system revealed to the side, and the side's
  // view of an objective there (or that its view still places there) brought up to date.
  virtual int32_t RefreshTargetViews(const NotifyContext& ctx);

  // What follows entering phase 10: the outcome of each team character from the least to the most likely
  // success (equal chances by key), then of each special-forces team member, then the effects and the
  // target views; entering phase 11 refreshes the target views. 1 when every call succeeded.
  int32_t ResolvePhase(int32_t old_phase, int32_t new_phase, const NotifyContext& ctx);
  // The common phase entry, then the rule kinds' own phases 10 and 11 (ResolvePhase).
  int32_t OnPhaseChanged(int32_t old_phase, int32_t new_phase, const NotifyContext& ctx) override;

 protected:
  MissionRuleBase() = default;
};

// Kinds aimed at a system.
class MissionSystemTargetBase : public MissionRuleBase {
 public:
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  // The objective's master when it is a system; null otherwise.
  GameObj* GetObjectiveSystem() const;

 protected:
  MissionSystemTargetBase() = default;
};

// System-target kinds with one more key, whose property each kind names: it is saved and summed after
// the mission's fields.
class MissionExtraKeyBase : public MissionSystemTargetBase {
 public:
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;

 protected:
  MissionExtraKeyBase() = default;

  ObjectKey extra_key_;
};

// Kinds aimed at a character.
class MissionCharacterTargetBase : public MissionRuleBase {
 public:
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;
  // The objective's master when it is a character; null otherwise.
  GameObj* GetObjectiveCharacter() const;

 protected:
  MissionCharacterTargetBase() = default;
};

// Kinds aimed at a unit, role or facility.
class MissionObjectTargetBase : public MissionRuleBase {
 public:
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;

 protected:
  MissionObjectTargetBase() = default;
};

// The story's kinds, aimed at a role container.
class MissionStoryBase : public MissionRuleBase {
 public:
  int32_t GetKindFunctions(MissionKindFunctions* out) const override;

 protected:
  MissionStoryBase() = default;
};

// A kind of the family `Base` under its type code: the code, and a new empty object of the kind.
template <class Kind, class Base, uint32_t kCode>
class MissionKind : public Base {
 public:
  static constexpr uint32_t kTypeCode = kCode;
  uint32_t GetTypeCode() const override { return kCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Kind>(); }

 protected:
  MissionKind() = default;
};

}  // namespace qor
