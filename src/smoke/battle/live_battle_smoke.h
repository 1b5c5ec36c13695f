// The self-test of a live tactical battle inside the running campaign: the local human takes command of a
// battle between two opposing fleets, plays a few inputs on the live screen, saves and reloads the game
// in the middle of the battle, checks the quit question over it, resolves a copy at once, checks the
// outro, and follows the results back into strategic play. Main thread.
#pragma once

#include <string>

#include "app/shell_extensions.h"
#include "battle/battle_setup.h"

namespace qor::battle {
struct BattleOutcome;
}

namespace qor::smoke {

// `path` is the mid-battle save; the callbacks' save writes the running game there and their load reads
// it back in place of the running one. True when every check passed (one line on standard error), else
// false with the first failed check's message in `error`. Four pictures of the battle screen lie beside
// `path` afterwards (".briefing.png", ".live.png", ".restored.png", ".outro.png").
bool RunLiveBattleSmoke(app::QorvessanApplication& application, const std::string& path,
                        const app::SelfTestCallbacks& callbacks, std::string& error);

// With the live battle on screen: the quit question stays up over it and the screen comes back once the
// question is cancelled. False with the reason in `error`.
bool CheckQuitQuestionOverLiveBattle(app::QorvessanApplication& application, std::string& error);

// Whether every capital ship and squadron of the outcome shows its final hull or size in the campaign. An
// entry whose unit is not in the setup, or is of the other kind, throws the standard library's error.
bool CheckResultsReachedStrategy(const battle::BattleSetup& setup, const battle::BattleOutcome& outcome);

}  // namespace qor::smoke
