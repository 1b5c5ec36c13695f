/*
 * Drives LanTransport over real loopback sockets and checks the frame format, both queue limits,
 * how links open, end and reopen, and the ranking of local addresses. Each test opens its own
 * sockets; hosts bind port 0 where any free port will do, and peers connect to the number
 * ListenPort() reports. SendFrame only queues, so bytes move and states change when Poll or Flush
 * runs, which is why PollUntil takes one function that polls and another that tests for the end.
 * Tests that need exact times hand the transport a manual clock instead of waiting.
 */
#include "net/lan_transport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/lan_link_fixture.h"

namespace qor::net {
namespace {

using test::ConnectLanPair;
using test::LanHeader;
using test::LanPair;
using test::PollUntil;
using test::RawLanPeer;

// A payload whose bytes differ by position often enough that a lost, doubled or shifted piece shows,
// cheap to make at 64 MiB.
Bytes Filled(size_t size, uint8_t seed) {
  // Every 61st byte from index 0 is overwritten with a counter: Filled(100, 1) is all 1 except
  // index 61, which holds 2. Since 61 does not divide any power of two, a shift by a usual buffer
  // size moves the stamps and shows. The counter wraps after 256 stamps, 15616 bytes, and a
  // payload of 61 bytes or fewer is uniform.
  Bytes bytes(size, seed);
  for (size_t i = 0; i < size; i += 61) bytes[i] = static_cast<uint8_t>(seed + i / 61);
  return bytes;
}

// Both end states stop the wait, so a link that ends in the wrong one is reported by the state
// check that follows and not by a timeout.
bool EndsLinkOf(LanTransport& host) {
  return host.State() == LanLinkState::Failed || host.State() == LanLinkState::Closed;
}

// A host and a raw peer connected to it, the host's side of the link accepted.
struct RawLink {
  std::unique_ptr<LanTransport> host = LanTransport::Create();
  RawLanPeer peer;
  // TCP can complete the peer's connect before the host has accepted it, so the host is polled
  // until it reports Connected. Bytes sent after a true result therefore meet an accepted link.
  bool Open() {
    if (!host->Host("Raw", 0) || !peer.Connect(host->ListenPort())) return false;
    return PollUntil([&] { host->Poll(); }, [&] { return host->State() == LanLinkState::Connected; });
  }
};

// The guest's frames arrive while the host pops nothing, so the receive limit is reached by two
// frames that are each of legal size.
TEST(LanTransportFramesTest, AFrameOfTheLargestPayloadArrivesAndTheNextOverflowsTheReceiveQueue) {
  LanPair pair;
  ASSERT_TRUE(ConnectLanPair(pair));
  const Bytes largest = Filled(kMaxLanPayload, 3);
  ASSERT_TRUE(pair.guest->SendFrame(41, largest));
  // Refused on the sending side. Frame 42 never enters the queue, which is why the host later
  // finds only frame 41.
  EXPECT_FALSE(pair.guest->SendFrame(42, Filled(kMaxLanPayload + 1, 0)));
  // The queue counts the 16 header bytes of a frame as well as its payload. Waiting for the exact
  // sum makes sure frame 41 is complete before frame 43 is sent.
  ASSERT_TRUE(PollUntil([&] { pair.PollBoth(); }, [&] { return pair.host->QueuedInBytes() == 16 + kMaxLanPayload; }));
  // Left unpopped, the first frame and the second would hold 2 x (16 + 64 MiB), past the 128 MiB limit.
  ASSERT_TRUE(pair.guest->SendFrame(43, Filled(kMaxLanPayload, 5)));
  ASSERT_TRUE(PollUntil([&] { pair.PollBoth(); }, [&] { return pair.host->State() != LanLinkState::Connected; }));
  EXPECT_EQ(pair.host->State(), LanLinkState::Failed);
  EXPECT_EQ(pair.host->LastError(), "LAN receive queue is full");
  // Failing the link does not discard what was already complete: frame 41 still pops with its
  // payload intact, frame 43 never shows up, and the byte count returns to 0.
  std::optional<LanFrame> frame = pair.host->PopFrame();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->type, 41u);
  EXPECT_TRUE(frame->payload == largest);
  EXPECT_FALSE(pair.host->PopFrame().has_value());
  EXPECT_EQ(pair.host->QueuedInBytes(), 0u);
}

// The arguments of LanHeader run magic, version, type, payload length. Each case spoils one of
// them and keeps the others valid, so the failure can be put down to that field.
TEST(LanTransportFramesTest, AHeaderWithABadLengthVersionOrMagicFailsTheLink) {
  struct Case {
    const char* what;
    Bytes header;
  };
  const std::vector<Case> cases = {
      {"payload one over the limit", LanHeader(kLanFrameMagic, 1, 7, kMaxLanPayload + 1)},
      {"version 2", LanHeader(kLanFrameMagic, 2, 7, 0)},
      {"another magic", LanHeader(0x51534C4F, 1, 7, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new link for each case, because the previous one has ended in Failed.
    RawLink link;
    ASSERT_TRUE(link.Open());
    // Only the header is sent. For the oversized case the announced payload never follows, so the
    // host has to refuse on the length field alone, without waiting for the bytes.
    ASSERT_TRUE(link.peer.Send(c.header));
    ASSERT_TRUE(PollUntil([&] { link.host->Poll(); }, [&] { return EndsLinkOf(*link.host); }));
    EXPECT_EQ(link.host->State(), LanLinkState::Failed);
    EXPECT_EQ(link.host->LastError(), "Invalid LAN frame or protocol version");
    // The listener stays: the host keeps accepting.
    EXPECT_EQ(link.host->ListenPort() != 0, true);
  }
}

TEST(LanTransportFramesTest, AHeaderSplitOverTwoReadsGivesOneFrameAndFramesOfOneReadKeepTheirOrder) {
  RawLink link;
  ASSERT_TRUE(link.Open());
  Bytes first = LanHeader(kLanFrameMagic, 1, 9, 3);
  first.insert(first.end(), {'a', 'b', 'c'});
  // Ten of the 16 header bytes: the length field is not complete yet, so the host must keep the
  // piece and wait.
  ASSERT_TRUE(link.peer.Send(ByteSpan(first).first(10)));
  // That nothing comes out cannot be waited for, so a fixed number of polls gives the piece the
  // chance to be read and wrongly taken for a frame.
  for (int i = 0; i < 20; ++i) link.host->Poll();
  EXPECT_FALSE(link.host->PopFrame().has_value());
  // The remaining 6 header bytes and the 3 payload bytes.
  ASSERT_TRUE(link.peer.Send(ByteSpan(first).subspan(10)));
  ASSERT_TRUE(PollUntil([&] { link.host->Poll(); }, [&] { return link.host->QueuedInBytes() > 0; }));
  std::optional<LanFrame> frame = link.host->PopFrame();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->type, 9u);
  EXPECT_EQ(std::string(frame->payload.begin(), frame->payload.end()), "abc");

  Bytes several;
  for (uint32_t type = 1; type <= 3; ++type) {
    // Payloads of 5, 0 and 15 bytes. The empty one in the middle checks that a frame ending at its
    // header does not disturb the start of the next.
    const Bytes payload = Filled(type == 2 ? 0 : type * 5, static_cast<uint8_t>(type));
    const Bytes frame_bytes = EncodeLanFrame(type, payload);
    several.insert(several.end(), frame_bytes.begin(), frame_bytes.end());
  }
  ASSERT_TRUE(link.peer.Send(several));
  // Three headers and 20 payload bytes, 68 in all; waiting for the full sum means the pops below
  // cannot run ahead of the arrival.
  ASSERT_TRUE(PollUntil([&] { link.host->Poll(); }, [&] { return link.host->QueuedInBytes() == 3 * 16 + 5 + 15; }));
  for (uint32_t type = 1; type <= 3; ++type) {
    frame = link.host->PopFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->type, type);
    EXPECT_EQ(frame->payload.size(), type == 2 ? 0u : type * 5);
  }
  EXPECT_EQ(link.host->State(), LanLinkState::Connected);
}

// No poll runs between the sends, so nothing leaves the queue and the byte counts can be checked
// exactly.
TEST(LanTransportFramesTest, TheOutgoingQueueTakesAnEmptyFrameUpToItsLimitAndRefusesTheNext) {
  LanPair pair;
  ASSERT_TRUE(ConnectLanPair(pair));
  ASSERT_TRUE(pair.guest->SendFrame(1, Filled(kMaxLanPayload, 1)));
  // The subtracted terms are this frame's own header, the whole first frame and 16 bytes of room.
  // That gives a payload 48 bytes below 64 MiB, still legal, and leaves space for exactly one
  // empty frame.
  ASSERT_TRUE(pair.guest->SendFrame(2, Filled(kMaxLanQueuedBytes - 16 - (16 + kMaxLanPayload) - 16, 2)));
  ASSERT_EQ(pair.guest->QueuedOutBytes(), kMaxLanQueuedBytes - 16);
  // An empty frame costs its 16 header bytes and lands exactly on the limit, which is still
  // allowed. The next one is refused, yet the link stays Connected, unlike an overflow on the
  // receiving side.
  EXPECT_TRUE(pair.guest->SendFrame(3, {}));
  EXPECT_EQ(pair.guest->QueuedOutBytes(), kMaxLanQueuedBytes);
  EXPECT_FALSE(pair.guest->SendFrame(4, {}));
  EXPECT_EQ(pair.guest->QueuedOutBytes(), kMaxLanQueuedBytes);
  EXPECT_EQ(pair.guest->State(), LanLinkState::Connected);
}

// Frames are taken only once a link stands: a refused one is not kept for a guest that might
// connect later.
TEST(LanTransportFramesTest, SendFrameWhileListeningOrIdleQueuesNothing) {
  auto host = LanTransport::Create();
  ASSERT_TRUE(host->Host("Alone", 0));
  ASSERT_EQ(host->State(), LanLinkState::Listening);
  EXPECT_FALSE(host->SendFrame(1, Bytes(8, 1)));
  EXPECT_EQ(host->QueuedOutBytes(), 0u);
  LanTransport idle;
  EXPECT_FALSE(idle.SendFrame(1, {}));
  EXPECT_EQ(idle.QueuedOutBytes(), 0u);
}

TEST(LanTransportFramesTest, AnOrderlyCloseEndsClosedWithoutTextAndTheEarlierFramesStillPop) {
  LanPair pair;
  ASSERT_TRUE(ConnectLanPair(pair));
  ASSERT_TRUE(pair.guest->SendFrame(5, Filled(100, 1)));
  ASSERT_TRUE(pair.guest->SendFrame(6, {}));
  // SendFrame has only queued the frames; a true Flush says they have left the queue before the
  // link is closed, so the host can be expected to receive both.
  ASSERT_TRUE(pair.guest->Flush(1000));
  pair.guest->Disconnect();
  EXPECT_EQ(pair.guest->State(), LanLinkState::Closed);
  ASSERT_TRUE(PollUntil([&] { pair.host->Poll(); }, [&] { return pair.host->State() != LanLinkState::Connected; }));
  EXPECT_EQ(pair.host->State(), LanLinkState::Closed);
  // The empty text tells an orderly close from a failure, which leaves a message.
  EXPECT_EQ(pair.host->LastError(), "");
  // Popped only after the state has become Closed: frames that came in before the end of the
  // stream outlive the link.
  std::optional<LanFrame> first = pair.host->PopFrame();
  std::optional<LanFrame> second = pair.host->PopFrame();
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(first->type, 5u);
  EXPECT_EQ(first->payload, Filled(100, 1));
  EXPECT_EQ(second->type, 6u);
  EXPECT_FALSE(pair.host->PopFrame().has_value());
}

TEST(LanTransportFramesTest, FramesTravelBothWaysInOrder) {
  LanPair pair;
  ASSERT_TRUE(ConnectLanPair(pair));
  for (uint32_t type = 1; type <= 4; ++type) ASSERT_TRUE(pair.host->SendFrame(type, Filled(type * 1000, 9)));
  ASSERT_TRUE(pair.guest->SendFrame(77, Filled(300000, 4)));
  // The host's payloads are 1000, 2000, 3000 and 4000 bytes, 10000 together, plus four headers.
  // Both directions must be complete before the wait ends, so the host's outgoing queue can be
  // expected empty below.
  ASSERT_TRUE(PollUntil([&] { pair.PollBoth(); }, [&] {
    return pair.guest->QueuedInBytes() == 4 * 16 + 10000 && pair.host->QueuedInBytes() == 16 + 300000;
  }));
  for (uint32_t type = 1; type <= 4; ++type) {
    const std::optional<LanFrame> frame = pair.guest->PopFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->type, type);
    EXPECT_EQ(frame->payload, Filled(type * 1000, 9));
  }
  const std::optional<LanFrame> back = pair.host->PopFrame();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->payload, Filled(300000, 4));
  EXPECT_EQ(pair.host->QueuedOutBytes(), 0u);
}

