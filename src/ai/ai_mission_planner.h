// The base of the AI's mission planners: a planner picks a team, a target and a staging system, issues
// the mission order and follows the mission it ordered. The planner pool makes the kinds by mission type
// and variant, saves them and routes the mission's notifications to them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ai/ai_ranked_list.h"
#include "core/base/base_node.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiCharacterRecord;
class AiCharacterRecordSet;
class AiRankedList;
class AiSystemEval;
class AiWorldModel;
class OrderBase;

// What the pool makes a planner kind by: the mission type code and the variant, kAnyVariant for every
// variant no other kind of that mission type claims.
struct AiPlannerKey {
  static constexpr int32_t kAnyVariant = -1;
  int32_t mission_type = 0;
  int32_t variant = kAnyVariant;
};

// The team a query-chosen planner takes: the status and ability bits its members must carry, the status
// bits they must not, the rating that ranks them from its minimum up (and a second one, or -1), and how
// many it takes. The status bits always include the available flag.
struct AiTeamQuery {
  uint32_t required_status = 0;
  uint32_t required_ability = 0;
  uint32_t excluded_status = 0;
  int32_t rating = 0;
  int32_t minimum = 0;
  int32_t second_rating = -1;
  int32_t team_size = 1;
};

// Filed in the planner pool under its id, which its missions carry as their UserID. Each kind lists the
// keys it is made under as kPlannerKeys.
class AiMissionPlanner : public IdNode {
 public:
  // Flags.
  static constexpr uint32_t kTeamComplete = 1u << 0;
  static constexpr uint32_t kDecoysComplete = 1u << 1;
  static constexpr uint32_t kStagingFound = 1u << 2;
  static constexpr uint32_t kTeamGathered = 1u << 3;
  static constexpr uint32_t kTargetChosen = 1u << 4;
  // Makes TeamStrength 0; nothing in the planners sets it.
  static constexpr uint32_t kNoStrength = 1u << 5;
  // System planners: the staging system lies outside the planner's sector.
  static constexpr uint32_t kStagingAway = 1u << 6;
  // When the current mission ends, the whole team goes back and the staging system is forgotten.
  static constexpr uint32_t kGiveUp = 1u << 7;
  // A member passed the last team check.
  static constexpr uint32_t kMemberPassed = 1u << 8;
  static constexpr uint32_t kReleaseRequested = 1u << 28;
  // At the repeat decision: stop the mission, or ask ShouldRepeat.
  static constexpr uint32_t kStopMission = 1u << 29;
  static constexpr uint32_t kMayRepeat = 1u << 30;
  static constexpr uint32_t kMissionInProgress = 1u << 31;

  // Person flags of a member that cannot be sent now, and of one the team check lets go.
  static constexpr uint32_t kUnavailable = 0x074000F1;
  static constexpr uint32_t kUnusable = 0x07400051;

  // Families.
  static constexpr int32_t kSystemPlanner = 1;
  static constexpr int32_t kFreePlanner = 2;

  ~AiMissionPlanner() override = default;
  AiMissionPlanner(const AiMissionPlanner&) = delete;
  AiMissionPlanner& operator=(const AiMissionPlanner&) = delete;

  // The side, model and record set the planner works with (not owned); the pool attaches them on
  // creation and before loading. Then OnAttached, for the kinds that depend on the side.
  void Attach(int32_t side, AiWorldModel* model, AiCharacterRecordSet* records);

