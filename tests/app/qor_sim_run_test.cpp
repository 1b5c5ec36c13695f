// The headless match runner on an invented installation: its grammar, its saves, log and result line,
// its exit codes and the self-tests it starts.
#include "app/qor_sim_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/saved_game.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/victory.h"
#include "sim/game_session.h"
#include "sim/player_controller.h"
#include "flow/battle_flow.h"
#include "install/campaign_data.h"
#include "sim/game_step_driver.h"
#include "minwin/termination_signal.h"
#include "support/scoped_environment.h"
#include "support/player_test_parts.h"
#include "support/sim_install_fixture.h"
#include "support/test_notify_context.h"
#include "ui/player/human_player.h"
#include "world/system.h"

namespace qor::app {
namespace {

using test::FileExists;
using test::ReadLines;
using test::ReadText;
using test::SimInstallFixture;

// The systems of the installation's galaxy that a new game of galaxy size 1 creates.
int32_t SystemsOfGalaxySizeOne() { return install::InstallationGalaxy(SimInstallFixture::kSystems).CountSystems(1); }

struct GrammarCase {
  const char* text;
  bool valid;
};

TEST(SimRunHuman, TheRunnerResolvesTheHumansUnansweredBattlesAndSeesEveryResult) {
  struct Case {
    int32_t state;
    int32_t before;
    int32_t after;
    float weight_after;
  };
  // The runner answers only a question that is still open. Waiting for a type with no choice
  // becomes resolve with weight 0; a choice to take command is left as it was; waiting for done
  // becomes done with the weight untouched; in strategic play nothing is changed.
  for (const Case& c : {Case{kFlowWaitForTypeChoice, PlayerController::kNoChoice, PlayerController::kChoiceResolve, 0.0f},
                        Case{kFlowWaitForTypeChoice, PlayerController::kChoiceTakeCommand,
                             PlayerController::kChoiceTakeCommand, 7.0f},
                        Case{kFlowWaitForDoneChoice, PlayerController::kNoChoice, PlayerController::kChoiceDone, 7.0f},
                        Case{kFlowStrat, PlayerController::kNoChoice, PlayerController::kNoChoice, 7.0f}}) {
    test::TestPlayerParts parts;
    player::HumanPlayer human(parts);
    // The weight 7 is a marker: it survives wherever the runner leaves the weight alone, and turns
    // to 0 where the runner gives the resolve answer.
    human.AnswerBattle(c.before, 7.0f);
    AnswerHumanBattleQuestions(c.state, &human);
    EXPECT_EQ(human.GetChoiceCode(), c.after) << c.state << " " << c.before;
    EXPECT_EQ(human.GetChoiceWeight(), c.weight_after) << c.state << " " << c.before;
  }
  AnswerHumanBattleQuestions(kFlowWaitForTypeChoice, nullptr);  // an AI match has no human
}

TEST(SimRunGrammar, OnlyWellFormedTextsWithOneGameSourceAndASavePathAreValid) {
  const GrammarCase cases[] = {
      {"load:a.sav,new:2,save:b", false},  // both sources
      {"new:4,save:b", false},             // galaxy size out of range
      {"new:1,save:b,until:win", false},   // until win without ticks
      {"new:1,save:b,colour:red", false},  // unknown key
      {"new:1,save:b,ab:1", false},        // a key of 2 characters
      {"new:1,save:b,abcdefghijk:1", false},
      {"new:1,save:b,ai1:chess", false},
      {"new:1,save:b,until:lose,ticks:3", false},
      {"new:1,save:b,victory:2", false},
      {"new:1,save:b,difficulty:8", false},
      {"new:1,ticks:5", false},  // no save path
      {"new:1,save:b,novalue", false},
      {"new:1,ticks:0,save:b", true},
      {"load:a.sav,save:b,ticks:9", true},
      {"new:3,ticks:7,save:b,ai1:quarn,ai2:zorrin,until:win,every:2,seed:9,victory:1,difficulty:0,log:l", true},
  };
  for (const GrammarCase& c : cases) {
    // Fresh options for each text, so that a value parsed from one case cannot make the next one
    // valid.
    SimRunOptions options;
    EXPECT_EQ(ParseSimRunOptions(c.text, &options), c.valid) << c.text;
  }
  SimRunOptions options;
  ASSERT_TRUE(ParseSimRunOptions("new:2,ticks:12abc,every:5,save:out,ai2:zorrin", &options));
  EXPECT_EQ(options.galaxy_size, 2);
  EXPECT_EQ(options.ticks, 12u);  // digits up to the first other character
  EXPECT_EQ(options.every, 5u);
  // The text names neither seed nor difficulty, so 1 and 7 are the defaults.
  EXPECT_EQ(options.seed, 1u);
  EXPECT_EQ(options.difficulty, 7u);
  // Kind 0 means that no kind was asked for on that side, which differs from asking for classic,
  // kind 3.
  EXPECT_EQ(options.ai_kind[0], 0);
  EXPECT_EQ(options.ai_kind[1], 5);
  EXPECT_TRUE(options.ai_match);
  EXPECT_FALSE(ParseSimRunOptions(std::string(1024, 'a'), &options));
}

TEST(SimRunGrammar, AnInvalidTextPrintsTheUsageLineAndExitsTwo) {
  for (const char* text : {"load:a.sav,new:2,save:b", "new:1,save:b,ai1:chess", "new:1,save:b,until:win"}) {
    SimInstallFixture fixture;
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    EXPECT_EQ(fixture.RunSim(text), 2) << text;
    // The whole of the error output is compared, so the usage line must be the one thing printed.
    EXPECT_EQ(fixture.error_output, std::string(kSimUsage) + "\n") << text;
  }
}

// A line's position in the log, or npos.
size_t LineAt(const std::vector<std::string>& lines, const std::string& line) {
  // Matches whole lines only. Since npos is the largest size_t, callers check for it before
  // comparing positions.
  const auto at = std::find(lines.begin(), lines.end(), line);
  return at == lines.end() ? std::string::npos : static_cast<size_t>(at - lines.begin());
}

// Searching backwards from position 0 can match at the very start alone, so the rest of a long
// text is not scanned.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(SimRun, AnAiMatchSavesEveryIntervalThenAtTheEndAndWritesItsLogAndResultLine) {
  SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  const std::string b = fixture.Path("b");
  ASSERT_EQ(fixture.RunSim("new:1,ticks:100,every:30,ai1:classic,ai2:zorrin,save:" + b), 0) << fixture.error_output;
  const std::vector<std::string> log = ReadLines(b + ".log");
  // Guards the indexing below, both the first three lines and those counted back from the end.
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0], "AI match: side 1 classic, side 2 zorrin");
  ASSERT_TRUE(StartsWith(log[1], "started new game: tick ")) << log[1];
  // The prefix "started new game: tick " is 23 characters long, so the number starts at 23, and
  // stoul stops at the space after it. The tick is read from the log because the later save names
  // and ticks are counted from it.
  const uint32_t t0 = static_cast<uint32_t>(std::stoul(log[1].substr(23)));
  EXPECT_EQ(log[1], "started new game: tick " + std::to_string(t0) + " day 1 side 1 type 1 pause 0");
  EXPECT_TRUE(StartsWith(log[2], "systems tick " + std::to_string(t0) + ": alliance ")) << log[2];
  // Intermediate saves at T0 + 30, + 60, + 90, the last at the plain path.
  size_t previous = 0;
  // With 100 ticks and an interval of 30, the steps 30, 60 and 90 fall inside the run and 120 lies
  // beyond it.
  for (uint32_t step : {30u, 60u, 90u}) {
    const std::string path = b + ".t" + std::to_string(t0 + step);
    EXPECT_TRUE(FileExists(path)) << path;
    const auto saved = std::find_if(log.begin(), log.end(), [&](const std::string& line) {
      // The space after the number is part of the prefix, so tick 31 cannot match a line about
      // tick 310. The path at the end ties the line to the file checked above.
      return StartsWith(line, "saved tick " + std::to_string(t0 + step) + " ") && line.ends_with("-> " + path);
    });
    ASSERT_NE(saved, log.end()) << path;
    // Each save line must stand later in the log than the one before, which proves the order and
    // not merely the presence.
    EXPECT_GT(static_cast<size_t>(saved - log.begin()), previous);
    previous = static_cast<size_t>(saved - log.begin());
  }
  EXPECT_TRUE(FileExists(b));
  // The save at the end tick goes to the plain path, not to a numbered file beside the others.
  EXPECT_FALSE(FileExists(b + ".t" + std::to_string(t0 + 100)));
  EXPECT_TRUE(log[log.size() - 4].ends_with("-> " + b) || LineAt(log, "references ok") != std::string::npos);
  const size_t done = static_cast<size_t>(
      std::find_if(log.begin(), log.end(), [](const std::string& l) { return StartsWith(l, "done: "); }) - log.begin());
  // A missing "done: " line gives the log's size as its index, which this check catches before the
  // position is used.
  ASSERT_LT(done, log.size());
  EXPECT_GT(done, previous);
  for (const std::string& line : log) EXPECT_FALSE(StartsWith(line, "flow state 2 ")) << line;
  // The reference check reports after the final save, just before the closing line.
  EXPECT_EQ(log[log.size() - 2], "references ok");
  EXPECT_EQ(log.back(), "returning for normal teardown");
  // The saved games carry the run's info.
  const SavedGameInfo info = ReadSavedGameInfoFile(b);
  EXPECT_EQ(info.name, "AI match");
  EXPECT_EQ(info.marker, 1);
  EXPECT_EQ(info.slot, 1);
  EXPECT_EQ(info.side, 1);
  EXPECT_EQ(info.gameMode, 1);

  const std::string result = ReadText(b + ".result.json");
  ASSERT_FALSE(result.empty());
  EXPECT_EQ(result.back(), '\n');
  // The first line break is also the last character, so the result is a single line. Without that
  // break it holds at most 511 characters and no spaces.
  EXPECT_EQ(result.find('\n'), result.size() - 1);
  EXPECT_LE(result.size() - 1, 511u);
  EXPECT_EQ(result.find(' '), std::string::npos);
  // The pieces are listed in the order they must appear, with their commas and braces, so that
  // they also pin the nesting of the systems object. Where a value depends on how the game went,
  // as with day and frames, just the key is given.
  const std::vector<std::string> members = {"{\"ai1\":\"classic\"", ",\"ai2\":\"zorrin\"", ",\"seed\":1", ",\"galaxy_size\":1",
                           ",\"victory_mode\":0", ",\"difficulty\":7", ",\"winner\":0",
                           ",\"tick\":" + std::to_string(t0 + 100), ",\"day\":", ",\"frames\":",
                           ",\"systems\":{\"alliance\":", ",\"empire\":", ",\"neutral\":", "},\"ambrisse_control\":",
                           ",\"ambrisse_destroyed\":", ",\"alliance_hq_destroyed\":", ",\"outcome\":\"tick_target\"}"};
  size_t at = 0;
  for (const std::string& member : members) {
    const size_t found = result.find(member, at);
    ASSERT_NE(found, std::string::npos) << member << " in " << result << " t0 " << t0;
    // The next search starts behind this member, so a member that is present but out of order is
    // not found.
    at = found + member.size();
  }
}

