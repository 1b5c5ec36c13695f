// The saved game the program's interface self-test loads (QOR_UI_SMOKE): a single-player game of the
// Alliance on the installation, started through the application as the main menu starts one, two of whose
// characters stand on missions, saved by the application as SAVE/ui.sav; and the one the mission-repeat
// self-test loads (QOR_MISSION_REPEAT_SMOKE), the same game played by the Empire, saved as SAVE/repeat.sav.
#pragma once

#include <string>

namespace qor::install {

// The save's path in the installation's folder.
inline constexpr const char* kSelfTestSavePath = "SAVE/ui.sav";
// The mission-repeat self-test's: an Empire agent there can reach Alliance systems of two regiments or more,
// which the Empire sees from the start and the Alliance does not.
inline constexpr const char* kMissionRepeatSavePath = "SAVE/repeat.sav";

// Starts the game on the installation written into `folder`, headless, and saves
// it. False (and why) when the game did not start or the save was not written.
bool WriteSelfTestSave(const std::string& folder, std::string* failure);

// The same for the mission-repeat self-test's game of the Empire, started and saved untouched.
bool WriteMissionRepeatSave(const std::string& folder, std::string* failure);

}  // namespace qor::install
