/*
 * Builds the battle interface's palette for a side and does the colour arithmetic on it. Build
 * picks a column of the side table, adds the colours both sides share, then lays the colour-blind
 * replacements on top. Mix, Lighten and Darken work channel by channel in double precision, and
 * Channel brings each result back to a byte. HealthColor blends the theme's three health colours
 * through Mix.
 */
#include "battle_ui/theme.h"

#include <algorithm>
#include <cmath>

namespace qor::battle_ui {

namespace {

// The range checks come before the cast because converting an out-of-range double to uint8_t is
// undefined. Writing the first test as !(v > 0) also sends NaN to 0.
uint8_t Channel(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

// Subtracting as doubles lets b lie below a: 200 to 100 at k 0.25 gives 175. A k outside 0..1 runs
// past the ends until Channel stops it.
double MixChannel(uint8_t a, uint8_t b, double k) {
  return static_cast<double>(a) + k * (static_cast<double>(b) - static_cast<double>(a));
}

double Up(uint8_t ch, double k) { return static_cast<double>(ch) + k * (255.0 - static_cast<double>(ch)); }

// One side's column of the colour table; side 1 differs in the panel, text, button, bevel, title and
// player colours.
struct SideColumn {
  uint32_t panelTop, panelBottom, auxColour, textMuted, buttonTop, buttonBottom, buttonHover, buttonPressed,
      buttonSelected, tooltipBackground, bevelLight, bevelMid, bevelDark, titleTop, titleBottom, playerColour;
};

// The values are matched to SideColumn's fields by position, so a field moved or added there must
// move in both rows.
constexpr SideColumn kSides[2] = {
    {0xEC1D1815, 0xF2100D0B, 0xC89B948F, 0xFFAAA19A, 0xFF68605B, 0xFF3B3531, 0xFF7F7670, 0xFF2B2623, 0xFF58646B,
     0xF6171310, 0xFFEAE8E6, 0xFFA7A19D, 0xFF4C4744, 0xFF1F32C4, 0xFF091378, 0xFF304CFF},
    {0xEC2E1A12, 0xF2180C08, 0xC8C4988C, 0xFFC4A69C, 0xFF855D52, 0xFF4E2E27, 0xFF9F7367, 0xFF361F1A, 0xFF665A5D,
     0xF624130E, 0xFFFAE6DF, 0xFFBA968C, 0xFF58352E, 0xFFCC5236, 0xFF5C1E14, 0xFF5EFF46},
};

}  // namespace

Color Mix(Color a, Color b, double k) {
  Color out;
  out.r = Channel(MixChannel(a.r, b.r, k));
  out.g = Channel(MixChannel(a.g, b.g, k));
  out.b = Channel(MixChannel(a.b, b.b, k));
  out.a = Channel(MixChannel(a.a, b.a, k));
  return out;
}

Color Lighten(Color c, double k) {
  Color out;
  out.r = Channel(Up(c.r, k));
  out.g = Channel(Up(c.g, k));
  out.b = Channel(Up(c.b, k));
  out.a = Channel(Up(c.a, k));
  return out;
}

// Alpha rises while the colour falls: at k 0.5 a red of 200 becomes 100 and an alpha of 200
// becomes 227.
Color Darken(Color c, double k) {
  Color out;
  out.r = Channel(static_cast<double>(c.r) * (1 - k));
  out.g = Channel(static_cast<double>(c.g) * (1 - k));
  out.b = Channel(static_cast<double>(c.b) * (1 - k));
  out.a = Channel(Up(c.a, k));
  return out;
}

Color WithAlpha(Color c, uint8_t alpha) {
  c.a = alpha;
  return c;
}

Theme Theme::Build(int32_t side, bool colourBlind) {
  const SideColumn& column = kSides[side == 1 ? 1 : 0];
  Theme t;
  t.panelTop = column.panelTop;
  t.panelBottom = column.panelBottom;
  t.auxColour = column.auxColour;
  t.textBright = 0xFFF4F3F2;
  t.text = 0xFFEBE7E4;
  t.textMuted = column.textMuted;
  t.accent = 0xFF3CB4FF;
  t.buttonTop = column.buttonTop;
  t.buttonBottom = column.buttonBottom;
  t.buttonHover = column.buttonHover;
  t.buttonPressed = column.buttonPressed;
  t.buttonSelected = column.buttonSelected;
  t.border = 0xE60E0C0B;
  t.textDisabled = 0xFF78706A;
  t.rowHover = 0x14FFFFFF;
  t.rowSelected = 0x2C3CB4FF;
  t.tooltipBackground = column.tooltipBackground;
  t.emptySlot = 0xE6070605;
  t.bevelLight = column.bevelLight;
  t.bevelMid = column.bevelMid;
  t.bevelDark = column.bevelDark;
  t.titleTop = column.titleTop;
  t.titleBottom = column.titleBottom;
  t.titleText = 0xFFFFFFFF;
  t.playerColour = column.playerColour;
  t.wellBackground = 0xEE050403;
  t.sideColour = {Color(0xFF465AEB), Color(0xFF6ED26E)};
  t.beamColour = 0xFFFFA05A;
  t.shotColour = {Color(0xFF2E3AFF), Color(0xFF5AFF4C)};
  t.ionShotColour = 0xFFFF9C5A;
  t.shieldColour = 0xFFFFAA50;
  t.healthGood = 0xFF64D264;
  t.healthMid = 0xFF46C8E6;
  t.healthBad = 0xFF465AE6;
  t.side = side == 1 ? 1 : 0;
  // Has to follow the standard assignments, since it overwrites them; the health and shield
  // colours stay the same.
  if (colourBlind) {
    t.sideColour = {Color(0xFF3AA4F5), Color(0xFFF2C65C)};
    t.shotColour = {Color(0xFF1E9AFF), Color(0xFFFFC83C)};
    t.ionShotColour = 0xFFFFECF0;
  }
  return t;
}

const Theme& Theme::Default() {
  static const Theme theme = Build(0, false);
  return theme;
}

// Both halves meet at healthMid: 0.75 is halfway from mid to good, 0.325 halfway from bad to mid.
// With 0.0 as its first argument, std::max also turns NaN into 0, giving healthBad.
Color Theme::HealthColor(double fraction) const {
  if (fraction >= 0.5) return Mix(healthMid, healthGood, (fraction - 0.5) * 2);
  return Mix(healthBad, healthMid, std::max(0.0, fraction - 0.15) / 0.35);
}

// The order follows the field declarations, with the two-element arrays spread out. An entry left
// out would still compile and leave a default colour at the end.
std::array<Color, Theme::kColourCount> Theme::Words() const {
  return {panelTop,   panelBottom,   auxColour,         textBright,    text,           textMuted,     accent,
          buttonTop,  buttonBottom,  buttonHover,       buttonPressed, buttonSelected, border,        textDisabled,
          rowHover,   rowSelected,   tooltipBackground, emptySlot,     bevelLight,     bevelMid,      bevelDark,
          titleTop,   titleBottom,   titleText,         playerColour,  wellBackground, sideColour[0], sideColour[1],
          beamColour, shotColour[0], shotColour[1],     ionShotColour, shieldColour,   healthGood,    healthMid,
          healthBad};
}

}  // namespace qor::battle_ui
