// The global rules table set: loading the synthetic release, failures that name the file, lookups and rolls.
// The tables are read from the synthetic release, whose fixture runs over the object model's host.
#include "core/tables/g_data_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/base/crc32.h"
#include "core/base/file_error.h"
#include "core/base/strstream.h"
#include "core/objects/host_hooks.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/dat_record.h"
#include "core/tables/data_table_file.h"
#include "core/tables/table.h"
#include "core/tables/table_entry.h"
#include "support/synthetic_release_fixture.h"
#include "support/test_platform.h"

namespace qor {
namespace {

class GDataTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(release_.ok(), 1) << release_.failure(); }
  // The table set is global, so it is dropped after each test; otherwise the next one could pass
  // on tables it never loaded.
  void TearDown() override { DeleteGDataTables(); }

  // Works on whichever set is installed at the moment, so two calls compare sets across a reload
  // or an edit.
  static uint32_t Checksum() {
    Crc32 crc;
    EXPECT_EQ(AddGDataTablesToCrc(crc), 1);
    return crc.Value();
  }

  test::SyntheticReleaseFixture release_;
};

TEST_F(GDataTablesTest, TheSyntheticReleaseLoadsThroughItsDosNames) {
  // The texts name DATA\RULESnn.DAT; the disk holds Data/Rulesnn.dat; the working folder has neither.
  ASSERT_FALSE(std::filesystem::exists("Data"));
  ASSERT_EQ(ReloadGDataTables(), 1) << GetGDataTablesFailure();
  EXPECT_EQ(GetGDataTablesFailure(), "");
  GDataTables* tables = GetGDataTables();
  ASSERT_NE(tables, nullptr);
  for (const DataTableSource& source : GetDataTableSources()) {
    const Table* table = tables->FindTable(source.table_id);
    ASSERT_NE(table, nullptr) << source.table_id;
    EXPECT_FALSE(table->GetEntries().Empty()) << source.table_id;
  }
  EXPECT_EQ(GetDataTableSources().size(), 33u);
  EXPECT_EQ(tables->FindTable(6), nullptr);

  // Typed entries answer the lookups of the rules.
  auto travel = dynamic_cast<const GeneralParamTableEntry*>(FindTableEntry(60, 5120));
  // The cast gives null both for a missing entry and for an entry of another class, so this one
  // check covers the two.
  ASSERT_NE(travel, nullptr);
  EXPECT_EQ(travel->GetKey(), 5120);
  EXPECT_EQ(travel->GetColumnValue(7), 10);
  auto share = dynamic_cast<const SideParamTableEntry*>(FindTableEntry(61, 5169));
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(share->GetSideValue(3, 2), 50);
  int32_t value = 0;
  EXPECT_EQ(GetTableValue(1, 75, value), 1);
  EXPECT_EQ(value, 0x2D000002);
  EXPECT_EQ(GetTableValue(5, 100, value), 1);
  EXPECT_EQ(value, 7);
  auto family = dynamic_cast<const SeedFamilyTableEntry*>(FindTableEntry(3, 60));
  ASSERT_NE(family, nullptr);
  EXPECT_EQ(family->GetObjects().Size(), 5u);
}

TEST_F(GDataTablesTest, EverySeedListLoadsIntoItsRecordClass) {
  std::set<uint32_t> families;
  // Eighteen lists are loaded but only seventeen families are tallied: 1713 is left out of the
  // uniqueness check, while its records are still checked against its own range. For the others,
  // insert reports false when a low family code appears twice.
  for (uint16_t id = 1700; id <= 1717; ++id) {
    SeedListFile file;
    std::string failure;
    ASSERT_EQ(file.LoadFile(kDataFolderStringId, id, &failure), 1) << id << ": " << failure;
    const SeedList& list = file.GetSeedList();
    if (id != 1713) {
      EXPECT_TRUE(families.insert(uint32_t(list.GetFamilyLow())).second) << id;
    }
    for (const auto& [record_id, node] : list.GetRecords().GetItems()) {
      const auto& record = static_cast<const DatRecord&>(*node);
      EXPECT_TRUE(list.ContainsTypeCode(record.GetTypeCode())) << id << " record " << record_id;
      EXPECT_EQ(record.GetStatus(), 1);
    }
  }
  EXPECT_EQ(families.size(), 17u);
}

