// The LAN MULTIPLAYER screen over real LAN games in a private network namespace: hosting, sharing the
// address, the settings and ready flags, the start; nearby games, their rows and double clicks, the guest's
// panel, connecting from the address field; the saved campaigns and their resume.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lan_lobby_fixture.h"
#include "net/checkpoint_file.h"
#include "net/lan_discovery.h"
#include "net/lan_game.h"
#include "net/lan_lobby_layout.h"
#include "net/lan_lobby_window.h"
#include "os/socket.h"
#include "support/scoped_environment.h"

namespace qor::net {
namespace {

using test::GameDataInstall;
using test::PollUntil;
using test::SessionUnderTest;

constexpr uint32_t kCtrlC = 3;
constexpr uint32_t kCtrlU = 21;
constexpr int64_t kMs = 1000000;

// Answers the lobby's discovery probes as several hosts would, each from 127.0.0.1 with its own
// instance, name and TCP port.
class AnsweringHosts {
 public:
  struct Entry {
    std::string name;
    uint16_t port;
  };
  bool Open() {
    if (os::OpenSocket(os::SocketKind::kDatagram, &socket_) != 0) return false;
    os::SetNonBlocking(socket_);
    return os::BindSocket(socket_, os::Ipv4Endpoint{os::kIpv4Loopback, kDefaultLanPort}) == 0;
  }
  // Answers every probe waiting; true when one came.
  bool Answer(const std::vector<Entry>& entries) {
    bool answered = false;
    uint8_t buffer[256];
    os::Ipv4Endpoint from;
    int error = 0;
    while (os::ReceiveDatagram(socket_, buffer, sizeof buffer, &from, &error) >= 0) {
      uint64_t instance = 1;
      for (const Entry& entry : entries) {
        const Bytes answer = EncodeDiscoveryAnswer(entry.port, entry.name, instance++);
        os::SendDatagram(socket_, answer.data(), answer.size(), os::Ipv4Endpoint{os::kIpv4Loopback, from.port},
                         &error);
      }
      answered = true;
    }
    return answered;
  }

 private:
  os::Socket socket_;
};

class LanLobbySessionTest : public test::LobbySessionFixture {
 protected:
  // Polls the sessions and delivers the lobby's messages until the condition holds.
  bool Until(const std::vector<SessionUnderTest*>& sessions, const std::function<bool()>& done) {
    return PollUntil(
        [&] {
          for (SessionUnderTest* session : sessions) session->Poll();
          Pump();
        },
        done);
  }
  bool Linked(SessionUnderTest& host, SessionUnderTest& guest) {
    return Until({&host, &guest},
                 [&] { return host.game->Record().handshakeDone && guest.game->Record().handshakeDone; });
  }
  // The session's ready flag travels to the other computer.
  bool Ready(SessionUnderTest& from, SessionUnderTest& to) {
    from.game->SetReady(true);
    return Until({&from, &to}, [&] { return to.game->IsPeerReady(); });
  }
  bool StatusReads(const std::string& text) {
    Tick();
    return lobby_->ShownStatusMessage() == text;
  }

