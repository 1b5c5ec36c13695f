/*
 * Draws the planet from a small table of styles and a seed computed from the style index, so the
 * same index gives the same planet in each frame. DrawPlanet builds one outline and reuses it for
 * the flat body, the shading and the dimmed overview look, while helpers add rings, cloud bands
 * and spots between those steps. The helpers work in units of the planet's radius around its
 * screen centre, with y growing downwards. The order of the steps matters, as each is blended over
 * the ones before.
 */
#include "battle_ui/plane/planet_style.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "battle_ui/plane/plane_hash.h"

namespace qor::battle_ui {

namespace {

constexpr float kPi = 3.14159265f;

// Index 0 stands for every index outside 1..26.
constexpr PlanetStyle kEarthlike{0x2F5F9C, 0x5F8F4A, 0x8CB4FF, 7, 6, 0, 0, 0};
constexpr PlanetStyle kMarsh{0x123C50, 0x1F6040, 0x6A9AD0, 6, 3, 0, 0, 0};
// Looked up by position, so entries can't be reordered or removed without changing which planet an
// index shows. Values follow the field order of PlanetStyle: 15 and 21 have cloud bands, 21 also
// has rings, and 16 is the irregular body.
constexpr std::array<PlanetStyle, 27> kStyles = {
    kEarthlike,
    kEarthlike,
    PlanetStyle{0x2A3A30, 0x5A4A6A, 0x8AA080, 9, 2, 0, 0, 0},
    kMarsh,
    kEarthlike,
    PlanetStyle{0x3A6A98, 0xB09A70, 0x9CBCFF, 7, 5, 0, 0, 0},
    kEarthlike,
    PlanetStyle{0x1D4F86, 0x2F7F7A, 0x7AAAF0, 4, 7, 0, 0, 0},
    PlanetStyle{0x6A6A6A, 0x3A3A3A, 0x000000, 10, 0, 0, 0, 0},
    PlanetStyle{0xB09A4A, 0x8A7A3A, 0xE0D0A0, 8, 1, 0, 0, 0},
    PlanetStyle{0x3A6A60, 0x5A7A40, 0x8AC0A0, 8, 2, 0, 0, 0},
    kEarthlike,
    kEarthlike,
    kEarthlike,
    PlanetStyle{0x3A3A2A, 0x2A4A3A, 0x90A080, 9, 1, 0, 0, 0},
    PlanetStyle{0xD07A40, 0xF0B070, 0xFFC090, 0, 0, 1, 0, 0},
    PlanetStyle{0x5A5A5A, 0x3A3A3A, 0x000000, 6, 0, 0, 0, 1},
    PlanetStyle{0x1A2A40, 0x4A3A2A, 0x5A7AA0, 9, 1, 0, 0, 0},
    PlanetStyle{0xC0DCE0, 0x8AB0B8, 0xD8F0FF, 6, 4, 0, 0, 0},
    kEarthlike,
    kMarsh,
    PlanetStyle{0xE0A050, 0xF0C880, 0xFFD8A0, 0, 0, 1, 1, 0},
    PlanetStyle{0xB08A2A, 0x8A5A1A, 0xE0C080, 7, 0, 0, 0, 0},
    PlanetStyle{0x7A808C, 0x3A4050, 0x9AA8C0, 9, 0, 0, 0, 0},
    PlanetStyle{0xA8401E, 0x6A2010, 0xFF9A6A, 8, 0, 0, 0, 0},
    PlanetStyle{0x9AC0D4, 0xD8E8F0, 0xC8E4FF, 4, 8, 0, 0, 0},
    PlanetStyle{0xB0A050, 0x2A4A9A, 0xD0D0B0, 9, 0, 0, 0, 0},
};

// PlanetStyle keeps red in the high byte while Color keeps it in the low one, so the channels are
// taken apart and repacked: 0x2F5F9C becomes (47, 95, 156).
Color FromRgb(uint32_t rgb, uint8_t alpha = 255) {
  return Rgba(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), alpha);
}

// Draws half of the rings per call. Angles from 0 to pi have a positive sine, which is downwards
// on screen, and form the near half; the other half turn passes behind. The caller paints the far
// half before the body and the near half after it.
void DrawPlanetRings(PlanePainter& painter, Vec2 c, float radius, const PlanetStyle& style, bool front) {
  struct Band {
    float inner;
    float outer;
    uint8_t alpha;
  };
  // Inner and outer edges in planet radii; the planet shows no ring between 1.75 and 1.8. The
  // outermost edge must stay within the 2.2 radii that DrawPlanet uses for its visibility test.
  constexpr Band kBands[] = {{1.35f, 1.75f, 150}, {1.8f, 2.05f, 90}};
  const float phi = front ? 0.0f : kPi;
  // A ring point on the plane of the rings, tilted by a quarter radian on screen.
  const auto at = [&](float k, float theta) {
    const float x = k * radius * std::cos(theta);
    const float y = 0.28f * k * radius * std::sin(theta);
    return Vec2{c.x + x * 0.9689124f + y * 0.24740396f, c.y + y * 0.9689124f - x * 0.24740396f};
  };
  std::vector<ColoredVertex> vertices;
  for (int j = 0; j < 48; ++j) {
    const float t0 = phi + static_cast<float>(j) * kPi / 48;
    const float t1 = phi + static_cast<float>(j + 1) * kPi / 48;
    for (const Band& band : kBands) {
      const Color colour = FromRgb(style.detail, band.alpha);
      const Vec2 i0 = at(band.inner, t0);
      const Vec2 o0 = at(band.outer, t0);
      const Vec2 o1 = at(band.outer, t1);
      const Vec2 i1 = at(band.inner, t1);
      vertices.insert(vertices.end(),
                      {{i0, colour}, {o0, colour}, {o1, colour}, {i0, colour}, {o1, colour}, {i1, colour}});
    }
  }
  painter.canvas.Triangles(std::move(vertices));
}

// Cuts the disc into 11 level strips whose ends follow the circle, so this suits round bodies
// only. Strip 5 runs from y = -0.09 to 0.09 at almost full width, and the first strip starts with
// width 0 at the top.
void DrawCloudBands(PlanePainter& painter, Vec2 c, float radius, const PlanetStyle& style, uint32_t seed) {
  // The clamp keeps rounding at the poles from passing a negative number to the square root.
  const auto halfWidth = [](float y) { return std::sqrt(std::max(0.0f, 1 - y * y)); };
  for (uint32_t i = 0; i < 11; ++i) {
    const float y0 = 2 * static_cast<float>(i) / 11 - 1;
    const float y1 = 2 * static_cast<float>(i + 1) / 11 - 1;
    const float w0 = halfWidth(y0);
    const float w1 = halfWidth(y1);
    const float m = Rnd(seed + i);
    const Color colour = WithAlpha(Mix(FromRgb(style.body), FromRgb(style.detail), m), Alpha(120 * m + 120));
    painter.canvas.FillPolygon({{c.x - radius * w0, c.y + radius * y0},
                                {c.x + radius * w0, c.y + radius * y0},
                                {c.x + radius * w1, c.y + radius * y1},
                                {c.x - radius * w1, c.y + radius * y1}},
                               colour);
  }
}

void DrawSurfaceSpots(PlanePainter& painter, Vec2 c, float radius, uint32_t seed, int32_t clusters, Color colour,
                      float size, float stretch) {
  const Color rim = WithAlpha(colour, 0);
  std::vector<ColoredVertex> vertices;
  for (int32_t k = 0; k < clusters; ++k) {
    // Clusters are 977 keys apart, and the nine spots of one cluster reach at most key 256, so
    // neighbouring clusters don't share hashes.
    const uint32_t v = seed + 977u * static_cast<uint32_t>(k);
    const float angle = kFullTurn * Rnd(v);
    // The square root spreads the clusters evenly over the area; without it they would crowd the
    // middle.
    const float reach = std::sqrt(Rnd(v + 1)) * 0.75f;
    const float cx = reach * std::cos(angle);
    const float cy = reach * std::sin(angle);
    for (uint32_t i = 0; i < 9; ++i) {
      const uint32_t a = v + 31 * i;
      const float x = cx + 2.2f * size * (Rnd(a + 5) - 0.5f);
      const float y = -cy + 2.2f * size * (Rnd(a + 6) - 0.5f);
      const float d2 = x * x + y * y;
      // Spots centred too near the edge are dropped, as their soft rims would spill far outside
      // the disc.
      if (d2 > 0.9f) continue;
      // Shrinks spots towards the edge as on a sphere: at d2 = 0.64 the factor is 0.6.
      const float g = std::sqrt(std::max(1 - d2, 0.1f));
      const float b = (0.8f * Rnd(a + 7) + 0.45f) * radius * size * g;
      const float psi = 0.5f * (Rnd(a + 8) - 0.5f);
      const Vec2 p{c.x + radius * x, c.y + radius * y};
      const float cp = std::cos(psi);
      const float sp = std::sin(psi);
      const auto rimPoint = [&](int j) {
        // The remainder makes point 16 equal point 0 exactly, which closes the spot without a
        // seam.
        const float t = kFullTurn * static_cast<float>(j % 16) / 16;
        const float along = stretch * b * std::cos(t);
        const float across = b * std::sin(t);
        return Vec2{p.x + cp * along - sp * across, p.y + cp * across + sp * along};
      };
      for (int j = 0; j < 16; ++j) {
        vertices.insert(vertices.end(), {{p, colour}, {rimPoint(j), rim}, {rimPoint(j + 1), rim}});
      }
    }
  }
  if (!vertices.empty()) painter.canvas.Triangles(std::move(vertices));
}

// Triangles from the point to each edge of the closed outline.
std::vector<ColoredVertex> Fan(Vec2 from, Color fromColour, const std::vector<Vec2>& outline, Color edgeColour) {
  std::vector<ColoredVertex> vertices;
  vertices.reserve(outline.size() * 3);
  for (size_t i = 0; i < outline.size(); ++i) {
    // The index wraps so that the last edge returns to the first point; an empty outline gives no
    // triangles.
    vertices.insert(vertices.end(),
                    {{from, fromColour}, {outline[i], edgeColour}, {outline[(i + 1) % outline.size()], edgeColour}});
  }
  return vertices;
}

}  // namespace

