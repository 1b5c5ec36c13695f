// The process-wide registries of entry classes, table kinds and record factories, and their limits.
// They are never emptied, so this program fills them on its own.
#include <gtest/gtest.h>

#include <string>

#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "core/tables/table_entry.h"

namespace qor {
namespace {

std::unique_ptr<TableEntry> MakeInt() { return std::make_unique<IntTableEntry>(); }
std::unique_ptr<TableBase> MakeTableKind() { return std::make_unique<Table>(); }
std::unique_ptr<DatRecord> MakeBasic() { return std::make_unique<BasicSD>(); }

TEST(TableRegistryTest, EntryClassesRefuseDuplicatesAndATenthName) {
  RegisterTableEntryClasses();
  RegisterTableEntryClasses();  // once per process
  for (const char* name :
       {"IntTableEntry", "SideParamTableEntry", "SeedFamilyTableEntry", "SeedTableEntry", "GeneralParamTableEntry"})
    EXPECT_TRUE(IsTableEntryClassRegistered(name)) << name;
  EXPECT_FALSE(IsTableEntryClassRegistered("Table"));
  EXPECT_TRUE(dynamic_cast<SeedTableEntry*>(CreateTableEntry("SeedTableEntry").get()));
  EXPECT_EQ(CreateTableEntry("Nothing"), nullptr);

  EXPECT_EQ(RegisterTableEntryClass("IntTableEntry", MakeInt), 0);
  EXPECT_EQ(RegisterTableEntryClass("", MakeInt), 0);
  EXPECT_EQ(RegisterTableEntryClass(std::string(40, 'x').c_str(), MakeInt), 0);
  for (int i = 5; i < 9; ++i) EXPECT_EQ(RegisterTableEntryClass(("Extra" + std::to_string(i)).c_str(), MakeInt), 1);
  EXPECT_EQ(RegisterTableEntryClass("Extra9", MakeInt), 0);
  EXPECT_FALSE(IsTableEntryClassRegistered("Extra9"));
}

TEST(TableRegistryTest, TableKindsTakeDuplicatesUpToNine) {
  EXPECT_EQ(RegisterSeedListKind(), 1);
  EXPECT_EQ(RegisterPlainTableKind(), 1);
  EXPECT_EQ(RegisterPlainTableKind(), 1);  // no duplicate check
  while (CountTableKinds() < 9) EXPECT_EQ(RegisterTableKind("Kind", MakeTableKind), 1);
  EXPECT_EQ(RegisterTableKind("Kind", MakeTableKind), 0);
  EXPECT_EQ(CountTableKinds(), 9);
}

TEST(TableRegistryTest, RecordFactoriesStopAtSixty) {
  RegisterRecordFactories();
  RegisterRecordFactories();
  int added = 0;
  for (int32_t low = 0x100; RegisterRecordFactory(low, low + 1, MakeBasic) == 1; ++low) ++added;
  EXPECT_EQ(added, 60 - 17);
  EXPECT_EQ(CreateRecordForFamily(0x100 + added, 0x101 + added), nullptr);
  EXPECT_TRUE(CreateRecordForFamily(0x100, 0x101));
}

}  // namespace
}  // namespace qor
