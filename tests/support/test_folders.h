// The folders the tests read committed files from and write their findings to, found at run time: no
// compiled file of the tests holds a path of the clone, so the compiler cache serves the test programs to
// a clone at any other path.
#pragma once

#include <string>
#include <string_view>

namespace qor::test {

// <source root>/tests/<folder>: a committed folder ("ui/map/pictures"), which QOR_UPDATE_PICTURES and
// QOR_UPDATE_DRAW_LISTS write into. The root is QOR_TEST_SRCDIR when set (CTest's entries set it), else the
// one the configure step wrote beside the test programs (test_source_dir.txt), so a program run by hand finds
// it too. Throws, naming the folder, when the root is unknown or the folder is not there: a test whose
// committed files cannot be found fails.
std::string SourceFolder(std::string_view folder);

// <the program's folder>/<folder>: what the build writes beside the test programs (the compiled resource
// libraries) and where a failed comparison writes what was drawn ("picture_differences").
std::string BuildFolder(std::string_view folder);

}  // namespace qor::test
