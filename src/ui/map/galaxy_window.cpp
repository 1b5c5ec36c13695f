/*
 * Runs the galaxy screen: it lays out background, labels, buttons and two animated figures for one
 * of two sides, and turns window messages into calls. The layout is written for 640 pixels, and
 * CentringOffset shifts the middle part in wider windows. OnCreate composes the background before
 * the off-screen buffer, which is made like it, and leaves the controls disabled until
 * RefreshStatusPanel. OnPaint draws into that buffer and copies the invalid part to the window.
 * OnSize moves what is placed by the change in offset, then rebuilds background and buffer in the
 * same order.
 */
#include "ui/map/galaxy_window.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/app_globals.h"
#include "app/gid_menu_window.h"
#include "app/native_settings.h"
#include "app/qorvessan_application.h"
#include "app/shell_extensions.h"
#include "app/side_controller_menu.h"
#include "media/music_tracks.h"
#include "media/sound_manager.h"
#include "media/sound_source.h"
#include "minwin/bitmap_blit.h"
#include "minwin/config_store.h"
#include "minwin/cursor_image.h"
#include "minwin/message_delivery.h"
#include "minwin/module_cache.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/palette.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "sim/order_base.h"
#include "sim/session_facade.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/map/galaxy_background.h"
#include "ui/map/object_window_maker.h"
#include "ui/player/advisor_panel.h"
#include "ui/player/sprite_stage.h"
#include "ui/toolkit/panel_drag_button.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_window.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/text_template_engine.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::map {

namespace {

constexpr int32_t kFramePeriodMs = 67;
// Indexed by side_ - 1. PALETTERGB has GDI match the colour against the palette selected into the
// device context, which is why OnPaint selects the game palette before the labels are drawn.
constexpr uint32_t kSideColour[2] = {minwin::PALETTERGB(255, 0, 0), minwin::PALETTERGB(0, 255, 0)};
// Follows directly on the counters' tooltip ids 332 to 334, so the counters cannot grow in number
// without moving this one.
constexpr uint32_t kDayTooltipId = 335;
constexpr uint32_t kStandardWaitCursor = 32514;
constexpr uint32_t kStandardArrowCursor = 32512;
constexpr uint32_t kTargetCursor = 1002;
// The help button.
constexpr int32_t kHelpCommand = 340;
// Accelerator table 11 of the common texts library, as a resource id.
const char* const kAcceleratorTable = reinterpret_cast<const char*>(uintptr_t{11});

// These carry the values of the DrawText format flags. Vertical centring works only together with
// the single-line flag, so the two are passed as a pair.
constexpr uint32_t kCenter = 0x1;
constexpr uint32_t kRight = 0x2;
constexpr uint32_t kVCenter = 0x4;
constexpr uint32_t kSingleLine = 0x20;
// The LAN status line across the top strip, from the centring offset.
constexpr int32_t kLanStatusX = 70;
constexpr int32_t kLanStatusWidth = 500;
constexpr int32_t kLanStatusHeight = 10;

// The library slot fills the high word and the string id the low one. The id must fit in 16 bits,
// or it would change the slot.
TextRef StrategyTextRef(uint32_t id) { return (static_cast<uint32_t>(ui::kStrategyTextSlot) << 16) | id; }

// The counters' rectangles and the day's, by side (x before the centring offset).
constexpr int32_t kCounterX[2][3] = {{265, 360, 457}, {175, 273, 371}};
constexpr int32_t kCounterY[2] = {16, 19};
// The tip areas reach further left than the numbers: side 1's first label covers x 265 to 328, its
// tip area 240 to 330.
constexpr ui::RECT kCounterTip[2][3] = {{{240, 16, 330, 33}, {335, 16, 425, 33}, {430, 16, 520, 33}},
                                        {{149, 18, 241, 37}, {248, 18, 340, 37}, {345, 18, 437, 37}}};
constexpr ui::RECT kDayTip[2] = {{103, 21, 185, 33}, {499, 19, 580, 31}};
constexpr int32_t kDayX[2] = {104, 500};
constexpr const char* kEnhancedCounterTips[3] = {
    "Raw materials: mined, then refined.", "Refined materials: spent on ships, buildings and troops.",
    "Maintenance available/total; a negative value forces scrapping."};

// The x is counted before the centring offset, except for button 307, whose x is the window's own.
// CreateButtons and OnSize both make that exception and have to agree.
struct ViewButtonSpec {
  int32_t id;
  int32_t x, y, w, h;
  uint16_t normal, pressed;
};
constexpr ViewButtonSpec kViewButtons[2][7] = {
    {{301, 106, 408, 27, 16, 10002, 10001},
     {302, 157, 407, 27, 15, 10004, 10003},
     {303, 258, 405, 27, 16, 10006, 10005},
     {304, 209, 405, 27, 16, 10008, 10007},
     {305, 394, 405, 27, 16, 10010, 10009},
     {306, 446, 406, 27, 16, 10012, 10011},
     {307, 3, 355, 27, 41, 10014, 10013}},
    {{301, 143, 434, 37, 24, 10016, 10015},
     {302, 199, 434, 37, 24, 10018, 10017},
     {303, 412, 433, 34, 22, 10020, 10019},
     {304, 253, 433, 34, 22, 10022, 10021},
     {305, 465, 434, 35, 24, 10024, 10023},
     {306, 519, 434, 37, 25, 10026, 10025},
     {307, 79, 192, 35, 57, 10028, 10027}}};
// Runs parallel to the rows of kViewButtons: the sixth entry belongs to button 306, and the last,
// 5376, to button 307 although it is the lowest id.
constexpr uint32_t kViewTooltips[7] = {5377, 5378, 5379, 5380, 5381, 5382, 5376};

// Fields with two entries are indexed by side_ - 1. The tooltip is a string id that
// StrategyTextRef joins with the text library's slot.
struct MessageButtonSpec {
  int32_t id;
  int32_t y[2];
  uint16_t normal[2], dim[2];
  uint32_t tooltip;
};
// message_buttons_ takes over this row order, so its index 0 is button 317. It is not the order of
// the ids, which kMessageCategories follows instead.
constexpr MessageButtonSpec kMessageButtons[9] = {
    {317, {284, 285}, {10067, 10047}, {10057, 10037}, 0x8032},
    {318, {309, 310}, {10068, 10048}, {10058, 10038}, 0x8015},
    {316, {259, 260}, {10066, 10046}, {10056, 10036}, 0x8018},
    {315, {234, 235}, {10065, 10045}, {10055, 10035}, 0x8016},
    {311, {134, 135}, {10061, 10041}, {10051, 10031}, 0x8017},
    {310, {109, 110}, {10060, 10040}, {10050, 10030}, 0x8011},
    {314, {209, 210}, {10064, 10044}, {10054, 10034}, 0x8013},
    {312, {159, 160}, {10062, 10042}, {10052, 10032}, 0x8014},
    {313, {184, 185}, {10063, 10043}, {10053, 10033}, 0x8012}};

// Top and bottom of each icon slot, by side and slot. The gaps are uneven, so the rows are listed
// and not computed. icon_slots_ may have at most these 12 entries.
constexpr int32_t kSlotY[2][12][2] = {
    {{61, 79}, {83, 101}, {105, 123}, {127, 145}, {149, 167}, {171, 189}, {193, 211}, {214, 232}, {236, 254},
     {258, 276}, {279, 297}, {301, 319}},
    {{48, 66}, {72, 90}, {98, 116}, {122, 140}, {147, 165}, {172, 190}, {196, 214}, {221, 239}, {245, 263},
     {270, 288}, {295, 313}, {319, 337}}};

// Half of what the window has beyond 640 pixels, rounded down: 800 gives 80, 1024 gives 192, 641
// gives 0. At 640 and below nothing is shifted.
int32_t OffsetFor(int32_t width) { return width > 640 ? static_cast<int32_t>(static_cast<uint32_t>(width - 640) >> 1) : 0; }

// Size and stacking order stay as they are. A null window, or one without a handle yet, is passed
// over, so callers may hand in children that were never created.
void MoveChild(ui::QorWindow* window, int32_t x, int32_t y) {
  if (window == nullptr || window->Handle() == 0) return;
  minwin::SetWindowPos(window->Handle(), 0, x, y, 0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOZORDER);
}

// Puts a button below its sibling windows, so dialogs on the map cover it. The window must exist
// and have its handle, which is why FinishButtons calls this after Create.
void ToBottom(ui::QorWindow* window) {
  minwin::SetWindowPos(window->Handle(), minwin::HWND_BOTTOM, 0, 0, 0, 0,
                       minwin::SWP_NOSIZE | minwin::SWP_NOMOVE);
}

}  // namespace

