// The LAN link: one non-blocking TCP connection carrying "QSLN" frames, a host's listener and the UDP
// socket of discovery, all advanced by a bounded amount of work per Poll from the main loop. Failures never
// throw: they become the link state and a text for the player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/byte_codec.h"
#include "net/lan_clock.h"
#include "net/lan_discovery.h"
#include "net/lan_frame.h"
#include "os/socket.h"

namespace qor::net {

enum class LanLinkState : uint8_t {
  Idle = 0,        // nothing open, or after a reset
  Listening = 1,   // a host waiting for the other computer
  Connecting = 2,  // a non-blocking connect under way
  Connected = 3,   // the link is up
  Closed = 4,      // closed without an error: by the peer in order, or by Disconnect
  Failed = 5,      // an operation failed; LastError says why
};

// A pending connect gives up after this long.
inline constexpr int64_t kLanConnectTimeoutNs = 6000000000;

// The text of a failed socket call: six conditions have fixed texts, any other code gives
// operation + " failed (socket error " + code + ")".
std::string SocketErrorText(const std::string& operation, int code);

// The addresses a host shows the other player, best LAN address first, loopback and 0.0.0.0 left out and
// link-local addresses only when nothing else exists; "127.0.0.1" alone when none is left.
std::vector<std::string> RankLocalIPv4Addresses(std::span<const uint32_t> addresses);
// The same over the addresses of the interfaces that are up.
std::vector<std::string> LocalIPv4Addresses();

class LanTransport {
 public:
  // The clock (the steady clock when none) must outlive the transport.
  static std::unique_ptr<LanTransport> Create(LanClock* clock = nullptr);
  static void Destroy(std::unique_ptr<LanTransport>& transport);

  explicit LanTransport(LanClock* clock = nullptr);
  ~LanTransport();
  LanTransport(const LanTransport&) = delete;
  LanTransport& operator=(const LanTransport&) = delete;

  // Closes every socket and empties every queue, list and text; the instance id stays.
  void Reset();
  // Listens for the other computer on the port (0: a port the system picks, up to 16 tries) and answers
  // discovery probes on the same UDP port number. State Listening on success.
  bool Host(const std::string& name, uint16_t port);
  // Starts connecting to a dotted address or host name (blanks around it trimmed).
  bool Connect(const std::string& host, uint16_t port);
  // One bounded pass: discovery, accepting, connect progress, then receiving and sending while connected.
  void Poll();
  // Queues one frame while Connected; false (nothing queued) otherwise, for a payload over 64 MiB, or when
  // the outgoing queue would pass 128 MiB.
  bool SendFrame(uint32_t type, ByteSpan payload);
  std::optional<LanFrame> PopFrame();
  // Polls, sleeping 1 ms between passes, until everything queued has gone or the time is up; true only
  // when the queue emptied and the link is still Connected.
  bool Flush(int milliseconds);
  void Disconnect();
  // Closes the link: with a text the state becomes Failed with it, without one Closed. Frames received
  // before the close can still be popped; the listener and the discovery socket stay open.
  void CloseLink(const std::string& text);
  void SetAdvertising(bool advertising) { advertising_ = advertising; }
  bool Advertising() const { return advertising_; }

  // Makes this transport a scanner that probes the UDP port every second.
  bool StartDiscovery(uint16_t port);
  // Sends due probes, answers probes, collects answers and drops hosts silent for more than 5 s.
  void PollDiscovery();
  std::vector<DiscoveredHost> DiscoveredHosts() const;

  uint64_t QueuedOutBytes() const { return outgoing_bytes_; }
  uint64_t QueuedInBytes() const { return incoming_bytes_; }
  LanLinkState State() const { return state_; }
  const std::string& LastError() const { return last_error_; }
  uint16_t ListenPort() const { return listen_port_; }
  uint64_t InstanceId() const { return instance_id_; }
  bool IsHosting() const { return hosting_; }
  bool IsScanning() const { return scanning_; }

 private:
  void FailWith(const std::string& text);
  void AcceptPending();
  void AdvanceConnect();
  bool ReceivePending();
  void SendPending();
  void ProbeTargets();

  LanClock* clock_;
  os::Socket listener_;
  os::Socket link_;
  os::Socket discovery_;
  LanLinkState state_ = LanLinkState::Idle;
  bool hosting_ = false;
  bool advertising_ = true;
  bool scanning_ = false;
  std::string last_error_;
  std::string advertised_name_;
  uint64_t instance_id_ = 0;
  uint16_t listen_port_ = 0;
  uint16_t discovery_port_ = 0;
  std::optional<int64_t> last_probe_;
  std::optional<int64_t> connect_start_;
  std::vector<FoundHost> found_;
  DiscoveryAnswerGate answer_gate_;
  std::deque<LanFrame> incoming_;
  uint64_t incoming_bytes_ = 0;
  std::deque<Bytes> outgoing_;
  uint64_t outgoing_bytes_ = 0;
  uint64_t send_offset_ = 0;
  LanFrameCutter cutter_;
};

}  // namespace qor::net
