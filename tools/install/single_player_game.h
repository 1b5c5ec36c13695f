// A single-player game on the installation as the main menu starts one, and the characters of the interface
// self-test's saved game on their missions (self_test_save.h).
#pragma once

#include <cstdint>

namespace qor::app {
class QorvessanApplication;
}

namespace qor::install {

// A new single-player game of the side (galaxy size 1, seed 77, the difficulty code 2 for the Alliance and 5
// for the Empire) started as the main menu starts one, its libraries loaded, and run frame by frame until strategic play shows its galaxy screen; false when it never
// did.
bool StartSinglePlayerGame(app::QorvessanApplication& application, int32_t side);

// The first two roles of the Alliance standing at its systems given missions of the invented Diplomacy kind
// through their masters: the first a hidden one, the second a visible one, which the self-test's mission
// panel group finds. They are set on the roles themselves: a human's new game has taken no step yet, so no
// order of theirs would have begun a mission before the save. False when the Alliance has fewer such roles.
bool SendCharactersOnMissions(app::QorvessanApplication& application);

}  // namespace qor::install
