/*
 * Runs one non-blocking stream link between two computers, with datagram discovery beside it. Host
 * and Connect reset everything and open the sockets; after that, work advances only when Poll or
 * Flush is called. Poll handles discovery, accepts a peer or finishes a pending connect, then
 * reads bytes that the cutter turns into queued frames, and last sends queued output. SendFrame
 * and PopFrame touch only the queues. state_ decides which steps run, and a link that breaks goes
 * through CloseLink, which leaves frames already received for PopFrame.
 */
#include "net/lan_transport.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "os/network_interfaces.h"

namespace qor::net {

namespace {

// A read into a large frame's payload: small enough that the room it zeroes is still in the core's cache
// when the read fills it.
constexpr size_t kLargestRead = 262144;
// The bytes moved in each direction by one Poll, so a long transfer cannot hold the main loop:
// 0x100000 is 1048576 bytes, at least four reads of kLargestRead.
constexpr uint64_t kPollBudget = 0x100000;
constexpr int kHostAttemptsAnyPort = 16;
constexpr int kAcceptsPerPoll = 16;
constexpr int kDatagramsPerPass = 32;
constexpr size_t kDatagramBuffer = 512;

constexpr const char* kTimedOutText = "Connection timed out. Check the host address and local network firewall.";

bool InNetwork(uint32_t address, uint32_t network, int prefix) {
  const uint32_t mask = 0xFFFFFFFFu << (32 - prefix);
  return (address & mask) == network;
}

int AddressRank(uint32_t address) {
  if (InNetwork(address, 0xC0A80000, 16)) return 0;
  if (InNetwork(address, 0x0A000000, 8)) return 1;
  if (InNetwork(address, 0xAC100000, 12)) return 2;
  if (InNetwork(address, 0x64400000, 10)) return 25;
  if (InNetwork(address, 0xA9FE0000, 16)) return 50;
  return 10;
}

// Must equal the rank AddressRank gives 169.254.x.x and stay the highest one, because
// RankLocalIPv4Addresses takes any lower rank as a better address.
constexpr int kLinkLocalRank = 50;

std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\n\r";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// The options every link gets: small frames leave at once, and a vanished peer shows in the end.
void TuneLink(const os::Socket& socket) {
  // The results are ignored: a link works without these options, so a failure here does not cost
  // the connection.
  os::SetSocketOption(socket, os::SocketOption::kNoDelay, 1);
  os::SetSocketOption(socket, os::SocketOption::kKeepAlive, 1);
}

}  // namespace

// The code must be an errno value. The operation name shows only in the default case, as in
// "listen failed (socket error 22)"; the listed codes have a fixed sentence.
std::string SocketErrorText(const std::string& operation, int code) {
  switch (code) {
    case EACCES:
      return "Network access denied. Allow local network access in your firewall settings.";
    case EADDRINUSE:
      return "That LAN port is already in use by another game or program.";
    case ENETUNREACH:
    case EHOSTUNREACH:
      return "Host unreachable. Make sure both computers are on the same network.";
    case ECONNABORTED:
    case ECONNRESET:
    case EPIPE:
      return "Connection was closed by the other computer.";
    case ETIMEDOUT:
      return kTimedOutText;
    case ECONNREFUSED:
      return "Connection refused. Make sure the host has started hosting on that address and port.";
    default:
      return operation + " failed (socket error " + std::to_string(code) + ")";
  }
}

std::vector<std::string> RankLocalIPv4Addresses(std::span<const uint32_t> addresses) {
  std::vector<std::pair<int, std::string>> ranked;
  for (const uint32_t address : addresses) {
    if (address == 0 || InNetwork(address, 0x7F000000, 8)) continue;
    std::string text = os::Ipv4Text(address);
    if (text.empty()) continue;
    ranked.emplace_back(AddressRank(address), std::move(text));
  }
  std::sort(ranked.begin(), ranked.end());
  // Link-local addresses are listed only when no better one exists; beside a 192.168.x.x address
  // they are dropped.
  const bool other_than_link_local =
      std::any_of(ranked.begin(), ranked.end(), [](const auto& entry) { return entry.first < kLinkLocalRank; });
  std::vector<std::string> result;
  for (auto& [rank, text] : ranked) {
    if (other_than_link_local && rank == kLinkLocalRank) continue;
    if (std::find(result.begin(), result.end(), text) != result.end()) continue;
    result.push_back(std::move(text));
  }
  // The result is never empty, so a caller may take the first entry without a test.
  if (result.empty()) result.push_back("127.0.0.1");
  return result;
}

std::vector<std::string> LocalIPv4Addresses() {
  std::vector<uint32_t> addresses;
  for (const os::Ipv4Interface& entry : os::ListIpv4Interfaces()) {
    if (entry.up) addresses.push_back(entry.address);
  }
  return RankLocalIPv4Addresses(addresses);
}

std::unique_ptr<LanTransport> LanTransport::Create(LanClock* clock) { return std::make_unique<LanTransport>(clock); }

void LanTransport::Destroy(std::unique_ptr<LanTransport>& transport) {
  if (transport) transport->Reset();
  transport.reset();
}

// The clock is borrowed and must outlive the transport. The instance id is read from it once and
// Reset leaves it alone, so it stays the same over repeated Host and Connect calls.
LanTransport::LanTransport(LanClock* clock) : clock_(clock != nullptr ? clock : &DefaultLanClock()) {
  instance_id_ = static_cast<uint64_t>(clock_->Now());
}

LanTransport::~LanTransport() { Reset(); }

// Unlike CloseLink, this also drops frames not yet popped and closes the listener and the
// discovery socket. The clock, the instance id and the answer gate stay as they are.
void LanTransport::Reset() {
  link_.Close();
  listener_.Close();
  discovery_.Close();
  cutter_.Clear();
  incoming_.clear();
  incoming_bytes_ = 0;
  outgoing_.clear();
  outgoing_bytes_ = 0;
  send_offset_ = 0;
  state_ = LanLinkState::Idle;
  hosting_ = false;
  scanning_ = false;
  advertising_ = true;
  listen_port_ = 0;
  discovery_port_ = 0;
  advertised_name_.clear();
  last_error_.clear();
  found_.clear();
  last_probe_.reset();
  connect_start_.reset();
}

void LanTransport::FailWith(const std::string& text) {
  last_error_ = text;
  state_ = LanLinkState::Failed;
}

bool LanTransport::Host(const std::string& name, uint16_t port) {
  Reset();
  if (name.empty()) {
    FailWith("LAN sockets unavailable or host name is empty");
    return false;
  }
  std::string failure;
  // With port 0 the system picks the stream port, and the datagram port of the same number may be
  // taken; a new attempt gets a new pick. A fixed port would meet the same conflict again, so it
  // gets one attempt.
  const int attempts = port == 0 ? kHostAttemptsAnyPort : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    os::Socket listener;
    int code = os::OpenSocket(os::SocketKind::kStream, &listener);
    if (code != 0) {
      failure = SocketErrorText("create listener", code);
      break;
    }
    code = os::SetSocketOption(listener, os::SocketOption::kReuseAddress, 1);
    if (code == 0) code = os::SetNonBlocking(listener);
    if (code == 0) code = os::BindSocket(listener, os::Ipv4Endpoint{os::kIpv4Any, port});
    if (code == 0) code = os::ListenOn(listener, 1);
    if (code != 0) {
      failure = SocketErrorText("listen", code);
      continue;
    }
    os::Ipv4Endpoint bound;
    // The port is read back because a request for port 0 does not tell which one was given.
    code = os::LocalEndpoint(listener, &bound);
    if (code != 0) {
      failure = SocketErrorText("local port", code);
      break;
    }
    os::Socket discovery;
    code = os::OpenSocket(os::SocketKind::kDatagram, &discovery);
    if (code == 0) code = os::SetSocketOption(discovery, os::SocketOption::kReuseAddress, 1);
    if (code == 0) code = os::SetNonBlocking(discovery);
    // Discovery listens on the same number as the stream listener, so a guest needs to know only
    // one port for both.
    if (code == 0) code = os::BindSocket(discovery, os::Ipv4Endpoint{os::kIpv4Any, bound.port});
    if (code != 0) {
      failure = SocketErrorText("discovery listener", code);
      continue;
    }
    // The members are set only after both sockets are ready, so a failed attempt leaves no
    // listener without its discovery socket.
    listener_ = std::move(listener);
    discovery_ = std::move(discovery);
    listen_port_ = bound.port;
    hosting_ = true;
    advertising_ = true;
    advertised_name_ = name;
    last_error_.clear();
    state_ = LanLinkState::Listening;
    return true;
  }
  FailWith(failure);
  return false;
}

