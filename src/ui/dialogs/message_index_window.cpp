/*
 * Shows the player's notices as a filtered list, one message in detail, or a chat line, with mode_
 * deciding which controls, backgrounds and commands apply. CreateControls builds every control
 * once, then SetMode and SelectFilter bring up the first view; later commands and keys arrive
 * through OnCommand and OnKeyDown. FillList makes the rows from the message store, ApplyVisibility
 * hides those outside the current tab, and ShowDetail works on the row that shown_ points to. The
 * rows belong to items_, so shown_ must be reset or found again whenever rows are rebuilt or
 * deleted. A report is handed to another window, and a record kept in the campaign brings the
 * index back on the same tab and message afterwards.
 */
#include "ui/dialogs/message_index_window.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "core/base/text_ref.h"
#include "core/objects/ui_notice.h"
#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "sim/session_facade.h"
#include "ui/dialogs/battle_dialog_art.h"
#include "ui/dialogs/encyclopedia_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/galaxy_calls.h"
#include "ui/player/notice_map.h"
#include "ui/player/player_functions.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/text_scroll_field.h"

namespace qor::dialogs {

namespace {

// Child and clip siblings, not yet visible.
constexpr int32_t kListBackground = 50;
constexpr int32_t kListBackgroundSource = 51;
constexpr int32_t kDetailBackground = 52;
// Two-element picture arrays here and below are indexed with Side() - 1, which works because
// Side() gives nothing but 1 or 2.
constexpr uint16_t kFrame[2] = {10335, 10336};
constexpr uint16_t kPanel[2] = {10820, 10821};
constexpr int32_t kListX = 25;
constexpr int32_t kListY = 108;
constexpr int32_t kListWidth = 368;
constexpr int32_t kListHeight = 194;
// The list background strip: the size of bitmap 10827, taken from background 51 at (22, 108).
constexpr uint16_t kStripSize = 10827;
constexpr int32_t kStripX = 22;
constexpr int32_t kStripY = 108;
// A row takes 346 of the list's 368 pixels, so 22 remain beside it; at 21 pixels a row, the height
// of 194 holds nine full rows.
constexpr int32_t kCellWidth = 346;
constexpr int32_t kCellHeight = 21;
constexpr uint16_t kScrollBar = 10653;
constexpr uint16_t kClickSound = 608;
constexpr int32_t kReadFont = 10;
constexpr int32_t kUnreadFont = 13;
constexpr int32_t kReportWindowCode = 28;
constexpr int32_t kReportNoticeType = 15;
constexpr ui::WPARAM kBackToListCommand = 3006;
// Toggled with exclusive or in the announce command and tested in UpdateAnnounceButton: bits 0
// become 4, and 5 becomes 1, so the other bits survive.
constexpr uint32_t kHiddenCategoryBit = 4;
// The same value as the mask of tab 130. ApplyVisibility keeps messages of exactly this category
// out of the all-messages tab.
constexpr uint32_t kTipsCategory = 512;

// Puts 2 in the high half and the text id in the low half: id 32784 (0x8010) becomes 0x28010.
constexpr TextRef Text(uint16_t id) { return (static_cast<TextRef>(2) << 16) | id; }

// One filter tab. faces is indexed by side and then by normal or pressed; mask holds the category
// bits the tab lets through. A mask of 0 matches no category, so ApplyVisibility needs its
// separate test for the all-messages tab.
struct TabSpec {
  int32_t id;
  int32_t x;
  int32_t width;
  uint16_t faces[2][2];
  uint16_t tooltip;
  uint32_t mask;
};

// x counts from the left edge of the tab control, which is 378 wide; the last tab ends at 338 + 37
// = 375. A new tab needs an unused id and a mask that fits the category bits of the notices.
constexpr TabSpec kFilterTabs[] = {
    {121, 0, 36, {{10830, 10831}, {10830, 10831}}, 32784, 0},
    {122, 38, 36, {{10832, 10833}, {10834, 10835}}, 32785, 1},
    {123, 76, 36, {{10840, 10841}, {10838, 10839}}, 32791, 128},
    {124, 114, 36, {{10842, 10843}, {10844, 10845}}, 32788, 16},
    {125, 151, 36, {{10836, 10837}, {10836, 10837}}, 32786, 4},
    {126, 189, 36, {{10852, 10853}, {10852, 10853}}, 32787, 8},
    {127, 227, 36, {{10856, 10857}, {10856, 10857}}, 32790, 64},
    {128, 263, 36, {{10854, 10855}, {10854, 10855}}, 32792, 256},
    {129, 301, 36, {{10850, 10851}, {10850, 10851}}, 32789, 32},
    {130, 338, 37, {{10846, 10847}, {10848, 10849}}, 32818, 512},
};

// Null for an id outside the table, which SelectFilter takes as a request to change nothing.
const TabSpec* FindTab(int32_t id) {
  for (const TabSpec& tab : kFilterTabs) {
    if (tab.id == id) return &tab;
  }
  return nullptr;
}

// The category icons, first matching bit first.
struct CategoryIcon {
  uint32_t bit;
  uint16_t icon[2];
};
// The order decides when a category has several bits set: 65 (64 + 1) meets the entry for 1 first
// and gets 10906 on side 1, not 10963.
constexpr CategoryIcon kCategoryIcons[] = {
    {1, {10906, 10907}},   {64, {10963, 10963}},  {8, {10908, 10909}},   {16, {10910, 10911}},  {32, {10916, 10916}},
    {128, {10964, 10965}}, {4, {10966, 10966}},   {256, {10967, 10967}}, {512, {10968, 10969}},
};

// side must be 1 or 2. A result of 0 means no icon, and FillList then makes the row without
// pictures.
uint16_t CategoryIconId(uint32_t category, int32_t side) {
  for (const CategoryIcon& entry : kCategoryIcons) {
    if ((category & entry.bit) != 0) return entry.icon[side - 1];
  }
  return 0;
}

bool IsShown(const ui::QorWindow* window) { return window != nullptr && minwin::IsWindowVisible(window->Handle()) != 0; }

// Where the index reopens after the report window that it handed a message to.
struct MessageIndexReturn {
  // Stays 0 while the report window is open and becomes 1 when that window reports the same notice
  // back. Only then does CreateControls restore the selection.
  int32_t pending = 0;
  uint32_t notice_id = 0;
  int32_t window_code = 0;
  int32_t filter_tab = 0;
};

// The campaign keeps it: it outlives the index windows of one game.
struct MessageIndexReturnPart : CampaignPart {
  MessageIndexReturn record;
};

// Attaches the record on first use, so callers can take a reference without a null check. The
// record lives in the current campaign, not in a window.
MessageIndexReturn& ReturnRecord() {
  Campaign& campaign = CurrentCampaign();
  if (auto* part = campaign.Find<MessageIndexReturnPart>(); part != nullptr) return part->record;
  return campaign.Attach(std::make_unique<MessageIndexReturnPart>()).record;
}

// The repeat icon's shape around the centre, y growing downward: a ring of radius 7 with a gap above and
// right of the centre, and an arrowhead at the top pointing right.
bool RepeatShape(double dx, double dy) {
  // With y growing downward, -90 degrees is straight up and 0 is to the right. The point (7, 0)
  // lies on the ring at angle 0 and is drawn; (5, -5) is also about 7 from the centre, but its
  // angle of -45 falls in the gap.
  const double angle = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
  if (std::abs(std::hypot(dx, dy) - 7.0) <= 1.0 && !(angle > -90.0 && angle < -25.0)) return true;
  // t runs from 0 at dx = -1.5, where the arrowhead reaches 3.5 above and below dy = -7, to 1 at
  // its tip at dx = 4.
  const double t = (dx + 1.5) / 5.5;
  return t >= 0.0 && t <= 1.0 && std::abs(dy + 7.0) <= (1.0 - t) * 3.5;
}

// Pixel rows must be reached through StorageRow, because a bitmap may store its rows in another
// order than they are shown. The stride, not the width, separates two rows.
uint8_t* PixelRow(ui::DibBitmap& bitmap, int32_t y) {
  return bitmap.Pixels() + static_cast<ptrdiff_t>(bitmap.StorageRow(y)) * bitmap.RowStride();
}

}  // namespace

// Works on a copy of a button face: it finds the face's plain area by counting colours, wipes the
// symbol from it and draws the repeat shape in the face's own brightest and darkest colours. The
// face itself is left alone. Null is returned for a face that is missing or not 8-bit, since the
// method handles pixels as palette indices.
std::unique_ptr<ui::DibBitmap> RepeatIconImage(const ui::DibBitmap* face) {
  if (!ui::IsLoaded(face) || face->BitCount() != 8) return nullptr;
  const int32_t w = face->Width();
  const int32_t h = face->AbsHeight();
  auto copy = ui::DibBitmap::ConstructBlankLike(w, h, face);
  if (!ui::IsLoaded(copy.get()) || w <= 0 || h <= 0) return nullptr;
  ui::DibBitmap::CopyTo(face, copy.get(), 0, 0, 0, 0, 0, 0);
  // The first pixel gives the key index. It is left out of the search for bright and dark below,
  // so the shape is not drawn in a colour found only as the key.
  const uint8_t key = copy->TakeKeyFromFirstPixel();
  int32_t counts[256] = {};
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = PixelRow(*copy, y);
    for (int32_t x = 0; x < w; ++x) ++counts[row[x]];
  }
  // The index used most often is taken as the face's plain area. On a tie the lower index wins,
  // because only a strictly larger count replaces it.
  int32_t bg = 0;
  for (int32_t i = 1; i < 256; ++i) {
    if (counts[i] > counts[bg]) bg = i;
  }
  // Weights the three colour bytes 3, 6 and 1 without dividing, since the values are only
  // compared: 0xFFFFFF gives 2550 and 0x00FF00 gives 1530.
  auto luminance = [&](int32_t i) {
    const uint32_t entry = copy->ColourEntry(i);
    return 3 * static_cast<int32_t>((entry >> 16) & 0xFF) + 6 * static_cast<int32_t>((entry >> 8) & 0xFF) +
           static_cast<int32_t>(entry & 0xFF);
  };
  // Both start at the plain colour, and only indices that occur in the picture compete, so unused
  // palette entries cannot be chosen.
  int32_t bright = bg;
  int32_t dark = bg;
  for (int32_t i = 0; i < 256; ++i) {
    if (counts[i] == 0 || i == key) continue;
    if (luminance(i) > luminance(bright)) bright = i;
    if (luminance(i) < luminance(dark)) dark = i;
  }
  // The box around the brightest pixels is taken as the extent of the old symbol.
  int32_t min_x = w;
  int32_t max_x = -1;
  int32_t min_y = h;
  int32_t max_y = -1;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = PixelRow(*copy, y);
    for (int32_t x = 0; x < w; ++x) {
      if (row[x] != bright) continue;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  }
  if (max_x < 0) return copy;
  // These gather the rows of the plain area: y_min and y_max bound them and cx is their middle
  // column. The centre of the new shape comes from them.
  int32_t y_min = -1;
  int32_t y_max = -1;
  int32_t cx = 0;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = PixelRow(*copy, y);
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t x = 0; x < w; ++x) {
      if (row[x] != bg) continue;
      if (first < 0) first = x;
      last = x;
    }
    // Counts a row as part of the plain area only if its plain pixels span at least half the
    // width. With w = 51, a row running from 4 to 46 spans 42 against a limit of 25 and gives cx =
    // (4 + 46 + 1) / 2 = 25.
    if (first < 0 || last - first < w / 2) continue;
    if (y_min < 0) y_min = y;
    y_max = y;
    cx = (first + last + 1) / 2;
    // The face's own symbol goes.
    if (y >= min_y && y <= max_y + 3) {
      // Reaches 3 pixels past the bright box to the right and below, which also takes in darker
      // pixels beside the symbol. Clamping to first and last keeps the border outside the plain
      // area untouched.
      for (int32_t x = std::max(first, min_x); x <= std::min(last, max_x + 3); ++x) row[x] = static_cast<uint8_t>(bg);
    }
  }
  if (y_min >= 0) {
    // The added 1 makes this the middle of the row range counted in pixel edges: rows 4 to 30 give
    // 17.5. The pixel centres below are offset by 0.5 to match.
    const double cy = (y_min + y_max + 1) * 0.5;
    for (int32_t y = y_min; y <= y_max; ++y) {
      uint8_t* row = PixelRow(*copy, y);
      for (int32_t x = 0; x < w; ++x) {
        const double dx = x + 0.5 - cx;
        const double dy = y + 0.5 - cy;
        // The bright shape is tested first, so it wins where it overlaps its shadow. The shadow is
        // the same shape moved one pixel right and down, and it covers plain pixels only, which
        // leaves the border and the key colour as they were.
        if (RepeatShape(dx, dy)) {
          row[x] = static_cast<uint8_t>(bright);
        } else if (row[x] == bg && RepeatShape(dx - 1.0, dy - 1.0)) {
          row[x] = static_cast<uint8_t>(dark);
        }
      }
    }
  }
  copy->DropHighResPixels();
  return copy;
}

