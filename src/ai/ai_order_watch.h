// What a study of AI play is told of the orders the AI players send: a part the studying tool installs on
// the campaign (Campaign::Install). Without one nobody is told, and the AI plays the same either way.
#pragma once

#include <cstdint>

#include "core/base/campaign.h"
#include "core/base/check_result.h"

namespace qor {

class OrderBase;

// Who made an order: the classic task of that kind, or (task 0) the player's own campaign layer under the
// label of its step.
struct AiOrderSource {
  int32_t task = 0;
  const char* label = "";
};

class AiOrderWatch : public CampaignPart {
 public:
  // The side's order, accepted and about to be sent: nothing of it has run yet.
  virtual void OrderSent(int32_t side, const AiOrderSource& source, const OrderBase& order) = 0;
  // The side's order, accepted but dropped unsent because it would change nothing.
  virtual void OrderDropped(int32_t side, const AiOrderSource& source, const OrderBase& order) = 0;
  // The side's order, refused before it was sent: by the player's own filter (a verdict of no objection)
  // or by the game's check, whose verdict this is.
  virtual void OrderRefused(int32_t /*side*/, const AiOrderSource& /*source*/, const OrderBase& /*order*/,
                            const CheckResult& /*verdict*/) {}
};

}  // namespace qor
