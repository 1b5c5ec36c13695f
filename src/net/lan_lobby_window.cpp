// The lobby window's life, its message dispatch, its pointer and key routing and the commands that feed
// the LAN session.
#include "net/lan_lobby_window.h"

#include <cstring>
#include <memory>
#include <utility>

#include "app/app_globals.h"
#include "app/lan_application.h"
#include "app/qorvessan_application.h"
#include "minwin/cursor_image.h"
#include "minwin/font_face.h"
#include "minwin/gdi_object.h"
#include "minwin/host_window.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "minwin/window_timer.h"
#include "net/lan_clock.h"
#include "net/lan_game.h"
#include "net/lan_lobby_layout.h"
#include "net/lan_transport.h"

namespace qor::net {

namespace {

using namespace lobby;

constexpr uint32_t kLobbyStyle = 0x54000000u;  // child | visible | clip-siblings
constexpr uint32_t kMouseWheel = 0x020A;
constexpr uint32_t kEnter = 13;
constexpr uint32_t kEscape = 27;
constexpr uint32_t kPageUp = 33;
constexpr uint32_t kPageDown = 34;
constexpr uint32_t kTabKey = 9;

// The negative height asks for the height of the characters, not of the whole line cell. The
// caller owns the font and must delete it.
ui::HFONT MakeFont(int32_t height, int32_t weight) {
  minwin::LOGFONTA font{};
  font.lfHeight = -height;
  font.lfWidth = 0;
  font.lfWeight = weight;
  font.lfCharSet = 1;
  font.lfQuality = 2;
  font.lfPitchAndFamily = 0x31;
  // The structure starts zeroed and the copy stops one byte short, so the face name stays
  // terminated.
  std::strncpy(font.lfFaceName, "Arial", sizeof(font.lfFaceName) - 1);
  return minwin::CreateFontIndirectA(&font);
}

}  // namespace

LanLobbyWindow::LanLobbyWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                               ui::QorWindow* parent, LanLobbyOptions options)
    : ui::QorWindow(module, "LAN_LOBBY_WINDOW", kLobbyStyle, x, y, width, height, parent, nullptr,
                    static_cast<ui::HBRUSH>(minwin::GetStockObject(minwin::BLACK_BRUSH)), nullptr,
                    minwin::LoadCursorA(nullptr, minwin::IDC_ARROW), 0, 0),
      options_(std::move(options)) {
  SetId(kLobbyChildId);
  titleFont_ = MakeFont(22, 700);
  largeFont_ = MakeFont(15, 400);
  normalFont_ = MakeFont(13, 400);
  smallFont_ = MakeFont(11, 400);
  // Nearby games are being found while the host tab is still shown.
  if (LanGame* game = Game()) game->StartDiscovery(kDefaultLanPort);
}

LanLobbyWindow::~LanLobbyWindow() {
  // The handle may already be 0 if the window was destroyed earlier; there is no timer left to
  // stop then.
  if (Handle() != 0) minwin::KillTimer(Handle(), kLobbyTimerId);
  for (ui::HFONT font : {titleFont_, largeFont_, normalFont_, smallFont_}) {
    if (font != 0) minwin::DeleteObject(font);
  }
}

// Looked up anew on each call, through the option if one is given. Code that calls Shutdown
// fetches the game again afterwards and does not go on with the earlier pointer.
LanGame* LanLobbyWindow::Game() const { return options_.game ? options_.game() : CurrentLanGame(); }

// The clock can be replaced through the options, so the expiry of status messages can run on a
// supplied time.
int64_t LanLobbyWindow::Now() const {
  return (options_.clock != nullptr ? *options_.clock : DefaultLanClock()).Now();
}

void LanLobbyWindow::Repaint() {
  // Marks the whole client area for a later WM_PAINT and draws nothing now. The 0 asks for no
  // background erase, which avoids flicker as Paint fills everything.
  if (Handle() != 0) minwin::InvalidateRect(Handle(), nullptr, 0);
}

