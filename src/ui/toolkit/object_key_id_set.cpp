/*
 * Keeps nodes that pair an object key with a set of window ids, on top of the plain key set.
 * Adding with a nonzero id first looks for a node of that key and merges into it; adding with id 0
 * skips that search, so one key can have several nodes.
 */
#include "ui/toolkit/object_key_id_set.h"

#include <utility>

namespace qor::ui {

ObjectKeyIdNode::ObjectKeyIdNode(ObjectKey key, uint32_t id) : ObjectKeyNode(key) { AddId(id); }

void ObjectKeyIdNode::AddId(uint32_t id) {
  if (id != 0) ids_.insert(id);
}

void ObjectKeyIdSet::AddNode(std::unique_ptr<ObjectKeyIdNode> node, uint32_t id) {
  if (node == nullptr) return;
  const ObjectKey key = node->GetKey();
  if (id != 0) {
    if (ObjectKeyIdNode* present = FindIds(key); present != nullptr) {
      present->AddId(id);
      return;
    }
  }
  node->AddId(id);
  // The set refuses a key without a type or an instance; the node is freed then.
  if (Insert(node.get()) != 0) node.release();
}

void ObjectKeyIdSet::RemoveNode(ObjectKeyNode* node) {
  // The node must still be alive here, because its key narrows the search before addresses are
  // compared.
  if (node == nullptr) return;
  const auto [first, last] = GetItems().equal_range(node->GetKey());
  for (auto it = first; it != last; ++it) {
    if (it->second.get() != node) continue;
    ObjectKeySet::RemoveNode(node);
    delete node;
    return;
  }
}

ObjectKeyIdNode* ObjectKeyIdSet::FindIds(ObjectKey key) const { return dynamic_cast<ObjectKeyIdNode*>(Find(key)); }

}  // namespace qor::ui
