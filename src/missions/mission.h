// Missions: the game object every running mission of either side is, and the record its master keeps.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/check_result.h"
#include "core/base/object_key_set.h"
#include "core/base/order_origin.h"
#include "core/base/timer_spec.h"
#include "core/objects/game_obj.h"
#include "core/objects/property.h"

namespace qor {

// What the property lines post, declared only; the rows are in character_notifs.h.
class UiNotif1f0;
class UiNotif1f1;
class Role;
struct MissionKindFunctions;

// The words of a mission kind's type record that the mission object and the kind bases read.
namespace mission_word {
inline constexpr int kSide1May = 20;            // side 1 may order the kind
inline constexpr int kSide2May = 21;            // side 2 may order the kind
inline constexpr int kSpecialForcesKinds = 22;  // the special-forces kinds that may take part
inline constexpr int kCharacterKinds = 23;      // the character kinds that may take part
inline constexpr int kPhaseTimerBase = 24;
inline constexpr int kPhaseTimerSpread = 25;
inline constexpr int kHidden = 27;
inline constexpr int kEncounters = 28;         // the kind meets defenders on its way
inline constexpr int kMayResign = 29;          // members may resign; the kind gives up once detected
inline constexpr int kLeaveMode = 30;           // how members leave: 0 stay put, 1 travel off-side, 2 travel
inline constexpr int kEndsWithTarget = 31;       // finished when the target is destroyed
inline constexpr int kNeedsExplored = 32;        // the target system must be explored
inline constexpr int kNeedsPopulated = 33;       // the target system must be populated
inline constexpr int kEndsWithObjective = 34;    // finished when the objective is destroyed
inline constexpr int kOwnSideObjective = 35;     // the objective may be the mission's own side's
inline constexpr int kNeutralObjective = 36;     // ... of neither side
inline constexpr int kOpposingObjective = 37;    // ... of the opposing side
inline constexpr int kUprisingObjective = 38;    // a system objective may be in uprising
inline constexpr int kCalmObjective = 39;        // ... or without uprising
inline constexpr int kCapturedObjective = 40;    // a character objective may be captured
inline constexpr int kFreeObjective = 41;        // ... or free
}  // namespace mission_word

// A story task's status once it is settled (0 while it runs).
namespace task_status {
inline constexpr int32_t kFailed = 2;
inline constexpr int32_t kSucceeded = 3;
}  // namespace task_status

// Whether the object is one of the range's types; false for none.
inline bool IsIn(const GameObj* object, TypeCodeRange range) {
  return object != nullptr && range.Contains(object->GetTypeCode());
}

// The object's parent, or the null key.
inline ObjectKey ParentKeyOf(const GameObj& object) {
  ObjectKey key = ObjectKey::Null();
  object.GetParentKey(&key);
  return key;
}

// The member lists are properties compared as a whole: same keys and values in the same order.
inline bool operator==(const ObjectKeyValueSet& a, const ObjectKeyValueSet& b) { return a.Equals(b); }

// The encounter level of four phases, a nibble each: phase 2 in bits 0-3, 3 in 4-7, 7 in 8-11, 9 in
// 12-15. The upper half of the word is carried along but means nothing, so the checksum leaves it out.
class MissionPhaseLevels {
 public:
  MissionPhaseLevels() = default;
  explicit MissionPhaseLevels(uint32_t word) : word_(word) {}
  virtual ~MissionPhaseLevels() = default;

  virtual int32_t Read(io::istream& in);
  virtual int32_t Write(io::ostream& out) const;
  virtual int32_t AddToCrc(Crc32& crc) const;
  virtual int32_t Validate() const { return 1; }

  uint32_t GetWord() const { return word_; }
  void SetWord(uint32_t word) { word_ = word; }
  // The level of a phase that has one (2, 3, 7, 9); 0 for any other.
  int32_t LevelOf(int32_t phase) const;

 private:
  uint32_t word_ = 0;
};

// A mission master's record: whether the whole team has arrived, the last phase entered, the phase and
// removal timers and the encounter levels.
class MissionData : public GameObjData {
 public:
  MissionData() = default;
  ~MissionData() override = default;

  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;

  int32_t GetAllArrived() const { return all_arrived_; }
  void SetAllArrived(int32_t value) { all_arrived_ = value; }
  int32_t GetLastPhase() const { return last_phase_; }
  void SetLastPhase(int32_t phase) { last_phase_ = phase; }
  TimerSpec* GetPhaseTimer() { return &phase_timer_; }
  TimerSpec* GetRemovalTimer() { return &removal_timer_; }
  const TimerSpec* GetPhaseTimer() const { return &phase_timer_; }
  const TimerSpec* GetRemovalTimer() const { return &removal_timer_; }
  MissionPhaseLevels& GetLevels() { return levels_; }
  const MissionPhaseLevels& GetLevels() const { return levels_; }

