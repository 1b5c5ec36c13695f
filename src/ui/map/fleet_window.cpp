/*
 * Shows the fleets of one system in a galaxy map dialog: a fleet list on the left, whose rows a
 * FleetTree builds, and a contents list on the right that one of four tabs filters. Selecting rows
 * or a tab leads to RebuildContents, which settles the selection, redraws the panel, lets
 * UpdateTabs pick the tab strip and then adds the contents cells. Object notices just mark the
 * window stale; the next Refresh rebuilds the fleet list and, through it, the contents. The bits
 * in flags_ link these steps: whose contents show, whether a single ship is selected and which
 * list was used last. CreateControls must have run before a rebuild does anything, since it makes
 * the tree and both lists.
 */
#include "ui/map/fleet_window.h"

#include <memory>
#include <string>
#include <utility>

#include "app/native_settings.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "media/sound_request.h"
#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/font_face.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "ui/dialogs/fleet_list_item.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/player/player_host.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/cap_ship.h"
#include "world/fleet.h"

namespace qor::map {

namespace {

constexpr uint8_t kTitleLoad = 10;
constexpr uint16_t kBackgroundId = 10770;
// In this and the tab tables index 0 belongs to side 1 and index 1 to side 2, whose ids lie 50
// higher.
constexpr uint16_t kSideArt[2] = {10407, 10457};
constexpr int32_t kSideArtX = 97;
constexpr int32_t kSideArtY = 29;
// The first of four consecutive ids, one per tab: side 1's tabs use 10409 to 10412, and the
// pressed faces 10416 to 10419 in the same way.
constexpr uint16_t kTabNormal[2] = {10409, 10459};
constexpr uint16_t kTabPressed[2] = {10416, 10466};
// These runs hold three ids, not four, and begin with the second tab; the ships tab gets no
// disabled picture.
constexpr uint16_t kTabDisabled[2] = {10413, 10463};
constexpr uint32_t kTabTooltips[4] = {14371, 14368, 14369, 14370};
constexpr int32_t kStripX = 99;
constexpr int32_t kStripY = 96;
constexpr int32_t kTabWidth = 31;
constexpr int32_t kTabHeight = 28;
constexpr uint16_t kFleetArt = 10425;
constexpr uint16_t kFleetArtEnroute = 10426;
constexpr uint16_t kFleetArtDamaged = 10427;
constexpr uint16_t kSideArtStep = 50;
constexpr int32_t kPanelX = 100;
constexpr int32_t kPanelY = 42;
constexpr int32_t kPanelWidth = 125;
constexpr int32_t kPanelHeight = 49;
constexpr int32_t kTotalsFont = 4;
constexpr uint16_t kScrollRecord = 10699;
constexpr uint16_t kOpeningSound = 606;
constexpr int32_t kLoadingMode = 4;
// GDI colour values of the form 0x02bbggrr, where the high byte 2 asks for the nearest palette
// entry: red for side 1 and green for side 2.
constexpr uint32_t kSide1Label = 0x020000FF;
constexpr uint32_t kSide2Label = 0x0200FF00;
// The list areas in the window's client coordinates.
constexpr ui::RECT kFleetArea{4, 29, 96, 296};
// Both areas reach one pixel past the lists that CreateControls places: the contents list covers x
// 101 to 234 and y 127 to 291, this area runs to 235 and 292. Moving a list means changing its
// area too, or hit tests and drops miss it.
constexpr ui::RECT kContentsArea{101, 127, 235, 292};

std::unique_ptr<ui::DibBitmap> LoadArt(uint16_t id, uint8_t mode = ui::kBitmapFromResource) {
  return ui::DibBitmap::ConstructFromResourceId(ui::StrategyScreenLibrary(), id, mode);
}

// Any side but 1 gets the second side's picture: 10425 stays as it is for side 1 and becomes 10475
// otherwise.
uint16_t BySide(int32_t side, uint16_t side1_id) {
  return side == 1 ? side1_id : static_cast<uint16_t>(side1_id + kSideArtStep);
}

// The cast is unchecked, so both item lists may hold nothing but FleetListItem cells.
dialogs::FleetListItem& Cell(ui::QorListItem* item) { return static_cast<dialogs::FleetListItem&>(*item); }

// A row that is hidden while still marked selected does not count, so nothing in it reaches the
// contents, the order menu or a drop.
bool IsSelected(const ui::QorListItem& item) { return (item.flags & ui::kItemSelected) != 0 && item.IsVisible(); }

// Both ends belong to the range.
bool InCode(ObjectKey key, uint32_t low, uint32_t high) {
  const uint32_t code = key.GetTypeCode();
  return code >= low && code <= high;
}

// Left and top are inside, right and bottom outside, the usual reading of a Win32 RECT.
bool Inside(const ui::RECT& area, int32_t x, int32_t y) {
  return x >= area.left && x < area.right && y >= area.top && y < area.bottom;
}

}  // namespace

// A null system leaves the null key, and the first SystemView call then closes the window. The
// controls are not made here but in CreateControls, which needs the window handle and the memory
// DC.
FleetWindow::FleetWindow(ui::HMODULE module, int32_t x, int32_t y, GalaxyWindow* galaxy, int32_t window_id,
                         const GameObj* system)
    : CustomDialogBox(module, x, y, kWidth, kHeight, galaxy, window_id, nullptr),
      system_key_(system != nullptr ? system->GetKey() : ObjectKey::Null()),
      galaxy_(galaxy),
      pictures_(UnitPictureLibrary()) {}

FleetWindow::~FleetWindow() {
  // The tree's cells go with the lists; the lists stop using them first.
  tree_.reset();
  contents_items_.Clear();
  fleet_items_.Clear();
  // A handle of 0 was never made: the DC comes from WM_CREATE and the pen from CreateControls, so
  // a window destroyed before either step has nothing to delete.
  if (pen_ != 0) minwin::DeleteObject(pen_);
  if (memory_dc_ != 0) minwin::DeleteDC(memory_dc_);
}

// Looks the system up afresh as the player's side sees it, so no object pointer is kept between
// calls. When the lookup fails the window is asked to close and null comes back; a caller has to
// return at once on null.
const GameObj* FleetWindow::SystemView() {
  const GameObj* system = system_key_.IsValid() ? FindObjectView(system_key_, player::AppGetPlayerSide()) : nullptr;
  if (system == nullptr) Close();
  return system;
}

// The callback holds a plain pointer to this window and must not outlive it. It is made anew for
// each call into the tree, which reports through it the keys the window should get notices for.
FleetTree::Watch FleetWindow::Watcher() {
  return [this](ObjectKey key) { Watch(key); };
}

void FleetWindow::PostActivation() { AnnounceActivation(); }

ui::LRESULT FleetWindow::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  switch (message) {
    // The memory DC is made ahead of the base's handling because CreateControls builds the panel
    // and the tree with it. The activation is announced after the base has finished with the
    // creation.
    case minwin::WM_CREATE: {
      const ui::HDC dc = minwin::GetDC(Handle());
      memory_dc_ = minwin::CreateCompatibleDC(dc);
      minwin::ReleaseDC(Handle(), dc);
      const ui::LRESULT result = CustomDialogBox::WindowProc(message, wParam, lParam);
      AnnounceActivation();
      return result;
    }
    // The frame passes the focus on: an open rename field comes first so that typing reaches it,
    // otherwise the fleet list gets it.
    case minwin::WM_SETFOCUS:
      if (RenameField() != nullptr) {
        minwin::SetFocus(RenameField()->Handle());
      } else if (fleet_list_ != nullptr) {
        minwin::SetFocus(fleet_list_->Handle());
      }
      return 0;
    // The title bar is copied into the background bitmap, not onto the screen, so this has to
    // happen before the base handles the paint. Which bar is taken depends on whether the galaxy
    // window names this dialog's id as the active one at that moment.
    case minwin::WM_PAINT: {
      ui::DibBitmap* background = CurrentBackground();
      const bool active = galaxy_ != nullptr && galaxy_->ActiveDialogId() == Id();
      const ui::DibBitmap* bar = active ? active_title_.get() : inactive_title_.get();
      if (ui::IsLoaded(background) && ui::IsLoaded(bar)) {
        ui::DibBitmap::CopyTo(bar, background, 2, 2, 0, 0, ClientWidth() - 4, 18);
      }
      break;
    }
    case minwin::WM_LBUTTONDOWN:
    case minwin::WM_RBUTTONDOWN:
      AnnounceActivation();
      break;
    // Gaining or losing activation changes the title bar alone; the WM_PAINT that follows compares
    // the ids again and picks the picture.
    case kDialogActivatedMessage:
      minwin::InvalidateRect(Handle(), &TitleRect(), 0);
      return 0;
    default:
      break;
  }
  return CustomDialogBox::WindowProc(message, wParam, lParam);
}

