// The saved game the program's interface self-test loads (QOR_UI_SMOKE): a single-player game of the
// Alliance on the installation, started through the application as the main menu starts one, two of whose
// characters stand on missions, saved by the application as SAVE/ui.sav.
#pragma once

#include <cstdint>
#include <string>

namespace qor::app {
class QorvessanApplication;
}

namespace qor::install {

// The save's path in the installation's folder.
inline constexpr const char* kSelfTestSavePath = "SAVE/ui.sav";

// A new single-player game of the side (galaxy size 1, seed 77) started as the main menu starts one, its
// libraries loaded, and run frame by frame until strategic play shows its galaxy screen; false when it never
// did.
bool StartSinglePlayerGame(app::QorvessanApplication& application, int32_t side);

// The first two roles of the Alliance standing at its systems given missions of the invented Diplomacy kind
// through their masters: the first a hidden one, the second a visible one, which the self-test's mission
// panel group finds. They are set on the roles themselves: a human's new game has taken no step yet, so no
// order of theirs would have begun a mission before the save. False when the Alliance has fewer such roles.
bool SendCharactersOnMissions(app::QorvessanApplication& application);

// Starts the game on the installation written into `folder` (its config.ini naming it), headless, and saves
// it. False (and why) when the game did not start or the save was not written.
bool WriteSelfTestSave(const std::string& folder, std::string* failure);

}  // namespace qor::install
