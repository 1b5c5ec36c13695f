// Tests of the game manager's notification sink: numbering, announcements, queues and their byte form.
#include "sim/game_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/objects/host_hooks.h"
#include "core/objects/notif_payload.h"
#include "world/notif_payload_types.h"

namespace qor {
namespace {

// Each test gets a new fixture and so a new manager_, which is why the expected numbers can be
// written as absolute values starting from an unused counter.
class GameManagerSinkTest : public ::testing::Test {
 protected:
  // GameHooksTest inherits this, so it runs once before each of the two suites, ahead of the first
  // Make call that looks a payload class up by its code.
  static void SetUpTestSuite() { RegisterNotifPayloads(); }

  // A payload of the code's class from the given view and cause, values (old, new).
  static std::unique_ptr<NotifPayload> Make(int32_t code, int32_t view, int32_t serial, int32_t cause_code,
                                            int32_t value = 0) {
    std::unique_ptr<NotifPayload> payload = CreateNotifPayload(code);
    auto* keyed = dynamic_cast<KeyedNotifPayload*>(payload.get());
    EXPECT_NE(keyed, nullptr) << std::hex << code;
    keyed->SetViewIndex(view);
    keyed->SetCause(serial, cause_code);
    keyed->SetObjectKey(ObjectKey::Make(0x90, 0x109));
    // Only an IntPairPayload has somewhere to put the value; for the other classes the argument
    // has no effect.
    if (auto* pair = dynamic_cast<IntPairPayload*>(keyed)) pair->SetValues(0, value);
    return payload;
  }

  // Posts and answers the sequence number the payload was given (-1 when refused).
  int32_t Post(int32_t code, int32_t view, int32_t serial, int32_t cause_code) {
    std::unique_ptr<NotifPayload> payload = Make(code, view, serial, cause_code);
    // The raw pointer has to be taken before posting: an accepted payload moves into the queue and
    // leaves the unique_ptr null, yet its number is read from the object afterwards.
    auto* keyed = static_cast<KeyedNotifPayload*>(payload.get());
    // On a refusal the payload is still owned here and is freed on return. The answer is -1
    // because 0 is a valid number, the one kind 1 gets.
    if (manager_.PostNotification(payload) == 0) return -1;
    EXPECT_EQ(payload, nullptr);
    return keyed->GetSequenceNumber();
  }

  // The reference points into the queue's own payload, so it must not be used once that entry is
  // popped or the queue is gone.
  static const KeyedNotifPayload& KeyedAt(NotificationQueue& queue, size_t index) {
    return *dynamic_cast<const KeyedNotifPayload*>(queue.At(index));
  }