// Treats the normal and the pressed face separately, since each has its own colours. Where no
// image can be made, the button keeps the face it has.
void PaintRepeatIcon(ui::QorStrobeButton& button) {
  for (const int32_t kind : {ui::kFaceNormal, ui::kFacePressed}) {
    if (auto image = RepeatIconImage(button.StateBitmap(kind)); image != nullptr) {
      button.SetStateBitmap(kind, std::move(image));
    }
  }
}

// The other half of the handover begun in ShowDetail. Another window's code is ignored, and a
// different notice from the expected window discards the record. A match sets pending and posts
// the event with the remembered tab; the next CreateControls then uses the record up.
void MessageIndexReturnFromReport(int32_t window_code, uint32_t notice_id) {
  MessageIndexReturn& record = ReturnRecord();
  if (window_code != record.window_code) return;
  if (notice_id != record.notice_id) {
    record = MessageIndexReturn{};
    return;
  }
  record.pending = 1;
  player::GalaxyPostStatusEvent(MessageIndexWindow::kListView, record.filter_tab);
}

// Forgets the handover, but only for the window it was made to, so another window closing cannot
// cancel it.
void MessageIndexCancelReturn(int32_t window_code) {
  MessageIndexReturn& record = ReturnRecord();
  if (window_code == record.window_code) record = MessageIndexReturn{};
}

MessageIndexWindow::MessageIndexWindow(ui::HMODULE module, map::GalaxyWindow* galaxy, int32_t id, int32_t start_mode,
                                       int32_t start_tab)
    : QorGameWindow(module, 0, 0, kMessageIndexWidth, kMessageIndexHeight, galaxy, 0, ui::kStrategyScreenSlot, 0, id,
                    minwin::WS_CHILD | minwin::WS_CLIPSIBLINGS, ui::kDialogModal, 0, 0),
      galaxy_(galaxy),
      start_mode_(start_mode),
      start_tab_(start_tab),
      art_(ui::StrategyScreenLibrary()),
      sound_(media::SoundRequest::kWaveKind, ui::kStrategyScreenSlot, 0),
      voice_(media::SoundRequest::kWaveKind, ui::kSideSpriteSlot, 0) {
  // Opened now when nobody holds it, so the first picture needs no wait; looked up again at each picture.
  EncyclopediaPictureLibrary();
}

// held_ is set only after CreateControls has put the hold on the queue, so a window destroyed
// before that does not release a hold it never took.
MessageIndexWindow::~MessageIndexWindow() {
  // The list shows the item list: it goes first.
  if (list_ != nullptr) CloseChild(kIndexList);
  list_ = nullptr;
  shown_ = nullptr;
  if (items_ != nullptr) items_->Clear();
  if (held_) HumanQueueHold(0);
}

// Any side other than 2, and a missing galaxy window, counts as 1. The picture tables indexed with
// side - 1 rely on this.
int32_t MessageIndexWindow::Side() const { return galaxy_ != nullptr && galaxy_->Side() == 2 ? 2 : 1; }

// Null both when no control has the id and when the control is not a strobe button, so callers
// check once for both.
ui::QorStrobeButton* MessageIndexWindow::Button(int32_t id) const {
  return dynamic_cast<ui::QorStrobeButton*>(FindControl(id));
}