TEST(SimRun, WithoutAnIntervalOrWithOneNotBelowTheTicksOnlyTheFinalSaveIsWritten) {
  // 0 means no interval, 3 equals the tick count and 9 exceeds it; none of them puts a save before
  // the end.
  for (const char* every : {"0", "3", "9"}) {
    SimInstallFixture fixture;
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    const std::string b = fixture.Path("b");
    ASSERT_EQ(fixture.RunSim(std::string("new:1,ticks:3,every:") + every + ",save:" + b), 0) << fixture.error_output;
    std::vector<std::string> saves;
    for (const std::string& line : ReadLines(b + ".log")) {
      if (StartsWith(line, "saved tick ")) saves.push_back(line);
    }
    ASSERT_EQ(saves.size(), 1u) << every;
    EXPECT_TRUE(saves[0].ends_with("-> " + b)) << saves[0];
  }
}

TEST(SimRun, NoTicksSavesOnceAtTheStartTickAndALoadRunsOnFromIt) {
  SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  const std::string b = fixture.Path("b");
  ASSERT_EQ(fixture.RunSim("new:1,ticks:0,save:" + b), 0) << fixture.error_output;
  const std::vector<std::string> log = ReadLines(b + ".log");
  ASSERT_GE(log.size(), 2u);
  const std::string started = log[1];
  ASSERT_TRUE(StartsWith(started, "started new game: tick ")) << started;
  // Takes the characters from position 23, behind the prefix, up to the next space. It stays text
  // because it is compared with text in the second run's log.
  const std::string t0 = started.substr(23, started.find(' ', 23) - 23);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return StartsWith(l, "saved tick "); }), 1);

  const std::string c = fixture.Path("c");
  ASSERT_EQ(fixture.RunSim("load:" + b + ",ticks:2,save:" + c), 0) << fixture.error_output;
  const std::vector<std::string> loaded = ReadLines(c + ".log");
  ASSERT_FALSE(loaded.empty());
  // The loaded game starts at the tick at which the first run saved, so saving and loading neither
  // lose nor add a tick.
  EXPECT_TRUE(StartsWith(loaded[0], "loaded " + b + ": tick " + t0 + " ")) << loaded[0];
  EXPECT_EQ(loaded.back(), "returning for normal teardown");
  EXPECT_FALSE(FileExists(c + ".result.json"));  // no AI match asked for
  // An end tick past the counter's range is refused before anything runs.
  EXPECT_EQ(fixture.RunSim("load:" + b + ",ticks:4294967295,save:" + c), 2);
  // 4294967295 is the top of a 32-bit counter, so adding it to a start tick above 0 would wrap
  // round. The exit code is the one for usage errors, but this reason is written to the run's log.
  EXPECT_EQ(ReadLines(c + ".log").back(), "QOR_SIM: tick limit overflows game counter");
}

