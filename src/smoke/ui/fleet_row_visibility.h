// Group 17 of the interface self-test: a drag list of three fleet rows, the middle one hidden, must lay the
// rows out, draw, hit, copy, select and step through them as if the hidden row were not there, and showing
// that row moves the one below it down a cell. Main thread only.
#pragma once

#include <cstdint>

namespace qor::ui {
class DibBitmap;
class QorListItemList;
}  // namespace qor::ui

namespace qor::dialogs {
class FleetListItem;
}

namespace qor::smoke {

class UiSmokeRun;

inline constexpr int32_t kFleetRowGroup = 17;

// A fleet row of the instance (a capital ship's key for a kind below 4, else a fleet's) whose flag word is
// the kind, with a 10 x 10 picture like the template filled with `fill` (transparent index 0), inserted into
// the list. Throws "Native UI smoke: fleet-row visibility regression" when the picture has no pixels or the
// list refuses the row.
dialogs::FleetListItem* MakeFleetRowItem(ui::QorListItemList& items, const ui::DibBitmap* model, uint32_t instance,
                                         uint32_t kind, uint8_t fill);

// The group: every check fails with the whole text above. Its host window, list and copy list stay until
// the end of the run.
void RunFleetRowVisibility(UiSmokeRun& run);

}  // namespace qor::smoke
