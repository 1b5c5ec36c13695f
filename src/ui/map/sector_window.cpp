/*
 * Shows one sector's systems over a dimmed copy of the map beneath the window, with pictures,
 * names, bars and indicators the player can select, drag and open. CreateControls lays everything
 * out through AddSystem; later changes arrive at OnObjectChanged, which updates the items and
 * invalidates their areas for PaintWindow. A selected indicator is recorded in its state bit, in
 * selection_ and, for the player's own side, as a picture in overlay_, which serves as the drag
 * image; SelectIndicator and DeselectIndicators keep the three in step. sector_ must be set, by
 * the constructor or LoadState, before CreateControls runs.
 */
#include "ui/map/sector_window.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "media/sound_request.h"
#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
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
#include "minwin/window_position.h"
#include "sim/session_facade.h"
#include "ui/map/fleet_window.h"
#include "ui/map/object_window_maker.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/sector_indicator_icons.h"
#include "ui/map/system_window.h"
#include "ui/player/player_host.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qorwin_status_bar.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/text_ref_loader.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/role.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor::map {

namespace {

// A system's status bar only shows: the presses on it belong to the window under it. A system picture
// smaller than its indicators lays the bars over the lower half of its forces and missions indicators,
// where a double click otherwise reached the bar alone and opened nothing.
class SectorStatusBar final : public ui::BitmapStatusBar {
 public:
  using ui::BitmapStatusBar::BitmapStatusBar;

  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override {
    switch (message) {
      case minwin::WM_LBUTTONDOWN:
      case minwin::WM_LBUTTONUP:
      case minwin::WM_LBUTTONDBLCLK:
      case minwin::WM_RBUTTONDOWN:
      case minwin::WM_RBUTTONUP:
        if (Parent() != nullptr && Parent()->Handle() != 0) {
          // The point arrives in the bar's client coordinates and has to be mapped to the
          // parent's, or the parent's hit test would look near its own top left corner.
          minwin::POINT at{minwin::LowSigned(lParam), minwin::HighSigned(lParam)};
          minwin::MapWindowPoints(Handle(), Parent()->Handle(), &at, 1);
          return minwin::SendMessageA(Parent()->Handle(), message, wParam, ui::PackPoint(at.x, at.y));
        }
        break;
      default:
        break;
    }
    return ui::BitmapStatusBar::WindowProc(message, wParam, lParam);
  }
};

// Forms the low six bits of a sector window's id, as ObjectWindowMaker::MakeSavedWindow expects.
constexpr int32_t kSectorKind = 1;
constexpr uint16_t kPictureSizeBitmap = 10212;
constexpr uint16_t kCellSizeBitmap = 10771;
constexpr uint16_t kMarkerImage = 904;
constexpr uint16_t kUprisingSide1 = 905;
constexpr uint16_t kUprisingSide2 = 906;
constexpr uint16_t kDestroyedPicture = 10240;
constexpr uint16_t kOpeningSound = 604;
// Colours are laid out as 0x02bbggrr: the lowest byte is red, and the high byte 2 asks GDI for the
// nearest entry of the selected palette.
constexpr uint32_t kTitleColour = 0x0200F0F0;
constexpr uint32_t kRed = 0x020000FF;
constexpr uint32_t kGreen = 0x0200FF00;
constexpr uint32_t kNeutralName = 0x02FFFF00;
constexpr uint32_t kEnergyFill = 0x02FFFFFF;
constexpr uint32_t kEnergyBack = 0x02FF0000;
constexpr uint32_t kRawFill = 0x0200FFFF;
constexpr uint32_t kRawBack = 0x020F5CF9;
constexpr uint32_t kTickGrey = 0x808080;
constexpr uint32_t kEnergyTip = 0x21822;
constexpr uint32_t kRawTip = 0x21823;
constexpr uint32_t kLoyaltyTip = 0x21821;
constexpr uint32_t kTipValue = 0x21824;
constexpr uint32_t kTipMaximum = 0x21825;
// In pixels on either axis; a release within this distance of the press is no drop.
constexpr int32_t kDragSlack = 4;
constexpr int32_t kNameWidth = 100;
constexpr int32_t kNameFont = 10;
// The system item state bits.
constexpr uint32_t kSystemDestroyed = 64;
constexpr uint32_t kSystemHasMarker = 8;
constexpr uint32_t kSystemUprisingMask = 16 | 32;
// One of the three bits is set for a system that is not destroyed: 2 for side 1, 4 for side 2 and
// 1 for any other control.
constexpr uint32_t kSystemAllegianceMask = 1 | 2 | 4;

constexpr uint32_t kIndicatorKinds[4] = {kFacilitiesIndicator, kForcesIndicator, kFleetsIndicator,
                                         kMissionsIndicator};

// Gives null both for id 0 and for a resource that does not load, so callers test only the
// pointer.
std::unique_ptr<ui::DibBitmap> LoadArt(uint16_t id) {
  if (id == 0) return nullptr;
  auto bitmap = ui::DibBitmap::ConstructFromResourceId(ui::StrategyScreenLibrary(), id, ui::kBitmapFromResource);
  if (bitmap == nullptr || !bitmap->IsLoaded()) return nullptr;
  return bitmap;
}

bool InCode(ObjectKey key, uint32_t low, uint32_t high) {
  const uint32_t code = key.GetTypeCode();
  return code >= low && code <= high;
}

bool IsSystemKey(ObjectKey key) { return InCode(key, 0x90, 0x97); }

bool Destroyed(const GameObj& object) { return (object.GetStateFlags() & GameObjStateFlags::Destroyed) != 0; }

// These codes are stored in the side bits of an indicator's state. A side outside 1 to 3 gives 0,
// which leaves those bits clear.
uint32_t SideCode(int32_t side) {
  switch (side) {
    case 1:
      return 4;
    case 2:
      return 8;
    case 3:
      return 16;
    default:
      return 0;
  }
}

// The indicator's (normal, selected) image ids for its side code; none for a side without images.
std::pair<uint16_t, uint16_t> IndicatorImages(uint32_t bits, uint32_t side_code) {
  uint16_t base = 0;
  switch (bits) {
    case kFacilitiesIndicator:
      base = 10771;
      break;
    case kForcesIndicator:
      base = 10773;
      break;
    case kFleetsIndicator:
      base = 10775;
      break;
    case kMissionsIndicator:
      base = 10777;
      break;
    default:
      return {0, 0};
  }
  // Side code 4 uses the base ids and code 8 those 8 higher: fleets become 10783 and 10784. Any
  // other code, 0 included, uses those 16 higher, where only facilities (10787, 10788) and forces
  // (10789, 10790) have images.
  if (side_code == 8) {
    base = static_cast<uint16_t>(base + 8);
  } else if (side_code != 4) {
    if (bits == kFleetsIndicator || bits == kMissionsIndicator) return {0, 0};
    base = static_cast<uint16_t>(base + 16);
  }
  return {base, static_cast<uint16_t>(base + 1)};
}

// Must stay the inverse of BitsOfKind; the numbers are the kinds MakeSystemDialog knows. The
// marker's bits give 0, so the marker opens no window.
int32_t KindOf(uint32_t bits) {
  switch (bits) {
    case kFacilitiesIndicator:
      return 9;
    case kForcesIndicator:
      return 10;
    case kFleetsIndicator:
      return 4;
    case kMissionsIndicator:
      return 11;
    default:
      return 0;
  }
}

int32_t TopicOf(int32_t kind) {
  switch (kind) {
    case 9:
      return 2;
    case 10:
      return 8;
    case 4:
      return 4;
    case 11:
      return 16;
    default:
      return 0;
  }
}

uint32_t BitsOfKind(int32_t kind) {
  switch (kind) {
    case 4:
      return kFleetsIndicator;
    case 9:
      return kFacilitiesIndicator;
    case 10:
      return kForcesIndicator;
    case 11:
      return kMissionsIndicator;
    default:
      return 0;
  }
}

// Right and bottom edges are outside, so two rectangles that touch never both claim a point.
bool Inside(const ui::RECT& rect, int32_t x, int32_t y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

int32_t Count(ChildIterator walk) { return walk.Count(); }


// GetKeyState sets the top bit of its 16-bit result while the key is down, which makes the value
// negative.
bool ControlHeld() { return minwin::GetKeyState(minwin::VK_CONTROL) < 0; }

}  // namespace

// Pictures 1 to 23 map in a row, 1 to 10212 and 23 to 10234; the last three do not follow that
// order. For 0 LoadArt answers null and ComposePicture leaves the system without a picture.
uint16_t SystemPictureBitmapId(int32_t picture) {
  if (picture >= 1 && picture <= 23) return static_cast<uint16_t>(10211 + picture);
  switch (picture) {
    case 24:
      return 10239;
    case 25:
      return 10237;
    case 26:
      return 10238;
    default:
      return 0;
  }
}

// Answers whose missions the indicator shows: the other side's win over the viewer's own, 3 means
// that neither was found and 0 that there is no system. UpdateIndicators shows the icon only for 1
// or 2.
int32_t MissionSideAtSystem(const GameObj* system, int32_t viewing_side) {
  if (system == nullptr) return 0;
  const int32_t own = viewing_side == 1 || viewing_side == 2 ? viewing_side : 0;
  const int32_t other = viewing_side == 1 ? 2 : 1;
  ObjectKeySet own_missions;
  ObjectKeySet other_missions;
  for (Role* role : RoleIterator::Existing(system).As<Role>()) {
    // Roles passed over here, without a mission or on a hidden one, are the ones UpdateIndicators
    // counts among the forces.
    if (!role->GetMissionKey().IsValid() || role->GetOnHiddenMission() != 0) continue;
    const int32_t side = role->GetControlKind();
    if (side == other) {
      other_missions.InsertKey(role->GetMissionKey());
    } else if (own != 0 && side == own) {
      own_missions.InsertKey(role->GetMissionKey());
    }
  }
  if (!other_missions.Empty()) return other;
  if (!own_missions.Empty()) return own;
  return 3;
}

// Goes from the system's view to its parent sector and looks up the child window by that sector's
// id; null when the system has no view or parent, or the window is not open.
SectorWindow* SectorWindowOfSystem(GalaxyWindow& screen, ObjectKey system) {
  if (!IsSystemKey(system)) return nullptr;
  const GameObj* view = FindObjectView(system, screen.Side());
  const GameObj* sector = view != nullptr ? view->GetParent() : nullptr;
  if (sector == nullptr) return nullptr;
  return dynamic_cast<SectorWindow*>(screen.Children().Find(ObjectWindowId(sector->GetKey(), kSectorKind)));
}

// Indicators that are not visible are found too. SelectIndicator and the double click handler
// check visibility themselves.
SectorIndicatorItem* FindIndicatorItemAt(const ui::QorListItemList& list, int32_t x, int32_t y) {
  for (ui::QorListItem* item : list.AllItems()) {
    auto* indicator = static_cast<SectorIndicatorItem*>(item);
    if (!Inside(indicator->rect, x, y)) continue;
    // The marker covers a whole system picture, so its transparent pixels must let the search go
    // on to the indicators beneath it.
    if (indicator->Bits() == kMarkerIndicator && ui::IsLoaded(indicator->NormalBitmap()) &&
        ui::DibBitmap::IsOpaqueAt(indicator->NormalBitmap(), x - indicator->rect.left, y - indicator->rect.top) == 0) {
      continue;
    }
    return indicator;
  }
  return nullptr;
}

// Scales a map distance to window pixels and cuts off the fraction. With an extent of 200, a scale
// of 1 and a distance of 256 the offset is 200 * 0.25 = 50.
int32_t SectorWindowOffset(int32_t extent, int16_t system, int16_t sector, double scale) {
  const double value = std::trunc(extent * ((static_cast<double>(system) - sector) / 1024 * scale));
  // Written as a negated range test so that NaN fails it too; converting a double outside the
  // int32_t range would be undefined.
  if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(value);
}

// sector may be null for a window being restored; LoadState fills it in. Moving is confined to the
// galaxy window's map area.
SectorWindow::SectorWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                           GalaxyWindow* galaxy, const ui::DibBitmap* background, int32_t child_id, Sector* sector)
    : CustomDialogBox(module, x, y, width, height, galaxy, child_id, background),
      sector_(sector),
      system_items_(ui::kSortById),
      indicator_items_(ui::kSortById),
      galaxy_(galaxy) {
  SetDialogFlags(DialogFlags() | ui::kDialogMovable);
  if (galaxy_ != nullptr) SetDragArea(galaxy_->MapRect(), galaxy_->Handle());
}