  // Id, step, flags, side, the mission, mission type, target, target system and staging system keys, the
  // selector, the team, decoy and finished-mission sets, the failure count; the families append theirs.
  // 1 when the stream is still good.
  virtual int32_t Load(io::istream& in);
  virtual int32_t Save(io::ostream& out) const;
  // A completion status of 3 to 10 ends the current mission: not in progress, and finished.
  virtual void OnCompletionStatus(int32_t value);
  // 1 system planner, 2 free planner.
  virtual int32_t Family() const = 0;
  // The variant the pool saves and makes the kind by.
  virtual int32_t Variant() const { return 0; }
  virtual int32_t TeamStrength() const = 0;
  virtual void SetLevel(int32_t) {}
  virtual int32_t GetLevel() const { return 0; }
  virtual int32_t RetryLimit() const = 0;
  virtual int32_t IsIdle() const { return (flags_ & kMissionInProgress) == 0 ? 1 : 0; }
  // One step of the family's step machine. The caller passes the flag at 1; the planner clears it to 0
  // while its pass goes on and leaves it when the pass has finished (the step is then 0). A returned order
  // is new and the caller's.
  virtual std::unique_ptr<OrderBase> NextOrder(int32_t* flag) = 0;
  // The kind's answer to the current mission's new TaskStatus (0 waiting at the repeat decision, 2
  // failure, 3 success).
  virtual void OnTaskStatus(int32_t value) = 0;
  // Asked at the repeat decision of a mission that may repeat: 0 stops it.
  virtual int32_t ShouldRepeat() { return 0; }
  // Called at the end of every release attempt.
  virtual void OnRelease() {}
  // The kind's own test of a member the team check keeps.
  virtual int32_t IsMemberFit(ObjectKey) { return 1; }
  // The id of the system record a system planner works for; 0 when none (and for free planners).
  virtual int32_t GetSystemRecordId() const { return 0; }
  // Free planners: the index of the model's per-kind planner counter the planner counts in.
  virtual int32_t KindIndex() const { return -1; }

  // A mission that carries this planner's id changed: unless it is among the finished missions, it
  // becomes the current mission, in progress.
  void NoteMission(ObjectKey mission);
  // The current mission's object is gone: its members are no longer sent; the injured, the captured and
  // those without a record go back, and with kGiveUp the whole team and the staging system.
  void MissionEnded();
  // What the pool passes on of the current mission's TaskStatus: OnTaskStatus, except the wait at the
  // repeat decision while a decision is pending (kStopMission or kMayRepeat), which leaves the planner
  // idle so that its next pass takes the decision.
  void NoteTaskStatus(int32_t value);
  // Asks for release: the planner carries it out at its next step.
  void RequestRelease() { flags_ |= kReleaseRequested; }

  // ---- the machinery the kinds build on ----

  // Takes the person into the team (or the decoys): its record marked as held by this planner at its
  // level. 0 for a key that is no person, one already in the set, or one without a record.
  int32_t AddTeamMember(ObjectKey key);
  int32_t AddDecoy(ObjectKey key);
  // Gives the member back (its record freed when this planner holds it) and erases it from the set.
  void GiveBack(ObjectKey key, ObjectKeySet& set);
  void GiveBackAll();
  void DropFirstDecoy();
  // Drops the members that fail IsMemberUsable; kMemberPassed when one passes.
  void CheckTeam();
  int32_t IsMemberUsable(ObjectKey key);
  // The system the person's location lies in, climbing the side's view; null when the climb breaks.
  ObjectKey FindHoldingSystem(ObjectKey key) const;
  // 0 without a record, or when the person stands (not en route) at a blockaded system.
  int32_t IsLocationUsable(ObjectKey key) const;
  // Fills the team from the ranked candidates of the query (rating, second rating, distance to the
  // staging system); kTeamComplete once full.
  void PickTeamByQuery(const AiTeamQuery& query);
  // Fills the decoys up to `wanted` with available special forces of the ability; one too many goes back
  // per pass. kDecoysComplete once the count is reached.
  void PickDecoys(int32_t wanted, uint32_t ability);
  // Kinds without decoys: kDecoysComplete, and the first decoy goes back.
  void SkipDecoys();
  // The mission order for the available team members and decoys, marked as sent; null without a target.
  std::unique_ptr<OrderBase> BuildMissionOrder();
  // At the repeat decision (the mission's view in phase 8): an Order250 stopping the mission when it is
  // to stop; else null, and the planner waits for the mission going on (in progress again). kStopMission
  // and kMayRepeat cleared. Null, flags untouched, at any other phase or without the mission's view.
  std::unique_ptr<OrderBase> StopOrRepeat();
  // With only kReleaseRequested of the top four flags: the members go back and the planner retires.
  // OnRelease in every case.
  void Release();
  // One more failure; past RetryLimit: kGiveUp and the count back to 0. Answers whether it was past.
  int32_t CountFailure();
  // Not in progress; the mission among the finished ones.
  void FinishMission();
  // A MoveOrder of the set to the staging system; null for an empty set.
  std::unique_ptr<OrderBase> MakeMoveToStaging(const ObjectKeySet& movers) const;
  // The record of the person; null when none.
  AiCharacterRecord* FindRecord(ObjectKey key) const;
  // The model's evaluation of the system; null when none.
  AiSystemEval* FindSystemEval(ObjectKey key) const;

