// Tests of the rule parameters: lookups by column, the loaders and their refusals, the set-up getters.
#include "core/tables/game_parameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/random_generator.h"
#include "core/base/strstream.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/table.h"
#include "core/tables/table_entry.h"
#include "install/rule_parameters.h"
#include "support/rules_tables_builder.h"

namespace qor {
namespace {

using install::SyntheticParamValue;
using test::RulesTablesBuilder;

// The random generator, the tables and the parameter column are global. Putting all three back
// after each test lets the next one start without tables, without a generator and at column 0.
class GameParametersTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // A test may have installed a generator that was a local variable and is gone by now, so the
    // pointer is dropped before anything can draw from it.
    SetRulesRandomGenerator(nullptr);
    DeleteGDataTables();
    SetParamColumn(0);
  }
};

TEST_F(GameParametersTest, ResetLoadsEveryParameterOfTheChosenColumn) {
  RulesTablesBuilder().Install();
  // First, middle and last of the eight columns. The tables are installed once, so each reset must
  // overwrite the values of the column before.
  for (int32_t column : {0, 3, 7}) {
    std::string failure;
    ASSERT_EQ(ResetRuleParameters(column, &failure), 1) << failure;
    // The text stays empty on success, which lets a caller show it without looking at the result
    // first.
    EXPECT_TRUE(failure.empty());
    EXPECT_EQ(GetParamColumn(), column);
    for (const install::SyntheticParamRow& row : install::SyntheticGeneralParamRows()) {
      for (int32_t id = row.first; id <= row.last; ++id) {
        // Side 0 in SyntheticParamValue stands for a general parameter; sides 1 and 2 below are
        // the two values of a side parameter.
        EXPECT_EQ(GetGeneralParamSlot(id), SyntheticParamValue(id, 0, column)) << "general " << id;
      }
    }
    for (const install::SyntheticParamRow& row : install::SyntheticSideParamRows()) {
      for (int32_t id = row.first; id <= row.last; ++id) {
        EXPECT_EQ(GetSideParamSlot(id, 1), SyntheticParamValue(id, 1, column)) << "side 1 " << id;
        EXPECT_EQ(GetSideParamSlot(id, 2), SyntheticParamValue(id, 2, column)) << "side 2 " << id;
      }
    }
  }
  // The columns really differ, so the loop above told them apart.
  EXPECT_NE(SyntheticParamValue(2565, 0, 0), SyntheticParamValue(2565, 0, 7));
  // Side values are told apart by column as well, not only the general ones.
  EXPECT_NE(SyntheticParamValue(2561, 2, 0), SyntheticParamValue(2561, 2, 7));
}

TEST_F(GameParametersTest, ParametersReadFromTheTextFormLoad) {
  // The rows as a data file would carry them, parsed by the table's own text reader.
  RegisterTableEntryClasses();
  // The set is held by a unique_ptr until it is installed, so an assertion that leaves the test
  // early still frees it.
  auto tables = std::make_unique<GDataTables>();
  for (int32_t table_id : {60, 61}) {
    // The text has the shape of a data file: a title line naming the entry class, a line of column
    // labels, the asterisk line that ends the header, then the rows.
    const std::string text = std::string("Rule parameters,") +
                             (table_id == 60 ? "GeneralParamTableEntry" : "SideParamTableEntry") +
                             "\nLabel,Id,Values\n****\n" + install::SyntheticParamLines(table_id);
    auto file = std::make_unique<TableFile>();
    file->SetId(table_id);
    io::istrstream in(text.c_str());
    ASSERT_EQ(file->GetTable().ParseText(in), 1);
    // Ownership passes to the table set only when Add succeeds, so the pointer is released after
    // the check and not before.
    ASSERT_EQ(tables->GetTableFiles().Add(file.get()), 1);
    file.release();
  }
  InstallGDataTables(tables.release());
  std::string failure;
  ASSERT_EQ(ResetRuleParameters(5, &failure), 1) << failure;
  EXPECT_EQ(GetGeneralParamSlot(3080), SyntheticParamValue(3080, 0, 5));
  EXPECT_EQ(GetSideParamSlot(5189, 1), SyntheticParamValue(5189, 1, 5));
  EXPECT_EQ(GetSideParamSlot(5189, 2), SyntheticParamValue(5189, 2, 5));
  // The sides hold different values, so the two checks above would notice a swap.
  EXPECT_NE(GetSideParamSlot(5189, 1), GetSideParamSlot(5189, 2));
}