// memory_dc_ is still 0 if the window never got as far as creating its device context.
SectorWindow::~SectorWindow() {
  drag_image_.reset();
  if (memory_dc_ != 0) minwin::DeleteDC(memory_dc_);
}

int32_t SectorWindow::PlayerSide() const {
  return galaxy_ != nullptr ? galaxy_->Side() : player::AppGetPlayerSide();
}

// The type code is checked first because the static_cast relies on the key naming a system.
System* SectorWindow::SystemView(ObjectKey key) const {
  if (!IsSystemKey(key)) return nullptr;
  return static_cast<System*>(FindObjectView(key, PlayerSide()));
}

// The list is searched by instance number alone, so the full key is compared before the item is
// trusted to be the right one.
SectorSystemItem* SectorWindow::SystemItem(ObjectKey system) const {
  auto* item = static_cast<SectorSystemItem*>(system_items_.FindById(static_cast<int32_t>(system.GetInstance())));
  return item != nullptr && item->key == system ? item : nullptr;
}

// The id joins the low 16 bits of the system key with the kind bits, which lie above them.
// AddSystem builds ids by the same formula and both must change together.
SectorIndicatorItem* SectorWindow::Indicator(ObjectKey system, uint32_t bits) const {
  const auto id = static_cast<int32_t>((system.Value() & 0xFFFF) | bits);
  auto* item = static_cast<SectorIndicatorItem*>(indicator_items_.FindById(id));
  return item != nullptr && item->key == system ? item : nullptr;
}

// Its id holds no system key, so a window has room for one marker.
SectorIndicatorItem* SectorWindow::Marker() const {
  return static_cast<SectorIndicatorItem*>(indicator_items_.FindById(static_cast<int32_t>(kMarkerIndicator)));
}

// which is 1 for energy, 2 for raw material and 3 for loyalty, as AddSystem numbers them. A child
// of another class under the id gives null.
ui::BitmapStatusBar* SectorWindow::Bar(ObjectKey system, int32_t which) const {
  return dynamic_cast<ui::BitmapStatusBar*>(
      const_cast<SectorWindow*>(this)->Children().Find(ObjectWindowId(system, which)));
}

SectorSystemItem* SectorWindow::SystemItemAt(int32_t x, int32_t y) const {
  for (ui::QorListItem* item : system_items_.AllItems()) {
    auto* system = static_cast<SectorSystemItem*>(item);
    if (Inside(system->rect, x, y)) return system;
  }
  return nullptr;
}

void SectorWindow::InvalidateRect(const ui::RECT& rect) {
  if (Handle() != 0) minwin::InvalidateRect(Handle(), &rect, 0);
}

// ---- controls ----

