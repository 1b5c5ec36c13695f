// The mission planners by kind: the mission each orders, whom it takes along, how it chooses its target,
// how it takes its mission's TaskStatus, how often a failing mission may retry and whether a finished one
// repeats. The planner pool makes them by mission type code and variant (kPlannerKeys).
#pragma once

#include <cstdint>

#include "ai/ai_mission_planner.h"
#include "core/base/save_stream.h"
#include "core/base/object_key.h"

namespace qor {

// The rating columns of the character records the kinds rank and sum.
namespace ai_rating {
inline constexpr int32_t kDiplomacy = 0;
inline constexpr int32_t kEspionage = 1;
inline constexpr int32_t kShipyardRD = 2;
inline constexpr int32_t kTrainingFacilRD = 3;
inline constexpr int32_t kConstructionYardRD = 4;
inline constexpr int32_t kCombat = 5;
inline constexpr int32_t kLeadership = 6;
// A team strength of (Espionage + Combat) / 2 per member.
inline constexpr int32_t kEspionageAndCombat = -2;
}  // namespace ai_rating

// How a kind takes its mission's TaskStatus (0 waiting at the repeat decision, 2 failure, 3 success).
enum class AiTaskStatusForm : int32_t {
  kRepeatable,
  kSimple,
  kFreeRecon,
  kFreeEspionage,
  kRecruit,
  kSystemRecon,
  kSystemEspionage,
};

// The constants of a kind.
struct AiPlannerTraits {
  uint32_t mission_type = 0;
  int32_t variant = 0;
  // Free kinds: the model's per-kind counter; -1 for system kinds.
  int32_t kind_index = -1;
  int32_t retry_limit = 0;
  // The rating summed over the team, or ai_rating::kEspionageAndCombat.
  int32_t strength = 0;
  // Repeats while the target system still offers this opportunity bit; -1 never.
  int32_t repeat_bit = -1;
  AiTaskStatusForm form = AiTaskStatusForm::kSimple;
};

// The arguments of AiFreePlanner::PickTeam.
struct AiFreeTeamRule {
  uint32_t ability = 0;
  int32_t rating = 0;
  int32_t minimum = 0;
  uint32_t excluded_status = 0;
  uint32_t excluded_ability = 0;
  int32_t team_size = 1;
  int32_t second_rating = -1;
};

// Where the character-target kinds look for their target and whom they take there.
struct AiCharacterTargetRule {
  // Required in the high half of the sector flag word.
  uint32_t sector_bit = 0;
  uint32_t sector_column = 0;
  uint32_t system_column = 0;
  // Opportunity bits: target characters at the system, and aboard fleets there.
  uint32_t at_system_bit = 0;
  uint32_t in_fleet_bit = 0;
  // Required of the fleet records searched.
  uint32_t fleet_bit = 0;
  // A target has a status bit of each mask.
  uint32_t status_mask_a = 0;
  uint32_t status_mask_b = 0;
  // A chosen target is kept while (status & keep_mask) == keep_value.
  uint32_t keep_mask = 0;
  uint32_t keep_value = 0;
};

namespace ai_planner_detail {
int32_t TeamStrength(const AiMissionPlanner& planner, int32_t strength);
void ApplyTaskStatus(AiMissionPlanner& planner, AiTaskStatusForm form, int32_t value);
}  // namespace ai_planner_detail

// What the tables give every kind: type, variant, retry limit, team strength, TaskStatus form.
template <class Kind, class Family>
class AiPlannerKind : public Family {
 public:
  AiPlannerKind() : Family(TypeKey(Kind::kTraits.mission_type)) {}
  int32_t Variant() const override { return Kind::kTraits.variant; }
  int32_t RetryLimit() const override { return Kind::kTraits.retry_limit; }
  int32_t TeamStrength() const override { return ai_planner_detail::TeamStrength(*this, Kind::kTraits.strength); }
  void OnTaskStatus(int32_t value) override {
    ai_planner_detail::ApplyTaskStatus(*this, Kind::kTraits.form, value);
  }
};

// A free kind: its counter, its repeat test, and its team by PickTeam (kinds with kTeamRule) or by query
// (kinds with kTeamQuery).
template <class Kind>
class AiFreePlannerKind : public AiPlannerKind<Kind, AiFreePlanner> {
 public:
  int32_t KindIndex() const override { return Kind::kTraits.kind_index; }
  int32_t ShouldRepeat() override {
    return Kind::kTraits.repeat_bit < 0 ? 0 : this->TargetStillOpen(1u << Kind::kTraits.repeat_bit);
  }
  void ChooseTeam() override {
    if constexpr (requires { Kind::kTeamRule; }) {
      const AiFreeTeamRule& rule = Kind::kTeamRule;
      this->PickTeam(rule.ability, rule.rating, rule.minimum, rule.excluded_status, rule.excluded_ability,
                     rule.team_size, rule.second_rating);
    } else {
      this->PickTeamByQuery(Kind::kTeamQuery);
    }
  }
  // Kinds that take no decoys mark them complete.
  int32_t DecoysWanted() override { return 0; }
  void ChooseDecoys() override { this->MarkDecoysComplete(); }
};

class AiDiplomacyPlanner : public AiFreePlannerKind<AiDiplomacyPlanner> {
 public:
  static constexpr AiPlannerKey kPlannerKeys[] = {{0x51, AiPlannerKey::kAnyVariant}};
  static constexpr AiPlannerTraits kTraits{0x51000010, 0, 11, 5, ai_rating::kDiplomacy, 6,
                                           AiTaskStatusForm::kRepeatable};
  static constexpr AiFreeTeamRule kTeamRule{1, ai_rating::kDiplomacy, 69, 0x07404051, 0, 1, -1};
  // Opportunity bit of a system a diplomacy planner has claimed.
  static constexpr uint32_t kClaim = 1u << 29;

