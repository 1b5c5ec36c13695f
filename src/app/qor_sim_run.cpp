/*
 * Plays a game with nobody at the screen: it parses the QOR_SIM options, starts or loads a game,
 * steps the application to a tick target or a decision, and leaves saves, a log and an exit code.
 * QorSimRun passes the parsed options to SimRun, whose Run goes through set-up, AI kinds,
 * reference validation, self-tests and the tick loop in that order. RunSimTicks does the stepping
 * and keeps its progress in the caller's SimRunStats, so repeated calls with the same statistics
 * carry on one count. Lookups of the game root, the tick and the day need a CampaignScope on the
 * application's campaign around them.
 */
#include "app/qor_sim_run.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "ai/ai_kinds.h"
#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "app/native_host.h"
#include "app/saved_game.h"
#include "core/base/campaign.h"
#include "core/base/file_error.h"
#include "core/base/file_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/master_walk.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/data_table_file.h"
#include "data/rules/victory.h"
#include "flow/battle_flow.h"
#include "minwin/process_services.h"
#include "minwin/termination_signal.h"
#include "os/file_path.h"
#include "os/whole_file.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"
#include "ui/map/galaxy_window.h"
#include "world/system.h"

namespace qor::app {

SimRunWatch::~SimRunWatch() = default;

namespace {

// A longer option text is refused outright, whereas a path or AI value over its own limit below is
// cut without an error.
constexpr size_t kMaxSimText = 1023;
constexpr size_t kMaxPathKept = 259;
constexpr size_t kMaxAiValue = 31;
// Bounds the wait for a new game to reach the strategy state, so a set-up that never finishes ends
// as a failure instead of a hang.
constexpr int32_t kMaxSetupFrames = 1000000;
// Counted afresh for every tick; one frame more than this on the same tick is reported as a stall.
constexpr uint32_t kMaxFramesPerTick = 2000000;
constexpr uint64_t kProgressFrames = 100000;
constexpr size_t kMaxLogLine = 510;
constexpr size_t kMaxResultLine = 511;

// Exit codes.
constexpr int32_t kExitDone = 0;
// For options that do not parse and for a tick limit that would pass the 32-bit tick counter.
constexpr int32_t kExitUsage = 2;
constexpr int32_t kExitSetup = 3;
constexpr int32_t kExitStall = 4;
constexpr int32_t kExitSave = 5;
constexpr int32_t kExitReference = 6;
// Only for a run asked to play until a win that ended without a victory bit set.
constexpr int32_t kExitNoVictory = 7;
constexpr int32_t kExitResult = 8;
constexpr int32_t kExitSelfTest = 9;

// Digits up to the first other character; saturates rather than wrapping.
uint32_t ReadUnsigned(std::string_view text) {
  // The value never exceeds UINT32_MAX before the multiplication, so ten times it plus a digit
  // fits in 64 bits. "12x" gives 12, "4294967296" gives UINT32_MAX, and an empty or wordy text
  // gives 0.
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

bool EnvironmentSet(const char* name) {
  char buffer[4] = {};
  // Only zero or not zero counts: an unset or empty variable answers 0, and a value too long for
  // the buffer answers the size it needs.
  return minwin::GetEnvironmentVariableA(name, buffer, sizeof buffer) != 0;
}

std::string EnvironmentText(const char* name) {
  const uint32_t size = minwin::GetEnvironmentVariableA(name, nullptr, 0);
  if (size == 0) return std::string();
  std::vector<char> buffer(size + 1, '\0');
  const uint32_t length = minwin::GetEnvironmentVariableA(name, buffer.data(), static_cast<uint32_t>(buffer.size()));
  // An answer as large as the buffer means the value grew between the two calls and was not
  // copied, so the text is taken as empty.
  return std::string(buffer.data(), length < buffer.size() ? length : 0);
}

int32_t VictoryWinner() {
  const GameRoot* root = GetGameRoot();
  if (root == nullptr) return 0;
  const int32_t word = root->GetVictoryWord();
  // Side 1 is tested first, so a word with both bits set answers 1. HowTheGameEnded uses the same
  // order, which keeps the log and the summary in agreement.
  if ((word & VictoryBits::Side1Won) != 0) return 1;
  if ((word & VictoryBits::Side2Won) != 0) return 2;
  return 0;
}

const char* KindText(int32_t kind) {
  const char* text = ::qor::AiKindName(kind);
  // Gives the %s formats and the string building below a real text even for a kind that has no
  // name.
  return text != nullptr ? text : "none";
}

// Every system not destroyed, in key order.
template <class Visit>
void ForEachStandingSystem(Visit visit) {
  // The masters in key order, those parked under the SideRoot passed over, in one walk: the stepwise
  // First and Next lookups of the systems, without a search of the registry at every step.
  ForEachMasterInTypeRange(lookup_range::kSystem, [&visit](const GameObj& master) {
    const auto& system = static_cast<const System&>(master);
    if (!system.GetDestroyed()) visit(system);
  });
}

// The tallies of a new tick: each capital ship that stood at the last tick and is gone or destroyed now is a
// loss of the side that held it, and each system whose controller became a side since the last tick is
// taken by it. What is seen for the first time is only noted.
void TallyTick(SimRunStats& stats) {
  // Both walks go in key order, as the lists of the last tick do: each is matched with its list by merging.
  std::vector<std::pair<uint32_t, int32_t>> ships;
  ships.reserve(stats.standing_ships.size());
  ForEachMasterInTypeRange(lookup_range::kCapShip, [&ships](const GameObj& ship) {
    // A destroyed ship that is still registered is left out too. It is therefore counted as lost
    // once, at the first tick it is missing, and is not in the list for the next comparison.
    if (ship.GetDestroyed() == 0) ships.emplace_back(ship.GetKey().Value(), ship.GetControlKind());
  });
  auto standing = ships.cbegin();
  // With 10, 20 and 30 in the old list and 10 and 30 now, the cursor moves on to 30 while looking
  // for 20, finds no match and counts 20 as lost. This holds only while both lists ascend by key.
  for (const auto& [key, side] : stats.standing_ships) {
    while (standing != ships.cend() && standing->first < key) ++standing;
    const bool stands = standing != ships.cend() && standing->first == key;
    // The side is the one noted at the last tick, as a vanished ship can no longer be asked. Ships
    // of neither side are not counted.
    if (!stands && (side == 1 || side == 2)) ++stats.ships_lost[static_cast<size_t>(side - 1)];
  }
  stats.standing_ships = std::move(ships);
  auto& seen = stats.system_controllers;
  size_t at = 0;
  std::vector<std::pair<uint32_t, int32_t>> first_seen;
  ForEachStandingSystem([&](const System& system) {
    const uint32_t key = system.GetKey().Value();
    const int32_t now = system.GetControlKind();
    while (at < seen.size() && seen[at].first < key) ++at;
    if (at == seen.size() || seen[at].first != key) {
      // Collected apart because inserting into the list here would shift the entries under the
      // running index.
      first_seen.emplace_back(key, now);
      return;
    }
    if (seen[at].second == now) return;
    // A system that falls to nobody only has its note updated. If side 1 loses a system to neutral
    // and regains it at a later tick, that counts as one more taken for side 1.
    if (now == 1 || now == 2) ++stats.systems_taken[static_cast<size_t>(now - 1)];
    seen[at].second = now;
  });
  if (first_seen.empty()) return;
  // The new entries are already in key order from the walk, so one merge restores the order the
  // next tick relies on: 10, 30 with 20 appended becomes 10, 20, 30. On the first tick the list is
  // empty and every standing system arrives this way.
  const auto middle = seen.insert(seen.end(), first_seen.begin(), first_seen.end());
  std::inplace_merge(seen.begin(), middle, seen.end());
}

// The watch is optional, and so is the host: callers must test the answer for null.
SimRunWatch* WatchOf(QorvessanApplication& application) {
  return application.Host() != nullptr ? application.Host()->extensions().SimWatch() : nullptr;
}

// One run: its options, log, statistics and saved-game info.
class SimRun {
 public:
  SimRun(QorvessanApplication& application, SimRunOptions options)
      : app_(application), options_(std::move(options)) {}
  ~SimRun() {
    // The sink registered in OpenLog holds this object's pointer. Left in place, the application's
    // next line would call into a run that no longer exists.
    app_.SetLogSink(nullptr);
    CloseLog();
  }
  SimRun(const SimRun&) = delete;
  SimRun& operator=(const SimRun&) = delete;

  int32_t Run();

 private:
  void OpenLog();
  void CloseLog() {
    if (log_ != nullptr) std::fclose(log_);
    // Clearing the pointer lets both Fail and the destructor close the log, and turns later log
    // calls into no-ops.
    log_ = nullptr;
  }
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void LogText(const char* text);
  int32_t Fail(const char* message, int32_t code);
  // A termination signal ends the run with its own line and code (128 + the signal); 0 without one.
  int32_t EndedBySignal();

  int32_t StartNewGame(bool live_battle_smoke);
  bool LoadGame(const std::string& path, SavedGameInfo* info);
  bool RunTicks(uint32_t target, bool until_win, bool ai_match);
  void LogCensus(uint32_t tick);
  int32_t RunSelfTests(int32_t* code);
  bool WriteResult(int32_t winner, uint32_t tick);
  // The result's plain line on standard output.
  void PrintSummary();
  SelfTestCallbacks CallbacksFor(const std::string& path);

  GameStepDriver* Driver() const {
    BattleFlow* flow = app_.GetBattleFlow();
    return flow != nullptr ? flow->GetStepDriver() : nullptr;
  }
  GameSession* Session() const {
    GameStepDriver* driver = Driver();
    return driver != nullptr ? driver->GetSession() : nullptr;
  }

  QorvessanApplication& app_;
  // Not constant during the run: Run may clear ai_match and fills in the AI kinds that were left
  // out, and the result file and summary report them as they then stand.
  SimRunOptions options_;
  std::FILE* log_ = nullptr;
  // Started afresh just before the main loop, so frames, battles and losses from the self-tests do
  // not enter the final report.
  SimRunStats stats_;
  // Set by StartNewGame or by a successful LoadGame, and written into every save the run makes.
  SavedGameInfo info_;
  // The day when the main loop begins, after any self-tests; the summary counts its days from
  // here.
  int32_t first_day_ = 0;
};

void SimRun::OpenLog() {
  const std::string path = options_.log_path.empty() ? options_.save_path + ".log" : options_.log_path;
  // An existing log is overwritten. If the file cannot be opened the run still goes on: log lines
  // are dropped and Fail writes to standard error instead.
  log_ = std::fopen(os::ResolveDataPath(path).c_str(), "wb");
  // The simulation's own lines (a failed set-up stage, a dropped rule) go into the run's log too.
  app_.SetLogSink([this](const char* line) { LogText(line); });
}

void SimRun::LogText(const char* text) {
  if (log_ == nullptr) return;
  const size_t length = std::strlen(text);
  // Longer lines are cut at the limit, and the flush after each one keeps what was logged on disk
  // if the process dies later.
  std::fwrite(text, 1, length < kMaxLogLine ? length : kMaxLogLine, log_);
  std::fputc('\n', log_);
  std::fflush(log_);
}

void SimRun::Log(const char* format, ...) {
  if (log_ == nullptr) return;
  char line[kMaxLogLine + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  LogText(line);
}

// Ends the run's logging and hands back the code, for success as well as failure: Run also
// finishes through here with kExitDone. The message goes to the log, or to standard error only
// when there is no log. Nothing can be logged afterwards, so callers return its answer at once.
int32_t SimRun::Fail(const char* message, int32_t code) {
  if (log_ != nullptr) {
    LogText(message);
  } else {
    std::fprintf(stderr, "%s\n", message);
  }
  app_.SetLogSink(nullptr);
  CloseLog();
  return code;
}

int32_t SimRun::EndedBySignal() {
  // Set-up and stepping also give up when a signal arrives, so callers ask here before they blame
  // a stall or a failed set-up. By the rule above, signal 15 ends the run with 143.
  const int signal = minwin::TerminationSignal();
  if (signal == 0) return 0;
  char line[64];
  std::snprintf(line, sizeof line, "QOR_SIM: ended by signal %d", signal);
  return Fail(line, minwin::TerminationExitCode(signal));
}

// Answers 1 once the new game stands in the strategy state, 0 otherwise. The application's side,
// mode and header are set before the flow is created and started; after that the application is
// stepped frame by frame until set-up is through.
int32_t SimRun::StartNewGame(bool live_battle_smoke) {
  app_.SetPlayerSide(1);
  app_.SetGameMode(1);
  app_.SetHeaderWords(1, 0);
  app_.SetMultiplayerSaveStamp(0);
  BattleFlow& flow = app_.RecreateBattleFlow();
  const GameSettings settings(options_.galaxy_size, static_cast<int32_t>(options_.victory),
                              static_cast<int32_t>(options_.difficulty), static_cast<int32_t>(options_.seed));
  if (flow.StartNewGame(settings, kLocalGameKind, live_battle_smoke ? 1 : 0) == 0) return 0;
  for (int32_t frame = 0; frame < kMaxSetupFrames && minwin::TerminationSignal() == 0; ++frame) {
    // Looked up again at every frame, so no driver pointer is kept across an application step. A
    // missing or invalid driver ends the set-up at once.
    GameStepDriver* driver = Driver();
    if (driver == nullptr || driver->GetValid() == 0) return 0;
    // No player is there to confirm the start, so the runner gives the permission itself when
    // set-up reaches state 3.
    if (driver->GetSetupState() == 3) driver->AllowStart();
    // The runner never waits for the quarter second.
    app_.OpenTickLatch();
    int32_t stepped = 0;
    AppTick(&stepped);
    if (AppFlowState() != kFlowStrat) continue;
    CampaignScope scope(app_.GetCampaign());
    // The session is told that its display is ready and the halt is lifted, since no window will
    // do either for this game.
    if (GameSession* session = Session()) session->SetDisplayReady(1);
    if (GameStepDriver* ready = Driver()) ready->SetHalt(0);
    // Side and mode repeat what was set on the application at the top, so that saves describe the
    // game that is being played.
    info_ = SavedGameInfo();
    info_.gameMode = 1;
    info_.side = 1;
    info_.name = "AI match";
    return 1;
  }
  // Reached when the frame limit ran out or a termination signal came; Run tells the two apart
  // through EndedBySignal.
  return 0;
}

// Takes three steps, opening the file, reading its info and loading the game, and reports a
// failure under the step it happened in. Once the file is open, each path closes it again.
bool SimRun::LoadGame(const std::string& path, SavedGameInfo* info) {
  io::ifstream in;
  {
    CampaignScope scope(app_.GetCampaign());
    if (OpenInputFile(in, path) != 1) {
      ReportUnloadedSavedGame(app_, path, SavedGameStep::kOpen);
      return false;
    }
  }
  SavedGameInfo read;
  read.Read(in);
  // An info that did not read names no game: the running flow stays as it is.
  if (in.rdstate() != 0) {
    CloseInputFile(in);
    ReportUnloadedSavedGame(app_, path, SavedGameStep::kInfo);
    return false;
  }
  const int32_t loaded = LoadSavedGame(app_, read, in);
  // The caller's info changes only after a full load. A failed reload in a self-test thus leaves
  // info_ as it was for later saves.
  if (loaded == 1) *info = read;
  CloseInputFile(in);
  if (loaded != 1) ReportUnloadedSavedGame(app_, path, SavedGameStep::kGame);
  return loaded == 1;
}

bool SimRun::RunTicks(uint32_t target, bool until_win, bool ai_match) {
  return RunSimTicks(app_, target, until_win, ai_match, stats_, [this](const char* line) { LogText(line); });
}

void SimRun::LogCensus(uint32_t tick) {
  const SystemCensus census = TakeSystemCensus(app_);
  Log("systems tick %u: alliance %d empire %d neutral %d ambrisse %d hq_destroyed %d", tick, census.alliance,
      census.empire, census.neutral, census.capital_owner, census.headquarters_destroyed ? 1 : 0);
}

SelfTestCallbacks SimRun::CallbacksFor(const std::string& path) {
  SelfTestCallbacks callbacks;
  // The path is captured by value because callers pass a temporary string. The run itself is
  // captured by pointer, so the callbacks must not outlive it.
  callbacks.save = [this, path] { return SaveGame(app_, info_, path) == 1; };
  callbacks.load = [this, path] { return LoadGame(path, &info_); };
  callbacks.run_ticks = [this](uint32_t ticks) {
    uint32_t now = 0;
    {
      CampaignScope scope(app_.GetCampaign());
      now = GameStepDriverCurrentTick();
    }
    // The callback is given a number of ticks while RunTicks wants an absolute one: 5 ticks asked
    // for at tick 40 become target 45.
    return RunTicks(now + ticks, false, false);
  };
  callbacks.save_and_reload = [this, path] {
    if (SaveGame(app_, info_, path) != 1 || !LoadGame(path, &info_)) return false;
    CampaignScope scope(app_.GetCampaign());
    // The load puts another game in place, so the display and the hold are set again here, as Run
    // does before its own loop.
    if (GameSession* session = Session()) session->SetDisplayReady(1);
    if (GameStepDriver* driver = Driver()) driver->SetHoldStep(0);
    return true;
  };
  callbacks.log = [this](const char* line) { LogText(line != nullptr ? line : ""); };
  return callbacks;
}

// 0 when every requested self-test passed (or none was asked for); else the exit code, its lines written.
// A self-test fails by its answer or by the exception it throws (the interface self-tests' checks throw
// their text): either way its failure line and "QOR_SIM:" line end the run with the self-test code.
int32_t SimRun::RunSelfTests(int32_t* code) {
  // Without a host the default extensions answer, so the code below always has an object to call.
  ShellExtensions& tests = app_.Host() != nullptr ? app_.Host()->extensions() : DefaultShellExtensions();
  std::string error;
  auto validate = [this, code](const char* after, const char* failure) {
    if (const char* broken = ValidateGameReferences(app_); broken != nullptr) {
      Log("QOR_SIM: invalid reference after %s: %s", after, broken);
      *code = Fail(failure, kExitReference);
      return false;
    }
    return true;
  };
  // True when the self-test passed; else its failure lines are written and *code is the exit code.
  auto run = [this, code, &error](const char* name, const char* failure, const std::function<bool()>& test) {
    error.clear();
    bool passed = false;
    try {
      // A test reports failure by answering false, usually with a text in error, or by throwing.
      // Both meet in passed and error, so the code after this treats them alike.
      passed = test();
    } catch (const std::exception& thrown) {
      error = thrown.what();
    } catch (...) {
      error = "an unknown failure";
    }
    if (passed) return true;
    // A signal makes RunTicks answer false, which a test would report as its own failure; the
    // signal's exit code therefore goes first.
    if (const int32_t ended = EndedBySignal(); ended != 0) {
      *code = ended;
      return false;
    }
    Log("%s smoke failed: %s", name, error.c_str());
    *code = Fail(failure, kExitSelfTest);
    return false;
  };
  // The requested tests run in this fixed order on the one application, each meeting whatever
  // state the one before left. The first failure ends the run, and later tests are not tried.
  if (EnvironmentSet("QOR_LIVE_BATTLE_SMOKE")) {
    const std::string path = options_.save_path + ".live.sav";
    if (!run("Live battle", "QOR_SIM: live battle smoke failed",
             [&] { return tests.RunLiveBattleSmoke(app_, path, CallbacksFor(path), &error); })) {
      return *code;
    }
    Log("Live battle smoke passed");
  }
  if (EnvironmentSet("QOR_STALEMATE_ROUTING_SMOKE")) {
    if (!run("Stalemate routing", "QOR_SIM: stalemate routing smoke failed",
             [&] { return tests.RunStalemateRoutingSmoke(app_, &error); })) {
      return *code;
    }
    // The test itself passed by now; damage it left behind in the game ends the run with the
    // reference code, not the self-test code.
    if (!validate("stalemate routing", "QOR_SIM: stalemate routing reference validation failed")) return *code;
    Log("Stalemate routing smoke passed");
  }
  if (EnvironmentSet("QOR_LAN_REPLICA_SMOKE")) {
    if (!run("LAN replica", "QOR_SIM: LAN replica smoke failed", [&] {
          // This test has no answer to give, so only an exception can fail it.
          tests.RunLanReplicaSmoke(app_);
          return true;
        })) {
      return *code;
    }
  }
  if (EnvironmentSet("QOR_SWITCH_SIDES_SMOKE")) {
    if (!run("Switch sides", "QOR_SIM: switch sides smoke failed", [&] {
          // False means that the test is not built in. Asking for it by its variable then counts
          // as a failure, not as a pass.
          if (tests.RunSwitchSidesSmoke(app_)) return true;
          error = "the switch sides self-test is not part of this program";
          return false;
        })) {
      return *code;
    }
    if (!validate("switching sides", "QOR_SIM: switch sides reference validation failed")) return *code;
    Log("Switch sides checks passed");
  }
  if (EnvironmentSet("QOR_MISSION_REPEAT_SMOKE")) {
    {
      CampaignScope scope(app_.GetCampaign());
      if (GameSession* session = Session()) session->SetDisplayReady(1);
      if (GameStepDriver* driver = Driver()) driver->SetHoldStep(0);
    }
    // The statistics start from nothing, so the ticks and frames of earlier tests do not mix with
    // those the callbacks play here.
    stats_ = SimRunStats();
    if (!run("Mission repeat", "QOR_SIM: mission repeat smoke failed", [&] {
          return tests.RunMissionRepeatSmoke(CallbacksFor(options_.save_path + ".repeat.sav"), &error);
        })) {
      return *code;
    }
    Log("Mission repeat checks passed");
  }
  if (EnvironmentSet("QOR_SAVE_SLOTS_SMOKE")) {
    if (!run("Save slots", "QOR_SIM: save slots smoke failed", [&] { return tests.RunSaveSlotsSmoke(app_, &error); })) {
      return *code;
    }
    Log("Save slots checks passed");
  }
  if (EnvironmentSet("QOR_UI_SMOKE")) {
    if (!run("UI", "QOR_SIM: UI smoke failed", [&] {
          if (tests.RunNativeUiSmoke(app_)) return true;
          error = "the interface self-test is not part of this program";
          return false;
        })) {
      return *code;
    }
    Log("UI visibility checks passed");
  }
  return 0;
}

bool SimRun::WriteResult(int32_t winner, uint32_t tick) {
  CampaignScope scope(app_.GetCampaign());
  const GameRoot* root = GetGameRoot();
  if (root == nullptr) return false;
  // Seed, size and rules come from the game itself, not from the options, so a loaded game reports
  // its own.
  const GameSettings& settings = root->GetSettings();
  const SystemCensus census = TakeSystemCensus(app_);
  // Run passes winner 0 unless the run was to play until a win. A run with a fixed number of ticks
  // therefore says "tick_target" even if its game was decided, and "tick_limit" is left for a
  // search that found no winner.
  const char* outcome = winner != 0 ? "victory" : options_.until_win ? "tick_limit" : "tick_target";
  char line[kMaxResultLine + 2];
  const int length = std::snprintf(
      line, sizeof line,
      "{\"ai1\":\"%s\",\"ai2\":\"%s\",\"seed\":%u,\"galaxy_size\":%d,\"victory_mode\":%d,\"difficulty\":%d,"
      "\"winner\":%d,\"tick\":%u,\"day\":%d,\"frames\":%llu,\"systems\":{\"alliance\":%d,\"empire\":%d,"
      "\"neutral\":%d},\"ambrisse_control\":%d,\"ambrisse_destroyed\":%s,\"alliance_hq_destroyed\":%s,"
      "\"outcome\":\"%s\"}\n",
      KindText(options_.ai_kind[0]), KindText(options_.ai_kind[1]), static_cast<uint32_t>(settings.seed),
      settings.galaxy_size, settings.victory_mode, settings.difficulty, winner, tick, CurrentGameDay(),
      static_cast<unsigned long long>(stats_.frames), census.alliance, census.empire, census.neutral,
      census.capital_owner, census.capital_destroyed ? "true" : "false",
      census.headquarters_destroyed ? "true" : "false", outcome);
  // snprintf answers the length it wanted, not what it wrote. A longer line is refused, as the cut
  // text would not be valid JSON.
  if (length < 0 || static_cast<size_t>(length) > kMaxResultLine) return false;
  return os::WriteWholeFile(os::ResolveDataPath(options_.save_path + ".result.json"),
                            std::string_view(line, static_cast<size_t>(length)));
}

void SimRun::PrintSummary() {
  CampaignScope scope(app_.GetCampaign());
  const GameRoot* root = GetGameRoot();
  MatchSummary summary;
  summary.ai_kinds = {options_.ai_kind[0], options_.ai_kind[1]};
  summary.first_day = first_day_;
  summary.last_day = CurrentGameDay();
  summary.victory_mode = root != nullptr ? root->GetSettings().victory_mode : 0;
  summary.victory_word = root != nullptr ? root->GetVictoryWord() : 0;
  summary.census = TakeSystemCensus(app_);
  // Battles are counted as entries into either tactical state, each stay in one counting once
  // however many frames it took.
  summary.battles = stats_.state_entries[kFlowTact] + stats_.state_entries[kFlowTactAbstract];
  summary.ships_lost = stats_.ships_lost;
  summary.systems_taken = stats_.systems_taken;
  std::printf("%s\n", MatchSummaryLine(summary).c_str());
  std::fflush(stdout);
}

int32_t SimRun::Run() {
  const bool live_battle_smoke = EnvironmentSet("QOR_LIVE_BATTLE_SMOKE");
  // Keeps this test clear of the AI match steps: no AI kinds are set, and neither the result file
  // nor the summary is written.
  if (live_battle_smoke) options_.ai_match = false;
  OpenLog();

  // A size means a new game; the parser has made sure that exactly one of a new game and a load
  // path was given.
  if (options_.galaxy_size != 0) {
    if (StartNewGame(live_battle_smoke) == 0) {
      if (const int32_t ended = EndedBySignal(); ended != 0) return ended;
      return Fail("QOR_SIM: new game setup failed", kExitSetup);
    }
  } else if (!LoadGame(options_.load_path, &info_)) {
    return Fail("QOR_SIM: load or close failed", kExitSetup);
  } else if (BattleFlow* flow = app_.GetBattleFlow(); flow != nullptr && flow->GetState() == kFlowStrat) {
    // A game saved before its human's introduction was spoken waits for it, and the runner shows none: as
    // for its new games, the tick gate opens at once.
    if (GameStepDriver* driver = Driver()) driver->SetHalt(0);
  }

  if (options_.ai_match) {
    CampaignScope scope(app_.GetCampaign());
    GameSession* session = Session();
    for (int32_t side = 1; side <= 2; ++side) {
      PlayerController* controller = session != nullptr ? session->GetController(side) : nullptr;
      if (controller == nullptr) return Fail("QOR_SIM: missing player controller", kExitSetup);
      int32_t& kind = options_.ai_kind[side - 1];
      // A side without a requested kind keeps the one its controller has, or takes 3 when that has
      // no name. With only "ai1" given, side 2 is filled in here. The reference writes into
      // options_, so the result file names the kind actually used.
      if (kind == 0) kind = ::qor::AiKindName(controller->Kind()) != nullptr ? controller->Kind() : 3;
    }
    if (session->SetAiKinds(options_.ai_kind[0], options_.ai_kind[1]) != 1) {
      return Fail("QOR_SIM: cannot set requested AI controllers", kExitSetup);
    }
    session->SetDisplayReady(1);
    Log("AI match: side 1 %s, side 2 %s", KindText(options_.ai_kind[0]), KindText(options_.ai_kind[1]));
  }

  // Also refuses a loaded game that does not stand in the strategy state, as the validation asks
  // for that first.
  if (const char* broken = ValidateGameReferences(app_); broken != nullptr) {
    Log("QOR_SIM: invalid reference after load: %s", broken);
    return Fail("QOR_SIM: reference validation failed", kExitReference);
  }
  int32_t self_test_code = 0;
  if (RunSelfTests(&self_test_code) != 0) return self_test_code;

  uint32_t start = 0;
  {
    CampaignScope scope(app_.GetCampaign());
    start = GameStepDriverCurrentTick();
    first_day_ = CurrentGameDay();
    // Added in 64 bits: a start at 4294967290 with 10 ticks is refused. In 32 bits the end would
    // wrap round to 4, below the start, and the loop would stop after its first pass.
    if (uint64_t{start} + options_.ticks > UINT32_MAX) {
      return Fail("QOR_SIM: tick limit overflows game counter", kExitUsage);
    }
    GameStepDriver* driver = Driver();
    const bool loaded = options_.galaxy_size == 0;
    Log("%s %s: tick %u day %d side %d type %d pause %d", loaded ? "loaded" : "started",
        loaded ? options_.load_path.c_str() : "new game", start, CurrentGameDay(), app_.GetPlayerSide(),
        app_.GameMode(), driver != nullptr ? static_cast<int32_t>(driver->GetHoldStep()) : 0);
    if (options_.ai_match) LogCensus(start);
    // Cleared after the line above has logged it, so the log shows the pause the game came with.
    if (driver != nullptr) driver->SetHoldStep(0);
    if (SimRunWatch* watch = WatchOf(app_)) watch->Started(app_);
  }
  stats_ = SimRunStats();
  const uint32_t end = start + options_.ticks;
  // From tick 100 with 50 ticks and every 20, the targets are 120, 140 and 150. With every at 0
  // the first target is already the end.
  uint32_t target = options_.every != 0 && options_.every < options_.ticks ? start + options_.every : end;
  int32_t winner = 0;
  uint32_t tick = start;
  for (;;) {
    if (target > end) target = end;
    if (!RunTicks(target, options_.until_win, options_.ai_match)) {
      // False can mean a signal, a stall or a lost game flow; only the signal has an exit code of
      // its own.
      if (const int32_t ended = EndedBySignal(); ended != 0) return ended;
      return Fail("QOR_SIM: step stalled", kExitStall);
    }
    bool decided = false;
    {
      CampaignScope scope(app_.GetCampaign());
      tick = GameStepDriverCurrentTick();
      // A game decided before its last tick ends the run, asked to play until a win or not: it plays no more.
      winner = VictoryWinner();
      const GameStepDriver* driver = Driver();
      const GameManager* manager = driver != nullptr ? driver->GetGameManager() : nullptr;
      // Both signs are needed, because RunSimTicks returns before its target for either of them.
      // If one were missed, the loop would keep asking for ticks that a decided game no longer
      // gives.
      decided = winner != 0 || (manager != nullptr && manager->IsGameDecided() != 0);
    }
    // Done before saving, so a game with broken references does not overwrite the save file.
    if (const char* broken = ValidateGameReferences(app_); broken != nullptr) {
      Log("QOR_SIM: invalid reference at tick %u: %s", tick, broken);
      return Fail("QOR_SIM: reference validation failed", kExitReference);
    }
    if (options_.ai_match) {
      CampaignScope scope(app_.GetCampaign());
      LogCensus(tick);
    }
    // Saves along the way carry their tick, such as ".t120" after the save path. The plain path is
    // kept for the last one, whether the end tick or a decision brought it.
    const std::string path =
        tick < end && !decided ? options_.save_path + ".t" + std::to_string(tick) : options_.save_path;
    if (SaveGame(app_, info_, path) != 1) return Fail("QOR_SIM: save write or close failed", kExitSave);
    {
      CampaignScope scope(app_.GetCampaign());
      GameSession* session = Session();
      PlayerController* side1 = session != nullptr ? session->GetController(1) : nullptr;
      PlayerController* side2 = session != nullptr ? session->GetController(2) : nullptr;
      Log("saved tick %u day %d frames %llu next vote ids (side1 %d, side2 %d) -> %s", tick, CurrentGameDay(),
          static_cast<unsigned long long>(stats_.frames),
          side1 != nullptr ? static_cast<int32_t>(side1->GetNextId()) : -1,
          side2 != nullptr ? static_cast<int32_t>(side2->GetNextId()) : -1, path.c_str());
    }
    if (decided) {
      Log("winner: side %d at tick %u", winner, tick);
      break;
    }
    if (tick >= end) break;
    // Comparing with the ticks that remain keeps the sum from overflowing, and shortens the last
    // stretch when it is not a full interval.
    target = options_.every < end - tick ? tick + options_.every : end;
  }

  Log("done: %llu frames, max %u frames per tick", static_cast<unsigned long long>(stats_.frames),
      stats_.max_frames_per_tick);
  // Covers the same states 0 to 23 that RunSimTicks counts; the strategy state is left out as the
  // normal one.
  for (int32_t state = 0; state < 24; ++state) {
    const uint32_t entered = stats_.state_entries[static_cast<size_t>(state)];
    if (state != kFlowStrat && entered != 0) Log("flow state %d entered %u times", state, entered);
  }
  Log("references ok");
  if (SimRunWatch* watch = WatchOf(app_)) {
    CampaignScope scope(app_.GetCampaign());
    watch->Finished(app_, winner);
  }
  // The result names a winner only when it was asked to play until one; a decided game still ends the run, and
  // the plain summary line tells from the victory flags that it was decided.
  if (options_.ai_match && !WriteResult(options_.until_win ? winner : 0, tick)) {
    return Fail("QOR_SIM: result write failed", kExitResult);
  }
  if (options_.ai_match) PrintSummary();
  bool victory = false;
  {
    CampaignScope scope(app_.GetCampaign());
    victory = VictoryWinner() != 0;
  }
  // A run with a fixed number of ticks ends with 0 whether or not anyone won. One that was to play
  // until a win ends with 0 only if a victory bit is set, and with kExitNoVictory otherwise.
  if (!options_.until_win || victory) return Fail("returning for normal teardown", kExitDone);
  return Fail("QOR_SIM: tick limit reached without victory", kExitNoVictory);
}

}  // namespace

// Stands in for the local human during battles. It is called once per frame before the step, so
// the step already finds the answer; a game without a local human passes null and needs none.
void AnswerHumanBattleQuestions(int32_t flow_state, PlayerController* human) {
  if (human == nullptr) return;
  if (flow_state == kFlowWaitForDoneChoice) {
    // Confirms the result with the weight the controller already holds, leaving that value
    // unchanged.
    human->AnswerBattle(PlayerController::kChoiceDone, human->GetChoiceWeight());
  } else if (flow_state == kFlowWaitForTypeChoice && human->GetChoiceCode() == PlayerController::kNoChoice) {
    human->AnswerBattle(PlayerController::kChoiceResolve, 0.0f);
  }
}

// Steps the application until the game waits at the tick gate with the target reached or the game
// decided, and answers true. It answers false for a missing flow or driver, a signal or a stall.
// The target is an absolute tick, so a game already there returns without a step.
bool RunSimTicks(QorvessanApplication& application, uint32_t target, bool until_win, bool ai_match,
                 SimRunStats& stats, const std::function<void(const char*)>& log) {
  auto write = [&log](const char* format, auto... values) {
    // An empty log function is allowed and drops the lines.
    if (log == nullptr) return;
    char line[kMaxLogLine + 1];
    std::snprintf(line, sizeof line, format, values...);
    log(line);
  };
  CampaignScope scope(application.GetCampaign());
  SimRunWatch* const watch = WatchOf(application);
  for (;;) {
    BattleFlow* flow = application.GetBattleFlow();
    GameStepDriver* driver = flow != nullptr ? flow->GetStepDriver() : nullptr;
    if (flow == nullptr || driver == nullptr) return false;
    const uint32_t tick = GameStepDriverCurrentTick();
    if (tick != stats.last_tick) {
      // UINT32_MAX marks that no tick was seen yet, so the first tick met does not enter a
      // maximum. The frames of a tick are compared only once the next one begins.
      if (stats.last_tick != UINT32_MAX && stats.frames_on_tick > stats.max_frames_per_tick) {
        stats.max_frames_per_tick = stats.frames_on_tick;
      }
      stats.frames_on_tick = 0;
      stats.last_tick = tick;
      TallyTick(stats);
      if (watch != nullptr) watch->NewTick(application, tick, stats);
    }
    // The ends are tested only here, between whole ticks. The tick number may reach the target
    // while its work is still going on, or during a battle, and stopping there would leave a state
    // that ValidateGameReferences refuses.
    if (flow->GetState() == kFlowStrat && driver->GetCycleState() == GameStepDriver::kTickGate) {
      if (tick >= target) return true;
      if (until_win && VictoryWinner() != 0) return true;
      // A decided game keeps the gate shut for good: no tick is coming, whatever the run asked for.
      if (const GameManager* manager = driver->GetGameManager(); manager != nullptr && manager->IsGameDecided() != 0) {
        return true;
      }
    }
    // Comes after the tests above, so a run that has just reached its target still counts as
    // complete when a signal arrives with it.
    if (const int signal = minwin::TerminationSignal(); signal != 0) {
      write("signal %d at tick %u", signal, tick);
      return false;
    }
    // The count goes back to 0 with each new tick, so long battles are fine as long as the tick
    // moves on within the limit.
    if (++stats.frames_on_tick > kMaxFramesPerTick) {
      write("stall: tick %u state %d phase %d hold %d pause %d", tick, flow->GetState(),
            static_cast<int32_t>(driver->GetCycleState()), static_cast<int32_t>(driver->GetHalt()),
            static_cast<int32_t>(driver->GetHoldStep()));
      return false;
    }
    // The runner never waits for the quarter second, and answers the local human's battle questions itself:
    // every battle is resolved, every result seen.
    application.OpenTickLatch();
    GameSession* session = CurrentGameSession();
    AnswerHumanBattleQuestions(flow->GetState(), session != nullptr ? session->GetLocalHuman() : nullptr);
    // Nobody watches an alert's movie here, and the runner pumps no window messages that would play it: an
    // alert that a self-test's galaxy window holds is answered as its movie's end would answer it.
    if (auto* galaxy = dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen())) galaxy->AcknowledgeAlertNotice();
    int32_t stepped = 0;
    application.Tick(&stepped);
    ++stats.frames;
    // The count runs over the life of the statistics, not of this call, so the lines keep their
    // spacing across checkpoints.
    if (ai_match && stats.frames % kProgressFrames == 0) {
      BattleFlow* now = application.GetBattleFlow();
      GameStepDriver* now_driver = now != nullptr ? now->GetStepDriver() : nullptr;
      write("progress: tick %u flow %d phase %d frames %llu", GameStepDriverCurrentTick(), AppFlowState(),
            now_driver != nullptr ? static_cast<int32_t>(now_driver->GetCycleState()) : -1,
            static_cast<unsigned long long>(stats.frames));
    }
    const int32_t state = flow->GetState();
    // Only a change of state counts: frames in states 5, 5, 7, 5 enter 5 twice and 7 once. The
    // range test protects the array index.
    if (state >= 0 && state <= 23 && state != stats.last_state) {
      ++stats.state_entries[static_cast<size_t>(state)];
      stats.last_state = state;
    }
  }
}

// Reads comma-separated "key:value" items and then checks how they fit together. Everything goes
// into a local copy first, so the caller's options stay untouched when the answer is false. A key
// given twice takes its last value.
bool ParseSimRunOptions(const std::string& text, SimRunOptions* options) {
  if (text.empty() || text.size() > kMaxSimText) return false;
  SimRunOptions parsed;
  bool have_load = false;
  bool have_new = false;
  size_t begin = 0;
  // The equal sign lets a trailing comma give one more, empty item: "save:a," is refused for
  // having no colon there.
  while (begin <= text.size()) {
    size_t comma = text.find(',', begin);
    if (comma == std::string::npos) comma = text.size();
    const std::string_view item(text.data() + begin, comma - begin);
    begin = comma + 1;
    const size_t colon = item.find(':');
    // The limits are the lengths of the shortest keys, such as "ai1", and of the longest,
    // "difficulty". Only the first colon splits, so a path may contain others, but a comma always
    // ends the item.
    if (colon == std::string_view::npos || colon < 3 || colon > 10) return false;
    const std::string_view key = item.substr(0, colon);
    const std::string_view value = item.substr(colon + 1);
    auto path = [&value] { return std::string(value.substr(0, kMaxPathKept)); };
    if (key == "ai1" || key == "ai2") {
      // Copied because the view points into the middle of the text and has no terminating null for
      // ParseAiKind.
      const std::string kind_text(value.substr(0, kMaxAiValue));
      const int32_t kind = ParseAiKind(kind_text.c_str());
      if (kind == 0) return false;
      parsed.ai_kind[key == "ai1" ? 0 : 1] = kind;
      parsed.ai_match = true;
    } else if (key == "new") {
      const uint32_t size = ReadUnsigned(value);
      // A size that is not a number reads as 0 and is refused here too.
      if (size < 1 || size > 3) return false;
      parsed.galaxy_size = static_cast<int32_t>(size);
      have_new = true;
      parsed.ai_match = true;
    } else if (key == "log") {
      parsed.log_path = path();
    } else if (key == "load") {
      parsed.load_path = path();
      // An empty path counts as no load at all, and undoes an earlier one.
      have_load = !parsed.load_path.empty();
    } else if (key == "save") {
      parsed.save_path = path();
    } else if (key == "seed") {
      parsed.seed = ReadUnsigned(value);
    } else if (key == "ticks") {
      parsed.ticks = ReadUnsigned(value);
    } else if (key == "every") {
      parsed.every = ReadUnsigned(value);
    } else if (key == "until") {
      if (value != "win") return false;
      parsed.until_win = true;
      parsed.ai_match = true;
    } else if (key == "victory") {
      parsed.victory = ReadUnsigned(value);
    } else if (key == "difficulty") {
      parsed.difficulty = ReadUnsigned(value);
    } else {
      return false;
    }
    if (comma == text.size()) break;
  }
  // The equality refuses both cases at once: a load together with a new game, and neither of them.
  if (parsed.save_path.empty() || have_load == have_new) return false;
  // Values that are not numbers have read as 0 and pass, unlike the galaxy size.
  if (parsed.victory > 1 || parsed.difficulty > 7) return false;
  // The ticks are the limit of the search for a win, so it needs some. Without "until", 0 ticks is
  // allowed: the game is validated, saved once and ended where it stands.
  if (parsed.until_win && parsed.ticks == 0) return false;
  *options = std::move(parsed);
  return true;
}

namespace {

// How the game ended, from the victory word; an undecided standard game says which half of a victory stands.
std::string HowTheGameEnded(const MatchSummary& summary) {
  // Mode 0 is the one whose victory also asks for the two enemy leaders; in the other mode the
  // texts leave them out.
  const bool standard = summary.victory_mode == 0;
  if ((summary.victory_word & VictoryBits::Side1Won) != 0) {
    std::string how = (summary.victory_word & VictoryBits::CapitalDestroyed) != 0
                          ? "the Alliance won by destroying Ambrisse"
                          : "the Alliance won by taking Ambrisse";
    if (standard) how += " and capturing both Empire leaders";
    return how;
  }
  if ((summary.victory_word & VictoryBits::Side2Won) != 0) {
    std::string how = "the Empire won by destroying the Alliance headquarters";
    if (standard) how += " and capturing both Alliance leaders";
    return how;
  }
  std::string how = "undecided when the day limit came";
  // The headquarters is looked at first, so if Ambrisse has fallen too, only the Empire's half of
  // a victory is told.
  if (standard && summary.census.headquarters_destroyed) {
    how += "; the Alliance headquarters is destroyed, but the Empire has not captured both Alliance leaders";
  } else if (standard && (summary.census.capital_owner == 1 || summary.census.capital_destroyed)) {
    how += summary.census.capital_destroyed ? "; Ambrisse is destroyed" : "; the Alliance holds Ambrisse";
    how += ", but it has not captured both Empire leaders";
  }
  return how;
}

std::string PerSide(const std::array<int32_t, 2>& values) {
  return "Alliance " + std::to_string(values[0]) + ", Empire " + std::to_string(values[1]);
}

}  // namespace

std::string MatchSummaryLine(const MatchSummary& summary) {
  const SystemCensus& census = summary.census;
  // The difference of the two days, not a count that includes both: day 1 to day 2 is "1 day", and
  // a game that ends on its first day says "0 days".
  const int32_t days = summary.last_day - summary.first_day;
  std::string line = std::string(KindText(summary.ai_kinds[0])) + " (Alliance) against " + KindText(summary.ai_kinds[1]) +
                     " (Empire), " + std::to_string(days) + (days == 1 ? " day" : " days") + " (day " +
                     std::to_string(summary.first_day) + " to " + std::to_string(summary.last_day) +
                     "): " + HowTheGameEnded(summary) + ". Systems held: " + PerSide({census.alliance, census.empire}) +
                     ", neutral " + std::to_string(census.neutral) + ". Battles fought: " +
                     std::to_string(summary.battles) + ". Capital ships lost: " + PerSide(summary.ships_lost) +
                     ". Systems taken: " + PerSide(summary.systems_taken) + ".";
  return line;
}

// Opens its own scope, so it can be called with or without one around it. Destroyed systems are in
// none of the three counts, so these may add up to fewer than the galaxy has.
SystemCensus TakeSystemCensus(QorvessanApplication& application) {
  CampaignScope scope(application.GetCampaign());
  SystemCensus census;
  ForEachStandingSystem([&census](const System& system) {
    switch (system.GetControlKind()) {
      case 1:
        ++census.alliance;
        break;
      case 2:
        ++census.empire;
        break;
      default:
        ++census.neutral;
        break;
    }
  });
  // A game without the capital counts it as nobody's and standing.
  if (const System* capital = FindSystem(kCapitalSystemKey); capital != nullptr) {
    census.capital_owner = capital->GetControlKind();
    census.capital_destroyed = capital->GetDestroyed() != 0;
  }
  const GameObj* headquarters = FirstAllFacility<GameObj>();
  // A game without any headquarters counts as one whose headquarters was destroyed, the opposite
  // of how a missing capital is treated.
  census.headquarters_destroyed = headquarters == nullptr || headquarters->GetDestroyed() != 0;
  return census;
}

// Answers null when everything is in order, else the name of the first part that is not. The order
// matters: each object is tested before it is used to reach the next.
const char* ValidateGameReferences(QorvessanApplication& application) {
  CampaignScope scope(application.GetCampaign());
  BattleFlow* flow = application.GetBattleFlow();
  if (flow == nullptr || flow->GetState() != kFlowStrat) return "battle flow";
  GameStepDriver* driver = flow->GetStepDriver();
  if (driver == nullptr || driver->GetValid() == 0) return "game step driver";
  if (driver->GetGameManager() == nullptr) return "game manager";
  GameSession* session = driver->GetSession();
  if (session == nullptr || session->GetStatus() == 0) return "game session";
  PlayerController* side1 = session->GetController(1);
  PlayerController* side2 = session->GetController(2);
  if (side1 == nullptr || side2 == nullptr) return "player controllers";
  // A game without a local human is valid; one that is present must be one of the two controllers
  // and not a leftover from elsewhere.
  if (PlayerController* human = session->GetLocalHuman(); human != nullptr && human != side1 && human != side2) {
    return "human controller";
  }
  if (side1->GetSide() != 1 || side2->GetSide() != 2) return "controller sides";
  const GameRoot* root = GetGameRoot();
  if (root == nullptr || root->Validate() == 0) return "game root";
  if (GetSide(1) == nullptr || GetSide(2) == nullptr) return "side roots";
  return nullptr;
}

int32_t QorSimRun(QorvessanApplication& application) {
  SimRunOptions options;
  // A text that is missing or does not parse ends here with the usage line, before a log is opened
  // or a game is touched.
  if (!ParseSimRunOptions(EnvironmentText("QOR_SIM"), &options)) {
    std::fprintf(stderr, "%s\n", kSimUsage);
    return kExitUsage;
  }
  SimRun run(application, std::move(options));
  return run.Run();
}

}  // namespace qor::app