void MessageIndexWindow::CreateControls() {
  if (galaxy_ != nullptr) {
    const ui::RECT& area = galaxy_->MapRect();
    CenterIn(area.left, area.top, area.right, area.bottom);
  }
  // Must come before the controls: the tabs, the list, the text field and the buttons are all
  // constructed with one of these backgrounds.
  BuildBackgrounds();
  BuildTabs();

  auto* list = new ui::QorDragList(nullptr, kListX, kListY, kListWidth, kListHeight, this, CurrentBackground(),
                                   kIndexList, kCellWidth, kCellHeight, 0, 1, nullptr);
  // In this and the other builders, the window is deleted here if the child collection refuses it.
  // After a successful insert only a plain pointer is kept.
  if (Children().Insert(list)) {
    list->flags |= ui::kDragDisabled;
    list->Create(false);
    // Rows are kept in a list of this window's own, which the control merely shows. That lets
    // FillList and DeleteMessages work on the rows directly, and it is why the destructor closes
    // the control before clearing them.
    items_ = std::make_unique<ui::MessageItemList>(4);
    list->UseExternalList(items_.get());
    list->SetItemTextColour(0xFFFFFF);
    list->SetSelectedTextColour(0xFFFFFF);
    list->SetCaptionFormat(minwin::DT_LEFT | minwin::DT_SINGLELINE);
    list->SetCaptionOffset(32, 1);
    list->AttachVerticalScrollBar(art_, list, ui::kStrategyScreenSlot, kScrollBar, kListHeight, 0, kListHeight, 0,
                                  nullptr);
    list_ = list;
  } else {
    delete list;
  }

  heading_ = std::make_unique<ui::TextLabel>(nullptr, 0, 0, 395, 0, minwin::DT_LEFT, ui::kLabelFixedWidth);
  heading_->SetColour(0xFFFFFF, 0);
  caption_ = std::make_unique<ui::TextLabel>(nullptr, 35, 90, 0, 0, minwin::DT_LEFT, 0);
  caption_->SetFont(4);
  caption_->SetColour(0xFFFFFF, 0);

  // Placed on the detail background because the field appears only in the detail and chat views.
  // It starts hidden, and SetMode shows it.
  auto* field = new ui::TextScrollField(nullptr, 17, 234, 395, 80, this, FindBackgroundBitmap(kDetailBackground), true);
  field->SetId(kIndexText);
  field->bar_slot = ui::kStrategyScreenSlot;
  field->bar_record = kScrollBar;
  if (Children().Insert(field)) {
    field->Create(false);
    field->SetFontSlot(4);
    field->EnableCaret(false);
    field->Hide();
    text_field_ = field;
  } else {
    delete field;
  }
  BuildButtons();

  HumanQueueHold(1);
  held_ = true;
  // Both start values are copied and zeroed before use, so they serve for this opening alone.
  const int32_t mode = start_mode_;
  const int32_t tab = start_tab_;
  start_mode_ = 0;
  start_tab_ = 0;
  // The mode goes first: SetMode fills the list, and SelectFilter updates visibility and buttons
  // only once mode_ is kListView. A start in the detail view finds no rows yet and therefore ends
  // in the list.
  SetMode(mode);
  if (tabs_ != nullptr) tabs_->SelectTab(tab, false);
  SelectFilter(tab);
  // Close undoes this with a 0.
  HumanSetAdvisorMute(1);

  // After a report, the selection moves from the first visible row, which ApplyVisibility picked,
  // to the message that was handed over. The loop must therefore clear the first row's flag before
  // it marks the match.
  MessageIndexReturn& record = ReturnRecord();
  if (record.pending != 0 && items_ != nullptr && list_ != nullptr) {
    bool first = true;
    for (ui::QorListItem* item : items_->AllItems()) {
      if (!item->IsVisible()) continue;
      if (first) item->flags &= ~ui::kItemSelected;
      first = false;
      if (static_cast<uint32_t>(item->item_id) != record.notice_id) continue;
      item->flags |= ui::kItemSelected;
      minwin::SetFocus(list_->Handle());
      list_->RedrawItems();
      break;
    }
  }
  // Cleared whether or not it was used, so a return happens once and an ordinary opening forgets
  // any older handover.
  record = MessageIndexReturn{};
}

// Prepares three full-window pictures: 50 for the list view, 51 with another list piece as the
// source of the strip, and 52 for the detail and chat views. Without the frame bitmap nothing is
// made, since its size sets the size of all three.
void MessageIndexWindow::BuildBackgrounds() {
  const int32_t side = Side();
  const auto frame = ui::DibBitmap::ConstructFromResourceId(art_, kFrame[side - 1], ui::kBitmapFromResource);
  if (!ui::IsLoaded(frame.get())) return;
  const auto panel = ui::DibBitmap::ConstructFromResourceId(art_, kPanel[side - 1], ui::kBitmapFromResource);
  // Layers from the bottom up: the opaque pieces first, then the frame, then the side panel at x =
  // 412. The last two are copied transparently, so the pieces show through them and the frame
  // covers the edges of the pieces.
  auto compose = [&](std::initializer_list<std::pair<uint16_t, minwin::POINT>> pieces) {
    // The device context is needed only to create the section, and it is given back before the
    // result is checked so that no path keeps it.
    const ui::HDC dc = minwin::GetDC(Handle());
    auto made = ui::DibBitmap::ConstructDibSectionLike(frame->Width(), frame->AbsHeight(), frame.get(), dc);
    minwin::ReleaseDC(Handle(), dc);
    if (!ui::IsLoaded(made.get())) return made;
    for (const auto& [id, at] : pieces) {
      const auto piece = ui::DibBitmap::ConstructFromResourceId(art_, id, ui::kBitmapFromResource);
      if (ui::IsLoaded(piece.get())) ui::DibBitmap::CopyTo(piece.get(), made.get(), at.x, at.y, 0, 0, 0, 0);
    }
    ui::DibBitmap::CopyTransparent(frame.get(), made.get(), 0, 0);
    if (ui::IsLoaded(panel.get())) ui::DibBitmap::CopyTransparent(panel.get(), made.get(), 412, 0);
    return made;
  };
  ShowBackgroundBitmap(compose({{10822, {12, 13}}}), kListBackground);
  AddBackgroundBitmap(compose({{10823, {12, 13}}}), kListBackgroundSource);
  const ui::DibBitmap* source = FindBackgroundBitmap(kListBackgroundSource);
  const auto strip_size = ui::DibBitmap::ConstructFromResourceId(art_, kStripSize, ui::kBitmapFromResource);
  if (ui::IsLoaded(source) && ui::IsLoaded(strip_size.get())) {
    // Only the size of bitmap 10827 is used; the pixels come from background 51. RestoreListHeight
    // uses the strip's size for the area it repaints.
    strip_ = ui::DibBitmap::ConstructBlankLike(strip_size->Width(), strip_size->AbsHeight(), source);
    if (ui::IsLoaded(strip_.get())) {
      ui::DibBitmap::CopyTo(source, strip_.get(), 0, 0, kStripX, kStripY, strip_->Width(), strip_->AbsHeight());
    }
  }
  AddBackgroundBitmap(compose({{10932, {12, 232}}, {10933, {12, 14}}}), kDetailBackground);
}

void MessageIndexWindow::BuildTabs() {
  auto* tabs = new ui::QorTabControl(art_, 22, 46, 378, 41, kIndexTabs, this, CurrentBackground());
  if (!Children().Insert(tabs)) {
    delete tabs;
    return;
  }
  tabs->Create(false);
  tabs_ = tabs;
  const int32_t side = Side();
  for (const TabSpec& entry : kFilterTabs) {
    // The pressed face doubles as the latched one below, so the chosen tab goes on looking
    // pressed.
    const uint16_t* faces = entry.faces[side - 1];
    auto* tab = new ui::QorStrobeButton(art_, entry.x, 0, entry.width, 41, tabs, entry.id, faces[0], faces[1],
                                        tabs->BackgroundCopy(), 0, true);
    tab->Create(false);
    tab->SetStateImage(ui::kFaceLatched, faces[1]);
    tab->SetStyleFlags(ui::kButtonOpaqueFace);
    tab->ClearStyleFlags(ui::kButtonShaped);
    if (tabs->AddTab(tab, entry.id == kAllMessagesTab, false) == nullptr) {
      // The tab already has a window by now, so when the control refuses it, the handle goes
      // before the object.
      tab->DestroyHandle();
      delete tab;
      continue;
    }
    // RefreshCaption reads this tooltip back as the caption above the list, so changing it changes
    // both.
    tabs->AddTooltipFromTextRef(tab, Text(entry.tooltip));
  }
}

// Returns null when the button could not be added. A button created with shown false stays hidden
// until a view or a message calls for it.
ui::QorStrobeButton* MessageIndexWindow::AddButton(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                                                   uint16_t normal, uint16_t pressed, ui::DibBitmap* background,
                                                   bool shown) {
  auto* button = new ui::QorStrobeButton(art_, x, y, width, height, this, id, normal, pressed, background, 0, true);
  if (!Children().Insert(button)) {
    delete button;
    return nullptr;
  }
  button->Create(false);
  if (!shown) button->Hide();
  return button;
}