  void ChooseDecoys() override { SkipDecoys(); }
  int32_t ChooseTarget() override;
  // Fit while no free diplomat rates higher.
  int32_t IsMemberFit(ObjectKey key) override;
  void OnRelease() override;

 private:
  void SetClaim(bool on);
  ObjectKey PickSystem();
};

namespace ai_planner_detail {
void ClaimSector(const AiWorldModel* model, ObjectKey sector, uint64_t claim, bool on);
}  // namespace ai_planner_detail

// The free recon and espionage variants claim a whole sector (kClaim, high-half bits of its flag word)
// while they work in it; the claimed sector is saved after the base form.
template <class Kind>
class AiSectorClaimPlanner : public AiFreePlannerKind<Kind> {
 public:
  void OnRelease() override { ai_planner_detail::ClaimSector(this->Model(), claimed_sector_, Kind::kClaim, false); }
  ObjectKey GetClaimedSector() const { return claimed_sector_; }
  int32_t Load(io::istream& in) override {
    uint32_t sector = 0;
    if (!AiFreePlanner::Load(in) || !ReadInt32(in, &sector)) return 0;
    claimed_sector_ = ObjectKey(sector);
    return 1;
  }
  int32_t Save(io::ostream& out) const override {
    return AiFreePlanner::Save(out) && WriteInt32(out, int32_t(claimed_sector_.Value())) ? 1 : 0;
  }

 protected:
  ObjectKey claimed_sector_;
};

class AiMission54State5Planner : public AiSectorClaimPlanner<AiMission54State5Planner> {
 public:
  static constexpr AiPlannerKey kPlannerKeys[] = {{0x54, 5}};
  static constexpr AiPlannerTraits kTraits{0x54000015, 5, 9, 1000, ai_rating::kEspionage, -1,
                                           AiTaskStatusForm::kFreeRecon};
  static constexpr AiTeamQuery kTeamQuery{0x00800002, 512, 0x07400051, ai_rating::kEspionage, 0, -1, 1};
  static constexpr uint64_t kClaim = uint64_t(1u << 28) << 32;

  int32_t ChooseTarget() override;
};

class AiEspionageState6Planner : public AiSectorClaimPlanner<AiEspionageState6Planner> {
 public:
  static constexpr AiPlannerKey kPlannerKeys[] = {{0x52, 6}};
  static constexpr AiPlannerTraits kTraits{0x52000013, 6, 10, 1000, ai_rating::kEspionage, -1,
                                           AiTaskStatusForm::kFreeEspionage};
  static constexpr AiTeamQuery kTeamQuery{0x10800002, 8, 0x07400051, ai_rating::kEspionage, 51, -1, 1};
  static constexpr uint64_t kClaim = uint64_t(1u << 29) << 32;

