// The cast the mission tests share: side 1's systems with roles of every rank, a side-2 officer, and
// missions of the test kinds made from records the test names.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/objects/object_type_db.h"
#include "missions/mission.h"
#include "missions/mission_kinds.h"
#include "support/synthetic_characters.h"
#include "support/test_notify_context.h"
#include "support/type_record_builder.h"
#include "world/character.h"
#include "world/role.h"
#include "world/system.h"

namespace qor::test {

// A kind that takes a team of either side's characters and special forces and may be aimed at anything of
// any side, in any state.
inline const RecordWords kOpenMissionKind = {
    {mission_word::kSide1May, 1},           {mission_word::kSide2May, 1},
    {mission_word::kCharacterKinds, 0x10000}, {mission_word::kSpecialForcesKinds, 0x0F},
    {mission_word::kOwnSideObjective, 1},   {mission_word::kNeutralObjective, 1},
    {mission_word::kOpposingObjective, 1},  {mission_word::kUprisingObjective, 1},
    {mission_word::kCalmObjective, 1},      {mission_word::kFreeObjective, 1},
    {mission_word::kCapturedObjective, 1}};

// At `place_`, explored and populated: two major characters, a minor one and commandos of side 1, and a
// minor character of side 2; at `elsewhere_`, a major character of side 1.
class MissionCast : public ::testing::Test {
 protected:
  // The mission records of the test kinds, one family (0x40 to 0x80): each id differs.
  explicit MissionCast(TypeRecords kinds) : kinds_(std::move(kinds)) {}

  void SetUp() override {
    cast_.builder().AddFamilies({{0x40, 0x80, kinds_}});
    cast_.world().FinishSetup();
    place_ = dynamic_cast<System*>(cast_.AddPlace(1));
    elsewhere_ = dynamic_cast<System*>(cast_.AddPlace(1));
    ASSERT_NE(place_, nullptr);
    ASSERT_NE(elsewhere_, nullptr);
    ASSERT_EQ(place_->SetExplored(1, kCtx), 1);
    ASSERT_EQ(place_->SetPopulated(1, kCtx), 1);
    commander_ = cast_.Add<Character>(cast::kCommander, 1, place_);
    imsa_ = cast_.Add<Character>(cast::kImsa, 1, place_);
    officer_ = cast_.Add<Character>(cast::kOfficer, 1, place_);
    commandos_ = cast_.Add<Role>(cast::kCommandos, 1, place_);
    recruit_ = cast_.Add<Role>(cast::kRecruit, 2, place_);
    away_ = cast_.Add<Character>(cast::kExempt, 1, elsewhere_);
    for (const GameObj* made : std::vector<const GameObj*>{commander_, imsa_, officer_, commandos_, recruit_, away_}) {
      ASSERT_NE(made, nullptr);
    }
  }

  // A mission of the kind with the record, Created and Completed under the GameRoot.
  template <class Kind>
  Kind* NewMission(TypeKey record, int32_t side = 1) {
    auto made = std::make_unique<Kind>();
    if (!made->SetTypeRecord(FindTypeRecord(record))) return nullptr;
    return dynamic_cast<Kind*>(PlaceNewObject(std::move(made), cast_.world().GameRoot(), side));
  }

  // A mission as NewMission makes it, set out from the place to act there on the objective, with the team
  // on it; null when a step fails.
  template <class Kind>
  Kind* AimedAt(TypeKey record, const GameObj* place, const GameObj* objective, std::vector<const GameObj*> team,
                int32_t side = 1) {
    Kind* mission = NewMission<Kind>(record, side);
    if (mission == nullptr || !mission->SetOriginLocationKey(place->GetKey(), kCtx) ||
        !mission->SetTargetLocationKey(place->GetKey(), kCtx) || !mission->SetTargetKey(place->GetKey(), kCtx) ||
        !mission->SetObjectiveKey(objective->GetKey(), kCtx)) {
      return nullptr;
    }
    for (const GameObj* member : team) {
      if (!mission->AddMember(member->GetKey(), 0, kCtx)) return nullptr;
    }
    return mission;
  }

  // What a kind check judges for side 1's characters at `place_`: an order (or with `for_order` 0 a
  // running mission) of the kind aimed at the objective, by the team. Valid until the next call.
  const MissionCheckArgs& CheckArgs(TypeKey kind, const GameObj* objective, std::vector<const GameObj*> team,
                                    int32_t for_order = 1) {
    check_team_ = ObjectKeyValueSet();
    for (const GameObj* member : team) check_team_.InsertValue(member->GetKey(), 0);
    check_summary_ = MissionTeamSummary{};
    check_summary_.character_kinds = MissionTeamSummary::kCharacterBit;
    check_summary_.side1_seen = 1;
    check_summary_.team_side = 1;
    check_args_ = MissionCheckArgs{};
    check_args_.for_order = for_order;
    check_args_.has_target = 1;
    check_args_.side = 1;
    check_args_.type_record = FindTypeRecord(kind);
    check_args_.team = &check_team_;
    check_args_.decoys = &check_none_;
    check_args_.captives = &check_none_;
    check_args_.summary = &check_summary_;
    check_args_.target = place_;
    check_args_.objective = objective;
    return check_args_;
  }

  static void SetLeadership(Role* role, int32_t value) {
    ASSERT_EQ(role->SetBaseLeadership(value, kCtx), 1);
    if (auto* character = dynamic_cast<Character*>(role)) {
      ASSERT_EQ(character->RecomputeEnhancedLeadership(kCtx), 1);
    }
    ASSERT_EQ(role->GetLeadership(), value);
  }

  SyntheticCharacters cast_;
  System* place_ = nullptr;
  System* elsewhere_ = nullptr;
  Character* commander_ = nullptr;
  Character* imsa_ = nullptr;
  Character* officer_ = nullptr;
  Role* commandos_ = nullptr;
  Role* recruit_ = nullptr;
  Character* away_ = nullptr;

 private:
  TypeRecords kinds_;
  ObjectKeyValueSet check_team_;
  ObjectKeyValueSet check_none_;
  MissionTeamSummary check_summary_;
  MissionCheckArgs check_args_;
};

}  // namespace qor::test
