// The event queues: their orders, the due test of timers, running and refiling, clearing, and the
// saved and checksum forms.
#include "sim/event_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/posting/event_base.h"
#include "sim/command.h"
#include "support/scripted_event.h"
#include "support/test_host.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

// Drives the type, command and timer queues with scripted events and compares the codes run, the
// events still held and the saved bytes. Scripted events note their codes in one shared list,
// which RunAll clears before it pops until nothing is due. The game day comes from the fixture's
// day_ through a host hook, so a test moves time by assigning to it. Tests that load a queue
// create their saved events from registered classes, because a load has to build each event from
// its code.
std::vector<int32_t>& Ran() { return test::ScriptedRuns(); }

template <class Base>
using Scripted = test::ScriptedEvent<Base>;

std::unique_ptr<EventBase> Timer(int32_t code, int32_t due_day) {
  auto timer = std::make_unique<Scripted<TimedEvent>>(code);
  timer->SetDueDay(due_day);
  return timer;
}

std::unique_ptr<EventBase> Plain(int32_t code, int32_t priority) {
  return std::make_unique<test::ScriptedPlainEvent>(code, priority);
}

std::unique_ptr<EventBase> Order(int32_t code) { return std::make_unique<Scripted<Command>>(code); }

// Runs the queue until it offers nothing; answers the codes run.
std::vector<int32_t> RunAll(EventQueue& queue) {
  Ran().clear();
  // A result of 0 means nothing is due, not that the queue is empty: a timer of a later day stays
  // held. An event that asked to be kept and was due again at once would keep this loop going, so
  // the scripted bodies must stop asking after a while.
  while (queue.PopIfDue() != 0) {
  }
  return Ran();
}

std::vector<uint8_t> Saved(const EventQueue& queue) {
  io::MemoryWriter writer(1 << 20);
  // EXPECT rather than ASSERT, since a fatal assertion returns without a value and so cannot stand
  // in a function that answers one.
  EXPECT_EQ(queue.Save(writer), 1);
  return writer.TakeBytes();
}

uint32_t ChecksumOf(const EventQueue& queue) {
  Crc32 crc;
  EXPECT_EQ(queue.Checksum(crc), 1);
  return crc.Value();
}

class EventQueueTest : public ::testing::Test {
 protected:
  // Once for the whole suite: CreateEvent and the loads below find a class by its code, and would
  // get nothing for an unregistered one.
  static void SetUpTestSuite() { test::RegisterTestClasses(); }
  EventQueueTest() {
    // The hook captures the fixture and reads day_ at each call, so a later assignment to day_
    // takes effect without setting the hook again.
    host_.game_day = [this] { return day_; };
  }

  test::TestHost host_;
  int32_t day_ = 1;
};

TEST_F(EventQueueTest, ATimerIsDueFromItsDueDayOn) {
  TimerQueue queue;
  queue.Add(Timer(0x383, 5));
  day_ = 4;
  EXPECT_EQ(queue.PeekDue(), nullptr);
  EXPECT_EQ(queue.PopIfDue(), 0);
  EXPECT_EQ(queue.Size(), 1u);
  // Day 5 is the due day itself and day 9 lies past it; both must offer the timer, so a test for
  // equality with the due day would fail here.
  for (int32_t day : {5, 9}) {
    day_ = day;
    EXPECT_EQ(queue.PeekDue(), queue.First()) << day;
  }
  EXPECT_EQ(RunAll(queue), (std::vector<int32_t>{0x383}));
  EXPECT_TRUE(queue.Empty());
}

