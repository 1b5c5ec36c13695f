// The end of a live battle as the live-battle self-test checks it: the result decided on the live screen,
// its banner, a pause that freezes the outro, an outro of about five seconds of battle time with the
// results unchanged, and Continue and Immediate Result each ending it at once with the same results.
// Also the battle-screen capture the live-battle self-test shares. Main thread, inside
// the campaign's scope, with the battle presentation installed on the campaign.
#pragma once

#include <string>


namespace qor {
class LiveBattleSession;
namespace battle_ui {
class BattleScreen;
}
}  // namespace qor

namespace qor::smoke {

// The outro's length must lie within these ticks: five seconds of aftermath at 20 ticks a second, give or
// take one second.
inline constexpr int64_t kShortestOutroTicks = 80;
inline constexpr int64_t kLongestOutroTicks = 120;

// The session's screen as the battle screen itself; null without a hosted screen.
battle_ui::BattleScreen* LiveScreenOf(const LiveBattleSession& session);

// The screen's whole view drawn into a fresh list and written as a PNG file of the screen's size through
// the campaign's battle presentation; false (the presentation says why on standard error) when it could
// not be written.
bool CaptureBattleScreen(battle_ui::BattleScreen& screen, const std::string& path);

// Lets both sides' AI finish the battle on the live screen and checks its outro; `path` + ".outro.png"
// receives the result banner. True with one line on standard error, else false with the reason in `error`.
// The live battle is left finished.
bool CheckLiveOutro(LiveBattleSession& session, const std::string& path, std::string& error);

}  // namespace qor::smoke
