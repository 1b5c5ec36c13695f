// The object dialogs' watched sets (ObjectKeyIdSet): plain key sets whose nodes (ObjectKeyIdNode) also carry
// the window ids of the dialogs that watch the key, so the galaxy window can route an object's notices to
// them. The ids are the screen's business only: copies, saved forms and checksums hold the keys alone.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor::ui {

class ObjectKeyIdNode : public ObjectKeyNode {
 public:
  // The null key and no ids.
  ObjectKeyIdNode() = default;
  // The key, and the id unless it is 0.
  ObjectKeyIdNode(ObjectKey key, uint32_t id);

  // Id 0 and an id already held are ignored; the ids stay ascending.
  void AddId(uint32_t id);
  const std::set<uint32_t>& Ids() const { return ids_; }

 private:
  std::set<uint32_t> ids_;
};

class ObjectKeyIdSet : public ObjectKeySet {
 public:
  // Takes the node over. A null node, or one whose key has type code 0 or instance 0, is refused (and
  // freed). With an id and a node of the key already present, the id joins that node and the given node is
  // freed; otherwise the node is filed (beside any of an equal key) and the id, when not 0, joins it.
  void AddNode(std::unique_ptr<ObjectKeyIdNode> node, uint32_t id);
  // Unlinks and frees exactly this node of the set; a node the set does not hold is left alone, so a
  // second node of the same key is never freed while still filed.
  void RemoveNode(ObjectKeyNode* node);
  // The watching node of the key, or null.
  ObjectKeyIdNode* FindIds(ObjectKey key) const;
};

}  // namespace qor::ui