TEST(SimRun, UntilWinWithoutAVictoryEndsWithSevenAndTheTickLimitOutcome) {
  SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  const std::string b = fixture.Path("b");
  // Reaching the tick count is a success in a plain run, but with until:win it means that the goal
  // was missed, hence code 7. The result file is still written, with outcome tick_limit where a
  // plain run has tick_target.
  EXPECT_EQ(fixture.RunSim("new:1,ticks:2,until:win,save:" + b), 7);
  EXPECT_EQ(ReadLines(b + ".log").back(), "QOR_SIM: tick limit reached without victory");
  EXPECT_NE(ReadText(b + ".result.json").find("\"outcome\":\"tick_limit\"}"), std::string::npos);
}

TEST(SimRun, AnUnwritableSaveEndsWithFiveAndLeavesWhatWasThere) {
  SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  const std::string b = fixture.Path("b");
  // A folder at the save's own path keeps a file from being put there.
  std::filesystem::create_directories(b);
  { std::ofstream(b + "/kept") << "old"; }
  EXPECT_EQ(fixture.RunSim("new:1,ticks:0,save:" + b + ",log:" + fixture.Path("b.log")), 5);
  EXPECT_EQ(ReadLines(fixture.Path("b.log")).back(), "QOR_SIM: save write or close failed");
  EXPECT_EQ(ReadText(b + "/kept"), "old");
}

TEST(SimRun, AnUnwritableResultEndsWithEight) {
  SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  const std::string b = fixture.Path("b");
  // Puts a folder that is not empty at the result's path. The save itself still succeeds, so the
  // run gets past code 5 and fails with 8.
  std::filesystem::create_directories(b + ".result.json/x");
  EXPECT_EQ(fixture.RunSim("new:1,ticks:0,ai1:classic,save:" + b), 8);
  EXPECT_EQ(ReadLines(b + ".log").back(), "QOR_SIM: result write failed");
}

TEST(SimRun, AMissingSaveToLoadEndsWithThreeOnStandardErrorWhenNoLogOpens) {
  SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  const std::string b = fixture.Path("b");
  const std::string none = fixture.Path("none.sav");
  const std::string named = "saved game \"" + none + "\" was not loaded: there is no such file";
  EXPECT_EQ(fixture.RunSim("load:" + none + ",save:" + b), 3);
  const std::vector<std::string> log = ReadLines(b + ".log");
  // Exactly two lines: the reason with the file's name, then the runner's general failure line. No
  // game was started, so nothing else is logged.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], named);
  EXPECT_EQ(log[1], "QOR_SIM: load or close failed");
  // The folder "no" does not exist, so the log cannot be opened. The same two lines then go to
  // standard error, in the same order.
  EXPECT_EQ(fixture.RunSim("load:" + none + ",save:" + b + ",log:" + fixture.Path("no/x.log")), 3);
  EXPECT_EQ(fixture.error_output, named + "\nQOR_SIM: load or close failed\n");
}

TEST(SimRun, ASaveThatDoesNotLoadIsNamedWithWhatIsWrongBeforeTheRunEndsWithThree) {
  SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  const std::string good = fixture.Path("good");
  // A real save supplies the bytes from which the damaged files are cut.
  ASSERT_EQ(fixture.RunSim("new:1,ticks:0,save:" + good), 0) << fixture.error_output;
  const std::string bytes = ReadText(good);
  // Makes sure that 10 bytes and half of the file are both true truncations of the save.
  ASSERT_GT(bytes.size(), 100u);
  struct Case {
    std::string name;
    std::string content;
    std::string reason;
  };
  // Each file fails at a later point: the first has no bytes, the second too few to be a saved
  // game, and the third gets as far as the campaign data before it breaks off.
  const Case cases[] = {
      {"empty.sav", "", "it is empty"},
      {"short.sav", bytes.substr(0, 10), "it is too short to be a saved game"},
      {"half.sav", bytes.substr(0, bytes.size() / 2), "the saved campaign is truncated or damaged"},  // the flow's
  };
  std::filesystem::create_directories(fixture.Path("folder.sav"));
  for (const Case& c : cases) {
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the runner opens the file.
    std::ofstream(fixture.Path(c.name), std::ios::binary) << c.content;
  }
  const std::string b = fixture.Path("b");
  for (const Case& c : cases) {
    EXPECT_EQ(fixture.RunSim("load:" + fixture.Path(c.name) + ",save:" + b), 3) << c.name;
    const std::vector<std::string> log = ReadLines(b + ".log");
    ASSERT_EQ(log.size(), 2u) << c.name;
    const std::string prefix = "saved game \"" + fixture.Path(c.name) + "\" was not loaded: ";
    EXPECT_EQ(log[0], prefix + c.reason);
    EXPECT_EQ(log[1], "QOR_SIM: load or close failed");
  }
  EXPECT_EQ(fixture.RunSim("load:" + fixture.Path("folder.sav") + ",save:" + b), 3);
  EXPECT_EQ(ReadLines(b + ".log").front(),
            "saved game \"" + fixture.Path("folder.sav") + "\" was not loaded: it is a folder, not a file");
}

