// The LAN player: the battle requests it records and the notifications it hands to its session.
#include "net/lan_player.h"

#include "core/objects/notif_payload.h"
#include "net/lan_battle_decision.h"
#include "net/lan_game.h"

namespace qor::net {

void LanPlayer::AskBattleChoice(int32_t tick, ObjectKey key, int32_t value) {
  (void)value;
  SetBattleRequest(tick, key);
  SetChoice(kNoChoice, 0.0f);
  if (game_ != nullptr) game_->BeginBattleDecision(tick, key.Value(), kBattlePhaseChoose);
}

void LanPlayer::AskBattleDone(int32_t tick, ObjectKey key, int32_t value) {
  (void)value;
  SetBattleRequest(tick, key);
  SetChoice(kNoChoice, 0.0f);
  if (game_ != nullptr) game_->BeginBattleDecision(tick, key.Value(), kBattlePhaseConfirm);
}

void LanPlayer::ReceiveNotification(std::unique_ptr<NotifPayload> payload) {
  if (game_ != nullptr && game_->ForwardNotification(payload)) return;
  payload.reset();
}

}  // namespace qor::net
