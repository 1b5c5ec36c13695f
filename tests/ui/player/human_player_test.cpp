// The human player without a world: set-up and speed, the order of the advisor's calls around a sent
// message, category commands, chat lines, the screen handlers, the advisor's mood, battle answers, the
// day display and the saved record.
#include "ui/player/human_player.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/save_stream.h"
#include "sim/message_factory.h"
#include "sim/message_lockstep.h"
#include "sim/order_base.h"
#include "support/player_test_host.h"
#include "support/player_test_parts.h"
#include "support/rank_classes.h"

namespace qor::player {
namespace {

using test::FakeLanGame;
using test::PlayerTestHost;
using test::RecordingGalaxyWindow;
using test::RecordingLink;
using test::TestPlayerParts;

// Runs the human player with no world loaded, on recording parts, link, window and host. Make
// builds the player and empties the shared log; commands then enter through DoCommand or
// SubmitOrder, incoming messages through Enqueue or ObserveMessage, and notifications through the
// OnUiNotif handlers. Advisor, queue and link write to the same log, so its order shows who was
// told first, while screen calls go to the window's own log. Settings that the advisor needs at
// creation are made before Make, and changes to the advisor itself come after it.
constexpr ObjectKey kSystem = ObjectKey::Make(0x90, 1);
constexpr ObjectKey kQueue = ObjectKey::Make(0xA0, 5);
constexpr ObjectKey kFleet = ObjectKey::Make(0x08, 3);

class HumanPlayerTest : public ::testing::Test {
 protected:
  // The link takes the address of the parts' log, which works because the parts are declared, and
  // so constructed, before it.
  HumanPlayerTest() : link_(&parts_.log) {
    // The player makes the game's messages; the interface's programs file none of the game's classes.
    test::RegisterClassesUpToMissions();
    host_.window = &window_;
  }

  // The new player is built before the old one is destroyed, and the log is emptied after both, so
  // neither leaves lines for the test. The returned reference is valid until the next call to
  // Make.
  HumanPlayer& Make(int32_t side = 1) {
    player_ = std::make_unique<HumanPlayer>(side, parts_);
    player_->SetLink(&link_);
    parts_.log.clear();
    return *player_;
  }

  // The lines of the shared log that start with the prefix.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : parts_.log) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  static std::unique_ptr<MpChatMsg> Chat(int32_t side, uint32_t id) {
    auto chat = std::make_unique<MpChatMsg>();
    chat->SetSide(side);
    chat->SetMessageId(id);
    chat->SetText("hello");
    return chat;
  }

