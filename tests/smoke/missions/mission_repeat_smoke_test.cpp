// The mission-repeat self-test on the invented game of side 1: the whole run through the headless runner,
// and its fixture, waits and phases on their own.
#include "smoke/missions/mission_repeat_smoke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app_globals.h"
#include "app/qor_sim_run.h"
#include "app/qorvessan_application.h"
#include "app/shell_extensions.h"
#include "core/base/campaign.h"
#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/object_registry.h"
#include "core/objects/property_sync.h"
#include "core/objects/typed_lookup.h"
#include "install/single_player_game.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/message_base.h"
#include "sim/player_controller.h"
#include "smoke/missions/message_index_review.h"
#include "smoke/missions/repeat_checks.h"
#include "smoke/missions/repeat_dropping.h"
#include "smoke/ui/object_words.h"
#include "support/ai_campaign.h"
#include "support/notice_fixture.h"
#include "support/scoped_environment.h"
#include "support/text_pattern.h"
#include "support/ui_smoke_fixture.h"
#include "support/world_builder.h"
#include "ui/dialogs/message_index_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/human_player.h"
#include "ui/player/mission_notices.h"
#include "ui/player/notice_map.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "world/character.h"

namespace qor::smoke {
namespace {

// Type code 0x10 lies in the range TypeCodeRange{0x10, 0x11} with which the tests below count
// regiments, so every regiment made from this key is counted there.
constexpr TypeKey kEmpireRegiment = TypeKey::Make(0x10, 8);

// Both the full run and the parts fixture start from this art, so mission reports are set up the
// same way in each.
test::UiSmokeArt RepeatArt() {
  test::UiSmokeArt art;
  art.mission_reports = true;
  return art;
}

// The days from the side-1 agent nearest to the system.
int32_t NearestAgentDays(const GameObj& system) {
  // With no idle agent, or none whose journey the rules answer, the result stays INT32_MAX, and
  // ArmEnemySystem then ranks the system above all that have a real day count.
  int32_t nearest = INT32_MAX;
  for (ObjectKey agent : IdleAgents(1)) {
    const GameObj* view = FindCharacterView(1, agent);
    int32_t days = 0;
    // A return of 0 means that there is no answer for this agent, so its days must not enter the
    // minimum; the initial 0 would otherwise win.
    if (RulesTravelDays()(*view, view->GetParent()->GetKey(), system.GetKey(), &days) != 0) {
      nearest = std::min(nearest, days);
    }
  }
  return nearest;
}

// The enemy's system farthest from side 1's idle agents, so that the team is still on its way home when the
// report comes, given more of the enemy's troop regiments, all seen by side 1.
GameObj* ArmEnemySystem(int32_t regiments = 3) {
  GameObj* farthest = nullptr;
  // Starting below zero lets a system at 0 days be chosen when nothing farther exists.
  int32_t farthest_days = -1;
  for (GameObj* system = FirstInTypeRange(lookup_range::kSystem, kMasterView, 1); system != nullptr;
       system = NextInTypeRange(system, lookup_range::kSystem, 1)) {
    if (system->GetControlKind() != 2) continue;
    const int32_t days = NearestAgentDays(*system);
    // The strict comparison keeps the first system met among equals, so the choice follows the key
    // order of the walk.
    if (days > farthest_days) {
      farthest = system;
      farthest_days = days;
    }
  }
  if (farthest == nullptr) return nullptr;
  for (int32_t i = 0; i < regiments; ++i) {
    if (farthest->CreateChild(kEmpireRegiment, 2, NotifyContext{}, 1, 1) == nullptr) return nullptr;
  }
  // This comes after the loop, so that the regiments just made are part of the tree that side 1
  // gets to see.
  test::WorldBuilder::ShowTree(farthest);
  return farthest;
}

// The invented campaign's data with its sabotage kind (words 20 to 41) met by no encounter on the way, so
// that the team reaches its target and the report follows; the hidden return trip takes it home.
install::CampaignData SabotageCampaignData() {
  install::CampaignData data = install::AiCampaignData(test::SimInstallFixture::kSystems);
  // This one entry holds several lines of text, so the sabotage line has to be cut out by its
  // start and its newline.
  std::string& kinds = data.seed_list_lines[1711];
  const size_t at = kinds.find("Sabotage,18,");
  const size_t end = kinds.find('\n', at);
  // When the line or its end is not found, the data goes back unchanged. A missing start also
  // makes the second search begin at npos and fail.
  if (at != std::string::npos && end != std::string::npos) {
    // The replaced span stops before the newline, so the lines that follow stay intact. The 18 and
    // 0x69 kept at its start are the numbers of TypeKey::Make(0x69, 18) in the queued-repeat test.
    kinds.replace(at, end - at, "Sabotage,18,0x69,3118,1,1,0x3,0x10000,10,5,0,0,0,0,2,0,0,0,1,0,0,1,1,1,0,0");
  }
  return data;
}

using test::SimOutcome;

// Takes a prepared game through the runner and reads back what it logged. Prepare has to succeed
// before Run, because Run loads the file that Prepare saved; the log readers make sense after the
// run.
class RepeatRun {
 public:
  RepeatRun() : fixture(RepeatArt()) {
    // Installed in the constructor, so that the self-test is in place before any run. The lambda
    // captures nothing and looks up the application when it is called, and it needs a non-null
    // error pointer.
    fixture.extensions().mission_repeat = [](const app::SelfTestCallbacks& callbacks, std::string* error) {
      return RunMissionRepeatSmoke(*app::CurrentApplication(), MissionRepeatHooksOf(callbacks), *error);
    };
  }
  // A side-1 game of the invented data with sabotage open to both sides, arranged, saved where the runner
  // loads it.
  bool Prepare(const std::function<void()>& arrange = {}) {
    // The order of the conditions matters: the changed data must be written before the game
    // starts, or the game would be made from the unchanged sabotage line. A failure stops the
    // chain there.
    if (!fixture.ok() || !fixture.sim().WriteData(SabotageCampaignData()) || !fixture.StartGame(1)) return false;
    // A game that has been played past its start.
    if (!test::RunAppFramesToTick(fixture.application(), 2)) return false;
    // Opened once the game exists and held to the end of the function, so the arrangement and the
    // save both run with this campaign current.
    CampaignScope scope(fixture.application().GetCampaign());
    // An empty std::function throws when called, so the default argument has to be tested for
    // first.
    if (arrange) arrange();
    if (!fixture.SaveGame(Game())) return false;
    // The window goes after the save and before Run loads the game into the same application.
    fixture.application().DestroyGalaxyWindow();
    return true;
  }
  SimOutcome Run() {
    // The variable selects the self-test for this call alone; the object lives until the outcome
    // has been computed.
    test::ScopedEnvironment selected("QOR_MISSION_REPEAT_SMOKE", "1");
    // With ticks:0 the runner is asked for no steps of its own, so the time the missions need
    // comes from the self-test's advance hook. The output name is also the stem of the .log and
    // .repeat.sav files.
    return test::RunSimCatching(fixture.application(), "load:" + Game() + ",ticks:0,save:" + Out());
  }
  // Prepare saves to this path and Run loads from it, so both must take it from here.
  std::string Game() { return fixture.sim().Path("side1.sav"); }
  std::string Out() { return fixture.sim().Path("out"); }
  // The file is read again at each call, so a result taken before the run does not show what the
  // run wrote.
  std::vector<std::string> Log() { return test::ReadLines(Out() + ".log"); }
  std::string LogText() {
    std::string text;
    for (const std::string& line : Log()) text += line + "\n";
    return text;
  }
  // Compares whole lines; text with changing numbers or keys goes through test::AnyLineMatches
  // instead.
  bool Logged(const std::string& line) {
    const std::vector<std::string> log = Log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  bool LoggedStart(const std::string& start) {
    for (const std::string& line : Log()) {
      if (line.starts_with(start)) return true;
    }
    return false;
  }

  test::UiSmokeFixture fixture;
};

TEST(MissionRepeatSmoke, AFullRunSabotagesReportsQueuesSavesAndRepeatsTheMission) {
  RepeatRun run;
  const std::filesystem::path review = run.fixture.sim().Path("review/repeat");
  // Declared before the run and alive to the end of the test, so the folder is known while the
  // self-test takes its pictures.
  test::ScopedEnvironment folder("QOR_MISSION_REPEAT_REVIEW_DIR", review.string().c_str());
  // ASSERT_NE returns from the lambda alone. Prepare goes on to save, and the recorded failure
  // still fails the test.
  ASSERT_TRUE(run.Prepare([] { ASSERT_NE(ArmEnemySystem(), nullptr); }));
  const SimOutcome outcome = run.Run();
  EXPECT_EQ(outcome.code, 0) << outcome.thrown << "\n" << run.LogText();
  const std::vector<std::string> log = run.Log();
  EXPECT_TRUE(run.Logged("Mission repeat checks passed")) << run.LogText();
  // The patterns begin with [1-9], so zero scenarios, or scenarios without a single decoy, fail
  // here.
  EXPECT_TRUE(test::AnyLineMatches(log, "scenarios: [1-9][0-9]*, with a decoy: [1-9][0-9]*")) << run.LogText();
  // The nearest agent goes, with a decoy when one stands with it (the parts below show the choice).
  EXPECT_TRUE(test::AnyLineMatches(
      log, "sabotage: agent [0-9a-f]{8} decoy [0-9a-f]{8} troop 10[0-9a-f]{6} at 9[0-9a-f]{7}, [0-9]+ days away"));
  // Keys are logged as eight hex digits with the type code in front: 69 for a mission, 10 for a
  // troop regiment and 9 with one more digit for a system.
  EXPECT_TRUE(test::AnyLineMatches(log, "sabotage mission 69[0-9a-f]{6}"));
  EXPECT_TRUE(test::AnyLineMatches(log, "report [0-9]+: Sabotage report \\| .*"));
  // The arrival's text runs over two lines of the log.
  EXPECT_TRUE(test::AnyLineMatches(log, "arrival: .+"));
  EXPECT_TRUE(test::AnyLineMatches(log, "Now repeating the .*"));
  // Either ending passes, because the first sabotage may or may not have removed its troop. What
  // must hold is that a second mission went out against a regiment.
  EXPECT_TRUE(
      test::AnyLineMatches(log, "repeated mission 69[0-9a-f]{6} against 10[0-9a-f]{6} "
                                "\\(the first troop is (still there|gone)\\)"));
  // The self-test's own save lies beside the runner's output, under the same stem.
  EXPECT_TRUE(std::filesystem::is_regular_file(run.Out() + ".repeat.sav"));
  for (const char* picture : {"repeat-offered.bmp", "repeat-queued.bmp"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(review / picture)) << picture;
  }
}

TEST(MissionRepeatSmoke, AGameWithoutAHumanFailsBeforeAnythingChanges) {
  RepeatRun run;
  ASSERT_TRUE(run.fixture.ok());
  // Prepare and Run are not used here, since they would supply a game with a human player; the
  // self-test therefore has to be selected by hand. The run is expected to end with code 9.
  test::ScopedEnvironment selected("QOR_MISSION_REPEAT_SMOKE", "1");
  // The runner's own new game is an AI match.
  ASSERT_EQ(run.fixture.sim().RunSim("new:1,ticks:0,save:" + run.Out()), 9);
  EXPECT_TRUE(run.Logged("Mission repeat smoke failed: the loaded game has no human player")) << run.LogText();
  // The missing save shows that the failure came before the phase that writes it.
  EXPECT_FALSE(std::filesystem::exists(run.Out() + ".repeat.sav"));
}

// The scenario's parts on a started game of side 1, the runner left out.
class MissionRepeatPartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixture_.ok()) << fixture_.failure();
    // The data must be on disk before StartGame reads it, as in RepeatRun::Prepare.
    ASSERT_TRUE(fixture_.sim().WriteData(SabotageCampaignData()));
    ASSERT_TRUE(fixture_.StartGame(1));
    // The scope is optional because the campaign it needs exists only after StartGame, while the
    // member is constructed before SetUp runs.
    scope_.emplace(fixture_.application().GetCampaign());
  }
  // Closes the scope while the application that owns the campaign is still alive.
  void TearDown() override { scope_.reset(); }

