// The fixture of the AI model tests: a new game of side 1 over the shared campaign data, run by the real
// step driver, its campaign entered for the length of the case, and an AI world model of side 1.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "ai/ai_world_model.h"
#include "core/base/campaign.h"
#include "sim/game_session.h"
#include "sim/order_base.h"
#include "support/driver_game.h"
#include "support/rank_classes.h"
#include "support/synthetic_campaign.h"

namespace qor::test {

class AiModelGame : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    const std::shared_ptr<const StaticData> data = SharedSyntheticStaticData();
    ASSERT_NE(data, nullptr);
    game_ = std::make_unique<DriverGame>(data);
    ASSERT_EQ(game_->NewGame(kLocalGameKind, 1, GameSettings(1, 0, 7, 4242)), 1);
    scope_ = std::make_unique<CampaignScope>(game_->campaign());
    model_ = std::make_unique<AiWorldModel>();
    model_->SetSide(1);
  }
  void TearDown() override {
    model_.reset();
    scope_.reset();
  }

  // Calls the step until it answers 1; a build that never ends fails the case.
  template <class Step>
  void RunBuild(Step step) {
    for (int32_t call = 0; call < 10000; ++call) {
      if (step() == 1) return;
    }
    FAIL() << "a build never finished";
  }

  // The model's system and sector evaluations, its ship records with their fleets refreshed, and with
  // `characters` its character records.
  void BuildEvaluations(bool characters) {
    RunBuild([&] { return model_->SystemEvals().SetupStep(); });
    RunBuild([&] { return model_->SectorEvals().SetupStep(model_->SystemEvals(), model_.get()); });
    RunBuild([&] { return model_->ShipRecords().SetupStep(); });
    if (characters) RunBuild([&] { return model_->CharacterRecords().BuildStep(); });
    for (const auto& [key, node] : model_->FleetEvals().GetItems()) static_cast<AiFleetEval&>(*node).Refresh();
  }

  // Into the real driver's queues: the order is filed in the side's controller queue, which hands it to
  // the game manager at the next step; the case fails unless it was filed as the side's.
  void SendOrder(int32_t side, std::unique_ptr<OrderBase> order) {
    PlayerController* controller = game_->driver().GetSession()->GetController(side);
    ASSERT_NE(controller, nullptr);
    const std::size_t before = controller->Messages().Size();
    const int32_t type_id = order->TypeId();
    controller->SendMessage(std::move(order));
    const MessageStore& queued = controller->Messages();
    ASSERT_EQ(queued.Size(), before + 1);
    const SidedMessage* last = queued.Find(queued.Ids().back());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->TypeId(), type_id);
    EXPECT_EQ(last->GetSide(), side);
  }

  std::unique_ptr<DriverGame> game_;
  std::unique_ptr<CampaignScope> scope_;
  std::unique_ptr<AiWorldModel> model_;
};

}  // namespace qor::test