  // The order of the members matters: the link points into the parts and the player uses both, so
  // the player comes last and is destroyed first.
  TestPlayerParts parts_;
  RecordingLink link_;
  RecordingGalaxyWindow window_;
  PlayerTestHost host_;
  std::unique_ptr<HumanPlayer> player_;
};

TEST_F(HumanPlayerTest, SetUpAnswersZeroUntilTheAdvisorIsReadyThenSendsOneSpeedOrder) {
  // Set before Make, so that the count is in place when the player starts to ask its advisor.
  parts_.advisor_ready_after = 3;
  HumanPlayer& player = Make();
  // Set-up is meant to be called again and again: with a count of 3, two calls answer 0 and the
  // third answers 1. Nothing may be sent while it waits, or each further call would repeat the
  // speed order.
  EXPECT_EQ(player.SetUp(), 0);
  EXPECT_EQ(player.SetUp(), 0);
  EXPECT_TRUE(Lines("Send").empty());
  EXPECT_EQ(player.SetUp(), 1);
  EXPECT_EQ(Lines("Send"), std::vector<std::string>{"Send 640 side 1 60"});
  // Three calls were made but the notices were cleared once.
  EXPECT_EQ(Lines("ClearNotices").size(), 1u);
  EXPECT_EQ(player.GetSpeedLevel(), 2);
  EXPECT_EQ(player.Kind(), PlayerController::kHumanKind);
}

TEST_F(HumanPlayerTest, SpeedCommandsSetTheLevelAndSendItsDayLength) {
  struct Case {
    int32_t command, level, value;
  };
  // Commands 33 to 36 and 38 to 41 are two sets for the same levels 1 to 4. The message carries
  // the day length and not the level, so 35 and 40 both set level 3 and send 12.
  for (const Case c : {Case{33, 1, 600}, Case{34, 2, 60}, Case{35, 3, 12}, Case{36, 4, 4}, Case{38, 1, 600},
                       Case{39, 2, 60}, Case{40, 3, 12}, Case{41, 4, 4}}) {
    // A new player for each case empties the log, so the single expected line is this command's.
    HumanPlayer& player = Make();
    player.DoCommand(c.command, ObjectKeyValueSet(), ObjectKey(), nullptr);
    EXPECT_EQ(Lines("Send"), std::vector<std::string>{"Send 640 side 1 " + std::to_string(c.value)}) << c.command;
    EXPECT_EQ(player.GetSpeedLevel(), c.level) << c.command;
  }
}

TEST_F(HumanPlayerTest, SuspendingTwiceRemembersTheFirstLevelAndASecondRestoreDoesNothing) {
  HumanPlayer& player = Make();
  player.DoCommand(35, ObjectKeyValueSet(), ObjectKey(), nullptr);
  parts_.log.clear();
  // The first suspension remembers level 3 and drops to 1. If the second remembered again, it
  // would store 1 and the original speed would be lost.
  player.SuspendSpeed(1);
  player.SuspendSpeed(1);
  EXPECT_EQ(player.GetSpeedLevel(), 1);
  EXPECT_EQ(player.GetRememberedSpeedLevel(), 3);
  player.SuspendSpeed(0);
  EXPECT_EQ(player.GetSpeedLevel(), 3);
  // The restore has set the remembered level back to 0, which means there is nothing to restore,
  // so this call sends nothing.
  player.SuspendSpeed(0);
  // Four calls make two messages: 600 for the drop to level 1 and 12 for the return to level 3.
  EXPECT_EQ(Lines("Send"), (std::vector<std::string>{"Send 640 side 1 600", "Send 640 side 1 12"}));
  EXPECT_EQ(player.GetRememberedSpeedLevel(), 0);
}

TEST_F(HumanPlayerTest, ARememberedLevelAboveFourRestoresLevelTwo) {
  HumanPlayer& player = Make();
  // There are four levels, so 7 cannot be restored as it stands; level 2 with its day length of 60
  // takes its place.
  player.SetRememberedSpeedLevel(7);
  player.SuspendSpeed(0);
  EXPECT_EQ(player.GetSpeedLevel(), 2);
  EXPECT_EQ(Lines("Send"), std::vector<std::string>{"Send 640 side 1 60"});
}

TEST_F(HumanPlayerTest, ALanGuestTellsTheAdvisorBeforeSendingEveryoneElseAfter) {
  FakeLanGame lan;
  lan.guest = 1;
  for (const bool guest : {true, false}) {
    // The second pass has no LAN game at all, which counts as not being a guest.
    host_.lan = guest ? &lan : nullptr;
    HumanPlayer& player = Make();
    player.DoCommand(34, ObjectKeyValueSet(), ObjectKey(), nullptr);
    const std::vector<std::string> expected =
        guest ? std::vector<std::string>{"RepeatsOrder none", "ForgetRefusal", "Submitted none", "Send 640 side 1 60"}
              : std::vector<std::string>{"RepeatsOrder none", "Send 640 side 1 60", "ForgetRefusal", "Submitted none"};
    // The whole log is compared, so the order is part of the check. The question about a repeated
    // order comes first in both cases; just the place of the send changes.
    EXPECT_EQ(parts_.log, expected) << (guest ? "guest" : "no LAN game");
  }
}

TEST_F(HumanPlayerTest, ARefusedMessageIsNeitherSentNorPassedOn) {
  HumanPlayer& player = Make();
  auto speed = std::make_unique<NetMsg280>();
  speed->SetSide(1);
  // The lengths that belong to a level are 600, 60, 12 and 4, so 7 makes the message invalid.
  speed->SetDayLength(7);  // no speed level's
  player.SubmitOrder(std::move(speed), 0);
  // The log is empty altogether, so the advisor was not even asked about a repeat.
  EXPECT_TRUE(parts_.log.empty());
  // A null message is accepted and does nothing.
  player.SubmitOrder(nullptr, 0);
  EXPECT_TRUE(parts_.log.empty());
}

TEST_F(HumanPlayerTest, OptionsCommandsFlipTheHiddenBitOfTheirCategory) {
  HumanPlayer& player = Make();
  // The categories stand in the order of commands 369 to 377 and do not rise steadily: 370 belongs
  // to 128 and 377 to 32.
  const int32_t categories[9] = {1, 128, 16, 4, 8, 64, 256, 512, 32};
  for (int32_t i = 0; i < 9; ++i) {
    const int32_t command = 369 + i;
    parts_.queue->categories[categories[i]] = 0x11;
    player.DoCommand(command, ObjectKeyValueSet(), ObjectKey(), nullptr);
    // The command flips bit 4 alone: 0x11 becomes 0x15, and the same command turns it back to
    // 0x11. The other bits stay as they were.
    EXPECT_EQ(parts_.queue->categories[categories[i]], 0x15) << command;
    player.DoCommand(command, ObjectKeyValueSet(), ObjectKey(), nullptr);
    EXPECT_EQ(parts_.queue->categories[categories[i]], 0x11) << command;
  }
  // Nine entries for nine commands show that no command touched another category.
  EXPECT_EQ(parts_.queue->categories.size(), 9u);
  EXPECT_TRUE(Lines("Send").empty());
}

TEST_F(HumanPlayerTest, ChatLinesNeverReachTheQueueAndOnlyTheOtherSidesMakeNotices) {
  HumanPlayer& player = Make();
  // A line from the player's own side is dropped, while one from side 2 makes a notice. Neither is
  // kept in the message queue.
  player.Enqueue(Chat(1, 5));
  EXPECT_TRUE(Lines("Chat").empty());
  player.Enqueue(Chat(2, 6));
  EXPECT_EQ(Lines("Chat"), std::vector<std::string>{"Chat 2 hello"});
  EXPECT_TRUE(player.Messages().Empty());
  auto own = Chat(1, 7);
  auto other = Chat(2, 8);
  // Observing answers 1 for both lines, though just the other side's adds a notice. The messages
  // are passed by reference, so the test still owns them.
  EXPECT_EQ(player.ObserveMessage(*own), 1);
  EXPECT_EQ(player.ObserveMessage(*other), 1);
  EXPECT_EQ(Lines("Chat"), (std::vector<std::string>{"Chat 2 hello", "Chat 2 hello"}));
  // A message that is not chat does enter the queue, which shows that the empty queue above was
  // due to the kind of message.
  auto step = std::make_unique<NetMsg5>();
  step->SetSide(1);
  step->SetMessageId(9);
  player.Enqueue(std::move(step));
  EXPECT_EQ(player.Messages().Size(), 1u);
}

TEST_F(HumanPlayerTest, NotificationHandlersReachTheScreenWithTheirValues) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing; the keys
    // they use are constants of this file.
    void (*call)(HumanPlayer&);
    std::vector<std::string> screen;
    std::vector<std::pair<int32_t, int32_t>> sounds;
  };
  const std::string system = test::KeyText(kSystem);
  const std::string queue = test::KeyText(kQueue);
  const std::string fleet = test::KeyText(kFleet);
  // A -1 in a status line stands in the place of the value that the handler was not given: 0x141
  // fills the second and 0x142 the first. The set forms of 0x14F and 0x150 play a sound, the clear
  // forms only refresh. Without a Side the maintenance counter shows zeros whatever values arrive.
  const std::vector<Case> cases = {
      {"0x121", [](HumanPlayer& p) { p.OnUiNotif121(77); }, {"Counter 332 77 1000"}, {}},
      {"0x122", [](HumanPlayer& p) { p.OnUiNotif122(78); }, {"Counter 333 78 1000"}, {}},
      {"0x140", [](HumanPlayer& p) { p.OnUiNotif140(kSystem, 50); }, {"Progress " + system + " 50 0", "Refresh " + system}, {}},
      {"0x141", [](HumanPlayer& p) { p.OnUiNotif141(kSystem, 50); }, {"Status " + system + " -1 50"}, {}},
      {"0x142", [](HumanPlayer& p) { p.OnUiNotif142(kSystem, 30); }, {"Status " + system + " 30 -1"}, {}},
      {"0x14F set", [](HumanPlayer& p) { p.OnUiNotif14f(kSystem, 1); }, {"Refresh " + system}, {{7, 621}}},
      {"0x14F clear", [](HumanPlayer& p) { p.OnUiNotif14f(kSystem, 0); }, {"Refresh " + system}, {}},
      {"0x150 set", [](HumanPlayer& p) { p.OnUiNotif150(kSystem, 2); }, {"Refresh " + system}, {{7, 620}}},
      {"0x150 clear", [](HumanPlayer& p) { p.OnUiNotif150(kSystem, 0); }, {"Refresh " + system}, {}},
      {"0x160", [](HumanPlayer& p) { p.OnUiNotif160(kQueue, 3); }, {"ProductionRow " + queue, "Refresh " + queue}, {}},
      {"0x161", [](HumanPlayer& p) { p.OnUiNotif161(kQueue, 9); }, {"ProductionProgress " + queue + " 9"}, {}},
      {"0x321", [](HumanPlayer& p) { p.OnUiNotif321(kQueue, kSystem); }, {"ProductionItem " + queue + " " + system}, {}},
      {"0x520", [](HumanPlayer& p) { p.OnUiNotif520(kQueue, "Hull"); }, {"ProductionText " + queue + " Hull"}, {}},
      {"0x102", [](HumanPlayer& p) { p.OnUiNotif102(kFleet); }, {"Changed " + fleet}, {}},
      {"0x107", [](HumanPlayer& p) { p.OnUiNotif107(kFleet); }, {"Refresh " + fleet}, {}},
      {"0x302", [](HumanPlayer& p) { p.OnUiNotif302(kFleet, kSystem); }, {"Moved " + fleet + " " + system}, {}},
      {"0x300", [](HumanPlayer& p) { p.OnUiNotif300(kFleet, kSystem, kQueue); },
       {"Moved " + fleet + " " + system, "Changed " + fleet}, {}},
      {"0x600 without the Side", [](HumanPlayer& p) { p.OnUiNotif600(10, 4); }, {"Counter 334 0 0"}, {}},
      {"0x120 without the Side", [](HumanPlayer& p) { p.OnUiNotif120(6); }, {"Counter 334 0 0"}, {}},
      {"0x151", [](HumanPlayer& p) { p.OnUiNotif151(kSystem, 1); }, {}, {}},
  };
  for (const Case& c : cases) {
    HumanPlayer& player = Make();
    // The window and the host are shared by all cases, and Make empties just the parts' log, so
    // these two are cleared here.
    window_.ClearLog();
    host_.sounds.clear();
    c.call(player);
    EXPECT_EQ(window_.log(), c.screen) << c.name;
    EXPECT_EQ(host_.sounds, c.sounds) << c.name;
  }
}

