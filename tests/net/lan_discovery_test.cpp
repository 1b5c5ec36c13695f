/*
 * Checks how a LAN host is found: a scanner sends a probe, a host replies with port, name and
 * instance id, and the scanner keeps a list of the hosts it heard. The first tests call
 * HandleDiscoveryDatagram directly with a role, a sender address and a time, and look at the
 * returned answer and the changed list. The next ones cover expiry, eviction, the broadcast
 * targets and the gate that limits answers. The last ones run real LanTransport objects over
 * sockets, where nothing happens unless the test polls both ends. Expiry and rate limits take
 * their time from arguments or a manual clock, so those tests need no waiting.
 */
#include "net/lan_discovery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "net/lan_transport.h"
#include "support/lan_link_fixture.h"

namespace qor::net {
namespace {

using test::PollUntil;

// Discovery times are in nanoseconds, so adding 1 to a multiple of this is the smallest step past
// a limit.
constexpr int64_t kLanDiscoverySecond = 1000000000;

// A role that answers probes: hosting, advertising and without a link. The tests change one of
// these at a time to show that each is needed.
DiscoveryRole HostRole(std::string_view name = "Campaign") {
  DiscoveryRole role;
  role.hosting = true;
  role.advertising = true;
  role.listenPort = 47624;
  role.advertisedName = name;
  // All eight bytes differ, so an id written or read in the wrong byte order cannot pass.
  role.instanceId = 0x1122334455667788;
  return role;
}

// A role that only collects. It takes answers into the list but gives no answer to a probe.
DiscoveryRole ScannerRole() {
  DiscoveryRole role;
  role.scanning = true;
  return role;
}

// Builds an answer by hand so that the length field n and the real number of name bytes can
// disagree, as the malformed cases need. The header is 4 + 4 + 2 + 2 + 8 = 20 bytes, with the name
// after it.
Bytes Answer(uint16_t port, uint16_t n, uint64_t id, size_t name_bytes) {
  Bytes answer;
  AppendU32Be(answer, kDiscoveryMagic);
  AppendU32Be(answer, kDiscoveryVersion);
  AppendU16Be(answer, port);
  AppendU16Be(answer, n);
  AppendU64Be(answer, id);
  answer.insert(answer.end(), name_bytes, 'g');
  return answer;
}

TEST(LanDiscoveryTest, AnExactProbeGetsTheAnswerAndAnythingElseNone) {
  std::vector<FoundHost> found;
  const Bytes answer = HandleDiscoveryDatagram(HostRole(), EncodeDiscoveryProbe(), "10.0.0.2", 0, found);
  ASSERT_EQ(answer.size(), 20u + 8u);
  size_t at = 0;
  uint32_t magic = 0, version = 0;
  uint16_t port = 0, n = 0;
  uint64_t id = 0;
  // Each read moves the offset on, and && runs them from left to right, so this order is the order
  // of the fields on the wire.
  ASSERT_TRUE(ReadU32Be(answer, at, magic) && ReadU32Be(answer, at, version) && ReadU16Be(answer, at, port) &&
              ReadU16Be(answer, at, n) && ReadU64Be(answer, at, id));
  EXPECT_EQ(magic, kDiscoveryMagic);
  EXPECT_EQ(version, 1u);
  EXPECT_EQ(port, 47624);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(id, 0x1122334455667788u);
  EXPECT_EQ(std::string(answer.begin() + 20, answer.end()), "Campaign");

  // A probe is exactly eight bytes, magic and version. One byte more, another version, another
  // magic or a two-byte stub must each get no answer.
  Bytes nine = EncodeDiscoveryProbe();
  nine.push_back(0);
  Bytes version2;
  AppendU32Be(version2, kDiscoveryMagic);
  AppendU32Be(version2, 2);
  Bytes other;
  AppendU32Be(other, 0x51534C4E);
  AppendU32Be(other, 1);
  for (const Bytes& datagram : {nine, version2, other, Bytes{'Q', 'S'}}) {
    EXPECT_TRUE(HandleDiscoveryDatagram(HostRole(), datagram, "10.0.0.2", 0, found).empty());
  }
  DiscoveryRole linked = HostRole();
  linked.hasLink = true;
  EXPECT_TRUE(HandleDiscoveryDatagram(linked, EncodeDiscoveryProbe(), "10.0.0.2", 0, found).empty());
  DiscoveryRole quiet = HostRole();
  quiet.advertising = false;
  EXPECT_TRUE(HandleDiscoveryDatagram(quiet, EncodeDiscoveryProbe(), "10.0.0.2", 0, found).empty());
  EXPECT_TRUE(HandleDiscoveryDatagram(ScannerRole(), EncodeDiscoveryProbe(), "10.0.0.2", 0, found).empty());
  // None of these datagrams was an answer, so the list is untouched whichever role received them.
  EXPECT_TRUE(found.empty());
}

// The name is cut when it is encoded: 20 header bytes and 200 of the 250 name bytes make 220.
// Bytes 10 and 11 hold the length with the high byte first, so 0 and 200.
TEST(LanDiscoveryTest, ALongNameIsAdvertisedAsItsFirst200Bytes) {
  const std::string name(250, 'n');
  const Bytes answer = EncodeDiscoveryAnswer(5000, name, 1);
  ASSERT_EQ(answer.size(), 220u);
  EXPECT_EQ(answer[10], 0);
  EXPECT_EQ(answer[11], 200);
  std::vector<FoundHost> found;
  HandleDiscoveryDatagram(ScannerRole(), answer, "10.0.0.9", 7, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, std::string(200, 'n'));
  EXPECT_EQ(found[0].port, 5000);
  // The time handed in with the datagram becomes the entry's lastSeen, which expiry and eviction
  // go by.
  EXPECT_EQ(found[0].lastSeen, 7);
}

// An answer is kept only if n is from 1 to 200, the port is not 0 and the datagram is exactly 20 +
// n bytes long.
TEST(LanDiscoveryTest, MalformedAnswersAreIgnoredAndTheLongestNameIsKept) {
  struct Case {
    const char* what;
    Bytes datagram;
    bool kept;
  };
  // With n = 5 the right size is 25 bytes. These two have 24 and 26, so both a cut name and
  // trailing bytes are covered.
  Bytes short_by_one = Answer(5000, 5, 1, 4);
  Bytes long_by_one = Answer(5000, 5, 1, 6);
  const std::vector<Case> cases = {
      {"n 0", Answer(5000, 0, 1, 0), false},
      {"n 201", Answer(5000, 201, 1, 201), false},
      {"port 0", Answer(0, 5, 1, 5), false},
      {"one byte short", short_by_one, false},
      {"one byte long", long_by_one, false},
      {"n 200 in 220 bytes", Answer(5000, 200, 1, 200), true},
      {"n 1", Answer(5000, 1, 1, 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FoundHost> found;
    HandleDiscoveryDatagram(ScannerRole(), c.datagram, "10.0.0.3", 0, found);
    EXPECT_EQ(found.size(), c.kept ? 1u : 0u);
  }
  // A host does not collect answers.
  std::vector<FoundHost> found;
  HandleDiscoveryDatagram(HostRole(), Answer(5000, 1, 1, 1), "10.0.0.3", 0, found);
  EXPECT_TRUE(found.empty());
}

// The instance id alone decides whether two answers are the same host. The address decides which
// answer the entry shows: once it stands at the loopback address, answers from elsewhere change
// only lastSeen.
TEST(LanDiscoveryTest, OneInstanceHeardFromTwoAddressesIsOneEntryAtTheLoopbackAddressInEitherOrder) {
  const Bytes lan = EncodeDiscoveryAnswer(6000, "Same", 42);
  const Bytes renamed = EncodeDiscoveryAnswer(6001, "Renamed", 42);
  for (const bool loopback_first : {true, false}) {
    SCOPED_TRACE(loopback_first);
    std::vector<FoundHost> found;
    // Both orders must end alike. With the loopback address first, the second answer only
    // refreshes the entry; with it second, it replaces the LAN address.
    HandleDiscoveryDatagram(ScannerRole(), lan, loopback_first ? "127.0.0.1" : "192.168.0.7", 1, found);
    HandleDiscoveryDatagram(ScannerRole(), lan, loopback_first ? "192.168.0.7" : "127.0.0.1", 2, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].address, "127.0.0.1");
    EXPECT_EQ(found[0].lastSeen, 2);
    // Later answers from the other address only refresh the entry.
    HandleDiscoveryDatagram(ScannerRole(), renamed, "192.168.0.7", 3, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].address, "127.0.0.1");
    EXPECT_EQ(found[0].name, "Same");
    EXPECT_EQ(found[0].port, 6000);
    EXPECT_EQ(found[0].lastSeen, 3);
  }
  // Two addresses, neither the loopback one: the later answer wins.
  std::vector<FoundHost> found;
  // With no loopback address involved, the second answer replaces address, name and port together,
  // so the entry never mixes data from two answers.
  HandleDiscoveryDatagram(ScannerRole(), lan, "192.168.0.7", 1, found);
  HandleDiscoveryDatagram(ScannerRole(), renamed, "10.0.0.7", 2, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].address, "10.0.0.7");
  EXPECT_EQ(found[0].name, "Renamed");
  // Another instance with the same name is another entry.
  HandleDiscoveryDatagram(ScannerRole(), EncodeDiscoveryAnswer(6001, "Renamed", 43), "10.0.0.8", 2, found);
  EXPECT_EQ(found.size(), 2u);
}

// The limit itself is included. At 15 s the entries from 10 s are exactly five seconds old and
// stay; one nanosecond later they go, and "b" from 11 s is left. The two that go stand on either
// side of it in the list.
TEST(LanDiscoveryTest, AnEntryExactlyFiveSecondsOldStaysAndAnOlderOneGoes) {
  std::vector<FoundHost> found;
  HandleDiscoveryDatagram(ScannerRole(), EncodeDiscoveryAnswer(1, "a", 1), "10.0.0.1", 10 * kLanDiscoverySecond, found);
  HandleDiscoveryDatagram(ScannerRole(), EncodeDiscoveryAnswer(1, "b", 2), "10.0.0.2", 11 * kLanDiscoverySecond, found);
  HandleDiscoveryDatagram(ScannerRole(), EncodeDiscoveryAnswer(1, "c", 3), "10.0.0.3", 10 * kLanDiscoverySecond, found);
  ExpireFoundHosts(found, 15 * kLanDiscoverySecond);
  EXPECT_EQ(found.size(), 3u);
  ExpireFoundHosts(found, 15 * kLanDiscoverySecond + 1);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "b");
}

