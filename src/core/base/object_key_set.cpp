// Key nodes and key sets: ordered insertion, lookup, stream, checksum and trace forms.
#include "core/base/object_key_set.h"

#include <new>
#include <utility>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"

namespace qor {

// --- nodes ---

std::unique_ptr<ObjectKeyNode> ObjectKeyNode::Clone() const {
  // The copy constructor is protected, which rules out std::make_unique; the nothrow form gives
  // the null that the copying loops of the set test for.
  return std::unique_ptr<ObjectKeyNode>(new (std::nothrow) ObjectKeyNode(*this));
}

io::istream& ObjectKeyNode::Read(io::istream& in) {
  key_.Read(in);
  return in;
}

io::ostream& ObjectKeyNode::Write(io::ostream& out) const {
  key_.Write(out);
  return out;
}

int ObjectKeyNode::AddToCrc(Crc32& crc) const { return key_.AddToCrc(crc); }

// The cast to Self makes the copy a complete object of the concrete class, so a later dynamic_cast
// on the clone gives the same answer as on the original.
template <class Self>
std::unique_ptr<ObjectKeyNode> KeyValueNodeOf<Self>::Clone() const {
  return std::unique_ptr<ObjectKeyNode>(new (std::nothrow) Self(static_cast<const Self&>(*this)));
}

template <class Self>
io::istream& KeyValueNodeOf<Self>::Read(io::istream& in) {
  // Key first, then value: the same order as in Write, and the two must change together or stored
  // sets no longer load.
  ObjectKeyNode::Read(in);
  return ReadInt32(in, &value_);
}

template <class Self>
io::ostream& KeyValueNodeOf<Self>::Write(io::ostream& out) const {
  ObjectKeyNode::Write(out);
  return WriteInt32(out, value_);
}

template <class Self>
int KeyValueNodeOf<Self>::AddToCrc(Crc32& crc) const {
  ObjectKeyNode::AddToCrc(crc);
  crc.AddUInt32(static_cast<uint32_t>(value_));
  return 1;
}

// The template's members are defined in this source file, so each node class built on it needs an
// instantiation here for other files to link.
template class KeyValueNodeOf<ObjectKeyValueNode>;
template class KeyValueNodeOf<IntPairNode>;

std::unique_ptr<ObjectKeyNode> ObjectKeyPairNode::Clone() const {
  return std::unique_ptr<ObjectKeyNode>(new (std::nothrow) ObjectKeyPairNode(*this));
}

io::istream& ObjectKeyPairNode::Read(io::istream& in) {
  ObjectKeyNode::Read(in);
  second_key_.Read(in);
  return in;
}

io::ostream& ObjectKeyPairNode::Write(io::ostream& out) const {
  ObjectKeyNode::Write(out);
  second_key_.Write(out);
  return out;
}

int ObjectKeyPairNode::AddToCrc(Crc32& crc) const {
  ObjectKeyNode::AddToCrc(crc);
  return second_key_.AddToCrc(crc);
}

// --- the base set ---

ObjectKeySet::ObjectKeySet(const ObjectKeySet& other) {
  for (const auto& [key, node] : other.items_) {
    // Clone is virtual, so the payload comes along without the set knowing the node class.
    // Emplacing in source order keeps equal keys in their order.
    std::unique_ptr<ObjectKeyNode> copy = node->Clone();
    if (copy) items_.emplace(key, std::move(copy));
  }
}

ObjectKeySet& ObjectKeySet::operator=(const ObjectKeySet& other) {
  Assign(other);
  return *this;
}

std::unique_ptr<ObjectKeyNode> ObjectKeySet::NewNode() const {
  return std::unique_ptr<ObjectKeyNode>(new (std::nothrow) ObjectKeyNode());
}

uint32_t ObjectKeySet::Insert(ObjectKeyNode* node) {
  if (node == nullptr) return 0;
  ObjectKey key = node->GetKey();
  // This also refuses the null key: its value 2 has type code 0. Since the instance is not 0 past
  // this point, the answer below cannot be mistaken for a refusal.
  if (key.GetTypeCode() == 0 || key.GetInstance() == 0) return 0;
  auto [first, last] = items_.equal_range(key);
  // Looks for the same node, not just the same key. Filing one pointer twice would give it two
  // owners and delete it twice.
  for (auto it = first; it != last; ++it) {
    if (it->second.get() == node) return 0;
  }
  // Placed after the nodes already holding the key, so equal keys keep insertion order.
  items_.emplace_hint(last, key, std::unique_ptr<ObjectKeyNode>(node));
  return key.GetInstance();
}

namespace {

// The unique_ptr keeps ownership until Insert has accepted the node, so a refused node is deleted
// on return. Releasing it before the call would leak it on refusal.
int InsertNew(ObjectKeySet& set, std::unique_ptr<ObjectKeyNode> node) {
  if (!node || set.Insert(node.get()) == 0) return 0;
  node.release();
  return 1;
}

}  // namespace

int ObjectKeySet::InsertKey(ObjectKey key) {
  return InsertNew(*this, std::unique_ptr<ObjectKeyNode>(new (std::nothrow) ObjectKeyNode(key)));
}

// The node class is fixed here and not taken from NewNode. The node streams a key and a value, so
// a set that is to be read back needs a NewNode whose elements have that same form.
int ObjectKeySet::InsertValue(ObjectKey key, int32_t value) {
  return InsertNew(*this, std::unique_ptr<ObjectKeyNode>(new (std::nothrow) ObjectKeyValueNode(key, value)));
}

ObjectKeyNode* ObjectKeySet::Find(ObjectKey key) const {
  // With equal keys, lower_bound lands on the earliest inserted one; the multimap's own find may
  // return a different one of them.
  auto it = items_.lower_bound(key);
  return it == items_.end() || it->first != key ? nullptr : it->second.get();
}

std::unique_ptr<ObjectKeyNode> ObjectKeySet::Extract(ObjectKey key) {
  auto it = items_.lower_bound(key);
  if (it == items_.end() || it->first != key) return nullptr;
  // The node is moved out before the entry is erased, since erasing an entry that still owned it
  // would delete it.
  std::unique_ptr<ObjectKeyNode> node = std::move(it->second);
  items_.erase(it);
  return node;
}

// The returned pointer is dropped at once, which deletes the node. Only the first node with the
// key goes; later equal ones stay.
void ObjectKeySet::Erase(ObjectKey key) { Extract(key); }

void ObjectKeySet::RemoveNode(ObjectKeyNode* node) {
  if (node == nullptr) return;
  // Searches under the node's current key, so a node whose key was changed while in the set would
  // not be found.
  auto [first, last] = items_.equal_range(node->GetKey());
  for (auto it = first; it != last; ++it) {
    if (it->second.get() == node) {
      // Gives up ownership first; otherwise erase would delete the node the caller is about to
      // own.
      it->second.release();
      items_.erase(it);
      return;
    }
  }
}

void ObjectKeySet::Assign(const ObjectKeySet& other) {
  // Without this test, assigning a set to itself would clear the source before it was copied.
  if (&other == this) return;
  Clear();
  for (const auto& [key, node] : other.items_) {
    std::unique_ptr<ObjectKeyNode> copy = node->Clone();
    if (copy) items_.emplace(key, std::move(copy));
  }
}

int ObjectKeySet::Read(io::istream& in) {
  // The old contents go before the count is read, so even a read that fails at once leaves the set
  // empty.
  Clear();
  uint32_t count = 0;
  ReadInt32(in, &count);
  if (!in.good()) return 0;
  // Every node takes at least four bytes, so a short stream ends the loop
  // early; the cap keeps a hostile count from running far past any real set.
  if (count > kMaxReadCount) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<ObjectKeyNode> node = NewNode();
    if (!node) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    node->ReadEntry(in);
    // Any state bit ends the read, and so does a key that Insert refuses, such as a zero word. The
    // rejected node is still held by the unique_ptr and is deleted on return.
    if (in.rdstate() != 0 || Insert(node.get()) == 0) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    node.release();
  }
  return 1;
}

