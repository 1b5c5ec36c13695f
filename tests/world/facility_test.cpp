// Facilities: the order codes each kind takes, validation, type-record words and the saved form.
#include "world/facility.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "core/base/crc32.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "core/base/order_origin.h"
#include "support/synthetic_facilities.h"
#include "support/test_notify_context.h"
#include "world/proc_facility.h"

namespace qor {
namespace {

using test::FacilitiesFixture;
namespace facilities = test::facilities;

using ::qor::test::kCtx;

// Checks facilities built through a fixture: which order codes a kind takes, what makes one valid,
// what its type record yields and whether saving, loading and checksums agree. A system comes
// first, because a facility is made under a parent. The rule checks answer 1 for accepted and
// refused orders alike and leave the verdict in a CheckResult, so the tests look at both. The
// round trip saves under one fixture and loads under another, and this helper copies the writer's
// bytes so that they outlive it.
std::vector<uint8_t> Bytes(const io::MemoryWriter& writer) {
  auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

// In this table a kind takes either scrapping or the three move codes, not both. 0x203 and 0x210
// are refused for every row, and each refusal reads General(0x17).
TEST(FacilityTest, OrderCodesByKind) {
  FacilitiesFixture fixture;
  GameObj* system = fixture.NewSystem(1);
  struct Kind {
    TypeKey type;
    bool scrap;  // 0x200
    bool moves;  // 0x201, 0x202, 0x204
  };
  const Kind kinds[] = {
      {facilities::kHeadquarters, false, true}, {facilities::kDefense22, true, false},
      {facilities::kDefense25, true, false},    {facilities::kShipyard, true, false},
      {facilities::kRefinery, true, false},     {facilities::kMine, true, false},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.type.GetTypeCode());
    GameObj* facility = fixture.NewFacility(kind.type, system, 1);
    ASSERT_NE(facility, nullptr);
    const std::pair<int32_t, bool> codes[] = {{0x200, kind.scrap}, {0x201, kind.moves}, {0x202, kind.moves},
                                              {0x203, false},      {0x204, kind.moves}, {0x210, false}};
    for (auto [code, accepted] : codes) {
      // A fresh result for each code keeps the verdict on one from being mistaken for the verdict
      // on the next.
      CheckResult result;
      EXPECT_EQ(facility->CheckCommandAllowed(0, code, &result), 1);
      EXPECT_EQ(result, accepted ? CheckResult::Accepted() : CheckResult::General(0x17)) << code;
    }
    // The maps are compared whole, so refused codes have to be absent; an entry of 0 for one of
    // them would fail.
    CommandCodeMap allowed;
    facility->GetAllowedCommands(0, &allowed);
    EXPECT_EQ(allowed, kind.moves ? (CommandCodeMap{{0x201, 1}, {0x202, 1}, {0x204, 1}})
                                  : (CommandCodeMap{{0x200, 1}}));
  }
}

TEST(FacilityTest, HeadquartersRefusesScrapAndTakesMoves) {
  FacilitiesFixture fixture;
  GameObj* system = fixture.NewSystem(1);
  GameObj* headquarters = fixture.NewFacility(facilities::kHeadquarters, system, 1);
  GameObj* defense = fixture.NewFacility(facilities::kDefense22, system, 1);
  ASSERT_NE(headquarters, nullptr);
  ASSERT_NE(defense, nullptr);
  OrderOrigin scrap;
  scrap.side = 1;
  scrap.orderTypeId = 0x200;
  // One result serves all four checks, so accepting the defence's scrapping passes only if that
  // check overwrites the refusal left by the headquarters.
  CheckResult result;
  EXPECT_EQ(headquarters->CheckScrapRule(scrap, &result), 1);
  EXPECT_EQ(result, CheckResult::General(0x17));
  EXPECT_EQ(defense->CheckScrapRule(scrap, &result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());

  OrderOrigin move;
  move.side = 1;
  move.orderTypeId = 0x201;
  EXPECT_EQ(headquarters->CheckMoveRule(move, &result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  EXPECT_EQ(defense->CheckMoveRule(move, &result), 1);
  EXPECT_EQ(result, CheckResult::General(0x17));

  EXPECT_EQ(headquarters->IsDeletedWhenDestroyed(), 0);
  EXPECT_EQ(defense->IsDeletedWhenDestroyed(), 1);
}

TEST(FacilityTest, TypeRecordWords) {
  FacilitiesFixture fixture;
  GameObj* system = fixture.NewSystem(1);
  auto* headquarters = static_cast<Facility*>(fixture.NewFacility(facilities::kHeadquarters, system, 1));
  auto* defense = static_cast<DefenseFacility*>(fixture.NewFacility(facilities::kDefense24, system, 1));
  auto* yard = static_cast<Facility*>(fixture.NewFacility(facilities::kConstructionYard, system, 1));
  auto* mine = static_cast<Facility*>(fixture.NewFacility(facilities::kMine, system, 1));
  auto* refinery = static_cast<Facility*>(fixture.NewFacility(facilities::kRefinery, system, 1));
  // A static_cast passes a null pointer through as null, so testing after the casts still catches
  // a facility that could not be made.
  ASSERT_TRUE(headquarters && defense && yard && mine && refinery);
  EXPECT_EQ(headquarters->GetEnergyUse(), 2);
  EXPECT_EQ(defense->GetEnergyUse(), 3);
  // Only production, manufacturing and defence records carry processing days.
  EXPECT_EQ(headquarters->GetProcessingDays(), 0);
  EXPECT_EQ(defense->GetProcessingDays(), 6);
  EXPECT_EQ(yard->GetProcessingDays(), facilities::kYardDays);
  EXPECT_EQ(refinery->GetProcessingDays(), facilities::kProductionDays);
  EXPECT_EQ(defense->GetTypeWord28(), 6);
  EXPECT_EQ(defense->GetTypeWord29(), 2);
  EXPECT_EQ(defense->GetCombatClass(), kCombatClassGround);
  EXPECT_EQ(headquarters->GetCombatClass(), kCombatClassNone);
  // The question can be put to any of these kinds through Facility; those without such a use
  // answer 0 instead of failing.
  EXPECT_EQ(mine->GetRawMaterialUse(), 1);
  EXPECT_EQ(refinery->GetRawMaterialUse(), 0);
  EXPECT_EQ(headquarters->GetRawMaterialUse(), 0);
}

TEST(FacilityTest, Validation) {
  FacilitiesFixture fixture;
  GameObj* system = fixture.NewSystem(1);
  GameObj* defense = fixture.NewFacility(facilities::kDefense23, system, 1);
  ASSERT_NE(defense, nullptr);
  EXPECT_EQ(defense->Validate(), 1);

  // Any child, whatever its state, makes a facility invalid.
  GameObj* child = fixture.NewFacility(facilities::kDefense23, defense, 1, 0, 0);
  ASSERT_NE(child, nullptr);
  // Making sure the child really hangs under the defence ties the failed validation below to the
  // child, not to a misplaced object.
  ASSERT_EQ(child->GetParent(), defense);
  EXPECT_EQ(defense->Validate(), 0);
  // Moving the child out is enough to make the defence valid again, so validation looks at the
  // present children and not at past ones.
  child->MoveTo(system->GetKey(), kCtx);
  EXPECT_EQ(defense->Validate(), 1);

  // A destroyed facility under a destroyed system validates only while Locked.
  system->SetDestroyed(1, kCtx);
  EXPECT_EQ(defense->Validate(), 0);
  defense->SetDestroyed(1, kCtx);
  EXPECT_EQ(defense->Validate(), 0);
  // Only the lock changes between the check before and the one after, so it alone turns the answer
  // from 0 to 1.
  defense->SetLocked(1, kCtx);
  EXPECT_EQ(defense->Validate(), 1);
}

// The facility is still read after the call, so being destroyed as excess marks it and records the
// reason but does not free it on the spot.
TEST(FacilityTest, DefenseIsDestroyedAsExcessEvenUnsettled) {
  FacilitiesFixture fixture;
  GameObj* system = fixture.NewSystem(1);
  GameObj* defense = fixture.NewFacility(facilities::kDefense22, system, 1, 1, 0);
  ASSERT_NE(defense, nullptr);
  EXPECT_EQ(defense->DestroyAsExcess(kCtx), 1);
  EXPECT_EQ(defense->GetDestroyed(), 1);
  EXPECT_EQ(defense->GetDestroyedReason(), kDestroyedExcess);
}

TEST(FacilityTest, SaveLoadAndChecksumRoundTrip) {
  // One of these types takes moves and the other scrapping, so the saved form is tried on both
  // sorts.
  for (TypeKey type : {facilities::kHeadquarters, facilities::kDefense25}) {
    SCOPED_TRACE(type.GetTypeCode());
    // The bytes and the checksum live outside the block because its fixture is gone before loading
    // starts. The copy can then get its state from the bytes alone.
    std::vector<uint8_t> bytes;
    uint32_t crc = 0;
    {
      FacilitiesFixture fixture;
      GameObj* facility = fixture.NewFacility(type, fixture.NewSystem(2), 2);
      ASSERT_NE(facility, nullptr);
      io::MemoryWriter own(1 << 16);
      ASSERT_EQ(facility->Write(own), 1);
      // Nothing beyond the GameObj part.
      io::MemoryWriter base(1 << 16);
      ASSERT_EQ(facility->WriteBase(base), 1);
      bytes = Bytes(own);
      // A facility that starts saving a field of its own fails here.
      EXPECT_EQ(bytes, Bytes(base));
      Crc32 sum;
      facility->AddToCrc(sum);
      crc = sum.Value();
    }
    FacilitiesFixture fixture;
    std::unique_ptr<GameObj> copy = CreateGameObj(static_cast<int32_t>(type.GetTypeCode()));
    ASSERT_NE(copy, nullptr);
    io::MemoryReader reader(bytes);
    ASSERT_EQ(copy->Read(reader), 1);
    io::MemoryWriter again(1 << 16);
    ASSERT_EQ(copy->Write(again), 1);
    EXPECT_EQ(Bytes(again), bytes);
    Crc32 sum;
    copy->AddToCrc(sum);
    EXPECT_EQ(sum.Value(), crc);
    // This copy lives on while the next object reads the same bytes, so it leaves the registry
    // first. It also has to leave before its unique_ptr frees it.
    UnregisterObject(copy.get());
    std::unique_ptr<GameObj> cut = CreateGameObj(static_cast<int32_t>(type.GetTypeCode()));
    // A single missing byte must make Read answer 0, so that a truncated save is not taken for a
    // whole one.
    io::MemoryReader short_reader(std::span<const uint8_t>(bytes).first(bytes.size() - 1));
    EXPECT_EQ(cut->Read(short_reader), 0);
    UnregisterObject(cut.get());
  }
}

}  // namespace
}  // namespace qor
