// Rules tables and seed lists: binary and text forms, checksums, loading from the data folder.
#include "core/tables/table.h"

#include <cstring>
#include <new>

#include "core/base/classic_stream.h"
#include "core/base/crc32.h"
#include "core/base/file_error.h"
#include "core/base/file_stream.h"
#include "core/base/data_location.h"
#include "core/base/save_stream.h"
#include "core/tables/data_table_file.h"
#include "core/tables/dat_record.h"
#include "core/tables/table_entry.h"
#include "os/file_check.h"
#include "os/file_path.h"
#include "os/miss_trace.h"

namespace qor {

namespace {

void SetFail(io::ios& stream) { stream.setstate(io::ios::failbit); }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The first word of a text field, at most 39 characters, as the title line names an entry class.
std::string FirstWord(const std::string& field) {
  size_t begin = 0;
  while (begin < field.size() && IsSpace(field[begin])) ++begin;
  size_t end = begin;
  while (end < field.size() && end - begin < size_t(kMaxRegisteredNameLength) && !IsSpace(field[end])) ++end;
  return field.substr(begin, end - begin);
}

}  // namespace

int TableBase::LoadFile(uint16_t folder_id, uint16_t file_id, const char* data_folder, std::string* failure) {
  // The resource buffer is overwritten by the second load: copy the first text out.
  std::string relative = LoadResourceText(folder_id);
  relative += LoadResourceText(file_id);

  io::ifstream in;
  std::string path = relative;
  int opened = OpenInputFile(in, path);
  if (!opened) {
    path = data_folder != nullptr ? std::string(data_folder) + "\\" + relative : relative;
    in.clear();
    opened = OpenInputFile(in, path);
  }
  if (!opened) {
    os::TraceMiss("data file " + path);
    if (failure) {
      // A file that is there and still does not open is named with what keeps it from opening.
      const os::FileCheck check = os::CheckFile(os::ResolveDataPath(path));
      if (check.state != os::FileState::kMissing && check.state != os::FileState::kReadable) {
        *failure = "cannot open data file \"" + path + "\": " + check.reason;
      } else {
        *failure = "cannot open data file \"" + relative + "\"";
        if (path != relative) *failure += " (nor \"" + path + "\")";
      }
    }
    return 0;
  }
  int read = Read(in) == 1 && !in.fail();
  CloseInputFile(in);
  if (!read && failure) {
    const bool empty = os::CheckFile(os::ResolveDataPath(path)).state == os::FileState::kEmpty;
    *failure = "data file \"" + path + "\" " + (empty ? "is empty" : "is truncated or malformed");
  }
  return read;
}

void Table::SetEntryClassName(const char* name) {
  std::memset(entry_class_name_, 0, sizeof(entry_class_name_));
  if (name != nullptr) std::strncpy(entry_class_name_, name, sizeof(entry_class_name_) - 1);
}

int Table::Read(io::istream& in) {
  entries_.Clear();
  ReadInt32(in, header_word_);
  if (in.fail()) return 0;
  uint32_t count = 0;
  int32_t name_length = 0;
  ReadInt32(in, count);
  ReadInt32(in, name_length);
  if (name_length <= 0 || name_length >= int32_t(sizeof(entry_class_name_)) || in.fail() || count > kMaxItems) {
    SetFail(in);
    return 0;
  }
  char name[sizeof(entry_class_name_)] = {};
  in.read(name, name_length);
  if (in.fail()) return 0;
  // The name is exactly its stated length: a zero byte inside would shorten it, and the table would be
  // written with a name length it cannot be read back with.
  if (std::memchr(name, '\0', size_t(name_length)) != nullptr) {
    SetFail(in);
    return 0;
  }
  SetEntryClassName(name);
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<TableEntry> entry = CreateTableEntry(entry_class_name_);
    if (!entry || entry->Read(in) == 0 || in.fail() || entries_.Insert(entry.get()) == 0) {
      SetFail(in);
      return 0;
    }
    entry.release();
  }
  return 1;
}

int Table::Write(io::ostream& out) const {
  WriteInt32(out, header_word_);
  if (!WriteCount(out, entries_.Size())) return 0;
  int32_t name_length = int32_t(std::strlen(entry_class_name_));
  WriteInt32(out, name_length);
  out.write(entry_class_name_, name_length);
  for (const auto& [id, entry] : entries_.GetItems()) {
    if (static_cast<const TableEntry&>(*entry).Write(out) == 0 || out.fail()) return 0;
  }
  return out.fail() ? 0 : 1;
}

int Table::AddToCrc(Crc32& crc) const {
  int32_t name_length = int32_t(std::strlen(entry_class_name_));
  crc.AddUInt32(uint32_t(header_word_));
  crc.AddUInt32(uint32_t(entries_.Size()));
  crc.AddUInt32(uint32_t(name_length));
  crc.AddBytes(entry_class_name_, name_length);
  for (const auto& [id, entry] : entries_.GetItems())
    if (static_cast<const TableEntry&>(*entry).AddToCrc(crc) == 0) return 0;
  return 1;
}

int Table::ParseText(io::istream& in) {
  TextLineReader line(in);
  line.NextField();  // the title line's first field says nothing
  std::string name = FirstWord(line.NextField());
  if (!IsTableEntryClassRegistered(name.c_str())) return 0;
  entries_.Clear();
  SetEntryClassName(name.c_str());
  line.SkipHeader();
  while (!line.InputFailed()) {
    if (entries_.Size() >= kMaxItems) return 0;
    std::unique_ptr<TableEntry> entry = CreateTableEntry(entry_class_name_);
    // Without an entry the line would be lost: a table missing lines is no successful parse.
    if (!entry) return 0;
    // Entries are numbered in file order, so the keys ascend with the ids as the floor lookup wants.
    if (entry->ParseText(line) && entries_.Insert(entry.get()) != 0) entry.release();
  }
  return 1;
}

