// The two data table containers (rules tables of entries, seed lists of records) and their file holders.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/base/base_node.h"
#include "core/base/factory_table.h"
#include "core/base/id_map.h"

namespace qor {

class Crc32;
class DatRecord;
class TableEntry;

// A table object loaded from a data file: binary reader and writer, text parser.
class TableBase {
 public:
  // A file may hold at most this many entries or records. The classic tables hold a few hundred; a
  // larger count is a damaged file, and refusing it keeps a hostile count from driving the loader.
  static constexpr uint32_t kMaxItems = 0x10000;

  virtual ~TableBase() = default;

  // Binary form; every failure sets the stream's fail bit and answers 0, keeping what was read.
  virtual int Read(io::istream& in) = 0;
  virtual int Write(io::ostream& out) const = 0;
  // Text form of the whole file.
  virtual int ParseText(io::istream& in) = 0;

  // Loads the binary file whose name is the text of `folder_id` followed by the text of `file_id`;
  // when that cannot be opened, data_folder + '\' + that name (the same name again without a folder).
  // Answers 1 when a file was opened and read whole. Otherwise answers 0 and, when `failure` is given,
  // says which file could not be opened or read; the table keeps whatever was read (nothing when no
  // file opened). GetFileErrorCode tells whether the open failed.
  int LoadFile(uint16_t folder_id, uint16_t file_id, const char* data_folder, std::string* failure = nullptr);

 protected:
  TableBase() = default;
  TableBase(const TableBase&) = delete;
  TableBase& operator=(const TableBase&) = delete;
};

// A rules table: entries of one registered entry class, by entry id.
class Table : public TableBase {
 public:
  static constexpr const char* kKindName = "Table";

  Table() = default;
  ~Table() override = default;

  int Read(io::istream& in) override;
  int Write(io::ostream& out) const override;
  int ParseText(io::istream& in) override;
  virtual int AddToCrc(Crc32& crc) const;

  int32_t GetHeaderWord() const { return header_word_; }
  const char* GetEntryClassName() const { return entry_class_name_; }
  // Sets the entry class name (at most 39 characters are kept).
  void SetEntryClassName(const char* name);
  const IdMap& GetEntries() const { return entries_; }
  IdMap& GetEntries() { return entries_; }
  // The entry with the greatest key not above `key` when the keys ascend in id order: the entry before
  // the first whose key is greater, the first entry when that is the first, the last when none is.
  // Null for an empty table.
  const TableEntry* FindFloorEntry(int32_t key) const;

  // FindFloorEntry over a run of keys in one walk of the entries, for a loader that looks up hundreds:
  // the first entry whose key is greater than a key never lies before the one for a smaller key, so
  // each lookup goes on from where the last stopped (a key below the last starts again). Answers what
  // FindFloorEntry answers; the table must not change while the cursor is used.
  class FloorCursor {
   public:
    // A null table answers null.
    explicit FloorCursor(const Table* table);
    const TableEntry* Find(int32_t key);

   private:
    void Restart();

    const IdMap::Items* items_;
    IdMap::Items::const_iterator next_;
    const TableEntry* previous_ = nullptr;
    int32_t last_key_ = 0;
  };

 private:
  int32_t header_word_ = 1;
  char entry_class_name_[40] = {};
  IdMap entries_;
};

// The static data records of one type-code family [low, high), by record id.
class SeedList : public TableBase {
 public:
  static constexpr const char* kKindName = "SeedList";

  SeedList() = default;
  ~SeedList() override = default;

  int Read(io::istream& in) override;
  int Write(io::ostream& out) const override;
  int ParseText(io::istream& in) override;
  virtual int AddToCrc(Crc32& crc) const;

  int32_t GetHeaderWord() const { return header_word_; }
  int32_t GetFamilyLow() const { return family_low_; }
  int32_t GetFamilyHigh() const { return family_high_; }
  void SetFamily(int32_t low, int32_t high) {
    family_low_ = low;
    family_high_ = high;
  }
  bool ContainsTypeCode(int32_t code) const { return code >= family_low_ && code < family_high_; }
  const IdMap& GetRecords() const { return records_; }
  IdMap& GetRecords() { return records_; }
  const DatRecord* FindRecord(uint32_t id) const;

 private:
  int32_t header_word_ = 1;
  int32_t family_low_ = 0;
  int32_t family_high_ = 0;
  IdMap records_;
};

// A rules table filed under its table id.
class TableFile : public IdNode {
 public:
  TableFile() : header_word_(table_.GetHeaderWord()) {}
  ~TableFile() override = default;

  // The table's header word at construction; 0 marks an unusable file.
  int32_t GetHeaderWord() const { return header_word_; }
  Table& GetTable() { return table_; }
  const Table& GetTable() const { return table_; }

 private:
  Table table_;
  int32_t header_word_;
};

// A seed list as the object type database files it.
class SeedListFile : public IdNode {
 public:
  SeedListFile() : header_word_(list_.GetHeaderWord()) {}
  ~SeedListFile() override = default;

  int32_t GetHeaderWord() const { return header_word_; }
  SeedList& GetSeedList() { return list_; }
  const SeedList& GetSeedList() const { return list_; }

  // Loads the list from its binary file in the data folder of GetDataLocation; as TableBase::LoadFile.
  int LoadFile(uint16_t folder_id, uint16_t file_id, std::string* failure = nullptr);

 private:
  SeedList list_;
  int32_t header_word_;
};

// Registry of table kinds by name (each kind's kKindName): at most 9, duplicates not checked. Nothing
// looks a kind up; the loaders make their tables directly.
using TableKindFactory = std::unique_ptr<TableBase> (*)();

struct TableKindKeys {
  using Key = std::string;
  template <class T>
  static std::array<Key, 1> KeysOf() {
    return {T::kKindName};
  }
};

using TableKindTable = FactoryTable<TableKindFactory, 9, TableKindKeys, RepeatedKeys::kAppend>;

// The process-wide table; it is never emptied.
TableKindTable& TableKinds();

// Answers 1 when registered; a name is kept to its first 39 characters.
int RegisterTableKind(const char* name, TableKindFactory factory);
int RegisterSeedListKind();
int RegisterPlainTableKind();
// How many kinds are registered.
int CountTableKinds();

}  // namespace qor
