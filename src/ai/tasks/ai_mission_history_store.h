// The battle-choice answers a remote peer has sent, kept until the local game asks for them: filed by the
// serial of the battle question they answer, looked up by serial, system and category, saved with the
// controller of that peer. The peer is outside input, so the store takes answers only to questions it
// was told are open, one per question, and holds a bounded number of them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "core/base/base_node.h"
#include "core/base/object_key.h"

namespace qor {

class NetMsg4;
namespace io {
class istream;
class ostream;
}  // namespace io

class AiMissionHistoryEntry : public AvlNode {
 public:
  // Categories: the battle choice (choices 1 and 2), the battle-done choice (choice 3), anything else.
  static constexpr int32_t kOtherCategory = 0;
  static constexpr int32_t kBattleChoice = 1;
  static constexpr int32_t kBattleDone = 2;
  static int32_t CategoryOf(int32_t choice);

  AiMissionHistoryEntry() = default;
  AiMissionHistoryEntry(int32_t serial, int32_t choice, float weight, ObjectKey system_key)
      : serial(serial), choice(choice), category(CategoryOf(choice)), weight(weight), system_key(system_key) {}
  ~AiMissionHistoryEntry() override = default;

  int32_t serial = 0;
  int32_t choice = 0;
  int32_t category = kOtherCategory;
  float weight = 0.0f;
  ObjectKey system_key;
};

class AiMissionHistoryStore {
 public:
  // The answers kept at once, and the questions open at once: a peer cannot grow the store beyond them.
  static constexpr std::size_t kMaxEntries = 256;
  static constexpr std::size_t kMaxOpenQuestions = 64;

  AiMissionHistoryStore() = default;
  AiMissionHistoryStore(const AiMissionHistoryStore&) = delete;
  AiMissionHistoryStore& operator=(const AiMissionHistoryStore&) = delete;
  ~AiMissionHistoryStore() { Destroy(); }

  // The game asked a battle question of the serial: answers to it may be filed. False when the serial is
  // 0 or too many questions are open.
  bool OpenQuestion(int32_t serial);
  // The question is answered or gone: no further answers to it are taken (those filed stay).
  void CloseQuestion(int32_t serial);
  bool IsQuestionOpen(int32_t serial) const { return open_.count(serial) != 0; }

  // Files the message's answer: 1 when kept; 0 for a null message, a serial of 0 or of no open question,
  // a key that is no system's, a second answer to the same question (serial, system, category), or a
  // full store.
  int32_t RecordMessage(const NetMsg4* message);
  // The first entry in serial order whose serial, system and category match; null when none.
  AiMissionHistoryEntry* Find(ObjectKey system_key, int32_t serial, int32_t category) const;
  // Takes that very entry out of the store and hands it over; null when it is not in the store.
  std::unique_ptr<AiMissionHistoryEntry> Remove(const AiMissionHistoryEntry* entry);
  // Deletes every entry and forgets the open questions.
  void Clear();
  void Destroy() { Clear(); }

  std::size_t Size() const { return entries_.size(); }
  // The entries in serial order, equal serials in the order they were filed.
  const std::multimap<int32_t, std::unique_ptr<AiMissionHistoryEntry>>& Entries() const { return entries_; }

  // Count, then each entry in serial order: serial, choice, category, weight's raw bytes, system key.
  int32_t Save(io::ostream& out) const;
  // Clears, then reads the saved form, keeping equal serials in their saved order. A count beyond
  // kMaxEntries, an entry with a serial of 0, a key that is no system's or a category that does not match
  // its choice sets the fail bit; the entries read before stay. 1 when all was read.
  int32_t Load(io::istream& in);

 private:
  std::multimap<int32_t, std::unique_ptr<AiMissionHistoryEntry>> entries_;
  std::set<int32_t> open_;
};

}  // namespace qor