  int32_t ChooseTarget() override;
};

// The research lines and subdue differ only in their constants: each keeps a target system that still
// offers its opportunity, else picks the best in the best sector of its sector bit.
struct AiKeepOrPickKind {
  AiPlannerKey key;
  AiPlannerTraits traits;
  AiFreeTeamRule team_rule;
  uint32_t sector_bit = 0;
  uint32_t system_bit = 0;
  int32_t sector_column = 0;
};

inline constexpr AiKeepOrPickKind kKeepOrPickKinds[] = {
    {{0x53, 1},
     {0x53000020, 1, 1, 1000, ai_rating::kShipyardRD, 2, AiTaskStatusForm::kRepeatable},
     {2048, ai_rating::kShipyardRD, 10, 0x07400051, 0, 1, -1},
     0x1, 0x4, 57},
    {{0x53, 2},
     {0x53000022, 2, 2, 1000, ai_rating::kTrainingFacilRD, 3, AiTaskStatusForm::kRepeatable},
     {4096, ai_rating::kTrainingFacilRD, 10, 0x07400051, 0, 1, -1},
     0x2, 0x8, 58},
    {{0x53, 3},
     {0x53000021, 3, 3, 1000, ai_rating::kConstructionYardRD, 4, AiTaskStatusForm::kRepeatable},
     {8192, ai_rating::kConstructionYardRD, 10, 0x07400051, 0, 1, -1},
     0x4, 0x10, 59},
    {{0x57, AiPlannerKey::kAnyVariant},
     {0x57000080, 0, 4, 5, ai_rating::kLeadership, 5, AiTaskStatusForm::kRepeatable},
     {32, ai_rating::kLeadership, 49, 0x07400051, 0, 1, -1},
     0x10, 0x20, 61},
};

template <int32_t kRow>
class AiKeepOrPickPlanner : public AiFreePlannerKind<AiKeepOrPickPlanner<kRow>> {
 public:
  static constexpr const AiKeepOrPickKind& kKind = kKeepOrPickKinds[kRow];
  static constexpr AiPlannerKey kPlannerKeys[] = {kKind.key};
  static constexpr AiPlannerTraits kTraits = kKind.traits;
  static constexpr AiFreeTeamRule kTeamRule = kKind.team_rule;

  int32_t ChooseTarget() override {
    return this->KeepOrPickTarget(kKind.sector_bit, kKind.system_bit, kKind.sector_column);
  }
};

using AiResearchPlanner1 = AiKeepOrPickPlanner<0>;
using AiResearchPlanner2 = AiKeepOrPickPlanner<1>;
using AiResearchPlanner3 = AiKeepOrPickPlanner<2>;
using AiSubduePlanner = AiKeepOrPickPlanner<3>;

class AiRecruitPlanner : public AiFreePlannerKind<AiRecruitPlanner> {
 public:
  static constexpr AiPlannerKey kPlannerKeys[] = {{0x55, AiPlannerKey::kAnyVariant}};
  static constexpr AiPlannerTraits kTraits{0x55000016, 0, 0, 1000, ai_rating::kLeadership, -1,
                                           AiTaskStatusForm::kRecruit};
  static constexpr AiFreeTeamRule kTeamRule{1024, ai_rating::kLeadership, 80, 0x07400051, 0, 1, -1};

  int32_t ChooseTarget() override;
};

class AiIncitePlanner : public AiFreePlannerKind<AiIncitePlanner> {
 public:
  static constexpr AiPlannerKey kPlannerKeys[] = {{0x56, AiPlannerKey::kAnyVariant}};
  static constexpr AiPlannerTraits kTraits{0x56000040, 0, 12, 10, ai_rating::kLeadership, 8,
                                           AiTaskStatusForm::kRepeatable};
  static constexpr AiFreeTeamRule kTeamRule{256, ai_rating::kLeadership, 49, 0x4F400051, 0, 1, -1};

  // Sized by the current target system: none before there is one.
  int32_t DecoysWanted() override;
  void ChooseDecoys() override { PickDecoys(DecoysWanted(), 256); }
  int32_t ChooseTarget() override;
};

// Kinds with four decoys that take a system only when the decoys at the staging system suffice for it.
template <class Kind>
class AiDecoyedPlanner : public AiFreePlannerKind<Kind> {
 public:
  int32_t DecoysWanted() override { return 4; }
  void ChooseDecoys() override { this->PickDecoys(4, Kind::kTeamRule.ability); }
};

class AiOssSabotagePlanner : public AiDecoyedPlanner<AiOssSabotagePlanner> {
 public:
  static constexpr AiPlannerKey kPlannerKeys[] = {{0x6A, AiPlannerKey::kAnyVariant}};
  static constexpr AiPlannerTraits kTraits{0x6A000041, 0, 5, 10, ai_rating::kEspionageAndCombat, -1,
                                           AiTaskStatusForm::kSimple};
  static constexpr AiFreeTeamRule kTeamRule{128, ai_rating::kCombat, 51, 0x47400051, 0, 2, ai_rating::kEspionage};

