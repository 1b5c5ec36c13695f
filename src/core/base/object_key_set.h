// Owning ordered multisets of key nodes (plain keys, key and value, key pairs) with stream and checksum forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/base/base_node.h"
#include "core/base/object_key.h"
#include "core/base/small_block_pool.h"

namespace qor {

class Crc32;

// A set element carrying one key. Subclasses add one payload word. An order's check fills a set of
// capacity legs for every object of a region, so nodes and the set's own entries come from pooled blocks.
class ObjectKeyNode : public AvlNode, public PooledObject {
 public:
  ObjectKeyNode() = default;
  explicit ObjectKeyNode(ObjectKey key) : key_(key) {}
  ~ObjectKeyNode() override = default;

  ObjectKey GetKey() const { return key_; }
  // Only while the node is not in a set: the set orders by the key.
  void SetKey(ObjectKey key) { key_ = key; }

  // A new heap copy with the same key and payload; null when memory runs out.
  virtual std::unique_ptr<ObjectKeyNode> Clone() const;
  io::istream& ReadEntry(io::istream& in) { return Read(in); }
  virtual io::istream& Read(io::istream& in);
  io::ostream& WriteEntry(io::ostream& out) const { return Write(out); }
  virtual io::ostream& Write(io::ostream& out) const;
  virtual int AddToCrc(Crc32& crc) const;

 protected:
  ObjectKeyNode(const ObjectKeyNode&) = default;

 private:
  ObjectKey key_;
};

// A key with an int32 value. Value sets and integer sets hold distinct node classes of this one shape
// (run-time checks tell them apart), so each class names itself as Self.
template <class Self>
class KeyValueNodeOf : public ObjectKeyNode {
 public:
  KeyValueNodeOf() = default;
  KeyValueNodeOf(ObjectKey key, int32_t value) : ObjectKeyNode(key), value_(value) {}

  int32_t GetValue() const { return value_; }
  void SetValue(int32_t value) { value_ = value; }

  std::unique_ptr<ObjectKeyNode> Clone() const override;
  io::istream& Read(io::istream& in) override;
  io::ostream& Write(io::ostream& out) const override;
  int AddToCrc(Crc32& crc) const override;

 protected:
  KeyValueNodeOf(const KeyValueNodeOf&) = default;

 private:
  int32_t value_ = 0;
};

// The element of the value sets.
class ObjectKeyValueNode : public KeyValueNodeOf<ObjectKeyValueNode> {
 public:
  using KeyValueNodeOf::KeyValueNodeOf;
  ObjectKeyValueNode() = default;
};

// A key with a second key.
class ObjectKeyPairNode : public ObjectKeyNode {
 public:
  ObjectKeyPairNode() = default;
  ObjectKeyPairNode(ObjectKey key, ObjectKey second_key) : ObjectKeyNode(key), second_key_(second_key) {}

  ObjectKey GetSecondKey() const { return second_key_; }
  void SetSecondKey(ObjectKey key) { second_key_ = key; }

  std::unique_ptr<ObjectKeyNode> Clone() const override;
  io::istream& Read(io::istream& in) override;
  io::ostream& Write(io::ostream& out) const override;
  int AddToCrc(Crc32& crc) const override;

 protected:
  ObjectKeyPairNode(const ObjectKeyPairNode&) = default;

 private:
  ObjectKey second_key_;
};

// The element of the integer sets: the value node's form, a class of its own.
class IntPairNode : public KeyValueNodeOf<IntPairNode> {
 public:
  using KeyValueNodeOf::KeyValueNodeOf;
  IntPairNode() = default;
};

// An ordered multiset of owned key nodes: unsigned key order, equal keys in
// insertion order. Streams as a count and the nodes in set order.
class ObjectKeySet {
 public:
  using Items = std::multimap<ObjectKey, std::unique_ptr<ObjectKeyNode>, std::less<ObjectKey>,
                              PoolAllocator<std::pair<const ObjectKey, std::unique_ptr<ObjectKeyNode>>>>;

