// The payload message and its event: the saved forms, the bounds of the message, and the event scheduled,
// saved, loaded and deleted once it has run in a game run by the real manager.
#include "sim/orders/payload_message.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "sim/commands/payload_event.h"
#include "sim/event_queue.h"
#include "sim/game_manager.h"
#include "sim/message_factory.h"
#include "support/managed_game.h"
#include "support/rank_classes.h"
#include "support/saved_form.h"
#include "support/synthetic_campaign.h"

namespace qor {
namespace {

// Gives null when the factory's message is of another type. The cast comes before release() so
// that on failure the base pointer still owns the message and frees it; once the cast has held,
// ownership passes to the typed pointer and only one owner remains.
std::unique_ptr<PayloadMessage> NewPayloadMessage(int32_t side, int32_t delay, int32_t a, int32_t b) {
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(PayloadMessage::kTypeId);
  auto* payload = dynamic_cast<PayloadMessage*>(message.get());
  if (payload == nullptr) return nullptr;
  message.release();
  payload->SetSide(side);
  payload->SetDelay(delay);
  payload->SetValueA(a);
  payload->SetValueB(b);
  return std::unique_ptr<PayloadMessage>(payload);
}

// Takes a message or an event alike, as both have Save(writer). The bytes are copied out because
// the writer and its buffer end with this call. A failed save is recorded without stopping the
// test.
std::vector<uint8_t> Saved(const auto& thing) {
  io::MemoryWriter writer(1 << 12);
  EXPECT_EQ(thing.Save(writer), 1);
  const auto span = writer.GetBytes();
  return {span.begin(), span.end()};
}

TEST(PayloadMessageTest, RoundTripsInTheSidedFormThenDelayAndValues) {
  test::RegisterTestClasses();
  // Every value differs and one is negative, so two fields swapped in the saved form, or a lost
  // sign, would show in the words below.
  std::unique_ptr<PayloadMessage> message = NewPayloadMessage(2, 9, -7, 0x12345678);
  ASSERT_NE(message, nullptr);
  message->SetMessageId(2000000003u);
  const std::vector<uint8_t> bytes = Saved(*message);
  const std::vector<int32_t> words = test::SavedWords(bytes);
  // id, ok, side, forward, spare, then delay, A, B.
  EXPECT_EQ(words, (std::vector<int32_t>{static_cast<int32_t>(2000000003u), 1, 2, 1, 0, 9, -7, 0x12345678}));
  // The copy starts with zeros, so equal bytes after loading can only come from what the stream
  // held.
  std::unique_ptr<PayloadMessage> copy = NewPayloadMessage(0, 0, 0, 0);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy->Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(Saved(*copy), bytes);
  // A cut body fails with the stream.
  const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
  // The eight words take 32 bytes; 30 are left, so seven words are whole and the last, value B,
  // has two of its four bytes.
  io::MemoryReader short_reader(cut);
  EXPECT_EQ(NewPayloadMessage(0, 0, 0, 0)->Load(short_reader), 0);
}

TEST(PayloadMessageTest, TheEventKeepsItsDueDayValuesAndSideThroughCloneAndSavedForm) {
  test::RegisterTestClasses();
  PayloadEvent3f0 event(11, -12, 2);
  event.SetDueDay(40);
  event.SetTarget(lookup_key::kEmpireSide);
  std::unique_ptr<EventBase> clone = event.Clone();
  // The clone is saved, not the event itself, so a field that Clone dropped would fail the checks
  // on the loaded copy.
  const std::vector<uint8_t> bytes = Saved(*clone);
  std::unique_ptr<EventBase> loaded = CreateEvent(PayloadEvent3f0::kTypeId);
  auto* copy = dynamic_cast<PayloadEvent3f0*>(loaded.get());
  ASSERT_NE(copy, nullptr);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy->Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(copy->GetDueDay(), 40);
  EXPECT_EQ(copy->GetValueA(), 11);
  EXPECT_EQ(copy->GetValueB(), -12);
  EXPECT_EQ(copy->GetSendingSide(), 2);
  EXPECT_EQ(copy->GetTarget(), lookup_key::kEmpireSide);
  // The due day comes right before the three values at the end of the form.
  const std::vector<int32_t> words = test::SavedWords(bytes);
  // With fewer than four words, end() - 4 would point before the vector's start, so the test has
  // to stop here.
  ASSERT_GE(words.size(), 4u);
  EXPECT_EQ(std::vector<int32_t>(words.end() - 4, words.end()), (std::vector<int32_t>{40, 11, -12, 2}));
  // The checksum takes the saved words.
  Crc32 saved;
  saved.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  Crc32 fed;
  // Checksum must feed the same bytes in the same order as Save writes them; a field added to one
  // and not to the other makes the two values differ.
  copy->Checksum(fed);
  EXPECT_EQ(fed.Value(), saved.Value());
  // Starts as a refusal, so the acceptance checked below must have been written by Validate.
  CheckResult result = CheckResult::General(kReasonCheckFailed);
  EXPECT_EQ(copy->Validate(&result), 1);
  EXPECT_TRUE(result.IsAccepted());
}

// A new game run by the real manager.
class PayloadGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    game_ = test::NewSetUpGame(&why);
    ASSERT_NE(game_, nullptr) << why;
    data_ = test::SharedSyntheticStaticData(&why);
    scope_ = std::make_unique<CampaignScope>(game_->campaign());
  }