  int32_t ChooseTarget() override;
};

// The rescue and story-abduction kinds target a character at a system or aboard a fleet there.
template <class Kind>
class AiCharacterTargetPlanner : public AiDecoyedPlanner<Kind> {
 public:
  int32_t ChooseTarget() override;
};

class AiRescuePlanner : public AiCharacterTargetPlanner<AiRescuePlanner> {
 public:
  static constexpr AiPlannerKey kPlannerKeys[] = {{0x61, AiPlannerKey::kAnyVariant}};
  static constexpr AiPlannerTraits kTraits{0x61000011, 0, 8, 10, ai_rating::kCombat, -1, AiTaskStatusForm::kSimple};
  static constexpr AiFreeTeamRule kTeamRule{2, ai_rating::kCombat, 51, 0x4F400051, 0x07000000, 2, -1};
  static constexpr AiCharacterTargetRule kTargetRule{0x4000,     68,   29,   0x4000,     0x8000,
                                                     0x01000000, 0x40, 0x02, 0x20000062, 0x20000042};
};

class AiMission62Planner : public AiCharacterTargetPlanner<AiMission62Planner> {
 public:
  static constexpr AiPlannerKey kPlannerKeys[] = {{0x62, AiPlannerKey::kAnyVariant}};
  static constexpr AiPlannerTraits kTraits{0x62000017, 0, 6, 10, ai_rating::kCombat, -1, AiTaskStatusForm::kSimple};
  static constexpr AiFreeTeamRule kTeamRule{16, ai_rating::kCombat, 51, 0x0F400051, 0x07000000, 2, -1};
  static constexpr AiCharacterTargetRule kTargetRule{0x100, 65, 47, 0x1000, 0x2000, 0x00200000, 0x08, 0x04, 0x6C, 0x0C};
};

// The system kinds the posture picks targets for differ only in their constants: the team by query, and
// decoys of their ability sized by the target system (none for ability 0).
struct AiSystemKind {
  AiPlannerKey key;
  AiPlannerTraits traits;
  AiTeamQuery team_query;
  uint32_t decoy_ability = 0;
};

inline constexpr AiSystemKind kSystemKinds[] = {
    {{0x52, AiPlannerKey::kAnyVariant},
     {0x52000013, 0, -1, 10, ai_rating::kEspionage, -1, AiTaskStatusForm::kSystemEspionage},
     {0x10800002, 8, 0x07400051, ai_rating::kEspionage, 51, -1, 2},
     8},
    {{0x54, AiPlannerKey::kAnyVariant},
     {0x54000015, 0, -1, 1000, ai_rating::kEspionage, -1, AiTaskStatusForm::kSystemRecon},
     {0x00800002, 512, 0x07400051, ai_rating::kEspionage, 0, -1, 1},
     0},
    {{0x69, AiPlannerKey::kAnyVariant},
     {0x69000012, 0, -1, 10, ai_rating::kEspionageAndCombat, -1, AiTaskStatusForm::kSimple},
     {0x00800002, 4, 0x4F400051, ai_rating::kCombat, 51, ai_rating::kEspionage, 2},
     4},
};

template <int32_t kRow>
class AiSystemPlannerKind : public AiPlannerKind<AiSystemPlannerKind<kRow>, AiSystemPlanner> {
 public:
  static constexpr const AiSystemKind& kKind = kSystemKinds[kRow];
  static constexpr AiPlannerKey kPlannerKeys[] = {kKind.key};
  static constexpr AiPlannerTraits kTraits = kKind.traits;

  void ChooseTeam() override { this->PickTeamByQuery(kKind.team_query); }
  void ChooseDecoys() override {
    if constexpr (kKind.decoy_ability == 0) {
      this->SkipDecoys();
    } else {
      this->PickDecoys(this->DecoysForTarget(), kKind.decoy_ability);
    }
  }
};

using AiEspionagePlanner = AiSystemPlannerKind<0>;
using AiMission54Planner = AiSystemPlannerKind<1>;
using AiSabotagePlanner = AiSystemPlannerKind<2>;

// Abductions for the Alliance, assassinations for the Empire (side 2), whichever code the pool made it by.
class AiAbductionPlanner : public AiPlannerKind<AiAbductionPlanner, AiSystemPlanner> {
 public:
  static constexpr AiPlannerKey kPlannerKeys[] = {{0x62, 4}, {0x63, AiPlannerKey::kAnyVariant}};
  static constexpr AiPlannerTraits kTraits{0x62000017, 4, -1, 5, ai_rating::kCombat, -1, AiTaskStatusForm::kSimple};
  static constexpr uint32_t kAssassinationType = 0x63000081;
  static constexpr uint32_t kAbductionAbility = 16;
  static constexpr uint32_t kAssassinationAbility = 64;

  void ChooseTeam() override;
  void ChooseDecoys() override { PickDecoys(DecoysForTarget(), ability_); }
  uint32_t GetAbility() const { return ability_; }
  // The system planner's form, then the ability bit.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

 protected:
  void OnAttached() override;

 private:
  uint32_t ability_ = kAbductionAbility;
};

}  // namespace qor
