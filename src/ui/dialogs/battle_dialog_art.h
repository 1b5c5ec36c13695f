// What the battle dialogs (the vote and battle windows) draw their backgrounds with: the sides' text
// colours, their art from the strategy screens' library, and a painter that composes a page picture under
// the side's frame and writes texts into it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_window.h"

namespace qor::dialogs {

inline constexpr uint32_t kSideOneText = 0x000000FF;
inline constexpr uint32_t kSideTwoText = 0x0000FF00;
inline constexpr uint32_t kWhiteText = 0x00FFFFFF;
inline constexpr uint32_t kBlackText = 0;

// Red for side 1, green for any other.
uint32_t BattleSideColour(int32_t side);
// A picture of the strategy screens' library (slot 7); null when it does not load.
std::unique_ptr<ui::DibBitmap> LoadBattleArt(uint16_t id);
// A string of the strategy texts (slot 2).
std::string BattleText(uint16_t id);

class BattleBackgroundPainter {
 public:
  // Draws through a memory context compatible with the window's.
  explicit BattleBackgroundPainter(ui::HWND window);
  ~BattleBackgroundPainter();
  BattleBackgroundPainter(const BattleBackgroundPainter&) = delete;
  BattleBackgroundPainter& operator=(const BattleBackgroundPainter&) = delete;

  // A new picture the frame's size: the page picture copied opaquely at (12, 13), the frame over it with
  // transparency, then the strip (when given) at (412, 0). Null without a frame.
  std::unique_ptr<ui::DibBitmap> Compose(const ui::DibBitmap* frame, const ui::DibBitmap* page,
                                         const ui::DibBitmap* strip);
  // The text in the font and colour at (x, y), `width` wide, laid out by the DrawText format.
  void Text(ui::DibBitmap* target, const std::string& text, int32_t x, int32_t y, int32_t width, int32_t font,
            uint32_t format, uint32_t colour);

 private:
  ui::HDC dc_ = 0;
};

}  // namespace qor::dialogs
