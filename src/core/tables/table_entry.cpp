// Table entries: stream forms, text readers, the entry class registry and the seed keys.
#include "core/tables/table_entry.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "core/base/classic_stream.h"
#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/tables/data_table_file.h"

namespace qor {

// Turns table rows and seed keys into binary words, text values and checksum input, and makes rows
// from class names. Derived Write and AddToCrc run the base part first, so id, status and key come
// before the class's own values, and Read takes the words in that same order through ReadKeyWith.
// Text lines carry neither id nor status: ParseKey reads the key and decides whether the line
// holds an entry. The class registry must be filled before CreateTableEntry can find a name in it.
int TableEntry::Write(io::ostream& out) const {
  WriteInt32(out, GetId());
  WriteInt32(out, status_);
  WriteInt32(out, key_);
  return 1;
}

template <class... Words>
void TableEntry::ReadKeyWith(io::istream& in, Words*... words) {
  // The id belongs to the IdNode base, so it is read into a local and passed on through SetId,
  // while status and key are stored in place.
  int32_t id = 0;
  ReadInt32s(in, &id, &status_, &key_, words...);
  SetId(id);
}

int TableEntry::Read(io::istream& in) {
  ReadKeyWith(in);
  return 1;
}

int TableEntry::ParseText(TextLineReader& line) {
  if (!ParseKey(line, false)) return 0;
  line.SkipToLineEnd();
  return 1;
}

// The sum depends on the order of the words, so this order has to stay as it is for checksums to
// keep matching.
int TableEntry::AddToCrc(Crc32& crc) const {
  crc.AddUInt32(uint32_t(GetId()));
  crc.AddUInt32(uint32_t(status_));
  crc.AddUInt32(uint32_t(key_));
  return 1;
}

bool TableEntry::ParseKey(TextLineReader& line, bool labelled) {
  // The label is read and dropped. The test below looks at the field after it, so a line with a
  // label but no key holds no entry.
  if (labelled) line.NextField();
  const std::string& field = line.NextField();
  // An empty line, or the end of the file, holds no entry.
  if (field.empty() || line.InputFailed()) {
    // Consuming the rest of a refused line lets the next entry start on a fresh one; key_ keeps
    // its old value.
    line.SkipToLineEnd();
    return false;
  }
  key_ = ParseTextInt32(field);
  return true;
}

int IntTableEntry::Write(io::ostream& out) const {
  TableEntry::Write(out);
  WriteInt32(out, value_);
  return 1;
}

int IntTableEntry::Read(io::istream& in) {
  ReadKeyWith(in, &value_);
  return 1;
}

int IntTableEntry::ParseText(TextLineReader& line) {
  if (!ParseKey(line, false)) return 0;
  value_ = line.NextInt32();
  line.SkipToLineEnd();
  return 1;
}

int IntTableEntry::AddToCrc(Crc32& crc) const {
  TableEntry::AddToCrc(crc);
  crc.AddUInt32(uint32_t(value_));
  return 1;
}

int SeedTableEntry::ParseText(TextLineReader& line) {
  if (!ParseKey(line, false)) return 0;
  uint32_t type_code = line.NextUInt32();
  uint32_t record_id = line.NextUInt32();
  // Code 2 with id 5 gives 0x02000005. The mask keeps a large id from spilling into the code's
  // byte, and codes from 0x80 up make the value negative.
  SetValue(int32_t((type_code << 24) | (record_id & 0xFFFFFFu)));
  line.SkipToLineEnd();
  return 1;
}

int SeedFamilyTableEntry::Write(io::ostream& out) const {
  TableEntry::Write(out);
  WriteInt32(out, value_);
  objects_.WriteObjectRefs(out);
  return 1;
}

int SeedFamilyTableEntry::Read(io::istream& in) {
  ReadKeyWith(in, &value_);
  if (!in.good()) return 1;  // the caller sees the failed stream; the list must not read on
  objects_.ReadObjectRefs(in);
  return 1;
}

int SeedFamilyTableEntry::ParseText(TextLineReader& line) {
  if (!ParseKey(line, false)) return 0;
  value_ = line.NextInt32();
  uint32_t type_code = line.NextUInt32();
  uint32_t instance = line.NextUInt32();
  // The first key has no count and goes in once; if that append fails, the groups are not read at
  // all.
  bool appended = objects_.AddObjectRef(ObjectKey::Make(type_code, instance)) != nullptr;
  for (int group = 0; group < 4 && appended; ++group) {
    type_code = line.NextUInt32();
    instance = line.NextUInt32();
    uint32_t count = line.NextUInt32();
    // Checked before the first copy is made, so an oversized group adds nothing; keys from earlier
    // groups stay in the list. Counts of 2, 0, 1 and 0 leave four keys with the first one.
    if (count > kMaxGroupCount) {
      appended = false;
      break;
    }
    for (uint32_t i = 0; i < count && appended; ++i)
      appended = objects_.AddObjectRef(ObjectKey::Make(type_code, instance)) != nullptr;
  }
  line.SkipToLineEnd();
  return appended ? 1 : 0;
}

int SeedFamilyTableEntry::AddToCrc(Crc32& crc) const {
  TableEntry::AddToCrc(crc);
  crc.AddUInt32(uint32_t(value_));
  return objects_.ObjectRefsAddToCrc(crc);
}

template <int N>
int ParamTableEntry<N>::Write(io::ostream& out) const {
  TableEntry::Write(out);
  for (int32_t value : values_) WriteInt32(out, value);
  return 1;
}

template <int N>
int ParamTableEntry<N>::Read(io::istream& in) {
  // Expands to one pointer per value, so the three key words and all N values arrive in a single
  // read: 11 words for N = 8, 19 for N = 16.
  [&]<std::size_t... kAt>(std::index_sequence<kAt...>) {
    this->ReadKeyWith(in, &values_[kAt]...);
  }(std::make_index_sequence<N>{});
  return 1;
}

template <int N>
int ParamTableEntry<N>::ParseText(TextLineReader& line) {
  if (!this->ParseKey(line, true)) return 0;
  for (int32_t& value : values_) value = line.NextInt32();
  line.SkipToLineEnd();
  return 1;
}

template <int N>
int ParamTableEntry<N>::AddToCrc(Crc32& crc) const {
  TableEntry::AddToCrc(crc);
  for (int32_t value : values_) crc.AddUInt32(uint32_t(value));
  return 1;
}

// The header declares these two sizes extern and the member bodies are here, so another N needs
// its own instantiation in this file to link.
template class ParamTableEntry<8>;
template class ParamTableEntry<16>;

TableEntryClassTable& TableEntryClasses() {
  // Built on the first call, so code that registers during static initialization finds a finished
  // table.
  static TableEntryClassTable table;
  return table;
}

int RegisterTableEntryClass(const char* name, TableEntryFactory factory) {
  if (name == nullptr) return 0;
  const size_t length = std::strlen(name);
  // A longer name is refused rather than cut: it would not fit the 40-byte buffer in which Table
  // keeps its entry class name.
  if (length == 0 || length > size_t(kMaxRegisteredNameLength)) return 0;
  return TableEntryClasses().Register(name, factory) ? 1 : 0;
}

std::unique_ptr<TableEntry> CreateTableEntry(const char* name) {
  if (name == nullptr) return nullptr;
  return TableEntryClasses().Create(name);
}

int IsTableEntryClassRegistered(const char* name) {
  return name != nullptr && TableEntryClasses().Find(name) != nullptr ? 1 : 0;
}

void RegisterTableEntryClasses() {
  TableEntryClasses().RegisterEach<IntTableEntry, SideParamTableEntry, SeedFamilyTableEntry, SeedTableEntry,
                                   GeneralParamTableEntry>();
}

int SeedKey::Read(io::istream& in) {
  for (uint32_t& word : words) ReadInt32(in, word);
  return 1;
}

int SeedKey::Write(io::ostream& out) const {
  for (uint32_t word : words) WriteInt32(out, int32_t(word));
  return 1;
}

int SeedKey::AddToCrc(Crc32& crc) const {
  for (uint32_t word : words) crc.AddUInt32(word);
  return 1;
}

// The first differing word decides. 0xFFFFFFFF in word 2 counts as -1 and sorts before 0, while in
// word 0 it sorts last.
bool operator<(const SeedKey& a, const SeedKey& b) {
  for (size_t i = 0; i < a.words.size(); ++i) {
    if (a.words[i] == b.words[i]) continue;
    // Words 2 and 4 compare as signed.
    if (i == 2 || i == 4) return int32_t(a.words[i]) < int32_t(b.words[i]);
    return a.words[i] < b.words[i];
  }
  // Equal keys must answer false both ways, or the ordering would contradict operator==.
  return false;
}

std::unique_ptr<SeedKeyCountNode> SeedKeyCountNode::Clone() const {
  // Answers null when memory runs out. The AvlNode base starts fresh, so the copy takes over the
  // key and count but no tree position.
  return std::unique_ptr<SeedKeyCountNode>(new (std::nothrow) SeedKeyCountNode(key_, count_));
}

io::istream& SeedKeyCountNode::Read(io::istream& in) {
  key_.Read(in);
  ReadInt32(in, count_);
  return in;
}

io::ostream& SeedKeyCountNode::Write(io::ostream& out) const {
  key_.Write(out);
  WriteInt32(out, count_);
  return out;
}

int SeedKeyCountNode::AddToCrc(Crc32& crc) const {
  key_.AddToCrc(crc);
  crc.AddUInt32(uint32_t(count_));
  return 1;
}

}  // namespace qor
