// A task for the AI player's own tests: it hands out the orders scripted into it, in turn (null: no
// order this call), with the done flag scripted for each, and is done once none is left. It is adopted
// under a kind number past the fourteen, beside the real tasks, so the player's budget, refusal and turn
// rules can be shown with exactly the orders a case needs.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "ai/tasks/ai_task.h"
#include "sim/order_base.h"

namespace qor::test {

class ScriptedAiTask : public AiStagedTask {
 public:
  // The kind numbers the tests give it: none of the fourteen the player makes.
  static constexpr int32_t kFirstKind = 15;
  static constexpr int32_t kSecondKind = 16;

  ScriptedAiTask(int32_t kind, int32_t side) : AiStagedTask(kind, side, 0) {}

  std::unique_ptr<OrderBase> NextOrder() override {
    if (script_.empty()) {
      SetDone(1);
      return nullptr;
    }
    Scripted next = std::move(script_.front());
    script_.pop_front();
    SetDone(next.done_after);
    return std::move(next.order);
  }
  void ScriptOrder(std::unique_ptr<OrderBase> order, int32_t done_after) {
    script_.push_back({std::move(order), done_after});
  }
  std::size_t ScriptedOrders() const { return script_.size(); }

 private:
  struct Scripted {
    std::unique_ptr<OrderBase> order;
    int32_t done_after = 0;
  };
  std::deque<Scripted> script_;
};

}  // namespace qor::test
