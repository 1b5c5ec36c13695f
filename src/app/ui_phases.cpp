// The UI phases: the one switch between the application's screens, the window operations it uses and the
// side switch of a single-player game.
#include <utility>
#include <vector>

#include "app/app_dialog.h"
#include "app/app_globals.h"
#include "app/game_options_window.h"
#include "app/main_menu_window.h"
#include "app/native_host.h"
#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "core/objects/game_root.h"
#include "flow/battle_flow.h"
#include "flow/battle_presentation.h"
#include "media/sound_manager.h"
#include "minwin/bitmap_blit.h"
#include "minwin/cursor_image.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/host_window.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/process_services.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "minwin/window_lifetime.h"
#include "minwin/user_services.h"
#include "minwin/window.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/galaxy_screen.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/game_window_object.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_window.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::app {

namespace {

// The first three are indexes for GetDeviceCaps; kRcPalette is the bit tested in the raster
// capabilities it returns.
constexpr int32_t kRasterCaps = 38;
constexpr int32_t kSizePalette = 104;
constexpr int32_t kNumColors = 24;
constexpr int32_t kRcPalette = 0x100;
constexpr uint32_t kSystemPaletteNoStatic = 2;
constexpr uint32_t kSystemPaletteStatic = 1;
constexpr uint32_t kHelpQuit = 2;
constexpr const char* kQuitSessionLine =
    "QorvessanApplication::QuitQorvessan(): QORAPP_UI_PHASE_COCKPIT_SCREEN: About to call PlayerQuitSession()!\n";
constexpr const char* kMenuSessionLine =
    "QorvessanApplication::DoMainChildWindow(): QORAPP_UI_PHASE_COCKPIT_SCREEN: About to call PlayerQuitSession()!\n";

std::string DllFolder() { return ui::ReadDllLocation().value_or(""); }

}  // namespace