  // Picks the payload events out of the queue by their dynamic type. The pointers are borrowed
  // from the queue, so take a new list after anything that runs or removes events.
  static std::vector<const PayloadEvent3f0*> Scheduled(const GameManager& manager) {
    std::vector<const PayloadEvent3f0*> found;
    manager.GetTimerQueue()->ForEach([&](const EventBase& event) {
      if (const auto* payload = dynamic_cast<const PayloadEvent3f0*>(&event)) found.push_back(payload);
    });
    return found;
  }

  // Steps until the day has passed `day` (at most `limit` steps).
  static void StepPastDay(test::ManagedGame& game, int32_t day, int32_t limit = 100000) {
    // Reaching the limit ends the loop without a failure, so the caller has to check the day
    // itself.
    for (int32_t i = 0; i < limit && game.manager().Counters().day <= day; ++i) game.StepOnce();
  }

  std::shared_ptr<const StaticData> data_;
  std::unique_ptr<test::ManagedGame> game_;
  // Declared after game_ and so destroyed before it: the scope ends while its campaign still
  // exists.
  std::unique_ptr<CampaignScope> scope_;
};

TEST_F(PayloadGameTest, ThePayloadIsScheduledForItsSidesObjectSavedLoadedAndDeletedAfterItRuns) {
  const int32_t today = game_->manager().Counters().day;
  // Delay 0: due today, and gone once the manager's step has run it.
  std::unique_ptr<PayloadMessage> now = NewPayloadMessage(1, 0, 101, 201);
  CheckResult result;
  // Executed directly, without the pending store, so the event can be seen in the queue before
  // anything is drained.
  ASSERT_EQ(now->Execute(&result), 1);
  ASSERT_TRUE(result.IsAccepted());
  std::vector<const PayloadEvent3f0*> scheduled = Scheduled(game_->manager());
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0]->GetDueDay(), today);
  EXPECT_EQ(scheduled[0]->GetTarget(), lookup_key::kAllianceSide);
  EXPECT_EQ(scheduled[0]->GetValueA(), 101);
  EXPECT_EQ(scheduled[0]->GetValueB(), 201);
  EXPECT_EQ(scheduled[0]->GetSendingSide(), 1);
  game_->manager().DrainQueues();
  EXPECT_TRUE(Scheduled(game_->manager()).empty());

  // Side 2's message, run from the pending store like every message, waits three days.
  std::unique_ptr<PayloadMessage> later = NewPayloadMessage(2, 3, 102, 202);
  later->SetMessageId(2000000001u);
  game_->manager().PostMessage(std::move(later));
  // This drain runs the message and leaves its event queued, since that is due only on today + 3.
  game_->manager().DrainQueues();
  ASSERT_TRUE(game_->manager().GetPendingMessages()->Empty());
  scheduled = Scheduled(game_->manager());
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0]->GetDueDay(), today + 3);
  EXPECT_EQ(scheduled[0]->GetTarget(), lookup_key::kEmpireSide);
  EXPECT_EQ(scheduled[0]->GetSendingSide(), 2);

  const std::vector<uint8_t> bytes = game_->Save();
  ASSERT_FALSE(bytes.empty());
  test::ManagedGame loaded(data_);
  std::string why;
  ASSERT_EQ(loaded.Load(bytes, &why), 1) << why;
  {
    // The fixture's scope is for the first game, so the loaded game's events are read under a
    // scope of its own, which ends before that game is saved and stepped.
    CampaignScope scope(loaded.campaign());
    const std::vector<const PayloadEvent3f0*> kept = Scheduled(loaded.manager());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->GetDueDay(), today + 3);
    EXPECT_EQ(kept[0]->GetValueA(), 102);
    EXPECT_EQ(kept[0]->GetValueB(), 202);
    EXPECT_EQ(kept[0]->GetSendingSide(), 2);
    EXPECT_EQ(kept[0]->GetTarget(), lookup_key::kEmpireSide);
  }
  // Compared before any step, as stepping would change the state; equal bytes show that loading
  // kept everything the save holds.
  EXPECT_EQ(loaded.Save(), bytes);

  StepPastDay(loaded, today + 3);
  CampaignScope scope(loaded.campaign());
  // Shows that the stepping passed the due day and did not merely run into its limit, which would
  // make the empty queue below prove nothing.
  EXPECT_GT(loaded.manager().Counters().day, today + 3);
  EXPECT_TRUE(Scheduled(loaded.manager()).empty());
}