TEST(LanDiscoveryTest, TheEntryAfterTheLastEvictsTheOneSeenLongestAgo) {
  std::vector<FoundHost> found;
  for (uint64_t id = 1; id <= kMaxFoundHosts; ++id) {
    // Entry 7 is the oldest; 3 and 9 tie as the next oldest.
    const int64_t seen = id == 7 ? 1 : (id == 3 || id == 9) ? 2 : 100 + static_cast<int64_t>(id);
    // Every entry has the same address and name, so only the ids keep them apart and the list can
    // fill up.
    HandleDiscoveryDatagram(ScannerRole(), EncodeDiscoveryAnswer(1, "h", id), "10.0.0.1", seen, found);
  }
  ASSERT_EQ(found.size(), kMaxFoundHosts);
  HandleDiscoveryDatagram(ScannerRole(), EncodeDiscoveryAnswer(1, "new", 1000), "10.0.0.1", 500, found);
  ASSERT_EQ(found.size(), kMaxFoundHosts);
  EXPECT_EQ(found.back().instanceId, 1000u);
  // Id 7 stood at index 6. With it gone, id 6 keeps index 5, id 8 moves down to index 6, and the
  // new entry goes to the end.
  EXPECT_EQ(found[5].instanceId, 6u);
  EXPECT_EQ(found[6].instanceId, 8u);
  HandleDiscoveryDatagram(ScannerRole(), EncodeDiscoveryAnswer(1, "newer", 1001), "10.0.0.1", 501, found);
  // Of the two seen at 2 the first goes.
  EXPECT_EQ(found[2].instanceId, 4u);
  // Ids 3 and 9 were both seen at 2, and id 3 is dropped because it comes first. Id 4 moves to
  // index 2, and id 9, now two places lower than at the start, is at index 6.
  EXPECT_EQ(found[6].instanceId, 9u);
}

