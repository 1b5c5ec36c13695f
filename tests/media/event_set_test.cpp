// Event sets and the threads that wait on them: signals that collapse, events served lowest first,
// handles of sets that are gone, joins with a time limit, and the notice queue's callback thread.
#include "media/event_set.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <system_error>
#include <vector>

#include "media/sound_buffer.h"
#include "media/sound_fixture.h"
#include "media/sound_notice_queue.h"
#include "media/timed_thread.h"

namespace qor {
namespace {

using media::sound_test::DeliveredNotices;
using media::sound_test::WaitUntil;

// A job without sound for RunSoundWorker. The worker calls Begin once up front and OnNotification
// for every refill event, so the refill count shows what it was served.
class CountingJob : public media::SoundWorkerJob {
 public:
  bool Begin() override { return begin; }
  void OnNotification() override { ++refills; }
  bool begin = true;
  int refills = 0;
};

// Events are bits in one mask, so a second signal of a pending event adds nothing. Signalling 0
// twice leaves mask 1; signalling 2 makes it 5. The worker then needs two waits: event 0 refills,
// event 2 ends it.
TEST(EventSetTest, TwoSignalsOfOneEventBeforeTheWaitGiveOneRefill) {
  EventSet events;
  CountingJob job;
  events.Signal(0);
  events.Signal(0);
  EXPECT_EQ(events.mask(), 1u);
  // The end comes after the refill: the lowest pending event is served first.
  events.Signal(2);
  // The worker runs on the test's own thread. Event 2 must be pending before the call, or its wait
  // would never return.
  media::RunSoundWorker(job, events);
  EXPECT_EQ(job.refills, 1);
  EXPECT_EQ(events.mask(), 0u);
  EXPECT_EQ(events.waits_answered(), 2u);
}

// The signals come in the opposite order to the service: 2 is raised before 0, yet the refill
// still comes first. The second round shows that event 1 counts as a refill too, taking the count
// from 1 to 2.
TEST(EventSetTest, EventsZeroAndTwoPendingTogetherGiveTheRefillThenTheEnd) {
  EventSet events;
  CountingJob job;
  events.Signal(2);
  events.Signal(0);
  media::RunSoundWorker(job, events);
  EXPECT_EQ(job.refills, 1);
  events.Signal(2);
  events.Signal(1);
  media::RunSoundWorker(job, events);
  EXPECT_EQ(job.refills, 2);
}

// When Begin answers false the worker returns without waiting. No end event is signalled here, so
// a worker that waited would hang the test.
TEST(EventSetTest, AWorkerWhoseBufferFailedEndsBeforeItsFirstWait) {
  EventSet events;
  CountingJob job;
  job.begin = false;
  media::RunSoundWorker(job, events);
  EXPECT_EQ(job.refills, 0);
  EXPECT_EQ(events.waits_answered(), 0u);
}

TEST(EventSetTest, SignalsReachLiveHandlesAndIgnoreTheHandlesOfSetsThatAreGone) {
  auto events = std::make_unique<EventSet>();
  // Handles are plain numbers that keep no set alive, so they can be copied out and used after the
  // set is gone.
  const uint64_t handles[3] = {events->Handle(0), events->Handle(1), events->Handle(2)};
  SignalEventHandle(handles[2]);
  SignalEventHandle(handles[0]);
  // Bits 0 and 2 give 1 + 4 = 5, and each Wait takes the lowest one off.
  EXPECT_EQ(events->mask(), 5u);
  EXPECT_EQ(events->Wait(), 0);
  EXPECT_EQ(events->Wait(), 2);
  events.reset();
  for (uint64_t handle : handles) {
    EXPECT_FALSE(IsLiveEventHandle(handle));
    SignalEventHandle(handle);
  }
  // Numbers that never came from Handle must be ignored in the same way, zero included.
  SignalEventHandle(0);
  SignalEventHandle(12345);
}

// The signal may come before or after the thread reaches Wait. Either way it works, because an
// event stays pending until a wait takes it. Reading got is sound only after the join succeeds.
TEST(EventSetTest, AWaitingThreadIsWokenByASignalFromAnother) {
  EventSet events;
  TimedThread thread;
  int got = -1;
  ASSERT_TRUE(thread.Start([&] { got = events.Wait(); }));
  events.Signal(1);
  EXPECT_TRUE(thread.JoinFor(5000));
  EXPECT_EQ(got, 1);
}

// A join that runs out of time leaves the thread joinable, so it can be tried again. With no
// thread at all, a join succeeds at once.
TEST(TimedThreadTest, AJoinGivesUpAfterItsLimitAndSucceedsOnceTheThreadHasFinished) {
  EventSet release;
  TimedThread thread;
  EXPECT_TRUE(thread.JoinFor(10));  // no thread
  ASSERT_TRUE(thread.Start([&] { release.Wait(); }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(thread.JoinFor(50));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_TRUE(thread.joinable());
  release.Signal(0);
  EXPECT_TRUE(thread.JoinFor(5000));
  EXPECT_FALSE(thread.joinable());
}

TEST(TimedThreadTest, AThreadCannotJoinItself) {
  TimedThread thread;
  EventSet started;
  bool refused = false;
  ASSERT_TRUE(thread.Start([&] {
    // This holds the thread back until Start has returned, so the self-join meets a fully started
    // thread object.
    started.Wait();
    try {
      thread.JoinFor(10);
    } catch (const std::system_error& error) {
      refused = error.code() == std::errc::resource_deadlock_would_occur;
    }
  }));
  started.Signal(0);
  EXPECT_TRUE(thread.JoinFor(5000));
  EXPECT_TRUE(refused);
}

// DeliveredNotices is one object for the whole process, so notices left by another test would
// spoil the counts.
class SoundNoticeQueueTest : public ::testing::Test {
 protected:
  SoundNoticeQueueTest() { DeliveredNotices::Get().Reset(); }
  ~SoundNoticeQueueTest() override {
    // The callback thread must be stopped before the reset, or a late delivery could fill the
    // record again.
    queue_.Stop();
    DeliveredNotices::Get().Reset();
  }
  media::SoundNoticeQueue queue_;
};

// A post before Start is refused, not kept for later: the only notice delivered has key 2. A
// second Start answers 7 and leaves the running thread in place.
TEST_F(SoundNoticeQueueTest, ANoticePostedBeforeTheThreadStartsNeverArrives) {
  queue_.SetCallback(DeliveredNotices::Record);
  EXPECT_FALSE(queue_.Post(media::kSoundEndedNotice, 1, 1));
  EXPECT_EQ(queue_.Start(), 0u);
  EXPECT_EQ(queue_.Start(), 7u);
  ASSERT_TRUE(queue_.Post(media::kSoundEndedNotice, 2, 1));
  ASSERT_TRUE(WaitUntil([] { return DeliveredNotices::Get().count() == 1; }));
  EXPECT_EQ(DeliveredNotices::Get().notices[0].source_key, 2u);
}

TEST_F(SoundNoticeQueueTest, ANoticePostedDuringADispatchArrivesInIt) {
  queue_.SetCallback(DeliveredNotices::Record);
  ASSERT_EQ(queue_.Start(), 0u);
  // Record takes this function out before running it, so only the first delivery posts again, and
  // it runs it outside its lock.
  DeliveredNotices::Get().during = [this] { EXPECT_TRUE(queue_.Post(media::kSoundEndedNotice, 4, 2)); };
  ASSERT_TRUE(queue_.Post(media::kSoundEndedNotice, 3, 1));
  ASSERT_TRUE(WaitUntil([] { return DeliveredNotices::Get().count() == 2; }));
  const std::vector<media::SoundNotice> got = DeliveredNotices::Get().notices;
  EXPECT_EQ(got[0].source_key, 3u);
  EXPECT_EQ(got[1].source_key, 4u);
  EXPECT_EQ(got[1].buffer_id, 2u);
  EXPECT_EQ(queue_.queued(), 0u);
}

// Post needs both a callback and a running thread. The first refusal lacks the callback, the
// second lacks the thread.
TEST_F(SoundNoticeQueueTest, WithoutACallbackOrOnceStoppedNoticesAreDropped) {
  ASSERT_EQ(queue_.Start(), 0u);
  EXPECT_FALSE(queue_.Post(media::kSoundEndedNotice, 1, 1));
  queue_.SetCallback(DeliveredNotices::Record);
  queue_.Stop();
  EXPECT_FALSE(queue_.started());
  EXPECT_FALSE(queue_.Post(media::kSoundEndedNotice, 1, 1));
  // Started again, it delivers again.
  ASSERT_EQ(queue_.Start(), 0u);
  // The callback set before Stop is still in place; nothing sets it again.
  EXPECT_TRUE(queue_.Post(media::kSoundEndedNotice, 5, 1));
  ASSERT_TRUE(WaitUntil([] { return DeliveredNotices::Get().count() == 1; }));
}

}  // namespace
}  // namespace qor
