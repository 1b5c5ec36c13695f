// The side advisors over a real galaxy and a real human player: topics and their lifetimes, cooldowns and
// order, the refusal and notice-event tables, pokes, victory, tips and music, the actions a script asks for,
// the script file read from the data folder, and the saved record.
#include "ui/player/side_advisor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/file_error.h"
#include "core/base/id_map.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "sim/message_factory.h"
#include "sim/order_base.h"
#include "support/notice_fixture.h"
#include "support/player_test_host.h"
#include "support/temp_dir.h"
#include "ui/player/human_player.h"
#include "ui/player/notice_desk.h"
#include "ui/player/quillit_script.h"
#include "ui/player/standard_human_player_parts.h"
#include "core/objects/child_iterator.h"
#include "world/cap_ship.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor::player {
namespace {

using test::LogLine;

// The sprite step of every script id the tests play: kind 3, resource 40, no defaults.
constexpr int64_t kStep = (9 << 16) | 40;

// Runs the advisor inside a real game with a recording window, so a test sees speech and map
// commands as log lines. Tests set step_ by hand to move the game clock, call Make for a side,
// raise something, then tick and read deadlines or the log. A deadline is the step at which a
// topic expires, and 0 means the topic is not pending.
class SideAdvisorTest : public test::NoticeGame {
 protected:
  void SetUp() override {
    NoticeGame::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so the failure has to
    // be checked here before its objects are used.
    if (HasFatalFailure()) return;
    host_ = std::make_unique<test::PlayerTestHost>();
    host_->window = &window_;
    for (uint16_t id : {500, 501, 502}) sprites_.RcData(id, {3, 0, 40, 0, 0, 0, 0, 0});
    sprites_module_ = sprites_.Open(toolkit_.folder(), "advisor_sprites.dll");
    ASSERT_NE(sprites_module_, nullptr);
    // The lambda reads the module members when it is called, so a tips library opened later by
    // Tips is found without installing the resolver again.
    platform_->find_resource_module = [this](int32_t slot) -> os::HMODULE {
      if (slot == 9) return sprites_module_;
      if (slot == 2) return tips_module_;
      return nullptr;
    };
  }
  void TearDown() override {
    // The player goes first because it was built on the host and the game, which the following
    // lines take down. The file resource module is global and is cleared here for the next test.
    player_.reset();
    SetFileResourceModule(nullptr);
    host_.reset();
    NoticeGame::TearDown();
  }

  // Replaces the player and destroys the former one, so an advisor reference from an earlier call
  // must not be used after this. The window, the clock and the parts carry over from one player to
  // the next.
  SideAdvisor& Make(int32_t side) {
    player_ = std::make_unique<HumanPlayer>(side, parts_);
    auto* advisor = dynamic_cast<SideAdvisor*>(player_->Advisor());
    EXPECT_NE(advisor, nullptr);
    return *advisor;
  }
  // The cast is unchecked and relies on StandardHumanPlayerParts giving the player a NoticeDesk as
  // its queue.
  NoticeDesk& Desk() { return static_cast<NoticeDesk&>(player_->Queue()); }
  // A one-entry script per topic, playing script id 500 + n with the parameters (topic, n).
  static void AddScript(SideAdvisor& advisor, int32_t topic, std::vector<QuillitScript::Entry> entries) {
    // The map takes the script by raw pointer, and nothing here deletes it afterwards. Insert
    // answers 0 when it refuses an entry.
    auto* script = new QuillitScript();
    script->SetId(topic);
    script->SetEnabled(1);
    script->SetEntries(std::move(entries));
    ASSERT_NE(advisor.Scripts().Insert(script), 0u);
  }
  // Picks the log lines that begin with the prefix; rfind with position 0 matches at the start of
  // a line and nowhere else.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : window_.log()) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  // The speech step with the advisor ready to speak.
  void Speak(SideAdvisor& advisor) {
    // Readiness is set anew before the tick, so a test may speak several times in a row whatever
    // state the last speech left.
    advisor.SetSpeakReady(1);
    advisor.Tick();
  }
  // Makes an order of message type 513 (0x201). The answer is null if the factory's message is not
  // an order, and without a valid target the order keeps the one it was created with.
  static std::unique_ptr<OrderBase> Order(ObjectKey target = ObjectKey()) {
    std::unique_ptr<MessageBase> message = CreatePlayerMessage(513);
    std::unique_ptr<OrderBase> order(dynamic_cast<OrderBase*>(message.release()));
    if (order != nullptr && target.IsValid()) order->SetTarget(target);
    return order;
  }
  // The tips library of slot 2: the side's table with entries (kind, key).
  void Tips(int32_t side, const std::vector<std::pair<int32_t, int32_t>>& entries) {
    // The table's head sits at a base that depends on the side, and entry i sits at base + 3 + 3 ×
    // i: for side 2 the head is 0x6800 and the first two entries are 0x6803 and 0x6806. An entry
    // is two little-endian words, the kind and then the key.
    const auto base = static_cast<uint16_t>(side == 1 ? 0x6000 : 0x6800);
    const auto count = static_cast<uint8_t>(entries.size());
    tips_.RcData(base, {count, 0});
    for (size_t i = 0; i < entries.size(); ++i) {
      const auto [kind, key] = entries[i];
      tips_.RcData(static_cast<uint16_t>(base + 3 + 3 * i),
                   {static_cast<uint8_t>(kind), 0, static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8)});
    }
    tips_module_ = tips_.Open(toolkit_.folder(), "tips.dll");
    ASSERT_NE(tips_module_, nullptr);
  }
  std::vector<int32_t> PostedTips() {
    std::vector<int32_t> tips;
    for (const auto& [id, node] : Desk().Messages().GetItems()) tips.push_back(static_cast<int32_t>(id));
    return tips;
  }

  test::RecordingGalaxyWindow window_;
  std::unique_ptr<test::PlayerTestHost> host_;
  test::ArtLibrary sprites_;
  test::ArtLibrary tips_;
  os::HMODULE sprites_module_ = nullptr;
  os::HMODULE tips_module_ = nullptr;
  StandardHumanPlayerParts parts_;
  std::unique_ptr<HumanPlayer> player_;
};