// Takes every change of phase, not just quitting. Both phase fields are set before the switch
// because EnterPhase, DoMainChildWindow and ShowGalaxyWindow read them to decide what to open.
// Some cases then set ui_phase_ again, so after the call it need not equal the argument.
int32_t QorvessanApplication::QuitQorvessan(int32_t phase) {
  previous_ui_phase_ = ui_phase_;
  ui_phase_ = phase;
  LanSession* lan = host_ != nullptr ? host_->GetLanSession() : nullptr;
  const bool hosting_lan = lan != nullptr && lan->IsCampaignRunning() && lan->IsHosting();
  switch (phase) {
    case kPhaseFirstMovie:
    case kPhaseSecondMovie:
    case kPhaseNewGame:
      connection_lost_ = 0;
      watch_connection_ = 0;
      connection_notice_shown_ = 0;
      ResetSystemPalette();
      EnterPhase();
      return 0;
    case kPhaseMainMenu:
      // The checkpoint is saved while the game mode, the lobby and the LAN session still stand.
      // The case falls through to DoMainChildWindow, which shuts the session down and clears the
      // battle flow.
      if (hosting_lan) lan->SaveCheckpointOnLeave(*this);
      game_mode_ = 0;
      connection_lost_ = 0;
      watch_connection_ = 0;
      connection_notice_shown_ = 0;
      difficulty_code_ = 0;
      comm_->ClearLobby();
      comm_->Reset();
      [[fallthrough]];
    case kPhaseLobby:
    case kPhaseLobbyLaunch:
    case kPhaseSavedGames:
    case kPhaseOptions:
      ResetSystemPalette();
      DoMainChildWindow(previous_ui_phase_);
      return 0;
    case kPhaseGalaxy:
      watch_connection_ = 1;
      ResetSystemPalette();
      ShowGalaxyWindow();
      return 0;
    case kPhaseBattle:
      ResetSystemPalette();
      ShowBattleScreen();
      return 0;
    case kPhaseBattleReturn: {
      const int32_t state = AppFlowState();
      // In any other flow state the windows stay as they are.
      if (state != kFlowTactToStrat && state != kFlowConvertToTact) return 0;
      if (galaxy_screen_ != nullptr) galaxy_screen_->Hide();
      if (main_child_ != nullptr && main_child_ != galaxy_screen_.get()) ReleaseMainChild();
      // The hidden galaxy screen must no longer be the main child, or ShowGalaxyWindow would
      // retire it through ReleaseMainChild instead of showing it again.
      main_child_ = nullptr;
      // ShowGalaxyWindow looks at this field to tell a new galaxy screen that it follows a battle.
      previous_ui_phase_ = kPhaseBattleReturn;
      ui_phase_ = state == kFlowTactToStrat ? kPhaseGalaxy : kPhaseBattle;
      if (ui_phase_ == kPhaseGalaxy) watch_connection_ = 1;
      ResetSystemPalette();
      if (ui_phase_ == kPhaseGalaxy) {
        ShowGalaxyWindow();
      } else {
        ShowBattleScreen();
      }
      return 0;
    }
    case kPhaseQuitQuestion:
      ui::CaptureMouse(0);
      minwin::SetFocus(0);
      CloseMovieWindow();
      AppAskYesNo(kQuitQuestionCommand, 0, 4610, 0);
      // Asking does not count as a phase: whatever reads ui_phase_ afterwards sees the screen the
      // question was asked from.
      ui_phase_ = previous_ui_phase_;
      return 0;
    case kPhaseQuit:
      // This has to come before the LAN session is shut down further below.
      if (hosting_lan) lan->SaveCheckpointOnLeave(*this);
      minwin::WinHelpA(Handle(), nullptr, kHelpQuit, 0);
      comm_->Log(kQuitSessionLine);
      comm_->PlayerQuitSession();
      CloseMovieWindow();
      ReleaseMainChild();
      DestroyGalaxyWindow();
      minwin::SetWideLayoutRequested(false);
      if (lan != nullptr) lan->Shutdown();
      comm_->Shutdown();
      ClearBattleFlow();
      media::CloseSoundOutput(0);
      if (direct_draw_ != nullptr) direct_draw_->ReleaseAll();
      // Left to the end, since it only asks the message loop to stop; the windows, the sessions
      // and the sound are closed by then.
      minwin::PostQuitMessage(0);
      return 0;
    case kPhaseAllianceVictory:
    case kPhaseAllianceDefeat:
    case kPhaseEmpireVictory:
    case kPhaseEmpireDefeat:
      // The outcome goes out first, while the LAN session can still send it; the shutdown follows
      // a few steps later.
      if (lan != nullptr) lan->SendCampaignOutcome(phase);
      ResetSystemPalette();
      CloseAppDialog();
      DestroyGalaxyWindow();
      minwin::SetWideLayoutRequested(false);
      if (lan != nullptr) lan->Shutdown();
      comm_->Reset();
      ClearBattleFlow();
      EnterPhase();
      return 0;
    default:
      // An unknown phase is not kept but becomes 0.
      ui_phase_ = 0;
      return 0;
  }
}

// Starts the phases that open with a movie, on a black client area with the cursor hidden. The
// movie phases end inside the switch; only a new game goes on below it, to set up the campaign
// before its own movie plays.
void QorvessanApplication::EnterPhase() {
  ReleaseMainChild();
  HideCursorUntilHidden();
  CloseMovieWindow();
  ClearClientArea();
  switch (ui_phase_) {
    case kPhaseFirstMovie:
      PlayMovie(101, nullptr, nullptr);
      return;
    case kPhaseSecondMovie:
      PlayMovie(102, nullptr, nullptr);
      return;
    case kPhaseAllianceVictory:
      PlayMovie(107, nullptr, nullptr);
      return;
    case kPhaseAllianceDefeat:
      PlayMovie(106, nullptr, nullptr);
      return;
    case kPhaseEmpireVictory:
      PlayMovie(109, nullptr, nullptr);
      return;
    case kPhaseEmpireDefeat:
      PlayMovie(108, nullptr, nullptr);
      return;
    case kPhaseNewGame:
      break;
    default:
      return;
  }
  SetHeaderWords(1, 0);
  ui::QorApp::LoadResourceModule(DllFolder().c_str(), ui::StartupText(ui::StartupAssetId::kOrbwordDllName), 2);
  // The records take their names from the common texts while the set-up reads them, and the main menu let
  // that library go when it started the game.
  ui::OpenResourceModule(DllFolder().c_str(), ui::StartupText(ui::StartupAssetId::kBasewordDllName), 1);
  // The flow is made anew before the game is set up, so that nothing from an earlier game carries
  // over into it.
  RecreateBattleFlow();
  const GameSettings settings(galaxy_size_, victory_flag_, difficulty_code_, seed_);
  multiplayer_save_names_ = difficulty_code_ == 7 ? 1 : 0;
  {
    // The braces end the campaign scope once the game is set up, so the movie starts outside it.
    CampaignScope scope(GetCampaign());
    AppNewGame(settings, game_mode_, local_side_);
  }
  PlayMovie(local_side_ == 1 ? 104 : 105, nullptr, nullptr);
}