// Null while there is no toolkit state or no galaxy screen. The cast is unchecked and relies on
// the field holding what this class's constructor stored there.
GalaxyWindow* GetGalaxyWindow() {
  ui::ToolkitState* state = ui::CurrentToolkitState();
  return state != nullptr ? static_cast<GalaxyWindow*>(state->galaxy_window) : nullptr;
}

// Only a side of exactly 2 stays 2, and any other value becomes 1. The tables indexed by side_ - 1
// depend on this, since they have two rows and no check of their own.
GalaxyWindow::GalaxyWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                           ui::QorWindow* application, int32_t side, int32_t returning_from_battle)
    : GameWindowObject(module, x, y, width, height, application, nullptr, 0),
      side_(side == 2 ? 2 : 1),
      laid_out_width_(width),
      returning_from_battle_(returning_from_battle) {
  ComputeMapRect();
  // The offset for the first width goes in here once. OnSize later adds only the difference
  // between the new and the old offset.
  legend_x_ += CentringOffset();
  ComputeIconSlots();
  own_maker_ = std::make_unique<ObjectWindowMaker>();
  dialog_maker_ = own_maker_.get();
  // A newer screen overwrites this entry. The destructor compares it with its own address to learn
  // whether the shared sound and libraries are still its to close.
  ui::Toolkit().galaxy_window = this;
  const std::optional<std::string> folder = ui::ReadDllLocation();
  const char* directory = folder.has_value() ? folder->c_str() : nullptr;
  ui::OpenResourceModule(directory, ui::StartupText(ui::StartupAssetId::kOrbviewDllName), ui::kStrategyScreenSlot);
  const ui::HMODULE common = ui::OpenResourceModule(directory, ui::StartupText(ui::StartupAssetId::kBasewordDllName), 1);
  // If the library did not open or holds no such table, the application keeps the accelerators it
  // had.
  const minwin::HACCEL keys = common != nullptr ? minwin::LoadAcceleratorsA(common, kAcceleratorTable) : nullptr;
  if (keys != nullptr && ui::QorApp::Current() != nullptr) ui::QorApp::Current()->SetAcceleratorTable(keys);
}

GalaxyWindow::~GalaxyWindow() {
  SessionSetDisplayReady(0);
  if (view_menu_ != nullptr) view_menu_->DestroyHandle();
  view_menu_.reset();
  QorWindow::CloseChild(kLegendPanelId);
  if (offscreen_dc_ != 0) minwin::DeleteDC(offscreen_dc_);
  offscreen_bitmap_.reset();
  // A movie notice the screen still shows is answered: its player waits for the answer.
  if (pending_alert_ != nullptr) SessionAcknowledge(pending_alert_);
  pending_alert_ = nullptr;
  ClearSystemItems();
  sector_items_.clear();
  ui::ToolkitState* state = ui::CurrentToolkitState();
  // Worked out before the field is cleared, because the release of the libraries at the end needs
  // the answer too.
  const bool current = state != nullptr && state->galaxy_window == this;
  if (current) {
    state->galaxy_window = nullptr;
    media::CloseSoundOutput(0);
  }
  pending_order_.reset();
  advisor_stage_.reset();
  second_stage_.reset();
  // A screen already replaced by a newer one leaves the libraries to it.
  if (current) {
    app::UnloadSideResourceLibrary();
    ui::QorApp::UnloadResourceModuleIfRunning(ui::kStrategyScreenSlot);
  }
}

int32_t GalaxyWindow::CentringOffset() const { return OffsetFor(ClientWidth()); }

// Any nonzero argument picks the right-hand column. For side 2 in a 1024-wide window that is 365 +
// 192 = 557.
int32_t GalaxyWindow::DialogColumnX(int32_t right) const {
  static constexpr int32_t kColumns[2][2] = {{60, 300}, {120, 365}};
  return kColumns[side_ - 1][right != 0 ? 1 : 0] + CentringOffset();
}

