// The global set of rules tables loaded at new-game set-up, and the keyed lookups of the rules.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/base/id_map.h"

namespace qor {

class Crc32;
class Table;
class TableEntry;

// One row of the load list: the table id and the resource id of its file name.
struct DataTableSource {
  int32_t table_id;
  uint16_t file_string_id;
};

// The 33 rules tables, in load order; table 3 and above use string 1800 + table id.
std::span<const DataTableSource> GetDataTableSources();

// The rules tables by table id. Read-only once loaded.
class GDataTables {
 public:
  GDataTables() = default;
  ~GDataTables() = default;
  GDataTables(const GDataTables&) = delete;
  GDataTables& operator=(const GDataTables&) = delete;

  // 1 when the empty set was built.
  int32_t GetStatus() const { return tables_.GetStatus(); }

  // Empties the set and loads every table of the load list, each from folder string 1602 and its file
  // string with the data folder of GetDataLocation. Every table is tried; answers 1 only when each file
  // was opened and read whole and filed. A table whose file failed keeps what was read; the first
  // failure's text is kept for GetFailure.
  int LoadAll();
  // Why the last LoadAll failed (empty when it did not).
  const std::string& GetFailure() const { return failure_; }

  // The table with exactly that id, or null.
  const Table* FindTable(int32_t table_id) const;
  // The floor entry of the table for the key (Table::FindFloorEntry); null for an absent or empty table.
  const TableEntry* FindEntry(int32_t table_id, int32_t key) const;
  // Each table in id order; stops with 0 at the first failure.
  int AddToCrc(Crc32& crc) const;

  // The set's table files, for building a set by hand.
  StatusIdMap& GetTableFiles() { return tables_; }

 private:
  StatusIdMap tables_;
  std::string failure_;
};

// Deletes the global set and builds a new one; it becomes the global set only when it loaded, else
// none remains and GetGDataTablesFailure says why. Answers 1 when a set was installed.
int ReloadGDataTables();
// Why the last reload left no set (the file that could not be opened or read); empty after a success.
const std::string& GetGDataTablesFailure();
void DeleteGDataTables();
GDataTables* GetGDataTables();
// Installs a set built elsewhere (tests, tools); the global set owns it. Replaces any previous set.
void InstallGDataTables(GDataTables* tables);
// 1 without a set; else each table's checksum in id order, stopping with 0 at the first failure.
int AddGDataTablesToCrc(Crc32& crc);

// Lookups over the global set; without a set they find nothing and keep their defaults.
const TableEntry* FindTableEntry(int32_t table_id, int32_t key);
// Output 0; answers 1 with the floor entry's value.
int GetTableValue(int32_t table_id, int32_t key, int32_t& value);
// Outputs success 1 and percent 0 first; with an entry, percent = its value and success = a percent roll.
int RollTableChance(int32_t table_id, int32_t key, int32_t& success, int32_t& percent);
int RollTableEntryChance(int32_t table_id, int32_t key, int32_t& success);
// A character duel: table 13 with key a - b.
int RollDuelTableChance(int32_t a, int32_t b, int32_t& success);

}  // namespace qor
