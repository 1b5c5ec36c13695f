// The installation's executable (RORUZU.EXE) as the program reads it: a PE32 image with the start-up texts
// at the places the toolkit's start-up table gives them, and the RCDATA texts naming the save slots and the
// data files.
#pragma once

#include "install/pe_image_builder.h"
#include "install/startup_values.h"

namespace qor::install {

// The image: the start-up texts, the RCDATA texts 1552-1554 (the save slots' folder and stems), 1560, 1563
// and 1564 (the advisors' script files), 1602 and those naming the data files.
Bytes InstallationExecutable(const StartupValues& values);

}  // namespace qor::install