// The margins keep the map free of the columns at the edges. For side 1 it ends at width - 100,
// just before the icon slots at width - 96; for side 2 it begins at 120, to the right of the slots
// that end at 75. Top and bottom do not depend on the window height.
void GalaxyWindow::ComputeMapRect() {
  const int32_t width = ClientWidth();
  map_rect_ = side_ == 1 ? ui::RECT{55, 40, width - 100, 390} : ui::RECT{120, 40, width - 40, 395};
}

// Only the rectangles are set, so a dialog minimised into a slot keeps its picture and window id
// through a resize. Side 1 has its slots near the right edge, side 2 near the left.
void GalaxyWindow::ComputeIconSlots() {
  const int32_t width = ClientWidth();
  const int32_t left = side_ == 1 ? width - 96 : 21;
  const int32_t right = side_ == 1 ? width - 34 : 75;
  for (size_t i = 0; i < icon_slots_.size(); ++i) {
    icon_slots_[i].rect = ui::RECT{left, kSlotY[side_ - 1][i][0], right, kSlotY[side_ - 1][i][1]};
  }
}

// Touches the view buttons and the legend button, but not the message buttons. The arrow also goes
// into current_cursor_, which ends the wait cursor that DisableControls stored there.
void GalaxyWindow::EnableControls() {
  for (ui::QorStrobeButton* button : view_buttons_) {
    if (button != nullptr) button->Enable();
  }
  if (legend_button_ != nullptr) legend_button_->Enable();
  current_cursor_ = arrow_cursor_;
  minwin::SetCursor(current_cursor_);
}

void GalaxyWindow::DisableControls() {
  for (ui::QorStrobeButton* button : view_buttons_) {
    if (button != nullptr) button->Disable();
  }
  if (legend_button_ != nullptr) legend_button_->Disable();
  current_cursor_ = minwin::LoadCursorA(nullptr, reinterpret_cast<const char*>(uintptr_t{kStandardWaitCursor}));
  minwin::SetCursor(current_cursor_);
}

// Messages dealt with completely return 0. Showing, ordinary commands, the returned focus and
// unlisted messages also go on to the base class, which has its own work to do on them.
ui::LRESULT GalaxyWindow::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  switch (message) {
    case minwin::WM_CREATE:
      OnCreate();
      return 0;
    case minwin::WM_SIZE:
      OnSize(static_cast<int32_t>(lParam & 0xFFFF), static_cast<int32_t>((lParam >> 16) & 0xFFFF));
      return 0;
    case minwin::WM_PAINT:
      OnPaint();
      return 0;
    case minwin::WM_SHOWWINDOW:
      OnShowWindow(wParam != 0);
      return GameWindowObject::WindowProc(message, wParam, lParam);
    case minwin::WM_MOUSEMOVE:
      // The coordinates are signed: with the mouse captured, a point left of the window arrives as
      // 0xFFFB and has to become -5. The sizes in WM_SIZE need no such cast.
      OnMouseMove(wParam, static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF));
      return 0;
    // Clicks, double clicks and drops between dialogs (galaxy_targeting.cpp).
    case minwin::WM_LBUTTONUP:
      OnLeftButtonUp(wParam, lParam);
      return 0;
    case minwin::WM_LBUTTONDBLCLK:
      OnDoubleClick(wParam, lParam);
      return 0;
    case minwin::WM_COMMAND:
      if (((wParam >> 16) & 0xFFFF) == ui::kNotifyDrop) {
        // For a drop the low word names the source dialog and lParam holds a screen point. It
        // returns before OnCommand, which would take the low word for a command.
        DropOnDialog(Children().Find(static_cast<int32_t>(wParam & 0xFFFF)), lParam);
        return 0;
      }
      OnCommand(wParam);
      return GameWindowObject::WindowProc(message, wParam, lParam);
    case ui::kClosePopupMessage:
      return ui::ClosePopupMenu();
    case ui::kCloseChildMessage:
      // The legend panel only hides behind its button.
      if (static_cast<int32_t>(wParam) == kLegendPanelId) {
        CloseLegendPanel();
      } else if ((wParam & 0x3f) != 3) {
        // Ids whose low six bits are 3, such as 0x43, get no OnChildClosed call.
        OnChildClosed(static_cast<int32_t>(wParam));
      }
      return 0;
    // The status panel and the commands (galaxy_keys.cpp).
    case minwin::WM_KEYDOWN:
      OnKeyDown(wParam, lParam);
      return 0;
    case minwin::WM_RBUTTONUP:
      OnRightButtonUp(wParam, lParam);
      return 0;
    case app::kAcceleratorCommandMessage:
      OnMenuBarCommand(static_cast<int32_t>(wParam & 0xFFFF));
      return 0;
    case kDialogActivatedMessage:
      ActivateDialog(ui::QorWindow::FromHandle(static_cast<ui::HWND>(wParam)));
      return 0;
    case player::kOpenDialogMessage:
    case player::kAlertMessage:
      OnNoticeMessage(message, wParam, lParam);
      return 0;
    case app::kFocusReturnedMessage:
      // A movie or a child of the application ended; an alert whose movie it was is answered.
      AcknowledgeAlertNotice();
      return GameWindowObject::WindowProc(message, wParam, lParam);
    default:
      return GameWindowObject::WindowProc(message, wParam, lParam);
  }
}

// Answers a waiting notice once and brings sound back after it. It does nothing when no notice
// waits, so it can run on every return of the focus.
void GalaxyWindow::AcknowledgeAlertNotice() {
  UiNotice* alert = pending_alert_;
  if (alert == nullptr) return;
  // Cleared before the session is told, so that neither a nested call nor the destructor answers
  // the same notice again.
  pending_alert_ = nullptr;
  SessionAcknowledge(alert);
  app::AppSetMusicVolume(app::AppGetMusicVolume());
  media::OpenSoundOutput(Parent() != nullptr ? Parent()->Handle() : 0, 1, 0);
  media::LoadSoundSettings();
  // PlayPendingMusic returns at once while this is zero, so the flag has to be raised again. The
  // output and its settings come first, because the track plays through them.
  music_pending_ = 1;
  PlayPendingMusic();
}

