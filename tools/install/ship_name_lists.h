// The names the sides' AI gives the capital ships it builds: three lists a side in the strategy texts,
// each name an invented pair of words.
#pragma once

#include "install/resource_library.h"

namespace qor::install {

// Adds the Alliance's lists (texts 20992, 21088 and 21184 on) and the Empire's (20736, 20832 and 20928 on)
// to the strategy texts (slot 2), as long as the AI's naming reads them.
void AddShipNameLists(ResourceLibrary& texts);

}  // namespace qor::install
