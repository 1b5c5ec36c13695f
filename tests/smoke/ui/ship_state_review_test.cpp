// Group 6 on the invented game of side 1, whose unit library has no ship pictures: the folder switches the
// group on, and the ships' state bits are as before whatever the group met.
#include "smoke/ui/ship_state_review.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"

namespace qor::smoke {
namespace {

class ShipStateReviewTest : public test::UiSmokeGroupTest {
 protected:
  std::string Run() { return RunGroups({UiSmokeGroup{kShipStateGroup, "ship states", RunShipStateReview}}); }
  std::vector<uint32_t> ShipWords() {
    CampaignScope scope(campaign());
    std::vector<uint32_t> words;
    for (GameObj* ship = SideFirstInTypeRange<GameObj>(1, lookup_range::kCombatUnit, 1); ship != nullptr;
         ship = NextObjectInTypeRange<GameObj>(ship, lookup_range::kCombatUnit, 1)) {
      words.push_back(ship->GetStateFlags());
    }
    return words;
  }
};

TEST_F(ShipStateReviewTest, WithTheFolderUnsetOrEmptyTheGroupChecksAndWritesNothing) {
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    test::ScopedEnvironment folder("QOR_SHIP_STATE_REVIEW_DIR", value);
    EXPECT_EQ(Run(), "");
  }
}

TEST_F(ShipStateReviewTest, WithoutShipPicturesItFailsAtTheLoadCheckAndPutsTheStateBitsBack) {
  const std::vector<uint32_t> before = ShipWords();
  ASSERT_FALSE(before.empty());
  const std::string folder = fixture_.sim().Path("ships");
  test::ScopedEnvironment set("QOR_SHIP_STATE_REVIEW_DIR", folder.c_str());
  EXPECT_EQ(Run(), "Native AI menu smoke: ship state pictures load from UNITPICT");
  EXPECT_EQ(ShipWords(), before);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace qor::smoke