  int32_t GetStep() const { return step_; }
  void SetStep(int32_t step) { step_ = step; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  bool HasFlag(uint32_t bit) const { return (flags_ & bit) != 0; }
  void SetFlag(uint32_t bit, bool on) { flags_ = on ? flags_ | bit : flags_ & ~bit; }
  int32_t GetSide() const { return side_; }
  ObjectKey GetMission() const { return mission_; }
  void SetMission(ObjectKey mission) { mission_ = mission; }
  TypeKey GetMissionType() const { return mission_type_; }
  // The mission type code: the mission type key's type byte.
  int32_t MissionTypeCode() const { return int32_t(mission_type_.GetTypeCode()); }
  ObjectKey GetTarget() const { return target_; }
  void SetTarget(ObjectKey key) { target_ = key; }
  ObjectKey GetTargetSystem() const { return target_system_; }
  void SetTargetSystem(ObjectKey key) { target_system_ = key; }
  ObjectKey GetStagingSystem() const { return staging_system_; }
  void SetStagingSystem(ObjectKey key) { staging_system_ = key; }
  ObjectKeySet& Team() { return team_; }
  const ObjectKeySet& Team() const { return team_; }
  ObjectKeySet& Decoys() { return decoys_; }
  const ObjectKeySet& Decoys() const { return decoys_; }
  ObjectKeySet& FinishedMissions() { return finished_missions_; }
  const ObjectKeySet& FinishedMissions() const { return finished_missions_; }
  AiRankedSelector& Selector() { return selector_; }
  int32_t GetFailureCount() const { return failure_count_; }
  void SetFailureCount(int32_t count) { failure_count_ = count; }
  AiCharacterRecordSet* Records() const { return records_; }
  AiWorldModel* Model() const { return model_; }

 protected:
  explicit AiMissionPlanner(TypeKey mission_type) : mission_type_(mission_type) {}
  // The kind's own set-up once side, model and records are known.
  virtual void OnAttached() {}
  // Kinds whose mission type depends on the side set it here.
  void SetMissionType(TypeKey type) { mission_type_ = type; }
  // Step 1 of both families: the repeat decision, else release, else on to step 2.
  std::unique_ptr<OrderBase> DecideOrRelease();
  // The pass ends: the next one starts from step 0.
  void EndPass() { step_ = 0; }
  // On to the next step, or the end of the pass.
  void NextOrEnd(bool go_on, int32_t next) {
    if (go_on) {
      step_ = next;
    } else {
      EndPass();
    }
  }
  // Clears the caller's flag while the pass goes on (every step but the end of a pass leaves a step).
  void ReportMore(int32_t* flag) const {
    if (step_ != 0) *flag = 0;
  }

 private:
  int32_t AddMember(ObjectKey key, ObjectKeySet& set);
  // Picks from the selector's lists into the set until it holds `size` or no person is left; clears the
  // selector.
  void TakePicks(ObjectKeySet& set, int32_t size, bool decoys);

  int32_t step_ = 0;
  uint32_t flags_ = 0;
  int32_t side_ = 0;
  ObjectKey mission_;
  TypeKey mission_type_;
  ObjectKey target_;
  ObjectKey target_system_;
  ObjectKey staging_system_;
  ObjectKeySet team_;
  ObjectKeySet decoys_;
  ObjectKeySet finished_missions_;
  AiRankedSelector selector_;
  AiCharacterRecordSet* records_ = nullptr;
  AiWorldModel* model_ = nullptr;
  int32_t failure_count_ = 0;
};

// Works for the side as a whole, chooses its own target anywhere, and counts in one of the model's
// per-kind planner counters.
class AiFreePlanner : public AiMissionPlanner {
 public:
  int32_t Family() const override { return kFreePlanner; }
  int32_t KindIndex() const override = 0;
  // Check the team, choose team, decoys, target and staging, gather, order.
  std::unique_ptr<OrderBase> NextOrder(int32_t* flag) override;

