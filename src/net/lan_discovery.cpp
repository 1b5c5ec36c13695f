/*
 * Builds and reads the discovery datagrams, and decides which probes deserve an answer and where
 * probes are sent. Nothing here sends or receives: HandleDiscoveryDatagram returns the bytes to
 * send back, or updates a host list that the caller owns and also passes to ExpireFoundHosts. The
 * times given to both must come from the same clock. HandleDiscoveryDatagram does not consult
 * DiscoveryAnswerGate, so the limit on answers holds only where the caller asks Admit as well.
 */
#include "net/lan_discovery.h"

#include <algorithm>

#include "os/socket.h"

namespace qor::net {

namespace {

bool InNetwork(uint32_t address, uint32_t network, int prefix) {
  // A shift by 32 is undefined, hence the separate case for prefix 0. Prefix 8 shifts by 24 and
  // gives 0xFF000000. `network` must have its host bits clear, because only the address is masked.
  const uint32_t mask = prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix);
  return (address & mask) == network;
}

constexpr const char* kLoopbackText = "127.0.0.1";

}  // namespace

Bytes EncodeDiscoveryProbe() {
  Bytes probe;
  AppendU32Be(probe, kDiscoveryMagic);
  AppendU32Be(probe, kDiscoveryVersion);
  return probe;
}

Bytes EncodeDiscoveryAnswer(uint16_t port, std::string_view name, uint64_t instanceId) {
  // The cut keeps the length within its 16-bit field and the datagram within 20 + 200 = 220 bytes.
  const std::string_view sent = name.substr(0, std::min(name.size(), kMaxAdvertisedNameLength));
  Bytes answer;
  answer.reserve(kDiscoveryAnswerHeaderSize + sent.size());
  AppendU32Be(answer, kDiscoveryMagic);
  AppendU32Be(answer, kDiscoveryVersion);
  AppendU16Be(answer, port);
  AppendU16Be(answer, static_cast<uint16_t>(sent.size()));
  AppendU64Be(answer, instanceId);
  AppendBytes(answer, sent);
  return answer;
}

Bytes HandleDiscoveryDatagram(const DiscoveryRole& role, ByteSpan datagram, const std::string& source, int64_t now,
                              std::vector<FoundHost>& found) {
  size_t at = 0;
  uint32_t magic = 0;
  uint32_t version = 0;
  if (!ReadU32Be(datagram, at, magic) || !ReadU32Be(datagram, at, version)) return {};
  if (magic != kDiscoveryMagic || version != kDiscoveryVersion) return {};
  if (role.hosting && role.advertising && datagram.size() == kDiscoveryProbeSize && !role.hasLink) {
    return EncodeDiscoveryAnswer(role.listenPort, role.advertisedName, role.instanceId);
  }
  if (datagram.size() < kDiscoveryAnswerHeaderSize || !role.scanning) return {};
  uint16_t port = 0;
  uint16_t length = 0;
  uint64_t instanceId = 0;
  // These reads need no check: 8 bytes are consumed and the size test above guarantees the
  // remaining 12 of the header.
  ReadU16Be(datagram, at, port);
  ReadU16Be(datagram, at, length);
  ReadU64Be(datagram, at, instanceId);
  // The size must match exactly: a 3-byte name needs a datagram of 23 bytes.
  if (port == 0 || length == 0 || length > kMaxAdvertisedNameLength ||
      datagram.size() != kDiscoveryAnswerHeaderSize + length) {
    return {};
  }
  FoundHost candidate;
  candidate.name.assign(reinterpret_cast<const char*>(datagram.data()) + at, length);
  candidate.address = source;
  candidate.port = port;
  candidate.instanceId = instanceId;
  candidate.lastSeen = now;
  for (FoundHost& entry : found) {
    if (entry.instanceId != instanceId) continue;
    // A host on this computer answers through several targets: its loopback address is the one to keep.
    if (candidate.address == kLoopbackText || entry.address != kLoopbackText) {
      entry.name = std::move(candidate.name);
      entry.address = std::move(candidate.address);
      entry.port = candidate.port;
    }
    // Renewed even when the address was not taken, so an entry kept at loopback does not expire
    // while its host answers elsewhere.
    entry.lastSeen = now;
    return {};
  }
  if (found.size() >= kMaxFoundHosts) {
    const auto oldest = std::min_element(found.begin(), found.end(), [](const FoundHost& a, const FoundHost& b) {
      return a.lastSeen < b.lastSeen;
    });
    found.erase(oldest);
  }
  found.push_back(std::move(candidate));
  return {};
}

bool OnLocalNetwork(uint32_t source, const std::vector<os::Ipv4Interface>& interfaces) {
  if (InNetwork(source, 0x7F000000, 8)) return true;
  return std::any_of(interfaces.begin(), interfaces.end(), [source](const os::Ipv4Interface& entry) {
    return entry.up && entry.address != 0 && entry.netmask != 0 &&
           (source & entry.netmask) == (entry.address & entry.netmask);
  });
}

bool DiscoveryAnswerGate::Admit(uint32_t source, int64_t now, const InterfaceList& interfaces) {
  constexpr int64_t kSecond = 1000000000;
  // A clock that reads earlier than the stored time also forces a fresh read; otherwise the old
  // list would stay until the clock caught up.
  if (!networks_read_ || now - networks_time_ >= kSecond || now < networks_time_) {
    networks_ = interfaces ? interfaces() : std::vector<os::Ipv4Interface>();
    networks_read_ = true;
    networks_time_ = now;
  }
  // Refused before the counting, so foreign probes use up none of the second's answers.
  if (!OnLocalNetwork(source, networks_)) return false;
  if (!started_ || now - window_start_ >= kSecond || now < window_start_) {
    started_ = true;
    window_start_ = now;
    answers_ = 0;
  }
  if (answers_ >= kMaxDiscoveryAnswersPerSecond) return false;
  ++answers_;
  return true;
}

void ExpireFoundHosts(std::vector<FoundHost>& found, int64_t now) {
  // An entry exactly 5 s old still stays.
  std::erase_if(found, [now](const FoundHost& entry) { return now - entry.lastSeen > kFoundHostLifetimeNs; });
}

std::vector<uint32_t> DiscoveryTargets(const std::vector<os::Ipv4Interface>& interfaces) {
  std::vector<uint32_t> targets = {os::kIpv4Broadcast, os::kIpv4Loopback};
  // At most 32 interfaces, so a probe round stays short.
  constexpr size_t kMaxInterfaces = 32;
  const size_t count = std::min(interfaces.size(), kMaxInterfaces);
  for (size_t i = 0; i < count; ++i) {
    const os::Ipv4Interface& entry = interfaces[i];
    if (!entry.up || !entry.broadcast || entry.loopback) continue;
    if (entry.address == 0 || InNetwork(entry.address, 0xA9FE0000, 16)) continue;
    if (entry.netmask == 0 || entry.netmask == 0xFFFFFFFF) continue;
    const uint32_t broadcast = entry.address | ~entry.netmask;
    if (InNetwork(broadcast, 0x7F000000, 8)) continue;
    if (std::find(targets.begin(), targets.end(), broadcast) != targets.end()) continue;
    targets.push_back(broadcast);
  }
  return targets;
}

}  // namespace qor::net