// Clears the way for the menu, lobby and options screens, then opens the one ui_phase_ names. The
// lobby and the options leave a hidden galaxy screen in existence, so it can be shown again; the
// main menu destroys it together with the game.
void QorvessanApplication::DoMainChildWindow(int32_t previous_phase) {
  minwin::SetWideLayoutRequested(false);
  CloseMovieWindow();
  if (galaxy_screen_ != nullptr) {
    galaxy_screen_->Hide();
    // Detached first, so that ReleaseMainChild cannot retire the galaxy screen.
    if (main_child_ == galaxy_screen_.get()) main_child_ = nullptr;
  }
  ReleaseMainChild();
  ClearClientArea();
  const std::string folder = DllFolder();
  ui::OpenResourceModule(folder.c_str(), ui::StartupText(ui::StartupAssetId::kBasewordDllName), 1);
  // Slot 8 must be filled before the main menu branch reads its background from it.
  ui::OpenResourceModule(folder.c_str(), ui::StartupText(ui::StartupAssetId::kBasepictDllName), 8);
  switch (ui_phase_) {
    case kPhaseLobby:
    case kPhaseLobbyLaunch: {
      difficulty_code_ = 0;
      LanSession* lan = host_ != nullptr ? host_->GetLanSession() : nullptr;
      minwin::RECT client{};
      minwin::GetClientRect(Handle(), &client);
      // Without a LAN session no child is opened and the client area stays black.
      if (lan != nullptr) {
        OpenMainChild(lan->CreateLobbyWindow(*this, client.left, client.top, client.right - client.left,
                                             client.bottom - client.top));
      }
      return;
    }
    case kPhaseSavedGames:
    case kPhaseOptions:
      OpenMainChild(std::make_unique<GameOptionsWindow>(Module(), 0, 0, 640, 480, this, previous_phase));
      return;
    case kPhaseMainMenu:
      break;
    default:
      return;
  }
  // EnterPhase drove the cursor's display count below zero for the movies, and the menu needs the
  // cursor back.
  ShowCursorUntilShown();
  comm_->Log(kMenuSessionLine);
  comm_->PlayerQuitSession();
  // The galaxy window goes before the battle flow is cleared, so no window is left on a game that
  // has ended.
  DestroyGalaxyWindow();
  minwin::SetWideLayoutRequested(false);
  if (LanSession* lan = host_ != nullptr ? host_->GetLanSession() : nullptr) lan->Shutdown();
  comm_->Reset();
  ClearBattleFlow();
  Extensions().AdvisorSetNoticePending(0);
  // The menu's background gives the palette.
  {
    // This bitmap is loaded for its colours alone and dropped at the end of the block.
    // ClearClientArea gave the previous palette up, and the new one is in place before the menu
    // window is created.
    auto background = ui::DibBitmap::ConstructFromResourceId(ui::QorApp::ResourceModuleIfRunning(8), 20001,
                                                             ui::kBitmapFromResource);
    if (background->IsLoaded()) {
      const minwin::HDC dc = minwin::GetDC(Handle());
      ui::RealizeGamePalette(dc, background->CreateGdiPalette());
      minwin::ReleaseDC(Handle(), dc);
    }
  }
  OpenMainChild(std::make_unique<MainMenuWindow>(Module(), 0, 0, 640, 480, this));
}

// Takes over the child; a null one leaves the current child where it is.
void QorvessanApplication::OpenMainChild(std::unique_ptr<ui::QorWindow> child) {
  if (child == nullptr) return;
  // Must come before the assignment: assigning over phase_window_ would delete the old window at
  // once, while ReleaseMainChild puts that off.
  ReleaseMainChild();
  phase_window_ = std::move(child);
  main_child_ = phase_window_.get();
  main_child_->Create(false);
  main_child_->Show(minwin::SW_SHOW);
  minwin::SetFocus(main_child_->Handle());
}