// The order is the stacking: the side's art lies at the bottom, the panel covers part of it, and
// the title and the label are drawn last so that neither is painted over. At most one side's art
// is drawn.
void FleetWindow::Paint(ui::HDC dc) {
  if ((flags_ & kFleetOwnContents) != 0 && ui::IsLoaded(own_art_.get())) {
    ui::DibBitmap::DrawToDc(own_art_.get(), dc, ui::kDrawThroughMemoryDc, minwin::SRCCOPY, kSideArtX, kSideArtY, 0,
                            0, 0, 0);
  } else if ((flags_ & kFleetOtherContents) != 0 && ui::IsLoaded(other_art_.get())) {
    ui::DibBitmap::DrawToDc(other_art_.get(), dc, ui::kDrawThroughMemoryDc, minwin::SRCCOPY, kSideArtX, kSideArtY,
                            0, 0, 0, 0);
  }
  if (ui::IsLoaded(panel_.get())) {
    ui::DibBitmap::DrawToDc(panel_.get(), dc, ui::kDrawThroughMemoryDc, minwin::SRCCOPY, kPanelX, kPanelY, 0, 0, 0,
                            0);
  }
  Title().Draw(dc);
  label_.Draw(dc);
}

// Has to be called again whenever shown_side_ changes, as RebuildFleetList does. The pictures held
// before are freed by the assignment.
void FleetWindow::LoadTitleBars() {
  const DialogTitleBars bars = TitleBarsOfSide(shown_side_);
  active_title_ = LoadArt(bars.active, kTitleLoad);
  inactive_title_ = LoadArt(bars.inactive, kTitleLoad);
}

// Sets `strip` to the new control, or to null if the child list refuses it, so later uses test for
// null. The strip starts hidden; UpdateTabs shows it once a row of its side is selected.
void FleetWindow::CreateTabStrip(ui::QorTabControl*& strip, int32_t id, int32_t side) {
  strip = new ui::QorTabControl(ui::StrategyScreenLibrary(), kStripX, kStripY, 131, kTabHeight, id, this,
                                CurrentBackground());
  if (!Children().Insert(strip)) {
    delete strip;
    strip = nullptr;
    return;
  }
  strip->Create(false);
  strip->Show(minwin::SW_HIDE);
  const int32_t art = side == 1 ? 0 : 1;
  for (int32_t i = 0; i < 4; ++i) {
    // Tabs are 31 wide on a pitch of 32, which leaves a one-pixel gap: they start at x 1, 33, 65
    // and 97, and the last ends at 128 inside the strip's 131.
    auto* tab = new ui::QorStrobeButton(ui::StrategyScreenLibrary(), 1 + 32 * i, 0, kTabWidth, kTabHeight, strip,
                                        kFleetShipsTab + i, static_cast<uint16_t>(kTabNormal[art] + i),
                                        static_cast<uint16_t>(kTabPressed[art] + i), strip->BackgroundCopy(), 0, true);
    tab->Create(false);
    tab->SetStateImage(ui::kFaceLatched, static_cast<uint16_t>(kTabPressed[art] + i));
    // The disabled run starts at the second tab, hence the minus one: for side 1, tab 1 takes
    // 10413 and tab 3 takes 10415.
    if (i > 0) tab->SetStateImage(ui::kFaceDisabled, static_cast<uint16_t>(kTabDisabled[art] + i - 1));
    // A refused tab still belongs to this function, so its window is destroyed before the object
    // is deleted, and the remaining tabs are tried all the same.
    if (strip->AddTab(tab, false, false) == nullptr) {
      tab->DestroyHandle();
      delete tab;
      continue;
    }
    AddTooltipFromResource(tab, kTabTooltips[i]);
  }
}

