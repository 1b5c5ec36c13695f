/*
 * Draws weapon reach, targeting, motion and tractor links over the plane, reading the frame's
 * snapshot and unit details afresh on each call. Ranges are kept in world units and drawn with the
 * canvas's world shapes, whereas lines, brackets and labels are worked out in screen pixels after
 * projection. Range labels share one list of placed boxes per pass, so the order of drawing
 * decides which label survives a collision. Units are looked up by id, and a link whose unit can't
 * be found is skipped.
 */
#include "battle_ui/plane/tactical_overlays.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "battle_ui/plane/plane_hash.h"

namespace qor::battle_ui {

namespace {

// Half of a 100 degree arc, in radians. The four directions lie a quarter turn apart, so
// neighbouring arcs overlap by 10 degrees.
constexpr float kHalfArc = 0.87266463f;
constexpr float kArcSweep = 1.7453293f;
constexpr float kPi = 3.14159265f;
constexpr std::array<float, 4> kArcDirections = {0, kPi, kPi / 2, -kPi / 2};
constexpr std::array<const char*, 3> kKindNames = {"ARCLANCE", "ION", "LASER"};
constexpr Color kGold = Color(0xFF60D0F0u);

std::string Kilometres(const char* prefix, float units) {
  char buffer[32];
  // Only the number goes through the fixed buffer, so a long prefix can't be cut short: 4500 units
  // give "4.5 km".
  std::snprintf(buffer, sizeof buffer, "%.1f km", static_cast<double>(units / 1000));
  return std::string(prefix) + buffer;
}

// The kind whose colour an arc takes: ion over Arclance only when it outnumbers it, then lasers over
// whichever leads; ties keep the earlier kind.
int DominantKind(int32_t arclance, int32_t ion, int32_t laser) {
  // With counts 2, 3, 3 ion takes the lead at 3 and laser, being equal, doesn't displace it. With
  // 2, 2, 1 the result stays 0.
  int kind = 0;
  int32_t lead = arclance;
  if (ion > std::max(arclance, 0)) {
    kind = 1;
    lead = ion;
  }
  if (laser > lead) kind = 2;
  return kind;
}

}  // namespace

void DrawWeaponArcs(PlanePainter& painter) {
  if (painter.frame.details == nullptr) return;
  const std::vector<UnitDetails>& details = *painter.frame.details;
  const ViewProjection& view = painter.view;
  const Theme& theme = painter.GetTheme();
  const float s = painter.s;
  const bool single = details.size() == 1;
  // Lives outside the loop so that labels of different ships also avoid one another; ships earlier
  // in the details get first pick.
  std::vector<Rect> placed;
  for (const UnitDetails& record : details) {
    const UnitFacts* row = painter.FindUnit(record.id);
    if (row == nullptr || !row->IsInPlay()) continue;
    const Vec2 p = ToVec(row->position);
    const std::array<Color, 3> colours = {SideColor(theme, row->side), theme.beamColour, kGold};
    std::array<float, 3> ranges{};
    // Recorded ranges are in steps of 150 world units: 30 becomes 4500. The tractor range below is
    // used as it stands.
    for (size_t j = 0; j < 3; ++j) ranges[j] = static_cast<float>(record.weaponRanges[j]) * 150;
    for (size_t arc = 0; arc < 4; ++arc) {
      // The counts are laid out arc by arc, three kinds to an arc, in the same order as colours
      // and ranges.
      const int32_t* counts = &record.weaponCounts[arc * 3];
      const std::array<bool, 3> present = {counts[0] >= 1, counts[1] > 0, counts[2] > 0};
      if (!present[0] && !present[1] && !present[2]) continue;
      float reach = 0;
      // The arc extends to the longest range among the kinds mounted in it, which need not be the
      // kind that gives it its colour.
      for (size_t j = 0; j < 3; ++j) {
        if (present[j]) reach = std::max(reach, ranges[j]);
      }
      const Color c = colours[static_cast<size_t>(DominantKind(counts[0], counts[1], counts[2]))];
      const float a = row->heading + kArcDirections[arc] - kHalfArc;
      // Alphas drop sharply when several ships are shown, since their sectors pile up on one
      // another.
      painter.canvas.WorldRingSectorGradient(view, p, 0, reach, a, kArcSweep, WithAlpha(c, single ? 4 : 0),
                                             WithAlpha(c, single ? 46 : 7));
      if (single) painter.canvas.WorldArc(view, p, reach, a, kArcSweep, WithAlpha(c, 70), {s, 0, 0, 0, 4 * s}, true);
      painter.canvas.WorldArc(view, p, reach, a, kArcSweep, WithAlpha(c, single ? 190 : 80), {1.5f * s});
      if (single) {
        for (const float b : {a, a + kArcSweep}) {
          painter.canvas.Line(view.WorldToScreen(p), view.WorldToScreen({p.x + reach * std::cos(b), p.y + reach * std::sin(b)}),
                              WithAlpha(c, 50), {s});
        }
      }
    }
    constexpr std::array<StrokeStyle, 3> kRingStrokes = {StrokeStyle{1}, StrokeStyle{1, 10, 5, 0, 0},
                                                          StrokeStyle{1.2f, 2, 4, 0, 0}};
    for (size_t j = 0; j < 3; ++j) {
      // The rings depend on range alone, so a kind with a range gets its ring even when no arc
      // counts a weapon of it.
      if (!(ranges[j] > 0)) continue;
      const StrokeStyle& unit = kRingStrokes[j];
      painter.canvas.WorldCircle(view, p, ranges[j], WithAlpha(colours[j], 120),
                                 {unit.width * s, unit.dash * s, unit.gap * s, 0, 0});
      DrawRangeCallout(painter, p, ranges[j], Kilometres((std::string(kKindNames[j]) + " ").c_str(), ranges[j]),
                       WithAlpha(colours[j], 255), placed);
    }
    if (record.tractorRange > 0) {
      painter.canvas.WorldCircle(view, p, record.tractorRange, WithAlpha(theme.beamColour, 130),
                                 {s, 1.5f * s, 3.5f * s, 0, 0});
      DrawRangeCallout(painter, p, record.tractorRange, Kilometres("TRACTOR ", record.tractorRange),
                       WithAlpha(theme.beamColour, 255), placed);
    }
  }
}

void DrawRangeCallout(PlanePainter& painter, Vec2 position, float radius, const std::string& text, Color colour,
                      std::vector<Rect>& placed) {
  const ViewProjection& view = painter.view;
  const float s = painter.s;
  const Vec2 q = view.WorldToScreen(position);
  // 0.7071 is the cosine of 45 degrees, which puts the anchor on the ring's upper right. The tilt
  // factor shortens the vertical part so that it stays on the ring when the plane is tilted. A
  // radius of 1000 at zoom 0.1 gives a reach of about 71 pixels.
  const float reach = 0.7071f * radius * view.zoom;
  const Vec2 anchor{q.x + reach, q.y - view.TiltFactor() * reach};
  const TextMeasurer* measurer = painter.frame.measurer;
  // Must use the same size and weight as the Text call below, or the box won't fit its caption.
  // Without a measurer the width is estimated per character.
  const float width =
      measurer != nullptr ? measurer->MeasureText(text, 9 * s, true) : 5.5f * s * static_cast<float>(text.size());
  const Rect box{anchor.x + 4 * s, anchor.y - 13 * s, width + 8 * s, 12 * s};
  if (!view.viewport.Contains(anchor)) return;
  // A label that would collide is dropped rather than moved, and doesn't join the list, so it
  // blocks no later one.
  for (const Rect& other : placed) {
    if (Overlaps(box, other)) return;
  }
  placed.push_back(box);
  painter.canvas.Line(anchor, {box.x, box.y + box.h}, WithAlpha(colour, 120), {s});
  painter.canvas.FillRect(box, Color(0xBE0A0502u));
  painter.canvas.FillRect({box.x, box.y + 12 * s - s, box.w, s}, WithAlpha(colour, 150));
  painter.canvas.Text(text, {box.x + 4 * s, box.y + 6 * s}, 9 * s, WithAlpha(colour, 230), 0, 1, true, 0);
}

void DrawTargetLines(PlanePainter& painter) {
  const ScreenFrame& snapshot = *painter.frame.snapshot;
  const ViewProjection& view = painter.view;
  const Theme& theme = painter.GetTheme();
  const float s = painter.s;
  // Wrapped while still a double, so that a long-running clock doesn't lose its fine steps when
  // narrowed to float.
  const float march = static_cast<float>(std::fmod(painter.frame.clock * 24, 1000.0));
  const bool nothingSelected = painter.frame.selection == nullptr || painter.frame.selection->empty();
  std::vector<int32_t> bracketed;
  for (const UnitFacts& row : snapshot.units) {
    if (!row.IsInPlay() || row.target == -1) continue;
    const bool selected = painter.IsSelected(row.id);
    // With a selection only the selected units show lines. With none, the viewer's own side shows
    // all of its lines, fainter.
    if (!selected && !(nothingSelected && row.side == painter.frame.viewerSide)) continue;
    const UnitFacts* target = painter.FindUnit(row.target);
    if (target == nullptr) continue;
    const Color side = SideColor(theme, row.side);
    const Color d = WithAlpha(side, selected ? 210 : 90);
    const Vec2 p = view.WorldToScreen(ToVec(row.position));
    const Vec2 q = view.WorldToScreen(ToVec(target->position));
    // A solid line means the unit is firing; marching dashes mean it has a target but isn't
    // firing.
    if (row.firing == 1) {
      if (selected) painter.canvas.Line(p, q, WithAlpha(side, 50), {s, 0, 0, 0, 3 * s}, true);
      painter.canvas.Line(p, q, d, {1.5f * s});
    } else {
      painter.canvas.Line(p, q, d, {1.5f * s, 7 * s, 5 * s, -march * s, 0});
    }
    // Several selected ships may share a target. It is bracketed once, in the colour of the first
    // of them, or the translucent arcs would build up.
    if (!selected || std::find(bracketed.begin(), bracketed.end(), target->id) != bracketed.end()) continue;
    bracketed.push_back(target->id);
    const float g = std::max(11 * s, UnitScreenRadius(painter, *target) + 6 * s);
    // Each arc spans 0.64 radians centred on a diagonal: the first starts at 0.785 - 0.32 = 0.465
    // and the others follow at quarter turns.
    for (const float start : {0.4653982f, 2.0361946f, 3.606991f, 5.177787f}) {
      painter.canvas.StrokeArc(q, g, start, 0.64f, WithAlpha(side, 210), {1.5f * s});
    }
  }
  for (const UnitFacts& row : snapshot.units) {
    if (!row.IsInPlay() || !painter.IsSelected(row.id)) continue;
    const Vec2 p = view.WorldToScreen(ToVec(row.position));
    // The arrow ends where the unit would be after ten time units at its present velocity.
    // Projecting both ends lets it follow the view's tilt.
    const Vec2 q = view.WorldToScreen({row.position.x + row.velocity.x * 10, row.position.y + row.velocity.y * 10});
    const float length = std::hypot(q.x - p.x, q.y - p.y);
    // Hides the arrow of a nearly still unit and also keeps the division by length below away from
    // zero.
    if (length < 4 * s) continue;
    const Color c = WithAlpha(SideColor(theme, row.side), 150);
    const Vec2 u{(q.x - p.x) / length, (q.y - p.y) / length};
    const Vec2 v{-u.y, u.x};
    painter.canvas.Line(p, q, c, {s, 1.5f * s, 4 * s, 0, 0});
    painter.canvas.Polyline({{q.x - 5 * s * u.x + 5 * s * v.x, q.y - 5 * s * u.y + 5 * s * v.y},
                             q,
                             {q.x - 5 * s * u.x - 5 * s * v.x, q.y - 5 * s * u.y - 5 * s * v.y}},
                            c, {1.5f * s}, false);
  }
}

void DrawTractorBeams(PlanePainter& painter) {
  const ScreenFrame& snapshot = *painter.frame.snapshot;
  const ViewProjection& view = painter.view;
  const float s = painter.s;
  const double clock = painter.frame.clock;
  // Pulses between 0.2 and 1, so the beam dims but doesn't vanish: the wide alpha runs from 44 to
  // 100.
  const float t = 0.4f * static_cast<float>(std::sin(clock * 6)) + 0.6f;
  const Color k = painter.GetTheme().beamColour;
  for (const TractorLink& link : snapshot.tractorLinks) {
    const UnitFacts* holder = painter.FindUnit(link.holder);
    const UnitFacts* held = painter.FindUnit(link.held);
    if (holder == nullptr || held == nullptr) continue;
    const Vec2 a = view.WorldToScreen(ToVec(holder->position));
    const Vec2 b = view.WorldToScreen(ToVec(held->position));
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    // Two units on the same pixel give no direction, and n would divide by zero.
    if (length < 1) continue;
    const Vec2 n{-(b.y - a.y) / length, (b.x - a.x) / length};
    const float m = 1.5f * s;
    // Half-width of the cone at the held unit, with a floor that keeps it wider than the 1.5
    // scaled pixels at the holder when zoomed far out.
    const float g = std::max(4 * s, held->radius * view.zoom * 0.7f);
    const Color wide = WithAlpha(k, Alpha(70 * t + 30));
    const Color narrow = WithAlpha(k, Alpha(20 * t + 10));
    // Colours go with the corners in order: the two at the holder are brighter, the two at the
    // held unit fainter.
    painter.canvas.FillPolygonShaded(
        {{a.x + n.x * m, a.y + n.y * m}, {b.x + n.x * g, b.y + n.y * g}, {b.x - n.x * g, b.y - n.y * g},
         {a.x - n.x * m, a.y - n.y * m}},
        {wide, narrow, narrow, wide}, true);
    painter.canvas.Line(a, b, WithAlpha(k, Alpha(130 * t)), {s, 0, 0, 0, 2 * s}, true);
    for (const double offset : {0.0, 0.25, 0.5, 0.75}) {
      // u falls from 1 to 0, so the bars travel from the held unit to the holder. The sine in
      // their alpha is zero at both ends, which hides the jump back.
      const float u = 1 - Frac(clock * 0.6 + offset);
      const Vec2 mid{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
      // Same interpolation as the cone's edges, so a bar spans it exactly: halfway along, w is the
      // mean of m and g.
      const float w = m + (g - m) * u;
      painter.canvas.Line({mid.x + n.x * w, mid.y + n.y * w}, {mid.x - n.x * w, mid.y - n.y * w},
                          WithAlpha(k, Alpha(110 * std::sin(u * kPi))), {s}, true);
    }
    painter.canvas.Glow(a, 6 * s, WithAlpha(k, 150), true);
  }
}

}  // namespace qor::battle_ui
