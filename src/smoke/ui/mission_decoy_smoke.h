// The mission-with-decoys group of the interface self-test: which characters a mission order gathers as
// decoys for a clicked agent (the exclusions one field at a time, then the fleet placements), the "Msn w/
// decoys" entry of an object dialog's right-click order menu beside the ordinary mission entry, and the
// targeting that entry and the ordinary one start. Main thread only.
#pragma once

#include <functional>

#include "smoke/ui/native_ui_smoke.h"

namespace qor::ui {
class MenuItem;
class MenuWindowBase;
}  // namespace qor::ui

namespace qor::smoke {

inline constexpr int32_t kMissionDecoyGroup = 9;

// The first entry of the menu, depth first in the order of its entries (an entry's cascade before the next
// entry), whose command is the decoy mission's; null when there is none.
ui::MenuItem* FindDecoyMenuEntry(const ui::MenuWindowBase& menu);

// Writes the fixture into the two characters' masters and puts every word back at the end and while a
// failed check's error leaves (the candidate's record first). `before_check`, when given, runs after each
// of the sixteen order steps has made its change and before its check, with the step's number.
void CheckMissionWithDecoys(UiSmokeRun& run, const std::function<void(int32_t step)>& before_check);
inline void CheckMissionWithDecoys(UiSmokeRun& run) { CheckMissionWithDecoys(run, {}); }

}  // namespace qor::smoke