// Serves both lists; the id alone decides the cell width, the spacing argument and which item list
// is shown. Returns null when the child list refuses the control, and callers check for that.
ui::QorDragList* FleetWindow::CreateList(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                                         int32_t cell_height) {
  const int32_t cell_width = id == kFleetList ? kFleetCellWidth : kContentsCellWidth;
  auto* list = new ui::QorDragList(nullptr, x, y, width, height, this, CurrentBackground(), id, cell_width,
                                   cell_height, id == kFleetList ? 10 : 0, 1, nullptr);
  if (!Children().Insert(list)) {
    delete list;
    return nullptr;
  }
  list->Create(false);
  // Drags are hosted by the galaxy window, so that objects can be dragged out of this dialog.
  if (galaxy_ != nullptr) list->SetDragHostWindow(galaxy_->Handle());
  list->SetItemTextColour(ui::kPaletteWhite);
  list->SetSelectedTextColour(ui::kPaletteWhite);
  // The control shows an item list owned by this window. Code here therefore edits fleet_items_ or
  // contents_items_ directly and calls Refresh on the control afterwards.
  list->UseExternalList(id == kFleetList ? &fleet_items_ : &contents_items_);
  list->AttachVerticalScrollBar(ui::StrategyScreenLibrary(), list, ui::kStrategyScreenSlot, kScrollRecord, height, 0,
                                height, 0, nullptr);
  return list;
}

// The order of the steps matters. The background comes first, because strips, lists, panel and
// tree are given CurrentBackground; the sides are settled before the art and strips that depend on
// them; the pen precedes the tree that takes it. The first rebuild is last, when all it touches
// has been made.
void FleetWindow::CreateControls() {
  const GameObj* system = SystemView();
  if (system == nullptr) return;
  enhancements_ = app::EnhancementsEnabled();
  // The background, as a DIB section GDI can draw into.
  const auto art = LoadArt(kBackgroundId);
  if (ui::IsLoaded(art.get())) {
    const ui::HDC dc = minwin::GetDC(Handle());
    auto background = ui::DibBitmap::ConstructDibSectionLike(art->Width(), art->AbsHeight(), art.get(), dc);
    minwin::ReleaseDC(Handle(), dc);
    ui::DibBitmap::CopyTo(art.get(), background.get(), 0, 0, 0, 0, 0, 0);
    AddBackgroundBitmap(std::move(background), 1);
    SelectBackground(1);
  }
  SetDialogFlags(DialogFlags() | ui::kDialogMovable);
  SetDragStyle(2);
  if (galaxy_ != nullptr) SetDragArea(galaxy_->MapRect(), galaxy_->Handle());

  // player_side_ is folded to 1 or 2 so that 3 - player_side_ names the opponent, while
  // galaxy_side_ keeps the value as it came: a galaxy side of 0 gives player side 2. Object
  // lookups mostly use galaxy_side_, art and colours player_side_.
  galaxy_side_ = galaxy_ != nullptr ? galaxy_->Side() : player::AppGetPlayerSide();
  player_side_ = galaxy_side_ == 1 ? 1 : 2;
  own_art_ = LoadArt(kSideArt[player_side_ == 1 ? 0 : 1]);
  other_art_ = LoadArt(kSideArt[player_side_ == 1 ? 1 : 0]);
  // A DIB section rather than a plain bitmap, since DrawTotals selects it into the memory DC to
  // write text on it.
  panel_ = ui::DibBitmap::ConstructDibSectionLike(kPanelWidth, kPanelHeight, CurrentBackground(), memory_dc_);

  CreateTabStrip(own_strip_, kFleetOwnStrip, player_side_);
  CreateTabStrip(other_strip_, kFleetOtherStrip, 3 - player_side_);

  label_.SetColour(ui::kPaletteWhite, 0);
  label_.SetFont(enhancements_ ? 8 : 5);

  AddStrobeButton(3, 3, 10209, 10208, kFleetSectorButton, 0, 0, 0, 0, 0, 0, true);
  AddCornerButton(10108, 10109, kFleetCloseButton, 0);
  sector_button_ = dynamic_cast<ui::QorStrobeButton*>(FindControl(kFleetSectorButton));
  close_button_ = dynamic_cast<ui::QorStrobeButton*>(FindControl(kFleetCloseButton));
  const auto minimise_face = LoadArt(10253);
  // The minimise button goes directly left of the close button, moved by the width of its own
  // face. Without a close button the right edge less 3 serves as the anchor; without a loaded face
  // the shift is 0.
  const int32_t close_x = close_button_ != nullptr ? close_button_->X() : ClientWidth() - 3;
  AddStrobeButton(close_x - (ui::IsLoaded(minimise_face.get()) ? minimise_face->Width() : 0), 3, 10253, 10254,
                  kFleetMinimiseButton, 0, 0, 0, 0, 0, 0, true);
  minimise_button_ = dynamic_cast<ui::QorStrobeButton*>(FindControl(kFleetMinimiseButton));
  for (ui::QorStrobeButton* button : {sector_button_, close_button_, minimise_button_}) {
    if (button != nullptr) button->SetStyleFlags(ui::kButtonOpaqueFace);
  }
  Title().MoveTo((sector_button_ != nullptr ? sector_button_->Width() : 0) + 5, 2);
  Title().SetFont(5);
  Title().SetText(system->GetNameRef().c_str());
  const ui::HDC dc = minwin::GetDC(Handle());
  Title().Measure(dc);
  minwin::ReleaseDC(Handle(), dc);
  ui::RECT title = TitleRect();
  title.bottom = title.top + 16;
  SetTitleRect(title);

  pen_ = minwin::CreatePen(minwin::PS_DOT, 1, ui::kPaletteWhite);
  // Starts on the side opposite the player's, 2 for player side 1, and the bars are loaded for it
  // at once. RebuildFleetList below loads others only if the tree reports a different side.
  shown_side_ = player_side_ == 1 ? 2 : 1;
  LoadTitleBars();

  const int32_t fleet_cell = enhancements_ ? 70 : 50;
  fleet_list_ = CreateList(kFleetList, 4, 29, 91, 266, fleet_cell);
  if (fleet_list_ != nullptr) {
    fleet_list_->SetFont(enhancements_ ? 14 : 10);
    fleet_list_->SetCaptionFormat(enhancements_ ? minwin::DT_BOTTOM : minwin::DT_SINGLELINE);
    fleet_list_->SetCaptionOffset(8, enhancements_ ? -8 : 3);
  }
  contents_list_ = CreateList(kFleetContentsList, 101, 127, 133, 164, enhancements_ ? 60 : 50);
  if (contents_list_ != nullptr) {
    contents_list_->SetFont(enhancements_ ? 14 : 10);
    if (enhancements_) {
      contents_list_->SetCaptionFormat(minwin::DT_CENTER);
      minwin::TEXTMETRICA metrics{};
      const ui::HDC list_dc = minwin::GetDC(contents_list_->Handle());
      const minwin::HGDIOBJ previous = minwin::SelectObject(list_dc, ui::QorApp::GetFont(14));
      minwin::GetTextMetricsA(list_dc, &metrics);
      minwin::SelectObject(list_dc, previous);
      minwin::ReleaseDC(contents_list_->Handle(), list_dc);
      // Leaves room for two caption lines at the foot of the 60-pixel cell: with a font height of
      // 14 the text starts at 57 - 28 = 29 and its second line ends at 57, three pixels above the
      // edge.
      contents_list_->SetCaptionOffset(0, 57 - 2 * metrics.tmHeight);
    } else {
      contents_list_->SetCaptionFormat(minwin::DT_CENTER | minwin::DT_BOTTOM | minwin::DT_SINGLELINE);
    }
    contents_list_->Show(minwin::SW_HIDE);
  }
  tree_ = std::make_unique<FleetTree>(fleet_items_, pictures_, CurrentBackground(), memory_dc_, pen_, player_side_,
                                      enhancements_);
  RebuildFleetList();
  // The opening sound is left out while the galaxy window's mouse mode has the loading bit set.
  if (galaxy_ == nullptr || (galaxy_->MouseMode() & kLoadingMode) == 0) {
    media::SoundRequest(media::SoundRequest::kWaveKind, ui::kStrategyScreenSlot, kOpeningSound).Play();
  }
}

