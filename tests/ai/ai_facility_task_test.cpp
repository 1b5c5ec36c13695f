// The system facility and fighter squadron tasks over a real galaxy: their
// stage machines, the orders they hand the player, and those orders carried out
// by the game.
#include "ai/ai_facility_task.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>

#include "ai/ai_system_eval.h"
#include "ai/ai_world_model.h"
#include "core/base/order_type_ids.h"
#include "sim/game_session.h"
#include "sim/order_base.h"
#include "support/ai_galaxy_builder.h"
#include "world/fight_squad.h"
#include "world/system.h"

namespace qor {
namespace {

class AiFacilityTaskTest : public test::AiGalaxyGame {
 protected:
  void SetUp() override {
    test::AiGalaxyGame::SetUp();
    // The AI's side holds the third sector's first two systems.
    source_ = galaxy_->SystemAt(2, 0);
    destination_ = galaxy_->SystemAt(2, 1);
    ASSERT_NE(source_, nullptr);
    ASSERT_NE(destination_, nullptr);
    ASSERT_EQ(galaxy_->SetControl(source_, 1), 1);
    ASSERT_EQ(galaxy_->SetControl(destination_, 1), 1);
  }

  AiSystemEval& Eval(const System* system) {
    AiSystemEval* eval = model_->SystemEvals().AddEval(system->GetKey());
    EXPECT_NE(eval, nullptr);
    return *eval;
  }

  template <class Task>
  void Ready(Task& task, int32_t activity, int32_t stage) {
    task.AttachModel(model_.get());
    task.SetState(AiTaskNode::kReady);
    task.SetActivity(activity);
    task.SetStage(stage);
  }

  // Files the order in the side's controller queue and lets the game carry it
  // out.
  void Carry(std::unique_ptr<OrderBase> order) {
    PlayerController* controller = galaxy_->game().driver().GetSession()->GetController(1);
    ASSERT_NE(controller, nullptr);
    CheckResult result;
    ASSERT_NE(order->ValidateForExecution(&result), 0);
    controller->SendMessage(std::move(order));
    for (int32_t step = 0; step < 3; ++step) ASSERT_EQ(galaxy_->game().RunStep(), 1);
  }

  static std::set<uint32_t> KeysOf(const OrderBase& order) {
    std::set<uint32_t> keys;
    for (const auto& [key, node] : order.Objects().GetItems()) keys.insert(key.Value());
    return keys;
  }

  System* source_ = nullptr;
  System* destination_ = nullptr;
};

// The move step takes as many squadrons as the destination has room for and the
// source has stationed, but each squadron once: with fewer squadrons than that,
// every one of them and no more.
TEST_F(AiFacilityTaskTest, PlacingSquadronsMovesEachStationedSquadronOnce) {
  struct Case {
    int32_t squadrons;
    int32_t room;
    int32_t stationed;
    std::size_t moved;
  };
  const Case cases[] = {{2, 5, 5, 2}, {3, 1, 4, 1}, {3, 4, 2, 2}, {1, 3, 3, 1}};
  for (int32_t at = 0; at < 4; ++at) {
    const Case& c = cases[at];
    SCOPED_TRACE(testing::Message() << c.squadrons << " squadrons, room " << c.room << ", " << c.stationed);
    // Each case from a system of its own.
    System* source = galaxy_->SystemAt(2, 2 + at);
    ASSERT_EQ(galaxy_->SetControl(source, 1), 1);
    for (int32_t i = 0; i < c.squadrons; ++i) ASSERT_NE(galaxy_->AddSquadron(source, 1), nullptr);
    Eval(source).SetColumn(52, c.stationed);
    Eval(destination_).SetColumn(37, -c.room);
    AiTask7 task(1);
    Ready(task, AiTask7::kPlaceSquadrons, 3);
    task.SetBuilderKey(source->GetKey());
    task.SetWorkingSystem(destination_->GetKey());
    std::unique_ptr<OrderBase> order = task.NextOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->TypeId(), kMoveOrder);
    EXPECT_EQ(order->GetTarget(), destination_->GetKey());
    EXPECT_EQ(order->Objects().Size(), c.moved);
    EXPECT_EQ(KeysOf(*order).size(), c.moved);
    EXPECT_EQ(task.GetActivity(), AiTask7::kBuildSquadrons);
    EXPECT_EQ(task.IsDone(), 1);
    EXPECT_EQ(task.GetPriority(), 1u);
    CheckResult result;
    EXPECT_NE(order->ValidateForExecution(&result), 0);
  }
}

// A destination without room gets nothing and the step goes on to scrapping the
// surplus, again each squadron once: three squadrons and a surplus of five
// scrap the three, and the game destroys them.
TEST_F(AiFacilityTaskTest, ASurplusIsScrappedOnceEachWhenThereIsNoRoom) {
  for (int32_t i = 0; i < 3; ++i) ASSERT_NE(galaxy_->AddSquadron(source_, 1), nullptr);
  Eval(source_).SetColumn(52, 3);
  Eval(source_).SetColumn(37, 5);
  Eval(destination_).SetColumn(37, 0);
  AiTask7 task(1);
  Ready(task, AiTask7::kPlaceSquadrons, 3);
  task.SetBuilderKey(source_->GetKey());
  task.SetWorkingSystem(destination_->GetKey());
  EXPECT_EQ(task.NextOrder(), nullptr);
  EXPECT_EQ(task.GetStage(), 4);
  std::unique_ptr<OrderBase> scrap = task.NextOrder();
  ASSERT_NE(scrap, nullptr);
  EXPECT_EQ(scrap->TypeId(), kScrapOrder);
  EXPECT_EQ(KeysOf(*scrap).size(), 3u);
  EXPECT_EQ(scrap->Objects().Size(), 3u);
  EXPECT_EQ(task.GetActivity(), AiTask7::kBuildSquadrons);
  Carry(std::move(scrap));
  int32_t left = 0;
  for (GameObj* squad : FightSquadIterator::Existing(source_)) left += squad != nullptr ? 1 : 0;
  EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace qor
