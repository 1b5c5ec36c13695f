// Owning maps from a 32-bit id to a node, with next-free-id numbering, and the object-reference list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>

#include "core/base/base_node.h"
#include "core/base/object_key.h"

namespace qor {

class Crc32;

namespace id_map_detail {
// Stream helpers kept out of line so this header needs only forward declarations.
// Reads an int32 count; a failed read, or a count above max_count (which also
// sets the fail bit), answers false.
bool ReadCount(io::istream& in, uint32_t& count, uint32_t max_count);
bool IsFailed(io::istream& in);
bool IsFailed(io::ostream& out);
void SetFail(io::istream& in);
int WriteCount(io::ostream& out, uint64_t count);
}  // namespace id_map_detail

// An ordered map id -> owned node (deleted through the node's virtual
// destructor). Ids of 0 are numbered from the next free id on insertion.
class IdMap {
 public:
  using Items = std::map<uint32_t, std::unique_ptr<IdNode>>;

  // Loads refuse counts above this: no map of the game comes near it, and a
  // hostile count must not drive millions of allocations.
  static constexpr uint32_t kMaxLoadCount = 0x100000;

  IdMap() = default;
  IdMap(const IdMap&) = delete;
  IdMap& operator=(const IdMap&) = delete;
  ~IdMap() { Clear(); }

  // Deletes every node; the next free id goes back to 1. Ignored while a
  // clear is already running (a node's destructor touching its own map).
  void Clear();
  void Reset() { Clear(); }

  // Files the node under its id (or the next free id when its id is 0) and
  // takes ownership; answers the id, or 0 when refused (the node stays with
  // the caller, unchanged).
  uint32_t Insert(IdNode* object);
  uint32_t Add(IdNode* object) { return Insert(object); }

  // Takes the node out without deleting it (the caller owns it); null when absent.
  IdNode* Remove(uint32_t id);

  IdNode* Find(uint32_t id) const;
  template <class T>
  T* FindAs(uint32_t id) const {
    return static_cast<T*>(Find(id));
  }

  std::size_t Size() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  uint32_t GetNextFreeId() const { return next_free_id_; }
  bool IsBusy() const { return busy_; }
  // Ascending id order.
  const Items& GetItems() const { return items_; }

  // Count, then each node's Write in ascending id order; the nodes must be T.
  // Answers 1 when the stream is still good.
  template <class T>
  int Save(io::ostream& out) const;

  // Reads a count and that many T (each by its own Read) and inserts them; the
  // map is not cleared first. The first failure sets the fail bit and stops,
  // keeping what was read. `LoadQuillitScripts` is Load<QuillitScript>.
  template <class T>
  int Load(io::istream& in);

 private:
  Items items_;
  uint32_t next_free_id_ = 1;
  bool busy_ = false;
};

// A node of an object-reference list: a key with a flag and a value.
class ObjectRefNode : public IdNode {
 public:
  ObjectRefNode() = default;
  ObjectRefNode(int32_t flag, int32_t value, ObjectKey key) : flag_(flag), value_(value), key_(key) {}

  void GetKey(ObjectKey& out) const { out = key_; }
  ObjectKey GetKey() const { return key_; }
  void SetKey(ObjectKey key) { key_ = key; }
  int32_t GetFlag() const { return flag_; }
  void SetFlag(int32_t flag) { flag_ = flag; }
  int32_t GetValue() const { return value_; }
  void SetValue(int32_t value) { value_ = value; }

 private:
  int32_t flag_ = 0;
  int32_t value_ = 0;
  ObjectKey key_;
};

// An IdMap with a status word in front (1 when built; copies and loads record
// their outcome in it). Used as an object-reference list of ObjectRefNodes.
class StatusIdMap : public IdMap {
 public:
  StatusIdMap() = default;
  ~StatusIdMap() = default;

  int32_t GetStatus() const { return status_; }
  void SetStatus(int32_t status) { status_ = status; }

  // 1 when the node was filed, else 0 (the node stays with the caller).
  int Add(IdNode* object) { return Insert(object) != 0 ? 1 : 0; }

  // The object-reference list form; every node must be an ObjectRefNode.

  // A new node {flag 1, value 0, key} under the next free id, or null when refused.
  ObjectRefNode* AddObjectRef(ObjectKey key);
  // Replaces this list by copies {flag 0, value, key} of the source's nodes,
  // numbered 1, 2, 3 ... in source order; the status word records success.
  int AssignObjectRefs(const StatusIdMap& source);
  int WriteObjectRefs(io::ostream& out) const;
  // Clears, then reads status, count and nodes; ids are renumbered from 1.
  // Stops at the first failure with the fail bit set, keeping what was read.
  int ReadObjectRefs(io::istream& in);
  int ObjectRefsAddToCrc(Crc32& crc) const;

 private:
  int32_t status_ = 1;
};

using ObjectRefList = StatusIdMap;

template <class T>
int IdMap::Save(io::ostream& out) const {
  if (!id_map_detail::WriteCount(out, items_.size())) return 0;
  for (const auto& [id, node] : items_) static_cast<T&>(*node).Write(out);
  return id_map_detail::IsFailed(out) ? 0 : 1;
}

template <class T>
int IdMap::Load(io::istream& in) {
  uint32_t count = 0;
  if (!id_map_detail::ReadCount(in, count, kMaxLoadCount)) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<T> object(new (std::nothrow) T());
    if (!object) {
      id_map_detail::SetFail(in);
      return 0;
    }
    object->Read(in);
    if (id_map_detail::IsFailed(in) || Insert(object.get()) == 0) {
      id_map_detail::SetFail(in);
      return 0;
    }
    object.release();
  }
  return 1;
}

}  // namespace qor