ui::LRESULT LanLobbyWindow::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  switch (message) {
    case minwin::WM_CREATE:
      minwin::SetTimer(Handle(), kLobbyTimerId, kLobbyTimerMs, nullptr);
      return 0;
    case minwin::WM_PAINT: {
      minwin::PAINTSTRUCT paint{};
      const ui::HDC dc = minwin::BeginPaint(Handle(), &paint);
      if (dc != 0) Paint(dc);
      // BeginPaint and EndPaint run as a pair even when no device context came back. Without
      // BeginPaint the area would stay invalid and WM_PAINT would keep coming.
      minwin::EndPaint(Handle(), &paint);
      return 0;
    }
    case minwin::WM_ERASEBKGND:
      // The painter fills the whole client area itself.
      return 1;
    case minwin::WM_KEYDOWN: {
      const auto key = static_cast<uint32_t>(wParam);
      const bool host_tab = tab_ == kTabHost;
      // The page keys count just on the host tab, the one with a paged list. Other keys go to the
      // base class; Enter is handled as a character in WM_CHAR below.
      if (key == kEscape || key == kTabKey || (host_tab && (key == kPageUp || key == kPageDown))) {
        OnKeyDown(key);
        return 0;
      }
      return ui::QorWindow::WindowProc(message, wParam, lParam);
    }
    case minwin::WM_CHAR:
      if (static_cast<uint32_t>(wParam) == kEnter) {
        OnEnter();
      } else {
        OnChar(static_cast<uint32_t>(wParam));
      }
      return 0;
    case minwin::WM_TIMER:
      // A timer with another id is left to the base class.
      if (wParam != kLobbyTimerId) return ui::QorWindow::WindowProc(message, wParam, lParam);
      OnTimer();
      return 0;
    case minwin::WM_LBUTTONUP:
      // The coordinates are signed 16-bit halves: 0xFFFF is -1, a point left of or above the
      // client area, not 65535.
      OnClick(static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF));
      return 0;
    case kMouseWheel:
      // The join tab has no pages, so the wheel goes to the base class there.
      if (tab_ != kTabHost) return ui::QorWindow::WindowProc(message, wParam, lParam);
      // Turned away from the player: back a page; towards (or not at all): forward.
      ChangeSavedPage(static_cast<int16_t>((wParam >> 16) & 0xFFFF) > 0 ? -1 : 1);
      return 0;
    default:
      return ui::QorWindow::WindowProc(message, wParam, lParam);
  }
}

void LanLobbyWindow::OnTimer() {
  ++timerTicks_;
  LanGame* game = Game();
  RefreshSavedCampaigns(game, false);
  RefreshShareAddress(game, false);
  // Repainting on every tick is what makes an expired message vanish and changes in the session or
  // the nearby list appear without any input.
  Repaint();
}

void LanLobbyWindow::OnKeyDown(uint32_t key) {
  switch (key) {
    case kEscape:
      Leave();
      return;
    case kPageUp:
      ChangeSavedPage(-1);
      return;
    case kPageDown:
      ChangeSavedPage(1);
      return;
    case kTabKey:
      if (tab_ == kTabHost) {
        focus_ = kFocusSessionName;
      } else {
        // On the join tab the key switches the address field's focus on and off; on the host tab
        // it can just set it.
        focus_ = focus_ == kFocusAddress ? kFocusNone : kFocusAddress;
      }
      Repaint();
      return;
    default:
      return;
  }
}

// Enter clicks the button a player would press next.
void LanLobbyWindow::OnEnter() {
  LanGame* game = Game();
  if (tab_ == kTabHost) {
    if (game == nullptr || !game->IsHost()) {
      // This point lies inside kHostButton, as (540, 420) does in kStartButton and (245, 360) in
      // kConnect. If one of those rectangles moves, its point here must move with it.
      OnClick(120, 255);
    } else if (game->IsLinkUp() && game->IsLocallyReady() && game->IsPeerReady()) {
      OnClick(540, 420);
    }
    return;
  }
  // While a join is under way Enter does nothing, so it can't press CANCEL by accident.
  if (game == nullptr || !game->IsGuest()) OnClick(245, 360);
}

void LanLobbyWindow::Leave() {
  // The session ends before the application is sent to the main menu phase.
  if (LanGame* game = Game()) game->Shutdown();
  app::AppQuitQorvessan(kPhaseMainMenu);
}

