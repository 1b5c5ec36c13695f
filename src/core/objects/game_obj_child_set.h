// The owned, key-ordered children of one game object copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/base/crc32.h"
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
// set every step, and a contiguous walk costs far less than a tree's. The array
// keeps room at both ends, and an insertion or removal moves the entries on
// whichever side of it is shorter: a new copy is filed under its view's side
// root, hundreds of children of higher type codes, just before it is moved to
// its place. Either side may move, so a walk over GetItems() must not change the
// set; walks that do go by key (ChildIterator, ForEachChild).
class GameObjChildSet {
 public:
  // The set's hold on one child, which the set deletes: an entry is two plain words, moved as bytes.
  class Child {
   public:
    Child() = default;
    GameObj* get() const { return child_; }
    GameObj* operator->() const { return child_; }
    GameObj& operator*() const { return *child_; }
    explicit operator bool() const { return child_ != nullptr; }

   private:
    friend class GameObjChildSet;
    explicit Child(GameObj* child) : child_(child) {}
    GameObj* child_ = nullptr;
  };
  struct Item {
    ObjectKey first;
    Child second;
  };
  using Items = std::span<const Item>;
  using const_iterator = Items::iterator;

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
  void Reserve(std::size_t count);

  // The first child in key order above lo << 24, when its type code is below hi; else null.
  GameObj* FirstInTypeRange(TypeCodeRange range) const;
  GameObj* Find(ObjectKey key) const;
  // The first entry whose key is at least / above `key`, in key order.
  const_iterator LowerBound(ObjectKey key) const;
  const_iterator UpperBound(ObjectKey key) const;

  int32_t GetVersion() const { return version_; }
  void SetVersion(int32_t version) { version_ = version; }
  uint32_t GetNextFreeInstance() const { return next_free_instance_; }
  std::size_t Size() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // Children in key order; valid until the set changes.
  Items GetItems() const { return Items(buffer_.data() + head_, count_); }

  // ---- the checksum's runs of blocks of children ----
  // A large set (a side root holds a thousand parked copies) keeps, beside each child's own kept run, the
  // run of each block of consecutive children, so that the checksum appends a block whose children all
  // kept their runs as one run, without reading the children. Block i holds the children whose keys lie
  // from its `first` up to the next block's (block 0 from the lowest); `count` says how many there are.
  // A block's run is kept while none of its children lost its run (GameObjRoot::MarkChanged drops the
  // block) and no child came or went in its range (Insert and Remove drop it). Neither saved nor summed;
  // object_tree.cpp makes and uses them.
  struct RunBlock {
    ObjectKey first;
    uint32_t count = 0;
    uint32_t fed = 0;
    bool kept = false;
    Crc32Run run;
  };
  std::vector<RunBlock>& RunBlocks() const { return run_blocks_; }
  // The block's run that holds the key is no longer kept.
  void DropRunBlockOf(ObjectKey key) const {
    if (!run_blocks_.empty()) run_blocks_[RunBlockOf(key)].kept = false;
  }

 private:
  // The index of the block whose range holds the key.
  std::size_t RunBlockOf(ObjectKey key) const;
  // The index in the array (from its first entry) of the entry under `key`; Size() when there is none.
  std::size_t FindEntry(ObjectKey key) const;
  // Opens a slot at `index` (0..Size()) and answers it.
  Item& OpenAt(std::size_t index);
  // EraseAt takes the entry out of its run block too.
  void EraseAt(std::size_t index);
  void EraseEntryAt(std::size_t index);
  // A new buffer of `capacity` (at least Size() + 1) with the entries at `head`.
  void Regrow(std::size_t capacity, std::size_t head);

  int32_t version_ = 1;
  uint32_t next_free_instance_ = 1;
  // The entries are buffer_[head_, head_ + count_); the rest is room.
  std::vector<Item> buffer_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  mutable std::vector<RunBlock> run_blocks_;
};

}  // namespace qor
