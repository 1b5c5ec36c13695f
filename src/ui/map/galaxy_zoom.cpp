// The screen's zoom between two rectangles: an outline that grows from one to the other in four steps,
// drawn in XOR so that each step leaves the picture as it found it.
#include <array>

#include "minwin/device_context.h"
#include "minwin/draw_primitives.h"
#include "minwin/gdi_object.h"
#include "minwin/host_clock.h"
#include "minwin/window_paint.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/qor_window.h"

namespace qor::map {

namespace {

// 50 ms for each step, so the four steps hold for 200 ms together.
constexpr uint64_t kStepHoldNanoseconds = 50'000'000;

void Outline(ui::HDC dc, const ui::RECT& rect) { minwin::Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom); }

}  // namespace

// Splits the shift and the growth into quarters and adds k of them to the starting rectangle.
// Integer division drops remainders, so the last step can stop up to three pixels short: a left
// edge going from 0 to 10 moves by 2 a step and ends at 8.
std::array<ui::RECT, 4> ZoomSteps(const ui::RECT& target, const ui::RECT& from) {
  const int32_t from_width = from.right - from.left;
  const int32_t from_height = from.bottom - from.top;
  const int32_t m = (target.left - from.left) / 4;
  const int32_t h = ((target.right - target.left) - from_width) / 4;
  const int32_t l = ((target.bottom - target.top) - from_height) / 4;
  std::array<ui::RECT, 4> steps{};
  for (int32_t k = 1; k <= 4; ++k) {
    ui::RECT& step = steps[static_cast<size_t>(k - 1)];
    step.left = from.left + k * m;
    step.right = from.right + k * (m + h);
    // With equal left edges the slope below would divide by zero, so the top moves by plain
    // quarters instead.
    if (target.left == from.left) {
      step.top = from.top + k * ((target.top - from.top) / 4);
    } else {
      // On the line through the target's top-left corner, at this step's left edge.
      const float slope = static_cast<float>(target.top - from.top) / static_cast<float>(target.left - from.left);
      step.top = static_cast<int32_t>(static_cast<float>(target.top) +
                                      slope * static_cast<float>(step.left - target.left));
    }
    // Measured from the step's own top, so rounding in the top never changes the height.
    step.bottom = step.top + from_height + k * l;
  }
  return steps;
}

void ZoomRectangles(ui::HWND window, const ui::RECT& target, const ui::RECT& from) {
  if (window == 0) return;
  const ui::HDC dc = minwin::GetDC(window);
  if (dc == 0) return;
  // The null brush keeps Rectangle from filling the inside. The replaced objects are kept so they
  // can be selected back before the DC is released.
  const minwin::HGDIOBJ brush = minwin::SelectObject(dc, minwin::GetStockObject(minwin::NULL_BRUSH));
  const minwin::HGDIOBJ pen = minwin::SelectObject(dc, minwin::GetStockObject(minwin::WHITE_PEN));
  const int32_t mode = minwin::SetROP2(dc, minwin::R2_XORPEN);
  // Under XOR the second pass cancels the first, so the starting outline leaves no trace.
  Outline(dc, from);
  Outline(dc, from);
  for (const ui::RECT& step : ZoomSteps(target, from)) {
    Outline(dc, step);
    minwin::CurrentHostClock().SleepNanoseconds(kStepHoldNanoseconds);
    // Erases the step, which works only with the same rectangle, pen and mode as the first pass.
    Outline(dc, step);
  }
  minwin::SetROP2(dc, mode);
  minwin::SelectObject(dc, pen);
  minwin::SelectObject(dc, brush);
  minwin::ReleaseDC(window, dc);
}

ui::RECT RectInParent(const ui::QorWindow& child) {
  const minwin::POINT place = ui::PositionInParent(child);
  return ui::RECT{place.x, place.y, place.x + child.Width(), place.y + child.Height()};
}

}  // namespace qor::map
