/*
 * Draws each battle marker as an animation computed from its age. DrawEffectEvents turns the age
 * into a fraction t of the effect's lifetime, projects the position and picks a painter by kind;
 * the painters derive sizes and fades from t and from u = 1 - t. No particles are stored: their
 * scatter comes from hashes seeded by event data, so each piece keeps its path from frame to
 * frame. Crackling arcs also mix in the clock to change shape. Blasts and debris streaks are
 * shared building blocks, also callable from outside.
 */
#include "battle_ui/plane/effect_events.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "battle_ui/plane/plane_hash.h"

namespace qor::battle_ui {

namespace {

constexpr Color kEmber = Rgba(255, 154, 58);
constexpr Color kSmoke = Rgba(10, 10, 12);
constexpr Color kJump = Rgba(220, 236, 255);
constexpr Color kNull = Rgba(96, 255, 112);
constexpr Color kNullCore = Rgba(207, 255, 212);
constexpr float kPi = 3.14159265f;

// A screen direction: y grows downwards.
Vec2 Dir(float a) { return {std::cos(a), -std::sin(a)}; }
Vec2 Plus(Vec2 p, Vec2 d, float k) { return {p.x + d.x * k, p.y + d.y * k}; }

// Mixes the three colour channels, truncating each result, and returns an opaque colour. The
// alphas of a and b are ignored, so callers apply their own afterwards.
Color Lerp(Color a, Color b, float k) {
  const auto ch = [k](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>(std::clamp(std::trunc(x + (y - x) * k), 0.0f, 255.0f));
  };
  return Rgba(ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), 255);
}

// The fire of an explosion cooling from white-hot through orange to a dull red.
Color FireColour(float t) {
  // Both ranges meet at the same orange at t = 0.3, so the colour does not jump there. At 0.65 it
  // is halfway from orange to red.
  if (t < 0.3f) return Lerp(Rgba(255, 244, 208), Rgba(255, 176, 64), t / 0.3f);
  return Lerp(Rgba(255, 176, 64), Rgba(200, 56, 26), (t - 0.3f) / 0.7f);
}

void FullRing(Canvas& canvas, Vec2 p, float inner, float outer, Color in, Color out) {
  canvas.FillRingSectorGradient(p, inner, outer, 0, kFullTurn, in, out, true);
}

// Draws from back to front: smoke, fire, flash, shock ring, shards, secondary bursts, then
// wreckage. The unit may be null, as a destroyed one may no longer be found.
void DrawDestruction(PlanePainter& painter, const MarkerView& event, const UnitFacts* unit, Vec2 p, float t) {
  Canvas& canvas = painter.canvas;
  const float s = painter.s;
  const ViewProjection& view = painter.view;
  const float u = 1 - t;
  const float r = std::max(7 * s, event.size * view.zoom);
  // Without a unit to ask, the size of the event decides whether it gets the larger treatment.
  const bool big = unit != nullptr ? unit->kind == 0 : event.size >= 250;
  // The seed depends only on size and unit, so it stays fixed for the whole event. The
  // multiplication spreads neighbouring unit numbers far apart.
  const uint32_t q = static_cast<uint32_t>(static_cast<int64_t>(std::floor(event.size))) ^
                     ((static_cast<uint32_t>(event.unit) + 1u) * 0x9E3779B1u);
  if (t < 1) {
    // Fast at first, then slowing: halfway through, e is already 0.75.
    const float e = 1 - u * u;
    if (t > 0.15f) {
      for (uint32_t i = 0; i < 4; ++i) {
        const Vec2 at = Plus(p, Dir(kFullTurn * Rnd(q + 50 + i)), Rnd(q + 59 + i) * 0.35f * r * e);
        canvas.Glow(at, (0.45f * e + 0.45f) * r, WithAlpha(kSmoke, Alpha(150 * u)));
      }
    }
    const Color fire = FireColour(t);
    for (uint32_t i = 0; i < 6; ++i) {
      const uint32_t qi = q + 31 * i;
      const Vec2 at = Plus(p, Dir(kFullTurn * Rnd(qi)), Rnd(qi + 1) * 0.3f * r * e);
      canvas.Glow(at, (0.3f * Rnd(qi + 2) + 0.3f) * r * (0.65f * e + 0.35f), WithAlpha(fire, Alpha(230 * u)), true);
    }
    canvas.Glow(p, 0.35f * r * (1 - 0.5f * t), WithAlpha(Lighten(fire, 0.6), Alpha(255 * u * u)), true);
    if (t < 0.25f) {
      // Drops from 1 to 0 over the first quarter. Squared below, it leaves a quarter of the
      // flash's alpha at t = 0.125.
      const float f = 1 - 4 * t;
      canvas.Glow(p, (1.5f * t + 0.9f) * r, Rgba(255, 255, 255, Alpha(230 * f * f)), true);
    }
    // The shock ring's radius grows from 0.25 * r to 1.6 * r.
    const float w = (1.35f * e + 0.25f) * r;
    const Color bright = Rgba(255, 194, 136, Alpha(110 * u * u));
    // Two rings meet at radius w in the same bright colour and fade to nothing inwards and
    // outwards, which makes one soft-edged front.
    FullRing(canvas, p, 0.8f * w, w, WithAlpha(kEmber, 0), bright);
    FullRing(canvas, p, w, 1.06f * w, bright, WithAlpha(kEmber, 0));
    const int shards = big ? 18 : 8;
    for (int i = 0; i < shards; ++i) {
      const uint32_t h = q + 977u * static_cast<uint32_t>(i);
      const Vec2 dir = Dir(kFullTurn * Rnd(h));
      const Vec2 at = Plus(p, dir, (0.95f * Rnd(h + 1) + 0.35f) * r * (1 - u * u * u) * 1.25f);
      const float z = std::max((0.035f * Rnd(h + 2) + 0.025f) * r, 1.2f * s);
      // Each shard has its own starting angle, and the sign of the hashed term decides which way
      // it turns.
      const float spin = kFullTurn * Rnd(h + 3) + 14 * t * (Rnd(h + 4) - 0.5f);
      const auto corner = [&](float a, float k) { return Plus(at, Dir(spin + a), k * z); };
      // Cooling to orange-red is complete at t = 0.4, where green and blue have reached 106 and
      // 26. The blend to grey runs alongside and completes at 0.625.
      const float c2 = std::min(1.0f, 2.5f * t);
      const Color hot = Rgba(255, Alpha(240 - 134 * c2), Alpha(192 - 166 * c2));
      const Color shard = WithAlpha(Lerp(hot, Rgba(138, 142, 150), std::min(1.0f, 1.6f * t)), Alpha(255 * (1 - t * t)));
      canvas.FillPolygon({corner(0, 1), corner(2.1f, 0.7f), corner(3.6f, 0.9f), corner(5, 0.55f)}, shard);
      if (t < 0.6f) {
        canvas.Streak(Plus(at, dir, -0.12f * r * u), at, 1.2f * z, Rgba(255, 106, 26, Alpha(200 * (1 - t / 0.6f))));
      }
    }
    DrawDebrisStreaks(painter, p, q + 7, big ? 14 : 8, 1.4f * r, t, Rgba(255, 224, 160));
    if (big) {
      constexpr float kStarts[] = {0.1f, 0.22f, 0.34f};
      for (uint32_t k = 0; k < 3; ++k) {
        // Each secondary burst lasts 0.35 of the lifetime, so they overlap: the first ends at t =
        // 0.45, the last at 0.69.
        const float f = (t - kStarts[k]) / 0.35f;
        if (!(f > 0 && f < 1)) continue;
        const Vec2 at = Plus(p, Dir(kFullTurn * Rnd(q + 300 + k)), (0.4f * Rnd(q + 301 + k) + 0.3f) * r);
        canvas.Glow(at, (f + 0.5f) * 0.35f * r, Rgba(255, 208, 128, Alpha(220 * (1 - f))), true);
      }
    }
  }
  // Burning wreckage outlives the blast itself.
  if (!big || event.age < 0.25f) return;
  // Wreckage runs on the raw age rather than t, since t stops at 1 when the blast ends. It fades
  // to nothing 2.5 seconds after it starts, at age 2.75.
  const float tau = event.age - 0.25f;
  const float fade = std::clamp(1 - tau / 2.5f, 0.0f, 1.0f);
  // One piece per 140 of size, within 4 to 10: a size of 700 gives 5.
  const int32_t pieces = std::clamp(static_cast<int32_t>(std::floor(event.size / 140)), 4, 10);
  const uint32_t w = (static_cast<uint32_t>(event.unit) + 1u) * 40503u;
  for (int32_t j = 0; j < pieces; ++j) {
    const uint32_t uj = static_cast<uint32_t>(j);
    const float a = kFullTurn * Rnd(w + uj);
    // A world direction, hence the plain sine rather than Dir. Pieces move in world space and are
    // projected afterwards, so they keep their place on the plane when the view pans or zooms.
    const Vec2 d{std::cos(a), std::sin(a)};
    const float reach = (220 * Rnd(w + 17 * uj) + 160) * tau + 0.35f * event.size;
    const Vec2 world = Plus(ToVec(event.position), d, reach);
    const Vec2 piece = view.WorldToScreen(world);
    const Vec2 trail = view.WorldToScreen(Plus(world, d, -60));
    canvas.Streak(trail, piece, 2 * s, WithAlpha(kEmber, Alpha(150 * fade)));
    canvas.Glow(piece, 5 * s, WithAlpha(kEmber, Alpha(80 * fade)), true);
    canvas.FillCircle(piece, 1.8f * s, Rgba(232, 236, 242, Alpha(240 * fade)));
  }
}

void DrawShieldImpact(PlanePainter& painter, const MarkerView& event, const UnitFacts& unit, float t) {
  Canvas& canvas = painter.canvas;
  const float s = painter.s;
  const float u = 1 - t;
  // The arc is centred on the unit's current position, so it follows a moving unit; the event
  // supplies only the side that was struck.
  const Vec2 centre = ProjectUnitPoint(painter.view, ToVec(unit.position), unit.kind == 1);
  const Vec2 impact = painter.view.WorldToScreen(ToVec(event.position));
  // The y difference is negated because angles here run upwards while screen y grows downwards,
  // matching Dir.
  const float theta = std::atan2(-(impact.y - centre.y), impact.x - centre.x);
  const float shield = std::max(10 * s, 0.92f * UnitScreenRadius(painter, unit));
  const Color k = painter.GetTheme().shieldColour;
  // Half the width of the lit arc in radians, spreading from 0.55 to 1.05.
  const float w = 0.5f * t + 0.55f;
  for (int i = 0; i < 9; ++i) {
    const float start = theta - w + static_cast<float>(i) * 2 * w / 9;
    // The sine makes the middle slice brightest: at the start, slice 4 has alpha 130 and slices 0
    // and 8 about 22, so the patch has no hard ends.
    const float glow = 130 * u * std::sin((static_cast<float>(i) + 0.5f) * kPi / 9);
    canvas.FillRingSectorGradient(centre, 0.72f * shield, shield, start, 2 * w / 9, WithAlpha(k, 0),
                                  WithAlpha(k, Alpha(glow)), true);
  }
  canvas.StrokeArc(centre, shield, theta - 0.8f * w, 1.6f * w, WithAlpha(Lighten(k, 0.45), Alpha(220 * u)),
                   {1.5f * s, 0, 0, 0, 2.5f * s}, true);
  canvas.StrokeArc(centre, (0.1f * t + 1) * shield, theta - 1.2f * w, 2.4f * w, WithAlpha(k, Alpha(70 * u)),
                   {s, 0, 0, 0, 2 * s}, true);
  canvas.Glow(Plus(centre, Dir(theta), shield), (7 - 3 * t) * s, WithAlpha(Lighten(k, 0.6), Alpha(230 * u)), true);
}

void DrawHeavyHit(PlanePainter& painter, const MarkerView& event, Vec2 p, float t) {
  Canvas& canvas = painter.canvas;
  const float s = painter.s;
  const float u = 1 - t;
  DrawBlast(painter, event.unit, event.tick, p, t, 1.6f);
  FullRing(canvas, p, (16 * t + 6) * s, (20 * t + 9) * s, WithAlpha(kEmber, 0), Rgba(255, 230, 160, Alpha(150 * u)));
  if (!(t < 0.7f)) return;
  // The stepped clock is part of the seed, so the sparks take new shapes as it advances, while the
  // unit number keeps simultaneous hits from sparking alike.
  const uint32_t r = ClockSteps(painter.frame.clock, 18) + 7u * static_cast<uint32_t>(event.unit);
  for (uint32_t z = 0; z < 3; ++z) {
    const float beta = kFullTurn * Rnd(r + z);
    std::vector<Vec2> points{p};
    for (uint32_t k = 0; k < 3; ++k) {
      // Each leg bends away from the base direction beta, not from the previous leg, so the jagged
      // line keeps heading outwards.
      points.push_back(Plus(points.back(), Dir(beta + 1.6f * (Rnd(r + 11 * z + 11 * k) - 0.5f)), 4 * s));
    }
    canvas.Polyline(std::move(points), Rgba(184, 220, 255, Alpha(220 * u)), {s}, false, true);
  }
}

void DrawDischarge(PlanePainter& painter, const MarkerView& event, Vec2 p, float t) {
  Canvas& canvas = painter.canvas;
  const float s = painter.s;
  const float u = 1 - t;
  const float r = std::max(8 * s, event.size * painter.view.zoom);
  const Color k = painter.GetTheme().beamColour;
  FullRing(canvas, p, 0.6f * r, (0.25f * t + 1) * r, WithAlpha(k, 0), WithAlpha(k, Alpha(90 * u)));
  const uint32_t seed = 31u * ClockSteps(painter.frame.clock, 20);
  for (uint32_t j = 0; j < 4; ++j) {
    // Hashing the unit, clock step and arc number together gives every arc its own start angle and
    // its own run of jitter values.
    const uint32_t m = Lowbias32(101u * static_cast<uint32_t>(event.unit) + seed + j);
    const float alpha = kFullTurn * HashFraction(m);
    std::vector<Vec2> points;
    for (uint32_t l = 0; l < 7; ++l) {
      // Seven points 0.16 radians apart span 0.96 radians of the rim, at hashed distances that
      // make the arc jagged.
      points.push_back(Plus(p, Dir(alpha + 0.16f * static_cast<float>(l)), (0.35f * Rnd(m + 1 + l) + 0.8f) * r));
    }
    // The wide, dim stroke goes first with a copy of the points; the bright, narrow one over it
    // may then take the vector itself.
    canvas.Polyline(points, WithAlpha(k, Alpha(90 * u)), {s, 0, 0, 0, 3 * s}, false, true);
    canvas.Polyline(std::move(points), WithAlpha(Lighten(k, 0.6), Alpha(230 * u)), {s}, false, true);
  }
}

void DrawJump(PlanePainter& painter, const MarkerView& event, const UnitFacts* unit, Vec2 p, float t) {
  Canvas& canvas = painter.canvas;
  const float s = painter.s;
  const float u = 1 - t;
  const float r = std::max(8 * s, event.size * painter.view.zoom);
  // The streak needs a heading, so without the unit only the flash and ring are drawn.
  if (unit != nullptr) {
    const Vec2 d = Dir(painter.view.ScreenAngleOf(unit->heading));
    // The head reaches its full 15 * r at a third of the lifetime. The tail stays put until t =
    // 0.35 and then catches up, being halfway along at 0.675 and meeting the head at 1.
    const float reach = (14 * std::min(1.0f, 3 * t) + 1) * r;
    const float g = t >= 0.35f ? (t - 0.35f) / 0.65f : 0.0f;
    canvas.Streak(Plus(p, d, g * reach), Plus(p, d, reach), 0.5f * r * u, WithAlpha(kJump, Alpha(160 * u)));
    canvas.Streak(Plus(p, d, g * reach), Plus(p, d, reach), 0.15f * r * u, Rgba(255, 255, 255, Alpha(255 * u)));
  }
  if (t < 0.3f) canvas.Glow(p, (t + 0.8f) * r, WithAlpha(kJump, Alpha(220 * (1 - t / 0.3f))), true);
  FullRing(canvas, p, (1.4f * t + 0.4f) * r, (1.8f * t + 0.5f) * r, WithAlpha(kJump, 0), WithAlpha(kJump, Alpha(110 * u)));
}

void DrawNullbeam(PlanePainter& painter, const MarkerView& event, Vec2 p, float t) {
  Canvas& canvas = painter.canvas;
  const float s = painter.s;
  const float u = 1 - t;
  const float r = std::max(12 * s, event.size * painter.view.zoom);
  if (t < 0.4f) {
    const std::vector<UnitFacts>& units = painter.frame.snapshot->units;
    // The beam comes from the first unit of kind 2 in the snapshot. If there is none, only the
    // strike itself is drawn.
    const auto station = std::find_if(units.begin(), units.end(), [](const UnitFacts& row) { return row.kind == 2; });
    if (station != units.end()) {
      const Vec2 from = painter.view.WorldToScreen(ToVec(station->position));
      // The beam fades out over the first 40% of the effect; the glow, ring and debris carry on to
      // the end.
      const float f = 1 - t / 0.4f;
      canvas.Line(from, p, WithAlpha(kNull, Alpha(120 * f)), {6 * s, 0, 0, 0, 8 * s}, true);
      canvas.Line(from, p, WithAlpha(kNullCore, Alpha(255 * f)), {2 * s}, true);
    }
  }
  canvas.Glow(p, (1.2f * t + 0.6f) * r, WithAlpha(kNull, Alpha(210 * u)), true);
  canvas.Glow(p, 0.4f * r, WithAlpha(kNullCore, Alpha(255 * u * u)), true);
  FullRing(canvas, p, (1.8f * t + 0.5f) * r, (2.2f * t + 0.6f) * r, WithAlpha(kNull, 0), WithAlpha(kNull, Alpha(140 * u)));
  DrawDebrisStreaks(painter, p, 77u * static_cast<uint32_t>(event.unit) + 5u, 16, 2.2f * r, t, Rgba(159, 255, 169));
}

}  // namespace