bool LanTransport::Connect(const std::string& host, uint16_t port) {
  Reset();
  const std::string text = Trimmed(host);
  if (port == 0 || text.empty()) {
    FailWith("Enter a valid IPv4 address or host name.");
    return false;
  }
  std::vector<uint32_t> addresses;
  if (!os::ResolveIpv4(text, true, &addresses) && !os::ResolveIpv4(text, false, &addresses)) {
    FailWith("Could not resolve host address \"" + text + "\".");
    return false;
  }
  int remembered = 0;
  // Addresses are tried in order until one connects or starts connecting. A connect that is under
  // way ends the search, so if it fails later the remaining addresses are not tried.
  for (const uint32_t address : addresses) {
    os::Socket socket;
    if (os::OpenSocket(os::SocketKind::kStream, &socket) != 0) continue;
    if (os::SetNonBlocking(socket) != 0) continue;
    TuneLink(socket);
    const int code = os::ConnectTo(socket, os::Ipv4Endpoint{address, port});
    if (code == 0) {
      link_ = std::move(socket);
      state_ = LanLinkState::Connected;
      return true;
    }
    if (os::IsSocketNotYet(code)) {
      link_ = std::move(socket);
      state_ = LanLinkState::Connecting;
      connect_start_ = clock_->Now();
      return true;
    }
    // Only the last connect error is kept. If no socket got as far as connecting, this stays 0 and
    // the general message is used.
    remembered = code;
  }
  FailWith(remembered != 0 ? SocketErrorText("LAN connection", remembered) : "Could not connect to LAN host.");
  return false;
}

