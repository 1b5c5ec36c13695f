/*
 * Maps points between the world plane and the screen, and draws world-space circles, arcs and
 * sectors through that map. WorldToScreen and ScreenToWorld undo each other for the same camera
 * fields; zooming at a point, panning and the visible bounds are built on the latter. Zoom changes
 * made by the methods here go through ClampZoom, whose limits follow pixelScale. The canvas shapes
 * stay true arcs in the flat view, while the angled view squashes circles to ellipses, so there
 * they are built from projected points.
 */
#include "battle_ui/view_projection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qor::battle_ui {

float ViewProjection::Angle() const { return static_cast<float>(rotationStep) * 6.2831855f * 0.125f; }

namespace {

struct Turn {
  float c;
  float s;
};

// Cosine and sine of the eight rotations, computed once: projecting is the plane's hottest call.
Turn TurnOf(int32_t step) {
  static const std::array<Turn, 8> kTurns = [] {
    std::array<Turn, 8> turns{};
    for (int32_t i = 0; i < 8; ++i) {
      const float phi = static_cast<float>(i) * 6.2831855f * 0.125f;
      turns[static_cast<size_t>(i)] = {std::cos(phi), std::sin(phi)};
    }
    return turns;
  }();
  if (step >= 0 && step < 8) return kTurns[static_cast<size_t>(step)];
  const float phi = static_cast<float>(step) * 6.2831855f * 0.125f;
  return {std::cos(phi), std::sin(phi)};
}

}  // namespace

float ViewProjection::ClampZoom(float z) const {
  return std::clamp(z, kMinZoomFactor * pixelScale, kMaxZoomFactor * pixelScale);
}

// Turns the offset from the centre by minus the view angle, then scales it, flipping y because
// screen y grows downwards. With the centre at (0, 0), zoom 0.03, step 2 and the default viewport,
// world (1000, 0) turns to (0, -1000) and lands at (640, 390); in the angled view those 30 pixels
// shrink to about 23.
Vec2 ViewProjection::WorldToScreen(Vec2 p) const {
  const Turn turn = TurnOf(rotationStep);
  const float c = turn.c;
  const float s = turn.s;
  const float dx = p.x - centre.x;
  const float dy = p.y - centre.y;
  const float rx = c * dx + s * dy;
  const float ry = -s * dx + c * dy;
  const Vec2 vc = ViewportCentre();
  return {vc.x + zoom * rx, vc.y - zoom * TiltFactor() * ry};
}

Vec2 ViewProjection::WorldToScreenAt(Vec2 p, float height) const {
  Vec2 s = WorldToScreen(p);
  if (angledView) s.y -= height * zoom * kHeightFactor;
  return s;
}

// Undoes WorldToScreen in reverse order: the shift, the scale with tilt and flip, then the turn.
// The answer is the point on the plane itself, at height 0, and zoom must not be 0.
Vec2 ViewProjection::ScreenToWorld(Vec2 s) const {
  const float phi = Angle();
  const float c = std::cos(phi);
  const float sn = std::sin(phi);
  const Vec2 vc = ViewportCentre();
  const float u = (s.x - vc.x) / zoom;
  const float v = -(s.y - vc.y) / (zoom * TiltFactor());
  return {centre.x + (c * u - sn * v), centre.y + (sn * u + c * v)};
}

float ViewProjection::WorldAngleToScreen(float angle) const { return angle - Angle(); }

// Tilting shrinks only the vertical part of a direction, so the angle is rebuilt from both parts:
// 45 degrees in an unrotated angled view comes out as about 37.5.
float ViewProjection::ScreenAngleOf(float angle) const {
  const float a = angle - Angle();
  return std::atan2(std::sin(a) * TiltFactor(), std::cos(a));
}

void ViewProjection::SetPixelScale(float scale) {
  const float old = pixelScale;
  // Set before the clamp, which reads it. Going from scale 1 to 2 turns a zoom of 0.03 into 0.06,
  // within the new limits 0.008..1.2. The old scale is a divisor and must not be 0.
  pixelScale = scale;
  zoom = ClampZoom(zoom * scale / old);
}

void ViewProjection::SetZoom(float z) { zoom = ClampZoom(z); }