const TableEntry* Table::FindFloorEntry(int32_t key) const {
  const IdMap::Items& items = entries_.GetItems();
  if (items.empty()) return nullptr;
  const TableEntry* previous = nullptr;
  for (const auto& [id, node] : items) {
    const auto* entry = static_cast<const TableEntry*>(node.get());
    if (entry->GetKey() > key) return previous != nullptr ? previous : entry;
    previous = entry;
  }
  return previous;
}

Table::FloorCursor::FloorCursor(const Table* table) : items_(table != nullptr ? &table->entries_.GetItems() : nullptr) {
  Restart();
}

void Table::FloorCursor::Restart() {
  if (items_ != nullptr) next_ = items_->begin();
  previous_ = nullptr;
}

const TableEntry* Table::FloorCursor::Find(int32_t key) {
  if (items_ == nullptr || items_->empty()) return nullptr;
  if (key < last_key_) Restart();
  last_key_ = key;
  // Every entry before next_ has a key not above an earlier, smaller key: FindFloorEntry walks past it too.
  for (; next_ != items_->end(); ++next_) {
    const auto* entry = static_cast<const TableEntry*>(next_->second.get());
    if (entry->GetKey() > key) return previous_ != nullptr ? previous_ : entry;
    previous_ = entry;
  }
  return previous_;
}

int SeedList::Read(io::istream& in) {
  records_.Clear();
  ReadInt32(in, header_word_);
  if (in.fail()) return 0;
  uint32_t count = 0;
  ReadInt32(in, count);
  ReadInt32(in, family_low_);
  ReadInt32(in, family_high_);
  if (in.fail() || count > kMaxItems) {
    SetFail(in);
    return 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<DatRecord> record = CreateRecordForFamily(family_low_, family_high_);
    if (!record || record->Read(in) == 0 || in.fail() || records_.Insert(record.get()) == 0) {
      SetFail(in);
      return 0;
    }
    record.release();
  }
  return 1;
}

int SeedList::Write(io::ostream& out) const {
  WriteInt32(out, header_word_);
  if (!WriteCount(out, records_.Size())) return 0;
  WriteInt32(out, family_low_);
  WriteInt32(out, family_high_);
  for (const auto& [id, record] : records_.GetItems()) {
    if (static_cast<const DatRecord&>(*record).Write(out) == 0 || out.fail()) return 0;
  }
  return out.fail() ? 0 : 1;
}

int SeedList::AddToCrc(Crc32& crc) const {
  crc.AddUInt32(uint32_t(header_word_));
  crc.AddUInt32(uint32_t(records_.Size()));
  crc.AddUInt32(uint32_t(family_low_));
  crc.AddUInt32(uint32_t(family_high_));
  for (const auto& [id, record] : records_.GetItems())
    if (static_cast<const DatRecord&>(*record).AddToCrc(crc) == 0) return 0;
  return 1;
}

int SeedList::ParseText(io::istream& in) {
  TextLineReader line(in);
  line.NextField();
  family_low_ = int32_t(line.NextUInt32());
  family_high_ = int32_t(line.NextUInt32());
  line.SkipToLineEnd();
  line.NextField();
  int32_t record_low = int32_t(line.NextUInt32());
  int32_t record_high = int32_t(line.NextUInt32());
  line.SkipToLineEnd();
  line.NextField();
  uint16_t name_module = line.NextUInt16();
  line.SkipToLineEnd();
  records_.Clear();
  // A family without a record class cannot hold any line of the file: answering 1 would report its lost
  // records as a successful parse.
  if (!CreateRecordForFamily(family_low_, family_high_)) return 0;
  line.SkipHeader();
  while (!line.InputFailed()) {
    if (records_.Size() >= kMaxItems) return 0;
    std::unique_ptr<DatRecord> record = CreateRecordForFamily(family_low_, family_high_);
    if (!record) return 0;
    record->SetFamily(record_low, record_high);
    record->SetNameModule(name_module);
    if (record->ParseText(line) && records_.Insert(record.get()) != 0) record.release();
  }
  return 1;
}

const DatRecord* SeedList::FindRecord(uint32_t id) const {
  return static_cast<const DatRecord*>(records_.Find(id));
}

int SeedListFile::LoadFile(uint16_t folder_id, uint16_t file_id, std::string* failure) {
  return list_.LoadFile(folder_id, file_id, GetDataLocation(), failure);
}

TableKindTable& TableKinds() {
  static TableKindTable table;
  return table;
}

int RegisterTableKind(const char* name, TableKindFactory factory) {
  if (name == nullptr) return 0;
  return TableKinds().Register(std::string(name).substr(0, kMaxRegisteredNameLength), factory) ? 1 : 0;
}

// The game's own two kinds are filed once however often the registration step runs: the kind table keeps
// repeated names, for the kinds others file.
int RegisterSeedListKind() {
  if (TableKinds().Find(SeedList::kKindName) != nullptr) return 1;
  return TableKinds().Register<SeedList>() ? 1 : 0;
}
int RegisterPlainTableKind() {
  if (TableKinds().Find(Table::kKindName) != nullptr) return 1;
  return TableKinds().Register<Table>() ? 1 : 0;
}
int CountTableKinds() { return TableKinds().Count(); }

}  // namespace qor
