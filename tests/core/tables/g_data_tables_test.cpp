// The global rules table set with no tables loaded: lookups find nothing and leave their defaults.
#include "core/tables/g_data_tables.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/tables/table_entry.h"

namespace qor {
namespace {

TEST(GDataTablesLookupTest, WithoutTablesLookupsFindNothingAndKeepTheirDefaults) {
  DeleteGDataTables();
  EXPECT_EQ(GetGDataTables(), nullptr);
  EXPECT_EQ(FindTableEntry(13, 0), nullptr);
  int32_t value = 7;
  EXPECT_EQ(GetTableValue(13, 0, value), 0);
  EXPECT_EQ(value, 0);
  int32_t success = 0, percent = 7;
  EXPECT_EQ(RollTableChance(13, 0, success, percent), 0);
  EXPECT_EQ(success, 1);
  EXPECT_EQ(percent, 0);
  success = 0;
  EXPECT_EQ(RollDuelTableChance(5, 3, success), 0);
  EXPECT_EQ(success, 1);
}

}  // namespace
}  // namespace qor
