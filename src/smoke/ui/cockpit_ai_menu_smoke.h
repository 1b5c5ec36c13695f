// Group 21 of the interface self-test, the last: the main-menu cockpit's AI menu (key D) fits the cockpit
// and draws a visible frame, each side's AI choice is saved on its own, the enhancements choice turns the
// live setting and the file's "enhancements" off ("0") and on ("1") again, and a new local game with no
// human then builds the preferred Quarn controller for both sides. It runs on the run's temporary copy of
// the settings. What it builds (the cockpit, the session) stays until the end of the run, which also closes
// the common art of slot 8 when the group opened it and gives the application its game mode back. Main
// thread only.
#pragma once

#include <cstdint>

namespace qor::smoke {

class UiSmokeRun;

inline constexpr int32_t kCockpitGroup = 21;

// Throws "Native AI menu smoke: " + the failed check's label, or a menu lookup's text.
void RunCockpitAiMenu(UiSmokeRun& run);

}  // namespace qor::smoke