TEST(LanDiscoveryTest, ProbesGoToTheLimitedBroadcastLoopbackAndEachUsableInterfaceOnce) {
  using os::Ipv4Interface;
  const std::vector<Ipv4Interface> interfaces = {
      {0xC0A80107, 0xFFFFFF00, true, true, false},   // 192.168.1.255
      {0xC0A80108, 0xFFFFFF00, true, true, false},   // the same broadcast again
      {0x0A000001, 0xFF000000, false, true, false},  // down
      {0x0A000002, 0xFF000000, true, false, false},  // cannot broadcast
      {0x7F000001, 0xFF000000, true, true, true},    // loopback
      {0xA9FE0101, 0xFFFF0000, true, true, false},   // link-local
      {0x00000000, 0xFFFFFF00, true, true, false},   // no address
      {0x0A000003, 0x00000000, true, true, false},   // no netmask
      {0x0A000004, 0xFFFFFFFF, true, true, false},   // a host netmask
      {0xAC100005, 0xFFF00000, true, true, false},   // 172.31.255.255
  };
  // The two fixed targets come first, then the interfaces in their order with repeats left out.
  // The last one is AC100005 with the low 20 bits set, which is AC1FFFFF.
  const std::vector<uint32_t> expected = {0xFFFFFFFF, 0x7F000001, 0xC0A801FF, 0xAC1FFFFF};
  EXPECT_EQ(DiscoveryTargets(interfaces), expected);
  // Even without a single interface the limited broadcast and the loopback address are still
  // probed.
  EXPECT_EQ(DiscoveryTargets({}), (std::vector<uint32_t>{0xFFFFFFFF, 0x7F000001}));
}