TEST_F(HumanPlayerTest, SideResourceHandlersTellTheAdvisor) {
  HumanPlayer& player = Make();
  player.OnUiNotif600(10, 4);
  player.OnUiNotif120(6);
  // 0x0FFFFFFF has all bits below 0x10000000 set and tells the advisor nothing, while 0x10000001,
  // which is 268435457, is passed on whole.
  player.OnUiNotif128(0x0FFFFFFF);
  player.OnUiNotif128(0x10000001);
  EXPECT_EQ(parts_.log, (std::vector<std::string>{"ResourceTotal 10 4", "ResourceValue 6", "Victory 268435457"}));
}

// A model whose counters 2, 3, 6 and 7 hold the values, through its saved form (play never writes 2 and 3).
std::unique_ptr<AdvisorWorldModel> ModelWithCounters(int32_t c2, int32_t c3, int32_t c6, int32_t c7) {
  // Saves a blank model, overwrites four of its words in the bytes and loads the result.
  AdvisorWorldModel blank;
  io::MemoryWriter writer(1 << 20);
  EXPECT_EQ(blank.Save(writer), 1);
  std::vector<uint8_t> bytes = writer.TakeBytes();
  // The 31 words stand before the cursor's presence word.
  const size_t words = bytes.size() - 4 - 4 * AdvisorWorldModel::kWordCount;
  const auto put = [&](int32_t index, int32_t value) {
    for (int32_t b = 0; b < 4; ++b) {
      // Writes the low byte first: 250 becomes FA 00 00 00, and counter 6 starts 24 bytes into the
      // words. The cast to unsigned keeps the shift well defined for negative values.
      bytes[words + 4 * index + b] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * b));
    }
  };
  put(2, c2);
  put(3, c3);
  put(6, c6);
  put(7, c7);
  auto model = std::make_unique<AdvisorWorldModel>();
  io::MemoryReader reader(bytes);
  EXPECT_EQ(model->Load(reader), 1);
  return model;
}