// The low word of wParam is the control id and the high word its notification code. A system that
// can no longer be seen closes the window before any command is carried out.
void FleetWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) {
  if (SystemView() == nullptr) return;
  const int32_t control = static_cast<int32_t>(wParam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wParam >> 16);
  switch (control) {
    case kFleetMinimiseButton:
      MinimiseToIconBar();
      return;
    case kFleetCloseButton:
      Close();
      return;
    case kFleetOwnStrip:
    case kFleetOtherStrip:
      // For the two strips the high word is the number of the chosen tab, not a notification code.
      // It is stored before RebuildContents, which fills the list by it.
      current_tab_ = static_cast<int32_t>(code);
      AnnounceActivation();
      RebuildContents();
      return;
    case kFleetContentsList:
    case kFleetList:
      // Any notice from a list makes it the one used last, before the notice itself is handled,
      // because CollectSelection with no source and RenameFieldRect choose their list by this bit.
      if (control == kFleetContentsList) {
        flags_ |= kFleetContentsUsedLast;
      } else {
        flags_ &= ~kFleetContentsUsedLast;
      }
      if (code == ui::kNotifyDrop) {
        ForwardDrop(lParam);
      } else if (code == ui::kNotifySelectionChanged) {
        AnnounceActivation();
        if (control == kFleetList) RebuildContents();
      } else if (code == ui::kNotifyActivate && control == kFleetList) {
        // Every selected fleet header is toggled, not just the row that was activated. Ship rows
        // and fleets the side can no longer see are passed over, and the list is refreshed once at
        // the end.
        for (ui::QorListItem* item : fleet_items_.AllItems()) {
          dialogs::FleetListItem& cell = Cell(item);
          if (!IsSelected(cell) || (cell.flag_word & kFleetCellHeader) == 0) continue;
          if (FindObjectView(cell.key, galaxy_side_) == nullptr) continue;
          ToggleFleet(cell);
        }
        fleet_list_->Refresh();
      }
      return;
    case kFleetSectorButton:
      OpenSectorWindowOf(FindObjectView(system_key_, galaxy_side_));
      return;
    default:
      CustomDialogBox::OnCommand(wParam, lParam);
  }
}

// Flips the header's expanded bit first and then has the tree bring the rows in line with it,
// starting at the header's node. If the fleet cannot be seen the bit stays unchanged. The list is
// not refreshed here; callers do that.
void FleetWindow::ToggleFleet(dialogs::FleetListItem& header) {
  const GameObj* fleet = FindObjectView(header.key, galaxy_side_);
  if (fleet == nullptr || tree_ == nullptr) return;
  header.flag_word ^= kFleetCellExpanded;
  ui::QorListItemList::Node position = fleet_items_.FindNode(&header);
  tree_->UpdateFleetRows(*fleet, position, Watcher());
}

void FleetWindow::OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) {
  if (wParam == minwin::VK_ESCAPE) {
    Close();
    return;
  }
  // Keys other than Escape go to the parent window, so its shortcuts keep working while this
  // dialog has the focus.
  if (Parent() != nullptr) Parent()->WindowProc(minwin::WM_KEYDOWN, wParam, lParam);
}

// The last-used list is recorded before the base opens its menu, so a rename chosen there places
// its field over the list that was clicked. A click from any other window leaves the bit as it
// was.
int32_t FleetWindow::OnRightClick(int32_t x, int32_t y, ui::QorWindow* source) {
  if (source != nullptr && source == fleet_list_) flags_ &= ~kFleetContentsUsedLast;
  if (source != nullptr && source == contents_list_) flags_ |= kFleetContentsUsedLast;
  return CustomDialogBox::OnRightClick(x, y, source);
}

// Empties `keys` first, so the result replaces what the set held. A source that is neither of the
// two lists gives an empty set, as does a list that was not created.
void FleetWindow::CollectSelection(ObjectKeyValueSet& keys, ui::QorWindow* source) {
  keys.Clear();
  ui::QorDragList* list = nullptr;
  if (source == nullptr) {
    list = (flags_ & kFleetContentsUsedLast) != 0 ? contents_list_ : fleet_list_;
  } else if (source == fleet_list_ || source == contents_list_) {
    list = static_cast<ui::QorDragList*>(source);
  }
  if (list == nullptr || list->Items() == nullptr) return;
  for (ui::QorListItem* item : list->Items()->AllItems()) {
    if (IsSelected(*item)) keys.InsertValue(Cell(item).key, 0);
  }
}