 private:
  int32_t all_arrived_ = 1;
  int32_t last_phase_ = 0;
  TimerSpec phase_timer_;
  TimerSpec removal_timer_;
  MissionPhaseLevels levels_;
};

// A mission: who ordered it for which side, what it aims at, which roles take part and how, and how far
// it has come. Abstract: the kinds supply their type code, their construction and their initialisation.
class Mission : public GameObj {
 public:
  Mission() = default;
  ~Mission() override = default;

  // A mission is nowhere: the null key.
  int32_t GetLocationKey(ObjectKey* out) const override;
  // The mission activity order is the only one a mission takes.
  int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const override;
  int32_t CheckCommandAllowed(int32_t selection, int32_t command_code, CheckResult* out) const override;
  int32_t InheritsObservation() const override { return 0; }
  std::unique_ptr<GameObjData> NewData() const override { return std::make_unique<MissionData>(); }
  ObjectKey GetMissionLeaderKey() const override { return GetLeaderKey(); }
  // The master holds the lock on its objective.
  ObjectKey GetHeldLockKey() const override { return IsMaster() ? GetObjectiveKey() : ObjectKey::Null(); }
  // The GameObj part; then the phase timer from the type record, the removal timer one day after the last
  // member leaves, neither running yet, and the encounter levels every kind starts with.
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override;
  // The GameObj part, then every person member must be this mission's, of its side, Existing, with no
  // remove or resign request, and not under way outside a jump.
  int32_t Validate() const override;
  // The GameObj behaviour, its answer reduced to 0 or 1.
  int32_t OnParentChanged(GameObj* old_parent, GameObj* new_parent, const NotifyContext& ctx) override;
  // A destroyed mission lets go of its objective, and so of the objective's lock.
  int32_t OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) override;

  // The GameObj part; the five numbers, the five keys, the leader's type, the four lists, the flag word.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  // The GameObj part, then (sync mode 1) the eighteen properties in field order.
  int32_t SyncView(const NotifyContext& ctx) override;

  // ---- queries ----
  int32_t IsInPhase4() const { return GetPhase() == 4 ? 1 : 0; }
  int32_t IsInPhase8() const { return GetPhase() == 8 ? 1 : 0; }
  int32_t IsConcluded() const { return GetCompletionStatus() != 0 ? 1 : 0; }
  // 0 without a record (on a view).
  int32_t GetLastPhase() const;
  int32_t HasReachedTarget() const { return GetLastPhase() > 4 ? 1 : 0; }
  int32_t IsPastPhase6() const { return GetLastPhase() > 6 ? 1 : 0; }
  int32_t IsTargetElsewhere() const { return GetTargetLocationKey() != GetOriginLocationKey() ? 1 : 0; }
  int32_t IsInTeam(ObjectKey key) const { return team_.Find(key) != nullptr ? 1 : 0; }
  int32_t IsDecoy(ObjectKey key) const { return decoys_.Find(key) != nullptr ? 1 : 0; }
  int32_t IsCaptive(ObjectKey key) const { return captured_.Find(key) != nullptr ? 1 : 0; }
  int32_t IsMember(ObjectKey key) const { return IsInTeam(key) || IsDecoy(key) || IsCaptive(key) ? 1 : 0; }
  int32_t IsTarget(ObjectKey key) const { return key == GetTargetKey() ? 1 : 0; }
  int32_t IsTargetLocation(ObjectKey key) const { return key == GetTargetLocationKey() ? 1 : 0; }
  int32_t IsObjective(ObjectKey key) const { return key == GetObjectiveKey() ? 1 : 0; }
  // Before the team has reached a distant target the checks judge what the side's views show (0).
  int32_t UsesMasterTargets() const { return GetLastPhase() <= 4 && IsTargetElsewhere() ? 0 : 1; }
  // The masters of the objective and the target; null when missing.
  GameObj* GetObjective() const;
  GameObj* GetTarget() const;
  // The masters of the origin and the target location when they are systems or role containers.
  GameObj* GetOriginSystem() const;
  GameObj* GetTargetLocationSystem() const;
  // The mission's own side's views of the objective and the target; null for a mission of neither side.
  GameObj* GetObjectiveView() const;
  GameObj* GetTargetView() const;
  // The TypeKey of the mission's type record; 0 without one.
  TypeKey GetSeedKey() const { return GetTypeKey(); }
  // A word of the type record; 0 without one.
  int32_t KindWord(int label) const;
  int32_t CountPersonMembers() const;
  // Integer average over the person members; 0 without members.
  int32_t AverageMemberLeadership() const;
  // The level of the current phase once the whole team has arrived; 0 otherwise.
  int32_t GetEncounterLevel() const;
  const MissionData* GetMissionData() const { return static_cast<const MissionData*>(GetData()); }
  MissionData* MutableMissionData() { return static_cast<MissionData*>(MutableData()); }

