// The store of a peer's battle-choice answers: filing against open questions, the look-up by serial,
// system and category, removal, the bounds a peer cannot pass, and the saved form.
#include "ai/tasks/ai_mission_history_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/base/save_stream.h"
#include "sim/message_lockstep.h"

namespace qor {
namespace {

constexpr ObjectKey kSystemA{0x90000011u};
constexpr ObjectKey kSystemB{0x91000012u};

NetMsg4 Answer(int32_t serial, int32_t choice, ObjectKey system, float weight = 0.5f) {
  NetMsg4 message;
  message.SetTick(serial);
  message.SetChoice(choice);
  message.SetWeight(weight);
  message.SetBattleKey(system);
  return message;
}

std::vector<uint8_t> SavedMissionHistoryStore(const AiMissionHistoryStore& store) {
  io::MemoryWriter writer(1 << 12);
  EXPECT_EQ(store.Save(writer), 1);
  const auto span = writer.GetBytes();
  return std::vector<uint8_t>(span.begin(), span.end());
}

struct Filed {
  int32_t serial;
  int32_t choice;
  ObjectKey system;
  friend bool operator==(const Filed&, const Filed&) = default;
};

std::vector<Filed> Contents(const AiMissionHistoryStore& store) {
  std::vector<Filed> filed;
  for (const auto& [serial, entry] : store.Entries()) filed.push_back({entry->serial, entry->choice, entry->system_key});
  return filed;
}

// Two answers to one question from two systems are both kept and each is found by its own system; taking
// one out leaves the other.
TEST(AiMissionHistoryStoreTest, EqualSerialsAtTwoSystemsAreKeptApart) {
  AiMissionHistoryStore store;
  ASSERT_TRUE(store.OpenQuestion(7));
  const NetMsg4 a = Answer(7, 1, kSystemA, 0.25f);
  const NetMsg4 b = Answer(7, 2, kSystemB, 0.75f);
  ASSERT_EQ(store.RecordMessage(&a), 1);
  ASSERT_EQ(store.RecordMessage(&b), 1);
  AiMissionHistoryEntry* found_a = store.Find(kSystemA, 7, AiMissionHistoryEntry::kBattleChoice);
  AiMissionHistoryEntry* found_b = store.Find(kSystemB, 7, AiMissionHistoryEntry::kBattleChoice);
  ASSERT_NE(found_a, nullptr);
  ASSERT_NE(found_b, nullptr);
  EXPECT_EQ(found_a->choice, 1);
  EXPECT_EQ(found_a->weight, 0.25f);
  EXPECT_EQ(found_b->choice, 2);
  EXPECT_EQ(found_b->weight, 0.75f);

  std::unique_ptr<AiMissionHistoryEntry> taken = store.Remove(found_a);
  EXPECT_EQ(taken.get(), found_a);
  EXPECT_EQ(store.Find(kSystemA, 7, AiMissionHistoryEntry::kBattleChoice), nullptr);
  EXPECT_EQ(store.Find(kSystemB, 7, AiMissionHistoryEntry::kBattleChoice), found_b);
  // An entry no longer in the store, or none, is left alone.
  EXPECT_EQ(store.Remove(taken.get()), nullptr);
  EXPECT_EQ(store.Remove(nullptr), nullptr);
  EXPECT_EQ(store.Size(), 1u);
}

// Choices 1 and 2 answer the battle choice, 3 the battle-done choice; any other choice is kept under
// category 0 and neither question finds it.
TEST(AiMissionHistoryStoreTest, TheChoiceDecidesWhichQuestionFindsTheAnswer) {
  struct Case {
    int32_t choice;
    int32_t category;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{4, 0}, Case{0, 0}}) {
    SCOPED_TRACE(testing::Message() << "choice " << c.choice);
    AiMissionHistoryStore store;
    ASSERT_TRUE(store.OpenQuestion(3));
    const NetMsg4 answer = Answer(3, c.choice, kSystemA);
    ASSERT_EQ(store.RecordMessage(&answer), 1);
    EXPECT_EQ(store.Entries().begin()->second->category, c.category);
    for (int32_t asked : {AiMissionHistoryEntry::kBattleChoice, AiMissionHistoryEntry::kBattleDone}) {
      EXPECT_EQ(store.Find(kSystemA, 3, asked) != nullptr, asked == c.category) << "asked " << asked;
    }
  }
}

// A peer's answer is filed only for an open question, once per question, into a store with room; the
// rest is refused and leaves the store as it was.
TEST(AiMissionHistoryStoreTest, OnlyAnswersToOpenQuestionsAreFiledAndTheStoreIsCapped) {
  AiMissionHistoryStore store;
  ASSERT_TRUE(store.OpenQuestion(5));
  const NetMsg4 first = Answer(5, 1, kSystemA);
  ASSERT_EQ(store.RecordMessage(&first), 1);
  struct Case {
    const char* what;
    NetMsg4 message;
  };
  const Case refused[] = {
      {"serial 0", Answer(0, 1, kSystemA)},
      {"a question never asked", Answer(6, 1, kSystemA)},
      {"a key that is no system's", Answer(5, 1, ObjectKey(0x08000001u))},
      {"the null key", Answer(5, 1, ObjectKey())},
      {"a second answer to the question", Answer(5, 2, kSystemA)},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(store.RecordMessage(&c.message), 0);
    EXPECT_EQ(store.Size(), 1u);
  }
  EXPECT_EQ(store.RecordMessage(nullptr), 0);
  // The battle-done answer to the same question is a different answer.
  const NetMsg4 done = Answer(5, 3, kSystemA);
  EXPECT_EQ(store.RecordMessage(&done), 1);
  // A closed question takes no more answers; those filed stay.
  store.CloseQuestion(5);
  const NetMsg4 late = Answer(5, 1, kSystemB);
  EXPECT_EQ(store.RecordMessage(&late), 0);
  EXPECT_NE(store.Find(kSystemA, 5, AiMissionHistoryEntry::kBattleChoice), nullptr);

  // Open questions and answers are both bounded.
  store.Clear();
  EXPECT_FALSE(store.OpenQuestion(0));
  for (int32_t serial = 1; serial <= static_cast<int32_t>(AiMissionHistoryStore::kMaxOpenQuestions); ++serial) {
    ASSERT_TRUE(store.OpenQuestion(serial));
  }
  EXPECT_FALSE(store.OpenQuestion(1000));
  EXPECT_TRUE(store.OpenQuestion(1));
  for (uint32_t i = 0; i < AiMissionHistoryStore::kMaxEntries; ++i) {
    const NetMsg4 answer = Answer(1 + static_cast<int32_t>(i % 4), 1, ObjectKey(0x90000000u + i));
    ASSERT_EQ(store.RecordMessage(&answer), 1);
  }
  const NetMsg4 one_more = Answer(2, 1, ObjectKey(0x92000001u));
  EXPECT_EQ(store.RecordMessage(&one_more), 0);
  EXPECT_EQ(store.Size(), AiMissionHistoryStore::kMaxEntries);
}

// The saved store loads back in serial order with equal serials in their filed order, and saves to the
// same bytes.
TEST(AiMissionHistoryStoreTest, ALoadKeepsTheOrderOfEqualSerials) {
  AiMissionHistoryStore store;
  for (int32_t serial : {9, 4}) ASSERT_TRUE(store.OpenQuestion(serial));
  const std::vector<Filed> filed = {{9, 1, kSystemB}, {4, 2, kSystemB}, {9, 3, kSystemB}, {9, 2, kSystemA},
                                    {4, 4, kSystemA}};
  for (const Filed& f : filed) {
    const NetMsg4 answer = Answer(f.serial, f.choice, f.system);
    ASSERT_EQ(store.RecordMessage(&answer), 1);
  }
  const std::vector<Filed> expected = {filed[1], filed[4], filed[0], filed[2], filed[3]};
  ASSERT_EQ(Contents(store), expected);

  const std::vector<uint8_t> bytes = SavedMissionHistoryStore(store);
  AiMissionHistoryStore loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Load(reader), 1);
  EXPECT_EQ(Contents(loaded), expected);
  EXPECT_EQ(SavedMissionHistoryStore(loaded), bytes);
}

