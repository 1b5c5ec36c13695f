/*
 * Shows one star system as a movable dialog: three production rows on the first tab, and on the
 * other tabs a list of facility icons of one type each. CreateControls builds it from the system's
 * key, and later the change callbacks refresh rows, icons and tab faces from objects looked up
 * afresh as the player's side sees them. Tab changes come back through OnCommand to ShowTab, which
 * rebuilds the list. Mouse input selects rows and starts drags, whose drops are posted to the
 * galaxy window. Objects are held by key, and the side art follows the system's control kind in
 * allegiance_.
 */
#include "ui/map/system_window.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "app/native_settings.h"
#include "core/base/check_result.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/tables/dat_record.h"
#include "media/sound_request.h"
#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/hit_test.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "sim/order_base.h"
#include "sim/session_facade.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/player_host.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/qorwin_status_bar.h"
#include "ui/toolkit/text_ref_loader.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/manu_mgr.h"
#include "world/system.h"

namespace qor::map {

namespace {

constexpr uint32_t kBarFill = 0x0200F0F0;
constexpr int32_t kCloseCommand = 101;
constexpr int32_t kTrayCommand = 100;
constexpr int32_t kSectorCommand = 201;
constexpr int32_t kFocusCommand = 7;
constexpr int32_t kTabControlId = 112;
constexpr int32_t kFacilityListId = 2;
constexpr int32_t kRenameHumanCommand = 533;
constexpr uint16_t kBackground = 10297;
constexpr uint16_t kRowFrame = 10290;
constexpr uint16_t kCountsPanel = 10298;
constexpr uint16_t kPlaceholder = 9005;
constexpr uint16_t kEnrouteMarker = 11509;
constexpr uint16_t kOpeningSound = 606;
constexpr int32_t kCellWidth = 69;
constexpr int32_t kCellHeight = 40;
constexpr int32_t kDragSlack = 3;
constexpr int32_t kManagerDomain = 0xA0;
constexpr TextRef kDeploymentPrefix = 0x21839;
// A press or the start of a drag must fall in this area as well as in a row's own rectangle before
// it touches the row selection.
constexpr ui::RECT kRowsArea{8, 57, 230, 282};

// What one tab shows. The normal face is `with` when the controlling side has an existing facility
// of the type there and `without` when it has none. A type of 0 marks the tab of production rows,
// which takes its faces from SideArt instead. The tooltip text also serves as the caption above
// the list.
struct TabSpec {
  int32_t id;
  uint32_t type;
  int32_t x;
  uint16_t pressed;
  uint16_t with;
  uint16_t without;
  TextRef tooltip;
};
// Left to right, the order of the ids.
constexpr TabSpec kTabs[] = {{kRowsTab, 0, 0, 0, 0, 0, 0x21835},
                             {kShipyardsTab, 0x28, 39, 10326, 10327, 10328, 0x21828},
                             {kTrainingTab, 0x29, 77, 10329, 10330, 10331, 0x21830},
                             {kConstructionTab, 0x2A, 115, 10332, 10333, 10334, 0x21832},
                             {kProduction2DTab, 0x2D, 152, 10323, 10324, 10325, 0x21827},
                             {kProduction2CTab, 0x2C, 190, 10320, 10321, 10322, 0x21826}};

// Null for an id outside the table. CreateControls dereferences the result unchecked because its
// ids are all taken from the table; ShowTab gets ids from notifications and tests it.
const TabSpec* TabOf(int32_t id) {
  for (const TabSpec& tab : kTabs) {
    if (tab.id == id) return &tab;
  }
  return nullptr;
}

const TabSpec* TabOfType(uint32_t type) {
  for (const TabSpec& tab : kTabs) {
    // The rows tab carries type 0, so without this test a key of type 0 would be matched to it.
    if (tab.type != 0 && tab.type == type) return &tab;
  }
  return nullptr;
}

// The fixed layout and texts of one production row. Row numbers passed between methods run from 1
// to 3, with 0 for no row, so row n is described by kRows[n - 1] and its live state is in rows_[n
// - 1].
struct RowSpec {
  ui::RECT rect;
  int32_t manager_kind;
  uint32_t facility_type;
  TextRef title;
  TextRef count_prefix;
  int32_t bar_y;
  int32_t bar_id;
  int32_t count_y;
};
// The rectangles are in window coordinates and 2 pixels apart. The progress bar lies 70 pixels
// below the top of its row (57 + 70 = 127, 138 + 70 = 208, 219 + 70 = 289), so a moved row needs
// its bar_y and count_y moved with it.
constexpr RowSpec kRows[3] = {{{55, 57, 221, 136}, 0, 0x28, 0x21829, 0x21841, 127, 109, 119},
                              {{55, 138, 221, 217}, 2, 0x29, 0x21831, 0x21840, 208, 110, 200},
                              {{55, 219, 221, 298}, 1, 0x2A, 0x21833, 0x21841, 289, 111, 280}};

// The bitmaps that depend on who controls the system, indexed by control kind minus 1. The three
// drag pictures are for one, two and three selected rows; the zeros of the last entry make LoadArt
// return null.
struct SideArt {
  uint16_t active;
  uint16_t inactive;
  uint16_t overlay;
  uint16_t selected;
  uint16_t unselected;
  uint16_t drag[3];
  uint16_t tab_normal;
  uint16_t tab_pressed;
};
constexpr SideArt kSideArt[3] = {{10299, 10200, 10262, 10291, 10292, {10305, 10306, 10307}, 10312, 10311},
                                 {10201, 10302, 10263, 10293, 10294, {10308, 10309, 10310}, 10315, 10314},
                                 {10303, 10304, 10264, 10295, 10296, {0, 0, 0}, 10318, 10317}};

// Id 0, a failed construction and a bitmap that did not load all come back as null, so callers
// need a single pointer test. A null module means the strategy screen library.
std::unique_ptr<ui::DibBitmap> LoadArt(uint16_t id, ui::HMODULE module = nullptr) {
  if (id == 0) return nullptr;
  auto bitmap = ui::DibBitmap::ConstructFromResourceId(module != nullptr ? module : ui::StrategyScreenLibrary(), id,
                                                       ui::kBitmapFromResource);
  if (bitmap == nullptr || !bitmap->IsLoaded()) return nullptr;
  return bitmap;
}

// Left and top belong to the rectangle, right and bottom do not: y 135 is still in the first row,
// 136 is in the gap before the second.
bool Inside(const ui::RECT& rect, int32_t x, int32_t y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// Uses the same half-open edges as Inside, so rectangles that merely touch do not meet and cause
// no redraw.
bool Meets(const ui::RECT& a, const ui::RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

ChildIterator FacilitiesOf(const GameObj* system, uint32_t type, int32_t side) {
  return ChildIterator::Existing(system, TypeCodeRange{type, type + 1}).Controlled(side);
}

int32_t Count(ChildIterator walk) { return walk.Count(); }

// The first picture id of a facility's set, or 0 for a type or record without one. The bases lie
// at least 4 apart because MakeFacilityIcon adds 1 to 3 for the variants: record 2 of type 0x28
// gives 9014, and 9015 to 9017 belong to it too.
uint16_t IconBase(const GameObj& facility) {
  const uint32_t code = facility.GetKey().GetTypeCode();
  const int32_t record = facility.GetTypeRecordId();
  if (code >= 0x28 && code <= 0x2B) {
    constexpr uint16_t kBases[6] = {9006, 9014, 9022, 9010, 9018, 9026};
    return record >= 1 && record <= 6 ? kBases[record - 1] : 0;
  }
  if (code >= 0x2C && code <= 0x2F) {
    if (record == 1) return 9001;
    if (record == 2) return 9030;
  }
  return 0;
}

// The unit pictures' library, opened from the installation's folder when no one has it open yet.
ui::HMODULE PictureModule() {
  if (const ui::HMODULE open = ui::FindResourceModule(ui::kUnitPictureSlot); open != nullptr) return open;
  const std::optional<std::string> folder = ui::ReadDllLocation();
  return ui::OpenResourceModule(folder.has_value() ? folder->c_str() : nullptr,
                                ui::StartupText(ui::StartupAssetId::kUnitpictDllName), ui::kUnitPictureSlot);
}

}  // namespace

// Packs the key and the window kind into 16 bits, as the id has to fit the low word of the
// WM_COMMAND messages sent to the galaxy window. Multiplying by 64 leaves room for the low ten
// bits of the key value: a value of 5 gives 5 * 64 = 320 plus the kind, and a value of 1029 gives
// the same, since 65856 wraps to 320.
int32_t SystemWindowId(ObjectKey system) {
  return static_cast<int32_t>(((system.Value() & 0xFFFF) * 64 + kSystemWindowKind) & 0xFFFF);
}

// Picks the picture by state, testing completion first, so an unfinished facility gets its
// construction picture whatever its other flags say. With base 9006 the ids are 9006 for a
// finished one, 9007 for an unfinished one, 9008 for an unfinished one of control kind 1, and 9009
// when the en-route picture cannot be put together.
std::unique_ptr<ui::DibBitmap> MakeFacilityIcon(const GameObj& facility) {
  const uint16_t base = IconBase(facility);
  const uint32_t flags = facility.GetStateFlags();
  if ((flags & GameObjStateFlags::Completed) == 0) {
    return LoadArt(static_cast<uint16_t>(base + (facility.GetControlKind() == 1 ? 2 : 1)));
  }
  if ((flags & GameObjStateFlags::Enroute) != 0) {
    if (base == 0) return LoadArt(3);
    auto picture = LoadArt(base);
    auto marker = LoadArt(kEnrouteMarker);
    if (picture == nullptr || marker == nullptr) return LoadArt(static_cast<uint16_t>(base + 3));
    auto icon = ui::DibBitmap::ConstructBlankLike(picture->Width(), picture->AbsHeight(), picture.get());
    if (icon == nullptr) return LoadArt(static_cast<uint16_t>(base + 3));
    // The blank is filled with the transparent index first, then the marker goes in centred and
    // the facility over it, so the marker shows just where the facility's picture is transparent.
    // Copying in the other order would cover the facility.
    ui::DibBitmap::FillRect(icon.get(), 0, 0, icon->Width(), icon->AbsHeight(), picture->KeyIndex());
    ui::DibBitmap::CopyTransparent(marker.get(), icon.get(), (picture->Width() - marker->Width()) / 2,
                                   (picture->AbsHeight() - marker->AbsHeight()) / 2);
    ui::DibBitmap::CopyTransparent(picture.get(), icon.get(), 0, 0);
    icon->SetKeyIndex(picture->KeyIndex());
    return icon;
  }
  return base != 0 ? LoadArt(base) : nullptr;
}

// Keeps the system's key, not the pointer, so later calls look the object up again. With a null
// system the key stays null until LoadState reads it, and CreateControls needs a valid one.
SystemWindow::SystemWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                           GalaxyWindow* galaxy, int32_t child_id, const GameObj* system)
    : CustomDialogBox(module, x, y, width, height, galaxy, child_id, nullptr),
      system_key_(system != nullptr ? system->GetKey() : ObjectKey::Null()),
      galaxy_(galaxy),
      pictures_(PictureModule()) {
  SetDialogFlags(DialogFlags() | ui::kDialogMovable);
  for (int32_t i = 0; i < 3; ++i) rows_[i].rect = kRows[i].rect;
}

// The field's window is destroyed by hand before its object goes. ComposeRow puts the earlier
// bitmap back into memory_dc_ after use, so row_buffer_ is no longer selected there when the
// device context is deleted.
SystemWindow::~SystemWindow() {
  if (rename_field_ != nullptr) rename_field_->DestroyHandle();
  facility_items_.Clear();
  if (memory_dc_ != 0) minwin::DeleteDC(memory_dc_);
}

int32_t SystemWindow::PlayerSide() const {
  return galaxy_ != nullptr ? galaxy_->Side() : player::AppGetPlayerSide();
}

// Looks the system up as the player's side sees it. When the key is null, finds nothing or names
// another kind of object, this closes the window and returns null, so a caller must stop at once.
// Code that must not close the window, such as painting, does its own lookup.
System* SystemWindow::GetSystem() {
  auto* system = system_key_.IsValid() ? dynamic_cast<System*>(FindObjectView(system_key_, PlayerSide())) : nullptr;
  if (system == nullptr) Close();
  return system;
}

// Drops the old art before the range test, so a control kind outside 1 to 3 leaves no side art
// behind instead of that of the former side.
void SystemWindow::LoadSideBitmaps() {
  active_title_.reset();
  inactive_title_.reset();
  icon_overlay_.reset();
  row_selected_.reset();
  row_unselected_.reset();
  for (auto& image : drag_images_) image.reset();
  if (allegiance_ < 1 || allegiance_ > 3) return;
  const SideArt& art = kSideArt[allegiance_ - 1];
  active_title_ = LoadArt(art.active);
  inactive_title_ = LoadArt(art.inactive);
  icon_overlay_ = LoadArt(art.overlay);
  row_selected_ = LoadArt(art.selected);
  row_unselected_ = LoadArt(art.unselected);
  // Drag pictures are loaded for the player's own systems alone. CountSelectedRows reports 0
  // without them, and that in turn keeps WindowProc from starting a drag.
  if (allegiance_ == PlayerSide()) {
    for (int32_t i = 0; i < 3; ++i) drag_images_[i] = LoadArt(art.drag[i]);
  }
  // There are no tabs yet when CreateControls calls this, and it gives the rows tab the same faces
  // itself. The branch matters when the system changes sides later.
  if (tabs_ != nullptr) {
    if (ui::QorStrobeButton* tab = tabs_->Tab(kRowsTab); tab != nullptr) {
      tab->SetStateImage(ui::kFaceNormal, art.tab_normal);
      tab->SetStateImage(ui::kFacePressed, art.tab_pressed);
      tab->SetStateImage(ui::kFaceLatched, art.tab_pressed);
    }
  }
}

// The order counts. allegiance_ comes first as the art and tab faces depend on it; the background
// and memory_dc_ come before the bitmaps modelled on them; the list, bars and rows come before the
// tabs, because selecting a tab shows and hides them.
void SystemWindow::CreateControls() {
  System* system = GetSystem();
  if (system == nullptr) return;
  allegiance_ = system->GetControlKind();
  const ui::HDC dc = minwin::GetDC(Handle());
  memory_dc_ = minwin::CreateCompatibleDC(dc);
  drag_image_ = std::make_unique<ui::DragImage>(ui::QorApp::Current() != nullptr ? ui::QorApp::Current()->Handle()
                                                                                 : Handle());
  SetDragStyle(2);
  if (galaxy_ != nullptr) SetDragArea(galaxy_->MapRect(), galaxy_->Handle());
  Watch(system_key_);

  if (auto art = LoadArt(kBackground); art != nullptr) {
    auto background = ui::DibBitmap::ConstructDibSectionLike(art->Width(), art->AbsHeight(), art.get(), dc);
    ui::DibBitmap::CopyTo(art.get(), background.get(), 0, 0, 0, 0, 0, 0);
    AddBackgroundBitmap(std::move(background), 1);
    SelectBackground(1);
  }
  const auto sector_face = LoadArt(10209);
  // The sector button has the same face and stands at x 3, so starting the title at the face's
  // width plus 5 leaves 2 pixels between them.
  Title().MoveTo(sector_face != nullptr ? sector_face->Width() + 5 : 5, 2);
  Title().SetFont(5);
  Title().SetColour(ui::kPaletteBlack, 0);
  Title().SetText(system->GetNameRef().c_str());
  Title().Measure(dc);
  SetTitleRect(ui::RECT{2, 2, 224, 18});
  AnnounceActivation();

  row_frame_ = LoadArt(kRowFrame);
  if (row_frame_ != nullptr) {
    // Modelled on the background so that the row shares its colours.
    row_buffer_ = ui::DibBitmap::ConstructDibSectionLike(row_frame_->Width(), row_frame_->AbsHeight(),
                                                         CurrentBackground() != nullptr ? CurrentBackground()
                                                                                        : row_frame_.get(),
                                                         memory_dc_);
  }
  LoadSideBitmaps();

  tab_caption_ = std::make_unique<ui::TextLabel>(nullptr, 0, 58, ClientWidth(), 16, minwin::DT_CENTER,
                                                 ui::kLabelFixedWidth);
  tab_caption_->SetFont(4);
  tab_caption_->SetColour(ui::kPaletteWhite, 0);
  if (auto panel = LoadArt(kCountsPanel); panel != nullptr && ui::IsLoaded(CurrentBackground())) {
    counts_panel_ =
        ui::DibBitmap::ConstructDibSectionLike(panel->Width(), panel->AbsHeight(), CurrentBackground(), memory_dc_);
    // Bakes the part of the background at (6, 71) under the panel once. PaintContents then draws
    // the result as an opaque picture at that same place, so the two positions must change
    // together.
    ui::DibBitmap::CopyTo(CurrentBackground(), counts_panel_.get(), 0, 0, 6, 71, panel->Width(), panel->AbsHeight());
    ui::DibBitmap::CopyTransparent(panel.get(), counts_panel_.get(), 0, 0);
  }
  // One label serves the counts of all three rows; PaintContents moves it and changes its text
  // before each draw.
  count_label_ = std::make_unique<ui::TextLabel>(nullptr, 0, 0, 46, 16, minwin::DT_CENTER,
                                                 ui::kLabelFixedWidth | ui::kLabelFixedHeight);
  count_label_->SetColour(ui::kPaletteWhite, 0);
  minwin::ReleaseDC(Handle(), dc);

  AddCornerButton(10108, 10109, kCloseCommand, 0);
  close_button_ = dynamic_cast<ui::QorStrobeButton*>(FindControl(kCloseCommand));
  const auto tray_face = LoadArt(10253);
  // The tray button is set flush against the left side of the close button, or against a point 3
  // pixels from the right edge when there is no close button.
  const int32_t close_x = close_button_ != nullptr ? close_button_->X() : ClientWidth() - 3;
  AddStrobeButton(close_x - (tray_face != nullptr ? tray_face->Width() : 0), 3, 10253, 10254, kTrayCommand, 0, 0, 0,
                  0, 0, 0, true);
  tray_button_ = dynamic_cast<ui::QorStrobeButton*>(FindControl(kTrayCommand));
  AddStrobeButton(3, 3, 10209, 10208, kSectorCommand, 0, 0, 0, 0, 0, 0, true);
  sector_button_ = dynamic_cast<ui::QorStrobeButton*>(FindControl(kSectorCommand));

  auto* list = new ui::QorDragList(nullptr, 8, 77, 222, 225, this, CurrentBackground(), kFacilityListId, kCellWidth,
                                   kCellHeight, 10, 1, nullptr);
  // A successful Insert hands the control to the child collection; after a refusal it still
  // belongs to this method and is deleted here. The bars and the tab strip below follow the same
  // rule.
  if (Children().Insert(list)) {
    list->Create(false);
    list->Show(minwin::SW_HIDE);
    if (galaxy_ != nullptr) list->SetDragHostWindow(galaxy_->Handle());
    // The list displays facility_items_, which this window fills and empties itself, so code that
    // changes the collection has to call Refresh on the list afterwards.
    list->UseExternalList(&facility_items_);
    facility_list_ = list;
  } else {
    delete list;
  }

  for (int32_t i = 0; i < 3; ++i) {
    auto* bar = new ui::BitmapStatusBar(56, kRows[i].bar_y, 160, 4, this, kBarFill, ui::kPaletteBlack, nullptr,
                                        ui::BitmapStatusBar::kHorizontal, ui::BitmapStatusBar::kFromStart);
    bar->SetId(kRows[i].bar_id);
    if (Children().Insert(bar)) {
      bar->Create(false);
      rows_[i].progress = bar;
    } else {
      delete bar;
    }
    const ManuMgr* manager = system->FindManuMgr(kRows[i].manager_kind);
    // A row without a manager keeps its bar but gets no labels and no manager key, which is why
    // the row methods test the labels for null and RefreshAllRowProgress skips invalid keys.
    if (manager == nullptr) continue;
    Watch(manager->GetKey());
    // ResetRow creates the labels, so it has to run before RefreshRowProduct, which just fills in
    // labels that exist.
    ResetRow(i + 1, *manager);
    if (manager->GetRemainingGameObjCount() != 0) RefreshRowProduct(i + 1, *manager);
  }

  tabs_ = new ui::QorTabControl(ui::StrategyScreenLibrary(), 0, 20, 226, 33, kTabControlId, this, CurrentBackground());
  if (Children().Insert(tabs_)) {
    tabs_->Create(false);
    for (const int32_t id : {kRowsTab, kProduction2CTab, kProduction2DTab, kShipyardsTab, kTrainingTab,
                             kConstructionTab}) {
      // Without a side from 1 to 3 there is no entry in kSideArt to take this tab's faces from,
      // and indexing it would run outside the table.
      if (id == kRowsTab && (allegiance_ < 1 || allegiance_ > 3)) continue;
      const TabSpec& spec = *TabOf(id);
      uint16_t normal = spec.without;
      uint16_t pressed = spec.pressed;
      if (id == kRowsTab) {
        normal = kSideArt[allegiance_ - 1].tab_normal;
        pressed = kSideArt[allegiance_ - 1].tab_pressed;
      } else if (FacilitiesOf(system, spec.type, allegiance_).Any()) {
        normal = spec.with;
      }
      auto* tab = new ui::QorStrobeButton(ui::StrategyScreenLibrary(), spec.x, 0, 36, 33, tabs_, id, normal, pressed,
                                          tabs_->BackgroundCopy(), 0, true);
      tab->Create(false);
      tab->SetStateImage(ui::kFaceLatched, pressed);
      // A tab that was refused is still owned here, so its window is destroyed before the object
      // is deleted.
      if (tabs_->AddTab(tab, id == kRowsTab, false) == nullptr) {
        tab->DestroyHandle();
        delete tab;
        continue;
      }
      // The tooltip is loaded by the low 16 bits of the text reference: 0x21828 becomes 0x1828.
      // PaintContents uses the full reference for the caption.
      AddTooltipFromResource(tab, spec.tooltip & 0xFFFF);
    }
    tabs_->SelectTab(kRowsTab, true);
  } else {
    delete tabs_;
    tabs_ = nullptr;
  }
  if (galaxy_ == nullptr || (galaxy_->MouseMode() & 4) == 0) {
    media::SoundRequest(media::SoundRequest::kWaveKind, ui::kStrategyScreenSlot, kOpeningSound).Play();
  }
}

// The keys to stop watching are stored in the items, so they must be read before Clear.
// Placeholders have a null key and were not watched.
void SystemWindow::ClearFacilityItems() {
  for (ui::QorListItem* item : facility_items_.AllItems()) {
    const auto* facility = static_cast<FacilityItem*>(item);
    if (facility->key.IsValid()) Unwatch(facility->key);
  }
  facility_items_.Clear();
}

// Draws the icon centred in two cells of the list's size, the selected one with the side's overlay
// on top. An icon of 61 by 30 lands at ((69 - 61) / 2, (40 - 30) / 2) = (4, 5), and the overlay
// starts at that point too. If a cell cannot be made, the item keeps the bitmaps it had.
void SystemWindow::DrawItemBitmaps(FacilityItem& item, const ui::DibBitmap& icon) {
  auto normal = ui::DibBitmap::ConstructBlankLike(kCellWidth, kCellHeight, &icon);
  auto selected = ui::DibBitmap::ConstructBlankLike(kCellWidth, kCellHeight, &icon);
  if (normal == nullptr || selected == nullptr) return;
  const int32_t x = (kCellWidth - icon.Width()) / 2;
  const int32_t y = (kCellHeight - icon.AbsHeight()) / 2;
  for (ui::DibBitmap* bitmap : {normal.get(), selected.get()}) {
    ui::DibBitmap::FillRect(bitmap, 0, 0, kCellWidth, kCellHeight, icon.KeyIndex());
    bitmap->SetKeyIndex(icon.KeyIndex());
    ui::DibBitmap::CopyTo(&icon, bitmap, x, y, 0, 0, icon.Width(), icon.AbsHeight());
  }
  if (ui::IsLoaded(icon_overlay_.get())) ui::DibBitmap::CopyTransparent(icon_overlay_.get(), selected.get(), x, y);
  item.SetBitmaps(std::move(normal), std::move(selected));
}

// The item's id is the instance part of the key, by which the change callbacks find it again with
// FindById. A facility without an icon is still listed and watched.
void SystemWindow::AddFacilityItem(const GameObj& facility) {
  auto item = std::make_unique<FacilityItem>(static_cast<int32_t>(facility.GetKey().GetInstance()), facility.GetKey());
  if (auto icon = MakeFacilityIcon(facility); icon != nullptr) {
    DrawItemBitmaps(*item, *icon);
    if (facility_list_ != nullptr) facility_list_->SetFillIndex(icon->KeyIndex());
  }
  Watch(facility.GetKey());
  facility_items_.Insert(item.release());
}

// Stands for a raw-material slot with no facility. Its null key is what keeps it out of
// selections, hit tests and the watch list.
std::unique_ptr<FacilityItem> SystemWindow::MakePlaceholder() {
  auto item = std::make_unique<FacilityItem>(0, ObjectKey::Null());
  item->placeholder = true;
  item->SetBitmaps(LoadArt(kPlaceholder), nullptr);
  return item;
}

void SystemWindow::AddPlaceholder() { facility_items_.Insert(MakePlaceholder().release()); }

// Null when the item is the last or is not in the collection. It has to be asked before the item
// is removed, since the position is found through the item itself.
ui::QorListItem* SystemWindow::NextItem(const ui::QorListItem* item) const {
  auto node = facility_items_.FindNode(item);
  if (node == facility_items_.End() || ++node == facility_items_.End()) return nullptr;
  return *node;
}

// Returns 1 when the tab changed, 0 when it was already shown, is unknown or the system is gone.
// Asking for the current tab does nothing, so a caller that wants a rebuild clears current_tab_
// first, as OnObjectChanged does.
int32_t SystemWindow::ShowTab(int32_t tab) {
  System* system = GetSystem();
  if (system == nullptr || tab == current_tab_) return 0;
  const TabSpec* spec = TabOf(tab);
  if (spec == nullptr) return 0;
  if (tab == kRowsTab) {
    for (ProductionRow& row : rows_) {
      if (row.progress != nullptr) row.progress->Show(minwin::SW_SHOW);
    }
    if (facility_list_ != nullptr) facility_list_->Show(minwin::SW_HIDE);
  } else {
    for (ProductionRow& row : rows_) {
      if (row.progress != nullptr) row.progress->Show(minwin::SW_HIDE);
    }
    ClearFacilityItems();
    // Counts the objects passed over as well as those listed. With a raw material of 5 and three
    // objects walked, one of them destroyed, the list gets two icons and 5 - 3 = 2 placeholders.
    int32_t iterated = 0;
    for (GameObj* facility :
         ChildIterator::AnyState(system, TypeCodeRange{spec->type, spec->type + 1})) {
      ++iterated;
      const uint32_t flags = facility->GetStateFlags();
      // Completion is not asked for, so facilities under construction or en route are listed too,
      // with their own pictures.
      if (facility->GetControlKind() != allegiance_ || (flags & GameObjStateFlags::Existing) == 0 ||
          (flags & GameObjStateFlags::Destroyed) != 0) {
        continue;
      }
      AddFacilityItem(*facility);
    }
    if (tab == kProduction2CTab) {
      for (; iterated < system->GetSystemRawMaterial(); ++iterated) AddPlaceholder();
    }
    if (facility_list_ != nullptr) {
      facility_list_->Refresh();
      facility_list_->Show(minwin::SW_SHOW);
    }
  }
  // Starts right below the tab strip (20 + 33 = 53), so the title and the tabs are not repainted.
  const ui::RECT area{0, 53, ClientWidth(), ClientHeight() + 20};
  minwin::InvalidateRect(Handle(), &area, 0);
  current_tab_ = tab;
  // Takes the focus from a list that may just have been hidden. OnCommand hands it to the list
  // afterwards when a facility tab is open.
  minwin::SetFocus(Handle());
  return 1;
}

int32_t SystemWindow::RowOfManager(ObjectKey manager) const {
  for (int32_t i = 0; i < 3; ++i) {
    // The validity test keeps a null key from matching a row that has no manager.
    if (rows_[i].manager == manager && manager.IsValid()) return i + 1;
  }
  return 0;
}

void SystemWindow::InvalidateRow(int32_t row) {
  if (Handle() == 0 || row < 1 || row > 3) return;
  minwin::InvalidateRect(Handle(), &rows_[row - 1].rect, 0);
}

// Puts a row back to its idle state under the given manager. The labels are made on the first call
// and reused later; their positions are relative to the row, because ComposeRow draws them into a
// buffer of the row's size.
void SystemWindow::ResetRow(int32_t row, const ManuMgr& manager) {
  if (row < 1 || row > 3) return;
  ProductionRow& r = RowRef(row);
  r.manager = manager.GetKey();
  r.product = ObjectKey::Null();
  r.deployment = ObjectKey::Null();
  const uint32_t fixed = ui::kLabelFixedWidth;
  if (r.title == nullptr) {
    r.title = std::make_unique<ui::TextLabel>(nullptr, 5, 1, 0, 0, 0, 0);
    r.title->SetText(ui::LoadAppTextRef(kRows[row - 1].title).c_str());
    r.title->SetFont(10);
  }
  if (r.deployment_label == nullptr) {
    r.deployment_label = std::make_unique<ui::TextLabel>(nullptr, 5, 57, 160, 14, 0, fixed);
    r.deployment_label->SetFont(10);
    r.deployment_label->SetColour(ui::kPaletteWhite, 0);
  }
  if (r.status == nullptr) {
    r.status = std::make_unique<ui::TextLabel>(nullptr, 5, 47, 160, 12, 0, fixed);
    r.status->SetColour(ui::kPaletteWhite, 0);
  }
  // Chosen anew on every reset since it follows the enhancement setting, while the other labels
  // get their font once.
  r.status->SetFont(app::EnhancementsEnabled() ? 8 : 10);
  r.status->SetText("");
  if (r.name == nullptr) {
    r.name = std::make_unique<ui::TextLabel>(nullptr, 5, 16, 160, 14, 0, fixed);
    r.name->SetFont(10);
    r.name->SetColour(ui::kPaletteWhite, 0);
  }
  // Both calls compare with or read the fields cleared above: the deployment text is rebuilt only
  // if the key differs from the null just stored, and a null product makes the name fall back to
  // the row's idle text.
  SetRowDeployment(row, manager.GetDeploymentKey());
  SetRowProductName(row, nullptr);
}

void SystemWindow::SetRowDeployment(int32_t row, ObjectKey key) {
  if (row < 1 || row > 3) return;
  ProductionRow& r = RowRef(row);
  // The text is built when the key changes, not on each refresh. If the destination cannot be
  // found, the prefix stands alone.
  if (key == r.deployment) return;
  std::string text = ui::LoadAppTextRef(kDeploymentPrefix);
  if (const GameObj* object = key.IsValid() ? FindObjectView(key, PlayerSide()) : nullptr; object != nullptr) {
    text += object->GetNameRef();
  }
  r.deployment = key;
  if (r.deployment_label != nullptr) r.deployment_label->SetText(text.c_str());
  InvalidateRow(row);
}

// Shows the given text if there is one, else the name of the row's product, else the row's idle
// text. A product that is set but cannot be found leaves the previous text standing.
void SystemWindow::SetRowProductName(int32_t row, const char* text) {
  if (row < 1 || row > 3) return;
  ProductionRow& r = RowRef(row);
  if (r.name == nullptr) return;
  if (text != nullptr && *text != 0) {
    r.name->SetText(text);
  } else if (r.product.GetTypeCode() != 0) {
    if (const GameObj* product = FindObjectView(r.product, PlayerSide()); product != nullptr) {
      r.name->SetText(product->GetNameRef().c_str());
    }
  } else {
    // The idle texts follow each other by row number: row 1 uses 0x21836, row 3 uses 0x21838.
    r.name->SetText(ui::LoadAppTextRef(static_cast<TextRef>(0x21835 + row)).c_str());
  }
  InvalidateRow(row);
}

// Brings a row in line with its manager. With nothing left to build, or a product the player's
// side cannot see, the row is reset to idle; in both cases deployment, name and progress are then
// written again.
void SystemWindow::RefreshRowProduct(int32_t row, const ManuMgr& manager) {
  if (row < 1 || row > 3) return;
  ProductionRow& r = RowRef(row);
  r.picture.reset();
  const GameObj* product = manager.GetRemainingGameObjCount() != 0 && manager.GetProductKey().IsValid()
                               ? FindObjectView(manager.GetProductKey(), PlayerSide())
                               : nullptr;
  if (product != nullptr) {
    if (const DatRecord* record = product->GetTypeRecord(); record != nullptr && pictures_ != nullptr) {
      // The picture's id is the low 12 bits of the record's name text: 0x21835 would give 0x835.
      r.picture = LoadArt(static_cast<uint16_t>(record->GetNameText() & 0xFFF), pictures_);
    }
    // Must be set before SetRowProductName below, which finds the name through this key.
    r.product = manager.GetProductKey();
  } else {
    ResetRow(row, manager);
  }
  SetRowDeployment(row, manager.GetDeploymentKey());
  SetRowProductName(row, nullptr);
  SetRowProgress(row, manager, manager.GetCompletedPointCount(), manager.GetRequiredPointCount());
}

// Updates the bar and the status line together. A maximum of 0 or less leaves the bar's old range
// in place, and a negative value counts as 0, since the bar takes unsigned numbers and would read
// it as a huge one. With no objects remaining the status becomes empty.
void SystemWindow::SetRowProgress(int32_t row, const ManuMgr& manager, int32_t value, int32_t maximum) {
  if (row < 1 || row > 3) return;
  ProductionRow& r = RowRef(row);
  if (r.progress != nullptr) {
    if (maximum > 0 && static_cast<uint32_t>(maximum) != r.progress->Maximum()) {
      r.progress->SetRange(static_cast<uint32_t>(maximum), 0);
    }
    r.progress->SetValue(static_cast<uint32_t>(value < 0 ? 0 : value));
  }
  std::string text;
  if (manager.GetRemainingGameObjCount() > 0) {
    text = ui::LoadAppTextRef(kRows[row - 1].count_prefix) + std::to_string(manager.GetRemainingGameObjCount());
    AppendEtaText(text, manager);
  }
  if (r.status != nullptr) r.status->SetText(text.c_str());
  InvalidateRow(row);
}

// Fetches the managers again by key and skips rows whose manager is missing or not visible. It
// renews bars and status texts but not the product's name or picture.
void SystemWindow::RefreshAllRowProgress() {
  for (int32_t row = 1; row <= 3; ++row) {
    const ObjectKey key = rows_[row - 1].manager;
    const auto* manager = key.IsValid() ? dynamic_cast<const ManuMgr*>(FindObjectView(key, PlayerSide())) : nullptr;
    if (manager == nullptr) continue;
    SetRowProgress(row, *manager, manager->GetCompletedPointCount(), manager->GetRequiredPointCount());
  }
}

// Adds the expected day or the reason for a delay to the status. Nothing is added without
// enhancements, without work left or without a seed key.
void SystemWindow::AppendEtaText(std::string& text, const ManuMgr& manager) const {
  if (!app::EnhancementsEnabled() || manager.GetRemainingGameObjCount() == 0 || !manager.GetSeedKey().IsSet()) {
    return;
  }
  // A view that is not the master is used only when it belongs to the side controlling the
  // manager; another side's view gives no estimate.
  if (!manager.IsMaster() && manager.GetViewIndex() != manager.GetControlKind()) return;
  // Starts outside the manager's domain and with no objection, so an estimate that leaves it
  // untouched ends in the ETA branch below.
  CheckResult result{1, CheckResult::kNoObjection};
  int32_t days = 0;
  if (manager.EstimateBuildDays(manager.GetSeedKey(), 1, 1, result, days) == 0) return;
  if (result.domain == kManagerDomain) {
    switch (result.reason) {
      case 3:
        text += " (No facility)";
        break;
      case 4:
        text += " (Facilities paused)";
        break;
      case 6:
        text += " (Waiting for materials)";
        break;
      default:
        break;
    }
  } else if (result.reason == CheckResult::kNoObjection) {
    // The estimate is a number of days from now, but the text gives the day itself: 15 days on day
    // 120 shows as " (ETA 135)".
    text += " (ETA " + std::to_string(GetGameDay() + days) + ")";
  }
}

// Recounted after each selection change because the count picks the drag picture. Without drag
// images it stays 0 even if rows are selected.
void SystemWindow::CountSelectedRows() {
  selected_rows_ = 0;
  if (!HasDragImages()) return;
  for (const ProductionRow& row : rows_) selected_rows_ += (row.flags & 1) != 0 ? 1 : 0;
}

// Adds the row to the selection and leaves the others alone; a caller that wants a single row
// calls DeselectRows(0) first. It paints at once and does not move focused_row_.
void SystemWindow::SelectRow(int32_t row) {
  if (row < 1 || row > 3) return;
  RowRef(row).flags |= 1;
  InvalidateRow(row);
  CountSelectedRows();
  if (Handle() != 0) minwin::UpdateWindow(Handle());
}

// Row 0 stands for all rows. Just the rows that really were selected are redrawn.
void SystemWindow::DeselectRows(int32_t row) {
  for (int32_t i = 1; i <= 3; ++i) {
    if ((row == 0 || row == i) && (RowRef(i).flags & 1) != 0) {
      RowRef(i).flags &= ~1u;
      InvalidateRow(i);
    }
  }
  CountSelectedRows();
  if (Handle() != 0) minwin::UpdateWindow(Handle());
}

// Holds an order back until the player has typed a name for it. If a field is already open it
// stays as it is, and its text will go to the new order when committed. With no focused row there
// is nowhere to put a field, so the order just waits.
void SystemWindow::BeginRenameForOrder(std::unique_ptr<OrderBase> order) {
  // A second order waiting for a name replaces the first, which would otherwise be neither sent nor freed.
  pending_order_ = std::move(order);
  if ((state_ & kRenameOpenBit) != 0) return;
  if (focused_row_ == 0) return;
  state_ |= kRenameOpenBit;
  OpenProductRenameField(focused_row_);
}

void SystemWindow::BeginRename(std::unique_ptr<OrderBase> order) { BeginRenameForOrder(std::move(order)); }

// Lays an edit field over the row's name label, replacing an open field. The label's position is
// relative to the row, so the two are added: for row 1 the field starts at (55 + 5, 57 + 16) =
// (60, 73) and is 160 + 2 pixels wide.
void SystemWindow::OpenProductRenameField(int32_t row) {
  if (row < 1 || row > 3) return;
  if (rename_field_ != nullptr) {
    rename_field_->DestroyHandle();
    rename_field_.reset();
  }
  ProductionRow& r = RowRef(row);
  if (r.name == nullptr) return;
  const ui::RECT& label = r.name->Rect();
  auto field = std::make_unique<ui::QorStringField>(Module(), r.rect.left + label.left, r.rect.top + label.top,
                                                     label.right - label.left + 2, label.bottom - label.top, this,
                                                     ChildBackground(), 0);
  if (!field->Create(false)) return;
  field->SetFont(10);
  const std::string text = r.name->Text() != nullptr ? r.name->Text() : "";
  field->SetText(text.c_str());
  // The whole name starts out selected, so typing replaces it.
  field->SetSelection(0, static_cast<int32_t>(text.size()));
  minwin::SetFocus(field->Handle());
  state_ |= kRenameOpenBit;
  rename_field_ = std::move(field);
}

// Closes the field and uses its text: it goes into the waiting order if that carries text,
// otherwise into a rename command for the row's manager. Empty or unchanged text sends nothing. In
// each case the waiting order is given up and the field destroyed, so a caller can use this to end
// the edit.
void SystemWindow::CommitProductRename(int32_t row) {
  // The focus leaves the field before the field's window is destroyed below.
  if (Handle() != 0) minwin::SetFocus(Handle());
  if (rename_field_ == nullptr) return;
  state_ &= ~kRenameOpenBit;
  const std::string text = rename_field_->Text();
  const char* shown = row >= 1 && row <= 3 && RowRef(row).name != nullptr ? RowRef(row).name->Text() : nullptr;
  if (!text.empty() && text != (shown != nullptr ? shown : "")) {
    if (auto* named = dynamic_cast<TextMessage*>(pending_order_.get()); named != nullptr) {
      named->SetText(text);
      // Released here and owned by the new pointer as a MessageBase, so the reset of
      // pending_order_ further down has nothing left to free.
      std::unique_ptr<MessageBase> order(pending_order_.release());
      HumanSubmitOrder(order, 0);
    } else if (row >= 1 && row <= 3) {
      ObjectKeyValueSet set;
      set.InsertValue(RowRef(row).manager, 0);
      HumanCommand(kRenameHumanCommand, set, ObjectKey::Null(), text.c_str());
    }
  }
  pending_order_.reset();
  rename_field_->DestroyHandle();
  rename_field_.reset();
}

int32_t SystemWindow::RowAt(int32_t x, int32_t y) const {
  for (int32_t i = 0; i < 3; ++i) {
    if (Inside(rows_[i].rect, x, y)) return i + 1;
  }
  return 0;
}

// Ends a drag and decides whether it counts as a drop. The pointer must have moved more than 3
// pixels in either direction since the drag began, so a 3-pixel slip is ignored and 4 pixels drop.
// The message is posted, so the galaxy window handles it after this one is done, and it carries
// the screen position of the mouse message.
void SystemWindow::EndDrag(int32_t x, int32_t y) {
  state_ &= ~kDraggingBit;
  if (drag_image_ != nullptr) drag_image_->Hide();
  if (galaxy_ == nullptr) return;
  if (std::abs(x - drag_x_) > kDragSlack || std::abs(y - drag_y_) > kDragSlack) {
    minwin::PostMessageA(galaxy_->Handle(), minwin::WM_COMMAND,
                         (ui::WPARAM{ui::kNotifyDrop} << 16) | (static_cast<uint32_t>(Id()) & 0xFFFF),
                         static_cast<ui::LPARAM>(minwin::GetMessagePos()));
  }
}

// A row press is spread over three messages: the button down focuses a row and may select it, a
// move with the left button held turns it into a drag, and the button up either ends the drag or
// settles the selection. What falls through to the end goes on to the base class.
ui::LRESULT SystemWindow::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  // Both halves are read as signed because a captured mouse also reports points left of or above
  // the window: 0xFFFB is -5, not 65531.
  const int32_t x = static_cast<int16_t>(lParam & 0xFFFF);
  const int32_t y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
  const bool control = minwin::GetKeyState(minwin::VK_CONTROL) < 0;
  switch (message) {
    case minwin::WM_LBUTTONDOWN:
    case minwin::WM_RBUTTONDOWN: {
      // Must come before focused_row_ is reset, as the name belongs to the row focused until now.
      if (rename_field_ != nullptr && focused_row_ != 0) CommitProductRename(focused_row_);
      if (galaxy_ != nullptr) {
        minwin::SendMessageA(galaxy_->Handle(), kDialogActivatedMessage, static_cast<ui::WPARAM>(Handle()), 0);
      }
      focused_row_ = 0;
      if (current_tab_ == kRowsTab && Inside(kRowsArea, x, y)) {
        focused_row_ = RowAt(x, y);
        // An unselected row is selected at once so that a drag starting here carries it. A row
        // that is already selected is left alone, or pressing it would break up a selection of
        // several rows before they could be dragged; the release narrows it down instead.
        if (focused_row_ != 0 && !control && (RowRef(focused_row_).flags & 1) == 0) {
          DeselectRows(0);
          SelectRow(focused_row_);
        }
      }
      // With the capture held, the release arrives here even if the pointer has left the window by
      // then.
      ui::CaptureMouse(Handle());
      if (focused_row_ != 0) return 0;
      break;
    }
    case minwin::WM_MOUSEMOVE:
      if (Dragging()) {
        if (drag_image_ != nullptr && galaxy_ != nullptr) {
          minwin::POINT at{x, y};
          minwin::MapWindowPoints(Handle(), galaxy_->Handle(), &at, 1);
          drag_image_->MoveTo(at);
        }
        return 0;
      }
      // No drag starts while one is already running elsewhere in the game's windows.
      if ((wParam & minwin::MK_LBUTTON) != 0 && !QorGameWindow::Dragging() && current_tab_ == kRowsTab &&
          Inside(kRowsArea, x, y)) {
        state_ |= kDraggingBit;
        // With Control held the press selects nothing, so the row under the pointer joins the
        // selection now and is dragged along.
        if (control) {
          const int32_t row = RowAt(x, y);
          if (row != 0 && (RowRef(row).flags & 1) == 0) {
            focused_row_ = row;
            SelectRow(row);
          }
        }
        drag_x_ = x;
        drag_y_ = y;
        // The count is checked before it is used as an index: two selected rows use
        // drag_images_[1]. With none selected the dragging bit set above is taken back.
        if (drag_image_ != nullptr && selected_rows_ >= 1 && selected_rows_ <= 3 && galaxy_ != nullptr) {
          drag_image_->SetImage(drag_images_[selected_rows_ - 1].get());
          drag_image_->SetHotspot(3, 3);
          minwin::POINT at{x, y};
          minwin::MapWindowPoints(Handle(), galaxy_->Handle(), &at, 1);
          drag_image_->Show(at);
        } else {
          state_ &= ~kDraggingBit;
        }
        return 0;
      }
      break;
    case minwin::WM_LBUTTONUP:
    case minwin::WM_RBUTTONUP:
      if (message == minwin::WM_LBUTTONUP) {
        if (current_tab_ == kRowsTab || facility_list_ == nullptr) {
          minwin::SetFocus(Handle());
        } else {
          minwin::SetFocus(facility_list_->Handle());
        }
      }
      if (minwin::GetCapture() == Handle()) minwin::ReleaseCapture();
      // Returning here keeps the end of a drag from also changing the selection.
      if (Dragging()) {
        EndDrag(x, y);
        return 0;
      }
      if (current_tab_ == kRowsTab && Inside(kRowsArea, x, y) && focused_row_ != 0) {
        // Control toggles the pressed row; a plain click makes it the only one selected. The row
        // is the one pressed, not the one under the pointer at release.
        if (control) {
          if ((RowRef(focused_row_).flags & 1) != 0) {
            DeselectRows(focused_row_);
          } else {
            SelectRow(focused_row_);
          }
        } else {
          DeselectRows(0);
          SelectRow(focused_row_);
        }
      }
      break;
    case ui::kEditEnterMessage:
      state_ &= ~kRenameOpenBit;
      CommitProductRename(focused_row_);
      return 0;
    // The title bar is redrawn because its picture depends on which dialog is active. When another
    // window was activated, the selection here is dropped.
    case kDialogActivatedMessage:
      minwin::InvalidateRect(Handle(), &TitleRect(), 0);
      if (reinterpret_cast<ui::HWND>(wParam) != Handle()) DeselectRows(0);
      return 0;
    case minwin::WM_CLOSE:
      // Sends a null handle, so no dialog is named as the active one, before the base class closes
      // this window.
      if (galaxy_ != nullptr) minwin::SendMessageA(galaxy_->Handle(), kDialogActivatedMessage, 0, 0);
      break;
    case minwin::WM_KEYDOWN:
      OnKeyDown(wParam, lParam);
      return 0;
    default:
      break;
  }
  return CustomDialogBox::WindowProc(message, wParam, lParam);
}

// Builds a row in the shared buffer from back to front: background, frame, selection face, product
// picture, labels. It then reaches the screen in one copy, so the layers are not seen being drawn.
// The buffer serves all rows and must be drawn out before the next is composed.
void SystemWindow::ComposeRow(ProductionRow& row, ui::HDC dc) {
  if (!ui::IsLoaded(row_buffer_.get())) return;
  if (ui::IsLoaded(CurrentBackground())) {
    ui::DibBitmap::CopyTo(CurrentBackground(), row_buffer_.get(), 0, 0, row.rect.left, row.rect.top,
                          row_buffer_->Width(), row_buffer_->AbsHeight());
  }
  if (ui::IsLoaded(row_frame_.get())) ui::DibBitmap::CopyTransparent(row_frame_.get(), row_buffer_.get(), 0, 0);
  const ui::DibBitmap* face = (row.flags & 1) != 0 ? row_selected_.get() : row_unselected_.get();
  if (ui::IsLoaded(face)) ui::DibBitmap::CopyTransparent(face, row_buffer_.get(), 0, 0);
  if (ui::IsLoaded(row.picture.get()) && row.product.IsValid()) {
    ui::DibBitmap::CopyTransparent(row.picture.get(), row_buffer_.get(), 40, 15);
  }
  // The labels draw through a device context, so the buffer is selected into memory_dc_ while they
  // do. It is taken out again before the final copy because GDI allows a bitmap in one device
  // context at a time.
  const minwin::HGDIOBJ previous = minwin::SelectObject(memory_dc_, row_buffer_->DibSectionHandle());
  const ui::HPALETTE previous_palette = minwin::SelectPalette(memory_dc_, ui::Toolkit().game_palette, 0);
  if (row.title != nullptr) row.title->Draw(memory_dc_);
  if (row.product.IsValid() && row.status != nullptr) row.status->Draw(memory_dc_);
  if (row.name != nullptr) row.name->Draw(memory_dc_);
  if (row.deployment_label != nullptr) row.deployment_label->Draw(memory_dc_);
  minwin::SelectPalette(memory_dc_, previous_palette, 0);
  minwin::SelectObject(memory_dc_, previous);
  ui::DibBitmap::DrawToDc(row_buffer_.get(), dc, ui::kDrawThroughMemoryDc, minwin::SRCCOPY, row.rect.left, row.rect.top,
                          0, 0, 0, 0);
}

void SystemWindow::Paint(ui::HDC dc) {
  PaintContents(dc, ui::RECT{0, 0, ClientWidth(), ClientHeight()});
  Title().Draw(dc);
}

void SystemWindow::PaintContents(ui::HDC dc, const ui::RECT& update) {
  const bool active = galaxy_ != nullptr && galaxy_->ActiveDialogId() == Id();
  if (ui::DibBitmap* bar = active ? active_title_.get() : inactive_title_.get(); ui::IsLoaded(bar)) {
    ui::DibBitmap::DrawToDc(bar, dc, ui::kDrawThroughMemoryDc, minwin::SRCCOPY, 2, 2, 0, 0, 222, 16);
  }
  if (current_tab_ == kRowsTab) {
    for (ProductionRow& row : rows_) {
      if (Meets(row.rect, update)) ComposeRow(row, dc);
    }
    if (ui::IsLoaded(counts_panel_.get())) {
      ui::DibBitmap::DrawToDc(counts_panel_.get(), dc, ui::kDrawThroughMemoryDc, minwin::SRCCOPY, 6, 71, 0, 0, 0, 0);
    }
    // Not done through GetSystem, which would close the window in the middle of painting.
    const System* system = system_key_.IsValid() ? dynamic_cast<System*>(FindObjectView(system_key_, PlayerSide()))
                                                 : nullptr;
    if (system == nullptr || count_label_ == nullptr) return;
    for (const RowSpec& spec : kRows) {
      const TypeCodeRange range{spec.facility_type, spec.facility_type + 1};
      const int32_t usable = Count(ChildIterator::Usable(system, range).Controlled(allegiance_));
      const int32_t existing = Count(ChildIterator::Existing(system, range).Controlled(allegiance_));
      // Shows the usable facilities before the existing ones: two usable out of five give 2, the
      // separator, then 5.
      const std::string text =
          std::to_string(usable) + ui::StartupText(ui::StartupAssetId::kStatusSeparator) + std::to_string(existing);
      count_label_->MoveTo(6, spec.count_y);
      count_label_->SetText(text.c_str());
      count_label_->Draw(dc);
    }
  } else if (tab_caption_ != nullptr && tabs_ != nullptr && tabs_->SelectedTab() != nullptr) {
    if (const TabSpec* spec = TabOf(tabs_->SelectedTab()->Id()); spec != nullptr) {
      tab_caption_->SetText(ui::LoadAppTextRef(spec->tooltip).c_str());
      tab_caption_->Draw(dc);
    }
  }
}

// The low word of wParam names the control and the high word its notification; for the tab strip
// that high word is the id of the chosen tab.
void SystemWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) {
  const int32_t control = static_cast<int32_t>(wParam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>(wParam >> 16);
  switch (control) {
    // Passes the focus on to the child that needs the keyboard: an open rename field first, else
    // the facility list if it is showing.
    case kFocusCommand:
      if (rename_field_ != nullptr) {
        minwin::SetFocus(rename_field_->Handle());
      } else if (current_tab_ != kRowsTab && facility_list_ != nullptr) {
        minwin::SetFocus(facility_list_->Handle());
      }
      return;
    case kTrayCommand:
      if (galaxy_ != nullptr) {
        minwin::PostMessageA(galaxy_->Handle(), minwin::WM_COMMAND,
                             (ui::WPARAM{kNotifyMinimise} << 16) | (static_cast<uint32_t>(Id()) & 0xFFFF), 0);
      }
      return;
    case kCloseCommand:
      Close();
      return;
    case kTabControlId:
      ShowTab(static_cast<int32_t>(code));
      // ShowTab leaves the focus on this window, so the list has to take it after that call.
      if (current_tab_ != kRowsTab && facility_list_ != nullptr) minwin::SetFocus(facility_list_->Handle());
      return;
    case kSectorCommand:
      if (System* system = GetSystem(); system != nullptr && galaxy_ != nullptr) {
        ObjectKey sector;
        if (system->GetParentKey(&sector) != 0 && sector.IsValid()) galaxy_->OpenObjectWindow(sector);
      }
      return;
    case kFacilityListId:
      if (code == ui::kNotifyDrop) {
        // Screen coordinates are signed, as they can be negative on a desktop with several
        // monitors. A drop on this window itself is not forwarded.
        minwin::POINT at{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
        if (minwin::WindowFromPoint(at) != Handle()) ForwardDrop(lParam);
        return;
      }
      // The list is a window of its own, so this notification is how choosing an item there makes
      // the dialog the active one.
      if (code == ui::kNotifySelectionChanged && current_tab_ != kRowsTab && galaxy_ != nullptr) {
        minwin::SendMessageA(galaxy_->Handle(), kDialogActivatedMessage, static_cast<ui::WPARAM>(Handle()), 0);
      }
      return;
    default:
      CustomDialogBox::OnCommand(wParam, lParam);
  }
}

void SystemWindow::OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) {
  if (wParam == minwin::VK_ESCAPE) {
    Close();
    return;
  }
  if ((wParam == minwin::VK_LEFT || wParam == minwin::VK_RIGHT) && tabs_ != nullptr) {
    // The tabs in id order; the ends stay put.
    int32_t visible[6] = {};
    int32_t count = 0;
    int32_t at = -1;
    for (const TabSpec& spec : kTabs) {
      // Tabs that were not created or are hidden are left out, so positions count the visible
      // ones. If none of them is selected, the arrow key picks the first.
      ui::QorStrobeButton* tab = tabs_->Tab(spec.id);
      if (tab == nullptr || !minwin::IsWindowVisible(tab->Handle())) continue;
      if (tabs_->SelectedTab() == tab) at = count;
      visible[count++] = spec.id;
    }
    if (count == 0) return;
    int32_t next = 0;
    if (at >= 0) {
      next = wParam == minwin::VK_LEFT ? (at > 0 ? at - 1 : 0) : (at + 1 < count ? at + 1 : at);
    }
    tabs_->SelectTab(visible[next], true);
    return;
  }
  if ((wParam == minwin::VK_UP || wParam == minwin::VK_DOWN) && current_tab_ == kRowsTab) {
    if (focused_row_ == 0) {
      SelectRow(1);
    } else {
      const int32_t row = wParam == minwin::VK_UP ? (focused_row_ > 1 ? focused_row_ - 1 : 1)
                                                  : (focused_row_ < 3 ? focused_row_ + 1 : 3);
      DeselectRows(0);
      SelectRow(row);
    }
    CountSelectedRows();
    return;
  }
  // Keys with no use here go to the galaxy window, so they still work while this dialog has the
  // focus.
  if (galaxy_ != nullptr) galaxy_->WindowProc(minwin::WM_KEYDOWN, wParam, lParam);
}

// Rows stand for their managers, list items for their facilities. Placeholders and hidden items
// are left out.
void SystemWindow::CollectSelection(ObjectKeyValueSet& keys, ui::QorWindow*) {
  if (current_tab_ == kRowsTab) {
    for (const ProductionRow& row : rows_) {
      if ((row.flags & 1) != 0 && row.manager.IsValid()) keys.InsertValue(row.manager, 0);
    }
    return;
  }
  for (ui::QorListItem* item : facility_items_.AllItems()) {
    const auto* facility = static_cast<FacilityItem*>(item);
    if ((facility->flags & ui::kItemSelected) != 0 && facility->IsVisible() && facility->key.IsValid()) {
      keys.InsertValue(facility->key, 0);
    }
  }
}

ObjectKey SystemWindow::ObjectKeyAt(int32_t x, int32_t y) {
  if (current_tab_ == kRowsTab || facility_list_ == nullptr) return system_key_;
  // The list's origin is (8, 77) in this window, as set in CreateControls: point (20, 100) becomes
  // (12, 23) in the list, which is then adjusted to its content. A miss or a placeholder counts as
  // the system itself.
  const ui::QorListItem* item = facility_list_->ItemAtPoint(facility_list_->ToContentPoint(ui::PackPoint(x - 8, y - 77)));
  const auto* facility = static_cast<const FacilityItem*>(item);
  return facility != nullptr && facility->key.IsValid() ? facility->key : system_key_;
}

ObjectKey SystemWindow::DropKeyAt(int32_t, int32_t) { return system_key_; }

// Opens the tab that lists the object's type but selects no item on it. Types without a tab are
// ignored.
void SystemWindow::FocusObject(ObjectKey key) {
  const TabSpec* spec = TabOfType(key.GetTypeCode());
  if (spec != nullptr && spec->id != current_tab_ && tabs_ != nullptr) tabs_->SelectTab(spec->id, true);
}

uint16_t SystemWindow::IconBitmapId() {
  if (GetSystem() == nullptr) return 0;
  return allegiance_ == 1 ? 11530 : allegiance_ == 2 ? 11531 : 11532;
}

// Switches a tab between its `with` and `without` faces after facilities came or went. The current
// image is compared first, so nothing is redrawn when the face stays the same.
void SystemWindow::UpdateTabImage(uint32_t type) {
  const TabSpec* spec = TabOfType(type);
  System* system = GetSystem();
  if (spec == nullptr || system == nullptr || tabs_ == nullptr) return;
  ui::QorStrobeButton* tab = tabs_->Tab(spec->id);
  if (tab == nullptr) return;
  const uint16_t image = FacilitiesOf(system, type, allegiance_).Any() ? spec->with : spec->without;
  if (tab->StateImageId(ui::kFaceNormal) != image) {
    tab->SetStateImage(ui::kFaceNormal, image);
    minwin::InvalidateRect(tab->Handle(), nullptr, 0);
  }
}

// Follows facilities that appear or are finished. On the open tab an unfinished newcomer gets an
// item, and an item that is already listed gets its finished picture; other tabs just have their
// face updated, since ShowTab builds their list when they are opened.
void SystemWindow::OnChildObjectAdded(ObjectKey key, GameObj* object) {
  if (GetSystem() == nullptr) return;
  const uint32_t type = key.GetTypeCode();
  if (type >= 0x28 && type <= 0x2A) RefreshAllRowProgress();
  const TabSpec* spec = TabOfType(type);
  if (spec != nullptr && object != nullptr) {
    if (spec->id == current_tab_) {
      auto* item = static_cast<FacilityItem*>(facility_items_.FindById(static_cast<int32_t>(key.GetInstance())));
      const bool completed = (object->GetStateFlags() & GameObjStateFlags::Completed) != 0;
      if (item == nullptr && !completed) {
        auto made = std::make_unique<FacilityItem>(static_cast<int32_t>(key.GetInstance()), key);
        item = made.get();
        facility_items_.Insert(made.release());
        if (auto icon = MakeFacilityIcon(*object); icon != nullptr) DrawItemBitmaps(*item, *icon);
      } else if (item != nullptr && completed) {
        item->placeholder = false;
        if (auto icon = MakeFacilityIcon(*object); icon != nullptr) DrawItemBitmaps(*item, *icon);
      }
      if (facility_list_ != nullptr) facility_list_->Refresh();
    }
    // This can be called again for the same facility, so it is not entered a second time.
    if (Watched().FindIds(key) == nullptr) Watch(key);
    UpdateTabImage(type);
  }
}

void SystemWindow::OnObjectMoved(ObjectKey key, GameObj*, ObjectKey, ObjectKey) {
  const uint32_t type = key.GetTypeCode();
  const int32_t instance = static_cast<int32_t>(key.GetInstance());
  auto* item = static_cast<FacilityItem*>(facility_items_.FindById(instance));
  if (type == 0x2C) {
    if (item != nullptr && current_tab_ == kProduction2CTab) {
      // The raw-material slot stays where it was; only its facility went.
      ui::QorListItem* after = NextItem(item);
      facility_items_.Remove(item);
      delete item;
      auto placeholder = MakePlaceholder();
      facility_items_.InsertBefore(placeholder.release(), after);
      if (facility_list_ != nullptr) facility_list_->Refresh();
    }
  } else {
    if (type >= 0x28 && type <= 0x2A) RefreshAllRowProgress();
    // The lookup used the instance number alone, so the full key is compared before an item of
    // another type could be removed by mistake.
    if (item != nullptr && item->key == key) {
      facility_items_.Remove(item);
      delete item;
      if (facility_list_ != nullptr) facility_list_->Refresh();
    }
  }
  UpdateTabImage(type);
  if (current_tab_ == kRowsTab && Handle() != 0) {
    // Just the strip with the counts; the rows to its right need no redraw for this.
    const ui::RECT counts{6, 52, 71, 296};
    minwin::InvalidateRect(Handle(), &counts, 0);
  }
  Unwatch(key);
}

// Rebuilds the open tab in full, with new items in the list, so a selection made there does not
// survive. If an object of type 0x90 to 0x97 has a new control kind, the side art is changed
// first, as the rebuild filters and draws by allegiance_.
void SystemWindow::OnObjectChanged(ObjectKey key, GameObj* object) {
  if (GetSystem() == nullptr) return;
  const uint32_t type = key.GetTypeCode();
  if (type >= 0x90 && type <= 0x97 && object != nullptr && object->GetControlKind() != allegiance_) {
    allegiance_ = object->GetControlKind();
    LoadSideBitmaps();
  }
  const int32_t tab = current_tab_;
  // Without this ShowTab would take the tab as already shown and return before rebuilding.
  current_tab_ = 0;
  if (tabs_ != nullptr) {
    tabs_->SelectTab(tab, true);
  } else {
    ShowTab(tab);
  }
  RefreshAllRowProgress();
  if (Handle() != 0) minwin::InvalidateRect(Handle(), nullptr, 0);
}

// Removes each entry for the key, as AddFacilityItem enters one without checking for an earlier
// one.
void SystemWindow::Unwatch(ObjectKey key) {
  while (ui::ObjectKeyIdNode* node = Watched().FindIds(key)) Watched().RemoveNode(node);
}

void SystemWindow::SaveState(io::ostream& out) {
  // If the system can no longer be found, a null key is written in place of its own.
  SaveObjectState(out, GetSystem() != nullptr ? system_key_ : ObjectKey::Null());
}

// Fills in the key that the constructor left null for a restored window, so it has to run before
// CreateControls.
bool SystemWindow::LoadState(io::istream& in) {
  return LoadObjectState(in, kSystemWindowKind, type_range::kSystems, &system_key_);
}

}  // namespace qor::map