TEST(SimRun, AnEmptyDataFileIsNamedInTheLogOfANewGame) {
  SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  std::filesystem::path rules;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(fixture.install())) {
    const std::string name = entry.path().filename().string();
    // The file is searched for through the whole installation and accepted in three spellings,
    // since names on disk may differ in case.
    if (entry.is_regular_file() && (name == "Rules12.dat" || name == "RULES12.DAT" || name == "rules12.dat")) {
      rules = entry.path();
    }
  }
  ASSERT_FALSE(rules.empty()) << "no rules table 12 in " << fixture.install();
  // Opening with trunc cuts the file to nothing. It still exists afterwards, so the run meets an
  // empty file and not a missing one.
  std::ofstream(rules, std::ios::binary | std::ios::trunc).flush();
  const std::string b = fixture.Path("b");
  EXPECT_NE(fixture.RunSim("new:1,ticks:0,save:" + b), 0);
  const std::vector<std::string> log = ReadLines(b + ".log");
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log[0].starts_with("QOR_SIM: set-up stage 2: data file \"")) << log[0];
  // The message uses the upper-case name, whichever spelling was found on disk.
  EXPECT_TRUE(log[0].ends_with("RULES12.DAT\" is empty")) << log[0];
}

// The self-tests as a fake records them; each one's answer and what it does to the game.
class RecordingSelfTests : public ShellExtensions {
 public:
  bool RunLiveBattleSmoke(QorvessanApplication&, const std::string& path, const SelfTestCallbacks& callbacks,
                          std::string* error) override {
    calls.push_back("live");
    live_path = path;
    // The load is tried only after a save that worked, because && stops at the first failure.
    const bool saved = callbacks.save() && callbacks.load();
    if (!saved) *error = "save and load failed";
    return saved && pass;
  }
  bool RunStalemateRoutingSmoke(QorvessanApplication& application, std::string* error) override {
    calls.push_back("stalemate");
    // The game is broken while the self-test still reports success, so that the runner's own
    // reference check has to notice it.
    if (break_flow) application.ClearBattleFlow();
    *error = "routing";
    // The error text is filled in even on success, so a passing run also shows that the runner
    // goes by the returned bool and not by the text.
    return pass;
  }
  void RunLanReplicaSmoke(QorvessanApplication&) override {
    calls.push_back("replica");
    // This self-test returns nothing, so throwing is its one way to report a failure.
    Throw("replica");
  }
  bool RunSwitchSidesSmoke(QorvessanApplication& app) override {
    // Kept for CurrentTick, which the mission repeat check calls next. That check therefore needs
    // the switch sides check to have run before it.
    application = &app;
    calls.push_back("switch");
    Throw("switch");
    return pass;
  }
  bool RunMissionRepeatSmoke(const SelfTestCallbacks& callbacks, std::string* error) override {
    calls.push_back("repeat");
    const uint32_t before = CurrentTick();
    // Runs one tick, confirms that the counter moved by exactly 1, then saves and reloads. A
    // failed step skips the ones after it.
    const bool ran = callbacks.run_ticks(1) && CurrentTick() == before + 1 && callbacks.save_and_reload();
    callbacks.log("repeat line");
    if (!ran) *error = "ticks";
    return ran && pass;
  }
  bool RunSaveSlotsSmoke(QorvessanApplication& application, std::string* error) override {
    calls.push_back("slots");
    // Runs after the new game is set up and before its ticks, which makes it the place where tests
    // disturb the game. An empty function is skipped.
    if (after_slots) after_slots(application);
    *error = "slots";
    return pass;
  }
  bool RunNativeUiSmoke(QorvessanApplication&) override {
    calls.push_back("ui");
    Throw("ui");
    return pass;
  }
  // The interface self-tests fail by throwing their check's text.
  void Throw(const std::string& name) const {
    // By default throws is empty and equals none of the names, so nothing is thrown.
    if (name == throws) throw std::runtime_error("Native UI smoke: " + name + " check");
  }

  QorvessanApplication* application = nullptr;
  uint32_t CurrentTick() const {
    // The current tick is looked up in the campaign that is in scope, so the scope has to be
    // opened before the call.
    CampaignScope scope(application->GetCampaign());
    return GameStepDriverCurrentTick();
  }

  std::vector<std::string> calls;
  std::string live_path;
  bool pass = true;
  bool break_flow = false;
  // The self-test that throws, if any.
  std::string throws;
  std::function<void(QorvessanApplication&)> after_slots;
};

// Requests six self-tests for as long as it lives. The live battle one is not among them, so
// "live" does not appear in the recorded calls.
class SelfTestVariables {
 public:
  SelfTestVariables()
      : stalemate_("QOR_STALEMATE_ROUTING_SMOKE", "1"),
        replica_("QOR_LAN_REPLICA_SMOKE", "1"),
        switch_("QOR_SWITCH_SIDES_SMOKE", "1"),
        repeat_("QOR_MISSION_REPEAT_SMOKE", "1"),
        slots_("QOR_SAVE_SLOTS_SMOKE", "1"),
        ui_("QOR_UI_SMOKE", "yes") {}

 private:
  test::ScopedEnvironment stalemate_, replica_, switch_, repeat_, slots_, ui_;
};

TEST(SimRunSelfTests, TheyRunInTheirOrderOnTheGameWithTheirPassedLines) {
  RecordingSelfTests tests;
  SimInstallFixture fixture(&tests);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  SelfTestVariables variables;
  const std::string b = fixture.Path("b");
  ASSERT_EQ(fixture.RunSim("new:1,ticks:1,save:" + b), 0) << fixture.error_output;
  // The order is fixed by the runner, not by the order in which the variables were set.
  EXPECT_EQ(tests.calls, (std::vector<std::string>{"stalemate", "replica", "switch", "repeat", "slots", "ui"}));
  const std::vector<std::string> log = ReadLines(b + ".log");
  size_t at = 0;
  for (const char* line : {"Stalemate routing smoke passed", "Switch sides checks passed", "repeat line",
                           "Mission repeat checks passed", "Save slots checks passed", "UI visibility checks passed"}) {
    const size_t found = LineAt(log, line);
    ASSERT_NE(found, std::string::npos) << line;
    // Each line must stand no earlier than the one before. "repeat line" comes through the log
    // callback, so it falls between the lines of the checks around it.
    EXPECT_GE(found, at) << line;
    at = found;
  }
  // The save and reload callback uses a file of its own beside the run's save, so the final save
  // is not touched by it.
  EXPECT_TRUE(FileExists(b + ".repeat.sav"));
  EXPECT_EQ(log.back(), "returning for normal teardown");
}

