// The object registry (key -> master and two side views), its type-range walks, default
// placement of new copies, and the saved set of deleted keys.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <vector>

#include "core/base/base_node.h"
#include "core/base/check_result.h"
#include "core/base/object_key.h"
#include "core/base/prefetch.h"

namespace qor::io {
class istream;
class ostream;
}  // namespace qor::io

namespace qor {

class GameObj;
class ObjectKeySet;
class ObjectKeyValueSet;
struct OrderOrigin;

// The three copies of one identity. The id is the instance number. The registry owns the
// entry; the copies are owned by their parents' child sets and are only filed here. A plain record, not
// an IdNode: the registry's walks read every entry, and a polymorphic one would have its dynamic type
// checked by the sanitized build at each of its fields.
class ObjectEntry {
 public:
  static constexpr int32_t kCopyCount = 3;

  ObjectEntry(uint32_t instance, int32_t type_code);

  int32_t GetId() const { return id_; }
  void SetId(int32_t id) { id_ = id; }

  // View index 0 master, 1 Alliance view, 2 Empire view; null for any other index.
  GameObj* GetCopy(int32_t view_index) const;
  // All three copies present, each pointing back here, each with a parent or a GameRoot.
  int32_t IsComplete() const;
  ObjectKey GetKey() const;
  int32_t GetTypeCode() const { return type_code_; }
  uint32_t GetInstance() const { return static_cast<uint32_t>(GetId()); }
  // Clears the slot holding `object` and its entry pointer; 0 when the object is null, has view
  // index 3 or another type code, or is not the copy in its slot. The entry stays filed.
  int32_t RemoveCopy(GameObj* object);

 private:
  friend class ObjectRegistry;

  int32_t id_;
  [[maybe_unused]] int32_t word_ = 1;  // always 1
  int32_t type_code_;
  GameObj* copies_[kCopyCount] = {nullptr, nullptr, nullptr};
  // Made by the registry in its own block of entries rather than handed in.
  bool pooled_ = false;
  // Where the entry last stood in its row: a walk that goes on from an entry looks there before it
  // searches, since only filing or unfiling in the middle of the row moves it.
  mutable uint32_t row_hint_ = 0;
};

// One per running game. Has no saved form: a load rebuilds it by registering every copy it reads.
//
// The entries are kept in one sorted row per type code rather than in one node tree: a load files every
// object it reads, and a lookup by binary search over a short contiguous row touches a few cache lines
// where a descent through scattered tree nodes misses on nearly every level. New objects take the next
// free instance number, so they join the end of their row. Walks still go in key order: type code, then
// instance number. A load files its objects in tree order, not key order: while the instance index alone
// can tell that a key is new, such an entry joins the end of its row and the row is sorted before the next
// lookup that needs its order, where filing each in its place moved half the row every time.
class ObjectRegistry {
 public:
  // A key and its entry, which the registry owns. Plain words, so that filing in the middle of a row moves
  // the rest of it as one block.
  struct Slot {
    ObjectKey first;
    ObjectEntry* second;
  };
  using Row = std::vector<Slot>;
  // A key's type code is its top byte: one row for each.
  static constexpr uint32_t kRowCount = 256;
  using Rows = std::array<Row, kRowCount>;

  // Walks the entries in key order. Valid until an entry is filed or unfiled.
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Slot;
    using difference_type = std::ptrdiff_t;
    using pointer = const Slot*;
    using reference = const Slot&;

    Iterator() = default;
    const Slot& operator*() const { return (*rows_)[row_][index_]; }
    const Slot* operator->() const { return &(*rows_)[row_][index_]; }
    Iterator& operator++() {
      if (++index_ == (*rows_)[row_].size()) SkipEmptyRows(row_ + 1);
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) {
      return a.row_ == b.row_ && a.index_ == b.index_;
    }

   private:
    friend class ObjectRegistry;
    // At `index` of `row`, or at the first entry of a later row when the row has none left.
    Iterator(const Rows* rows, uint32_t row, size_t index) : rows_(rows), row_(row), index_(index) {
      if (row_ < kRowCount && index_ >= (*rows_)[row_].size()) SkipEmptyRows(row_ + 1);
    }
    void SkipEmptyRows(uint32_t from) {
      index_ = 0;
      for (row_ = from; row_ < kRowCount && (*rows_)[row_].empty(); ++row_) {
      }
    }

