// Start-up values for the shell's tests: a full set with one text per table row, written as a pack file or
// placed in a 32-bit image of the classic executable at the table's locations.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "support/pe_image_builder.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::test {

using StartupValues = std::map<std::string, std::string>;

// One invented text per row ("v" and the row's index), with working values where the toolkit reads them:
// the tooltip and application classes and the registry names of the folder values.
StartupValues FullStartupValues();

// The pack's bytes: magic, count, entries in the map's order. `count` overrides the stored count.
Bytes StartupAssetPackBytes(const StartupValues& values, int64_t count = -1);
// Writes the bytes to the path.
void WriteBytes(const std::string& path, const Bytes& bytes);

// A 32-bit image (PE32+ when asked) holding every row's text at its place; kind-1 rows point at texts
// kept in a section of their own. `null_pointer_row` stores a 0 pointer for that kind-1 row instead.
Bytes ClassicExecutableImage(const StartupValues& values, bool pe32_plus = false,
                             const std::string& null_pointer_row = "");

// The store filled with the values and installed into the toolkit state (the state must outlive it).
void InstallStartupValues(ui::StartupAssetStore& store, const StartupValues& values);

}  // namespace qor::test
