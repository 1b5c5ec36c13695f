#include "core/posting/event_posting.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/crc32.h"
#include "core/objects/host_hooks.h"
#include "core/base/save_stream.h"
#include "core/posting/event_base.h"
#include "core/posting/change_events.h"
#include "support/factory_table_scope.h"
#include "support/posting_fixture.h"
#include "support/test_game_obj.h"
#include "core/posting/owned_timer_event.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

using test::TestGameObj;
using test::TestWorld;

// Two codes no class of the game uses, for factories that go wrong; 0x372 has the real ReparentToRootEvent.
struct UnusableCode {
  static constexpr int32_t kTypeId = 0x31E;
};
struct WrongKindCode {
  static constexpr int32_t kTypeId = 0x31C;
};
constexpr int32_t kUnusableCode = UnusableCode::kTypeId;
constexpr int32_t kWrongKindCode = WrongKindCode::kTypeId;
constexpr int32_t kPlainCode = ReparentToRootEvent::kTypeId;

// The game's own event classes, then, while it lives, two faulty factories on codes the game leaves free:
// they go again with the case that filed them, so no later case finds them in the event table.
class FaultyFactories {
 public:
  FaultyFactories() {
    RegisterEventFactory(kUnusableCode, [](int32_t code) -> std::unique_ptr<EventBase> {
      auto event = std::make_unique<test::TestSourceEvent>(code);
      event->SetStatus(0);
      return event;
    });
    // A plain event filed under a value-event code: the posters must refuse it.
    RegisterEventFactory(kWrongKindCode, [](int32_t code) -> std::unique_ptr<EventBase> {
      return std::make_unique<test::TestPlainEvent>(code);
    });
  }

 private:
  struct GameEventsFirst {
    GameEventsFirst() { test::RegisterTestClasses(); }
  };
  GameEventsFirst game_events_;
  test::FactoryTableScope<EventFactoryTable> scope_{EventFactories()};
};

// The faulty factories come first: the world is made and torn down while they are filed.
class EventPostingTest : private FaultyFactories, public test::PostingFixture {};

TEST_F(EventPostingTest, NothingIsPostedBeforeSetupHasFinished) {
  EXPECT_EQ(Post<Event300>(unit_, 1, 2, ctx_), 1);
  EXPECT_EQ(PostFlag<Event301>(unit_, 1, ctx_), 1);
  EXPECT_EQ(Post<Event320>(unit_, place_->GetKey(), place_->GetKey(), ctx_), 1);
  EXPECT_TRUE(world_.Events().empty());
  // The object events do not wait for the end of set-up.
  EXPECT_EQ(Post<ReparentToRootEvent>(unit_, ctx_), 1);
  EXPECT_EQ(world_.EventCodes(), std::vector<int32_t>{kPlainCode});
}

// A code that no class gives does not compile (the refused_posts compile test); a class's code handed to
// a poster of another payload is refused.
TEST_F(EventPostingTest, ClassesOfAnotherPayloadAreRefused) {
  world_.FinishSetup();
  EXPECT_EQ(PostIntPairEvent(CodeOf<Event320>(), unit_, 0, 1, ctx_), 0);
  EXPECT_EQ(PostFlagEvent(CodeOf<LockTransferEvent>(), unit_, 1, ctx_), 0);
  EXPECT_EQ(PostKeyPairEvent(CodeOf<Event31d>(), unit_, ObjectKey(), ObjectKey(), ctx_), 0);
  EXPECT_EQ(PostObjectEvent(CodeOf<HyperdriveTimer>(), unit_, ctx_), 0);
  EXPECT_EQ(Post<Event300>(nullptr, 0, 1, ctx_), 0);
  EXPECT_TRUE(world_.Events().empty());
}