// A refused scan fails an idle transport, but it must not disturb a link. The connected guest gets
// the error text and stays Connected, and a host is refused even with a valid port.
TEST(LanDiscoveryTest, StartingAScanOnPortZeroOrOnAHostIsRefused) {
  LanTransport idle;
  EXPECT_FALSE(idle.StartDiscovery(0));
  EXPECT_EQ(idle.LastError(), "LAN discovery is unavailable");
  EXPECT_EQ(idle.State(), LanLinkState::Failed);

  test::LanPair pair;
  ASSERT_TRUE(test::ConnectLanPair(pair));
  EXPECT_FALSE(pair.guest->StartDiscovery(0));
  EXPECT_EQ(pair.guest->LastError(), "LAN discovery is unavailable");
  EXPECT_EQ(pair.guest->State(), LanLinkState::Connected);
  EXPECT_FALSE(pair.host->StartDiscovery(47624));
  EXPECT_EQ(pair.host->State(), LanLinkState::Connected);
  EXPECT_FALSE(pair.host->IsScanning());
}

TEST(LanDiscoveryTest, AScanStartedAfterAFailureWithoutALinkReturnsTheStateToIdle) {
  // Only started, never polled: nothing is broadcast.
  LanTransport scanner;
  // This failed call only serves to put the transport into Failed without a link. A scan that
  // starts must then clear both the state and the error text.
  EXPECT_FALSE(scanner.Connect("", 47624));
  ASSERT_EQ(scanner.State(), LanLinkState::Failed);
  ASSERT_TRUE(scanner.StartDiscovery(47624));
  EXPECT_EQ(scanner.State(), LanLinkState::Idle);
  EXPECT_EQ(scanner.LastError(), "");
  EXPECT_TRUE(scanner.IsScanning());
}

