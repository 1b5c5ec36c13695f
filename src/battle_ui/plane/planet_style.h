// The system's planet on the battle plane: a disc or an irregular body in one of 26 styles, with cloud
// bands, soft surface spots, shading from a light at the upper left, an atmosphere rim and rings that pass
// behind it above and in front of it below. Every feature comes from hashes of the style index.
#pragma once

#include <cstdint>
#include <vector>

#include "battle_ui/plane/plane_frame.h"

namespace qor::battle_ui {

struct PlanetStyle {
  uint32_t body = 0;    // 0xRRGGBB
  uint32_t detail = 0;  // spots, the second cloud colour and the rings
  uint32_t halo = 0;    // atmosphere rim; 0 for none
  uint8_t spots = 0;    // spot clusters: this / 2 + 1
  uint8_t pale = 0;     // 0 none, else pale clusters: this / 2 + 1
  uint8_t bands = 0;
  uint8_t rings = 0;
  uint8_t irregular = 0;
};

// The style of a plane style index; the first style for indexes outside 1..26.
const PlanetStyle& PlanetStyleOf(int32_t index);

// `count` points of the ellipse, rotated by the angle.
std::vector<Vec2> EllipseOutline(Vec2 centre, float rx, float ry, float rotation, int32_t count);
std::vector<Vec2> IrregularOutline(Vec2 centre, float radius, uint32_t seed);

// The planet pass, last of the backdrop.
void DrawPlanet(PlanePainter& painter);

}  // namespace qor::battle_ui
