// The global rules table set: its load list, loading, checksum and the keyed lookups.
#include "core/tables/g_data_tables.h"

#include <memory>
#include <new>

#include "core/base/campaign.h"
#include "core/tables/campaign_tables.h"
#include "core/base/crc32.h"
#include "core/base/data_location.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/data_table_file.h"
#include "core/tables/table.h"
#include "core/tables/table_entry.h"

namespace qor {

namespace {

// Loads a fixed list of rules tables from data files into one set held by the current campaign,
// and answers keyed lookups and percent rolls from it. ReloadGDataTables drops the old set, fills
// a new one through LoadAll and installs it only if every table loaded. The free lookup functions
// fetch the installed set, find the table by id and then the entry by key; with no set installed
// they report no entry. Each pair gives a table id and the string id of its file name, which is no
// fixed offset: table 1 uses 1800, table 3 uses 1803.
constexpr DataTableSource kDataTableSources[] = {
    {1, 1800},  {2, 1801},  {3, 1803},  {4, 1804},  {5, 1805},  {10, 1810}, {11, 1811},
    {12, 1812}, {13, 1813}, {20, 1820}, {21, 1821}, {22, 1822}, {23, 1823}, {24, 1824},
    {25, 1825}, {26, 1826}, {27, 1827}, {28, 1828}, {29, 1829}, {40, 1840}, {41, 1841},
    {42, 1842}, {43, 1843}, {44, 1844}, {60, 1860}, {61, 1861}, {80, 1880}, {81, 1881},
    {82, 1882}, {83, 1883}, {84, 1884}, {85, 1885}, {86, 1886},
};

// Must stay one of the ids listed above, or duel rolls find no entry.
constexpr int32_t kDuelTable = 13;


}  // namespace

std::span<const DataTableSource> GetDataTableSources() { return kDataTableSources; }

int GDataTables::LoadAll() {
  // Emptying the set first lets LoadAll run again without its ids colliding with those of the
  // previous run.
  tables_.Clear();
  tables_.SetStatus(1);
  failure_.clear();
  int all_loaded = 1;
  for (const DataTableSource& source : kDataTableSources) {
    std::unique_ptr<TableFile> file(new (std::nothrow) TableFile());
    if (!file || file->GetHeaderWord() == 0) {
      failure_ = "cannot build rules table " + std::to_string(source.table_id);
      return 0;
    }
    // Every table is tried, so one run names the first bad file and leaves the rest loaded.
    std::string why;
    if (!file->GetTable().LoadFile(kDataFolderStringId, source.file_string_id, GetDataLocation(), &why)) {
      // Tested before the flag is cleared, so the message of the first bad file is kept and later
      // ones are dropped.
      if (all_loaded) failure_ = why;
      all_loaded = 0;
    }
    // The id is the key FindTable searches by, so it is set before the insertion.
    file->SetId(source.table_id);
    if (tables_.Insert(file.get()) == 0) {
      failure_ = "rules table " + std::to_string(source.table_id) + " is listed twice";
      return 0;
    }
    // The set owns the node from here on; on the early return above, the unique_ptr still frees
    // it.
    file.release();
  }
  return all_loaded;
}

const Table* GDataTables::FindTable(int32_t table_id) const {
  const auto* file = static_cast<const TableFile*>(tables_.Find(uint32_t(table_id)));
  return file != nullptr ? &file->GetTable() : nullptr;
}

const TableEntry* GDataTables::FindEntry(int32_t table_id, int32_t key) const {
  const Table* table = FindTable(table_id);
  return table != nullptr ? table->FindFloorEntry(key) : nullptr;
}

int GDataTables::AddToCrc(Crc32& crc) const {
  for (const auto& [id, node] : tables_.GetItems())
    if (static_cast<const TableFile&>(*node).GetTable().AddToCrc(crc) == 0) return 0;
  return 1;
}

int ReloadGDataTables() {
  // The old set goes before the new one is built, so a failed reload leaves this campaign without
  // tables.
  DeleteGDataTables();
  std::string& failure = CurrentCampaign().DataTablesFailure();
  std::unique_ptr<GDataTables> tables(new (std::nothrow) GDataTables());
  if (!tables || tables->GetStatus() != 1) {
    failure = "cannot build the rules table set";
    return 0;
  }
  if (tables->LoadAll() == 0) {
    // Copied into the campaign because the set holding the message is destroyed on return.
    failure = tables->GetFailure();
    return 0;
  }
  failure.clear();
  TablesOf(CurrentCampaign()).data_tables = std::move(tables);
  return 1;
}

const std::string& GetGDataTablesFailure() { return CurrentCampaign().DataTablesFailure(); }

// Campaigns that share the set only drop their reference.
void DeleteGDataTables() { TablesOf(CurrentCampaign()).data_tables = nullptr; }

// The pointer is borrowed: a reload, delete or install can end its life once no other campaign
// shares the set.
GDataTables* GetGDataTables() { return TablesOf(CurrentCampaign()).data_tables.get(); }

void InstallGDataTables(GDataTables* tables) {
  // Reinstalling the current set must do nothing; otherwise the delete below could free it before
  // it is wrapped again.
  if (tables == GetGDataTables()) return;
  DeleteGDataTables();
  // Takes ownership of the raw pointer, so the caller must not delete it.
  TablesOf(CurrentCampaign()).data_tables = std::shared_ptr<GDataTables>(tables);
}

int AddGDataTablesToCrc(Crc32& crc) {
  const GDataTables* tables = GetGDataTables();
  return tables != nullptr ? tables->AddToCrc(crc) : 1;
}

const TableEntry* FindTableEntry(int32_t table_id, int32_t key) {
  const GDataTables* tables = GetGDataTables();
  return tables != nullptr ? tables->FindEntry(table_id, key) : nullptr;
}

int GetTableValue(int32_t table_id, int32_t key, int32_t& value) {
  // Zeroed first, so the return value is what tells a missing entry from a stored 0.
  value = 0;
  const TableEntry* entry = FindTableEntry(table_id, key);
  if (entry == nullptr) return 0;
  value = entry->GetValue();
  return 1;
}

int RollTableChance(int32_t table_id, int32_t key, int32_t& success, int32_t& percent) {
  // With no entry, no roll is made and success stays 1; only the return value of 0 shows that
  // nothing was found.
  success = 1;
  percent = 0;
  const TableEntry* entry = FindTableEntry(table_id, key);
  if (entry == nullptr) return 0;
  percent = entry->GetValue();
  success = RollPercentChance(percent);
  return 1;
}

int RollTableEntryChance(int32_t table_id, int32_t key, int32_t& success) {
  int32_t percent = 0;
  return RollTableChance(table_id, key, success, percent);
}

// The key is a minus b, so order matters: 30 against 45 looks up -15, and the reverse looks up 15.
int RollDuelTableChance(int32_t a, int32_t b, int32_t& success) {
  // Wrapping difference: ratings are small, and a hostile pair must not be undefined behaviour.
  return RollTableEntryChance(kDuelTable, int32_t(uint32_t(a) - uint32_t(b)), success);
}

}  // namespace qor
