// The command HUD's vector pictograms: 44 fixed drawings in a unit square, recorded into the Canvas in any
// box and colour, so that they stay sharp at every HUD size.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "battle_ui/canvas.h"

namespace qor::battle_ui {

enum class HudIcon : uint8_t {
  Role = 0,
  Range,
  Approach,
  Facing,
  Targets,
  Fire,
  Aim,
  Power,
  Withdraw,
  Formation,
  Mission,
  Dogfight,
  Rearm,
  Launch,
  Attack,
  Move,
  Hold,
  Escort,
  Tractor,
  HookArrow,
  DiagonalArrow,
  Dock,
  WithdrawFleet,
  BattleStation,
  PlanetDefense,
  ConcentrateFire,
  HoldTheLine,
  Scramble,
  CoordinatedJump,
  Engines,
  ShieldGenerator,
  WeaponGenerator,
  Hyperdrive,
  ChevronDown,
  ChevronRight,
  ChevronUp,
  Close,
  Add,
  ThreeLines,
  Options,
  Observe,
  ImmediateResult,
  Diamond,
  Bookmark,
};
inline constexpr uint8_t kHudIconCount = 44;

// One icon's drawing: unit points (u, v), y down, stand for (cx + R·u, cy + R·v) with R half the box's
// shorter side. Every primitive takes the painter's colour; strokes take its pen.
class IconPainter {
 public:
  IconPainter(Canvas& canvas, const Rect& box, Color colour, float scale);

  Vec2 Map(Vec2 unit) const { return {cx_ + r_ * unit.x, cy_ + r_ * unit.y}; }
  void Polyline(std::initializer_list<Vec2> points, bool closed);
  void Polygon(std::initializer_list<Vec2> points);
  void Line(Vec2 from, Vec2 to);
  void Disc(Vec2 centre, float radius);
  void Ring(Vec2 centre, float radius);
  // Angles counter-clockwise on screen, as the Canvas takes them.
  void Arc(Vec2 centre, float radius, float start, float sweep);
  // A filled triangle with its tip at the point, pointing along the direction (normalised here).
  void Arrowhead(Vec2 tip, Vec2 direction, float length);

 private:
  Canvas& canvas_;
  float cx_;
  float cy_;
  float r_;
  Color colour_;
  StrokeStyle pen_;
};

// Records the kind's primitives into the box; a kind past the last records nothing. The scale sets only
// the stroke width (1.4 × scale).
void DrawHudIcon(Canvas& canvas, HudIcon kind, const Rect& box, Color colour, float scale);

}  // namespace qor::battle_ui