void LanLobbyWindow::SwitchTab(int32_t tab) {
  // Clicking the tab already shown leaves the session, the focus and the saved list alone.
  if (tab == tab_) {
    Repaint();
    return;
  }
  LanGame* game = Game();
  // Host and guest roles belong to one tab each, so a session in the role of the tab being left is
  // shut down first. An idle game is kept.
  if (game != nullptr && game->IsActive() &&
      ((tab == kTabJoin && game->IsHost()) || (tab == kTabHost && game->IsGuest()))) {
    game->Shutdown();
    game = Game();
  }
  tab_ = tab;
  focus_ = kFocusNone;
  if (tab == kTabJoin && game != nullptr) game->StartDiscovery(kDefaultLanPort);
  // Forced, so that a tab change lists the checkpoints anew; a selected one stays selected if it
  // is still there.
  RefreshSavedCampaigns(game, true);
  Repaint();
}

void LanLobbyWindow::OnClick(int32_t x, int32_t y) {
  // Tests run from the general to the particular: back and tabs first, then the current tab's
  // elements, then the bottom buttons. Elements of the other tab overlap these, so the split by
  // tab must come before their tests.
  LanGame* game = Game();
  if (Hits(kBack, x, y)) {
    Leave();
    return;
  }
  if (Hits(kHostTab, x, y) || Hits(kJoinTab, x, y)) {
    SwitchTab(Hits(kHostTab, x, y) ? kTabHost : kTabJoin);
    return;
  }
  const bool guest = game != nullptr && game->IsGuest();
  if (tab_ == kTabJoin) {
    if (Hits(kScan, x, y)) {
      if (game != nullptr) game->StartDiscovery(kDefaultLanPort);
      SetStatusMessage("Scanning local network for games...", false);
      Repaint();
      return;
    }
    if (game != nullptr) {
      const std::vector<DiscoveredHost> hosts = game->ListHosts();
      for (size_t i = 0; i < hosts.size() && i < kNearbyRows; ++i) {
        if (Hits(Row(kNearbyRow, kNearbyStep, static_cast<int32_t>(i)), x, y)) {
          ChooseNearbyGame(*game, hosts[i]);
          return;
        }
      }
    }
    if (Hits(kPaste, x, y)) {
      if (!guest) PasteIntoField(kFocusAddress);
      return;
    }
    if (Hits(kAddressField, x, y)) {
      if (!guest) {
        focus_ = kFocusAddress;
        // Typing an address replaces the nearby choice, and PaintJoinPanel does not pick a game by
        // itself while this field has the focus.
        DropSelectedHost();
      }
      minwin::SetFocus(Handle());
      Repaint();
      return;
    }
    if (Hits(kConnect, x, y)) {
      if (game == nullptr) return;
      if (guest) {
        game->Shutdown();
        game = Game();
        game->StartDiscovery(kDefaultLanPort);
        statusText_.clear();
        Repaint();
      } else {
        ConnectToHost(*game);
      }
      return;
    }
  } else {
    if (Hits(kSessionField, x, y)) {
      // During an active session the name does not take the focus, but the window still takes the
      // keyboard focus so that its keys work.
      if (game == nullptr || !game->IsActive()) focus_ = kFocusSessionName;
      minwin::SetFocus(Handle());
      Repaint();
      return;
    }
    if (Hits(kHostButton, x, y)) {
      if (game != nullptr) ClickHostButton(*game);
      return;
    }
    const bool hosting = game != nullptr && game->IsHost();
    if (Hits(kNextIp, x, y)) {
      if (hosting && localAddresses_.size() >= 2) {
        // Wraps round: with three addresses, index 2 is followed by 0.
        shareIndex_ = (shareIndex_ + 1) % localAddresses_.size();
        // Must be forced: the port is unchanged and a text exists, so an unforced refresh would
        // keep the old address.
        RefreshShareAddress(game, true);
        Repaint();
      }
      return;
    }
    if (Hits(kCopy, x, y)) {
      if (hosting) Copy(true);
      return;
    }
    if (Hits(kSettingsPanel, x, y)) {
      // With a checkpoint selected the settings come from it, so the buttons do nothing; the click
      // is used up either way.
      if (selectedSaved_ < 0 || static_cast<size_t>(selectedSaved_) >= savedCampaigns_.size()) {
        ClickSettingsButton(game, x, y);
      }
      return;
    }
    if (Hits(kLowerPanel, x, y) && ClickSavedPanel(x, y)) return;
  }
  if (x >= kBottomButtonsLeft) ClickBottomButtons(game, x, y);
}

