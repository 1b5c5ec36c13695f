// Invented art and texts for the strategic screen's object windows: the system window (its background,
// production rows, counts column, facility tabs and drag images, by the system's side), the scroll bars
// the object windows and dialogs share, the display modes' legend panels, the battle reports' pictures and
// templates, and the fleet window's and the reports' texts.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "install/resource_library.h"

namespace qor::install {

// Fills the strategy-screens library (`art`, slot 7) and the strategy texts (`texts`, slot 2).
void AddObjectWindowArt(ResourceLibrary& art, ResourceLibrary& texts);
// The fleet window's painted page, side panels, kind tabs carrying their words, fleet icons and marks,
// carried-kind icons and selection rims, laid over the plain greys of AddFleetWindowArt, AddFleetListArt
// and AddObjectMarkArt (object_picture_art.h), which the windows' tests pin pixel by pixel.
void AddFleetWindowFaces(ResourceLibrary& art);
// The lists' scroll bars (records 10650, 10653, 10699, 10700 and 10748 and their pictures), which
// AddObjectWindowArt holds too.
void AddScrollBarArt(ResourceLibrary& art);

// A message template as the strategy texts hold it: the literal text, a six-byte field (the escape byte 2,
// the object's number, name form 1: its name) for each "{n}" (n 1 to 4), and the end byte 1.
std::vector<uint8_t> TemplateBytes(std::string_view text);

}  // namespace qor::install
