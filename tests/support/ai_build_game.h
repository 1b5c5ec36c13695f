// The fixture of the building tasks' tests: the AI galaxy with the side's first construction-yard level
// researched and its catalogue built, the evaluations a case shapes by hand, and the game carrying out an
// order filed in the side's controller queue.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_system_eval.h"
#include "core/base/check_result.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_session.h"
#include "sim/order_base.h"
#include "support/ai_galaxy_builder.h"
#include "support/test_notify_context.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::test {

class AiBuildGame : public AiGalaxyGame {
 protected:
  void SetUp() override {
    AiGalaxyGame::SetUp();
    // The first sector without the capital or a home is the side's.
    for (int32_t slot = 0; slot < 3; ++slot) ASSERT_EQ(galaxy_->SetControl(galaxy_->SystemAt(2, slot), 1), 1);
    model_->Catalogue().Build(1);
    // The first construction-yard level is researched: its facilities are open to the side.
    Side* side = FindGameObj<Side>(lookup_key::kAllianceSide);
    ASSERT_NE(side, nullptr);
    ASSERT_EQ(side->SetConstructionYardRdOrder(1, kCtx), 1);
    AiGalaxyBuilder::Show(side);
  }

  // The system's evaluation, filed when it has none.
  AiSystemEval& Eval(const System* system) {
    AiSystemEval* eval = model_->SystemEvals().AddEval(system->GetKey());
    EXPECT_NE(eval, nullptr);
    return *eval;
  }

  // Sets a system counter of the tasks' rules: counter n is the evaluation's column n + 1.
  static void SetCounter(AiSystemEval& eval, int32_t counter, int32_t value) { eval.SetColumn(counter + 1, value); }

  // Files the order in the side's controller queue and lets the game carry it out.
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
};

}  // namespace qor::test
