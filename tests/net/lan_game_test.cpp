/*
 * Tests the LAN campaign session from hosting and joining through the hello, frame dispatch,
 * supervision, pausing and presentation. Frames move only while both ends are polled, so the link
 * helpers poll them in turn until a condition holds, on a clock that moves only by hand. Two
 * helpers put a bare transport at one end, which lets a test send frames a real session would not,
 * and a third joins two real sessions. The dispatcher tests need no peer and pass frames to
 * HandleFrame directly. The fake application cannot start or load a campaign, so tests write
 * states such as campaignRunning into the session's record themselves.
 */
#include "net/lan_game.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/fnv1a64.h"
#include "app/native_host.h"
#include "app/qorvessan_application.h"
#include "lan_game_fixture.h"
#include "support/toolkit_fixture.h"
#include "net/lan_game_identity.h"
#include "net/lan_session_messages.h"

namespace qor::net {
namespace {

using test::FakeLanApplication;
using test::GameDataInstall;
using test::ManualLanClock;
using test::PollUntil;
using test::SessionUnderTest;

Bytes Text(const std::string& text) { return *EncodeTextPayload(text); }

// The encoder returns nothing for a session identifier over kMaxLanText, and the result is
// dereferenced unchecked, so pass only identifiers within that limit.
Bytes HelloBytes(const std::string& build, uint64_t fingerprint, const std::string& session) {
  LanHello hello;
  hello.buildId = build;
  hello.fingerprint = fingerprint;
  hello.sessionId = session;
  return *EncodeHello(hello);
}

// A host session and a raw transport connected to it as its guest.
struct HostAndRawGuest {
  GameDataInstall install;
  ManualLanClock clock;
  // The session keeps pointers to the installation's settings and to the clock. Both are declared
  // before it, so they are built first and destroyed last.
  SessionUnderTest host{install, clock};
  std::unique_ptr<LanTransport> guest = LanTransport::Create(&clock);