TEST(SimRunSelfTests, AFailedSelfTestEndsWithNineAndABrokenGameAfterOneWithSix) {
  {
    RecordingSelfTests tests;
    tests.pass = false;
    SimInstallFixture fixture(&tests);
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    SelfTestVariables variables;
    const std::string b = fixture.Path("b");
    EXPECT_EQ(fixture.RunSim("new:1,ticks:1,save:" + b), 9);
    // The first failure ends the run: the other five were requested too but were not started.
    EXPECT_EQ(tests.calls, std::vector<std::string>{"stalemate"});
    const std::vector<std::string> log = ReadLines(b + ".log");
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Stalemate routing smoke failed: routing");
    EXPECT_EQ(log.back(), "QOR_SIM: stalemate routing smoke failed");
  }
  {
    RecordingSelfTests tests;
    tests.break_flow = true;
    SimInstallFixture fixture(&tests);
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    SelfTestVariables variables;
    const std::string b = fixture.Path("b");
    // The self-test itself passed, so the code is 6 for a broken game and not 9 for a failed
    // self-test. The log line names the self-test after which the damage was found.
    EXPECT_EQ(fixture.RunSim("new:1,ticks:1,save:" + b), 6);
    const std::vector<std::string> log = ReadLines(b + ".log");
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "QOR_SIM: invalid reference after stalemate routing: battle flow");
    EXPECT_EQ(log.back(), "QOR_SIM: stalemate routing reference validation failed");
  }
  {
    // Without the self-tests a requested one fails plainly.
    SimInstallFixture fixture;
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    test::ScopedEnvironment slots("QOR_SAVE_SLOTS_SMOKE", "1");
    const std::string b = fixture.Path("b");
    // This fixture is built without extensions, so the answer comes from the default self-test,
    // which fails with a text of its own.
    EXPECT_EQ(fixture.RunSim("new:1,ticks:1,save:" + b), 9);
    const std::vector<std::string> log = ReadLines(b + ".log");
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Save slots smoke failed: the save slots self-test is not part of this program");
  }
}

// A self-test whose check throws fails as the others do: its check's text in its failure line, the run's
// "QOR_SIM:" line, exit 9; nothing reaches the program's start-up failure report, and without the interface
// self-test the text says it is missing.
TEST(SimRunSelfTests, AThrownCheckEndsTheRunWithItsTextAndNine) {
  struct Case {
    const char* throws;
    const char* failed;
    const char* last;
  };
  for (const Case& c : {Case{"replica", "LAN replica smoke failed: Native UI smoke: replica check",
                             "QOR_SIM: LAN replica smoke failed"},
                        Case{"switch", "Switch sides smoke failed: Native UI smoke: switch check",
                             "QOR_SIM: switch sides smoke failed"},
                        Case{"ui", "UI smoke failed: Native UI smoke: ui check", "QOR_SIM: UI smoke failed"}}) {
    SCOPED_TRACE(c.throws);
    RecordingSelfTests tests;
    tests.throws = c.throws;
    SimInstallFixture fixture(&tests);
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    SelfTestVariables variables;
    const std::string b = fixture.Path("b");
    // Starts at a value that the runner does not return here, so an exception that escapes cannot
    // leave a 9 behind.
    int32_t code = -1;
    EXPECT_NO_THROW(code = fixture.RunSim("new:1,ticks:1,save:" + b));
    EXPECT_EQ(code, 9);
    // The failing self-test is also the last one recorded, so the check holds for a failure in the
    // middle of the order as well as at its end.
    EXPECT_EQ(tests.calls.back(), c.throws) << "no self-test after the failed one";
    const std::vector<std::string> log = ReadLines(b + ".log");
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], c.failed);
    EXPECT_EQ(log.back(), c.last);
  }
  SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  test::ScopedEnvironment ui("QOR_UI_SMOKE", "1");
  const std::string b = fixture.Path("b");
  EXPECT_EQ(fixture.RunSim("new:1,ticks:1,save:" + b), 9);
  const std::vector<std::string> log = ReadLines(b + ".log");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "UI smoke failed: the interface self-test is not part of this program");
}

// A termination signal ends the run with its own code (128 + the signal) and a last line naming it: one
// that came before the new game was set up, and one during the ticks (sent by a self-test here).
TEST(SimRunExitCodes, ATerminationSignalEndsTheRunWithItsCodeAndLine) {
  minwin::InstallTerminationSignals();
  {
    SimInstallFixture fixture;
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    // The signal arrives before the run starts. The installed handler notes it instead of ending
    // the process, and the run finds the note: 128 + 2 = 130.
    ASSERT_EQ(std::raise(SIGINT), 0);
    const std::string b = fixture.Path("b");
    EXPECT_EQ(fixture.RunSim("new:1,ticks:5,save:" + b), 130);
    const std::vector<std::string> log = ReadLines(b + ".log");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "QOR_SIM: ended by signal 2");
    EXPECT_FALSE(FileExists(b)) << "nothing saved";
    // The note outlives the run. Left in place, it would end the next run with signal 2 before its
    // self-test could send signal 15.
    minwin::ClearTerminationSignal();
  }
  {
    RecordingSelfTests tests;
    test::ScopedEnvironment slots("QOR_SAVE_SLOTS_SMOKE", "1");
    // By this time the new game is set up and its 50 ticks have not begun, so the signal is found
    // in the tick loop: 128 + 15 = 143.
    tests.after_slots = [](QorvessanApplication&) { std::raise(SIGTERM); };
    SimInstallFixture fixture(&tests);
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    const std::string b = fixture.Path("b");
    EXPECT_EQ(fixture.RunSim("new:1,ticks:50,save:" + b), 143);
    const std::vector<std::string> log = ReadLines(b + ".log");
    ASSERT_GE(log.size(), 2u);
    // Once the game is running, a line with the tick comes before the closing one.
    EXPECT_TRUE(StartsWith(log[log.size() - 2], "signal 15 at tick ")) << log[log.size() - 2];
    EXPECT_EQ(log.back(), "QOR_SIM: ended by signal 15");
    minwin::ClearTerminationSignal();
  }
  // Restores the default action, so that the test program can again be stopped from outside.
  for (const int signal : {SIGINT, SIGTERM}) std::signal(signal, SIG_DFL);
}

