// The peer's battle-choice answers: filing against the open questions, the look-up, and the saved form.
#include "ai/tasks/ai_mission_history_store.h"

#include <bit>

#include "core/base/save_stream.h"
#include "core/objects/object_registry.h"
#include "sim/message_lockstep.h"

namespace qor {

namespace {

// Keeps a remote peer's battle-choice answers in a multimap ordered by question serial, with a
// separate set of open serials as the gate. OpenQuestion has to run before RecordMessage, or the
// answer is dropped; CloseQuestion shuts the gate but leaves filed answers for Find and Remove.
// Save writes the answers without the open set, and Load clears both, so after a load a question
// must be opened again before further answers to it are taken.
bool IsSystemKey(ObjectKey key) { return type_range::kSystems.Contains(key); }

}  // namespace

int32_t AiMissionHistoryEntry::CategoryOf(int32_t choice) {
  if (choice == 1 || choice == 2) return kBattleChoice;
  if (choice == 3) return kBattleDone;
  return kOtherCategory;
}

bool AiMissionHistoryStore::OpenQuestion(int32_t serial) {
  // The membership test stands before the size test, so asking again about an open serial succeeds
  // even when the set is full.
  if (serial == 0) return false;
  if (open_.count(serial) != 0) return true;
  if (open_.size() >= kMaxOpenQuestions) return false;
  open_.insert(serial);
  return true;
}

void AiMissionHistoryStore::CloseQuestion(int32_t serial) { open_.erase(serial); }

int32_t AiMissionHistoryStore::RecordMessage(const NetMsg4* message) {
  if (message == nullptr) return 0;
  auto entry = std::make_unique<AiMissionHistoryEntry>(message->GetTick(), message->GetChoice(),
                                                       message->GetWeight(), message->GetBattleKey());
  if (entry->serial == 0 || !IsSystemKey(entry->system_key) || !IsQuestionOpen(entry->serial)) return 0;
  if (entries_.size() >= kMaxEntries) return 0;
  // One answer per question: a repeat could only stand behind the first and never be found.
  const auto [first, last] = entries_.equal_range(entry->serial);
  for (auto it = first; it != last; ++it) {
    if (it->second->system_key == entry->system_key && it->second->category == entry->category) return 0;
  }
  // The hint is the end of the serial's run, which puts the new entry behind the earlier ones and
  // keeps filing order. The key argument refers to a field of the heap object, so it stays
  // readable although the pointer is moved in the same call.
  entries_.emplace_hint(last, entry->serial, std::move(entry));
  return 1;
}

AiMissionHistoryEntry* AiMissionHistoryStore::Find(ObjectKey system_key, int32_t serial, int32_t category) const {
  const auto [first, last] = entries_.equal_range(serial);
  for (auto it = first; it != last; ++it) {
    if (it->second->system_key == system_key && it->second->category == category) return it->second.get();
  }
  return nullptr;
}

std::unique_ptr<AiMissionHistoryEntry> AiMissionHistoryStore::Remove(const AiMissionHistoryEntry* entry) {
  if (entry == nullptr) return nullptr;
  // The serial is read through the pointer before any match, so the caller must pass an entry that
  // is still alive.
  const auto [first, last] = entries_.equal_range(entry->serial);
  for (auto it = first; it != last; ++it) {
    if (it->second.get() != entry) continue;
    // Ownership leaves the node first; erasing it before the move would delete the entry.
    std::unique_ptr<AiMissionHistoryEntry> taken = std::move(it->second);
    entries_.erase(it);
    return taken;
  }
  return nullptr;
}

void AiMissionHistoryStore::Clear() {
  entries_.clear();
  open_.clear();
}

int32_t AiMissionHistoryStore::Save(io::ostream& out) const {
  if (WriteCount(out, entries_.size()) == 0) return 0;
  for (const auto& [serial, entry] : entries_) {
    WriteInt32(out, entry->serial);
    WriteInt32(out, entry->choice);
    WriteInt32(out, entry->category);
    WriteInt32(out, std::bit_cast<int32_t>(entry->weight));
    entry->system_key.Write(out);
  }
  return io::IsStreamGood(out);
}

int32_t AiMissionHistoryStore::Load(io::istream& in) {
  Clear();
  int32_t count = 0;
  ReadInt32(in, &count);
  if (!io::IsStreamGood(in)) return 0;
  if (count < 0 || static_cast<std::size_t>(count) > kMaxEntries) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    auto entry = std::make_unique<AiMissionHistoryEntry>();
    int32_t weight_bits = 0;
    ReadInt32(in, &entry->serial);
    ReadInt32(in, &entry->choice);
    ReadInt32(in, &entry->category);
    ReadInt32(in, &weight_bits);
    entry->system_key.Read(in);
    if (!io::IsStreamGood(in)) return 0;
    entry->weight = std::bit_cast<float>(weight_bits);
    // The saved category must agree with the saved choice: choice 2 stored with category 2 is
    // refused, because CategoryOf(2) is 1.
    if (entry->serial == 0 || !IsSystemKey(entry->system_key) ||
        entry->category != AiMissionHistoryEntry::CategoryOf(entry->choice)) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    // Inserted at the end of its serial's run: equal serials keep their saved order.
    entries_.emplace_hint(entries_.upper_bound(entry->serial), entry->serial, std::move(entry));
  }
  return 1;
}

}  // namespace qor
