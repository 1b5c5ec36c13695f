/*
 * Marks gravity wells and places explanatory boxes beside the well rings and the planetary defence
 * ring. DrawRingCallouts first collects the texts from the snapshot as the viewing side may know
 * them, then finds a visible point on each ring and moves the box down until it is clear. The
 * marker pass and the boxes share WellRadius, so both refer to the same ring size. Boxes are
 * placed in the order collected, wells first, and earlier ones keep their place.
 */
#include "battle_ui/plane/ring_callouts.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle_ui/plane/defence_emplacements.h"
#include "battle_ui/plane/plane_hash.h"
#include "battle_ui/plane/tactical_overlays.h"

namespace qor::battle_ui {

namespace {

// Centre and radius are in world units and are projected only when the anchor is sought.
struct Callout {
  Vec2 centre;
  float radius = 0;
  uint8_t side = 0;
  std::string title;
  std::string body;
};

// The marker ring of a well: its projector's drawn size plus a margin, never under 12 s.
float WellRadius(const PlanePainter& painter, const GravityWellView& well) {
  const UnitFacts* unit = painter.FindUnit(well.unit);
  const float around = unit != nullptr ? UnitScreenRadius(painter, *unit) + 4 * painter.s : 0.0f;
  return std::max(around, 12 * painter.s);
}

// Texts are worded from the viewer's standpoint, and the lookup of names by unit id is
// bounds-checked, with a substitute text when it fails.
std::vector<Callout> CollectCallouts(const PlanePainter& painter) {
  const ScreenFrame& snapshot = *painter.frame.snapshot;
  const uint8_t viewer = painter.frame.viewerSide;
  std::vector<Callout> callouts;
  const std::vector<std::string>* names = painter.frame.names;
  for (const GravityWellView& well : snapshot.gravityWells) {
    const bool own = well.side == viewer;
    const bool named = names != nullptr && well.unit >= 0 && static_cast<size_t>(well.unit) < names->size();
    // WellRadius is in pixels, so it is divided by the zoom here; CalloutAnchor multiplies it
    // back.
    callouts.push_back({ToVec(well.position), WellRadius(painter, well) / painter.view.zoom, well.side,
                        std::string(own ? "YOUR GRAVITY WELL · " : "ENEMY GRAVITY WELL · ") +
                            (named ? (*names)[static_cast<size_t>(well.unit)] : std::string("Unknown projector")),
                        own ? "No enemy ship can jump to hyperspace while it survives"
                            : "None of your ships can jump to hyperspace until it is destroyed"});
  }
  if (!(snapshot.batteryCoverRadius > 0)) return callouts;
  for (uint8_t side = 0; side < 2; ++side) {
    std::vector<const BatteryView*> guns;
    bool ion = false;
    for (const BatteryView& gun : snapshot.batteries) {
      // Guns the viewer can't see are left out of the summary and the ion note, so the text gives
      // nothing away. A side with no visible gun gets no callout at all.
      if (gun.side != side || !EmplacementVisibleTo(gun, viewer)) continue;
      guns.push_back(&gun);
      ion = ion || gun.ion == 1;
    }
    if (guns.empty()) continue;
    const bool own = side == viewer;
    std::string body = own ? "Fires on enemy capital ships inside this ring" : "Fires on your capital ships inside this ring";
    if (ion) body += " · ion knocks out engines";
    callouts.push_back({ToVec(snapshot.planetCentre), snapshot.batteryCoverRadius, side,
                        std::string(own ? "YOUR PLANETARY DEFENSES · " : "ENEMY PLANETARY DEFENSES · ") +
                            WeaponSummaryText(guns),
                        std::move(body)});
  }
  return callouts;
}

// The top of the ring, or its highest point inside the area when the top is outside; none when no point is.
std::optional<Vec2> CalloutAnchor(const ViewProjection& view, const Callout& callout, const Rect& inset) {
  const Vec2 c = view.WorldToScreen(callout.centre);
  const float rx = callout.radius * view.zoom;
  const float ry = view.TiltFactor() * rx;
  const Vec2 top{c.x, c.y - ry};
  if (inset.Contains(top)) return top;
  std::optional<Vec2> best;
  for (int i = 0; i < 144; ++i) {
    const float a = static_cast<float>(i) * kFullTurn / 144;
    const Vec2 p{c.x + rx * std::cos(a), c.y - ry * std::sin(a)};
    if (inset.Contains(p) && (!best || p.y < best->y)) best = p;
  }
  return best;
}

}  // namespace

void DrawWellMarkers(PlanePainter& painter) {
  const float s = painter.s;
  const double clock = painter.frame.clock;
  for (const GravityWellView& well : painter.frame.snapshot->gravityWells) {
    const Color k = SideColor(painter.GetTheme(), well.side);
    const Vec2 p = painter.view.WorldToScreen(ToVec(well.position));
    const float r = WellRadius(painter, well);
    // Two pulses half a cycle apart, each growing from r to 1.8 r while fading from alpha 90 to 0
    // over two units of the clock. At clock 3 one is at 1.4 r with alpha 45 and the other starts
    // again at r.
    for (const double offset : {0.0, 0.5}) {
      const float phase = Frac(clock * 0.5 + offset);
      painter.canvas.StrokeCircle(p, (0.8f * phase + 1) * r, WithAlpha(k, Alpha((1 - phase) * 90)), {s});
    }
    painter.canvas.StrokeCircle(p, r, WithAlpha(k, 180), {s});
    const Vec2 axes[] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    for (const Vec2 d : axes) {
      // Four short ticks cross the ring, from 4 s outside it to 3 s inside.
      painter.canvas.Line({p.x + d.x * (r + 4 * s), p.y + d.y * (r + 4 * s)}, {p.x + d.x * (r - 3 * s), p.y + d.y * (r - 3 * s)},
                          WithAlpha(k, 180), {1.5f * s});
    }
  }
}

void DrawRingCallouts(PlanePainter& painter) {
  const std::vector<Callout> callouts = CollectCallouts(painter);
  if (callouts.empty()) return;
  const float s = painter.s;
  Rect area = painter.frame.calloutArea;
  // An unset or empty callout area falls back to the whole viewport.
  if (!(area.w > 0) || !(area.h > 0)) area = painter.view.viewport;
  const Rect inset{area.x + 6 * s, area.y + 6 * s, area.w - 12 * s, area.h - 12 * s};
  const TextMeasurer* measurer = painter.frame.measurer;
  const float size = 10 * s;
  const float line = measurer != nullptr ? measurer->Ascent(size) + measurer->Descent(size) : 13 * s;
  const Theme& theme = painter.GetTheme();
  std::vector<Rect> placed;
  for (const Callout& callout : callouts) {
    const std::optional<Vec2> anchor = CalloutAnchor(painter.view, callout, inset);
    if (!anchor) continue;
    // Without a measurer the width is estimated from the string's byte count.
    const float titleWidth = measurer != nullptr ? measurer->MeasureText(callout.title, size, true)
                                                 : 5.6f * s * static_cast<float>(callout.title.size());
    const float bodyWidth = measurer != nullptr ? measurer->MeasureText(callout.body, size, false)
                                                : 5.6f * s * static_cast<float>(callout.body.size());
    Rect box;
    // Capping the width at the inset keeps the clamp on the next line valid, since the largest
    // allowed x can't then drop below the inset's left edge.
    box.w = std::min(12 * s + std::max(titleWidth, bodyWidth), inset.w);
    box.x = std::max(inset.x, std::min(anchor->x - box.w / 2, inset.x + inset.w - box.w));
    // Hangs 8 s below the anchor, but starts no higher than 44 s under the top of the inset.
    box.y = std::max(inset.y + 44 * s, anchor->y + 8 * s);
    box.h = 2 * line + 8 * s;
    // Down past every box it meets, again from the first after any move, until a pass moves it no more;
    // past the units' labels too while there is room below them, so that a box hides no ship's name.
    // Where there is none the box is placed over the labels rather than dropped: it warns of a rule.
    const float wanted = box.y;
    // Each call starts again from the wanted height and reports whether the box ends inside the
    // area. A move puts the box below the one it met, so it only descends. With s = 1, a 34-pixel
    // box wanted at 100 that meets one spanning 90 to 124 moves to 128.
    const auto walk = [&](bool pastLabels) {
      box.y = wanted;
      for (bool moved = true; moved;) {
        moved = false;
        for (const std::vector<Rect>* others : {&placed, pastLabels ? &painter.labels : nullptr}) {
          if (others == nullptr) continue;
          for (const Rect& other : *others) {
            if (Overlaps(box, other)) {
              box.y = other.y + other.h + 4 * s;
              moved = true;
            }
          }
        }
      }
      return box.y + box.h <= inset.y + inset.h;
    };
    // The second walk runs only if the first ran out of room. A callout that fits neither way is
    // left out and takes no space from later ones.
    if (!walk(true) && !walk(false)) continue;
    placed.push_back(box);
    const Color k = SideColor(theme, callout.side);
    // Drawn before the fill, so the box covers any part of the leader line that would run beneath
    // it.
    painter.canvas.Line(*anchor, {box.x + box.w / 2, box.y}, WithAlpha(k, 90), {s});
    painter.canvas.FillRect(box, Rgba(5, 12, 24, 220));
    painter.canvas.FillRect({box.x, box.y, 2 * s, box.h}, WithAlpha(k, 180));
    painter.canvas.Text(callout.title, {box.x + box.w / 2, box.y + 4 * s}, size, WithAlpha(k, 220), 1, 0, true,
                        box.w - 12 * s);
    // The second line sits one text height lower; both are limited to the box width less 6 s of
    // padding on each side.
    painter.canvas.Text(callout.body, {box.x + box.w / 2, box.y + 4 * s + line}, size, theme.textMuted, 1, 0, false,
                        box.w - 12 * s);
  }
}

}  // namespace qor::battle_ui