void SectorWindow::CreateControls() {
  // Reached when the constructor got no sector and LoadState found none for the saved key.
  if (sector_ == nullptr) {
    Close();
    return;
  }
  // Bitmaps are made while the game palette is selected; the old palette goes back before the
  // context is released.
  const ui::HDC dc = minwin::GetDC(Handle());
  const ui::HPALETTE previous = minwin::SelectPalette(dc, ui::Toolkit().game_palette, 0);
  memory_dc_ = minwin::CreateCompatibleDC(dc);
  const ui::DibBitmap* map = galaxy_ != nullptr ? galaxy_->Background() : nullptr;
  if (ui::IsLoaded(map)) {
    auto background = ui::DibBitmap::ConstructDibSectionLike(Width(), Height(), map, dc);
    // Each colour channel becomes a sixth of itself plus 50, so 0 turns into 50 and 255 into 92:
    // the map stays recognisable but dark and flat enough for the pictures on top.
    dim_table_ = ui::DibBitmap::BuildColourRemap(background.get(), [](uint32_t entry) {
      const uint32_t blue = (entry & 0xFF) / 6 + 50;
      const uint32_t green = ((entry >> 8) & 0xFF) / 6 + 50;
      const uint32_t red = ((entry >> 16) & 0xFF) / 6 + 50;
      return blue | green << 8 | red << 16;
    });
    // The background carries no remap table between paints; PaintWindow puts dim_table_ on only
    // while it dims.
    background->SetRemapTable(nullptr);
    // Has the size of the client area, so a selected icon sits in it at the same coordinates as in
    // the window. It must be made before the background is moved away on the next line.
    overlay_ = ui::DibBitmap::ConstructDibSectionLike(ClientWidth(), ClientHeight(), background.get(), dc);
    AddBackgroundBitmap(std::move(background), 1);
    SelectBackground(1);
  }
  minwin::SelectPalette(dc, previous, 0);
  minwin::ReleaseDC(Handle(), dc);
  // The image is hosted by the application's main window when there is one, so it can follow the
  // mouse beyond this window; ToDragHost maps points to that host.
  drag_image_ = std::make_unique<ui::DragImage>(ui::QorApp::Current() != nullptr ? ui::QorApp::Current()->Handle()
                                                                                 : Handle());

  Title().MoveTo(2, 2);
  Title().SetFont(4);
  Title().SetColour(kTitleColour, 0);
  Title().SetText(sector_->GetNameRef().c_str());

  AddCornerButton(10108, 10109, kSectorCloseCommand, 0);
  close_button_ = dynamic_cast<ui::QorStrobeButton*>(FindControl(kSectorCloseCommand));
  const auto column_face = LoadArt(10210);
  // The column button sits directly left of the close button, by the width of its own face;
  // without a close button the right edge of the client area stands in.
  const int32_t close_x = close_button_ != nullptr ? close_button_->X() : ClientWidth() - 3;
  AddStrobeButton(close_x - (column_face != nullptr ? column_face->Width() : 0), 2, 10210, 10211,
                  kSectorColumnCommand, 0, 0, 0, 0, 0, 0, true);
  column_button_ = dynamic_cast<ui::QorStrobeButton*>(FindControl(kSectorColumnCommand));
  BuildBorderFrame(ui::StrategyScreenLibrary(), 10105, 10106, 10107, 10104, 10101, 10100, 10103, 10102);

  const auto picture = LoadArt(kPictureSizeBitmap);
  const auto cell = LoadArt(kCellSizeBitmap);
  // One sample picture and one sample icon give the size used for the hit areas of every system,
  // whatever picture a system shows later.
  picture_width_ = picture != nullptr ? picture->Width() : 0;
  picture_height_ = picture != nullptr ? picture->AbsHeight() : 0;
  const int32_t cell_width = (cell != nullptr ? cell->Width() : 0) + 1;
  const int32_t cell_height = (cell != nullptr ? cell->AbsHeight() : 0) + 1;
  for (System* system : SystemIterator::AnyState(sector_).As<System>()) {
    AddSystem(*system, picture_width_, picture_height_, cell_width, cell_height);
  }
  if (galaxy_ == nullptr || (galaxy_->MouseMode() & 4) == 0) {
    media::SoundRequest(media::SoundRequest::kWaveKind, ui::kStrategyScreenSlot, kOpeningSound).Play();
  }
}

// The system item, bars and indicators must be in their lists before the closing OnObjectChanged,
// which looks them up by id and does nothing for a system without an item.
void SectorWindow::AddSystem(System& system, int32_t picture_width, int32_t picture_height, int32_t cell_width,
                             int32_t cell_height) {
  const ObjectKey key = system.GetKey();
  Watch(key);
  const MapPosition at = system.GetMapPosition();
  // The sector position packs two signed 16-bit values, x in the low half and y in the high half;
  // the casts restore the signs.
  const int32_t sector_position = sector_->GetPosition();
  const auto sector_x = static_cast<int16_t>(sector_position & 0xFFFF);
  const auto sector_y = static_cast<int16_t>((sector_position >> 16) & 0xFFFF);
  auto* item = new SectorSystemItem(static_cast<int32_t>(key.GetInstance()), key);
  item->x = SectorWindowOffset(Width(), at.x, sector_x, kSectorWindowScaleX);
  item->y = SectorWindowOffset(Height(), at.y, sector_y, kSectorWindowScaleY);
  item->rect = ui::RECT{item->x, item->y, item->x + picture_width, item->y + picture_height};
  item->name = system.GetNameRef();
  item->name_offset = picture_height + 11;
  system_items_.Insert(item);

  struct BarSpec {
    int32_t which;
    uint32_t fill;
    uint32_t back;
    uint32_t tip;
  };
  const int32_t side = PlayerSide();
  // The loyalty bar fills in the player's own colour and leaves the rest in the opponent's, so the
  // two colours swap with the viewing side.
  const uint32_t own_colour = side == 1 ? kRed : kGreen;
  const uint32_t other_colour = side == 1 ? kGreen : kRed;
  const BarSpec bars[3] = {{1, kEnergyFill, kEnergyBack, kEnergyTip},
                           {2, kRawFill, kRawBack, kRawTip},
                           {3, own_colour, other_colour, kLoyaltyTip}};
  for (const BarSpec& spec : bars) {
    // The bars stack under the picture in steps of 4 pixels, their tops 2, 6 and 10 pixels below
    // it.
    auto* bar = new SectorStatusBar(item->rect.left, item->rect.bottom + 2 + 4 * (spec.which - 1), picture_width,
                                        3, this, spec.fill, spec.back, nullptr, ui::BitmapStatusBar::kHorizontal,
                                        ui::BitmapStatusBar::kFromStart);
    bar->SetId(ObjectWindowId(key, spec.which));
    // The id has to be set before the insertion, since children are found by it. A bar the list
    // refuses is still owned here and is deleted.
    if (!Children().Insert(bar)) {
      delete bar;
      continue;
    }
    bar->Create(false);
    // Bars start hidden; UpdateCountBar shows them once the system is explored, UpdateLoyaltyBar
    // once it is controlled and populated.
    bar->Show(minwin::SW_HIDE);
    if (spec.which != 3) bar->SetTickColour(kTickGrey);
    AddTooltipFromTextRef(bar, static_cast<TextRef>(spec.tip));
  }

  const int32_t cx = item->rect.left + picture_width / 2;
  const int32_t cy = item->rect.top + picture_height / 2;
  for (const uint32_t bits : kIndicatorKinds) {
    auto* indicator = new SectorIndicatorItem(static_cast<int32_t>((key.Value() & 0xFFFF) | bits), key);
    // Four cells surround the picture's centre: facilities upper left, forces lower left, fleets
    // upper right, missions lower right. With the centre at x 20 and a cell 28 wide, the left
    // cells span -8 to 20 and the right ones 21 to 49.
    const int32_t left = bits == kFacilitiesIndicator || bits == kForcesIndicator ? cx - cell_width : cx + 1;
    const int32_t top = bits == kFacilitiesIndicator || bits == kFleetsIndicator ? cy - cell_height : cy + 1;
    indicator->rect = ui::RECT{left, top, left + cell_width, top + cell_height};
    indicator_items_.Insert(indicator);
  }
  OnObjectChanged(key, &system);
}

// ---- updates ----

