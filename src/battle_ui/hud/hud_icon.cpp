/*
 * Turns a pictogram kind into a handful of canvas calls. DrawHudIcon builds a short-lived
 * IconPainter for the box, and the case for the kind hands it points, radii and lengths in unit
 * coordinates. The painter maps each of them into the box and passes the shape to the Canvas with
 * its one colour and, for strokes, its one pen. The painter's fields are set once in the
 * constructor, so the order of calls within an icon decides only the order in which its shapes are
 * recorded.
 */
#include "battle_ui/hud/hud_icon.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace qor::battle_ui {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Kinds 8 and 32 share this drawing: an arrow leaving from behind two bars.
void DrawWithdrawArrow(IconPainter& p) {
  // The shaft runs on to 0.6 although the head's base lies at 0.9 - 0.42 = 0.48. The overlap
  // leaves no gap between the stroke and the filled triangle.
  p.Line({-0.15f, 0}, {0.6f, 0});
  p.Arrowhead({0.9f, 0}, {1, 0}, 0.42f);
  p.Line({-0.9f, -0.45f}, {-0.25f, -0.45f});
  p.Line({-0.9f, 0.45f}, {-0.25f, 0.45f});
  p.Line({-0.7f, 0}, {-0.4f, 0});
}

}  // namespace

// Half the shorter side serves both axes, so a drawing is centred and never stretched. A 30 by 20
// box at (10, 10) gives centre (25, 20) and radius 10; unit point (0.6, -0.5) then lands on (31,
// 15), and the box's spare width stays empty at both sides.
IconPainter::IconPainter(Canvas& canvas, const Rect& box, Color colour, float scale)
    : canvas_(canvas),
      cx_(box.x + box.w / 2),
      cy_(box.y + box.h / 2),
      r_(std::min(box.w, box.h) / 2),
      colour_(colour),
      pen_{1.4f * scale, 0, 0, 0, 0} {}

// Points are mapped into a fresh vector, which is then moved into the canvas call; the caller's
// list is left as it was. Closing the outline is left to the canvas, so callers don't repeat the
// first point.
void IconPainter::Polyline(std::initializer_list<Vec2> points, bool closed) {
  std::vector<Vec2> mapped;
  mapped.reserve(points.size());
  for (const Vec2 point : points) mapped.push_back(Map(point));
  canvas_.Polyline(std::move(mapped), colour_, pen_, closed, false);
}

void IconPainter::Polygon(std::initializer_list<Vec2> points) {
  std::vector<Vec2> mapped;
  mapped.reserve(points.size());
  for (const Vec2 point : points) mapped.push_back(Map(point));
  canvas_.FillPolygon(std::move(mapped), colour_, false);
}

void IconPainter::Line(Vec2 from, Vec2 to) { canvas_.Line(Map(from), Map(to), colour_, pen_, false); }

// The centre goes through Map, but the radius is a length and is only multiplied by r_, without
// the box's offset.
void IconPainter::Disc(Vec2 centre, float radius) { canvas_.FillCircle(Map(centre), r_ * radius, colour_, false); }

void IconPainter::Ring(Vec2 centre, float radius) {
  canvas_.StrokeCircle(Map(centre), r_ * radius, colour_, pen_, false);
}

// The angles need no conversion: Map scales both axes equally and neither turns nor flips them.
void IconPainter::Arc(Vec2 centre, float radius, float start, float sweep) {
  canvas_.StrokeArc(Map(centre), r_ * radius, start, sweep, colour_, pen_, false);
}

// The direction must not be the zero vector, because its length is a divisor. For tip (0.9, 0),
// direction (1, 0) and length 0.42 the base centre is (0.48, 0) and half the base is 0.252, so the
// other corners are (0.48, 0.252) and (0.48, -0.252).
void IconPainter::Arrowhead(Vec2 tip, Vec2 direction, float length) {
  const float n = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  const Vec2 d{direction.x / n, direction.y / n};
  // The direction turned by a quarter, along which the two base corners are set off to either
  // side.
  const Vec2 normal{-d.y, d.x};
  const Vec2 base{tip.x - length * d.x, tip.y - length * d.y};
  const float half = 0.6f * length;
  Polygon({tip, {base.x + half * normal.x, base.y + half * normal.y}, {base.x - half * normal.x, base.y - half * normal.y}});
}