  // Hooks that count their calls and never change the game.
  MissionRepeatSmokeHooks CountingHooks(bool advances = true) {
    MissionRepeatSmokeHooks hooks;
    // The lambda stores the step count and answers with the fixed value, so passing false imitates
    // a game that refuses to advance. The hooks hold this and must not outlive the test.
    hooks.advance = [this, advances](uint32_t steps) {
      advanced_.push_back(steps);
      return advances;
    };
    // Answers false without saving. A test whose phase gets as far as the save puts in its own
    // hook, as the queued-repeat test does.
    hooks.save_and_reload = [] { return false; };
    hooks.log = [this](const std::string& line) { log_.push_back(line); };
    return hooks;
  }

  test::UiSmokeFixture fixture_{RepeatArt()};
  std::optional<CampaignScope> scope_;
  std::vector<uint32_t> advanced_;
  std::vector<std::string> log_;
};

std::string ThrownBy(const std::function<void()>& call) { return test::ThrownText(call); }

TEST_F(MissionRepeatPartsTest, TheWaitEvaluatesFirstThenAdvancesTwentyStepsAtATimeUpTo120000) {
  // A condition that already holds must cost no game time, so no advance is recorded.
  EXPECT_EQ(ThrownBy([&] { WaitFor(CountingHooks(), "nothing", [] { return true; }); }), "");
  EXPECT_TRUE(advanced_.empty());
  // The condition is false on evaluations 1, 2 and 3 and true on the fourth, which leaves exactly
  // three advances of 20 steps.
  int32_t evaluations = 0;
  EXPECT_EQ(ThrownBy([&] { WaitFor(CountingHooks(), "the sky", [&] { return ++evaluations > 3; }); }), "");
  EXPECT_EQ(advanced_, std::vector<uint32_t>(3, 20));
  advanced_.clear();
  EXPECT_EQ(ThrownBy([&] { WaitFor(CountingHooks(), "the sky", [] { return false; }); }),
            "timed out waiting for the sky");
  // 120000 steps in portions of 20 make 6000 advances before the wait gives up.
  EXPECT_EQ(advanced_.size(), 6000u);
  EXPECT_TRUE(std::all_of(advanced_.begin(), advanced_.end(), [](uint32_t steps) { return steps == 20; }));
  advanced_.clear();
  // A refused advance ends the wait at once with a message of its own, so it can be told from a
  // timeout; one call is recorded, not 6000.
  EXPECT_EQ(ThrownBy([&] { WaitFor(CountingHooks(false), "the sky", [] { return false; }); }),
            "the game advances while waiting for the sky");
  EXPECT_EQ(advanced_.size(), 1u);
}