void LanTransport::Poll() {
  PollDiscovery();
  AcceptPending();
  AdvanceConnect();
  // A link accepted or completed earlier in this call is already served here. ReceivePending
  // returns false once it has closed the link, so nothing is sent on a closed socket.
  if (state_ == LanLinkState::Connected && ReceivePending() && state_ == LanLinkState::Connected) SendPending();
}

void LanTransport::AcceptPending() {
  if (!listener_.valid()) return;
  for (int i = 0; i < kAcceptsPerPoll; ++i) {
    os::Socket accepted;
    if (os::AcceptConnection(listener_, &accepted) != 0) return;
    // The link stays with the first peer: anyone else is turned away at once.
    if (link_.valid()) continue;
    if (os::SetNonBlocking(accepted) != 0) continue;
    TuneLink(accepted);
    link_ = std::move(accepted);
    // CloseLink keeps received frames, so those of an earlier peer may still be queued; they must
    // go before a new peer's frames arrive. The listener stays open after a link is lost, which is
    // how a guest can come back.
    incoming_.clear();
    incoming_bytes_ = 0;
    last_error_.clear();
    state_ = LanLinkState::Connected;
  }
}

void LanTransport::AdvanceConnect() {
  if (state_ != LanLinkState::Connecting || !link_.valid()) return;
  int error = 0;
  const int progress = os::PollConnectProgress(link_, &error);
  if (progress < 0) {
    CloseLink(SocketErrorText("connect", error));
    return;
  }
  // Progress only means the attempt has ended, not that it succeeded. The socket's pending error
  // tells which: 0 is a connection, anything else is the reason for the failure.
  if (progress > 0) {
    int pending = 0;
    const int code = os::PendingSocketError(link_, &pending);
    if (code == 0 && pending == 0) {
      connect_start_.reset();
      state_ = LanLinkState::Connected;
      return;
    }
    CloseLink(SocketErrorText("LAN connection", code != 0 ? code : pending));
    return;
  }
  // Tested only while the attempt is still undecided, so a connect that completes just at the
  // limit is accepted.
  if (connect_start_ && clock_->Now() - *connect_start_ >= kLanConnectTimeoutNs) CloseLink(kTimedOutText);
}