void FleetWindow::MarkStale(ObjectKey key) {
  // The codes that can appear in this window: 0x08 to 0x1F spans fleets, troops, ships and
  // squadrons, 0x30 to 0x3F the characters. A notice for code 0x24, say, changes nothing. Only a
  // bit is set, so a burst of notices costs one rebuild.
  if (InCode(key, 0x08, 0x1F) || InCode(key, 0x30, 0x3F)) flags_ |= kFleetStale;
}
void FleetWindow::OnChildObjectAdded(ObjectKey key, GameObj* object) {
  (void)object;
  MarkStale(key);
}
void FleetWindow::OnObjectMoved(ObjectKey key, GameObj* object, ObjectKey other, ObjectKey system) {
  (void)object, (void)other, (void)system;
  MarkStale(key);
}
void FleetWindow::OnObjectChanged(ObjectKey key, GameObj* object) {
  (void)object;
  MarkStale(key);
}

void FleetWindow::Refresh() {
  if ((flags_ & kFleetStale) == 0) return;
  // Cleared before the rebuild, so that a notice arriving during it marks the window again for the
  // next Refresh.
  flags_ &= ~kFleetStale;
  RebuildFleetList();
}

// Takes window coordinates, makes them relative to the list and lets the list convert them to its
// content. For the contents list at (101, 127), the window point (110, 140) becomes (9, 13). The
// null key means no cell there.
ObjectKey FleetWindow::CellKeyAt(ui::QorDragList* list, int32_t x, int32_t y) const {
  if (list == nullptr) return ObjectKey::Null();
  const ui::QorListItem* item = list->ItemAtPoint(list->ToContentPoint(ui::PackPoint(x - list->X(), y - list->Y())));
  return item != nullptr ? static_cast<const dialogs::FleetListItem*>(item)->key : ObjectKey::Null();
}

bool FleetWindow::InFleetArea(int32_t x, int32_t y) const { return Inside(kFleetArea, x, y); }
bool FleetWindow::InContentsArea(int32_t x, int32_t y) const { return Inside(kContentsArea, x, y); }

ObjectKey FleetWindow::ObjectKeyAt(int32_t x, int32_t y) {
  if (InFleetArea(x, y)) {
    const ObjectKey key = CellKeyAt(fleet_list_, x, y);
    return key.IsValid() ? key : system_key_;
  }
  // Empty space in the contents list stands for the first selected row of the fleet list, the
  // object whose contents are on show; with no row selected the system is the answer.
  if (InContentsArea(x, y)) {
    const ObjectKey key = CellKeyAt(contents_list_, x, y);
    if (key.IsValid()) return key;
    for (ui::QorListItem* item : fleet_items_.AllItems()) {
      if (IsSelected(*item)) return Cell(item).key;
    }
  }
  return system_key_;
}

// Contents cells accept a drop only on the ships tab, since the other tabs list things carried
// aboard. A point that hits no cell there is decided by the player's own rows in the fleet list.
ObjectKey FleetWindow::DropKeyAt(int32_t x, int32_t y) {
  if (InFleetArea(x, y)) {
    const ObjectKey key = CellKeyAt(fleet_list_, x, y);
    return key.IsValid() ? key : system_key_;
  }
  if (InContentsArea(x, y) && current_tab_ == kFleetShipsTab) {
    const ObjectKey key = CellKeyAt(contents_list_, x, y);
    if (key.IsValid()) return key;
  }
  bool own_cell = false;
  int32_t own_selected = 0;
  ObjectKey selected = ObjectKey::Null();
  for (ui::QorListItem* item : fleet_items_.AllItems()) {
    const dialogs::FleetListItem& cell = Cell(item);
    if ((cell.flag_word & kFleetCellOwnSide) == 0) continue;
    own_cell = true;
    if (IsSelected(cell)) {
      ++own_selected;
      selected = cell.key;
    }
  }
  // Without any own row the drop goes to the system. Otherwise exactly one own row must be
  // selected to be the target; with none or several the choice is unclear and the null key is
  // returned.
  if (!own_cell) return system_key_;
  return own_selected == 1 ? selected : ObjectKey::Null();
}

// Covers the text of the first selected row in the last-used list, moved from list to window
// coordinates. The right edge stops 8 short of the list's: 101 + 133 - 8 = 226 for the contents
// list. Without a selected row a 75 by 20 field at the origin is returned.
ui::RECT FleetWindow::RenameFieldRect() {
  ui::RECT rect{0, 0, 75, 20};
  ui::QorDragList* list = (flags_ & kFleetContentsUsedLast) != 0 ? contents_list_ : fleet_list_;
  if (list == nullptr || list->Items() == nullptr) return rect;
  for (ui::QorListItem* item : list->Items()->AllItems()) {
    if (!IsSelected(*item)) continue;
    const ui::RECT text = list->ItemTextRect(*item);
    rect.left = text.left + list->X();
    rect.top = text.top + list->Y();
    rect.bottom = text.bottom + list->Y();
    rect.right = list->X() + list->Width() - 8;
    break;
  }
  return rect;
}

// Compares header rows only, by the fleet's instance number, which such a row carries as its item
// id. Null means the fleet has no row.
dialogs::FleetListItem* FleetWindow::FleetHeader(const GameObj& fleet) {
  for (ui::QorListItem* item : fleet_items_.AllItems()) {
    dialogs::FleetListItem& cell = Cell(item);
    if ((cell.flag_word & kFleetCellHeader) != 0 && cell.item_id == static_cast<int32_t>(fleet.GetKey().GetInstance())) {
      return &cell;
    }
  }
  return nullptr;
}

