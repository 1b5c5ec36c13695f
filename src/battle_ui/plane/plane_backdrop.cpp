/*
 * Paints the layers that lie under the battle: sky, planet, world grid and corner darkening. The
 * sky is built from square tiles holding hashed nebulae and stars, and the tiles slide by a small
 * fraction of the camera's position, so no state is kept between frames. Later calls paint over
 * earlier ones, so the order within DrawBackdrop, and of the three entry points in the caller, is
 * the stacking order.
 */
#include "battle_ui/plane/plane_backdrop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "battle_ui/plane/plane_hash.h"
#include "battle_ui/plane/planet_style.h"

namespace qor::battle_ui {

namespace {

constexpr std::array<Color, 4> kNebulae = {Rgba(42, 60, 140), Rgba(90, 42, 120), Rgba(31, 96, 112), Rgba(58, 32, 80)};
constexpr std::array<float, 8> kGridLadder = {250, 500, 1000, 2000, 5000, 10000, 20000, 40000};

// The remainder after flooring the quotient: never negative for a positive divisor.
float FloorMod(float a, float b) { return a - std::floor(a / b) * b; }

// The hash keys depend on the blob number alone, so each tile repeats the same three blobs. A blob
// is a fan of 40 triangles fading from its centre colour to a transparent rim, flattened
// vertically by q, which lies between 0.55 and 0.85.
void DrawNebulae(PlanePainter& painter) {
  const Rect& port = painter.view.viewport;
  const float n = 2600 * painter.s;
  const float ox = 0.0015f * painter.s * painter.view.centre.x;
  const float oy = -0.0015f * painter.s * painter.view.centre.y;
  std::vector<ColoredVertex> vertices;
  // Starts one tile early and ends one tile late because blobs spill over their tile: a radius
  // stays under 1200 s, less than the 2600 s tile, so one extra tile is enough.
  for (float cy = port.y - FloorMod(oy, n) - n; cy < port.y + port.h + n; cy += n) {
    for (float cx = port.x - FloorMod(ox, n) - n; cx < port.x + port.w + n; cx += n) {
      for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t k = 131 * i;
        const Vec2 c{cx + Rnd(k + 4099) * n, cy + Rnd(k + 4100) * n};
        const float r = (700 * Rnd(k + 4101) + 500) * painter.s;
        if (c.x + r < port.x || c.x - r > port.x + port.w || c.y + r < port.y || c.y - r > port.y + port.h) continue;
        // The mask 3 picks one of four colours and has to change with the size of kNebulae.
        const Color centre = WithAlpha(kNebulae[Lowbias32(k + 4102) & 3], Alpha(14 * Rnd(k + 4103) + 16));
        const Color rim = WithAlpha(centre, 0);
        const float q = 0.3f * Rnd(k + 4104) + 0.55f;
        for (int j = 0; j < 40; ++j) {
          const float a0 = kFullTurn * static_cast<float>(j) / 40;
          const float a1 = kFullTurn * static_cast<float>(j + 1) / 40;
          vertices.push_back({c, centre});
          vertices.push_back({{c.x + r * std::cos(a0), c.y + q * r * std::sin(a0)}, rim});
          vertices.push_back({{c.x + r * std::cos(a1), c.y + q * r * std::sin(a1)}, rim});
        }
      }
    }
  }
  if (!vertices.empty()) painter.canvas.Triangles(std::move(vertices));
}

void DrawStars(PlanePainter& painter) {
  const Rect& port = painter.view.viewport;
  const uint32_t count = painter.detailed ? 150 : 70;
  const float d = 900 * painter.s;
  // A larger factor than the nebulae's 0.0015, so the stars slide faster than the clouds and look
  // nearer.
  const float ox = 0.004f * painter.s * painter.view.centre.x;
  const float oy = -0.004f * painter.s * painter.view.centre.y;
  const float base = painter.detailed ? 70.0f : 40.0f;
  std::vector<ColoredVertex> vertices;
  for (float cy = port.y - FloorMod(oy, d); cy < port.y + port.h; cy += d) {
    for (float cx = port.x - FloorMod(ox, d); cx < port.x + port.w; cx += d) {
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t t = 7919 * i;
        const Vec2 p{cx + Rnd(t) * d, cy + Rnd(t + 1) * d};
        // Stars are kept by their centre alone, which is why these loops need no extra tile beyond
        // the right and bottom edges.
        if (!port.Contains(p)) continue;
        const float c = Rnd(t + 2);
        // Squaring c makes bright stars rare: in the detailed view c = 0.5 gives 37.5 + 70, cut to
        // alpha 107, while c near 1 approaches 220.
        const Color colour = WithAlpha(c > 0.9f ? Rgba(207, 224, 255) : Color(0xFFFFFFFFu), Alpha(c * c * 150 + base));
        const float h = (c > 0.93f ? 1.1f : 0.6f) * painter.s;
        const Vec2 a{p.x - h, p.y - h};
        const Vec2 b{p.x + h, p.y - h};
        const Vec2 e{p.x + h, p.y + h};
        const Vec2 f{p.x - h, p.y + h};
        vertices.insert(vertices.end(), {{a, colour}, {b, colour}, {e, colour}, {a, colour}, {e, colour}, {f, colour}});
      }
    }
  }
  if (!vertices.empty()) painter.canvas.Triangles(std::move(vertices));
}

}  // namespace

