// The two-process LAN self-test's configuration, read from the environment once at its start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qor::smoke {

inline constexpr uint16_t kDefaultLanSmokePort = 47624;
inline constexpr uint32_t kDefaultLanSmokeTimeoutSeconds = 80;
inline constexpr uint32_t kMaxLanSmokeTimeoutSeconds = 3600;

struct LanSmokeConfig {
  // "host" or "guest".
  std::string role;
  // Absolute, and made with its parents.
  std::filesystem::path output;
  uint16_t port = kDefaultLanSmokePort;
  uint32_t timeout_seconds = kDefaultLanSmokeTimeoutSeconds;
  bool battle = false;
  bool endgame = false;
  // Host only; empty for none.
  std::string resume;
  // Host only; empty keeps the lobby's side.
  std::string host_side;
};

// Reads QOR_LAN_SMOKE and its companions; 0 when the run can start, else 2 with the reason on standard
// error. The output folder is made, and an earlier run's report of this role removed from it.
int32_t ReadLanSmokeConfig(LanSmokeConfig& config);
// The run's time limit: 80 s unless the text is wholly decimal and from 1 to 3600.
uint32_t ParseLanSmokeTimeout(const char* text);
// The side the leading decimal digits of the text name, when it is 1 or 2; else 0.
int32_t ParseLanSmokeHostSide(std::string_view text);

}  // namespace qor::smoke
