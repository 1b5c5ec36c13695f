// An advisor topic's script: the animation scripts of the advisor stage that the topic plays, each with
// its two step parameters and flags, and the cursor of the next one. The advisor script file and the
// advisor's saved state hold them as a count and records (IdMap::Load<QuillitScript>).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/base_node.h"

namespace qor {
class IdMap;
namespace io {
class istream;
class ostream;
}  // namespace io
}  // namespace qor

namespace qor::player {

class QuillitScript : public IdNode {
 public:
  // Entry flags: played only in verbose, unmuted mode; taken from the introduction library (slot 13).
  static constexpr int32_t kOptional = 1;
  static constexpr int32_t kIntroductionLibrary = 2;
  // The record's fixed part and one entry, in bytes.
  static constexpr size_t kHeaderSize = 16;
  static constexpr size_t kEntrySize = 14;

  struct Entry {
    uint16_t script_id = 0;
    int32_t flags = 0;
    int32_t p1 = 0;
    int32_t p2 = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  QuillitScript() = default;
  ~QuillitScript() override = default;

  // id, enabled, count, cursor, then the entries. A count that the stream's bytes left cannot hold fails
  // the stream before anything is allocated; a failed stream leaves the record partly read.
  io::istream& Read(io::istream& in);
  io::ostream& Write(io::ostream& out);

  // The entry at the cursor, advancing it, while the script is enabled and entries remain; else the
  // cursor goes back to 0 and there is none.
  std::optional<Entry> NextEntry();

  int32_t GetEnabled() const { return enabled_; }
  void SetEnabled(int32_t enabled) { enabled_ = enabled; }
  int32_t GetCursor() const { return cursor_; }
  void SetCursor(int32_t cursor) { cursor_ = cursor; }
  const std::vector<Entry>& Entries() const { return entries_; }
  void SetEntries(std::vector<Entry> entries) { entries_ = std::move(entries); }

 private:
  int32_t enabled_ = 0;
  int32_t cursor_ = 0;
  std::vector<Entry> entries_;
};

// Reads the advisor script file (a count, then the records) into the map; a failed or refused record
// ends the reading, keeping those before it. 1 when the file was read whole; 0 when it cannot be opened.
int32_t LoadAdvisorScriptFile(const std::string& path, IdMap& scripts);

}  // namespace qor::player