void SectorWindow::OnObjectChanged(ObjectKey key, GameObj* object) {
  // A change of a system refreshes its bars, picture and indicators; a change of another object
  // refreshes only the indicators of the system that directly holds it.
  const uint32_t code = key.GetTypeCode();
  if (code >= 0x90 && code <= 0x97) {
    System* system = object != nullptr ? static_cast<System*>(object) : SystemView(key);
    // A system that belongs to another window has no item here and is passed over.
    if (system == nullptr || SystemItem(key) == nullptr) return;
    const int32_t side = PlayerSide();
    UpdateLoyaltyBar(key, 100, system->GetLoyalty(side));
    UpdateEnergyBar(key, system->GetSystemEnergy(), system->GetSystemEnergyAllocated());
    UpdateRawMaterialBar(key, system->GetSystemRawMaterial(), system->GetSystemRawMaterialAllocated());
    UpdateSystemItem(key, system->GetControlKind());
    UpdateIndicators(*system);
    return;
  }
  if (code < 0x08) return;
  GameObj* view = object != nullptr ? object : FindObjectView(key, PlayerSide());
  GameObj* parent = view != nullptr ? view->GetParent() : nullptr;
  // An object deeper down, such as one whose parent is not itself a system, changes nothing here.
  if (parent == nullptr || !IsSystemKey(parent->GetKey()) || SystemItem(parent->GetKey()) == nullptr) return;
  // Every indicator of the parent counts anew: one kind's change can move another's side.
  UpdateIndicators(*static_cast<System*>(parent));
}

// Counts what the system holds for each of its four indicators; SetIndicator then decides what has
// to be redrawn.
void SectorWindow::UpdateIndicators(System& system) {
  const ObjectKey key = system.GetKey();
  const int32_t allegiance = system.GetControlKind();
  const int32_t side = PlayerSide();
  const int32_t facilities = Count(ProcFacilIterator::Existing(&system));
  SetIndicator(Indicator(key, kFacilitiesIndicator), facilities != 0 ? allegiance : 0, facilities);

  // Troops, defence facilities, squadrons and roles not on an open mission add up to one number. A
  // role on a hidden mission counts here and so looks as if it were idle.
  int32_t forces = Count(TroopRegIterator::Existing(&system)) + Count(DefenseFacilityIterator::Existing(&system)) +
                   Count(FightSquadIterator::Existing(&system));
  for (Role* role : RoleIterator::Existing(&system).As<Role>()) {
    if (!role->GetMissionKey().IsValid() || role->GetOnHiddenMission() != 0) ++forces;
  }
  SetIndicator(Indicator(key, kForcesIndicator), allegiance, forces);

  // The player's own fleets take the icon first, then the opponent's, then those of whoever
  // controls the system. For side 1 with no fleets against two of side 2, the icon shows side 2
  // with a count of 2.
  int32_t fleet_side = side;
  int32_t fleets = Count(FleetIterator::Existing(&system).Controlled(side));
  if (fleets == 0) {
    fleet_side = side == 1 ? 2 : side == 2 ? 1 : 0;
    fleets = fleet_side != 0 ? Count(FleetIterator::Existing(&system).Controlled(fleet_side)) : 0;
  }
  if (fleets == 0) {
    fleet_side = allegiance;
    fleets = Count(FleetIterator::Existing(&system).Controlled(allegiance));
  }
  SetIndicator(Indicator(key, kFleetsIndicator), fleet_side, fleets);

  const int32_t mission_side = MissionSideAtSystem(&system, side);
  // The missions are not counted: 1 stands for some and 0 for none, which is enough to show or
  // hide the icon.
  SetIndicator(Indicator(key, kMissionsIndicator), mission_side, mission_side == 1 || mission_side == 2 ? 1 : 0);
}

// Reads the side from the indicator's state, so the side bits must be set before the call. The ids
// are kept because the high-resolution drawing takes its shape and colour from them.
void SectorWindow::LoadIndicatorImages(SectorIndicatorItem& indicator) {
  const auto [normal, selected] = IndicatorImages(indicator.Bits(), indicator.state & kIndicatorSideMask);
  indicator.normal_bitmap_id = normal;
  indicator.selected_bitmap_id = selected;
  indicator.SetBitmaps(LoadArt(normal), LoadArt(selected));
  if (normal == 0) indicator.SetBitmaps(std::make_unique<ui::DibBitmap>(), std::make_unique<ui::DibBitmap>());
}

void SectorWindow::SetIndicator(SectorIndicatorItem* indicator, int32_t side, int32_t count) {
  if (indicator == nullptr) return;
  // Runs even when nothing else changes. It also wipes the old image from overlay_, so a later
  // drag cannot show an icon that is out of date; the cost is that a refresh drops the selection.
  DeselectIndicators(indicator);
  const uint32_t code = SideCode(side);
  bool draw = false;
  if (code != (indicator->state & kIndicatorSideMask)) {
    indicator->state = (indicator->state & ~kIndicatorSideMask) | code;
    // The new side needs new images only if some were showing. draw means that the count is
    // unchanged and the block below can be skipped: going from side 1 with 3 to side 2 with 3
    // loads images here and leaves count and visibility alone.
    if (indicator->count != 0) {
      LoadIndicatorImages(*indicator);
      draw = count == indicator->count;
    } else {
      draw = count == 0;
    }
  } else if (count == indicator->count) {
    return;
  }
  if (!draw) {
    indicator->count = count;
    if (count != 0) {
      indicator->state |= kIndicatorVisible;
      LoadIndicatorImages(*indicator);
    } else {
      indicator->state &= ~kIndicatorVisible;
    }
  }
  // The galaxy window's masks are shared by its sector windows, so a shape is worked out once for
  // them together; a window without a galaxy keeps its own.
  IndicatorIconMasks& masks = galaxy_ != nullptr ? galaxy_->IndicatorMasks() : own_indicator_masks_;
  if (ui::IsLoaded(indicator->NormalBitmap())) {
    GenerateIndicatorIconHighRes(indicator->NormalBitmap(), indicator->normal_bitmap_id, masks);
    ++icons_generated_;
  }
  if (ui::IsLoaded(indicator->SelectedBitmap())) {
    GenerateIndicatorIconHighRes(indicator->SelectedBitmap(), indicator->selected_bitmap_id, masks);
    ++icons_generated_;
  }
  InvalidateRect(indicator->rect);
}

// Layers the system's picture, the uprising image and the map screen's overlay into one bitmap, so
// that a paint needs only one copy per system.
void SectorWindow::ComposePicture(SectorSystemItem& item, const System& system, uint16_t uprising) {
  const auto picture = LoadArt(SystemPictureBitmapId(system.GetPictureId()));
  if (picture == nullptr) {
    item.SetBitmaps(nullptr, std::make_unique<ui::DibBitmap>());
    // PaintWindow skips an item that is not composed, its name included.
    item.composed = false;
    return;
  }
  const int32_t width = picture->Width();
  // Four extra rows below the picture give the map overlay room, as it is aligned to the bottom: a
  // picture 40 high makes a bitmap of 44, and an overlay of 10 rows starts at row 34.
  const int32_t height = picture->AbsHeight() + 4;
  auto composed = ui::DibBitmap::ConstructBlankLike(width, height, picture.get());
  const uint8_t key = picture->KeyIndex();
  ui::DibBitmap::FillRect(composed.get(), 0, 0, width, height, key);
  composed->SetKeyIndex(key);
  // DeselectIndicators fills the wiped parts of overlay_ with this index, which is the transparent
  // one of the picture composed last.
  erase_index_ = key;
  ui::DibBitmap::CopyTo(picture.get(), composed.get(), 0, 0, 0, 0, width, picture->AbsHeight());
  if (const auto overlay = LoadArt(uprising); overlay != nullptr) {
    ui::DibBitmap::CopyTransparent(overlay.get(), composed.get(), 0, 0);
  }
  if (ui::IsLoaded(item.map_overlay)) {
    ui::DibBitmap::CopyTransparent(item.map_overlay, composed.get(), 0, height - item.map_overlay->AbsHeight());
  }
  item.SetBitmaps(nullptr, std::move(composed));
  item.composed = true;
}

