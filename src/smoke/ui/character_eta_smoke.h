// The character travel-estimate group of the interface self-test: a travelling character's list name
// carries its arrival day only while it travels and the enhancements are on, its own name never does, the
// personnel finder's row follows its travel through the galaxy window's object refresh alone, and a
// captured character with no location is still named in its row. Main thread only.
#pragma once

#include "smoke/ui/native_ui_smoke.h"

namespace qor::smoke {

inline constexpr int32_t kCharacterEtaGroup = 3;

// Changes the first Created character of the run's side and puts its state, arrival day and destination
// back at the end, and while a failed check's error leaves.
void RunCharacterEtaSmoke(UiSmokeRun& run);

}  // namespace qor::smoke
