// The saved game the program's interface self-test loads (QOR_UI_SMOKE): a single-player game of the
// Alliance on the installation, started through the application as the main menu starts one, two of whose
// characters stand on missions, saved by the application as SAVE/ui.sav.
#pragma once

#include <string>

namespace qor::install {

// The save's path in the installation's folder.
inline constexpr const char* kSelfTestSavePath = "SAVE/ui.sav";

// Starts the game on the installation written into `folder`, headless, and saves
// it. False (and why) when the game did not start or the save was not written.
bool WriteSelfTestSave(const std::string& folder, std::string* failure);

}  // namespace qor::install