TEST_F(EventQueueTest, EachKindRunsInItsOwnOrder) {
  struct Case {
    std::string name;
    std::unique_ptr<EventQueue> queue;
    std::vector<std::unique_ptr<EventBase>> filed;
    std::vector<int32_t> expected;
  };
  std::vector<Case> cases;
  {
    Case c{"type queue: lower priority first, equal ones as filed", std::make_unique<TypeQueue>(), {}, {}};
    c.filed.push_back(Plain(0x370, 32));
    c.filed.push_back(Plain(0x300, 16));
    c.filed.push_back(Plain(0x301, 16));
    c.filed.push_back(Plain(0x30b, 336));
    c.filed.push_back(Plain(0x302, 16));
    // The three events of priority 16 come first in filing order, then the one of 32, then the one
    // of 336, although 0x370 was filed first.
    c.expected = {0x300, 0x301, 0x302, 0x370, 0x30b};
    // A case owns its queue and events through unique pointers, so it can be moved but not copied.
    cases.push_back(std::move(c));
  }
  {
    Case c{"command queue: filing order", std::make_unique<CommandQueue>(), {}, {}};
    for (int32_t code : {0x214, 0x201, 0x210, 0x200}) c.filed.push_back(Order(code));
    c.expected = {0x214, 0x201, 0x210, 0x200};
    cases.push_back(std::move(c));
  }
  {
    Case c{"timer queue: due day, equal days as filed", std::make_unique<TimerQueue>(), {}, {}};
    c.filed.push_back(Timer(0x383, 3));
    c.filed.push_back(Timer(0x384, 1));
    c.filed.push_back(Timer(0x385, 3));
    c.filed.push_back(Timer(0x386, 2));
    c.expected = {0x384, 0x386, 0x383, 0x385};
    cases.push_back(std::move(c));
  }
  // Later than every due day above, so the timers are all due and their order alone decides the
  // result.
  day_ = 10;
  for (Case& c : cases) {
    // Insert takes the pointer by reference and empties it on success, so after this loop the
    // queue owns the events.
    for (auto& event : c.filed) ASSERT_EQ(c.queue->Insert(event), 1) << c.name;
    EXPECT_EQ(RunAll(*c.queue), c.expected) << c.name;
  }
}

TEST_F(EventQueueTest, AnEventThatAsksToBeKeptIsFiledAgainAtItsNewPlace) {
  TimerQueue queue;
  int32_t firings = 0;
  // Fires on days 1 and 3, then lets itself be deleted.
  auto periodic = std::make_unique<Scripted<TimedEvent>>(0x38d, [&firings](Scripted<TimedEvent>& self) {
    // The first firing moves the due day from 1 to 3 and answers 1, so the timer is filed again.
    // The second moves it to 5 but answers 0, so it is deleted and day 5 never comes into play.
    self.SetDueDay(self.GetDueDay() + 2);
    return ++firings < 2 ? 1 : 0;
  });
  periodic->SetDueDay(1);
  queue.Add(std::move(periodic));
  queue.Add(Timer(0x383, 2));

  EXPECT_EQ(RunAll(queue), (std::vector<int32_t>{0x38d}));
  ASSERT_EQ(queue.Size(), 2u);
  EXPECT_EQ(queue.First()->TypeId(), 0x383) << "the kept timer now waits behind the one of day 2";
  day_ = 3;
  EXPECT_EQ(RunAll(queue), (std::vector<int32_t>{0x383, 0x38d}));
  EXPECT_TRUE(queue.Empty());

  TypeQueue plain;
  int32_t runs = 0;
  // No priority is given here. The expected order shows that it equals the 16 of 0x300: this event
  // runs first because it was filed first, and after 0x300 once it is filed again.
  plain.Add(std::make_unique<Scripted<PlainEvent>>(0x302, [&runs](auto&) { return ++runs < 2 ? 1 : 0; }));
  plain.Add(Plain(0x300, 16));
  EXPECT_EQ(RunAll(plain), (std::vector<int32_t>{0x302, 0x300, 0x302})) << "kept: after the equal ones";
}