void FleetWindow::FocusObject(ObjectKey key) {
  const GameObj* object = FindObjectView(key, galaxy_side_);
  if (object == nullptr || fleet_list_ == nullptr) return;
  const GameObj* ship = nullptr;
  const GameObj* fleet = nullptr;
  // Codes 0x14 to 0x1B are ships and 0x08 to 0x0F fleets. Anything else is taken to be aboard a
  // ship, so its parent is the ship and the grandparent the fleet. For a fleet `ship` stays null,
  // and the method ends once the row is selected.
  if (InCode(key, 0x14, 0x1B)) {
    ship = object;
    fleet = object->GetParent();
  } else if (InCode(key, 0x08, 0x0F)) {
    fleet = object;
  } else {
    ship = object->GetParent();
    fleet = ship != nullptr ? ship->GetParent() : nullptr;
  }
  if (fleet == nullptr) return;
  dialogs::FleetListItem* header = FleetHeader(*fleet);
  if (header == nullptr) return;
  flags_ &= ~kFleetContentsUsedLast;
  fleet_list_->SelectById(header->item_id, false);
  fleet_list_->Refresh();
  if (ship == nullptr) return;
  // A ship keeps the ships tab; for an object aboard one, the type code picks the tab that lists
  // it, so code 0x11 leads to the troops and 0x1D to the squadrons.
  int32_t tab = kFleetShipsTab;
  if (ship != object) {
    ToggleFleet(*header);
    fleet_list_->Refresh();
    if (InCode(key, 0x10, 0x13)) {
      tab = kFleetTroopsTab;
    } else if (InCode(key, 0x1C, 0x1F)) {
      tab = kFleetSquadronsTab;
    } else if (InCode(key, 0x30, 0x3F)) {
      tab = kFleetCharactersTab;
    } else {
      flags_ |= kFleetContentsUsedLast;
      return;
    }
  }
  flags_ |= kFleetContentsUsedLast;
  const int32_t side = galaxy_side_ == 1 || galaxy_side_ == 2 ? galaxy_side_ : 0;
  // The strip depends on the fleet's controlling side, not on the ship's or the passenger's.
  ui::QorTabControl* strip = fleet->GetControlKind() == side ? own_strip_ : other_strip_;
  if (strip != nullptr) strip->SelectTab(tab, true);
}

// The player's own fleets decide the picture first, then the opponent's, and only a system without
// either shows its controlling side. A system held by side 2 with a side 1 fleet present thus
// gives 11536 to a player of side 1.
uint16_t FleetWindow::IconBitmapId() {
  const GameObj* system = SystemView();
  if (system == nullptr) return 0;
  int32_t side = system->GetControlKind();
  const int32_t other = galaxy_side_ == 1 ? 2 : 1;
  if (CountFleets(system, galaxy_side_, kFilterExisting) > 0) {
    side = galaxy_side_;
  } else if (CountFleets(system, other, kFilterExisting) > 0) {
    side = other;
  }
  return side == 1 ? 11536 : side == 2 ? 11537 : 11538;
}

// The order and width of these six values are the save format; ReadSavedState has to read them in
// the same sequence.
void FleetWindow::SaveState(io::ostream& out) {
  WriteInt32(out, shown_side_);
  WriteInt32(out, player_side_);
  WriteInt32(out, galaxy_side_);
  system_key_.Write(out);
  WriteInt32(out, Id());
  WriteInt32(out, current_tab_);
}

// Reads all six values before judging any, so a refused record still leaves the stream at what
// follows it. `state` is written only when the record is accepted.
bool FleetWindow::ReadSavedState(io::istream& in, int32_t side, FleetWindowState* state) {
  FleetWindowState read;
  ReadInt32(in, read.shown_side);
  ReadInt32(in, read.player_side);
  ReadInt32(in, read.galaxy_side);
  read.system.Read(in);
  ReadInt32(in, read.id);
  ReadInt32(in, read.tab);
  if (!in || (side != 1 && side != 2)) return false;
  // The sides name whose view every lookup of the window takes: only the screen's own.
  if (read.galaxy_side != side || read.player_side != side || read.shown_side < 0 || read.shown_side > 3) return false;
  if (!read.system.IsValid() || !type_range::kSystems.Contains(read.system)) return false;
  // The id must be the one this system's fleet window would get: for a key whose low 16 bits are 5
  // that is 5 x 64 = 320 plus the window kind.
  if (read.id != ObjectWindowId(read.system, kFleetWindowKind)) return false;
  // A tab outside the four leaves the ships shown.
  if (read.tab < kFleetShipsTab || read.tab > kFleetCharactersTab) read.tab = kFleetShipsTab;
  *state = read;
  return true;
}

// Checks the saved sides against the galaxy window's side, or the player's when there is no galaxy
// window. A refused state leaves all members as they were.
bool FleetWindow::LoadState(io::istream& in) {
  FleetWindowState state;
  if (!ReadSavedState(in, galaxy_ != nullptr ? galaxy_->Side() : player::AppGetPlayerSide(), &state)) return false;
  shown_side_ = state.shown_side;
  player_side_ = state.player_side;
  galaxy_side_ = state.galaxy_side;
  system_key_ = state.system;
  SetId(state.id);
  current_tab_ = state.tab;
  return true;
}

void FleetWindow::RebuildFleetList() {
  const GameObj* system = SystemView();
  if (system == nullptr || tree_ == nullptr) return;
  // Watch files a second node for a key it already has, so the set is emptied and filled again:
  // the system here, the rest as the tree reports it during the merge and as contents cells are
  // added.
  Watched().Clear();
  Watch(system_key_);
  const int32_t before = shown_side_;
  shown_side_ = tree_->Merge(*system, Watcher());
  if (shown_side_ != before) {
    LoadTitleBars();
    Title().SetColour(0, 0);
    minwin::InvalidateRect(Handle(), &TitleRect(), 0);
  }
  if (fleet_list_ != nullptr) fleet_list_->Refresh();
  RebuildContents();
}

