// What the advisor's tasks ask of the advisor that owns them. The advisor itself lives with the player
// bridge, above this layer; it implements this interface and hands it to its task set.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/check_result.h"

namespace qor {

class OrderBase;

class AdvisorServices {
 public:
  // The advisor's flag words, by index.
  static constexpr int32_t kFlagWordCount = 4;
  static constexpr int32_t kFourthFlagWord = 3;
  // Bit of the fourth word: a prepared manufacture order waits in the dialog.
  static constexpr uint32_t kManufactureOrderPrepared = 0x10;

  virtual ~AdvisorServices() = default;

  // Validates the order for execution and submits it through the human player's order path. Null when
  // it was taken; the order back, with the refusal written to the result, when it was refused.
  virtual std::unique_ptr<OrderBase> SubmitOrder(std::unique_ptr<OrderBase> order, CheckResult* result) = 0;
  // Shows the player a refusal, with the refused order when there is one (the order stays the caller's).
  virtual void ReportRefusal(const OrderBase* order, const CheckResult& result) = 0;
  // Opens the manufacture-order dialog for the order, listing the research family's types.
  virtual void OpenManufactureOrderWindow(OrderBase& order, int32_t family) = 0;
  // Takes the order the dialog was opened with; the player completes and sends it from there.
  virtual void HoldPreparedOrder(std::unique_ptr<OrderBase> order) = 0;

  // The flag word of the index (0 to kFlagWordCount - 1), and setting bits in it.
  virtual uint32_t GetFlagWord(int32_t index) const = 0;
  virtual void SetFlagBits(int32_t index, uint32_t bits) = 0;
};

}  // namespace qor
