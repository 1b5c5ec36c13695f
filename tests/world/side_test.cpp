// Tests of the Side object: maintenance state, room checks, research lines, numbering, saved form and
// the advisor message table.
#include "world/side.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/save_stream.h"
#include "support/fake_win32.h"
#include "support/synthetic_forces.h"
#include "support/test_game_obj.h"

namespace qor {
namespace {

std::vector<uint8_t> Save(const Side& side) {
  io::MemoryWriter writer(1 << 16);
  EXPECT_EQ(side.Write(writer), 1);
  return std::vector<uint8_t>(writer.GetBytes().begin(), writer.GetBytes().end());
}

uint32_t Checksum(const Side& side) {
  Crc32 crc;
  EXPECT_EQ(side.AddToCrc(crc), 1);
  return crc.Value();
}

TEST(SideTest, NewSideDefaults) {
  Side side;
  EXPECT_EQ(side.GetTypeCode(), 0xF3u);
  EXPECT_EQ(side.GetResearchCostScale(), 100);
  EXPECT_EQ(side.GetTickPace(), 1);
  EXPECT_NE(side.GetRefineryLine(), nullptr);
  EXPECT_NE(side.GetManufacturingLine(), nullptr);
  EXPECT_EQ(side.GetMaintState(), (MaintPair{0, 0}));
  side.SetResearchCostScale(0);
  side.SetTickPace(0);
  EXPECT_EQ(side.GetResearchCostScale(), 100);
  EXPECT_EQ(side.GetTickPace(), 1);
  const std::pair<int32_t, int32_t> numbers[] = {{15, 1}, {16, 2}, {3, 0}};
  for (auto [instance, number] : numbers) {
    side.SetId(instance);
    EXPECT_EQ(side.GetSideNumber(), number) << instance;
  }
}

// Usable maintenance is the smaller capacity of mines and refineries; a deficit arms the scrap timer.
TEST(SideTest, MaintenanceStateFollowsMinesAndRefineries) {
  Side side;
  NotifyContext ctx;
  ASSERT_EQ(side.SetMineMaintState({10, 4}, ctx), 1);
  ASSERT_EQ(side.SetRefineryMaintState({8, 6}, ctx), 1);
  EXPECT_EQ(side.GetMaintState(), (MaintPair{8, 6}));
  EXPECT_EQ(side.GetMaintDeficit(), 0);
  side.SetMaintRequired(9, ctx);
  EXPECT_EQ(side.GetMaintDeficit(), 1);
  EXPECT_EQ(side.GetScrapTimer().IsActive(), 1);
  side.SetRefineryMaintState({12, 11}, ctx);
  EXPECT_EQ(side.GetMaintState(), (MaintPair{10, 10}));  // allocation clipped to the capacity
  EXPECT_EQ(side.GetMaintDeficit(), 0);
  EXPECT_EQ(side.GetScrapTimer().IsActive(), 0);
  side.SetRefineryMaintRequired(11, ctx);
  EXPECT_EQ(side.GetMaintDeficit(), 1);
}

TEST(SideTest, CheckMaintenanceRoom) {
  test::ForcesFixture fixture;  // installs unit types costing 1 maintenance each
  Side side;
  NotifyContext ctx;
  side.SetMineMaintState({10, 7}, ctx);
  side.SetRefineryMaintState({10, 7}, ctx);
  struct Case {
    TypeKey type;
    int32_t count;
    int32_t answer;
    bool refused;
  };
  const Case cases[] = {
      {test::forces::kCruiser, 3, 1, false},
      {test::forces::kCruiser, 4, 1, true},
      {test::forces::kCruiser, 0, 1, false},                          // count 0 never refuses
      {test::forces::kFleet, 100, 1, false},                          // not a unit type
      {TypeKey::Make(type_code::kCapitalShip, 77), 1, 0, false},  // no record
  };
  for (const Case& c : cases) {
    CheckResult result;
    EXPECT_EQ(side.CheckMaintenanceRoom(c.type, c.count, result), c.answer) << c.count;
    EXPECT_EQ(result.domain == 0xF3 && result.reason == 1, c.refused) << c.count;
  }
}

TEST(SideTest, ResearchLinesByIndex) {
  Side side;
  NotifyContext ctx;
  for (int32_t line = 0; line < 3; ++line) EXPECT_EQ(side.SetRdPointsByLine(line, 10 + line, ctx), 1);
  EXPECT_EQ(side.GetShipyardRdPoints(), 10);
  EXPECT_EQ(side.GetConstructionYardRdPoints(), 11);
  EXPECT_EQ(side.GetTrainingFacilRdPoints(), 12);
  side.SetTrainingFacilRdOrder(4, ctx);
  side.SetConstructionYardRdDone(1, ctx);
  int32_t value = -1;
  EXPECT_EQ(side.GetRdOrderByLine(2, value), 1);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(side.GetRdDoneByLine(1, value), 1);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(side.SetRdPointsByLine(3, 5, ctx), 0);
  EXPECT_EQ(side.GetRdPointsByLine(-1, value), 0);
  EXPECT_EQ(value, 0);
}

TEST(SideTest, UnitNumbersCountPerType) {
  Side side;
  const TypeKey a = TypeKey::Make(0x14, 1);
  const TypeKey b = TypeKey::Make(0x14, 2);
  int32_t number = 0;
  EXPECT_EQ(side.NextUnitNumber(a, number), 1);
  EXPECT_EQ(number, 1);
  side.NextUnitNumber(a, number);
  EXPECT_EQ(number, 2);
  side.NextUnitNumber(b, number);
  EXPECT_EQ(number, 1);
  side.NextUnitNumber(a, number);
  EXPECT_EQ(number, 3);
}

TEST(SideTest, SaveLoadAndChecksumRoundTrip) {
  std::vector<uint8_t> bytes;
  uint32_t crc = 0;
  NotifyContext ctx;
  {
    test::TestWorld world;
    Side* side = world.InitializeNewOf(std::make_unique<Side>(), 2);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->GetKey(), ObjectKey::Make(0xF3, 16));
    EXPECT_EQ(side->GetControlKind(), 2);
    side->SetMineMaintState({10, 4}, ctx);
    side->SetRefineryMaintState({9, 3}, ctx);
    side->SetMaintRequired(12, ctx);
    side->SetRawMaterial(3, ctx);
    side->SetRefineryQueueCount(1, ctx);
    side->SetVictoryConditions(0x205, ctx);
    side->SetResearchCostScale(40);
    side->SetTickPace(3);
    side->GetRefineryLine()->Push(std::make_unique<FacilityRequest>(ObjectKey::Make(0x2d, 4), 7));
    int32_t number = 0;
    side->NextUnitNumber(TypeKey::Make(0x14, 1), number);
    bytes = Save(*side);
    crc = Checksum(*side);
  }
  {
    test::TestWorld world;
    Side loaded;
    io::MemoryReader reader(bytes);
    ASSERT_EQ(loaded.Read(reader), 1);
    EXPECT_EQ(reader.AtEnd(), 1);
    EXPECT_EQ(loaded.GetSideNumber(), 2);
    EXPECT_EQ(loaded.GetMaintState(), (MaintPair{9, 4}));
    EXPECT_EQ(loaded.GetMaintDeficit(), 1);
    EXPECT_EQ(loaded.GetResearchCostScale(), 40);
    EXPECT_EQ(loaded.GetTickPace(), 3);
    EXPECT_EQ(loaded.GetRefineryLine()->CountMatching(FacilityRequest(ObjectKey::Make(0x2d, 4), 7)), 1);
    int32_t number = 0;
    loaded.NextUnitNumber(TypeKey::Make(0x14, 1), number);
    EXPECT_EQ(number, 2);  // the counter was saved
  }
  {
    test::TestWorld world;
    Side loaded;
    io::MemoryReader reader(bytes);
    ASSERT_EQ(loaded.Read(reader), 1);
    EXPECT_EQ(Save(loaded), bytes);
    EXPECT_EQ(Checksum(loaded), crc);
    loaded.SetRawMaterial(4, ctx);
    EXPECT_NE(Checksum(loaded), crc);
  }
  // Every cut of the saved form fails cleanly.
  for (size_t keep = 0; keep < bytes.size(); keep += 5) {
    test::TestWorld world;
    Side cut;
    io::MemoryReader cut_reader(bytes.data(), keep);
    EXPECT_EQ(cut.Read(cut_reader), 0) << keep;
  }
}

// The advisor table: a count resource, then one resource per entry three ids apart.
class AdvisorTableTest : public ::testing::Test {
 protected:
  static os::HMODULE Finder(int32_t slot) { return slot == 2 ? module_ : nullptr; }