TEST_F(SideAdvisorTest, TopicsSpeakOnceDueAndAreDroppedWhenLateOrTooSoonAgain) {
  SideAdvisor& advisor = Make(1);
  AddScript(advisor, 20, {{500, 0, 1, 2}});
  AddScript(advisor, 30, {{501, 0, 3, 4}});
  // Not spoken within its lifetime: dropped without a sound.
  advisor.RaiseTopic(20, 10);
  // Raised at step 0 with a lifetime of 10, the topic has deadline 10, and step 11 is past it.
  step_ = 11;
  Speak(advisor);
  EXPECT_TRUE(Lines("Script").empty());
  EXPECT_EQ(advisor.GetDeadline(20), 0);
  // Two pending: the lower speaks first, the higher on the next poll.
  advisor.RaiseTopic(30, 10);
  // Topic 30 was raised before topic 20, so the order of speech can come from the topic numbers
  // and not from the order of raising.
  advisor.RaiseTopic(20, 10);
  Speak(advisor);
  Speak(advisor);
  // The last two numbers of each line are the entry's own parameters, which tell the two speeches
  // apart.
  EXPECT_EQ(Lines("Script"), (std::vector<std::string>{LogLine("Script", {57005, kStep, 3, 1, 2}),
                                                       LogLine("Script", {57005, kStep, 3, 3, 4})}));
  // Raised again within 60 ticks of its speech: dropped at the next scan.
  window_.ClearLog();
  // Topic 20 last spoke at step 11. At step 60 that is 49 ticks ago and the topic is dropped; at
  // step 80 it is 69 ticks ago and the topic speaks.
  step_ = 60;
  advisor.RaiseTopic(20, 10);
  Speak(advisor);
  EXPECT_TRUE(Lines("Script").empty());
  step_ = 80;
  advisor.RaiseTopic(20, 10);
  Speak(advisor);
  EXPECT_EQ(Lines("Script").size(), 1u);
  // Not ready to speak: the topic waits.
  advisor.RaiseTopic(30, 40000);
  advisor.SetSpeakReady(0);
  advisor.Tick();
  // The deadline is still set after the tick, so lack of readiness postpones the topic and does
  // not discard it.
  EXPECT_NE(advisor.GetDeadline(30), 0);
  // Numbers outside the topics are never pending and raise nothing.
  advisor.RaiseTopic(88, 10);
  advisor.RaiseTopic(-1, 10);
  EXPECT_EQ(advisor.GetDeadline(88), 0);
  EXPECT_EQ(advisor.GetDeadline(-1), 0);
  // The idle animation's start: ready to speak; chatter only once 50 ticks have passed since the last speech.
  const int32_t spoken = 80;
  // Exactly 50 ticks after the speech is still too early for chatter; the bit appears at 51. The
  // call answers the current step in either case.
  step_ = spoken + 50;
  EXPECT_EQ(advisor.SpeechChance(), spoken + 50);
  EXPECT_EQ(advisor.GetStateWord() & SideAdvisor::kChatter, 0u);
  step_ = spoken + 51;
  advisor.SpeechChance();
  EXPECT_EQ(advisor.GetStateWord() & SideAdvisor::kChatter, SideAdvisor::kChatter);
  // The game's opening topic is pending from the start.
  EXPECT_EQ(Make(1).GetDeadline(41), 40000);
  // The clock stands at 131 here, yet the deadline is 40000 and not 40131: the opening topic's
  // deadline is a fixed step. The advisor made at the top of the test is gone by now.
  EXPECT_EQ(Make(2).GetDeadline(74), 40000);
}

// The four cases are all the combinations of the verbose and muted bits. The optional entry needs
// the first set and the second clear, while the plain entry after it plays each time, so a skipped
// entry does not end the script.
TEST_F(SideAdvisorTest, AnOptionalEntryPlaysOnlyVerboseAndUnmuted) {
  SideAdvisor& advisor = Make(1);
  AddScript(advisor, 20, {{500, QuillitScript::kOptional, 1, 1}, {501, 0, 2, 2}});
  const std::string optional = LogLine("Script", {57005, kStep, 3, 1, 1});
  const std::string plain = LogLine("Script", {57005, kStep, 3, 2, 2});
  struct Case {
    uint32_t state;
    std::vector<std::string> played;
  };
  for (const Case& c : {Case{SideAdvisor::kVerbose, {optional, plain}},
                        Case{SideAdvisor::kVerbose | SideAdvisor::kMuted, {plain}}, Case{0, {plain}},
                        Case{SideAdvisor::kMuted, {plain}}}) {
    window_.ClearLog();
    advisor.SetStateWord(c.state);
    // Topic 20 spoke in the case before, and 100 steps take it past its 60-tick cooldown.
    step_ += 100;
    advisor.RaiseTopic(20, 10);
    Speak(advisor);
    EXPECT_EQ(Lines("Script"), c.played) << c.state;
  }
}