// The idle agents of side 1 that stand alone at their system, and those that have a partner there.
struct AgentPlaces {
  std::vector<ObjectKey> alone;
  std::vector<ObjectKey> paired;
};

// Partners are counted among the agents passed in, so a character that is not idle does not make a
// pair. With two agents at one system and one at another the counts are 1, 1 and 0, and the last
// goes to alone.
AgentPlaces PlacesOf(const std::vector<ObjectKey>& agents) {
  AgentPlaces places;
  for (ObjectKey agent : agents) {
    // Both parents come from side 1's view, so comparing the pointers compares the places.
    const GameObj* parent = FindCharacterView(1, agent)->GetParent();
    const auto partners = std::count_if(agents.begin(), agents.end(), [&](ObjectKey other) {
      return other != agent && FindCharacterView(1, other)->GetParent() == parent;
    });
    (partners == 0 ? places.alone : places.paired).push_back(agent);
  }
  return places;
}

// Where every idle agent of side 1 has a partner, one of the largest group moves to one of side 1's systems
// that no idle agent stands at, and stands alone there.
void SendOneAgentAway() {
  const std::vector<ObjectKey> agents = IdleAgents(1);
  // Nothing moves when some agent already stands alone, or when there is no agent at all.
  if (agents.empty() || !PlacesOf(agents).alone.empty()) return;
  // Keyed by parents from the master objects. The system walk below also uses the master view, so
  // contains compares pointers of the same kind.
  std::map<const GameObj*, int32_t> groups;
  for (ObjectKey agent : agents) ++groups[FindGameObj(agent)->GetParent()];
  GameObj* moved = nullptr;
  for (ObjectKey agent : agents) {
    GameObj* object = FindGameObj(agent);
    // Taking from the largest group keeps a pair where one can be kept: of groups of 2 and 3, the
    // 3 gives one away, and two pairs and a lone agent remain.
    if (moved == nullptr || groups[object->GetParent()] > groups[moved->GetParent()]) moved = object;
  }
  for (GameObj* system = FirstInTypeRange(lookup_range::kSystem, kMasterView, 1); system != nullptr;
       system = NextInTypeRange(system, lookup_range::kSystem, 1)) {
    // A system where another idle agent stands would give the moved one a partner again.
    if (system->GetControlKind() != 1 || groups.contains(system)) continue;
    ASSERT_EQ(moved->MoveTo(system->GetKey(), NotifyContext{}), 1);
    // PlacesOf reads side 1's view, so the new place has to be shown there before the agents are
    // sorted again.
    test::WorldBuilder::ShowTree(system);
    // One move is enough. If no system qualifies the loop ends without a move, and the caller's
    // check for a lone agent fails.
    return;
  }
}

