/*
 * Draws a planet's guns and the zone they cover, and puts a group of guns into words. Both drawing
 * functions read the painter's snapshot and apply the same visibility test for the viewer's side,
 * so a hidden gun contributes neither a turret nor a ring. Sizes are mostly in scaled screen
 * units, while positions and radii are in world units and go through the view. The time since a
 * gun last fired drives both the ring's pulse and the muzzle flash.
 */
#include "battle_ui/plane/defence_emplacements.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battle_ui/plane/plane_hash.h"

namespace qor::battle_ui {

namespace {

constexpr Color kBaseDisc = Color(0xEB20120Au);

// Widens the viewport on every side, so that a shape whose anchor point lies just outside is still
// drawn where it reaches in.
bool Grown(const Rect& port, float by, Vec2 p) {
  return Rect{port.x - by, port.y - by, port.w + 2 * by, port.h + 2 * by}.Contains(p);
}

}  // namespace

bool EmplacementVisibleTo(const BatteryView& emplacement, uint8_t side) {
  // A viewer side other than 0 or 1 has no detection flag, so it sees only guns of its own side or
  // guns that have fired. A negative sinceFired stands for not having fired.
  const uint8_t detected = side == 0 ? emplacement.knownAlliance : side == 1 ? emplacement.knownEmpire : 0;
  return emplacement.side == side || detected != 0 || emplacement.sinceFired >= 0;
}

std::string WeaponSummaryText(std::span<const BatteryView* const> emplacements) {
  struct Entry {
    // Points into the caller's views, which must stay unchanged until the text is built.
    const std::string* name;
    bool ion;
    int32_t count;
  };
  std::vector<Entry> entries;
  for (const BatteryView* gun : emplacements) {
    const bool ion = gun->ion == 1;
    const auto same = std::find_if(entries.begin(), entries.end(),
                                   [&](const Entry& e) { return e.ion == ion && *e.name == gun->label; });
    if (same != entries.end()) {
      ++same->count;
    } else {
      entries.push_back({&gun->label, ion, 1});
    }
  }
  std::string text;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    // The last entry is joined with "and", the earlier ones with commas: three entries read "A, B
    // and C", two read "A and B".
    if (i > 0) text += i + 1 == entries.size() ? " and " : ", ";
    text += std::to_string(entry.count);
    if (!entry.name->empty()) text += " " + *entry.name;
    const bool plural = entry.count > 1;
    text += entry.ion ? (plural ? " ion cannons" : " ion cannon") : (plural ? " arclance batteries" : " arclance battery");
  }
  return text;
}

void DrawDefenceRing(PlanePainter& painter) {
  const ScreenFrame& snapshot = *painter.frame.snapshot;
  const float ring = snapshot.batteryCoverRadius;
  // Written as a negation so that a NaN radius is rejected too.
  if (!(ring > 0) || snapshot.batteries.empty()) return;
  const ViewProjection& view = painter.view;
  const float s = painter.s;
  const Vec2 centre = ToVec(snapshot.planetCentre);
  // A side gets a ring only if the viewer can see at least one of its guns. Both rings share the
  // planet's centre and radius.
  for (uint8_t side = 0; side < 2; ++side) {
    bool any = false;
    bool firing = false;
    for (const BatteryView& gun : snapshot.batteries) {
      if (gun.side != side || !EmplacementVisibleTo(gun, painter.frame.viewerSide)) continue;
      any = true;
      firing = firing || (gun.sinceFired >= 0 && gun.sinceFired < 3.5f);
    }
    if (!any) continue;
    // The sine is moved into the range 0 to 1, so the edge's alpha swings between 120 and 190
    // while firing and rests at 120 otherwise.
    const float pulse = firing ? 0.5f * static_cast<float>(std::sin(painter.frame.clock * 2.5)) + 0.5f : 0.0f;
    const Color k = SideColor(painter.GetTheme(), side);
    painter.canvas.WorldRingSector(view, centre, snapshot.planetRadius, ring, 0, kFullTurn,
                                   WithAlpha(k, painter.detailed ? 9 : 15));
    painter.canvas.WorldCircle(view, centre, ring, WithAlpha(k, Alpha(pulse * 70 + 120)), {1.5f * s});
    // About one tick per 14 * s of circumference on screen. At scale 1 a ring 400 pixels in radius
    // is about 2513 round and gets 179 ticks; the clamp bounds the work when zoomed far in.
    const int32_t ticks = std::clamp(
        static_cast<int32_t>(std::floor(kFullTurn * std::max(ring * view.zoom, 1.0f) / (14 * s))), 24, 720);
    const Color tick = WithAlpha(k, Alpha(pulse * 60 + 90));
    // Dividing by the zoom turns 7 * s of screen length into world units, so ticks keep their
    // length at any zoom.
    const float inner = ring - 7 * s / view.zoom;
    for (int32_t i = 0; i < ticks; ++i) {
      const float a = kFullTurn * static_cast<float>(i) / static_cast<float>(ticks);
      const Vec2 d{std::cos(a), std::sin(a)};
      const Vec2 outer = view.WorldToScreen({centre.x + ring * d.x, centre.y + ring * d.y});
      if (!Grown(view.viewport, 20 * s, outer)) continue;
      painter.canvas.Line(outer, view.WorldToScreen({centre.x + inner * d.x, centre.y + inner * d.y}), tick, {s});
    }
  }
}

