// The battle interface's colours and sizes, one variant per side and a colour-blind variant of the side
// and shot colours, with the colour arithmetic every styled shape uses.
#pragma once

#include <array>
#include <cstdint>

#include "battle_ui/canvas.h"

namespace qor::battle_ui {

// Channel arithmetic in double precision, truncated towards zero and kept within 0..255.
// Each channel, alpha included, k of the way from a to b.
Color Mix(Color a, Color b, double k);
// Each channel, alpha included, k of the way to 255.
Color Lighten(Color c, double k);
// Red, green and blue scaled by 1 - k; alpha k of the way to 255.
Color Darken(Color c, double k);
Color WithAlpha(Color c, uint8_t alpha);

struct Theme {
  Color panelTop;
  Color panelBottom;
  Color auxColour;
  Color textBright;
  Color text;
  Color textMuted;
  Color accent;
  Color buttonTop;
  Color buttonBottom;
  Color buttonHover;
  Color buttonPressed;
  Color buttonSelected;
  Color border;
  Color textDisabled;
  Color rowHover;
  Color rowSelected;
  Color tooltipBackground;
  Color emptySlot;
  Color bevelLight;
  Color bevelMid;
  Color bevelDark;
  Color titleTop;
  Color titleBottom;
  Color titleText;
  Color playerColour;
  Color wellBackground;
  std::array<Color, 2> sideColour;
  Color beamColour;
  std::array<Color, 2> shotColour;
  Color ionShotColour;
  Color shieldColour;
  Color healthGood;
  Color healthMid;
  Color healthBad;
  uint8_t side = 0;
  float textSize = 13;
  float smallTextSize = 11;
  float titleTextSize = 13;
  float inset = 6;
  float titleBarHeight = 22;
  float rowHeight = 24;
  float auxFactor = 1;
  float tooltipDelay = 0.35f;

  static constexpr int kColourCount = 36;

  // Side 1's theme for side 1, side 0's for any other value.
  static Theme Build(int32_t side, bool colourBlind);
  // Side 0's standard theme, built once.
  static const Theme& Default();

  // The health ramp: bad up to 0.15, mid at 0.5, good at 1.
  Color HealthColor(double fraction) const;

  // The 36 colours in word order.
  std::array<Color, kColourCount> Words() const;
};

}  // namespace qor::battle_ui