// A record line with a field too few would read 0 unnoticed: each line has exactly its class's fields.
TEST_F(GDataTablesTest, SyntheticRecordLinesHoldExactlyTheFieldsOfTheirClass) {
  int checked = 0;
  for (const install::SyntheticDataFile& file : install::SyntheticRelease::Files()) {
    if (!file.seed_list) continue;
    io::istrstream in(file.text.c_str());
    TextLineReader line(in);
    // The header's first field is passed over; the next two are the family range, which selects
    // the record class whose layout the lines must match.
    line.NextField();
    int32_t low = line.NextInt32(), high = line.NextInt32();
    auto record = CreateRecordForFamily(low, high);
    ASSERT_NE(record, nullptr) << file.DosName();
    // Every line has four fields before those of the layout. A run covers first to last inclusive,
    // so words 3 to 5 add 3 fields, or 6 if they are positions with two fields per word. Computed
    // words are not in the text and add none.
    int expected = 4;
    for (const RecordFieldRun& run : record->GetLayout()) {
      int words = run.last - run.first + 1;
      expected += run.text == RecordFieldText::kPosition ? 2 * words : run.text == RecordFieldText::kComputed ? 0 : words;
    }
    line.SkipHeader();
    while (!line.InputFailed()) {
      int fields = 0;
      std::string label;
      // The body runs before the line-end test, so even an empty line counts as one field. That is
      // why only lines with more than one field are compared below.
      do {
        line.NextField();
        if (fields == 0) label = line.Field();
        ++fields;
      } while (!line.AtLineEnd());
      line.SkipToLineEnd();
      if (fields > 1) {
        EXPECT_EQ(fields, expected) << file.DosName() << ": " << label;
        ++checked;
      }
    }
  }
  // Guards against a parse that ends early and passes without having compared anything.
  EXPECT_GT(checked, 30);
}

TEST_F(GDataTablesTest, AMissingFileFailsTheLoadNamingIt) {
  // File id 1813 stands for RULES13.DAT: the last two digits are the number in the name.
  std::filesystem::remove(release_.DiskPath(1813));
  EXPECT_EQ(ReloadGDataTables(), 0);
  EXPECT_EQ(GetGDataTables(), nullptr);
  const std::string& failure = GetGDataTablesFailure();
  EXPECT_NE(failure.find("cannot open data file \"DATA\\RULES13.DAT\""), std::string::npos) << failure;
  // With no set every lookup keeps its default.
  int32_t success = 0;
  // The return value 0 reports that no roll took place, yet success is set to 1. A caller that
  // reads only success would take this for a roll that succeeded.
  EXPECT_EQ(RollDuelTableChance(1, 2, success), 0);
  EXPECT_EQ(success, 1);
}

TEST_F(GDataTablesTest, AShortFileFailsTheLoadNamingIt) {
  // One byte less is enough to cut the last row. The load goes into a local set, so the global one
  // plays no part here.
  std::filesystem::resize_file(release_.DiskPath(1860), std::filesystem::file_size(release_.DiskPath(1860)) - 1);
  GDataTables tables;
  EXPECT_EQ(tables.LoadAll(), 0);
  EXPECT_NE(tables.GetFailure().find("RULES60.DAT\" is truncated or malformed"), std::string::npos)
      << tables.GetFailure();
  // The other tables loaded whole; the short one keeps the rows before the cut.
  EXPECT_FALSE(tables.FindTable(61)->GetEntries().Empty());
  EXPECT_FALSE(tables.FindTable(60)->GetEntries().Empty());
}

