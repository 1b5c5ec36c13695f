// The vector silhouettes a unit is drawn as when no sprite exists for it, and the table that gives each
// class code its silhouette and the class-marker type shown when the unit is too small on screen. Points are
// in unit radii: x along the heading (nose at 1), y to the left.
#pragma once

#include <cstdint>
#include <vector>

#include "battle_ui/canvas.h"

namespace qor::battle_ui {

struct Silhouette {
  std::vector<std::vector<Vec2>> fills;
  std::vector<Vec2> outline;                // closed; may be empty
  std::vector<std::vector<Vec2>> details;   // open polylines
  std::vector<Vec2> engines;
};

inline constexpr int kSilhouetteCount = 19;

// High byte: class-marker type 0-8; low byte: silhouette index 0-18.
uint16_t UnitClassCode(uint32_t classCode, uint8_t category);
// The silhouette of the code's low byte; the table is built on the first call and shared read-only.
const Silhouette& UnitSilhouette(uint16_t code);

}  // namespace qor::battle_ui
