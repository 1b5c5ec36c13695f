// Invented art and texts for the message index and the encyclopedia: its pages, side strips, tabs and buttons carrying their
// words, category icons and notice pictures, and every text it shows.
#pragma once

#include "install/resource_library.h"

namespace qor::install {

// Fills the strategy-screens library (`art`, slot 7) and the strategy texts (`texts`, slot 2).
void AddMessageIndexArt(ResourceLibrary& art, ResourceLibrary& texts);
// The encyclopedia's pages, side strips, topic and mode tabs, step arrows and texts.
void AddEncyclopediaArt(ResourceLibrary& art, ResourceLibrary& texts);
// The encyclopedia's dialog strings, which it loads from the program's own module (its text slot is 0): the
// index page's heading and the close button's tooltip.
void AddEncyclopediaProgramTexts(ResourceLibrary& texts);
// The side strips (10820, 10821) beside the message index's and the battle window's pages, which share them.
void AddSideStrips(ResourceLibrary& art);

}  // namespace qor::install
