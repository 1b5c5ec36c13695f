// The production-destination group of the interface self-test: for each of the three build queues of the
// galaxy screen's side it clicks, as a player would, a system window's manufacturing row with the right
// button, the production menu's "Destination" entry, then a planet of a sector window (turns 1 to 3) or of
// the galaxy display itself (turns 4 to 6); it checks the order the click submits, runs its commands to
// see every queued product move under the new destination, and puts the destination and the products
// back. The orders are taken out of the player's queue before they run. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor::ui {
class MenuItem;
class MenuWindowBase;
}  // namespace qor::ui

namespace qor::smoke {

class UiSmokeRun;

inline constexpr int32_t kProductionDestinationGroup = 12;
inline constexpr std::string_view kProductionDestinationPrefix = "Native UI smoke: production destination: ";
// The ids the group's system and sector windows take among the galaxy screen's children.
inline constexpr int32_t kDestinationSystemWindowId = 0xFFD9;
inline constexpr int32_t kDestinationSectorWindowId = 0xFFDA;

// An entry and the menu window (the popup or one of its cascades) that holds it.
struct HeldMenuEntry {
  ui::MenuWindowBase* menu = nullptr;
  ui::MenuItem* entry = nullptr;
};

// The first entry, depth first in the order of the menu's entries (an entry's cascade before the next
// entry), whose chosen command is the destination order's; a disabled entry chooses none. Nulls when none.
HeldMenuEntry FindDestinationMenuEntry(ui::MenuWindowBase& menu);

// Group 12: throws the prefix and the label of the first failed check.
void RunProductionDestination(UiSmokeRun& run);

}  // namespace qor::smoke