TEST_F(SideAdvisorTest, RepeatedRefusalsWalkTheRepeatTopicsAndGeneralReasonsTwelveSixteenTwentySixRaiseNothing) {
  struct Case {
    int32_t side;
    int32_t first, second, third;
  };
  const CheckResult refusal{0x90, 1};
  for (const Case& c : {Case{1, 11, 15, 16}, Case{2, 12, 16, 17}}) {
    SideAdvisor& advisor = Make(c.side);
    std::unique_ptr<OrderBase> order = Order();
    ASSERT_NE(order, nullptr);
    // The same refusal four times gives the first topic, two repeat topics, and then the first
    // again, so the walk wraps after three.
    for (int32_t topic : {c.first, c.second, c.third, c.first}) {
      advisor.OnOrderRefused(*order, refusal);
      EXPECT_EQ(advisor.GetDeadline(topic), 10) << c.side << " " << topic;
      // A deadline is the clock plus the lifetime, so a lifetime of minus the clock gives 0, which
      // is the mark of a topic not pending.
      advisor.RaiseTopic(topic, -step_);  // cleared for the next one
    }
    // A submitted order in between starts the count afresh.
    advisor.ForgetLastRefusal();
    advisor.OnOrderRefused(*order, refusal);
    advisor.ForgetLastRefusal();
    // The first topic is cleared so that the deadline checked below comes from the last refusal.
    // Had that one counted as a repeat, the second topic would have been raised instead.
    advisor.RaiseTopic(c.first, -step_);
    advisor.OnOrderRefused(*order, refusal);
    EXPECT_EQ(advisor.GetDeadline(c.first), 10);
    EXPECT_EQ(advisor.GetDeadline(c.second), 0);
  }
  SideAdvisor& advisor = Make(1);
  std::unique_ptr<OrderBase> order = Order();
  for (int32_t reason : {0x12, 0x16, 0x26}) {
    advisor.OnOrderRefused(*order, CheckResult::General(reason));
    // Forgetting after each refusal keeps the next from being taken as a repeat, which would raise
    // a repeat topic.
    advisor.ForgetLastRefusal();
  }
  for (int32_t topic = 1; topic < 88; ++topic) {
    // Topic 41 is side 1's opening topic and is pending from construction.
    if (topic != 41) {
      EXPECT_EQ(advisor.GetDeadline(topic), 0) << topic;
    }
  }
  // Repeating one still walks the repeat topics.
  advisor.OnOrderRefused(*order, CheckResult::General(0x12));
  // The first refusal with reason 0x12 is silent but still counted, so the second reaches repeat
  // topic 15.
  advisor.OnOrderRefused(*order, CheckResult::General(0x12));
  EXPECT_EQ(advisor.GetDeadline(15), 10);
}

// Checks the refusal table row by row: side, domain and reason, and the order's target lead to one
// topic. In the topic column kGeneric stands for the drawn pair and 0 for no topic. The target
// matters: reason 0x22 gives the generic pair for a system but nothing for a fleet key.
TEST_F(SideAdvisorTest, RefusalsRaiseTheirTablesTopics) {
  System* system = galaxy_->SystemAt(2, 1);
  ASSERT_NE(system, nullptr);
  struct Case {
    int32_t side;
    CheckResult result;
    ObjectKey target;
    int32_t topic;
  };
  const ObjectKey fleet = ObjectKey::Make(0x08, 0x777);
  constexpr int32_t kGeneric = -1;
  const std::vector<Case> cases = {
      {1, {0x90, 2}, {}, 12},         {2, {0x90, 2}, {}, 13},          {2, {0x90, 3}, {}, 11},
      {1, {0x90, 3}, {}, kGeneric},   {1, {0x90, 4}, {}, 21},          {1, {0xa0, 2}, {}, 2},
      {2, {0xa0, 3}, {}, 25},         {1, {0xf3, 1}, {}, 10},          {1, {1, 0x11}, {}, 1},
      {2, {1, 0x18}, {}, 5},          {1, {1, 0x20}, {}, 22},          {2, {1, 0x20}, {}, 23},
      {1, {1, 0x25}, fleet, 7},       {2, {1, 0x27}, {}, 24},          {1, {1, 0x24}, system->GetKey(), 2},
      {1, {1, 0x28}, {}, 23},         {1, {0x40, 0x92}, fleet, 3},     {2, {0x40, 0x92}, {}, kGeneric},
      {1, {0x14, 1}, fleet, 9},       {1, {0x15, 1}, fleet, kGeneric}, {2, {0x77, 0}, {}, kGeneric},
      {1, {1, 0x22}, system->GetKey(), kGeneric},                       {1, {1, 0x22}, fleet, 0},
      {2, {0x90, 7}, {}, kGeneric},   {1, {0x40, 0x91}, fleet, kGeneric},
  };
  for (const Case& c : cases) {
    // A new advisor for each row starts without a last refusal, so no row can count as a repeat of
    // the one before.
    SideAdvisor& advisor = Make(c.side);
    std::unique_ptr<OrderBase> order = Order(c.target);
    advisor.OnOrderRefused(*order, c.result);
    std::vector<int32_t> raised;
    for (int32_t topic = 1; topic < 86; ++topic) {
      // The opening topics of both sides, 41 and 74, are left out of the scan, because one of them
      // is pending from the start.
      if (topic != 41 && topic != 74 && advisor.GetDeadline(topic) != 0) raised.push_back(topic);
    }
    // The generic pair is drawn: Alliance 17 or 18, Empire 18 or 19.
    const int32_t generic = c.side == 1 ? 17 : 18;
    const bool drawn = raised.size() == 1 && (raised[0] == generic || raised[0] == generic + 1);
    if (c.topic == kGeneric) {
      EXPECT_TRUE(drawn) << c.side << " 0x" << std::hex << c.result.domain << " 0x" << c.result.reason;
    } else if (c.topic == 0) {
      EXPECT_TRUE(raised.empty()) << c.side << " 0x" << std::hex << c.result.domain << " 0x" << c.result.reason;
    } else {
      // In domain 0x14 a target that is not a capital ship gives topic 9, and the topics of this
      // rule live 5 steps where the others live 10.
      const bool ship_rule = c.result.domain == 0x14 && c.topic == 9;
      EXPECT_EQ(raised, std::vector<int32_t>{c.topic});
      EXPECT_EQ(advisor.GetDeadline(c.topic), ship_rule ? 5 : 10)
          << c.side << " 0x" << std::hex << c.result.domain << " 0x" << c.result.reason;
    }
  }
  // The capital-ship rule reads the side's view of the ship: its fighter (reason 1) or troop (reason 2)
  // capacity names what it lacks (7) or has (8); both test ships have both berths.
  Fleet* fleet_object = galaxy_->AddFleet(system, 1, 0);
  ASSERT_NE(fleet_object, nullptr);
  for (TypeKey type : {test::ai_galaxy::kAllianceShip, test::ai_galaxy::kEmpireShip}) {
    const CapShip* added = galaxy_->AddShip(fleet_object, 1, type);
    ASSERT_NE(added, nullptr);
    // The ship is looked up again as side 1 sees it, because the rule reads that view and not the
    // object the galaxy returned.
    const CapShip* ship = FindCapShipView(1, added->GetKey());
    ASSERT_NE(ship, nullptr);
    for (int32_t reason : {1, 2}) {
      SideAdvisor& advisor = Make(1);
      advisor.OnOrderRefused(*Order(ship->GetKey()), CheckResult{0x14, reason});
      const int32_t capacity = reason == 1 ? ship->GetFighterCapacity() : ship->GetTroopCapacity();
      // Topic 8 is expected below because the ship has the capacity in question; with a capacity
      // of 0 the expected topic would be 7, so the test makes sure of it first.
      EXPECT_NE(capacity, 0);
      EXPECT_EQ(advisor.GetDeadline(8), 5) << reason;
    }
  }
  // An inactive advisor hears nothing.
  SideAdvisor& advisor = Make(1);
  advisor.SetActive(0);
  advisor.OnOrderRefused(*Order(), CheckResult{0x90, 1});
  EXPECT_EQ(advisor.GetDeadline(11), 0);
}

