/*
 * Draws the marks and text over the units in passes that depend on one another. The first pass
 * gathers the boxes that labels must keep off, and counts ships in view to decide whether the
 * plane is crowded. The second draws highlights, rings, diamonds and bars, adds the boxes of
 * brackets and bars to the same list, and queues label requests. Only then is the list handed to
 * LabelSpace and the requests served by rank, so a label knows of every bar, whichever unit came
 * first.
 */
#include "battle_ui/plane/unit_overlays.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "battle_ui/plane/tactical_overlays.h"
#include "battle_ui/plane/unit_bodies.h"
#include "battle_ui/styled_shapes.h"

namespace qor::battle_ui {

namespace {

constexpr Color kProgressTrack = Color(0x28FFFFFFu);
constexpr Color kProgressArc = Color(0xDCFFF4E8u);
constexpr Color kFlagship = Color(0xE660D8FFu);
constexpr float kPi = 3.14159265f;

// A label waiting for its turn; row indexes snapshot.units. Priority 0 is the hovered unit, 1 a
// selected one, 2 the leader of a group, 3 another ship, 4 another squadron.
struct LabelRequest {
  size_t row = 0;
  int priority = 0;
  float radius = 0;
  bool bar = false;
  bool squadron = false;
};

// An area labels avoid, except the label of the unit whose id it carries. Id -1 marks areas of no
// unit; names are only looked up for ids from 0, so such an area blocks every ship name.
struct BodyRect {
  Rect rect;
  int32_t id = -1;
};

// Labels placed so far and the ships they must not cover.
class LabelSpace {
 public:
  LabelSpace(float s, std::vector<BodyRect> bodies) : s_(s), bodies_(std::move(bodies)) {}
  bool Collides(const Rect& r, int32_t own) const {
    // The label is grown by 2 * s on each side, so a near miss counts as a collision too. Labels
    // already placed block even the same unit; only its own body boxes are let through.
    const Rect grown{r.x - 2 * s_, r.y - 2 * s_, r.w + 4 * s_, r.h + 4 * s_};
    for (const Rect& label : placed_) {
      if (Overlaps(grown, label)) return true;
    }
    for (const BodyRect& body : bodies_) {
      if (body.id != own && Overlaps(grown, body.rect)) return true;
    }
    return false;
  }
  void Place(const Rect& r) { placed_.push_back(r); }

