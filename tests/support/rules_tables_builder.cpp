// An in-memory builder of rules-table sets for rule tests, over the synthetic release's rule parameters.
#include "support/rules_tables_builder.h"

#include "core/tables/g_data_tables.h"
#include "core/tables/table.h"
#include "core/tables/table_entry.h"
#include "install/rule_parameters.h"

namespace qor::test {

namespace {

// Builds one parameter table of N values per key and hands it to the set. Build uses it for tables
// 60 and 61, whose rows differ only in entry class and width.
template <class Entry, size_t N>
void AddParamTable(GDataTables& tables, int32_t table_id, const char* entry_class,
                   const std::map<int32_t, std::array<int32_t, N>>& rows) {
  auto file = std::make_unique<TableFile>();
  file->SetId(table_id);
  file->GetTable().SetEntryClassName(entry_class);
  for (const auto& [key, values] : rows) {
    auto entry = std::make_unique<Entry>();
    entry->SetKey(key);
    for (size_t i = 0; i < N; ++i) entry->SetValueAt(int32_t(i), values[i]);
    // A nonzero result means the table has taken the entry, so the unique_ptr lets go; otherwise
    // it still owns the entry and frees it. The file below follows the same rule.
    if (file->GetTable().GetEntries().Insert(entry.get()) != 0) entry.release();
  }
  if (tables.GetTableFiles().Add(file.get())) file.release();
}

}  // namespace

RulesTablesBuilder::RulesTablesBuilder() {
  for (const install::SyntheticParamRow& row : install::SyntheticGeneralParamRows()) {
    // A row covers the ids from first to last, both included, and each id gets its own copy of the
    // eight columns. Where rows overlap, the later one wins.
    for (int32_t id = row.first; id <= row.last; ++id) {
      for (int32_t column = 0; column < 8; ++column) general_[id][column] = row.Value(0, column);
    }
  }
  for (const install::SyntheticParamRow& row : install::SyntheticSideParamRows()) {
    for (int32_t id = row.first; id <= row.last; ++id) {
      for (int32_t column = 0; column < 8; ++column) {
        // The sides are interleaved, side 1 at the even index and side 2 at the odd one: column 3
        // fills values 6 and 7.
        side_[id][2 * column] = row.Value(1, column);
        side_[id][2 * column + 1] = row.Value(2, column);
      }
    }
  }
}

RulesTablesBuilder& RulesTablesBuilder::ClearParams() {
  // Empties the rows but leaves the tables themselves, so Build still adds 60 and 61 without
  // entries; DropTable leaves them out altogether.
  general_.clear();
  side_.clear();
  return *this;
}

RulesTablesBuilder& RulesTablesBuilder::SetGeneral(int32_t id, int32_t value) {
  // Gives all eight columns the same value, creating the row if the id has none.
  general_[id].fill(value);
  return *this;
}

RulesTablesBuilder& RulesTablesBuilder::SetGeneralColumns(int32_t id, const std::array<int32_t, 8>& columns) {
  general_[id] = columns;
  return *this;
}

RulesTablesBuilder& RulesTablesBuilder::SetSide(int32_t id, int32_t side_1, int32_t side_2) {
  for (int32_t column = 0; column < 8; ++column) {
    side_[id][2 * column] = side_1;
    side_[id][2 * column + 1] = side_2;
  }
  return *this;
}

RulesTablesBuilder& RulesTablesBuilder::RemoveGeneral(int32_t id) {
  general_.erase(id);
  return *this;
}

RulesTablesBuilder& RulesTablesBuilder::RemoveSide(int32_t id) {
  side_.erase(id);
  return *this;
}

RulesTablesBuilder& RulesTablesBuilder::DropTable(int32_t table_id) {
  // Tables 60 and 61 are dropped by a flag while their rows stay. The setters do not raise the
  // flag again, so a later SetGeneral or SetSide does not bring the table back, whereas
  // SetIntTable restores an integer table.
  if (table_id == 60) has_general_ = false;
  if (table_id == 61) has_side_ = false;
  int_tables_.erase(table_id);
  seed_family_tables_.erase(table_id);
  return *this;
}

RulesTablesBuilder& RulesTablesBuilder::SetIntTable(int32_t table_id, std::vector<std::pair<int32_t, int32_t>> rows) {
  // Replaces the whole table; rows from an earlier call are not merged.
  int_tables_[table_id] = std::move(rows);
  return *this;
}

RulesTablesBuilder& RulesTablesBuilder::SetSeedFamilyTable(int32_t table_id, std::vector<SeedFamilyRow> rows) {
  seed_family_tables_[table_id] = std::move(rows);
  return *this;
}

std::unique_ptr<GDataTables> RulesTablesBuilder::Build() const {
  // Comes first so that the entry classes named in the tables below are registered by then.
  RegisterTableEntryClasses();
  auto tables = std::make_unique<GDataTables>();
  if (has_general_) AddParamTable<GeneralParamTableEntry>(*tables, 60, "GeneralParamTableEntry", general_);
  if (has_side_) AddParamTable<SideParamTableEntry>(*tables, 61, "SideParamTableEntry", side_);
  for (const auto& [table_id, rows] : int_tables_) {
    auto file = std::make_unique<TableFile>();
    file->SetId(table_id);
    file->GetTable().SetEntryClassName("IntTableEntry");
    for (const auto& [key, value] : rows) {
      auto entry = std::make_unique<IntTableEntry>();
      entry->SetKey(key);
      entry->SetValue(value);
      // Same hand-over as in AddParamTable: release only what the table accepted, or the entry
      // would have two owners.
      if (file->GetTable().GetEntries().Insert(entry.get()) != 0) entry.release();
    }
    if (tables->GetTableFiles().Add(file.get())) file.release();
  }
  for (const auto& [table_id, rows] : seed_family_tables_) {
    auto file = std::make_unique<TableFile>();
    file->SetId(table_id);
    file->GetTable().SetEntryClassName("SeedFamilyTableEntry");
    for (const SeedFamilyRow& row : rows) {
      auto entry = std::make_unique<SeedFamilyTableEntry>();
      entry->SetKey(row.key);
      entry->SetValue(row.value);
      // The references are added before the insert, while the entry is still owned here.
      for (ObjectKey key : row.objects) entry->GetObjects().AddObjectRef(key);
      if (file->GetTable().GetEntries().Insert(entry.get()) != 0) entry.release();
    }
    if (tables->GetTableFiles().Add(file.get())) file.release();
  }
  return tables;
}

// Each call builds a fresh set from the current rows, so a later change to the builder has no
// effect on installed rules until Install is called again.
void RulesTablesBuilder::Install() const { InstallGDataTables(Build().release()); }

}  // namespace qor::test