void MessageIndexWindow::BuildButtons() {
  const int32_t side = Side();
  const bool one = side == 1;
  const int32_t x = one ? 423 : 426;
  const int32_t w = one ? 32 : 44;
  const int32_t h = one ? 31 : 41;
  // The two sides place these buttons at different heights and sizes, so positions and faces come
  // in pairs. A disabled picture of 0 means that none is set.
  struct SideButton {
    int32_t id;
    int32_t y[2];
    uint16_t faces[2][2];
    uint16_t disabled[2];
    uint16_t tooltip;
  };
  static constexpr SideButton kSideButtons[] = {
      {kIndexClose, {25, 21}, {{10370, 10371}, {10376, 10377}}, {0, 0}, 6484},
      {kIndexToggleView, {93, 89}, {{10372, 10373}, {10378, 10379}}, {0, 0}, 32800},
      {kIndexAnnounce, {147, 148}, {{10872, 10873}, {10874, 10875}}, {0, 0}, 32773},
      {kIndexGoTo, {201, 207}, {{10872, 10873}, {10874, 10875}}, {10959, 10960}, 32816},
      {kIndexChat, {255, 266}, {{10876, 10877}, {10879, 10880}}, {0, 0}, 32802},
  };
  for (const SideButton& entry : kSideButtons) {
    ui::QorStrobeButton* button = AddButton(entry.id, x, entry.y[side - 1], w, h, entry.faces[side - 1][0],
                                            entry.faces[side - 1][1], CurrentBackground(), true);
    if (button == nullptr) continue;
    button->SetClickSound(kClickSound);
    if (entry.disabled[side - 1] != 0) button->SetStateImage(ui::kFaceDisabled, entry.disabled[side - 1]);
    AddTooltipFromTextRef(button, Text(entry.tooltip));
  }
  if (app::AppGetGameMode() == 1) {
    if (ui::QorStrobeButton* chat = Button(kIndexChat); chat != nullptr) {
      chat->SetStateImage(ui::kFaceDisabled, one ? 10878 : 10881);
      chat->Disable();
    }
  }

  // The content buttons belong to one view each and start hidden. Their background must match that
  // view, hence on_detail; the buttons of the list view sit on the current background instead.
  ui::DibBitmap* detail = FindBackgroundBitmap(kDetailBackground);
  struct ContentButton {
    int32_t id;
    int32_t x, y, width, height;
    uint16_t normal, pressed, disabled;
    uint16_t tooltip;
    bool on_detail;
  };
  static constexpr ContentButton kContentButtons[] = {
      {kIndexSelectAll, 282, 87, 56, 20, 10900, 10901, 0, 32776, false},
      {kIndexDelete, 340, 87, 56, 20, 10902, 10903, 0, 32777, false},
      {kIndexNext, 390, 15, 19, 15, 10919, 10920, 10921, 0, true},
      {kIndexPrevious, 367, 15, 19, 15, 10948, 10949, 10950, 0, true},
      {kIndexDecline, 355, 244, 51, 35, 10934, 10935, 0, 0, true},
      {kIndexAccept, 355, 281, 51, 35, 10938, 10939, 0, 0, true},
      {kIndexEnterGoTo, 352, 255, 51, 52, 10938, 10939, 0, 32816, true},
      {kIndexRepeat, 355, 244, 51, 35, 10926, 10927, 0, 0, true},
  };
  for (const ContentButton& entry : kContentButtons) {
    ui::QorStrobeButton* button = AddButton(entry.id, entry.x, entry.y, entry.width, entry.height, entry.normal,
                                            entry.pressed, entry.on_detail ? detail : CurrentBackground(), false);
    if (button == nullptr) continue;
    if (!entry.on_detail) button->SetStyleFlags(ui::kButtonOpaqueFace);
    if (entry.disabled != 0) button->SetStateImage(ui::kFaceDisabled, entry.disabled);
    if (entry.tooltip != 0) AddTooltipFromTextRef(button, Text(entry.tooltip));
    if (entry.id == kIndexRepeat) {
      PaintRepeatIcon(*button);
      button->SetClickSound(kClickSound);
      AddTooltip(button, "Repeat mission");
    }
  }
}

void MessageIndexWindow::ShowControl(int32_t id, bool shown) {
  QorWindow* control = FindControl(id);
  if (control == nullptr) return;
  if (shown) {
    control->Show(minwin::SW_SHOW);
  } else {
    control->Hide();
  }
}

// Sets both faces together so that a button never shows one meaning at rest and another when
// pressed. A null button is accepted, which lets callers pass Button(id) straight in.
void MessageIndexWindow::SetButtonImages(ui::QorStrobeButton* button, uint16_t normal, uint16_t pressed) {
  if (button == nullptr) return;
  button->SetStateImage(ui::kFaceNormal, normal);
  button->SetStateImage(ui::kFacePressed, pressed);
}

// Kind 4 gets the faces and tooltip that go with an encyclopedia topic, and any other kind those
// for an object on the galaxy screen, as GoToSubject acts on them. The button is always enabled
// here, so callers check first that there is something to go to.
void MessageIndexWindow::SetGoToFace(ui::QorStrobeButton* button, int32_t subject_kind) {
  if (button == nullptr) return;
  const bool one = Side() == 1;
  if (subject_kind == 4) {
    SetButtonImages(button, one ? 11552 : 11591, one ? 11553 : 11592);
    UpdateTooltipFromTextRef(button, Text(32817));
  } else {
    SetButtonImages(button, one ? 10518 : 10520, one ? 10519 : 10521);
    UpdateTooltipFromTextRef(button, Text(32816));
  }
  button->Enable();
}

// bits is the state of the current category, or of the whole queue in a tab with mask 0. With bit
// 4 set the button shows its alternative normal face; the pressed face is the same either way.
void MessageIndexWindow::UpdateAnnounceButton(int32_t bits) {
  ui::QorStrobeButton* button = Button(kIndexAnnounce);
  if (button == nullptr) return;
  button->Enable();
  const bool one = Side() == 1;
  if ((static_cast<uint32_t>(bits) & kHiddenCategoryBit) != 0) {
    UpdateTooltipFromTextRef(button, Text(32774));
    SetButtonImages(button, one ? 10951 : 10953, one ? 10873 : 10875);
  } else {
    UpdateTooltipFromTextRef(button, Text(32773));
    SetButtonImages(button, one ? 10872 : 10874, one ? 10873 : 10875);
  }
}

// Switches the view and returns 1, or returns 0 for mode 0, an unknown mode, the mode already
// shown, or a detail view without a selected message. Two command ids are accepted as well:
// kIndexChat means the chat view, and kIndexToggleView means detail from the list and the list
// from anywhere else.
int32_t MessageIndexWindow::SetMode(int32_t mode) {
  if (mode == 0) return 0;
  if (mode == kIndexChat) {
    mode = kChatView;
  } else if (mode == kIndexToggleView) {
    mode = mode_ == kListView ? kDetailView : kListView;
  }
  if (mode != kListView && mode != kDetailView && mode != kChatView) return 0;
  if (mode == mode_) return 0;
  const bool one = Side() == 1;
  ui::QorStrobeButton* toggle = Button(kIndexToggleView);
  if (mode == kDetailView) {
    // Only the first selected visible row is opened, even when several are selected.
    ui::MessageListItem* first = nullptr;
    for (ui::MessageListItem* item : SelectedItems()) {
      first = item;
      break;
    }
    if (first == nullptr) {
      // Nothing to show: the list stays.
      mode_ = kNoView;
      OnCommand(kIndexToggleView, 0);
      return 0;
    }
    shown_ = first;
  }
  // Set before the rest, because FillList, SelectFilter and UpdateNavButtons read mode_ while the
  // view is being built.
  mode_ = mode;
  const bool list_view = mode == kListView;
  SelectBackground(list_view ? kListBackground : kDetailBackground);
  ShowListControls(list_view);
  ShowControl(kIndexNext, mode == kDetailView);
  ShowControl(kIndexPrevious, mode == kDetailView);
  // Hidden on each change of view; ShowDetail and the chat branch show again the ones they need.
  for (const int32_t id : {kIndexDecline, kIndexAccept, kIndexEnterGoTo, kIndexRepeat}) ShowControl(id, false);
  if (toggle != nullptr) {
    if (list_view) {
      UpdateTooltipFromTextRef(toggle, Text(32800));
      SetButtonImages(toggle, one ? 10870 : 10738, one ? 10871 : 10739);
      toggle->SetStateImage(ui::kFaceDisabled, one ? 10961 : 10962);
    } else {
      UpdateTooltipFromTextRef(toggle, Text(32793));
      SetButtonImages(toggle, one ? 10372 : 10378, one ? 10373 : 10379);
    }
    toggle->Show(minwin::SW_SHOW);
  }
  if (text_field_ != nullptr) {
    if (list_view) {
      text_field_->Hide();
    } else if (mode == kChatView) {
      // From x = 17, a width of 320 ends at 337 and clears the buttons at 355. The full width of
      // 395 would run to 412, underneath them.
      minwin::SetWindowPos(text_field_->Handle(), 0, 0, 0, 320, text_field_->Height(),
                           minwin::SWP_NOMOVE | minwin::SWP_NOZORDER | minwin::SWP_NOACTIVATE);
      text_field_->EnableCaret(true);
      text_field_->text.clear();
      text_field_->Clear();
      text_field_->Show(minwin::SW_SHOW);
    } else {
      text_field_->EnableCaret(false);
      text_field_->Show(minwin::SW_SHOW);
    }
  }
  if (list_view) {
    // Keeps the selection, and resets shown_, since the rows are made again.
    FillList(1);
    const ui::RECT heading{15, 20, 410, 60};
    minwin::InvalidateRect(Handle(), &heading, 0);
    if (list_ != nullptr) list_->RedrawItems();
    // SelectFilter does nothing when the tab is unchanged, so filter_tab_ is zeroed to make it run
    // in full. The zero also stops it from clearing the queue flags of a tab that is not being
    // left.
    const int32_t previous = filter_tab_;
    filter_tab_ = 0;
    SelectFilter(previous);
    if (list_ != nullptr) minwin::SetFocus(list_->Handle());
  } else if (mode == kDetailView) {
    ShowDetail(shown_);
    if (text_field_ != nullptr) minwin::SetFocus(text_field_->Handle());
  } else {
    // The chat view borrows the two answer buttons: OnCommand takes kIndexDecline as send and
    // kIndexAccept as leave. Their faces are set on each entry because ShowDetail changes them.
    ui::QorStrobeButton* send = Button(kIndexDecline);
    SetButtonImages(send, one ? 10934 : 10936, one ? 10935 : 10937);
    SetButtonImages(Button(kIndexAccept), 10938, 10939);
    ShowControl(kIndexDecline, true);
    ShowControl(kIndexAccept, true);
    DrawPictures(0, 1041);
    if (text_field_ != nullptr) minwin::SetFocus(text_field_->Handle());
  }
  minwin::InvalidateRect(Handle(), nullptr, 0);
  return 1;
}

