// Group 6 of the interface self-test (QOR_SHIP_STATE_REVIEW_DIR set): for the first ship or squadron of
// each class of the run's side, the damaged and en-route list pictures add their overlay to the plain HD
// picture and leave every opaque ship pixel as it is, at both picture sizes; the three states of a size are
// written side by side as "ship-%03x-small.bmp" or "...-large.bmp". Main thread only.
#pragma once

#include "smoke/ui/native_ui_smoke.h"

namespace qor::smoke {

inline constexpr int32_t kShipStateGroup = 6;

// Nothing with the folder unset or empty. Each object's state bits are put back after its pictures, and
// while a failed check's error leaves.
void RunShipStateReview(UiSmokeRun& run);

}  // namespace qor::smoke
