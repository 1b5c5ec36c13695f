// The sound layer's keyed lists: ordered maps from a 32-bit key to an owned node, numbering nodes that
// come without a key from a counter that never goes back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace qor::media {

class KeyedSoundNode {
 public:
  KeyedSoundNode() = default;
  virtual ~KeyedSoundNode() = default;
  KeyedSoundNode(const KeyedSoundNode&) = delete;
  KeyedSoundNode& operator=(const KeyedSoundNode&) = delete;

  uint32_t key() const { return key_; }
  virtual void set_key(uint32_t key) { key_ = key; }

 private:
  uint32_t key_ = 0;
};

class SoundIdTree {
 public:
  using Items = std::map<uint32_t, std::unique_ptr<KeyedSoundNode>>;

  explicit SoundIdTree(uint32_t first_key = 1) : first_key_(first_key), next_key_(first_key) {}
  virtual ~SoundIdTree() { Clear(); }
  SoundIdTree(const SoundIdTree&) = delete;
  SoundIdTree& operator=(const SoundIdTree&) = delete;

  // Deletes every node and restarts the counter; ignored while a clear runs (a node's destructor
  // clearing its own list).
  void Clear();
  // Takes the node under its key, or under the counter's value when its key is 0; answers the key, or 0
  // when refused (null, clearing, key taken), the node then staying with the caller and keyless when it
  // came so. The counter becomes at least the key + 1.
  uint32_t Insert(std::unique_ptr<KeyedSoundNode>& node);
  KeyedSoundNode* Find(uint32_t key) const;
  // Takes the node's entry out when it maps to that very node and hands the node back; null otherwise.
  std::unique_ptr<KeyedSoundNode> Detach(const KeyedSoundNode* node);
  // Detaches and deletes it; 1 when it was there.
  int Delete(const KeyedSoundNode* node);
  void Remove(uint32_t key);

  const Items& items() const { return items_; }
  bool empty() const { return items_.empty(); }
  uint32_t next_key() const { return next_key_; }

 private:
  uint32_t first_key_;
  uint32_t next_key_;
  bool clearing_ = false;
  Items items_;
};

// A list whose nodes are all of one type.
template <class Node>
class SoundList : public SoundIdTree {
 public:
  explicit SoundList(uint32_t first_key = 1) : SoundIdTree(first_key) {}
  Node* Find(uint32_t key) const { return static_cast<Node*>(SoundIdTree::Find(key)); }
  uint32_t Insert(std::unique_ptr<Node>& node) {
    std::unique_ptr<KeyedSoundNode> base(node.release());
    const uint32_t key = SoundIdTree::Insert(base);
    node.reset(static_cast<Node*>(base.release()));
    return key;
  }
};

}  // namespace qor::media