// The display-mode menu's own commands: its button opens it, an entry chooses a view.
void GalaxyWindow::OnCommand(ui::WPARAM wParam) {
  // The low word is the command or the child's id, the high word a notification code or, from the
  // display-mode menu, the chosen view. Ticks 0 and 1 block the openers and button 307, while the
  // menu, the legend and the help already work.
  const auto command = static_cast<int32_t>(wParam & 0xFFFF);
  const bool early = CurrentGameTick() < 2;
  if ((command >= 301 && command <= 305) || (command >= 310 && command <= 318)) {
    if (!early) OpenFromCommand(command);
  } else if (command == 306) {
    OpenViewMenu();
  } else if (command == kLegendButtonId) {
    OpenLegendPanel();
  } else if (command == app::kGidMenuId) {
    if (view_menu_ != nullptr && ViewButton(5) != nullptr) {
      // The rectangles are passed in the opposite order to OpenViewMenu. This runs before
      // SelectView, while the menu is still where it was opened.
      ZoomRectangles(Handle(), RectInParent(*ViewButton(5)), RectInParent(*view_menu_));
    }
    SelectView(static_cast<int32_t>((wParam >> 16) & 0xFFFF), nullptr, 0);
  } else if (const uint32_t code = static_cast<uint32_t>(wParam >> 16) & 0xFFFF; code == kNotifyMinimise) {
    if (ui::QorWindow* dialog = Children().Find(command); dialog != nullptr) {
      MinimiseDialog(dialog);
      // If the minimised dialog was the active one, the message goes out with a zero handle in
      // place of a dialog's.
      if (command == active_dialog_) minwin::SendMessageA(Handle(), kDialogActivatedMessage, 0, 0);
    }
  } else if (command == kHelpCommand) {
    app::AppOpenHelp();
  } else if (command == 307) {
    // The options wait until the battles of the step are over (BattlesFinished).
    if (!early) options_requested_ = 1;
  } else if (command == static_cast<int32_t>(player::kResumeCommand)) {
    if (suppress_options_ != 0) return;
    // A waiting order is ended before the game moves on to the saved games.
    EndOrderTargeting();
    app::AppQuitQorvessan(kPhaseSavedGames);
  }
}

// Buttons 301-305 open the finders and the encyclopedia, 310-318 the message index at a category.
void GalaxyWindow::OpenFromCommand(int32_t command) {
  // Indexed by the command minus 310. The last two entries are not in rising order: 317 leads to
  // category 130 and 318 to 129.
  static constexpr int32_t kMessageCategories[9] = {122, 123, 124, 125, 126, 127, 128, 130, 129};
  switch (command) {
    case 301: OpenSystemFinder(); return;
    case 302: OpenFleetFinder(); return;
    case 303: OpenPersonnelFinder(); return;
    case 304: OpenTroopFinder(); return;
    case 305: OpenEncyclopedia(ObjectKey::Null(), TypeKey()); return;
    default:
      // There is no upper check here, so the command must not exceed 318; OnCommand lets through
      // only 310 to 318 of these.
      if (command >= 310) OpenMessageIndex(1, kMessageCategories[command - 310]);
      return;
  }
}

void GalaxyWindow::OpenViewMenu() {
  for (ui::HWND child = minwin::GetWindow(Handle(), minwin::GW_CHILD); child != 0;
       child = minwin::GetWindow(child, minwin::GW_HWNDNEXT)) {
    if (view_menu_ != nullptr && child == view_menu_->Handle()) continue;
    // Only children visible now are noted, so HideViewMenu does not bring up one that was hidden
    // before. They are collected first and hidden in a second loop, after the walk through the
    // siblings is over.
    if (minwin::IsWindowVisible(child)) hidden_for_menu_.push_back(child);
  }
  for (ui::HWND child : hidden_for_menu_) minwin::ShowWindow(child, minwin::SW_HIDE);
  if (view_menu_ == nullptr) {
    // The menu is made once and kept for later openings, and it receives the background that is
    // current at that moment.
    view_menu_ = std::make_unique<app::GidMenuWindow>(Module(), side_ == 1 ? 370 : 420, 233, 160, 160, side_, this,
                                                      app::kGidMenuId, Background());
    if (!view_menu_->Create(false)) {
      view_menu_.reset();
      return;
    }
  }
  if (ViewButton(5) != nullptr) ZoomRectangles(Handle(), RectInParent(*view_menu_), RectInParent(*ViewButton(5)));
  view_menu_->ShowDialog(minwin::SW_SHOW);
}

// Undoes the hiding done by OpenViewMenu. It can also be called when no menu was ever made, since
// the list is then simply empty.
void GalaxyWindow::HideViewMenu() {
  if (view_menu_ != nullptr) view_menu_->Hide();
  for (ui::HWND child : hidden_for_menu_) {
    // A child may have been destroyed while the menu was open, so its handle is tested before use.
    if (minwin::IsWindow(child)) minwin::ShowWindow(child, minwin::SW_SHOW);
  }
  hidden_for_menu_.clear();
}

void GalaxyWindow::OnShowWindow(bool shown) {
  for (SpriteStage* stage : {advisor_stage_.get(), second_stage_.get()}) {
    if (stage == nullptr) continue;
    if (shown) {
      stage->Resume();
    } else {
      stage->Pause();
    }
  }
  // CreateSpriteStages sets mode 8 in the first ticks of a game, and OnLeftButtonUp ignores clicks
  // in that mode. The first showing turns it into the normal mode 1.
  if (shown && (mouse_mode_ & 8) != 0) mouse_mode_ = 1;
}

// A paused figure is passed over, so the stages that OnShowWindow paused stand still while the
// screen is hidden.
void GalaxyWindow::OnIdle() {
  for (SpriteStage* stage : {advisor_stage_.get(), second_stage_.get()}) {
    if (stage != nullptr && !stage->Paused()) stage->AdvanceFrame();
  }
}