  // ---- the kind's checks and the activity command ----
  // The kind's target resolver and feasibility check; a mission answers the identity resolver and the
  // common check.
  virtual int32_t GetKindFunctions(MissionKindFunctions* out) const;
  // The common order check, then the phase: (0x40, 0x40) while the team travels, (0x40, 0x41) in any
  // other phase but the wait at the target.
  virtual int32_t CheckActivity(const OrderOrigin& command, CheckResult* out) const;
  // Presets no objection, then CheckActivity.
  virtual int32_t CheckActivityForExecution(const OrderOrigin& command, CheckResult* out) const;
  // Whether the team is at its task; the rule kinds say so in phase 9.
  virtual int32_t IsInObjectivePhase() const { return 0; }
  // The feasibility check of a running mission (mission_feasibility.cpp): finishes it with 5 when no team
  // member stays (unless the team is implied), with the kind check's code when it gives one, and with 1
  // in phase 11; 0 when the check could not be made (a missing objective or target, a member of neither
  // side), which leaves the mission running.
  int32_t CheckFeasibility(const NotifyContext& ctx);
  // Whether the member leaves the mission now, and whether it travels (alone) when it does, by the kind's
  // leave mode (word 30).
  int32_t GetMemberLeaveState(const Role& member, int32_t* leaves, int32_t* travels, int32_t* travels_alone) const;
  // The encounter levels of the trip home: none without encounters (word 28); after phase 6 a failed
  // mission (7) meets more on the way back, between phases 4 and 6 none.
  int32_t SetReturnEncounterLevels(MissionPhaseLevels* levels) const;

  // ---- members ----
  // Puts a role on the mission: in the decoy list when `as_decoy`, else in the captured list when it is
  // captured, else in the team. 0 and nothing changed for a view, a key that is no role's or already a
  // member, a role of the other side, a captured decoy, a role on a mission already, or one that does not
  // share the first member's place, transit state and arrival day.
  virtual int32_t AddMember(ObjectKey role_key, int32_t as_decoy, const NotifyContext& ctx);
  // Takes a role off the mission and its list, then re-checks the mission, chooses a new leader when the
  // leader left, and schedules the removal of a concluded mission left empty.
  virtual int32_t RemoveMember(ObjectKey role_key, int32_t moving_between_missions, const NotifyContext& ctx);
  // Puts the ordered team on the mission; each family of kinds does it its own way.
  virtual int32_t AddTeam(const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                          const NotifyContext& ctx) = 0;
  // Both roles stand at the same place, travel alike and arrive on the same day.
  static int32_t IsCompatibleMember(const GameObj& role, const GameObj& other);
  // The role of the list best fit to lead: of the highest rank, then the highest leadership, then the
  // lowest key, among those present, free and without a remove or resign request; its key and its type
  // record's TypeKey, the null key and 0 without one.
  static int32_t FindLeaderCandidate(const ObjectKeyValueSet& team, ObjectKey* leader, TypeKey* leader_seed);
  // Stores the candidate as the leader (outside phases 1 and 11); 0 when no one leads a team that needs
  // a leader.
  int32_t SelectLeader(const NotifyContext& ctx);
  // AllArrived: no person member is in a jump.
  int32_t UpdateAllArrived();
  // 1 when no person member is in hyperspace.
  int32_t AllMembersArrived();
  // A concluded mission without person members switches its removal timer on.
  int32_t ScheduleRemovalIfEmpty(const NotifyContext& ctx);

  // ---- finishing ----
  // Sets the completion status with a copy of the context that carries a fresh cause serial.
  virtual int32_t Finish(int32_t code, const NotifyContext& ctx);
  // The activity command's execution: the activity check, then AbortIfWaiting when nothing objects.
  virtual int32_t Abort(const OrderOrigin& command, const NotifyContext& ctx);
  // Finishes with status 2 during the wait at the target; 0 in any other phase.
  virtual int32_t AbortIfWaiting(const NotifyContext& ctx);
  // An open task fails.
  int32_t FailIfOpen(const NotifyContext& ctx);