TEST(SimRunExitCodes, AMissingSideIsABrokenReferenceAtTheTickAndAHaltedDriverStalls) {
  // The root's own check sees a fixed Side pointer gone before the side roots' check does.
  {
    RecordingSelfTests tests;
    test::ScopedEnvironment slots("QOR_SAVE_SLOTS_SMOKE", "1");
    tests.after_slots = [](QorvessanApplication& application) {
      // GetGameRoot answers for the campaign in scope, so the scope must be opened before the
      // pointer is removed.
      CampaignScope scope(application.GetCampaign());
      GetGameRoot()->SetFixedObject(FixedObject::kSide2, nullptr);
    };
    SimInstallFixture fixture(&tests);
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    const std::string b = fixture.Path("b");
    // The references are checked even when no ticks are to run, so ticks:0 still ends with 6.
    EXPECT_EQ(fixture.RunSim("new:1,ticks:0,save:" + b), 6);
    const std::vector<std::string> log = ReadLines(b + ".log");
    ASSERT_GE(log.size(), 2u);
    EXPECT_TRUE(StartsWith(log[log.size() - 2], "QOR_SIM: invalid reference at tick ")) << log[log.size() - 2];
    EXPECT_TRUE(log[log.size() - 2].ends_with(": game root")) << log[log.size() - 2];
    EXPECT_EQ(log.back(), "QOR_SIM: reference validation failed");
  }
  {
    RecordingSelfTests tests;
    test::ScopedEnvironment slots("QOR_SAVE_SLOTS_SMOKE", "1");
    tests.after_slots = [](QorvessanApplication& application) {
      // A halted driver takes no steps, so the one tick asked for cannot be reached. The halt
      // shows up as "hold 1" in the stall line below.
      application.GetBattleFlow()->GetStepDriver()->SetHalt(1);
    };
    SimInstallFixture fixture(&tests);
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    const std::string b = fixture.Path("b");
    // The runner notices that the tick does not advance and gives up with 4, instead of waiting
    // for it without end.
    EXPECT_EQ(fixture.RunSim("new:1,ticks:1,save:" + b), 4);
    const std::vector<std::string> log = ReadLines(b + ".log");
    ASSERT_GE(log.size(), 2u);
    EXPECT_TRUE(StartsWith(log[log.size() - 2], "stall: tick ")) << log[log.size() - 2];
    EXPECT_TRUE(log[log.size() - 2].ends_with(" state 2 phase 0 hold 1 pause 0")) << log[log.size() - 2];
    EXPECT_EQ(log.back(), "QOR_SIM: step stalled");
  }
}

TEST(SimRunSummary, ThePlainLineTellsTheSidesTheDaysHowTheGameEndedAndTheTallies) {
  struct Case {
    int32_t mode;
    int32_t word;
    bool headquarters_destroyed;
    int32_t capital_owner;
    bool capital_destroyed;
    const char* ending;
  };
  // A word of 0 means that nobody has won. In mode 0 a win also needs both enemy leaders captured,
  // so the line explains which half is missing; in mode 1 the headquarters or the capital is
  // enough, so leaders are not mentioned.
  const Case cases[] = {
      {0, 0, false, 2, false, "undecided when the day limit came"},
      {1, 0, false, 2, false, "undecided when the day limit came"},
      {0, 0, true, 2, false,
       "undecided when the day limit came; the Alliance headquarters is destroyed, but the Empire has not captured "
       "both Alliance leaders"},
      {0, 0, false, 1, false,
       "undecided when the day limit came; the Alliance holds Ambrisse, but it has not captured both Empire leaders"},
      {0, 0, false, 0, true,
       "undecided when the day limit came; Ambrisse is destroyed, but it has not captured both Empire leaders"},
      {1, 0, true, 1, false, "undecided when the day limit came"},  // a fast game says nothing of leaders
      {0, VictoryBits::Side1Won | VictoryBits::CapitalHeldBySide1, false, 1, false,
       "the Alliance won by taking Ambrisse and capturing both Empire leaders"},
      {1, VictoryBits::Side1Won | VictoryBits::CapitalDestroyed, false, 0, true, "the Alliance won by destroying Ambrisse"},
      {1, VictoryBits::Side2Won | VictoryBits::HeadquartersLost, true, 2, false,
       "the Empire won by destroying the Alliance headquarters"},
      {0, VictoryBits::Side2Won | VictoryBits::HeadquartersLost, true, 2, false,
       "the Empire won by destroying the Alliance headquarters and capturing both Alliance leaders"},
  };
  for (const Case& c : cases) {
    MatchSummary summary;
    // Kinds 3 and 5 are printed as classic and zorrin, the first entry being the Alliance's.
    summary.ai_kinds = {3, 5};
    summary.first_day = 1;
    // The length is the difference of the two days, 1096 - 1 = 1095, and not the number of days
    // touched.
    summary.last_day = 1096;
    summary.victory_mode = c.mode;
    summary.victory_word = c.word;
    summary.census.alliance = 9;
    summary.census.empire = 8;
    summary.census.neutral = 23;
    summary.census.headquarters_destroyed = c.headquarters_destroyed;
    summary.census.capital_owner = c.capital_owner;
    summary.census.capital_destroyed = c.capital_destroyed;
    summary.battles = 26;
    summary.ships_lost = {7, 10};
    summary.systems_taken = {1, 3};
    EXPECT_EQ(MatchSummaryLine(summary),
              std::string("classic (Alliance) against zorrin (Empire), 1095 days (day 1 to 1096): ") + c.ending +
                  ". Systems held: Alliance 9, Empire 8, neutral 23. Battles fought: 26. Capital ships lost: "
                  "Alliance 7, Empire 10. Systems taken: Alliance 1, Empire 3.")
        << c.mode << " " << c.word;
  }
  MatchSummary loaded;
  loaded.ai_kinds = {4, 4};
  loaded.first_day = 40;
  loaded.last_day = 41;
  // A run that begins in a loaded game counts from its own first day: 41 - 40 = 1, written as
  // "day" in the singular.
  EXPECT_TRUE(MatchSummaryLine(loaded).starts_with("quarn (Alliance) against quarn (Empire), 1 day (day 40 to 41): "))
      << MatchSummaryLine(loaded);
}

