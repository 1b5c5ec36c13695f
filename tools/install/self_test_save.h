// The saved games the program's self-tests load: a single-player game of the Alliance on the installation,
// started through the application as the main menu starts one, two characters of each side standing on
// missions, saved by the application as SAVE/ui.sav (the interface self-test, QOR_UI_SMOKE, and the others
// that need a human side); then the same game with its sides switched as the galaxy screen's Switch sides
// command switches them, saved as SAVE/repeat.sav, whose human plays the Empire (the mission-repeat
// self-test, QOR_MISSION_REPEAT_SMOKE: an Empire agent there can reach Alliance systems of two regiments or
// more, which the Empire sees from the start and the Alliance does not).
#pragma once

#include <string>

namespace qor::install {

// The saves' paths in the installation's folder.
inline constexpr const char* kSelfTestSavePath = "SAVE/ui.sav";
inline constexpr const char* kMissionRepeatSavePath = "SAVE/repeat.sav";

// Starts the game on the installation written into `folder`, headless, and writes both saves. False (and
// why) when the game did not start, its sides did not switch or a save was not written.
bool WriteSelfTestSaves(const std::string& folder, std::string* failure);

}  // namespace qor::install
