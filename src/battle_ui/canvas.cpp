/*
 * Records drawing operations as commands in the order they are called. Convenience shapes reduce
 * to more general ones: circles and rings become ring sectors, triangles become polygons, streaks
 * and two-coloured rectangles become coloured triangles. Clipping is kept both as a stack of
 * rectangles already cut to one another and as commands in the list, so whoever reads the list
 * needs just the latest clip command. Each PushClip needs its PopClip, or what is drawn afterwards
 * stays clipped.
 */
#include "battle_ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qor::battle_ui {

// Both comparisons are strict, so rectangles that merely touch share nothing: spans 0 to 10 and 10
// to 20 test 10 > 10. One without width or height overlaps nothing either.
bool Overlaps(const Rect& a, const Rect& b) {
  return std::min(a.x + a.w, b.x + b.w) > std::max(a.x, b.x) && std::min(a.y + a.h, b.y + b.h) > std::max(a.y, b.y);
}

float Nearest(float v) { return std::round(v); }

// The stack goes too, since a leftover clip would cut the next frame's first PushClip.
void Canvas::Clear() {
  commands_.clear();
  clipStack_.clear();
}

// Fills and outlines share RectCmd, and the thickness of 0 selects the fill; StrokeRect with 0 or
// less therefore fills as well.
void Canvas::FillRect(const Rect& rect, Color colour, bool additive) {
  commands_.emplace_back(RectCmd{rect, colour, 0, additive});
}

void Canvas::StrokeRect(const Rect& rect, Color colour, float thickness) {
  commands_.emplace_back(RectCmd{rect, colour, thickness, false});
}

void Canvas::Line(Vec2 from, Vec2 to, Color colour, const StrokeStyle& stroke, bool additive) {
  commands_.emplace_back(PolylineCmd{{from, to}, colour, stroke, false, additive});
}

void Canvas::Polyline(std::vector<Vec2> points, Color colour, const StrokeStyle& stroke, bool closed, bool additive) {
  commands_.emplace_back(PolylineCmd{std::move(points), colour, stroke, closed, additive});
}

void Canvas::StrokeCircle(Vec2 centre, float radius, Color colour, const StrokeStyle& stroke, bool additive) {
  StrokeArc(centre, radius, 0, kFullTurn, colour, stroke, additive);
}

void Canvas::StrokeArc(Vec2 centre, float radius, float start, float sweep, Color colour, const StrokeStyle& stroke,
                       bool additive) {
  commands_.emplace_back(ArcCmd{centre, radius, start, sweep, colour, stroke, additive});
}

void Canvas::FillCircle(Vec2 centre, float radius, Color colour, bool additive) {
  FillRingSector(centre, 0, radius, 0, kFullTurn, colour, additive);
}

void Canvas::FillRing(Vec2 centre, float inner, float outer, Color colour, bool additive) {
  FillRingSector(centre, inner, outer, 0, kFullTurn, colour, additive);
}

void Canvas::FillRingSector(Vec2 centre, float inner, float outer, float start, float sweep, Color colour,
                            bool additive) {
  commands_.emplace_back(DiscCmd{centre, inner, outer, start, sweep, colour, additive, std::nullopt});
}

void Canvas::FillRingSectorGradient(Vec2 centre, float inner, float outer, float start, float sweep, Color innerColour,
                                    Color outerColour, bool additive) {
  commands_.emplace_back(DiscCmd{centre, inner, outer, start, sweep, innerColour, additive, outerColour});
}

void Canvas::Glow(Vec2 centre, float radius, Color colour, bool additive) {
  // The negated comparison drops a NaN radius too.
  if (!(radius > 0) || colour.a == 0) return;
  Color rim = colour;
  // Only alpha falls to 0; red, green and blue stay, so the shading changes transparency and not
  // hue.
  rim.a = 0;
  FillRingSectorGradient(centre, 0, radius, 0, kFullTurn, colour, rim, additive);
}

void Canvas::FillTriangle(Vec2 a, Vec2 b, Vec2 c, Color colour, bool additive) {
  FillPolygon({a, b, c}, colour, additive);
}

void Canvas::FillPolygon(std::vector<Vec2> points, Color colour, bool additive) {
  commands_.emplace_back(PolygonCmd{std::move(points), colour, additive, {}});
}

