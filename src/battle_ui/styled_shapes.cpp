/*
 * Builds the panels, buttons, bars, wells and emblems of the battle interface out of plain canvas
 * commands. Shapes are painted back to front, so the order of calls within a function decides what
 * stays visible. Most boxes are first snapped with WholePixels and line widths kept at one pixel
 * or more, which keeps edges sharp at any scale. The larger pieces reuse the smaller:
 * DrawIconPlate goes through DrawPanelFrame, and the meters and bars lie on DrawWell. Nothing is
 * kept between calls; colours come from the theme, the arguments or fixed values.
 */
#include "battle_ui/styled_shapes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace qor::battle_ui {

namespace {

constexpr StrokeStyle kHairline{1, 0, 0, 0, 0};

// Alpha scaled by a factor, kept within 0..255.
uint8_t ScaledAlpha(float alpha, float factor) {
  const float v = alpha * factor;
  // The negated test also catches NaN. Both limits are handled before the cast, because converting
  // a float outside the range of uint8_t is undefined.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

// The polygon's points shaded top to bottom across the rectangle's height.
std::vector<Color> VerticalShades(const std::vector<Vec2>& points, const Rect& rect, Color top, Color bottom) {
  std::vector<Color> colours;
  colours.reserve(points.size());
  for (const Vec2& p : points) {
    // A rectangle without height takes the top colour throughout instead of dividing by zero.
    const float k = rect.h > 0 ? (p.y - rect.y) / rect.h : 0.0f;
    colours.push_back(Mix(top, bottom, k));
  }
  return colours;
}

// A disabled face colour: red, green and blue at 0.55, alpha 0xD7.
Color Dimmed(Color c) {
  c.r = static_cast<uint8_t>(c.r * 0.55);
  c.g = static_cast<uint8_t>(c.g * 0.55);
  c.b = static_cast<uint8_t>(c.b * 0.55);
  c.a = 0xD7;
  return c;
}

// A point at angle a and radius r about c, with angles measured with screen y downward.
Vec2 Around(Vec2 c, float r, float a) { return {c.x + r * std::cos(a), c.y + r * std::sin(a)}; }

}  // namespace

std::vector<Vec2> Octagon(const Rect& rect, float cut) {
  // The cut is held to 0.45 of the shorter side, so two cuts on one side never meet: for 40 by 10
  // a cut of 8 becomes 4.5. A negative cut counts as 0, which leaves a plain rectangle with
  // doubled corner points. The points go round from the left end of the top edge.
  const float t = std::min(0.45f * std::min(rect.w, rect.h), std::max(0.0f, cut));
  const float x = rect.x;
  const float y = rect.y;
  const float w = rect.w;
  const float h = rect.h;
  return {{x + t, y},         {x + w - t, y}, {x + w, y + t}, {x + w, y + h - t},
          {x + w - t, y + h}, {x + t, y + h}, {x, y + h - t}, {x, y + t}};
}

// Rounds the edges and derives the size from them, so rectangles that share an edge still meet
// afterwards. With x = 10.4 and w = 5.3 the edges become 10 and 16 and the width 6, where rounding
// the width alone would give 5 and leave a gap.
Rect WholePixels(const Rect& rect) {
  const float left = Nearest(rect.x);
  const float top = Nearest(rect.y);
  return {left, top, Nearest(rect.x + rect.w) - left, Nearest(rect.y + rect.h) - top};
}

void FillChamferedGradient(Canvas& canvas, const Rect& rect, float cut, Color top, Color bottom) {
  std::vector<Vec2> points = Octagon(rect, cut);
  // The shades must be worked out before the points are moved into the canvas call.
  std::vector<Color> colours = VerticalShades(points, rect, top, bottom);
  canvas.FillPolygonShaded(std::move(points), std::move(colours), false);
}

void DrawPanelFrame(Canvas& canvas, const Rect& rect, const Theme& theme, float scale, float borderFactor) {
  const Rect r = WholePixels(rect);
  // Tested after rounding, so a rectangle that shrinks to nothing on whole pixels draws nothing,
  // not even its shadow.
  if (r.w <= 0 || r.h <= 0) return;
  const float q = Nearest(5 * scale);
  const float b = std::max(1.0f, Nearest(borderFactor * scale));
  const float s = std::max(1.0f, Nearest(2 * scale));
  // The shadow goes down first, shifted right by s and down by 1.5 * s; the bevel, the body and
  // the two dark outlines then cover all but its lower right rim.
  canvas.FillPolygon(Octagon({r.x + s, r.y + 1.5f * s, r.w, r.h}, q), 0x50000000u);
  FillChamferedGradient(canvas, r, q, theme.bevelLight, theme.bevelDark);
  const Rect body{r.x + b, r.y + b, r.w - 2 * b, r.h - 2 * b};
  // With the body inset by b, an unchanged cut would make the border thicker on the diagonals.
  // Taking off 0.4 * b brings it to about 1.13 * b there, close to the straight sides.
  const float bodyCut = q - 0.4f * b;
  FillChamferedGradient(canvas, body, bodyCut, theme.panelTop, theme.panelBottom);
  canvas.Polyline(Octagon(body, bodyCut), 0xAA000000u, kHairline, true);
  canvas.Polyline(Octagon(r, q), 0x96000000u, kHairline, true);
}

// Draws the title strip inside a panel's border and returns its rectangle for the caller to lay
// out against. The rectangle is returned even when it has no area, in which case nothing is drawn,
// so a caller has to expect sizes of 0 or less.
Rect DrawTitleBar(Canvas& canvas, const Rect& rect, float height, std::string_view title, float textSize,
                  const Theme& theme, float scale) {
  const float f = std::max(1.0f, Nearest(2 * scale));
  const float left = Nearest(rect.x);
  // The inset f comes off the height once, so the strip ends at the rounded top plus the rounded
  // height, however thick the border is.
  const Rect strip{left + f, Nearest(rect.y) + f, Nearest(rect.x + rect.w) - left - 2 * f, Nearest(height) - f};
  if (strip.w <= 0 || strip.h <= 0) return strip;
  const float x = strip.x;
  const float y = strip.y;
  const float w = strip.w;
  const float h = strip.h;
  // The same cut as the body in DrawPanelFrame when the border there is also 2 * scale, so the
  // strip fits its upper corners. Changing one calls for changing the other.
  const float c = std::min(0.45f * h, std::max(0.0f, Nearest(5 * scale) - 0.4f * f));
  // Only the upper corners are cut; the lower edge is straight where it meets the panel below.
  std::vector<Vec2> points{{x + c, y}, {x + w - c, y}, {x + w, y + c}, {x + w, y + h}, {x, y + h}, {x, y + c}};
  std::vector<Color> colours = VerticalShades(points, strip, theme.titleTop, theme.titleBottom);
  canvas.FillPolygonShaded(std::move(points), std::move(colours), false);
  canvas.Line({x + c, y + 0.5f}, {x + w - c, y + 0.5f}, 0x50FFFFFFu, kHairline);
  canvas.Line({x, y + h - 0.5f}, {x + w, y + h - 0.5f}, 0xBE000000u, kHairline);

  const Vec2 emblem{x + 0.55f * h, y + h / 2};
  const float size = 0.34f * h;
  // The emblem's shadow is the same shape one pixel or more lower, drawn first so that the emblem
  // covers it.
  DrawSideEmblem(canvas, {emblem.x, emblem.y + std::max(scale, 1.0f)}, size, theme.side, 0x6E000000u);
  DrawSideEmblem(canvas, emblem, size, theme.side, WithAlpha(theme.titleText, 0xD7));

  TextCmd text;
  text.text = std::string(title);
  // The title starts 6 * scale to the right of the emblem's edge, and the width limit below leaves
  // 4 * scale free at the strip's end.
  text.pos = {emblem.x + 0.34f * h + 6 * scale, y + h / 2};
  text.size = textSize;
  text.colour = theme.titleText;
  text.hAlign = 0;
  text.vAlign = 1;
  text.bold = true;
  text.maxWidth = std::max(0.0f, x + w - text.pos.x - 4 * scale);
  TextWithShadow(canvas, text, scale);
  return strip;
}

void DrawSideEmblem(Canvas& canvas, Vec2 centre, float size, int32_t side, Color colour) {
  const float b = size;
  // Side 1 gets a ring with six spokes; any other value gets the crescent with a blade.
  if (side == 1) {
    canvas.FillRing(centre, 0.8f * b, b, colour);
    canvas.FillRing(centre, 0.2f * b, 0.36f * b, colour);
    for (int32_t i = 0; i < 6; ++i) {
      const float theta = static_cast<float>(i) * 3.1415927f / 3 + 3.1415927f / 2;
      // The sine is negated because screen y grows downward, so the first spoke, at a quarter
      // turn, points up. The others follow at steps of 60 degrees.
      const Vec2 axis{std::cos(theta), -std::sin(theta)};
      const Vec2 across{-axis.y, axis.x};
      // The spokes run from 0.34 to 0.82 of the size, overlapping the hub, which ends at 0.36, and
      // the rim, which begins at 0.8. Without that overlap thin gaps would show.
      const Vec2 inner{centre.x + 0.34f * b * axis.x, centre.y + 0.34f * b * axis.y};
      const Vec2 outer{centre.x + 0.82f * b * axis.x, centre.y + 0.82f * b * axis.y};
      const float hi = 0.06f * b;
      const float ho = 0.17f * b;
      canvas.FillPolygon({{inner.x - across.x * hi, inner.y - across.y * hi},
                          {inner.x + across.x * hi, inner.y + across.y * hi},
                          {outer.x + across.x * ho, outer.y + across.y * ho},
                          {outer.x - across.x * ho, outer.y - across.y * ho}},
                         colour);
    }
    return;
  }
  constexpr int32_t kSegments = 24;
  const Vec2 innerCentre{centre.x, centre.y - 0.42f * b};
  std::vector<Vec2> outer;
  std::vector<Vec2> inner;
  for (int32_t i = 0; i <= kSegments; ++i) {
    const float k = static_cast<float>(i) / kSegments;
    // The start angles and sweeps are matched to the inner circle's radius of 0.72 and its shift
    // of 0.42: both arcs end at about 0.62 to either side and 0.78 above the centre, so the
    // crescent closes to points. Changing the radius or the shift alone would open the tips.
    outer.push_back(Around(centre, b, -0.9005899f + k * 4.9427724f));
    inner.push_back(Around(innerCentre, 0.72f * b, -0.52883476f + k * 4.199262f));
  }
  // Each of the 24 steps between the arcs is a four-sided piece made of two triangles, 144
  // vertices in all. The arcs hold 25 points each, so i + 1 stays in range.
  std::vector<ColoredVertex> band;
  band.reserve(kSegments * 6);
  for (size_t i = 0; i < kSegments; ++i) {
    band.push_back({outer[i], colour});
    band.push_back({outer[i + 1], colour});
    band.push_back({inner[i + 1], colour});
    band.push_back({outer[i], colour});
    band.push_back({inner[i + 1], colour});
    band.push_back({inner[i], colour});
  }
  canvas.Triangles(std::move(band));
  std::vector<Vec2> outline = outer;
  // The inner arc is added backwards, so the outline runs out along one arc and home along the
  // other instead of crossing the shape.
  outline.insert(outline.end(), inner.rbegin(), inner.rend());
  canvas.Polyline(std::move(outline), colour, kHairline, true);
  canvas.FillPolygon({{centre.x, centre.y - 1.1f * b},
                      {centre.x + 0.17f * b, centre.y - 0.15f * b},
                      {centre.x, centre.y + 0.5f * b},
                      {centre.x - 0.17f * b, centre.y - 0.15f * b}},
                     colour);
}

void TextWithShadow(Canvas& canvas, const TextCmd& text, float offset) {
  const float k = std::max(1.0f, Nearest(offset));
  TextCmd shadow = text;
  shadow.pos = {text.pos.x + k, text.pos.y + k};
  shadow.colour = Color(0);
  // The shadow has three quarters of the text's own alpha, 150 for 200, so faded text does not
  // keep a strong shadow.
  shadow.colour.a = static_cast<uint8_t>(0.75f * static_cast<float>(text.colour.a));
  canvas.AddText(std::move(shadow));
  canvas.AddText(text);
}

// The order of the tests is the order of precedence: a disabled button shows as disabled even when
// pressed, and a pressed one hides that it is selected. The numbers are the states DrawButtonFace
// switches on.
int32_t ButtonVisualState(bool hot, bool pressed, bool selected, bool enabled) {
  if (!enabled) return 4;
  if (pressed) return 2;
  if (selected) return 3;
  if (hot) return 1;
  return 0;
}

void DrawButtonFace(Canvas& canvas, const Rect& rect, int32_t state, const Theme& theme, float scale) {
  const Rect r = WholePixels(rect);
  if (r.w <= 0 || r.h <= 0) return;
  Color top = theme.buttonTop;
  Color bottom = theme.buttonBottom;
  uint32_t highlight = 0x46FFFFFF;
  switch (state) {
    case 1:
      top = theme.buttonHover;
      bottom = Mix(theme.buttonBottom, theme.buttonHover, 0.45);
      break;
    case 2:
      top = theme.buttonPressed;
      bottom = Mix(theme.buttonPressed, theme.buttonTop, 0.45);
      // Zero leaves out the bright line along the top, which is part of the pressed look.
      highlight = 0;
      break;
    case 3:
      top = Darken(theme.buttonBottom, 0.25);
      bottom = theme.buttonSelected;
      highlight = 0x12FFFFFF;
      break;
    case 4:
      top = Dimmed(theme.buttonTop);
      bottom = Dimmed(theme.buttonBottom);
      highlight = 0x16FFFFFF;
      break;
    default:
      break;
  }
  canvas.FillRectGradient(r, top, bottom);
  if (highlight != 0) canvas.FillRect({r.x + 1, r.y + 1, r.w - 2, std::max(1.0f, Nearest(scale))}, highlight);
  canvas.StrokeRect(r, theme.border, 1);
  // Buttons too small for the mark near the lower edge stop here with face and border alone.
  if (r.h < 17 * scale || r.w < 14 * scale) return;
  // The mark takes 0.42 of the width within 6 and 34 times the scale: at scale 1 a button 50 wide
  // gets 21, one 100 wide gets 34.
  const float u = Nearest(std::min(34 * scale, std::max(6 * scale, 0.42f * r.w)));
  const Rect line{Nearest(r.x + r.w / 2 - u / 2), r.y + r.h - Nearest(4 * scale), u,
                  std::max(1.0f, Nearest(2 * scale))};
  if (state == 3) {
    // The glow comes before the line so that the line stays crisp on top; only the selected state
    // is lit.
    canvas.Glow({line.x + line.w / 2, line.y + line.h / 2}, 0.6f * u, WithAlpha(theme.accent, 0x3C), true);
    canvas.FillRect(line, Lighten(theme.accent, 0.25));
  } else if (state == 4) {
    canvas.FillRect(line, 0x3C000000u);
  } else {
    canvas.FillRect(line, 0x78000000u);
  }
}

// Looks sunken because the top and left edges are dark and the lower edge is faintly light. The
// border is k thick, and DrawMeter and DrawDualBar compute the same k to stay inside it, so the
// three must agree.
void DrawWell(Canvas& canvas, const Rect& rect, const Theme& theme, float scale) {
  const Rect r = WholePixels(rect);
  if (r.w <= 0 || r.h <= 0) return;
  const float k = std::max(1.0f, Nearest(scale));
  canvas.FillRect(r, theme.wellBackground);
  canvas.FillRect({r.x, r.y, r.w, k}, 0xE6000000u);
  canvas.FillRect({r.x, r.y, k, r.h}, 0xA0000000u);
  canvas.FillRect({r.x, r.y + r.h - k, r.w, k}, WithAlpha(theme.bevelLight, 0x2E));
}

void DrawMeter(Canvas& canvas, const Rect& rect, float fraction, Color colour, const Theme& theme, float scale,
               int32_t segments) {
  DrawWell(canvas, rect, theme, scale);
  const float k = std::max(1.0f, Nearest(scale));
  const Rect whole = WholePixels(rect);
  const Rect inner{whole.x + k, whole.y + k, whole.w - 2 * k, whole.h - 2 * k};
  if (inner.w <= 0 || inner.h <= 0) return;
  // Negative and NaN fractions count as empty, those above 1 as full.
  const float f = fraction > 0 ? std::min(1.0f, fraction) : 0.0f;
  const Color litTop = Lighten(colour, 0.3);
  const Color litBottom = Darken(colour, 0.2);
  // A segment count of 0 or less also means one continuous bar, which keeps the division by n
  // below from failing.
  if (segments <= 1) {
    canvas.FillRect(inner, WithAlpha(colour, 0x1A));
    if (f > 0) {
      // Any fraction above 0 shows at least one pixel, so nearly empty differs from empty.
      canvas.FillRectGradient({inner.x, inner.y, std::max(1.0f, Nearest(f * inner.w)), inner.h}, litTop, litBottom);
    }
    return;
  }
  const float n = static_cast<float>(segments);
  // The n segments share what is left after n - 1 gaps of k: an inner width of 98 with ten
  // segments and gaps of 2 gives 8 each.
  const float u = (inner.w - (n - 1) * k) / n;
  // With ten segments a fraction of 0.47 lights 5, and 0.02 still lights 1.
  const int32_t lit = f > 0 ? std::max(1, static_cast<int32_t>(Nearest(n * f))) : 0;
  for (int32_t i = 0; i < segments; ++i) {
    const Rect segment{inner.x + static_cast<float>(i) * (u + k), inner.y, u, inner.h};
    if (i < lit) {
      canvas.FillRectGradient(segment, litTop, litBottom);
    } else {
      canvas.FillRect(segment, WithAlpha(colour, 0x1E));
    }
  }
}

void DrawRadioDot(Canvas& canvas, Vec2 centre, float radius, Color colour, bool lit) {
  if (lit) {
    canvas.Glow(centre, 2.6f * radius, WithAlpha(colour, 0x6E), true);
    canvas.FillCircle(centre, radius, Lighten(colour, 0.15));
    // A small highlight up and to the left of the centre makes the lit dot look round; the unlit
    // one has an outline instead.
    canvas.FillCircle({centre.x - 0.3f * radius, centre.y - 0.3f * radius}, 0.38f * radius, 0xAAFFFFFFu);
    return;
  }
  canvas.FillCircle(centre, radius, Darken(colour, 0.78));
  canvas.StrokeCircle(centre, radius, 0xC8000000u, kHairline);
}

void DrawEngravedLine(Canvas& canvas, Vec2 from, Vec2 to, const Theme& theme, float width) {
  const float k = std::max(1.0f, Nearest(width));
  const StrokeStyle stroke{k, 0, 0, 0, 0};
  canvas.Line(from, to, 0xAA000000u, stroke);
  // The light line is shifted in y only, so the groove shows on level lines; on an upright one the
  // two would lie over each other.
  canvas.Line({from.x, from.y + k}, {to.x, to.y + k}, WithAlpha(theme.bevelLight, 0x22), stroke);
}

void DrawHeaderBar(Canvas& canvas, const Rect& rect, const Theme& theme, float scale) {
  const Rect r = WholePixels(rect);
  const float k = std::max(1.0f, Nearest(scale));
  // This shadow falls below the rectangle, 7 * scale deep, so whatever is drawn there later covers
  // it.
  canvas.FillRectGradient({r.x, r.y + r.h, r.w, Nearest(7 * scale)}, 0x82000000u, 0x00000000u);
  canvas.FillRectGradient(r, Darken(theme.bevelMid, 0.38), Darken(theme.bevelDark, 0.42));
  canvas.FillRect({r.x, r.y, r.w, k}, WithAlpha(theme.bevelLight, 0x78));
  canvas.FillRect({r.x, r.y + r.h - 2 * k, r.w, k}, WithAlpha(theme.bevelMid, 0x6E));
  canvas.FillRect({r.x, r.y + r.h - k, r.w, k}, 0xDC000000u);
}

void DrawLabelledWell(Canvas& canvas, const Rect& rect, std::string_view value, std::string_view watermark, float size,
                      Color colour, const Theme& theme, float scale, uint8_t hAlign) {
  DrawWell(canvas, rect, theme, scale);
  const float m = rect.w - 8 * scale;
  // The anchor depends on the alignment: in a well from x = 0, 100 wide at scale 1, it is 4 for
  // left, 50 for centre and 96 for right. The text may take up the 92 between the margins.
  float x = rect.x + 4 * scale;
  if (hAlign == 2) x += m;
  if (hAlign == 1) x += m / 2;
  const Vec2 anchor{x, rect.y + rect.h / 2};
  if (!watermark.empty()) {
    // The watermark shares the anchor and size of the value and is drawn first and very faint, so
    // the value reads on top of it.
    canvas.AddText({std::string(watermark), anchor, size, WithAlpha(colour, 0x1A), hAlign, 1, true, m, true});
  }
  canvas.Glow({rect.x + rect.w / 2, rect.y + rect.h / 2}, 0.55f * std::min(2.2f * rect.h, rect.w),
              WithAlpha(colour, 0x18), true);
  canvas.AddText({std::string(value), anchor, size, colour, hAlign, 1, true, m, false});
}

void DrawChamferedButton(Canvas& canvas, const Rect& rect, int32_t state, const Theme& theme, float scale) {
  const Rect r = WholePixels(rect);
  if (r.w <= 0 || r.h <= 0) return;
  const float m = Nearest(4 * scale);
  const float o = std::max(1.0f, Nearest(1.5f * scale));
  FillChamferedGradient(canvas, r, m, theme.bevelLight, theme.bevelDark);
  // Only states 1 and 2 change the look here; selected and disabled are drawn like the normal
  // state.
  Color top = state == 1 ? Lighten(theme.titleTop, 0.18) : theme.titleTop;
  Color bottom = theme.titleBottom;
  // Exchanging the two shades turns the gradient over, so the pressed face seems to sink.
  if (state == 2) std::swap(top, bottom);
  FillChamferedGradient(canvas, {r.x + o, r.y + o, r.w - 2 * o, r.h - 2 * o}, m - 0.4f * o, top, bottom);
  canvas.Line({r.x + m, r.y + o + 0.5f}, {r.x + r.w - m, r.y + o + 0.5f}, state == 2 ? 0x14FFFFFFu : 0x5AFFFFFFu,
              kHairline);
  canvas.Polyline(Octagon(r, m), 0xAA000000u, kHairline, true);
}

void DrawKeyCap(Canvas& canvas, const Rect& rect, std::string_view label, float size, const Theme& theme, float scale) {
  const Rect r = WholePixels(rect);
  if (r.w <= 0 || r.h <= 0) return;
  const float k = std::max(1.0f, Nearest(scale));
  canvas.FillRectGradient(r, Lighten(theme.buttonTop, 0.08), theme.buttonBottom);
  canvas.FillRect({r.x, r.y + r.h - k, r.w, k}, 0x96000000u);
  canvas.StrokeRect(r, theme.border, 1);
  canvas.FillRect({r.x + 1, r.y + 1, r.w - 2, 1}, 0x3CFFFFFFu);
  // The label sits half a scaled pixel above the middle, away from the dark strip along the lower
  // edge, and is limited to the cap's width.
  canvas.Text(std::string(label), {r.x + r.w / 2, r.y + r.h / 2 - 0.5f * scale}, size, theme.textBright, 1, 1, true,
              r.w);
}

void DrawDualBar(Canvas& canvas, const Rect& rect, float upper, float lower, Color lowerColour, const Theme& theme,
                 float scale) {
  DrawWell(canvas, rect, theme, scale);
  const Rect r = WholePixels(rect);
  const float k = std::max(1.0f, Nearest(scale));
  const float l = r.w - 2 * k;
  const float m = r.h - 2 * k;
  if (l <= 0 || m <= 0) return;
  // The upper bar takes 0.42 of the inner height and the lower one what is left after a gap of k.
  // For a height of 8 at scale 1 the inside is 6: 3 for the upper bar, 1 for the gap, 2 for the
  // lower bar.
  const float o = Nearest(0.42f * m);
  DrawBarFill(canvas, {r.x + k, r.y + k, l, o}, upper, theme.shieldColour);
  DrawBarFill(canvas, {r.x + k, r.y + 2 * k + o, l, m - o - k}, lower, lowerColour);
}

void DrawBarFill(Canvas& canvas, const Rect& rect, float fraction, Color colour) {
  // The faint track is painted even at fraction 0, so an empty bar keeps its place.
  canvas.FillRect(rect, WithAlpha(colour, 0x18));
  const float f = fraction > 0 ? std::min(1.0f, fraction) : 0.0f;
  if (f <= 0) return;
  canvas.FillRectGradient({rect.x, rect.y, std::max(1.0f, Nearest(f * rect.w)), rect.h}, Lighten(colour, 0.25),
                          Darken(colour, 0.15));
}

void DrawIconPlate(Canvas& canvas, const Rect& rect, Color marker, const Theme& theme, float scale, float intensity) {
  // Works on a copy of the theme, so the intensity can fade the bevel and panel colours without
  // touching the caller's theme.
  Theme faded = theme;
  faded.bevelLight.a = ScaledAlpha(theme.bevelLight.a, intensity);
  faded.bevelDark.a = ScaledAlpha(theme.bevelDark.a, intensity);
  // The panel colour takes its alpha from the tooltip background, and using it for top and bottom
  // makes the plate flat instead of shaded.
  faded.panelTop = WithAlpha(theme.panelTop, ScaledAlpha(theme.tooltipBackground.a, intensity));
  faded.panelBottom = faded.panelTop;
  DrawPanelFrame(canvas, rect, faded, scale, 1);
  const float x0 = Nearest(rect.x);
  const float y0 = Nearest(rect.y);
  const float y1 = Nearest(rect.y + rect.h);
  const float k = std::max(1.0f, Nearest(2 * scale));
  // The marker strip stands inside the border at the left, with the same gap of 2 * scale above
  // and below.
  const Rect bar{x0 + k, y0 + k + Nearest(2 * scale), std::max(2.0f, Nearest(3 * scale)),
                 y1 - y0 - 2 * k - Nearest(4 * scale)};
  canvas.Glow({bar.x + bar.w / 2, bar.y + bar.h / 2}, 0.7f * bar.h, WithAlpha(marker, ScaledAlpha(60, intensity)),
              true);
  canvas.FillRect(bar, WithAlpha(marker, ScaledAlpha(marker.a, intensity)));
}

void DrawSideMedallion(Canvas& canvas, Vec2 centre, float radius, const Theme& theme) {
  const float r = radius;
  canvas.FillCircle({centre.x + 0.08f * r, centre.y + 0.12f * r}, r, 0x5A000000u);
  canvas.FillRingSectorGradient(centre, 0, r, 0, kFullTurn, theme.bevelMid, theme.bevelDark);
  canvas.StrokeCircle(centre, r, 0xAA000000u, kHairline);
  canvas.FillCircle(centre, 0.84f * r, Darken(theme.bevelDark, 0.35));
  const float g = std::max(1.0f, 0.06f * r);
  const float size = 0.62f * r;
  // The emblem is drawn three times: dark and shifted down to the right, light and shifted half as
  // far up to the left, then the face in place. The face must come last, so that only thin rims of
  // the other two remain and it looks raised.
  DrawSideEmblem(canvas, {centre.x + g, centre.y + g}, size, theme.side, 0x96000000u);
  DrawSideEmblem(canvas, {centre.x - 0.5f * g, centre.y - 0.5f * g}, size, theme.side,
                 WithAlpha(theme.bevelLight, 0x78));
  DrawSideEmblem(canvas, centre, size, theme.side, theme.bevelMid);
}

}  // namespace qor::battle_ui