TEST_F(HumanPlayerTest, ANewDaySetsTheAdvisorsMoodFromItsCounters) {
  struct Case {
    int32_t c2, c3, c6, c7, mood;
  };
  // With counters 2 and 3 equal, 6 and 7 decide: 250 to 100 gives 4, 300 to 100 gives 2, 51 and
  // 199 to 100 give 8, 50 to 100 gives 16, and 30 to 0 gives 2. A difference between 2 and 3 goes
  // first: 5 against 3 gives 1 and 3 against 4 gives 32, though 250 to 100 alone would give 4.
  for (const Case c : {Case{0, 0, 250, 100, 4}, Case{0, 0, 30, 0, 2}, Case{0, 0, 300, 100, 2},
                       Case{0, 0, 50, 100, 16}, Case{0, 0, 51, 100, 8}, Case{0, 0, 199, 100, 8},
                       Case{4, 3, 0, 0, 2}, Case{5, 3, 250, 100, 1}, Case{3, 4, 250, 100, 32}, Case{3, 5, 0, 0, 64}}) {
    HumanPlayer& player = Make();
    parts_.advisor->model = ModelWithCounters(c.c2, c.c3, c.c6, c.c7);
    // Reads a patched counter back, so a change in the saved layout fails here and not as a
    // puzzling mood below.
    ASSERT_EQ(parts_.advisor->model->GetWord(6), c.c6);
    parts_.advisor->SetOrdersToday(5);
    // Starts from 64, which differs from every expected mood but the last, so the other cases need
    // a real change.
    parts_.advisor->SetMood(64);
    player.OnNewDay();
    EXPECT_EQ(parts_.advisor->GetMood(), c.mood) << c.c2 << " " << c.c3 << " " << c.c6 << " " << c.c7;
    // The new day also sets the count of orders back from 5 to 0.
    EXPECT_EQ(parts_.advisor->GetOrdersToday(), 0);
  }
}

