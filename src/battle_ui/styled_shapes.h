// The battle interface's styled shapes: chamfered panel frames, title bars with the side's emblem, button
// faces with their state underline, sunken wells with meters and readouts, key caps, bars and banner
// plates. Each records a fixed sequence of primitives into the Canvas and keeps no state.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "battle_ui/canvas.h"
#include "battle_ui/theme.h"

namespace qor::battle_ui {

// The eight corners of the rectangle cut by min(0.45 × its shorter side, max(0, cut)).
std::vector<Vec2> Octagon(const Rect& rect, float cut);
// The rectangle with its edges taken to whole pixels.
Rect WholePixels(const Rect& rect);

void DrawPanelFrame(Canvas& canvas, const Rect& rect, const Theme& theme, float scale, float borderFactor);
void FillChamferedGradient(Canvas& canvas, const Rect& rect, float cut, Color top, Color bottom);
// Answers the title strip, drawn only when it is not empty.
Rect DrawTitleBar(Canvas& canvas, const Rect& rect, float height, std::string_view title, float textSize,
                  const Theme& theme, float scale);
// Side 1's wheel, any other side's crescent and blade.
void DrawSideEmblem(Canvas& canvas, Vec2 centre, float size, int32_t side, Color colour);
// The text, first moved by the offset in black at three quarters of its alpha.
void TextWithShadow(Canvas& canvas, const TextCmd& text, float offset);
// 4 disabled, 2 pressed, 3 selected, 1 hot, 0 normal, the first that holds.
int32_t ButtonVisualState(bool hot, bool pressed, bool selected, bool enabled);
void DrawButtonFace(Canvas& canvas, const Rect& rect, int32_t state, const Theme& theme, float scale);
void DrawWell(Canvas& canvas, const Rect& rect, const Theme& theme, float scale);
// One continuous bar for 1 segment or fewer, else that many lit or unlit segments.
void DrawMeter(Canvas& canvas, const Rect& rect, float fraction, Color colour, const Theme& theme, float scale,
               int32_t segments);
void DrawRadioDot(Canvas& canvas, Vec2 centre, float radius, Color colour, bool lit);
void DrawEngravedLine(Canvas& canvas, Vec2 from, Vec2 to, const Theme& theme, float width);
void DrawHeaderBar(Canvas& canvas, const Rect& rect, const Theme& theme, float scale);
void DrawLabelledWell(Canvas& canvas, const Rect& rect, std::string_view value, std::string_view watermark, float size,
                      Color colour, const Theme& theme, float scale, uint8_t hAlign);
// State 1 hot, 2 pressed, any other normal.
void DrawChamferedButton(Canvas& canvas, const Rect& rect, int32_t state, const Theme& theme, float scale);
void DrawKeyCap(Canvas& canvas, const Rect& rect, std::string_view label, float size, const Theme& theme, float scale);
// Shields above in the theme's shield colour, the lower fraction below in its own colour.
void DrawDualBar(Canvas& canvas, const Rect& rect, float upper, float lower, Color lowerColour, const Theme& theme,
                 float scale);
void DrawBarFill(Canvas& canvas, const Rect& rect, float fraction, Color colour);
// A banner plate faded by the intensity (0..1) with its marker bar.
void DrawIconPlate(Canvas& canvas, const Rect& rect, Color marker, const Theme& theme, float scale, float intensity);
void DrawSideMedallion(Canvas& canvas, Vec2 centre, float radius, const Theme& theme);

}  // namespace qor::battle_ui
