// The executable's own pictures and texts: the program's icon, its game cursor and the galaxy screen's
// targeting cursor, and the tooltips its windows load from it (the galaxy screen's view and legend buttons).
#pragma once

#include "install/pe_image_builder.h"

namespace qor::install {

// Adds icon 1000, cursors 1001 (the game's pointer) and 1002 (the targeting cross) and the executable's
// string table to the image being built.
void AddExecutableArt(PeImageBuilder& builder);

}  // namespace qor::install