TEST(SimRunSummary, AnAiMatchPrintsItsPlainLineAfterTheResultAndAnyOtherRunNone) {
  SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  const std::string b = fixture.Path("b");
  ASSERT_EQ(fixture.RunSim("new:1,ticks:20,ai1:quarn,ai2:zorrin,save:" + b), 0) << fixture.error_output;
  const std::string result = ReadText(b + ".result.json");
  // Cuts the digits out of the result: the key with its quotes and colon is 6 characters long, and
  // the value ends where the frames member begins.
  const std::string day = result.substr(result.find("\"day\":") + 6, result.find(",\"frames\"") - result.find("\"day\":") - 6);
  // A new game begins on day 1, so the number of days passed is the final day less 1.
  EXPECT_TRUE(fixture.standard_output.starts_with("quarn (Alliance) against zorrin (Empire), " +
                                                  std::to_string(std::stoi(day) - 1) + " days (day 1 to " + day +
                                                  "): undecided when the day limit came"))
      << fixture.standard_output;
  // The first line break is the last character, so standard output holds one line and nothing
  // else.
  EXPECT_EQ(fixture.standard_output.find('\n'), fixture.standard_output.size() - 1) << fixture.standard_output;
  EXPECT_NE(fixture.standard_output.find(". Battles fought: "), std::string::npos) << fixture.standard_output;
  ASSERT_EQ(fixture.RunSim("load:" + b + ",ticks:2,save:" + fixture.Path("c")), 0) << fixture.error_output;
  // The loaded run is not an AI match and prints nothing. The fixture's output is that of the
  // latest run, so the line of the first one is gone.
  EXPECT_EQ(fixture.standard_output, "");
}

TEST(SimRunSummary, EveryNewTickCountsTheShipsGoneSinceTheLastAndTheSystemsThatChangedToASide) {
  SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  // Running with no ticks leaves a ready game in the fixture's application, on which RunSimTicks
  // can then be called directly, one tick at a time.
  ASSERT_EQ(fixture.RunSim("new:1,ticks:0,save:" + fixture.Path("b")), 0) << fixture.error_output;
  QorvessanApplication& application = fixture.application();
  SimRunStats stats;
  uint32_t tick = 0;
  {
    CampaignScope scope(application.GetCampaign());
    tick = GameStepDriverCurrentTick();
  }
  // The first tick with fresh stats is the baseline: ships and controllers are noted, but there is
  // nothing earlier to compare with, so both tallies stay at 0.
  ASSERT_TRUE(RunSimTicks(application, tick + 1, false, false, stats, nullptr));
  EXPECT_EQ(stats.ships_lost, (std::array<int32_t, 2>{0, 0}));
  EXPECT_EQ(stats.systems_taken, (std::array<int32_t, 2>{0, 0}));
  ASSERT_FALSE(stats.standing_ships.empty());
  ASSERT_EQ(stats.system_controllers.size(), static_cast<size_t>(SystemsOfGalaxySizeOne()));
  // One ship of each side gone; one neutral system noted as the Empire's the tick before, so that the side
  // it is seen with now is a change.
  std::array<int32_t, 2> destroyed{};
  {
    CampaignScope scope(application.GetCampaign());
    for (int32_t side = 1; side <= 2; ++side) {
      for (const auto& [key, owner] : stats.standing_ships) {
        // Takes the first standing ship of the wanted side and stops there, so that exactly one
        // ship a side is destroyed.
        if (owner != side) continue;
        GameObj* ship = FindGameObj(ObjectKey(key));
        ASSERT_NE(ship, nullptr);
        ASSERT_EQ(ship->SetDestroyed(1, test::kCtx), 1);
        ++destroyed[static_cast<size_t>(side - 1)];
        break;
      }
    }
  }
  // A side without a standing ship would pass through the loop unnoticed, so this confirms that
  // both lost one.
  ASSERT_EQ(destroyed, (std::array<int32_t, 2>{1, 1}));
  int32_t alliance_systems = 0;
  for (auto& [key, controller] : stats.system_controllers) {
    // Rewrites just the first system noted for side 1, since the counter is 0 once only. It is
    // noted as side 2's but still held by side 1, so the next tick sees it change to side 1 and
    // counts {1, 0}.
    if (controller == 1 && alliance_systems++ == 0) controller = 2;
  }
  ASSERT_GT(alliance_systems, 0);
  // The target is an absolute tick, not a number of steps, hence tick + 2 after the earlier tick +
  // 1.
  ASSERT_TRUE(RunSimTicks(application, tick + 2, false, false, stats, nullptr));
  EXPECT_EQ(stats.ships_lost, (std::array<int32_t, 2>{1, 1}));
  EXPECT_EQ(stats.systems_taken, (std::array<int32_t, 2>{1, 0}));
  // Nothing new happened since: the next tick adds nothing.
  ASSERT_TRUE(RunSimTicks(application, tick + 3, false, false, stats, nullptr));
  EXPECT_EQ(stats.ships_lost, (std::array<int32_t, 2>{1, 1}));
  // The stats were brought up to date by the tick before, so the same loss or change is not
  // counted twice.
  EXPECT_EQ(stats.systems_taken, (std::array<int32_t, 2>{1, 0}));
}

TEST(SimRunCensus, WithoutTheCapitalItCountsAsNobodysAndStanding) {
  SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  // No game is running yet: there is no system at all, the capital among them.
  const SystemCensus census = TakeSystemCensus(fixture.application());
  // An empty world gives zeros rather than a failure, so a census may be taken before a game
  // exists.
  EXPECT_EQ(census.alliance + census.empire + census.neutral, 0);
  EXPECT_EQ(census.capital_owner, 0);
  EXPECT_FALSE(census.capital_destroyed);
  EXPECT_TRUE(census.headquarters_destroyed) << "no headquarters stands either";
}

TEST(SimRunCensus, DestroyedSystemsAreNotCountedAndEveryOtherOwnerIsNeutral) {
  SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_EQ(fixture.RunSim("new:1,ticks:0,save:" + fixture.Path("b")), 0);
  const SystemCensus before = TakeSystemCensus(fixture.application());
  EXPECT_EQ(before.alliance + before.empire + before.neutral, SystemsOfGalaxySizeOne());
  EXPECT_FALSE(before.headquarters_destroyed);
  CampaignScope scope(fixture.application().GetCampaign());
  System* capital = FindSystem(kCapitalSystemKey);
  ASSERT_NE(capital, nullptr);
  EXPECT_EQ(before.capital_owner, capital->GetControlKind());
  // The owner is read before the capital is destroyed, so the tally expected to shrink is that of
  // its owner at the first census.
  const int32_t owner = capital->GetControlKind();
  ASSERT_EQ(capital->SetDestroyed(1, test::kCtx), 1);
  const SystemCensus after = TakeSystemCensus(fixture.application());
  EXPECT_TRUE(after.capital_destroyed);
  EXPECT_EQ(after.alliance + after.empire + after.neutral, SystemsOfGalaxySizeOne() - 1);
  // Exactly one of the three tallies loses 1. An owner other than 1 or 2 is looked for among the
  // neutral systems.
  EXPECT_EQ(owner == 1 ? after.alliance : owner == 2 ? after.empire : after.neutral,
            (owner == 1 ? before.alliance : owner == 2 ? before.empire : before.neutral) - 1);
}

}  // namespace
}  // namespace qor::app

