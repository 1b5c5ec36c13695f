// Discovery of LAN games: the "QSLD" probe and answer datagrams, what one datagram does to a host or a
// scanner, the scanner's list of found hosts and the broadcast targets of a probe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/byte_codec.h"
#include "os/network_interfaces.h"

namespace qor::net {

inline constexpr uint32_t kDiscoveryMagic = 0x51534C44;  // "QSLD"
inline constexpr uint32_t kDiscoveryVersion = 1;
inline constexpr size_t kDiscoveryProbeSize = 8;
inline constexpr size_t kDiscoveryAnswerHeaderSize = 20;
inline constexpr size_t kMaxAdvertisedNameLength = 200;
inline constexpr size_t kMaxFoundHosts = 256;
inline constexpr int64_t kProbeIntervalNs = 1000000000;
inline constexpr int64_t kFoundHostLifetimeNs = 5000000000;
// The most probes a host answers in any one second.
inline constexpr int kMaxDiscoveryAnswersPerSecond = 16;

struct FoundHost {
  std::string name;
  std::string address;
  uint16_t port = 0;
  uint64_t instanceId = 0;
  int64_t lastSeen = 0;
};

struct DiscoveredHost {
  std::string name;
  std::string address;
  uint16_t port = 0;
};

// What one endpoint is while it handles a datagram.
struct DiscoveryRole {
  bool hosting = false;
  bool advertising = false;
  bool hasLink = false;
  bool scanning = false;
  uint16_t listenPort = 0;
  std::string_view advertisedName;
  uint64_t instanceId = 0;
};

Bytes EncodeDiscoveryProbe();
// The name is cut to its first 200 bytes.
Bytes EncodeDiscoveryAnswer(uint16_t port, std::string_view name, uint64_t instanceId);

// Handles one received datagram from `source` (dotted text) at time `now`: a host that advertises and has
// no link answers an exact probe (the answer is returned, to go back to the source; empty when none); a
// scanner takes a well-formed answer into `found` (one entry per instance id, the loopback address
// preferred, at most 256 entries, the one seen longest ago leaving first). Anything else is ignored.
Bytes HandleDiscoveryDatagram(const DiscoveryRole& role, ByteSpan datagram, const std::string& source, int64_t now,
                              std::vector<FoundHost>& found);

// Whether a probe's source is this computer or lies on the network of one of its interfaces that is up.
bool OnLocalNetwork(uint32_t source, const std::vector<os::Ipv4Interface>& interfaces);

// Which probes a host answers. An answer is up to 27 times the size of its probe and a probe's source can
// be forged, so a host would reflect a stranger's traffic at a third party: only a source on this computer
// or on one of its own networks is answered, and at most kMaxDiscoveryAnswersPerSecond probes a second in
// all, so the answers cost at most 16 x 220 bytes a second whatever arrives.
class DiscoveryAnswerGate {
 public:
  using InterfaceList = std::function<std::vector<os::Ipv4Interface>()>;
  // Whether the probe from `source` at `now` is answered; an answer allowed is counted. The networks are
  // read through `interfaces` at most once a second.
  bool Admit(uint32_t source, int64_t now, const InterfaceList& interfaces);

 private:
  bool started_ = false;
  int64_t window_start_ = 0;
  int answers_ = 0;
  bool networks_read_ = false;
  int64_t networks_time_ = 0;
  std::vector<os::Ipv4Interface> networks_;
};

// Drops every entry last seen more than 5 s before now; the others keep their order.
void ExpireFoundHosts(std::vector<FoundHost>& found, int64_t now);

// Where a probe goes: 255.255.255.255, 127.0.0.1, then the broadcast address of every interface that is up,
// can broadcast, is not a loopback and has a usable address and netmask, each once.
std::vector<uint32_t> DiscoveryTargets(const std::vector<os::Ipv4Interface>& interfaces);

}  // namespace qor::net