TEST_F(MissionRepeatPartsTest, ADecoyCandidateWithinTenDaysOfTheNearestGoesFirstAndAZeroAnswerDropsTheAgent) {
  ASSERT_NE(ArmEnemySystem(), nullptr);
  SendOneAgentAway();
  const AgentPlaces places = PlacesOf(IdleAgents(1));
  // The test needs one agent of each sort, and front() on an empty list would be undefined.
  ASSERT_FALSE(places.alone.empty());
  ASSERT_FALSE(places.paired.empty());
  const ObjectKey lone = places.alone.front();
  const ObjectKey paired = places.paired.front();
  // The lone agent is always 3 days away. At 13 the difference is 10 and the pair goes first; at
  // 14 it is 11 and the nearest agent goes first.
  for (const int32_t paired_days : {13, 14}) {
    SCOPED_TRACE(paired_days);
    // The day count is filled in even for agents answered with 0, so it is the return value that
    // drops them.
    const TravelDaysQuery stub = [&](const GameObj& agent, ObjectKey, ObjectKey, int32_t* days) {
      *days = agent.GetKey() == lone ? 3 : paired_days;
      return agent.GetKey() == lone || agent.GetKey() == paired ? 1 : 0;
    };
    const std::vector<SabotageScenario> found = FindSabotageScenarios(1, stub);
    // Two agents are answered for and two candidates come back, so one system is on offer: the
    // armed one.
    ASSERT_EQ(found.size(), 2u);
    const SabotageScenario& first = paired_days == 13 ? found[0] : found[1];
    const SabotageScenario& second = paired_days == 13 ? found[1] : found[0];
    EXPECT_EQ(first.agent, paired);
    EXPECT_TRUE(first.HasDecoy());
    EXPECT_EQ(FindCharacterView(1, first.decoy)->GetParent(), FindCharacterView(1, paired)->GetParent());
    EXPECT_EQ(first.days, paired_days);
    EXPECT_EQ(second.agent, lone);
    EXPECT_EQ(second.decoy, ObjectKey::Null());
    EXPECT_EQ(second.days, 3);
  }
}

// The enemy's system with the fewest troop regiments, shown to side 1 with as many more as make `count`;
// null when every one has more.
GameObj* EnemySystemWithRegiments(size_t count) {
  GameObj* fewest = nullptr;
  size_t least = SIZE_MAX;
  for (GameObj* system = FirstInTypeRange(lookup_range::kSystem, kMasterView, 1); system != nullptr;
       system = NextInTypeRange(system, lookup_range::kSystem, 1)) {
    if (system->GetControlKind() != 2) continue;
    size_t held = 0;
    // Adds one for each non-null child in the regiment type range, whichever side it belongs to.
    for (const GameObj* troop : ChildIterator::Usable(system, TypeCodeRange{0x10, 0x11})) held += troop != nullptr;
    if (held < least) {
      fewest = system;
      least = held;
    }
  }
  // Regiments are added but not removed, so a system that already has more than count cannot
  // serve.
  if (fewest == nullptr || least > count) return nullptr;
  // Makes just the difference: with 1 held and count 3 the loop runs twice, and with count already
  // held it does not run.
  for (size_t i = least; i < count; ++i) {
    if (fewest->CreateChild(kEmpireRegiment, 2, NotifyContext{}, 1, 1) == nullptr) return nullptr;
  }
  // Shown even when nothing was added, since the tests check the number through side 1's view.
  test::WorldBuilder::ShowTree(fewest);
  return fewest;
}

// The troop regiments side 1's view shows at the system, in key order.
std::vector<ObjectKey> SeenRegiments(ObjectKey system) {
  std::vector<ObjectKey> regiments;
  for (const GameObj* troop : ChildIterator::Usable(FindGameObjView(1, system), TypeCodeRange{0x10, 0x11})) {
    regiments.push_back(troop->GetKey());
  }
  // Sorting puts the lowest key in front, and that is the regiment a candidate is expected to aim
  // at.
  std::sort(regiments.begin(), regiments.end());
  return regiments;
}