    const Rows* rows_ = nullptr;
    // kRowCount at the end.
    uint32_t row_ = kRowCount;
    size_t index_ = 0;
  };

  // Every entry, in key order.
  class Entries {
   public:
    Iterator begin() const { return Iterator(rows_, 0, 0); }
    Iterator end() const { return Iterator(rows_, kRowCount, 0); }
    size_t size() const { return *count_; }
    bool empty() const { return *count_ == 0; }

   private:
    friend class ObjectRegistry;
    Entries(const Rows* rows, const size_t* count) : rows_(rows), count_(count) {}
    const Rows* rows_;
    const size_t* count_;
  };

  ObjectRegistry() = default;
  ObjectRegistry(const ObjectRegistry&) = delete;
  ObjectRegistry& operator=(const ObjectRegistry&) = delete;
  // Deletes the entries, not the objects they file.
  ~ObjectRegistry();

  // 1 when every entry is complete (also when there are none).
  int32_t Validate() const;
  // Files the entry and takes it; an entry with instance 0 is numbered from the next free
  // instance number. Answers the instance number, or 0 (the entry stays with the caller) when
  // no number can be given or the key is already filed.
  uint32_t InsertEntry(ObjectEntry* entry);
  // Files one copy; 0 when the object is null, its view index is 3, the filed entry has another
  // type code or already holds a copy at that index, or the entry cannot be filed.
  int32_t Register(GameObj* object);
  // Unfiles one copy; the entry goes when its last copy does.
  int32_t Unregister(GameObj* object);

  ObjectEntry* FindEntry(ObjectKey key) const;
  // The walks behind the typed First and Next lookups; see the free functions below.
  GameObj* FirstInTypeRange(TypeCodeRange range, int32_t view_index, int32_t skip_side_root) const;
  GameObj* NextInTypeRange(const GameObj* object, TypeCodeRange range, int32_t skip_side_root) const;
  // The copies of one view that FirstInTypeRange and NextInTypeRange walk (without the side-root filter)
  // and that `keep` accepts, visited in key order in one pass: the walk a side's daily totals take over
  // every unit, without the key lookup of each step. `keep` is asked before the completeness test, which
  // reads all three copies, so copies it turns away cost only the one read; it may see a copy of an
  // incomplete entry and must read only that copy's own fields. `keep` runs a few entries ahead of the
  // visits, so the visit must not change what `keep` reads, nor file, unfile or move any copy.
  template <class Keep, class Visit>
  void VisitTypeRange(TypeCodeRange range, int32_t view_index, Keep keep, Visit visit) const {
    if (view_index < 0 || view_index >= ObjectEntry::kCopyCount) return;
    Iterator it = UpperBound(ObjectKey(range.lo << 24));
    if (it == End()) return;
    // As in the stepwise walk: an incomplete first entry ends it and a later one is passed over. (A
    // complete entry has every copy, so the stepwise walk's end at a missing copy cannot come.)
    if (!range.Contains(static_cast<uint32_t>(it->second->GetTypeCode())) || !it->second->IsComplete()) return;
    // Row by row (a row holds one type code, so the walk ends at the first row past the range). Every
    // step reads an entry and copies that lie far apart in memory: the ones a few steps ahead are asked
    // for early, so that their reads overlap instead of waiting one after the other. `keep` is asked for
    // a block of entries before their completeness is tested, so that the other copies of those it keeps
    // are on their way by then.
    constexpr size_t kEntriesAhead = 8;
    constexpr size_t kCopiesAhead = 4;
    constexpr size_t kBlock = 16;
    const ObjectEntry* kept_entries[kBlock];
    GameObj* kept_copies[kBlock];
    for (uint32_t row = it.row_; row < kRowCount && range.Contains(row); ++row) {
      const Row& slots = rows_[row];
      const size_t size = slots.size();
      for (size_t start = row == it.row_ ? it.index_ : 0; start < size; start += kBlock) {
        const size_t end = std::min(size, start + kBlock);
        size_t kept = 0;
        for (size_t index = start; index < end; ++index) {
          if (index + kEntriesAhead < size) PrefetchLine(slots[index + kEntriesAhead].second);
          if (index + kCopiesAhead < size) {
            const char* ahead = reinterpret_cast<const char*>(slots[index + kCopiesAhead].second->copies_[view_index]);
            if (ahead != nullptr) {
              PrefetchLine(ahead);
              PrefetchLine(ahead + 64);
            }
          }
          const ObjectEntry& entry = *slots[index].second;
          GameObj* copy = entry.copies_[view_index];
          if (copy == nullptr || !keep(*copy)) continue;
          for (int32_t other = 0; other < ObjectEntry::kCopyCount; ++other) {
            const char* sibling = reinterpret_cast<const char*>(entry.copies_[other]);
            if (other != view_index && sibling != nullptr) PrefetchLine(sibling + 16);
          }
          kept_entries[kept] = &entry;
          kept_copies[kept] = copy;
          ++kept;
        }
        for (size_t at = 0; at < kept; ++at) {
          if (kept_entries[at]->IsComplete()) visit(*kept_copies[at]);
        }
      }
    }
  }