void LanLobbyWindow::ClickHostButton(LanGame& game) {
  focus_ = kFocusNone;
  statusText_.clear();
  // Follows the game across a Shutdown, after which Game() is asked again, so the refresh at the
  // end works on the current one.
  LanGame* current = &game;
  if (game.IsHost()) {
    game.Shutdown();
    current = Game();
    localAddresses_.clear();
    shareIndex_ = 0;
    shareText_.clear();
  } else {
    // A join in progress ends first.
    if (game.IsActive()) {
      game.Shutdown();
      current = Game();
    }
    // Settings are pushed after Host has succeeded, because PushCampaignSettings does nothing for
    // a game that is not hosting.
    if (current != nullptr && current->Host(TrimAsciiSpace(sessionName_), kDefaultLanPort)) {
      PushCampaignSettings(current);
      RefreshShareAddress(current, true);
    }
  }
  RefreshSavedCampaigns(current, true);
  Repaint();
}

// A hosting game's own settings take precedence; otherwise the choices kept in the window are
// given. Painter and click handler both use this, so a click starts from the values on show.
void LanLobbyWindow::StartingSettings(LanGame* game, int32_t& side, int32_t& size, int32_t& victory) const {
  if (game != nullptr && game->IsHost()) {
    const LanCampaignSettings& settings = game->GetSettings();
    side = static_cast<int32_t>(settings.side);
    size = static_cast<int32_t>(settings.galaxySize);
    victory = static_cast<int32_t>(settings.victory);
    return;
  }
  side = chosenSide_;
  size = chosenGalaxySize_;
  victory = chosenVictory_;
}

void LanLobbyWindow::ClickSettingsButton(LanGame* game, int32_t x, int32_t y) {
  int32_t side = 0;
  int32_t size = 0;
  int32_t victory = 0;
  // Starting from the current values means that a click on one row leaves the other two as they
  // were.
  StartingSettings(game, side, size, victory);
  bool hit = false;
  for (int32_t i = 0; i < 2; ++i) {
    if (Hits(kSideButtons[i], x, y)) side = i + 1, hit = true;
    if (Hits(kVictoryButtons[i], x, y)) victory = i + 1, hit = true;
  }
  for (int32_t i = 0; i < 3; ++i) {
    if (Hits(kSizeButtons[i], x, y)) size = i + 1, hit = true;
  }
  if (!hit) return;
  // Kept in the window even when not hosting, so choices made beforehand reach the session once it
  // opens. They must be stored before the push, which reads them.
  chosenSide_ = side;
  chosenGalaxySize_ = size;
  chosenVictory_ = victory;
  PushCampaignSettings(game);
  Repaint();
}

void LanLobbyWindow::ClickBottomButtons(LanGame* game, int32_t x, int32_t y) {
  if (game == nullptr) return;
  if (Hits(kStartButton, x, y)) {
    // The cast gives null if the parent is not an application that can run LAN campaigns; the
    // start click is then ignored.
    auto* application = dynamic_cast<app::LanApplication*>(Parent());
    if (!game->IsHost() || !game->IsLinkUp() || !game->IsLocallyReady() || !game->IsPeerReady() ||
        application == nullptr) {
      return;
    }
    // Taken before the forced refresh, which may clear the selection. Comparing it with the state
    // afterwards tells a checkpoint that has just vanished from a campaign that was new all along.
    const bool offered_saved = tab_ == kTabHost && selectedSaved_ >= 0 &&
                               static_cast<size_t>(selectedSaved_) < savedCampaigns_.size();
    RefreshSavedCampaigns(game, true);
    const bool still_saved = tab_ == kTabHost && selectedSaved_ >= 0 &&
                             static_cast<size_t>(selectedSaved_) < savedCampaigns_.size();
    if (still_saved) {
      game->ResumeCampaign(*application, savedCampaigns_[static_cast<size_t>(selectedSaved_)].path);
    } else if (offered_saved) {
      // Both players agreed to resume that campaign: a new galaxy instead would not be what they chose.
      // The new-campaign settings go out (both must select Ready again) and nothing starts.
      PushCampaignSettings(game);
      SetStatusMessage("The selected checkpoint is no longer available.", true);
    } else {
      game->StartCampaign(*application);
    }
    Repaint();
    return;
  }
  // Readiness can be changed just while linked; the same button also takes it back.
  if (Hits(kReadyButton, x, y) && game->IsLinkUp()) {
    game->SetReady(!game->IsLocallyReady());
    Repaint();
  }
}