TEST_F(PayloadGameTest, ADelayOrSideOutOfBoundsIsRefusedAndSchedulesNothing) {
  // Both ends of the delay range are included: 0 and kMaxDelayDays pass, one step beyond either is
  // refused. INT32_MAX added to a day above zero would overflow, so the bound has to hold for the
  // delay itself, not for the due day.
  const struct {
    const char* name;
    int32_t side;
    int32_t delay;
    bool accepted;
  } cases[] = {
      {"delay 0", 1, 0, true},
      {"the longest delay", 2, PayloadMessage::kMaxDelayDays, true},
      {"a negative delay", 1, -1, false},
      {"the lowest delay", 1, INT32_MIN, false},
      {"one day too long", 1, PayloadMessage::kMaxDelayDays + 1, false},
      {"the highest delay", 2, INT32_MAX, false},
      {"no side", 0, 1, false},
      {"a side of neither player", 3, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted anew for each case because nothing drains the queue in between: after the two
    // accepted cases it holds two events, and each refused case must leave it at two.
    const size_t before = Scheduled(game_->manager()).size();
    std::unique_ptr<PayloadMessage> message = NewPayloadMessage(c.side, c.delay, 1, 2);
    CheckResult result;
    EXPECT_EQ(message->Validate(&result), c.accepted ? 1 : 0);
    EXPECT_EQ(result.IsAccepted(), c.accepted);
    EXPECT_EQ(message->ValidateForExecution(&result), c.accepted ? 1 : 0);
    // Execute answers 1 for a refused message too; the refusal is told only by the result and by
    // the unchanged number of events.
    EXPECT_EQ(message->Execute(&result), 1);
    EXPECT_EQ(result, c.accepted ? CheckResult::Accepted() : CheckResult::General(kReasonCheckFailed));
    EXPECT_EQ(Scheduled(game_->manager()).size(), before + (c.accepted ? 1 : 0));
  }
}

}  // namespace
}  // namespace qor
