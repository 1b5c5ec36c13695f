// LAN test fixtures: a clock the test moves by hand, a connected pair of transports over loopback, and a
// plain socket that speaks to a transport byte by byte.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/byte_codec.h"
#include "net/lan_clock.h"
#include "net/lan_transport.h"
#include "os/socket.h"

namespace qor::test {

class ManualLanClock final : public net::LanClock {
 public:
  explicit ManualLanClock(int64_t start = 1000000000) : now_(start) {}
  int64_t Now() override { return now_; }
  // A sleep moves the clock on, so waits that sleep end.
  void Sleep(int milliseconds) override {
    now_ += static_cast<int64_t>(milliseconds) * 1000000;
    ++sleeps_;
  }
  // The calendar moves on with the clock from `calendar_start`.
  int64_t CalendarSeconds() override { return calendar_start + now_ / 1000000000; }
  void Advance(int64_t nanoseconds) { now_ += nanoseconds; }
  int64_t calendar_start = 1800000000;
  int sleeps() const { return sleeps_; }

 private:
  int64_t now_;
  int sleeps_ = 0;
};

// Polls until the condition holds or about twenty seconds of real time have passed; answers the condition.
bool PollUntil(const std::function<void()>& poll, const std::function<bool()>& done);

// A host listening on a port the system picked and a guest connected to it over 127.0.0.1.
struct LanPair {
  std::unique_ptr<net::LanTransport> host;
  std::unique_ptr<net::LanTransport> guest;
  void PollBoth();
};
// Fails the calling test (and answers false) when the pair does not connect.
bool ConnectLanPair(LanPair& pair, net::LanClock* clock = nullptr);

// A blocking TCP socket connected to 127.0.0.1:port, for writing raw bytes at a transport.
class RawLanPeer {
 public:
  bool Connect(uint16_t port);
  bool Send(net::ByteSpan bytes);
  void Close() { socket_.Close(); }

 private:
  os::Socket socket_;
};

// A 16-byte frame header with the fields given, big-endian.
net::Bytes LanHeader(uint32_t magic, uint32_t version, uint32_t type, uint32_t length);

// A port on 127.0.0.1 where nothing listens (bound once by the system, then let go).
uint16_t UnusedLoopbackPort();

}  // namespace qor::test