  // Port 0 lets the system choose a free port, which is why the guest asks the host for the
  // number. The result means only that the transports are connected: no hello has been sent, and
  // the host's hello time limit is running.
  bool Connect() {
    if (!host.game->Host("Test", 0) || !guest->Connect("127.0.0.1", host.game->GetPort())) return false;
    return PollUntil(
        [&] {
          host.Poll();
          guest->Poll();
        },
        [&] { return guest->State() == LanLinkState::Connected && host.game->Record().link->State() == LanLinkState::Connected; });
  }
  // The hello carries the host's own build and fingerprint, so only the session identifier can
  // make it fail. The wait also ends on a refusal, so a true result says that the host has
  // decided, and handshakeDone says how.
  bool SayHello(const std::string& session = std::string()) {
    guest->SendFrame(1, HelloBytes(LanBuildId(), host.game->Record().gameDataFingerprint, session));
    return PollUntil(
        [&] {
          guest->Poll();
          host.Poll();
        },
        [&] { return host.game->Record().handshakeDone || host.game->Record().failed; });
  }
  // The next frame the raw guest receives of the type, skipping others.
  std::optional<LanFrame> Await(LanFrameType type) {
    std::optional<LanFrame> found;
    PollUntil(
        [&] {
          host.Poll();
          guest->Poll();
          // The queue is drained even after a match, so later frames of the same type are dropped
          // too. A test that counts frames has to pop them itself.
          while (std::optional<LanFrame> frame = guest->PopFrame()) {
            if (frame->type == static_cast<uint32_t>(type) && !found) found = std::move(frame);
          }
        },
        [&] { return found.has_value(); });
    return found;
  }
};

// Two sessions over loopback, the guest joined to the host.
struct SessionPair {
  GameDataInstall install;
  ManualLanClock clock;
  // Both sessions share one installation and one clock, so their fingerprints match and a single
  // Advance ages both ends alike.
  SessionUnderTest host{install, clock};
  SessionUnderTest guest{install, clock};
  void PollBoth() {
    host.Poll();
    guest.Poll();
  }
  // Returns once both ends have finished the handshake. The host's settings may still be on their
  // way, so a test that reads them on the guest has to wait for them as well.
  bool Connect() {
    if (!host.game->Host("Pair", 0) || !guest.game->Join("127.0.0.1", host.game->GetPort())) return false;
    return PollUntil([&] { PollBoth(); },
                     [&] { return host.game->Record().handshakeDone && guest.game->Record().handshakeDone; });
  }
  bool Until(const std::function<bool()>& done) { return PollUntil([&] { PollBoth(); }, done); }
};

// ---------------------------------------------------------------------------------------------
// Set-up

TEST(LanGameSetupTest, AutosaveSecondsOutsideOneToAnHourOrNotAWholeNumberGiveFiveMinutes) {
  // One and 3600 are the ends of the accepted range and are kept. The last text does not fit in 64
  // bits and falls back to 300 seconds like other unusable input.
  const struct {
    const char* text;
    int64_t seconds;
  } cases[] = {{"0", 300}, {"3601", 300}, {"300x", 300}, {"", 300}, {"-5", 300}, {"3600", 3600}, {"1", 1}, {"99999999999999999999", 300}};
  for (const auto& c : cases) {
    EXPECT_EQ(ParseAutosaveSeconds(c.text), c.seconds) << c.text;
    GameDataInstall install;
    install.config.Set("multiplayer_autosave_seconds", c.text);
    ManualLanClock clock;
    SessionUnderTest session(install, clock);
    // The record keeps the interval in nanoseconds, so 300 seconds become 300000000000.
    EXPECT_EQ(session.game->Record().autosave.interval(), c.seconds * 1000000000) << c.text;
  }
}

TEST(LanGameSetupTest, AnEmptySaveFolderSettingPutsCheckpointsInMultiplayerUnderTheSavedGames) {
  GameDataInstall install;
  ManualLanClock clock;
  // A folder named in the settings is used as it stands. It is in the record as soon as the
  // session is built, so each check builds a new session after the setting changed.
  EXPECT_EQ(SessionUnderTest(install, clock).game->Record().saveFolder, (install.dir.path() / "saves").string());
  install.config.Set("multiplayer_save_dir", "");
  EXPECT_EQ(SessionUnderTest(install, clock).game->Record().saveFolder, "Saved\\Multiplayer");
}

TEST(LanGameSetupTest, AnInactiveSessionStepsEveryFrameAndShowsNothing) {
  GameDataInstall install;
  ManualLanClock clock;
  SessionUnderTest session(install, clock);
  session.Poll();
  // A session that neither hosts nor joins must not hold the game back, or play without a network
  // would stand still.
  EXPECT_TRUE(session.game->CanStepGame());
  EXPECT_FALSE(session.game->IsActive());
  EXPECT_TRUE(session.app.titles.empty());
  EXPECT_EQ(session.game->GetStatusText(), "Host a campaign or join a nearby game.");
}

// ---------------------------------------------------------------------------------------------
// Host and join

bool IsHex(const std::string& text, size_t length) {
  // Only lower-case digits pass, and the length has to match exactly.
  return text.size() == length && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Follows both ends through a whole connection. The statuses right after Host and Join are checked
// before the first poll, because polling replaces them as the link advances.
TEST(LanGameHostJoinTest, HostAndGuestConnectShakeHandsAndShowEachStep) {
  SessionPair pair;
  ASSERT_TRUE(pair.host.game->Host("Pair", 0));
  const uint16_t port = pair.host.game->GetPort();
  EXPECT_NE(port, 0);
  EXPECT_EQ(pair.host.game->GetStatusText(), "Hosting on port " + std::to_string(port) + ". Waiting for the other player.");
  ASSERT_TRUE(pair.guest.game->Join("127.0.0.1", port));
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Connecting to 127.0.0.1...");
  // The two ends finish the handshake in different polls, so the wait covers both before either
  // status is compared.
  ASSERT_TRUE(pair.Until([&] { return pair.guest.game->Record().handshakeDone && pair.guest.game->Record().peerReady == false && pair.host.game->Record().handshakeDone; }));
  EXPECT_EQ(pair.host.game->GetStatusText(), "Player connected. Choose settings, then both select Ready.");
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Connected. Choose Ready when you are ready to play.");
  const LanGameState& host = pair.host.game->Record();
  EXPECT_TRUE(IsHex(host.sessionId, 32));
  EXPECT_TRUE(IsHex(host.campaignId, 32));
  // The two identifiers are drawn separately: one names the connection's session, which the guest
  // takes over, the other the campaign.
  EXPECT_NE(host.sessionId, host.campaignId);
  EXPECT_EQ(pair.guest.game->Record().sessionId, host.sessionId);
  // The seed stays within 31 bits, so it is not negative when held as a signed 32-bit number.
  EXPECT_LE(host.settings.seed, 0x7FFFFFFFu);
  // The settings the host sent arrived, and the guest is not ready.
  ASSERT_TRUE(pair.Until([&] { return pair.guest.game->GetSettings() == host.settings; }));
  EXPECT_TRUE(pair.host.game->IsLinkUp());
  EXPECT_TRUE(pair.guest.game->IsLinkUp());
  EXPECT_FALSE(pair.host.game->HasEnded());
  EXPECT_FALSE(pair.guest.game->HasEnded());
  // A guest does not step the game by itself, even in the lobby with its link up.
  EXPECT_FALSE(pair.guest.game->CanStepGame());
}

TEST(LanGameHostJoinTest, AJoinThatCannotStartEndsTheSessionWithTheLinksReason) {
  GameDataInstall install;
  ManualLanClock clock;
  SessionUnderTest session(install, clock);
  testing::internal::CaptureStderr();
  // Port 0 cannot be joined. Join fails at once, without a poll, and the link's reason goes to
  // both the log and the status.
  EXPECT_FALSE(session.game->Join("127.0.0.1", 0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "LAN: Enter a valid IPv4 address or host name.\n");
  EXPECT_EQ(session.game->GetStatusText(), "Enter a valid IPv4 address or host name.");
  EXPECT_TRUE(session.game->HasEnded());
}

TEST(LanGameHostJoinTest, CampaignNamesAreCutTo80BytesAndAnEmptyOneGetsTheDefault) {
  GameDataInstall install;
  ManualLanClock clock;
  SessionUnderTest session(install, clock);
  ASSERT_TRUE(session.game->Host(std::string(100, 'n'), 0));
  EXPECT_EQ(session.game->Record().campaignName, std::string(80, 'n'));
  // Hosting again on the same session replaces the earlier campaign name, and the empty name is
  // not kept.
  ASSERT_TRUE(session.game->Host("", 0));
  EXPECT_EQ(session.game->Record().campaignName, "Qorvessan campaign");
}

// ---------------------------------------------------------------------------------------------
// Identity

TEST(LanGameIdentityTest, TheBuildIdIsTwelveHexDigits) { EXPECT_TRUE(IsHex(LanBuildId(), 12)); }

// Two installations count as equal when their files match by lower-cased name, size and content.
// Files in a subfolder are left out, so the extra one in b changes nothing.
TEST(LanGameIdentityTest, TheFingerprintIgnoresLetterCaseAndSubfoldersButNotBytesOrNames) {
  GameDataInstall a;
  GameDataInstall b;
  std::filesystem::rename(b.dir.path() / "GData/Ships.dat", b.dir.path() / "GData/SHIPS.DAT");
  std::filesystem::create_directories(b.dir.path() / "GData/sub");
  b.dir.Write("GData/sub/extra.dat", std::string("extra"));
  const uint64_t base = GameDataFingerprint().Compute(a.dir.path().string(), "");
  EXPECT_EQ(GameDataFingerprint().Compute(b.dir.path().string(), ""), base);
  // The new text is as long as the old one, so only the content can tell the two apart, not the
  // size.
  b.dir.Write("EData/EVENTS.DAT", std::string("eventz"));
  EXPECT_NE(GameDataFingerprint().Compute(b.dir.path().string(), ""), base);
  std::filesystem::rename(a.dir.path() / "GData/RULES.DAT", a.dir.path() / "GData/RULES2.DAT");
  EXPECT_NE(GameDataFingerprint().Compute(a.dir.path().string(), ""), base);
  // The hash is of the lower-cased name's length, name, size and content, in name order.
  GameDataInstall c;
  std::filesystem::remove(c.dir.path() / "GData/Ships.dat");
  // Only the files go and the EData folder stays, because a missing folder makes Compute throw.
  // With a single file left, the expected bytes can be written by hand without sorting.
  std::filesystem::remove(c.dir.path() / "EData/EVENTS.DAT");
  Bytes expected;
  const std::string key = "gdata/rules.dat";
  // The hashed bytes are 8 for the name's length, 15 for the name, 8 for the size and 5 for the
  // content, 36 in all. The length in front keeps the end of a name apart from what follows it.
  AppendU64(expected, key.size());
  AppendBytes(expected, key);
  AppendU64(expected, 5);
  AppendBytes(expected, std::string_view("rules"));
  EXPECT_EQ(GameDataFingerprint().Compute(c.dir.path().string(), ""), Fnv1a64(expected));
}

TEST(LanGameIdentityTest, TheFingerprintReadsAFileToItsLastByteAcrossTheReadChunks) {
  GameDataInstall install;
  // The size is one byte over 16 KiB and only that last byte changes, so a reader that dropped a
  // short final chunk would give the same hash twice.
  std::string big(16385, 'b');
  install.dir.Write("GData/BIG.DAT", big);
  const uint64_t before = GameDataFingerprint().Compute(install.dir.path().string(), "");
  big.back() = 'c';
  install.dir.Write("GData/BIG.DAT", big);
  EXPECT_NE(GameDataFingerprint().Compute(install.dir.path().string(), ""), before);
}

TEST(LanGameIdentityTest, AMissingFolderCannotBeListedAndHostingFailsWithTheReason) {
  GameDataInstall install;
  std::filesystem::remove_all(install.dir.path() / "EData");
  // The resolver returns a path even when the folder exists nowhere, and the error text names that
  // path.
  const std::string folder = ResolveGameDataFolder(install.dir.path().string(), "", "EData");
  try {
    GameDataFingerprint().Compute(install.dir.path().string(), "");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot list game data: " + folder);
  }
  ManualLanClock clock;
  SessionUnderTest session(install, clock);
  // The session turns the exception into a false result and a status, so the caller of Host does
  // not have to catch it.
  EXPECT_FALSE(session.game->Host("x", 0));
  EXPECT_EQ(session.game->GetStatusText(), "Cannot list game data: " + folder);
  EXPECT_TRUE(session.game->HasEnded());
}

TEST(LanGameIdentityTest, TheDataFolderServesWhenTheInstallFolderHasNone) {
  GameDataInstall install;
  test::TempDir empty;
  // The first argument is the install folder and the second the data folder. The wanted folder is
  // found whichever of the two holds it.
  EXPECT_EQ(ResolveGameDataFolder(empty.path().string(), install.dir.path().string(), "GData"),
            (install.dir.path() / "GData").string());
  EXPECT_EQ(ResolveGameDataFolder(install.dir.path().string(), empty.path().string(), "GData"),
            (install.dir.path() / "GData").string());
}

// ---------------------------------------------------------------------------------------------
// Hello

TEST(LanGameHelloTest, TheHostRefusesAHelloOfAnotherBuildDataOrSessionAndTellsTheGuest) {
  const struct {
    const char* name;
    bool campaign;
    std::string build;
    uint64_t fingerprint_change;
    const char* text;
  } cases[] = {
      {"build", false, "0123456789ab", 0, "Game versions differ. Install the same build on both computers."},
      {"version", false, "", 0, "Game versions differ. Install the same build on both computers."},
      {"data", false, LanBuildId(), 1, "Game data differs. Use matching game data and rules on both computers."},
      {"session", true, LanBuildId(), 0, "This campaign is in progress. Rejoin from the original game window."},
  };
  for (const auto& c : cases) {
    HostAndRawGuest link;
    ASSERT_TRUE(link.Connect()) << c.name;
    // Only a host with a running campaign asks for its session identifier. The guest sends an
    // empty one, which a lobby would accept.
    link.host.game->Record().campaignRunning = c.campaign;
    Bytes hello = HelloBytes(c.build == "" ? LanBuildId() : c.build,
                             link.host.game->Record().gameDataFingerprint + c.fingerprint_change, "");
    // Payload numbers are stored lowest byte first, so changing byte 0 turns version 1 into
    // version 2.
    if (c.build == "") hello[0] = 2;  // protocol version 2
    testing::internal::CaptureStderr();
    link.guest->SendFrame(1, hello);
    // Waiting for the refusal polls the host as well, so the log capture has to stay open until
    // this returns.
    std::optional<LanFrame> refusal = link.Await(LanFrameType::SessionError);
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(refusal.has_value()) << c.name;
    EXPECT_EQ(refusal->payload, Text(c.text)) << c.name;
    // In a campaign the lost-connection text follows the refusal in the same poll.
    EXPECT_EQ(link.host.game->GetStatusText(),
              c.campaign ? "Connection lost. Campaign paused; waiting to reconnect (F9 to retry)." : c.text)
        << c.name;
    EXPECT_EQ(logged, std::string("LAN: ") + c.text + "\n") << c.name;
    EXPECT_FALSE(link.host.game->Record().handshakeDone) << c.name;
  }
}

TEST(LanGameHelloTest, AGuestWithChangedGameDataShowsTheHostsRefusal) {
  SessionPair pair;
  GameDataInstall other;
  other.dir.Write("GData/RULES.DAT", std::string("rulez"));
  // This guest takes the place of the pair's own, because it needs an installation whose rules
  // file has other content of the same size.
  SessionUnderTest guest(other, pair.clock);
  ASSERT_TRUE(pair.host.game->Host("Pair", 0));
  ASSERT_TRUE(guest.game->Join("127.0.0.1", pair.host.game->GetPort()));
  const char* text = "Game data differs. Use matching game data and rules on both computers.";
  ASSERT_TRUE(PollUntil(
      [&] {
        pair.host.Poll();
        guest.Poll();
      },
      [&] { return guest.game->GetStatusText() == text; }));
  EXPECT_EQ(pair.host.game->GetStatusText(), text);
  // A refusal counts as the peer having left, so the session has ended for the guest and it does
  // not try again by itself.
  EXPECT_TRUE(guest.game->Record().peerLeft);
  EXPECT_TRUE(guest.game->HasEnded());
}

// A guest session joined to a raw host transport that has accepted it.
struct GuestAndRawHost {
  GameDataInstall install;
  ManualLanClock clock;
  SessionUnderTest guest{install, clock};
  std::unique_ptr<LanTransport> host = LanTransport::Create(&clock);
  // Stops once the guest has sent its hello. Nothing answers it here, so each test decides which
  // reply the guest gets, if any.
  bool Connect() {
    if (!host->Host("Raw", 0) || !guest.game->Join("127.0.0.1", host->ListenPort())) return false;
    return PollUntil(
        [&] {
          host->Poll();
          guest.Poll();
        },
        [&] { return host->State() == LanLinkState::Connected && guest.game->Record().helloSent; });
  }
  // The next frame of the type the raw host receives, skipping others.
  std::optional<LanFrame> Await(LanFrameType type) {
    std::optional<LanFrame> found;
    PollUntil(
        [&] {
          host->Poll();
          guest.Poll();
          while (std::optional<LanFrame> frame = host->PopFrame()) {
            if (frame->type == static_cast<uint32_t>(type) && !found) found = std::move(frame);
          }
        },
        [&] { return found.has_value(); });
    return found;
  }
  // Sends one frame and gives the guest time to act on it. It does not pop what the guest answers,
  // so an Await afterwards still finds the reply.
  void Deliver(uint32_t type, const Bytes& payload) {
    host->SendFrame(type, payload);
    PollUntil(
        [&] {
          host->Poll();
          guest.Poll();
        },
        [&] { return host->QueuedOutBytes() == 0; });
    // An empty send queue shows only that the bytes left the host's transport. The extra polls let
    // the guest read them from its socket and handle them.
    for (int i = 0; i < 20; ++i) guest.Poll();
  }
};

TEST(LanGameHelloTest, ARejoiningGuestRefusesAHostThatAcceptedMoreOrdersThanItSent) {
  GuestAndRawHost link;
  ASSERT_TRUE(link.Connect());
  link.guest.game->Record().campaignRunning = true;
  link.guest.game->Record().sessionId = std::string(32, 'a');
  // The guest has sent orders up to serial 4 and the reply claims that 5 was accepted. No honest
  // count can be higher than what was sent, so the reply is refused and the host is told.
  link.guest.game->Record().lastSentOrderSerial = 4;
  LanHelloReply reply{std::string(32, 'a'), 1, 5};
  testing::internal::CaptureStderr();
  link.Deliver(2, *EncodeHelloReply(reply));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "LAN: Invalid session reply.\n");
  EXPECT_FALSE(link.guest.game->Record().handshakeDone);
  std::optional<LanFrame> refusal = link.Await(LanFrameType::SessionError);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->payload, Text("Invalid session reply."));
}

TEST(LanGameHelloTest, ARejoiningGuestTakesAReplyOfItsSessionAndWaitsForTheCampaign) {
  GuestAndRawHost link;
  ASSERT_TRUE(link.Connect());
  link.guest.game->Record().campaignRunning = true;
  link.guest.game->Record().sessionId = std::string(32, 'a');
  // The host has accepted orders only up to 5 of the 7 sent. The guest moves its counter back to
  // 5, so that both ends continue from the same serial.
  link.guest.game->Record().lastSentOrderSerial = 7;
  link.Deliver(2, *EncodeHelloReply({std::string(32, 'a'), 1, 5}));
  EXPECT_EQ(link.guest.game->GetStatusText(), "Receiving the current campaign...");
  EXPECT_EQ(link.guest.game->Record().lastSentOrderSerial, 5u);
  EXPECT_TRUE(link.guest.game->Record().awaitingCampaign);
  // The handshake alone does not make the link usable on a rejoin: it stays down while the guest
  // waits for the campaign.
  EXPECT_FALSE(link.guest.game->IsLinkUp());
}

TEST(LanGameMessagesTest, AReadPastTheEndClearsTheReaderAndEveryValueReadsAsZero) {
  const Bytes bytes = {1, 0, 0, 0, 2, 0, 0};
  LanPayloadReader reader(bytes);
  EXPECT_EQ(reader.U32(), 1u);
  // Eight bytes are wanted and three are left. The reader fails as a whole, so a caller can read
  // all its fields and check good or Finished once at the end.
  EXPECT_EQ(reader.U64(), 0u);
  EXPECT_FALSE(reader.good());
  EXPECT_EQ(reader.U32(), 0u);
  EXPECT_EQ(reader.String(10), "");
  EXPECT_FALSE(reader.Finished());
  // A string over its limit, or longer than what is left, clears it too.
  Bytes text;
  AppendSizedString(text, "hello");
  LanPayloadReader limited(text);
  // The stored length is 5 and the limit 4. The text is refused, not shortened to fit.
  EXPECT_EQ(limited.String(4), "");
  EXPECT_FALSE(limited.good());
  LanPayloadReader whole(text);
  EXPECT_EQ(whole.String(5), "hello");
  EXPECT_TRUE(whole.Finished());
  // The length in front still says 5 while only four characters follow, so the read would pass the
  // end.
  text.pop_back();
  LanPayloadReader cut(text);
  EXPECT_EQ(cut.String(5), "");
  EXPECT_FALSE(cut.good());
}

// The decoder accepts only 0 or 1 as the flag and refuses an empty identifier or a leftover byte.
// The encoder returns nothing for a text over the limit instead of cutting it, and a text of
// exactly kMaxLanText still passes.
TEST(LanGameHelloTest, AHelloReplyNeedsAnIdentifierAnInProgressFlagAndNothingMore) {
  EXPECT_TRUE(DecodeHelloReply(*EncodeHelloReply({"s", 1, 9})).has_value());
  EXPECT_FALSE(DecodeHelloReply(*EncodeHelloReply({"", 0, 0})).has_value());
  EXPECT_FALSE(DecodeHelloReply(*EncodeHelloReply({"s", 2, 0})).has_value());
  Bytes longer = *EncodeHelloReply({"s", 0, 0});
  longer.push_back(0);
  EXPECT_FALSE(DecodeHelloReply(longer).has_value());
  EXPECT_FALSE(EncodeHelloReply({std::string(kMaxLanText + 1, 's'), 0, 0}).has_value());
  // A hello whose session identifier is too long is not sent at all.
  EXPECT_FALSE(EncodeHello({1, "b", 0, std::string(kMaxLanText + 1, 's')}).has_value());
  EXPECT_TRUE(EncodeHello({1, "b", 0, std::string(kMaxLanText, 's')}).has_value());
}

TEST(LanGameHelloTest, AnEmptySessionErrorShowsConnectionRejected) {
  GuestAndRawHost link;
  ASSERT_TRUE(link.Connect());
  // Type 14 is the session error. An empty reason would leave the status line blank, so a fixed
  // text takes its place.
  link.Deliver(14, Text(""));
  EXPECT_EQ(link.guest.game->GetStatusText(), "Connection rejected.");
  EXPECT_TRUE(link.guest.game->Record().peerLeft);
}

TEST(LanGameHelloTest, APeersSessionErrorReachesTheStatusLineAndLogWithoutItsControlCharacters) {
  GuestAndRawHost link;
  ASSERT_TRUE(link.Connect());
  testing::internal::CaptureStderr();
  // Each control byte becomes one space, so the escape byte, the line break's two bytes and 0x7F
  // can neither steer a terminal nor split the log line. Bytes from 0x80 up are kept, which leaves
  // the two-byte UTF-8 letter whole.
  link.Deliver(14, Text("Rejected\x1b[2J\r\nby host\x7f \xc3\xa9"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "LAN: Rejected [2J  by host  \xc3\xa9\n");
  EXPECT_EQ(link.guest.game->GetStatusText(), "Rejected [2J  by host  \xc3\xa9");
}

TEST(LanGameHelloTest, AHostsTextNoticeReachesTheStatusLineAndTitleWithoutItsControlCharacters) {
  GuestAndRawHost link;
  ASSERT_TRUE(link.Connect());
  // The reply comes first because a notice that arrives before the handshake would be refused.
  link.Deliver(2, *EncodeHelloReply({std::string(32, 'a'), 0, 0}));
  ASSERT_TRUE(link.guest.game->Record().handshakeDone);
  LanPayloadWriter writer;
  // Notification kind 0 carries a text for the player.
  writer.U32(0);
  writer.String("Order\x1b]0;owned\x07 refused\r\n\x7f", kMaxLanText);
  link.Deliver(9, writer.bytes());
  // The line break and 0x7F at the end turn into three spaces, and these are not trimmed.
  const std::string shown = "Order ]0;owned  refused   ";
  EXPECT_EQ(link.guest.game->Record().remoteNotice, shown);
  EXPECT_EQ(link.guest.game->GetStatusText(), shown);
  EXPECT_EQ(link.guest.app.status_line, shown);
  ASSERT_FALSE(link.guest.app.titles.empty());
  // Status and notice hold the same text here, and the title shows it only once.
  EXPECT_EQ(link.guest.app.titles.back(), "Qorvessan | " + shown);
}

// ---------------------------------------------------------------------------------------------
// The dispatcher, frame by frame on a session whose handshake is done

struct DispatchCase {
  const char* name;
  bool hosting;
  bool handshake;
  bool campaign;
  uint32_t type;
  Bytes payload;
  const char* text;  // the refusal, or "" when the frame is taken
};

// Builds payloads from 32-bit words, lowest byte first, as the payload reader expects them.
Bytes U32s(std::initializer_list<uint32_t> values) {
  Bytes bytes;
  for (uint32_t v : values) AppendU32(bytes, v);
  return bytes;
}

// The ready word follows the settings block in the same frame. The dispatcher takes sizes up to 3
// and a ready value of 0 or 1, so callers pass 4 or 2 to get a refusal.
Bytes Settings(uint32_t side, uint32_t size, uint32_t ready) {
  LanPayloadWriter writer;
  WriteCampaignSettings(writer, {side, size, 1, 7, 0, "", 0});
  writer.U32(ready);
  return writer.bytes();
}

// A checkpoint copy of the campaign and session, for the side, with a one-byte payload.
Bytes CheckpointCopy(const std::string& campaign, const std::string& session, uint32_t side, uint32_t automatic) {
  // The fields have to be written in the order in which the session reads them, since the payload
  // has no field names or tags. The identifiers, the side and the automatic flag are the parts the
  // dispatcher cases vary.
  LanPayloadWriter writer;
  writer.String(campaign, kMaxLanText);
  writer.String(session, kMaxLanText);
  writer.String("Campaign", kMaxLanText);
  writer.U32(40);
  writer.U32(side);
  writer.U64(123456789);
  writer.U32(automatic);
  writer.String("x", kMaxLanBlob);
  return writer.bytes();
}

// A campaign snapshot of campaign `id` holding `bytes`, its hash moved by `hash_change`.
Bytes Snapshot(const std::string& id, const Bytes& bytes, uint64_t hash_change = 0) {
  LanPayloadWriter writer;
  // The first word is the snapshot's version, and any other value is refused before the rest
  // matters.
  writer.U32(1);
  WriteCampaignSettings(writer, {1, 2, 1, 7, 0, "", 0});
  writer.String(id, kMaxLanText);
  writer.String("Campaign", kMaxLanText);
  writer.U32(0);
  writer.String(std::string(bytes.begin(), bytes.end()), kMaxLanBlob);
  // The hash covers only the campaign bytes, not the settings or names. Moving it by 1 gives a
  // snapshot that is well formed but fails the check.
  writer.U64(Fnv1a64(bytes) + hash_change);
  return writer.bytes();
}

// Runs one frame per row against a hand-made session state. The rows cover the role that may
// receive each type, the handshake, the need for a running campaign, the payload's length and the
// range of its values. A refusal has to set the status, mark the session failed and write exactly
// one log line.
TEST(LanGameDispatchTest, EachFrameIsCheckedBeforeItActs) {
  const std::vector<DispatchCase> cases = {
      {"keepalive", true, true, false, 13, {}, ""},
      {"keepalive with a byte", true, true, false, 13, {0}, "Invalid network message."},
      {"ready 1", false, true, false, 4, U32s({1}), ""},
      {"ready 2", false, true, false, 4, U32s({2}), "Invalid ready state."},
      {"empty ready", true, true, false, 4, {}, "Invalid network message."},
      {"before the hello", true, false, false, 3, Settings(1, 1, 0), "The other player did not complete the connection check."},
      {"keepalive before the hello", false, false, false, 13, {}, "The other player did not complete the connection check."},
      {"type 19", true, true, false, 19, {}, "Unsupported network message."},
      {"type 0", true, true, false, 0, {}, "Unsupported network message."},
      {"hello on the guest", false, true, false, 1, {}, "Unsupported network message."},
      {"reply on the host", true, true, false, 2, {}, "Unsupported network message."},
      {"settings", false, true, false, 3, Settings(2, 3, 1), ""},
      {"settings on the host", true, true, false, 3, Settings(2, 3, 1), "Invalid campaign settings."},
      {"settings of size 4", false, true, false, 3, Settings(1, 4, 0), "Invalid campaign settings."},
      {"settings ready 2", false, true, false, 3, Settings(1, 1, 2), "Invalid campaign settings."},
      {"pause on the guest", false, true, true, 10, U32s({1}), ""},
      {"pause 2 on the guest", false, true, true, 10, U32s({2}), "Invalid pause state."},
      {"long pause on the guest", false, true, true, 10, U32s({1, 0}), "Invalid network message."},
      {"pause request with a payload", true, true, true, 10, U32s({1}), "Invalid network message."},
      {"outcome", false, true, true, 18, U32s({kPhaseAllianceDefeat}), ""},
      {"outcome 20", false, true, true, 18, U32s({20}), "Invalid campaign outcome."},
      {"outcome in the lobby", false, true, false, 18, U32s({kPhaseAllianceDefeat}), "Invalid campaign outcome."},
      {"outcome on the host", true, true, true, 18, U32s({kPhaseAllianceDefeat}), "Invalid campaign outcome."},
      {"save request in the lobby", true, true, false, 11, {}, "Unexpected save request."},
      {"save request", true, true, true, 11, {}, ""},
      {"update on the host", true, true, true, 7, {}, "Unexpected campaign update."},
      {"order of serial 2", true, true, true, 8, [] { Bytes b; AppendU64(b, 2); AppendU32(b, 4); AppendU32(b, 9); return b; }(), "Invalid player order."},
      {"order of three bytes", true, true, true, 8, [] { Bytes b; AppendU64(b, 1); AppendU32(b, 3); AppendU32(b, 9); return b; }(), "Invalid player order."},
      {"notification on the host", true, true, true, 9, U32s({0, 0}), "Unexpected player notification."},
      {"text notification", false, true, true, 9, U32s({0, 0}), ""},
      {"notification without body", false, true, true, 9, U32s({5}), "Invalid campaign notification."},
      {"loaded unasked", true, true, true, 6, U32s({0, 0, 0}), "The other player loaded a different campaign state."},
      {"snapshot on the host", true, true, true, 5, U32s({1}), "Unsupported campaign snapshot."},
      {"snapshot version 2", false, true, true, 5, U32s({2}), "Unsupported campaign snapshot."},
      {"snapshot in the lobby that does not load", false, true, false, 5, Snapshot("x", {1, 2, 3}), "Could not load the host's campaign."},
      {"snapshot of another campaign", false, true, true, 5, Snapshot("x", {1, 2, 3}), "The campaign snapshot is incomplete."},
      {"snapshot of the running campaign that does not load", false, true, true, 5, Snapshot("running", {1, 2, 3}), "Could not load the host's campaign."},
      {"snapshot of a wrong hash", false, true, false, 5, Snapshot("x", {1, 2, 3}, 1), "The campaign snapshot is incomplete."},
      {"empty snapshot", false, true, false, 5, Snapshot("x", {}), "The campaign snapshot is incomplete."},
      {"battle request of key 0", false, true, true, 16, U32s({1, 0, 0}), "Invalid battle decision request."},
      {"battle request of negative tick", false, true, true, 16, U32s({0x80000000u, 3, 0}), "Invalid battle decision request."},
      {"battle response unasked", true, true, true, 17, U32s({1, 3, 0, 0, 0}), "Invalid battle decision response."},
      {"checkpoint on the host", true, true, true, 12, {}, "Unexpected checkpoint transfer."},
      {"checkpoint copy", false, true, true, 12, CheckpointCopy("running", "session", 1, 1), ""},
      {"checkpoint of another session", false, true, true, 12, CheckpointCopy("running", "other", 1, 1), "Invalid checkpoint transfer."},
      {"checkpoint of another campaign", false, true, true, 12, CheckpointCopy("other", "session", 1, 1), "Invalid checkpoint transfer."},
      {"checkpoint of the guest's side", false, true, true, 12, CheckpointCopy("running", "session", 2, 1), "Invalid checkpoint transfer."},
      {"checkpoint automatic 2", false, true, true, 12, CheckpointCopy("running", "session", 1, 2), "Invalid checkpoint transfer."},
      {"empty checkpoint", false, true, true, 12, {}, "Invalid checkpoint transfer."},
  };
  for (const DispatchCase& c : cases) {
    // Every row gets a new session, because a refusal leaves the failed state behind and would
    // spoil the next row.
    GameDataInstall install;
    ManualLanClock clock;
    SessionUnderTest session(install, clock);
    LanGameState& s = session.game->Record();
    s.active = true;
    s.hosting = c.hosting;
    s.handshakeDone = c.handshake;
    s.campaignRunning = c.campaign;
    s.peerReady = true;
    s.status = "before";
    // Snapshot and checkpoint rows compare against these two names. During a campaign a snapshot
    // of "x" is refused as foreign, while one of "running" gets as far as loading, which the fake
    // application always declines.
    s.campaignId = "running";
    s.sessionId = "session";
    testing::internal::CaptureStderr();
    // The frame skips the transport, so a row can also use types and payloads that no session
    // sends.
    session.game->HandleFrame(c.type, c.payload);
    const std::string logged = testing::internal::GetCapturedStderr();
    if (*c.text == '\0') {
      EXPECT_FALSE(s.failed) << c.name << ": " << s.status;
      EXPECT_TRUE(logged.empty()) << c.name;
    } else {
      EXPECT_EQ(s.status, c.text) << c.name;
      EXPECT_TRUE(s.failed) << c.name;
      EXPECT_EQ(logged, std::string("LAN: ") + c.text + "\n") << c.name;
    }
  }
}

// An end of the game is named after the side that sees it. When the host reports an Alliance
// victory, the guest plays the Empire and has to show an Empire defeat. Phases that are not one of
// the four endings are refused.
TEST(LanGameDispatchTest, TheGuestTakesTheHostsEndOfTheGameAsTheSameEndSeenFromItsSide) {
  struct Case {
    uint32_t sent;
    uint32_t awaited;  // 0: refused
  };
  // In the last row only the top bit is added to a valid phase, so it passes only if the value is
  // compared in full 32 bits.
  for (const Case c : {Case{kPhaseAllianceVictory, kPhaseEmpireDefeat}, Case{kPhaseAllianceDefeat, kPhaseEmpireVictory},
                       Case{kPhaseEmpireVictory, kPhaseAllianceDefeat}, Case{kPhaseEmpireDefeat, kPhaseAllianceVictory},
                       Case{kPhaseQuit, 0}, Case{15, 0}, Case{20, 0}, Case{0x80000000u | kPhaseAllianceDefeat, 0}}) {
    GameDataInstall install;
    ManualLanClock clock;
    SessionUnderTest session(install, clock);
    LanGameState& s = session.game->Record();
    // The session is left in the guest's role, since a host refuses an outcome.
    s.active = s.handshakeDone = s.campaignRunning = true;
    testing::internal::CaptureStderr();
    session.game->HandleFrame(18, U32s({c.sent}));
    testing::internal::GetCapturedStderr();
    // The outcome is only noted here. The phase switch happens in a poll, which this test does not
    // run.
    EXPECT_EQ(s.pendingOutcome, c.awaited) << c.sent;
    EXPECT_EQ(s.failed, c.awaited == 0) << c.sent;
  }
}

TEST(LanGameDispatchTest, AnEmptyReadyStateClearsThePeersReadinessBeforeItIsRefused) {
  GameDataInstall install;
  ManualLanClock clock;
  SessionUnderTest session(install, clock);
  LanGameState& s = session.game->Record();
  s.active = s.handshakeDone = s.peerReady = true;
  testing::internal::CaptureStderr();
  session.game->HandleFrame(4, {});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.status, "Invalid network message.");
  // The refusal clears it as well: the frame alone shows in a taken ReadyState 0.
  s.failed = false;
  // The handshake has to be on again, or the second frame would be refused for coming before the
  // connection check.
  s.handshakeDone = s.peerReady = true;
  session.game->HandleFrame(4, U32s({0}));
  EXPECT_FALSE(s.peerReady);
  EXPECT_FALSE(s.failed);
}

TEST(LanGameDispatchTest, TheGuestTakesTheSettingsAndAnswersNotReady) {
  GuestAndRawHost link;
  ASSERT_TRUE(link.Connect());
  link.Deliver(2, *EncodeHelloReply({std::string(32, 'b'), 0, 0}));
  // The guest had agreed to the earlier settings. New ones withdraw that agreement, so its flag is
  // cleared and the host is told with a ready state of 0.
  link.guest.game->Record().localReady = true;
  link.Deliver(3, Settings(2, 3, 1));
  EXPECT_EQ(link.guest.game->GetSettings().side, 2u);
  EXPECT_EQ(link.guest.game->GetSettings().galaxySize, 3u);
  // The host's own readiness comes with the settings frame and is taken as sent.
  EXPECT_TRUE(link.guest.game->IsPeerReady());
  EXPECT_FALSE(link.guest.game->IsLocallyReady());
  std::optional<LanFrame> answer = link.Await(LanFrameType::ReadyState);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->payload, U32s({0}));
}

TEST(LanGameDispatchTest, AHostPauseRequestWithAPayloadIsRefusedWithoutPausing) {
  GameDataInstall install;
  ManualLanClock clock;
  SessionUnderTest session(install, clock);
  LanGameState& s = session.game->Record();
  s.active = s.hosting = s.handshakeDone = s.campaignRunning = true;
  testing::internal::CaptureStderr();
  // A pause request carries no payload. The length is checked before the request acts, so a
  // malformed one leaves the game running.
  session.game->HandleFrame(10, U32s({1}));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(s.paused);
  EXPECT_EQ(s.status, "Invalid network message.");
}

// Two frames are sent together, an outcome and a keepalive. The poll that handles the outcome
// switches the phase and returns, so the keepalive has to wait for the next poll.
TEST(LanGameDispatchTest, ACampaignOutcomeSwitchesTheGuestToTheMirroredPhaseAndStopsThePoll) {
  GuestAndRawHost link;
  ASSERT_TRUE(link.Connect());
  link.Deliver(2, *EncodeHelloReply({std::string(32, 'c'), 1, 0}));
  link.guest.game->Record().campaignRunning = true;
  // The frames after the outcome stay unread: the poll returns once the phase switched.
  link.host->SendFrame(18, U32s({kPhaseAllianceDefeat}));
  link.host->SendFrame(13, {});
  PollUntil([&] { link.host->Poll(); link.guest.Poll(); }, [&] { return !link.guest.app.phases.empty(); });
  EXPECT_EQ(link.guest.app.phases, std::vector<int32_t>({kPhaseEmpireVictory}));
  EXPECT_FALSE(link.guest.game->Record().failed);
  // What is left is the keepalive, which is a bare header of 16 bytes.
  EXPECT_EQ(link.guest.game->Record().link->QueuedInBytes(), kLanFrameHeaderSize);
  // The next poll takes the keepalive and switches nothing more.
  link.guest.Poll();
  EXPECT_EQ(link.guest.game->Record().link->QueuedInBytes(), 0u);
  // The outcome was used up by the switch, so a second poll does not repeat it.
  EXPECT_EQ(link.guest.app.phases, std::vector<int32_t>({kPhaseEmpireVictory}));
  EXPECT_FALSE(link.guest.game->Record().failed);
}

TEST(LanGameSupervisionTest, AGuestWhoseCampaignLostItsLinkRejoinsWithItsSessionAndWaitsForTheCampaign) {
  SessionPair pair;
  ASSERT_TRUE(pair.Connect());
  // With a campaign running on both ends, a lost link leads to a rejoin instead of a return to the
  // lobby.
  pair.host.game->Record().campaignRunning = true;
  pair.guest.game->Record().campaignRunning = true;
  // Drops the working link and connects again. The guest is marked as waiting before any answer
  // comes, so it cannot take its old campaign state for the current one.
  pair.guest.game->RetryConnection();
  EXPECT_TRUE(pair.guest.game->Record().awaitingCampaign);
  ASSERT_TRUE(pair.Until([&] { return pair.guest.game->GetStatusText() == "Receiving the current campaign..."; }));
  EXPECT_TRUE(pair.guest.game->Record().handshakeDone);
  EXPECT_TRUE(pair.host.game->Record().handshakeDone);
  // The guest offered the session identifier it already had. A hello without it would be refused
  // while the campaign runs.
  EXPECT_EQ(pair.guest.game->Record().sessionId, pair.host.game->Record().sessionId);
  // Until the campaign arrives the guest's link does not count as usable.
  EXPECT_FALSE(pair.guest.game->IsLinkUp());
}

TEST(LanGameDispatchTest, AfterTheHostLeavesTheGuestWaitsForF9BeforeReconnecting) {
  SessionPair pair;
  ASSERT_TRUE(pair.Connect());
  pair.host.game->Record().campaignRunning = true;
  pair.guest.game->Record().campaignRunning = true;
  pair.host.game->Shutdown();
  const char* text = "The other player left. Reconnect or resume a saved checkpoint.";
  ASSERT_TRUE(pair.Until([&] { return pair.guest.game->GetStatusText() == text; }));
  EXPECT_TRUE(pair.guest.game->Record().peerLeft);
  // Well past the time of several automatic attempts. None is made, because a peer that left on
  // purpose is not treated like a broken connection.
  pair.clock.Advance(5 * kLanReconnectNs);
  pair.guest.Poll();
  EXPECT_EQ(pair.guest.game->GetStatusText(), text);
  EXPECT_EQ(pair.guest.game->Record().link->State(), LanLinkState::Closed);
  // Asking for a retry clears the mark that the peer left, which lets the polls try again.
  pair.guest.game->RetryConnection();
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Reconnecting. Campaign paused until both players are ready.");
  EXPECT_FALSE(pair.guest.game->Record().peerLeft);
  // The host is gone, so this poll only starts an attempt, and the status goes back to the text
  // for a lost connection.
  pair.guest.Poll();
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Connection lost. Campaign paused; waiting to reconnect (F9 to retry).");
  EXPECT_NE(pair.guest.game->Record().link->State(), LanLinkState::Closed);
}

// ---------------------------------------------------------------------------------------------
// Supervision

TEST(LanGameSupervisionTest, APeerSilentForThreeSecondsIsAliveAndOneNanosecondMoreIsNot) {
  HostAndRawGuest link;
  ASSERT_TRUE(link.Connect());
  ASSERT_TRUE(link.SayHello());
  link.host.game->Record().campaignRunning = true;
  link.clock.Advance(kLanAliveNs);
  link.host.Poll();
  EXPECT_TRUE(link.host.game->IsLinkUp());
  link.clock.Advance(1);
  link.host.Poll();
  EXPECT_FALSE(link.host.game->IsLinkUp());
  EXPECT_EQ(link.host.game->GetStatusText(), "Waiting for the other computer. Campaign paused.");
  EXPECT_FALSE(link.host.game->CanStepGame());
  ASSERT_FALSE(link.host.app.indicators.empty());
  EXPECT_FALSE(link.host.app.indicators.back().link_usable);
  // A frame again brings the connected text back.
  link.guest->SendFrame(13, {});
  // The clock stands still here, so the link recovers because the frame renewed the time of the
  // last receipt.
  ASSERT_TRUE(PollUntil([&] { link.guest->Poll(); link.host.Poll(); }, [&] { return link.host.game->IsLinkUp(); }));
  EXPECT_EQ(link.host.game->GetStatusText(), "Both players connected.");
}

TEST(LanGameSupervisionTest, TenSilentSecondsEndTheConnectionAndACampaignShowsTheLostText) {
  for (const bool campaign : {false, true}) {
    HostAndRawGuest link;
    ASSERT_TRUE(link.Connect());
    ASSERT_TRUE(link.SayHello());
    link.host.game->Record().campaignRunning = campaign;
    // Silence of exactly the limit is still tolerated, and the handshake stands until one more
    // nanosecond has passed.
    link.clock.Advance(kLanSilenceLimitNs);
    link.host.Poll();
    EXPECT_TRUE(link.host.game->Record().handshakeDone);
    link.clock.Advance(1);
    testing::internal::CaptureStderr();
    link.host.Poll();
    // The log keeps the cause in both cases. In a campaign the status already shows the text about
    // reconnecting, which the same poll puts in its place.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "LAN: The other computer stopped responding.\n");
    EXPECT_EQ(link.host.game->GetStatusText(), campaign ? "Connection lost. Campaign paused; waiting to reconnect (F9 to retry)."
                                                         : "The other computer stopped responding.");
    EXPECT_FALSE(link.host.game->Record().handshakeDone);
  }
}

TEST(LanGameSupervisionTest, AConnectionWithoutAHelloForFiveSecondsIsClosed) {
  HostAndRawGuest link;
  ASSERT_TRUE(link.Connect());
  // The transport is connected but no hello has come. At exactly the limit the connection is still
  // open.
  link.clock.Advance(kLanHelloLimitNs);
  link.host.Poll();
  EXPECT_EQ(link.host.game->Record().link->State(), LanLinkState::Connected);
  link.clock.Advance(1);
  testing::internal::CaptureStderr();
  link.host.Poll();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(link.host.game->GetStatusText(), "Connection check timed out.");
}

TEST(LanGameSupervisionTest, KeepalivesGoOutOnceASecondAfterTheHandshake) {
  HostAndRawGuest link;
  ASSERT_TRUE(link.Connect());
  ASSERT_TRUE(link.SayHello());
  int keepalives = 0;
  // Twenty rounds give a frame time to cross the loopback. The queue is emptied as it counts, so
  // each call sees only what came since the last one.
  auto count = [&] {
    for (int i = 0; i < 20; ++i) {
      link.host.Poll();
      link.guest->Poll();
      while (std::optional<LanFrame> frame = link.guest->PopFrame()) keepalives += frame->type == 13 ? 1 : 0;
    }
  };
  link.clock.Advance(kLanKeepAliveNs - 1);
  count();
  EXPECT_EQ(keepalives, 0);
  link.clock.Advance(1);
  EXPECT_TRUE(link.Await(LanFrameType::KeepAlive).has_value());
  // The one keepalive that was due has been taken by Await. Further polls at the same time must
  // not send another.
  count();
  EXPECT_EQ(keepalives, 0);
}

// Without a campaign nothing reconnects by itself. The host goes back to waiting for a player,
// while the guest is told to join again.
TEST(LanGameSupervisionTest, ALobbyThatLosesItsLinkShowsWhoMustAct) {
  SessionPair pair;
  ASSERT_TRUE(pair.Connect());
  pair.guest.game->Record().link->Disconnect();
  ASSERT_TRUE(pair.Until([&] { return pair.host.game->GetStatusText() == "Waiting for the other player."; }));
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Connection closed. Join the game again.");
  EXPECT_FALSE(pair.host.game->IsPeerReady());
}

TEST(LanGameSupervisionTest, AGuestThatLostItsCampaignsLinkTriesAgainEveryTwoSeconds) {
  GuestAndRawHost link;
  ASSERT_TRUE(link.Connect());
  link.guest.game->Record().campaignRunning = true;
  link.host->Reset();
  // The host's reset breaks the link, and the guest notices only when a poll finds it failed. The
  // clock has not moved, so the first retry is due one full interval from here.
  ASSERT_TRUE(PollUntil([&] { link.guest.Poll(); }, [&] { return link.guest.game->Record().link->State() == LanLinkState::Failed; }));
  EXPECT_EQ(link.guest.game->GetStatusText(), "Connection lost. Campaign paused; waiting to reconnect (F9 to retry).");
  link.clock.Advance(kLanReconnectNs - 1);
  link.guest.Poll();
  EXPECT_EQ(link.guest.game->Record().link->State(), LanLinkState::Failed);
  link.clock.Advance(1);
  link.guest.Poll();
  EXPECT_EQ(link.guest.game->Record().link->State(), LanLinkState::Connecting);
  // The next attempt is scheduled as soon as this one starts, so polls in between do not start
  // more.
  EXPECT_EQ(link.guest.game->Record().nextReconnect, link.clock.Now() + kLanReconnectNs);
}

// ---------------------------------------------------------------------------------------------
// Stepping and pause

TEST(LanGameStepTest, OnlyAHostWithAUsableLinkOrAStepUnderWayStepsACampaign) {
  const struct {
    const char* name;
    bool hosting, campaign, awaiting_ack, mid_step, linked, snapshot_pending, paused;
    bool steps;
  } cases[] = {
      {"guest", false, true, false, true, true, false, false, false},
      {"lobby host", true, false, false, false, false, false, false, true},
      {"awaiting acknowledgement", true, true, true, true, true, false, false, false},
      {"mid-step unlinked", true, true, false, true, false, false, true, true},
      {"linked", true, true, false, false, true, false, false, true},
      {"linked and paused", true, true, false, false, true, false, true, false},
      {"unlinked", true, true, false, false, false, false, false, false},
      {"snapshot pending", true, true, false, false, false, true, false, true},
  };
  for (const auto& c : cases) {
    HostAndRawGuest link;
    ASSERT_TRUE(link.Connect());
    // Without the hello the transports are connected but the link is not usable, which is what the
    // unlinked rows need.
    if (c.linked) {
      ASSERT_TRUE(link.SayHello());
    }
    LanGameState& s = link.host.game->Record();
    s.hosting = c.hosting;
    s.campaignRunning = c.campaign;
    s.awaitingSnapshotAck = c.awaiting_ack;
    s.snapshotPending = c.snapshot_pending;
    s.paused = c.paused;
    link.host.app.step_in_progress = c.mid_step;
    EXPECT_EQ(link.host.game->CanStepGame(), c.steps) << c.name;
    // In flow state 6 a step under way no longer excuses a missing link. Only the row "mid-step
    // unlinked" reaches this check, since the other rows lack one of its conditions.
    link.host.app.flow_state = 6;
    if (c.mid_step && !c.awaiting_ack && c.hosting && c.campaign && !c.linked) {
      EXPECT_FALSE(link.host.game->CanStepGame()) << c.name;
    }
  }
}

TEST(LanGamePauseTest, TheHostsToggleAndTheGuestsRequestPauseBothComputers) {
  SessionPair pair;
  ASSERT_TRUE(pair.Connect());
  pair.host.game->Record().campaignRunning = true;
  pair.guest.game->Record().campaignRunning = true;
  // The host decides about the pause: its toggle acts at once and is then sent to the guest.
  pair.host.game->TogglePause();
  EXPECT_TRUE(pair.host.game->IsPaused());
  EXPECT_EQ(pair.host.game->GetStatusText(), "Campaign paused. Press Pause or 0 to resume.");
  ASSERT_FALSE(pair.host.app.indicators.empty());
  EXPECT_TRUE(pair.host.app.indicators.back().paused);
  EXPECT_EQ(pair.host.app.indicators.back().side, 1);
  ASSERT_TRUE(pair.Until([&] { return pair.guest.game->IsPaused(); }));
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Campaign paused. Press Pause or 0 to resume.");
  // Each computer marks its own player's side, 1 for the host and 2 for the guest.
  EXPECT_EQ(pair.guest.app.indicators.back().side, 2);
  EXPECT_FALSE(pair.host.game->CanStepGame());
  // The guest's request changes nothing until the host answers.
  pair.guest.game->TogglePause();
  // The guest has only sent a request. It stays paused until the host's answer arrives, so the two
  // ends cannot settle on different states.
  EXPECT_TRUE(pair.guest.game->IsPaused());
  ASSERT_TRUE(pair.Until([&] { return !pair.guest.game->IsPaused(); }));
  EXPECT_FALSE(pair.host.game->IsPaused());
  EXPECT_EQ(pair.host.game->GetStatusText(), "Both players connected.");
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Connected to host.");
}

TEST(LanGameStepTest, AGuestInACampaignLetsItsPlayersPollEachFrameAndAHostDoesNot) {
  SessionPair pair;
  ASSERT_TRUE(pair.Connect());
  // In the lobby the guest does not poll its players. Two polls with a campaign running then give
  // exactly two calls.
  pair.PollBoth();
  EXPECT_EQ(pair.guest.app.player_polls, 0);
  pair.host.game->Record().campaignRunning = true;
  pair.guest.game->Record().campaignRunning = true;
  pair.PollBoth();
  pair.PollBoth();
  EXPECT_EQ(pair.guest.app.player_polls, 2);
  EXPECT_EQ(pair.host.app.player_polls, 0);
}

TEST(LanGamePauseTest, TheSpeedPictureIsZeroWhilePausedOrUnlinkedElseTheHumansLevel) {
  EXPECT_EQ(app::LanSpeedLevel(true, true, 3), 0);
  EXPECT_EQ(app::LanSpeedLevel(false, false, 3), 0);
  EXPECT_EQ(app::LanSpeedLevel(false, true, 3), 3);
  // A level of 0 or below is replaced by 2, because 0 is the picture for a game that stands still.
  EXPECT_EQ(app::LanSpeedLevel(false, true, 0), 2);
  EXPECT_EQ(app::LanSpeedLevel(false, true, -1), 2);
}

// ---------------------------------------------------------------------------------------------
// Presentation

TEST(LanGamePresentationTest, TheTitleShowsStatusAndNoticeAndIsSetOnlyWhenItChanges) {
  GameDataInstall install;
  ManualLanClock clock;
  SessionUnderTest session(install, clock);
  ASSERT_TRUE(session.game->Host("T", 0));
  session.Poll();
  session.Poll();
  const std::string status = session.game->GetStatusText();
  // Two polls with the same status give one title. Setting it only on a change saves a window call
  // in every frame.
  ASSERT_EQ(session.app.titles, std::vector<std::string>({"Qorvessan | " + status}));
  session.game->SetNotice("Saved.");
  session.Poll();
  EXPECT_EQ(session.app.titles.back(), "Qorvessan | " + status + " | Saved.");
  EXPECT_EQ(session.app.titles.size(), 2u);
  session.game->Shutdown();
  // Shutdown puts the application's own title back itself, without another poll.
  EXPECT_EQ(session.app.titles.back(), "Normal title");
}

TEST(LanGamePresentationTest, ANoticeShowsOnTheStatusLineForSixSecondsLessANanosecond) {
  SessionPair pair;
  ASSERT_TRUE(pair.Connect());
  pair.host.game->SetNotice("Checkpoint saved.");
  pair.host.Poll();
  EXPECT_EQ(pair.host.app.status_line, "Checkpoint saved.");
  // The limit is inclusive: at exactly kLanNoticeNs the notice still shows, and one nanosecond
  // later the status line is empty.
  pair.clock.Advance(kLanNoticeNs);
  // Without a new frame from the guest the host would have heard nothing for longer than the alive
  // limit, and the waiting status would take the notice's place on the line.
  pair.guest.game->Record().link->SendFrame(13, {});
  ASSERT_TRUE(pair.Until([&] { return pair.host.game->Record().lastReceive == pair.clock.Now(); }));
  EXPECT_EQ(pair.host.app.status_line, "Checkpoint saved.");
  pair.clock.Advance(1);
  pair.host.Poll();
  EXPECT_EQ(pair.host.app.status_line, "");
  // Only the status line drops the notice with time. The title keeps it.
  EXPECT_NE(pair.host.app.titles.back().find("Checkpoint saved."), std::string::npos);
  // While the link is not usable the status shows instead.
  pair.host.game->Record().paused = true;
  pair.host.Poll();
  EXPECT_EQ(pair.host.app.status_line, pair.host.game->GetStatusText());
}

TEST(LanGamePresentationTest, ShutdownTellsTheConnectedPeerFirst) {
  HostAndRawGuest link;
  ASSERT_TRUE(link.Connect());
  ASSERT_TRUE(link.SayHello());
  // The leave frame has to go out before the link closes, otherwise the guest would see a broken
  // connection and not a player who left.
  link.host.game->Shutdown();
  EXPECT_FALSE(link.host.game->IsActive());
  // The frame is still delivered although the host's session is no longer active.
  EXPECT_TRUE(link.Await(LanFrameType::Leave).has_value());
}

// The shell the program installs: it makes the LAN session the application finds.
class LanShell final : public app::ShellExtensions {
 public:
  // The application host calls this factory for its LAN session and takes ownership of the result.
  std::unique_ptr<app::LanSession> CreateLanSession() override { return std::make_unique<LanGame>(); }
};

TEST(LanGameInstallTest, TheCurrentSessionIsTheOneTheApplicationsHostHolds) {
  test::ToolkitFixture fixture;
  EXPECT_EQ(CurrentLanGame(), nullptr);
  // The host keeps a pointer to the shell, so the shell is declared first and outlives it.
  LanShell shell;
  app::NativeHost host(&shell);
  host.Initialize();
  EXPECT_EQ(CurrentLanGame(), nullptr);
  // The session comes into being with the application. Initialize alone leaves CurrentLanGame
  // null, so code that runs earlier has to allow for that.
  host.CreateApplication(nullptr, app::kStartAlways, "");
  ASSERT_NE(CurrentLanGame(), nullptr);
  EXPECT_EQ(CurrentLanGame(), host.GetLanSession());
}

}  // namespace
}  // namespace qor::net
