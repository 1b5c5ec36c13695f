// The flat layer over the running session: each call reaches the current campaign's session or its local
// human with its arguments, and answers its fixed value without a session or without a human.
#include "sim/session_facade.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/rank_classes.h"
#include "core/base/campaign.h"
#include "core/base/object_key_set.h"
#include "core/base/save_stream.h"
#include "core/objects/host_hooks.h"
#include "core/objects/ui_notice.h"
#include "sim/game_step_driver.h"
#include "sim/message_factory.h"
#include "sim/message_lockstep.h"
#include "sim/ready_for_delete_order.h"
#include "support/test_players.h"

namespace qor {
namespace {

using test::TestAi;
using test::TestHuman;
using test::TestShell;

// A UiNotice whose handlers all do nothing. The battle calls need a real, non-null notice to pass
// on, and the human's log then shows it as the word "notice".
class QuietNotice : public UiNotice {
 public:
  void OnPayloadNotif(int32_t, const NotifPayload&) override {}
  void OnKeyPairNotif(int32_t, ObjectKey, ObjectKey, ObjectKey) override {}
  void OnKeyNotif(int32_t, ObjectKey, ObjectKey) override {}
  void OnValueNotif(int32_t, ObjectKey, int32_t) override {}
  void OnKeyValueNotif(int32_t, ObjectKey, int32_t, int32_t) override {}
  int32_t NoticeType() const override { return 3; }
  int32_t SubjectKind() const override { return 3; }
  std::unique_ptr<UiNotice> CreateInstance() const override { return std::make_unique<QuietNotice>(); }
};

// Builds a NetMsg5 with a chosen id and side and hands ownership to the caller, so a case can
// later look for exactly that id among the held messages.
std::unique_ptr<NetMsg5> AcknowledgementSessionFacade(uint32_t id, int32_t side) {
  auto message = std::make_unique<NetMsg5>();
  message->SetMessageId(id);
  message->SetSide(side);
  return message;
}

// A campaign of its own with a step driver over the test players, made current for the case.
class SessionFacadeTest : public ::testing::Test {
 protected:
  // The campaign is already current when this body runs, because scope_ is a member and members
  // are built first. InstallStepDriver takes ownership of the driver; driver_ is only a borrowed
  // pointer to it.
  SessionFacadeTest() {
    test::RegisterTestClasses();
    driver_ = InstallStepDriver(campaign_, std::make_unique<GameStepDriver>(campaign_, shell_));
  }
  // Destroys the driver while shell_ and campaign_, which it was built on, still exist, since
  // members go only after this body. The load case ends with its driver already taken, so this
  // also runs on a campaign that has none.
  ~SessionFacadeTest() override { TakeStepDriver(campaign_).reset(); }

  // A local game; local side 1 gives a human on side 1, local side 0 two AIs.
  GameSession& NewSession(int32_t local_side) {
    // A case may call this twice, as the order case does to go from two AIs to a human. Fetch the
    // session and Human() again afterwards instead of keeping earlier references.
    driver_->NewGameSession(kLocalGameKind, local_side);
    return *driver_->GetSession();
  }
  // Valid only after NewSession(1): the local human is dereferenced without a null check, and a
  // human of another class makes the cast throw.
  TestHuman& Human() { return dynamic_cast<TestHuman&>(*driver_->GetSession()->GetLocalHuman()); }

