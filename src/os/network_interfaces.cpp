/*
 * Flattens the linked list from getifaddrs into plain values, converting addresses and masks to
 * host byte order, so the system's list can be freed before returning.
 */
#include "os/network_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace qor::os {

std::vector<Ipv4Interface> ListIpv4Interfaces() {
  std::vector<Ipv4Interface> result;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return result;
  for (const ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
    // An interface can be listed without an address, and the same name reappears for other address
    // families.
    if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET) continue;
    Ipv4Interface entry;
    entry.address = ntohl(reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr.s_addr);
    // Without an IPv4 mask the entry keeps netmask 0.
    if (at->ifa_netmask != nullptr && at->ifa_netmask->sa_family == AF_INET) {
      entry.netmask = ntohl(reinterpret_cast<const sockaddr_in*>(at->ifa_netmask)->sin_addr.s_addr);
    }
    entry.up = (at->ifa_flags & IFF_UP) != 0;
    entry.broadcast = (at->ifa_flags & IFF_BROADCAST) != 0;
    entry.loopback = (at->ifa_flags & IFF_LOOPBACK) != 0;
    result.push_back(entry);
  }
  ::freeifaddrs(list);
  return result;
}

}  // namespace qor::os
