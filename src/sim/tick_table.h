// The tick table: the sequence numbers drawn for grouped notifications within one step.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/tables/table_entry.h"

namespace qor {

class Crc32;
namespace io {
class istream;
class ostream;
}  // namespace io

// Maps a numbering key to the node holding its number, in key order. Cleared at the end of every
// step, so it is normally empty between steps.
class TickTable {
 public:
  // A saved table holds at most this many nodes; a step numbers far fewer causes than this.
  static constexpr int32_t kMaxSavedNodes = 1 << 20;

  TickTable() = default;
  TickTable(const TickTable&) = delete;
  TickTable& operator=(const TickTable&) = delete;
  virtual ~TickTable() { Clear(); }

  virtual int32_t ReadEntry(io::istream& in) { return Load(in); }
  // Clears the table, then reads status, count and the nodes; 0 with the fail bit set on a short
  // read, a count outside 0..kMaxSavedNodes or a busy table, keeping the nodes read so far.
  virtual int32_t Load(io::istream& in);
  virtual int32_t WriteEntry(io::ostream& out) const { return Save(out); }
  // Status, count, then each node's five key words and number in key order; 1 while the stream is good.
  virtual int32_t Save(io::ostream& out) const;
  // Status, the low 32 bits of the count, then each node's six words.
  virtual int32_t Checksum(Crc32& crc) const;

  // The node of the key, or null.
  SeedKeyCountNode* Find(const SeedKey& key) const;
  // Files a new node with number 0 for the key, replacing any node of an equal key. Null while the
  // table is being cleared (nothing is filed then).
  SeedKeyCountNode* Replace(const SeedKey& key);
  // Deletes all nodes; ignored while already clearing.
  void Clear();

  int32_t GetStatus() const { return status_; }
  size_t Size() const { return nodes_.size(); }

 private:
  int32_t status_ = 1;
  std::map<SeedKey, std::unique_ptr<SeedKeyCountNode>> nodes_;
  bool busy_ = false;
};

}  // namespace qor
