// Start-up values for the shell's tests (install/startup_values.h): placed in a 32-bit image of the classic
// executable at the table's locations, or installed into the toolkit state.
#pragma once

#include <cstdint>
#include <string>

#include "install/pe_image_builder.h"
#include "install/startup_values.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::test {

// Writes the bytes to the path.
void WriteBytes(const std::string& path, const install::Bytes& bytes);

// A 32-bit image (PE32+ when asked) holding every row's text at its place and no resources; kind-1 rows point
// at texts kept in a section of their own. `null_pointer_row` stores a 0 pointer for that kind-1 row instead.
install::Bytes ClassicExecutableImage(const install::StartupValues& values, bool pe32_plus = false,
                                      const std::string& null_pointer_row = "");

// The store filled with the values and installed into the toolkit state (the state must outlive it).
void InstallStartupValues(ui::StartupAssetStore& store, const install::StartupValues& values);

}  // namespace qor::test