// Shows the existing galaxy screen again or builds one for the local side. The result is null when
// there is neither a screen nor a local side, or when the window cannot be created.
ui::QorWindow* QorvessanApplication::ShowGalaxyWindow() {
  minwin::SetWideLayoutRequested(true);
  CloseMovieWindow();
  // If the galaxy screen is itself the main child, it is retired here and a new one is built
  // below. A caller that wants it reused has to detach it first, as the battle return does.
  ReleaseMainChild();
  ClearClientArea();
  ShowCursorUntilShown();
  // The popup menus draw the cascade arrows of the side the strategic screen shows.
  ui::PopupMenus().player_side = [] { return AppGetPlayerSide(); };
  // System metrics 0 and 1 are the width and height of the screen in pixels.
  const int32_t width = minwin::GetSystemMetrics(0);
  const int32_t height = minwin::GetSystemMetrics(1);
  if (galaxy_screen_ != nullptr) {
    // A kept window is fitted to the present screen size, without a change to its place in the
    // window order or to the active window.
    minwin::SetWindowPos(galaxy_screen_->Handle(), 0, 0, 0, width, height,
                         minwin::SWP_NOZORDER | minwin::SWP_NOACTIVATE);
    // Clearing the client area gave the palette up: the screen takes its own back before it shows.
    RealizeGalaxyScreenPalette();
    galaxy_screen_->Show(minwin::SW_SHOW);
  } else if (local_side_ != 0) {
    const int32_t returning = previous_ui_phase_ == kPhaseBattle || previous_ui_phase_ == kPhaseBattleReturn ? 1 : 0;
    galaxy_screen_ = std::make_unique<map::GalaxyWindow>(Module(), 0, 0, width, height, this, local_side_, returning);
    if (galaxy_screen_->Create(false)) {
      galaxy_screen_->Show(minwin::SW_SHOW);
      minwin::SetFocus(galaxy_screen_->Handle());
    } else {
      // Dropping the failed window makes main_child_ null below, rather than a window without a
      // handle.
      galaxy_screen_.reset();
    }
  }
  main_child_ = galaxy_screen_.get();
  return main_child_;
}

// With no flow or no session only the wide layout is given up, and the current windows stay.
// Otherwise the galaxy screen is hidden for the way back and main_child_ is null during the
// battle, since the battle's presentation belongs to the campaign and not to this class.
void QorvessanApplication::ShowBattleScreen() {
  minwin::SetWideLayoutRequested(false);
  BattleFlow* flow = GetBattleFlow();
  if (flow == nullptr || flow->GetSession() == nullptr) return;
  CloseMovieWindow();
  if (galaxy_screen_ != nullptr) galaxy_screen_->Hide();
  if (main_child_ != nullptr && main_child_ != galaxy_screen_.get()) ReleaseMainChild();
  main_child_ = nullptr;
  ShowCursorUntilShown();
  if (auto* presentation = GetCampaign().Find<BattlePresentation>(); presentation != nullptr) {
    // A presentation that is already open is left alone, so entering the phase twice does not open
    // it twice.
    if (!presentation->IsOpen()) presentation->Open();
  }
}

// The main child is only hidden, not released, so it is still the main child while the movie
// plays.
void QorvessanApplication::PlayMovie(int32_t movie_id, const char* name, std::function<void()> finished) {
  if (main_child_ != nullptr) main_child_->Hide();
  CloseMovieWindow();
  ClearClientArea();
  MovieRequest request;
  request.movie_id = movie_id;
  request.name = name != nullptr ? name : "";
  request.finished = std::move(finished);
  // Centres the 640-pixel picture in the wide layout: on a screen 1024 wide, x is (1024 - 640) / 2
  // = 192.
  request.x = minwin::IsWideLayoutRequested() ? (ScreenWidth() - 640) / 2 : 0;
  request.y = 0;
  // The service is created for the first movie and kept for later ones.
  if (movies_ == nullptr) movies_ = Extensions().CreateMovieService(*this);
  movie_window_ = movies_->CreateMovieWindow(request, *this);
  if (movie_window_ != nullptr) minwin::SetFocus(movie_window_->Handle());
}

// Keeps the colours at both ends of a 256-entry table and blackens the middle. With numcolors 20,
// entries 0 to 9 and 246 to 255 stay and 10 to 245 become black. The flags are cleared in all 256,
// which the array must hold.
void KeepStaticPaletteEntries(minwin::PALETTEENTRY* entries, int32_t numcolors) {
  const int32_t kept = numcolors / 2;
  for (int32_t i = 0; i < 256; ++i) {
    minwin::PALETTEENTRY& entry = entries[i];
    if (i >= kept && i < 256 - kept) entry = minwin::PALETTEENTRY{0, 0, 0, 0};
    entry.peFlags = 0;
  }
}

