// A single-player game on the installation as the main menu starts one, the characters of the self-tests'
// saved games on their missions, and its sides switched (self_test_save.h).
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

// Two roles of each side given missions of the invented Diplomacy kind through their masters: the first a
// hidden one, the second a visible one, which the interface self-test's mission panel group finds, for the
// side the human plays before and after a side switch. The Empire's are its regent and the first other role
// standing at its systems, the Alliance's its first two. They are set on the roles themselves: a human's new
// game has taken no step yet, so no order of theirs would have begun a mission before the save. False when a
// side has fewer such roles.
bool SendCharactersOnMissions(app::QorvessanApplication& application);

// Each side left with two characters free for a mission standing at one of its own systems, the agent and
// decoy the mission-repeat self-test sends from there: a new game can seat every free character of a side
// aboard its ships, and then the first such characters aboard at one system (in key order) step onto it,
// through their masters as the missions are set. A side that already has two standing at a system is left
// as it is. False when no system of a side has two free characters at it.
bool StandCharactersAtSystems(app::QorvessanApplication& application);

// The human hands the side to the computer and takes the other one, as the galaxy screen's Switch sides
// command asks: the request, then frames until the application has carried it out; false when it never did.
bool SwitchSides(app::QorvessanApplication& application);

}  // namespace qor::install
