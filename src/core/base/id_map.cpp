// Id maps: numbering, removal, clearing, and the object-reference list's copy, stream and checksum forms.
#include "core/base/id_map.h"

#include <utility>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"

namespace qor {

namespace id_map_detail {

bool ReadCount(io::istream& in, uint32_t& count, uint32_t max_count) {
  count = 0;
  ReadInt32(in, &count);
  if (!in.good()) return false;
  // A stored -1 arrives as 0xFFFFFFFF, so negative counts are refused here as well.
  if (count > max_count) {
    in.setstate(io::ios::failbit);
    return false;
  }
  return true;
}

bool IsFailed(io::istream& in) { return !in.good(); }
bool IsFailed(io::ostream& out) { return !out.good(); }
void SetFail(io::istream& in) { in.setstate(io::ios::failbit); }
int WriteCount(io::ostream& out, uint64_t count) { return qor::WriteCount(out, count); }

}  // namespace id_map_detail

void IdMap::Clear() {
  if (busy_) return;
  busy_ = true;
  // Detach first so a destructor that looks at this map sees it empty.
  Items detached = std::move(items_);
  // A moved-from map is not guaranteed to be empty, hence the explicit clear.
  items_.clear();
  next_free_id_ = 1;
  // The nodes die while busy_ is set, so a destructor that calls Insert on this map gets 0.
  detached.clear();
  busy_ = false;
}

uint32_t IdMap::Insert(IdNode* object) {
  if (object == nullptr || busy_) return 0;
  uint32_t id = static_cast<uint32_t>(object->GetId());
  if (id == 0) id = next_free_id_;
  // next_free_id_ is 0 once id 0xFFFFFFFF has been filed; from then on only nodes with their own
  // id are accepted.
  if (id == 0) return 0;
  // The slot is claimed before the node is touched, so a duplicate id leaves both the filed node
  // and the new one unchanged.
  auto [it, inserted] = items_.try_emplace(id);
  if (!inserted) return 0;
  it->second.reset(object);
  object->SetId(static_cast<int32_t>(id));
  // Example: with next id 1, filing id 5 makes it 6, and filing 3 afterwards leaves it at 6.
  // Subtracting 1 makes a wrapped 0 compare as the highest value, so numbering never restarts at 1
  // by itself.
  if (next_free_id_ - 1 < id) next_free_id_ = id + 1;
  return id;
}

IdNode* IdMap::Remove(uint32_t id) {
  auto it = items_.find(id);
  if (it == items_.end()) return nullptr;
  // The node must be released before the erase, which would otherwise delete it. The next free id
  // is not lowered, so a removed id is not handed out again before Clear.
  IdNode* object = it->second.release();
  items_.erase(it);
  return object;
}

IdNode* IdMap::Find(uint32_t id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second.get();
}

ObjectRefNode* StatusIdMap::AddObjectRef(ObjectKey key) {
  auto node = std::unique_ptr<ObjectRefNode>(new (std::nothrow) ObjectRefNode(1, 0, key));
  // Insert takes a raw pointer, so the unique_ptr lets go only after success and still deletes a
  // refused node.
  if (!node || Insert(node.get()) == 0) return nullptr;
  return node.release();
}

int StatusIdMap::AssignObjectRefs(const StatusIdMap& source) {
  // Clearing first would destroy the source when a list is assigned to itself.
  if (&source == this) {
    status_ = 1;
    return 1;
  }
  Clear();
  for (const auto& [id, object] : source.GetItems()) {
    const auto& from = static_cast<const ObjectRefNode&>(*object);
    auto node = std::unique_ptr<ObjectRefNode>(new (std::nothrow) ObjectRefNode(0, from.GetValue(), from.GetKey()));
    if (!node || Insert(node.get()) == 0) {
      status_ = 0;
      return 0;
    }
    node.release();
  }
  status_ = 1;
  return 1;
}

int StatusIdMap::WriteObjectRefs(io::ostream& out) const {
  // ReadObjectRefs expects this same order: status, count, then flag, value and key of each node.
  // Ids are not written.
  WriteInt32(out, status_);
  if (!qor::WriteCount(out, Size())) return 0;
  for (const auto& [id, object] : GetItems()) {
    const auto& node = static_cast<const ObjectRefNode&>(*object);
    WriteInt32(out, node.GetFlag());
    WriteInt32(out, node.GetValue());
    node.GetKey().Write(out);
  }
  return 1;
}

int StatusIdMap::ReadObjectRefs(io::istream& in) {
  Clear();
  ReadInt32(in, &status_);
  uint32_t count = 0;
  if (!id_map_detail::ReadCount(in, count, kMaxLoadCount)) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t flag = 0;
    int32_t value = 0;
    ObjectKey key;
    ReadInt32(in, &flag);
    ReadInt32(in, &value);
    key.Read(in);
    if (!in.good()) {
      // good() is also false when only end of file was met, so fail is set explicitly.
      in.setstate(io::ios::failbit);
      return 0;
    }
    auto node = std::unique_ptr<ObjectRefNode>(new (std::nothrow) ObjectRefNode(flag, value, key));
    if (!node || Insert(node.get()) == 0) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    node.release();
  }
  return 1;
}

int StatusIdMap::ObjectRefsAddToCrc(Crc32& crc) const {
  crc.AddUInt32(static_cast<uint32_t>(status_));
  crc.AddUInt32(static_cast<uint32_t>(Size()));
  // Ids stay out of the checksum, so a list that was renumbered on loading still gives the same
  // value.
  for (const auto& [id, object] : GetItems()) {
    const auto& node = static_cast<const ObjectRefNode&>(*object);
    crc.AddUInt32(static_cast<uint32_t>(node.GetFlag()));
    crc.AddUInt32(static_cast<uint32_t>(node.GetValue()));
    node.GetKey().AddToCrc(crc);
  }
  return 1;
}

}  // namespace qor
