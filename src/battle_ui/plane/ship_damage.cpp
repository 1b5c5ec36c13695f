/*
 * Layers glows over a ship's hull for engine hits, shield hits or a weak hull, weapon hits and
 * fires, in that order. The spots on the hull come from a hash of the unit id alone, so they ride
 * with the ship and stay put from frame to frame. Flicker mixes clock steps into the hash, and
 * drifting puffs take their phase from the clock, so nothing is stored between calls.
 */
#include "battle_ui/plane/ship_damage.h"

#include <algorithm>
#include <cmath>

#include "battle_ui/plane/plane_hash.h"

namespace qor::battle_ui {

namespace {

constexpr Color kEmber = Color(0xFF3A9AFFu);  // red 255, green 154, blue 58
constexpr Color kSmoke = Color(0xFF0C0A0Au);  // red 10, green 10, blue 12
constexpr Color kVent = Color(0xFFFFE4CFu);   // red 207, green 228, blue 255
constexpr Color kFlame = Color(0xFFA0E0FFu);  // red 255, green 224, blue 160

}  // namespace

void DrawShipDamage(PlanePainter& painter, const UnitFacts& row, float drawnLength) {
  const ViewProjection& view = painter.view;
  const float s = painter.s;
  const float h = drawnLength / 2;
  const float screenHalf = h * view.zoom;
  if (screenHalf < 7 * s) return;
  // The unit for most glow sizes: 3.5 % of the half-length on screen, with a floor that takes over
  // below about 34 scaled pixels.
  const float p = std::max(0.035f * screenHalf, 1.2f * s);
  const double clock = painter.frame.clock;
  const float c = std::cos(row.heading);
  const float sn = std::sin(row.heading);
  // A point in half-lengths of the ship: a along it (stern -1, bow 1), b across it.
  const auto at = [&](float a, float b) {
    return view.WorldToScreen({row.position.x + h * (a * c - b * sn), row.position.y + h * (a * sn + b * c)});
  };
  const uint32_t e = Lowbias32(static_cast<uint32_t>(row.id) * 7919u + 13u);
  Canvas& canvas = painter.canvas;

  const int32_t engineHits = row.critSpeed;
  if (engineHits > 0) {
    // Each engine sputters on a hash of its own: the second one's input is 31 further on.
    const uint32_t step = e + ClockSteps(clock, 13);
    const uint32_t flickers[2] = {Lowbias32(step), Lowbias32(step + 31u)};
    const float across[2] = {0.22f, -0.22f};
    for (int i = 0; i < 2; ++i) {
      // More hits raise the bar and leave the engine dark for more of the steps: 0.22 at one hit,
      // 0.66 at three.
      if (HashFraction(flickers[i]) > 0.22f * static_cast<float>(engineHits)) {
        canvas.Glow(at(-0.97f, across[i]), 2.6f * p, WithAlpha(kEmber, 190), true);
      }
      // The two trails run half a cycle apart. A puff grows from 2p to 6p while its alpha falls
      // from 150 to 0, so it has faded out before it jumps back to the engine.
      const float r = Frac(0.8 * clock + (i == 0 ? 0.0 : 0.5));
      canvas.Glow(at(-1 - 0.35f * r, across[i] + 0.08f * r), (4 * r + 2) * p, WithAlpha(kSmoke, Alpha((1 - r) * 150.0)));
    }
  }

  if (row.critShield > 0 || row.hullFraction < 0.4f) {
    // No clock goes into these two hashes, or the vent would hop about the hull.
    const float a = HashFraction(Lowbias32(e + 6)) * 0.6f - 0.3f;
    const float sigma = HashFraction(Lowbias32(e + 5)) < 0.5f ? 1.0f : -1.0f;
    for (int k = 0; k < 3; ++k) {
      const float m = Frac(0.9 * clock + k / 3.0);
      canvas.Glow(at(a - 0.1f * m, sigma * (0.45f * m + 0.3f)), (4 * m + 1.4f) * p,
                  WithAlpha(kVent, Alpha((1 - m) * 130.0)), true);
    }
  }

  if (row.critWeapon > 0) {
    const Vec2 scorch = at(0.15f + 0.3f * HashFraction(Lowbias32(e + 8)), 0.3f * (HashFraction(Lowbias32(e + 9)) - 0.5f));
    canvas.Glow(scorch, 0.169f * screenHalf, WithAlpha(kSmoke, 190));
    if (HashFraction(Lowbias32(e + ClockSteps(clock, 9) + 41)) > 0.35f) {
      canvas.Glow(scorch, 2.2f * p, WithAlpha(kEmber, 200), true);
    }
  }

  if (row.hullFraction < 0.5f) {
    const int fires = row.hullFraction < 0.25f ? 3 : 1;
    for (int i = 0; i < fires; ++i) {
      // Fire i keeps its place whatever the count, so falling below a quarter hull adds two fires
      // without moving the first.
      const uint32_t f = e + 100u + 7u * static_cast<uint32_t>(i);
      const uint32_t g = e + ClockSteps(clock, 11) + 102u + 7u * static_cast<uint32_t>(i);
      const Vec2 place = at(HashFraction(Lowbias32(f)) * 1.2f - 0.6f, (HashFraction(Lowbias32(f + 1)) - 0.5f) * 0.4f);
      const float u = HashFraction(Lowbias32(g)) * 0.4f + 0.6f;
      canvas.Glow(place, 3.2f * p * u, WithAlpha(kEmber, Alpha(std::min(255.0, 150.0 * u))), true);
      canvas.Glow(place, 1.2f * p * u, WithAlpha(kFlame, 230), true);
    }
  }
}

}  // namespace qor::battle_ui