// Puts the display's palette back to its static colours with black between them, before another
// screen brings its own. It acts only on a palette display with 256 entries.
void QorvessanApplication::ResetSystemPalette() {
  const minwin::HDC dc = minwin::GetDC(Handle());
  if (dc == 0) return;
  if ((minwin::GetDeviceCaps(dc, kRasterCaps) & kRcPalette) != 0 && minwin::GetDeviceCaps(dc, kSizePalette) == 256) {
    // LOGPALETTE already contains one entry, so 255 more make room for 256.
    std::vector<uint8_t> storage(sizeof(minwin::LOGPALETTE) + 255 * sizeof(minwin::PALETTEENTRY));
    auto* logical = reinterpret_cast<minwin::LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 256;
    // The use is switched away from static colours and straight back, so they are in force when
    // the entries are read.
    minwin::SetSystemPaletteUse(dc, kSystemPaletteNoStatic);
    minwin::SetSystemPaletteUse(dc, kSystemPaletteStatic);
    minwin::GetSystemPaletteEntries(dc, 0, 256, logical->palPalEntry);
    KeepStaticPaletteEntries(logical->palPalEntry, minwin::GetDeviceCaps(dc, kNumColors));
    const minwin::HPALETTE palette = minwin::CreatePalette(logical);
    minwin::ResizePalette(palette, 256);
    minwin::SetPaletteEntries(palette, 0, 256, logical->palPalEntry);
    const minwin::HPALETTE previous = minwin::SelectPalette(dc, palette, 0);
    minwin::RealizePalette(dc);
    // The earlier palette is selected again first, because a palette must not be deleted while a
    // device context still holds it.
    minwin::SelectPalette(dc, previous, 0);
    minwin::DeleteObject(palette);
  }
  minwin::ReleaseDC(Handle(), dc);
}

// Destroys the window at once, unlike ReleaseMainChild; a second call finds null and does nothing.
void QorvessanApplication::CloseMovieWindow() {
  if (movie_window_ == nullptr) return;
  movie_window_->Hide();
  movie_window_->DestroyHandle();
  movie_window_.reset();
}

// Retires the current child instead of deleting it. The phase change may have been started by that
// window's own handler, so the object has to outlive the call; the posted message lets the
// deletion happen once the handler has returned.
void QorvessanApplication::ReleaseMainChild() {
  if (main_child_ == nullptr) return;
  main_child_->Hide();
  // main_child_ is a bare pointer, and the owner is one of two fields. The reference lets the move
  // below empty the right one.
  std::unique_ptr<ui::QorWindow>& holder = main_child_ == galaxy_screen_.get() ? galaxy_screen_ : phase_window_;
  main_child_ = nullptr;
  if (holder == nullptr) return;
  ui::QorWindow* released = holder.get();
  retired_.push_back(std::move(holder));
  // The message carries only the address; the window is still owned by retired_.
  minwin::PostMessageA(Handle(), kDeleteWindowMessage, 0, reinterpret_cast<minwin::LPARAM>(released));
}

void QorvessanApplication::CloseMainChildWindow() { ReleaseMainChild(); }

// Deletes the screen immediately and not through retired_, so it must not be called from the
// galaxy window's own code.
void QorvessanApplication::DestroyGalaxyWindow() {
  if (galaxy_screen_ != nullptr) {
    if (main_child_ == galaxy_screen_.get()) main_child_ = nullptr;
    galaxy_screen_->DestroyHandle();
    galaxy_screen_.reset();
  }
  minwin::SetWideLayoutRequested(false);
}

void QorvessanApplication::CloseChildWindows() {
  // Retires the galaxy screen if it is the main child; the next call then only has work when the
  // screen exists but is not current.
  CloseMainChildWindow();
  DestroyGalaxyWindow();
  minwin::SetWideLayoutRequested(false);
}

// Only notes the wish, because the switch destroys the galaxy window that may be asking for it.
// Outside the galaxy phase or game mode 1 the request is dropped.
void QorvessanApplication::RequestSideSwitch() {
  if (ui_phase_ == kPhaseGalaxy && game_mode_ == 1) pending_side_switch_ = true;
}

