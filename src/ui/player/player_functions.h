// The function layer's calls that reach the local human player itself: its mission repeats, which answer
// nothing while the "enhancements" setting is off. Each finds the running session's local human and
// answers its fixed value without one.
#pragma once

#include <cstdint>

namespace qor {
class UiNotice;
}  // namespace qor

namespace qor::player {

class AdvisorBase;
class HumanPlayer;

// The running session's local human; null without a session or in an AI-only game.
HumanPlayer* CurrentHumanPlayer();
// That human's advisor; null without one.
AdvisorBase* CurrentAdvisor();
// The battle notice of the id while the local human's notice queue holds it; null once it is gone, or
// without a local human.
UiNotice* HumanBattleNotice(int32_t notice_id);

// 1 when the report notice of the id has a repeat offer; 0 without a human or with enhancements off.
int32_t HumanIsMissionRepeating(int32_t notice_id);
// Asks for the repeat of the report's mission; nothing without a human or with enhancements off.
void HumanRequestMissionRepeat(int32_t notice_id);

}  // namespace qor::player