const PlanetStyle& PlanetStyleOf(int32_t index) {
  // The range is checked before the cast, so a negative index falls back to entry 0 instead of
  // turning into a huge one.
  return index >= 1 && index <= 26 ? kStyles[static_cast<size_t>(index)] : kStyles[0];
}

// Points run counter-clockwise on screen from the right, because y is subtracted. A count of zero
// or less gives an empty outline, and the max keeps a negative count from becoming an enormous
// reservation.
std::vector<Vec2> EllipseOutline(Vec2 centre, float rx, float ry, float rotation, int32_t count) {
  std::vector<Vec2> points;
  points.reserve(static_cast<size_t>(std::max(count, 0)));
  const float cr = std::cos(rotation);
  const float sr = std::sin(rotation);
  for (int32_t i = 0; i < count; ++i) {
    const float a = kFullTurn * static_cast<float>(i) / static_cast<float>(count);
    const float x = rx * std::cos(a);
    const float y = ry * std::sin(a);
    points.push_back({centre.x + x * cr - y * sr, centre.y - (x * sr + y * cr)});
  }
  return points;
}

std::vector<Vec2> IrregularOutline(Vec2 centre, float radius, uint32_t seed) {
  std::vector<Vec2> points;
  points.reserve(18);
  for (uint32_t i = 0; i < 18; ++i) {
    const float a = kFullTurn * static_cast<float>(i) / 18;
    const float k = 0.28f * Rnd(seed + i) + 0.72f;
    points.push_back({centre.x + 1.15f * k * radius * std::cos(a), centre.y - 0.85f * k * radius * std::sin(a)});
  }
  return points;
}

