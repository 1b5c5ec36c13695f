// Group 18 of the interface self-test: the battle dialogs' outcome picture ids, the battle window's force
// tabs on an empty result, a text label's origin when its text goes, the status panel's label and value
// rows, and the game root's victory conditions under both victory modes. Main thread only.
#pragma once

#include <cstdint>

namespace qor::smoke {

class UiSmokeRun;

inline constexpr int32_t kBattleUiGroup = 18;

// Each set alone, in the group's order. The picture ids, the force tabs and the victory conditions fail
// with the whole text "Native UI smoke: battle UI regression"; the label and the status rows with
// "Native UI smoke: ship status label layout regression: " + the check's label.
void CheckBattleOutcomePictureIds();
void CheckBattleForceTabs(UiSmokeRun& run);
void CheckTextLabelOrigin();
void CheckStatusRows(UiSmokeRun& run);
// The words it changes are written back when it ends, also on failure.
void CheckVictoryConditions(UiSmokeRun& run);

void RunBattleUiRegressions(UiSmokeRun& run);

}  // namespace qor::smoke
