// The controller (kind 6) of the side the other computer plays in a LAN game. It does no work in the step
// cycle: always set up, always done with its step, never holding the game. What concerns the other player
// goes to its LAN session: the notifications the game posts for the side, and the battle questions.
// Orders of the other player arrive through the session, not through this class.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/player_controller.h"

namespace qor::net {

class LanGame;

class LanPlayer final : public PlayerController {
 public:
  // `game` (may be null: no LAN game) must outlive the player; the session that makes it passes itself.
  LanPlayer(int32_t side, LanGame* game) : PlayerController(side), game_(game) {}

  int32_t Kind() const override { return kLanKind; }
  int32_t SetUp() override { return 1; }
  int32_t ObserveMessage(SidedMessage&) override { return 1; }
  int32_t Step() override { return 1; }
  void Poll() override { SetHoldValue(0); }
  // Records the request and clears the choice until the other computer's answer is written in.
  void AskBattleChoice(int32_t tick, ObjectKey key, int32_t value) override;
  void AskBattleDone(int32_t tick, ObjectKey key, int32_t value) override;
  // Offered to the session for the other computer; deleted here when it declines. Nothing reaches this
  // computer's windows either way.
  void ReceiveNotification(std::unique_ptr<NotifPayload> payload) override;
  void SetHold(int32_t) override { SetHoldValue(0); }
  void ReleaseHold(int32_t) override { SetHoldValue(0); }

 private:
  LanGame* game_;
};

}  // namespace qor::net