  // Whether the first entry above range.lo << 24 is in the range and complete: the walks over the range
  // find nothing otherwise.
  bool FirstInTypeRangeComplete(TypeCodeRange range) const {
    const Iterator it = UpperBound(ObjectKey(range.lo << 24));
    return it != End() && range.Contains(static_cast<uint32_t>(it->second->GetTypeCode())) &&
           it->second->IsComplete();
  }

  // Whether some filed copy of the view in the range passes `test`, complete or not: a quick look that
  // lets a caller pass over a walk which could change nothing. It stops at the first copy that passes.
  template <class Test>
  bool AnyInTypeRange(TypeCodeRange range, int32_t view_index, Test test) const {
    if (view_index < 0 || view_index >= ObjectEntry::kCopyCount) return false;
    for (uint32_t row = range.lo; row < kRowCount && range.Contains(row); ++row) {
      for (const Slot& slot : rows_[row]) {
        const GameObj* copy = slot.second->copies_[view_index];
        if (copy != nullptr && test(*copy)) return true;
      }
    }
    return false;
  }

  template <class Visit>
  void VisitTypeRange(TypeCodeRange range, int32_t view_index, Visit visit) const {
    VisitTypeRange(range, view_index, [](const GameObj&) { return true; }, visit);
  }

  int32_t GetStatus() const { return status_; }
  uint32_t GetNextFreeInstance() const { return next_free_instance_; }
  Entries GetEntries() const {
    SortRows();
    return Entries(&rows_, &count_);
  }

 private:
  // The first entry whose key is above `key`, and the entry filed under `key` (End() when none is).
  Iterator UpperBound(ObjectKey key) const;
  Iterator Find(ObjectKey key) const;
  Iterator End() const { return Iterator(&rows_, kRowCount, 0); }
  // The entries Register makes lie side by side in one block, so that the lookups of a load, which find
  // the entry a copy read much earlier made, stay in the cache; unfiled ones are used again.
  ObjectEntry* MakeEntry(uint32_t instance, int32_t type_code);
  void FreeEntry(ObjectEntry* entry);

  // The entry filed under an instance number, for the numbers below kIndexedInstances: most lookups of a
  // game step go through it instead of searching a row. An instance number several type codes share is
  // indexed for the first entry filed with it; the entries left out (and those above the bound) are
  // counted, and only while some are does a lookup the index cannot answer search its row.
  static constexpr uint32_t kIndexedInstances = 1u << 20;
  void IndexEntry(ObjectEntry* entry);
  void UnindexEntry(const ObjectEntry* entry);

  // Puts the rows whose late entries were appended (see InsertEntry) back in key order: every walk and
  // every search of a row starts here. Entries are only moved, so a const lookup may do it.
  void SortRows() const {
    if (unsorted_rows_ != 0) SortUnsortedRows();
  }
  void SortUnsortedRows() const;

  int32_t status_ = 1;
  mutable Rows rows_;
  // Rows holding entries appended out of key order, and how many there are.
  mutable std::array<bool, kRowCount> row_unsorted_{};
  mutable uint32_t unsorted_rows_ = 0;
  size_t count_ = 0;
  std::vector<ObjectEntry*> by_instance_;
  size_t unindexed_ = 0;
  uint32_t next_free_instance_ = 1;
  std::deque<ObjectEntry> pool_;
  std::vector<ObjectEntry*> unused_;
};

// ---- the running game's registry ----

// Null before a game is set up and after its teardown.
ObjectRegistry* CurrentObjectRegistry();
// ---- the units' roster stamp ----

