// The trace of what the program looked for in the installation and did not find (QOR_MISS_TRACE): a
// library, a resource, a text, a sound or a file. Off unless the variable is set; one line to standard
// error per miss, "QOR_MISS_TRACE: " and what was missing, so a run on an installation shows every gap.
#pragma once

#include <string>

namespace qor::os {

// Whether the trace is on: QOR_MISS_TRACE set and not empty, read once.
bool MissTraceOn();

// Writes "QOR_MISS_TRACE: " + what + "\n" to standard error when the trace is on.
void TraceMiss(const std::string& what);

}  // namespace qor::os