// A damaged saved store stops with the fail bit: a count beyond the cap or below zero, an entry without a
// serial, with a key that is no system's or with a category its choice does not give, a short stream.
// What was read before the damage stays.
TEST(AiMissionHistoryStoreTest, ADamagedSavedStoreStopsLoading) {
  AiMissionHistoryStore store;
  ASSERT_TRUE(store.OpenQuestion(2));
  for (ObjectKey system : {kSystemA, kSystemB}) {
    const NetMsg4 answer = Answer(2, 1, system);
    ASSERT_EQ(store.RecordMessage(&answer), 1);
  }
  const std::vector<uint8_t> bytes = SavedMissionHistoryStore(store);
  // Count, then 20 bytes per entry: serial, choice, category, weight, system key.
  struct Damage {
    const char* what;
    size_t offset;
    uint32_t value;
    size_t kept;
  };
  const Damage damages[] = {
      {"a count beyond the cap", 0, AiMissionHistoryStore::kMaxEntries + 1, 0},
      {"a negative count", 0, 0xFFFFFFFFu, 0},
      {"serial 0", 4 + 20, 0, 1},
      {"a fleet key", 4 + 20 + 16, 0x08000001u, 1},
      {"a category the choice does not give", 4 + 8, 2, 0},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> damaged = bytes;
    for (size_t b = 0; b < 4; ++b) damaged[d.offset + b] = static_cast<uint8_t>(d.value >> (8 * b));
    AiMissionHistoryStore loaded;
    io::MemoryReader reader(damaged);
    EXPECT_EQ(loaded.Load(reader), 0);
    EXPECT_FALSE(io::IsStreamGood(reader));
    EXPECT_EQ(loaded.Size(), d.kept);
  }
  const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
  AiMissionHistoryStore loaded;
  io::MemoryReader reader(cut);
  EXPECT_EQ(loaded.Load(reader), 0);
  EXPECT_EQ(loaded.Size(), 1u);
}

}  // namespace
}  // namespace qor
