// The LAN self-test's progress lines and report.
#include "smoke/lan/lan_smoke_report.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "flow/battle_flow.h"
#include "flow/battle_flow_holder.h"
#include "net/lan_game.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"
#include "world/system.h"

namespace qor::smoke {

namespace {

const char* Bool(bool value) { return value ? "true" : "false"; }

// The text is escaped before the outer quotes are added, so those two stay the only bare ones.
std::string Quoted(std::string_view text) { return "\"" + JsonEscape(text) + "\""; }

// Lower case without prefix or padding; the callers write the "0x" themselves. A 32-bit value
// needs at most eight digits and the terminator, well within the buffer.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

}  // namespace

std::string JsonEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Plain char may be signed. Without this conversion a byte such as 0xC3 would compare as
    // negative, fall below 0x20 and be escaped, which would break UTF-8 text.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (byte < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string FormatLanSmokeReport(std::string_view role, const LanSmokeReport& report) {
  // Each value is already JSON text: strings go through Quoted, numbers and booleans stay bare. A
  // vector of pairs keeps the keys in the order written here, where a map would sort them. The
  // tick difference is unsigned 32-bit arithmetic, so it comes out right even if the counter
  // wrapped between the two readings.
  const std::vector<std::pair<const char*, std::string>> entries = {
      {"role", Quoted(role)},
      {"success", Bool(report.success)},
      {"error", Quoted(report.error)},
      {"initial_tick", std::to_string(report.initial_tick)},
      {"final_tick", std::to_string(report.final_tick)},
      {"ticks_advanced", std::to_string(static_cast<uint32_t>(report.final_tick - report.initial_tick))},
      {"accepted_orders", std::to_string(report.accepted_orders)},
      {"guest_order_sent", Bool(report.guest_order_sent)},
      {"rename_applied", Bool(report.rename_applied)},
      {"reconnect_verified", Bool(report.reconnect_verified)},
      {"automatic_checkpoints", std::to_string(report.automatic_checkpoints)},
      {"manual_checkpoint", Bool(report.manual_checkpoint)},
      {"battle_completed", Bool(report.battle_completed)},
      {"battle_vote_submitted", Bool(report.battle_vote_submitted)},
      {"endgame_completed", Bool(report.endgame_completed)},
      {"movie_state", std::to_string(report.movie_state)},
      {"lan_closed", Bool(report.lan_closed)},
      {"resumed", Bool(report.resumed)},
      {"checkpoint", Quoted(report.checkpoint.string())},
  };
  std::string text = "{\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    text += "  \"";
    text += entries[i].first;
    text += "\": ";
    text += entries[i].second;
    // The last entry gets no comma, because JSON does not allow a trailing one.
    text += i + 1 < entries.size() ? ",\n" : "\n";
  }
  text += "}\n";
  return text;
}

// Both the removal and the writing take their path from here, so they address the same file. If
// the folder cannot be made absolute, it is used as given.
std::filesystem::path LanSmokeReportPath(const std::filesystem::path& folder, std::string_view role) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  if (error) absolute = folder;
  return absolute / (std::string(role) + ".json");
}

void RemoveStaleLanSmokeReport(const std::filesystem::path& folder, std::string_view role) {
  // A missing file is the usual case and not an error for remove; real failures are dropped too,
  // so this step cannot stop the run.
  std::error_code ignored;
  std::filesystem::remove(LanSmokeReportPath(folder, role), ignored);
}

bool WriteLanSmokeReport(const std::filesystem::path& folder, std::string_view role, const LanSmokeReport& report) {
  const std::filesystem::path path = LanSmokeReportPath(folder, role);
  // Binary mode keeps the LF endings on Windows, and truncation ensures that no tail of a longer
  // earlier report is left behind the new text.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::string quoted;
    // Quotes and backslashes are escaped so that the path stays one quoted token on the line:
    // C:\out is printed as "C:\\out".
    for (const char c : path.string()) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    std::fprintf(stderr, "LAN smoke: could not write report \"%s\"\n", quoted.c_str());
    return false;
  }
  out << FormatLanSmokeReport(role, report);
  // The flush comes before the stream is tested, so a write that fails only when the buffer goes
  // out, as on a full disk, still gives false.
  out.flush();
  return static_cast<bool>(out);
}

