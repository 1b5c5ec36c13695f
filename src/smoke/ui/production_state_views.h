// The production-state group of the interface self-test: on one real build queue of the galaxy screen's
// side it sets its manufacturing facilities idle, waiting and producing, checks that each state reaches the
// side's views and that the estimate text of the strategy screens follows it, then checks the quantity and
// estimate label of the system window's row. With QOR_FACILITY_REVIEW_DIR it also checks the facility tab
// buttons' HD artwork and captures each facility tab. Everything it changes is put back, also on failure.
#pragma once

#include <cstdint>

namespace qor::smoke {

class UiSmokeRun;

// The window id the group's system window takes.
inline constexpr int32_t kProductionSmokeWindowId = 0xFFF2;

// Group 10: skipped without a failure when no system of the side has a matching build queue.
void RunProductionStateViews(UiSmokeRun& run);

}  // namespace qor::smoke