TEST_F(GameParametersTest, EachSlotFollowsItsColumnValue) {
  // One value for each column, in order: column 5 must give 11 + 5 = 16.
  RulesTablesBuilder().SetGeneralColumns(4608, {11, 12, 13, 14, 15, 16, 17, 18}).Install();
  for (int32_t column = 0; column < kParamColumnCount; ++column) {
    ASSERT_EQ(ResetRuleParameters(column), 1);
    EXPECT_EQ(GetGeneralParamSlot(4608), 11 + column);
  }
}

// An entry in the table is not enough. The loaders copy only the ids on their own lists, so a row
// with an unlisted id has no effect on the slots.
TEST_F(GameParametersTest, IdsOutsideTheLoadListsStayZero) {
  // 6182 sits between two loaded ranges but is not a parameter of the game.
  RulesTablesBuilder().SetGeneral(6182, 99).SetGeneral(9000, 5).Install();
  ASSERT_EQ(ResetRuleParameters(0), 1);
  EXPECT_EQ(GetGeneralParamSlot(6182), 0);
  EXPECT_EQ(GetGeneralParamSlot(9000), 0);
  // An id or side outside the range reads as 0 instead of reaching outside the slots.
  EXPECT_EQ(GetGeneralParamSlot(-1), 0);
  EXPECT_EQ(GetSideParamSlot(5120, 0), 0);
  EXPECT_EQ(GetSideParamSlot(5120, 3), 0);
}

