// Battles in LAN games: the host's flow asks the guest's player through the session, the guest's answer
// comes back into the guest side's LAN player, and a lost link in between costs nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "flow/battle_flow.h"
#include "lan_campaign_fixture.h"
#include "net/lan_battle_decision.h"
#include "net/lan_game.h"
#include "sim/player_controller.h"
#include "support/flow_game.h"

namespace qor::net {
namespace {

using test::LanCampaignPair;
using test::LanComputer;
using test::LanTestHuman;

// The side the guest plays. It finds the guest's controller in the host's session and also
// addresses the test notification to the guest's view.
constexpr int32_t kGuest = 2;

// Finds the controller that stands for the guest in the host's own session, where the guest's
// answers end up. It is null until the host's flow has a session. The session owns it, so don't
// keep the pointer across a new or loaded game, which replaces the flow.
PlayerController* GuestSideOnHost(LanCampaignPair& pair) {
  return pair.host.app->session() != nullptr ? pair.host.app->session()->GetController(kGuest) : nullptr;
}

// The journal ends with an update, then only notifications (at least `notifications`), then the question.
void ExpectUpdateNotificationsQuestion(const std::vector<std::string>& journal, const std::string& question,
                                       size_t notifications) {
  // A failed ASSERT leaves only this helper and the calling test goes on. Here it keeps back()
  // from being called on an empty journal.
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back(), question);
  // Walks back from the question over the notifications before it. With update, notification,
  // notification, ask 0, the index starts at 3 and stops at 1, so entry 0 must be the update and
  // the count is 4 - 1 - 1 = 2.
  size_t at = journal.size() - 1;
  while (at > 0 && journal[at - 1] == "notification") --at;
  // An index of 0 would mean nothing stands before the notifications, and the next line would read
  // outside the journal.
  ASSERT_GT(at, 0u);
  EXPECT_EQ(journal[at - 1], "update");
  EXPECT_GE(journal.size() - 1 - at, notifications);
}

// A running campaign whose humans answer as given (0: not until the test decides), with a battle placed
// in the host's game; the frames run until the guest has been asked how to fight.
bool StartWithBattle(LanCampaignPair& pair, int32_t host_answer, int32_t guest_answer, int32_t guest_done = 3) {
  // The answers must be set before the campaign starts, because the shell copies them into each
  // human as it makes it. Changing them afterwards does not reach a human that already exists.
  pair.host.app->shell.choose_answer = host_answer;
  pair.guest.app->shell.choose_answer = guest_answer;
  pair.guest.app->shell.done_answer = guest_done;
  if (!pair.StartCampaign()) return false;
  if (!test::PlaceBattleIn(pair.host.app->campaign(), 1, nullptr)) return false;
  // Both flags are needed: after a lost link a battle can still be pending while its request has
  // not yet been seen again.
  return pair.Until([&] { return pair.guest.state().battlePending && pair.guest.state().battleRequestSeen; });
}

// Every battle answer the host's link has received (unread by the host's session), until `count` came.
std::vector<LanBattleAnswer> AnswersReachingHost(LanCampaignPair& pair, size_t count) {
  // Polls the two links directly instead of running frames, so the host's session never handles
  // the answers. Frames of other types are taken out and dropped as well, so a test should not
  // expect ordinary play to continue after this. On a timeout the list is simply shorter than
  // count, which the caller has to check.
  std::vector<LanBattleAnswer> answers;
  LanTransport& link = *pair.host.state().link;
  test::PollUntil(
      [&] {
        pair.guest.state().link->Poll();
        link.Poll();
        while (std::optional<LanFrame> frame = link.PopFrame()) {
          if (frame->type != static_cast<uint32_t>(LanFrameType::BattleDecisionResponse)) continue;
          if (std::optional<LanBattleAnswer> answer = DecodeBattleAnswer(frame->payload)) answers.push_back(*answer);
        }
      },
      [&] { return answers.size() >= count; });
  return answers;
}

// ---------------------------------------------------------------------------------------------
// The request

TEST(LanBattleRequestTest, TheHostRefusesAKeyOfZeroANegativeTickNoCampaignAndTheGuestAndOffTheLinkRecordsIt) {
  test::GameDataInstall install;
  test::ManualLanClock clock;
  test::SessionUnderTest session(install, clock);
  LanGameState& s = session.game->Record();
  // Each refused row departs from an acceptable request in one respect. Tick 0 is the lowest tick
  // taken and 1 the highest phase.
  const struct {
    const char* name;
    bool hosting, running;
    int32_t tick;
    uint32_t key, phase;
    bool taken;
  } cases[] = {
      {"key 0", true, true, 5, 0, 0, false},
      {"negative tick", true, true, -1, 0x0C000003, 0, false},
      {"no campaign", true, false, 5, 0x0C000003, 0, false},
      {"the guest", false, true, 5, 0x0C000003, 0, false},
      {"phase 2", true, true, 5, 0x0C000003, 2, false},
      {"off the link", true, true, 5, 0x0C000003, 1, true},
      {"tick 0", true, true, 0, 0x0C000004, 0, true},
  };
  // One session serves all the rows, so the state is written afresh each time. Without clearing
  // battlePending, a request taken earlier would hide whether a later one was recorded.
  for (const auto& c : cases) {
    s.active = true;
    s.hosting = c.hosting;
    s.campaignRunning = c.running;
    s.battlePending = false;
    EXPECT_EQ(session.game->BeginBattleDecision(c.tick, c.key, c.phase), c.taken) << c.name;
    EXPECT_EQ(s.battlePending, c.taken) << c.name;
    if (!c.taken) continue;
    EXPECT_EQ(s.battleRequestTick, c.tick) << c.name;
    EXPECT_EQ(s.battleSystemKey, c.key) << c.name;
    EXPECT_EQ(s.battlePhase, c.phase) << c.name;
  }
}

TEST(LanBattleRequestTest, EachRequestFollowsAnUpdateAndTheQueuedNotificationsAndAsksTheGuestOnce) {
  LanCampaignPair pair;
  pair.guest.app->shell.choose_answer = 0;
  ASSERT_TRUE(pair.StartCampaign());
  ASSERT_TRUE(test::PlaceBattleIn(pair.host.app->campaign(), 1, nullptr));
  {
    // Both campaigns live in one process, so the host's must be the current one while its objects
    // are used. The notification is given to the guest's controller on the host and therefore has
    // to cross the link to be seen by the guest's human.
    CampaignScope scope(pair.host.app->campaign());
    GuestSideOnHost(pair)->ReceiveNotification(test::Notification(kGuest, 9));
  }
  std::vector<std::string>& journal = pair.guest.app->shell.journal;
  // Drops what the campaign start noted, so the order checked below belongs to this battle alone.
  journal.clear();
  ASSERT_TRUE(pair.Until([&] { return pair.guest.state().battlePending; }));
  ExpectUpdateNotificationsQuestion(journal, "ask 0", 1);
  bool ours = false;
  // The test notification carries the pair 9 and 10, so an old value of 9 tells it from others the
  // game may have sent.
  for (const auto& received : pair.guest.app->human()->received) {
    const auto* values = dynamic_cast<const IntPairPayload*>(received.get());
    ours = ours || (values != nullptr && values->GetOldValue() == 9);
  }
  EXPECT_TRUE(ours);
  EXPECT_TRUE(pair.host.state().notificationQueue.empty());
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Choose how to fight this battle.");
  const LanGameState& host = pair.host.state();
  const LanGameState& guest = pair.guest.state();
  EXPECT_EQ(guest.battleRequestTick, host.battleRequestTick);
  EXPECT_EQ(guest.battleSystemKey, host.battleSystemKey);
  EXPECT_EQ(pair.host.app->flow->GetState(), kFlowWaitForTypeChoice);
  // Undecided, the guest sends nothing and the host's flow waits.
  for (int i = 0; i < 50; ++i) pair.Frames();
  EXPECT_EQ(pair.host.app->flow->GetState(), kFlowWaitForTypeChoice);
  EXPECT_EQ(GuestSideOnHost(pair)->GetChoiceCode(), PlayerController::kNoChoice);
  // Still a single question after fifty frames: a pending request does not ask the human again on
  // every frame.
  EXPECT_EQ(pair.guest.app->human()->asked, std::vector<int32_t>{0});

  // A repeat of the same phase only shows the question again.
  pair.guest.state().status = "before";
  // Hands the guest the same tick, key and phase directly, without the link. The status text
  // replaced beforehand shows that the repeat was handled, while the list of questions shows that
  // the human was not asked twice.
  test::Deliver(pair.guest, LanFrameType::BattleDecisionRequest,
                EncodeBattleRequest({static_cast<uint32_t>(guest.battleRequestTick), guest.battleSystemKey, 0}));
  EXPECT_EQ(pair.guest.app->human()->asked, std::vector<int32_t>{0});
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Choose how to fight this battle.");
  EXPECT_FALSE(guest.failed);
}

TEST(LanBattleRequestTest, OffTheLinkTheRequestGoesOutOnTheRejoinWhileTheFlowWaitsForExactlyThatPhase) {
  for (const uint32_t phase : {0u, 1u}) {
    LanCampaignPair pair;
    // The guest's human answers at once by default, so only an undecided host player keeps the
    // flow standing in each waiting state.
    pair.host.app->shell.choose_answer = 0;
    pair.host.app->shell.done_answer = 0;
    ASSERT_TRUE(pair.StartCampaign()) << phase;
    ASSERT_TRUE(test::PlaceBattleIn(pair.host.app->campaign(), 1, nullptr));
    pair.guest.game->RetryConnection();
    // Only the host runs frames here. The guest cannot rejoin before the host has noticed the loss
    // and reached its question alone.
    ASSERT_TRUE(test::PollUntil([&] { pair.host.Frame(); },
                                [&] { return pair.host.state().link->State() != LanLinkState::Connected; }));
    // The host finishes what it stepped alone: the flow asks while no guest is there.
    ASSERT_TRUE(pair.host.app->StepUntilState(kFlowWaitForTypeChoice)) << phase;
    EXPECT_TRUE(pair.host.state().battlePending);
    // To reach phase 1 with no guest connected, the choices of both sides are entered on the host.
    // Either one missing would leave the flow waiting for the type choice.
    if (phase == 1) {
      CampaignScope scope(pair.host.app->campaign());
      GuestSideOnHost(pair)->AnswerBattle(PlayerController::kChoiceResolve, 0.0f);
      pair.host.app->human()->Decide(PlayerController::kChoiceResolve, 0.0f);
    }
    const int32_t waiting = phase == 0 ? kFlowWaitForTypeChoice : kFlowWaitForDoneChoice;
    // In phase 0 the flow already stands there, so this takes no step; in phase 1 it runs the
    // battle through to the result.
    ASSERT_TRUE(pair.host.app->StepUntilState(waiting)) << phase;
    EXPECT_EQ(pair.host.state().battlePhase, phase);
    std::vector<std::string>& journal = pair.guest.app->shell.journal;
    journal.clear();
    ASSERT_TRUE(pair.Until([&] { return pair.guest.state().battleRequestSeen; })) << phase;
    EXPECT_EQ(pair.guest.state().battlePhase, phase);
    ExpectUpdateNotificationsQuestion(journal, phase == 0 ? "ask 0" : "ask 1", 0);
    // The snapshot waits for the strategic state the battle keeps the host out of.
    EXPECT_TRUE(pair.host.state().snapshotPending);
    EXPECT_EQ(pair.host.app->flow->GetState(), waiting);
  }
}

TEST(LanBattleRequestTest, ARequestWithoutAHumanPlayerOnTheGuestIsRefused) {
  LanCampaignPair lobby;
  ASSERT_TRUE(lobby.Connect());
  // The pair is only connected, so the guest's application has no flow and no human. Setting the
  // flag by hand leaves the missing player as the obstacle to the request.
  lobby.guest.state().campaignRunning = true;
  test::Deliver(lobby.guest, LanFrameType::BattleDecisionRequest, EncodeBattleRequest({4, 0x0C000003, 0}));
  EXPECT_EQ(lobby.guest.game->GetStatusText(), "Invalid battle decision request.");
  EXPECT_TRUE(lobby.guest.state().failed);
}

// ---------------------------------------------------------------------------------------------
// The guest's answer

TEST(LanBattleAnswerTest, TheGuestSendsOnlyAValidAnswerForThePhaseAndOnlyWhenItChanged) {
  LanCampaignPair pair;
  ASSERT_TRUE(StartWithBattle(pair, 1, 0));
  LanTestHuman* human = pair.guest.app->human();
  ASSERT_NE(human, nullptr);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The rows run in order against one session, so each depends on what was sent before. A weight
  // must be a number from 0 to 10000 inclusive. Repeating (1, 10000) still reports success but
  // sends nothing, while 0.0 followed by -0.0 counts as a change although the two compare equal.
  const struct {
    int32_t choice;
    float weight;
    bool answered;
    bool sent;
  } cases[] = {
      {0, 0.0f, false, false},       {3, 0.0f, false, false},      {1, -1.0f, false, false},
      {1, nan, false, false},        {1, 10000.5f, false, false},  {2, INFINITY, false, false},
      {1, 10000.0f, true, true},     {1, 10000.0f, true, false},   {1, 0.0f, true, true},
      {2, 0.0f, true, true},         {2, -0.0f, true, true},
  };
  std::vector<LanBattleAnswer> expected;
  LanGameState& s = pair.guest.state();
  for (const auto& c : cases) {
    CampaignScope scope(pair.guest.app->campaign());
    human->Decide(c.choice, c.weight);
    EXPECT_EQ(pair.guest.game->SendBattleDecision(), c.answered) << c.choice << " " << c.weight;
    // Four of the five successful rows end up here; the repeated one adds no frame.
    if (c.sent) expected.push_back({{static_cast<uint32_t>(s.battleRequestTick), s.battleSystemKey, 0},
                                    static_cast<uint32_t>(c.choice), c.weight});
  }
  // The answers are compared by position, so a frame sent for a refused or repeated row would
  // shift the list and show up as a mismatch.
  const std::vector<LanBattleAnswer> answers = AnswersReachingHost(pair, expected.size());
  ASSERT_EQ(answers.size(), expected.size());
  for (size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].choice, expected[i].choice) << i;
    // The sign is checked separately because 0.0 == -0.0 holds and the comparison of values alone
    // would miss it.
    EXPECT_EQ(std::signbit(answers[i].weight), std::signbit(expected[i].weight)) << i;
    EXPECT_EQ(answers[i].weight, expected[i].weight) << i;
    EXPECT_EQ(answers[i].question.requestTick, expected[i].question.requestTick) << i;
    EXPECT_EQ(answers[i].question.systemKey, expected[i].question.systemKey) << i;
    EXPECT_EQ(answers[i].question.phase, 0u) << i;
  }
  // A phase-1 request takes only the confirmation.
  {
    // The record is moved to phase 1 by hand, while the human keeps the tick and key it was asked
    // with. Clearing sentChoice makes the next answer count as new.
    CampaignScope scope(pair.guest.app->campaign());
    s.battlePhase = 1;
    s.sentChoice = 0;
    human->Decide(1, 0.0f);
    EXPECT_FALSE(pair.guest.game->SendBattleDecision());
    human->Decide(3, 0.0f);
    EXPECT_TRUE(pair.guest.game->SendBattleDecision());
    // Another battle's question is not this one's.
    s.battleSystemKey ^= 1;
    // Clearing the sent choice again means the refusal comes from the key, which no longer matches
    // the one the human was asked about. The second XOR below restores it.
    s.sentChoice = 0;
    EXPECT_FALSE(pair.guest.game->SendBattleDecision());
    // Without a pending question there is nothing to send.
    s.battleSystemKey ^= 1;
    s.battlePending = false;
    EXPECT_FALSE(pair.guest.game->SendBattleDecision());
  }
  // The host answers no questions of its own.
  EXPECT_FALSE(pair.host.game->SendBattleDecision());
}