float EffectLifetime(uint8_t kind, float size) {
  switch (kind) {
    // Larger explosions last longer, up to a cap: size 450 gives 1.7 seconds, and 1125 or more
    // gives 3.2. Every lifetime is above zero, which the division in DrawEffectEvents relies on.
    case 0: return std::max(0.7f, std::min(3.2f, size / 450 + 0.7f));
    case 1: return 0.4f;
    case 2: return 0.55f;
    case 3: return 0.9f;
    case 4: return 0.7f;
    case 5: return 1.0f;
    case 6: return 1.6f;
    default: return 1.0f;
  }
}

// The factor k scales the glows, the streak length and the streak count: 1 gives 5 streaks, the
// 1.6 of a heavy hit gives 8.
void DrawBlast(PlanePainter& painter, int32_t unit, int64_t startTick, Vec2 point, float t, float k) {
  Canvas& canvas = painter.canvas;
  const float s = painter.s;
  const float u = 1 - t;
  if (t > 0.2f) canvas.Glow({point.x, point.y - 4 * t * s}, (7 * t + 4) * k * s, WithAlpha(kSmoke, Alpha(120 * u)));
  canvas.Glow(point, (5 * t + 5) * k * s, WithAlpha(kEmber, Alpha(210 * u)), true);
  canvas.Glow(point, 2.5f * k * s, Rgba(255, 240, 192, Alpha(255 * u * u)), true);
  // Mixing in the tick makes successive blasts on one unit scatter differently, while each keeps
  // its own pattern.
  const uint32_t seed = static_cast<uint32_t>(unit) ^ (static_cast<uint32_t>(startTick) * 0x85EBCA77u);
  DrawDebrisStreaks(painter, point, seed, static_cast<int32_t>(std::floor(5 * k)), 12 * k * s, t, Rgba(255, 216, 144));
}