TEST_F(MissionRepeatPartsTest, OnlySystemsShowingTwoEnemyRegimentsGiveCandidatesAimedAtTheirFirstRegiment) {
  // The same short journey for everyone means no agent is dropped or preferred for its distance,
  // which leaves the regiment count to decide.
  const auto one_day = [](const GameObj&, ObjectKey, ObjectKey, int32_t* days) {
    *days = 1;
    return 1;
  };
  GameObj* lone = EnemySystemWithRegiments(1);
  ASSERT_NE(lone, nullptr);
  ASSERT_EQ(SeenRegiments(lone->GetKey()).size(), 1u);
  for (const SabotageScenario& candidate : FindSabotageScenarios(1, one_day)) {
    EXPECT_NE(candidate.system, lone->GetKey()) << "one regiment is no target";
  }
  // Two more on top of the one make three, which takes the same system over the limit of two.
  for (int32_t i = 0; i < 2; ++i) ASSERT_NE(lone->CreateChild(kEmpireRegiment, 2, NotifyContext{}, 1, 1), nullptr);
  test::WorldBuilder::ShowTree(lone);
  ASSERT_EQ(SeenRegiments(lone->GetKey()).size(), 3u);
  const std::vector<SabotageScenario> found = FindSabotageScenarios(1, one_day);
  std::set<uint32_t> targets;
  for (const SabotageScenario& candidate : found) {
    const std::vector<ObjectKey> seen = SeenRegiments(candidate.system);
    EXPECT_GE(seen.size(), 2u);
    // EXPECT_GE does not stop the test, so front() needs a guard of its own.
    if (!seen.empty()) EXPECT_EQ(candidate.troop, seen.front());
    targets.insert(candidate.system.Value());
  }
  EXPECT_TRUE(targets.contains(lone->GetKey().Value()));
  // Every idle agent is a candidate against each such system.
  EXPECT_EQ(found.size(), IdleAgents(1).size() * targets.size());
}

TEST_F(MissionRepeatPartsTest, ACharacterInAShipInjuredCommandingCapturedOnAMissionOrUnderWayIsNoAgent) {
  const std::vector<ObjectKey> idle = IdleAgents(1);
  ASSERT_GE(idle.size(), 2u);
  // Characters aboard a ship of the invented game are never idle.
  for (const Character* character = SideFirstInTypeRange<Character>(1, lookup_range::kCharacter, 0);
       character != nullptr; character = NextObjectInTypeRange<Character>(character, lookup_range::kCharacter, 0)) {
    const GameObj* parent = character->GetParent();
    // A parent that is not a system, such as a ship, rules the character out.
    if (parent != nullptr && !lookup_range::kSystem.Contains(parent->GetTypeCode())) {
      EXPECT_EQ(std::count(idle.begin(), idle.end(), character->GetKey()), 0) << character->GetKey().Value();
    }
  }
  Character& view = *FindCharacterView(1, idle.front());
  // Taken before the first change; every case below is undone from this copy.
  const CharacterWords before = CharacterWords::Of(view);
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"injured", [&] { PutInjury(view, 1); }},
      {"commanding", [&] { PutCommandKind(view, 1); }},
      {"captured", [&] { PutBits(CharacterFlagWord(view), CharacterFlags::Captured, true); }},
      {"on a mission", [&] { MissionKeyWord(view) = ObjectKey::Make(0x69, 77); }},
      {"under way", [&] { PutBits(StateWord(view), GameObjStateFlags::Enroute, true); }},
      {"of the other side", [&] { PutControlKind(view, 2); }},
  };
  // Each change is made alone and undone before the next, so a character left out is left out for
  // that one reason.
  for (const auto& [label, change] : cases) {
    SCOPED_TRACE(label);
    change();
    const std::vector<ObjectKey> now = IdleAgents(1);
    EXPECT_EQ(std::count(now.begin(), now.end(), idle.front()), 0);
    before.WriteInto(view);
  }
  // The same list in the same order shows that the restoring left nothing behind.
  EXPECT_EQ(IdleAgents(1), idle);
}

TEST_F(MissionRepeatPartsTest, WithoutAnEnemySystemToSabotageTheScenarioLogsNoCandidatesAndFails) {
  EXPECT_EQ(ThrownBy([&] { PlayMissionRepeatScenario(fixture_.application(), CountingHooks()); }),
            "no idle agent can sabotage an enemy troop regiment");
  // The count is logged before the failure, and the empty advance list shows that no game time was
  // spent.
  EXPECT_EQ(log_, std::vector<std::string>{"scenarios: 0, with a decoy: 0"});
  EXPECT_TRUE(advanced_.empty());
}

TEST_F(MissionRepeatPartsTest, AReportAmongTheNotice23sCountsOnlyWhenNoNotice22HasTheMission) {
  player::HumanPlayer& human = RequireHumanPlayer();
  NoticeMap& messages = *human.MessageStore();
  const ObjectKey mission = ObjectKey::Make(0x69, 0x4242);
  // Insert is given the bare pointer and returns an id. The notice is then looked up by that id,
  // so the comparisons below use the pointer the store itself returns.
  const auto report = [&](auto made) { return messages.FindNotice(messages.Insert(made.release())); };
  EXPECT_EQ(FindMissionReport(human, mission), nullptr);
  // A Notice22 for the neighbouring key 0x4243 is in the store throughout, so a search that
  // ignored the mission would return it.
  const UiNotice* other = report(std::make_unique<player::Notice22>(
      test::GroupBuilder().Value(0x1F0, ObjectKey::Make(0x69, 0x4243), 3).Close(), 1));
  const UiNotice* late =
      report(std::make_unique<player::Notice23>(test::GroupBuilder().Value(0x1F1, mission, 3).Close(), 1));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(FindMissionReport(human, mission), late);
  const UiNotice* agent_report =
      report(std::make_unique<player::Notice22>(test::GroupBuilder().Value(0x1F0, mission, 3).Close(), 1));
  // The Notice22 was inserted last and still takes precedence over the Notice23 found before, so
  // the kind decides and not the order of arrival.
  EXPECT_EQ(FindMissionReport(human, mission), agent_report);
}

