// Tests of the system neighbour table: rows sorted by distance, empty rows and entries, and the cursor.
#include "world/system_neighbour_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/objects/object_registry.h"
#include "support/synthetic_galaxy.h"
#include "world/system.h"

namespace qor {
namespace {

using test::GalaxySystemRecord;
using test::SyntheticGalaxy;

// The instance numbers of a row, read through a cursor up to the first empty entry.
std::vector<uint32_t> Row(const SystemNeighbourTable& table, uint32_t instance) {
  SystemNeighbourCursor cursor;
  std::vector<uint32_t> row;
  if (!table.OpenCursor(ObjectKey::Make(0x90, instance), &cursor)) return row;
  for (System* system = cursor.GetCurrent(); system != nullptr; system = cursor.Next()) {
    row.push_back(system->GetKey().GetInstance());
  }
  return row;
}

// Systems on a line, plus two at one spot: 100 at x 0, 101 at x 30, 102 at x 10, 103 at x 10,
// 150 at x 25 (a 0x92 kind, same rows), 50 at x 1 (outside the table's instance range).
std::vector<GalaxySystemRecord> LineGalaxy() {
  return {{0x90, 100, 11, 0, 0, 0},  {0x90, 101, 11, 0, 30, 0}, {0x90, 102, 11, 0, 10, 0},
          {0x90, 103, 11, 0, 10, 0}, {0x92, 150, 11, 0, 25, 0}, {0x90, 50, 11, 0, 1, 0}};
}

class NeighbourTableTest : public ::testing::Test {
 protected:
  NeighbourTableTest() : galaxy_(test::DefaultGalaxySectors(), LineGalaxy()) {
    for (uint32_t key : {0x90000064u, 0x90000065u, 0x90000066u, 0x90000067u, 0x92000096u, 0x90000032u}) {
      EXPECT_NE(galaxy_.AddSystem(key, 3), nullptr) << std::hex << key;
    }
  }

