// Two classic AI sides play three years of a new game on the AI campaign data of 100 systems (50 at galaxy
// size 1) through the real step driver, the battles settled by the rule passes: each side orders at its
// shipyards and training facilities, builds capital ships, its capital ships and squadrons grow, it trains
// regiments and special forces, and it sends characters on missions of more than one kind. (On this seed the
// Empire orders only squadrons at its shipyards in its first two years.)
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
constexpr int32_t kDays = 1095;

// The objects of each side (index 0 side 1, 1 side 2) in one type range in the campaign now.
std::array<int32_t, 2> Count(TypeCodeRange range) {
  std::array<int32_t, 2> count{0, 0};
  for (GameObj* object = FirstMasterInTypeRange(range); object != nullptr;
       object = NextObjectInTypeRange(object, range, 1)) {
    const int32_t side = object->GetControlKind();
    if (side == 1 || side == 2) ++count[size_t(side - 1)];
  }
  return count;
}

struct Forces {
  std::array<int32_t, 2> capital_ships, squadrons, regiments, special_forces;
};

Forces CountForces() {
  return {Count(type_range::kCapitalShips), Count(type_range::kSquadrons), Count(type_range::kRegiments),
          Count(type_range::kSpecialForces)};
}

TEST(AiBuildingCampaignTest, EachSideOrdersAtItsYardsBuildsCapitalShipsSquadronsAndRegimentsAndSendsMissionsOfTwoKinds) {
  test::RegisterTestClasses();
  const std::shared_ptr<const StaticData> data = test::AiCampaignStaticData(kSystems);
  ASSERT_NE(data, nullptr);
  test::DriverGame game(data, std::make_unique<test::RecordingAiShell>(std::set<int32_t>{1, 2}));
  ASSERT_EQ(game.NewGame(kLocalGameKind, 0, GameSettings(1, 0, 7, 4242)), 1);
  const GameManager* manager = game.driver().GetGameManager();
  ASSERT_NE(manager, nullptr);
  Forces first{};
  test::CampaignDeeds deeds;
  {
    CampaignScope scope(game.campaign());
    first = CountForces();
    deeds.Start();
  }
  const int32_t first_day = manager->Counters().day;
  int32_t battles = 0;
  int32_t day = first_day;
  while (manager->Counters().day < first_day + kDays && manager->IsGameDecided() == 0) {
    ASSERT_EQ(test::RunStepSettlingBattles(game, &battles), 1) << "day " << manager->Counters().day;
    if (manager->Counters().day == day) continue;
    day = manager->Counters().day;
    CampaignScope scope(game.campaign());
    deeds.NoteDay();
  }
  CampaignScope scope(game.campaign());
  const Forces last = CountForces();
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
    const size_t at = size_t(side - 1);
    EXPECT_GT(deeds.capital_ships_built[at], 0) << "side " << side;
    EXPECT_GT(last.capital_ships[at], first.capital_ships[at]) << "side " << side;
    EXPECT_GT(last.squadrons[at], first.squadrons[at]) << "side " << side;
    // Each side trains regiments, and what its training facilities turn out (regiments and special forces)
    // grows beyond the garrisons' losses.
    EXPECT_GT(deeds.regiments_trained[at], 0) << "side " << side;
    EXPECT_GT(last.regiments[at] + last.special_forces[at], first.regiments[at] + first.special_forces[at] + 10)
        << "side " << side;
    EXPECT_GE(deeds.mission_kinds[at].size(), 2u) << "side " << side;
  }
}

}  // namespace
}  // namespace qor