// Brings the picture, name colour and marker in line with the system's state, and composes the
// picture again only if something visible in it has changed.
void SectorWindow::UpdateSystemItem(ObjectKey key, int32_t allegiance) {
  SectorSystemItem* item = SystemItem(key);
  System* system = SystemView(key);
  if (item == nullptr || system == nullptr) return;
  const int32_t centre_width =
      item->composed && ui::IsLoaded(item->SelectedBitmap()) ? item->SelectedBitmap()->Width() : 20;
  // The repainted area must take in the name as PaintWindow draws it, 100 pixels wide and 30 high,
  // or old text would stay at the sides.
  const int32_t centre = item->rect.left + centre_width / 2;
  ui::RECT repaint = item->rect;
  repaint.left = std::min(repaint.left, centre - 50);
  repaint.right = std::max(repaint.right, centre + 50);
  repaint.bottom = std::max(repaint.bottom, item->rect.top + item->name_offset + 30);
  if (Destroyed(*system)) {
    item->SetBitmaps(std::make_unique<ui::DibBitmap>(), LoadArt(kDestroyedPicture));
    item->composed = ui::IsLoaded(item->SelectedBitmap());
    // Replaces every other state bit, so the checks further down see a full change if the system
    // is ever shown undestroyed again.
    item->state_bits = kSystemDestroyed;
    item->name_colour = kNeutralName;
    InvalidateRect(repaint);
    return;
  }
  const uint32_t code = allegiance == 1 ? 2 : allegiance == 2 ? 4 : 1;
  bool has_facility = false;
  ObjectKey first_facility;
  // Only the first facility matters: its presence sets the bit and its key goes to the marker, so
  // the walk stops at once.
  for (GameObj* facility : AllFacilityIterator::Existing(system)) {
    has_facility = true;
    first_facility = facility->GetKey();
    break;
  }
  uint32_t bits = code | (has_facility ? kSystemHasMarker : 0);
  if (system->GetUprising() != 0) bits |= allegiance == 1 ? 16 : allegiance == 2 ? 32 : 0;
  const uint32_t old = item->state_bits;
  // True until the system has had a picture or a state, which forces the colour, marker and
  // picture to be set once whatever the bits say.
  const bool first = !item->composed && old == 0;
  if (first || (old & kSystemAllegianceMask) != code) {
    item->name_colour = code == 2 ? kRed : code == 4 ? kGreen : kNeutralName;
  }
  const uint16_t uprising = (bits & 32) != 0 ? kUprisingSide2 : (bits & 16) != 0 ? kUprisingSide1 : 0;
  if (first || ((old ^ bits) & kSystemHasMarker) != 0) {
    if ((bits & kSystemHasMarker) != 0) {
      // The first system found with a facility gets the window's single marker; later ones leave
      // it where it is.
      if (Marker() == nullptr) PlaceMarker(*item, first_facility);
    } else if (SectorIndicatorItem* marker = Marker(); marker != nullptr) {
      // This system lost its facility, but the marker may stand for one in another system. It goes
      // only if its own facility is unseen, destroyed or no longer in a system of this window.
      const GameObj* held = FindObjectView(marker->key, PlayerSide());
      const GameObj* place = held != nullptr ? held->GetParent() : nullptr;
      const bool still_here = held != nullptr && !Destroyed(*held) && place != nullptr &&
                              IsSystemKey(place->GetKey()) && SystemItem(place->GetKey()) != nullptr;
      if (!still_here) DeleteMarker();
    }
  }
  const ui::DibBitmap* map_overlay = galaxy_ != nullptr ? galaxy_->SystemIconBitmap(system) : nullptr;
  // Compared by address, so a bitmap redrawn in place under the same pointer does not cause a new
  // composition.
  const bool overlay_changed = map_overlay != item->map_overlay;
  item->map_overlay = map_overlay;
  if (first || overlay_changed || ((old ^ bits) & (kSystemAllegianceMask | kSystemUprisingMask | kSystemHasMarker)) != 0 ||
      old == kSystemDestroyed) {
    ComposePicture(*item, *system, uprising);
    item->state_bits = bits;
    InvalidateRect(repaint);
  }
}

void SectorWindow::PlaceMarker(const SectorSystemItem& item, ObjectKey facility) {
  // The marker carries the key of the facility, not of the system, unlike the four indicators.
  auto* marker = new SectorIndicatorItem(static_cast<int32_t>(kMarkerIndicator), facility);
  marker->count = 1;
  // 4 is the side code of side 1, so SelectIndicator treats the marker as an own object when side
  // 1 is playing.
  marker->state = kIndicatorVisible | 4;
  marker->normal_bitmap_id = kMarkerImage;
  marker->SetBitmaps(LoadArt(kMarkerImage), nullptr);
  marker->rect = item.rect;
  indicator_items_.Insert(marker);
  InvalidateRect(marker->rect);
}

void SectorWindow::DeleteMarker() {
  SectorIndicatorItem* marker = Marker();
  if (marker == nullptr) return;
  // Selection and pressed_ have to let go of the marker before it is deleted; the mouse handlers
  // would otherwise follow a dead pointer.
  DeselectIndicators(marker);
  if (pressed_ == marker) pressed_ = nullptr;
  InvalidateRect(marker->rect);
  indicator_items_.Remove(marker);
  delete marker;
}

void SectorWindow::UpdateLoyaltyBar(ObjectKey key, int32_t maximum, int32_t value) {
  ui::BitmapStatusBar* bar = Bar(key, 3);
  System* system = SystemView(key);
  if (bar == nullptr || system == nullptr) return;
  if (Destroyed(*system)) {
    bar->Show(minwin::SW_HIDE);
    return;
  }
  // The bar stores unsigned values, so a negative value is left out instead of turning into a huge
  // one.
  if (value >= 0 && static_cast<uint32_t>(value) != bar->Value()) bar->SetValue(static_cast<uint32_t>(value));
  if (maximum > 0 && static_cast<uint32_t>(maximum) != bar->Maximum()) bar->SetRange(static_cast<uint32_t>(maximum), 0);
  // Shown once the system is controlled and populated. Only destruction hides it again here, so a
  // system that loses its population keeps the bar.
  if (!minwin::IsWindowVisible(bar->Handle()) && system->GetControlKind() != 0 && system->GetPopulated() != 0) {
    bar->Show(minwin::SW_SHOW);
  }
}

void SectorWindow::UpdateEnergyBar(ObjectKey key, int32_t maximum, int32_t value) {
  UpdateCountBar(key, 1, maximum, value);
}

void SectorWindow::UpdateRawMaterialBar(ObjectKey key, int32_t maximum, int32_t value) {
  UpdateCountBar(key, 2, maximum, value);
}

// Serves the energy bar (1) and the raw material bar (2), where maximum is the system's total and
// value the part allocated.
void SectorWindow::UpdateCountBar(ObjectKey key, int32_t which, int32_t maximum, int32_t value) {
  ui::BitmapStatusBar* bar = Bar(key, which);
  System* system = SystemView(key);
  if (bar == nullptr || system == nullptr) return;
  if (Destroyed(*system)) {
    bar->Show(minwin::SW_HIDE);
    return;
  }
  bool changed = false;
  if (maximum > 0 && static_cast<uint32_t>(maximum) != bar->Maximum()) {
    // The width follows the maximum at 3 pixels a unit, so a maximum of 10 makes a bar of 30
    // pixels.
    minwin::MoveWindow(bar->Handle(), bar->X(), bar->Y(), maximum * 3, 3, 1);
    bar->SetRange(static_cast<uint32_t>(maximum), 1);
    changed = true;
  } else {
    // The range was kept, because the maximum is unchanged or not positive; the tooltip below
    // still needs the system's real total.
    maximum = which == 1 ? system->GetSystemEnergy() : system->GetSystemRawMaterial();
  }
  if (value >= 0 && static_cast<uint32_t>(value) != bar->Value()) {
    bar->SetValue(static_cast<uint32_t>(value));
    changed = true;
  }
  bool shown = false;
  // An unexplored system keeps its count bars hidden, though their values are already up to date
  // when they appear.
  if (!minwin::IsWindowVisible(bar->Handle()) && system->GetExplored() != 0) {
    bar->Show(minwin::SW_SHOW);
    shown = true;
  }
  // The tooltip names both numbers, so it is rebuilt only when one of them changed or the bar has
  // just appeared.
  if (!shown && !changed) return;
  std::string tip = ui::LoadAppTextRef(static_cast<TextRef>(which == 1 ? kEnergyTip : kRawTip));
  tip += ui::LoadAppTextRef(static_cast<TextRef>(kTipValue));
  tip += std::to_string(value);
  tip += ui::LoadAppTextRef(static_cast<TextRef>(kTipMaximum));
  tip += std::to_string(maximum);
  UpdateTooltip(bar, tip.c_str());
}

