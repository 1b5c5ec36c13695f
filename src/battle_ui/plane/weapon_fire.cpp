/*
 * Draws shots in flight as layered streaks and glows. DrawShots works out the two end points in
 * world space, projects them, and places the head on the screen line between them according to the
 * shot's progress. It then passes origin, head, direction and distance flown to the routine for
 * the weapon kind. These limit their tails to the distance flown, so nothing shows behind the
 * origin.
 */
#include "battle_ui/plane/weapon_fire.h"

#include <algorithm>
#include <cmath>

#include "battle_ui/plane/plane_hash.h"

namespace qor::battle_ui {

namespace {

// The measures of a bolt. Length is in world units and grows with the zoom; the other values are
// screen sizes multiplied by the painter's scale.
struct BoltRecipe {
  float length;
  float maxLength;
  float core;
  float glow;
  float minLength;
};

Vec2 Along(Vec2 p, Vec2 d, float k) { return {p.x + d.x * k, p.y + d.y * k}; }

// Each channel moved by k towards its target, kept within 0..255.
uint8_t Toward(uint8_t c, float target, float k) {
  // From 100 towards 255 with k = 0.45 gives 169.75, cut to 169.
  return static_cast<uint8_t>(std::clamp(std::trunc(c + (target - c) * k), 0.0f, 255.0f));
}

void DrawBolt(PlanePainter& painter, const BoltRecipe& r, Color c, Vec2 origin, Vec2 head, Vec2 dir, float flown,
              float progress) {
  const float s = painter.s;
  // The flash fades over the first tenth of the flight: at progress 0.05 its intensity is 0.5, and
  // from 0.1 on DrawMuzzleGlow draws nothing.
  DrawMuzzleGlow(painter, origin, c, 1 - progress / 0.1f, r.glow * 1.2f * s);
  // For length 170, limits 12 and 44 and scale 1, a zoom of 0.1 gives 17. A bolt that has flown
  // only 5 is 5 long, whatever the minimum says.
  const float q = std::min(std::min(r.maxLength * s, std::max(r.minLength * s, painter.view.zoom * r.length)), flown);
  // Three layers end at the same head, each narrower, brighter and shorter than the one before, so
  // the tail tapers off.
  painter.canvas.Streak(Along(head, dir, -q), head, r.glow * s, WithAlpha(c, 120));
  painter.canvas.Streak(Along(head, dir, -0.85f * q), head, r.core * 1.8f * s, WithAlpha(c, 235));
  painter.canvas.Line(Along(head, dir, -0.6f * q), head, Lighten(c, 0.7), {r.core * s}, true);
  painter.canvas.Glow(head, r.glow * 0.9f * s, WithAlpha(c, 110), true);
}

void DrawIonBall(PlanePainter& painter, float b, Color c, Vec2 origin, Vec2 head, Vec2 dir, float flown,
                 float progress) {
  const float s = painter.s;
  DrawMuzzleGlow(painter, origin, c, 1 - progress / 0.1f, b * 9 * 1.4f * s);
  // The tail follows the zoom between 6 * s and 22 * b * s; only the upper limit grows for heavy
  // shots.
  const float q = std::min(std::clamp(b * 120 * painter.view.zoom, 6 * s, b * 22 * s), flown);
  painter.canvas.Streak(Along(head, dir, -q), head, b * 9 * 0.9f * s, WithAlpha(c, 110));
  painter.canvas.Glow(head, b * 9 * 1.3f * s, WithAlpha(c, 200), true);
  painter.canvas.Glow(head, b * 2.2f * 1.6f * s, Lighten(c, 0.8), true);
}

void DrawTorpedo(PlanePainter& painter, Color c, Vec2 head, Vec2 dir, float flown) {
  const float s = painter.s;
  const float p = std::min(34 * s, flown);
  Color warm = c;
  // Moves the side's colour 45 percent of the way to a warm tone, so the two sides' torpedoes can
  // still be told apart.
  warm.r = Toward(c.r, 255, 0.45f);
  warm.g = Toward(c.g, 176, 0.45f);
  warm.b = Toward(c.b, 112, 0.45f);
  warm.a = Toward(c.a, 255, 0.45f);
  painter.canvas.Streak(Along(head, dir, -p), head, 2 * s, WithAlpha(warm, 90));
  painter.canvas.Glow(head, 9 * s, WithAlpha(warm, 150), true);
  painter.canvas.Glow(head, 3.5f * s, Lighten(warm, 0.75), true);
  // The cross turns by 3 radians per unit of the frame clock; its arms are the same line drawn
  // again a quarter turn on.
  const float theta = 3 * static_cast<float>(painter.frame.clock);
  const Color cross = WithAlpha(Lighten(warm, 0.5), 150);
  for (const float a : {theta, theta + 1.5707964f}) {
    const Vec2 v{std::cos(a), -std::sin(a)};
    painter.canvas.Line(Along(head, v, -8 * s), Along(head, v, 8 * s), cross, {s}, true);
  }
}

}  // namespace

void DrawMuzzleGlow(PlanePainter& painter, Vec2 point, Color colour, float intensity, float radius) {
  // Written as a negation so that a NaN intensity is turned away as well.
  if (!(intensity > 0)) return;
  // At intensity 1 the outer glow has 1.3 times the radius, shrinking towards 0.7 as it fades. The
  // cap keeps alpha in range for intensities above 1.
  painter.canvas.Glow(point, (0.6f * intensity + 0.7f) * radius, WithAlpha(colour, Alpha(std::min(255.0f, 190 * intensity))),
                      true);
  painter.canvas.Glow(point, 0.35f * radius, WithAlpha(Lighten(colour, 0.7), Alpha(std::min(255.0f, 240 * intensity))),
                      true);
}

void DrawShots(PlanePainter& painter) {
  const ScreenFrame& snapshot = *painter.frame.snapshot;
  const ViewProjection& view = painter.view;
  const Theme& theme = painter.GetTheme();
  for (const ShotView& shot : snapshot.shots) {
    if (shot.weaponKind > 3) continue;
    const UnitFacts* shooter = painter.FindUnit(shot.shooter);
    const UnitFacts* target = painter.FindUnit(shot.target);
    const bool fromSquadron = shooter != nullptr && shooter->kind == 1;
    const bool toSquadron = target != nullptr && target->kind == 1;
    Vec2 from = ToVec(shot.from);
    Vec2 to = ToVec(shot.to);
    if (!painter.detailed) {
      // Squadrons are drawn as one marker then, so their shots follow the marker.
      if (fromSquadron) from = ToVec(shooter->position);
      if (toSquadron) {
        to = ToVec(target->position);
        if (shot.hits == 0) {
          const float dx = to.x - from.x;
          const float dy = to.y - from.y;
          const float length = std::hypot(dx, dy);
          const Vec2 u = length < 0.000001f ? Vec2{1, 0} : Vec2{dx / length, dy / length};
          // A miss is moved sideways from the line of fire by 60 world units, or by 6 scaled
          // pixels if that is more: at zoom 0.05 and scale 1 it is 120 units. With both ends on
          // one point the direction falls back to {1, 0}, which avoids dividing by zero.
          const float miss = std::max(6 * painter.s / view.zoom, 60.0f);
          to = {to.x - u.y * miss, to.y + u.x * miss};
        }
      }
    }
    const Vec2 origin = ProjectUnitPoint(view, from, fromSquadron);
    const Vec2 end = ProjectUnitPoint(view, to, toSquadron);
    const float dx = end.x - origin.x;
    const float dy = end.y - origin.y;
    const float span = std::hypot(dx, dy);
    // Too short a path on screen has no usable direction, and the division below would blow up.
    if (span < 0.5f) continue;
    const Vec2 dir{dx / span, dy / span};
    const Vec2 head{origin.x + dx * shot.progress, origin.y + dy * shot.progress};
    const float flown = std::hypot(head.x - origin.x, head.y - origin.y);
    const Color c = ShotColor(theme, shot.side, shot.weaponKind == 1 ? 1 : 0);
    // Battery shots carry their battery's slot: they are the heavy ones.
    const float b = shot.weaponSlot != 0xffff ? 1.6f : 1.0f;
    switch (shot.weaponKind) {
      case 0:
        // A battery shot has b = 1.6, so length 272 and a cap of 70.4, but the same minimum of 12.
        DrawBolt(painter, {b * 170, b * 44, b * 1.7f, b * 6.5f, 12}, c, origin, head, dir, flown, shot.progress);
        break;
      case 2:
        DrawBolt(painter, {45, 18, 1, 4, 7}, c, origin, head, dir, flown, shot.progress);
        break;
      case 1:
        DrawIonBall(painter, b, c, origin, head, dir, flown, shot.progress);
        break;
      // Only kind 3 gets here, since higher kinds were skipped at the top of the loop.
      default:
        DrawTorpedo(painter, c, head, dir, flown);
        break;
    }
  }
}

}  // namespace qor::battle_ui