void LanLobbyWindow::Copy(bool report_failure) {
  // On failure the caller decides: with report_failure an error is shown, without it the status
  // line stays as it was and nothing is repainted.
  if (minwin::SetClipboardString(shareText_.c_str())) {
    SetStatusMessage("Copied " + shareText_ + " to clipboard.", false);
  } else if (report_failure) {
    SetStatusMessage("Could not copy address to clipboard.", true);
  } else {
    return;
  }
  Repaint();
}

void LanLobbyWindow::RefreshShareAddress(LanGame* game, bool force) {
  if (game == nullptr || !game->IsHost()) {
    // When hosting ends the whole share state is cleared, so the next session starts with the
    // first address and an empty text that forces a rebuild.
    localAddresses_.clear();
    shareIndex_ = 0;
    shareText_.clear();
    sharePort_ = 0;
    return;
  }
  const uint16_t port = game->GetPort();
  // Timer ticks and paints call this often; the addresses are listed again just when forced, when
  // no text exists or when the port changed.
  if (!force && !shareText_.empty() && sharePort_ == port) return;
  localAddresses_ = options_.localAddresses ? options_.localAddresses() : LocalIPv4Addresses();
  // The loopback address keeps the list from being empty, which the index below needs.
  if (localAddresses_.empty()) localAddresses_.push_back("127.0.0.1");
  // The new list may be shorter than the one the index was chosen from.
  if (shareIndex_ >= localAddresses_.size()) shareIndex_ = 0;
  shareText_ = localAddresses_[shareIndex_] + ":" + std::to_string(port);
  sharePort_ = port;
}

void LanLobbyWindow::PushCampaignSettings(LanGame* game) {
  if (game == nullptr || !game->IsHost()) return;
  // A copy keeps the session's seed.
  LanCampaignSettings settings = game->GetSettings();
  if (selectedSaved_ >= 0 && static_cast<size_t>(selectedSaved_) < savedCampaigns_.size()) {
    const CheckpointMetadata& saved = savedCampaigns_[static_cast<size_t>(selectedSaved_)].metadata;
    // Galaxy size and victory are not set in this branch and keep their earlier values;
    // PaintSettingsPanel leaves them out for a checkpoint.
    settings.side = saved.side;
    settings.resume = 1;
    settings.resumeName = saved.campaignName;
    settings.resumeTick = saved.gameTick;
  } else {
    settings.side = static_cast<uint32_t>(chosenSide_);
    settings.galaxySize = static_cast<uint32_t>(chosenGalaxySize_);
    settings.victory = static_cast<uint32_t>(chosenVictory_);
    // The resume fields must be cleared as well, or the guest would go on seeing the checkpoint
    // offered before.
    settings.resume = 0;
    settings.resumeName.clear();
    settings.resumeTick = 0;
  }
  game->SetCampaignSettings(settings);
}

void LanLobbyWindow::SetStatusMessage(const std::string& text, bool is_error) {
  statusText_ = text;
  statusIsError_ = is_error;
  // A new message replaces the old one and restarts the full display time.
  statusExpiry_ = Now() + kLobbyStatusNs;
}

std::unique_ptr<ui::QorWindow> LanGame::CreateLobbyWindow(app::QorvessanApplication& application, int32_t x, int32_t y,
                                                          int32_t width, int32_t height) {
  // Uses default options; the application becomes the parent, which ClickBottomButtons later casts
  // to start the campaign. The caller owns the window.
  return std::make_unique<LanLobbyWindow>(application.Module(), x, y, width, height, &application);
}

std::string LanLobbyWindow::ShownStatusMessage() const {
  // An expired message is hidden, not erased: the text stays stored until it is replaced or
  // cleared. Empty means that PaintBottom shows the game's status.
  return !statusText_.empty() && Now() < statusExpiry_ ? statusText_ : std::string();
}

}  // namespace qor::net
