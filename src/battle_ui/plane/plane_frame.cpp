/*
 * Draws one frame of the battle plane by running the layers in a fixed order over one canvas.
 * DrawBattlePlane wraps the borrowed frame record in a PlanePainter, which carries the view, pixel
 * scale and detail flag through the layers, and what is called later covers what came before.
 * UnitPass sorts the units into ships, single craft and class markers before it paints any body.
 * The remaining functions are lookups and colour choices shared with the other layers.
 */
#include "battle_ui/plane/plane_frame.h"

#include <algorithm>
#include <cmath>

#include "battle_ui/plane/defence_emplacements.h"
#include "battle_ui/plane/effect_events.h"
#include "battle_ui/plane/plane_backdrop.h"
#include "battle_ui/plane/ring_callouts.h"
#include "battle_ui/plane/tactical_overlays.h"
#include "battle_ui/plane/unit_bodies.h"
#include "battle_ui/plane/unit_overlays.h"
#include "battle_ui/plane/weapon_fire.h"
#include "battle_ui/ui.h"

namespace qor::battle_ui {

namespace {

// The first loop queues ships and handles squadrons: in detail it prepares a style for their
// craft, otherwise it draws one class marker for the whole squadron. Bodies are painted only after
// both lists are complete, since the angled view has to order them against each other.
void UnitPass(PlanePainter& painter) {
  const ScreenFrame& snapshot = *painter.frame.snapshot;
  const ViewProjection& view = painter.view;
  const float s = painter.s;
  const Theme& theme = painter.GetTheme();
  const std::vector<UnitFacts>& rows = snapshot.units;
  // Runs parallel to rows and must not be resized after this, because the craft entries below keep
  // pointers into it.
  std::vector<CraftStyle> styles(rows.size());
  std::vector<BodyEntry> ships;
  std::vector<BodyEntry> craft;
  for (size_t i = 0; i < rows.size(); ++i) {
    const UnitFacts& row = rows[i];
    if (!row.IsInPlay()) continue;
    const Vec2 position = ToVec(row.position);
    if (row.kind != 1) {
      // The key is the screen height of the ground position, which the angled view sorts by; ships
      // carry no craft record and no style.
      ships.push_back({view.WorldToScreen(position).y, &row, nullptr, nullptr});
      continue;
    }
    const Color side = SideColor(theme, row.side);
    const Vec2 ground = view.WorldToScreen(position);
    const Vec2 lifted = view.WorldToScreenAt(position, kSquadronHeight);
    if (painter.detailed) {
      CraftStyle& style = styles[i];
      const SpriteCatalog* sprites = painter.frame.sprites;
      style.hasSprite = sprites != nullptr && sprites->Lookup(row.typeIndex, view.angledView) != nullptr;
      const float scale = style.hasSprite ? sprites->SpriteScale(row.typeIndex) : 0.0f;
      const float base = style.hasSprite && scale > 0 ? scale : 24.0f;
      const float minimum = style.hasSprite ? 9.0f : 5.0f;
      // Scales with zoom but keeps a readable minimum: with s = 1 and zoom 0.1, a craft without a
      // sprite would be 2.4 pixels and is held at 5.
      style.size = std::max(s * minimum, base * view.zoom);
      style.tint = Mix(HullGrey(row.side), side, 0.35);
      if (view.angledView) {
        // Ties the lifted craft to the ground below them; the circle's world radius is raised
        // where needed so that it spans at least 6 s on screen.
        painter.canvas.Line(ground, lifted, WithAlpha(side, 60), {s, 3 * s, 3 * s, 0, 0});
        painter.canvas.WorldCircle(view, position, std::max(6 * s / view.zoom, row.radius), WithAlpha(side, 50), {s});
      }
      continue;
    }
    if (view.angledView) {
      painter.canvas.Line(ground, lifted, WithAlpha(side, 90), {s});
      painter.canvas.FillCircle(ground, 1.5f * s, WithAlpha(side, 120));
    }
    DrawClassMarker(painter, lifted, view.ScreenAngleOf(row.heading), row.side, 7);
  }
  if (painter.detailed) {
    for (const CraftView& record : snapshot.craft) {
      const UnitFacts* row = painter.FindUnit(record.squadron);
      if (row == nullptr || !row->IsInPlay() || row->kind != 1) continue;
      // The index comes from pointer distance, so FindUnit must return an address inside this same
      // vector.
      const CraftStyle* style = &styles[static_cast<size_t>(row - rows.data())];
      craft.push_back({view.WorldToScreen(ToVec(record.position)).y, row, &record, style});
    }
  }
  if (view.angledView) {
    // All shadows go down before any body, so that none falls across a ship or craft already
    // painted.
    DrawCraftShadows(painter, craft);
    ships.insert(ships.end(), craft.begin(), craft.end());
    // Further up the screen is further away: painted first; ships before craft on equal keys.
    std::stable_sort(ships.begin(), ships.end(), [](const BodyEntry& a, const BodyEntry& b) { return a.key < b.key; });
    for (const BodyEntry& entry : ships) DrawUnitBody(painter, *entry.row, entry.craft, entry.style);
    return;
  }
  // Seen from straight above there is no depth to sort: ships stay in table order and all craft
  // fly over them.
  for (const BodyEntry& entry : ships) DrawUnitBody(painter, *entry.row, nullptr, nullptr);
  DrawCraftShadows(painter, craft);
  for (const BodyEntry& entry : craft) DrawUnitBody(painter, *entry.row, entry.craft, entry.style);
}

}  // namespace

const Theme& PlanePainter::GetTheme() const { return frame.ui != nullptr ? frame.ui->GetTheme() : Theme::Default(); }

bool PlanePainter::IsSelected(int32_t id) const {
  return frame.selection != nullptr && std::find(frame.selection->begin(), frame.selection->end(), id) !=
                                           frame.selection->end();
}

// The id is compared even at its own index, since a table with gaps can hold another unit there;
// only then is the search needed.
const UnitFacts* PlanePainter::FindUnit(int32_t id) const {
  const std::vector<UnitFacts>& rows = frame.snapshot->units;
  if (id >= 0 && static_cast<size_t>(id) < rows.size() && rows[static_cast<size_t>(id)].id == id) {
    return &rows[static_cast<size_t>(id)];
  }
  return UnitTable::Find(rows, id);
}

// The constants hold red in the lowest byte, as Rgba packs it: side 1 is (167, 175, 185), any
// other side (189, 182, 170).
Color HullGrey(uint8_t side) { return side == 1 ? Color(0xFFB9AFA7u) : Color(0xFFAAB6BDu); }

Vec2 ProjectUnitPoint(const ViewProjection& view, Vec2 world, bool squadron) {
  return view.WorldToScreenAt(world, squadron ? kSquadronHeight : 0.0f);
}

// Returns before the clip is pushed when the snapshot or projection is absent, so PushClip and
// PopClip stay paired. The layers below rely on both being present.
void DrawBattlePlane(Canvas& canvas, const PlaneFrame& frame) {
  if (frame.snapshot == nullptr || frame.projection == nullptr) return;
  const ViewProjection& view = *frame.projection;
  // Any nonzero overlay turns detail off, while only overlay 1 adds weapon arcs and target lines.
  // The label list starts empty each frame.
  PlanePainter painter{canvas, frame, view, view.pixelScale, view.IsDetailZoom() && frame.overlay == 0};
  const bool overlay = frame.overlay == 1;
  canvas.PushClip(view.viewport);
  DrawBackdrop(painter);
  DrawGrid(painter);
  DrawVignette(painter);
  DrawDefenceRing(painter);
  DrawWellMarkers(painter);
  if (overlay) DrawWeaponArcs(painter);
  if (view.angledView) {
    // On the plane under the bodies; the flat view draws its highlights over them with the overlays.
    for (const UnitFacts& row : frame.snapshot->units) {
      if (row.IsInPlay() && (row.id == frame.hovered || painter.IsSelected(row.id))) {
        DrawSelectionHighlight(painter, row, row.id == frame.hovered);
      }
    }
    if (overlay) DrawTargetLines(painter);
  }
  DrawTractorBeams(painter);
  UnitPass(painter);
  DrawEmplacements(painter);
  DrawShots(painter);
  DrawEffectEvents(painter);
  if (overlay && !view.angledView) DrawTargetLines(painter);
  // Has to come before the ring callouts, which read painter.labels to keep their boxes off the
  // unit names.
  DrawUnitOverlays(painter);
  DrawRingCallouts(painter);
  canvas.PopClip();
}

// Half the sprite's drawn size, but not less than the unit's own radius: radius 40, zoom 0.5 and
// sprite scale 120 give max(30, 20) = 30. Squadrons, and ships without a usable sprite, get the
// plain radius times zoom.
float UnitScreenRadius(const PlanePainter& painter, const UnitFacts& row) {
  const float zoom = painter.view.zoom;
  const float r0 = row.radius * zoom;
  if (row.kind == 1) return r0;
  const SpriteCatalog* sprites = painter.frame.sprites;
  float base = 2 * row.radius;
  if (sprites != nullptr && sprites->Lookup(row.typeIndex, painter.view.angledView) != nullptr) {
    const float scale = sprites->SpriteScale(row.typeIndex);
    if (scale > 0) base = scale;
  }
  return std::max(base * zoom * 0.5f, r0);
}

Color SideColor(const Theme& theme, uint8_t side) { return side == 0 ? theme.sideColour[0] : theme.sideColour[1]; }

// Ion shots share one colour for both sides, so the side matters only for the others.
Color ShotColor(const Theme& theme, uint8_t side, uint8_t ion) {
  if (ion == 1) return theme.ionShotColour;
  return side != 0 ? theme.shotColour[1] : theme.shotColour[0];
}

}  // namespace qor::battle_ui
