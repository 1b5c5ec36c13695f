// The LAN MULTIPLAYER screen: the application's full-client child in which two players on one network set
// up a two-computer campaign (host a session or join one, choose the settings or a saved LAN campaign, mark
// themselves ready, start). It keeps only what the player edits or selects; everything about the session is
// read from the LAN game each time it paints or a command runs. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/checkpoint_file.h"
#include "net/lan_discovery.h"
#include "ui/toolkit/qor_window.h"

namespace qor::app {
class LanApplication;
}

namespace qor::net {

class LanClock;
class LanGame;
struct LanCampaignSettings;

inline constexpr int32_t kLobbyChildId = 14;
inline constexpr uint32_t kLobbyTimerId = 14;
inline constexpr uint32_t kLobbyTimerMs = 150;
inline constexpr size_t kSessionNameLimit = 48;
inline constexpr size_t kAddressLimit = 64;
inline constexpr size_t kSavedRowsPerPage = 3;
inline constexpr size_t kNearbyRows = 5;
inline constexpr int64_t kLobbyStatusNs = 4000000000;
inline constexpr int64_t kDoubleClickNs = 500000000;
inline constexpr const char* kDefaultSessionName = "Qorvessan Campaign";

enum LanLobbyFocus : int32_t { kFocusNone = 0, kFocusSessionName = 1, kFocusAddress = 2 };
enum LanLobbyTab : int32_t { kTabHost = 0, kTabJoin = 1 };

// A copy without leading and trailing blanks, tabs, line feeds and carriage returns.
std::string TrimAsciiSpace(const std::string& text);
// The saved list's caption of a checkpoint: its local creation time ("%b %d %H:%M"), " - Auto" or
// " - Manual", the campaign name and " - " in front, cut to 41 characters and "..." from 45 on.
std::string SavedCampaignCaption(const CheckpointListEntry& entry);

// What the lobby reaches besides its own fields; each left empty is the program's own.
struct LanLobbyOptions {
  // The LAN game, asked afresh for every paint and command; null means no LAN service. Empty: CurrentLanGame.
  std::function<LanGame*()> game;
  // The steady clock of the caret, double clicks and status messages. Null: the LAN layer's steady clock.
  LanClock* clock = nullptr;
  // This computer's IPv4 addresses for sharing. Empty: LocalIPv4Addresses.
  std::function<std::vector<std::string>()> localAddresses;
};

class LanLobbyWindow final : public ui::QorWindow {
 public:
  // The parent is the application; only an application that runs LAN campaigns can start one.
  LanLobbyWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, ui::QorWindow* parent,
                 LanLobbyOptions options = {});
  ~LanLobbyWindow() override;

  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override;

  void Paint(ui::HDC dc);
  // A left-button release at client coordinates.
  void OnClick(int32_t x, int32_t y);
  // A WM_CHAR other than Enter.
  void OnChar(uint32_t code);
  // 1 the session name, 2 the address; anything else does nothing.
  void PasteIntoField(int32_t kind);
  void ConnectToHost(LanGame& game);
  // Loads the saved LAN campaigns (always when forced, else only the first time), keeping the selected one.
  void RefreshSavedCampaigns(LanGame* game, bool force);
  // -1 back, +1 forward, 0 stays; any of them drops the selected saved campaign.
  void ChangeSavedPage(int32_t direction);
  void RefreshShareAddress(LanGame* game, bool force);
  // Host: the lobby's choice (or the selected saved campaign) to the session, which clears both ready flags.
  void PushCampaignSettings(LanGame* game);
  void SetStatusMessage(const std::string& text, bool is_error);