// ---- notifications ----

void SectorWindow::OnChildObjectAdded(ObjectKey key, GameObj* object) {
  // Only these type codes can alter an indicator. An object already watched reports its own
  // changes and needs nothing more.
  const bool counts = InCode(key, 0x08, 0x0F) || InCode(key, 0x10, 0x13) || InCode(key, 0x1C, 0x1F) ||
                      InCode(key, 0x20, 0x3F);
  if (!counts || Watched().FindIds(key) != nullptr) return;
  // Objects of these two codes are not watched themselves; their parent is refreshed in their
  // place.
  if (InCode(key, 0x20, 0x21)) {
    GameObj* view = object != nullptr ? object : FindObjectView(key, PlayerSide());
    GameObj* parent = view != nullptr ? view->GetParent() : nullptr;
    if (parent != nullptr) OnObjectChanged(parent->GetKey(), parent);
    return;
  }
  Watch(key);
  OnObjectChanged(key, object);
}

// Counts the system given as location anew and stops watching the object. Without the removal,
// OnChildObjectAdded would take the object for a known one when it is added again and skip it.
void SectorWindow::OnObjectMoved(ObjectKey key, GameObj* object, ObjectKey location, ObjectKey system) {
  (void)object;
  (void)system;
  if (!IsSystemKey(location)) return;
  OnObjectChanged(location, SystemView(location));
  if (ui::ObjectKeyIdNode* node = Watched().FindIds(key); node != nullptr) Watched().RemoveNode(node);
}

// ---- selection ----

void SectorWindow::SelectIndicator(SectorIndicatorItem* indicator) {
  if (indicator == nullptr || !indicator->IsVisible()) return;
  indicator->state |= kIndicatorSelected;
  InvalidateRect(indicator->rect);
  const int32_t side = PlayerSide();
  const uint32_t own = side == 1 ? 4 : side == 2 ? 8 : 0;
  // Only the player's own indicators enter overlay_, so the opponent's can be selected but never
  // appear in the drag image.
  if ((indicator->state & kIndicatorSideMask) == own && indicator->count != 0 && overlay_ != nullptr) {
    ui::DibBitmap::CopyTransparent(indicator->NormalBitmap(), overlay_.get(), indicator->rect.left,
                                   indicator->rect.top);
  }
  // The bits are kept shifted down, so the drop tells facilities (4) from what moves.
  selection_.InsertValue(indicator->key, static_cast<int32_t>(indicator->Bits() >> 16));
}

// With an indicator it clears that one; with null it clears the whole selection. Both ways undo
// the three things SelectIndicator did: the state bit, the picture in overlay_ and the entry in
// selection_.
void SectorWindow::DeselectIndicators(SectorIndicatorItem* indicator) {
  if (indicator != nullptr) {
    if ((indicator->state & kIndicatorSelected) == 0) return;
    indicator->state &= ~kIndicatorSelected;
    if (overlay_ != nullptr) {
      ui::DibBitmap::FillRect(overlay_.get(), indicator->rect.left, indicator->rect.top,
                              indicator->rect.right - indicator->rect.left,
                              indicator->rect.bottom - indicator->rect.top, erase_index_);
    }
    InvalidateRect(indicator->rect);
    const auto value = static_cast<int32_t>(indicator->Bits() >> 16);
    for (const auto& [key, node] : selection_.GetItems()) {
      // A system can have several indicators selected under the same key, so the kind value must
      // match as well.
      if (key == indicator->key && static_cast<const ObjectKeyValueNode&>(*node).GetValue() == value) {
        ObjectKeyNode* entry = node.get();
        selection_.RemoveNode(entry);
        delete entry;
        // The loop must end here, as the removal has changed the container it walks.
        break;
      }
    }
    return;
  }
  if (overlay_ != nullptr) {
    ui::DibBitmap::FillRect(overlay_.get(), 0, 0, overlay_->Width(), overlay_->AbsHeight(), erase_index_);
  }
  for (ui::QorListItem* item : indicator_items_.AllItems()) {
    auto* each = static_cast<SectorIndicatorItem*>(item);
    if ((each->state & kIndicatorSelected) == 0) continue;
    each->state &= ~kIndicatorSelected;
    InvalidateRect(each->rect);
  }
  selection_.Clear();
}

void SectorWindow::CollectSelection(ObjectKeyValueSet& keys, ui::QorWindow*) { keys = selection_; }

ObjectKey SectorWindow::ObjectKeyAt(int32_t x, int32_t y) {
  if (const SectorSystemItem* item = SystemItemAt(x, y); item != nullptr) return item->key;
  if (const SectorIndicatorItem* marker = Marker();
      marker != nullptr && Inside(marker->rect, x, y) && ui::IsLoaded(marker->NormalBitmap()) &&
      ui::DibBitmap::IsOpaqueAt(marker->NormalBitmap(), x - marker->rect.left, y - marker->rect.top) != 0) {
    return marker->key;
  }
  return ObjectKey::Null();
}

// A drop is aimed at systems only; the marker that ObjectKeyAt also reports is no target.
ObjectKey SectorWindow::DropKeyAt(int32_t x, int32_t y) {
  const SectorSystemItem* item = SystemItemAt(x, y);
  return item != nullptr ? item->key : ObjectKey::Null();
}

// ---- windows of the indicators ----

ui::QorWindow* SectorWindow::OpenIndicatorWindowForKey(ObjectKey system, int32_t kind) {
  // Opens the dialog as a double click would, but placed at the indicator's corner; null for an
  // unknown kind or a system not in this window.
  const uint32_t bits = BitsOfKind(kind);
  if (bits == 0) return nullptr;
  SectorIndicatorItem* indicator = Indicator(system, bits);
  if (indicator == nullptr) return nullptr;
  return OpenIndicatorWindow(indicator, indicator->rect.left, indicator->rect.top);
}

// Brings up the dialog for an indicator: an open one is restored or shown, otherwise a new one is
// made as a child of the galaxy window. Either way it ends on top.
ui::QorWindow* SectorWindow::OpenIndicatorWindow(SectorIndicatorItem* indicator, int32_t x, int32_t y) {
  if (indicator == nullptr || galaxy_ == nullptr) return nullptr;
  const int32_t kind = KindOf(indicator->Bits());
  if (kind == 0) return nullptr;
  // The id is built from the system and the kind, so there is at most one dialog for each pair.
  const int32_t id = ObjectWindowId(indicator->key, kind);
  ui::QorWindow* window = galaxy_->Children().Find(id);
  if (window == nullptr) {
    System* system = SystemView(indicator->key);
    if (system == nullptr) return nullptr;
    minwin::POINT at{x, y};
    // The dialog is a child of the galaxy window, so the point has to leave this window's
    // coordinates.
    minwin::MapWindowPoints(Handle(), galaxy_->Handle(), &at, 1);
    std::unique_ptr<ui::QorGameWindow> made = MakeSystemDialog(galaxy_, Module(), at.x, at.y, id, kind, system);
    if (made == nullptr) return nullptr;
    ui::QorGameWindow* dialog = made.get();
    const ui::RECT& area = galaxy_->MapRect();
    dialog->SetDragArea(area, galaxy_->Handle());
    dialog->SetDragStyle(2);
    // The galaxy window's child list takes over the dialog; the plain pointer is kept to work on
    // it.
    if (!galaxy_->Children().Insert(made.release())) return nullptr;
    if (!dialog->Create(false)) {
      // The dialog is already in the child list but not yet registered. Naming the base class runs
      // QorWindow's own CloseChild and no override of it.
      galaxy_->QorWindow::CloseChild(id);
      return nullptr;
    }
    // Pushes the dialog back into the map area before it is first shown. With a right edge of 640,
    // a dialog 200 wide asked for at 500 ends at 440.
    int32_t left = at.x;
    int32_t top = at.y;
    if (left < area.left) {
      left = area.left;
    } else if (left + dialog->Width() > area.right) {
      left = area.right - dialog->Width();
    }
    if (top < area.top) {
      top = area.top;
    } else if (top + dialog->Height() > area.bottom) {
      top = area.bottom - dialog->Height();
    }
    minwin::MoveWindow(dialog->Handle(), left, top, dialog->Width(), dialog->Height(), 0);
    dialog->ShowDialog(minwin::SW_SHOW);
    HumanAdvisorTopic(TopicOf(kind));
    galaxy_->RegisterDialog(dialog);
    window = dialog;
  } else if (const int32_t slot = galaxy_->IconSlotOfWindow(id); slot != 0) {
    galaxy_->RestoreDialogFromIcon(slot);
  } else if (!minwin::IsWindowVisible(window->Handle())) {
    window->Show(minwin::SW_SHOW);
  }
  // Changes only the stacking order; the two flags make the zero position and size be ignored.
  minwin::SetWindowPos(window->Handle(), minwin::HWND_TOP, 0, 0, 0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOMOVE);
  return window;
}

