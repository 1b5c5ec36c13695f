// Drawn pictures checked pixel for pixel against PNG files committed beside the tests; a mismatch writes
// what was drawn and an image of the differing pixels, so a person can look at both.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/gdi_canvas.h"

namespace qor::test {

// 8-bit pictures: a grey canvas's pixel values are its grey levels, so they are stored as grey PNGs.
struct GreyPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // rows top first, no padding
};

GreyPicture PictureOf(const GreyCanvas& canvas);
bool WriteGreyPng(const std::string& path, const GreyPicture& picture);
std::optional<GreyPicture> ReadGreyPng(const std::string& path);

// Compares the picture with the committed PNG at `expected_path`. On a mismatch (or a missing file) it
// writes <out_dir>/<name>.actual.png and, when the sizes agree, <name>.diff.png: the differing
// pixels red over a dimmed copy of the expected picture. With QOR_UPDATE_PICTURES=1 in the environment
// it writes the picture to `expected_path` instead and succeeds: look at the file before committing it.
::testing::AssertionResult MatchesPicture(const GreyPicture& actual, const std::string& expected_path,
                                          const std::string& out_dir);

}  // namespace qor::test