// The order matters. The background comes first, because the off-screen buffer, the buttons and
// the figures are all made from it. The buttons are constructed before FinishButtons gives the
// view and legend buttons their windows.
void GalaxyWindow::OnCreate() {
  ui::SetTextTemplateModule(3001, 3000, ui::QorApp::ResourceModuleIfRunning(ui::kStrategyTextSlot));
  app::AppSetMusicVolume(app::AppGetMusicVolume());
  const ui::QorApp* application = ui::QorApp::Current();
  media::OpenSoundOutput(application != nullptr ? application->Handle() : 0, 1, 0);
  BuildBackground(0);
  SetId(kGalaxyWindowId[side_ - 1]);
  RemakeOffscreen();
  CreateLabels();
  CreateButtons();
  DisableControls();
  FinishButtons();
  // The view buttons and the legend button get their handles only now: they stay disabled until the
  // first panel refresh.
  DisableControls();
  LoadIconBitmaps();
  CreateSpriteStages();
  ui::HCURSOR game_cursor = ui::Toolkit().app_cursor;
  arrow_cursor_ = game_cursor != nullptr
                      ? game_cursor
                      : minwin::LoadCursorA(nullptr, reinterpret_cast<const char*>(uintptr_t{kStandardArrowCursor}));
  // 1002 is no standard cursor: without a library the screen has no targeting cursor of its own.
  target_cursor_ = Module() != nullptr
                       ? minwin::LoadCursorA(Module(), reinterpret_cast<const char*>(uintptr_t{kTargetCursor}))
                       : nullptr;
  BuildSectorItems();
  media::LoadSoundSettings();
  // After a battle the music is left pending, so a later PlayPendingMusic call can still start it.
  if (returning_from_battle_ == 0) PlayPendingMusic();
  // From here on OnSize lays the window out; before this it only records the width. The step
  // driver is allowed to start last, when the whole screen stands.
  created_ = 1;
  DriverAllowStart();
}

// The flag is cleared as the track is chosen, so one request plays one track however often this is
// called.
void GalaxyWindow::PlayPendingMusic() {
  if (music_pending_ == 0) return;
  music_pending_ = 0;
  const int32_t track = HumanChooseMusicTrack();
  media::PlayMusicTrack(static_cast<uint32_t>(track));
}

// The old buffer goes first, so without a loaded background the context stays 0 and the bitmap
// null. OnPaint tests for both and then draws no buffer. Call this after any change of the client
// size or the background.
void GalaxyWindow::RemakeOffscreen() {
  if (offscreen_dc_ != 0) minwin::DeleteDC(offscreen_dc_);
  offscreen_dc_ = 0;
  offscreen_bitmap_.reset();
  if (Background() == nullptr || !Background()->IsLoaded()) return;
  const ui::HDC dc = minwin::GetDC(Handle());
  // A screen made after the client area was cleared (a new game, after its movie) finds no game palette:
  // it realizes its background's, or every picture would be matched to whatever the screen held before.
  const ui::HPALETTE palette = ui::Toolkit().game_palette;
  ui::RealizeGamePalette(dc, palette != 0 ? palette : Background()->CreateGdiPalette());
  offscreen_dc_ = minwin::CreateCompatibleDC(dc);
  offscreen_bitmap_ = ui::DibBitmap::ConstructDibSectionLike(ClientWidth(), ClientHeight(), Background(), dc);
  minwin::ReleaseDC(Handle(), dc);
}

void GalaxyWindow::CreateLabels() {
  const int32_t s = side_ - 1;
  const int32_t offset = CentringOffset();
  day_label_ = ui::TextLabel(nullptr, offset + kDayX[s], 18, 60, 0, kCenter, ui::kLabelFixedWidth);
  day_label_.SetFont(10);
  day_label_.SetColour(kSideColour[s], 0);
  app::LanSession* lan = app::AppLanSession();
  if ((app::AppGetStartFlags() & app::kStartLanSwitch) != 0 || (lan != nullptr && lan->IsActive())) {
    // Made only for a LAN game. Otherwise the label keeps an empty rectangle, which OnSize tests
    // before moving it and SetLanStatusText before repainting it.
    lan_status_label_ = ui::TextLabel(nullptr, offset + kLanStatusX, 0, kLanStatusWidth, kLanStatusHeight,
                                      kCenter | kVCenter | kSingleLine, ui::kLabelFixedWidth | ui::kLabelFixedHeight);
    lan_status_label_.SetFont(4);
    lan_status_label_.SetColour(kSideColour[s], 0);
  }
  for (size_t i = 0; i < counter_labels_.size(); ++i) {
    // For side 2 in an 800-wide window the third counter starts at 80 + 371 = 451. The numbers are
    // right-aligned in 63 pixels, so their last digits stay in place as the values change.
    counter_labels_[i] = ui::TextLabel(nullptr, offset + kCounterX[s][i], kCounterY[s], 63, 17,
                                       kRight | kVCenter | kSingleLine, ui::kLabelFixedWidth | ui::kLabelFixedHeight);
    counter_labels_[i].SetFont(8);
    counter_labels_[i].SetColour(kSideColour[s], 0);
  }
  for (size_t i = 0; i < counter_tooltips_.size(); ++i) {
    // The texts are kept in members because AddLabelTooltips needs them again after each resize.
    // The library strings are 5392 to 5394, one for each counter.
    counter_tooltips_[i] = app::EnhancementsEnabled() ? std::string(kEnhancedCounterTips[i])
                                                      : LoadTextRef(StrategyTextRef(5392 + static_cast<uint32_t>(i)));
  }
  day_tooltip_ = LoadTextRef(StrategyTextRef(5395));
  AddLabelTooltips();
}

void GalaxyWindow::AddLabelTooltips() {
  const int32_t s = side_ - 1;
  const int32_t offset = CentringOffset();
  const ui::RECT& day = kDayTip[s];
  AddTooltipRect(ui::RECT{day.left + offset, day.top, day.right + offset, day.bottom}, kDayTooltipId,
                 day_tooltip_.c_str());
  for (size_t i = 0; i < counter_tooltips_.size(); ++i) {
    const ui::RECT& tip = kCounterTip[s][i];
    // The ids 332 to 334 are the ones RemoveLabelTooltips takes away again, so both places must
    // change together.
    AddTooltipRect(ui::RECT{tip.left + offset, tip.top, tip.right + offset, tip.bottom}, 332 + i,
                   counter_tooltips_[i].c_str());
  }
}

// OnSize calls this before it adds the tooltips at their shifted places; otherwise the areas of
// the old width would be left behind.
void GalaxyWindow::RemoveLabelTooltips() {
  RemoveTooltipRect(kDayTooltipId);
  for (uint64_t id = 332; id <= 334; ++id) RemoveTooltipRect(id);
}