  GameManager manager_;
};

TEST_F(GameManagerSinkTest, KindOneIsQueuedWithNumberZeroAndNoAnnouncement) {
  ASSERT_EQ(manager_.GetStatus(), 1);
  EXPECT_EQ(Post(0x101, 1, 7, 0x240), 0);
  EXPECT_EQ(manager_.GetOutgoingQueue1()->Size(), 1u);
  EXPECT_TRUE(manager_.GetOutgoingQueue2()->Empty());
  EXPECT_EQ(manager_.GetRequestSerial(), 0);
  EXPECT_EQ(manager_.GetTickTable()->Size(), 0u);
}

TEST_F(GameManagerSinkTest, NumberingByKind) {
  // 0x100 is kind 2, 0x105 and 0x107 kind 3, 0x141 and 0x143 kind 4.
  EXPECT_EQ(Post(0x100, 1, 7, 0x240), 1);
  EXPECT_EQ(Post(0x100, 1, 7, 0x240), 2) << "kind 2 draws a new number every time";
  EXPECT_EQ(Post(0x105, 1, 7, 0x240), 3);
  EXPECT_EQ(Post(0x105, 1, 7, 0x240), 3) << "kind 3 with the same code and cause shares";
  EXPECT_EQ(Post(0x107, 1, 7, 0x240), 4) << "kind 3 keys on the code";
  EXPECT_EQ(Post(0x141, 1, 7, 0x240), 5);
  EXPECT_EQ(Post(0x143, 1, 7, 0x240), 5) << "kind 4 ignores the code";
  // Starting from the group that got 5, this post and the next two each change one part of the key
  // (view, cause serial, cause code), and each change opens a new group.
  EXPECT_EQ(Post(0x141, 2, 7, 0x240), 6) << "another side";
  EXPECT_EQ(Post(0x141, 1, 8, 0x240), 7) << "another cause serial";
  EXPECT_EQ(Post(0x141, 1, 7, 0x241), 8) << "another cause code";
  // The first kind 3 group is still found after five newer numbers were drawn, so the table
  // remembers every group and not just the latest.
  EXPECT_EQ(Post(0x105, 1, 7, 0x240), 3);

  // Eleven posts less the three that shared a number (the second and third 0x105 with this cause,
  // and 0x143) leave eight numbers drawn.
  EXPECT_EQ(manager_.GetRequestSerial(), 8);
  EXPECT_EQ(manager_.GetOutgoingQueue1()->Size(), 11u);
  EXPECT_EQ(manager_.GetOutgoingQueue2()->Size(), 8u) << "one announcement per new number";
}

TEST_F(GameManagerSinkTest, ClearingTheTableStartsNewGroups) {
  EXPECT_EQ(Post(0x105, 1, 7, 0x240), 1);
  // Clearing forgets the groups but not the request serial. The same key therefore draws 2 next,
  // and number 1 is not handed out twice.
  manager_.GetTickTable()->Clear();
  EXPECT_EQ(Post(0x105, 1, 7, 0x240), 2);
  EXPECT_EQ(manager_.GetOutgoingQueue2()->Size(), 2u);
}

TEST_F(GameManagerSinkTest, AnnouncementNamesTheViewingSide) {
  struct Case {
    int32_t view;
    uint32_t side_instance;
  };
  for (const Case& c : {Case{1, 15}, Case{2, 16}}) {
    SCOPED_TRACE(c.view);
    // A manager for each case keeps the expected number at 1 and leaves a single announcement to
    // look at.
    GameManager manager;
    std::unique_ptr<NotifPayload> payload = Make(0x141, c.view, 31, 0x225);
    ASSERT_EQ(manager.PostNotification(payload), 1);
    ASSERT_EQ(manager.GetOutgoingQueue2()->Size(), 1u);
    const NotifPayload* announcement = manager.GetOutgoingQueue2()->At(0);
    EXPECT_EQ(announcement->GetCode(), 2);
    const auto& keyed = KeyedAt(*manager.GetOutgoingQueue2(), 0);
    EXPECT_EQ(keyed.GetViewIndex(), c.view);
    EXPECT_EQ(keyed.GetSequenceNumber(), 1);
    EXPECT_EQ(keyed.GetCauseCode(), 0x225);
    // The key is built from the view (1 gives instance 15, 2 gives 16) and is not the 0x90 key
    // Make put on the payload, whereas the cause code is carried over unchanged.
    EXPECT_EQ(keyed.GetObjectKey(), ObjectKey::Make(0xF3, c.side_instance));
  }
}

TEST_F(GameManagerSinkTest, PayloadsAreAppendedInPostingOrder) {
  const std::vector<int32_t> codes = {0x101, 0x100, 0x141, 0x105, 0x101};
  // Kind 1 answers 0 and a refusal -1, so at least 0 means accepted.
  for (int32_t code : codes) ASSERT_GE(Post(code, 2, 3, 0x240), 0);
  NotificationQueue& queue = *manager_.GetOutgoingQueue1();
  ASSERT_EQ(queue.Size(), codes.size());
  for (int32_t code : codes) {
    std::unique_ptr<NotifPayload> first = queue.PopFront();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCode(), code);
  }
  EXPECT_EQ(queue.PopFront(), nullptr);
}

// A payload of a kind the sink does not know, which reports when it is freed.
class StrayKindPayload : public IntPairPayload {
 public:
  // The flag is written from the destructor, so it must outlive the payload; the tests declare it
  // first for that reason.
  explicit StrayKindPayload(bool* freed) : freed_(freed) {}
  ~StrayKindPayload() override { *freed_ = true; }
  // This code belongs to a payload the sink accepts, which leaves the kind as the only ground for
  // refusal.
  int32_t GetCode() const override { return 0x101; }
  int32_t GetSequenceKind() const override { return 5; }

