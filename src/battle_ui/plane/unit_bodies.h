// How each unit body looks on the plane: a sprite when the catalogue has one, else its silhouette in hull
// colours with glowing engines, a class marker when it is too small on screen, the fighters with their
// shadows, and the rings and brackets of selected and hovered units.
#pragma once

#include <cstdint>
#include <vector>

#include "battle_ui/plane/plane_frame.h"
#include "battle_ui/plane/unit_silhouettes.h"

namespace qor::battle_ui {

// One entry of the unit pass: a ship or station (craft null) or one fighter of a squadron.
struct BodyEntry {
  float key = 0;  // screen y of the ground point
  const UnitFacts* row = nullptr;
  const CraftView* craft = nullptr;
  const CraftStyle* style = nullptr;  // the squadron's, for a fighter
};

void DrawUnitBody(PlanePainter& painter, const UnitFacts& row, const CraftView* craft, const CraftStyle* style);
void DrawCraft(PlanePainter& painter, uint8_t category, int32_t classCode, const CraftStyle& style, Vec2 point,
               float direction, Color colour, float spriteHeading);
void DrawCraftShadows(PlanePainter& painter, const std::vector<BodyEntry>& craft);
void DrawClassMarker(PlanePainter& painter, Vec2 point, float direction, uint8_t side, int32_t markerType);
std::vector<Vec2> SilhouettePoints(const PlanePainter& painter, const std::vector<Vec2>& points, Vec2 position,
                                   float heading, float radius);
void FillSilhouette(PlanePainter& painter, const Silhouette& silhouette, Vec2 position, float heading, float radius,
                    Color fill, Color outline, Color detail);
void DrawSelectionHighlight(PlanePainter& painter, const UnitFacts& row, bool hoverOnly);
// Half the side of the square around the unit whose corners the flat view's brackets mark.
float SelectionHighlightRadius(const PlanePainter& painter, const UnitFacts& row);

}  // namespace qor::battle_ui
