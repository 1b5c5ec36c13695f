// The economy group of the interface self-test: on a side's waiting or idle manufacturing facility it
// shows that a facility waiting for refined material is queued at its side and, once there is stock,
// resumes and takes one unit; and that a maintenance requirement above the side's capacity raises the
// deficit, which clears when the requirement is put back. Everything it changes is put back, also on
// failure, with the side's earlier requests back in their order.
#pragma once

namespace qor::smoke {

class UiSmokeRun;

// Group 11.
void RunEconomyFixtures(UiSmokeRun& run);

}  // namespace qor::smoke
