// What the battle dialogs (the vote and battle windows) draw their backgrounds with: the sides' text
// colours, their art from the strategy screens' library, and a painter that composes a page picture under
// the side's frame and writes texts into it. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/toolkit/qor_window.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor::ui {
class QorDragList;
class QorStrobeButton;
class QorTabControl;
}  // namespace qor::ui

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
// The button's pressed face: the normal picture with the pressed one laid over it, so the pressed button
// still shows the picture; unchanged when the normal picture does not load.
void LayPressedOverNormal(ui::QorStrobeButton& button, uint16_t normal, uint16_t pressed);

// One tab of a battle dialog's strip: its id, its place in the strip, its images (normal, pressed) and its
// tooltip string.
struct BattleTab {
  int32_t id;
  int32_t x;
  int32_t y;
  uint16_t normal;
  uint16_t pressed;
  uint16_t tooltip;
};
// A tab strip of the owner with the tabs, each `width` x `height`, the first selected; null when the owner
// refused it.
ui::QorTabControl* AddBattleTabStrip(ui::QorWindow& owner, int32_t x, int32_t y, int32_t strip_width,
                                     int32_t strip_height, int32_t id, const ui::DibBitmap* background,
                                     const std::vector<BattleTab>& tabs, int32_t width, int32_t height,
                                     uint16_t click_sound);
// The owner's force list, created hidden with its scroll bar: one selection, no dragging, `flags` more,
// white text vertically centred, showing `items` (the owner's).
ui::QorDragList* AddBattleForceList(ui::QorWindow& owner, int32_t x, int32_t y, int32_t width, int32_t height,
                                    const ui::DibBitmap* background, int32_t id, int32_t cell_width,
                                    int32_t cell_height, uint32_t flags, uint16_t scroll_bar,
                                    ui::QorListItemList& items);
// Shows or hides the list with its scroll bar; nothing without a list.
void ShowForceList(ui::QorDragList* list, bool on);
// A cell of the size filled with the picture's transparent index and the picture centred in it, keyed
// like the picture; the picture's top in `top`. Null when the cell cannot be made.
std::unique_ptr<ui::DibBitmap> CentredPictureCell(const ui::DibBitmap& picture, int32_t width, int32_t height,
                                                  int32_t* top);
// A copy of the picture, keyed like it: an item's selected face beside its normal one.
std::unique_ptr<ui::DibBitmap> CopyOfPicture(const ui::DibBitmap& bitmap);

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

// The pages of the battle and report windows: each a page picture under the side's frame and strip (art 0
// for the first side, 1 for the other) with the title centred in font 11 at (12, `title_y`), 400 wide.
class BattleSidePages {
 public:
  BattleSidePages(ui::HWND window, int32_t art, std::string title, int32_t title_y, uint32_t colour);

  // A page over the picture; null without the frame.
  std::unique_ptr<ui::DibBitmap> Page(uint16_t picture);
  BattleBackgroundPainter& Painter() { return painter_; }

 private:
  BattleBackgroundPainter painter_;
  std::unique_ptr<ui::DibBitmap> frame_;
  std::unique_ptr<ui::DibBitmap> strip_;
  std::string title_;
  int32_t title_y_;
  uint32_t colour_;
};

// The force lists' column headings (strategy texts 6450 to 6454), white in font 4 at `y`: two columns 165
// wide on `two` at `two_x`, three 110 wide on `three` at `three_x`.
void WriteForceHeadings(BattleBackgroundPainter& painter, ui::DibBitmap* two, ui::DibBitmap* three, int32_t y,
                        const std::array<int32_t, 2>& two_x, const std::array<int32_t, 3>& three_x);

// The tab's tooltip drawn through the label at (x, y), `width` wide, in the format, font and colour; nothing
// without a tab or a tooltip.
void DrawTabTooltip(ui::TextLabel& label, ui::HDC dc, const ui::QorStrobeButton* tab, int32_t x, int32_t y,
                    int32_t width, uint32_t format, int32_t font, uint32_t colour);

}  // namespace qor::dialogs