  // The lists without a copy.
  const ObjectKeyValueSet& Team() const { return team_; }
  const ObjectKeyValueSet& Decoys() const { return decoys_; }
  const ObjectKeyValueSet& Captured() const { return captured_; }

  QOR_PROPERTIES(Mission);
  QOR_INT(UserID, int32_t, user_id_, AtLeastZero());
  QOR_INT(UserID2, int32_t, user_id2_, AtLeastZero());
  // 0 open, 2 failed, 3 succeeded.
  QOR_INT(TaskStatus, int32_t, task_status_, Between(0, 3), Posts<UiNotif1f0>());
  // 0 while running; any other value says why the mission finished.
  QOR_INT(CompletionStatus, int32_t, completion_status_, Between(-1, 16), Posts<UiNotif1f1>(), Hooked());
  QOR_INT(Phase, int32_t, phase_, Between(0, 11), NotifName(nullptr), Hooked());
  QOR_KEY(OriginLocationKey, origin_location_key_, PropertyName("OriginLocation"));
  QOR_KEY(ObjectiveKey, objective_key_, PropertyName("Objective"), Hooked());
  QOR_KEY(TargetKey, target_key_, PropertyName("Target (parent)"));
  QOR_KEY(TargetLocationKey, target_location_key_, PropertyName("TargetLocation"));
  QOR_KEY(LeaderKey, leader_key_, PropertyName("Leader"));
  QOR_VALUE(LeaderSeedKey, TypeKey, leader_seed_key_, PropertyName("Leader"));
  // The lists have a saved form of their own, between the leader's type and the flag word.
  QOR_VALUE(TeamSelectList, ObjectKeyValueSet, team_, PropertyName("Team"), NotSaved());
  QOR_VALUE(DecoySelectList, ObjectKeyValueSet, decoys_, PropertyName("Decoys"), NotSaved());
  QOR_VALUE(CapturedSelectList, ObjectKeyValueSet, captured_, PropertyName("Captives"), NotSaved());
  QOR_VALUE(MissionMemberFinishedMissionSelectList, ObjectKeyValueSet, finished_, PropertyName("Members"),
            NotSaved());
  QOR_FIELD(uint32_t, mission_flags_);
  QOR_FLAG(ReadyForNextPhase, mission_flags_, 1u << 0, Hooked());
  // The mission may run without a leader.
  QOR_FLAG(ImpliedTeam, mission_flags_, 1u << 1);
  // Members are marked as on a mandatory mission.
  QOR_FLAG(Mandatory, mission_flags_, 1u << 2);
  QOR_END_PROPERTIES();

  // A mission that has just concluded and has no members left is removed.
  int32_t OnCompletionStatusChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  // The objective is locked for as long as it is the objective.
  int32_t OnObjectiveKeyChanged(ObjectKey old_key, ObjectKey new_key, const NotifyContext& ctx);

  // ---- the phase machine (mission_phases.cpp) ----
  // A concluded mission goes to phase 11; otherwise a ready one clears its readiness and takes its next
  // phase. Answers 1 unless a setter failed.
  int32_t StepPhase(const NotifyContext& ctx);
  // The entry actions of the new phase, then the phase event; kinds add their own.
  virtual int32_t OnPhaseChanged(int32_t old_phase, int32_t new_phase, const NotifyContext& ctx);
  // Posts the phase-step event with (not flag, flag).
  int32_t OnReadyForNextPhaseChanged(int32_t flag, const NotifyContext& ctx);
  // In phase 4: readies the mission once every member has arrived, unless each of them set off again
  // at once for a target that moved.
  int32_t CheckArrival(const NotifyContext& ctx);
  // Readies the mission unless it waits (phases 4 and 8).
  int32_t ReadyUnlessWaiting(const NotifyContext& ctx);
  // The phase timer's step: readies a mission waiting in phase 8; 0 in any other phase.
  int32_t ReadyIfWaiting(const NotifyContext& ctx);
  // The removal timer's step: destroys a mission in phase 11; 0 in any other phase.
  int32_t DestroyIfFinished(const NotifyContext& ctx);
  // The two settings of the record; null on a view.
  const TimerSpec* GetPhaseTimer() const;
  const TimerSpec* GetRemovalTimer() const;
  // Mark the copy changed.
  TimerSpec* MutablePhaseTimer();
  TimerSpec* MutableRemovalTimer();
  // ---- end of the phase machine ----

 private:
  struct SavedParts;
};

}  // namespace qor