// The nodes of events that left are filed again under the next events: those still go in their order,
// equal ones as filed, and each is found again by its own address, never by one that left before it.
TEST_F(EventQueueTest, EventsFiledInThePlaceOfOnesThatLeftKeepTheOrderAndAreFoundByTheirOwnAddress) {
  TypeQueue queue;
  // Even i gives priority 16 and odd i gives 32, so the order is 0x300, 0x302, 0x304, then 0x301,
  // 0x303, 0x305. Four pops leave 0x303 and 0x305.
  for (int32_t i = 0; i < 6; ++i) queue.Add(Plain(0x300 + i, 16 + 16 * (i % 2)));
  Ran().clear();
  for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(queue.PopIfDue(), 1);
  EXPECT_EQ(Ran(), (std::vector<int32_t>{0x300, 0x302, 0x304, 0x301}));
  std::vector<EventBase*> filed;
  for (int32_t i = 0; i < 5; ++i) {
    // The same pattern again: 0x310, 0x312 and 0x314 get 16, 0x311 and 0x313 get 32. With the two
    // events left over that makes seven.
    std::unique_ptr<EventBase> event = Plain(0x310 + i, 16 + 16 * (i % 2));
    filed.push_back(event.get());
    ASSERT_EQ(queue.Insert(event), 1) << i;
  }
  ASSERT_EQ(queue.Size(), 7u);
  std::unique_ptr<EventBase> taken = queue.Unlink(filed[2]);
  EXPECT_EQ(taken.get(), filed[2]);
  // The event is still alive in taken, so its address is valid; it is just no longer held by the
  // queue.
  EXPECT_EQ(queue.Unlink(filed[2]), nullptr);
  taken = queue.Unlink(filed[1]);
  EXPECT_EQ(taken.get(), filed[1]);
  // With 0x312 and 0x311 unlinked, 0x310 and 0x314 remain at 16. At 32 the older 0x303 and 0x305
  // go before 0x313, which was filed after them.
  EXPECT_EQ(RunAll(queue), (std::vector<int32_t>{0x310, 0x314, 0x303, 0x305, 0x313}));
}

// A held event carries where it is filed; a copy of it carries nothing, and another queue does not take
// it for one of its own.
TEST_F(EventQueueTest, ACopyOfAHeldEventIsNotHeldAndAnotherQueueDoesNotFindAHeldOne) {
  TypeQueue queue;
  std::unique_ptr<EventBase> plain = Plain(0x300, 16);
  EventBase* held = plain.get();
  ASSERT_EQ(queue.Insert(plain), 1);
  std::unique_ptr<EventBase> copy = held->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(queue.Unlink(copy.get()), nullptr);
  EXPECT_EQ(queue.Insert(copy), 1) << "a copy is filed beside the original";
  EXPECT_EQ(queue.Size(), 2u);
  TypeQueue other;
  // The address is valid and the event is held, but by the first queue; the size check after this
  // shows that nothing was taken from there.
  EXPECT_EQ(other.Unlink(held), nullptr);
  EXPECT_EQ(queue.Size(), 2u);
  std::unique_ptr<EventBase> taken = queue.Unlink(held);
  EXPECT_EQ(taken.get(), held);
  EXPECT_EQ(queue.Size(), 1u);
  // Let go, it may be filed in another queue.
  ASSERT_EQ(other.Insert(taken), 1);
  EXPECT_EQ(other.Size(), 1u);
}

TEST_F(EventQueueTest, InsertRefusesAndLeavesTheEventWithTheCaller) {
  TypeQueue queue;
  std::unique_ptr<EventBase> none;
  EXPECT_EQ(queue.Insert(none), 0);

  std::unique_ptr<EventBase> timed = Timer(0x383, 1);
  EXPECT_EQ(queue.Insert(timed), 0) << "a type queue cannot order a timer";
  EXPECT_NE(timed, nullptr);
  // A command queue is always due: a timer there, filed again each time it ran, would never let it rest.
  CommandQueue commands;
  EXPECT_EQ(commands.Insert(timed), 0);
  std::unique_ptr<EventBase> plain_event = Plain(0x300, 16);
  EXPECT_EQ(commands.Insert(plain_event), 0);
  EXPECT_TRUE(commands.Empty());

  std::unique_ptr<EventBase> plain = Plain(0x300, 16);
  EventBase* raw = plain.get();
  ASSERT_EQ(queue.Insert(plain), 1);
  EXPECT_EQ(plain, nullptr);
  // A second owner of an event the queue already owns, made only to offer it again. The refusal
  // leaves the pointer with this owner, so it must be released below or the event would be deleted
  // twice.
  std::unique_ptr<EventBase> again(raw);
  EXPECT_EQ(queue.Insert(again), 0) << "already held";
  again.release();
  EXPECT_EQ(queue.Size(), 1u);

  std::unique_ptr<EventBase> taken = queue.Unlink(raw);
  EXPECT_EQ(taken.get(), raw);
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.Unlink(raw), nullptr) << "no longer held";
}

