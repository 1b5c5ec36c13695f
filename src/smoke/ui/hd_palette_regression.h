// Group 16 of the interface self-test: it opens the strategy texts (slot 2) and art (slot 7) that the later
// groups draw with, installs the strategy texts' template expander, loads the strategy template bitmap
// 11101, runs the HD review, and checks that a two-pixel picture with HD detail reaches the screen in its
// own palette's colours, in the logical screen and in the 4x companion buffer. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "smoke/ui/native_ui_smoke.h"

namespace qor::ui {
class DibBitmap;
}

namespace qor::smoke {

inline constexpr int32_t kHdPaletteGroup = 16;
inline constexpr uint16_t kStrategyTemplateBitmap = 11101;

// The test picture's 8 x 4 HD bytes: the top-left one 2 (red), every other 1 (white).
std::vector<uint8_t> StandardPaletteDetail();

// The palette check alone on a picture made like `model` with the given HD bytes at scale 4. Throws
// "Native UI smoke: HD palette regression: " + the failed check's label. The render scale and the system
// palette use are as before when it passes.
void RunHdPaletteRegression(const ui::DibBitmap& model, std::vector<uint8_t> detail);

// The whole group. Keeps the template bitmap in the run for the later groups and puts the previous
// template expander back at the end of the run.
void RunHdPaletteGroup(UiSmokeRun& run);

}  // namespace qor::smoke
