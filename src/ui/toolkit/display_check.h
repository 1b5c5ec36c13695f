// The start-up check that the display and the mouse meet the game's needs, and the error box it and the
// video player show.
#pragma once

#include <cstdint>

#include "minwin/win32_types.h"

namespace qor::ui {

// What the check reads of the display.
struct DisplayCaps {
  bool mouse_present = true;
  int32_t width = 0;
  int32_t height = 0;
  int32_t planes = 0;
  int32_t bits_per_pixel = 0;
};

// The display as the window layer reports it (a DC of the start-up display driver).
DisplayCaps ReadDisplayCaps();
// 1 << (planes × bits mod 32), or 16,777,216 when that shift is 0.
uint32_t DisplayColourCount(int32_t planes, int32_t bits_per_pixel);
// 1 when the program may run; 0 after an error box naming the first unmet need.
int32_t CheckDisplayRequirements(minwin::HINSTANCE previous, int32_t min_width, int32_t min_height,
                                 uint32_t min_colours);
int32_t CheckDisplayRequirementsOn(const DisplayCaps& caps, minwin::HINSTANCE previous, int32_t min_width,
                                   int32_t min_height, uint32_t min_colours);
// A beep, then a system-modal error box without owner.
void ShowErrorBox(const char* text, const char* caption);

}  // namespace qor::ui
