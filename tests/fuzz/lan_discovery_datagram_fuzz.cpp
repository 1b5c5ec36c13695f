// Fuzz target: discovery datagrams as a host and a scanner handle them, and which of the host's answers its
// gate lets go. The input is a run of datagrams, each behind a one-byte length and a one-byte source choice.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "net/lan_discovery.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor::net;
  static const char* const kSources[] = {"127.0.0.1", "192.168.0.7", "10.0.0.2", "172.16.9.9"};
  // The host's own networks: the loopback and 192.168.0.0/24; the other two sources are strangers.
  static const uint32_t kSourceAddresses[] = {0x7F000001, 0xC0A80007, 0x0A000002, 0xAC100909};
  const DiscoveryAnswerGate::InterfaceList interfaces = [] {
    return std::vector<qor::os::Ipv4Interface>{{0xC0A80001, 0xFFFFFF00, true, true, false}};
  };
  DiscoveryAnswerGate gate;
  std::vector<int64_t> let_go;
  DiscoveryRole host;
  host.hosting = true;
  host.advertising = true;
  host.listenPort = 47624;
  host.advertisedName = "Fuzzed campaign";
  host.instanceId = 99;
  DiscoveryRole scanner;
  scanner.scanning = true;
  std::vector<FoundHost> host_found;
  std::vector<FoundHost> found;
  bool any = false;
  int64_t now = 0;
  size_t at = 0;
  while (at + 2 <= size) {
    const size_t length = data[at];
    const uint8_t choice = data[at + 1];
    const std::string source = kSources[choice % 4];
    const uint32_t source_address = kSourceAddresses[choice % 4];
    at += 2;
    const size_t take = size - at < length ? size - at : length;
    const ByteSpan datagram(data + at, take);
    at += take;
    // Long datagrams age the list past its lifetime; a source byte with its top bit set keeps the time, so
    // that a run of probes can arrive within one second.
    if ((choice & 0x80) == 0) now += static_cast<int64_t>(length) * 50000000;
    const Bytes answer = HandleDiscoveryDatagram(host, datagram, source, now, host_found);
    if (!answer.empty() && answer != EncodeDiscoveryAnswer(47624, "Fuzzed campaign", 99)) __builtin_trap();
    if (!answer.empty() && gate.Admit(source_address, now, interfaces)) {
      if (source_address >> 24 == 10 || source_address >> 24 == 172) __builtin_trap();
      let_go.push_back(now);
    }
    if (!HandleDiscoveryDatagram(scanner, datagram, source, now, found).empty()) __builtin_trap();
    ExpireFoundHosts(found, now);
    any = any || !answer.empty() || !found.empty();
  }
  if (!host_found.empty() || found.size() > kMaxFoundHosts) __builtin_trap();
  // At most 16 answers a second: no two answers 32 apart fall within one second.
  for (size_t i = 0; i + 2 * kMaxDiscoveryAnswersPerSecond < let_go.size(); ++i) {
    if (let_go[i + 2 * kMaxDiscoveryAnswersPerSecond] - let_go[i] < 1000000000) __builtin_trap();
  }
  std::set<uint64_t> ids;
  for (const FoundHost& entry : found) {
    if (!ids.insert(entry.instanceId).second) __builtin_trap();
    if (entry.port == 0 || entry.name.empty() || entry.name.size() > kMaxAdvertisedNameLength) __builtin_trap();
    if (now - entry.lastSeen > kFoundHostLifetimeNs) __builtin_trap();
  }
  if (any) qor::test::NoteFuzzInputAccepted();
  return 0;
}