// ---------------------------------------------------------------------------------------------
// The host's side

TEST(LanBattleAnswerTest, TheHostTakesOnlyAValidAnswerToThePendingQuestionAndTheSameOneAgain) {
  LanCampaignPair pair;
  ASSERT_TRUE(StartWithBattle(pair, 1, 0));
  LanGameState& s = pair.host.state();
  PlayerController* guest_side = GuestSideOnHost(pair);
  ASSERT_NE(guest_side, nullptr);
  const uint32_t tick = static_cast<uint32_t>(s.battleRequestTick);
  const uint32_t key = s.battleSystemKey;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each row spoils one part of a valid answer. The row for another phase uses code 3, which phase
  // 1 would accept, so that only the phase is wrong.
  const struct {
    const char* name;
    LanBattleAnswer answer;
  } refused[] = {
      {"code 3 in phase 0", {{tick, key, 0}, 3, 0.0f}},     {"code 0", {{tick, key, 0}, 0, 0.0f}},
      {"weight 10000.5", {{tick, key, 0}, 1, 10000.5f}},     {"weight -1", {{tick, key, 0}, 1, -1.0f}},
      {"weight NaN", {{tick, key, 0}, 1, nan}},             {"another tick", {{tick + 1, key, 0}, 1, 0.0f}},
      {"another key", {{tick, key + 1, 0}, 1, 0.0f}},        {"another phase", {{tick, key, 1}, 3, 0.0f}},
  };
  // A refused response fails the session, so each delivery first restores its state. The
  // placeholder status keeps an earlier refusal's text from passing for a new one. No frames run
  // between deliveries, so the flow stays at the same question throughout.
  auto deliver = [&](const Bytes& payload) {
    s.failed = false;
    s.handshakeDone = true;
    s.status = "before";
    test::Deliver(pair.host, LanFrameType::BattleDecisionResponse, payload);
  };
  for (const auto& r : refused) {
    deliver(EncodeBattleAnswer(r.answer));
    EXPECT_EQ(s.status, "Invalid battle decision response.") << r.name;
    EXPECT_EQ(guest_side->GetChoiceCode(), PlayerController::kNoChoice) << r.name;
  }
  // One byte too many is enough for refusal, even though the rest is a valid answer.
  Bytes long_answer = EncodeBattleAnswer({{tick, key, 0}, 1, 0.0f});
  long_answer.push_back(0);
  deliver(long_answer);
  EXPECT_EQ(s.status, "Invalid battle decision response.");

  deliver(EncodeBattleAnswer({{tick, key, 0}, 2, 10000.0f}));
  EXPECT_FALSE(s.failed) << s.status;
  EXPECT_EQ(guest_side->GetChoiceCode(), PlayerController::kChoiceTakeCommand);
  EXPECT_EQ(guest_side->GetChoiceWeight(), 10000.0f);
  // An identical answer has to be accepted again, since the guest sends its answer once more after
  // a rejoin.
  deliver(EncodeBattleAnswer({{tick, key, 0}, 2, 10000.0f}));
  EXPECT_FALSE(s.failed) << s.status;
  EXPECT_EQ(guest_side->GetChoiceCode(), PlayerController::kChoiceTakeCommand);
  // Once answered, another answer is refused and the first stays.
  deliver(EncodeBattleAnswer({{tick, key, 0}, 1, 10000.0f}));
  EXPECT_EQ(s.status, "Invalid battle decision response.");
  EXPECT_EQ(guest_side->GetChoiceCode(), PlayerController::kChoiceTakeCommand);
  // On the guest, a response is not the guest's to take.
  test::Deliver(pair.guest, LanFrameType::BattleDecisionResponse, EncodeBattleAnswer({{tick, key, 0}, 1, 0.0f}));
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Invalid battle decision response.");
}