TEST_F(HumanPlayerTest, BattleAnswersSetTheChoiceAndTellTheLanGameOncePerAnswer) {
  FakeLanGame lan;
  host_.lan = &lan;
  HumanPlayer& player = Make();
  const ObjectKey battle = ObjectKey::Make(0x90, 7);
  // The tick and the battle key are kept by the player, so that the answers below need not name
  // the battle again.
  player.AskBattleChoice(12, battle, 0);
  // Without a game the side status answers with every flag clear: no retreat.
  EXPECT_EQ(Lines("BattleQuestion"), std::vector<std::string>{"BattleQuestion " + test::KeyText(battle) + " 0"});
  EXPECT_EQ(parts_.queue->battle_window_ready, 1);
  EXPECT_EQ(player.GetRequestTick(), 12);
  EXPECT_EQ(player.GetBattleKey(), battle);

  // The first argument picks the choice, 1 for code 1 and 0 for code 2. With code 1 the second
  // argument sets the weight: 10000 when it is 1, and 0 when it is 0.
  player.ChooseBattleType(1, 1, nullptr);
  EXPECT_EQ(player.GetChoiceCode(), 1);
  EXPECT_EQ(player.GetChoiceWeight(), 10000.0f);
  player.ChooseBattleType(1, 0, nullptr);
  EXPECT_EQ(player.GetChoiceWeight(), 0.0f);
  player.ChooseBattleType(0, 0, nullptr);
  EXPECT_EQ(player.GetChoiceCode(), 2);
  player.AskBattleDone(14, battle, 0);
  // The new question clears the previous answer, so an old choice cannot pass for an answer to it.
  EXPECT_EQ(player.GetChoiceCode(), 0);
  player.ConfirmBattleDone(nullptr);
  EXPECT_EQ(player.GetChoiceCode(), 3);
  // Three battle types and one confirmation make four answers; the two questions add none.
  EXPECT_EQ(lan.battle_decisions, 4);
  EXPECT_EQ(Lines("Answered").size(), 4u);
}

