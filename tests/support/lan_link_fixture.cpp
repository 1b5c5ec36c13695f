/*
 * Connects LAN transports over loopback and gives tests the means to drive them. PollUntil repeats
 * a polling step until a condition holds, and ConnectLanPair uses it to bring a host and a guest
 * to the connected state. The raw peer, the header builder and the port helper serve tests that
 * write their own bytes or need a port without a listener.
 */
#include "support/lan_link_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qor::test {

bool PollUntil(const std::function<void()>& poll, const std::function<bool()>& done) {
  // Over loopback a send has reached the other socket when it returns, so what one round sends the next
  // one reads: a few rounds go back to back before each rest, which is there for a peer that really waits.
  constexpr int kRoundsPerRest = 32;
  // Measured on the real clock, not the pair's LanClock, so a clock that stands still cannot keep
  // the loop going.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int round = 1; !done(); ++round) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    poll();
    // Asking again spares the sleep when round 32, 64 and so on has just met the condition.
    if (round % kRoundsPerRest == 0 && !done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

void LanPair::PollBoth() {
  host->Poll();
  guest->Poll();
}

bool ConnectLanPair(LanPair& pair, net::LanClock* clock) {
  pair.host = net::LanTransport::Create(clock);
  pair.guest = net::LanTransport::Create(clock);
  EXPECT_TRUE(pair.host->Host("Test campaign", 0)) << pair.host->LastError();
  // The host was given port 0, so the real number is known only after Host has run.
  EXPECT_TRUE(pair.guest->Connect("127.0.0.1", pair.host->ListenPort())) << pair.guest->LastError();
  const bool connected = PollUntil([&] { pair.PollBoth(); }, [&] {
    return pair.host->State() == net::LanLinkState::Connected && pair.guest->State() == net::LanLinkState::Connected;
  });
  EXPECT_TRUE(connected) << pair.host->LastError() << " / " << pair.guest->LastError();
  return connected;
}

bool RawLanPeer::Connect(uint16_t port) {
  if (os::OpenSocket(os::SocketKind::kStream, &socket_) != 0) return false;
  return os::ConnectTo(socket_, os::Ipv4Endpoint{os::kIpv4Loopback, port}) == 0;
}

bool RawLanPeer::Send(net::ByteSpan bytes) {
  size_t done = 0;
  // A send may take only part of the bytes: if 10 of 16 go, the next call offers the other 6. An
  // empty span succeeds without sending.
  while (done < bytes.size()) {
    int error = 0;
    const long sent = os::SendBytes(socket_, bytes.data() + done, bytes.size() - done, &error);
    if (sent <= 0) return false;
    done += static_cast<size_t>(sent);
  }
  return true;
}

net::Bytes LanHeader(uint32_t magic, uint32_t version, uint32_t type, uint32_t length) {
  net::Bytes header;
  net::AppendU32Be(header, magic);
  net::AppendU32Be(header, version);
  net::AppendU32Be(header, type);
  net::AppendU32Be(header, length);
  return header;
}

uint16_t UnusedLoopbackPort() {
  os::Socket socket;
  os::Ipv4Endpoint bound;
  if (os::OpenSocket(os::SocketKind::kStream, &socket) != 0 ||
      os::BindSocket(socket, os::Ipv4Endpoint{os::kIpv4Loopback, 0}) != 0 || os::LocalEndpoint(socket, &bound) != 0) {
    ADD_FAILURE() << "no loopback port to borrow";
    return 0;
  }
  return bound.port;
}

}  // namespace qor::test