void MessageIndexWindow::ShowListControls(bool shown) {
  for (const int32_t id : {kIndexList, kIndexTabs, kIndexSelectAll, kIndexDelete}) ShowControl(id, shown);
}

// Makes tab the current filter. The same tab or an unknown id changes nothing; outside the list
// view the mask is still stored, but the rows and buttons wait for SetMode to return to the list.
void MessageIndexWindow::SelectFilter(int32_t tab) {
  if (tab == filter_tab_) return;
  const TabSpec* entry = FindTab(tab);
  if (entry == nullptr) return;
  // Has to run before category_mask_ changes, as the mask still names the categories being left.
  // Close does the same for the last tab.
  if (filter_tab_ != 0) HumanClearQueueFlags(static_cast<int32_t>(category_mask_));
  filter_tab_ = tab;
  category_mask_ = entry->mask;
  // Game speed is suspended only while the tips tab is chosen. Every other tab restores it, and so
  // does Close, so leaving by either way lifts the suspension.
  if (tab == kTipsTab) {
    HumanSuspendSpeed();
  } else {
    HumanRestoreSpeed();
  }
  if (mode_ == kListView) {
    ApplyVisibility();
    bool any = false;
    if (items_ != nullptr) {
      // Must follow ApplyVisibility, which has just set these flags. A tab without rows disables
      // the toggle, since there is no message to open.
      for (const ui::QorListItem* item : items_->AllItems()) any = any || item->IsVisible();
    }
    if (ui::QorStrobeButton* toggle = Button(kIndexToggleView); toggle != nullptr) {
      if (any) {
        toggle->Enable();
      } else {
        toggle->Disable();
      }
    }
    UpdateGoToButton();
    UpdateAnnounceButton(category_mask_ != 0 ? HumanQueueGetEntry(static_cast<int32_t>(category_mask_))
                                             : HumanQueueCount());
  }
  RestoreListHeight();
  RefreshCaption();
  if (list_ != nullptr) list_->Refresh();
}

void MessageIndexWindow::RestoreListHeight() {
  if (list_ == nullptr) return;
  ui::RECT area{};
  minwin::GetClientRect(list_->Handle(), &area);
  // Does nothing when the height is already right, which avoids a needless repaint on each change
  // of tab.
  if (area.bottom - area.top == kListHeight) return;
  minwin::SetWindowPos(list_->Handle(), 0, 0, 0, kListWidth, kListHeight,
                       minwin::SWP_NOMOVE | minwin::SWP_NOZORDER | minwin::SWP_NOACTIVATE);
  // The list keeps its own copy of what lies behind it, so the copy is taken again after the
  // resize, from the background that belongs to the view.
  list_->CopyBackground(FindBackgroundBitmap(mode_ == kListView ? kListBackground : kListBackgroundSource), kListX,
                        kListY);
  if (strip_ != nullptr) {
    const ui::RECT under{kStripX, kStripY, kStripX + strip_->Width(), kStripY + strip_->AbsHeight()};
    minwin::InvalidateRect(Handle(), &under, 0);
  }
}

void MessageIndexWindow::RefreshCaption() {
  if (caption_ == nullptr) return;
  // Invalidated twice: here for the area of the old text and after Measure for the new one.
  // Without the first call, a longer old caption would leave its end on screen.
  caption_->Invalidate(Handle(), false);
  ui::QorStrobeButton* tab = tabs_ != nullptr ? tabs_->Tab(filter_tab_) : nullptr;
  const char* text = tab != nullptr ? tab->TooltipText() : nullptr;
  caption_->SetText(text != nullptr ? text : "");
  const ui::HDC dc = minwin::GetDC(Handle());
  caption_->Measure(dc);
  minwin::ReleaseDC(Handle(), dc);
  caption_->Invalidate(Handle(), false);
}

// Decides for each row whether the current tab shows it. Under mask 128, category 128 passes and
// 16 does not; the all-messages tab takes every category except exactly 512. A row without a
// notice counts as category 0 and appears only in the all-messages tab.
void MessageIndexWindow::ApplyVisibility() {
  if (items_ == nullptr) return;
  bool selected = false;
  for (ui::QorListItem* item : items_->AllItems()) {
    auto* message = static_cast<ui::MessageListItem*>(item);
    const auto category = static_cast<uint32_t>(message->notice != nullptr ? message->notice->GetCategory() : 0);
    const bool visible =
        (category & category_mask_) != 0 || (filter_tab_ == kAllMessagesTab && category != kTipsCategory);
    message->visible = visible ? 1 : 0;
    // A hidden row must not stay selected, or it would come back selected in another tab.
    if (!visible) message->flags &= ~ui::kItemSelected;
    selected = selected || (visible && (message->flags & ui::kItemSelected) != 0);
  }
  // Keeps one row selected whenever the tab has any, so the toggle and go-to commands have a
  // message to act on.
  if (!selected) {
    if (ui::QorListItem* first = items_->FirstVisibleItem(); first != nullptr) first->flags |= ui::kItemSelected;
  }
}

// Gives the visible selected rows in list order. The pointers belong to items_ and hold only until
// the rows are rebuilt or deleted.
std::vector<ui::MessageListItem*> MessageIndexWindow::SelectedItems() const {
  std::vector<ui::MessageListItem*> out;
  if (items_ == nullptr) return out;
  for (ui::QorListItem* item : items_->AllItems()) {
    if (item->IsVisible() && (item->flags & ui::kItemSelected) != 0) out.push_back(static_cast<ui::MessageListItem*>(item));
  }
  return out;
}

// Searches from the item in one direction for the next visible row, skipping those the tab hides.
// Null at either end of the list, and also for an item that is null or no longer listed, so a
// stale pointer is only compared, never read.
ui::MessageListItem* MessageIndexWindow::Neighbour(const ui::QorListItem* item, bool after) const {
  if (items_ == nullptr || item == nullptr) return nullptr;
  const auto& all = items_->AllItems();
  auto at = std::find(all.begin(), all.end(), item);
  if (at == all.end()) return nullptr;
  if (after) {
    for (auto it = std::next(at); it != all.end(); ++it) {
      if ((*it)->IsVisible()) return static_cast<ui::MessageListItem*>(*it);
    }
    return nullptr;
  }
  while (at != all.begin()) {
    --at;
    if ((*at)->IsVisible()) return static_cast<ui::MessageListItem*>(*at);
  }
  return nullptr;
}

void MessageIndexWindow::UpdateGoToButton() {
  ui::QorStrobeButton* button = Button(kIndexGoTo);
  if (button == nullptr) return;
  // Disabled first, so each early return leaves it that way. It is enabled only for exactly one
  // selected message whose kind leads somewhere; kind 5 also needs a valid subject key.
  button->Disable();
  const std::vector<ui::MessageListItem*> selected = SelectedItems();
  if (selected.size() != 1 || selected.front()->notice == nullptr) return;
  const UiNotice& notice = *selected.front()->notice;
  const int32_t kind = notice.SubjectKind();
  if (kind == 3 || kind == 4 || (kind == 5 && notice.SubjectKey().IsValid())) SetGoToFace(button, kind);
}