// Does nothing until both lists and the panel exist. Both totals restart at zero because
// AddShipContents adds to them ship by ship.
void FleetWindow::RebuildContents() {
  if (fleet_list_ == nullptr || contents_list_ == nullptr || panel_ == nullptr) return;
  contents_items_.Clear();
  count_ = 0;
  capacity_ = 0;
  // The two sides are never selected together: own cells win.
  bool own = false;
  // A first pass is needed because an own row may come after an opposing one: only once the whole
  // list has been seen is it known which rows the second pass must deselect.
  for (ui::QorListItem* item : fleet_items_.AllItems()) {
    if (IsSelected(*item) && (Cell(item).flag_word & kFleetCellOwnSide) != 0) own = true;
  }
  int32_t selected = 0;
  dialogs::FleetListItem* last = nullptr;
  bool deselected = false;
  for (ui::QorListItem* item : fleet_items_.AllItems()) {
    if (!IsSelected(*item)) continue;
    dialogs::FleetListItem& cell = Cell(item);
    if (own && (cell.flag_word & kFleetCellOwnSide) == 0) {
      cell.flags &= ~ui::kItemSelected;
      deselected = true;
      continue;
    }
    ++selected;
    last = &cell;
  }
  if (deselected) fleet_list_->Refresh();

  if (selected == 1) {
    label_.SetText(last->name.c_str());
    if ((last->flag_word & kFleetCellHeader) == 0) {
      flags_ |= kFleetOneShipSelected;
    } else {
      flags_ &= ~kFleetOneShipSelected;
    }
  } else {
    label_.SetText("");
    flags_ &= ~kFleetOneShipSelected;
  }
  label_.Invalidate(Handle(), false);

  // All rows still selected belong to one side after the pass above, so the last one speaks for
  // them all.
  const bool own_side = last != nullptr && (last->flag_word & kFleetCellOwnSide) != 0;
  const int32_t contents_side = own_side ? player_side_ : 3 - player_side_;
  if (last != nullptr) {
    // The panel at (100, 42) lies over the side art drawn at (97, 29), so its piece of that art
    // starts at (3, 13).
    ui::DibBitmap::CopyTo(own_side ? own_art_.get() : other_art_.get(), panel_.get(), 0, 0, 3, 13, kPanelWidth,
                          kPanelHeight);
  } else {
    ui::DibBitmap::CopyTo(CurrentBackground(), panel_.get(), 0, 0, kPanelX, kPanelY, kPanelWidth, kPanelHeight);
  }
  const ui::RECT panel{kPanelX, kPanelY, kPanelX + kPanelWidth, kPanelY + kPanelHeight};
  minwin::InvalidateRect(Handle(), &panel, 0);

  // This bit is set only when exactly one row is selected, which guarantees that `last` is not
  // null here.
  if ((flags_ & kFleetOneShipSelected) != 0) {
    const auto picture = BuildObjectListItem(pictures_, last->key, FindObjectView(last->key, galaxy_side_), 1, 1);
    ui::DibBitmap::CopyTransparent(picture.get(), panel_.get(), 0, 0);
  } else if (last != nullptr) {
    const auto art = LoadArt(BySide(contents_side, kFleetArt));
    // Centres the picture in the 125-pixel panel: a width of 65 gives x 30.
    const int32_t x = ui::IsLoaded(art.get()) ? (kPanelWidth - art->Width()) / 2 : 0;
    const GameObj* fleet =
        (last->flag_word & kFleetCellHeader) != 0 ? FindObjectView(last->key, galaxy_side_) : nullptr;
    // The enroute and damaged pictures go down first and the fleet itself over them, so they show
    // around it. With several rows selected the last one decides, and only if it is a fleet
    // header.
    if (fleet != nullptr && fleet->GetEnroute() != 0) {
      ui::DibBitmap::CopyTransparent(LoadArt(BySide(contents_side, kFleetArtEnroute)).get(), panel_.get(), x, 0);
    }
    if (fleet != nullptr && fleet->GetDamaged() != 0) {
      ui::DibBitmap::CopyTransparent(LoadArt(BySide(contents_side, kFleetArtDamaged)).get(), panel_.get(), x, 0);
    }
    ui::DibBitmap::CopyTransparent(art.get(), panel_.get(), x, 0);
  }

  if (last == nullptr) {
    contents_list_->Show(minwin::SW_HIDE);
    flags_ &= ~(kFleetOwnContents | kFleetOtherContents);
  } else {
    const uint32_t flag = own_side ? kFleetOwnContents : kFleetOtherContents;
    if ((flags_ & flag) == 0) {
      flags_ = (flags_ & ~(kFleetOwnContents | kFleetOtherContents)) | flag;
      // The list's background is cut from the side art again only when the shown side changes. The
      // offset is the list's place within that art: 101 - 97 = 4 and 127 - 29 = 98.
      contents_list_->CopyBackground(own_side ? own_art_.get() : other_art_.get(), 4, 98);
    }
    contents_list_->Show(minwin::SW_SHOW);
    label_.SetColour(player_side_ == 1 ? kSide1Label : kSide2Label, 0);
  }
  // Must come before the cells are added: with a single ship selected it can move current_tab_
  // from ships to squadrons, and AddShipContents files cells by that tab.
  UpdateTabs();
  for (ui::QorListItem* item : fleet_items_.AllItems()) {
    if (!IsSelected(*item)) continue;
    if (const GameObj* object = FindObjectView(Cell(item).key, galaxy_side_)) AddShipContents(*object);
  }
  contents_list_->Refresh();
  if (last != nullptr && (current_tab_ == kFleetSquadronsTab || current_tab_ == kFleetTroopsTab)) DrawTotals();
}