TEST_F(EventQueueTest, EventsFiledWhileTheQueueClearsAreRefused) {
  CommandQueue queue;
  int32_t refused = 0;
  // An event whose destructor files another event into the queue being cleared.
  struct Refiler : Scripted<Command> {
    Refiler(EventQueue& q, int32_t& r) : ScriptedEvent(0x201), queue(q), refused(r) {}
    ~Refiler() override {
      // Runs while Clear deletes the event. The refused event stays with late and is deleted at
      // the end of this destructor; had it been taken, the queue could end up holding an event
      // after the clear.
      std::unique_ptr<EventBase> late = Order(0x202);
      if (queue.Insert(late) == 0) ++refused;
    }
    EventQueue& queue;
    int32_t& refused;
  };
  queue.Add(std::make_unique<Refiler>(queue, refused));
  queue.Add(Order(0x200));
  queue.Clear();
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(refused, 1);
}

TEST_F(EventQueueTest, AnEmptyQueueSavesAsOneZeroAndChecksumsAsOneZeroWord) {
  TimerQueue queue;
  // The count is saved as 32 bits, and with no events nothing follows it.
  EXPECT_EQ(Saved(queue), (std::vector<uint8_t>{0, 0, 0, 0}));
  Crc32 zero;
  zero.AddUInt32(0);
  EXPECT_EQ(ChecksumOf(queue), zero.Value());
}

// A code no class carries ends the load with the fail bit and the code named; what came before stays.
TEST_F(EventQueueTest, ASavedEventOfAnUnknownCodeFailsTheLoadByName) {
  TypeQueue source;
  source.Add(CreateEvent(0x300));
  std::vector<uint8_t> bytes = Saved(source);
  // A second event under a code with no class: the count goes to 2 and the code follows the first.
  bytes[0] = 2;
  // The code 0x31C, low byte first. No body follows, since the load has to stop at the code.
  for (uint8_t byte : {0x1Cu, 0x03u, 0u, 0u}) bytes.push_back(byte);
  TypeQueue loaded;
  std::string why;
  io::MemoryReader reader(bytes);
  EXPECT_EQ(loaded.Load(reader, &why), 0);
  EXPECT_EQ(io::IsStreamGood(reader), 0);
  EXPECT_EQ(why, "a saved event has the code 0x31C, which no event class carries");
  EXPECT_EQ(loaded.Size(), 1u);
}

