// Invented entries for the strategic screens' popup menus (the order menus, the speed menu, the advisor's
// and the options menus), each an RCDATA record in the strategy-screens library (slot 7) naming its text in
// the strategy texts (slot 2), the check mark they share, and the galaxy screen's keyboard accelerators in
// the common texts (slot 1).
#pragma once

#include <cstdint>

#include "install/resource_library.h"

namespace qor::install {

// The text id of a menu entry's record (its command plus this): the destination order's 532 is 30532. The
// ids stay clear of the screens' own texts (the view buttons' tips 5376 to 5382 among them).
inline constexpr uint32_t kMenuTextBase = 30000;

// Fills the strategy-screens library (`art`) and the strategy texts (`texts`): every entry but the two a
// LibraryArt option controls (the mission entry 576 and the destination entry 532).
void AddMenuArt(ResourceLibrary& art, ResourceLibrary& texts);
// Adds the eight pieces of the frame round the popup menus and the sector windows (10100 to 10107): a
// line two pixels wide one pixel in from the edge, keyed elsewhere, so an entry that reaches the frame (the
// display-mode menu's last, 142 down a menu 160 high) still shows its words above it.
void AddMenuFrameArt(ResourceLibrary& art);
// Adds accelerator table 11 to the common texts.
void AddGalaxyAccelerators(ResourceLibrary& common_texts);

}  // namespace qor::install