 private:
  bool* freed_;
};

TEST_F(GameManagerSinkTest, AnotherKindIsRefusedAndStaysWithTheCaller) {
  bool freed = false;
  std::unique_ptr<NotifPayload> payload = std::make_unique<StrayKindPayload>(&freed);
  EXPECT_EQ(manager_.PostNotification(payload), 0);
  EXPECT_NE(payload, nullptr);
  EXPECT_TRUE(manager_.GetOutgoingQueue1()->Empty());
  // A refusal must not use up a number, or the next accepted payload would skip one.
  EXPECT_EQ(manager_.GetRequestSerial(), 0);
  payload.reset();
  EXPECT_TRUE(freed);
}

TEST_F(GameManagerSinkTest, WithoutQueuesNothingIsNumbered) {
  manager_.Release();
  std::unique_ptr<NotifPayload> payload = Make(0x100, 1, 1, 1);
  EXPECT_EQ(manager_.PostNotification(payload), 0);
  EXPECT_NE(payload, nullptr);
  // Starting from -1 shows that the failing call itself writes 0 to the output.
  int32_t number = -1;
  // The key words are kind, code, view, cause serial and cause code.
  EXPECT_EQ(manager_.AllocateSequence(SeedKey{{3, 0x105, 1, 1, 1}}, &number), 0);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(manager_.GetRequestSerial(), 0);
}

// The game manager's host reaches the current manager; a refused payload is freed on the way.
class GameHooksTest : public GameManagerSinkTest {
 protected:
  void SetUp() override {
    // The host that was installed before is kept so that TearDown can put it back for later tests.
    previous_host_ = InstallGameServices(CurrentCampaign(), &host_);
    SetCurrentGameManager(&manager_);
  }
  void TearDown() override {
    // manager_ is destroyed after TearDown, so the global pointer to it has to be cleared here.
    SetCurrentGameManager(nullptr);
    InstallGameServices(CurrentCampaign(), previous_host_);
  }