// Zooms about the centre first, then moves the centre by how far the world point under s drifted.
// Measuring after the clamp matters: at a zoom limit nothing drifts and the centre stays put.
void ViewProjection::ZoomAt(Vec2 s, float factor) {
  const Vec2 before = ScreenToWorld(s);
  zoom = ClampZoom(zoom * factor);
  const Vec2 after = ScreenToWorld(s);
  centre.x += before.x - after.x;
  centre.y += before.y - after.y;
}

void ViewProjection::PanToScreenOffset(Vec2 d) {
  const Vec2 vc = ViewportCentre();
  centre = ScreenToWorld({vc.x - d.x, vc.y - d.y});
}

void ViewProjection::FitWorldRect(Vec2 min, Vec2 max, float margin) {
  centre = {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
  const float phi = Angle();
  const float c = std::cos(phi);
  const float s = std::sin(phi);
  // The half extents start at 1, so a rectangle shrunk to a point does not divide by zero;
  // ClampZoom cuts the large zoom that follows.
  float ex = 1;
  float ey = 1;
  const Vec2 corners[] = {{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}};
  for (const Vec2& corner : corners) {
    const float dx = corner.x - centre.x;
    const float dy = corner.y - centre.y;
    ex = std::max(ex, std::fabs(c * dx + s * dy));
    ey = std::max(ey, std::fabs(-s * dx + c * dy) * TiltFactor());
  }
  // The margin comes off both sides: 0.1 leaves 0.8, so a half width of 10000 in a 1280-pixel
  // viewport asks for 512 / 10000 = 0.0512. The axis needing the smaller zoom decides.
  const float fill = 1 - 2 * margin;
  zoom = ClampZoom(std::min(fill * viewport.w * 0.5f / ex, fill * viewport.h * 0.5f / ey));
}

void ViewProjection::FitWorldRectInArea(Vec2 min, Vec2 max, const Rect& area, float margin) {
  const Rect kept = viewport;
  viewport = area;
  FitWorldRect(min, max, margin);
  // Must be restored before panning: the fit used the area's size, but the shift is measured from
  // the middle of the real viewport, where the rectangle's midpoint now appears.
  viewport = kept;
  const Vec2 vc = ViewportCentre();
  PanToScreenOffset({area.x + area.w * 0.5f - vc.x, area.y + area.h * 0.5f - vc.y});
}

std::pair<Vec2, Vec2> ViewProjection::VisibleWorldBounds() const {
  const Vec2 corners[] = {{viewport.x, viewport.y},
                          {viewport.x + viewport.w, viewport.y},
                          {viewport.x + viewport.w, viewport.y + viewport.h},
                          {viewport.x, viewport.y + viewport.h}};
  Vec2 low = ScreenToWorld(corners[0]);
  Vec2 high = low;
  for (const Vec2& corner : corners) {
    const Vec2 w = ScreenToWorld(corner);
    low = {std::min(low.x, w.x), std::min(low.y, w.y)};
    high = {std::max(high.x, w.x), std::max(high.y, w.y)};
  }
  return {low, high};
}

// ---- world shapes of the canvas ----

namespace {

struct Tessellation {
  int32_t segments = 0;
  bool fullTurn = false;
  float sweep = 0;
};

// Segments of an angled-view ellipse: five pixels of rim each, 12 to 720.
Tessellation Tessellate(const ViewProjection& view, float radius, float sweep) {
  Tessellation t;
  t.fullTurn = std::fabs(sweep) >= kFullTurnThreshold;
  t.sweep = t.fullTurn ? kFullTurn : sweep;
  // Rim length in pixels over five: radius 10000 at zoom 0.03 with t.sweep at 1.5 is 450 pixels,
  // so 90 segments. A non-finite length becomes 720 before the integer cast.
  const float n = std::ceil(view.zoom * radius * std::fabs(t.sweep) / 5.0f);
  t.segments = static_cast<int32_t>(std::clamp(std::isfinite(n) ? n : 720.0f, 12.0f, 720.0f));
  return t;
}

// The projected rim: n + 1 points, n for a full turn.
std::vector<Vec2> Rim(const ViewProjection& view, Vec2 centre, float radius, float start, const Tessellation& t) {
  const int32_t count = t.fullTurn ? t.segments : t.segments + 1;
  std::vector<Vec2> points;
  points.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const float a = start + static_cast<float>(i) * t.sweep / static_cast<float>(t.segments);
    points.push_back(view.WorldToScreen({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)}));
  }
  return points;
}

