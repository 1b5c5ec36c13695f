// The galaxy screen's keys do nothing in a game's first ticks, and a pause asked for before any step has
// been synchronised holds nothing; a loaded game waits at its first step until the screen starts it. The
// groups that press keys therefore count the game as past its first step while they run.
#pragma once

namespace qor::smoke {

class UiSmokeRun;

// Below step 2 the game's step counter becomes 2, and a controller that has synchronised no step yet
// records step 1, as after a first step; the running group's end puts both back, passing or failing.
// Nothing without a game.
void CountPastFirstTicks(UiSmokeRun& run);

}  // namespace qor::smoke