TEST_F(MissionRepeatPartsTest, AnAgentLostOnTheMissionEndsTheScenarioAfterTheNoOfferCheck) {
  for (const bool stray_offer : {false, true}) {
    SCOPED_TRACE(stray_offer);
    // Both passes share one message store, and the first pass leaves its report there; a second
    // key keeps the two searches apart.
    const ObjectKey mission = ObjectKey::Make(0x69, stray_offer ? 0x4245 : 0x4244);
    MissionRepeatState state;
    state.side = 1;
    state.scenario.agent = IdleAgents(1).front();
    Character& agent = *FindCharacterView(1, state.scenario.agent);
    const CharacterWords before = CharacterWords::Of(agent);
    player::HumanPlayer& human = RequireHumanPlayer();
    MissionRepeatSmokeHooks hooks = CountingHooks();
    // One advance: the agent is on the sabotage, its report comes and the agent is killed.
    hooks.advance = [&](uint32_t) {
      MissionKeyWord(agent) = mission;
      const uint32_t report = human.MessageStore()->Insert(
          std::make_unique<player::Notice22>(test::GroupBuilder().Value(0x1F0, mission, 3).Close(), 1).release());
      PutBits(StateWord(agent), GameObjStateFlags::Destroyed, true);
      if (stray_offer) {
        // An offer under the report's id, as a saved store would bring one back.
        const std::vector<uint8_t> queued = QueuedRepeatForm(player::MissionRepeatPlan{mission,
                                                                                       TypeKey::Make(0x69, 23),
                                                                                       ObjectKey::Make(0x10, 1),
                                                                                       ObjectKey::Make(0x92, 1),
                                                                                       {state.scenario.agent},
                                                                                       {},
                                                                                       "Raid"});
        // One offer under the report's id, the plan the queued form holds, and no queued repeat.
        std::vector<uint8_t> form = {1, 0, 0, 0};
        // Writes the id as four bytes, lowest first, so 0x12345678 becomes 78 56 34 12. The count
        // of one offer before it has the same order.
        for (int32_t shift = 0; shift < 32; shift += 8) form.push_back(static_cast<uint8_t>(report >> shift));
        // The first eight bytes of the queued form stand before the plan and are replaced here by
        // the offer's count and id.
        form.insert(form.end(), queued.begin() + 8, queued.end());
        form.insert(form.end(), {0, 0, 0, 0});
        io::MemoryReader reader(form);
        EXPECT_EQ(static_cast<player::MissionRepeater&>(human.Repeats()).Load(reader.Stream()), 1);
      }
      return true;
    };
    // Starts as true, so that a false afterwards must have come from the phase.
    bool went_on = true;
    const std::string thrown = ThrownBy([&] { went_on = CheckRepeatOffer(fixture_.application(), hooks, state); });
    // Restored ahead of the checks, because the next pass picks its agent from the idle ones again
    // and a failed ASSERT would skip it.
    before.WriteInto(agent);
    if (stray_offer) {
      EXPECT_EQ(thrown, "a team without a surviving agent offers no repeat");
    } else {
      EXPECT_EQ(thrown, "");
      EXPECT_FALSE(went_on);
      ASSERT_FALSE(log_.empty());
      EXPECT_EQ(log_.back(), "the agent did not come back, so only the missing offer is checked");
    }
    // The mission must have been recorded in both passes, even in the one where the phase throws.
    EXPECT_EQ(state.mission, mission);
  }
}

