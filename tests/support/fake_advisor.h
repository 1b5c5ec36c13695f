// An advisor for the advisor tasks' tests: it records what the tasks report, open and hand over, keeps
// the flag words, and takes or refuses orders as scripted.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ai/advisor_services.h"
#include "sim/order_base.h"

namespace qor::test {

class FakeAdvisor : public AdvisorServices {
 public:
  struct Refusal {
    int32_t order_type = 0;  // 0 without an order
    ObjectKey order_target;
    CheckResult result;
  };

  std::unique_ptr<OrderBase> SubmitOrder(std::unique_ptr<OrderBase> order, CheckResult* result) override {
    if (refuse_with.IsRefused()) {
      *result = refuse_with;
      return order;
    }
    submitted.push_back(std::move(order));
    return nullptr;
  }
  void ReportRefusal(const OrderBase* order, const CheckResult& result) override {
    refusals.push_back({order != nullptr ? order->TypeId() : 0,
                        order != nullptr ? order->GetTarget() : ObjectKey(), result});
  }
  void OpenManufactureOrderWindow(OrderBase& order, int32_t family) override {
    opened.push_back({order.TypeId(), family});
  }
  void HoldPreparedOrder(std::unique_ptr<OrderBase> order) override { prepared = std::move(order); }
  uint32_t GetFlagWord(int32_t index) const override { return flag_words.at(static_cast<size_t>(index)); }
  void SetFlagBits(int32_t index, uint32_t bits) override { flag_words.at(static_cast<size_t>(index)) |= bits; }

  // Every order is refused with this when it is a refusal.
  CheckResult refuse_with = CheckResult::Accepted();
  std::vector<std::unique_ptr<OrderBase>> submitted;
  std::vector<Refusal> refusals;
  // (order type, research family) of each opened dialog.
  std::vector<std::pair<int32_t, int32_t>> opened;
  std::unique_ptr<OrderBase> prepared;
  std::array<uint32_t, kFlagWordCount> flag_words{};
};

}  // namespace qor::test