  // ---- the kind's hooks ----
  // How many decoys the kind wants.
  virtual int32_t DecoysWanted() = 0;
  virtual void ChooseTeam() = 0;
  virtual void ChooseDecoys() = 0;
  // 1 when a target is chosen (kTargetChosen).
  virtual int32_t ChooseTarget() = 0;

  // ---- shared operations of the kinds ----
  // Fills the team from the available persons ranked by the rating (and a second one, or -1);
  // kTeamComplete once full.
  void PickTeam(uint32_t ability, int32_t rating, int32_t minimum, uint32_t excluded_status,
                uint32_t excluded_ability, int32_t team_size, int32_t second_rating);
  // Decoys needing no choice: kDecoysComplete only.
  void MarkDecoysComplete() { SetFlag(kDecoysComplete, true); }
  // An own unblockaded system near the target, or where a member stands; 1 when found (kStagingFound).
  int32_t ChooseStaging();
  // A MoveOrder of the members and decoys not yet at the staging system; kTeamGathered once one team
  // member is there.
  std::unique_ptr<OrderBase> Assemble();
  // The rating summed over the team's members with a record; 0 with kNoStrength.
  int32_t TeamRatingSum(int32_t rating) const;
  // Whether the target system still offers the opportunity bit; an own open target system becomes the
  // staging system.
  int32_t TargetStillOpen(uint32_t opportunity_bit);
  // The best system offering `system_bit` in the best sector with `sector_bit` (by the column, or by the
  // distance from the staging system): target system, and target with kTargetChosen.
  void PickTargetInSector(uint32_t sector_bit, uint32_t system_bit, int32_t sector_column);
  // Keeps a target system that still offers `system_bit`, else PickTargetInSector. Answers kTargetChosen.
  int32_t KeepOrPickTarget(uint32_t sector_bit, uint32_t system_bit, int32_t sector_column);
  // Decoys with a record, available and at the staging system.
  int32_t CountDecoysAtStaging() const;

 protected:
  using AiMissionPlanner::AiMissionPlanner;
};

// Works for one system record: its posture chooses the target, and the members carry the record's level
// in their reservation word.
class AiSystemPlanner : public AiMissionPlanner {
 public:
  int32_t Family() const override { return kSystemPlanner; }
  // A new level is written into the reservation word of every member this planner holds.
  void SetLevel(int32_t level) override;
  int32_t GetLevel() const override { return level_; }
  int32_t GetSystemRecordId() const override { return system_record_id_; }
  void SetSystemRecord(int32_t id, ObjectKey sector) {
    system_record_id_ = id;
    sector_ = sector;
  }
  ObjectKey GetSector() const { return sector_; }
  // Target from the record's posture, staging, check the team, choose team and decoys, gather, order;
  // without target or staging the team goes back.
  std::unique_ptr<OrderBase> NextOrder(int32_t* flag) override;

  // ---- the kind's hooks ----
  virtual void ChooseTeam() = 0;
  virtual void ChooseDecoys() = 0;

  // ---- shared operations ----
  // An own unblockaded system in the sector (kept, a member's, or one at random), else the nearest one
  // elsewhere (kStagingAway). 1 when found (kStagingFound).
  int32_t ChooseStaging();
  // A MoveOrder of everyone not yet at the staging system; kTeamGathered once all are there and team and
  // decoys are complete.
  std::unique_ptr<OrderBase> Assemble();
  // With no mission in progress or pending decision, every member goes back.
  void ReleaseTeam();
  // (column 29 of the target system's evaluation + 2) / 2; 0 without one.
  int32_t DecoysForTarget() const;

  // The base form, then the system record id, the level and the sector.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

 protected:
  using AiMissionPlanner::AiMissionPlanner;

 private:
  int32_t system_record_id_ = 0;
  ObjectKey sector_;
  int32_t level_ = 0;
};

}  // namespace qor