void DrawHudIcon(Canvas& canvas, HudIcon kind, const Rect& box, Color colour, float scale) {
  // kHudIconCount has to grow with the enum: a kind added at the end would otherwise return here
  // and never reach its case.
  if (static_cast<uint8_t>(kind) >= kHudIconCount) return;
  IconPainter p(canvas, box, colour, scale);
  switch (kind) {
    case HudIcon::Role:
      p.Polyline({{-0.7f, 0.05f}, {0, -0.6f}, {0.7f, 0.05f}}, false);
      p.Polyline({{-0.7f, 0.65f}, {0, 0}, {0.7f, 0.65f}}, false);
      break;
    case HudIcon::Range:
      p.Disc({-0.7f, 0.7f}, 0.17f);
      // Both arcs share the disc's centre in the lower left and sweep a quarter turn, from level
      // right to straight up. The larger one reaches u = -0.7 + 1.35 = 0.65 and v = 0.7 - 1.35 =
      // -0.65, so it stays inside the square.
      p.Arc({-0.7f, 0.7f}, 0.75f, 0, kPi / 2);
      p.Arc({-0.7f, 0.7f}, 1.35f, 0, kPi / 2);
      break;
    case HudIcon::Approach:
      p.Polyline({{-0.6f, 0.85f}, {-0.6f, -0.1f}, {-0.4f, -0.55f}, {0, -0.72f}, {0.4f, -0.55f}, {0.6f, -0.15f},
                  {0.6f, 0.2f}},
                 false);
      p.Arrowhead({0.6f, 0.65f}, {0, 1}, 0.38f);
      break;
    case HudIcon::Facing:
      p.Polyline({{0.85f, 0}, {-0.65f, -0.55f}, {-0.4f, 0}, {-0.65f, 0.55f}}, true);
      break;
    case HudIcon::Targets:
      for (const float v : {-0.55f, 0.0f, 0.55f}) {
        p.Disc({-0.7f, v}, 0.13f);
        // The lines get shorter from top to bottom: they end at 0.85 for v = -0.55, at 0.55 for v
        // = 0 and at 0.25 for v = 0.55.
        p.Line({-0.4f, v}, {v < 0 ? 0.85f : (v > 0 ? 0.25f : 0.55f), v});
      }
      break;
    case HudIcon::Fire:
      p.Line({-0.9f, 0}, {-0.15f, 0});
      p.Line({-0.15f, 0}, {0.6f, -0.6f});
      p.Line({-0.15f, 0}, {0.65f, 0});
      p.Line({-0.15f, 0}, {0.6f, 0.6f});
      p.Disc({0.7f, -0.68f}, 0.15f);
      p.Disc({0.8f, 0}, 0.15f);
      p.Disc({0.7f, 0.68f}, 0.15f);
      break;
    case HudIcon::Aim:
      p.Polyline({{-0.45f, -0.45f}, {0.45f, -0.45f}, {0.45f, 0.45f}, {-0.45f, 0.45f}}, true);
      p.Disc({0, 0}, 0.16f);
      // Each pass draws one tick on each side of the square, so the two offsets give eight. The
      // ticks start on the outline at 0.45 and stand out by 0.4.
      for (const float a : {-0.2f, 0.2f}) {
        p.Line({a, -0.45f}, {a, -0.85f});
        p.Line({a, 0.45f}, {a, 0.85f});
        p.Line({-0.45f, a}, {-0.85f, a});
        p.Line({0.45f, a}, {0.85f, a});
      }
      break;
    case HudIcon::Power:
      // The second triangle is the first with all its coordinates negated. They overlap between v
      // = -0.15 and 0.15, which joins them into one bolt; a change to one needs the mirrored
      // change in the other.
      p.Polygon({{0.25f, -0.95f}, {-0.55f, 0.15f}, {0.05f, 0.15f}});
      p.Polygon({{-0.05f, -0.15f}, {0.55f, -0.15f}, {-0.25f, 0.95f}});
      break;
    case HudIcon::Withdraw:
    case HudIcon::Hyperdrive:
      DrawWithdrawArrow(p);
      break;
    case HudIcon::Formation:
      p.Polygon({{0.8f, 0}, {0.15f, -0.28f}, {0.15f, 0.28f}});
      p.Polygon({{0, -0.55f}, {-0.65f, -0.83f}, {-0.65f, -0.27f}});
      p.Polygon({{0, 0.55f}, {-0.65f, 0.27f}, {-0.65f, 0.83f}});
      break;
    case HudIcon::Mission:
      p.Line({-0.75f, -0.75f}, {0.75f, 0.75f});
      p.Line({-0.75f, 0.75f}, {0.75f, -0.75f});
      p.Disc({0, 0}, 0.28f);
      break;
    case HudIcon::Dogfight:
      // Each arc sweeps 126 degrees and the second starts half a turn after the first, leaving two
      // gaps of 54 degrees for the arrowheads. The second head is the first with tip and direction
      // negated, so the pair has to be edited together.
      p.Arc({0, 0}, 0.65f, 0.15f * kPi, 0.7f * kPi);
      p.Arrowhead({-0.62f, -0.2f}, {-0.35f, 1}, 0.34f);
      p.Arc({0, 0}, 0.65f, 1.15f * kPi, 0.7f * kPi);
      p.Arrowhead({0.62f, 0.2f}, {0.35f, -1}, 0.34f);
      break;
    case HudIcon::Rearm:
      p.Polyline({{-0.75f, -0.2f}, {0.35f, -0.2f}, {0.75f, 0.1f}, {0.35f, 0.4f}, {-0.75f, 0.4f}}, true);
      p.Line({-0.75f, -0.2f}, {-0.95f, -0.45f});
      p.Line({-0.75f, 0.4f}, {-0.95f, 0.65f});
      p.Line({0.45f, -0.95f}, {0.45f, -0.45f});
      p.Line({0.2f, -0.7f}, {0.7f, -0.7f});
      break;
    case HudIcon::Launch:
      p.Line({-0.75f, 0.75f}, {0.75f, 0.75f});
      p.Line({0, 0.5f}, {0, -0.45f});
      p.Arrowhead({0, -0.9f}, {0, -1}, 0.45f);
      break;
    case HudIcon::Attack:
      p.Ring({0, 0}, 0.55f);
      // The four hairs cross the ring at 0.55 and stop at 0.2475, which is 0.45 of the ring's
      // radius. That keeps a clear space around the centre disc of radius 0.14.
      p.Line({0, -0.95f}, {0, -0.2475f});
      p.Line({0, 0.95f}, {0, 0.2475f});
      p.Line({-0.95f, 0}, {-0.2475f, 0});
      p.Line({0.95f, 0}, {0.2475f, 0});
      p.Disc({0, 0}, 0.14f);
      break;
    case HudIcon::Move:
      p.Line({-0.65f, 0.65f}, {0.4f, -0.4f});
      // The diagonal direction has length 1.41, and Arrowhead divides that out. The base centre
      // therefore lies 0.5 / 1.41 = 0.354 back on each axis, at about (0.396, -0.396), where the
      // shaft ends.
      p.Arrowhead({0.75f, -0.75f}, {1, -1}, 0.5f);
      break;
    case HudIcon::Hold:
      p.Polygon({{-0.55f, -0.55f}, {0.55f, -0.55f}, {0.55f, 0.55f}, {-0.55f, 0.55f}});
      break;
    case HudIcon::Escort:
      p.Polyline({{0, -0.85f}, {0.7f, -0.55f}, {0.6f, 0.25f}, {0, 0.85f}, {-0.6f, 0.25f}, {-0.7f, -0.55f}}, true);
      p.Disc({0, -0.05f}, 0.2f);
      break;
    case HudIcon::Tractor:
      p.Disc({-0.7f, 0}, 0.2f);
      p.Line({-0.55f, -0.1f}, {0.8f, -0.65f});
      p.Line({-0.55f, 0.1f}, {0.8f, 0.65f});
      // Starting at -0.14 pi and sweeping twice that much centres the arc on the horizontal axis.
      // Its farthest point is u = -0.7 + 1.6 = 0.9.
      p.Arc({-0.7f, 0}, 1.6f, -0.14f * kPi, 0.28f * kPi);
      p.Line({0.1f, -0.15f}, {0.1f, 0.15f});
      break;
    case HudIcon::HookArrow:
      p.Polyline({{0.6f, 0.75f}, {0.6f, -0.2f}, {0.35f, -0.6f}, {-0.1f, -0.65f}, {-0.4f, -0.4f}, {-0.45f, 0.25f}},
                 false);
      p.Arrowhead({-0.45f, 0.75f}, {0, 1}, 0.45f);
      break;
    case HudIcon::DiagonalArrow:
      p.Line({-0.3f, 0.8f}, {0.9f, 0.8f});
      p.Line({-0.85f, -0.75f}, {0.1f, 0.3f});
      p.Arrowhead({0.4f, 0.6f}, {1, 1}, 0.48f);
      break;
    case HudIcon::Dock:
      p.Polyline({{-0.75f, 0.3f}, {-0.75f, 0.8f}, {0.75f, 0.8f}, {0.75f, 0.3f}}, false);
      p.Line({0, -0.85f}, {0, 0.05f});
      p.Arrowhead({0, 0.5f}, {0, 1}, 0.45f);
      break;
    case HudIcon::WithdrawFleet:
      // The lower arrow, drawn by the last three calls, is this upper one moved by -0.4 in u and
      // 0.9 in v. Moving a point in one means moving its partner too.
      p.Line({-0.15f, -0.45f}, {0.7f, -0.45f});
      p.Arrowhead({1, -0.45f}, {1, 0}, 0.46f);
      p.Line({-0.6f, -0.45f}, {-0.35f, -0.45f});
      p.Line({-0.55f, 0.45f}, {0.3f, 0.45f});
      p.Arrowhead({0.6f, 0.45f}, {1, 0}, 0.46f);
      p.Line({-1, 0.45f}, {-0.75f, 0.45f});
      break;
    case HudIcon::BattleStation:
      p.Ring({0, 0}, 0.8f);
      p.Line({-0.8f, 0.05f}, {0.8f, 0.05f});
      p.Disc({0.3f, -0.35f}, 0.22f);
      break;
    case HudIcon::PlanetDefense:
      p.Line({-0.9f, 0.7f}, {0.9f, 0.7f});
      p.Polygon({{-0.55f, 0.7f}, {-0.5f, 0.38f}, {-0.35f, 0.17f}, {0, 0.07f}, {0.35f, 0.17f}, {0.5f, 0.38f},
                 {0.55f, 0.7f}});
      p.Line({0.05f, 0.2f}, {0.7f, -0.62f});
      p.Disc({0.78f, -0.72f}, 0.13f);
      break;
    case HudIcon::ConcentrateFire:
      p.Ring({0, 0}, 0.28f);
      // The tips stop at 0.42, clear of the ring at 0.28, and point inwards. Each head reaches out
      // to 0.82, so the tails drawn from 0.95 to 0.75 run into it without a gap.
      p.Arrowhead({0, -0.42f}, {0, 1}, 0.4f);
      p.Arrowhead({0, 0.42f}, {0, -1}, 0.4f);
      p.Arrowhead({-0.42f, 0}, {1, 0}, 0.4f);
      p.Arrowhead({0.42f, 0}, {-1, 0}, 0.4f);
      p.Line({0, -0.95f}, {0, -0.75f});
      p.Line({0, 0.95f}, {0, 0.75f});
      p.Line({-0.95f, 0}, {-0.75f, 0});
      p.Line({0.95f, 0}, {0.75f, 0});
      break;
    case HudIcon::HoldTheLine:
      p.Line({-0.6f, 0.95f}, {-0.6f, -0.9f});
      p.Polygon({{-0.6f, -0.85f}, {0.75f, -0.48f}, {-0.6f, -0.1f}});
      p.Line({-0.95f, 0.95f}, {0.4f, 0.95f});
      break;
    case HudIcon::Scramble:
      for (const float x : {-0.6f, 0.0f, 0.6f}) {
        p.Line({x, 0.85f}, {x, -0.3f});
        p.Arrowhead({x, -0.75f}, {0, -1}, 0.4f);
      }
      break;
    case HudIcon::CoordinatedJump:
      p.Polyline({{-0.75f, -0.6f}, {-0.15f, 0}, {-0.75f, 0.6f}}, false);
      p.Polyline({{0, -0.6f}, {0.6f, 0}, {0, 0.6f}}, false);
      break;
    case HudIcon::Engines:
      p.Polyline({{0, -0.45f}, {0.75f, -0.45f}, {0.75f, 0.45f}, {0, 0.45f}}, true);
      p.Polygon({{-0.95f, 0}, {-0.1f, -0.35f}, {-0.1f, 0.35f}});
      break;
    case HudIcon::ShieldGenerator:
      // The half circle's centre has the same v as the line below, so the line closes the dome at
      // its widest. The top is at v = 0.45 - 0.8 = -0.35.
      p.Arc({0, 0.45f}, 0.8f, 0, kPi);
      p.Line({-0.95f, 0.45f}, {0.95f, 0.45f});
      p.Disc({0, 0.2f}, 0.2f);
      break;
    case HudIcon::WeaponGenerator:
      p.Disc({-0.3f, 0.3f}, 0.4f);
      p.Line({-0.1f, 0.05f}, {0.85f, -0.55f});
      p.Line({0.05f, 0.3f}, {0.95f, -0.2f});
      break;
    case HudIcon::ChevronDown:
      p.Polyline({{-0.6f, -0.25f}, {0, 0.35f}, {0.6f, -0.25f}}, false);
      break;
    case HudIcon::ChevronRight:
      p.Polyline({{-0.25f, -0.6f}, {0.35f, 0}, {-0.25f, 0.6f}}, false);
      break;
    case HudIcon::ChevronUp:
      p.Polyline({{-0.6f, 0.3f}, {0, -0.3f}, {0.6f, 0.3f}}, false);
      break;
    case HudIcon::Close:
      p.Line({-0.55f, -0.55f}, {0.55f, 0.55f});
      p.Line({-0.55f, 0.55f}, {0.55f, -0.55f});
      break;
    case HudIcon::Add:
      p.Line({0, -0.65f}, {0, 0.65f});
      p.Line({-0.65f, 0}, {0.65f, 0});
      break;
    case HudIcon::ThreeLines:
      for (const float v : {-0.45f, 0.0f, 0.45f}) p.Line({-0.6f, v}, {0.6f, v});
      break;
    case HudIcon::Options:
      p.Ring({0, 0}, 0.42f);
      // Eight spokes, 45 degrees apart, start at 0.55 and so stand 0.13 clear of the ring. For k =
      // 1 both factors are 0.707, and the spoke runs from (0.389, 0.389) to (0.636, 0.636).
      for (int32_t k = 0; k < 8; ++k) {
        // Measured from +x towards +y, so clockwise on the screen.
        const float theta = static_cast<float>(k) * kPi / 4;
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        p.Line({0.55f * c, 0.55f * s}, {0.9f * c, 0.9f * s});
      }
      break;
    case HudIcon::Observe:
      p.Polyline({{-0.95f, 0}, {-0.5f, -0.45f}, {0, -0.6f}, {0.5f, -0.45f}, {0.95f, 0}, {0.5f, 0.45f}, {0, 0.6f},
                  {-0.5f, 0.45f}},
                 true);
      p.Disc({0, 0}, 0.27f);
      break;
    case HudIcon::ImmediateResult:
      // The second triangle is the first moved right by 0.85, so the first one's tip touches the
      // middle of the second one's base.
      p.Polygon({{-0.85f, -0.6f}, {0, 0}, {-0.85f, 0.6f}});
      p.Polygon({{0, -0.6f}, {0.85f, 0}, {0, 0.6f}});
      break;
    case HudIcon::Diamond:
      p.Polygon({{0, -0.75f}, {0.75f, 0}, {0, 0.75f}, {-0.75f, 0}});
      break;
    case HudIcon::Bookmark:
      p.Polyline({{-0.5f, -0.85f}, {0.5f, -0.85f}, {0.5f, 0.85f}, {0, 0.4f}, {-0.5f, 0.85f}}, true);
      break;
  }
}

}  // namespace qor::battle_ui