// A connect that stays pending: the listener's queue is already full with a first connection that is never
// accepted, so the second connection's handshake is never answered.
struct PendingConnect {
  os::Socket listener;
  os::Socket first;
  uint16_t port = 0;
  // Port 0 lets the system choose, and LocalEndpoint reads the choice back. The first connection
  // comes last because it needs that port, and it must hold the queue before the transport under
  // test connects. Both sockets are members so that they stay open for the whole test.
  bool Open() {
    os::Ipv4Endpoint bound;
    if (os::OpenSocket(os::SocketKind::kStream, &listener) != 0 ||
        os::BindSocket(listener, os::Ipv4Endpoint{os::kIpv4Loopback, 0}) != 0 || os::ListenOn(listener, 0) != 0 ||
        os::LocalEndpoint(listener, &bound) != 0) {
      return false;
    }
    port = bound.port;
    return os::OpenSocket(os::SocketKind::kStream, &first) == 0 &&
           os::ConnectTo(first, os::Ipv4Endpoint{os::kIpv4Loopback, port}) == 0;
  }
};

TEST(LanTransportLinkTest, APendingConnectTimesOutAfterSixSecondsAndSendsNothingMeanwhile) {
  PendingConnect pending;
  ASSERT_TRUE(pending.Open());
  test::ManualLanClock clock;
  LanTransport guest(&clock);
  // True means only that the attempt has begun; its outcome shows in State() through later polls.
  ASSERT_TRUE(guest.Connect("127.0.0.1", pending.port)) << guest.LastError();
  guest.Poll();
  ASSERT_EQ(guest.State(), LanLinkState::Connecting);
  EXPECT_FALSE(guest.SendFrame(1, {}));
  EXPECT_EQ(guest.QueuedOutBytes(), 0u);
  EXPECT_FALSE(guest.Flush(100));
  // One nanosecond short of the limit still counts as connecting, and the last nanosecond ends it:
  // the timeout applies when the elapsed time equals kLanConnectTimeoutNs.
  clock.Advance(kLanConnectTimeoutNs - 1);
  guest.Poll();
  EXPECT_EQ(guest.State(), LanLinkState::Connecting);
  clock.Advance(1);
  guest.Poll();
  EXPECT_EQ(guest.State(), LanLinkState::Failed);
  EXPECT_EQ(guest.LastError(), "Connection timed out. Check the host address and local network firewall.");
}