bool LanTransport::ReceivePending() {
  uint64_t budget = kPollBudget;
  for (;;) {
    const std::span<uint8_t> room = cutter_.ReadRoom(static_cast<size_t>(std::min<uint64_t>(kLargestRead, budget)));
    int error = 0;
    const long got = os::ReceiveBytes(link_, room.data(), room.size(), &error);
    // The room taken from the cutter is settled on every path, with 0 when nothing was read,
    // before the link can be closed.
    cutter_.Commit(got > 0 ? static_cast<size_t>(got) : 0);
    // Zero bytes is the peer's orderly end of the stream, so the state becomes Closed without an
    // error text instead of Failed.
    if (got == 0) {
      CloseLink(std::string());
      return false;
    }
    if (got < 0) {
      // Nothing more is waiting: the normal way out of the loop, with the link still good.
      if (os::IsSocketNotYet(error)) return true;
      CloseLink(SocketErrorText("receive", error));
      return false;
    }
    const LanCutResult cut = cutter_.Cut(incoming_, incoming_bytes_);
    if (cut == LanCutResult::kInvalid) {
      CloseLink("Invalid LAN frame or protocol version");
      return false;
    }
    if (cut == LanCutResult::kQueueFull) {
      CloseLink("LAN receive queue is full");
      return false;
    }
    budget -= static_cast<uint64_t>(got);
    if (budget == 0) return true;
  }
}

// Sends from the front of the queue until it is empty, the socket is full or the budget is spent.
// A frame may take several calls: after 600 of 1000 bytes, send_offset_ is 600 and the next call
// goes on from there.
void LanTransport::SendPending() {
  uint64_t budget = kPollBudget;
  while (!outgoing_.empty()) {
    const Bytes& front = outgoing_.front();
    const uint64_t rest = front.size() - send_offset_;
    const size_t want = static_cast<size_t>(std::min<uint64_t>({rest, budget, uint64_t{INT_MAX}}));
    int error = 0;
    const long sent = os::SendBytes(link_, front.data() + send_offset_, want, &error);
    if (sent < 0) {
      // A full socket leaves the queue and offset for the next Poll. Any other error closes the
      // link, which clears the queue that front refers to, so front must not be used afterwards.
      if (!os::IsSocketNotYet(error)) CloseLink(SocketErrorText("send", error));
      return;
    }
    if (sent == 0) return;
    send_offset_ += static_cast<uint64_t>(sent);
    // The count falls with each byte sent, not with each finished frame, so room for new frames
    // opens while a large one is still leaving.
    outgoing_bytes_ -= static_cast<uint64_t>(sent);
    budget -= static_cast<uint64_t>(sent);
    if (send_offset_ == front.size()) {
      // The offset belongs to the front frame and must return to 0 with the pop, or the next frame
      // would lose its first bytes.
      outgoing_.pop_front();
      send_offset_ = 0;
    }
    if (budget == 0) return;
  }
}

// True means the frame is queued whole, not that it was sent; false leaves the queue unchanged.
bool LanTransport::SendFrame(uint32_t type, ByteSpan payload) {
  if (state_ != LanLinkState::Connected || payload.size() > kMaxLanPayload) return false;
  const uint64_t whole = kLanFrameHeaderSize + payload.size();
  // Written as a subtraction from the limit: the queued count never exceeds it, so the difference
  // cannot wrap below zero.
  if (kMaxLanQueuedBytes - outgoing_bytes_ < whole) return false;
  outgoing_.push_back(EncodeLanFrame(type, payload));
  outgoing_bytes_ += whole;
  return true;
}

std::optional<LanFrame> LanTransport::PopFrame() {
  if (incoming_.empty()) return std::nullopt;
  LanFrame frame = std::move(incoming_.front());
  incoming_.pop_front();
  // The size is taken from the moved frame, since the queue entry is gone. Header and payload are
  // both given back, for an empty payload the header alone. Frames can be popped after the link
  // has closed.
  incoming_bytes_ -= kLanFrameHeaderSize + frame.payload.size();
  return frame;
}

// Blocks the caller, polling about every millisecond, and polls at least once even with a limit of
// 0. True means the socket has taken all the bytes, not that the peer has read them. Frames that
// arrive meanwhile are queued as usual.
bool LanTransport::Flush(int milliseconds) {
  const int64_t start = clock_->Now();
  const int64_t limit = static_cast<int64_t>(milliseconds) * 1000000;
  while (state_ == LanLinkState::Connected) {
    Poll();
    // CloseLink also sets the count to 0, so an empty queue counts as success only if the link is
    // still connected.
    if (outgoing_bytes_ == 0) return state_ == LanLinkState::Connected;
    if (clock_->Now() - start >= limit) return false;
    clock_->Sleep(1);
  }
  return false;
}

void LanTransport::Disconnect() {
  if (link_.valid()) CloseLink(std::string());
}

