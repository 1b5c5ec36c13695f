// Two classic AI sides play a hundred days of a new game through the real step driver: the building
// kinds give only the orders they are built for, no side files more counted orders in a day than its
// budget, and the same seed gives the same run.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "ai/ai_player.h"
#include "core/base/campaign.h"
#include "sim/game_session.h"
#include "support/driver_game.h"
#include "support/rank_classes.h"
#include "support/recording_ai_player.h"
#include "support/synthetic_campaign.h"

namespace qor {
namespace {

using test::FiledOrder;
using test::RecordingAiPlayer;

constexpr int32_t kTwoSidesRunDays = 100;
// The kinds that build and move the side's forces and facilities, and the orders they give: scrap,
// move, the three manufacture orders, destination, and the two of the troop and special forces tasks.
const std::set<int32_t> kBuildingKinds = {1, 2, 3, 5, 6, 7, 10, 11};
const std::set<int32_t> kBuildingOrderTypes = {0x200, 0x201, 0x210, 0x211, 0x212, 0x214, 0x242, 0x270};
// What the other kinds may add: renames, the postures' fleet and landing orders, the planners' and
// agents' mission orders.
const std::set<int32_t> kOtherOrderTypes = {0x203, 0x220, 0x222, 0x223, 0x234, 0x240,
                                            0x250, 0x260, 0x261, 0x262, 0x263};

struct HundredDays {
  std::vector<FiledOrder> filed[2];
  std::vector<uint32_t> checksums;
  int32_t most_counted[2] = {0, 0};
};

RecordingAiPlayer& PlayerTwoSidesRun(test::DriverGame& game, int32_t side) {
  return dynamic_cast<RecordingAiPlayer&>(*game.driver().GetSession()->GetController(side));
}

HundredDays PlayHundredDays(const std::shared_ptr<const StaticData>& data, uint32_t seed) {
  HundredDays run;
  test::DriverGame game(data, std::make_unique<test::RecordingAiShell>(std::set<int32_t>{1, 2}));
  EXPECT_EQ(game.NewGame(kLocalGameKind, 0, GameSettings(1, 0, 7, seed)), 1);
  RecordingAiPlayer& first = PlayerTwoSidesRun(game, 1);
  const int32_t first_day = first.Days();
  for (int32_t step = 0; step < 200000 && first.Days() < first_day + kTwoSidesRunDays; ++step) {
    const int32_t day = first.Days();
    if (game.RunStep() != 1) {
      ADD_FAILURE() << "a step did not finish on day " << day;
      break;
    }
    if (first.Days() != day) run.checksums.push_back(game.StateChecksum());
    for (int32_t side : {1, 2}) EXPECT_LE(PlayerTwoSidesRun(game, side).GetOrderCount(), AiPlayer::kOrderBudget);
  }
  EXPECT_EQ(first.Days(), first_day + kTwoSidesRunDays);
  for (int32_t side : {1, 2}) {
    run.filed[side - 1] = PlayerTwoSidesRun(game, side).FiledOrders();
    run.most_counted[side - 1] = PlayerTwoSidesRun(game, side).MostCountedInADay();
  }
  return run;
}

class AiTwoSidesRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterTestClasses();
    ASSERT_NE(data_, nullptr);
  }
  const std::shared_ptr<const StaticData> data_ = test::SharedSyntheticStaticData();
};

TEST_F(AiTwoSidesRunTest, TwoClassicSidesPlayAHundredDaysWithinTheirKindsOrdersAndBudgetAlikeForOneSeed) {
  const HundredDays run = PlayHundredDays(data_, 4242);
  EXPECT_EQ(run.checksums.size(), size_t(kTwoSidesRunDays));
  std::set<int32_t> building_types;
  for (int32_t side : {1, 2}) {
    const std::vector<FiledOrder>& filed = run.filed[side - 1];
    int32_t building_orders = 0;
    for (const FiledOrder& order : filed) {
      if (kBuildingKinds.count(order.task_kind) == 1) {
        ++building_orders;
        building_types.insert(order.type_id);
      }
      if (kBuildingKinds.count(order.task_kind) == 1) {
        EXPECT_EQ(kBuildingOrderTypes.count(order.type_id), 1u)
            << "side " << side << " kind " << order.task_kind << " type " << std::hex << order.type_id;
      } else {
        EXPECT_EQ(kBuildingOrderTypes.count(order.type_id) + kOtherOrderTypes.count(order.type_id), 1u)
            << "side " << side << " kind " << order.task_kind << " type " << std::hex << order.type_id;
      }
    }
    EXPECT_LE(run.most_counted[side - 1], AiPlayer::kOrderBudget) << side;
    EXPECT_GT(building_orders, 0) << "side " << side << "'s building kinds gave no order";
  }
  // The build activity got as far as its builder's orders: a destination and a manufacture order.
  EXPECT_EQ(building_types.count(0x214), 1u);
  EXPECT_GE(building_types.count(0x210) + building_types.count(0x211) + building_types.count(0x212), 1u);

  const HundredDays again = PlayHundredDays(data_, 4242);
  EXPECT_EQ(again.checksums, run.checksums);
  for (int32_t side : {1, 2}) EXPECT_EQ(again.filed[side - 1], run.filed[side - 1]) << side;
}

}  // namespace
}  // namespace qor
