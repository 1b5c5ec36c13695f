// The battle screen's whole interactive state as text ("QOR_BATTLE_UI 1"): camera, pause and speed,
// selection, control groups, camera bookmarks and each panel's own state, so a game saved during a live
// battle reopens the screen as it was. The live battle keeps the text beside the engine's state.
#pragma once

#include <string>
#include <string_view>

namespace qor::battle_ui {

class BattleScreen;

std::string SaveBattleUiState(const BattleScreen& screen);
// True when the text was read and applied. A text of another version, an edited or truncated one, an id
// beyond the units the screen knows or a panel count other than the screen's changes nothing; a panel
// refusing its string refuses the text, the panels before it keeping what they restored.
bool RestoreBattleUiState(BattleScreen& screen, std::string_view text);

}  // namespace qor::battle_ui
