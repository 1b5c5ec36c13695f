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
  // The player whose messages the store reads and whose orders it sends (null: none).
  virtual void LinkPlayer(HumanPlayer* player) = 0;
  // Cancels the repeat plans that involve an object the order uses (null: a message that is no order).
  virtual void OnPlayerOrder(const OrderBase* order) = 0;
  virtual void Poll(HumanPlayer& player) = 0;
  // 1 when the report notice of the id has a repeat offer.
  virtual int32_t HasOffer(int32_t notice_id) = 0;
  // 0 the mission cannot be repeated, 1 it is repeated now, 2 it is repeated once the team is back.
  virtual int32_t Request(HumanPlayer& player, int32_t notice_id) = 0;
  // The player's current messages count as seen: loaded reports make no new offers.
  virtual void ResetSeen(HumanPlayer& player) = 0;
};

}  // namespace qor::player
