// The rules' character walk over the cast of a whole new game.
#include "data/rules/rules_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "support/synthetic_campaign.h"

namespace qor {
namespace {

// The character walk over a real cast: every character (0x30-0x3B, never a special force) once, in key
// order, each step in the copy it started from.
TEST(RulesMgrCastTest, NextCharacterWalksTheCastInKeyOrderInOneCopy) {
  test::SharedDataCampaign campaign;
  ASSERT_EQ(campaign.ok(), 1) << campaign.failure();
  ASSERT_EQ(campaign.NewGame(GameSettings(1, 0, 7, 12345)), 1);
  constexpr TypeCodeRange kCast{0x30, 0x3C};
  std::vector<ObjectKey> registered;
  for (GameObj* object = FirstMasterInTypeRange(kCast); object != nullptr;
       object = NextInTypeRange(object, kCast, 0)) {
    registered.push_back(object->GetKey());
  }
  ASSERT_GT(registered.size(), 2u);
  std::vector<ObjectKey> walked;
  for (GameObj* character = FirstMasterInTypeRange(kCast); character != nullptr;
       character = NextCharacter(*character)) {
    EXPECT_EQ(character->IsMaster(), 1);
    walked.push_back(character->GetKey());
  }
  EXPECT_EQ(walked, registered);
  EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));

  // A side's copy walks on among that side's copies.
  GameObj* view = FirstViewInTypeRange(kCast, kAllianceView, 0);
  ASSERT_NE(view, nullptr);
  int32_t steps = 0;
  for (; view != nullptr; view = NextCharacter(*view), ++steps) {
    EXPECT_EQ(view->GetViewIndex(), kAllianceView);
    EXPECT_LT(view->GetTypeCode(), 0x3Cu);
  }
  EXPECT_GT(steps, 0);
}

}  // namespace
}  // namespace qor
