// Advisor scripts: the record, its cursor, and the script file.
#include "ui/player/quillit_script.h"

#include "core/base/file_stream.h"
#include "core/base/id_map.h"
#include "core/base/save_stream.h"
#include "core/tables/data_table_file.h"
#include "os/miss_trace.h"

namespace qor::player {

namespace {

// The bytes between the read position and the end; -1 when the stream cannot tell.
int64_t BytesLeft(io::istream& in) {
  const io::streampos here = in.tellg();
  if (!in.good() || here < 0) {
    in.clear(in.rdstate() & ~io::ios::failbit);
    return -1;
  }
  in.seekg(0, io::ios::end);
  const io::streampos end = in.tellg();
  in.seekg(here);
  if (!in.good() || end < here) return -1;
  return static_cast<int64_t>(end - here);
}

}  // namespace

io::istream& QuillitScript::Read(io::istream& in) {
  int32_t id = 0;
  int32_t count = 0;
  IdLinkNode::ReadId(in, id);
  SetId(id);
  ReadInt32(in, &enabled_);
  ReadInt32(in, &count);
  ReadInt32(in, &cursor_);
  if (!in.good()) return in;
  // The count is checked against what the stream still holds before anything is allocated for it.
  const uint64_t needed = static_cast<uint64_t>(static_cast<uint32_t>(count)) * kEntrySize;
  const int64_t left = BytesLeft(in);
  if (left < 0 || needed > static_cast<uint64_t>(left)) {
    in.setstate(io::ios::failbit);
    return in;
  }
  entries_.assign(static_cast<uint32_t>(count), Entry{});
  for (Entry& entry : entries_) {
    ReadUInt16(in, &entry.script_id);
    ReadInt32(in, &entry.flags);
    ReadInt32(in, &entry.p1);
    ReadInt32(in, &entry.p2);
  }
  return in;
}

io::ostream& QuillitScript::Write(io::ostream& out) {
  const int32_t id = GetId();
  IdLinkNode::WriteId(out, id);
  WriteInt32(out, enabled_);
  if (WriteCount(out, entries_.size()) == 0) return out;
  WriteInt32(out, cursor_);
  for (const Entry& entry : entries_) {
    WriteUInt16(out, entry.script_id);
    WriteInt32(out, entry.flags);
    WriteInt32(out, entry.p1);
    WriteInt32(out, entry.p2);
  }
  return out;
}

std::optional<QuillitScript::Entry> QuillitScript::NextEntry() {
  if (enabled_ != 0 && cursor_ >= 0 && static_cast<size_t>(cursor_) < entries_.size()) {
    return entries_[static_cast<size_t>(cursor_++)];
  }
  cursor_ = 0;
  return std::nullopt;
}

int32_t LoadAdvisorScriptFile(const std::string& path, IdMap& scripts) {
  // The data folder's path is written the Windows way.
  io::ifstream in;
  if (OpenInputFile(in, path) == 0) {
    os::TraceMiss("advisor script " + path);
    return 0;
  }
  return scripts.Load<QuillitScript>(in);
}

}  // namespace qor::player