namespace qor::app {
namespace {

TEST(SimRunSetUp, ANewGameReachesStrategicPlayReadyAndUnaskedKindsComeFromTheControllers) {
  test::SimInstallFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  const std::string b = fixture.Path("b");
  ASSERT_EQ(fixture.RunSim("new:1,ticks:0,ai2:zorrin,save:" + b), 0) << fixture.error_output;
  // Side 1 was not given a kind in the text, so the line takes the kind of the controller the game
  // set up for it, which is classic.
  EXPECT_EQ(test::ReadLines(b + ".log").front(), "AI match: side 1 classic, side 2 zorrin");
  CampaignScope scope(fixture.application().GetCampaign());
  BattleFlow* flow = fixture.application().GetBattleFlow();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->GetState(), kFlowStrat);
  GameStepDriver* driver = flow->GetStepDriver();
  ASSERT_NE(driver, nullptr);
  // Strategic play counts as ready when the flow is in its strategic state, the driver is not
  // halted and the session's display is marked ready.
  EXPECT_EQ(driver->GetHalt(), 0u);
  EXPECT_EQ(driver->GetSession()->GetDisplayReady(), 1);
  EXPECT_EQ(driver->GetSession()->GetController(2)->Kind(), 5);
  EXPECT_EQ(ReadSavedGameInfoFile(b).name, "AI match");
}

// The mission repeat check's turn: saves the game, puts another game's info with nothing after it in the
// file's place, and has that loaded.
class DamagedReloadSelfTest : public ShellExtensions {
 public:
  explicit DamagedReloadSelfTest(std::string path) : path_(std::move(path)) {}
  bool RunMissionRepeatSmoke(const SelfTestCallbacks& callbacks, std::string*) override {
    // The save has to come first: it creates the file at path_ that is overwritten below.
    if (!callbacks.save()) return false;
    SavedGameInfo other;
    other.name = "other";
    other.marker = 1;
    other.gameMode = 2;
    other.side = 2;
    io::MemoryWriter bytes(1024);
    other.Write(bytes.Stream());
    const std::vector<uint8_t> written = bytes.TakeBytes();
    // Opening for output drops the saved bytes, and the temporary stream is closed at the end of
    // the statement, so the load below meets the complete replacement.
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
    loaded = callbacks.load();
    // Reports success even though the load failed, so that the run goes on to its ticks and its
    // final save.
    return true;
  }

  std::string path_;
  // Starts as true, so a self-test that was not run at all would fail the check for false.
  bool loaded = true;
};

TEST(SimRunSetUp, AReloadThatDoesNotLoadKeepsTheRunningGameItsSideModeAndTheNameItSavesUnder) {
  DamagedReloadSelfTest tests("");
  test::SimInstallFixture fixture(&tests);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  test::ScopedEnvironment repeat("QOR_MISSION_REPEAT_SMOKE", "1");
  const std::string b = fixture.Path("b");
  // The path depends on the fixture, and the fixture needs the self-test's address first. So the
  // object is made with an empty path, which is filled in before the run.
  tests.path_ = b + ".repeat.sav";
  ASSERT_EQ(fixture.RunSim("new:1,ticks:1,save:" + b), 0) << fixture.error_output;
  EXPECT_FALSE(tests.loaded);
  ASSERT_NE(fixture.application().GetBattleFlow(), nullptr);
  EXPECT_EQ(fixture.application().GetBattleFlow()->GetState(), kFlowStrat);
  const SavedGameInfo info = ReadSavedGameInfoFile(b);
  EXPECT_EQ(info.name, "AI match");
  // The replacement file carried side 2, mode 2 and the name "other". None of them may reach the
  // final save, so a load must not take over the info before the campaign behind it has loaded.
  EXPECT_EQ(info.side, 1);
  EXPECT_EQ(info.gameMode, 1);
}

// Declares side 1 the winner before the ticks run.
class WinningSelfTest : public ShellExtensions {
 public:
  bool RunSaveSlotsSmoke(QorvessanApplication& application, std::string*) override {
    CampaignScope scope(application.GetCampaign());
    // Sets the winner's bit together with the decided bit, in the word that the runner reads for a
    // victory.
    GetGameRoot()->SetVictoryWord(VictoryBits::Side1Won | VictoryBits::Decided);
    return true;
  }
};

TEST(SimRunSetUp, AWinnerSavesToThePlainPathAndEndsTheRunWhoseResultNamesItWhenAskedToPlayUntilAWin) {
  // Asked to play until a win or not: a decided game's tick gate stays shut, so the run ends with its victory
  // instead of stalling on it.
  for (const char* until : {",until:win", ""}) {
    SCOPED_TRACE(until);
    WinningSelfTest tests;
    test::SimInstallFixture fixture(&tests);
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    test::ScopedEnvironment slots("QOR_SAVE_SLOTS_SMOKE", "1");
    const std::string b = fixture.Path("b");
    ASSERT_EQ(fixture.RunSim(std::string("new:1,ticks:50,every:10") + until + ",save:" + b), 0) << fixture.error_output;
    const std::vector<std::string> log = test::ReadLines(b + ".log");
    const size_t winner = static_cast<size_t>(std::find_if(log.begin(), log.end(), [](const std::string& line) {
                                                return StartsWith(line, "winner: side 1 at tick ");
                                              }) - log.begin());
    ASSERT_LT(winner, log.size());
    // The save is logged just before the winner line and goes to the plain path, although the 50
    // ticks were not reached.
    EXPECT_TRUE(log[winner - 1].ends_with("-> " + b)) << log[winner - 1];
    // The interval of 10 would give saves along the way, but the game is decided before the first
    // of them is due.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return StartsWith(l, "saved tick "); }),
              1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return StartsWith(l, "stall: "); }), 0);
    const std::string result = test::ReadText(b + ".result.json");
    // The result names the winner only when it was asked to play until one.
    const bool asked = *until != '\0';
    EXPECT_NE(result.find(asked ? "\"winner\":1," : "\"winner\":0,"), std::string::npos) << result;
    // The run ends in the same way in both passes; what changes is the wording of the result,
    // "victory" when a win was asked for and "tick_target" when not.
    EXPECT_NE(result.find(asked ? "\"outcome\":\"victory\"}" : "\"outcome\":\"tick_target\"}"), std::string::npos)
        << result;
    EXPECT_EQ(log.back(), "returning for normal teardown");
  }
}

}  // namespace
}  // namespace qor::app
