/*
 * Builds a menu and its cascades from constant tables, with the side choosing images and colours.
 * CreateControls first adds the main rows, because each cascade is then hung on the row whose id
 * its table names as parent. Cascades are created hidden, filled, framed and only then attached.
 * An attached cascade belongs to its entry, and cascades_ keeps a plain pointer for lookup.
 */
#include "app/gid_menu_window.h"

#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "ui/toolkit/qor_app.h"

namespace qor::app {

namespace {

constexpr int32_t kArtSlot = 7;
// Lies above the 16 bits of Row::text, so OR-ing never disturbs the text number: 0x20000 | 5632
// (0x1600) gives 0x21600.
constexpr TextRef kStrategyTexts = 0x20000;
constexpr int32_t kEntryX = 30;
constexpr int32_t kCascadeX = 134;
constexpr int32_t kCascadeWidth = 240;
constexpr uint16_t kRowImage = 10115;

struct Row {
  int32_t id;
  int32_t y;
  uint16_t text;
  uint16_t image_side1;
  uint16_t image_side2;
};

constexpr Row kMainRows[] = {
    {16, 10, 5632, 10110, 10119}, {32, 32, 5633, 10111, 10120},  {64, 54, 5634, 10112, 10121},
    {80, 76, 5637, 10113, 10122}, {96, 98, 5642, 10114, 10123},  {112, 120, 5647, 10115, 10124},
    {kGidNoView, 142, 5652, 0, 0},
};

// Only the first `count` rows are filled in; the rest are zero and must not be added as entries.
struct CascadeTable {
  int32_t parent;
  int32_t height;
  int32_t count;
  Row rows[6];
};

// The position here is also the cascade index and sets the window id. Rows may be listed out of
// screen order, since y alone places them: 68 at y 29 comes before 67 at y 7.
constexpr CascadeTable kCascades[kGidCascadeCount] = {
    {16, 55, 2, {{17, 7, 5653, 10110, 10119}, {18, 29, 5654, 11608, 11609}}},
    {32, 55, 2, {{33, 7, 5655, 10111, 10120}, {34, 29, 5656, 11613, 11614}}},
    {64, 55, 2, {{68, 29, 5662, 10140, 10127}, {67, 7, 5661, 10138, 10121}}},
    {80,
     100,
     4,
     {{81, 7, 5638, 10134, 10134}, {82, 29, 5639, 10135, 10135}, {83, 51, 5640, 10136, 10136},
      {84, 73, 5641, 10137, 10137}}},
    {96,
     142,
     6,
     {{98, 7, 5644, 10131, 10131}, {101, 29, 5660, 10131, 10131}, {99, 51, 5645, 10132, 10132},
      {102, 73, 5659, 10132, 10132}, {100, 95, 5646, 10133, 10133}, {103, 117, 5658, 10133, 10133}}},
    {112,
     122,
     5,
     {{113, 73, 5648, 10140, 10127}, {114, 51, 5649, 10141, 10126}, {115, 95, 5650, 10142, 10142},
      {116, 29, 5651, 10143, 10124}, {117, 7, 5657, 11610, 11610}}},
};

// The colours are palette-relative COLORREFs with red in the low byte: red for side 1, green for
// any other value.
void FrameAndColour(ui::MenuWindowBase& menu, ui::HMODULE art, int32_t side) {
  menu.BuildBorderFrame(art, 10105, 10106, 10107, 10104, 10101, 10100, 10103, 10102);
  menu.SetItemColours(side == 1 ? 0x020000FF : 0x0200FF00, ui::kPaletteWhite, ui::kPaletteWhite);
}

void AddRow(ui::MenuWindowBase& menu, ui::HMODULE art, const Row& row, int32_t x, int32_t side) {
  const TextRef text = kStrategyTexts | row.text;
  const uint16_t image = side == 1 ? row.image_side1 : row.image_side2;
  menu.AddItem(art, &text, row.id, x, row.y, menu.Width(), 0, image, image, 0, 0);
}

}  // namespace

GidMenuWindow::GidMenuWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, int32_t side,
                             ui::QorWindow* owner, int32_t window_id, ui::DibBitmap* template_bitmap)
    : ui::MenuWindowBase(module, x, y, width, height, owner, window_id, template_bitmap),
      template_(template_bitmap),
      owner_(owner),
      side_(side) {}

// The cascades go with the entries they hang on.
GidMenuWindow::~GidMenuWindow() = default;

void GidMenuWindow::CreateControls() {
  ui::MenuWindowBase::CreateControls();
  const ui::HMODULE art = ui::QorApp::ResourceModuleIfRunning(kArtSlot);
  for (const Row& row : kMainRows) {
    int32_t x = kEntryX;
    if (row.id == kGidNoView) {
      // No image: the text lines up with the texts of the entries that have one.
      const auto image = ui::DibBitmap::ConstructFromResourceId(art, kRowImage, ui::kBitmapFromResource);
      // A 16-pixel image would give x = 46; if the image fails to load, x stays at 30.
      x = (image->IsLoaded() ? image->Width() : 0) + kEntryX;
    }
    AddRow(*this, art, row, x, side_);
  }
  FrameAndColour(*this, art, side_);
  const bool side_one = side_ == 1;
  for (int32_t index = 0; index < kGidCascadeCount; ++index) {
    const CascadeTable& table = kCascades[index];
    // Window ids follow the menu's own, 321 to 326 for indexes 0 to 5.
    auto* cascade = new ui::MenuWindowBase(Module(), kCascadeX, 0, kCascadeWidth, table.height, owner_,
                                           kGidMenuId + 1 + index, template_);
    if (!cascade->Create(false)) {
      delete cascade;
      // The slot stays null, so callers of Cascade() must expect null; the remaining cascades are
      // still built.
      continue;
    }
    cascade->Show(minwin::SW_HIDE);
    for (int32_t r = 0; r < table.count; ++r) AddRow(*cascade, art, table.rows[r], kEntryX, side_);
    FrameAndColour(*cascade, art, side_);
    AttachSubmenu(art, table.parent, cascade, side_one ? 10117 : 10128, side_one ? 10118 : 10129);
    // Ownership passes only if the parent entry really holds the cascade. Otherwise it is still
    // ours, and its window is destroyed before the object is deleted.
    if (FindItem(table.parent) == nullptr || FindItem(table.parent)->Submenu() != cascade) {
      cascade->DestroyHandle();
      delete cascade;
      continue;
    }
    cascades_[static_cast<size_t>(index)] = cascade;
  }
  minwin::SetFocus(Handle());
}

}  // namespace qor::app