// The view and legend buttons are only constructed and inserted here and get their windows in
// FinishButtons. The message buttons are created and shown at once.
void GalaxyWindow::CreateButtons() {
  const ui::HMODULE module = ui::StrategyScreenLibrary();
  const int32_t s = side_ - 1;
  const int32_t offset = CentringOffset();
  for (size_t i = 0; i < view_buttons_.size(); ++i) {
    const ViewButtonSpec& spec = kViewButtons[s][i];
    // Button 307 belongs to the left edge and stays there at any width, so it gets no offset.
    const int32_t x = spec.id == 307 ? spec.x : spec.x + offset;
    view_buttons_[i] = new ui::QorStrobeButton(module, x, spec.y, spec.w, spec.h, this, spec.id, spec.normal,
                                               spec.pressed, Background(), 0, false);
    // A refused button is not owned by the children and must be deleted here. The null left in its
    // place is what the later loops over the buttons test for.
    if (!Children().Insert(view_buttons_[i])) {
      delete view_buttons_[i];
      view_buttons_[i] = nullptr;
    }
  }
  // The map rectangle is handed over as the area for dragging, and OnSize renews it with SetBounds
  // when the map changes.
  legend_button_ = new ui::PanelDragButton(module, offset + (side_ == 1 ? 55 : 113), 50, 30, 30, this,
                                           kLegendButtonId, 10168, 10168, Background(), map_rect_.left,
                                           map_rect_.top, map_rect_.right, map_rect_.bottom, 3);
  if (!Children().Insert(legend_button_)) {
    delete legend_button_;
    legend_button_ = nullptr;
  }
  // The message buttons keep to the edge and not to the centred part: x is 3 for side 1, and 29
  // pixels before the right edge for side 2. OnSize repeats the same rule.
  const int32_t x = side_ == 1 ? 3 : ClientWidth() - 29;
  for (size_t i = 0; i < message_buttons_.size(); ++i) {
    const MessageButtonSpec& spec = kMessageButtons[i];
    // One frame, the normal picture, which a lit button shows: without it a lit button drew nothing.
    auto* button = new ui::QorFrameButton(module, x, spec.y[s], 27, 22, this, spec.id, spec.normal[s], spec.normal[s],
                                          1, Background(), 0, true);
    if (!Children().Insert(button)) {
      delete button;
      continue;
    }
    message_buttons_[i] = button;
    // The button starts greyed, with the dim picture as its disabled face, so it looks unlit until
    // something clears the flag.
    button->SetStyleFlags(ui::kButtonGreyed);
    button->SetStateImage(ui::kFaceDisabled, spec.dim[s]);
    button->Create(false);
    button->Show(minwin::SW_SHOW);
    AddTooltipFromTextRef(button, StrategyTextRef(spec.tooltip));
    button->ClearStyleFlags(ui::kButtonShaped);
  }
}

void GalaxyWindow::FinishButtons() {
  ui::Toolkit().dialog_text_module = ui::QorApp::ResourceModuleIfRunning(ui::kStrategyTextSlot);
  for (size_t i = 0; i < view_buttons_.size(); ++i) {
    ui::QorStrobeButton* button = view_buttons_[i];
    if (button == nullptr) continue;
    button->Create(false);
    button->Show(minwin::SW_SHOW);
    // Button 306, which opens the display-mode menu, has a click sound of its own; the other six
    // share 608.
    button->SetClickSound(button->Id() == 306 ? 600 : 608);
    ToBottom(button);
    AddTooltipFromResource(button, kViewTooltips[i]);
  }
  if (legend_button_ != nullptr) {
    legend_button_->Create(false);
    // Created but kept out of sight, so its window and tooltip are ready when it is first shown.
    legend_button_->Hide();
    ToBottom(legend_button_);
    AddTooltipFromResource(legend_button_, 5948);
  }
}

void GalaxyWindow::LoadIconBitmaps() {
  // Row 0 gets no ids here. Row 1 runs downwards from 10149, while rows 2 and 3 run upwards.
  icon_ids_[1] = {10149, 10148, 10147, 10146};
  icon_ids_[2] = {10150, 10151, 10152, 10153};
  icon_ids_[3] = {10154, 10155, 10156, 10157};
  const ui::HMODULE module = ui::StrategyScreenLibrary();
  // A marker already made is kept, so a second call loads nothing again.
  if (unexplored_marker_ == nullptr) {
    unexplored_marker_ = ui::DibBitmap::ConstructFromResourceId(module, 10158, ui::kBitmapFromResource);
  }
  if (hq_marker_ == nullptr) hq_marker_ = ui::DibBitmap::ConstructFromResourceId(module, 10166, ui::kBitmapFromResource);
}

void GalaxyWindow::CreateSpriteStages() {
  media::UnloadSounds(1);
  const bool early = CurrentGameTick() < 2;
  // Mode 8 holds back clicks on the map until OnShowWindow sets the normal mode at the first
  // showing.
  if (early) mouse_mode_ = 8;
  // The briefings come with the figures only while the campaign has not begun.
  app::LoadSideResourceLibraries(side_, early ? 1 : 0);
  const ui::HWND owner = Handle();
  if (side_ == 1) {
    // The x of 0 is only a placeholder: PlaceStages, called below, sets the real one for the
    // current width. The height of the figure on the screen is fixed here.
    advisor_stage_ = std::make_unique<SpriteStage>(owner, Background(), 0, 337, 67, 116, kFramePeriodMs);
    second_stage_ = std::make_unique<SpriteStage>(owner, Background(), 0, 411, 47, 69, kFramePeriodMs);
  } else {
    advisor_stage_ = std::make_unique<SpriteStage>(owner, Background(), 0, 347, 107, 133, kFramePeriodMs);
    second_stage_ = std::make_unique<SpriteStage>(owner, Background(), 0, 401, 101, 79, kFramePeriodMs);
  }
  second_stage_->ShareSecondStageFlag(*advisor_stage_);
  PlaceStages();
  // Each figure greets once (kind 0x05, delay 5), then idles: the advisor's idle steps are its chances to
  // speak, the second figure's reset the advisors' timer.
  struct Figure {
    SpriteStage* stage;
    int32_t animator_id;
    int32_t resource;
    int32_t idle_kind;
    player::AnimatorCallback idle_callback;
  };
  const uint32_t animation = static_cast<uint32_t>(ui::kSideSpriteSlot) << 16;
  for (const Figure& figure :
       {Figure{advisor_stage_.get(), 57005, 403, player::AnimationStep12::kKind, {}},
        Figure{second_stage_.get(), 48879, side_ == 1 ? 402 : 401, player::AnimationStep05::kKind,
               [](int32_t animator) { SessionAdvisorTimerReset(animator); }}}) {
    auto animator = std::make_unique<player::SpriteAnimator>(1);
    animator->SetId(figure.animator_id);
    // The plain pointer is kept because AddAnimator takes over the owner. It is used only after
    // success; a result of 0 leaves that figure without script and idle loop.
    player::SpriteAnimator* placed = animator.get();
    if (figure.stage->AddAnimator(animator) == 0) continue;
    const uint32_t resource = animation | static_cast<uint32_t>(figure.resource);
    // The greeting is started before the idle loop is set, and both use the same script resource.
    figure.stage->PlayScript(figure.animator_id, resource, player::AnimationStep05::kKind, 5, 0);
    placed->SetIdleLoop(figure.idle_kind, resource, figure.stage, 15, figure.idle_callback);
  }
  // Only the exact word: any other spelling keeps the plain buffers.
  const minwin::ConfigStore* store = minwin::GetConfigStore();
  // Without a config store the filter counts as sharp, the same value that is passed as the
  // default for the setting.
  const std::string filter = store != nullptr ? store->Get("upscale_filter", "sharp") : std::string("sharp");
  for (SpriteStage* stage : {advisor_stage_.get(), second_stage_.get()}) {
    if (filter == "sharp") stage->EnableSharpBuffer();
    stage->Release();
    stage->AdvanceFrame();
    // The figures from the screen's first paint, a loaded game's as a new one's.
    stage->Present();
  }
}

