// The mission-repeat self-test: an agent of the human side sabotages an enemy troop regiment, the report
// offers a repeat, the message index's Repeat mission button queues it, the queue survives saving and
// loading, the repeat goes out once the team is back, and a queued repeat is dropped when its team gets
// other work. It plays on the campaign the headless runner loaded and changes it for real. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/object_key.h"
#include "ui/player/mission_repeater.h"

namespace qor {
class GameObj;
}

namespace qor::app {
class QorvessanApplication;
struct SelfTestCallbacks;
}  // namespace qor::app

namespace qor::player {
class HumanPlayer;
class MissionOutcomeNotice;
}  // namespace qor::player

namespace qor::smoke {

// What the runner lends the self-test; each must be set.
struct MissionRepeatSmokeHooks {
  // Runs the game until its step counter has advanced by the count; false when it cannot advance.
  std::function<bool(uint32_t steps)> advance;
  // Writes the running game to the run's save path with ".repeat.sav" appended and loads it back.
  std::function<bool()> save_and_reload;
  std::function<void(const std::string& line)> log;
};

// The runner's callbacks as the hooks: its run of further ticks, its save and reload, its log.
MissionRepeatSmokeHooks MissionRepeatHooksOf(const app::SelfTestCallbacks& callbacks);

// One way to start the sabotage: an idle agent, an idle agent beside it as its decoy (the null key
// without one), the enemy-held system and its first enemy troop regiment, and the agent's travel days.
struct SabotageScenario {
  ObjectKey agent;
  ObjectKey decoy;
  ObjectKey system;
  ObjectKey troop;
  int32_t days = 0;

  bool HasDecoy() const { return decoy.IsValid(); }
};

// What the phases hand on: the human side, the chosen scenario, the sabotage mission M, its report's
// message id R and the copy P of the report's repeat offer.
struct MissionRepeatState {
  int32_t side = 0;
  SabotageScenario scenario;
  ObjectKey mission;
  uint32_t report = 0;
  player::MissionRepeatPlan offer;
};

// A wait gives up after this many steps.
inline constexpr uint32_t kWaitStepLimit = 120000;
inline constexpr uint32_t kWaitStride = 20;

// The travel-days question of the rules: 0 when it could not be answered, else `days` is set.
using TravelDaysQuery = std::function<int32_t(const GameObj& agent, ObjectKey from, ObjectKey to, int32_t* days)>;
TravelDaysQuery RulesTravelDays();

// True when every check passed; else false with the failed check's text in `error`. Forces the
// enhancements on for good; installs the strategy texts' template engine for the run when none is.
bool RunMissionRepeatSmoke(app::QorvessanApplication& application, const MissionRepeatSmokeHooks& hooks,
                           std::string& error);
// The phases in order; throws std::runtime_error with the first failed check's label or wait text.
void PlayMissionRepeatScenario(app::QorvessanApplication& application, const MissionRepeatSmokeHooks& hooks);

// The running game's local human player; throws "the loaded game has a human player" without one.
player::HumanPlayer& RequireHumanPlayer();

// The side's characters that stand idle directly at a system, in key order.
std::vector<ObjectKey> IdleAgents(int32_t side);
// The candidates in the order they are tried: by days, those with a decoy within ten days of the nearest
// first.
std::vector<SabotageScenario> FindSabotageScenarios(int32_t side, const TravelDaysQuery& travel_days);

// Evaluates the condition, then advances the game 20 steps at a time until it holds; throws "timed out
// waiting for " + name past 120000 steps and "the game advances while waiting for " + name when the game
// will not advance.
void WaitFor(const MissionRepeatSmokeHooks& hooks, const std::string& name, const std::function<bool()>& condition);

// The human's first mission report (in ascending message id) of the mission among its Notice22s, else
// among its Notice23s; null when neither has one.
player::MissionOutcomeNotice* FindMissionReport(player::HumanPlayer& human, ObjectKey mission);

// Whether a report's text ends with the line that says its repeat waits for the team (57 characters).
bool SaysRepeatIsQueued(const std::string& text);

// The phases after the fixture's order; each throws with its check's label. The offer phase answers false
// when the agent did not come back, which ends the scenario there. The queued-repeat phase answers false
// when the repeat store gave the queued repeat up, its team back but unable to go again (an agent wounded
// when the sabotage was found out): no repeat comes of that sabotage, and another is sent.
bool CheckRepeatOffer(app::QorvessanApplication& application, const MissionRepeatSmokeHooks& hooks,
                      MissionRepeatState& state);
bool CheckQueuedRepeat(const MissionRepeatSmokeHooks& hooks, const MissionRepeatState& state);
// The queued-repeat phase's wait "the repeated mission", `look` run before each evaluation: true once the
// agent is on a sabotage other than the first, false (the line logged) once the queue has stood empty ten
// evaluations in a row without one, the repeat given up.
bool AwaitRepeatedMission(const MissionRepeatSmokeHooks& hooks, const MissionRepeatState& state,
                          const std::function<void()>& look);

// Sabotages the scenario sends at most before it gives up on a repeat going out.
inline constexpr int32_t kSabotageTries = 3;

}  // namespace qor::smoke
