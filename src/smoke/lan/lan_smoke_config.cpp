// The two-process LAN self-test's configuration.
#include "smoke/lan/lan_smoke_config.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "smoke/lan/lan_smoke_report.h"

namespace qor::smoke {

namespace {

// The variable's value; empty when unset.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The value of a wholly decimal text, when it is from `low` to `high`; else -1. Long texts are refused
// before they can overflow.
int64_t DecimalInRange(std::string_view text, int64_t low, int64_t high) {
  // An empty text is refused here, since it would otherwise pass the digit loop as 0. Nine digits
  // give at most 999999999; leading zeros count towards the length, so "0000000080" is refused
  // although it means 80.
  if (text.empty() || text.size() > 9) return -1;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value >= low && value <= high ? value : -1;
}

}  // namespace

// Null, 0 and refused texts all end in the default, so a bad value never stops the run: "3600"
// gives 3600, while "3601", "0" and "80s" give 80.
uint32_t ParseLanSmokeTimeout(const char* text) {
  const int64_t value = text != nullptr ? DecimalInRange(text, 1, kMaxLanSmokeTimeoutSeconds) : -1;
  return value > 0 ? static_cast<uint32_t>(value) : kDefaultLanSmokeTimeoutSeconds;
}

// Unlike the timeout, text after the digits is tolerated: "2nd" gives 2. The digits are taken
// whole, so "12" is twelve and gives 0, as does "x1", which has no leading digits.
int32_t ParseLanSmokeHostSide(std::string_view text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  const int64_t value = DecimalInRange(text.substr(0, digits), 1, 2);
  return value > 0 ? static_cast<int32_t>(value) : 0;
}

int32_t ReadLanSmokeConfig(LanSmokeConfig& config) {
  config.role = Variable("QOR_LAN_SMOKE");
  const std::string output = Variable("QOR_LAN_SMOKE_OUTPUT");
  if ((config.role != "host" && config.role != "guest") || output.empty()) {
    std::fputs("LAN smoke requires QOR_LAN_SMOKE=host|guest and QOR_LAN_SMOKE_OUTPUT.\n", stderr);
    return 2;
  }
  const std::string port = Variable("QOR_LAN_SMOKE_PORT");
  if (!port.empty()) {
    const int64_t value = DecimalInRange(port, 1, 65535);
    // A port that is set but unusable ends the run instead of falling back to the default.
    if (value < 0) {
      std::fputs("LAN smoke port must be between 1 and 65535.\n", stderr);
      return 2;
    }
    config.port = static_cast<uint16_t>(value);
  }
  std::error_code error;
  config.output = std::filesystem::absolute(output, error);
  // Runs only when the path could be made absolute, so the message below reports the first
  // failure. A folder that already exists is no error.
  if (!error) std::filesystem::create_directories(config.output, error);
  if (error) {
    std::fprintf(stderr, "LAN smoke output directory error: %s\n", error.message().c_str());
    return 2;
  }
  RemoveStaleLanSmokeReport(config.output, config.role);
  config.timeout_seconds = ParseLanSmokeTimeout(std::getenv("QOR_LAN_SMOKE_TIMEOUT"));
  // Any text that is not empty switches these on, even "0".
  config.battle = !Variable("QOR_LAN_SMOKE_BATTLE").empty();
  config.endgame = !Variable("QOR_LAN_SMOKE_ENDGAME").empty();
  if (config.role == "host") {
    config.resume = Variable("QOR_LAN_SMOKE_RESUME");
    config.host_side = Variable("QOR_LAN_SMOKE_HOST_SIDE");
  }
  return 0;
}

}  // namespace qor::smoke