void DrawPlanet(PlanePainter& painter) {
  const ScreenFrame& snapshot = *painter.frame.snapshot;
  const ViewProjection& view = painter.view;
  const float radius = snapshot.planetRadius * view.zoom;
  // Written as a negated comparison so that a NaN radius is rejected as well as zero or less;
  // planets under 2 pixels are skipped.
  if (!(snapshot.planetRadius > 0) || radius < 2) return;
  const Vec2 c = view.WorldToScreen(ToVec(snapshot.planetCentre));
  const Rect& port = view.viewport;
  const float box = 2.2f * radius;
  if (c.x + box < port.x || c.x - box > port.x + port.w || c.y + box < port.y || c.y - box > port.y + port.h) return;
  const int32_t index = painter.frame.planeStyle;
  const PlanetStyle& style = PlanetStyleOf(index);
  // Uses the raw index, not the style, so indexes 1 and 4 share colours but get different spots.
  // Unsigned arithmetic lets the product wrap.
  const uint32_t seed = (static_cast<uint32_t>(index) + 1u) * 0x9E3779B9u;
  const float s = painter.s;
  Canvas& canvas = painter.canvas;

  if (style.rings == 1) DrawPlanetRings(painter, c, radius, style, false);
  const std::vector<Vec2> outline =
      style.irregular == 1
          ? IrregularOutline(c, radius, seed)
          : EllipseOutline(c, radius, radius, 0, std::clamp(static_cast<int32_t>(std::floor(radius / 5)), 48, 720));
  const Color body = FromRgb(style.body);
  canvas.Triangles(Fan(c, body, outline, body));
  if (style.bands == 1) DrawCloudBands(painter, c, radius, style, seed);
  const bool irregular = style.irregular == 1;
  // The offset starts past the keys seed to seed + 10 used by the cloud bands. There is at least
  // one cluster even when spots is 0; a value of 7 gives 4.
  DrawSurfaceSpots(painter, c, irregular ? 0.8f * radius : radius, seed + 11, style.spots / 2 + 1,
                   FromRgb(style.detail, 190), irregular ? 0.1f : 0.12f, 1.3f);
  if (style.pale > 0) {
    DrawSurfaceSpots(painter, c, radius, seed + 23, style.pale / 2 + 1, Rgba(240, 244, 255, 110), 0.08f, 2.6f);
  }
  // Lit from the upper left, darkening towards the rim.
  canvas.Triangles(Fan({c.x - 0.38f * radius, c.y - 0.38f * radius}, Color(0u), outline, Rgba(2, 4, 10, 235)));
  if (style.halo != 0) {
    // A thin strong rim with a wide faint glow outside it, both sized in screen pixels and so
    // independent of the zoom.
    canvas.FillRing(c, radius, radius + 2.5f * s, FromRgb(style.halo, 110), true);
    canvas.FillRing(c, radius + 2.5f * s, radius + 14 * s, FromRgb(style.halo, 24), true);
  }
  if (style.rings == 1) DrawPlanetRings(painter, c, radius, style, true);
  if (!painter.detailed) {
    // The wash covers the body and whatever part of the near rings crosses it, leaving the planet
    // subdued behind the simpler symbols.
    canvas.FillPolygon(outline, Rgba(2, 6, 16, 115));
    canvas.Polyline(outline, Rgba(90, 140, 190, 140), {s}, true);
  }
}

}  // namespace qor::battle_ui