void DrawEmplacements(PlanePainter& painter) {
  const ScreenFrame& snapshot = *painter.frame.snapshot;
  const ViewProjection& view = painter.view;
  const Theme& theme = painter.GetTheme();
  const float s = painter.s;
  const float w = 6 * s;
  for (const BatteryView& gun : snapshot.batteries) {
    if (!EmplacementVisibleTo(gun, painter.frame.viewerSide)) continue;
    const Vec2 at = ToVec(gun.position);
    const Vec2 p = view.WorldToScreen(at);
    if (!Grown(view.viewport, 30 * s, p)) continue;
    const UnitFacts* target = gun.target != -1 ? painter.FindUnit(gun.target) : nullptr;
    // Aimed at its target, else pointing away from the planet.
    const Vec2 toward = target != nullptr ? ToVec(target->position) : at;
    const Vec2 from = target != nullptr ? at : ToVec(snapshot.planetCentre);
    Vec2 d{toward.x - from.x, toward.y - from.y};
    const float length = std::hypot(d.x, d.y);
    // A gun lying exactly on its reference point has no direction, so it points along +x instead
    // of dividing by zero.
    d = length > 1e-6f ? Vec2{d.x / length, d.y / length} : Vec2{1, 0};
    // The barrel's direction is found by projecting a second world point 1000 units ahead. Its
    // screen offset is then rescaled to 2.3 * w, giving a barrel of constant length whatever the
    // zoom.
    const Vec2 q = view.WorldToScreen({at.x + d.x * 1000, at.y + d.y * 1000});
    const Vec2 u{q.x - p.x, q.y - p.y};
    const float reach = 2.3f * w / std::max(std::hypot(u.x, u.y), 0.001f);
    const Vec2 tip{p.x + u.x * reach, p.y + u.y * reach};
    const Color g = gun.ion == 1 ? theme.beamColour : SideColor(theme, gun.side);
    painter.canvas.FillCircle(p, 2.2f * w, WithAlpha(g, 28), true);
    painter.canvas.Line(p, tip, g, {2.6f * s});
    painter.canvas.FillCircle(p, w, kBaseDisc);
    painter.canvas.StrokeCircle(p, w, g, {1.5f * s});
    painter.canvas.FillCircle(p, 0.35f * w, g);
    if (gun.ion == 1) painter.canvas.StrokeCircle(p, 1.6f * w, WithAlpha(g, 110), {s, 2 * s, 2 * s, 0, 0});
    if (gun.sinceFired >= 0 && gun.sinceFired < 0.4f) {
      // The flash grows as it fades: at 0.2, halfway through, f is 0.5, so the muzzle glow has
      // radius 8.5 * s and alpha 105.
      const float f = gun.sinceFired / 0.4f;
      Color hot = g;
      // Moves each channel 55% of the way to 255, so 100 becomes 185.
      for (uint8_t* c : {&hot.r, &hot.g, &hot.b}) *c = static_cast<uint8_t>(std::min(255.0f, *c + (255 - *c) * 0.55f));
      painter.canvas.FillCircle(tip, (9 * f + 4) * s, WithAlpha(hot, Alpha((1 - f) * 210)), true);
      painter.canvas.FillCircle(p, (6 * f + 7) * s, WithAlpha(g, Alpha((1 - f) * 90)), true);
    }
  }
}

}  // namespace qor::battle_ui
