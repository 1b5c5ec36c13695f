/*
 * Turns units into canvas commands: a sprite when the catalogue has one, otherwise shapes built
 * from a class silhouette. DrawUnitBody chooses between a single craft, a station and a ship, and
 * a ship too small on screen shrinks to a class marker. Silhouettes are in units of the ship's
 * radius with the bow along x; ships are rotated in the world and then projected, while craft and
 * markers are laid out directly in screen pixels. Shadows and selection highlights are separate
 * calls, so the caller decides how they layer with the bodies.
 */
#include "battle_ui/plane/unit_bodies.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "battle_ui/plane/ship_damage.h"

namespace qor::battle_ui {

namespace {

constexpr float kHalfTurn = 3.1415927f;
constexpr Color kDetailTarget = Color(0xFF0B0604u);  // red 4, green 6, blue 11
constexpr Color kShadow = Color(0x5A000000u);
constexpr Color kMarkerStripe = Color(0xC80B0604u);
constexpr Color kBracketShade = Color(0x82000000u);
constexpr Color kWhite = Color(0xFFFFFFFFu);
// Indexed by side, 0 then 1: an orange and a pale blue, with the same colours again at higher
// alpha for the core.
constexpr Color kEngineHalo[2] = {Color(0x2D6A8AFFu), Color(0x2DFFD09Fu)};
constexpr Color kEngineCore[2] = {Color(0xC86A8AFFu), Color(0xC8FFD09Fu)};
constexpr Color kOwnHighlight = Color(0xFFFFF0D8u);    // red 216, green 240, blue 255
constexpr Color kEnemyHighlight = Color(0xFF6A7AFFu);  // red 255, green 122, blue 106

// Clamps before the cast, because converting an out-of-range double to uint8_t is undefined.
uint8_t Channel(double v) { return static_cast<uint8_t>(std::clamp(std::trunc(v), 0.0, 255.0)); }

// Red, green and blue k of the way from a to b; the given alpha.
Color MoveRgb(Color a, Color b, double k, uint8_t alpha) {
  // Works in doubles so that a falling channel goes negative cleanly: from 200 to 100 at k 0.25
  // gives 175.
  Color c;
  c.r = Channel(a.r + (static_cast<double>(b.r) - a.r) * k);
  c.g = Channel(a.g + (static_cast<double>(b.g) - a.g) * k);
  c.b = Channel(a.b + (static_cast<double>(b.b) - a.b) * k);
  c.a = alpha;
  return c;
}

// The side colour softened 40 % towards white while the overlay shows; white on the detailed plane.
Color SpriteTint(const PlanePainter& painter, uint8_t side) {
  if (painter.detailed) return kWhite;
  const Color k = SideColor(painter.GetTheme(), side);
  Color c;
  // Keeps 60 % of the distance from white, so a channel of 0 becomes 102 and one of 255 stays as
  // it is.
  c.r = Channel(255 + (static_cast<double>(k.r) - 255) * 0.6);
  c.g = Channel(255 + (static_cast<double>(k.g) - 255) * 0.6);
  c.b = Channel(255 + (static_cast<double>(k.b) - 255) * 0.6);
  c.a = k.a;
  return c;
}

// Appends to the canvas's command list, so a sprite takes its place in the order of the
// surrounding canvas calls. The size is in screen pixels; callers apply the zoom themselves.
void RecordSprite(PlanePainter& painter, int32_t key, Vec2 point, float heading, float size, Color tint) {
  SpriteCmd sprite;
  sprite.spriteId = static_cast<uint32_t>(key);
  sprite.angledView = painter.view.angledView;
  sprite.pos = point;
  sprite.heading = heading;
  sprite.size = size;
  sprite.tint = tint;
  painter.canvas.Commands().emplace_back(std::move(sprite));
}

// The sprite's scale when the catalogue has the key for this view and the scale is positive, else 0.
float SpriteScaleOf(const PlanePainter& painter, int32_t key, bool* found) {
  const SpriteCatalog* sprites = painter.frame.sprites;
  *found = sprites != nullptr && sprites->Lookup(key, painter.view.angledView) != nullptr;
  // A result of 0 has two meanings, no sprite or a sprite without a usable scale, so callers need
  // `found` to choose the drawing and the scale only for its size.
  if (!*found) return 0;
  const float scale = sprites->SpriteScale(key);
  return scale > 0 ? scale : 0;
}

void DrawStation(PlanePainter& painter, const UnitFacts& row) {
  const ViewProjection& view = painter.view;
  const float s = painter.s;
  const Vec2 p = view.WorldToScreen(ToVec(row.position));
  const Color k = SideColor(painter.GetTheme(), row.side);
  bool found = false;
  const float scale = SpriteScaleOf(painter, row.typeIndex, &found);
  if (found) {
    // Without a usable scale the sprite spans the station's diameter. The floor of 20 scaled
    // pixels keeps a station visible at any zoom and matches the 10 pixel radius floor of the
    // drawn shape below.
    const float base = scale > 0 ? scale : 2 * row.radius;
    RecordSprite(painter, row.typeIndex, p, view.WorldAngleToScreen(row.heading), std::max(20 * s, base * view.zoom),
                 SpriteTint(painter, row.side));
    return;
  }
  const float m = std::max(10 * s, row.radius * view.zoom);
  painter.canvas.FillCircle(p, m, painter.detailed ? Color(0xFF98908Au) : WithAlpha(k, 60));
  painter.canvas.Line({p.x - m, p.y}, {p.x + m, p.y}, Color(0xC83A3430u), {1.5f * s});
  painter.canvas.FillCircle({p.x + 0.35f * m, p.y - 0.4f * m}, 0.22f * m, Color(0xFF68605Au));
  painter.canvas.StrokeCircle(p, m, WithAlpha(k, 220), {1.5f * s});
}

void DrawEngines(PlanePainter& painter, const UnitFacts& row, const Silhouette& sil) {
  const ViewProjection& view = painter.view;
  const double clock = painter.frame.clock;
  // Ion-disrupted engines flicker: off for a seventh of a second in every two sevenths, out of step.
  if ((row.status & kStatusIonised) != 0 && std::fmod(row.id + clock * 7, 2.0) < 1) return;
  // First a bare factor, then a pixel radius once multiplied below. A withdrawing ship's engines
  // swell as it spools up, to 2.5 times at a spool fraction of 1.
  float g = (row.status & kStatusWithdrawing) != 0 ? 1.5f * row.spoolFraction + 1 : 1.0f;
  g *= std::max(view.zoom * row.radius * 0.028f, 1.2f * painter.s);
  const float c = std::cos(row.heading);
  const float sn = std::sin(row.heading);
  // Folds any side other than 1 to 0, so the two-entry colour tables can't be overrun.
  const uint8_t side = row.side == 1 ? 1 : 0;
  for (const Vec2& e : sil.engines) {
    // Sets the glow slightly astern of the engine point. The offset is in radii, like the
    // silhouette, and is applied before rotation so that it follows the heading.
    const float x = e.x - 0.02f;
    const Vec2 world{row.position.x + (x * c - e.y * sn) * row.radius, row.position.y + (x * sn + e.y * c) * row.radius};
    const Vec2 at = view.WorldToScreen(world);
    painter.canvas.FillCircle(at, 2 * g, kEngineHalo[side], true);
    painter.canvas.FillCircle(at, g, kEngineCore[side], true);
  }
}

void DrawShip(PlanePainter& painter, const UnitFacts& row) {
  const ViewProjection& view = painter.view;
  const float s = painter.s;
  const uint16_t code = UnitClassCode(static_cast<uint32_t>(row.typeIndex), row.kind);
  const Silhouette& sil = UnitSilhouette(code);
  const Vec2 p = view.WorldToScreen(ToVec(row.position));
  const Color k = SideColor(painter.GetTheme(), row.side);
  // Below 9 scaled pixels of radius the marker replaces everything, including damage and the ion
  // ring. The high byte of the class code selects its shape.
  if (9 * s > row.radius * view.zoom) {
    DrawClassMarker(painter, p, view.ScreenAngleOf(row.heading), row.side, code >> 8);
    return;
  }
  bool found = false;
  const float scale = SpriteScaleOf(painter, row.typeIndex, &found);
  // Length in world units, shared by the sprite, the damage and the ion ring so that they agree.
  // When no sprite is found the scale is 0 and this is the silhouette's own diameter.
  const float size = scale > 0 ? scale : 2 * row.radius;
  if (found) {
    // Sprites take their angle from WorldAngleToScreen, markers and craft shapes from
    // ScreenAngleOf. The two aren't interchangeable.
    RecordSprite(painter, row.typeIndex, p, view.WorldAngleToScreen(row.heading), size * view.zoom,
                 SpriteTint(painter, row.side));
  } else if (painter.detailed) {
    const Color grey = HullGrey(row.side);
    // The outline leans 55 % towards the side colour and the details 45 % towards near black, so
    // the side still reads on a grey hull.
    FillSilhouette(painter, sil, ToVec(row.position), row.heading, row.radius, grey, MoveRgb(grey, k, 0.55, 230),
                   MoveRgb(grey, kDetailTarget, 0.45, 200));
    DrawEngines(painter, row, sil);
  } else {
    FillSilhouette(painter, sil, ToVec(row.position), row.heading, row.radius, WithAlpha(k, 70), WithAlpha(k, 235),
                   WithAlpha(k, 80));
  }
  // Comes after the hull, or the hull would cover the scorches and fires.
  if (painter.detailed) DrawShipDamage(painter, row, size);
  if ((row.status & kStatusIonised) != 0) {
    const double pulse = 0.5 * std::sin(row.id + painter.frame.clock * 23) + 0.5;
    // The pulse runs from 0 to 1, giving alphas from 60 to 180, and the id keeps ships from
    // pulsing in unison. The ring's radius of 0.58 lengths lies just outside the half-length.
    const auto alpha = static_cast<uint8_t>(std::floor(pulse * 120 + 60));
    painter.canvas.WorldCircle(view, ToVec(row.position), 0.58f * size, WithAlpha(painter.GetTheme().beamColour, alpha),
                               {1.5f * s, 3 * s, 5 * s, 0, 0}, true);
  }
}

}  // namespace

void DrawUnitBody(PlanePainter& painter, const UnitFacts& row, const CraftView* craft, const CraftStyle* style) {
  const ViewProjection& view = painter.view;
  if (craft != nullptr) {
    // A missing style falls back to the defaults of CraftStyle.
    const CraftStyle used = style != nullptr ? *style : CraftStyle{};
    // Raised to squadron height, whereas DrawCraftShadows projects the same position onto the
    // plane; the gap between them shows the altitude.
    const Vec2 p = view.WorldToScreenAt(ToVec(craft->position), kSquadronHeight);
    DrawCraft(painter, row.kind, row.typeIndex, used, p, view.ScreenAngleOf(craft->heading),
              used.hasSprite ? kWhite : used.tint, view.WorldAngleToScreen(craft->heading));
    return;
  }
  // Kind 2 is a station; any other kind without a craft is drawn as a ship.
  if (row.kind == 2) {
    DrawStation(painter, row);
    return;
  }
  DrawShip(painter, row);
}

void DrawCraft(PlanePainter& painter, uint8_t category, int32_t classCode, const CraftStyle& style, Vec2 point,
               float direction, Color colour, float spriteHeading) {
  // Full length in screen pixels, not scaled by the zoom here.
  const float z = style.size;
  if (style.hasSprite) {
    // A sprite uses spriteHeading and ignores direction; the polygons below do the reverse, so
    // callers pass both.
    RecordSprite(painter, classCode, point, spriteHeading, z, colour);
    return;
  }
  const Silhouette& sil = UnitSilhouette(UnitClassCode(static_cast<uint32_t>(classCode), category));
  const float ca = std::cos(direction);
  const float sa = std::sin(direction);
  // The second axis is the direction turned by a quarter. Screen y grows downwards, hence the
  // minus signs below: with direction 0 and size 20, (1, 0) lands 10 pixels to the right and (0,
  // 1) 10 pixels up.
  const float cb = std::cos(direction + kHalfTurn * 0.5f);
  const float sb = std::sin(direction + kHalfTurn * 0.5f);
  const float half = z / 2;
  for (const std::vector<Vec2>& fill : sil.fills) {
    std::vector<Vec2> points;
    points.reserve(fill.size());
    for (const Vec2& q : fill) {
      points.push_back({point.x + ca * q.x * half + cb * q.y * half, point.y - sa * q.x * half - sb * q.y * half});
    }
    painter.canvas.FillPolygon(std::move(points), colour);
  }
}

// Shadows for a whole list in one pass, meant to go down before the bodies, since a shadow drawn
// later would darken neighbouring craft. Entries without a craft or a row are skipped.
void DrawCraftShadows(PlanePainter& painter, const std::vector<BodyEntry>& craft) {
  const ViewProjection& view = painter.view;
  const float s = painter.s;
  for (const BodyEntry& entry : craft) {
    if (entry.craft == nullptr || entry.row == nullptr) continue;
    const CraftStyle style = entry.style != nullptr ? *entry.style : CraftStyle{};
    const float z = style.size;
    const Vec2 g = view.WorldToScreen(ToVec(entry.craft->position));
    if (view.angledView) {
      // In the angled view a flat diamond, 0.9 of the size wide and 0.4 high, lies at the ground
      // point whatever the heading.
      painter.canvas.FillPolygon({{g.x - 0.45f * z, g.y}, {g.x, g.y + 0.2f * z}, {g.x + 0.45f * z, g.y}, {g.x, g.y - 0.2f * z}},
                                 kShadow);
    } else {
      // From above there is no height to see, so the craft's own shape is shifted down and to the
      // right instead: by 9 and 13 pixels for size 20 at scale 1.
      DrawCraft(painter, entry.row->kind, entry.row->typeIndex, style, {g.x + 2 * s + 0.35f * z, g.y + 3 * s + 0.5f * z},
                view.ScreenAngleOf(entry.craft->heading), kShadow, view.WorldAngleToScreen(entry.craft->heading));
    }
  }
}

void DrawClassMarker(PlanePainter& painter, Vec2 point, float direction, uint8_t side, int32_t markerType) {
  // Needed because the switch's default draws type 8, so an unknown type would otherwise appear as
  // that disc.
  if (markerType < 0 || markerType > 8) return;
  const float s = painter.s;
  // Marker size depends on the interface scale alone, so markers stay readable however far the
  // view is zoomed out.
  float q = 8 * s;
  const Color k = WithAlpha(SideColor(painter.GetTheme(), side), 255);
  const Color ka = WithAlpha(k, 190);
  const Color kb = WithAlpha(k, 120);
  const float ca = std::cos(direction);
  const float sa = std::sin(direction);
  const float cb = std::cos(direction + kHalfTurn * 0.5f);
  const float sb = std::sin(direction + kHalfTurn * 0.5f);
  // (f, r): f along the direction, r across it.
  const auto at = [&](float f, float r) { return Vec2{point.x + ca * f + cb * r, point.y - sa * f - sb * r}; };
  Canvas& canvas = painter.canvas;
  switch (markerType) {
    case 1:
      // Type 1 is type 0 enlarged by 35 %; q has to change before the fall-through.
      q = 8 * s * 1.35f;
      [[fallthrough]];
    case 0:
      // The arrowhead is notched at the stern, so it is filled as two triangles that meet on the
      // centre line and outlined as one shape.
      canvas.FillPolygon({at(q, 0), at(-0.75f * q, 0.7f * q), at(-0.35f * q, 0)}, ka);
      canvas.FillPolygon({at(q, 0), at(-0.35f * q, 0), at(-0.75f * q, -0.7f * q)}, ka);
      canvas.Polyline({at(q, 0), at(-0.75f * q, 0.7f * q), at(-0.35f * q, 0), at(-0.75f * q, -0.7f * q)}, k, {s}, true);
      break;
    case 2:
    case 3:
      canvas.FillPolygon({at(0.9f * q, 0), at(0, 0.45f * q), at(-0.81f * q, 0), at(0, -0.45f * q)}, ka);
      // Type 3 is the diamond of type 2 with a bar across the stern.
      if (markerType == 3) canvas.Line(at(-0.9f * q, 0.6f * q), at(-0.9f * q, -0.6f * q), k, {1.5f * s});
      break;
    case 4:
      canvas.FillPolygon({at(0.9f * q, 0.5f * q), at(-0.9f * q, 0.5f * q), at(-0.9f * q, -0.5f * q), at(0.9f * q, -0.5f * q)},
                         ka);
      canvas.Line(at(0.7f * q, 0), at(-0.7f * q, 0), kMarkerStripe, {1.5f * s});
      break;
    case 5:
      canvas.FillPolygon({at(q, 0), at(-0.8f * q, 0.7f * q), at(-0.8f * q, -0.7f * q)}, ka);
      // The rear corners lie about 1.06q from the centre, so the ring clears the triangle.
      canvas.StrokeCircle(point, 1.25f * q, k, {s});
      break;
    case 6:
      canvas.FillPolygon({at(0.75f * q, 0.3f * q), at(0.3f * q, 0.75f * q), at(-0.3f * q, 0.75f * q),
                          at(-0.75f * q, 0.3f * q), at(-0.75f * q, -0.3f * q), at(-0.3f * q, -0.75f * q),
                          at(0.3f * q, -0.75f * q), at(0.75f * q, -0.3f * q)},
                         kb);
      canvas.StrokeCircle(point, 0.8f * q, k, {s});
      break;
    case 7: {
      // A smaller arrowhead without an outline, which sets it apart from type 0.
      const float w = 0.7f * q;
      canvas.FillPolygon({at(w, 0), at(-0.8f * w, 0.7f * w), at(-0.3f * w, 0)}, ka);
      canvas.FillPolygon({at(w, 0), at(-0.3f * w, 0), at(-0.8f * w, -0.7f * w)}, ka);
      break;
    }
    default:  // 8
      canvas.FillCircle(point, 1.6f * q, kb);
      canvas.StrokeCircle(point, 1.6f * q, k, {1.5f * s});
      break;
  }
}

// Scales, rotates and moves points into the world and only then projects them, so the shape
// foreshortens with a tilted view. With heading a quarter turn and radius 50, (1, 0) ends up 50
// units along world y.
std::vector<Vec2> SilhouettePoints(const PlanePainter& painter, const std::vector<Vec2>& points, Vec2 position,
                                   float heading, float radius) {
  const float c = std::cos(heading);
  const float sn = std::sin(heading);
  std::vector<Vec2> out;
  out.reserve(points.size());
  for (const Vec2& q : points) {
    out.push_back(painter.view.WorldToScreen(
        {position.x + (q.x * c - q.y * sn) * radius, position.y + (q.x * sn + q.y * c) * radius}));
  }
  return out;
}

void FillSilhouette(PlanePainter& painter, const Silhouette& silhouette, Vec2 position, float heading, float radius,
                    Color fill, Color outline, Color detail) {
  const float s = painter.s;
  for (const std::vector<Vec2>& polygon : silhouette.fills) {
    // Fills go down first, then details, then the outline, so the lines stay visible on the hull.
    painter.canvas.FillPolygon(SilhouettePoints(painter, polygon, position, heading, radius), fill);
  }
  // An alpha of 0 for detail or outline turns that layer off. Line widths are kept to at least one
  // pixel so that they don't fade at small scales.
  if (detail.a > 0) {
    for (const std::vector<Vec2>& line : silhouette.details) {
      painter.canvas.Polyline(SilhouettePoints(painter, line, position, heading, radius), detail,
                              {std::max(0.8f * s, 1.0f)}, false);
    }
  }
  if (outline.a > 0 && !silhouette.outline.empty()) {
    painter.canvas.Polyline(SilhouettePoints(painter, silhouette.outline, position, heading, radius), outline,
                            {std::max(1.2f * s, 1.0f)}, true);
  }
}

void DrawSelectionHighlight(PlanePainter& painter, const UnitFacts& row, bool hoverOnly) {
  const ViewProjection& view = painter.view;
  const float s = painter.s;
  const bool own = row.side == painter.frame.viewerSide;
  const bool selected = painter.IsSelected(row.id);
  const float g = UnitScreenRadius(painter, row);
  const Color base = own ? kOwnHighlight : kEnemyHighlight;
  const Vec2 position = ToVec(row.position);
  if (view.angledView) {
    // The same pixel radius as SelectionHighlightRadius, divided by the zoom because WorldCircle
    // takes world units. In this view hoverOnly has no effect; the selection alone sets the
    // strength.
    const float radius = (5 * s + std::max(9 * s, g)) / view.zoom;
    painter.canvas.WorldCircle(view, position, radius, WithAlpha(base, selected ? 220 : 110),
                               {selected ? 1.8f * s : s});
    if (selected) painter.canvas.WorldDisc(view, position, radius, WithAlpha(base, 18));
    return;
  }
  const Vec2 p = view.WorldToScreen(position);
  const float r = SelectionHighlightRadius(painter, row);
  // A selected unit keeps its brackets while hovered; the dashed circle is for a unit that is
  // merely hovered.
  if (selected || !hoverOnly) {
    const float l = std::max(0.3f * r, 5 * s);
    static constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : kCorners) {
      const float dx = corner[0];
      const float dy = corner[1];
      const Vec2 k{p.x + r * dx, p.y + r * dy};
      // The corner signs point outwards, so subtracting them turns both arms inwards: the upper
      // left corner reaches right and down.
      const std::vector<Vec2> bracket = {{k.x - dx * l, k.y}, k, {k.x, k.y - dy * l}};
      // The wider dark stroke goes under the coloured one and leaves a rim that shows against
      // bright backgrounds.
      painter.canvas.Polyline(bracket, kBracketShade, {3.5f * s}, false);
      painter.canvas.Polyline(bracket, base, {1.6f * s}, false);
    }
    return;
  }
  painter.canvas.StrokeCircle(p, r, kBracketShade, {3 * s});
  painter.canvas.StrokeCircle(p, r, WithAlpha(base, 150), {s, 4 * s, 3 * s, 0, 0});
}

float SelectionHighlightRadius(const PlanePainter& painter, const UnitFacts& row) {
  // At least 14 scaled pixels, so small units keep a highlight of usable size; a unit of 20 pixels
  // at scale 1 gets 25.
  return std::max(9 * painter.s, UnitScreenRadius(painter, row)) + 5 * painter.s;
}

}  // namespace qor::battle_ui