  SyntheticGalaxy galaxy_;
};

TEST_F(NeighbourTableTest, RowsListTheGalaxyNearestFirstWithTheOwnSystemFirst) {
  SystemNeighbourTable table;
  ASSERT_EQ(table.Build(), 1);
  struct Case {
    uint32_t row;
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {100, {100, 102, 103, 150, 101}},
      // 102 and 103 share a position: each row starts with its own system, then the other at 0.
      {102, {102, 103, 100, 150, 101}},
      {103, {103, 102, 100, 150, 101}},
      {150, {150, 101, 102, 103, 100}},
      {101, {101, 150, 102, 103, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(Row(table, c.row), c.want) << "row " << c.row;
}

TEST_F(NeighbourTableTest, EmptyEntriesEndEveryRowAndRowsWithoutASystemStayEmpty) {
  SystemNeighbourTable table;
  ASSERT_EQ(table.Build(), 1);
  const int32_t row_100 = 0;
  for (int32_t position = 5; position < SystemNeighbourTable::kEntriesPerRow; ++position) {
    EXPECT_EQ(table.GetEntry(row_100, position), nullptr) << position;
  }
  for (int32_t position = 0; position < SystemNeighbourTable::kEntriesPerRow; ++position) {
    EXPECT_EQ(table.GetEntry(104 - 100, position), nullptr) << position;
  }
  // The system numbered 50 has no row and is in none.
  EXPECT_TRUE(Row(table, 50).empty());
  for (uint32_t row : {100u, 101u, 102u, 103u, 150u}) EXPECT_EQ(Row(table, row).size(), 5u);
  // An instance number inside the range without a system opens an empty row.
  SystemNeighbourCursor cursor;
  EXPECT_EQ(table.OpenCursor(ObjectKey(0x90000068u), &cursor), 1);
  EXPECT_EQ(cursor.GetCurrent(), nullptr);
  EXPECT_EQ(cursor.Next(), nullptr);
}

TEST_F(NeighbourTableTest, ANewTableIsEmptyAndARebuildGivesTheSameRows) {
  SystemNeighbourTable table;
  for (int32_t row = 0; row < SystemNeighbourTable::kRowCount; row += 37) {
    EXPECT_EQ(table.GetEntry(row, 0), nullptr);
  }
  ASSERT_EQ(table.Build(), 1);
  const std::vector<uint32_t> first = Row(table, 103);
  ASSERT_EQ(table.Build(), 1);
  EXPECT_EQ(Row(table, 103), first);
  SystemNeighbourTable other;
  ASSERT_EQ(other.Build(), 1);
  EXPECT_EQ(Row(other, 103), first);
}

TEST_F(NeighbourTableTest, OpenCursorRefusesKeysThatAreNoGalaxySystems) {
  SystemNeighbourTable table;
  ASSERT_EQ(table.Build(), 1);
  struct Case {
    uint32_t key;
    int32_t want;
  };
  const Case cases[] = {
      {0x08000064u, 0},                    // a fleet
      {0x80000001u, 0},                    // a sector
      {0x98000064u, 0},                    // a role container just above the system range
      {0x90000063u, 0},                    // instance 99
      {0x9000012Cu, 0},                    // instance 300
      {0x90000032u, 0},                    // instance 50, though such a system exists
      {0x90000064u, 1}, {0x9700012Bu, 1},  // the range's last type code and instance
  };
  for (const Case& c : cases) {
    SystemNeighbourCursor cursor;
    cursor.Clear();
    ASSERT_EQ(table.OpenCursor(ObjectKey(0x90000064u), &cursor), 1);
    EXPECT_EQ(table.OpenCursor(ObjectKey(c.key), &cursor), c.want) << std::hex << c.key;
    // A refused key leaves the cursor empty, not at its old row.
    EXPECT_EQ(cursor.IsOpen(), c.want);
  }
  EXPECT_EQ(table.OpenCursor(ObjectKey(0x90000064u), nullptr), 0);
}

TEST_F(NeighbourTableTest, TheCursorWalksOnlyToTheFirstEmptyEntryAndRewinds) {
  SystemNeighbourTable table;
  ASSERT_EQ(table.Build(), 1);
  SystemNeighbourCursor cursor;
  EXPECT_EQ(cursor.GetCurrent(), nullptr);
  EXPECT_EQ(cursor.Next(), nullptr);
  ASSERT_EQ(table.OpenCursor(ObjectKey(0x92000096u), &cursor), 1);
  for (int i = 0; i < 4; ++i) ASSERT_NE(cursor.Next(), nullptr);
  EXPECT_EQ(cursor.Next(), nullptr);
  EXPECT_EQ(cursor.Next(), nullptr);  // stays at the end
  cursor.Rewind();
  ASSERT_NE(cursor.GetCurrent(), nullptr);
  EXPECT_EQ(cursor.GetCurrent()->GetKey(), ObjectKey(0x92000096u));
}

// The line galaxy with one record changed: `moved` to x 29 when nonzero, `dropped` left out
// when nonzero.
std::unique_ptr<SyntheticGalaxy> LineGalaxyWith(uint32_t moved, uint32_t dropped) {
  std::vector<GalaxySystemRecord> records;
  std::vector<uint32_t> keys;
  for (GalaxySystemRecord record : LineGalaxy()) {
    if (record.id == dropped) continue;
    if (record.id == moved) record.x = 29;
    records.push_back(record);
    keys.push_back((record.type_code << 24) | record.id);
  }
  auto galaxy = std::make_unique<SyntheticGalaxy>(test::DefaultGalaxySectors(), records);
  for (uint32_t key : keys) EXPECT_NE(galaxy->AddSystem(key, 3), nullptr) << std::hex << key;
  return galaxy;
}

std::vector<std::vector<uint32_t>> AllRows(const SystemNeighbourTable& table) {
  std::vector<std::vector<uint32_t>> rows;
  for (uint32_t instance : {100u, 101u, 102u, 103u, 150u}) rows.push_back(Row(table, instance));
  return rows;
}

// The rows of a table built like an earlier one are always those a fresh build gives: taken over from the
// earlier table when its galaxy had the same systems at the same places, sorted afresh otherwise.
TEST(NeighbourTableBuiltLikeAnEarlierOneTest, TakesTheEarlierRowsOnlyForTheSameGalaxy) {
  SystemNeighbourTable earlier;
  std::vector<std::vector<uint32_t>> earlier_rows;
  {
    auto galaxy = LineGalaxyWith(0, 0);
    ASSERT_EQ(earlier.Build(), 1);
    earlier_rows = AllRows(earlier);
  }
  const struct Case {
    uint32_t moved;
    uint32_t dropped;
    bool same_rows;
  } cases[] = {{0, 0, true}, {102, 0, false}, {0, 103, false}};
  for (const Case& c : cases) {
    auto galaxy = LineGalaxyWith(c.moved, c.dropped);
    SystemNeighbourTable fresh;
    ASSERT_EQ(fresh.Build(), 1);
    SystemNeighbourTable like;
    ASSERT_EQ(like.BuildLike(earlier), 1);
    EXPECT_EQ(AllRows(like), AllRows(fresh)) << c.moved << " " << c.dropped;
    EXPECT_EQ(AllRows(like) == earlier_rows, c.same_rows) << c.moved << " " << c.dropped;
    // The entries are this galaxy's systems, not the earlier one's.
    EXPECT_EQ(like.GetEntry(0, 0), FindObject(ObjectKey::Make(0x90, 100)));
    for (int32_t position = 0; position < SystemNeighbourTable::kEntriesPerRow; ++position) {
      ASSERT_EQ(like.GetEntry(0, position), fresh.GetEntry(0, position)) << position;
    }
  }
}

TEST(NeighbourTableEmptyGalaxyTest, BuildSucceedsWithoutSystems) {
  SyntheticGalaxy galaxy;
  SystemNeighbourTable table;
  EXPECT_EQ(table.Build(), 1);
  EXPECT_TRUE(Row(table, 100).empty());
  EXPECT_EQ(table.GetEntry(-1, 0), nullptr);
  EXPECT_EQ(table.GetEntry(0, SystemNeighbourTable::kEntriesPerRow), nullptr);
}

}  // namespace
}  // namespace qor