// ---- painting ----

void SectorWindow::PaintWindow() {
  // Builds the whole picture in the background bitmap and copies it to the screen in one go. The
  // order is the stacking: map, dimming, frame, system pictures with names, then indicators.
  minwin::PAINTSTRUCT paint{};
  const ui::HDC dc = minwin::BeginPaint(Handle(), &paint);
  const ui::HPALETTE previous = minwin::SelectPalette(dc, ui::Toolkit().game_palette, 0);
  ui::DibBitmap* background = CurrentBackground();
  const ui::DibBitmap* map = galaxy_ != nullptr ? galaxy_->Background() : nullptr;
  if (ui::IsLoaded(background)) {
    if (ui::IsLoaded(map)) {
      // Finds where this window lies on the galaxy map, so that the part copied is the one it
      // covers; this is why the window must be redrawn after each move.
      minwin::POINT corner{0, 0};
      minwin::MapWindowPoints(Handle(), galaxy_->Handle(), &corner, 1);
      ui::DibBitmap::CopyTo(map, background, 0, 0, corner.x, corner.y, ClientWidth(), ClientHeight());
    }
    if (dim_table_ != nullptr) {
      background->SetRemapTable(dim_table_.get());
      ui::DibBitmap::ApplyColourRemap(background, 0, 0, static_cast<int16_t>(ClientWidth()),
                                      static_cast<int16_t>(ClientHeight()));
      background->SetRemapTable(nullptr);
    }
    if (ui::IsLoaded(FrameBitmap())) ui::DibBitmap::CopyTransparent(FrameBitmap(), background, 0, 0);
    // The names are drawn by GDI, which needs the bitmap's section selected into a device context.
    const minwin::HGDIOBJ previous_bitmap = minwin::SelectObject(memory_dc_, background->DibSectionHandle());
    const ui::HPALETTE previous_memory = minwin::SelectPalette(memory_dc_, ui::Toolkit().game_palette, 0);
    const minwin::HGDIOBJ previous_font = minwin::SelectObject(memory_dc_, ui::QorApp::GetFont(kNameFont));
    minwin::SetBkMode(memory_dc_, minwin::TRANSPARENT);
    for (ui::QorListItem* entry : system_items_.AllItems()) {
      auto* item = static_cast<SectorSystemItem*>(entry);
      if (!item->composed || !ui::IsLoaded(item->SelectedBitmap())) continue;
      ui::DibBitmap::CopyTransparent(item->SelectedBitmap(), background, item->x, item->y);
      minwin::SetTextColor(memory_dc_, item->name_colour);
      // Centres a box of 100 pixels under the picture: for x 30 and a picture 40 wide it runs from
      // 0 to 100.
      const int32_t left = item->x + picture_width_ / 2 - kNameWidth / 2;
      ui::RECT name{left, item->y + item->name_offset, left + kNameWidth, item->y + item->name_offset + 30};
      minwin::DrawTextA(memory_dc_, item->name.c_str(), -1, &name, minwin::DT_CENTER);
    }
    // The old objects go back in reverse order, which frees the section from the context before
    // the bitmap is used further.
    minwin::SelectObject(memory_dc_, previous_font);
    minwin::SelectPalette(memory_dc_, previous_memory, 0);
    minwin::SelectObject(memory_dc_, previous_bitmap);
    // Has to follow the last GDI drawing and come before the indicators, which bring their own
    // finer pixels.
    ui::DibBitmap::PullHighResFromSection(background);
    for (ui::QorListItem* entry : indicator_items_.AllItems()) {
      auto* indicator = static_cast<SectorIndicatorItem*>(entry);
      if (!indicator->IsVisible()) continue;
      // The marker has no selected image, so it shows its normal one even while selected.
      const ui::DibBitmap* image =
          (indicator->state & kIndicatorSelected) != 0 && ui::IsLoaded(indicator->SelectedBitmap())
              ? indicator->SelectedBitmap()
              : indicator->NormalBitmap();
      if (ui::IsLoaded(image))
        ui::DibBitmap::CopyTransparent(image, background, indicator->rect.left, indicator->rect.top);
    }
    ui::DibBitmap::DrawToDc(background, dc, ui::kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, 0, 0);
  }
  Title().Draw(dc);
  minwin::SelectPalette(dc, previous, 0);
  minwin::EndPaint(Handle(), &paint);
  // The bars and buttons go over the lens just drawn.
  Children().ForEach([](ui::QorWindow& child) {
    if (child.Handle() == 0 || !minwin::IsWindowVisible(child.Handle())) return;
    minwin::InvalidateRect(child.Handle(), nullptr, 0);
    minwin::UpdateWindow(child.Handle());
  });
}

// ---- mouse, keys and commands ----

minwin::POINT SectorWindow::ToDragHost(int32_t x, int32_t y) const {
  // Without a drag image the point comes back unmapped.
  minwin::POINT point{x, y};
  if (drag_image_ != nullptr) minwin::MapWindowPoints(Handle(), drag_image_->Host(), &point, 1);
  return point;
}

// Ends only the dragging of indicators; moving the window itself is the base class's drag, asked
// for with Dragging().
void SectorWindow::EndIndicatorDrag() {
  dragging_ = 0;
  if (drag_image_ != nullptr) drag_image_->Hide();
}