TEST(RetreatPermitTest, ARetreatIsOfferedOnlyWhenTheStatusAnsweredAUnitCanMoveASystemWasFoundAndNothingBlocks) {
  struct Case {
    int32_t answered, blocked, can_leave, has_destination, permit;
  };
  // The first case meets all four conditions, and the next four each break one of them. The last
  // has 2 as its blocked value, so a value other than 1 refuses as well.
  for (const Case c : {Case{1, 0, 1, 1, 1}, Case{0, 0, 1, 1, 0}, Case{1, 1, 1, 1, 0}, Case{1, 0, 0, 1, 0},
                       Case{1, 0, 1, 0, 0}, Case{1, 2, 1, 1, 0}}) {
    EXPECT_EQ(HumanPlayer::RetreatPermit(c.answered, c.blocked, c.can_leave, c.has_destination), c.permit)
        << c.answered << c.blocked << c.can_leave << c.has_destination;
  }
}

TEST_F(HumanPlayerTest, AnOpponentTakingCommandDisablesResolveOnlyOutsideLan) {
  FakeLanGame lan;
  HumanPlayer& player = Make();
  player.NoteOpponentChoice(1, ObjectKey(), 1, 0.0f);
  player.NoteOpponentChoice(1, ObjectKey(), 2, 0.0f);
  // Two choices were noted and one line came out, so one of them leaves the vote window alone.
  EXPECT_EQ(window_.log(), std::vector<std::string>{"Vote 0 1"});
  window_.ClearLog();
  host_.lan = &lan;
  // The same choice as the last one above, with a LAN game now present, changes nothing on the
  // screen.
  player.NoteOpponentChoice(1, ObjectKey(), 2, 0.0f);
  EXPECT_TRUE(window_.log().empty());
}

TEST_F(HumanPlayerTest, TheEndOfAStepShowsSpeedZeroWhileTheLanCampaignIsPausedOrItsLinkIsDown) {
  struct Case {
    bool lan;
    int32_t running, paused, link_up, shown;
  };
  // The display shows 0 when a LAN campaign is running and is either paused or without its link.
  // The last case is paused and has no link, but its campaign is not running, so the real level 3
  // is shown.
  for (const Case c : {Case{false, 0, 0, 0, 3}, Case{true, 1, 0, 1, 3}, Case{true, 1, 1, 1, 0},
                       Case{true, 1, 0, 0, 0}, Case{true, 0, 1, 0, 3}}) {
    FakeLanGame lan;
    lan.campaign_running = c.running;
    lan.paused = c.paused;
    lan.link_up = c.link_up;
    host_.lan = c.lan ? &lan : nullptr;
    HumanPlayer& player = Make();
    player.SetSpeedLevel(3);
    // Cleared after the level is set, so that the lines compared are those of the end of the step.
    window_.ClearLog();
    player.EndStep();
    EXPECT_EQ(window_.log(), (std::vector<std::string>{"RefreshWindows", "Day 0 " + std::to_string(c.shown)}))
        << c.lan << c.running << c.paused << c.link_up;
    EXPECT_EQ(Lines("AdvisorEndStep").size(), 1u);
  }
}

