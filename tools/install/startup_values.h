// The start-up values (the texts the toolkit's start-up table names) of the invented installation, placed
// in an image of the classic executable where the table says, or in the start-up asset pack that can carry
// them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "install/pe_image_builder.h"

namespace qor::install {

using StartupValues = std::map<std::string, std::string>;

// One invented text per row ("v" and the row's index), with working values where the toolkit reads them:
// the tooltip and application classes and the registry names of the folder values.
StartupValues FullStartupValues();
// The installation's values: FullStartupValues with the registry's product key and the names of the option
// values.
StartupValues InstallationStartupValues();

// Where the classic executable keeps its start-up texts (the store reads them there) and its image base.
inline constexpr uint32_t kStartupTextRegionRva = 0x26E000;
inline constexpr uint32_t kStartupTextRegionEnd = 0x2AD000;
inline constexpr uint64_t kExecutableImageBase = 0x400000;

// Sets the builder's image base and adds the sections of the start-up texts: the region holding every
// kind-0 row's text at its place (cut to the row's limit) and the pointers of the kind-1 rows, then a section
// of the texts they point at. `null_pointer_row` stores a 0 pointer for that kind-1 row instead.
void AddStartupTexts(PeImageBuilder& builder, const StartupValues& values, const std::string& null_pointer_row = "");

// The pack's bytes: magic, count, entries in the map's order. `count` overrides the stored count.
Bytes StartupAssetPackBytes(const StartupValues& values, int64_t count = -1);

}  // namespace qor::install
