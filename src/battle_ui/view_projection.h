// The battle camera: the screen area it fills, the world point at its centre, the zoom, eight rotations of
// 45 degrees and the angled view that tilts the plane by 40 degrees. It maps world points (y up) to screen
// pixels (y down) and back, and keeps its zoom within limits relative to the interface scale.
#pragma once

#include <cstdint>
#include <utility>

#include "battle_ui/canvas.h"

namespace qor::battle_ui {

class ViewProjection {
 public:
  static constexpr float kMinZoomFactor = 0.004f;
  static constexpr float kMaxZoomFactor = 0.6f;
  static constexpr float kDetailZoom = 0.07f;
  static constexpr float kAngledTilt = 0.76604444f;    // cos 40 degrees
  static constexpr float kHeightFactor = 0.64278764f;  // sin 40 degrees

  Rect viewport{0, 0, 1280, 720};
  float pixelScale = 1.0f;
  Vec2 centre;
  float zoom = 0.03f;
  int32_t rotationStep = 0;  // 0..7
  bool angledView = false;

  Vec2 WorldToScreen(Vec2 p) const;
  // In the angled view a height above the plane lifts the point on screen.
  Vec2 WorldToScreenAt(Vec2 p, float height) const;
  Vec2 ScreenToWorld(Vec2 s) const;
  // The flat view's screen angle of a world angle.
  float WorldAngleToScreen(float angle) const;
  // The on-screen direction of a world direction, foreshortened in the angled view.
  float ScreenAngleOf(float angle) const;
  float TiltFactor() const { return angledView ? kAngledTilt : 1.0f; }
  bool IsDetailZoom() const { return zoom / pixelScale >= kDetailZoom; }

  // Keeps the apparent magnification: the zoom follows the scale.
  void SetPixelScale(float scale);
  void SetZoom(float z);
  // Zooms by the factor, keeping the world point under the screen point where it is.
  void ZoomAt(Vec2 s, float factor);
  // Shows the world point that was at the viewport centre at the centre plus d.
  void PanToScreenOffset(Vec2 d);
  void Rotate(int32_t steps) { rotationStep = (rotationStep + steps) & 7; }
  void FitWorldRect(Vec2 min, Vec2 max, float margin);
  // As FitWorldRect within the area, the rectangle's midpoint shown at the area's centre.
  void FitWorldRectInArea(Vec2 min, Vec2 max, const Rect& area, float margin);
  // The smallest and largest world x and y of the viewport's corners.
  std::pair<Vec2, Vec2> VisibleWorldBounds() const;
  void SetViewport(const Rect& rect) { viewport = rect; }

 private:
  float Angle() const;
  Vec2 ViewportCentre() const { return {viewport.x + viewport.w * 0.5f, viewport.y + viewport.h * 0.5f}; }
  float ClampZoom(float z) const;
};

}  // namespace qor::battle_ui