// A repeat queued for an agent at rest goes out on the human's next poll and the phase goes on past its wait
// (here to the arrival no journey made); an agent home wounded cannot go, the store gives the repeat up, and
// the phase answers so after ten more evaluations instead of running its wait to the limit.
TEST_F(MissionRepeatPartsTest, TheQueuedRepeatPhaseGoesOnWithTheSentMissionAndEndsOnTheRepeatGivenUpForAWoundedAgent) {
  GameObj* system = ArmEnemySystem();
  ASSERT_NE(system, nullptr);
  ObjectKey troop;
  for (const GameObj* child : ChildIterator::Usable(system, TypeCodeRange{0x10, 0x11})) {
    // Keeps the first regiment of side 2 and passes over the later ones.
    if (child->GetControlKind() == 2 && !troop.IsValid()) troop = child->GetKey();
  }
  ASSERT_TRUE(troop.IsValid());
  player::HumanPlayer& human = RequireHumanPlayer();
  // The wounded pass comes first because it sends nobody out; the second pass puts a real mission
  // into the game.
  for (const bool wounded : {true, false}) {
    SCOPED_TRACE(wounded);
    advanced_.clear();
    log_.clear();
    MissionRepeatState state;
    state.side = 1;
    state.scenario = SabotageScenario{IdleAgents(1).front(), ObjectKey::Null(), system->GetKey(), troop, 0};
    state.mission = ObjectKey::Make(0x69, wounded ? 0x4260 : 0x4261);
    state.offer = player::MissionRepeatPlan{state.mission, TypeKey::Make(0x69, 18), troop, system->GetKey(),
                                            {state.scenario.agent}, {}, "Sabotage"};
    // The sabotage's report, its repeat queued as the Repeat mission button leaves it.
    auto report = std::make_unique<player::Notice22>(test::GroupBuilder().Value(0x1F0, state.mission, 3).Close(), 1);
    // The line has to end the text, or SaysRepeatIsQueued would not recognise it. It is added
    // while the test still holds the notice.
    report->BodyText() += "\nThe mission will be repeated as soon as the team is back.";
    state.report = human.MessageStore()->Insert(report.release());
    auto& repeats = static_cast<player::MissionRepeater&>(human.Repeats());
    QueueRepeatThroughSavedForm(repeats, state.offer);
    Character& view = *FindCharacterView(1, state.scenario.agent);
    Character& master = *FindGameObj<Character>(state.scenario.agent);
    const CharacterWords view_before = CharacterWords::Of(view);
    const CharacterWords master_before = CharacterWords::Of(master);
    if (wounded) {
      // The view and the master object are wounded alike, so the agent is unfit whichever of the
      // two is asked.
      PutInjury(view, 24);
      PutInjury(master, 24);
    }
    MissionRepeatSmokeHooks hooks = CountingHooks();
    // Unlike the counting hook this one really runs the game, since the repeat goes out on the
    // human's poll.
    hooks.advance = [&](uint32_t steps) {
      advanced_.push_back(steps);
      // The helper takes an absolute tick, so the steps are added to the current one.
      return test::RunAppFramesToTick(fixture_.application(), GameStepDriverCurrentTick() + steps);
    };
    // The game stays as it is: the save and reload have cases of their own.
    hooks.save_and_reload = [] { return true; };
    bool went_on = false;
    const std::string thrown = ThrownBy([&] { went_on = CheckQueuedRepeat(hooks, state); });
    // Read before the words are restored, which would overwrite the mission key.
    const ObjectKey mission = view.GetMissionKey();
    view_before.WriteInto(view);
    master_before.WriteInto(master);
    // The queue is empty either way: the repeat was sent or it was given up.
    EXPECT_TRUE(repeats.Waiting().empty());
    if (wounded) {
      EXPECT_EQ(thrown, "");
      EXPECT_FALSE(went_on);
      // One advance in which the store gives the repeat up and the ten further ones make eleven.
      EXPECT_EQ(advanced_.size(), 11u);
      EXPECT_EQ(log_, std::vector<std::string>{"the repeat was given up: the team came back unable to go again"});
      EXPECT_FALSE(mission.IsValid());
    } else {
      EXPECT_EQ(thrown, "the team's arrival is reported");
      EXPECT_LT(advanced_.size(), 11u);
      EXPECT_TRUE(log_.empty());
      EXPECT_EQ(mission.GetTypeCode(), 0x69u);
      // The repeat is a new mission object and does not take over the key of the first.
      EXPECT_NE(mission, state.mission);
    }
  }
}

// The self-test saves' writer leaves a side two free characters standing at one of its systems, for the
// agent and decoy: a side with two there already is left as it is; with every one aboard a fleet at rest,
// two aboard it step onto its system, and the rest stay aboard.
TEST_F(MissionRepeatPartsTest, TheSavesWriterStandsTwoCharactersAboardOntoTheirSystemOnlyWhenNoTwoStand) {
  // Maps each placed character to the key of its parent. Two such maps can be compared to show
  // that nobody moved.
  const auto parents = [] {
    std::map<ObjectKey, ObjectKey> at;
    for (const Character* character = SideFirstInTypeRange<Character>(1, lookup_range::kCharacter, 0);
         character != nullptr; character = NextObjectInTypeRange<Character>(character, lookup_range::kCharacter, 0)) {
      if (character->GetParent() != nullptr) at[character->GetKey()] = character->GetParent()->GetKey();
    }
    return at;
  };
  const std::vector<ObjectKey> idle = IdleAgents(1);
  ASSERT_FALSE(PlacesOf(idle).paired.empty());
  const std::map<ObjectKey, ObjectKey> before = parents();
  ASSERT_TRUE(install::StandCharactersAtSystems(fixture_.application()));
  EXPECT_EQ(parents(), before);

  GameObj* fleet = nullptr;
  for (GameObj* object = FirstInTypeRange(TypeCodeRange{0x08, 0x10}, kMasterView, 1);
       object != nullptr && fleet == nullptr; object = NextInTypeRange(object, TypeCodeRange{0x08, 0x10}, 1)) {
    // The parent must itself be the system, so a ship held inside something else is passed over,
    // and one under way has no system to step onto.
    if (object->GetControlKind() == 1 && object->GetParent() != nullptr && SystemAbove(object) == object->GetParent() &&
        !HasState(object, GameObjStateFlags::Enroute)) {
      fleet = object;
    }
  }
  ASSERT_NE(fleet, nullptr);
  const ObjectKey system = fleet->GetParent()->GetKey();
  // Moving all the idle agents aboard takes away the standing pair, so the second call has work to
  // do.
  for (ObjectKey agent : idle) ASSERT_EQ(FindGameObj(agent)->MoveTo(fleet->GetKey(), NotifyContext{}), 1);
  ASSERT_TRUE(IdleAgents(1).empty());
  ASSERT_TRUE(install::StandCharactersAtSystems(fixture_.application()));
  const std::vector<ObjectKey> standing = IdleAgents(1);
  ASSERT_EQ(standing.size(), 2u);
  for (ObjectKey agent : standing) {
    EXPECT_EQ(FindCharacterView(1, agent)->GetParent()->GetKey(), system);
    // The two must come from the agents moved aboard, not from characters that were there for
    // another reason.
    EXPECT_EQ(std::count(idle.begin(), idle.end(), agent), 1);
  }
  for (ObjectKey agent : idle) {
    if (std::count(standing.begin(), standing.end(), agent) == 0) {
      EXPECT_EQ(FindCharacterView(1, agent)->GetParent()->GetKey(), fleet->GetKey());
    }
  }
}

