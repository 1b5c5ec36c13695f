// Battle screen draw lists written as text, one line per command with every field, floats in their
// shortest form that reads back to the same value, and checked against dumps committed beside the tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "battle_ui/canvas.h"

namespace qor::test {

// One line per command, each ended by a newline.
std::string DumpDrawList(const battle_ui::Canvas& canvas);

// Compares the canvas's dump with the committed file at `expected_path`, naming the first line that
// differs. On a mismatch (or a missing file) it writes <out_dir>/<file name> with what was drawn. With
// QOR_UPDATE_DRAW_LISTS=1 in the environment it writes the dump to `expected_path` instead and succeeds:
// read the file before committing it.
::testing::AssertionResult MatchesDrawList(const battle_ui::Canvas& canvas, const std::string& expected_path,
                                           const std::string& out_dir);

}  // namespace qor::test
