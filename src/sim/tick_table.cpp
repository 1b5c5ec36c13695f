// The tick table's lookup, filing and byte form.
#include "sim/tick_table.h"

#include <new>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"

namespace qor {

// Keeps one owned node per key in an ordered map, so Save and Checksum visit equal contents in the
// same order. Load files its nodes through Replace, so a repeated key keeps the last number read.
// The busy flag, set while Clear deletes nodes, makes a nested Clear or Replace do nothing.
SeedKeyCountNode* TickTable::Find(const SeedKey& key) const {
  auto it = nodes_.find(key);
  return it != nodes_.end() ? it->second.get() : nullptr;
}

SeedKeyCountNode* TickTable::Replace(const SeedKey& key) {
  if (busy_) return nullptr;
  std::unique_ptr<SeedKeyCountNode>& slot = nodes_[key];
  slot.reset(new (std::nothrow) SeedKeyCountNode(key, 0));
  if (slot == nullptr) {
    // A failed allocation must not leave a null node behind, because Save and Checksum follow each
    // pointer unchecked.
    nodes_.erase(key);
    return nullptr;
  }
  return slot.get();
}

void TickTable::Clear() {
  if (busy_) return;
  busy_ = true;
  nodes_.clear();
  busy_ = false;
}

int32_t TickTable::Load(io::istream& in) {
  Clear();
  int32_t count = 0;
  ReadInt32(in, status_);
  ReadInt32(in, count);
  if (!io::IsStreamGood(in)) return 0;
  if (count < 0 || count > kMaxSavedNodes || busy_) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    SeedKeyCountNode node;
    node.ReadEntry(in);
    if (!io::IsStreamGood(in)) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    SeedKeyCountNode* filed = Replace(node.GetKey());
    if (filed == nullptr) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    // Replace files number 0, so the saved number is set afterwards.
    filed->SetCount(node.GetCount());
  }
  return 1;
}

int32_t TickTable::Save(io::ostream& out) const {
  WriteInt32(out, status_);
  if (WriteCount(out, nodes_.size()) == 0) return 0;
  for (const auto& [key, node] : nodes_) node->WriteEntry(out);
  return io::IsStreamGood(out);
}

int32_t TickTable::Checksum(Crc32& crc) const {
  crc.AddUInt32(uint32_t(status_));
  crc.AddUInt32(uint32_t(nodes_.size()));
  for (const auto& [key, node] : nodes_) node->AddToCrc(crc);
  return 1;
}

}  // namespace qor