TEST(LanTransportLinkTest, ASecondConnectionIsClosedAtOnceAndTheFirstCarriesOn) {
  LanPair pair;
  ASSERT_TRUE(ConnectLanPair(pair));
  LanTransport intruder;
  // Succeeds although the host is taken, since the system completes the connection before the host
  // looks at it. The refusal reaches the third party only once the host polls.
  ASSERT_TRUE(intruder.Connect("127.0.0.1", pair.host->ListenPort()));
  // Closed and Failed both count, as a dropped connection can be read as an orderly end or as a
  // reset. What matters is that the first link still carries a frame afterwards.
  ASSERT_TRUE(PollUntil([&] {
    pair.PollBoth();
    intruder.Poll();
  }, [&] { return intruder.State() == LanLinkState::Closed || intruder.State() == LanLinkState::Failed; }));
  EXPECT_EQ(pair.host->State(), LanLinkState::Connected);
  ASSERT_TRUE(pair.guest->SendFrame(8, Filled(10, 0)));
  ASSERT_TRUE(PollUntil([&] { pair.PollBoth(); }, [&] { return pair.host->QueuedInBytes() > 0; }));
  EXPECT_EQ(pair.host->PopFrame()->type, 8u);
}

TEST(LanTransportLinkTest, AHostTextWithBlanksAroundItConnects) {
  auto host = LanTransport::Create();
  ASSERT_TRUE(host->Host("Blanks", 0));
  auto guest = LanTransport::Create();
  ASSERT_TRUE(guest->Connect(" 127.0.0.1\r\n", host->ListenPort())) << guest->LastError();
  // Each side learns of the connection in its own Poll, so both are polled until both report
  // Connected.
  ASSERT_TRUE(PollUntil([&] {
    host->Poll();
    guest->Poll();
  }, [&] { return guest->State() == LanLinkState::Connected && host->State() == LanLinkState::Connected; }));
}

