// What the two-process LAN self-test writes for the script that watches it: the heartbeat and result lines
// on standard output and the JSON report `<role>.json` in the output folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qor::net {
class LanGame;
}

namespace qor::smoke {

// The run record's values the report carries, in the report's order after the role.
struct LanSmokeReport {
  bool success = false;
  std::string error;
  uint32_t initial_tick = 0;
  uint32_t final_tick = 0;
  uint64_t accepted_orders = 0;
  bool guest_order_sent = false;
  bool rename_applied = false;
  bool reconnect_verified = false;
  uint64_t automatic_checkpoints = 0;
  bool manual_checkpoint = false;
  bool battle_completed = false;
  bool battle_vote_submitted = false;
  bool endgame_completed = false;
  int32_t movie_state = 0;
  bool lan_closed = false;
  bool resumed = false;
  std::filesystem::path checkpoint;
};

// A JSON string value's body: LF, CR, double quote and backslash escaped as \n, \r, \" and \\, tab,
// backspace and form feed as \t, \b and \f, every other byte below 0x20 as \u00XX; bytes from 0x80 up are
// copied unchanged.
std::string JsonEscape(std::string_view text);

// The report's text: one key per line, two spaces in, LF endings.
std::string FormatLanSmokeReport(std::string_view role, const LanSmokeReport& report);

// `<folder>/<role>.json`.
std::filesystem::path LanSmokeReportPath(const std::filesystem::path& folder, std::string_view role);
// Removes an earlier run's report, so that a report this run cannot write is never taken for its own.
void RemoveStaleLanSmokeReport(const std::filesystem::path& folder, std::string_view role);
// Writes the report, replacing any earlier one; when the file cannot be opened, one line on standard error
// and nothing written (false).
bool WriteLanSmokeReport(const std::filesystem::path& folder, std::string_view role, const LanSmokeReport& report);

// The values of one heartbeat line; the optional groups are left out where their object is missing.
struct LanSmokeHeartbeat {
  int32_t flow_state = -1;
  int32_t cycle_state = -1;
  uint32_t tick = 0;
  int32_t halt = -1;
  int32_t hold_step = -1;
  int32_t at_hold_step = -1;
  bool can_simulate = false;
  bool connected = false;
  bool paused = false;
  uint32_t replica_tick = 0;
  std::string status;
  struct Side {
    bool present = false;
    uint32_t sync = 0;
    uint32_t target = 0;
    uint32_t max = 0;
    int32_t unk = 0;
    uint64_t pending = 0;
  };
  Side sides[2];
  bool has_root = false;
  int32_t battles_pending = 0;
  uint32_t root_word = 0;
  uint32_t battle_key = 0;
  bool has_battle_system = false;
  uint32_t battle_system_flags = 0;
  uint32_t review_pending = 0;
  bool has_manager = false;
  int32_t last_battle_tick = 0;
};

// The heartbeat's values from the running game (the flow, the step driver and its session, the game root
// and manager) and the LAN game, each part as it is without its object.
LanSmokeHeartbeat CollectLanSmokeHeartbeat(net::LanGame& lan);

// "LAN smoke <role> heartbeat: flow=..." with its newline.
std::string FormatLanSmokeHeartbeat(std::string_view role, const LanSmokeHeartbeat& beat);
// "LAN smoke <role> succeeded|failed: <error or status>, tick <t>, accepted orders <n>" with its newline.
std::string FormatLanSmokeResultLine(std::string_view role, bool success, std::string_view error,
                                     std::string_view status, uint32_t final_tick, uint64_t accepted_orders);

}  // namespace qor::smoke