  void SetUp() override {
    previous_backend_ = os::InstallResourceBackend(&resources_);
    module_ = resources_.AddModule("advisor.dll");
    previous_finder_ = InstallResourceModuleFinder(&Finder);
  }
  void TearDown() override {
    InstallResourceModuleFinder(previous_finder_);
    os::InstallResourceBackend(previous_backend_);
    module_ = nullptr;
  }
  void Add(uint16_t id, std::vector<uint8_t> bytes) { resources_.AddResource(module_, id, os::RT_RCDATA, bytes); }

  test::FakeResources resources_;
  os::ResourceBackend* previous_backend_ = nullptr;
  ResourceModuleFinder previous_finder_ = nullptr;
  static inline os::HMODULE module_ = nullptr;
};

TEST_F(AdvisorTableTest, ReadsEntriesOfEachSide) {
  Add(0x6000, {4, 0});
  Add(0x6003, {0x25, 0, 0x34, 0x12});  // i 0: low bits 5 -> 21
  Add(0x6006, {0x01, 0});               // too short: skipped
  Add(0x6009, {0x0F, 0, 0x34, 0x12});  // same key again: the first stays
  Add(0x600C, {0x03, 0, 0x78, 0x56});  // i 3: (3 << 4 | 3) + 16 = 67
  Add(0x6800, {1, 0});
  Add(0x6803, {0x02, 0, 0x01, 0x00});
  std::map<uint16_t, int32_t> table;
  EXPECT_EQ(LoadAdvisorMessageTable(1, table), 1);
  EXPECT_EQ(table, (std::map<uint16_t, int32_t>{{0x1234, 21}, {0x5678, 67}}));
  std::map<uint16_t, int32_t> other;
  EXPECT_EQ(LoadAdvisorMessageTable(2, other), 1);
  EXPECT_EQ(other, (std::map<uint16_t, int32_t>{{1, 18}}));
}

TEST_F(AdvisorTableTest, MissingOrEmptyCountGivesZero) {
  std::map<uint16_t, int32_t> table;
  EXPECT_EQ(LoadAdvisorMessageTable(1, table), 0);  // no count resource
  Add(0x6000, {3});                                  // one byte is not a count
  EXPECT_EQ(LoadAdvisorMessageTable(1, table), 0);
  Add(0x6800, {0, 0});
  EXPECT_EQ(LoadAdvisorMessageTable(2, table), 0);
  InstallResourceModuleFinder(nullptr);
  Add(0x6000, {1, 0});
  EXPECT_EQ(LoadAdvisorMessageTable(1, table), 0);  // no module
  EXPECT_TRUE(table.empty());
}

}  // namespace
}  // namespace qor
