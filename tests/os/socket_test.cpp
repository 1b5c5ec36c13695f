/*
 * Exercises the IPv4 socket calls over loopback, in one thread and with real sockets. Calls that
 * open, bind, connect or accept return 0 or an error code, while sends and receives return a byte
 * count and report the error through a pointer. Ports are picked by the system and read back, so
 * that runs do not collide.
 */
#include "os/socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "os/network_interfaces.h"

namespace qor::os {
namespace {

TEST(SocketTest, NotYetCodesAreTheFourThatMeanWaitAndNoOther) {
  // EAGAIN and EWOULDBLOCK may be the same number, as on Linux, so this loop may test one value
  // twice.
  for (const int code : {EAGAIN, EWOULDBLOCK, EINPROGRESS, EINTR}) EXPECT_TRUE(IsSocketNotYet(code)) << code;
  for (const int code : {0, ECONNREFUSED, ECONNRESET, EPIPE, EBADF}) EXPECT_FALSE(IsSocketNotYet(code)) << code;
}

TEST(SocketTest, NumericResolutionTakesOnlyDottedAddresses) {
  std::vector<uint32_t> addresses;
  ASSERT_TRUE(ResolveIpv4("127.0.0.1", true, &addresses));
  EXPECT_EQ(addresses, std::vector<uint32_t>{kIpv4Loopback});
  // The vector still holds the address from the call above, so this also shows that a failed
  // resolution empties it.
  EXPECT_FALSE(ResolveIpv4("localhost", true, &addresses));
  EXPECT_TRUE(addresses.empty());
  // The first number sits in the top byte: C0 is 192, A8 is 168, 00 is 0 and 07 is 7.
  EXPECT_EQ(Ipv4Text(0xC0A80007), "192.168.0.7");
  EXPECT_EQ(Ipv4Text(0), "0.0.0.0");
}

TEST(SocketTest, ALoopbackConnectionCarriesBytesAndAnEmptyReadIsAnOrderlyClose) {
  Socket listener;
  ASSERT_EQ(OpenSocket(SocketKind::kStream, &listener), 0);
  ASSERT_EQ(BindSocket(listener, Ipv4Endpoint{kIpv4Loopback, 0}), 0);
  ASSERT_EQ(ListenOn(listener, 1), 0);
  Ipv4Endpoint bound;
  ASSERT_EQ(LocalEndpoint(listener, &bound), 0);
  ASSERT_NE(bound.port, 0);
  // Without this the accept below would block for good, since no client has connected yet.
  ASSERT_EQ(SetNonBlocking(listener), 0);
  Socket nothing;
  EXPECT_TRUE(IsSocketNotYet(AcceptConnection(listener, &nothing)));

  Socket client;
  ASSERT_EQ(OpenSocket(SocketKind::kStream, &client), 0);
  // The system completes the connection in the listener's queue, so this blocking connect returns
  // before the accept and needs no second thread.
  ASSERT_EQ(ConnectTo(client, bound), 0);
  Socket server;
  ASSERT_EQ(AcceptConnection(listener, &server), 0);
  int error = 0;
  ASSERT_EQ(SendBytes(client, "ping", 4, &error), 4);
  char buffer[8] = {};
  ASSERT_EQ(ReceiveBytes(server, buffer, sizeof(buffer), &error), 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");
  client.Close();
  EXPECT_EQ(ReceiveBytes(server, buffer, sizeof(buffer), &error), 0);
  // Writing to a peer that has gone fails with an error, never with SIGPIPE.
  long sent = 0;
  // The first sends may succeed, as the system takes the bytes before the peer's reset arrives;
  // hence up to 50 tries.
  for (int i = 0; i < 50 && sent >= 0; ++i) sent = SendBytes(server, "x", 1, &error);
  EXPECT_LT(sent, 0);
  EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << error;
}

TEST(SocketTest, DatagramsCarryTheirSourceAddress) {
  Socket a;
  Socket b;
  ASSERT_EQ(OpenSocket(SocketKind::kDatagram, &a), 0);
  ASSERT_EQ(OpenSocket(SocketKind::kDatagram, &b), 0);
  ASSERT_EQ(BindSocket(a, Ipv4Endpoint{kIpv4Loopback, 0}), 0);
  ASSERT_EQ(BindSocket(b, Ipv4Endpoint{kIpv4Loopback, 0}), 0);
  Ipv4Endpoint a_at, b_at;
  ASSERT_EQ(LocalEndpoint(a, &a_at), 0);
  ASSERT_EQ(LocalEndpoint(b, &b_at), 0);
  int error = 0;
  ASSERT_EQ(SendDatagram(a, "hello", 5, b_at, &error), 5);
  char buffer[16];
  Ipv4Endpoint from;
  ASSERT_EQ(ReceiveDatagram(b, buffer, sizeof(buffer), &from, &error), 5);
  EXPECT_EQ(from.address, kIpv4Loopback);
  EXPECT_EQ(from.port, a_at.port);
  // Set only now, so that the first receive could wait for its datagram and this one finds an
  // empty queue.
  ASSERT_EQ(SetNonBlocking(b), 0);
  EXPECT_LT(ReceiveDatagram(b, buffer, sizeof(buffer), &from, &error), 0);
  EXPECT_TRUE(IsSocketNotYet(error));
}

TEST(NetworkInterfacesTest, ListsTheLoopbackAddressWithItsFlags) {
  bool loopback = false;
  for (const Ipv4Interface& entry : ListIpv4Interfaces()) {
    if (entry.address != kIpv4Loopback) continue;
    loopback = true;
    EXPECT_TRUE(entry.loopback);
    EXPECT_EQ(entry.netmask, 0xFF000000u);
  }
  EXPECT_TRUE(loopback);
}

}  // namespace
}  // namespace qor::os
