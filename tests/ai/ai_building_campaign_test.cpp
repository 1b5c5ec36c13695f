// Two classic AI sides play a year of a new game on the AI campaign data of a 100-system galaxy through the
// real step driver, the battles settled by the rule passes: each side orders squadrons at its shipyards and
// units at its training facilities, and its squadrons grow.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

#include "core/base/campaign.h"
#include "core/base/object_key.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/orders/manufacture_orders.h"
#include "support/ai_campaign.h"
#include "support/driver_game.h"
#include "support/rank_classes.h"
#include "support/recording_ai_player.h"

namespace qor {
namespace {

constexpr int32_t kSystems = 100;
constexpr int32_t kDays = 365;

// The squadrons of each side (index 0 side 1, 1 side 2) in the campaign now.
std::array<int32_t, 2> Squadrons() {
  std::array<int32_t, 2> count{0, 0};
  for (GameObj* squadron = FirstMasterInTypeRange(type_range::kSquadrons); squadron != nullptr;
       squadron = NextObjectInTypeRange(squadron, type_range::kSquadrons, 1)) {
    const int32_t side = squadron->GetControlKind();
    if (side == 1 || side == 2) ++count[size_t(side - 1)];
  }
  return count;
}

TEST(AiBuildingCampaignTest, EachSideOrdersAtItsShipyardsAndTrainingFacilitiesAndItsSquadronsGrow) {
  test::RegisterTestClasses();
  const std::shared_ptr<const StaticData> data = test::AiCampaignStaticData(kSystems);
  ASSERT_NE(data, nullptr);
  test::DriverGame game(data, std::make_unique<test::RecordingAiShell>(std::set<int32_t>{1, 2}));
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, GameSettings(1, 0, 7, 4242)), 1);
  const GameManager* manager = game.driver().GetGameManager();
  ASSERT_NE(manager, nullptr);
  std::array<int32_t, 2> first_squadrons{};
  {
    CampaignScope scope(game.campaign());
    first_squadrons = Squadrons();
  }
  const int32_t first_day = manager->Counters().day;
  int32_t battles = 0;
  while (manager->Counters().day < first_day + kDays && manager->IsGameDecided() == 0) {
    ASSERT_EQ(test::RunStepSettlingBattles(game, &battles), 1) << "day " << manager->Counters().day;
  }
  CampaignScope scope(game.campaign());
  const std::array<int32_t, 2> squadrons = Squadrons();
  for (int32_t side : {1, 2}) {
    const auto& player = dynamic_cast<const test::RecordingAiPlayer&>(*game.driver().GetSession()->GetController(side));
    int32_t at_shipyards = 0;
    int32_t at_training_facilities = 0;
    for (const test::FiledOrder& order : player.FiledOrders()) {
      if (order.type_id == ManufactureOrder211::kTypeId) ++at_shipyards;
      if (order.type_id == ManufactureOrder212::kTypeId) ++at_training_facilities;
    }
    EXPECT_GT(at_shipyards, 0) << "side " << side;
    EXPECT_GT(at_training_facilities, 0) << "side " << side;
    EXPECT_GT(squadrons[size_t(side - 1)], first_squadrons[size_t(side - 1)]) << "side " << side;
  }
}

}  // namespace
}  // namespace qor
