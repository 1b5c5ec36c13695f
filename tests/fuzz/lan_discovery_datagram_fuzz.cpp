// Fuzz target: discovery datagrams as a host and a scanner handle them. The input is a run of datagrams,
// each behind a one-byte length and a one-byte source choice.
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
    const std::string source = kSources[data[at + 1] % 4];
    at += 2;
    const size_t take = size - at < length ? size - at : length;
    const ByteSpan datagram(data + at, take);
    at += take;
    now += static_cast<int64_t>(length) * 50000000;  // long datagrams age the list past its lifetime
    const Bytes answer = HandleDiscoveryDatagram(host, datagram, source, now, host_found);
    if (!answer.empty() && answer != EncodeDiscoveryAnswer(47624, "Fuzzed campaign", 99)) __builtin_trap();
    if (!HandleDiscoveryDatagram(scanner, datagram, source, now, found).empty()) __builtin_trap();
    ExpireFoundHosts(found, now);
    any = any || !answer.empty() || !found.empty();
  }
  if (!host_found.empty() || found.size() > kMaxFoundHosts) __builtin_trap();
  std::set<uint64_t> ids;
  for (const FoundHost& entry : found) {
    if (!ids.insert(entry.instanceId).second) __builtin_trap();
    if (entry.port == 0 || entry.name.empty() || entry.name.size() > kMaxAdvertisedNameLength) __builtin_trap();
    if (now - entry.lastSeen > kFoundHostLifetimeNs) __builtin_trap();
  }
  if (any) qor::test::NoteFuzzInputAccepted();
  return 0;
}