void GalaxyWindow::PlaceStages() {
  const int32_t width = ClientWidth();
  const int32_t offset = CentringOffset();
  // Testing one stage is enough, because CreateSpriteStages makes both together.
  if (advisor_stage_ == nullptr) return;
  if (side_ == 1) {
    // The advisor keeps to the window's edge, the second figure to the centred part. For side 1 at
    // 800 pixels they stand at 701 and 80 + 316 = 396; at 640 the advisor's 541 is the same 99
    // pixels from the right.
    advisor_stage_->MoveTo(width > 640 ? width - 99 : 541);
    second_stage_->MoveTo(offset + 316);
  } else {
    advisor_stage_->MoveTo(0);
    second_stage_->MoveTo(offset + 302);
  }
}

// Composes the background anew from the galaxy picture and the side's frame; a nonzero argument
// picks the other galaxy picture. If the frame cannot be loaded, the present background stays and
// is returned.
ui::DibBitmap* GalaxyWindow::BuildBackground(int32_t bright) {
  const ui::HMODULE module = ui::StrategyScreenLibrary();
  auto galaxy = ui::DibBitmap::ConstructFromResourceId(module, bright != 0 ? 903 : 902, ui::kBitmapFromResource);
  auto frame = ui::DibBitmap::ConstructFromResourceId(module, side_ == 1 ? 900 : 901, ui::kBitmapFromResource);
  // Without the frame there is no screen picture to compose.
  if (!frame->IsLoaded()) return Background();
  // At least as wide as the frame, so a narrow window does not cut the picture.
  auto blank = ui::DibBitmap::ConstructBlankLike(std::max(ClientWidth(), frame->Width()), frame->AbsHeight(),
                                                 frame.get());
  ComposeBackgroundFitted(std::move(blank), 0, 0);
  // Asked for again, because ComposeBackgroundFitted has just taken a new picture and a pointer
  // fetched earlier could be stale.
  ui::DibBitmap* background = Background();
  if (background == nullptr || !background->IsLoaded()) return background;
  // A missing galaxy picture is passed as null, and the frame is still composed.
  GalaxyBackground(*background, *frame, galaxy->IsLoaded() ? galaxy.get() : nullptr, side_).Compose();
  // The new picture has lost the speed display, so it is drawn with force although the level is
  // unchanged. The day of 0 leaves the day label as it is.
  ShowDayAndSpeed(0, speed_level_, 1);
  for (const ui::TextLabel& label : counter_labels_) label.Invalidate(Handle(), false);
  minwin::InvalidateRect(Handle(), nullptr, 0);
  return background;
}

// Minimising a window reports a size of 0 by 0, which must not disturb the layout. A repeated size
// is passed over too, once the screen has been created.
void GalaxyWindow::OnSize(int32_t width, int32_t height) {
  if (width < 1 || height < 1) return;
  if (width == laid_out_width_ && height == ClientHeight() && created_ != 0) return;
  // Labels and buttons hold places that already include the offset, so they move by the difference
  // only. From 800 to 1024 pixels the offset grows from 80 to 192 and the shift is 112.
  const int32_t old_offset = OffsetFor(laid_out_width_);
  laid_out_width_ = width;
  if (created_ == 0) return;
  ComputeMapRect();
  const int32_t shift = CentringOffset() - old_offset;
  for (ui::QorStrobeButton* button : view_buttons_) {
    if (button != nullptr && button->Id() != 307) MoveChild(button, button->X() + shift, button->Y());
  }
  if (legend_button_ != nullptr) {
    MoveChild(legend_button_, legend_button_->X() + shift, legend_button_->Y());
    legend_button_->SetBounds(map_rect_);
  }
  day_label_.MoveTo(day_label_.Rect().left + shift, day_label_.Rect().top);
  if (lan_status_label_.Rect().right > lan_status_label_.Rect().left) {
    lan_status_label_.MoveTo(lan_status_label_.Rect().left + shift, lan_status_label_.Rect().top);
  }
  for (ui::TextLabel& label : counter_labels_) label.MoveTo(label.Rect().left + shift, label.Rect().top);
  legend_x_ += shift;
  if (QorWindow* panel = Children().Find(kLegendPanelId); panel != nullptr && panel->Handle() != 0) {
    const minwin::POINT at = ui::PositionInParent(*panel);
    MoveChild(panel, at.x + shift, at.y);
    // Read back from the panel itself, which may have been moved since legend_x_ was last set, so
    // this replaces the sum above.
    legend_x_ = ui::PositionInParent(*panel).x;
  }
  for (ui::QorFrameButton* button : message_buttons_) {
    if (button != nullptr) MoveChild(button, side_ == 1 ? 3 : width - 29, button->Y());
  }
  ComputeIconSlots();
  RemoveLabelTooltips();
  AddLabelTooltips();
  PlaceStages();
  ClampChildren(shift);
  sector_items_.clear();
  hovered_sector_ = nullptr;
  hover_label_.SetText(nullptr);
  BuildSectorItems();
  if (view_code_ == kNoView) {
    BuildBackground(0);
  } else {
    // View and marks are copied first, because the view code is reset before SelectView is called
    // for the same view. The marks are put back afterwards.
    const int32_t view = view_code_;
    const std::set<uint32_t> marked = marked_systems_;
    view_code_ = kNoView;
    SelectView(view, &marked, 1);
    marked_systems_ = marked;
  }
  // Comes after the background has been rebuilt, since the buffer is made like it and in the new
  // client size.
  RemakeOffscreen();
  minwin::InvalidateRect(Handle(), nullptr, 0);
}