void DrawDebrisStreaks(PlanePainter& painter, Vec2 point, uint32_t seed, int32_t count, float length, float t,
                       Color colour) {
  const float u = 1 - t;
  // The head of a streak slows as it flies out, and the tail follows 0.35 behind, held at the
  // centre until then. At t = 0.5 the streak runs from 0.4 to 0.75 of its reach.
  const float g = 1 - u * u;
  const float h = std::max(g - 0.35f, 0.0f);
  const Color c = WithAlpha(colour, Alpha(230 * u));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t ui = static_cast<uint32_t>(i);
    const Vec2 d = Dir(kFullTurn * Rnd(seed + 13 * ui));
    const float reach = (0.55f * Rnd(seed + 29 * ui) + 0.45f) * length;
    painter.canvas.Streak(Plus(point, d, reach * h), Plus(point, d, reach * g), 1.4f * painter.s, c);
  }
}

void DrawEffectEvents(PlanePainter& painter) {
  const ScreenFrame& snapshot = *painter.frame.snapshot;
  for (const MarkerView& event : snapshot.markers) {
    // Kinds above 6 are skipped here, so the default case below stands for kind 6 alone.
    if (event.kind > 6) continue;
    // A marker older than its lifetime stays at t = 1, where most parts have faded to nothing;
    // wreckage goes by the event's age instead.
    const float t = std::clamp(event.age / EffectLifetime(event.kind, event.size), 0.0f, 1.0f);
    const UnitFacts* unit = painter.FindUnit(event.unit);
    const Vec2 p = ProjectUnitPoint(painter.view, ToVec(event.position), unit != nullptr && unit->kind == 1);
    switch (event.kind) {
      case 0: DrawDestruction(painter, event, unit, p, t); break;
      case 1:
        // A shield impact is drawn around the unit's own position and radius, so it is left out
        // when the unit cannot be found.
        if (unit != nullptr) DrawShieldImpact(painter, event, *unit, t);
        break;
      case 2: DrawBlast(painter, event.unit, event.tick, p, t, 1); break;
      case 3: DrawHeavyHit(painter, event, p, t); break;
      case 4: DrawDischarge(painter, event, p, t); break;
      case 5: DrawJump(painter, event, unit, p, t); break;
      default: DrawNullbeam(painter, event, p, t); break;
    }
  }
}

}  // namespace qor::battle_ui