TEST_F(HumanPlayerTest, TheRecordRoundTripsAndALoadMakesTheAdvisorOfItsSide) {
  HumanPlayer& player = Make(2);
  player.DoCommand(35, ObjectKeyValueSet(), ObjectKey(), nullptr);
  // A value other than 0, so that the check after loading can tell whether it came through the
  // record.
  player.SetRememberedSpeedLevel(4);
  parts_.queue->categories[16] = 5;
  player.SetAdvisorMute(1);
  io::MemoryWriter writer(1 << 20);
  ASSERT_EQ(player.Save(writer), 1);
  const std::vector<uint8_t> bytes = writer.TakeBytes();

  parts_.log.clear();
  HumanPlayer loaded(parts_);
  // A player made without a side has no advisor yet; the side comes from the record, and loading
  // then makes the advisor for it.
  EXPECT_EQ(loaded.Advisor(), nullptr);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Load(reader), 1);
  // Loading must use up the record exactly, or whatever is saved after it would be read from the
  // wrong place.
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(parts_.log, std::vector<std::string>{"MakeAdvisor 2"});
  EXPECT_EQ(loaded.GetSide(), 2);
  EXPECT_EQ(loaded.GetSpeedLevel(), 3);
  // The remembered level was 4 when saved and is 0 here. As saving again gives the same bytes,
  // that level is not part of the record.
  EXPECT_EQ(loaded.GetRememberedSpeedLevel(), 0);
  EXPECT_EQ(loaded.GetReservedWord(), 0);
  ASSERT_NE(loaded.Advisor(), nullptr);
  EXPECT_EQ(loaded.Advisor()->GetStateWord(), AdvisorBase::kMuted);
  // Pointers cannot be saved, so loading has to link the advisor and the queue to each other
  // again, in both directions.
  EXPECT_EQ(parts_.advisor->linked_queue, &loaded.Queue());
  EXPECT_EQ(parts_.queue->linked_advisor, loaded.Advisor());
  EXPECT_EQ(parts_.queue->side, 2);
  EXPECT_EQ(parts_.queue->categories.at(16), 5);
  io::MemoryWriter again(1 << 20);
  ASSERT_EQ(loaded.Save(again), 1);
  EXPECT_EQ(again.TakeBytes(), bytes);
}

TEST_F(HumanPlayerTest, ARecordOfAnotherSideFailsToLoad) {
  // A player of side 3 can be made and saved, but it gets no advisor. This gives a well-formed
  // record whose side is the one thing wrong.
  HumanPlayer stray(3, parts_);
  EXPECT_EQ(stray.Advisor(), nullptr);
  io::MemoryWriter writer(1 << 20);
  ASSERT_EQ(stray.Save(writer), 1);
  const std::vector<uint8_t> bytes = writer.TakeBytes();
  parts_.log.clear();
  HumanPlayer loaded(parts_);
  io::MemoryReader reader(bytes);
  EXPECT_EQ(loaded.Load(reader), 0);
  EXPECT_EQ(loaded.Advisor(), nullptr);
  // The side is checked before the advisor is made, so a failed load leaves none behind.
  EXPECT_TRUE(Lines("MakeAdvisor").empty());
}

TEST_F(HumanPlayerTest, TheFactoryMakesPlayersOfSidesOneAndTwoOrABlankOne) {
  EXPECT_EQ(MakeHumanPlayer(3, parts_), nullptr);
  // Side 0 asks for a blank player with no advisor, the state from which a record can be loaded;
  // side 3 gets null.
  std::unique_ptr<PlayerController> blank = MakeHumanPlayer(0, parts_);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->GetSide(), 0);
  EXPECT_EQ(dynamic_cast<HumanPlayer&>(*blank).Advisor(), nullptr);
  std::unique_ptr<PlayerController> side2 = MakeHumanPlayer(2, parts_);
  ASSERT_NE(side2, nullptr);
  EXPECT_EQ(side2->Kind(), PlayerController::kHumanKind);
  EXPECT_EQ(parts_.advisor->side(), 2);
  EXPECT_NE(dynamic_cast<HumanSeat*>(side2.get()), nullptr);
}