  // ---- what the screen holds ----
  const std::string& SessionName() const { return sessionName_; }
  const std::string& AddressText() const { return addressText_; }
  int32_t ChosenSide() const { return chosenSide_; }
  int32_t ChosenGalaxySize() const { return chosenGalaxySize_; }
  int32_t ChosenVictory() const { return chosenVictory_; }
  const std::string& SelectedHostAddress() const { return selectedHostAddress_; }
  uint16_t SelectedHostPort() const { return selectedHostPort_; }
  int64_t SelectedSaved() const { return selectedSaved_; }
  uint64_t SavedPage() const { return savedPage_; }
  uint64_t SavedPageCount() const;
  const std::vector<CheckpointListEntry>& SavedCampaigns() const { return savedCampaigns_; }
  const std::vector<std::string>& LocalAddresses() const { return localAddresses_; }
  uint64_t ShareIndex() const { return shareIndex_; }
  const std::string& ShareText() const { return shareText_; }
  const std::string& StatusText() const { return statusText_; }
  bool StatusIsError() const { return statusIsError_; }
  // The lobby's own message while it still shows, else empty.
  std::string ShownStatusMessage() const;
  int32_t Focus() const { return focus_; }
  int32_t Tab() const { return tab_; }
  uint32_t TimerTicks() const { return timerTicks_; }
  bool CaretPhaseOn() const { return (timerTicks_ / 3) % 2 == 0; }

 private:
  LanGame* Game() const;
  int64_t Now() const;
  void Repaint();
  void OnTimer();
  void OnKeyDown(uint32_t key);
  void OnEnter();
  void Leave();
  void SwitchTab(int32_t tab);
  void ClickSettingsButton(LanGame* game, int32_t x, int32_t y);
  // The RESUME CAMPAIGN panel; false when the click is for the bottom buttons.
  bool ClickSavedPanel(int32_t x, int32_t y);
  void ClickBottomButtons(LanGame* game, int32_t x, int32_t y);
  void ClickHostButton(LanGame& game);
  void ChooseNearbyGame(LanGame& game, const DiscoveredHost& host);
  void DropSelectedHost();
  // The share text to the clipboard; a failure is reported only when asked.
  void Copy(bool report_failure);
  // The settings a new campaign is offered with: the session's when hosting, else the lobby's choice.
  void StartingSettings(LanGame* game, int32_t& side, int32_t& size, int32_t& victory) const;

  // lan_lobby_paint.cpp
  void DrawButton(ui::HDC dc, const ui::RECT& rect, const char* caption, bool pressed, bool enabled,
                  int32_t font_slot);
  void PaintSettingsPanel(ui::HDC dc, LanGame* game);
  void PaintSavedCampaigns(ui::HDC dc);
  void PaintHostPanel(ui::HDC dc, LanGame* game);
  void PaintJoinPanel(ui::HDC dc, LanGame* game);
  void PaintGuestLines(ui::HDC dc, LanGame* game);
  void PaintBottom(ui::HDC dc, LanGame* game);
  void DrawLabel(ui::HDC dc, const ui::RECT& rect, const std::string& text, uint32_t colour, int32_t font_slot,
                 uint32_t format);
  void DrawPanel(ui::HDC dc, const ui::RECT& rect, uint32_t fill, uint32_t border);
  ui::HFONT FontOfSlot(int32_t slot) const;

  LanLobbyOptions options_;
  ui::HFONT titleFont_ = 0;
  ui::HFONT largeFont_ = 0;
  ui::HFONT normalFont_ = 0;
  ui::HFONT smallFont_ = 0;
  std::string sessionName_ = kDefaultSessionName;
  std::string addressText_;
  int32_t chosenSide_ = 1;
  int32_t chosenGalaxySize_ = 1;
  int32_t chosenVictory_ = 1;
  std::string selectedHostAddress_;
  uint16_t selectedHostPort_ = 0;
  int64_t lastHostClickTime_ = 0;
  std::string lastHostClickAddress_;
  uint16_t lastHostClickPort_ = 0;
  int64_t selectedSaved_ = -1;
  uint64_t savedPage_ = 0;
  std::vector<CheckpointListEntry> savedCampaigns_;
  bool savedLoaded_ = false;
  std::vector<std::string> localAddresses_;
  uint64_t shareIndex_ = 0;
  std::string shareText_;
  uint16_t sharePort_ = 0;
  std::string statusText_;
  bool statusIsError_ = false;
  int64_t statusExpiry_ = 0;
  int32_t focus_ = kFocusNone;
  int32_t tab_ = kTabHost;
  uint32_t timerTicks_ = 0;
};

}  // namespace qor::net