TEST_F(GameParametersTest, LookupNeedsTheExactIdAndAColumnInRange) {
  // The synthetic rows are removed first, so that table 60 holds just the keys 10 and 20 and the
  // neighbours of a missing id are known.
  RulesTablesBuilder().ClearParams().SetGeneral(10, 1).SetGeneral(20, 2).SetSide(10, 3, 4).Install();
  SetParamColumn(0);
  // Starting at -1 shows that a failed lookup writes 0 and does not leave the old value.
  int32_t value = -1;
  EXPECT_EQ(GetGeneralParam(15, value), 0);  // the floor entry is 10, not 15
  EXPECT_EQ(value, 0);
  EXPECT_EQ(GetGeneralParam(20, value), 1);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(GetGeneralParam(5, value), 0);  // below every key: the first entry, 10, does not match

  // Column 8 is one past the last. The entry is still found, so the result is 1, but the value is
  // 0; a result of 1 therefore does not promise a value from the table.
  SetParamColumn(8);
  value = -1;
  EXPECT_EQ(GetGeneralParam(20, value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(GetSideParam(10, 1, value), 1);
  EXPECT_EQ(value, 0);

  SetParamColumn(0);
  EXPECT_EQ(GetSideParam(10, 2, value), 1);
  EXPECT_EQ(value, 4);
  // A wrong side, unlike a wrong column, makes the lookup itself fail.
  for (int32_t side : {0, 3, -1}) {
    value = -1;
    EXPECT_EQ(GetSideParam(10, side, value), 0);
    EXPECT_EQ(value, 0);
  }
}

TEST_F(GameParametersTest, WithoutTablesEveryLoaderFailsAndTheSlotsAreCleared) {
  RulesTablesBuilder().Install();
  ASSERT_EQ(ResetRuleParameters(0), 1);
  // The slots were filled by the reset above and must not keep those values when the next reset
  // finds no tables.
  DeleteGDataTables();
  std::string failure;
  EXPECT_EQ(ResetRuleParameters(0, &failure), 0);
  EXPECT_NE(failure.find("missing from table 60"), std::string::npos) << failure;
  // Both tables are named in one text, so a failing loader does not stop the loaders after it.
  EXPECT_NE(failure.find("missing from table 61"), std::string::npos) << failure;
  EXPECT_EQ(GetGeneralParamSlot(1), 0);
  EXPECT_EQ(GetSideParamSlot(7680, 1), 0);
}

// The loader is first called alone and then through ResetRuleParameters, and both must fail and
// name the same id. A missing side parameter is reported once for each side.
TEST_F(GameParametersTest, AMissingParameterFailsItsLoaderAndIsNamed) {
  struct Case {
    const char* what;
    RulesTablesBuilder tables;
    // The loader that has the removed id on its list.
    int (*loader)(std::string*);
    const char* named;
  };
  Case cases[] = {
      {"assault", RulesTablesBuilder().RemoveGeneral(517), LoadAssaultParams, "table 60: 517"},
      // An early set-up parameter counts as much as the last one.
      {"set-up general", RulesTablesBuilder().RemoveGeneral(5121), LoadSetupParams, "table 60: 5121"},
      {"set-up side", RulesTablesBuilder().RemoveSide(5184), LoadSetupParams, "5184 (side 1), 5184 (side 2)"},
      {"character side", RulesTablesBuilder().RemoveSide(2562), LoadCharacterParams, "2562 (side 1)"},
      {"system", RulesTablesBuilder().RemoveGeneral(7767), LoadSystemParams, "table 60: 7767"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.tables.Install();
    std::string failure;
    EXPECT_EQ(c.loader(&failure), 0);
    EXPECT_NE(failure.find(c.named), std::string::npos) << failure;
    std::string reset_failure;
    EXPECT_EQ(ResetRuleParameters(0, &reset_failure), 0);
    EXPECT_NE(reset_failure.find(c.named), std::string::npos) << reset_failure;
    // The loader still copied the parameters it found.
    EXPECT_EQ(GetGeneralParamSlot(512), SyntheticParamValue(512, 0, 0));
  }
}

TEST_F(GameParametersTest, ZeroDivisorParametersAreRefusedByName) {
  struct Case {
    int32_t id;
    int32_t side;  // 0: a general parameter
    const char* named;
  };
  const Case cases[] = {
      {512, 0, "General rule parameter 512"},   {513, 0, "General rule parameter 513"},
      {1536, 0, "General rule parameter 1536"}, {1537, 0, "General rule parameter 1537"},
      {5120, 0, "General rule parameter 5120"}, {5152, 0, "General rule parameter 5152"},
      {6144, 0, "General rule parameter 6144"}, {6154, 0, "General rule parameter 6154"},
      {6155, 0, "General rule parameter 6155"}, {6175, 0, "General rule parameter 6175"},
      {7680, 0, "General rule parameter 7680"}, {7681, 0, "General rule parameter 7681"},
      {7762, 0, "General rule parameter 7762"}, {2560, 1, "Side rule parameter 2560 of side 1"},
      {2560, 2, "Side rule parameter 2560 of side 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    RulesTablesBuilder tables;
    if (c.side == 0) {
      tables.SetGeneral(c.id, 0);
    } else {
      // Only the side under test gets 0 and the other gets 5. For side 2 the pair is (5, 0), and
      // the refusal must name side 2.
      tables.SetSide(c.id, c.side == 1 ? 0 : 5, c.side == 2 ? 0 : 5);
    }
    tables.Install();
    std::string failure;
    EXPECT_EQ(ResetRuleParameters(0, &failure), 0);
    EXPECT_NE(failure.find(c.named), std::string::npos) << failure;
    // One refusal, of that parameter only.
    const size_t refusal = failure.find("must not be 0");
    EXPECT_NE(refusal, std::string::npos) << failure;
    EXPECT_EQ(failure.find("must not be 0", refusal + 1), std::string::npos) << failure;
  }
  // A side parameter of the same id is a different slot: side 7680 = 0 is a share, not a divisor.
  RulesTablesBuilder().SetSide(7680, 0, 0).Install();
  EXPECT_EQ(ResetRuleParameters(0), 1);
}

// A four-bit counter holds 0 to 15, so 15 loads and 16 is the first value refused. Negative values
// are refused too.
TEST_F(GameParametersTest, CapShipHitMaximumMustFitTheFourBitCounters) {
  struct Case {
    int32_t value;
    int loaded;
  };
  for (Case c : {Case{0, 1}, Case{15, 1}, Case{16, 0}, Case{50, 0}, Case{-1, 0}}) {
    SCOPED_TRACE(c.value);
    RulesTablesBuilder().SetGeneral(param::kCapShipHitMaximum, c.value).Install();
    std::string failure;
    EXPECT_EQ(LoadCapShipParameters(&failure), c.loaded);
    // The value is copied before it is checked, so the slot holds even a refused number. Callers
    // must go by the loader's result.
    EXPECT_EQ(GetGeneralParamSlot(param::kCapShipHitMaximum), c.value);
    EXPECT_EQ(ResetRuleParameters(0), c.loaded);
    if (!c.loaded) {
      EXPECT_NE(failure.find("CapShipHitMaximum"), std::string::npos) << failure;
      EXPECT_NE(failure.find("0..15"), std::string::npos) << failure;
    }
  }
}

TEST_F(GameParametersTest, SeedFamilyRangesComeInParameterPairs) {
  RulesTablesBuilder tables;
  // Each parameter gets a value that gives away its id: 5136 holds 136 and 5137 holds 137, which
  // are the bounds expected for table 83.
  for (int32_t id = 5130; id <= 5143; ++id) tables.SetGeneral(id, id - 5000);
  tables.Install();
  ASSERT_EQ(ResetRuleParameters(0), 1);
  using Getter = int (*)(int32_t&, int32_t&, int32_t&);
  const Getter getters[] = {GetSeedFamilyRange80, GetSeedFamilyRange81, GetSeedFamilyRange82,
                            GetSeedFamilyRange83, GetSeedFamilyRange84, GetSeedFamilyRange85,
                            GetSeedFamilyRange86};
  // Getter i reads the parameters 5130 + 2i and 5131 + 2i, so the order of the getters in the
  // array matters.
  for (int32_t i = 0; i < 7; ++i) {
    int32_t table = 0, first = 0, last = 0;
    EXPECT_EQ(getters[i](table, first, last), 1);
    EXPECT_EQ(table, 80 + i);
    EXPECT_EQ(first, 130 + 2 * i);
    EXPECT_EQ(last, 131 + 2 * i);
  }
}

TEST_F(GameParametersTest, SideGetters) {
  RulesTablesBuilder()
      .SetSide(5168, 10, 20)
      .SetSide(5169, 30, 40)
      .SetSide(5170, 50, 60)
      .SetSide(5120, 1, 2)
      .SetSide(5121, 3, 4)
      .SetSide(5122, 5, 6)
      .Install();
  ASSERT_EQ(ResetRuleParameters(0), 1);
  int32_t out = -1;
  // The third argument picks the percentage from 5168, 5169 or 5170: 200 * 10 / 100 = 20. An
  // unknown kind or side fails and gives 0.
  EXPECT_EQ(GetSideSystemShare(1, 200, 1, out), 1);
  EXPECT_EQ(out, 20);
  EXPECT_EQ(GetSideSystemShare(2, 200, 2, out), 1);
  EXPECT_EQ(out, 80);
  EXPECT_EQ(GetSideSystemShare(2, 7, 3, out), 1);
  EXPECT_EQ(out, 4);  // 7 * 60 / 100, truncated
  EXPECT_EQ(GetSideSystemShare(1, 200, 4, out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(GetSideSystemShare(3, 200, 1, out), 0);

  EXPECT_EQ(GetSideCharacterParam(1, 1, out), 1);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(GetSideCharacterParam(2, 3, out), 1);
  EXPECT_EQ(out, 6);
  EXPECT_EQ(GetSideCharacterParam(2, 4, out), 1);
  EXPECT_EQ(out, 0);
  // This getter reports success even for an unknown side or kind and signals it only by a value of
  // 0, unlike the share getter above.
  EXPECT_EQ(GetSideCharacterParam(0, 1, out), 1);
  EXPECT_EQ(out, 0);
}

TEST_F(GameParametersTest, SetupFleetPlacementRollsParameter5129) {
  // 50 behaves like 100 here because no draw takes place without a generator.
  for (int32_t percent : {0, 50, 100}) {
    RulesTablesBuilder().SetGeneral(5129, percent).Install();
    ASSERT_EQ(ResetRuleParameters(0), 1);
    int32_t out = -1;
    EXPECT_EQ(RollSetupFleetPlacement(out), 1);
    EXPECT_EQ(out, percent > 0 ? 1 : 0);  // no generator: a chance succeeds exactly when above 0
  }
}

TEST_F(GameParametersTest, PickSideSeedFamilyCopiesTheDrawnFamily) {
  // Side 1 draws from table 3 and side 2 from table 4. In table 3 the keys 1 and 51 split the
  // draws 1..100 into two halves.
  const ObjectKey cruiser = ObjectKey::Make(0x14, 1);
  const ObjectKey regiment = ObjectKey::Make(0x10, 1);
  RulesTablesBuilder()
      .SetSeedFamilyTable(3, {{1, 7, {cruiser, regiment, regiment}}, {51, 9, {cruiser}}})
      .SetSeedFamilyTable(4, {{1, 8, {regiment}}})
      .Install();
  int32_t value = -1;
  ObjectRefList list;
  // Without a generator the draw is 1: the first family.
  EXPECT_EQ(PickSideSeedFamily(1, value, list), 1);
  EXPECT_EQ(value, 7);
  ASSERT_EQ(list.Size(), 3u);
  // The copied nodes are numbered from 1 in the order of the family, so ids 1 and 3 are its first
  // and last members.
  auto node = [&](uint32_t id) { return list.FindAs<ObjectRefNode>(id); };
  EXPECT_EQ(node(1)->GetKey(), cruiser);
  EXPECT_EQ(node(3)->GetKey(), regiment);
  EXPECT_EQ(node(1)->GetFlag(), 0);  // copies carry flag 0

  // The list still holds three nodes from the first call. A size of 1 shows that the call replaces
  // the contents and does not append.
  EXPECT_EQ(PickSideSeedFamily(2, value, list), 1);
  EXPECT_EQ(value, 8);
  EXPECT_EQ(list.Size(), 1u);

  EXPECT_EQ(PickSideSeedFamily(3, value, list), 0);
  EXPECT_EQ(value, 0);

  // With a generator the draw picks by 1..100: both families occur.
  RandomGenerator generator(20240601);
  SetRulesRandomGenerator(&generator);
  bool saw[2] = {false, false};
  // Each family covers half of the draws, so 200 rounds show both, and the fixed seed makes the
  // outcome the same on every run.
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(PickSideSeedFamily(1, value, list), 1);
    ASSERT_TRUE(value == 7 || value == 9);
    // The comparison serves as the index: 0 for value 7, 1 for value 9.
    saw[value == 9] = true;
  }
  EXPECT_TRUE(saw[0] && saw[1]);

  DeleteGDataTables();
  EXPECT_EQ(PickSideSeedFamily(1, value, list), 0);
}

}  // namespace
}  // namespace qor
