// Finds data files named the Windows way (backslashes, any letter case) on a case-sensitive file system.
#pragma once

#include <string>
#include <string_view>

namespace qor::os {

// The classic release names its files in DOS form ("RULES\TABLE13.DAT") while an installation copied
// to Linux may have any letter case on disk. Turns every '\' into '/', then matches the path one
// component at a time against the folder that holds it: a component present as written is kept, else
// the entry whose name equals it ignoring ASCII letter case is taken (of several, the first in byte
// order, so the answer never depends on the order the folder lists its entries in). From the first
// component that cannot be found on, the rest is kept as written, so opening the result fails as it
// would have. "." and ".." are kept; a leading '/' makes the path absolute, else it is relative to
// the working folder.
std::string ResolveDataPath(std::string_view path);

}  // namespace qor::os