 private:
  float s_;
  std::vector<BodyRect> bodies_;
  std::vector<Rect> placed_;
};

// How far below the unit's centre its bars hang.
float BarMargin(const PlanePainter& painter, float radius) {
  const float t = painter.view.TiltFactor();
  // With s = 1, an angled view and a tilt factor of 0.5, a radius of 20 gives 16, while a radius
  // of 2 gives 7 and is raised to the minimum of 8.
  return std::max(8 * painter.s, painter.view.angledView ? radius * t + 6 * painter.s : radius * t);
}

void DrawLabel(PlanePainter& painter, const std::string& text, Vec2 pos, float size, Color colour, uint8_t hAlign,
               bool bold) {
  TextCmd cmd;
  cmd.text = text;
  cmd.pos = pos;
  cmd.size = size;
  cmd.colour = colour;
  cmd.hAlign = hAlign;
  cmd.vAlign = 0;
  cmd.bold = bold;
  TextWithShadow(painter.canvas, cmd, painter.s);
}

}  // namespace

void DrawUnitOverlays(PlanePainter& painter) {
  const ScreenFrame& snapshot = *painter.frame.snapshot;
  const std::vector<UnitFacts>& rows = snapshot.units;
  const ViewProjection& view = painter.view;
  const Theme& theme = painter.GetTheme();
  const float s = painter.s;
  const float tilt = view.TiltFactor();
  const bool fewSelected = painter.frame.selection == nullptr || painter.frame.selection->size() <= 4;
  size_t onScreen = 0;
  std::vector<BodyRect> bodies;
  for (const UnitFacts& row : rows) {
    // Squadrons neither count towards crowding nor block labels with a body box.
    if (!row.IsInPlay() || row.kind == 1) continue;
    const Vec2 p = view.WorldToScreen(ToVec(row.position));
    if (view.viewport.Contains(p)) ++onScreen;
    // The box covers 0.6 of the drawn radius, so labels may touch a ship's rim. Ships whose
    // reduced radius is under 4 * s block nothing.
    const float r = 0.6f * UnitScreenRadius(painter, row);
    if (r >= 4 * s && view.viewport.Contains(p)) bodies.push_back({{p.x - r, p.y - tilt * r, 2 * r, 2 * tilt * r}, row.id});
  }
  // What the panels will draw over the plane: no label goes under it.
  if (painter.frame.keepClear != nullptr) {
    for (const Rect& rect : *painter.frame.keepClear) bodies.push_back({rect, -1});
  }
  const bool crowded = onScreen >= 25 || !view.IsDetailZoom();
  std::vector<uint8_t> leader(rows.size(), 0);
  for (const GroupView& group : snapshot.groups) {
    for (const int32_t member : group.members) {
      const UnitFacts* row = painter.FindUnit(member);
      if (row == nullptr || !row->IsInPlay()) continue;
      // The pointer difference is the row's index, which holds only while FindUnit returns
      // pointers into this same vector. The break makes the first member still in play the leader,
      // so the label passes on when earlier members are gone.
      leader[static_cast<size_t>(row - rows.data())] = 1;
      break;
    }
  }
  const std::vector<std::string>* names = painter.frame.names;
  std::vector<LabelRequest> requests;
  for (size_t i = 0; i < rows.size(); ++i) {
    const UnitFacts& row = rows[i];
    if (!row.IsInPlay()) continue;
    const bool sel = painter.IsSelected(row.id);
    const bool hov = row.id == painter.frame.hovered;
    const bool squadron = row.kind == 1;
    const Vec2 p = view.WorldToScreen(ToVec(row.position));
    const float radius = UnitScreenRadius(painter, row);
    if (!view.angledView && (sel || hov)) {
      DrawSelectionHighlight(painter, row, hov);
      // Its brackets, like its bars below, are the unit's: another unit's label keeps off them.
      const float r = SelectionHighlightRadius(painter, row);
      bodies.push_back({{p.x - r, p.y - r, 2 * r, 2 * r}, row.id});
    }
    if ((row.status & kStatusWithdrawing) != 0) {
      // The ring lies 9 * s outside the unit and is never smaller than 18 * s, so tiny ships still
      // show it.
      const float q = 9 * s + std::max(9 * s, radius);
      painter.canvas.StrokeCircle(p, q, kProgressTrack, {2 * s});
      // A spool fraction of 0.25 sweeps a quarter turn; the clamp keeps larger values from running
      // past a full one.
      painter.canvas.StrokeArc(p, q, kPi / 2, -kFullTurn * std::clamp(row.spoolFraction, 0.0f, 1.0f), kProgressArc,
                               {2 * s});
    }
    // With s = 1 a radius of 20 gives a bar 30 wide; 10 would give 15 and is raised to 26, 60
    // would give 90 and is cut to 70.
    const float width = std::clamp(1.5f * radius, 26 * s, 70 * s);
    const float left = p.x - width / 2;
    const float top = p.y + BarMargin(painter, radius) + 4 * s;
    if ((row.status & kStatusFlagship) != 0) {
      // The centre is level with the middle of the bar, which is 8 * s high, and the diamond keeps
      // its place when no bar is drawn.
      const Vec2 c{left - 7 * s, top + 4 * s};
      painter.canvas.FillPolygon({{c.x, c.y - 3.5f * s}, {c.x + 3.5f * s, c.y}, {c.x, c.y + 3.5f * s}, {c.x - 3.5f * s, c.y}},
                                 kFlagship);
    }
    bool bar = false;
    if (!squadron && (sel || hov || view.IsDetailZoom())) {
      DrawDualBar(painter.canvas, {left, top, width, 8 * s}, row.shieldFraction, row.hullFraction,
                  theme.HealthColor(row.hullFraction), theme, s);
      bodies.push_back({{left, top, width, 8 * s}, row.id});
      bar = true;
    }
    if (squadron) {
      requests.push_back({i, hov ? 0 : sel ? 1 : 4, 0, false, true});
      continue;
    }
    const bool named = names != nullptr && row.id >= 0 && static_cast<size_t>(row.id) < names->size();
    // Hovered ships and group leaders ask for a name however full the plane is. Selected ones do
    // so while at most four units are selected, or when it is not crowded; other ships need an
    // uncrowded plane and a radius of 14 * s.
    const bool wants = hov || (sel && fewSelected) || leader[i] != 0 || (!crowded && (sel || radius >= 14 * s));
    if (named && wants) requests.push_back({i, hov ? 0 : sel ? 1 : leader[i] != 0 ? 2 : 3, radius, bar, false});
  }
  // Most wanted first, bigger ships first within a rank.
  std::stable_sort(requests.begin(), requests.end(), [](const LabelRequest& a, const LabelRequest& b) {
    return a.priority != b.priority ? a.priority < b.priority : a.radius > b.radius;
  });
  LabelSpace space(s, std::move(bodies));
  const TextMeasurer* measurer = painter.frame.measurer;
  const auto measure = [&](const std::string& text, float z) {
    // Without a measurer the size is estimated from the byte count: five bytes at size 11 come to
    // 30.8 by 14.3.
    const float w = measurer != nullptr ? measurer->MeasureText(text, z, false) : 0.56f * z * static_cast<float>(text.size());
    const float h = measurer != nullptr ? measurer->Ascent(z) + measurer->Descent(z) : 1.3f * z;
    return Vec2{w, h};
  };
  for (const LabelRequest& request : requests) {
    const UnitFacts& row = rows[request.row];
    const Color k = WithAlpha(SideColor(theme, row.side), 230);
    if (request.squadron) {
      const std::string text = std::to_string(row.craftAlive);
      const Vec2 a = ProjectUnitPoint(view, ToVec(row.position), true);
      const float o = painter.detailed ? std::max(10 * s, row.radius * view.zoom) : 8 * s;
      const float z = 9.5f * s;
      const Vec2 size = measure(text, z);
      const Rect r{a.x + o, a.y - o - size.y, size.x, size.y};
      // Hovered and selected squadrons keep their count even where it collides; the others give it
      // up.
      if (space.Collides(r, row.id) && request.priority > 1) continue;
      space.Place(r);
      painter.labels.push_back(r);
      DrawLabel(painter, text, {r.x, r.y}, z, k, 0, true);
      continue;
    }
    const std::string& name = (*names)[static_cast<size_t>(row.id)];
    const Vec2 p = view.WorldToScreen(ToVec(row.position));
    const float z = 11 * s;
    const Vec2 size = measure(name, z);
    const float m = BarMargin(painter, UnitScreenRadius(painter, row));
    // The bar reaches from 4 * s to 12 * s past the margin, so a name under it starts at 13 * s.
    // The bar carries the unit's own id and would not block the name, which is why the offset must
    // do it.
    const Rect below{p.x - size.x / 2, p.y + m + (request.bar ? 13 * s : 4 * s), size.x, size.y};
    const Rect above{below.x, p.y - m - 4 * s - size.y, size.x, size.y};
    // Below is preferred, then above. If both are taken, only the hovered ship gets its name,
    // below and overlapping; a selected ship goes without.
    const Rect* chosen = !space.Collides(below, row.id)   ? &below
                         : !space.Collides(above, row.id) ? &above
                         : request.priority == 0          ? &below
                                                          : nullptr;
    if (chosen == nullptr) continue;
    space.Place(*chosen);
    painter.labels.push_back(*chosen);
    DrawLabel(painter, name, {p.x, chosen->y}, z, k, 1, false);
  }
}

}  // namespace qor::battle_ui
