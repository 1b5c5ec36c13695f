// The application window's procedure: the life of the top-level window (creation, activation, palette,
// focus, close) and the private messages of its children and dialogs.
#include <algorithm>

#include "app/app_dialog.h"
#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "core/base/text_ref.h"
#include "minwin/default_window_proc.h"
#include "minwin/device_context.h"
#include "minwin/host_window.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "sim/game_step_driver.h"
#include "sim/session_facade.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/direct_draw_host.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_window.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::app {

namespace {

constexpr uint32_t kTooltipDelay = 500;
// SWP_NOMOVE is not among these bits, so the x and y passed to SetWindowPos take effect.
constexpr uint32_t kSwpNoMoveNoZorder = 20;  // SWP_NOZORDER | SWP_NOACTIVATE
constexpr int32_t kFirstAcceleratorCommand = 3001;
constexpr int32_t kLastAcceleratorCommand = 3031;
constexpr uint32_t kSystemPaletteNoStatic = 2;
constexpr uint32_t kSystemPaletteStatic = 1;

bool IsGalaxyId(const ui::QorWindow* window) { return window != nullptr && (window->Id() == 7 || window->Id() == 8); }

}  // namespace

// Handles the messages that depend on application state and passes the rest to the toolkit's
// procedure. Much of the work is forwarding: the main child gets focus, commands and activation
// news, while closing movies and dialog answers become phase changes through QuitQorvessan.
minwin::LRESULT QorvessanApplication::WindowProc(uint32_t message, minwin::WPARAM wParam, minwin::LPARAM lParam) {
  switch (message) {
    case minwin::WM_CREATE:
      OnCreate();
      return 0;
    case minwin::WM_DESTROY:
      // A destroyed application window can host no question: the run ends.
      minwin::PostQuitMessage(0);
      return 0;
    case minwin::WM_CLOSE:
      // Closing only asks: the window stays until the question's yes comes back as kYesMessage
      // with kQuitQuestionCommand. While a movie plays the request is dropped.
      if (movies_ == nullptr || !movies_->IsPlaying()) QuitQorvessan(kPhaseQuitQuestion);
      return 0;
    case minwin::WM_SIZE:
      // The galaxy screen can exist without being the main child, so both are checked before it is
      // stretched over the whole screen.
      if (minwin::IsWideLayoutRequested() && galaxy_screen_ != nullptr && galaxy_screen_.get() == main_child_) {
        minwin::SetWindowPos(galaxy_screen_->Handle(), 0, 0, 0, minwin::GetSystemMetrics(0),
                             minwin::GetSystemMetrics(1), kSwpNoMoveNoZorder);
        if (movie_window_ != nullptr) {
          // Centres the movie horizontally: a 640 wide window on a 1024 wide screen puts it at x =
          // (1024 - 640) / 2 = 192.
          minwin::SetWindowPos(movie_window_->Handle(), 0, (ScreenWidth() - Width()) / 2, 0, Width(), Height(),
                               kSwpNoMoveNoZorder);
        }
        return 0;
      }
      return ui::QorApp::WindowProc(message, wParam, lParam);
    case minwin::WM_SETFOCUS:
      if (main_child_ != nullptr && (state_flags_ & kApplicationInactive) == 0) minwin::SetFocus(main_child_->Handle());
      return 0;
    case minwin::WM_KILLFOCUS: {
      const minwin::HWND receiving = static_cast<minwin::HWND>(wParam);
      // For WM_KILLFOCUS, wParam is the window gaining the focus. Focus is pulled back to the main
      // child only when another window inside this one takes it; a null handle or a window outside
      // is left alone.
      if (main_child_ != nullptr && (state_flags_ & kApplicationInactive) == 0 && receiving != 0 &&
          receiving != main_child_->Handle() && minwin::IsChild(Handle(), receiving)) {
        minwin::SetFocus(main_child_->Handle());
      }
      return 0;
    }
    case minwin::WM_ACTIVATEAPP:
      return OnActivateApp(wParam, lParam);
    case minwin::WM_SYSKEYDOWN:
      // Returning here keeps the message from the default procedure, so Alt+F4 does not become a
      // close command.
      return 0;
    case minwin::WM_COMMAND: {
      if (main_child_ == nullptr) return 0;
      const int32_t control = static_cast<int32_t>(wParam & 0xFFFF);
      // Both ends count: 3001 and 3031 reach the child as kAcceleratorCommandMessage, 3032 as a
      // plain WM_COMMAND, with the parameters unchanged.
      const bool accelerator = control >= kFirstAcceleratorCommand && control <= kLastAcceleratorCommand;
      return main_child_->WindowProc(accelerator ? kAcceleratorCommandMessage : minwin::WM_COMMAND, wParam, lParam);
    }
    case minwin::WM_QUERYNEWPALETTE:
      return OnQueryNewPalette(wParam, lParam);
    case minwin::WM_PALETTECHANGED:
      if (movies_ != nullptr) movies_->PaletteChanged(wParam, lParam);
      if (RealizePalette() > 0) minwin::InvalidateRect(Handle(), nullptr, 1);
      return 0;
    case ui::kCloseChildMessage:
    case kChildClosedOtherMessage:
      OnChildClosed(message, static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
      return 0;
    case kClassicCommMessage:
      // Outside the two lobby phases the message is dropped, since the main child is then another
      // screen.
      if ((ui_phase_ == kPhaseLobby || ui_phase_ == kPhaseLobbyLaunch) && main_child_ != nullptr) {
        main_child_->WindowProc(message, wParam, lParam);
      }
      return 0;
    case kDeleteWindowMessage: {
      // Only a window this application released is deleted: the message's pointer is looked up, never
      // trusted.
      const auto* target = reinterpret_cast<const ui::QorWindow*>(lParam);
      const auto found = std::find_if(retired_.begin(), retired_.end(),
                                      [target](const std::unique_ptr<ui::QorWindow>& held) { return held.get() == target; });
      if (found != retired_.end()) {
        // The entry leaves the list before the handle is destroyed, so a second delete message for
        // the same pointer finds nothing, even during the destruction. The local owner frees the
        // object when this block ends.
        std::unique_ptr<ui::QorWindow> window = std::move(*found);
        retired_.erase(found);
        window->DestroyHandle();
      }
      return 0;
    }
    case kYesMessage:
      // wParam is the command id the dialog was opened with, which tells which question was
      // answered.
      switch (static_cast<int32_t>(wParam)) {
        case kVoteNoticeCommand:
          OnVoteAnswered();
          break;
        case kConnectionLostCommand:
        case kLaterMismatchCommand:
        case kFirstMismatchCommand:
          comm_->ClearLobby();
          QuitQorvessan(kPhaseMainMenu);
          break;
        case kQuitQuestionCommand:
          QuitQorvessan(kPhaseQuit);
          break;
        default:
          break;
      }
      return 0;
    case kNoMessage:
      // Declining to leave over a mismatch lets the game go on, so the driver's hold is lifted. A
      // no to other questions changes nothing.
      if (wParam == kLaterMismatchCommand || wParam == kFirstMismatchCommand) {
        CampaignScope scope(GetCampaign());
        DriverReleaseHold();
      }
      return 0;
    case kAppDeactivatedMessage:
    case kAppActivatedMessage:
      if (main_child_ != nullptr) minwin::SendMessageA(main_child_->Handle(), message, 0, 0);
      return 0;
    default:
      return ui::QorApp::WindowProc(message, wParam, lParam);
  }
}

// Does the setup that needs a window handle. No phase is entered yet: first_activation_pending_
// leaves that to the first OnActivate. A windowed start sets normal mode here, because OnActivate
// skips its display-mode steps for such a run.
void QorvessanApplication::OnCreate() {
  ui::CreateTooltipControl(this, kTooltipDelay);
  if (direct_draw_ != nullptr) {
    direct_draw_->Initialize(Handle(), true);
    if ((start_flags_ & kStartWindowed) != 0) direct_draw_->SetNormalMode(0);
  }
  std::string title;
  {
    CampaignScope scope(GetCampaign());
    title = LoadTextRef(0x11000);
  }
  SetTitle(title.c_str());
  movies_ = Extensions().CreateMovieService(*this);
  first_activation_pending_ = true;
}

minwin::LRESULT QorvessanApplication::OnActivateApp(minwin::WPARAM active, minwin::LPARAM lParam) {
  if (active != 0) {
    OnActivate();
  } else {
    // The flag must be set before the SetFocus below. That call delivers WM_SETFOCUS at once, and
    // without the flag its handler would pass the focus straight on to the main child.
    state_flags_ |= kApplicationInactive;
    if ((start_flags_ & kStartWindowed) == 0) {
      minwin::SetFocus(Handle());
      if (direct_draw_ != nullptr) direct_draw_->RestoreDisplayMode();
      minwin::ShowWindow(Handle(), minwin::SW_MINIMIZE);
    }
    if (main_child_ != nullptr) minwin::SendMessageA(main_child_->Handle(), kAppDeactivatedMessage, 0, 0);
  }
  return minwin::DefWindowProcA(Handle(), minwin::WM_ACTIVATEAPP, active, lParam);
}

// Brings the application back in a fixed order: display mode, palette, focus, then the start phase
// if this is the first activation. In a full-screen run the main child is hidden during the mode
// switch and shown again further down.
void QorvessanApplication::OnActivate() {
  state_flags_ &= ~kApplicationInactive;
  if ((start_flags_ & kStartWindowed) == 0) {
    if (main_child_ != nullptr) main_child_->Hide();
    if (direct_draw_ != nullptr) {
      direct_draw_->SetExclusiveMode(0);
      direct_draw_->SetDisplayMode(640, 480, 8, false);
      direct_draw_->SetNormalMode(0);
      // Changing the display mode can lose DirectDraw surfaces, so they are restored only after
      // the new mode is set.
      direct_draw_->RestoreAllSurfaces();
    }
  }
  if (RealizePalette() > 0) minwin::InvalidateRect(Handle(), nullptr, 1);
  ui::CaptureMouse(0);
  // A movie takes precedence: the main child is neither focused nor shown while the movie window
  // exists. RestoreChildFocus shows it later if the movie ends without a phase change.
  if (movie_window_ != nullptr) {
    minwin::SetFocus(movie_window_->Handle());
  } else if (main_child_ != nullptr) {
    minwin::SetFocus(main_child_->Handle());
    minwin::SendMessageA(main_child_->Handle(), kAppActivatedMessage, 0, 0);
    main_child_->Show(minwin::SW_SHOW);
  }
  CenterAppDialog();
  if (first_activation_pending_) {
    int32_t phase = kPhaseFirstMovie;
    // A lobby start skips the first movie and goes directly to the launch phase, so the two
    // resource libraries are opened here beforehand.
    if (comm_->LobbyActive()) {
      const std::string folder = ui::ReadDllLocation().value_or("");
      ui::OpenResourceModule(folder.c_str(), ui::StartupText(ui::StartupAssetId::kBasewordDllName), 1);
      ui::OpenResourceModule(folder.c_str(), ui::StartupText(ui::StartupAssetId::kBasepictDllName), 8);
      phase = kPhaseLobbyLaunch;
    }
    // Cleared before the phase change, so an activation arriving during that call cannot start the
    // first phase again.
    first_activation_pending_ = false;
    QuitQorvessan(phase);
  }
}

int32_t QorvessanApplication::OnQueryNewPalette(minwin::WPARAM wParam, minwin::LPARAM lParam) {
  const minwin::HDC dc = minwin::GetDC(Handle());
  minwin::SetSystemPaletteUse(dc, kSystemPaletteNoStatic);
  // The switch ends on the static setting, which leaves the system its reserved colours. The child
  // handles the message before the window is invalidated and its own palette realized.
  minwin::SetSystemPaletteUse(dc, kSystemPaletteStatic);
  minwin::ReleaseDC(Handle(), dc);
  if (main_child_ != nullptr) main_child_->WindowProc(minwin::WM_QUERYNEWPALETTE, wParam, lParam);
  minwin::InvalidateRect(Handle(), nullptr, 1);
  RealizePalette();
  return 1;
}

void QorvessanApplication::RestoreChildFocus(int32_t id) {
  if (main_child_ == nullptr) return;
  if (main_child_ == galaxy_screen_.get()) RealizeGalaxyScreenPalette();
  minwin::ReleaseCapture();
  main_child_->Show(minwin::SW_SHOW);
  // Posted, not sent, so the child handles it after the current message is finished. The ended
  // movie's id travels in lParam.
  minwin::PostMessageA(main_child_->Handle(), kFocusReturnedMessage, 0, static_cast<minwin::LPARAM>(id));
}

// Routes a child's closing. The application dialog is handled first; after that only the
// movie-ended code counts, and the movie window is closed before the next phase is chosen.
void QorvessanApplication::OnChildClosed(uint32_t message, int32_t code, int32_t id) {
  if (message == ui::kCloseChildMessage && code == kAppDialogId) {
    CloseAppDialog();
    return;
  }
  if (code != static_cast<int32_t>(kMovieEndedCode)) return;
  CloseMovieWindow();
  // The message kind picks the branch for some movies. Movie 101 leads to the second movie on a
  // normal close and to the main menu on the other; movie 103 leads to a new game or to the
  // galaxy.
  const bool second_variant = message == kChildClosedOtherMessage;
  switch (id) {
    case 101:
      if (second_variant) {
        ShowCursorUntilShown();
        QuitQorvessan(kPhaseMainMenu);
      } else {
        QuitQorvessan(kPhaseSecondMovie);
      }
      break;
    case 102:
    case 106:
    case 107:
    case 108:
    case 109:
      ShowCursorUntilShown();
      QuitQorvessan(kPhaseMainMenu);
      break;
    case 103:
      QuitQorvessan(second_variant ? kPhaseGalaxy : kPhaseNewGame);
      break;
    case 104:
    case 105:
      QuitQorvessan(kPhaseGalaxy);
      break;
    default:
      // Other movies interrupt a running screen, so the phase stays and the child gets the focus
      // back.
      RestoreChildFocus(id);
      break;
  }
}

// Runs when the vote notice is answered with yes and casts the local human side's vote. In game
// mode 2 it counts only in the galaxy phase, and the waiting box follows the same condition as in
// AnswerVote.
void QorvessanApplication::OnVoteAnswered() {
  CampaignScope scope(GetCampaign());
  if (game_mode_ == 2 && ui_phase_ == kPhaseGalaxy) {
    SessionAnswerVote(SessionLocalHumanSide());
    if (!GalaxyBlocking() && ((SessionPlayersIdle() == 0 && DriverAtHold() != 0) || DriverFlag() != 0)) {
      AppShowWait(0, 4614, 0);
    }
  } else if (game_mode_ == 1) {
    SessionAnswerVote(SessionLocalHumanSide());
  }
}

void QorvessanApplication::RefreshStatusPanel() {
  if (!IsGalaxyId(main_child_)) return;
  // The id alone does not prove the type, so the cast is checked as well before the panel is
  // refreshed.
  auto* galaxy = dynamic_cast<map::GalaxyWindow*>(main_child_);
  if (galaxy == nullptr) return;
  CampaignScope scope(GetCampaign());
  galaxy->RefreshStatusPanel();
}

}  // namespace qor::app
