// Saves written whole through a classic output stream: the target holds its old content or all the new.
#pragma once

#include <functional>

#include "core/base/classic_stream.h"

namespace qor::io {

// Puts the content onto the stream it is given; true when it wrote all that it meant to.
using AtomicFileWriter = std::function<bool(ostream* stream)>;

// Runs the writer while a fresh temporary file lies beside the target (os::WriteWholeFileWith names and
// creates it, after removing the stale temporaries of killed writers there) and moves the content over the
// target once the writer returned true and left its stream unfailed. True exactly when the new content is
// in place, whole, under the target's name (a failed sync of the folder after the move leaves it so: only
// a power loss before the folder reaches the disk could then bring back the old content, also whole).
// False, with the target as it was and no temporary file left, for a null or empty path, a target folder
// that is missing, a writer that returns false, fails its stream or throws (nothing escapes), or a write,
// sync or move that fails. Writes no message: the callers report.
bool WriteFileAtomically(const char* path, const AtomicFileWriter& writer);

}  // namespace qor::io
