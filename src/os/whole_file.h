// Files written whole: a reader, or a crash half-way, never leaves half a file where the old one was.
#pragma once

#include <string>
#include <string_view>

namespace qor::os {

// Writes the bytes to "<path>.tmp" beside the target and moves that over the target. False, with the
// temporary file removed and the target as it was, when the file cannot be written or moved into place.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace qor::os