// A plain UDP socket on the loopback that probes a host and reads what comes back.
struct Prober {
  os::Socket socket;
  // Stops at the first call that does not return 0. The socket must not block, since Answered
  // polls the host and reads in turn on one thread. Port 0 lets the system choose a free port.
  bool Open() {
    return os::OpenSocket(os::SocketKind::kDatagram, &socket) == 0 && os::SetNonBlocking(socket) == 0 &&
           os::BindSocket(socket, os::Ipv4Endpoint{os::kIpv4Loopback, 0}) == 0;
  }
  // A send error is not reported here; it would show up as a missing answer in Answered.
  void Probe(uint16_t port) {
    const Bytes probe = EncodeDiscoveryProbe();
    int error = 0;
    os::SendDatagram(socket, probe.data(), probe.size(), os::Ipv4Endpoint{os::kIpv4Loopback, port}, &error);
  }
  // Polls the host a while; true when an answer came.
  bool Answered(LanTransport& host, Bytes* answer = nullptr) {
    // Larger than the longest possible answer, which is 20 + 200 = 220 bytes.
    uint8_t buffer[512];
    // The host reads its probes inside Poll, so each round polls before it reads. One call takes
    // at most one answer, and false means that 200 rounds brought nothing.
    for (int i = 0; i < 200; ++i) {
      host.Poll();
      os::Ipv4Endpoint from;
      int error = 0;
      const long got = os::ReceiveDatagram(socket, buffer, sizeof(buffer), &from, &error);
      if (got > 0) {
        if (answer != nullptr) answer->assign(buffer, buffer + got);
        return true;
      }
    }
    return false;
  }
};

TEST(LanDiscoveryTest, AHostAnswersProbesOnItsPortAndIsSilentWhileItHasALink) {
  auto host = LanTransport::Create();
  // Port 0 lets the system pick a free port, so the tests do not collide; ListenPort then tells
  // which one it was.
  ASSERT_TRUE(host->Host("Loopback game", 0));
  Prober prober;
  ASSERT_TRUE(prober.Open());
  prober.Probe(host->ListenPort());
  Bytes answer;
  ASSERT_TRUE(prober.Answered(*host, &answer));
  EXPECT_EQ(answer, EncodeDiscoveryAnswer(host->ListenPort(), "Loopback game", host->InstanceId()));

  auto guest = LanTransport::Create();
  ASSERT_TRUE(guest->Connect("127.0.0.1", host->ListenPort()));
  // Both ends run on this thread, so both have to be polled for the connection to come about.
  ASSERT_TRUE(PollUntil([&] {
    host->Poll();
    guest->Poll();
  }, [&] { return host->State() == LanLinkState::Connected; }));
  prober.Probe(host->ListenPort());
  EXPECT_FALSE(prober.Answered(*host));
  guest->Disconnect();
  // The host must notice the guest's departure before the next probe, as it stays silent for as
  // long as it has the link. Once Closed, it answers again without being restarted.
  ASSERT_TRUE(PollUntil([&] { host->Poll(); }, [&] { return host->State() == LanLinkState::Closed; }));
  prober.Probe(host->ListenPort());
  EXPECT_TRUE(prober.Answered(*host));
  host->SetAdvertising(false);
  prober.Probe(host->ListenPort());
  EXPECT_FALSE(prober.Answered(*host));
}

