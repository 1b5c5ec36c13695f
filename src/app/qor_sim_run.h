// The headless match runner: QOR_SIM loads a saved game or starts a new one, puts AI players on both
// sides when asked, steps the game for a number of ticks with intermediate saves, writes a log and, for AI
// matches, a one-line JSON result. It is also the door to the in-game self-tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qor {
class PlayerController;
}  // namespace qor

namespace qor::app {

class QorvessanApplication;

struct SimRunOptions {
  std::string load_path;
  std::string save_path;
  std::string log_path;
  int32_t galaxy_size = 0;
  uint32_t ticks = 0;
  uint32_t every = 0;
  uint32_t seed = 1;
  uint32_t victory = 0;
  uint32_t difficulty = 7;
  int32_t ai_kind[2] = {0, 0};
  bool ai_match = false;
  bool until_win = false;
};

// The usage line an invalid text prints (without its line break).
inline constexpr const char* kSimUsage =
    "QOR_SIM: expected load:<file> or new:<1-3>,ticks:<N>,save:<path>[,ai1:classic,ai2:classic,until:win,every:<k>,"
    "seed:<N>,victory:<0-1>,difficulty:<0-7>,log:<path>]";

// True and the options when the text is valid.
bool ParseSimRunOptions(const std::string& text, SimRunOptions* options);

struct SimRunStats {
  uint64_t frames = 0;
  uint32_t max_frames_per_tick = 0;
  std::array<uint32_t, 24> state_entries{};
  int32_t last_state = -1;
  // The tick of the last frame (none yet: UINT32_MAX) and the frames spent on it so far.
  uint32_t last_tick = UINT32_MAX;
  uint32_t frames_on_tick = 0;
  // For the plain result line, counted at every new tick: the capital ships each side lost (standing at the
  // tick before, gone or destroyed now, whatever the cause) and the systems that came under each side's
  // control (a side now, another controller at the tick before). The last tick's ships and controllers by key,
  // in key order (the walks' own order: each tick merges its walk with the last, without a tree of keys).
  std::array<int32_t, 2> ships_lost{};
  std::array<int32_t, 2> systems_taken{};
  std::vector<std::pair<uint32_t, int32_t>> standing_ships;
  std::vector<std::pair<uint32_t, int32_t>> system_controllers;
};

struct SystemCensus {
  int32_t alliance = 0;
  int32_t empire = 0;
  int32_t neutral = 0;
  int32_t capital_owner = 0;
  bool capital_destroyed = false;
  bool headquarters_destroyed = false;
};

// What a study of matches is told by the headless runner, in the campaign's scope: the game set up with its
// players, each new tick (with the run's statistics so far), and the end of the run with the winning side
// (0: none). The shell's extensions give it (ShellExtensions::SimWatch); by default there is none.
class SimRunWatch {
 public:
  virtual ~SimRunWatch();
  virtual void Started(QorvessanApplication& application) = 0;
  virtual void NewTick(QorvessanApplication& application, uint32_t tick, const SimRunStats& stats) = 0;
  virtual void Finished(QorvessanApplication& application, int32_t winner) = 0;
};

// The census of the running game of the application's campaign.
SystemCensus TakeSystemCensus(QorvessanApplication& application);

// What the plain line after an AI match tells.
struct MatchSummary {
  std::array<int32_t, 2> ai_kinds{};
  int32_t first_day = 0;
  int32_t last_day = 0;
  int32_t victory_mode = 0;
  // The GameRoot's victory word (VictoryBits).
  int32_t victory_word = 0;
  SystemCensus census;
  uint32_t battles = 0;
  std::array<int32_t, 2> ships_lost{};
  std::array<int32_t, 2> systems_taken{};
};

// One line for a person, without its line break: the two AIs, the days played, how the game ended (who won
// and how, from the victory word, or that the day limit came), the systems each side holds, the battles
// fought, the capital ships each side lost and the systems each side took.
std::string MatchSummaryLine(const MatchSummary& summary);
// Null when the game is consistent, else the name of the first broken link.
const char* ValidateGameReferences(QorvessanApplication& application);

// The local human's answers, as the battle windows would give them, in the flow's state: a result is seen
// (state 11), and a battle with no answer yet is resolved without the battle screen (state 6).
void AnswerHumanBattleQuestions(int32_t flow_state, PlayerController* human);

// Frames of the application's game, the quarter-second gate kept open, until the tick reaches the target
// (or, with `until_win`, a side has won) at the step driver's tick gate in strategic play. False when there
// is no flow or driver, or one tick took more than 2,000,000 frames (then the "stall" line is logged). In an
// AI match a "progress" line is logged every 100,000 frames. `log` (may be null) takes the lines. The local
// human's battle questions are answered on every frame. The statistics also gather the ships lost and the
// systems taken.
bool RunSimTicks(QorvessanApplication& application, uint32_t target, bool until_win, bool ai_match,
                 SimRunStats& stats, const std::function<void(const char*)>& log);

// The whole run; its exit code.
int32_t QorSimRun(QorvessanApplication& application);

}  // namespace qor::app