TEST_F(SideAdvisorTest, NoticeEventsRaiseTheSidesTopics) {
  struct Case {
    int32_t side;
    int32_t code;
    int32_t topic;
    int32_t lifetime;
  };
  // The clock is at 0, so the deadline equals the lifetime in the row. The same event can mean
  // different topics by side: event 1 is topic 52 for side 1 and 48 for side 2.
  for (const Case& c : {Case{1, 1, 52, 10}, Case{2, 1, 48, 10}, Case{1, 3, 56, 5}, Case{2, 14, 62, 5},
                        Case{1, 22, 45, 40000}, Case{2, 28, 51, 40000}, Case{1, 41, 68, 50}, Case{1, 44, 75, 10},
                        Case{2, 45, 72, 10}, Case{2, 47, 36, 10}}) {
    SideAdvisor& advisor = Make(c.side);
    advisor.OnNoticeEvent(c.code);
    EXPECT_EQ(advisor.GetDeadline(c.topic), c.lifetime) << c.side << " " << c.code;
  }
  // Events 42 and 43 draw among four and two topics.
  struct Drawn {
    int32_t side, code, first, count;
  };
  for (const Drawn& c : {Drawn{1, 42, 69, 4}, Drawn{2, 42, 66, 4}, Drawn{1, 43, 73, 2}, Drawn{2, 43, 70, 2}}) {
    SideAdvisor& advisor = Make(c.side);
    advisor.OnNoticeEvent(c.code);
    int32_t raised = 0;
    // The comparison adds 1 for each topic raised, and the sum must be 1: the draw is random, but
    // it raises exactly one topic of the range, such as one of 69 to 72 for side 1 on event 42.
    for (int32_t topic = c.first; topic < c.first + c.count; ++topic) raised += advisor.GetDeadline(topic) == 10;
    EXPECT_EQ(raised, 1) << c.side << " " << c.code;
  }
  // The Empire ignores event 44, the Alliance 45; codes with no row raise nothing.
  for (const auto& [side, code] : std::vector<std::pair<int32_t, int32_t>>{{2, 44}, {1, 45}, {1, 7}, {2, 29}, {1, 99}}) {
    SideAdvisor& advisor = Make(side);
    advisor.OnNoticeEvent(code);
    for (int32_t topic = 1; topic < 86; ++topic) {
      if (topic != 41 && topic != 74) {
        EXPECT_EQ(advisor.GetDeadline(topic), 0) << side << " " << code;
      }
    }
  }
  // Event 42 only when its four topics are clear.
  SideAdvisor& advisor = Make(1);
  // Topic 71 lies inside side 1's range of 69 to 72, so one pending topic of the four is enough to
  // block the event.
  advisor.RaiseTopic(71, 30);
  advisor.OnNoticeEvent(42);
  EXPECT_EQ(advisor.GetDeadline(69), 0);
}

TEST_F(SideAdvisorTest, PokesWalkTheGreetingsAndTheStateStepTakesOneCaseAtATime) {
  for (const auto& [side, first] : std::vector<std::pair<int32_t, int32_t>>{{1, 76}, {2, 75}}) {
    SideAdvisor& advisor = Make(side);
    std::vector<int32_t> greeted;
    for (int32_t poke = 0; poke < 6; ++poke) {
      // The poke is counted here, and the greeting is looked for after the tick that follows.
      advisor.Poke();
      advisor.Tick();
      for (int32_t topic = first; topic <= first + 2; ++topic) {
        if (advisor.GetDeadline(topic) != 0) greeted.push_back(topic);
        // Clearing the three greetings after each round makes the list hold one number per poke; a
        // greeting left pending would be counted again on the next.
        advisor.RaiseTopic(topic, -step_);
      }
    }
    // The counter counts from 1, so the first two pokes both greet with the first topic; past the last the
    // counter starts again.
    EXPECT_EQ(greeted, (std::vector<int32_t>{first, first, first + 1, first + 2, first + 2, first})) << side;
  }
  SideAdvisor& advisor = Make(1);
  // Two bits are set together, but one tick handles one of them: topic 36 comes on the first tick
  // and topic 39 on the second.
  advisor.SetStateWord(SideAdvisor::kTask21On | SideAdvisor::kTask20Off);
  advisor.Tick();
  EXPECT_EQ(advisor.GetDeadline(36), 10);
  EXPECT_EQ(advisor.GetDeadline(39), 0);
  advisor.Tick();
  EXPECT_EQ(advisor.GetDeadline(39), 50);
  // A deactivating word puts it to sleep; an activating one wakes it, keeping only mute and off.
  advisor.SetStateWord(SideAdvisor::kDeactivate | SideAdvisor::kVerbose);
  // Going to sleep still raises a topic, 33, with a long lifetime of 40000.
  advisor.Tick();
  EXPECT_EQ(advisor.GetActive(), 0);
  EXPECT_EQ(advisor.GetDeadline(33), 40000);
  advisor.SetStateWord(SideAdvisor::kActivate | SideAdvisor::kMuted | SideAdvisor::kVerbose);
  advisor.Tick();
  EXPECT_EQ(advisor.GetActive(), 1);
  EXPECT_EQ(advisor.GetDeadline(34), 5);
  // The word held the activate, muted and verbose bits; after waking just the muted bit is left,
  // so verbose has to be set again by whoever wants it.
  EXPECT_EQ(advisor.GetStateWord(), SideAdvisor::kMuted);
}