// Can be called again and again: a request that cannot run yet stays pending, while one whose
// phase or game mode has passed is dropped.
void QorvessanApplication::PerformSideSwitch() {
  if (!pending_side_switch_) return;
  if (ui_phase_ != kPhaseGalaxy || game_mode_ != 1) {
    pending_side_switch_ = false;
    return;
  }
  if (!SideSwitchCanRun()) return;
  pending_side_switch_ = false;
  CampaignScope scope(GetCampaign());
  // The flow and its driver are used without a test because SideSwitchCanRun has just found both.
  GameSession* session = GetBattleFlow()->GetStepDriver()->GetSession();
  // A refused swap leaves the screen as it was and is not tried again, since the request is
  // already cleared.
  if (session == nullptr || session->SwapHumanSide() == 0) return;
  ui::ClosePopupMenu();
  // The old screen has to go before ShowGalaxyWindow runs, which would otherwise show it again
  // with the side it was built for.
  DestroyGalaxyWindow();
  local_side_ = session->LocalHumanSide();
  ShowGalaxyWindow();
  RefreshStatusPanel();
  ShowDayAndSpeedOnScreen();
  session->PokeAdvisor();
}

void QorvessanApplication::ShowDayAndSpeedOnScreen() {
  player::GalaxyScreen* screen = GalaxyScreenCalls();
  const GameSession* session = CurrentGameSession();
  if (screen == nullptr || session == nullptr) return;
  const HumanSeat* seat = session->GetLocalSeat();
  // Without a local seat the speed shown is 0.
  screen->SetDayAndSpeed(CurrentGameDay(), seat != nullptr ? seat->GetSpeedLevel() : 0);
}

bool QorvessanApplication::SideSwitchCanRun() const {
  // An idle game in strategic play, and a galaxy screen in its normal mode with nothing modal over it.
  const BattleFlow* flow = GetBattleFlow();
  if (flow == nullptr || flow->GetState() != 2) return false;
  const GameStepDriver* driver = flow->GetStepDriver();
  if (driver == nullptr || driver->GetSetupState() != 0) return false;
  if (driver->GetCycleState() != GameStepDriver::kTickGate && driver->GetCycleState() != GameStepDriver::kHoldCheck) {
    return false;
  }
  // The cast gives null for a missing screen too, so no separate test is needed.
  const auto* galaxy = dynamic_cast<const map::GalaxyWindow*>(galaxy_screen_.get());
  if (galaxy == nullptr || galaxy->MouseMode() != 1) return false;
  if (const player::GalaxyScreen* screen = GalaxyScreenCalls(); screen != nullptr && screen->InNoticeLoop()) {
    return false;
  }
  return ui::TopModalWindowHandle() == 0;
}

void QorvessanApplication::RealizeGalaxyScreenPalette() {
  const auto* galaxy = dynamic_cast<ui::GameWindowObject*>(galaxy_screen_.get());
  if (galaxy == nullptr || galaxy->Background() == nullptr) return;
  const minwin::HDC dc = minwin::GetDC(Handle());
  ui::RealizeGamePalette(dc, galaxy->Background()->CreateGdiPalette());
  minwin::ReleaseDC(Handle(), dc);
}

// Paints the area black and gives up the game palette. Whatever is shown next has to realise its
// own, as the main menu and the reused galaxy screen do.
void QorvessanApplication::ClearClientArea() {
  const minwin::HDC dc = minwin::GetDC(Handle());
  if (dc == 0) return;
  minwin::PatBlt(dc, 0, 0, ClientWidth(), ClientHeight(), minwin::BLACKNESS);
  ui::ReleaseGamePalette(dc);
  minwin::ReleaseDC(Handle(), dc);
}

// ShowCursor changes a count and returns it, and the cursor shows from 0 upwards: from -3 it takes
// three calls. The guard ends the loop after 64 calls if the count does not get there.
void QorvessanApplication::ShowCursorUntilShown() {
  for (int32_t guard = 0; guard < 64 && minwin::ShowCursor(1) < 0; ++guard) {
  }
}

// The reverse: it counts down until the result is -1, so one call is enough from a count of 0.
void QorvessanApplication::HideCursorUntilHidden() {
  for (int32_t guard = 0; guard < 64 && minwin::ShowCursor(0) >= 0; ++guard) {
  }
}

}  // namespace qor::app
