// Group 18 on the invented game of side 1 after the HD palette group: it passes and writes back every word
// of the victory fixture; without the strategy template the status rows' canvas check fails with its label;
// each set alone on its own.
#include "smoke/ui/battle_ui_regressions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/object_key.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "smoke/ui/hd_palette_regression.h"
#include "smoke/ui/native_ui_smoke.h"
#include "smoke/ui/object_words.h"
#include "support/game_window_fixture.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"
#include "world/character.h"
#include "world/system.h"

namespace qor::smoke {
namespace {

using test::ThrownText;

// Every word the victory fixture writes.
std::vector<int64_t> VictoryWords() {
  std::vector<int64_t> words;
  GameRoot* root = GetGameRoot();
  GameObj* headquarters = FirstAllFacility<GameObj>();
  System* capital = FindSystem(kCapitalSystemKey);
  // An empty result tells the caller that the root, the headquarters or the capital was not found;
  // the size check in the first test stops on it.
  if (root == nullptr || headquarters == nullptr || capital == nullptr) return words;
  // Five words come first and one for each of the four leaders follows, which makes the nine that
  // the first test expects.
  words.insert(words.end(), {root->GetVictoryWord(), root->GetSettings().victory_mode, StateWord(*headquarters),
                             StateWord(*capital), capital->GetControlKind()});
  for (const ObjectKey key : {kTarvoKey, kMajorChar30Key, kMajorChar35Key, kMajorChar34Key}) {
    Character* leader = FindCharacter(key);
    // A leader that is not found gets -1 in its place, so the words after it keep their positions.
    words.push_back(leader != nullptr ? int64_t{CharacterFlagWord(*leader)} : -1);
  }
  return words;
}

class BattleUiRegressionsTest : public test::UiSmokeGroupTest {
 protected:
  std::string Run(bool with_template = true) {
    // Unset until Run returns, so a review folder set in the caller's own environment has no
    // influence on the groups.
    test::ScopedEnvironment review("QOR_HD_REVIEW_DIR", nullptr);
    std::vector<UiSmokeGroup> groups;
    // The palette group has to run first: without it the battle group finds no strategy template
    // and fails at the status canvas.
    if (with_template) groups.push_back(UiSmokeGroup{kHdPaletteGroup, "HD palette", RunHdPaletteGroup});
    groups.push_back(UiSmokeGroup{kBattleUiGroup, "battle UI", RunBattleUiRegressions});
    return RunGroups(std::move(groups));
  }
  std::vector<int64_t> Words() {
    CampaignScope scope(campaign());
    return VictoryWords();
  }
};

TEST_F(BattleUiRegressionsTest, PassesAndWritesBackEveryWordOfTheVictoryFixture) {
  const std::vector<int64_t> before = Words();
  // Without this check two empty snapshots would compare equal and the test would prove nothing.
  ASSERT_EQ(before.size(), 9u) << "the campaign has the headquarters, the capital and the four leaders";
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Words(), before);
}

TEST_F(BattleUiRegressionsTest, WithoutTheStrategyTemplateTheStatusCanvasCheckFailsWithItsLabel) {
  const std::vector<int64_t> before = Words();
  EXPECT_EQ(Run(false), "Native UI smoke: ship status label layout regression: DIB section canvas created");
  // The words must also match after a failed run, not only after one that passes.
  EXPECT_EQ(Words(), before);
}

TEST(BattleUiRegressions, TheOutcomePictureIdsAndTheLabelOriginHoldOnTheirOwn) {
  // No game is started for these two checks; the fixture only has to stay alive while both run.
  test::GameWindowFixture screen;
  EXPECT_EQ(ThrownText(CheckBattleOutcomePictureIds), "");
  EXPECT_EQ(ThrownText(CheckTextLabelOrigin), "");
}

}  // namespace
}  // namespace qor::smoke
