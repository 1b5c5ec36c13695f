// The galaxy screen's keys and clicks do nothing in a game's first ticks. The groups that press them let the
// game run on through the application's own frames until it is past them: the game leaves its first tick by
// itself (a new game once its introduction has been spoken, a loaded one as it was saved), never by a hand
// that steps its counters or clears its halt.
#pragma once

namespace qor::app {
class QorvessanApplication;
}  // namespace qor::app

namespace qor::smoke {

class UiSmokeRun;

// Frames of the application, each with its step latch open, until the game's step counter is 2 or more and
// that step is over (its players have synchronised it, the driver waits at its tick gate again); at most 30
// seconds on the host clock (the advisor speaks on its animation's frames). No frame when the game is there
// already. True when it got there.
bool RunPastFirstTicks(app::QorvessanApplication& application);
// The same for a group: the check "game runs past its first ticks" fails when the game never got there.
void RunPastFirstTicks(UiSmokeRun& run);

}  // namespace qor::smoke
