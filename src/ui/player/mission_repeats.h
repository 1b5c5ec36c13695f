// The player's mission repeats as the human player calls them: the cancellation by a new order, the
// per-poll update, the offers of finished missions and the request to repeat one. The mission repeats
// store completes it; the session saves it after both controllers.
#pragma once

#include <cstdint>

#include "sim/game_session.h"

namespace qor {
class OrderBase;
}  // namespace qor

namespace qor::player {

class HumanPlayer;

class MissionRepeats : public MissionRepeatStore {
 public:
  // Cancels the repeat plans that involve an object the order uses (null: a message that is no order).
  virtual void OnPlayerOrder(const OrderBase* order) = 0;
  virtual void Poll(HumanPlayer& player) = 0;
  // 1 when the report notice of the id has a repeat offer.
  virtual int32_t HasOffer(int32_t notice_id) = 0;
  virtual void Request(HumanPlayer& player, int32_t notice_id) = 0;
};

}  // namespace qor::player