  // Reads refuse counts above this: far beyond any set of the game, and a
  // hostile count must not drive millions of allocations.
  static constexpr uint32_t kMaxReadCount = 0x100000;

  ObjectKeySet() = default;
  // Holds a clone of every node of the source, in its order; a failed clone is skipped.
  ObjectKeySet(const ObjectKeySet& other);
  ObjectKeySet& operator=(const ObjectKeySet& other);
  virtual ~ObjectKeySet() = default;

  void Clear() { items_.clear(); }
  void Destroy() { Clear(); }

  // An empty element of this set's kind; null when memory runs out.
  virtual std::unique_ptr<ObjectKeyNode> NewNode() const;

  // Files the node after any nodes with an equal key and takes ownership;
  // answers its instance number. 0 refuses (the node stays with the caller):
  // a null node, a key with type code 0 or instance number 0, a node already in the set.
  uint32_t Insert(ObjectKeyNode* node);
  // Insert a new node of the given form; 1 when filed, 0 when refused.
  int InsertKey(ObjectKey key);
  int InsertValue(ObjectKey key, int32_t value);

  // The first node with the key, or null.
  ObjectKeyNode* Find(ObjectKey key) const;
  // The first node with the key, unlinked and handed over; null when absent.
  std::unique_ptr<ObjectKeyNode> Extract(ObjectKey key);
  void Erase(ObjectKey key);
  // Unlinks exactly this node without deleting it (the caller owns it again).
  void RemoveNode(ObjectKeyNode* node);
  void Assign(const ObjectKeySet& other);

  std::size_t Size() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  const Items& GetItems() const { return items_; }

  int ReadEntry(io::istream& in) { return Read(in); }
  // Replaces the contents by a stored set; stops at the first bad element with
  // the fail bit set, keeping the nodes read before it. 1 when all were read.
  virtual int Read(io::istream& in);
  int WriteEntry(io::ostream& out) const { return Write(out); }
  // 1 when the stream is still good afterwards.
  virtual int Write(io::ostream& out) const;
  virtual int AddToCrc(Crc32& crc) const;

 private:
  Items items_;
};

class ObjectKeyValueSet : public ObjectKeySet {
 public:
  ObjectKeyValueSet() = default;
  ObjectKeyValueSet(const ObjectKeyValueSet& other) = default;
  ObjectKeyValueSet& operator=(const ObjectKeyValueSet& other) = default;

  std::unique_ptr<ObjectKeyNode> NewNode() const override;

  // Same size and, position by position, equal keys and values.
  bool Equals(const ObjectKeyValueSet& other) const;
  bool NotEquals(const ObjectKeyValueSet& other) const { return !Equals(other); }
  // Trace text such as "(IDs=577,1;578,0)" or "(IDs=<none>)"; answers 1.
  int FormatIds(std::string& out) const;
};

class ObjectKeyPairSet : public ObjectKeySet {
 public:
  ObjectKeyPairSet() = default;
  ObjectKeyPairSet(const ObjectKeyPairSet& other) = default;
  ObjectKeyPairSet& operator=(const ObjectKeyPairSet& other) = default;

  std::unique_ptr<ObjectKeyNode> NewNode() const override;
  int InsertPair(ObjectKey key, ObjectKey second_key);
};

class ObjectKeyIntSet : public ObjectKeySet {
 public:
  ObjectKeyIntSet() = default;
  ObjectKeyIntSet(const ObjectKeyIntSet& other) = default;
  ObjectKeyIntSet& operator=(const ObjectKeyIntSet& other) = default;

  std::unique_ptr<ObjectKeyNode> NewNode() const override;
  // A new integer element of the key and value, inserted; 1 when filed, 0 when refused.
  int InsertPair(ObjectKey key, int32_t value);
};

}  // namespace qor