// Works from the outermost object inwards and returns as soon as one is missing. Whatever was not
// reached keeps the struct's defaults, so a heartbeat can be taken at any stage of the start-up:
// -1 stands for an unread state, and the false flags make the formatter leave their groups out.
LanSmokeHeartbeat CollectLanSmokeHeartbeat(net::LanGame& lan) {
  LanSmokeHeartbeat beat;
  const BattleFlow* flow = CurrentBattleFlow();
  GameStepDriver* driver = CurrentStepDriver();
  if (flow != nullptr) beat.flow_state = flow->GetState();
  // The step values need both the flow and the driver; with a driver alone they stay at their
  // defaults, though the sides below are still read.
  if (flow != nullptr && driver != nullptr) {
    beat.cycle_state = static_cast<int32_t>(driver->GetCycleState());
    beat.tick = GameStepDriverCurrentTick();
    beat.halt = static_cast<int32_t>(driver->GetHalt());
    beat.hold_step = static_cast<int32_t>(driver->GetHoldStep());
    beat.at_hold_step = driver->IsAtHoldStep();
  }
  // The link's values come from the LAN game itself and are filled in even before a flow or a
  // driver exists.
  beat.can_simulate = lan.CanStepGame();
  beat.connected = lan.IsLinkUp();
  beat.paused = lan.IsPaused();
  beat.replica_tick = lan.ReplicaTick();
  beat.status = lan.GetStatusText();
  // Without a driver the sides, the root and the manager are all left out, even if a game manager
  // exists.
  if (driver == nullptr) return beat;
  if (const GameSession* session = driver->GetSession()) {
    for (int32_t side = 1; side <= 2; ++side) {
      const PlayerController* controller = session->GetController(side);
      if (controller == nullptr) continue;
      // Sides count from 1 and the array from 0, so side 2 goes to sides[1].
      LanSmokeHeartbeat::Side& out = beat.sides[side - 1];
      out.present = true;
      out.sync = controller->GetLastSyncedTick();
      out.target = static_cast<uint32_t>(controller->GetHoldValue());
      out.max = controller->GetHighestMarkerTick();
      out.unk = controller->GetStepCounter();
      out.pending = controller->Messages().Size();
    }
  }
  const GameManager* manager = CurrentGameManager();
  if (manager == nullptr) return beat;
  if (const GameRoot* root = manager->GetRoot()) {
    beat.has_root = true;
    beat.battles_pending = root->GetBattleInProgress();
    beat.root_word = static_cast<uint32_t>(root->GetVictoryWord());
    const ObjectKey key = root->GetCurrentBattleSystem();
    // The key's value is recorded even when it is not valid, so the line shows what the root
    // holds; only a valid key is looked up. The cast gives null both for a missing object and for
    // one that is not a System, and the battle system's group is then left out.
    beat.battle_key = key.Value();
    if (key.IsValid()) {
      if (const auto* system = dynamic_cast<const System*>(FindObject(key))) {
        beat.has_battle_system = true;
        beat.battle_system_flags = system->GetSystemFlags();
        beat.review_pending = static_cast<uint32_t>(system->IsBattleReviewPending());
      }
    }
  }
  // Set apart from has_root, so a manager without a root still reports its last battle step.
  beat.has_manager = true;
  beat.last_battle_tick = manager->Counters().battle_step;
  return beat;
}

// The printed labels differ from the field names: phase is cycle_state, hold is halt, pauseTick is
// hold_step and pausePhase is at_hold_step. A change to a label changes the text that the watching
// script receives.
std::string FormatLanSmokeHeartbeat(std::string_view role, const LanSmokeHeartbeat& beat) {
  std::string line = "LAN smoke " + std::string(role) + " heartbeat: flow=" + std::to_string(beat.flow_state);
  line += " phase=" + std::to_string(beat.cycle_state) + " tick=" + std::to_string(beat.tick) +
          " hold=" + std::to_string(beat.halt) + " pauseTick=" + std::to_string(beat.hold_step) +
          " pausePhase=" + std::to_string(beat.at_hold_step);
  // The first literal is made a std::string because two character pointers cannot be joined with
  // +. The flags are written as 1 and 0.
  line += std::string(" canSimulate=") + (beat.can_simulate ? "1" : "0") + " connected=" + (beat.connected ? "1" : "0") +
          " paused=" + (beat.paused ? "1" : "0");
  line += " replica=" + std::to_string(beat.replica_tick) + " status=" + beat.status;
  for (int32_t i = 0; i < 2; ++i) {
    const LanSmokeHeartbeat::Side& side = beat.sides[i];
    if (!side.present) continue;
    line += " side" + std::to_string(i + 1) + "{sync=" + std::to_string(side.sync) +
            ",target=" + std::to_string(side.target) + ",max=" + std::to_string(side.max) +
            ",unk=" + std::to_string(side.unk) + ",pending=" + std::to_string(side.pending) + "}";
  }
  // The battle system's part is nested here because it is collected only when there is a root.
  if (beat.has_root) {
    line += " root70=" + std::to_string(beat.battles_pending) + " root74=0x" + Hex(beat.root_word) +
            " battleKey=" + std::to_string(beat.battle_key);
    if (beat.has_battle_system) {
      line += " battleSystemFlags=0x" + Hex(beat.battle_system_flags) +
              " dataFlag3=" + std::to_string(beat.review_pending);
    }
  }
  if (beat.has_manager) line += " lastBattleTick=" + std::to_string(beat.last_battle_tick);
  line += "\n";
  return line;
}

// A non-empty error takes the place of the status, even on success. A host with status "Running"
// and no error, at tick 120 with 3 orders, gives "LAN smoke host succeeded: Running, tick 120,
// accepted orders 3".
std::string FormatLanSmokeResultLine(std::string_view role, bool success, std::string_view error,
                                     std::string_view status, uint32_t final_tick, uint64_t accepted_orders) {
  return "LAN smoke " + std::string(role) + (success ? " succeeded" : " failed") + ": " +
         std::string(error.empty() ? status : error) + ", tick " + std::to_string(final_tick) +
         ", accepted orders " + std::to_string(accepted_orders) + "\n";
}

}  // namespace qor::smoke