// Each typed post reaches the type queue as the class named, under that class's code.
TEST_F(EventPostingTest, ATypedPostQueuesAnEventOfItsClassUnderItsCode) {
  world_.FinishSetup();
  EXPECT_EQ(PostFlag<Event31d>(unit_, 1, ctx_), 1);
  EXPECT_EQ(Post<Event302>(unit_, 1, 2, ctx_), 1);
  EXPECT_EQ(Post<LockTransferEvent>(unit_, place_->GetKey(), place_->GetKey(), ctx_), 1);
  EXPECT_EQ(Post<ReparentToRootEvent>(unit_, ctx_), 1);
  ASSERT_EQ(world_.Events().size(), 4u);
  EXPECT_EQ(world_.EventCodes(), (std::vector<int32_t>{Event31d::kTypeId, Event302::kTypeId,
                                                       LockTransferEvent::kTypeId, ReparentToRootEvent::kTypeId}));
  EXPECT_NE(dynamic_cast<const Event31d*>(world_.Events()[0].event.get()), nullptr);
  EXPECT_NE(dynamic_cast<const Event302*>(world_.Events()[1].event.get()), nullptr);
  EXPECT_NE(dynamic_cast<const LockTransferEvent*>(world_.Events()[2].event.get()), nullptr);
  EXPECT_NE(dynamic_cast<const ReparentToRootEvent*>(world_.Events()[3].event.get()), nullptr);
}

TEST_F(EventPostingTest, ValueEventsCarryTheObjectAndTheContext) {
  world_.FinishSetup();
  GameObj* view = unit_->GetView(kAllianceView);
  struct Case {
    int32_t flag;
    int32_t old_value;
  };
  for (const Case c : {Case{1, 0}, Case{5, 0}, Case{0, 1}}) {
    SCOPED_TRACE(c.flag);
    world_.ClearEvents();
    ASSERT_EQ(PostFlag<Event31d>(view, c.flag, ctx_), 1);
    ASSERT_EQ(world_.Events().size(), 1u);
    const auto* event = dynamic_cast<const SourceEvent*>(world_.Events()[0].event.get());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->TypeId(), 0x31D);
    EXPECT_EQ(event->GetOldValue(), c.old_value);
    EXPECT_EQ(event->GetNewValue(), c.flag);
    EXPECT_EQ(event->GetTarget(), unit_->GetKey());
    EXPECT_EQ(event->GetParentKey(), place_->GetKey());
    EXPECT_EQ(event->GetLocationKey(), place_->GetKey());
    EXPECT_EQ(event->GetViewIndex(), kAllianceView);
    EXPECT_EQ(event->GetContext().causeSerial, 17);
    EXPECT_EQ(event->GetContext().causeCode, 0x201);
  }

  world_.ClearEvents();
  ASSERT_EQ(Post<Event320>(unit_, place_->GetKey(), world_.SideRoot()->GetKey(), ctx_), 1);
  const auto* pair = dynamic_cast<const TwoKeyEvent*>(world_.Events().at(0).event.get());
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->GetOldKey(), place_->GetKey());
  EXPECT_EQ(pair->GetNewKey(), world_.SideRoot()->GetKey());
  EXPECT_EQ(pair->GetViewIndex(), kMasterView);
}

TEST_F(EventPostingTest, EventsThatCannotBeMadeAreNotPostedAndNotLeaked) {
  world_.FinishSetup();
  EXPECT_EQ(PostIntPairEvent(CodeOf<UnusableCode>(), unit_, 0, 1, ctx_), 0);
  EXPECT_EQ(PostIntPairEvent(CodeOf<WrongKindCode>(), unit_, 0, 1, ctx_), 0);
  EXPECT_EQ(PostObjectEvent(CodeOf<UnusableCode>(), unit_, ctx_), 0);
  // An Existing object directly under the SideRoot has no location: nothing is posted.
  TestGameObj* loose = world_.NewTestObject(test::kTestUnitCode, 1);
  loose->SetCreated(1, ctx_);
  world_.ClearEvents();
  EXPECT_EQ(PostFlag<Event300>(loose, 1, ctx_), 0);
  EXPECT_TRUE(world_.Events().empty());
}

void IgnoreEvent(std::unique_ptr<EventBase>) {}

TEST(EventPostingHooksTest, AnEventNoSinkTakesIsFreed) {
  test::RegisterTestClasses();
  TestGameObj object(test::kTestUnitCode);
  SetSetupStage(kSetupStageFinished);
  // Nothing installed: the wrapper frees the event (the leak checker would report it otherwise).
  EXPECT_EQ(Post<ReparentToRootEvent>(&object, NotifyContext()), 1);
  // A sink that refuses the event by not taking it.
  {
    test::TestHost host;
    host.post_type_queue_event = &IgnoreEvent;
    EXPECT_EQ(Post<ReparentToRootEvent>(&object, NotifyContext()), 1);
    EXPECT_EQ(PostEventOk(MakeEvent<ReparentToRootEvent>()), 1);
  }
  SetSetupStage(1);
}