void GalaxyWindow::ClampChildren(int32_t shift) {
  Children().ForEach([&](ui::QorWindow& child) {
    auto* window = dynamic_cast<ui::QorGameWindow*>(&child);
    // The legend panel moved with the offset controls.
    if (window == nullptr || window->Handle() == 0 || window->Id() == kLegendPanelId) return;
    // The dialog first moves along with the centred part and is then held inside the map. For side
    // 1 at 800 pixels a 300-wide dialog ends up with x between 55 and 400.
    int32_t x = window->X() + shift;
    int32_t y = window->Y();
    // The left and top edges win when the window is larger than the map.
    x = std::max(static_cast<int32_t>(map_rect_.left), std::min(x, static_cast<int32_t>(map_rect_.right) - window->Width()));
    y = std::max(static_cast<int32_t>(map_rect_.top), std::min(y, static_cast<int32_t>(map_rect_.bottom) - window->Height()));
    MoveChild(window, x, y);
    // The map rectangle has changed, so later drags need the new limits as well.
    window->SetDragArea(map_rect_, Handle());
  });
}

// BeginPaint and EndPaint run even when there is no buffer: without them the area would stay
// invalid and WM_PAINT would keep coming.
void GalaxyWindow::OnPaint() {
  minwin::PAINTSTRUCT paint{};
  const ui::HDC dc = minwin::BeginPaint(Handle(), &paint);
  const ui::HPALETTE palette = ui::Toolkit().game_palette;
  if (offscreen_bitmap_ != nullptr && offscreen_bitmap_->IsLoaded() && offscreen_dc_ != 0) {
    const minwin::HGDIOBJ previous =
        minwin::SelectObject(offscreen_dc_, static_cast<minwin::HGDIOBJ>(offscreen_bitmap_->DibSectionHandle()));
    // Both contexts get the same palette before anything is drawn, so the colours survive the copy
    // from one to the other. The previous palettes are kept to be put back afterwards.
    const ui::HPALETTE previous_palette = palette != 0 ? minwin::SelectPalette(offscreen_dc_, palette, 0) : 0;
    const ui::HPALETTE window_palette = palette != 0 ? minwin::SelectPalette(dc, palette, 0) : 0;
    // Only the invalid part of the buffer is shown, so only that part is refreshed.
    PaintBackgroundRect(offscreen_dc_, paint.rcPaint);
    day_label_.Draw(offscreen_dc_);
    for (ui::TextLabel& label : counter_labels_) label.Draw(offscreen_dc_);
    if (lan_status_label_.Text() != nullptr) lan_status_label_.Draw(offscreen_dc_);
    for (SpriteStage* stage : {advisor_stage_.get(), second_stage_.get()}) {
      if (stage != nullptr) stage->PaintAtOrigin(offscreen_bitmap_.get());
    }
    // Only slots that hold a minimised dialog and a picture for it are drawn; the rest show the
    // background.
    for (const IconSlot& slot : icon_slots_) {
      if (slot.window_id != 0 && slot.image != nullptr) {
        ui::DibBitmap::DrawToDc(slot.image.get(), offscreen_dc_, ui::kDrawThroughMemoryDc, minwin::SRCCOPY,
                                slot.rect.left, slot.rect.top, 0, 0, 0, 0);
      }
    }
    const ui::RECT& r = paint.rcPaint;
    minwin::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, offscreen_dc_, r.left, r.top,
                   minwin::SRCCOPY);
    if (palette != 0) {
      minwin::SelectPalette(offscreen_dc_, previous_palette, 0);
      minwin::SelectPalette(dc, window_palette, 0);
    }
    // The old bitmap is selected back after each paint, because GDI does not delete a bitmap that
    // is still selected. RemakeOffscreen and the destructor free it later.
    minwin::SelectObject(offscreen_dc_, previous);
  }
  if (hovered_sector_ != nullptr) {
    // The sector's name is drawn straight to the window after the copy and never enters the
    // buffer, so a repaint without a hovered sector wipes it away. It is measured again because
    // the text has just changed.
    hover_label_.MoveTo(hovered_sector_->x, hovered_sector_->y);
    hover_label_.SetText(hovered_sector_->name.c_str());
    hover_label_.Measure(dc);
    hover_label_.Draw(dc);
  }
  minwin::EndPaint(Handle(), &paint);
}

// Returns whether the key was taken; other keys, and all keys without the enhancements, are left
// to the caller. Subtracting 16 turns the character into a menu command: '0' is 48 and gives 32,
// '4' gives 36.
bool GalaxyWindow::HandleNumberKey(ui::WPARAM key, ui::LPARAM lParam) {
  if (key < '0' || key > '4' || !app::EnhancementsEnabled()) return false;
  // Taken even when it does nothing: a held key, the game's first ticks, an open popup or a modifier.
  const bool repeats = (static_cast<uint32_t>(lParam) & (1u << 30)) != 0;
  // Either of the two Control, Shift or Alt keys counts, since a negative key state means the key
  // is down.
  const bool modifier = minwin::GetKeyState(minwin::VK_CONTROL) < 0 || minwin::GetKeyState(minwin::VK_SHIFT) < 0 ||
                        minwin::GetKeyState(minwin::VK_MENU) < 0;
  if (repeats || CurrentGameTick() <= 1 || ui::PopupMenus().open != nullptr || modifier) return true;
  // '0' pauses or resumes, '1'-'4' choose the speed levels.
  OnMenuCommand(static_cast<int32_t>(key) - 16, 0, 0);
  return true;
}

}  // namespace qor::map
