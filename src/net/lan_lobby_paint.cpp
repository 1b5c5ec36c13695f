// The lobby's painter: the whole screen redrawn on every paint from the window's fields and the LAN game as
// it is now.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "minwin/device_context.h"
#include "minwin/draw_primitives.h"
#include "minwin/gdi_object.h"
#include "minwin/palette.h"
#include "minwin/text_draw.h"
#include "net/lan_game.h"
#include "net/lan_lobby_layout.h"
#include "net/lan_lobby_window.h"

namespace qor::net {

namespace {

using namespace lobby;

// The background mode for SetBkMode that leaves the pixels between the letters alone.
constexpr int32_t kTransparent = 1;
constexpr const char* kCaret = "|";

// Every colour the screen paints with.
constexpr std::array<uint32_t, 17> kScreenColours = {
    kBackground,   kGridLine,     kBrightText,       kDimText,         kPanelFill, kPanelBorder,
    kAccent,       kPressedFill,  kButtonFill,       kDisabledFill,    kDisabledText, kSelectedRowFill,
    kFocusedFieldFill, kFieldFill, kWarning,          kError,           kStatusFill,
};

// The screen's colours realised in the system palette while it paints. On the way into the lobby the
// application resets the system palette to its static colours, and a colour no palette has put there is
// drawn as the nearest of those: greys instead of the screen's blues.
class RealizedScreenColours {
 public:
  // Builds a logical palette of the screen's colours, selects it into the device context and
  // realises it. It must exist before the first drawing call of a paint, since pixels drawn
  // earlier would be matched against the old palette.
  explicit RealizedScreenColours(ui::HDC dc) : dc_(dc) {
    // LOGPALETTE already holds one entry, so the buffer adds room for the other 16 of the 17
    // colours behind it.
    std::array<uint8_t, sizeof(minwin::LOGPALETTE) + (kScreenColours.size() - 1) * sizeof(minwin::PALETTEENTRY)>
        storage{};
    auto* logical = reinterpret_cast<minwin::LOGPALETTE*>(storage.data());
    // CreatePalette expects this version number in the structure.
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<uint16_t>(kScreenColours.size());
    for (size_t i = 0; i < kScreenColours.size(); ++i) {
      const uint32_t colour = kScreenColours[i];
      // Takes the COLORREF apart from the low byte up: kAccent gives red 54, green 213, blue 207.
      logical->palPalEntry[i] = minwin::PALETTEENTRY{static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                                                     static_cast<uint8_t>(colour >> 16), 0};
    }
    palette_ = minwin::CreatePalette(logical);
    // Without a palette the paint still goes on, with whatever colours the system finds; palette_
    // stays 0 and tells the destructor that there is nothing to undo.
    if (palette_ == 0) return;
    // The last argument 0 asks for a foreground palette, which may claim system entries when it is
    // realised; a background one would be mapped to what is already there.
    previous_ = minwin::SelectPalette(dc_, palette_, 0);
    minwin::RealizePalette(dc_);
  }
  ~RealizedScreenColours() {
    if (palette_ == 0) return;
    // The previous palette goes back in first, because a palette must not be deleted while a
    // device context still has it selected.
    minwin::SelectPalette(dc_, previous_, 0);
    minwin::DeleteObject(palette_);
  }
  // A copy would restore and delete the same palette a second time.
  RealizedScreenColours(const RealizedScreenColours&) = delete;
  RealizedScreenColours& operator=(const RealizedScreenColours&) = delete;