  GameDataInstall install_;
};

TEST_F(LanLobbySessionTest, HostingSharesTheAddressPushesTheSettingsAndStartsOnlyWithBothPlayersReady) {
  SessionUnderTest host(install_, lan_clock_);
  lobby_ = MakeLobby(host.game.get());
  // Scanning from the start, on the host tab.
  EXPECT_TRUE(host.game->Record().discovery->IsScanning());
  Click(100, 200);
  Char(kCtrlU);
  Type("  Nebula Front ");
  Char('\r');
  ASSERT_TRUE(host.game->IsHost());
  EXPECT_EQ(host.game->GetPort(), kDefaultLanPort);
  EXPECT_EQ(host.game->Record().campaignName, "Nebula Front");
  EXPECT_EQ(lobby_->Focus(), kFocusNone);
  // The lobby's choice went to the session.
  EXPECT_EQ(host.game->GetSettings().side, 1u);
  EXPECT_EQ(host.game->GetSettings().resume, 0u);
  EXPECT_EQ(lobby_->ShareText(), "192.168.1.20:47624");
  // Typing is refused while a session is active.
  Click(100, 200);
  Char('x');
  EXPECT_EQ(lobby_->SessionName(), "  Nebula Front ");
  // NEXT IP walks the addresses; a tick with the same port keeps the choice.
  Click(250, 290);
  EXPECT_EQ(lobby_->ShareText(), "10.1.2.3:47624");
  Tick();
  EXPECT_EQ(lobby_->ShareText(), "10.1.2.3:47624");
  // COPY and Ctrl+C put it on the clipboard.
  Click(260, 315);
  EXPECT_EQ(lobby_->ShownStatusMessage(), "Copied 10.1.2.3:47624 to clipboard.");
  EXPECT_EQ(minwin::GetClipboardString(), "10.1.2.3:47624");
  minwin::SetClipboardString("other");
  Char(kCtrlC);
  EXPECT_EQ(minwin::GetClipboardString(), "10.1.2.3:47624");

  // A settings click pushes the three values.
  Click(550, 170);
  Click(570, 240);
  EXPECT_EQ(host.game->GetSettings().side, 2u);
  EXPECT_EQ(host.game->GetSettings().galaxySize, 1u);
  EXPECT_EQ(host.game->GetSettings().victory, 2u);
  EXPECT_EQ(lobby_->ChosenSide(), 2);

  SessionUnderTest guest(install_, lan_clock_);
  ASSERT_TRUE(guest.game->Join("127.0.0.1", kDefaultLanPort));
  ASSERT_TRUE(Linked(host, guest));
  Tick();
  // "Player connected; waiting for ready." in the warning colour, then the ready line in the accent.
  EXPECT_TRUE(Shows(lobby::kPeerLine, lobby::kWarning));
  ASSERT_TRUE(Ready(guest, host));
  Tick();
  EXPECT_FALSE(Shows(lobby::kPeerLine, lobby::kWarning));
  EXPECT_TRUE(Shows(lobby::kPeerLine, lobby::kAccent));
  // The host is not ready yet: Enter does nothing.
  Char('\r');
  EXPECT_TRUE(app_->started_sides.empty());
  Click(438, 420);
  ASSERT_TRUE(host.game->IsLocallyReady());
  // Another settings click clears both ready flags.
  Click(515, 205);
  EXPECT_EQ(host.game->GetSettings().galaxySize, 2u);
  EXPECT_FALSE(host.game->IsLocallyReady());
  EXPECT_FALSE(host.game->IsPeerReady());
  ASSERT_TRUE(Until({&host, &guest}, [&] { return guest.game->GetSettings().galaxySize == 2; }));
  ASSERT_TRUE(Ready(guest, host));
  Click(438, 420);
  Tick();
  EXPECT_TRUE(MatchesPicture("lobby_hosting_with_a_ready_guest"));
  // Both ready: Enter is START CAMPAIGN.
  Char('\r');
  EXPECT_EQ(app_->started_sides, std::vector<int32_t>{2});
}

TEST_F(LanLobbySessionTest, CancelHostingEndsTheSessionAndAJoinTabSwitchEndsHostingAndScansAgain) {
  SessionUnderTest host(install_, lan_clock_);
  addresses_ = {"192.168.7.7"};
  lobby_ = MakeLobby(host.game.get());
  Click(120, 255);
  ASSERT_TRUE(host.game->IsHost());
  // One address: no NEXT IP.
  Click(250, 290);
  EXPECT_EQ(lobby_->ShareText(), "192.168.7.7:47624");
  Click(120, 255);
  EXPECT_FALSE(host.game->IsActive());
  EXPECT_TRUE(lobby_->ShareText().empty());
  EXPECT_TRUE(lobby_->LocalAddresses().empty());
  Click(120, 255);
  ASSERT_TRUE(host.game->IsHost());
  Click(240, 90);
  EXPECT_FALSE(host.game->IsActive());
  EXPECT_EQ(lobby_->Tab(), kTabJoin);
  EXPECT_TRUE(host.game->Record().discovery->IsScanning());
  // Back on the host tab with nothing to end, the idle session stays.
  Click(90, 90);
  EXPECT_EQ(lobby_->Tab(), kTabHost);
  EXPECT_FALSE(host.game->IsActive());
}

TEST_F(LanLobbySessionTest, TheShareTextFollowsAChangedPortAtTheNextTickAndKeepsTheChosenAddress) {
  SessionUnderTest host(install_, lan_clock_);
  lobby_ = MakeLobby(host.game.get());
  Click(120, 255);
  Click(250, 290);
  ASSERT_EQ(lobby_->ShareText(), "10.1.2.3:47624");
  // The session hosts again on another port: the next tick shows it, on the address chosen with NEXT IP.
  ASSERT_TRUE(host.game->Host("Elsewhere", 47630));
  EXPECT_EQ(lobby_->ShareText(), "10.1.2.3:47624");
  Tick();
  EXPECT_EQ(lobby_->ShareText(), "10.1.2.3:47630");
  EXPECT_EQ(lobby_->ShareIndex(), 1u);
  // Fewer addresses than the choice: back to the first.
  addresses_ = {};
  ASSERT_TRUE(host.game->Host("Elsewhere", 47631));
  Tick();
  EXPECT_EQ(lobby_->ShareText(), "127.0.0.1:47631");
}

TEST_F(LanLobbySessionTest, NearbyGamesShowFiveRowsWithTheirPortsAndTwoQuickClicksOnOneRowJoin) {
  SessionUnderTest lobby_game(install_, lan_clock_);
  AnsweringHosts answers;
  ASSERT_TRUE(answers.Open());
  lobby_ = MakeLobby(lobby_game.game.get());
  Click(240, 90);
  Tick();
  EXPECT_TRUE(lobby_game.game->ListHosts().empty());
  EXPECT_TRUE(Shows(lobby::kNoGames, lobby::kDimText));
  const std::vector<AnsweringHosts::Entry> six = {{"Nebula Front", 47624}, {"Outer Rim", 47700}, {"Core", 5000},
                                                  {"Four", 4}, {"Five", 47625}, {"Six", 6000}};
  ASSERT_TRUE(Until({&lobby_game}, [&] {
    answers.Answer(six);
    return lobby_game.game->ListHosts().size() == 6;
  }));
  Tick();
  // Several games and none chosen: CONNECT asks for one.
  Click(240, 360);
  EXPECT_EQ(lobby_->ShownStatusMessage(), "Select a nearby game or enter the host's IPv4 address.");
  EXPECT_FALSE(lobby_game.game->IsActive());
  // Six hosts: five rows; a sixth row's place is empty.
  EXPECT_EQ(Screen().At(41, 160 + 31 * 4 + 10) >> 8, test::RgbOf(lobby::kButtonFill));
  EXPECT_EQ(Screen().At(41, 160 + 31 * 5 + 10) >> 8, test::RgbOf(lobby::kPanelFill));

  // Two clicks 600 ms apart only select; on two rows they only select.
  Click(100, 170);
  EXPECT_EQ(lobby_->SelectedHostAddress(), "127.0.0.1");
  lan_clock_.Advance(600 * kMs);
  Click(100, 170);
  EXPECT_FALSE(lobby_game.game->IsActive());
  lan_clock_.Advance(100 * kMs);
  Click(100, 201);
  EXPECT_EQ(lobby_->SelectedHostPort(), 47700);
  EXPECT_FALSE(lobby_game.game->IsActive());
  // Ctrl+C in the address field is a character like any other there: the chosen game goes, nothing is copied.
  ASSERT_TRUE(minwin::SetClipboardString("kept"));
  Key(9);
  ASSERT_EQ(lobby_->Focus(), kFocusAddress);
  Char(kCtrlC);
  EXPECT_EQ(lobby_->SelectedHostPort(), 0);
  EXPECT_TRUE(lobby_->AddressText().empty());
  EXPECT_EQ(minwin::GetClipboardString(), "kept");
  // A typed address drops the selection.
  Click(100, 360);
  EXPECT_EQ(lobby_->SelectedHostPort(), 0);
  Type("192.168.1.9");
  Tick();
  EXPECT_TRUE(MatchesPicture("lobby_join_with_nearby_games_and_an_address"));

  // Two clicks within 500 ms join that row's host.
  Click(100, 232);
  lan_clock_.Advance(500 * kMs);
  Click(100, 232);
  ASSERT_TRUE(lobby_game.game->IsGuest());
  EXPECT_EQ(lobby_game.game->Record().hostAddress, "127.0.0.1");
  EXPECT_EQ(lobby_game.game->GetPort(), 5000);
  EXPECT_TRUE(lobby_->AddressText().empty());
  // While joining the address field refuses the focus and CANCEL ends the join and scans again.
  Click(100, 360);
  EXPECT_EQ(lobby_->Focus(), kFocusNone);
  Click(240, 360);
  EXPECT_FALSE(lobby_game.game->IsActive());
  EXPECT_TRUE(lobby_game.game->Record().discovery->IsScanning());
}

TEST_F(LanLobbySessionTest, ConnectReadsAnAddressAndAPortOrTheChosenGameAndSaysWhatIsMissing) {
  SessionUnderTest lobby_game(install_, lan_clock_);
  lobby_ = MakeLobby(lobby_game.game.get());
  Click(240, 90);
  const char* kInvalidPort = "Invalid port number. Use address or address:port (1-65535).";
  const struct {
    const char* address;
    const char* message;
  } refused[] = {
      {":", kInvalidPort},
      {":0", kInvalidPort},
      {":65536", kInvalidPort},
      {":12a", kInvalidPort},
      {"127.0.0.1:99999999999999999999", kInvalidPort},
      {":123", "Enter a host IPv4 address before connecting."},
      {"", "Select a nearby game or enter the host's IPv4 address."},
  };
  for (const auto& c : refused) {
    Click(100, 360);
    Char(kCtrlU);
    Type(c.address);
    Click(240, 360);
    EXPECT_EQ(lobby_->ShownStatusMessage(), c.message) << c.address;
    EXPECT_TRUE(lobby_->StatusIsError()) << c.address;
    EXPECT_FALSE(lobby_game.game->IsActive()) << c.address;
  }
  // Blanks around the address and the port are dropped; Enter connects.
  Click(100, 360);
  Char(kCtrlU);
  Type(" 127.0.0.1 : 4000 ");
  Char('\r');
  ASSERT_TRUE(lobby_game.game->IsGuest());
  EXPECT_EQ(lobby_game.game->Record().hostAddress, "127.0.0.1");
  EXPECT_EQ(lobby_game.game->GetPort(), 4000);
  EXPECT_EQ(lobby_->Focus(), kFocusNone);
  // While joining Enter does nothing.
  Char('\r');
  EXPECT_TRUE(lobby_game.game->IsGuest());
}

TEST_F(LanLobbySessionTest, AGuestSeesTheHostsOfferInItsPanelAndTheOnlyNearbyGameIsChosenForIt) {
  SessionUnderTest host(install_, lan_clock_);
  ASSERT_TRUE(host.game->Host("Nebula Front", kDefaultLanPort));
  LanCampaignSettings empire;
  empire.side = 2;
  empire.galaxySize = 3;
  empire.victory = 2;
  host.game->SetCampaignSettings(empire);
  SessionUnderTest guest(install_, lan_clock_);
  lobby_ = MakeLobby(guest.game.get());
  Click(240, 90);
  ASSERT_TRUE(Until({&host, &guest}, [&] { return guest.game->ListHosts().size() == 1; }));
  // The only game becomes the chosen one when the screen paints, and CONNECT joins it.
  Tick();
  EXPECT_EQ(lobby_->SelectedHostAddress(), "127.0.0.1");
  Click(240, 360);
  ASSERT_TRUE(guest.game->IsGuest());
  Tick();
  // CONNECTING TO HOST in the warning colour, then CONNECTED TO HOST in the accent.
  EXPECT_TRUE(Shows(lobby::kGuestHeading, lobby::kWarning));
  ASSERT_TRUE(Linked(host, guest));
  Tick();
  EXPECT_TRUE(Shows(lobby::kGuestHeading, lobby::kAccent));
  EXPECT_TRUE(Shows(lobby::kGuestReady, lobby::kWarning));
  ASSERT_TRUE(Until({&host, &guest}, [&] { return guest.game->GetSettings().side == 2; }));
  Tick();
  // Linked to an Empire host the guest plays the Alliance: Alliance shows pressed, and nothing is enabled.
  const test::ColourPicture linked = Screen();
  EXPECT_EQ(linked.At(440, 158) >> 8, test::RgbOf(lobby::kPressedFill));
  EXPECT_EQ(linked.At(520, 158) >> 8, test::RgbOf(lobby::kDisabledFill));
  EXPECT_EQ(linked.At(560, 195) >> 8, test::RgbOf(lobby::kPressedFill));
  ASSERT_TRUE(Ready(host, guest));
  Tick();
  EXPECT_TRUE(Shows(lobby::kGuestReady, lobby::kAccent));
  EXPECT_FALSE(Shows(lobby::kGuestReady, lobby::kWarning));
  EXPECT_EQ(Screen().At(lobby::kReadyButton.left + 3, lobby::kReadyButton.top + 3) >> 8, test::RgbOf(lobby::kButtonFill));
  // The guest's own ready: both ready, the start button reads WAIT FOR HOST, pressed.
  Click(438, 420);
  ASSERT_TRUE(Until({&host, &guest}, [&] { return host.game->IsPeerReady(); }));
  Tick();
  EXPECT_EQ(Screen().At(lobby::kStartButton.left + 3, lobby::kStartButton.top + 3) >> 8, test::RgbOf(lobby::kPressedFill));
  // The start button is the host's: here it does nothing.
  Click(540, 420);
  EXPECT_TRUE(app_->started_sides.empty());

  // A saved campaign offered: RESUMING CAMPAIGN with its name, or the placeholder name when it has none.
  LanCampaignSettings resume = empire;
  resume.resume = 1;
  resume.resumeName = "";
  resume.resumeTick = 77;
  host.game->SetCampaignSettings(resume);
  ASSERT_TRUE(Until({&host, &guest}, [&] { return guest.game->GetSettings().resume == 1; }));
  Tick();
  EXPECT_EQ(Screen().At(560, 195) >> 8, test::RgbOf(lobby::kDisabledFill)) << "no galaxy size while resuming";
  EXPECT_TRUE(MatchesPicture("lobby_guest_offered_a_saved_campaign"));
  // Back on the host tab the join ends.
  Click(90, 90);
  EXPECT_FALSE(guest.game->IsActive());
}

TEST_F(LanLobbySessionTest, OnlyALobbyWhoseParentRunsLanCampaignsStartsOne) {
  SessionUnderTest host(install_, lan_clock_);
  ui::AppResources resources("Arial");
  ui::QorApp plain(nullptr, "PlainParent", 0x90000000u, 0, 0, 640, 480, nullptr, 0, nullptr, nullptr, 0, 0,
                   &resources);
  ASSERT_TRUE(plain.Create(false));
  LanLobbyOptions options;
  options.game = [&host] { return host.game.get(); };
  options.clock = &lan_clock_;
  {
    test::LanLobbyWindowPtr orphan(new LanLobbyWindow(plain.Module(), 0, 0, 640, 480, &plain, options));
    ASSERT_TRUE(orphan->Create(false));
    orphan->OnClick(120, 255);
    ASSERT_TRUE(host.game->IsHost());
    SessionUnderTest guest(install_, lan_clock_);
    ASSERT_TRUE(guest.game->Join("127.0.0.1", kDefaultLanPort));
    ASSERT_TRUE(Linked(host, guest));
    ASSERT_TRUE(Ready(guest, host));
    orphan->OnClick(438, 420);
    ASSERT_TRUE(host.game->IsLocallyReady());
    orphan->OnClick(540, 420);
    // StartCampaign never ran: the session still waits in the lobby with both ready.
    EXPECT_TRUE(host.game->IsLocallyReady());
    EXPECT_NE(host.game->GetStatusText(), "Could not create the campaign.");
  }
  plain.DestroyHandle();
}

// Seven checkpoints of one campaign, a minute apart, newest last.
std::vector<std::string> WriteSevenCheckpoints(const std::string& folder) {
  std::vector<std::string> paths;
  for (uint32_t i = 0; i < 7; ++i) {
    CheckpointMetadata metadata;
    metadata.campaignId = "campaign";
    metadata.sessionId = "session";
    metadata.gameTick = 100 * (i + 1);
    metadata.side = i % 2 == 0 ? 1 : 2;
    metadata.campaignName = i == 3 ? "" : "Front " + std::to_string(i + 1);
    metadata.createdAt = 1700000000 + 60 * i;
    metadata.payloadKind = 1;
    metadata.payloadVersion = 1;
    const Bytes payload = {1, 2, 3};
    const CheckpointWriteResult written = WriteCheckpointFile(folder, metadata, payload, i % 3 == 0, 10);
    EXPECT_TRUE(written.ok()) << written.error;
    paths.push_back(written.path);
  }
  return paths;
}

TEST_F(LanLobbySessionTest, SavedCampaignsPageByThreeAndASelectionIsOfferedAndResumed) {
  test::ScopedEnvironment zone("TZ", "UTC");
  tzset();
  const std::string folder = (install_.dir.path() / "saves").string();
  const std::vector<std::string> paths = WriteSevenCheckpoints(folder);
  SessionUnderTest host(install_, lan_clock_);
  lobby_ = MakeLobby(host.game.get());
  ASSERT_EQ(lobby_->SavedCampaigns().size(), 7u);
  EXPECT_EQ(lobby_->SavedPageCount(), 3u);
  // Newest first.
  EXPECT_EQ(lobby_->SavedCampaigns()[0].path, paths[6]);
  Key(34);
  Key(34);
  EXPECT_EQ(lobby_->SavedPage(), 2u);
  // Page 3 has one row: a click where a second would be does nothing.
  Click(400, 335);
  EXPECT_EQ(lobby_->SelectedSaved(), -1);
  Click(400, 312);
  EXPECT_EQ(lobby_->SelectedSaved(), 6);
  // Forward while drawn disabled keeps the page and drops the selection.
  Click(580, 286);
  EXPECT_EQ(lobby_->SavedPage(), 2u);
  EXPECT_EQ(lobby_->SelectedSaved(), -1);
  Wheel(120);
  EXPECT_EQ(lobby_->SavedPage(), 1u);
  Click(400, 334);
  ASSERT_EQ(lobby_->SelectedSaved(), 4);
  Tick();
  EXPECT_TRUE(MatchesPicture("lobby_saved_campaigns_page_two"));
  // The selected row again: NEW pressed and the campaign settings back.
  Click(400, 334);
  EXPECT_EQ(lobby_->SelectedSaved(), -1);
  EXPECT_EQ(Screen().At(lobby::kSavedNew.left + 2, lobby::kSavedNew.top + 2) >> 8, test::RgbOf(lobby::kPressedFill));
  Click(400, 312);
  // Page Up and "<" on page 1 keep it and drop the selection.
  Key(33);
  Key(33);
  ASSERT_EQ(lobby_->SavedPage(), 0u);
  Click(400, 312);
  ASSERT_EQ(lobby_->SelectedSaved(), 0);
  Key(33);
  EXPECT_EQ(lobby_->SavedPage(), 0u);
  EXPECT_EQ(lobby_->SelectedSaved(), -1);
  Click(400, 312);
  Click(545, 286);
  EXPECT_EQ(lobby_->SavedPage(), 0u);
  EXPECT_EQ(lobby_->SelectedSaved(), -1);
  // With a selection, a settings click changes nothing.
  Click(400, 312);
  Click(550, 170);
  EXPECT_EQ(lobby_->ChosenSide(), 1);
  Click(500, 286);
  Click(550, 170);
  EXPECT_EQ(lobby_->ChosenSide(), 2);

  // Hosting, a selection goes to the session with its side, name and tick.
  Click(120, 255);
  ASSERT_TRUE(host.game->IsHost());
  Click(400, 334);
  ASSERT_EQ(lobby_->SelectedSaved(), 1);
  const LanCampaignSettings& offered = host.game->GetSettings();
  EXPECT_EQ(offered.resume, 1u);
  EXPECT_EQ(offered.side, 2u);
  EXPECT_EQ(offered.resumeName, "Front 6");
  EXPECT_EQ(offered.resumeTick, 600u);
  SessionUnderTest guest(install_, lan_clock_);
  ASSERT_TRUE(guest.game->Join("127.0.0.1", kDefaultLanPort));
  ASSERT_TRUE(Linked(host, guest));
  ASSERT_TRUE(Ready(guest, host));
  Click(438, 420);
  // START resumes the file: its payload is no campaign of this game data, which the session says.
  Click(540, 420);
  EXPECT_TRUE(app_->started_sides.empty());
  EXPECT_EQ(host.game->GetStatusText(), "This checkpoint needs matching game data and a supported save format.");
}

TEST_F(LanLobbySessionTest, StartAfterTheSelectedCheckpointHasGoneStartsNothingAndSaysSo) {
  const std::string folder = (install_.dir.path() / "saves").string();
  const std::vector<std::string> paths = WriteSevenCheckpoints(folder);
  SessionUnderTest host(install_, lan_clock_);
  lobby_ = MakeLobby(host.game.get());
  Click(120, 255);
  Key(34);
  Key(34);
  Click(400, 312);
  ASSERT_EQ(lobby_->SelectedSaved(), 6);
  SessionUnderTest guest(install_, lan_clock_);
  ASSERT_TRUE(guest.game->Join("127.0.0.1", kDefaultLanPort));
  ASSERT_TRUE(Linked(host, guest));
  ASSERT_TRUE(Until({&host, &guest}, [&] { return guest.game->GetSettings().resume == 1; }));
  ASSERT_TRUE(Ready(guest, host));
  Click(438, 420);
  ASSERT_TRUE(host.game->IsLocallyReady());
  // Four files go, among them the selected one: three remain, one page.
  for (size_t i = 0; i < 4; ++i) std::filesystem::remove(paths[i]);
  Click(540, 420);
  EXPECT_TRUE(app_->started_sides.empty());
  EXPECT_EQ(lobby_->ShownStatusMessage(), "The selected checkpoint is no longer available.");
  EXPECT_TRUE(lobby_->StatusIsError());
  EXPECT_EQ(lobby_->SelectedSaved(), -1);
  EXPECT_EQ(lobby_->SavedPage(), 0u);
  // The new campaign's settings went out instead, and both must select Ready again.
  EXPECT_EQ(host.game->GetSettings().resume, 0u);
  EXPECT_FALSE(host.game->IsLocallyReady());
  EXPECT_FALSE(host.game->IsPeerReady());
}

}  // namespace
}  // namespace qor::net
