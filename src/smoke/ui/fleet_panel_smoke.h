// The fleet panel group of the interface self-test: a two-line unit caption under its picture, a click's
// tremble against a real drag, the selection highlight after a cancelled drag, the original layout with
// the enhancements off, and (QOR_FLEET_LAYOUT_IMAGE) the screen written out for review. Main thread only.
#pragma once

#include <string>

#include "smoke/ui/native_ui_smoke.h"

namespace qor::smoke {

// The group's place in the run's order.
inline constexpr int32_t kFleetPanelGroup = 2;

// Opens two fleet windows for the first system of the run's side that holds an existing fleet of its own,
// checks them and destroys both; the first failed check throws its text.
void RunFleetPanelSmoke(UiSmokeRun& run);

// The screen at its current render scale as a binary PPM ("P6"), rows from the top; throws "Native AI menu
// smoke: fleet screenshot written" when the file could not be written whole.
void WriteFleetLayoutImage(const std::string& path);

}  // namespace qor::smoke
