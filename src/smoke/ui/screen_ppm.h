// The interface self-test's own screen pictures: the emulated screen at its current render scale as a
// binary PPM ("P6", width, a blank, height, 255, then RGB rows from the top). Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace qor::smoke {

// Writes the screen to the path, replacing a file there; throws "Native AI menu smoke: " + the label when
// the file could not be written whole.
void WriteScreenPpm(const std::string& path, std::string_view failure_label);

}  // namespace qor::smoke