  TestShell shell_;
  Campaign campaign_;
  GameStepDriver* driver_ = nullptr;
  // Declared after campaign_, so it is built later and torn down earlier than the campaign it
  // refers to. The layer's free functions take no campaign or driver, so they depend on this one
  // being current.
  CampaignScope scope_{campaign_};
};

// Every call of the human's part of the layer, each with what it answers with a human (the test human
// answers what its fields say) and without one.
struct HumanCall {
  const char* name;
  std::function<int32_t()> call;
  std::vector<std::string> calls;  // what the human was asked
  int32_t answer;                  // with the human
  int32_t fallback;                // without one
};

// The table serves both the case with a human and the case without one. The lambdas hold the
// notice and menu pointers as given, so both objects must outlive the returned vector. Calls that
// return nothing are wrapped to return 0, which makes their answer and fallback equal; for them
// only the log tells whether the human was reached.
std::vector<HumanCall> HumanCalls(UiNotice* notice, MenuItemStates* menu) {
  // Captured by copy below, because the lambda runs after this local is gone. Its two entries give
  // the 2 in "Command 513 2 90000109 (none)", while the empty set of the next row gives 0.
  ObjectKeyValueSet two;
  two.InsertValue(ObjectKey(0x08000001u), 0);
  two.InsertValue(ObjectKey(0x08000002u), 4);
  // The log prints flags in decimal, so 0x30 is expected as 48. The refreshing row expects two
  // entries, in that order. The last two rows expect an empty log, so their answers alone show
  // that the human was read. HumanQueueIsIdle is the one row with a fallback of 1: without a human
  // the queue counts as idle.
  return {
      {"HumanCommand", [two] { HumanCommand(513, two, ObjectKey(0x90000109u), nullptr); return 0; },
       {"Command 513 2 90000109 (none)"}, 0, 0},
      {"HumanCommand with text", [] { HumanCommand(259, ObjectKeyValueSet(), ObjectKey(), "Nova"); return 0; },
       {"Command 259 0 00000002 Nova"}, 0, 0},
      {"HumanSuspendSpeed", [] { HumanSuspendSpeed(); return 0; }, {"SuspendSpeed 1"}, 0, 0},
      {"HumanRestoreSpeed", [] { HumanRestoreSpeed(); return 0; }, {"SuspendSpeed 0"}, 0, 0},
      {"HumanChooseMusicTrack", [] { return HumanChooseMusicTrack(); }, {"ChooseMusicTrack"}, 7, 0},
      {"HumanChooseBattleType", [notice] { HumanChooseBattleType(1, 1, notice); return 0; },
       {"ChooseBattleType 1 1 notice"}, 0, 0},
      {"HumanConfirmBattleDone", [notice] { HumanConfirmBattleDone(notice); return 0; },
       {"ConfirmBattleDone notice"}, 0, 0},
      {"HumanAdvisorNote", [] { HumanAdvisorNote(ObjectKey(0x90000109u)); return 0; }, {"AdvisorNote 90000109"}, 0, 0},
      {"HumanAdvisorTopic", [] { HumanAdvisorTopic(8); return 0; }, {"AdvisorTopic 8"}, 0, 0},
      {"HumanSetAdvisorMute", [] { HumanSetAdvisorMute(1); return 0; }, {"AdvisorMute 1"}, 0, 0},
      {"SessionSetAdvisorValues", [] { SessionSetAdvisorValues(3, 44); return 0; }, {"AdvisorValues 3 44"}, 0, 0},
      {"HumanUpdateAdvisorMenu", [menu] { HumanUpdateAdvisorMenu(menu, 0); return 0; }, {"AdvisorMenu"}, 0, 0},
      {"HumanUpdateAdvisorMenu refreshing", [menu] { HumanUpdateAdvisorMenu(menu, 1); return 0; },
       {"AdvisorMenu", "PokeAdvisor"}, 0, 0},
      {"HumanUpdateOptionsMenu", [menu] { HumanUpdateOptionsMenu(menu); return 0; }, {"OptionsMenu"}, 0, 0},
      {"HumanMessageStore", [] { return HumanMessageStore() != nullptr ? 1 : 0; }, {"MessageStore"}, 1, 0},
      {"HumanQueueSelect", [] { HumanQueueSelect(12); return 0; }, {"DeleteMessage 12"}, 0, 0},
      {"HumanQueueHold", [] { HumanQueueHold(1); return 0; }, {"QueueHold 1"}, 0, 0},
      {"HumanQueueSetEntry", [] { HumanQueueSetEntry(3, 6); return 0; }, {"SetCategoryBits 3 6"}, 0, 0},
      {"HumanQueueGetEntry", [] { return HumanQueueGetEntry(3); }, {"GetCategoryBits 3"}, 5, 0},
      {"HumanQueueCount", [] { return HumanQueueCount(); }, {"DefaultCategoryBits"}, 5, 0},
      {"HumanQueueReset", [] { HumanQueueReset(9); return 0; }, {"ResetCategories 9"}, 0, 0},
      {"HumanClearQueueFlags", [] { HumanClearQueueFlags(0x30); return 0; }, {"ClearUnread 48"}, 0, 0},
      {"HumanSendChat", [] { HumanSendChat("hello"); return 0; }, {"SendChat hello"}, 0, 0},
      // The two answers the session's own phases read too.
      {"HumanIsBusy", [] { return HumanIsBusy(); }, {}, 1, 0},
      {"HumanQueueIsIdle", [] { return HumanQueueIsIdle(); }, {}, 0, 1},
  };
}

TEST_F(SessionFacadeTest, EveryHumanCallReachesTheLocalHumanWithItsArguments) {
  NewSession(1);
  TestHuman& human = Human();
  // Each value differs from the fallback of its row, 7, 5 and 1 against 0 and an idle flag of 0
  // against 1, so a call that missed the human could not pass by chance.
  human.music_track = 7;
  human.category_bits = 5;
  human.busy = 1;
  human.queue_idle = 0;
  // Only the pointer's passage is looked at.
  int32_t store_stand_in = 0;
  human.message_store = reinterpret_cast<NoticeMap*>(&store_stand_in);
  QuietNotice notice;
  MenuItemStates menu;
  for (const HumanCall& c : HumanCalls(&notice, &menu)) {
    SCOPED_TRACE(c.name);
    // Without this the log would grow from row to row, and the second row would already be
    // compared with two entries.
    human.calls.clear();
    EXPECT_EQ(c.call(), c.answer);
    EXPECT_EQ(human.calls, c.calls);
  }
  // The menus were filled by the human.
  EXPECT_EQ(menu.at(272).enabled, 1);
  EXPECT_EQ(menu.at(284).checked, 1);
}

TEST_F(SessionFacadeTest, WithoutAHumanOrASessionEveryHumanCallAnswersItsDefault) {
  QuietNotice notice;
  MenuItemStates menu;
  // The state without a session has to come first, since the fixture starts that way and
  // NewSession then makes one for the second pass.
  for (const int32_t with_session : {0, 1}) {
    if (with_session != 0) NewSession(0);
    SCOPED_TRACE(with_session != 0 ? "two AIs" : "no session");
    for (const HumanCall& c : HumanCalls(&notice, &menu)) {
      SCOPED_TRACE(c.name);
      // The calls column is not compared here, as there is no human whose log could be read.
      EXPECT_EQ(c.call(), c.fallback);
    }
    // The menu is shared by both passes, so this also shows that none of the three menu rows added
    // an entry.
    EXPECT_TRUE(menu.empty());
  }
}

TEST_F(SessionFacadeTest, ASubmittedOrderGoesToTheHumanAndStaysWithTheCallerWithoutOne) {
  std::unique_ptr<MessageBase> order = CreatePlayerMessage(ReadyForDeleteOrder::kTypeId);
  ASSERT_NE(order, nullptr);
  // Kept only to compare addresses once the order has changed hands.
  const MessageBase* raw = order.get();
  // No session, then no human: the caller keeps it.
  HumanSubmitOrder(order, 0);
  // The order is passed by reference, so the caller's pointer is emptied only when a human takes
  // it. An unchanged address means that the same order can be submitted again.
  EXPECT_EQ(order.get(), raw);
  NewSession(0);
  HumanSubmitOrder(order, 1);
  EXPECT_EQ(order.get(), raw);

  NewSession(1);
  HumanSubmitOrder(order, 1);
  EXPECT_EQ(order, nullptr);
  ASSERT_EQ(Human().submitted.size(), 1u);
  EXPECT_EQ(Human().submitted[0].get(), raw);
  EXPECT_EQ(Human().calls, std::vector<std::string>({"SubmitOrder 1"}));
  // An empty order reaches nobody.
  HumanSubmitOrder(order, 0);
  // The order is null since the human took it, so the log still holds just the one earlier entry.
  EXPECT_EQ(Human().calls.size(), 1u);
}

TEST_F(SessionFacadeTest, SessionServicesAnswerThroughTheRunningSession) {
  GameSession& session = NewSession(1);
  EXPECT_EQ(SessionLocalHumanSide(), 1);
  EXPECT_EQ(SessionOpponentIsAi(), 1);
  // Each call uses up an id, starting at 1. The answer without a session is 0, which differs from
  // all three.
  EXPECT_EQ(SessionNextId(), 1u);
  EXPECT_EQ(SessionNextId(), 2u);
  EXPECT_EQ(SessionNextId(), 3u);
  EXPECT_EQ(SessionSetDisplayReady(1), &session);
  EXPECT_EQ(session.GetDisplayReady(), 1);
  // The draws are not fixed, so only the range is checked: SessionRandom(6) answers 0 to 5.
  for (int i = 0; i < 20; ++i) {
    const int32_t draw = SessionRandom(6);
    EXPECT_GE(draw, 0);
    EXPECT_LT(draw, 6);
  }
  shell_.speech_chance = 35;
  EXPECT_EQ(SessionAdvisorTimerStep(0), 35);
  EXPECT_EQ(SessionAdvisorTimerReset(0), &session);
  EXPECT_EQ(shell_.advisor_timer_resets, 1);

  // Side 2's ready-for-delete order is routed into side 2's queue; side 3 sends nothing.
  auto& ai = dynamic_cast<TestAi&>(*session.GetController(2));
  // Side 3 goes first, while the queue is still empty, so a wrongly routed order would show as a
  // size of 1.
  SessionSendReadyForDelete(3, ObjectKey(0x14000201u));
  EXPECT_EQ(ai.Messages().Size(), 0u);
  SessionSendReadyForDelete(2, ObjectKey(0x14000201u));
  // Has to stop the case on failure, because the next line dereferences the message found under
  // the first id.
  ASSERT_EQ(ai.Messages().Size(), 1u);
  EXPECT_EQ(ai.Messages().Find(ai.Messages().FirstId())->TypeId(), ReadyForDeleteOrder::kTypeId);

  // A message the other side refuses is held, listed and released by id.
  Human().observe = 0;
  SessionDeliverMessage(AcknowledgementSessionFacade(type_range::kSide2FirstMessageId + 5, 2), 2);
  EXPECT_EQ(SessionNoticeGroupIds(), std::vector<uint32_t>({type_range::kSide2FirstMessageId + 5}));
  SessionDropNoticeGroup(type_range::kSide2FirstMessageId + 5);
  EXPECT_TRUE(SessionNoticeGroupIds().empty());
  // The ready-for-delete order and the delivered message make two: dropping the held group left
  // side 2's own queue alone.
  EXPECT_EQ(ai.Messages().Size(), 2u);
}

TEST_F(SessionFacadeTest, ThePhasesAndTheVotesReachBothControllers) {
  GameSession& session = NewSession(1);
  auto& ai = dynamic_cast<TestAi&>(*session.GetController(2));
  int32_t flag = 0;
  EXPECT_EQ(SessionSetupStep(&flag), 0);  // side 1 ready, side 2's turn
  EXPECT_EQ(SessionSetupStep(&flag), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(session.GetSetupComplete(), 1u);
  // Like the set-up, a round takes two calls, answering 0 and then 1. The AI's count of 1 shows
  // that it stepped once, not once per call.
  EXPECT_EQ(SessionRoundStep(), 0);
  EXPECT_EQ(SessionRoundStep(), 1);
  EXPECT_EQ(ai.steps_done, 1);
  EXPECT_EQ(SessionDeliverQueued(), 1);
  EXPECT_EQ(SessionResetQueues(), 1);
  // The players are in step before the acknowledgement as well as after it, so the later check
  // would pass even if nobody had counted. The human's step counter of 1 is what proves the move.
  EXPECT_EQ(SessionPlayersInStep(), 1);
  SessionAcknowledge(nullptr);
  EXPECT_EQ(Human().notices_queued, 1);
  // Both counted a step.
  EXPECT_EQ(SessionPlayersInStep(), 1);
  EXPECT_EQ(Human().GetStepCounter(), 1);

  SessionSetPlayersHold(40);
  EXPECT_EQ(SessionPlayersIdle(), 0);
  SessionAnswerVote(1);
  SessionSetPlayersHold(0);
  EXPECT_EQ(SessionPlayersIdle(), 1);
  EXPECT_EQ(SessionStartVote(30), 1);
  EXPECT_EQ(driver_->GetHoldStep(), 30u);
  EXPECT_EQ(Human().GetHoldValue(), 0);  // the test players keep no hold of their own

  // The comparison is with a count taken just before, so polls made by the earlier steps do not
  // matter.
  const int32_t polls = ai.polls;
  session.SetDisplayReady(1);
  SessionPollPlayers();
  EXPECT_EQ(ai.polls, polls + 1);

  Human().battle_answer = 2;
  SessionAskBattleType(5, ObjectKey(0x90000109u), 0);
  // Both start at the opposite of the expected result, 0 against 1 and 1 against 0, so each check
  // proves that the call wrote its value.
  int32_t decided = 0;
  int32_t all_resolve = 1;
  SessionCollectBattleType(&decided, &all_resolve, nullptr, nullptr);
  EXPECT_EQ(decided, 1);
  EXPECT_EQ(all_resolve, 0);
}

TEST_F(SessionFacadeTest, WithoutASessionTheSessionCallsAnswerTheirDefaults) {
  int32_t flag = 0;
  // The defaults are not all 0. Set-up, handshake, delivery, queue reset and the in-step question
  // answer 1, while the round step, the idle question and the vote answer 0. The flag is left
  // unwritten.
  EXPECT_EQ(SessionSetupStep(&flag), 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(SessionStepHandshake(3), 1);
  EXPECT_EQ(SessionDeliverQueued(), 1);
  EXPECT_EQ(SessionResetQueues(), 1);
  EXPECT_EQ(SessionRoundStep(), 0);
  EXPECT_EQ(SessionPlayersInStep(), 1);
  EXPECT_EQ(SessionPlayersIdle(), 0);
  EXPECT_EQ(SessionStartVote(4), 0);
  EXPECT_EQ(SessionLocalHumanSide(), 0);
  EXPECT_EQ(SessionOpponentIsAi(), 0);
  EXPECT_EQ(SessionNextId(), 0u);
  EXPECT_EQ(SessionRandom(6), 0);
  EXPECT_EQ(SessionSetDisplayReady(1), nullptr);
  EXPECT_EQ(SessionAdvisorTimerStep(0), 0);
  EXPECT_EQ(SessionAdvisorTimerReset(0), nullptr);
  EXPECT_EQ(shell_.advisor_timer_resets, 0);
  EXPECT_TRUE(SessionNoticeGroupIds().empty());
  // A starting value that is neither 0 nor 1 shows that the call leaves the result untouched
  // without a session.
  int32_t done = 5;
  SessionCollectBattleDone(&done);
  EXPECT_EQ(done, 5);
  io::MemoryWriter writer(1 << 16);
  EXPECT_EQ(SessionSave(writer.Stream()), 0);
  // The rest do nothing; a message given to the layer is deleted.
  SessionDeliverMessage(AcknowledgementSessionFacade(3, 1), 1);
  SessionRefreshDay();
  SessionDailyUpdate();
  SessionPollPlayers();
  SessionAnswerVote(1);
  SessionSetPlayersHold(1);
  SessionAcknowledge(nullptr);
  SessionSendReadyForDelete(1, ObjectKey(0x14000201u));
  SessionDropNoticeGroup(3);
  // None of the calls above made a session as a side effect; SessionLoad, in the next case, does.
  EXPECT_EQ(driver_->GetSession(), nullptr);
}

TEST_F(SessionFacadeTest, ALoadMakesTheSessionItReadsInto) {
  NewSession(1);
  // Uses up id 1 before saving. The loaded session must then answer 2, where a fresh one would
  // start at 1 again.
  ASSERT_EQ(SessionNextId(), 1u);
  io::MemoryWriter writer(1 << 20);
  ASSERT_EQ(SessionSave(writer.Stream()), 1);
  const std::vector<uint8_t> bytes = writer.TakeBytes();

  // A driver without a session gets an empty one, which reads the saved players.
  TakeStepDriver(campaign_).reset();
  // The old driver is destroyed, so driver_ must be pointed at the new one.
  driver_ = InstallStepDriver(campaign_, std::make_unique<GameStepDriver>(campaign_, shell_));
  ASSERT_EQ(CurrentGameSession(), nullptr);
  io::MemoryReader reader(bytes);
  EXPECT_EQ(SessionLoad(reader.Stream()), 1);
  ASSERT_NE(CurrentGameSession(), nullptr);
  EXPECT_EQ(SessionLocalHumanSide(), 1);
  EXPECT_EQ(SessionNextId(), 2u);

  // Without a driver there is nothing to make a session with.
  TakeStepDriver(campaign_).reset();
  // The driver is gone, so the borrowed pointer is cleared too. The second load gets its own
  // reader over the same bytes, since the first has already been read.
  driver_ = nullptr;
  io::MemoryReader again(bytes);
  EXPECT_EQ(SessionLoad(again.Stream()), 0);
}

}  // namespace
}  // namespace qor