TEST_F(SideAdvisorTest, AVictoryWordWithTheDecidedBitReachesTheAdvisorThroughThePlayer) {
  struct Case {
    int32_t side;
    uint32_t word;
    int32_t topic;
  };
  constexpr uint32_t kDecided = SideAdvisor::kDecided;
  // A victory needs the decided bit together with won or lost. The last two rows give one bit
  // without the other, and those must raise nothing and leave the window alone.
  for (const Case& c : {Case{1, kDecided | SideAdvisor::kWon, 87}, Case{2, kDecided | SideAdvisor::kWon, 84},
                        Case{1, kDecided | SideAdvisor::kLost, 86}, Case{2, kDecided | SideAdvisor::kLost, 85},
                        Case{1, kDecided, 0}, Case{1, SideAdvisor::kWon, 0}}) {
    // The window outlives the players of the single cases, so its flag is reset or a former
    // victory would show in the next row.
    window_.resume_suppressed = false;
    SideAdvisor& advisor = Make(c.side);
    // The word enters through the player and not the advisor, which covers the forwarding as well.
    player_->OnUiNotif128(static_cast<int32_t>(c.word));
    if (c.topic != 0) {
      EXPECT_EQ(advisor.GetDeadline(c.topic), 40000) << c.side << " " << c.word;
    }
    EXPECT_EQ(window_.resume_suppressed, c.topic != 0) << c.side << " " << c.word;
    for (int32_t topic : {84, 85, 86, 87}) {
      // Side 2 has 86 topics, so 86 and 87 are numbers of side 1 alone and are not asked of side
      // 2.
      if (topic != c.topic && topic < advisor.Voice().topic_count) {
        EXPECT_EQ(advisor.GetDeadline(topic), 0);
      }
    }
  }
}

TEST_F(SideAdvisorTest, TipsAreCollectedOnceAndReleasedEveryThreeHundredTicks) {
  // Tip values: ((index + 1) << 4) | kind. Kind 7 posts at once; kind 2 waits for bit 1; kind 1 only for time.
  Tips(2, {{1, 30}, {2, 10}, {7, 20}, {1, 40}, {6, 50}});
  SideAdvisor& advisor = Make(2);
  advisor.SetStateWord(SideAdvisor::kVerbose);
  advisor.CollectTips();
  EXPECT_EQ(advisor.GetTipTopics() & SideAdvisor::kTipsCollected, SideAdvisor::kTipsCollected);
  // The map is ordered by key, not by table position. Key 10 is the entry at index 1 with kind 2,
  // so its value is (2 << 4) | 2 = 0x22. Key 20 has kind 7 and is missing because it was posted at
  // once.
  EXPECT_EQ(advisor.HeldTips(), (std::map<int32_t, int32_t>{{10, 0x22}, {30, 0x11}, {40, 0x41}, {50, 0x56}}));
  EXPECT_EQ(Desk().Messages().Size(), 1u);
  step_ = 299;
  advisor.EndStep();
  EXPECT_EQ(advisor.HeldTips().size(), 4u);
  step_ = 300;
  // The walk goes in key order: 10 is passed over for want of its bit, and 30, which needs just
  // time, is released. One tip leaves per interval, so 40 stays although it could go too.
  advisor.EndStep();  // the kind-2 tip waits; the next is posted
  EXPECT_EQ(advisor.HeldTips(), (std::map<int32_t, int32_t>{{10, 0x22}, {40, 0x41}, {50, 0x56}}));
  EXPECT_EQ(advisor.GetLastTipRelease(), 300);
  // Raising bit 1 releases the kind-2 tip at key 10 at once, without waiting for the next 300
  // ticks.
  advisor.RaiseTipTopic(1 << 1);
  EXPECT_EQ(advisor.HeldTips(), (std::map<int32_t, int32_t>{{40, 0x41}, {50, 0x56}}));
  advisor.RaiseTipTopic(1 << 1);  // raised already
  EXPECT_EQ(advisor.HeldTips().size(), 2u);
  advisor.RaiseTipTopic(1 << 0);  // kind 6 waits for bit 0
  EXPECT_EQ(advisor.HeldTips(), (std::map<int32_t, int32_t>{{40, 0x41}}));
  advisor.RaiseTipTopic(1 << 6);  // no kind waits for a bit above 4
  // The bit is recorded although no held tip leaves for it.
  EXPECT_EQ(advisor.GetTipTopics() & (1u << 6), 1u << 6);
  EXPECT_EQ(advisor.HeldTips().size(), 1u);
  // The four posted tips are 20 at collection, 30 by time, 10 by bit 1 and 50 by bit 0.
  EXPECT_EQ(Desk().Messages().Size(), 4u);
  // With the advisor off: no tips, but topics still speak.
  AddScript(advisor, 20, {{500, 0, 1, 2}});
  advisor.SetStateWord(SideAdvisor::kSwitchedOff | SideAdvisor::kVerbose);
  // The last release was at step 300, so 600 ticks have passed and tip 40 would be due; the
  // switched-off bit is what holds it back.
  step_ = 900;
  advisor.EndStep();
  advisor.RaiseTipTopic(1 << 0);
  EXPECT_EQ(advisor.HeldTips().size(), 1u);
  advisor.RaiseTopic(20, 10);
  Speak(advisor);
  EXPECT_EQ(Lines("Script").size(), 1u);
}

