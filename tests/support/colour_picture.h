// Colour pictures for the tests of what the host draws through SDL: a renderer's target read back as RGBA
// and compared pixel for pixel with a PNG committed beside the tests; a mismatch writes what was drawn and
// an image of the differing pixels.
#pragma once

#include <SDL3/SDL_render.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::test {

struct ColourPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // rows top first, bytes R, G, B, A
  // 0xRRGGBBAA of a pixel.
  uint32_t At(int32_t x, int32_t y) const;
};

// The renderer's current target, all of it; none when it cannot be read.
std::optional<ColourPicture> ReadTarget(SDL_Renderer* renderer);
// The same of the host window's renderer.
std::optional<ColourPicture> ReadHostTarget();
bool WriteColourPng(const std::string& path, const ColourPicture& picture);
std::optional<ColourPicture> ReadColourPng(const std::string& path);

// Compares the picture with the committed PNG at `expected_path`. On a mismatch (or a missing file) it
// writes <out_dir>/<name>.actual.png and, when the sizes agree, <name>.diff.png (differing pixels red over
// a dimmed copy of the expected picture). With QOR_UPDATE_PICTURES=1 it writes the picture to
// `expected_path` instead and succeeds: look at the file before committing it.
::testing::AssertionResult MatchesColourPicture(const ColourPicture& actual, const std::string& expected_path,
                                                const std::string& out_dir);

}  // namespace qor::test
