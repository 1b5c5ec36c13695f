// The LAN MULTIPLAYER screen without a LAN game: what a fresh screen shows and does, the grid, the hit
// areas, the text fields, the clipboard, the caret, the status message and the saved campaigns' captions.
#include <gtest/gtest.h>

#include <string>

#include "lan_lobby_fixture.h"
#include "minwin/host_window.h"
#include "net/lan_lobby_layout.h"
#include "net/lan_lobby_window.h"
#include "support/scoped_environment.h"

namespace qor::net {
namespace {

using test::LobbyScreenFixture;

constexpr uint32_t kLanLobbyWindowCtrlC = 3;
constexpr uint32_t kBackspace = 8;
constexpr uint32_t kLanLobbyWindowCtrlU = 21;
constexpr uint32_t kCtrlV = 22;
constexpr uint32_t kTabKey = 9;

class LanLobbyScreenTest : public LobbyScreenFixture {};

TEST_F(LanLobbyScreenTest, AFreshScreenWithoutALanGameShowsTheHostTabAndItsOwnSettingsAndItsCommandsDoNothing) {
  lobby_ = MakeLobby(nullptr);
  EXPECT_EQ(lobby_->Id(), 14);
  EXPECT_EQ(lobby_->Tab(), kTabHost);
  EXPECT_EQ(lobby_->Focus(), kFocusNone);
  EXPECT_EQ(lobby_->SessionName(), "Qorvessan Campaign");
  EXPECT_EQ(lobby_->ChosenSide(), 1);
  EXPECT_EQ(lobby_->ChosenGalaxySize(), 1);
  EXPECT_EQ(lobby_->ChosenVictory(), 1);
  EXPECT_EQ(lobby_->SelectedSaved(), -1);
  EXPECT_TRUE(MatchesPicture("lobby_host_idle_without_lan"));

  // Host, ready, start and copy find no session to act on.
  for (const auto& [x, y] : {std::pair{120, 255}, std::pair{438, 420}, std::pair{540, 420}, std::pair{260, 315}}) {
    Click(x, y);
  }
  Char('\r');
  EXPECT_TRUE(lobby_->ShareText().empty());
  EXPECT_TRUE(lobby_->StatusText().empty());
  EXPECT_TRUE(app_->started_sides.empty());
  // The settings are the lobby's own: they change, with nothing to push them to.
  Click(550, 170);
  Click(560, 200);
  Click(550, 240);
  EXPECT_EQ(lobby_->ChosenSide(), 2);
  EXPECT_EQ(lobby_->ChosenGalaxySize(), 3);
  EXPECT_EQ(lobby_->ChosenVictory(), 2);
  EXPECT_EQ(ScreenColour(520, 160), test::RgbOf(lobby::kPressedFill));
  EXPECT_EQ(ScreenColour(440, 160), test::RgbOf(lobby::kButtonFill));

  // SCAN still says it scans.
  Click(200, 90);
  ASSERT_EQ(lobby_->Tab(), kTabJoin);
  Click(250, 140);
  EXPECT_EQ(lobby_->ShownStatusMessage(), "Scanning local network for games...");
  EXPECT_FALSE(lobby_->StatusIsError());
}

TEST_F(LanLobbyScreenTest, TheGridRunsEveryThirtyTwoPixelsFromSixtyTwoAndAShortClientHasNone) {
  lobby_ = MakeLobby(nullptr);
  // Right of every panel only the grid and the background are drawn.
  const test::ColourPicture tall = Screen();
  for (int32_t y = 0; y < 480; ++y) {
    const bool line = y >= 62 && (y - 62) % 32 == 0;
    EXPECT_EQ(tall.At(630, y) >> 8, test::RgbOf(line ? lobby::kGridLine : lobby::kBackground)) << y;
  }
  EXPECT_EQ(tall.At(630, 478) >> 8, test::RgbOf(lobby::kGridLine));
  lobby_.reset();
  lobby_ = MakeLobby(nullptr, 640, 62);
  const test::ColourPicture short_client = Screen();
  for (int32_t y = 0; y < 62; ++y) EXPECT_EQ(short_client.At(630, y) >> 8, test::RgbOf(lobby::kBackground)) << y;
}

TEST_F(LanLobbyScreenTest, ButtonsActOnTheReleaseAndTheGapBetweenTheTabsDoesNothing) {
  lobby_ = MakeLobby(nullptr);
  // A press alone does nothing.
  Post(minwin::WM_LBUTTONDOWN, 1, (90 << 16) | 200);
  EXPECT_EQ(lobby_->Tab(), kTabHost);
  for (int32_t x = 164; x <= 169; ++x) {
    Click(x, 90);
    EXPECT_EQ(lobby_->Tab(), kTabHost) << x;
  }
  Click(170, 73);
  EXPECT_EQ(lobby_->Tab(), kTabJoin);
  Click(309, 107);
  EXPECT_EQ(lobby_->Tab(), kTabJoin);
  Click(163, 107);
  EXPECT_EQ(lobby_->Tab(), kTabHost);
}

TEST_F(LanLobbyScreenTest, TheFieldsTakePrintableCharactersUpToTheirLimitsAndEditWithBackspaceAndCtrlU) {
  lobby_ = MakeLobby(nullptr);
  // Typing without a focused field changes nothing.
  Char('x');
  EXPECT_EQ(lobby_->SessionName(), "Qorvessan Campaign");
  Click(100, 200);
  ASSERT_EQ(lobby_->Focus(), kFocusSessionName);
  Char(kLanLobbyWindowCtrlU);
  EXPECT_EQ(lobby_->SessionName(), "");
  Type(std::string(49, 'n'));
  EXPECT_EQ(lobby_->SessionName(), std::string(48, 'n'));
  Char(kBackspace);
  Char('\x7F');
  Char('\x01');
  EXPECT_EQ(lobby_->SessionName(), std::string(47, 'n'));
  // Ctrl+C is an ordinary character away from a hosted session: it changes no text.
  Char(kLanLobbyWindowCtrlC);
  EXPECT_EQ(lobby_->SessionName(), std::string(47, 'n'));
  // Tab gives the host tab's field the focus; the join tab's toggles.
  Click(200, 90);
  EXPECT_EQ(lobby_->Focus(), kFocusNone);
  Key(kTabKey);
  EXPECT_EQ(lobby_->Focus(), kFocusAddress);
  Type(std::string(65, '1'));
  EXPECT_EQ(lobby_->AddressText(), std::string(64, '1'));
  Char(kBackspace);
  EXPECT_EQ(lobby_->AddressText(), std::string(63, '1'));
  Key(kTabKey);
  EXPECT_EQ(lobby_->Focus(), kFocusNone);
  Char('2');
  EXPECT_EQ(lobby_->AddressText(), std::string(63, '1'));
}

TEST_F(LanLobbyScreenTest, APasteKeepsThePrintableCharactersUpToTheLimitAndSaysWhatIsWrongWithTheClipboard) {
  lobby_ = MakeLobby(nullptr);
  const struct {
    const char* name;
    std::string clipboard;
    int32_t tab;
    std::string kept;  // empty: refused with the message
    const char* message;
  } cases[] = {
      {"a long name", std::string(100, 'a'), kTabHost, std::string(48, 'a'), nullptr},
      {"a long address", std::string(100, '7'), kTabJoin, std::string(64, '7'), nullptr},
      {"blanks around an address", "  \t10.1.1.1:5000\r\n", kTabJoin, "10.1.1.1:5000", nullptr},
      {"control characters inside", "ab\x01" "c", kTabHost, "abc", nullptr},
      {"blanks only, name", " \t\r\n ", kTabHost, "", "Clipboard is empty."},
      {"blanks only, address", "   ", kTabJoin, "", "Clipboard is empty."},
      {"nothing printable, name", "\x01\x02\x7F", kTabHost, "", "Clipboard does not contain a valid address."},
      {"nothing printable, address", "\x1B\x7F", kTabJoin, "", "Clipboard does not contain a valid address."},
  };
  for (const auto& c : cases) {
    Click(c.tab == kTabHost ? 90 : 240, 90);
    ASSERT_EQ(lobby_->Tab(), c.tab) << c.name;
    ASSERT_TRUE(minwin::SetClipboardString(c.clipboard.c_str())) << c.name;
    const std::string before = c.tab == kTabHost ? lobby_->SessionName() : lobby_->AddressText();
    // Ctrl+V without a focused field pastes into the tab's own field.
    ASSERT_EQ(lobby_->Focus(), kFocusNone) << c.name;
    Char(kCtrlV);
    const std::string after = c.tab == kTabHost ? lobby_->SessionName() : lobby_->AddressText();
    if (c.message == nullptr) {
      EXPECT_EQ(after, c.kept) << c.name;
      EXPECT_EQ(lobby_->Focus(), c.tab == kTabHost ? kFocusSessionName : kFocusAddress) << c.name;
      EXPECT_EQ(lobby_->ShownStatusMessage(), "") << c.name;
    } else {
      EXPECT_EQ(after, before) << c.name;
      EXPECT_EQ(lobby_->ShownStatusMessage(), c.message) << c.name;
      EXPECT_TRUE(lobby_->StatusIsError()) << c.name;
    }
    // A tab switch drops the focus for the next case.
    Click(c.tab == kTabHost ? 240 : 90, 90);
  }
  // PASTE on the join tab does the same.
  Click(240, 90);
  ASSERT_TRUE(minwin::SetClipboardString("192.168.4.4"));
  Click(260, 330);
  EXPECT_EQ(lobby_->AddressText(), "192.168.4.4");
}

TEST_F(LanLobbyScreenTest, TheCaretBlinksWithANineHundredMillisecondPeriodAndAStatusMessageShowsForFourSeconds) {
  lobby_ = MakeLobby(nullptr);
  Click(100, 200);
  const minwin::RECT field = lobby::kSessionField;
  auto field_picture = [&] {
    const test::ColourPicture screen = Screen();
    std::vector<uint32_t> pixels;
    for (int32_t y = field.top; y < field.bottom; ++y) {
      for (int32_t x = field.left; x < field.right; ++x) pixels.push_back(screen.At(x, y));
    }
    return pixels;
  };
  const std::vector<uint32_t> caret_on = field_picture();
  // Three 150 ms ticks on, three off.
  for (int32_t tick = 1; tick <= 12; ++tick) {
    Tick();
    const bool on = (tick / 3) % 2 == 0;
    EXPECT_EQ(lobby_->CaretPhaseOn(), on) << tick;
    EXPECT_EQ(field_picture() == caret_on, on) << tick;
  }

  Click(200, 90);
  Click(250, 140);
  ASSERT_EQ(lobby_->ShownStatusMessage(), "Scanning local network for games...");
  auto status_shows = [&] { return Shows(lobby::kStatusLine, lobby::kAccent); };
  lan_clock_.Advance(kLobbyStatusNs - 1);
  Tick();
  EXPECT_TRUE(status_shows());
  lan_clock_.Advance(1);
  Tick();
  EXPECT_EQ(lobby_->ShownStatusMessage(), "");
  EXPECT_EQ(lobby_->StatusText(), "Scanning local network for games...");
  // Back to "LAN service is unavailable." in dim text.
  EXPECT_FALSE(status_shows());
}

TEST(LanLobbyCaptionTest, ASavedCampaignsCaptionIsItsLocalTimeItsKindAndItsNameCutToFortyOneAndDots) {
  test::ScopedEnvironment zone("TZ", "UTC");
  tzset();
  CheckpointListEntry entry;
  entry.metadata.createdAt = 1700000000;  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(SavedCampaignCaption(entry), "Nov 14 22:13 - Manual");
  entry.automatic = 1;
  EXPECT_EQ(SavedCampaignCaption(entry), "Nov 14 22:13 - Auto");
  // With a name of 22 the caption is 44 characters and kept whole; one more and it is cut.
  entry.metadata.campaignName = std::string(22, 'c');
  EXPECT_EQ(SavedCampaignCaption(entry), std::string(22, 'c') + " - Nov 14 22:13 - Auto");
  entry.metadata.campaignName = std::string(23, 'c');
  EXPECT_EQ(SavedCampaignCaption(entry), std::string(23, 'c') + " - Nov 14 22:13 - ...");
  entry.metadata.campaignName = std::string(200, 'L');
  EXPECT_EQ(SavedCampaignCaption(entry), std::string(41, 'L') + "...");
}

TEST(LanLobbyTrimTest, TrimmingTakesBlanksTabsAndLineEndsFromBothEndsAndKeepsOtherControlCharacters) {
  EXPECT_EQ(TrimAsciiSpace(" \t\r\n a b \n\r\t "), "a b");
  EXPECT_EQ(TrimAsciiSpace("\x01 x \x0B"), "\x01 x \x0B");
  EXPECT_EQ(TrimAsciiSpace(" \t "), "");
}

}  // namespace
}  // namespace qor::net