void Canvas::FillPolygonShaded(std::vector<Vec2> points, std::vector<Color> vertexColours, bool additive) {
  // Copied out before the vector is moved into the command.
  const Color first = vertexColours.empty() ? Color(0xFFFFFFFFu) : vertexColours.front();
  commands_.emplace_back(PolygonCmd{std::move(points), first, additive, std::move(vertexColours)});
}

void Canvas::FillRectGradient(const Rect& rect, Color top, Color bottom, bool additive) {
  if (!(rect.w > 0) || !(rect.h > 0)) return;
  if (top == bottom) {
    FillRect(rect, top, additive);
    return;
  }
  const float x0 = Nearest(rect.x);
  const float y0 = Nearest(rect.y);
  // Rounds the far edge itself, not the width, so rectangles that meet at 10.4 both take 10 as
  // their edge and leave no gap. The equal-colour path above passes its rectangle on unrounded.
  const float x1 = Nearest(rect.x + rect.w);
  const float y1 = Nearest(rect.y + rect.h);
  Triangles(
      {{{x0, y0}, top}, {{x1, y0}, top}, {{x1, y1}, bottom}, {{x0, y0}, top}, {{x1, y1}, bottom}, {{x0, y1}, bottom}},
      additive);
}

void Canvas::Streak(Vec2 tail, Vec2 head, float width, Color colour) {
  const float dx = head.x - tail.x;
  const float dy = head.y - tail.y;
  const float length = std::hypot(dx, dy);
  // Also keeps the divisions below away from a zero length.
  if (length < 0.5f) return;
  const Vec2 d{dx / length, dy / length};
  // The normal, scaled to half the width. A streak from (0, 0) to (100, 0) with width 10 gets head
  // corners (100, 5) and (100, -5) and its tip at (106, 0); a colour alpha of 255 gives the tip
  // 85.
  const Vec2 n{-d.y * width / 2, d.x * width / 2};
  Color clear = colour;
  clear.a = 0;
  Color point = colour;
  point.a = static_cast<uint8_t>(colour.a / 3);
  const Vec2 left{head.x + n.x, head.y + n.y};
  const Vec2 right{head.x - n.x, head.y - n.y};
  const Vec2 tip{head.x + d.x * 0.6f * width, head.y + d.y * 0.6f * width};
  Triangles({{tail, clear}, {left, colour}, {right, colour}, {left, colour}, {tip, point}, {right, colour}}, true);
}

void Canvas::Triangles(std::vector<ColoredVertex> vertices, bool additive) {
  commands_.emplace_back(TrianglesCmd{std::move(vertices), additive});
}

void Canvas::Text(std::string text, Vec2 pos, float size, Color colour, uint8_t hAlign, uint8_t vAlign, bool bold,
                  float maxWidth) {
  commands_.emplace_back(TextCmd{std::move(text), pos, size, colour, hAlign, vAlign, bold, maxWidth, false});
}

void Canvas::AddText(TextCmd text) { commands_.emplace_back(std::move(text)); }

void Canvas::PushClip(const Rect& rect) {
  Rect clip = rect;
  if (!clipStack_.empty()) {
    const Rect& top = clipStack_.back();
    // Intersects with the top alone, which is enough because it was already cut to those beneath
    // it. Pushing {80, 50, 40, 20} inside {0, 0, 100, 100} gives {80, 50, 20, 20}.
    const float left = std::max(rect.x, top.x);
    const float upper = std::max(rect.y, top.y);
    const float right = std::min(rect.x + rect.w, top.x + top.w);
    const float lower = std::min(rect.y + rect.h, top.y + top.h);
    clip = {left, upper, std::max(0.0f, right - left), std::max(0.0f, lower - upper)};
  }
  clipStack_.push_back(clip);
  commands_.emplace_back(ClipCmd{clip, true});
}

// On an empty stack nothing is popped, but the command that turns clipping off is still recorded.
void Canvas::PopClip() {
  if (!clipStack_.empty()) clipStack_.pop_back();
  if (clipStack_.empty()) {
    commands_.emplace_back(ClipCmd{{}, false});
  } else {
    commands_.emplace_back(ClipCmd{clipStack_.back(), true});
  }
}

}  // namespace qor::battle_ui