void RecordRingSector(Canvas& canvas, const ViewProjection& view, Vec2 centre, float inner, float outer, float start,
                      float sweep, Color innerColour, Color outerColour, bool shaded, bool additive) {
  if (!view.angledView) {
    const Vec2 c = view.WorldToScreen(centre);
    const float in = std::max(0.0f, inner) * view.zoom;
    const float screenStart = view.WorldAngleToScreen(start);
    if (shaded) {
      canvas.FillRingSectorGradient(c, in, outer * view.zoom, screenStart, sweep, innerColour, outerColour, additive);
    } else {
      canvas.FillRingSector(c, in, outer * view.zoom, screenStart, sweep, innerColour, additive);
    }
    return;
  }
  const Tessellation t = Tessellate(view, outer, sweep);
  std::vector<Vec2> rim = Rim(view, centre, outer, start, t);
  if (inner <= 0 && !shaded) {
    if (t.fullTurn) {
      canvas.FillPolygon(std::move(rim), innerColour, additive);
      return;
    }
    // Up to half a turn the rim and its centre form a convex outline; a wider sector has a notch
    // at the centre and goes on to the triangles below.
    if (std::fabs(t.sweep) <= 3.1415927f) {
      rim.insert(rim.begin(), view.WorldToScreen(centre));
      canvas.FillPolygon(std::move(rim), innerColour, additive);
      return;
    }
  }
  // A ring, or a wide sector as a ring whose inner points all lie at the centre.
  const std::vector<Vec2> hub = Rim(view, centre, std::max(0.0f, inner), start, t);
  const size_t n = static_cast<size_t>(t.segments);
  const size_t count = rim.size();
  std::vector<ColoredVertex> vertices;
  vertices.reserve(n * 6);
  for (size_t i = 0; i < n; ++i) {
    // Wraps only on a full turn: 12 segments have 12 rim points, so segment 11 joins back to point
    // 0. An open sector has 13 points, and j reaches 12 at most.
    const size_t j = (i + 1) % count;
    vertices.push_back({hub[i], innerColour});
    vertices.push_back({rim[i], outerColour});
    vertices.push_back({rim[j], outerColour});
    vertices.push_back({hub[i], innerColour});
    vertices.push_back({rim[j], outerColour});
    vertices.push_back({hub[j], innerColour});
  }
  canvas.Triangles(std::move(vertices), additive);
}

}  // namespace

void Canvas::WorldArc(const ViewProjection& view, Vec2 centre, float radius, float start, float sweep, Color colour,
                      const StrokeStyle& stroke, bool additive) {
  // The negated test also rejects a NaN radius.
  if (!(radius > 0)) return;
  if (!view.angledView) {
    StrokeArc(view.WorldToScreen(centre), radius * view.zoom, view.WorldAngleToScreen(start), sweep, colour, stroke,
              additive);
    return;
  }
  const Tessellation t = Tessellate(view, radius, sweep);
  Polyline(Rim(view, centre, radius, start, t), colour, stroke, t.fullTurn, additive);
}

void Canvas::WorldCircle(const ViewProjection& view, Vec2 centre, float radius, Color colour, const StrokeStyle& stroke,
                         bool additive) {
  WorldArc(view, centre, radius, 0, kFullTurn, colour, stroke, additive);
}

void Canvas::WorldRingSector(const ViewProjection& view, Vec2 centre, float inner, float outer, float start,
                             float sweep, Color colour, bool additive) {
  if (!(outer > 0) || colour.a == 0) return;
  RecordRingSector(*this, view, centre, inner, outer, start, sweep, colour, colour, false, additive);
}

void Canvas::WorldRingSectorGradient(const ViewProjection& view, Vec2 centre, float inner, float outer, float start,
                                     float sweep, Color innerColour, Color outerColour, bool additive) {
  // One visible colour is enough to draw, since the other edge then fades out to nothing.
  if (!(outer > 0) || (innerColour.a == 0 && outerColour.a == 0)) return;
  RecordRingSector(*this, view, centre, inner, outer, start, sweep, innerColour, outerColour, true, additive);
}

void Canvas::WorldDisc(const ViewProjection& view, Vec2 centre, float radius, Color colour, bool additive) {
  WorldRingSector(view, centre, 0, radius, 0, kFullTurn, colour, additive);
}

}  // namespace qor::battle_ui