// A saved event of a kind its queue cannot hold stops the load, which names the code and the queue.
TEST_F(EventQueueTest, ASavedEventInAQueueThatCannotHoldItsKindFailsTheLoad) {
  TimerQueue timers;
  std::unique_ptr<EventBase> timer = CreateEvent(0x383);
  ASSERT_NE(timer, nullptr);
  timers.Add(std::move(timer));
  TypeQueue plain;
  plain.Add(CreateEvent(0x300));
  struct Case {
    const char* name;
    const EventQueue& saved;
    std::unique_ptr<EventQueue> loaded;
    const char* why;
  };
  // A plain array builds its cases in place; a vector filled from a braced list would have to copy
  // the unique pointers, which cannot be copied.
  Case cases[] = {
      {"a timer among the commands", timers, std::make_unique<CommandQueue>(),
       "a saved event of the code 0x383 is in the command queue, which cannot hold its kind"},
      {"a change event among the timers", plain, std::make_unique<TimerQueue>(),
       "a saved event of the code 0x300 is in the timer queue, which cannot hold its kind"},
      {"a timer among the plain events", timers, std::make_unique<TypeQueue>(),
       "a saved event of the code 0x383 is in the type queue, which cannot hold its kind"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = Saved(c.saved);
    std::string why;
    io::MemoryReader reader(bytes);
    EXPECT_EQ(c.loaded->Load(reader, &why), 0);
    EXPECT_EQ(io::IsStreamGood(reader), 0);
    EXPECT_EQ(why, c.why);
    EXPECT_TRUE(c.loaded->Empty());
  }
}

TEST_F(EventQueueTest, SavedQueuesLoadBackInTheirOrderWithTheSameChecksum) {
  // Real event kinds, two of them of equal priority so the saved order decides among them.
  TypeQueue queue;
  for (int32_t code : {0x370, 0x300, 0x307, 0x301, 0x373}) {
    std::unique_ptr<EventBase> event = CreateEvent(code);
    ASSERT_NE(event, nullptr) << std::hex << code;
    // Target and spare value differ from event to event, so the byte comparison below would show
    // events that changed places or lost a field.
    event->SetTarget(ObjectKey::Make(0x90, 0x100 + code));
    event->SetSpare(uint32_t(code));
    queue.Add(std::move(event));
  }
  TimerQueue timers;
  for (int32_t due : {7, 3, 7}) {
    std::unique_ptr<EventBase> event = CreateEvent(0x383);
    static_cast<TimedEvent*>(event.get())->SetDueDay(due);
    // The spare values become 70, 31 and 72, which tells the two timers of day 7 apart and shows
    // whether their filing order survives the load.
    event->SetSpare(uint32_t(due * 10 + timers.Size()));
    timers.Add(std::move(event));
  }
  // The list type is spelled out because the two addresses have different pointer types, from
  // which no common element type can be deduced.
  for (EventQueue* original : std::initializer_list<EventQueue*>{&queue, &timers}) {
    const std::vector<uint8_t> bytes = Saved(*original);
    std::unique_ptr<EventQueue> loaded;
    if (original == &queue) {
      loaded = std::make_unique<TypeQueue>();
    } else {
      loaded = std::make_unique<TimerQueue>();
    }
    loaded->Add(Plain(0x302, 1));  // loading replaces what was held
    io::MemoryReader reader(bytes);
    ASSERT_EQ(loaded->Load(reader), 1);
    EXPECT_EQ(reader.AtEnd(), 1);
    EXPECT_EQ(Saved(*loaded), bytes);
    EXPECT_EQ(ChecksumOf(*loaded), ChecksumOf(*original));
    EXPECT_EQ(loaded->Size(), original->Size());
  }
}

TEST_F(EventQueueTest, BadSavedQueuesFailWithTheEventsReadSoFarKept) {
  TypeQueue two;
  two.Add(CreateEvent(0x300));
  two.Add(CreateEvent(0x301));
  std::vector<uint8_t> bytes = Saved(two);
  // Skips the four bytes of the count and halves the rest, which finds the boundary only as long
  // as both events save to the same length.
  const size_t first_event_end = 4 + (bytes.size() - 4) / 2;

  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    size_t kept;
  };
  std::vector<Case> cases;
  {
    // The second event's type id replaced by one no class has.
    std::vector<uint8_t> unknown = bytes;
    unknown[first_event_end] = 0x77;
    unknown[first_event_end + 1] = 0x77;
    cases.push_back({"unregistered type id", unknown, 1});
  }
  // Three bytes short, the second event cannot be read in full, while the first is complete and
  // stays.
  cases.push_back({"short body", std::vector<uint8_t>(bytes.begin(), bytes.end() - 3), 1});
  cases.push_back({"count larger than the stream", [&] {
                     std::vector<uint8_t> more = bytes;
                     // The count claims nine events where two follow, so both are read and kept
                     // before the third read fails.
                     more[0] = 9;
                     return more;
                   }(), 2});
  // All bits set reads as -1 in a signed 32-bit count.
  cases.push_back({"negative count", {0xff, 0xff, 0xff, 0xff}, 0});
  cases.push_back({"no count", {1, 0}, 0});
  std::vector<uint8_t> timer_in_type_queue;
  {
    TimerQueue timers;
    timers.Add(CreateEvent(0x383));
    timer_in_type_queue = Saved(timers);
  }
  cases.push_back({"an event the queue cannot order", timer_in_type_queue, 0});

  for (const Case& c : cases) {
    TypeQueue loaded;
    io::MemoryReader reader(c.bytes);
    // Loads without a place for the reason, so a failure must show in the result and the stream
    // state alone.
    EXPECT_EQ(loaded.Load(reader), 0) << c.name;
    EXPECT_EQ(io::IsStreamGood(reader), 0) << c.name;
    EXPECT_EQ(loaded.Size(), c.kept) << c.name;
  }
}

}  // namespace
}  // namespace qor
