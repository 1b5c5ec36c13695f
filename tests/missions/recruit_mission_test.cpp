// The recruitment kind in a campaign with its character manager: each successful recruiter places one of
// the side's characters at the system.
#include <gtest/gtest.h>

#include <memory>

#include "core/base/random_generator.h"
#include "core/tables/rule_param_ids.h"
#include "missions/system_target_missions.h"
#include "support/synthetic_character_mgr.h"
#include "support/test_notify_context.h"
#include "support/world_builder.h"
#include "world/character.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {
namespace {

using ::qor::test::kCtx;
namespace mgr_cast = test::mgr_cast;

constexpr int32_t kRecruitGain = 3;

// Both recruiters act within one ResolvePhase and the choice between the candidates is random, so
// the test foretells it by replaying the draws on a copy of the generator.
TEST(MissionRecruitTest, TwoSuccessfulRecruitersPlaceTwoCharactersAndTheMissionNamesTheSecond) {
  test::CharacterMgrWorld w;
  // The single entry gives a chance of 100, so no recruiter's rating can turn the outcome.
  w.rules().SetIntTable(24, {{-1000, 100}}).SetGeneral(param::kRecruitRatingGain, kRecruitGain);
  ASSERT_EQ(w.ApplyRules(), 1);
  w.RunRoot();
  System* home = w.AddSystem(mgr_cast::kHome, 1);
  ASSERT_NE(home, nullptr);
  Character* first = w.AddUncreated(mgr_cast::kRecruit1a);
  Character* second = w.AddUncreated(mgr_cast::kRecruit1b);
  Character* commander = w.AddCharacter(mgr_cast::kCommander, home);
  Character* veteran = w.AddCharacter(mgr_cast::kVeteran, home);
  ASSERT_TRUE(first && second && commander && veteran);
  auto* mission = dynamic_cast<MissionRecruit*>(test::PlaceNewObject(std::make_unique<MissionRecruit>(),
                                                                       w.world().GameRoot(), 1));
  ASSERT_NE(mission, nullptr);
  for (auto set : {&Mission::SetOriginLocationKey, &Mission::SetObjectiveKey, &Mission::SetTargetKey,
                   &Mission::SetTargetLocationKey}) {
    ASSERT_EQ((mission->*set)(home->GetKey(), kCtx), 1);
  }
  ASSERT_EQ(mission->AddMember(commander->GetKey(), 0, kCtx), 1);
  ASSERT_EQ(mission->AddMember(veteran->GetKey(), 0, kCtx), 1);
  const int32_t leadership = commander->GetBaseLeadership();

  // The first recruiter's roll, then the manager's pick between the two candidates.
  RandomGenerator mirror = w.random();
  // The copy has to be taken before ResolvePhase, and its draws leave the world's generator where
  // it is. The value is thrown away, as a chance of 100 succeeds with anything from 0 to 99, but
  // the draw must be made to stay in step.
  mirror.UniformBetween(0, 99);
  // A 0 takes the first candidate, a 1 the second. The second recruiter then has a single
  // candidate left, so the other one is his whatever is drawn.
  Character* picked_first = mirror.UniformBetween(0, 1) == 0 ? first : second;
  Character* picked_second = picked_first == first ? second : first;
  ASSERT_EQ(mission->ResolvePhase(9, 10, kCtx), 1);
  EXPECT_EQ(first->GetCreated(), 1);
  EXPECT_EQ(second->GetCreated(), 1);
  // The mission holds one key, so the second recruit's replaces the first's.
  EXPECT_EQ(mission->GetRecruitedCharacterKey(), picked_second->GetKey());
  EXPECT_EQ(mission->GetTaskStatus(), 3);
  EXPECT_EQ(commander->GetBaseLeadership(), leadership + kRecruitGain);
  // With both candidates placed, the side's recruitment counts as done within the same phase.
  EXPECT_EQ(w.side(1)->GetRecruitmentDone(), 1);

  // Another attempt finds nobody left to recruit: the key is cleared.
  ASSERT_EQ(mission->ResolvePhase(9, 10, kCtx), 1);
  EXPECT_FALSE(mission->GetRecruitedCharacterKey().IsValid());
}

}  // namespace
}  // namespace qor