// These failures come from Connect itself, with no poll needed. Blank text counts as empty after
// trimming, port 0 gives the same message, and the last case shows the trimmed name inside the
// quotes. The .invalid domain is reserved and never resolves.
TEST(LanTransportLinkTest, ConnectFailuresGiveTheirTexts) {
  struct Case {
    std::string host;
    uint16_t port;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"", 47624, "Enter a valid IPv4 address or host name."},
      {" \t\r\n", 47624, "Enter a valid IPv4 address or host name."},
      {"127.0.0.1", 0, "Enter a valid IPv4 address or host name."},
      {"  no-such-host.invalid ", 47624, "Could not resolve host address \"no-such-host.invalid\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    LanTransport guest;
    EXPECT_FALSE(guest.Connect(c.host, c.port));
    EXPECT_EQ(guest.State(), LanLinkState::Failed);
    EXPECT_EQ(guest.LastError(), c.text);
  }
}

TEST(LanTransportLinkTest, AClosedPortIsRefused) {
  const uint16_t port = test::UnusedLoopbackPort();
  LanTransport guest;
  // The result is left unchecked because a refusal on loopback may be known at once or only in a
  // later poll; either way the state ends as Failed.
  guest.Connect("127.0.0.1", port);
  ASSERT_TRUE(PollUntil([&] { guest.Poll(); }, [&] { return guest.State() == LanLinkState::Failed; }));
  EXPECT_EQ(guest.LastError(), "Connection refused. Make sure the host has started hosting on that address and port.");
}