TEST_F(HumanPlayerTest, MenusShowTheAdvisorsStateAndTheCategories) {
  HumanPlayer& player = Make();
  parts_.advisor->SetActive(1);
  parts_.advisor->suggestion_idle = 0;
  parts_.advisor->tasks_on = {278};
  // Two state bits are set together; of the items checked below, 283 ends up ticked and 286 does
  // not.
  parts_.advisor->SetStateWord(AdvisorBase::kVerbose | AdvisorBase::kSwitchedOff);
  MenuItemStates advisor_menu;
  advisor_menu[272] = MenuItemState{1, 0};  // present entries keep their enabled value
  player.UpdateAdvisorMenu(&advisor_menu);
  // Item 272 was in the map with enabled 1 and keeps it, while 273 was missing and is added with a
  // value worked out from the advisor's state.
  EXPECT_EQ(advisor_menu.at(272).enabled, 1);
  EXPECT_EQ(advisor_menu.at(273).enabled, 0);
  EXPECT_EQ(advisor_menu.at(277).enabled, 1);
  EXPECT_EQ(advisor_menu.at(275).enabled, 1);
  EXPECT_EQ(advisor_menu.at(283).checked, 1);
  EXPECT_EQ(advisor_menu.at(286).checked, 0);
  EXPECT_EQ(advisor_menu.at(277).checked, 0);
  // The tick comes from the tasks that are on, which hold 278 and not 277.
  EXPECT_EQ(advisor_menu.at(278).checked, 1);

  // Bit 4 hides a category and the tick is its opposite: item 370 loses its tick for category 128,
  // while 369 keeps the tick for category 1, whose bit is clear.
  parts_.queue->categories[128] = 4;
  MenuItemStates options;
  player.UpdateOptionsMenu(&options);
  EXPECT_EQ(options.at(284).enabled, 1);
  EXPECT_EQ(options.at(369).checked, 1);
  EXPECT_EQ(options.at(370).checked, 0);  // category 128 is hidden
  EXPECT_EQ(options.at(377).enabled, 1);
}

TEST_F(HumanPlayerTest, ThePollTicksTheAdvisorAndTheRepeatsAndShowsNothingWithoutADriver) {
  HumanPlayer& player = Make();
  // One poll ticks the advisor and polls the repeats once each, even while the game counts as
  // held; just the showing of notices waits.
  player.Poll();
  EXPECT_EQ(parts_.advisor->ticks, 1);
  EXPECT_EQ(parts_.repeats->polls, 1);
  // Without a step driver the game counts as held.
  EXPECT_EQ(parts_.queue->shown, 0);
  EXPECT_TRUE(Lines("TakeGroup").empty());
  player.SetHold(5);
  // A release with 2 leaves the hold of 5 untouched, and a release with 1 clears it whole. Taking
  // away the 1, or its bit, would leave 4 instead.
  player.ReleaseHold(2);
  EXPECT_EQ(player.GetHoldValue(), 5);
  player.ReleaseHold(1);
  EXPECT_EQ(player.GetHoldValue(), 0);
}

TEST_F(HumanPlayerTest, CountingAStepSendsTheSidesAcknowledgement) {
  HumanPlayer& player = Make(2);
  // Counting a step also sends message 5 for the player's own side, so counter and acknowledgement
  // go together.
  player.CountStep();
  EXPECT_EQ(player.GetStepCounter(), 1);
  EXPECT_EQ(Lines("Send"), std::vector<std::string>{"Send 5 side 2 0"});
  player.DoCommand(5, ObjectKeyValueSet(), ObjectKey(), nullptr);
  // Command 5 sends the same kind of message by hand; the log still holds the first, which makes
  // two.
  EXPECT_EQ(Lines("Send").size(), 2u);
}

}  // namespace
}  // namespace qor::player