void DrawBackdrop(PlanePainter& painter) {
  painter.canvas.FillRect(painter.view.viewport, painter.detailed ? Rgba(4, 6, 11) : Rgba(5, 12, 21));
  if (painter.detailed) DrawNebulae(painter);
  DrawStars(painter);
  DrawPlanet(painter);
}

void DrawGrid(PlanePainter& painter) {
  const ViewProjection& view = painter.view;
  const ScreenFrame& snapshot = *painter.frame.snapshot;
  const auto [seenMin, seenMax] = view.VisibleWorldBounds();
  const float minX = std::max(snapshot.planeMin.x, seenMin.x);
  const float minY = std::max(snapshot.planeMin.y, seenMin.y);
  const float maxX = std::min(snapshot.planeMax.x, seenMax.x);
  const float maxY = std::min(snapshot.planeMax.y, seenMax.y);
  // No part of the battle area is in view, so the outline is skipped along with the lines.
  if (minX > maxX || minY > maxY) return;
  float spacing = kGridLadder.back();
  for (const float step : kGridLadder) {
    // Takes the first step wide enough on screen, so the ladder must stay ascending. Dividing by
    // the tilt factor allows for the squeezed vertical gaps. With s = 1, no tilt and zoom 0.02,
    // 1000 gives 20 pixels and fails, 2000 gives 40 and is taken; if none passes, the widest step
    // stays.
    if (step * view.zoom >= 26 * painter.s / view.TiltFactor()) {
      spacing = step;
      break;
    }
  }
  const float fade = painter.detailed ? 0.45f : 1.0f;
  const Color minor = Rgba(74, 120, 168, Alpha(34 * fade));
  const Color major = Rgba(90, 140, 190, Alpha(64 * fade));
  const StrokeStyle stroke{std::max(painter.s, 1.0f)};
  // Each fifth line is major: at spacing 2000, 10000 leaves 0 and 12000 leaves 2000. Without fabs
  // a negative coordinate would leave a negative remainder and pass the test on every line.
  const auto isMajor = [&](float v) { return std::fmod(std::fabs(v), 5 * spacing) < 1; };
  for (float x = std::ceil(minX / spacing) * spacing; x <= maxX; x += spacing) {
    painter.canvas.Line(view.WorldToScreen({x, minY}), view.WorldToScreen({x, maxY}), isMajor(x) ? major : minor, stroke);
  }
  for (float y = std::ceil(minY / spacing) * spacing; y <= maxY; y += spacing) {
    painter.canvas.Line(view.WorldToScreen({minX, y}), view.WorldToScreen({maxX, y}), isMajor(y) ? major : minor, stroke);
  }
  const Point lo = snapshot.planeMin;
  const Point hi = snapshot.planeMax;
  painter.canvas.Polyline({view.WorldToScreen({lo.x, lo.y}), view.WorldToScreen({hi.x, lo.y}),
                           view.WorldToScreen({hi.x, hi.y}), view.WorldToScreen({lo.x, hi.y})},
                          Rgba(90, 140, 190, Alpha(110 * fade)), {1.5f * painter.s}, true);
}

void DrawVignette(PlanePainter& painter) {
  const Rect& port = painter.view.viewport;
  const float d = 0.5f * std::sqrt(port.w * port.w + port.h * port.h);
  const Vec2 centre{port.x + port.w * 0.5f, port.y + port.h * 0.5f};
  // The gradient ends just past the corners, which lie at distance d: a 1600 by 1200 viewport has
  // d = 1000 and darkens from 500 to 1020 pixels.
  painter.canvas.FillRingSectorGradient(centre, 0.5f * d, 1.02f * d, 0, kFullTurn, Rgba(0, 0, 0, 0),
                                        Rgba(0, 0, 0, painter.detailed ? 110 : 140));
}

}  // namespace qor::battle_ui
