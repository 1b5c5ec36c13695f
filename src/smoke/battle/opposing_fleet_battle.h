// The battle self-tests' shared fixture: two opposing fleets brought into one system at once, so that the
// finish phase of the running step hands the game flow a pending space battle; and the walks and steps
// the battle self-tests share. Main thread, inside the running campaign's scope.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/notify_context.h"

namespace qor {
class Fleet;
}

namespace qor::app {
class QorvessanApplication;
}

namespace qor::smoke {

// Each bound keeps a self-test from waiting for ever on a game that never gets where it is led.
inline constexpr int32_t kMaxSmokeSteps = 100000;
// The step driver's end-of-step state, which carries out the finish phase.
inline constexpr uint32_t kEndOfStepCycleState = 13;

// The context of every change the battle self-tests make: the default one, seen by both sides' copies.
NotifyContext BothSidesContext();

// One step: the step-due latch opened, then one tick of the application, as if the pacing interval had
// passed.
void TakeStep(app::QorvessanApplication& application);
// Steps until the flow's step driver is at the end of a step, at most kMaxSmokeSteps; true when it got
// there (reaching the bound is for the caller to judge).
bool StepToEndOfStep(app::QorvessanApplication& application);

// Whether the fleet can fight for its side where it is: Usable, directly in a system, with at least one
// Usable capital ship of its own controlling side.
bool IsUsableFleetInSystem(const Fleet& fleet);
// The masters of the side's usable fleets, in key order (those under the SideRoot passed over).
std::vector<Fleet*> UsableFleetsOfSide(int32_t side);

// Moves the first usable Empire fleet into the system of the first usable Alliance fleet and marks the
// battle there pending; true on success. Requires the flow in strategic play with its step driver at the
// end of a step. `error` is emptied first and on false holds the reason. Nothing is undone on failure.
bool PrepareOpposingFleetBattle(std::string& error);

}  // namespace qor::smoke
