// The function layer's calls to the local human player.
#include "ui/player/player_functions.h"

#include "sim/game_step_driver.h"
#include "ui/player/human_player.h"
#include "ui/player/player_host.h"

namespace qor::player {

// The cast also gives null when the local human is of another class, so callers need just one null
// test.
HumanPlayer* CurrentHumanPlayer() {
  GameSession* session = CurrentGameSession();
  return session != nullptr ? dynamic_cast<HumanPlayer*>(session->GetLocalHuman()) : nullptr;
}

AdvisorBase* CurrentAdvisor() {
  HumanPlayer* human = CurrentHumanPlayer();
  return human != nullptr ? human->Advisor() : nullptr;
}

// Asks the seat interface directly, without the cast to HumanPlayer that CurrentHumanPlayer makes.
UiNotice* HumanBattleNotice(int32_t notice_id) {
  GameSession* session = CurrentGameSession();
  HumanSeat* seat = session != nullptr ? session->GetLocalSeat() : nullptr;
  return seat != nullptr ? seat->FindBattleNotice(notice_id) : nullptr;
}

// The setting is tested first, so with enhancements off the session is not even looked up.
int32_t HumanIsMissionRepeating(int32_t notice_id) {
  if (!EnhancementsEnabled()) return 0;
  HumanPlayer* human = CurrentHumanPlayer();
  return human != nullptr ? human->Repeats().HasOffer(notice_id) : 0;
}

// The human is passed along because the repeat is requested on that player's behalf.
void HumanRequestMissionRepeat(int32_t notice_id) {
  if (!EnhancementsEnabled()) return;
  if (HumanPlayer* human = CurrentHumanPlayer()) human->Repeats().Request(*human, notice_id);
}

}  // namespace qor::player
