// The computer's IPv4 interfaces, as getifaddrs lists them.
#pragma once

#include <cstdint>
#include <vector>

namespace qor::os {

// One IPv4 address of an interface; addresses in host byte order.
struct Ipv4Interface {
  uint32_t address = 0;
  uint32_t netmask = 0;
  bool up = false;
  bool broadcast = false;
  bool loopback = false;
};

// Every IPv4 address of every interface, in the system's order; empty when the list cannot be read.
std::vector<Ipv4Interface> ListIpv4Interfaces();

}  // namespace qor::os