TEST_F(SideAdvisorTest, MusicFollowsTheMoodEveryFourthTrack) {
  // With mood 4 the first and the fifth choice are the side's own track, 6 or 7, and the three
  // between are drawn from 1 to 3.
  for (const auto& [side, track] : std::vector<std::pair<int32_t, int32_t>>{{1, 6}, {2, 7}}) {
    SideAdvisor& advisor = Make(side);
    advisor.SetMood(4);
    std::vector<int32_t> tracks;
    for (int32_t i = 0; i < 5; ++i) tracks.push_back(player_->ChooseMusicTrack());
    EXPECT_EQ(tracks[0], track);
    EXPECT_EQ(tracks[4], track);
    for (size_t i = 1; i < 4; ++i) {
      EXPECT_GE(tracks[i], 1);
      EXPECT_LE(tracks[i], 3);
    }
    for (int32_t mood : {8, 0, 3}) {
      // Moods 8, 0 and 3 have no track of their own here: asked directly, the advisor answers a
      // draw from 1 to 3.
      advisor.SetMood(mood);
      const int32_t drawn = advisor.MoodMusicTrack();
      EXPECT_TRUE(drawn >= 1 && drawn <= 3) << mood;
    }
  }
}

TEST_F(SideAdvisorTest, ActionsSendTheirMapCommandsAndHighlights) {
  // Builds the log line of a map command, whose first number holds the code in its upper half and
  // 320 in its lower half.
  auto command = [](int32_t code, intptr_t parameter = 0) {
    return LogLine("Command", {(static_cast<int64_t>(code) << 16) + 320, parameter});
  };
  SideAdvisor& alliance = Make(1);
  // Commands 146 and 147 carry the address of the advisor's highlight set as their parameter. The
  // set therefore has to be filled in place and must live as long as the map may read it.
  const auto set = reinterpret_cast<intptr_t>(&alliance.Highlight());
  struct Case {
    int32_t action;
    std::vector<std::string> lines;
  };
  // The pairs are an action and the exact log it must leave. Actions 10 and 21 leave no line at
  // all, while 3 and 4 move the map first and then hand it the highlight set.
  for (const Case& c : {Case{1, {command(17)}}, Case{11, {command(17)}}, Case{16, {command(22)}}, Case{10, {}},
                        Case{21, {}}, Case{3, {LogLine("MapValue", {(2 << 16) | 5667}), command(147, set)}},
                        Case{4, {LogLine("MapValue", {(2 << 16) | 5668}), command(146, set)}}}) {
    window_.ClearLog();
    alliance.SetPendingAction(2, c.action);
    alliance.Tick();
    EXPECT_EQ(window_.log(), c.lines) << c.action;
  }
  // The last row was action 4, so the set holds that action's one system; the highlight of action
  // 3 before it was replaced, not added to.
  EXPECT_EQ(alliance.Highlight(), (std::set<int32_t>{265}));
  // Action 3 highlights the system that holds the facility as the side sees it, else shows the overview.
  GameObj* facility = FindGameObjView(1, ObjectKey(0x20000005u));
  ASSERT_NE(facility, nullptr);
  ASSERT_NE(facility->GetParent(), nullptr);
  GameObj* holder = facility->GetParent();
  alliance.SetPendingAction(2, 3);
  alliance.Tick();
  EXPECT_EQ(alliance.Highlight(), (std::set<int32_t>{static_cast<int32_t>(holder->GetKey().GetInstance())}));
  // Cutting the parent link makes the facility a thing without a holder, so the action falls back
  // to command 128. The link is put back before the check, which leaves the galaxy whole for the
  // rest of the test.
  facility->SetParentLink(nullptr);
  window_.ClearLog();
  alliance.SetPendingAction(2, 3);
  alliance.Tick();
  facility->SetParentLink(holder);
  EXPECT_EQ(window_.log(), (std::vector<std::string>{command(128)}));
  // This destroys side 1's player, so neither alliance nor the address in set may be used from
  // here on.
  SideAdvisor& empire = Make(2);
  window_.ClearLog();
  empire.SetPendingAction(2, 3);
  empire.Tick();
  EXPECT_EQ(window_.log(), (std::vector<std::string>{LogLine("MapValue", {(2 << 16) | 5666}),
                                                     command(147, reinterpret_cast<intptr_t>(&empire.Highlight()))}));
  EXPECT_EQ(empire.Highlight(), (std::set<int32_t>{289}));
  // An action runs instead of speech, once.
  window_.ClearLog();
  empire.SetPendingAction(2, 16);
  empire.Tick();
  // The second tick finds no pending action and adds no line. The same action 16 sends command 20
  // for side 2 and 22 for side 1.
  empire.Tick();
  EXPECT_EQ(window_.log(), (std::vector<std::string>{command(20)}));
  // Hooks: speaking until the introduction ends; a vote notice held meanwhile is shown then.
  empire.SetPendingAction(2, 12);
  empire.Tick();
  EXPECT_EQ(empire.IsSpeaking(), 1);
  // The notice is marked while the advisor still speaks, and ending the introduction with action
  // 13 must clear both the speech and the mark.
  empire.SetNoticePending(1);
  empire.SetPendingAction(2, 13);
  empire.Tick();
  EXPECT_EQ(empire.IsSpeaking(), 0);
  EXPECT_EQ(empire.GetNoticePending(), 0);
}