  GameManagerServices host_;
  GameServices* previous_host_ = nullptr;
};

TEST_F(GameHooksTest, HooksAnswerThroughTheCurrentManager) {
  EXPECT_EQ(PostNotification(Make(0x105, 1, 4, 0x240)), 1);
  EXPECT_EQ(manager_.GetOutgoingQueue1()->Size(), 1u);
  // The hook draws from the same counter as the numbering: the post above took 1, so this gets 2.
  EXPECT_EQ(NextRequestSerial(), 2);

  bool freed = false;
  EXPECT_EQ(PostNotification(std::make_unique<StrayKindPayload>(&freed)), 0);
  EXPECT_TRUE(freed);

  SetCurrentGameManager(nullptr);
  // The first stray payload left the flag true, so without this reset the last check would pass
  // even if nothing were freed.
  freed = false;
  EXPECT_EQ(PostNotification(std::make_unique<StrayKindPayload>(&freed)), 1) << "no game: dropped";
  EXPECT_TRUE(freed);
  EXPECT_EQ(NextRequestSerial(), 0);
}

std::vector<uint8_t> SaveQueue(const NotificationQueue& queue) {
  io::MemoryWriter writer(1 << 20);
  EXPECT_EQ(queue.Save(writer), 1);
  return writer.TakeBytes();
}

TEST_F(GameManagerSinkTest, QueuesRoundTripThroughTheirByteForm) {
  // Kind 1 makes no announcement, so the first queue holds four payloads and the second three, and
  // both forms are tried.
  for (int32_t code : {0x101, 0x100, 0x141, 0x105}) ASSERT_GE(Post(code, 1, 9, 0x240), 0);
  for (NotificationQueue* queue : {manager_.GetOutgoingQueue1(), manager_.GetOutgoingQueue2()}) {
    const std::vector<uint8_t> bytes = SaveQueue(*queue);
    NotificationQueue loaded;
    loaded.PushBack(Make(0x101, 2, 0, 0));  // loading replaces what was there
    io::MemoryReader reader(bytes);
    ASSERT_EQ(loaded.Load(reader), 1);
    // Load must consume exactly what Save wrote, since other data may follow in the same stream.
    EXPECT_EQ(reader.AtEnd(), 1);
    EXPECT_EQ(loaded.Size(), queue->Size());
    // Comparing the saved bytes covers the fields of every payload without comparing them one by
    // one.
    EXPECT_EQ(SaveQueue(loaded), bytes);
  }
}

TEST_F(GameManagerSinkTest, EmptyQueueForm) {
  // Two little-endian words: a leading 1, then a count of 0.
  const std::vector<uint8_t> expected = {1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(SaveQueue(NotificationQueue()), expected);
}

std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
  io::MemoryWriter writer(1024);
  for (int32_t word : words) WriteInt32(writer, word);
  return writer.TakeBytes();
}

TEST_F(GameManagerSinkTest, HostileQueueFailsCleanly) {
  NotificationQueue one;
  one.PushBack(Make(0x101, 1, 2, 3, 4));
  std::vector<uint8_t> valid = SaveQueue(one);
  std::vector<uint8_t> short_body(valid.begin(), valid.end() - 3);
  // A count, then the one valid payload: a count the bound refuses keeps nothing, though a payload follows.
  const auto count_then_payload = [&valid](int32_t count) {
    std::vector<uint8_t> bytes = Words({1, count});
    // The first eight bytes of valid are its own leading word and count, which the two words above
    // replace.
    bytes.insert(bytes.end(), valid.begin() + 8, valid.end());
    return bytes;
  };

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // How many payloads the queue still holds after the failed load; those read before the failure
    // stay.
    size_t kept;
  };
  const std::vector<Case> cases = {
      {"empty", {}, 0},
      {"no count", Words({1}), 0},
      {"negative count", Words({1, -1}), 0},
      {"count beyond the bound", count_then_payload(NotificationQueue::kMaxSavedPayloads + 1), 0},
      {"huge count", count_then_payload(0x7FFFFFFF), 0},
      {"unknown code", Words({1, 1, 0x540}), 0},
      {"short body", short_body, 0},
      {"second payload missing", [&] {
         std::vector<uint8_t> bytes = valid;
         // Byte 4 is the low byte of the count, so 1 becomes 2 while only one payload follows: the
         // first loads and is kept, the second fails.
         bytes[4] = 2;
         return bytes;
       }(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NotificationQueue queue;
    io::MemoryReader reader(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(queue.Load(reader), 0);
    // A refused count leaves unread bytes behind, so the stream itself must be marked bad for
    // whoever reads on from it.
    EXPECT_EQ(io::IsStreamGood(reader), 0);
    EXPECT_EQ(queue.Size(), c.kept);
  }
}

std::vector<uint8_t> SaveTable(const TickTable& table) {
  io::MemoryWriter writer(1 << 20);
  EXPECT_EQ(table.Save(writer), 1);
  return writer.TakeBytes();
}

TEST_F(GameManagerSinkTest, TickTableRoundTripAndKeyOrder) {
  TickTable table;
  // Word 2 compares signed: view -1 sorts before view 1, whatever the insertion order.
  table.Replace(SeedKey{{3, 0x105, 1, 5, 0x240}})->SetCount(11);
  table.Replace(SeedKey{{3, 0x105, 0xFFFFFFFFu, 5, 0x240}})->SetCount(12);
  table.Replace(SeedKey{{4, 0, 1, 5, 0x240}})->SetCount(13);
  const std::vector<uint8_t> bytes = SaveTable(table);
  // After the leading 1 and the count of 3, each node is its five key words and its count. The
  // node counting 12 went in second but comes first, because its view of -1 sorts below 1;
  // compared unsigned it would follow the one counting 11.
  const std::vector<uint8_t> expected = Words({1, 3, 3, 0x105, -1, 5, 0x240, 12, 3, 0x105, 1, 5, 0x240, 11,
                                               4, 0, 1, 5, 0x240, 13});
  EXPECT_EQ(bytes, expected);

  TickTable loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Load(reader), 1);
  EXPECT_EQ(SaveTable(loaded), bytes);
  ASSERT_NE(loaded.Find(SeedKey{{4, 0, 1, 5, 0x240}}), nullptr);
  EXPECT_EQ(loaded.Find(SeedKey{{4, 0, 1, 5, 0x240}})->GetCount(), 13);

  Crc32 a, b;
  table.Checksum(a);
  loaded.Checksum(b);
  EXPECT_EQ(a.Value(), b.Value());
}

TEST_F(GameManagerSinkTest, HostileTickTableFailsCleanly) {
  // One node's entry: its five key words, then its count.
  const std::vector<uint8_t> node = Words({3, 0x105, 1, 5, 0x240, 11});
  // A complete node follows the count, so keeping none shows that the count alone was refused, not
  // that the data ran out.
  const auto count_then_node = [&node](int32_t count) {
    std::vector<uint8_t> bytes = Words({1, count});
    bytes.insert(bytes.end(), node.begin(), node.end());
    return bytes;
  };
  // In the last case the count says 2 but the words end after one full node (key 3, 0, 1, 1, 1 and
  // count 9), so that node is kept and the load still fails.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t kept;
  } cases[] = {
      {"no count", Words({1}), 0},
      {"negative count", count_then_node(-5), 0},
      {"count beyond the bound", count_then_node(TickTable::kMaxSavedNodes + 1), 0},
      {"second node short", Words({1, 2, 3, 0, 1, 1, 1, 9}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TickTable table;
    io::MemoryReader reader(c.bytes);
    EXPECT_EQ(table.Load(reader), 0);
    EXPECT_EQ(io::IsStreamGood(reader), 0);
    EXPECT_EQ(table.Size(), c.kept);
  }
}

}  // namespace
}  // namespace qor