TEST_F(MissionRepeatPartsTest, AChosenAgentWithoutADecoyLogsTheNullKeyAndItsOrderIsSent) {
  ASSERT_NE(ArmEnemySystem(), nullptr);
  // Every idle agent but one is injured, so the one left stands alone.
  std::vector<std::pair<Character*, CharacterWords>> kept;
  const std::vector<ObjectKey> idle = IdleAgents(1);
  // Starts at 1, so idle[0] stays fit and must be the agent chosen.
  for (size_t i = 1; i < idle.size(); ++i) {
    Character* view = FindCharacterView(1, idle[i]);
    // The words are copied before the injury, so that the restoring brings back the uninjured
    // state.
    kept.emplace_back(view, CharacterWords::Of(*view));
    PutInjury(*view, 1);
  }
  // Passing false ends the scenario at its first wait, right after the order has been sent.
  const std::string thrown = ThrownBy([&] { PlayMissionRepeatScenario(fixture_.application(), CountingHooks(false)); });
  for (auto& [view, words] : kept) words.WriteInto(*view);
  EXPECT_EQ(thrown, "the game advances while waiting for the sabotage mission to start");
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0], "scenarios: 1, with a decoy: 0");
  // A missing decoy is logged as 00000002, so the null key is not printed as zero.
  EXPECT_TRUE(
      test::MatchesPattern(log_[1], "sabotage: agent " + KeyText(idle.front()) +
                                        " decoy 00000002 troop 10[0-9a-f]{6} at 9[0-9a-f]{7}, [0-9]+ days away"))
      << log_[1];
  EXPECT_EQ(advanced_.size(), 1u);
  // The mission order went to the human's controller without a question.
  const MessageStore& queued = CurrentGameSession()->GetController(1)->Messages();
  // Looks for the order by its type id, 0x240, among whatever the controller has queued.
  const std::vector<uint32_t> ids = queued.Ids();
  EXPECT_TRUE(std::any_of(ids.begin(), ids.end(), [&](uint32_t id) { return queued.Find(id)->TypeId() == 0x240; }));
}

TEST(MissionRepeatReportText, TheQueuedLineMustEndTheTextWholly) {
  const std::string queued = "The mission will be repeated as soon as the team is back.";
  ASSERT_EQ(queued.size(), 57u);
  EXPECT_TRUE(SaysRepeatIsQueued(queued));
  EXPECT_TRUE(SaysRepeatIsQueued("Report\n" + queued));
  // Leaving out the first letter is enough to fail, so a partial ending does not count.
  EXPECT_FALSE(SaysRepeatIsQueued(queued.substr(1)));
  // Even a newline after the sentence fails, as the text must end exactly with it.
  EXPECT_FALSE(SaysRepeatIsQueued(queued + "\n"));
  EXPECT_FALSE(SaysRepeatIsQueued("Report\nThe mission is being repeated."));
}

TEST_F(MissionRepeatPartsTest, TheIndexFailsAMessageItDoesNotListAndWritesNoCaptureWithoutAFolder) {
  player::HumanPlayer& human = RequireHumanPlayer();
  NoticeMap& messages = *human.MessageStore();
  const uint32_t listed = messages.Insert(
      std::make_unique<player::Notice23>(test::GroupBuilder().Value(0x1F1, ObjectKey::Make(0x69, 1), 3).Close(), 1)
          .release());
  ASSERT_NE(listed, 0u);
  // The index opens only past the game's first tick.
  ASSERT_TRUE(test::RunAppFramesToTick(fixture_.application(), 2));
  map::GalaxyWindow* galaxy = fixture_.Galaxy();
  ASSERT_NE(galaxy, nullptr);
  galaxy->OpenMessageIndex(dialogs::MessageIndexWindow::kListView, 121);
  auto* index = dynamic_cast<dialogs::MessageIndexWindow*>(galaxy->Children().Find(dialogs::kMessageIndexId));
  ASSERT_NE(index, nullptr);
  // An id 1000 past the one just inserted stands for a message that the list does not have.
  EXPECT_EQ(ThrownBy([&] { SelectIndexMessage(*index, listed + 1000); }), "the message index lists the message");
  // The failed selection must leave the window as it was, in list view and with nothing selected.
  EXPECT_EQ(index->GetMode(), dialogs::MessageIndexWindow::kListView);
  for (const ui::QorListItem* item : index->List()->Items()->AllItems()) EXPECT_EQ(item->flags & ui::kItemSelected, 0u);
  const std::filesystem::path folder = fixture_.sim().Path("unset-review");
  // The cast gives both entries the type const char*; a bare nullptr beside a string literal would
  // not let the loop's list type be deduced.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    test::ScopedEnvironment unset("QOR_MISSION_REPEAT_REVIEW_DIR", value);
    EXPECT_EQ(ThrownBy([&] { CaptureRepeatReview(*index, "repeat-offered.bmp"); }), "");
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
  index->Close();
}

}  // namespace
}  // namespace qor::smoke