int ObjectKeySet::Write(io::ostream& out) const {
  if (!WriteCount(out, items_.size())) return 0;
  for (const auto& [key, node] : items_) node->WriteEntry(out);
  return out.good() ? 1 : 0;
}

int ObjectKeySet::AddToCrc(Crc32& crc) const {
  // The size goes in first, so moving an element from one set to the next one summed changes the
  // sequence of words.
  crc.AddUInt32(static_cast<uint32_t>(items_.size()));
  for (const auto& [key, node] : items_) {
    if (!node->AddToCrc(crc)) return 0;
  }
  return 1;
}

// --- the kinds of set ---

std::unique_ptr<ObjectKeyNode> ObjectKeyValueSet::NewNode() const {
  return std::unique_ptr<ObjectKeyNode>(new (std::nothrow) ObjectKeyValueNode());
}

namespace {

// Nodes of a value set are value nodes; anything else filed there counts as value 0.
int32_t ValueOf(const ObjectKeyNode& node) {
  // An IntPairNode has the same shape but is a different class, so the cast fails and it counts as
  // 0.
  const auto* value_node = dynamic_cast<const ObjectKeyValueNode*>(&node);
  return value_node != nullptr ? value_node->GetValue() : 0;
}

}  // namespace

bool ObjectKeyValueSet::Equals(const ObjectKeyValueSet& other) const {
  // Equal sizes are what let the loop advance the other set's iterator without checking for its
  // end.
  if (Size() != other.Size()) return false;
  auto theirs = other.GetItems().begin();
  for (const auto& [key, node] : GetItems()) {
    // Order among equal keys matters: values 1, 2 under one key differ from 2, 1.
    if (key != theirs->first || ValueOf(*node) != ValueOf(*theirs->second)) return false;
    ++theirs;
  }
  return true;
}

