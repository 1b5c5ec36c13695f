// The process-wide registries of entry classes, table kinds and record factories, and their limits. Each
// case fills an empty table of its own, which goes again when the case ends.
#include <gtest/gtest.h>

#include <string>

#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "core/tables/table_entry.h"
#include "support/factory_table_scope.h"

namespace qor {
namespace {

using test::FactoryTableScope;
using test::TableStart;

// These factories serve for any name or family, because the cases below look at how registration
// counts and refuses, not at what the factory makes.
std::unique_ptr<TableEntry> MakeInt() { return std::make_unique<IntTableEntry>(); }
std::unique_ptr<TableBase> MakeTableKind() { return std::make_unique<Table>(); }
std::unique_ptr<DatRecord> MakeBasic() { return std::make_unique<BasicSD>(); }

TEST(TableRegistryTest, EntryClassesRefuseDuplicatesAndATenthName) {
  // The scope has to stand before the first registration, so that everything the case files goes
  // into the empty table.
  const FactoryTableScope<TableEntryClassTable> scope(TableEntryClasses(), TableStart::kEmpty);
  RegisterTableEntryClasses();
  RegisterTableEntryClasses();  // a second run files nothing more
  for (const char* name :
       {"IntTableEntry", "SideParamTableEntry", "SeedFamilyTableEntry", "SeedTableEntry", "GeneralParamTableEntry"})
    EXPECT_TRUE(IsTableEntryClassRegistered(name)) << name;
  EXPECT_FALSE(IsTableEntryClassRegistered("Table"));
  // The temporary owner lives until the end of the full expression, so the raw pointer is still
  // valid while the cast looks at it.
  EXPECT_TRUE(dynamic_cast<SeedTableEntry*>(CreateTableEntry("SeedTableEntry").get()));
  EXPECT_EQ(CreateTableEntry("Nothing"), nullptr);

  // A name already filed, an empty name and a 40-character name are each refused, and none of them
  // uses up a slot.
  EXPECT_EQ(RegisterTableEntryClass("IntTableEntry", MakeInt), 0);
  EXPECT_EQ(RegisterTableEntryClass("", MakeInt), 0);
  EXPECT_EQ(RegisterTableEntryClass(std::string(40, 'x').c_str(), MakeInt), 0);
  // Five names are filed already, so Extra5 to Extra8 take the table to nine and the next one
  // finds no room.
  for (int i = 5; i < 9; ++i) EXPECT_EQ(RegisterTableEntryClass(("Extra" + std::to_string(i)).c_str(), MakeInt), 1);
  EXPECT_EQ(RegisterTableEntryClass("Extra9", MakeInt), 0);
  EXPECT_FALSE(IsTableEntryClassRegistered("Extra9"));
}

TEST(TableRegistryTest, TheGamesKindsAreFiledOnceAndOthersTakeRepeatedNamesUpToNine) {
  const FactoryTableScope<TableKindTable> scope(TableKinds(), TableStart::kEmpty);
  EXPECT_EQ(RegisterSeedListKind(), 1);
  EXPECT_EQ(RegisterPlainTableKind(), 1);
  EXPECT_EQ(RegisterPlainTableKind(), 1);  // already there: the registration step may run again
  EXPECT_EQ(CountTableKinds(), 2);
  EXPECT_EQ(RegisterTableKind("Kind", MakeTableKind), 1);
  EXPECT_EQ(RegisterTableKind("Kind", MakeTableKind), 1);  // no duplicate check for the others
  EXPECT_EQ(CountTableKinds(), 4);
  while (CountTableKinds() < 9) EXPECT_EQ(RegisterTableKind("Kind", MakeTableKind), 1);
  // Unlike the repeated plain kind above, which is accepted because it is already there, a further
  // entry is refused once nine are filed.
  EXPECT_EQ(RegisterTableKind("Kind", MakeTableKind), 0);
  EXPECT_EQ(CountTableKinds(), 9);
}

TEST(TableRegistryTest, RecordFactoriesStopAtSixty) {
  const FactoryTableScope<RecordFactoryTable> scope(RecordFactories(), TableStart::kEmpty);
  RegisterRecordFactories();
  RegisterRecordFactories();
  int added = 0;
  // The loop ends at the first refusal. Each step moves to a new pair, (0x100, 0x101), then
  // (0x101, 0x102), so a refusal comes from the limit and not from a repeated family.
  for (int32_t low = 0x100; RegisterRecordFactory(low, low + 1, MakeBasic) == 1; ++low) ++added;
  // The two registration runs leave 17 factories, not 34, so 43 more fit.
  EXPECT_EQ(added, 60 - 17);
  // This is the pair that was refused: 0x100 + 43 is 0x12B, so (0x12B, 0x12C) must have no
  // factory.
  EXPECT_EQ(CreateRecordForFamily(0x100 + added, 0x101 + added), nullptr);
  EXPECT_TRUE(CreateRecordForFamily(0x100, 0x101));
}

}  // namespace
}  // namespace qor