// Rebuilds the rows from the message store. A nonzero keep_selection carries the selected ids
// over; 0 carries over the message in detail, and shown_ ends up at its new row, or null if the
// message has gone.
void MessageIndexWindow::FillList(int32_t keep_selection) {
  if (items_ == nullptr || list_ == nullptr) return;
  std::vector<int32_t> remembered;
  if (keep_selection != 0) {
    for (const ui::MessageListItem* item : SelectedItems()) remembered.push_back(item->item_id);
  } else if (shown_ != nullptr) {
    remembered.push_back(shown_->item_id);
  }
  // Reset now because the old rows may be destroyed below; FinishRow sets it again.
  shown_ = nullptr;
  // Every row is made again, but the row of a notice still listed under the same icon keeps its pictures:
  // composing them is what a refill of a long list spends its time on.
  std::unordered_map<int32_t, std::unique_ptr<ui::MessageListItem>> previous;
  while (!items_->AllItems().empty()) {
    auto* item = static_cast<ui::MessageListItem*>(items_->AllItems().front());
    // Remove only unlinks the row, and ownership passes to the map. Rows not reused are deleted
    // with the map on return.
    items_->Remove(item);
    previous.emplace(item->item_id, std::unique_ptr<ui::MessageListItem>(item));
  }
  std::unordered_map<int32_t, uint16_t> icons;
  // Keeps the icon ids of the last fill for comparison while item_icons_ is filled afresh, so ids
  // of vanished messages drop out.
  icons.swap(item_icons_);
  list_->SetItemSize(kCellWidth, kCellHeight);
  const int32_t side = Side();
  // FinishRow looks ids up with a binary search, which needs them sorted.
  std::sort(remembered.begin(), remembered.end());
  // Each category's two pictures are composed once a fill; its items take copies of them.
  struct CategoryPictures {
    std::unique_ptr<ui::DibBitmap> normal;
    std::unique_ptr<ui::DibBitmap> selected;
  };
  std::unordered_map<uint16_t, CategoryPictures> composed;
  const auto tile = ui::DibBitmap::ConstructFromResourceId(art_, side == 1 ? 10914 : 10915, ui::kBitmapFromResource);
  const auto compose = [&](uint16_t icon_id) {
    CategoryPictures pictures;
    const auto icon = ui::DibBitmap::ConstructFromResourceId(art_, icon_id, ui::kBitmapFromResource);
    if (!ui::IsLoaded(icon.get())) return pictures;
    pictures.normal = ui::DibBitmap::ConstructBlankLike(icon->Width(), icon->AbsHeight(), icon.get());
    ui::DibBitmap::CopyTo(icon.get(), pictures.normal.get(), 1, 1, 0, 0, 0, 0);
    if (ui::IsLoaded(tile.get())) {
      pictures.selected = ui::DibBitmap::ConstructBlankLike(tile->Width(), tile->AbsHeight(), tile.get());
      ui::DibBitmap::CopyTo(tile.get(), pictures.selected.get(), 0, 0, 0, 0, 0, 0);
      ui::DibBitmap::CopyTo(icon.get(), pictures.selected.get(), 1, 1, 0, 0, 0, 0);
    }
    return pictures;
  };
  bool reselected = false;
  std::vector<std::unique_ptr<ui::QorListItem>> built;
  if (NoticeMap* store = HumanMessageStore(); store != nullptr) {
    const auto& notices = store->GetItems();
    built.reserve(notices.size());
    // Walks the store backwards, so its last entry becomes the first row.
    for (auto it = notices.rbegin(); it != notices.rend(); ++it) {
      auto* notice = dynamic_cast<UiNotice*>(it->second.get());
      if (notice == nullptr) continue;
      const auto id = static_cast<int32_t>(it->first);
      const uint16_t icon_id = CategoryIconId(static_cast<uint32_t>(notice->GetCategory()), side);
      item_icons_[id] = icon_id;
      // A row is reused only if id, notice object and icon all match. The icon is compared because
      // the category can have changed, and the old pictures would then be wrong.
      if (auto kept = previous.find(id);
          kept != previous.end() && kept->second->notice == notice && icons[id] == icon_id) {
        std::unique_ptr<ui::MessageListItem> item = std::move(kept->second);
        // A reused row still carries its old title, selection and visibility. These are reset to
        // the state of a new row before FinishRow applies the remembered id.
        item->name = notice->Title();
        item->flags = 0;
        item->visible = 1;
        FinishRow(*item, *notice, remembered, keep_selection, &reselected);
        built.push_back(std::move(item));
        continue;
      }
      auto item = std::make_unique<ui::MessageListItem>(notice, id, notice->Title());
      if (icon_id != 0) {
        auto [entry, fresh] = composed.try_emplace(icon_id);
        // Only the first row with an icon composes its pictures; later rows find the entry filled.
        // An icon that fails to load leaves a null entry, so it is not tried again in this fill.
        if (fresh) entry->second = compose(icon_id);
        const CategoryPictures& pictures = entry->second;
        if (pictures.normal != nullptr) {
          item->SetBitmaps(CopyOfPicture(*pictures.normal),
                           pictures.selected != nullptr ? CopyOfPicture(*pictures.selected) : nullptr);
        }
      }
      item->caption_offset_x = 32;
      item->caption_offset_y = 1;
      FinishRow(*item, *notice, remembered, keep_selection, &reselected);
      built.push_back(std::move(item));
    }
  }
  // In insertion order, all at once: the list is empty.
  items_->InsertAll(std::move(built));
  ApplyVisibility();
  list_->Refresh();
  // As the list would tell of each selection it made.
  if (reselected && mode_ == kListView) UpdateGoToButton();
}

// Shared by new and reused rows. The font follows bit 1 of the notice's flags, with 10 for read
// and 13 for unread. Pointing shown_ at the row is sound although the row moves into the list
// afterwards, because only its owning pointer moves.
void MessageIndexWindow::FinishRow(ui::MessageListItem& item, const UiNotice& notice,
                                   const std::vector<int32_t>& remembered, int32_t keep_selection, bool* reselected) {
  item.font_slot = (notice.GetFlags() & 1) != 0 ? kReadFont : kUnreadFont;
  if (!std::binary_search(remembered.begin(), remembered.end(), item.item_id)) return;
  if (keep_selection != 0) {
    item.flags |= ui::kItemSelected;
    *reselected = true;
  } else {
    shown_ = &item;
  }
}

// Brings the open view up to date with the store. In the list view, mode_ is set to kNoView first,
// since SetMode would otherwise return at once for an unchanged mode. The chat view shows no
// messages and is left alone.
void MessageIndexWindow::Refresh() {
  if (mode_ == kListView) {
    mode_ = kNoView;
    SetMode(kListView);
  } else if (mode_ == kDetailView) {
    FillList(0);
    // Only this window deletes messages while it is open, so a vanished one was taken away under it: the
    // list is all that is left to show.
    if (shown_ == nullptr) {
      SetMode(kListView);
      return;
    }
    UpdateNavButtons();
  }
}

// Puts one message on screen and makes it shown_. mode_ should already be kDetailView, since
// UpdateNavButtons does nothing otherwise. The row changes to the read font here, while the notice
// itself is marked by MarkShownRead when the player moves on.
void MessageIndexWindow::ShowDetail(ui::MessageListItem* item) {
  if (item == nullptr || item->notice == nullptr) return;
  UiNotice& notice = *item->notice;
  item->font_slot = kReadFont;
  if (notice.NoticeType() == kReportNoticeType) {
    // A report is shown on the galaxy screen; the index comes back when the player closes it.
    RemoveFromModalStack();
    // Written before the report is posted and the window closes. pending stays 0 until
    // MessageIndexReturnFromReport receives the same id and window code.
    ReturnRecord() = MessageIndexReturn{0, static_cast<uint32_t>(item->item_id), kReportWindowCode, filter_tab_};
    player::GalaxyPostTextNotice(&notice);
    Close();
    return;
  }
  shown_ = item;
  if (text_field_ != nullptr) {
    text_field_->text = notice.Text();
    text_field_->Clear();
    text_field_->Show(minwin::SW_SHOW);
  }
  UpdateNavButtons();
  // The message shown before may have left any of these visible, so all are hidden before this
  // one's kind selects its own.
  for (const int32_t id : {kIndexEnterGoTo, kIndexDecline, kIndexGoTo, kIndexAccept}) ShowControl(id, false);
  const bool repeat = player::HumanIsMissionRepeating(item->item_id) != 0;
  ShowControl(kIndexRepeat, repeat);
  const int32_t kind = notice.SubjectKind();
  if (text_field_ != nullptr) {
    // Narrowed to 320 when buttons stand beside the text: the repeat button, or the two answers of
    // kind 5. Otherwise the text takes the full 395.
    minwin::SetWindowPos(text_field_->Handle(), 0, 0, 0, repeat || kind == 5 ? 320 : 395, text_field_->Height(),
                         minwin::SWP_NOMOVE | minwin::SWP_NOZORDER | minwin::SWP_NOACTIVATE);
    text_field_->Clear();
  }
  ui::QorStrobeButton* go_to = Button(kIndexGoTo);
  if (kind == 3 || kind == 4) {
    SetGoToFace(go_to, kind);
    ShowControl(kIndexGoTo, true);
  } else if (kind == 5) {
    if (notice.SubjectKey().IsValid()) {
      // Kind 5 passes 3, because its subject is opened on the galaxy screen just as that of kind 3
      // is.
      SetGoToFace(go_to, 3);
      ShowControl(kIndexGoTo, true);
    } else if (go_to != nullptr) {
      go_to->Disable();
    }
    SetButtonImages(Button(kIndexDecline), 10926, 10927);
    SetButtonImages(Button(kIndexAccept), 10929, 10930);
    ShowControl(kIndexDecline, true);
    ShowControl(kIndexAccept, true);
  }
  DrawPictures(notice.GetMedia().subject_picture, notice.GetMedia().main_picture);
  PlayMedia(notice);
}