// Tries the gate without sockets, first by source address and then by number. A source passes if
// it is a loopback address or lies in the network of an interface that is up, and all sources
// share sixteen answers a second.
TEST(LanDiscoveryTest, AHostAnswersOnlyItsOwnNetworksAndAtMostSixteenProbesASecond) {
  using os::Ipv4Interface;
  // Counts how often the gate asks for the interfaces, to show that it does so once per second and
  // not for every probe.
  int lists = 0;
  const DiscoveryAnswerGate::InterfaceList interfaces = [&] {
    ++lists;
    return std::vector<Ipv4Interface>{{0xC0A80107, 0xFFFFFF00, true, true, false},   // 192.168.1.0/24
                                      {0x0A000001, 0xFF000000, false, true, false}};  // 10.0.0.0/8, down
  };
  const struct {
    const char* name;
    uint32_t source;
    bool answered;
  } sources[] = {{"this computer", 0x7F000001, true},     {"another loopback address", 0x7F0000FE, true},
                 {"the local network", 0xC0A801FE, true}, {"another network", 0xC0A80201, false},
                 {"a network that is down", 0x0A000002, false}, {"a stranger", 0x08080808, false}};
  for (const auto& c : sources) {
    // A new gate for each source, so that neither the count nor a remembered interface list
    // carries over.
    DiscoveryAnswerGate gate;
    EXPECT_EQ(gate.Admit(c.source, 0, interfaces), c.answered) << c.name;
  }
  DiscoveryAnswerGate gate;
  lists = 0;
  for (int i = 0; i < kMaxDiscoveryAnswersPerSecond; ++i) EXPECT_TRUE(gate.Admit(0xC0A80102, i, interfaces)) << i;
  // The sixteen answers were used up at times 0 to 15. Until the second is over everyone is
  // refused, even this computer's own loopback address just below.
  EXPECT_FALSE(gate.Admit(0xC0A80102, 100, interfaces));
  EXPECT_FALSE(gate.Admit(0x7F000001, kLanDiscoverySecond - 1, interfaces));
  EXPECT_EQ(lists, 1);
  // Exactly one second after the first probe a new second begins, with a new allowance and a fresh
  // look at the interfaces.
  EXPECT_TRUE(gate.Admit(0x7F000001, kLanDiscoverySecond, interfaces));
  EXPECT_EQ(lists, 2);
  // A refused stranger spends none of the second's answers.
  DiscoveryAnswerGate fresh;
  // The source is checked before anything is counted. Otherwise a hundred probes from outside
  // would use up the answers meant for the local network.
  for (int i = 0; i < 100; ++i) fresh.Admit(0x08080808, 0, interfaces);
  for (int i = 0; i < kMaxDiscoveryAnswersPerSecond; ++i) EXPECT_TRUE(fresh.Admit(0x7F000001, 0, interfaces)) << i;
}

TEST(LanDiscoveryTest, AFloodOfProbesGetsSixteenAnswersInASecond) {
  test::ManualLanClock clock;
  auto host = LanTransport::Create(&clock);
  ASSERT_TRUE(host->Host("Flooded game", 0));
  Prober prober;
  ASSERT_TRUE(prober.Open());
  // All 40 probes are sent before the host is polled, and the manual clock stands still, so they
  // fall within one second. Sixteen are answered and the rest get nothing.
  for (int i = 0; i < 40; ++i) prober.Probe(host->ListenPort());
  int answers = 0;
  while (prober.Answered(*host)) ++answers;
  EXPECT_EQ(answers, kMaxDiscoveryAnswersPerSecond);
  clock.Advance(kLanDiscoverySecond);
  prober.Probe(host->ListenPort());
  EXPECT_TRUE(prober.Answered(*host));
}