TEST(LanTransportLinkTest, HostingOnAPortInUseFailsAfterOneAttempt) {
  auto first = LanTransport::Create();
  ASSERT_TRUE(first->Host("First", 0));
  auto second = LanTransport::Create();
  EXPECT_FALSE(second->Host("Second", first->ListenPort()));
  EXPECT_EQ(second->State(), LanLinkState::Failed);
  EXPECT_EQ(second->LastError(), "That LAN port is already in use by another game or program.");
  // A failed host reports port 0, and the first host keeps listening undisturbed.
  EXPECT_EQ(second->ListenPort(), 0);
  EXPECT_EQ(first->State(), LanLinkState::Listening);

  LanTransport unnamed;
  EXPECT_FALSE(unnamed.Host("", 0));
  EXPECT_EQ(unnamed.LastError(), "LAN sockets unavailable or host name is empty");
}

// Nine codes share the six fixed texts, and the operation's name appears only in the generic form.
// The expected numbers are built from the errno constants since their values differ between
// platforms.
TEST(LanTransportLinkTest, SocketErrorTextHasSixFixedTextsAndOneGenericForm) {
  struct Case {
    int code;
    std::string text;
  };
  const std::vector<Case> cases = {
      {EACCES, "Network access denied. Allow local network access in your firewall settings."},
      {EADDRINUSE, "That LAN port is already in use by another game or program."},
      {ENETUNREACH, "Host unreachable. Make sure both computers are on the same network."},
      {EHOSTUNREACH, "Host unreachable. Make sure both computers are on the same network."},
      {ECONNABORTED, "Connection was closed by the other computer."},
      {ECONNRESET, "Connection was closed by the other computer."},
      {EPIPE, "Connection was closed by the other computer."},
      {ETIMEDOUT, "Connection timed out. Check the host address and local network firewall."},
      {ECONNREFUSED, "Connection refused. Make sure the host has started hosting on that address and port."},
      {EBADF, "receive failed (socket error " + std::to_string(EBADF) + ")"},
      {EMFILE, "receive failed (socket error " + std::to_string(EMFILE) + ")"},
  };
  for (const Case& c : cases) EXPECT_EQ(SocketErrorText("receive", c.code), c.text) << c.code;
}