// Save, load into a fresh event of the same kind, save again: the same bytes and checksum.
template <typename Kind>
void ExpectRoundTrip(Kind& event, size_t expected_bytes) {
  io::MemoryWriter writer(1024);
  EXPECT_EQ(event.Save(writer), 1);
  ASSERT_EQ(writer.GetBytes().size(), expected_bytes);
  std::unique_ptr<EventBase> back = CreateEvent(event.TypeId());
  ASSERT_NE(back, nullptr);
  io::MemoryReader reader(writer.GetBytes());
  EXPECT_EQ(back->Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  io::MemoryWriter again(1024);
  back->Save(again);
  EXPECT_TRUE(std::equal(writer.GetBytes().begin(), writer.GetBytes().end(), again.GetBytes().begin()));
  Crc32 a;
  Crc32 b;
  event.Checksum(a);
  back->Checksum(b);
  EXPECT_EQ(a.Value(), b.Value());
  Crc32 raw;
  raw.AddBytes(writer.GetBytes().data(), static_cast<int>(expected_bytes));
  EXPECT_EQ(a.Value(), raw.Value());
}

TEST(EventBaseTest, EachBaseRoundTripsItsFields) {
  test::RegisterTestClasses();
  NotifyContext ctx;
  ctx.visibleSides = 3;
  ctx.causeSerial = 99;

  // The game's classes of each base form: their saved forms are those of their bases.
  std::unique_ptr<SystemEvent305> made_source = MakeEvent<SystemEvent305>();
  ASSERT_NE(made_source, nullptr);
  SystemEvent305& source = *made_source;
  source.SetSpare(7);
  source.SetContext(ctx);
  source.SetTarget(ObjectKey(0x90000101u));
  source.SetParentKey(ObjectKey(0x80000001u));
  source.SetLocationKey(ObjectKey(0x90000101u));
  source.SetViewIndex(2);
  source.SetValues(-3, 4);
  ExpectRoundTrip(source, 4 * (2 + 1 + 6 + 3 + 2));

  std::unique_ptr<LockTransferEvent> made_pair = MakeEvent<LockTransferEvent>();
  ASSERT_NE(made_pair, nullptr);
  LockTransferEvent& pair = *made_pair;
  pair.SetKeys(ObjectKey(0x41000500u), ObjectKey(0x42000501u));
  ExpectRoundTrip(pair, 4 * (2 + 1 + 6 + 3 + 2));

  HyperdriveTimer timer;
  timer.SetDueDay(250);
  timer.SetSpecCopy(TimerSpec(3, 0x00050001u));
  ExpectRoundTrip(timer, 4 * (2 + 1 + 6 + 1 + 2));

  std::unique_ptr<ReparentToRootEvent> made_plain = MakeEvent<ReparentToRootEvent>();
  ASSERT_NE(made_plain, nullptr);
  ReparentToRootEvent& plain = *made_plain;
  plain.SetTarget(ObjectKey(0xF3000010u));
  ExpectRoundTrip(plain, 4 * (2 + 1 + 6));
  EXPECT_EQ(plain.Priority(), 2456);
}

TEST(EventBaseTest, FactoryKeepsTheFirstRegistration) {
  test::RegisterTestClasses();
  EXPECT_EQ(CreateEvent(0x7FFF), nullptr);
  RegisterEventFactory(kPlainCode, [](int32_t code) -> std::unique_ptr<EventBase> {
    return std::make_unique<test::TestPlainEvent>(code);
  });
  auto event = CreateEvent(kPlainCode);
  ASSERT_NE(event, nullptr);
  EXPECT_NE(dynamic_cast<ReparentToRootEvent*>(event.get()), nullptr);
  EXPECT_EQ(event->GetStatus(), 1u);
  EXPECT_EQ(event->GetTarget(), ObjectKey::Null());
}

}  // namespace
}  // namespace qor