TEST(LanBattleFlowTest, TheFlowGoesOnWithTheGuestsChoiceAndTheResultConfirmedThenBothClearTheDecision) {
  LanCampaignPair pair;
  ASSERT_TRUE(StartWithBattle(pair, 1, 0, 0));
  LanTestHuman* guest_human = pair.guest.app->human();
  PlayerController* guest_side = GuestSideOnHost(pair);
  ASSERT_NE(guest_human, nullptr);
  ASSERT_NE(guest_side, nullptr);
  {
    CampaignScope scope(pair.guest.app->campaign());
    guest_human->Decide(PlayerController::kChoiceResolve, 250.0f);
  }
  ASSERT_TRUE(pair.Until([&] { return pair.host.app->flow->GetState() != kFlowWaitForTypeChoice; }));
  EXPECT_EQ(guest_side->GetChoiceCode(), PlayerController::kChoiceResolve);
  EXPECT_EQ(guest_side->GetChoiceWeight(), 250.0f);
  // The battle is fought on the host alone; then the result waits for the guest's confirmation.
  ASSERT_TRUE(pair.Until([&] { return pair.guest.state().battlePhase == 1 && pair.guest.state().battleRequestSeen; }));
  EXPECT_EQ(guest_human->asked, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Confirm the battle result.");
  // The host's human confirms at once by default, so these frames show that its confirmation alone
  // does not move the flow on.
  for (int i = 0; i < 20; ++i) pair.Frames();
  EXPECT_EQ(pair.host.app->flow->GetState(), kFlowWaitForDoneChoice);
  {
    CampaignScope scope(pair.guest.app->campaign());
    guest_human->Decide(PlayerController::kChoiceDone, 0.0f);
  }
  ASSERT_TRUE(pair.Until([&] { return pair.host.app->flow->GetState() == kFlowStrat; }));
  pair.Frames();
  EXPECT_FALSE(pair.host.state().battlePending);
  // The guest's question goes with the first update that shows no battle.
  EXPECT_TRUE(pair.guest.state().battlePending);
  // The clock moves only by hand, so the guest keeps its question until this jump lets the next
  // update come due.
  pair.clock.Advance(200000000);
  ASSERT_TRUE(pair.Until([&] { return !pair.guest.state().battlePending; }));
  EXPECT_FALSE(pair.guest.state().battleRequestSeen);
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Connected to host.");
  EXPECT_FALSE(pair.host.state().failed);
  EXPECT_FALSE(pair.guest.state().failed);
}

TEST(LanBattleFlowTest, AnAnswerGivenBeforeTheLinkDroppedGoesAgainAfterTheRejoinAndIsTakenUnchanged) {
  LanCampaignPair pair;
  // The host's own player has not decided: the flow keeps waiting after the guest's answer.
  ASSERT_TRUE(StartWithBattle(pair, 0, 0));
  PlayerController* guest_side = GuestSideOnHost(pair);
  LanTestHuman* guest_human = pair.guest.app->human();
  {
    CampaignScope scope(pair.guest.app->campaign());
    guest_human->Decide(PlayerController::kChoiceTakeCommand, 0.5f);
  }
  ASSERT_TRUE(pair.Until([&] { return guest_side->GetChoiceCode() == PlayerController::kChoiceTakeCommand; }));
  pair.guest.game->RetryConnection();
  // The loss must be seen first. Both conditions of the following wait already held before the
  // link dropped and would pass immediately.
  ASSERT_TRUE(pair.Until([&] { return !pair.guest.state().battleRequestSeen; }));
  ASSERT_TRUE(pair.Until([&] { return pair.guest.state().handshakeDone && pair.guest.state().battleRequestSeen; }));
  ASSERT_TRUE(pair.Until([&] { return pair.guest.state().sentChoice == PlayerController::kChoiceTakeCommand; }));
  for (int i = 0; i < 20; ++i) pair.Frames();
  EXPECT_FALSE(pair.host.state().failed) << pair.host.game->GetStatusText();
  EXPECT_EQ(guest_side->GetChoiceCode(), PlayerController::kChoiceTakeCommand);
  // The human keeps its choice across the rejoin, so the answer goes out again without a second
  // question.
  EXPECT_EQ(guest_human->asked, std::vector<int32_t>{0});
  // The host's player decides: the battle goes on, and the snapshot follows in strategic play.
  {
    CampaignScope scope(pair.host.app->campaign());
    pair.host.app->human()->Decide(PlayerController::kChoiceResolve, 0.0f);
  }
  // Both humans confirm the result by default, so this one decision carries the flow back to
  // strategic play. Waiting for the acknowledgement as well makes sure the guest has dealt with
  // the snapshot before its state is checked.
  ASSERT_TRUE(pair.Until([&] { return pair.host.app->flow->GetState() == kFlowStrat && !pair.host.state().snapshotPending &&
                                      !pair.host.state().awaitingSnapshotAck; }));
  EXPECT_FALSE(pair.guest.state().failed) << pair.guest.game->GetStatusText();
  EXPECT_FALSE(pair.guest.state().battlePending);
}

}  // namespace
}  // namespace qor::net
