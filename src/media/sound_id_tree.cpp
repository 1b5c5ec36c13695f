/*
 * Stores nodes in an ordered map that owns them. Insert hands out or accepts keys, and the removal
 * calls all end in Detach, which passes ownership back out.
 */
#include "media/sound_id_tree.h"

#include <utility>

namespace qor::media {

void SoundIdTree::Clear() {
  if (clearing_) return;
  clearing_ = true;
  Items old;
  // The map is already empty when the nodes die, so a destructor that looks into the tree finds
  // nothing.
  old.swap(items_);
  next_key_ = first_key_;
  old.clear();
  clearing_ = false;
}

uint32_t SoundIdTree::Insert(std::unique_ptr<KeyedSoundNode>& node) {
  if (node == nullptr || clearing_) return 0;
  uint32_t key = node->key();
  if (key != 0) {
    if (items_.count(key) != 0) return 0;
    // With the counter at 4, a node bringing key 9 moves it to 10.
    if (next_key_ <= key && key != UINT32_MAX) next_key_ = key + 1;
  } else {
    key = next_key_;
    // The counter wraps to 0 after UINT32_MAX, and unnumbered nodes are then refused.
    if (key == 0 || items_.count(key) != 0) return 0;
    ++next_key_;
    node->set_key(key);
  }
  items_.emplace(key, std::move(node));
  return key;
}

KeyedSoundNode* SoundIdTree::Find(uint32_t key) const {
  auto found = items_.find(key);
  return found != items_.end() ? found->second.get() : nullptr;
}

std::unique_ptr<KeyedSoundNode> SoundIdTree::Detach(const KeyedSoundNode* node) {
  if (node == nullptr) return nullptr;
  auto found = items_.find(node->key());
  if (found == items_.end() || found->second.get() != node) return nullptr;
  std::unique_ptr<KeyedSoundNode> taken = std::move(found->second);
  items_.erase(found);
  return taken;
}

int SoundIdTree::Delete(const KeyedSoundNode* node) {
  std::unique_ptr<KeyedSoundNode> taken = Detach(node);
  return taken != nullptr ? 1 : 0;
}

void SoundIdTree::Remove(uint32_t key) { Delete(Find(key)); }

}  // namespace qor::media