TEST_F(SideAdvisorTest, SetUpReadsTheScriptFileFromTheDataFolderThenMakesTheTasksOff) {
  test::TempDir dir;
  IdMap scripts;
  auto* script = new QuillitScript();
  script->SetId(20);
  script->SetEnabled(1);
  script->SetEntries({{500, 0, 7, 8}});
  ASSERT_NE(scripts.Insert(script), 0u);
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  // The script file is written by the same map save that handles such records elsewhere, so the
  // test needs no hand-made bytes.
  ASSERT_EQ(scripts.Save<QuillitScript>(writer), 1);
  // The folder and file on disk are in lower case, while the names in the resources below are
  // GDATA and Alliance.QSC, so the script is found only if the lookup does not depend on case.
  std::filesystem::create_directories(dir.path() / "gdata");
  dir.Write("gdata/alliance.qsc", std::vector<unsigned char>(writer.GetBytes().begin(), writer.GetBytes().end()));
  test::ArtLibrary names;
  auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end() + 0); };
  names.RcData(1560, text(std::string("GDATA\\") + '\0')).RcData(1563, text(std::string("Alliance.QSC") + '\0'));
  os::HMODULE names_module = names.Open(toolkit_.folder(), "names.dll");
  ASSERT_NE(names_module, nullptr);
  // The folder and file names now come from this library's resources 1560 and 1563. The setting is
  // global and is undone in TearDown.
  SetFileResourceModule(names_module);
  host_->data_location = dir.path().string();

  SideAdvisor& advisor = Make(1);
  // Set-up works in small steps that answer 0 until finished. The limit makes a set-up that never
  // finishes fail the phase check below instead of hanging.
  int32_t calls = 0;
  while (advisor.SetUpStep() == 0 && calls < 100000) ++calls;
  EXPECT_EQ(advisor.GetPhase(), SideAdvisor::kModelRefresh);
  EXPECT_NE(advisor.Scripts().FindAs<QuillitScript>(20), nullptr);
  for (int32_t kind : {20, 21, 23}) {
    ASSERT_NE(advisor.Tasks().FindTask(kind), nullptr) << kind;
    EXPECT_EQ(advisor.Tasks().FindTask(kind)->GetState(), AdvisorTaskBase::kOff);
  }
  EXPECT_EQ(advisor.IsSuggestionTaskIdle(), 1);
  // The step cycle: refresh until done, then one whole pass of task work.
  int32_t passes = 0;
  // Step answers 0 until a whole pass of task work is over, and the phase is then back at the
  // model refresh, ready for the next round.
  for (int32_t i = 0; i < 100000 && passes == 0; ++i) passes = advisor.Step();
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(advisor.GetPhase(), SideAdvisor::kModelRefresh);
  // The suggestion commands choose what task 23 builds; a noted object becomes its destination.
  AdvisorTask23* suggestion = advisor.Tasks().Task23();
  ASSERT_NE(suggestion, nullptr);
  for (const auto& [command, kind] : std::vector<std::pair<int32_t, int32_t>>{
           {272, AdvisorTask23::kShips}, {273, AdvisorTask23::kTroops}, {274, AdvisorTask23::kFacilities}}) {
    advisor.SetSuggestionMode(command);
    EXPECT_EQ(suggestion->GetOrderKind(), kind) << command;
  }
  const ObjectKey fleet = galaxy_->AddFleet(galaxy_->SystemAt(2, 0), 1)->GetKey();
  player_->AdvisorNote(fleet);
  EXPECT_EQ(suggestion->GetDestinationKey(), fleet);
  advisor.SetActive(0);
  advisor.SetSuggestionMode(272);
  // Command 272 would have chosen ships; the kind is still facilities, left by command 274 at the
  // end of the loop, because an inactive advisor ignores the command.
  EXPECT_EQ(suggestion->GetOrderKind(), AdvisorTask23::kFacilities);
  advisor.SetActive(1);
  // Tasks switched on and off, and counted.
  advisor.ToggleTask(277);
  // Command 277 belongs to task 21: switching it on also sets that task's bit in the state word.
  EXPECT_EQ(advisor.IsTaskOn(277), 1);
  EXPECT_EQ(advisor.GetStateWord() & SideAdvisor::kTask21On, SideAdvisor::kTask21On);
  advisor.ToggleTask(277);
  EXPECT_EQ(advisor.IsTaskOn(277), 0);
  EXPECT_EQ(advisor.GetEnabledTaskCount(), 0);
}