TEST(LanTransportLinkTest, FlushIsTrueAfterOnePollWhenConnectedWithNothingQueuedAndFalseAtOnceOtherwise) {
  test::ManualLanClock clock;
  LanPair pair;
  ASSERT_TRUE(ConnectLanPair(pair, &clock));
  EXPECT_TRUE(pair.guest->Flush(1000));
  // The sleep count shows that Flush returned without waiting. It is still 0 at the end, after a
  // flush with data, one on an idle transport and one on a disconnected link.
  EXPECT_EQ(clock.sleeps(), 0);
  ASSERT_TRUE(pair.guest->SendFrame(3, Filled(64, 1)));
  EXPECT_TRUE(pair.guest->Flush(1000));
  EXPECT_EQ(pair.guest->QueuedOutBytes(), 0u);

  LanTransport idle(&clock);
  EXPECT_FALSE(idle.Flush(1000));
  EXPECT_EQ(pair.host->State(), LanLinkState::Connected);
  pair.host->Disconnect();
  EXPECT_FALSE(pair.host->Flush(1000));
  EXPECT_EQ(clock.sleeps(), 0);
}

TEST(LanTransportLinkTest, FlushIsFalseWhenTheLinkClosesUnderIt) {
  LanPair pair;
  ASSERT_TRUE(ConnectLanPair(pair));
  // Still in the guest's queue when the host closes. Flush has to notice the close before it
  // counts the frame as sent, or it would report success for data nobody reads.
  ASSERT_TRUE(pair.guest->SendFrame(2, Filled(32, 1)));
  pair.host->Disconnect();
  // The guest's first pass reads the close and drops what it had queued.
  EXPECT_FALSE(pair.guest->Flush(1000));
  EXPECT_EQ(pair.guest->State(), LanLinkState::Closed);
  EXPECT_EQ(pair.guest->QueuedOutBytes(), 0u);
}

TEST(LanTransportLinkTest, AHostWhoseLinkClosedTakesTheNextConnection) {
  LanPair pair;
  ASSERT_TRUE(ConnectLanPair(pair));
  pair.guest->Disconnect();
  // The host must have seen the close first; while it still holds a link, a new connection is
  // turned away as a second one.
  ASSERT_TRUE(PollUntil([&] { pair.host->Poll(); }, [&] { return pair.host->State() == LanLinkState::Closed; }));
  ASSERT_TRUE(pair.guest->Connect("127.0.0.1", pair.host->ListenPort()));
  ASSERT_TRUE(PollUntil([&] { pair.PollBoth(); }, [&] {
    return pair.host->State() == LanLinkState::Connected && pair.guest->State() == LanLinkState::Connected;
  }));
  EXPECT_EQ(pair.host->LastError(), "");
}

TEST(LanTransportLinkTest, ResetClosesEverythingButKeepsTheInstanceId) {
  LanPair pair;
  ASSERT_TRUE(ConnectLanPair(pair));
  const uint64_t id = pair.host->InstanceId();
  pair.host->SetAdvertising(false);
  // Reset goes further than the end of a link: the listener goes too, so the port reads 0 and the
  // state is Idle instead of Closed. The guest notices the loss in its own polls.
  pair.host->Reset();
  EXPECT_EQ(pair.host->State(), LanLinkState::Idle);
  EXPECT_EQ(pair.host->ListenPort(), 0);
  EXPECT_FALSE(pair.host->IsHosting());
  EXPECT_EQ(pair.host->InstanceId(), id);
  ASSERT_TRUE(PollUntil([&] { pair.guest->Poll(); }, [&] { return pair.guest->State() != LanLinkState::Connected; }));
}

TEST(LocalIPv4AddressesTest, RanksLanAddressesFirstAndLinkLocalOnlyAlone) {
  struct Case {
    std::vector<uint32_t> addresses;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{0x0A010203, 0xC0A80007, 0xA9FE0404}, {"192.168.0.7", "10.1.2.3"}},
      {{0xA9FE0404}, {"169.254.4.4"}},
      {{}, {"127.0.0.1"}},
      {{0x7F000001, 0x7F000101, 0}, {"127.0.0.1"}},
      {{0x08080808, 0x64400001, 0xAC100001, 0x0A000001, 0x0A000001}, {"10.0.0.1", "172.16.0.1", "8.8.8.8", "100.64.0.1"}},
      {{0xC0A8000A, 0xC0A80009}, {"192.168.0.10", "192.168.0.9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(RankLocalIPv4Addresses(c.addresses), c.expected);
  EXPECT_FALSE(LocalIPv4Addresses().empty());
}

}  // namespace
}  // namespace qor::net