// An empty text ends the link as Closed, any other as Failed with that text. Unsent frames and a
// half-read one are dropped, as they mean nothing on a new connection; incoming_, the listener and
// discovery are left alone.
void LanTransport::CloseLink(const std::string& text) {
  link_.Close();
  cutter_.Clear();
  outgoing_.clear();
  outgoing_bytes_ = 0;
  send_offset_ = 0;
  connect_start_.reset();
  if (text.empty()) {
    last_error_.clear();
    state_ = LanLinkState::Closed;
  } else {
    FailWith(text);
  }
}

bool LanTransport::StartDiscovery(uint16_t port) {
  const auto refuse = [this](const std::string& text) {
    last_error_ = text;
    // Only an idle transport turns Failed, so a discovery problem does not disturb a link that is
    // connecting or connected.
    if (state_ == LanLinkState::Idle) state_ = LanLinkState::Failed;
    discovery_.Close();
    return false;
  };
  if (port == 0 || hosting_) {
    last_error_ = "LAN discovery is unavailable";
    if (state_ == LanLinkState::Idle) state_ = LanLinkState::Failed;
    return false;
  }
  discovery_.Close();
  os::Socket socket;
  int code = os::OpenSocket(os::SocketKind::kDatagram, &socket);
  if (code == 0) code = os::SetNonBlocking(socket);
  if (code != 0) return refuse(SocketErrorText("create discovery socket", code));
  os::SetSocketOption(socket, os::SocketOption::kBroadcast, 1);
  // Port 0 takes any free port: probes go out to discovery_port_ and the answers come back to this
  // one, so a scanner needs no fixed port.
  code = os::BindSocket(socket, os::Ipv4Endpoint{os::kIpv4Any, 0});
  if (code != 0) return refuse(SocketErrorText("bind discovery socket", code));
  discovery_ = std::move(socket);
  discovery_port_ = port;
  scanning_ = true;
  // Without a last probe, the next Poll sends one at once instead of waiting out kProbeIntervalNs.
  last_probe_.reset();
  found_.clear();
  last_error_.clear();
  if (state_ == LanLinkState::Failed && !link_.valid()) state_ = LanLinkState::Idle;
  return true;
}

void LanTransport::ProbeTargets() {
  const Bytes probe = EncodeDiscoveryProbe();
  for (const uint32_t target : DiscoveryTargets(os::ListIpv4Interfaces())) {
    int ignored = 0;
    // A failed send is ignored so that one unreachable network does not keep the probe from the
    // remaining targets.
    os::SendDatagram(discovery_, probe.data(), probe.size(), os::Ipv4Endpoint{target, discovery_port_}, &ignored);
  }
}

void LanTransport::PollDiscovery() {
  if (!discovery_.valid()) return;
  const int64_t now = clock_->Now();
  if (scanning_ && (!last_probe_ || now - *last_probe_ >= kProbeIntervalNs)) {
    ProbeTargets();
    last_probe_ = now;
  }
  DiscoveryRole role;
  role.hosting = hosting_;
  role.advertising = advertising_;
  role.hasLink = link_.valid();
  role.scanning = scanning_;
  role.listenPort = listen_port_;
  role.advertisedName = advertised_name_;
  role.instanceId = instance_id_;
  uint8_t buffer[kDatagramBuffer];
  for (int i = 0; i < kDatagramsPerPass; ++i) {
    os::Ipv4Endpoint from;
    int error = 0;
    const long got = os::ReceiveDatagram(discovery_, buffer, sizeof(buffer), &from, &error);
    // Only a negative result ends the pass. An empty datagram gives 0 and is not the end of the
    // queue, so those behind it are still read.
    if (got < 0) break;
    const Bytes answer =
        HandleDiscoveryDatagram(role, ByteSpan(buffer, static_cast<size_t>(got)), os::Ipv4Text(from.address), now, found_);
    if (!answer.empty() && answer_gate_.Admit(from.address, now, os::ListIpv4Interfaces)) {
      os::SendDatagram(discovery_, answer.data(), answer.size(), from, &error);
    }
  }
  // Runs after the reads, so answers already waiting in the socket are handled before old hosts
  // are expired.
  ExpireFoundHosts(found_, now);
}

// Returns copies, so the caller's list stays valid while later polls change found_.
std::vector<DiscoveredHost> LanTransport::DiscoveredHosts() const {
  std::vector<DiscoveredHost> hosts;
  hosts.reserve(found_.size());
  for (const FoundHost& entry : found_) hosts.push_back(DiscoveredHost{entry.name, entry.address, entry.port});
  return hosts;
}

}  // namespace qor::net