// Scans broadcast to 255.255.255.255 and every interface: they run only inside the private network
// namespace that their CTest entry makes (lan_scan_in_network_namespace).
class LanScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* inside = std::getenv("QOR_NET_NAMESPACE");
    // The null check has to come first, as std::string cannot be built from a null pointer.
    // Skipping in SetUp keeps the test body, and so the broadcast, from running.
    if (inside == nullptr || std::string(inside) != "1") {
      GTEST_SKIP() << "a scan broadcasts: it runs only in a private network namespace (ctest -R lan_scan)";
    }
  }
};

TEST_F(LanScanTest, AScannerFindsAHostOnceAtTheLoopbackAddressAndDropsItWhenItFallsSilent) {
  test::ManualLanClock clock;
  // Only the scanner runs on the manual clock, since it is the scanner that lets entries expire.
  auto host = LanTransport::Create();
  ASSERT_TRUE(host->Host("Namespace game", 0));
  auto scanner = LanTransport::Create(&clock);
  ASSERT_TRUE(scanner->StartDiscovery(host->ListenPort()));
  ASSERT_TRUE(PollUntil([&] {
    host->Poll();
    scanner->Poll();
  }, [&] { return !scanner->DiscoveredHosts().empty(); }));
  // The answers through the veth pair's broadcast reach the scanner too; they only refresh the entry.
  for (int i = 0; i < 50; ++i) {
    host->Poll();
    scanner->Poll();
  }
  std::vector<DiscoveredHost> hosts = scanner->DiscoveredHosts();
  ASSERT_EQ(hosts.size(), 1u);
  EXPECT_EQ(hosts[0].name, "Namespace game");
  EXPECT_EQ(hosts[0].address, "127.0.0.1");
  EXPECT_EQ(hosts[0].port, host->ListenPort());

  host->Reset();
  // The clock has not moved since the last answer, so the entry is now exactly five seconds old
  // and stays. The extra nanosecond below removes it at the next poll.
  clock.Advance(5 * kLanDiscoverySecond);
  scanner->Poll();
  EXPECT_EQ(scanner->DiscoveredHosts().size(), 1u);
  clock.Advance(1);
  scanner->Poll();
  EXPECT_TRUE(scanner->DiscoveredHosts().empty());
}

TEST_F(LanScanTest, AHostOnAnotherPortIsNotFoundAndARestartedScanStartsEmpty) {
  test::ManualLanClock clock;
  auto host = LanTransport::Create();
  ASSERT_TRUE(host->Host("Elsewhere", 0));
  auto scanner = LanTransport::Create(&clock);
  // Takes a neighbouring port. From 65535 it steps down, since adding one would wrap to 0 in 16
  // bits, and StartDiscovery refuses port 0.
  const uint16_t other = static_cast<uint16_t>(host->ListenPort() == 65535 ? 65534 : host->ListenPort() + 1);
  ASSERT_TRUE(scanner->StartDiscovery(other));
  for (int i = 0; i < 100; ++i) {
    host->Poll();
    scanner->Poll();
    // A full second per round keeps new probes falling due, so the empty list does not come from a
    // scanner that asked only once.
    clock.Advance(kLanDiscoverySecond);
  }
  EXPECT_TRUE(scanner->DiscoveredHosts().empty());

  ASSERT_TRUE(scanner->StartDiscovery(host->ListenPort()));
  ASSERT_TRUE(PollUntil([&] {
    host->Poll();
    scanner->Poll();
  }, [&] { return !scanner->DiscoveredHosts().empty(); }));
  // Starting again clears the list at once, before any poll. The clock stands still from here on,
  // so the host can be found again only if the first poll sends a probe straight away.
  ASSERT_TRUE(scanner->StartDiscovery(host->ListenPort()));
  EXPECT_TRUE(scanner->DiscoveredHosts().empty());
  // The restarted scan probes on its first poll, without waiting out the second.
  ASSERT_TRUE(PollUntil([&] {
    host->Poll();
    scanner->Poll();
  }, [&] { return !scanner->DiscoveredHosts().empty(); }));
}

}  // namespace
}  // namespace qor::net
