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

class AiCharacterRecordSet;
class AiWorldModel;
class OrderBase;

// What the pool makes a planner kind by: the mission type code and the variant, kAnyVariant for every
// variant no other kind of that mission type claims.
struct AiPlannerKey {
  static constexpr int32_t kAnyVariant = -1;
  int32_t mission_type = 0;
  int32_t variant = kAnyVariant;
};

// Filed in the planner pool under its id, which its missions carry as their UserID. Each kind lists the
// keys it is made under as kPlannerKeys.
class AiMissionPlanner : public IdNode {
 public:
  // Flags.
  static constexpr uint32_t kReleaseRequested = 1u << 28;
  static constexpr uint32_t kMissionInProgress = 1u << 31;

  // Families.
  static constexpr int32_t kSystemPlanner = 1;
  static constexpr int32_t kFreePlanner = 2;

  ~AiMissionPlanner() override = default;
  AiMissionPlanner(const AiMissionPlanner&) = delete;
  AiMissionPlanner& operator=(const AiMissionPlanner&) = delete;

  // The side, model and record set the planner works with (not owned); the pool attaches them on
  // creation and before loading.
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
  // One step of the planner's work: writes 0 to *done on entry, 1 when a pass has finished; a returned
  // order is new and the caller's.
  virtual std::unique_ptr<OrderBase> Step(int32_t* done) = 0;
  virtual void OnTaskStatus(int32_t value) = 0;
  // The current mission's object is gone.
  virtual void MissionEnded() = 0;
  // The id of the system record a system planner works for; 0 when none (and for free planners).
  virtual int32_t GetSystemRecordId() const { return 0; }
  // Free planners: the index of the model's per-kind planner counter the planner counts in.
  virtual int32_t KindIndex() const { return -1; }

  // A mission that carries this planner's id changed: unless it is among the finished missions, it
  // becomes the current mission, in progress.
  void NoteMission(ObjectKey mission);
  // Asks for release: the planner carries it out at its next step.
  void RequestRelease() { flags_ |= kReleaseRequested; }

  int32_t GetStep() const { return step_; }
  void SetStep(int32_t step) { step_ = step; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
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
  ObjectKeySet& Decoys() { return decoys_; }
  ObjectKeySet& FinishedMissions() { return finished_missions_; }
  const ObjectKeySet& FinishedMissions() const { return finished_missions_; }
  AiRankedSelector& Selector() { return selector_; }
  int32_t GetFailureCount() const { return failure_count_; }
  void SetFailureCount(int32_t count) { failure_count_ = count; }
  AiCharacterRecordSet* Records() const { return records_; }
  AiWorldModel* Model() const { return model_; }

 protected:
  explicit AiMissionPlanner(TypeKey mission_type) : mission_type_(mission_type) {}

 private:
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

// Works for the side as a whole and counts in one of the model's per-kind planner counters.
class AiFreePlanner : public AiMissionPlanner {
 public:
  int32_t Family() const override { return kFreePlanner; }
  int32_t KindIndex() const override = 0;

 protected:
  using AiMissionPlanner::AiMissionPlanner;
};

// Works for one system record, whose level its members carry in their reservation word.
class AiSystemPlanner : public AiMissionPlanner {
 public:
  int32_t Family() const override { return kSystemPlanner; }
  void SetLevel(int32_t level) override { level_ = level; }
  int32_t GetLevel() const override { return level_; }
  int32_t GetSystemRecordId() const override { return system_record_id_; }
  void SetSystemRecord(int32_t id, ObjectKey sector) {
    system_record_id_ = id;
    sector_ = sector;
  }
  ObjectKey GetSector() const { return sector_; }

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