 private:
  // Borrowed: the device context must outlive this object. In Paint it does, as WindowProc calls
  // EndPaint after Paint has returned.
  ui::HDC dc_;
  minwin::HPALETTE palette_ = 0;
  minwin::HPALETTE previous_ = 0;
};

}  // namespace

// Maps a slot to a font the window owns. A value without a case gets the large font, so a new slot
// needs its own case here.
ui::HFONT LanLobbyWindow::FontOfSlot(int32_t slot) const {
  switch (slot) {
    case kTitleSlot:
      return titleFont_;
    case kNormalSlot:
      return normalFont_;
    case kSmallSlot:
      return smallFont_;
    default:
      return largeFont_;
  }
}

// Draws fill and one-pixel border in a single Rectangle call, with a pen and brush made for this
// call alone.
void LanLobbyWindow::DrawPanel(ui::HDC dc, const ui::RECT& rect, uint32_t fill, uint32_t border) {
  const minwin::HPEN pen = minwin::CreatePen(0, 1, border);
  const minwin::HBRUSH brush = minwin::CreateSolidBrush(fill);
  const minwin::HGDIOBJ old_pen = minwin::SelectObject(dc, pen);
  const minwin::HGDIOBJ old_brush = minwin::SelectObject(dc, brush);
  minwin::Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
  // The old objects go back before the deletes: GDI does not delete a pen or brush that is still
  // selected, and every panel of every paint would then leak one.
  minwin::SelectObject(dc, old_brush);
  minwin::SelectObject(dc, old_pen);
  minwin::DeleteObject(brush);
  minwin::DeleteObject(pen);
}

// Draws text over whatever is already there, so the panel behind a label must be painted first.
// The text colour and background mode stay changed afterwards; each label sets its own.
void LanLobbyWindow::DrawLabel(ui::HDC dc, const ui::RECT& rect, const std::string& text, uint32_t colour,
                               int32_t font_slot, uint32_t format) {
  const minwin::HGDIOBJ old_font = minwin::SelectObject(dc, FontOfSlot(font_slot));
  minwin::SetTextColor(dc, colour);
  minwin::SetBkMode(dc, kTransparent);
  // DrawTextA takes a pointer to a rectangle it may write to, so it gets a copy and the shared
  // layout constant stays untouched.
  ui::RECT area = rect;
  minwin::DrawTextA(dc, text.c_str(), -1, &area, format);
  minwin::SelectObject(dc, old_font);
}

void LanLobbyWindow::DrawButton(ui::HDC dc, const ui::RECT& rect, const char* caption, bool pressed, bool enabled,
                                int32_t font_slot) {
  // Pressed wins over disabled. A button that is both, such as the side of a selected checkpoint,
  // keeps the accent colours and so still shows the value although it can't be clicked.
  const uint32_t fill = pressed ? kPressedFill : enabled ? kButtonFill : kDisabledFill;
  DrawPanel(dc, rect, fill, pressed ? kAccent : kPanelBorder);
  DrawLabel(dc, rect, caption, pressed ? kAccent : enabled ? kBrightText : kDisabledText, font_slot, kCentred);
}

// Paints from back to front: background, grid, headings, panels with their contents, then the
// bottom. The game is looked up once and handed to the helpers; it may be null, and they test for
// that.
void LanLobbyWindow::Paint(ui::HDC dc) {
  // Declared first so that it is destroyed last: the palette stays selected until the last element
  // is drawn.
  const RealizedScreenColours colours(dc);
  LanGame* game = Game();
  const int32_t width = ClientWidth();
  const int32_t height = ClientHeight();
  const minwin::HBRUSH background = minwin::CreateSolidBrush(kBackground);
  const ui::RECT client{0, 0, width, height};
  minwin::FillRect(dc, &client, background);
  minwin::DeleteObject(background);

  const minwin::HPEN grid = minwin::CreatePen(0, 1, kGridLine);
  const minwin::HGDIOBJ old_pen = minwin::SelectObject(dc, grid);
  // At a height of 480 the lines run from y 62 to y 478, 14 of them. Panels drawn later cover
  // their part of the grid.
  for (int32_t y = kGridFirst; y < height; y += kGridStep) {
    minwin::MoveToEx(dc, 0, y, nullptr);
    minwin::LineTo(dc, width, y);
  }
  minwin::SelectObject(dc, old_pen);
  minwin::DeleteObject(grid);

  DrawLabel(dc, kTitle, "LAN MULTIPLAYER", kBrightText, kTitleSlot, kTopLeft);
  DrawLabel(dc, kSubtitle, "Two players on the same network", kDimText, kNormalSlot, kTopLeft);
  DrawButton(dc, kBack, "BACK", false, true, kNormalSlot);
  DrawButton(dc, kHostTab, "HOST A GAME", tab_ == kTabHost, true, kNormalSlot);
  DrawButton(dc, kJoinTab, "JOIN A GAME", tab_ == kTabJoin, true, kNormalSlot);
  // Both refreshes come before the panels, which read the saved list, the selection and the share
  // text. Unforced, they return early when the data is already loaded, so a paint does not
  // normally list checkpoints or addresses anew.
  RefreshSavedCampaigns(game, false);
  RefreshShareAddress(game, false);

  DrawPanel(dc, kLeftPanel, kPanelFill, kPanelBorder);
  if (tab_ == kTabJoin) {
    PaintJoinPanel(dc, game);
    PaintSettingsPanel(dc, game);
    // The lower panel's frame is drawn here for the join tab, since PaintGuestLines draws text
    // alone; PaintSavedCampaigns draws the frame itself.
    DrawPanel(dc, kLowerPanel, kPanelFill, kPanelBorder);
    PaintGuestLines(dc, game);
  } else {
    PaintHostPanel(dc, game);
    PaintSettingsPanel(dc, game);
    PaintSavedCampaigns(dc);
  }
  PaintBottom(dc, game);
}

void LanLobbyWindow::PaintHostPanel(ui::HDC dc, LanGame* game) {
  const bool hosting = game != nullptr && game->IsHost();
  const bool focused = focus_ == kFocusSessionName;
  DrawLabel(dc, kHostHeading, "HOST A CAMPAIGN", kAccent, kNormalSlot, kTopLeft);
  DrawLabel(dc, kSessionLabel, "SESSION NAME", kDimText, kNormalSlot, kTopLeft);
  DrawPanel(dc, kSessionField, focused ? kFocusedFieldFill : kFieldFill, focused ? kAccent : kPanelBorder);
  // The caret shows while the name can still be edited: an active session hides it even if the
  // field kept the focus. Without a game the field counts as editable.
  const bool caret = focused && CaretPhaseOn() && (game == nullptr || !game->IsActive());
  DrawLabel(dc, kSessionText, sessionName_ + (caret ? kCaret : ""), kBrightText, kLargeSlot, kLine);
  DrawButton(dc, kHostButton, hosting ? "CANCEL HOSTING" : "HOST SESSION", hosting, true, kNormalSlot);
  if (hosting) {
    DrawLabel(dc, kShareLabel, "SHARE THIS ADDRESS", kDimText, kNormalSlot, kTopLeft);
    // With one address there is nothing to step to; OnClick likewise ignores this spot below two
    // addresses.
    if (localAddresses_.size() > 1) DrawButton(dc, kNextIp, "NEXT IP", false, true, kSmallSlot);
    DrawLabel(dc, kShareText, shareText_, kAccent, kNormalSlot, kLine);
    DrawButton(dc, kCopy, "COPY", false, true, kSmallSlot);
  } else {
    DrawLabel(dc, kHostHelp, "Create a session for a nearby player.", kDimText, kNormalSlot, kWrapped);
  }
  // Tested apart from hosting, because a host without a connected player has no peer whose
  // readiness could be shown.
  if (game != nullptr && game->IsLinkUp()) {
    const bool ready = game->IsPeerReady();
    DrawLabel(dc, kPeerLine, ready ? "Player connected and ready." : "Player connected; waiting for ready.",
              ready ? kAccent : kWarning, kNormalSlot, kWrapped);
  }
}

void LanLobbyWindow::PaintJoinPanel(ui::HDC dc, LanGame* game) {
  const bool guest = game != nullptr && game->IsGuest();
  // OnClick fetches the list again and walks it with the same rectangles and row limit, so a
  // change to the order or number of rows here must be made there too.
  const std::vector<DiscoveredHost> hosts = game != nullptr ? game->ListHosts() : std::vector<DiscoveredHost>();
  // The only nearby game is the one meant, unless the player is typing an address.
  if (hosts.size() == 1 && addressText_.empty() && focus_ != kFocusAddress && selectedHostAddress_.empty()) {
    // This paint changes the window's state: the choice stays after it. As the selected address is
    // then no longer empty, a second game found later does not move the selection.
    selectedHostAddress_ = hosts.front().address;
    selectedHostPort_ = hosts.front().port;
  }
  DrawLabel(dc, kNearbyHeading, "NEARBY GAMES", kAccent, kNormalSlot, kTopLeft);
  DrawButton(dc, kScan, "SCAN", false, true, kNormalSlot);
  for (size_t i = 0; i < hosts.size() && i < kNearbyRows; ++i) {
    const DiscoveredHost& host = hosts[i];
    // Address and port are compared together, since two sessions can share an address and differ
    // in the port alone.
    const bool selected = host.address == selectedHostAddress_ && host.port == selectedHostPort_;
    const auto row = static_cast<int32_t>(i);
    DrawPanel(dc, Row(kNearbyRow, kNearbyStep, row), selected ? kSelectedRowFill : kButtonFill,
              selected ? kAccent : kPanelBorder);
    std::string caption = host.name + " - " + host.address;
    // The port is named just when it is not the default, which keeps the usual caption short.
    if (host.port != kDefaultLanPort) caption += ":" + std::to_string(host.port);
    DrawLabel(dc, Row(kNearbyCaption, kNearbyStep, row), caption, selected ? kBrightText : kDimText, kNormalSlot,
              kLine);
  }
  if (hosts.empty()) {
    DrawLabel(dc, kNoGames, "No games found. Make sure both computers are on the same network.", kDimText,
              kNormalSlot, kWrapped);
  }
  DrawLabel(dc, kAddressLabel, "OR ENTER AN ADDRESS", kDimText, kNormalSlot, kTopLeft);
  // Drawn disabled for a guest, in step with OnClick, which ignores a paste while a join is under
  // way.
  DrawButton(dc, kPaste, "PASTE", false, !guest, kSmallSlot);
  const bool focused = focus_ == kFocusAddress;
  DrawPanel(dc, kAddressField, focused ? kFocusedFieldFill : kFieldFill, focused ? kAccent : kPanelBorder);
  // The grey sample appears just when the field is empty and unfocused. An empty field with the
  // focus shows the caret alone, so the sample can't be mistaken for typed text.
  if (!addressText_.empty() || focused) {
    const bool caret = focused && CaretPhaseOn() && !guest;
    DrawLabel(dc, kAddressText, addressText_ + (caret ? kCaret : ""), kBrightText, kNormalSlot, kLine);
  } else {
    DrawLabel(dc, kAddressText, "192.168.x.x", kDisabledText, kNormalSlot, kLine);
  }
  DrawButton(dc, kConnect, guest ? "CANCEL" : "CONNECT", false, true, kNormalSlot);
}

// Works out three button values and an enabled flag from one of three sources: the selected
// checkpoint, the host tab's settings, or what the connected host sent. On the join tab without a
// link the values stay 0, so the buttons are neither pressed nor enabled.
void LanLobbyWindow::PaintSettingsPanel(ui::HDC dc, LanGame* game) {
  LanCampaignSettings settings;
  if (game != nullptr) settings = game->GetSettings();
  const bool link_up = game != nullptr && game->IsLinkUp();
  // The index is checked against the list as well as against -1, and is compared as unsigned only
  // after the test for negative values.
  const bool saved = tab_ == kTabHost && selectedSaved_ >= 0 &&
                     static_cast<size_t>(selectedSaved_) < savedCampaigns_.size();
  bool checkpoint = false;
  bool enabled = false;
  // 0: nothing pressed in that row.
  int32_t side = 0;
  int32_t size = 0;
  int32_t victory = 0;
  if (saved) {
    checkpoint = true;
    // Just the side is taken from the checkpoint. Size and victory stay 0, so those rows show no
    // pressed button, and enabled stays false, as OnClick ignores this panel while a checkpoint is
    // selected.
    side = savedCampaigns_[static_cast<size_t>(selectedSaved_)].metadata.side;
  } else if (tab_ == kTabHost) {
    StartingSettings(game, side, size, victory);
    enabled = game == nullptr || !game->IsGuest();
  } else if (link_up) {
    // The guest plays the side the host leaves; its own choice does not count here.
    checkpoint = settings.resume != 0;
    // Sides are 1 and 2, so subtracting from 3 swaps them: a host on 1 (Alliance) leaves 2
    // (Empire) to the guest.
    side = 3 - static_cast<int32_t>(settings.side);
    // For a resumed campaign the size and victory fields are not shown: PushCampaignSettings
    // leaves them at their earlier values then, and they need not match the checkpoint.
    if (!checkpoint) {
      size = static_cast<int32_t>(settings.galaxySize);
      victory = static_cast<int32_t>(settings.victory);
    }
  }
  DrawPanel(dc, kSettingsPanel, kPanelFill, kPanelBorder);
  DrawLabel(dc, kSettingsTitle, checkpoint ? "CHECKPOINT SETTINGS" : "CAMPAIGN SETTINGS", kAccent, kNormalSlot,
            kTopLeft);
  DrawLabel(dc, kFactionLabel, "YOUR FACTION", kDimText, kSmallSlot, kTopLeft);
  static constexpr const char* kSides[2] = {"Alliance", "Empire"};
  static constexpr const char* kSizes[3] = {"Small", "Medium", "Large"};
  static constexpr const char* kVictories[2] = {"Standard", "HQ only"};
  for (int32_t i = 0; i < 2; ++i) DrawButton(dc, kSideButtons[i], kSides[i], side == i + 1, enabled, kNormalSlot);
  DrawLabel(dc, kGalaxyLabel, "GALAXY", kDimText, kNormalSlot, kTopLeft);
  for (int32_t i = 0; i < 3; ++i) DrawButton(dc, kSizeButtons[i], kSizes[i], size == i + 1, enabled, kNormalSlot);
  DrawLabel(dc, kVictoryLabel, "VICTORY", kDimText, kNormalSlot, kTopLeft);
  for (int32_t i = 0; i < 2; ++i) {
    DrawButton(dc, kVictoryButtons[i], kVictories[i], victory == i + 1, enabled, kNormalSlot);
  }
}

// Shows one of three stages: no join yet, joining without a link, and linked. The first two return
// early, so the code below can rely on a game with a link.
void LanLobbyWindow::PaintGuestLines(ui::HDC dc, LanGame* game) {
  const bool link_up = game != nullptr && game->IsLinkUp();
  const bool joining = game != nullptr && game->IsGuest();
  if (game == nullptr || (!link_up && !joining)) {
    DrawLabel(dc, kGuestHeading, "READY TO JOIN?", kAccent, kNormalSlot, kTopLeft);
    DrawLabel(dc, kGuestText, "Select a nearby game (double-click to join) or enter the host's IPv4 address.",
              kDimText, kNormalSlot, kWrapped);
    return;
  }
  if (!link_up) {
    DrawLabel(dc, kGuestHeading, "CONNECTING TO HOST", kWarning, kNormalSlot, kTopLeft);
    DrawLabel(dc, kGuestText, "Waiting for the host to respond. Check the host address and firewall if needed.",
              kDimText, kNormalSlot, kWrapped);
    return;
  }
  const LanCampaignSettings& settings = game->GetSettings();
  if (settings.resume != 0) {
    DrawLabel(dc, kGuestHeading, "RESUMING CAMPAIGN", kAccent, kNormalSlot, kTopLeft);
    // A checkpoint may have been saved without a campaign name; a general one stands in so that
    // the sentence still reads well.
    const std::string name = settings.resumeName.empty() ? "Saved LAN campaign" : settings.resumeName;
    DrawLabel(dc, kResumeText,
              name + " (tick " + std::to_string(settings.resumeTick) + "). Select Ready Up when set.", kDimText,
              kNormalSlot, kWrapped);
  } else {
    DrawLabel(dc, kGuestHeading, "CONNECTED TO HOST", kAccent, kNormalSlot, kTopLeft);
    DrawLabel(dc, kGuestText, "The host chooses settings. Select Ready Up when you are set.", kDimText, kNormalSlot,
              kWrapped);
  }
  const bool ready = game->IsPeerReady();
  DrawLabel(dc, kGuestReady, ready ? "Host is ready." : "Waiting for host to be ready.", ready ? kAccent : kWarning,
            kNormalSlot, kTopLeft);
}

void LanLobbyWindow::PaintSavedCampaigns(ui::HDC dc) {
  DrawPanel(dc, kLowerPanel, kPanelFill, kPanelBorder);
  DrawLabel(dc, kSavedHeading, "RESUME CAMPAIGN", kAccent, kNormalSlot, kTopLeft);
  // Shown pressed while the selection is -1, which means a new campaign and no checkpoint.
  DrawButton(dc, kSavedNew, "NEW", selectedSaved_ == -1, true, kNormalSlot);
  DrawButton(dc, kSavedBack, "<", false, savedPage_ > 0, kNormalSlot);
  // savedPage_ counts from 0: with two pages, page 0 enables this button and page 1 does not.
  DrawButton(dc, kSavedForward, ">", false, savedPage_ + 1 < SavedPageCount(), kNormalSlot);
  for (size_t i = 0; i < kSavedRowsPerPage; ++i) {
    // With three rows a page, row 2 of page 1 is entry 5. The last page may be partly filled, so
    // the loop stops at the end of the list.
    const size_t index = savedPage_ * kSavedRowsPerPage + i;
    if (index >= savedCampaigns_.size()) break;
    const bool selected = selectedSaved_ == static_cast<int64_t>(index);
    const auto row = static_cast<int32_t>(i);
    if (selected) DrawPanel(dc, Row(kSavedRow, kSavedStep, row), kSelectedRowFill, kAccent);
    DrawLabel(dc, Row(kSavedCaption, kSavedStep, row), SavedCampaignCaption(savedCampaigns_[index]),
              selected ? kBrightText : kDimText, kSmallSlot, kLine);
  }
  if (savedCampaigns_.empty()) {
    DrawLabel(dc, kNoSaved, "No saved LAN campaigns yet.", kDimText, kNormalSlot, kTopLeft);
  }
}

// The status line takes the first text there is: the window's own timed message, then the game's
// status, then a general network hint. Without a game it says that the service is unavailable.
void LanLobbyWindow::PaintBottom(ui::HDC dc, LanGame* game) {
  DrawPanel(dc, kStatusPanel, kStatusFill, kPanelBorder);
  std::string status = ShownStatusMessage();
  uint32_t colour = kDimText;
  if (!status.empty()) {
    colour = statusIsError_ ? kError : kAccent;
  } else if (game != nullptr) {
    status = game->GetStatusText();
    if (status.empty()) status = "Same network required. Allow local network access in your firewall settings.";
    // An ended session outranks a link, so the error colour wins when both are reported.
    colour = game->HasEnded() ? kError : game->IsLinkUp() ? kAccent : kDimText;
  } else {
    status = "LAN service is unavailable.";
  }
  DrawLabel(dc, kStatusLine, status, colour, kNormalSlot, kWrapped);
  DrawLabel(dc, kSaveHint, "F8 saves manually; autosaves every 5 min.", kDimText, kSmallSlot, kSingle);
  DrawLabel(dc, kPortHint, "Guest Wi-Fi may isolate devices. Port 47624.", kDimText, kSmallSlot, kSingle);

  const bool link_up = game != nullptr && game->IsLinkUp();
  const bool ready = game != nullptr && game->IsLocallyReady();
  // Needs the link as well as both ready flags; the start button and the join tab's caption build
  // on it.
  const bool all_ready = link_up && ready && game->IsPeerReady();
  DrawButton(dc, kReadyButton, ready ? "READY" : "READY UP", ready, link_up, kSmallSlot);
  // The same conditions that ClickBottomButtons tests before starting; change both together, or
  // the button would look enabled and do nothing.
  const bool start_enabled = game != nullptr && game->IsHost() && all_ready;
  if (tab_ == kTabJoin) {
    // For a guest this button is a display: start_enabled needs the host role, and the pressed
    // look marks that both players are ready.
    DrawButton(dc, kStartButton, all_ready ? "WAIT FOR HOST" : "HOST STARTS", all_ready, start_enabled, kSmallSlot);
  } else {
    const bool saved = selectedSaved_ >= 0 && static_cast<size_t>(selectedSaved_) < savedCampaigns_.size();
    DrawButton(dc, kStartButton, saved ? "RESUME SELECTED" : "START CAMPAIGN", false, start_enabled, kSmallSlot);
  }
}

}  // namespace qor::net