TEST_F(SideAdvisorTest, TheRecordRoundTripsAndRefusesAnotherTopicCountOrARepeatedTipKey) {
  SideAdvisor& advisor = Make(2);
  // Set-up runs to its end first, so the record to be saved contains the tasks.
  while (advisor.SetUpStep() == 0) {
  }
  advisor.RaiseTopic(30, 500);
  advisor.HeldTips() = {{3, 0x12}, {9, 0x27}};
  advisor.SetMood(16);
  advisor.Poke();
  AddScript(advisor, 20, {{500, 1, 2, 3}});
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  ASSERT_EQ(advisor.Save(writer), 1);
  const std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());

  HumanPlayer other(2, parts_);
  // A second player of the same side receives the record, so what is checked below was read from
  // the bytes and not left over from the advisor that wrote them.
  auto& loaded = dynamic_cast<SideAdvisor&>(*other.Advisor());
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Load(reader, other), 1);
  EXPECT_EQ(loaded.GetDeadline(30), 500);
  EXPECT_EQ(loaded.GetMood(), 16);
  // The one poke before saving put the counter at 1.
  EXPECT_EQ(loaded.GetPokeCounter(), 1);
  EXPECT_EQ(loaded.HeldTips(), advisor.HeldTips());
  EXPECT_EQ(loaded.GetStateWord(), advisor.GetStateWord());
  EXPECT_EQ(loaded.GetPhase(), advisor.GetPhase());
  EXPECT_NE(loaded.Scripts().FindAs<QuillitScript>(20), nullptr);
  EXPECT_NE(loaded.Tasks().FindTask(23), nullptr);
  // A loaded model is marked changed, so the bytes settle after one load.
  auto saved = [](const SideAdvisor& from) {
    io::MemoryWriter out(io::MemoryWriter::kMaxLimit);
    EXPECT_EQ(from.Save(out), 1);
    return std::vector<uint8_t>(out.GetBytes().begin(), out.GetBytes().end());
  };
  const std::vector<uint8_t> once = saved(loaded);
  // The first comparison is of size alone, since the load changes marks inside the model; after
  // the second load the bytes must be equal.
  ASSERT_EQ(once.size(), bytes.size());
  io::MemoryReader again(once);
  ASSERT_EQ(loaded.Load(again, other), 1);
  EXPECT_EQ(saved(loaded), once);

  // The topic count sits right after the tips' 2 + 8 × 2 bytes, the topics, three reserved words.
  const size_t tail = 2 + 8 * 2 + 4 * 3 + 4 * 86;
  const size_t count_at = bytes.size() - tail - 4 * 4;
  // Proves that the offset really points at the count, so a changed record layout fails here and
  // does not silently damage some other field.
  ASSERT_EQ(bytes[count_at], 86);
  for (uint8_t count : {uint8_t{10}, uint8_t{88}, uint8_t{0}, uint8_t{0xFF}}) {
    std::vector<uint8_t> damaged = bytes;
    // The count is a little-endian word. 10 is too few, 88 is side 1's count and 0 is empty; the
    // last case also sets the top byte and gives the huge positive number 0x7F0000FF.
    damaged[count_at] = count;
    damaged[count_at + 3] = count == 0xFF ? 0x7F : 0;
    io::MemoryReader in(damaged);
    EXPECT_EQ(loaded.Load(in, other), 0) << int{count};
  }
  // A repeated tip key fails; a key of 0 takes the next number.
  std::vector<uint8_t> tips = bytes;
  // The last tip fills the final 8 bytes, its key first and then its value. The key is 9, so
  // patching its lowest byte is enough.
  const size_t second_key = bytes.size() - 8;
  tips[second_key] = 3;
  io::MemoryReader repeated(tips);
  EXPECT_EQ(loaded.Load(repeated, other), 0);
  // With the first key at 3, a stored key of 0 becomes 4, and the tip keeps its value 0x27.
  tips[second_key] = 0;
  io::MemoryReader renumbered(tips);
  ASSERT_EQ(loaded.Load(renumbered, other), 1);
  EXPECT_EQ(loaded.HeldTips(), (std::map<int32_t, int32_t>{{3, 0x12}, {4, 0x27}}));
  // The other side's record is refused.
  HumanPlayer alliance(1, parts_);
  io::MemoryReader wrong_side(bytes);
  EXPECT_EQ(alliance.Advisor()->Load(wrong_side, alliance), 0);
  // 65,536 held tips fail the save.
  for (int32_t key = 0; key < 65536; ++key) loaded.HeldTips()[key + 100] = 0x11;
  // The record counts the tips in 2 bytes, which reach 65,535 at most, so the save must answer 0
  // and not write a count that has wrapped.
  io::MemoryWriter full(io::MemoryWriter::kMaxLimit);
  EXPECT_EQ(loaded.Save(full), 0);
}

TEST_F(SideAdvisorTest, ThePreparedSuggestionGoesToTheDialogAndItsSubmissionIsNoticed) {
  SideAdvisor& advisor = Make(1);
  const System* system = galaxy_->SystemAt(2, 1);
  // The suggestion task's mark is state bit 28, read and set through the fourth flag word only.
  advisor.SetFlagBits(0, AdvisorServices::kManufactureOrderPrepared);
  // Setting the bit in word 0 must not touch the state word, and reading word 0 later must give 0
  // even when the mark is set.
  EXPECT_EQ(advisor.GetStateWord() & SideAdvisor::kSuggestionBuilt, 0u);
  EXPECT_EQ(advisor.GetFlagWord(AdvisorServices::kFourthFlagWord), 0u);
  advisor.SetFlagBits(AdvisorServices::kFourthFlagWord, AdvisorServices::kManufactureOrderPrepared);
  EXPECT_EQ(advisor.GetStateWord() & SideAdvisor::kSuggestionBuilt, SideAdvisor::kSuggestionBuilt);
  EXPECT_EQ(advisor.GetFlagWord(AdvisorServices::kFourthFlagWord), AdvisorServices::kManufactureOrderPrepared);
  EXPECT_EQ(advisor.GetFlagWord(0), 0u);
  advisor.HoldPreparedOrder(Order(system->GetKey()));
  // The prepared order ends up with the window, where the recording window keeps it for the count.
  ASSERT_EQ(window_.orders.size(), 1u);
  // Another order clears the mark; the suggestion itself (the dialog sends a copy) also sets bit 0.
  advisor.OnOrderSubmitted(Order(ObjectKey::Make(0x90, 0x555)).get());
  // The order is a temporary that dies at the end of the call, so the advisor may compare it but
  // not keep the pointer.
  EXPECT_EQ(advisor.GetStateWord() & (SideAdvisor::kSuggestionBuilt | SideAdvisor::kSuggestionTaken), 0u);
  // The submission above cleared the mark, so it is set again for the matching order.
  advisor.SetFlagBits(AdvisorServices::kFourthFlagWord, AdvisorServices::kManufactureOrderPrepared);
  // This is a new order object with the same target, so the suggestion is recognised by its
  // contents and not by its address.
  advisor.OnOrderSubmitted(Order(system->GetKey()).get());
  EXPECT_EQ(advisor.GetStateWord() & (SideAdvisor::kSuggestionBuilt | SideAdvisor::kSuggestionTaken),
            SideAdvisor::kSuggestionTaken);
  // Without the mark a submission changes nothing.
  advisor.OnOrderSubmitted(Order(system->GetKey()).get());
  EXPECT_EQ(advisor.GetStateWord() & SideAdvisor::kSuggestionTaken, SideAdvisor::kSuggestionTaken);
  // A task's order that fails validation comes back with its refusal.
  CheckResult result;
  // An order without a target does not pass validation. Ownership comes back to the caller in the
  // return value, and the reason is written to result.
  std::unique_ptr<OrderBase> refused = advisor.SubmitOrder(Order(), &result);
  ASSERT_NE(refused, nullptr);
  EXPECT_NE(result.domain, 0);
  // A null order is accepted and simply answered with null.
  EXPECT_EQ(advisor.SubmitOrder(nullptr, &result), nullptr);
}

}  // namespace
}  // namespace qor::player