// The platform takes the data location as a function, not as a string.
const char* NoSuchFolder() { return "/no/such/game/folder"; }

TEST_F(GDataTablesTest, AWrongGameFolderStartsNoGameWithEmptyRules) {
  test::TestPlatform platform;
  platform.data_location = &NoSuchFolder;
  EXPECT_EQ(ReloadGDataTables(), 0);
  EXPECT_EQ(GetGDataTables(), nullptr);
  // RULES01.DAT is named although no file can be opened in this folder, so the message keeps to a
  // single table instead of the last one tried.
  EXPECT_NE(GetGDataTablesFailure().find("RULES01.DAT"), std::string::npos) << GetGDataTablesFailure();
  EXPECT_EQ(GetFileErrorCode(), kFileErrorOpenFailed);
}

TEST_F(GDataTablesTest, ChecksumsAreStableAcrossLoadsAndForms) {
  ASSERT_EQ(ReloadGDataTables(), 1);
  uint32_t first = Checksum();
  ASSERT_EQ(ReloadGDataTables(), 1);
  EXPECT_EQ(Checksum(), first);

  // The same tables parsed from their texts, never written: the binary round trip changes nothing.
  auto* parsed = new GDataTables();
  for (const install::SyntheticDataFile& file : install::SyntheticRelease::Files()) {
    if (file.seed_list) continue;
    auto table_file = std::make_unique<TableFile>();
    io::istrstream text(file.text.c_str());
    ASSERT_EQ(table_file->GetTable().ParseText(text), 1) << file.table_id;
    table_file->SetId(file.table_id);
    // The set takes over the table file on insertion, so the unique_ptr lets go only after Insert
    // has returned a non-zero result. Releasing earlier would leak the file if the insertion
    // failed.
    ASSERT_NE(parsed->GetTableFiles().Insert(table_file.get()), 0u);
    table_file.release();
  }
  // The global set is now this one, so the pointer stays valid for the edit below and TearDown
  // deletes it.
  InstallGDataTables(parsed);
  EXPECT_EQ(Checksum(), first);
  // Changing one value changes the checksum.
  auto* entry = static_cast<IntTableEntry*>(parsed->GetTableFiles().FindAs<TableFile>(13)->GetTable().GetEntries().Find(1));
  entry->SetValue(entry->GetValue() + 1);
  EXPECT_NE(Checksum(), first);
}

TEST_F(GDataTablesTest, RollsTakeTheFloorEntrysPercent) {
  ASSERT_EQ(ReloadGDataTables(), 1);
  SetRulesRandomGenerator(nullptr);
  struct Case {
    // A key between two entries takes the lower one: 49 still gives the 50 percent of key 0. Keys
    // beyond either end are accepted too, with 1000 giving 90 and -100 giving 10.
    int32_t table, key, percent;
  } cases[] = {{13, -100, 10}, {13, 0, 50}, {13, 49, 50}, {13, 1000, 90}, {44, -50, 10}};
  for (const Case& c : cases) {
    int32_t success = 0, percent = 0;
    EXPECT_EQ(RollTableChance(c.table, c.key, success, percent), 1);
    EXPECT_EQ(percent, c.percent) << c.key;
    EXPECT_EQ(success, 1);  // without a generator any positive chance succeeds
  }
  int32_t success = 0;
  // The key is the first argument minus the second, 10 - 70 = -60.
  EXPECT_EQ(RollDuelTableChance(10, 70, success), 1);  // key -60: the first entry
  EXPECT_EQ(RollTableEntryChance(12, 0, success), 1);
  // As with no set loaded, a missing table returns 0 and success reads 1.
  EXPECT_EQ(RollTableEntryChance(6, 0, success), 0);  // no such table
  EXPECT_EQ(success, 1);
}

}  // namespace
}  // namespace qor
