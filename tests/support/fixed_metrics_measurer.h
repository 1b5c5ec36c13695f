// Text metrics without a font, for the battle screen's tests: ascent 0.9 × size, descent 0.22 × size and a
// width proportional to the bytes of the text, the size taken to the nearest integer and at least 1 as the
// host's measurer takes it.
#pragma once

#include <algorithm>
#include <cmath>
#include <string_view>

#include "battle_ui/battle_screen_contracts.h"

namespace qor::test {

class FixedMetricsMeasurer final : public battle_ui::TextMeasurer {
 public:
  // Width of one byte in pixels per pixel of size.
  explicit FixedMetricsMeasurer(float advance = 0.5f) : advance_(advance) {}

  float MeasureText(std::string_view text, float size, bool bold) const override {
    return static_cast<float>(text.size()) * Pixels(size) * advance_ * (bold ? 1.1f : 1.0f);
  }
  float Ascent(float size) const override { return 0.9f * Pixels(size); }
  float Descent(float size) const override { return 0.22f * Pixels(size); }

 private:
  static float Pixels(float size) { return std::max(1.0f, std::round(size)); }
  float advance_;
};

}  // namespace qor::test