// Keeps two kinds of drag apart: Dragging() means that the window is moved by its title, dragging_
// that selected indicators are on their way to a drop.
ui::LRESULT SectorWindow::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  // Read as signed, because with the mouse captured the pointer can be left of or above the
  // window.
  const int32_t x = minwin::LowSigned(lParam);
  const int32_t y = minwin::HighSigned(lParam);
  switch (message) {
    case minwin::WM_PAINT:
      PaintWindow();
      return 0;
    case minwin::WM_ERASEBKGND:
      // Claims the erasing as done; PaintWindow covers the area anyway and an erase before it
      // would flicker.
      return 1;
    case minwin::WM_LBUTTONDOWN:
    case minwin::WM_RBUTTONDOWN: {
      SectorIndicatorItem* at = FindIndicatorItemAt(indicator_items_, x, y);
      if (message == minwin::WM_LBUTTONDOWN) {
        // The title strip starts a window move only where no indicator lies under the pointer.
        const ui::RECT title{2, 2, ClientWidth() - 3, 16};
        if (Inside(title, x, y) && at == nullptr) {
          BeginDrag(x, y);
          return 0;
        }
        if (minwin::GetCapture() != Handle()) {
          ui::CaptureMouse(Handle());
          press_x_ = x;
          press_y_ = y;
        }
      }
      pressed_ = at;
      // A plain press on an unselected indicator makes it the only selection. On a selected one
      // the selection stays, so several can be dragged together; with Control the decision waits
      // for the release or the first move.
      if (at != nullptr && dragging_ == 0 && !ControlHeld() && (at->state & kIndicatorSelected) == 0) {
        DeselectIndicators(nullptr);
        SelectIndicator(at);
      }
      // A right press goes on to the base class after the selection has been settled, so whatever
      // it starts sees the indicator under the pointer.
      if (message == minwin::WM_RBUTTONDOWN && at != nullptr) return CustomDialogBox::WindowProc(message, wParam, lParam);
      return 0;
    }
    case minwin::WM_MOUSEMOVE:
      if (Dragging()) {
        if ((wParam & minwin::MK_LBUTTON) != 0) DragMove(x, y);
        return 0;
      }
      // Moves count only while the left button is down and this window holds the mouse.
      if ((wParam & minwin::MK_LBUTTON) == 0 || minwin::GetCapture() != Handle()) return 0;
      if (dragging_ == 0 && pressed_ != nullptr) {
        dragging_ = 1;
        // Paints the changed selection now, before the drag image is laid over the screen.
        minwin::UpdateWindow(Handle());
        // -1000 marks that no press is recorded, as set by the last release; the drag then starts
        // from the current point.
        if (press_x_ == -1000) {
          press_x_ = x;
          press_y_ = y;
        }
        // The press itself selected nothing while Control was held, so the indicator under it
        // joins the selection here.
        if (ControlHeld()) {
          SectorIndicatorItem* under = FindIndicatorItemAt(indicator_items_, press_x_, press_y_);
          if (under != nullptr && (under->state & kIndicatorSelected) == 0) SelectIndicator(under);
          if (under != nullptr) pressed_ = under;
        }
        // An indicator that could not be selected, such as a hidden one, ends the drag at once.
        if ((pressed_->state & kIndicatorSelected) != 0 && drag_image_ != nullptr && overlay_ != nullptr) {
          drag_image_->SetImage(overlay_.get());
          // The image is as large as the client area, so using the press point as its hotspot
          // keeps the icons exactly over their places at the start.
          drag_image_->SetHotspot(press_x_, press_y_);
          drag_image_->Show(ToDragHost(press_x_, press_y_));
        } else {
          EndIndicatorDrag();
        }
      } else if (dragging_ != 0 && drag_image_ != nullptr) {
        drag_image_->MoveTo(ToDragHost(x, y));
      }
      return 0;
    case minwin::WM_LBUTTONUP:
      if (Dragging()) {
        EndDrag();
        return 0;
      }
      if (dragging_ != 0) {
        // A move of 4 pixels on both axes is still a click; 5 on either one is a drop.
        if (std::abs(x - press_x_) > kDragSlack || std::abs(y - press_y_) > kDragSlack) {
          if (galaxy_ != nullptr) {
            // The high word carries the notice and the low word this window's id; the position is
            // the screen point of the last message. It is posted, so the galaxy window handles it
            // after the drag has been cleaned up here.
            const ui::WPARAM command = (ui::WPARAM{ui::kNotifyDrop} << 16) | (static_cast<uint32_t>(Id()) & 0xFFFF);
            minwin::PostMessageA(galaxy_->Handle(), minwin::WM_COMMAND, command,
                                 static_cast<ui::LPARAM>(minwin::GetMessagePos()));
          }
        }
      } else if (minwin::GetCapture() == Handle() && ControlHeld() && pressed_ != nullptr) {
        // A click with Control toggles the indicator without touching the others.
        if ((pressed_->state & kIndicatorSelected) != 0) {
          DeselectIndicators(pressed_);
          pressed_ = nullptr;
        } else {
          SelectIndicator(pressed_);
        }
      }
      if (minwin::GetCapture() == Handle()) minwin::ReleaseCapture();
      EndIndicatorDrag();
      press_x_ = -1000;
      press_y_ = -1000;
      return 0;
    case minwin::WM_LBUTTONDBLCLK: {
      SectorIndicatorItem* at = FindIndicatorItemAt(indicator_items_, x, y);
      if (at != nullptr && at->IsVisible()) {
        // The double clicked indicator becomes the only selection before its dialog opens at the
        // pointer.
        DeselectIndicators(nullptr);
        SelectIndicator(at);
        OpenIndicatorWindow(at, x, y);
      }
      return 0;
    }
    case minwin::WM_CAPTURECHANGED:
    case ui::kCancelModeMessage:
      // Losing the capture during a window move is the base class's affair; otherwise it ends the
      // indicator drag without a drop.
      if (Dragging() && message == minwin::WM_CAPTURECHANGED) return CustomDialogBox::WindowProc(message, wParam, lParam);
      EndIndicatorDrag();
      if (minwin::GetCapture() == Handle()) minwin::ReleaseCapture();
      return 0;
    // A press on a child control does not activate the sector window, as it does the other dialogs.
    case ui::kButtonDownMessage:
      return 0;
    case minwin::WM_KEYDOWN:
      OnKeyDown(wParam, lParam);
      return 0;
    default:
      return CustomDialogBox::WindowProc(message, wParam, lParam);
  }
}

void SectorWindow::OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) {
  // Keys belong to the screen; Escape leaves a sector window open.
  if (galaxy_ != nullptr) galaxy_->WindowProc(minwin::WM_KEYDOWN, wParam, lParam);
}

// Puts this window in the other dialog column. A sector window already open gives up its place and
// is closed; without one the window switches between the two columns.
void SectorWindow::MoveToOtherColumn() {
  if (galaxy_ == nullptr) return;
  int32_t x = X();
  int32_t y = Y();
  ui::QorWindow* other = nullptr;
  galaxy_->Children().ForEach([&](ui::QorWindow& child) {
    if (other == nullptr && &child != this && (child.Id() & 0x3F) == kSectorKind &&
        dynamic_cast<SectorWindow*>(&child) != nullptr) {
      other = &child;
    }
  });
  if (other != nullptr) {
    const minwin::POINT place = ui::PositionInParent(*other);
    x = place.x;
    y = place.y;
    // Posted, not sent, so the other window is closed only after this function has finished with
    // it.
    minwin::PostMessageA(galaxy_->Handle(), ui::kCloseChildMessage, static_cast<ui::WPARAM>(other->Id()),
                         reinterpret_cast<ui::LPARAM>(other));
  } else {
    const minwin::POINT place = ui::PositionInParent(*this);
    const int32_t first = galaxy_->DialogColumnX(0);
    // From the first column it goes to the second; from any other position, even one it was
    // dragged to, it goes to the first.
    x = place.x == first ? galaxy_->DialogColumnX(1) : first;
    y = place.y;
  }
  // Hidden during the move because its content shows the map under its old place; the invalidation
  // at the end has it drawn for the new one.
  minwin::ShowWindow(Handle(), minwin::SW_HIDE);
  minwin::MoveWindow(Handle(), x, y, Width(), Height(), 0);
  minwin::ShowWindow(Handle(), minwin::SW_SHOW);
  minwin::InvalidateRect(Handle(), nullptr, 0);
}

void SectorWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) {
  switch (static_cast<int32_t>(wParam & 0xFFFF)) {
    case kSectorCloseCommand:
      Close();
      return;
    case kSectorColumnCommand:
      MoveToOtherColumn();
      return;
    default:
      CustomDialogBox::OnCommand(wParam, lParam);
  }
}

// ---- saved state ----

void SectorWindow::SaveState(io::ostream& out) {
  // Stores the sector's key, or the null key when there is none.
  SaveObjectState(out, sector_ != nullptr ? sector_->GetKey() : ObjectKey::Null());
}

bool SectorWindow::LoadState(io::istream& in) {
  ObjectKey key;
  if (!LoadObjectState(in, kSectorKind, type_range::kSectors, &key)) return false;
  // May leave sector_ null and still answer true, since the bytes were read correctly;
  // CreateControls then closes the window.
  sector_ = dynamic_cast<Sector*>(FindObjectView(key, PlayerSide()));
  return true;
}

}  // namespace qor::map