int ObjectKeyValueSet::FormatIds(std::string& out) const {
  out.clear();
  out += "(IDs=";
  if (Empty()) out += "<none>";
  bool first = true;
  for (const auto& [key, node] : GetItems()) {
    if (!first) out += ';';
    first = false;
    // Prints the instance number without the type code, so 0x30000241 and 0x38000241 both appear
    // as 577.
    out += std::to_string(key.GetInstance());
    out += ',';
    out += std::to_string(ValueOf(*node));
  }
  out += ')';
  return 1;
}

// Read creates its elements through this override, which is what makes it take two keys per
// element instead of one.
std::unique_ptr<ObjectKeyNode> ObjectKeyPairSet::NewNode() const {
  return std::unique_ptr<ObjectKeyNode>(new (std::nothrow) ObjectKeyPairNode());
}

int ObjectKeyPairSet::InsertPair(ObjectKey key, ObjectKey second_key) {
  return InsertNew(*this, std::unique_ptr<ObjectKeyNode>(new (std::nothrow) ObjectKeyPairNode(key, second_key)));
}

std::unique_ptr<ObjectKeyNode> ObjectKeyIntSet::NewNode() const {
  return std::unique_ptr<ObjectKeyNode>(new (std::nothrow) IntPairNode());
}

// Files an IntPairNode, the class NewNode gives for this set; the inherited InsertValue would file
// an ObjectKeyValueNode instead.
int ObjectKeyIntSet::InsertPair(ObjectKey key, int32_t value) {
  return InsertNew(*this, std::unique_ptr<ObjectKeyNode>(new (std::nothrow) IntPairNode(key, value)));
}

}  // namespace qor
