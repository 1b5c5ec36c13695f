// The owned, key-ordered children of one game object copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/object_key.h"

namespace qor::io {
class istream;
}  // namespace qor::io

namespace qor {

class GameObj;

// Children filed by key (type code << 24 | instance); destroying or clearing
// the set deletes them. Children without an instance number are numbered from
// the next free instance number on insertion.
// The entries are one key-sorted array: the whole-state checksum walks every
// set every step, and a contiguous walk costs far less than a tree's. An
// insertion or removal moves the later entries, so a walk over GetItems() must
// not change the set; walks that do go by key (ChildIterator, ForEachChild).
class GameObjChildSet {
 public:
  using Item = std::pair<ObjectKey, std::unique_ptr<GameObj>>;
  using Items = std::vector<Item>;
  using const_iterator = Items::const_iterator;

  GameObjChildSet();
  GameObjChildSet(const GameObjChildSet&) = delete;
  GameObjChildSet& operator=(const GameObjChildSet&) = delete;
  ~GameObjChildSet();

  // Files the child and takes ownership; answers its instance number, or 0
  // when refused (null child, no number to give, key already filed). A
  // refused child stays with the caller.
  uint32_t Insert(GameObj* child);
  // Takes out the entry under the child's key when it holds exactly this
  // child; the child is not deleted.
  void Remove(GameObj* child);
  // Takes out whatever is filed under the child's key (not deleted); 1 when
  // an entry was removed.
  int RemoveByKey(GameObj* child);

  // Deletes every child, restarts numbering at 1 and reads the version word; answers 1.
  int ResetForRead(io::istream& in);
  // Deletes every child and restarts numbering at 1.
  void Clear();
  // Room for `count` children in all, so that a set read back in key order grows its array once.
  void Reserve(std::size_t count) { items_.reserve(count); }

  // The first child in key order above lo << 24, when its type code is below hi; else null.
  GameObj* FirstInTypeRange(TypeCodeRange range) const;
  GameObj* Find(ObjectKey key) const;
  // The first entry whose key is at least / above `key`, in key order.
  const_iterator LowerBound(ObjectKey key) const;
  const_iterator UpperBound(ObjectKey key) const;

  int32_t GetVersion() const { return version_; }
  void SetVersion(int32_t version) { version_ = version; }
  uint32_t GetNextFreeInstance() const { return next_free_instance_; }
  std::size_t Size() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  // Children in key order.
  const Items& GetItems() const { return items_; }

 private:
  Items::iterator FindEntry(ObjectKey key);

  int32_t version_ = 1;
  Items items_;
  uint32_t next_free_instance_ = 1;
};

}  // namespace qor