// The strip-shown bits remember which strip is up, so the other is hidden and the whole window
// invalidated only when the side changes. With no contents bit set both strips go away and the
// rest is skipped.
void FleetWindow::UpdateTabs() {
  ui::QorTabControl* strip = nullptr;
  if ((flags_ & kFleetOwnContents) != 0) {
    strip = own_strip_;
    if ((flags_ & kFleetOwnStripShown) == 0) {
      flags_ = (flags_ & ~(kFleetOwnStripShown | kFleetOtherStripShown)) | kFleetOwnStripShown;
      if (other_strip_ != nullptr) other_strip_->Show(minwin::SW_HIDE);
      minwin::InvalidateRect(Handle(), nullptr, 0);
    }
  } else if ((flags_ & kFleetOtherContents) != 0) {
    strip = other_strip_;
    if ((flags_ & kFleetOtherStripShown) == 0) {
      flags_ = (flags_ & ~(kFleetOwnContents | kFleetOwnStripShown | kFleetOtherStripShown)) | kFleetOtherStripShown;
      minwin::InvalidateRect(Handle(), nullptr, 0);
      if (own_strip_ != nullptr) own_strip_->Show(minwin::SW_HIDE);
    }
  } else {
    if ((flags_ & (kFleetOwnStripShown | kFleetOtherStripShown)) != 0) {
      flags_ &= ~(kFleetOwnContents | kFleetOwnStripShown | kFleetOtherStripShown | kFleetOtherContents);
      if (own_strip_ != nullptr) own_strip_->Show(minwin::SW_HIDE);
      if (other_strip_ != nullptr) other_strip_->Show(minwin::SW_HIDE);
      minwin::InvalidateRect(Handle(), nullptr, 0);
    }
    return;
  }
  if (strip == nullptr) return;
  if (ui::QorStrobeButton* ships = strip->Tab(kFleetShipsTab)) {
    // One selected ship has no ships to list, so its tab is disabled and hidden, and a current
    // ships tab gives way to squadrons before SelectTab below uses it.
    if ((flags_ & kFleetOneShipSelected) != 0) {
      ships->SetStyleFlags(ui::kButtonDisabled);
      ships->Disable();
      ships->Show(minwin::SW_HIDE);
      if (current_tab_ == kFleetShipsTab) current_tab_ = kFleetSquadronsTab;
    } else {
      ships->Enable();
      ships->ClearStyleFlags(ui::kButtonDisabled);
      ships->Show(minwin::SW_SHOW);
    }
  }
  strip->SelectTab(current_tab_, false);
  // The rows' sort keys carry bits for what is aboard, and the union decides the tabs: one row
  // with troops and another with characters leave only the squadrons tab greyed.
  int32_t status = 0;
  for (ui::QorListItem* item : fleet_items_.AllItems()) {
    if (IsSelected(*item)) status |= item->sort_key;
  }
  // The order must follow the tab numbers from kFleetSquadronsTab on, since the loop pairs them by
  // index.
  const int32_t carried[3] = {kCarriesSquadrons, kCarriesTroops, kCarriesCharacters};
  for (int32_t i = 0; i < 3; ++i) {
    ui::QorStrobeButton* tab = strip->Tab(kFleetSquadronsTab + i);
    if (tab == nullptr) continue;
    if ((status & carried[i]) != 0) {
      tab->ClearStyleFlags(ui::kButtonGreyed);
    } else {
      tab->SetStyleFlags(ui::kButtonGreyed);
    }
  }
  // The strip's place within the side art is 99 - 97 = 2 across and 96 - 29 = 67 down, so its
  // background continues the art around it.
  strip->SetBackground(strip == own_strip_ ? own_art_.get() : other_art_.get(), kStripX - kSideArtX,
                       kStripY - kSideArtY);
  strip->Show(minwin::SW_SHOW);
}

// A fleet is broken down into its ships by recursion; an object that is neither fleet nor ship
// adds nothing. The code check for 0x14 to 0x1B is also what justifies the cast to CapShip below.
void FleetWindow::AddShipContents(const GameObj& object) {
  const ObjectKey key = object.GetKey();
  if (InCode(key, 0x08, 0x0F)) {
    for (GameObj* ship : CapShipIterator::Existing(&object)) AddShipContents(*ship);
    return;
  }
  if (!InCode(key, 0x14, 0x1B)) return;
  const auto& ship = static_cast<const CapShip&>(object);
  switch (current_tab_) {
    case kFleetShipsTab:
      AddContentsCell(object);
      break;
    case kFleetSquadronsTab:
      // Totals run over the ships visited: one with 3 of 6 squadrons and another with 2 of 4 give
      // 5 and 10. The ships and characters tabs keep no totals.
      count_ += ship.CountFightersAboard();
      capacity_ += ship.GetFighterCapacity();
      for (GameObj* squadron : FightSquadIterator::Existing(&object)) AddContentsCell(*squadron);
      break;
    case kFleetTroopsTab:
      count_ += ship.CountTroopsAboard();
      capacity_ += ship.GetTroopCapacity();
      for (GameObj* troop : TroopRegIterator::Existing(&object)) AddContentsCell(*troop);
      break;
    case kFleetCharactersTab:
      for (GameObj* character : RoleIterator::Existing(&object)) AddContentsCell(*character);
      break;
    default:
      break;
  }
}

void FleetWindow::AddContentsCell(const GameObj& object) {
  // The same ship can be reached twice, through its selected fleet header and through its own
  // selected row, so a key that already has a visible cell is not added again.
  for (ui::QorListItem* item : contents_items_.AllItems()) {
    if (item->IsVisible() && Cell(item).key == object.GetKey()) return;
  }
  const int32_t side = (flags_ & kFleetOwnContents) != 0 ? player_side_ : 3 - player_side_;
  std::unique_ptr<dialogs::FleetListItem> cell = MakeContentsCell(pictures_, object, side, enhancements_);
  // Until the list accepts the cell the unique_ptr owns it and frees it on this return; afterwards
  // ownership passes to the list, hence the release below.
  if (cell == nullptr || contents_items_.InsertBefore(cell.get(), nullptr) == 0) return;
  cell.release();
  // The key may already be filed from the fleet tree's merge, and Watch would file a second node.
  if (Watched().Find(object.GetKey()) == nullptr) Watch(object.GetKey());
}

// Writes the count at the left and the capacity at the right of the panel's own bitmap, through
// the memory DC. It has to follow the copying of art into the panel, which would cover the text.
void FleetWindow::DrawTotals() {
  const minwin::HGDIOBJ previous = minwin::SelectObject(memory_dc_, panel_->DibSectionHandle());
  const ui::HPALETTE previous_palette = minwin::SelectPalette(memory_dc_, ui::Toolkit().game_palette, 0);
  const minwin::HGDIOBJ previous_font = minwin::SelectObject(memory_dc_, ui::QorApp::GetFont(kTotalsFont));
  minwin::SetTextColor(memory_dc_, ui::kPaletteWhite);
  minwin::SetBkMode(memory_dc_, minwin::TRANSPARENT);
  ui::RECT rect{1, 2, 123, 47};
  const std::string count = std::to_string(count_);
  const std::string capacity = std::to_string(capacity_);
  minwin::DrawTextA(memory_dc_, count.c_str(), -1, &rect, minwin::DT_SINGLELINE);
  minwin::DrawTextA(memory_dc_, capacity.c_str(), -1, &rect, minwin::DT_SINGLELINE | minwin::DT_RIGHT);
  // The old font, palette and bitmap are put back because the DC is shared with the tree, and GDI
  // lets a bitmap be selected into one DC at a time.
  minwin::SelectObject(memory_dc_, previous_font);
  minwin::SelectPalette(memory_dc_, previous_palette, 0);
  minwin::SelectObject(memory_dc_, previous);
}

}  // namespace qor::map