// Replaces whatever the previous message was playing. A resource id of 0 stands for no sound and
// is neither stopped nor played.
void MessageIndexWindow::PlayMedia(const UiNotice& notice) {
  for (media::SoundRequest* request : {&sound_, &voice_}) {
    if (request->resource_id() == 0) continue;
    // Brings the playing state up to date before it is read. The stop has to come before the
    // assignments below, which overwrite the requests.
    request->RefreshPlaying();
    if (request->playing()) request->Stop(1);
  }
  sound_ = media::SoundRequest(media::SoundRequest::kWaveKind, ui::kStrategyScreenSlot, notice.GetMedia().sound);
  if (sound_.resource_id() != 0) sound_.Play();
  voice_ = media::SoundRequest(media::SoundRequest::kWaveKind, ui::kSideSpriteSlot, notice.GetMedia().voice_line);
  if (voice_.resource_id() != 0) voice_.Play();
}

void MessageIndexWindow::UpdateNavButtons() {
  if (mode_ != kDetailView) return;
  for (const auto& [id, after] : {std::pair{kIndexNext, true}, std::pair{kIndexPrevious, false}}) {
    ui::QorStrobeButton* button = Button(id);
    if (button == nullptr) continue;
    if (Neighbour(shown_, after) != nullptr) {
      button->Enable();
    } else {
      button->Disable();
    }
  }
}

// Looks in the window's own art first and then in the encyclopedia's pictures. Ids outside 1 to
// 65535 give null, because they would be cut off in the 16-bit resource id.
std::unique_ptr<ui::DibBitmap> MessageIndexWindow::LoadPicture(int32_t id) {
  if (id <= 0 || id > 0xFFFF) return nullptr;
  auto picture = ui::DibBitmap::ConstructFromResourceId(art_, static_cast<uint16_t>(id), ui::kBitmapFromResource);
  if (!ui::IsLoaded(picture.get())) picture = LoadEncyclopediaPicture(id, EncyclopediaPictureLibrary());
  return ui::IsLoaded(picture.get()) ? std::move(picture) : nullptr;
}

void MessageIndexWindow::DrawPictures(int32_t subject_picture, int32_t main_picture) {
  if (subject_picture != 0 || main_picture != 0) {
    std::unique_ptr<ui::DibBitmap> canvas;
    if (main_picture != 0) {
      if (auto main = LoadPicture(main_picture); main != nullptr) {
        canvas = ui::DibBitmap::ConstructBlankLike(main->Width(), main->AbsHeight(), main.get());
        ui::DibBitmap::CopyTo(main.get(), canvas.get(), 0, 0, 0, 0, 0, 0);
      }
    }
    if (subject_picture != 0 && canvas != nullptr) {
      if (auto subject = LoadPicture(subject_picture); subject != nullptr) {
        // Centres the subject on the main picture: a subject 200 wide on a picture 400 wide starts
        // at x = 100.
        ui::DibBitmap::CopyTransparent(subject.get(), canvas.get(), (canvas->Width() - subject->Width()) / 2,
                                       (canvas->AbsHeight() - subject->AbsHeight()) / 2);
      }
    }
    if (canvas != nullptr && CurrentBackground() != nullptr) {
      // Painted into the background bitmap itself, so later repaints show the picture without
      // Paint having to draw it.
      ui::DibBitmap::CopyTo(canvas.get(), CurrentBackground(), 12, 33, 0, 0, 0, 0);
    }
  }
  const ui::RECT area{0, 0, 412, 331};
  minwin::InvalidateRect(Handle(), &area, 0);
}

// One heading label serves all the views, so its place, font and text are set on each paint and
// measured again before it is drawn.
void MessageIndexWindow::Paint(ui::HDC dc) {
  if (heading_ == nullptr) return;
  switch (mode_) {
    case kListView:
      heading_->MoveTo(15, 20);
      heading_->SetFont(11);
      heading_->SetText(LoadTextRef(Text(32793)).c_str());
      if (caption_ != nullptr) caption_->Draw(dc);
      break;
    case kDetailView:
      if (shown_ != nullptr && ui::IsLoaded(shown_->NormalBitmap())) {
        ui::DibBitmap::DrawToDc(shown_->NormalBitmap(), dc, 0, minwin::SRCCOPY, 19, 15, 0, 0,
                                shown_->NormalBitmap()->Width(), shown_->NormalBitmap()->AbsHeight());
      }
      heading_->MoveTo(40, 13);
      heading_->SetFont(4);
      heading_->SetText(shown_ != nullptr ? shown_->name.c_str() : "");
      break;
    case kChatView:
      heading_->MoveTo(40, 13);
      heading_->SetFont(4);
      heading_->SetText(LoadTextRef(Text(32802)).c_str());
      break;
    default:
      break;
  }
  heading_->Measure(dc);
  heading_->Draw(dc);
}

// Called before each step that leaves a message, such as closing, toggling or moving to a
// neighbour. Outside the detail view it does nothing, so callers need not check the mode.
void MessageIndexWindow::MarkShownRead() {
  if (mode_ != kDetailView || shown_ == nullptr || shown_->notice == nullptr) return;
  shown_->notice->MarkSeen();
  shown_->font_slot = kReadFont;
}

// Acts on the message in detail, or on the first selected row in the list view. Kinds 3 and 5 show
// the subject on the galaxy screen, and kind 4 opens the encyclopedia. For other kinds, or an
// invalid key, the window stays open, though the message has been marked as seen.
void MessageIndexWindow::GoToSubject() {
  ui::MessageListItem* item = nullptr;
  if (mode_ == kDetailView) {
    item = shown_;
  } else if (mode_ == kListView) {
    const std::vector<ui::MessageListItem*> selected = SelectedItems();
    if (!selected.empty()) item = selected.front();
  }
  if (item == nullptr || item->notice == nullptr) return;
  UiNotice& notice = *item->notice;
  notice.MarkSeen();
  item->font_slot = kReadFont;
  const int32_t kind = notice.SubjectKind();
  if (kind == 3 || kind == 5) {
    if (!notice.SubjectKey().IsValid()) return;
    if (galaxy_ != nullptr) galaxy_->ShowObject(notice.SubjectKey());
  } else if (kind == 4) {
    player::GalaxyOpenEncyclopedia(notice.SubjectKey(), TypeKey(notice.SecondKey().Value()));
  } else {
    return;
  }
  // Posted rather than called, so the window closes only after the current command has finished
  // with it.
  minwin::PostMessageA(Handle(), minwin::WM_COMMAND, kIndexClose, 0);
}

void MessageIndexWindow::DeleteMessages() {
  if (items_ == nullptr || list_ == nullptr) return;
  // Unlinks the row before deleting it, so the list never holds a dead pointer, and uses its id
  // while the row still exists.
  auto discard = [&](ui::MessageListItem* item) {
    items_->Remove(item);
    HumanQueueSelect(item->item_id);
    delete item;
  };
  if (mode_ == kListView) {
    // A copy of the selection, so removing rows does not disturb the loop over it.
    const std::vector<ui::MessageListItem*> doomed = SelectedItems();
    if (doomed.empty()) return;
    ui::MessageListItem* replacement = Neighbour(doomed.front(), true);
    if (replacement == nullptr) replacement = Neighbour(doomed.front(), false);
    // The id is kept rather than the pointer, since the neighbour may be deleted as well. It
    // becomes 0 when that happens: with rows 9, 8 and 7 and both 9 and 8 selected, the neighbour
    // of 9 is 8, which is doomed, so SelectById is not called for it.
    int32_t replacement_id = replacement != nullptr ? replacement->item_id : 0;
    for (ui::MessageListItem* item : doomed) {
      if (item->item_id == replacement_id) replacement_id = 0;
      discard(item);
    }
    list_->Refresh();
    minwin::SetFocus(list_->Handle());
    if (replacement_id != 0) list_->SelectById(replacement_id, true);
    list_->RedrawItems();
    return;
  }
  if (mode_ != kDetailView || shown_ == nullptr) return;
  // The neighbour has to be found while the shown row is still listed. The next message is
  // preferred, then the one before; with neither, the window goes back to the list.
  ui::MessageListItem* replacement = Neighbour(shown_, true);
  if (replacement == nullptr) replacement = Neighbour(shown_, false);
  ui::MessageListItem* gone = shown_;
  // Cleared before the row is deleted, so nothing reached from here can use it.
  shown_ = nullptr;
  discard(gone);
  list_->Refresh();
  if (replacement != nullptr) {
    ShowDetail(replacement);
    minwin::InvalidateRect(Handle(), nullptr, 0);
  } else {
    SetMode(kIndexToggleView);
  }
}

void MessageIndexWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM) {
  // The low half of wParam is the control and the high half its notification. For the tab control
  // the high half is the tab's id: 123 there selects the tab with mask 128.
  const auto command = static_cast<int32_t>(wParam & 0xFFFF);
  const auto code = static_cast<uint32_t>((wParam >> 16) & 0xFFFF);
  switch (command) {
    case kIndexClose:
      // mode_ becomes kClosing on the first close, so a second one, such as that posted by
      // GoToSubject, is ignored. MarkShownRead has to run before the change because it checks for
      // the detail view.
      if (mode_ == kClosing) return;
      MarkShownRead();
      mode_ = kClosing;
      Close();
      return;
    case kIndexToggleView:
    case kIndexChat:
      MarkShownRead();
      SetMode(command);
      return;
    case kIndexAnnounce: {
      int32_t bits = 0;
      // A tab with a mask changes the state of its own category, while the all-messages tab
      // changes that of the whole queue.
      if (category_mask_ != 0) {
        bits = HumanQueueGetEntry(static_cast<int32_t>(category_mask_));
        HumanQueueSetEntry(static_cast<int32_t>(category_mask_), bits ^ static_cast<int32_t>(kHiddenCategoryBit));
      } else if (filter_tab_ == kAllMessagesTab) {
        bits = HumanQueueCount();
        HumanQueueReset(bits ^ static_cast<int32_t>(kHiddenCategoryBit));
      }
      // The face shows what the new state offers to do.
      UpdateAnnounceButton(static_cast<int32_t>(static_cast<uint32_t>(bits) ^ kHiddenCategoryBit));
      return;
    }
    case kIndexGoTo:
    case kIndexEnterGoTo:
      GoToSubject();
      return;
    case kIndexList:
      if (mode_ != kListView) return;
      if (code == ui::kNotifySelectionChanged) {
        UpdateGoToButton();
      } else if (code == ui::kNotifyActivate && !SelectedItems().empty()) {
        // Activating a row opens it through the same toggle as the button; the test for a
        // selection avoids a pointless trip through SetMode.
        OnCommand(kIndexToggleView, 0);
      }
      return;
    case kIndexTabs:
      SelectFilter(static_cast<int32_t>(code));
      if (list_ != nullptr) minwin::SetFocus(list_->Handle());
      return;
    case kIndexSelectAll:
      if (items_ == nullptr || list_ == nullptr) return;
      for (ui::QorListItem* item : items_->AllItems()) {
        if (item->IsVisible()) item->flags |= ui::kItemSelected;
      }
      minwin::SetFocus(list_->Handle());
      list_->RedrawItems();
      UpdateGoToButton();
      return;
    case kIndexDelete:
      DeleteMessages();
      return;
    case kIndexNext:
    case kIndexPrevious: {
      ui::MessageListItem* next = Neighbour(shown_, command == kIndexNext);
      if (mode_ != kDetailView || next == nullptr) return;
      MarkShownRead();
      ShowDetail(next);
      minwin::InvalidateRect(Handle(), nullptr, 0);
      if (text_field_ != nullptr) minwin::SetFocus(text_field_->Handle());
      return;
    }
    case kIndexDecline:
    case kIndexAccept:
      if (mode_ == kDetailView && shown_ != nullptr && shown_->notice != nullptr) {
        UiNotice& notice = *shown_->notice;
        MarkShownRead();
        if (command == kIndexDecline) {
          notice.Decline();
        } else {
          notice.Accept();
        }
      } else if (mode_ == kChatView && text_field_ != nullptr) {
        if (command == kIndexDecline) {
          // An empty line is not sent and the chat view stays open. Accept sends nothing and falls
          // through to the return below.
          if (text_field_->text.empty()) return;
          const std::string line = text_field_->text;
          HumanSendChat(line.c_str());
        }
      } else {
        return;
      }
      // Both the detail and the chat view toggle to the list, so one call ends either.
      OnCommand(kIndexToggleView, 0);
      if (list_ != nullptr) minwin::SetFocus(list_->Handle());
      return;
    case kIndexRepeat:
      if (mode_ != kDetailView || shown_ == nullptr || shown_->notice == nullptr) return;
      MarkShownRead();
      player::HumanRequestMissionRepeat(shown_->item_id);
      // Hidden after the request, so the player cannot ask twice for the same message while it is
      // shown.
      ShowControl(kIndexRepeat, false);
      if (text_field_ != nullptr) {
        text_field_->text = shown_->notice->Text();
        text_field_->Clear();
        minwin::SetFocus(text_field_->Handle());
      }
      return;
    default:
      return;
  }
}

void MessageIndexWindow::OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) {
  switch (wParam) {
    case minwin::VK_RETURN: {
      if (mode_ != kDetailView || shown_ == nullptr || shown_->notice == nullptr) return;
      const int32_t kind = shown_->notice->SubjectKind();
      // Kinds 3 and 4 press kIndexEnterGoTo, which OnCommand handles exactly like kIndexGoTo.
      ui::QorStrobeButton* button = kind == 3 || kind == 4 ? Button(kIndexEnterGoTo)
                                    : kind == 5          ? Button(kIndexDecline)
                                                         : nullptr;
      if (button != nullptr) {
        button->Activate();
        button->Deactivate();
      }
      return;
    }
    case minwin::VK_ESCAPE:
      // Escape goes back one step: from a message or the chat to the list, and from the list out
      // of the window.
      if (mode_ == kListView) {
        Close();
      } else {
        OnCommand(kIndexToggleView, 0);
      }
      return;
    case minwin::VK_LEFT:
    case minwin::VK_RIGHT: {
      if (tabs_ == nullptr) return;
      // Collects the tabs in child order and steps from the current one to the nearest tab on
      // screen. There is no wrap: Right on the last tab and Left on the first do nothing. If the
      // current filter has no tab, the first tab is selected.
      std::vector<ui::QorStrobeButton*> order;
      tabs_->Children().ForEach([&](ui::QorWindow& child) {
        if (auto* tab = dynamic_cast<ui::QorStrobeButton*>(&child); tab != nullptr) order.push_back(tab);
      });
      if (order.empty()) return;
      auto at = std::find_if(order.begin(), order.end(), [&](ui::QorStrobeButton* t) { return t->Id() == filter_tab_; });
      if (at == order.end()) {
        tabs_->SelectTab(order.front()->Id(), true);
        return;
      }
      if (wParam == minwin::VK_RIGHT) {
        for (auto it = std::next(at); it != order.end(); ++it) {
          if (IsShown(*it)) {
            tabs_->SelectTab((*it)->Id(), true);
            return;
          }
        }
        return;
      }
      while (at != order.begin()) {
        --at;
        if (IsShown(*at)) {
          tabs_->SelectTab((*at)->Id(), true);
          return;
        }
      }
      return;
    }
    case minwin::VK_DELETE:
      OnCommand(kIndexDelete, 0);
      return;
    default:
      // Keys not handled here go to the parent window, so its shortcuts keep working while the
      // index is open.
      if (Parent() != nullptr) Parent()->WindowProc(minwin::WM_KEYDOWN, wParam, lParam);
      return;
  }
}

ui::LRESULT MessageIndexWindow::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  // The message is consumed even when the list is already showing, so it never reaches the base
  // class.
  if (message == app::kAcceleratorCommandMessage && wParam == kBackToListCommand) {
    if (mode_ != kListView) OnCommand(kIndexToggleView, 0);
    return 0;
  }
  if (message == ui::kCancelModeMessage) {
    Close();
    return 0;
  }
  // Focus given to the window itself goes on to the list, so the arrow keys work there at once.
  if (message == minwin::WM_SETFOCUS) {
    if (list_ != nullptr) minwin::SetFocus(list_->Handle());
    return 0;
  }
  return QorGameWindow::WindowProc(message, wParam, lParam);
}

// Every way out ends here, so this is where the effects on the rest of the game are undone: the
// speed suspended by the tips tab, the advisor mute from CreateControls and the queue flags of the
// last tab. The hold on the queue is released later, by the destructor.
void MessageIndexWindow::Close() {
  HumanRestoreSpeed();
  HumanSetAdvisorMute(0);
  if (filter_tab_ != 0) HumanClearQueueFlags(static_cast<int32_t>(category_mask_));
  QorGameWindow::Close();
}

}  // namespace qor::dialogs
