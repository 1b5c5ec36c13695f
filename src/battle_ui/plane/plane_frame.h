// The battle plane's conductor: the frame record the screen hands over once per frame, the painter every
// plane layer draws through, the unit pass that decides how each unit is shown and in which order, and the
// small operations the layers and panels share (a unit's screen radius, side and shot colours).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "battle/screen_frame.h"
#include "battle_ui/battle_screen_contracts.h"
#include "battle_ui/canvas.h"
#include "battle_ui/theme.h"
#include "battle_ui/view_projection.h"

namespace qor::battle_ui {

class Ui;

// Everything one plane frame reads; every pointer is borrowed for the call.
struct PlaneFrame {
  const ScreenFrame* snapshot = nullptr;
  const ViewProjection* projection = nullptr;
  const SpriteCatalog* sprites = nullptr;
  const Ui* ui = nullptr;
  double clock = 0;
  const std::vector<int32_t>* selection = nullptr;
  int32_t hovered = -1;
  uint8_t overlay = 0;
  uint8_t viewerSide = 0;
  const std::vector<UnitDetails>* details = nullptr;
  const std::vector<std::string>* names = nullptr;
  int32_t planeStyle = 0;
  const TextMeasurer* measurer = nullptr;
  Rect calloutArea;
  // What the screen's panels will draw over the plane this frame (the deployment handles): labels keep
  // clear of it. None when null.
  const std::vector<Rect>* keepClear = nullptr;
};

struct PlanePainter {
  Canvas& canvas;
  const PlaneFrame& frame;
  const ViewProjection& view;
  float s = 1;            // the pixel scale, read once a frame
  bool detailed = false;  // detail zoom and no tactical overlay
  std::vector<Rect> labels;  // the unit labels placed this frame, which the ring callouts keep clear of

  const Theme& GetTheme() const;
  bool IsSelected(int32_t id) const;
  // The row with the id: at its own index in a dense table, else by a search. Null when none has it.
  const UnitFacts* FindUnit(int32_t id) const;
};

// How one squadron's fighters are drawn this frame.
struct CraftStyle {
  bool hasSprite = false;
  float size = 0;
  Color tint = Color(0xFFFFFFFFu);
};

// A colour from its red, green, blue and alpha.
constexpr Color Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return Color(static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
               static_cast<uint32_t>(a) << 24);
}

inline Vec2 ToVec(Point p) { return {p.x, p.y}; }

// Squadrons fly this high above the plane in the angled view.
inline constexpr float kSquadronHeight = 220;

// The unpainted hull of a side.
Color HullGrey(uint8_t side);

void DrawBattlePlane(Canvas& canvas, const PlaneFrame& frame);
float UnitScreenRadius(const PlanePainter& painter, const UnitFacts& row);
Color SideColor(const Theme& theme, uint8_t side);
Color ShotColor(const Theme& theme, uint8_t side, uint8_t ion);

// The point projected at height 0, or at the squadron height for a squadron in the angled view.
Vec2 ProjectUnitPoint(const ViewProjection& view, Vec2 world, bool squadron);

}  // namespace qor::battle_ui