// A count that moves on every change that may alter what a walk over the Existing unit masters of the
// units' range finds (VisitTypeRange with a filter of Existing): a unit master made Existing or not, an
// Existing one given to another side; a copy of an Existing unit master's entry filed or unfiled, given its
// first parent or losing it; a filed copy given a new type record, read, or destroyed; the registry
// replaced. The walk also ends at once when the range's first entry is incomplete, which no count follows:
// a cache of the walk (the maintenance pass's, Side) holds while the stamp has not moved and that entry's
// completeness (FirstInTypeRangeComplete) is what it was. Process-wide rather than the campaign's: copies
// lose their parents while no campaign is current (a tree being torn down), and a cache needs only to know
// that nothing moved since it was made; a move in another campaign merely costs it one walk.
inline constexpr TypeCodeRange kRosterUnitCodes{0x10, 0x40};
uint64_t UnitRosterStamp();
void TouchUnitRoster();
// TouchUnitRoster when the entry (null: none) files an Existing master of a unit.
void TouchUnitRosterIfWalked(const ObjectEntry* entry);
// TouchUnitRoster when the type code is a unit's: a copy of any other kind is never walked.
inline void TouchUnitRosterIfUnit(uint32_t type_code) {
  if (kRosterUnitCodes.Contains(type_code)) TouchUnitRoster();
}

// Replaces the current registry by an empty one (the old entries go, the objects stay).
void CreateObjectRegistry();
void DestroyObjectRegistry();
// 0 without a registry.
int32_t ValidateObjectRegistry();
// The registry's answer; 0 without a registry.
int32_t RegisterObject(GameObj* object);
int32_t UnregisterObject(GameObj* object);

// ---- lookups (all null without a registry or for a key that is not filed) ----

GameObj* FindObject(ObjectKey key);
// Copy 0, 1 or 2; null for any other index.
GameObj* FindObjectCopy(ObjectKey key, int32_t view_index);
// Side 1 gives the Alliance view, side 2 the Empire view, any other side null.
GameObj* FindObjectView(ObjectKey key, int32_t side);
// The copy at `view_index` of the first entry whose key lies above range.lo << 24, when that
// entry is in the range and complete; with `skip_side_root`, copies parked under the SideRoot
// are passed over.
GameObj* FirstInTypeRange(TypeCodeRange range, int32_t view_index, int32_t skip_side_root);
GameObj* FirstViewInTypeRange(TypeCodeRange range, int32_t side, int32_t skip_side_root);
GameObj* FirstMasterInTypeRange(TypeCodeRange range);
// The same copy of the next complete entry after the object's, in key order, while the type code
// stays in the range; incomplete entries (and, with `skip_side_root`, parked copies) are passed over.
GameObj* NextInTypeRange(const GameObj* object, TypeCodeRange range, int32_t skip_side_root);

// A new, unregistered and unplaced object of the key's type code, holding the key's static type
// record; null for a key without a type code, a record that is not found, a type code no factory
// builds, or a record the object refuses.
std::unique_ptr<GameObj> CreateObjectFromKey(TypeKey key);

// Expands each input key through its master's CollectKeys into `out` (each key once, value 0).
// A key with no master gives result (1, 0x12) and answers 1; a failing CollectKeys gives (1, 1)
// and answers 0; otherwise the last CollectKeys answer (1 for an empty input).
int32_t ExpandObjectKeys(const OrderOrigin* origin, const ObjectKeyValueSet& in, ObjectKeySet* out,
                         CheckResult* result);

// ---- default placement of new copies and removal of deleted ones ----

// Numbers the object when its id is still the constructor's 1 (an id its class took from its type record
// stays, 1 included), makes it a master with visibility mode 1 and attaches it under its default parent's
// master, when that is registered. 0 for null.
int32_t PlaceNewMaster(GameObj* object);
// Gives the view the master's id and type record, the view index and visibility mode 2, and
// attaches it under the default parent's copy of that view index. 0 for null.
int32_t PlaceNewView(GameObj* object, const GameObj* master, int32_t view_index);
// Detaches the object from its parent when its default parent's copy of its view exists.
int32_t DetachForDeletion(GameObj* object);

// ---- the keys of objects deleted during the campaign ----

// Null when there is none.
ObjectKeySet* GetDeletedObjectKeys();
void CreateDeletedObjectKeys();
void DestroyDeletedObjectKeys();
// The set's stream form; 0 and nothing written without a set.
int32_t WriteDeletedObjectKeys(io::ostream& out);
// Replaces the set by one read from the stream; read errors show in the stream's fail bit.
int32_t ReadDeletedObjectKeys(io::istream& in);

}  // namespace qor
