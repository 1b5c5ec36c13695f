// Tests of the sector: its record's group and position, its id, saved form and its systems' view refresh.
#include "world/sector.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/base/crc32.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/base/save_stream.h"
#include "support/saved_form.h"
#include "support/synthetic_galaxy.h"
#include "support/test_notify_context.h"
#include "world/system.h"

namespace qor {
namespace {

using test::SyntheticGalaxy;

using ::qor::test::kCtx;

// A `Sector` can exist without a type record, and group 1 and position 0 are then its fallbacks.
// The test attaches a record, offers one of another type code, then clears it, checking after each
// step what the sector keeps.
TEST(SectorTest, ARecordGivesIdGroupAndPositionAndWithoutOneTheDefaults) {
  SyntheticGalaxy galaxy;
  Sector bare;
  EXPECT_EQ(bare.GetTypeCode(), 0x80u);
  EXPECT_EQ(bare.GetSectorGroup(), 1);
  EXPECT_EQ(bare.GetPosition(), 0);
  EXPECT_EQ(bare.IsPermanent(), 1);

  Sector sector;
  // The key holds the type code in its top byte and the id in its low bits: 0x8000000C is type
  // code 0x80 with id 0x0C, which is 12.
  ASSERT_EQ(sector.SetTypeRecord(FindTypeRecord(TypeKey(0x8000000Cu))), 1);
  EXPECT_EQ(sector.GetId(), 12);
  EXPECT_EQ(sector.GetKey(), ObjectKey(0x8000000Cu));
  EXPECT_EQ(sector.GetSectorGroup(), 2);
  // Two coordinates share one integer, 200 in the high 16 bits and 300 in the low ones, so the
  // expected value is 200 * 65536 + 300 = 13107500.
  EXPECT_EQ(sector.GetPosition(), (200 << 16) | 300);

  // A record of another type code is refused and changes nothing.
  EXPECT_EQ(sector.SetTypeRecord(FindTypeRecord(TypeKey(0x90000064u))), 0);
  EXPECT_EQ(sector.GetId(), 12);
  // Clearing the record keeps the id.
  EXPECT_EQ(sector.SetTypeRecord(nullptr), 1);
  EXPECT_EQ(sector.GetId(), 12);
  // The group was 2 while the record was attached, so 1 shows that it is read through the record
  // and falls back once that is gone.
  EXPECT_EQ(sector.GetSectorGroup(), 1);
}

TEST(SectorTest, SavedFormAndChecksumRoundTrip) {
  std::vector<uint8_t> bytes;
  uint32_t crc = 0;
  {
    // This galaxy ends with the inner block. Only the bytes and the checksum outlive it, so the
    // copy below is compared with plain values and not with a live object.
    SyntheticGalaxy galaxy;
    Sector* sector = galaxy.AddSector(11);
    ASSERT_NE(sector, nullptr);
    EXPECT_EQ(sector->GetParent(), galaxy.world().GameRoot());
    EXPECT_EQ(sector->Validate(), 1);
    bytes = test::SavedBytes(*sector);
    crc = test::ObjectCrc(*sector);
  }
  SyntheticGalaxy galaxy;
  std::unique_ptr<GameObj> copy = Sector().New();
  io::MemoryReader reader(bytes.data(), bytes.size());
  ASSERT_EQ(copy->Read(reader), 1);
  // Reading has to use up exactly what saving wrote; a field missing from either side would leave
  // bytes over or run short.
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(copy->GetKey(), ObjectKey(0x8000000Bu));
  EXPECT_EQ(static_cast<Sector&>(*copy).GetSectorGroup(), 1);
  EXPECT_EQ(test::SavedBytes(*copy), bytes);
  EXPECT_EQ(test::ObjectCrc(*copy), crc);

  // With the last byte cut off, `Read` must report failure by returning 0 instead of accepting a
  // partial sector.
  io::MemoryReader short_reader(bytes.data(), bytes.size() - 1);
  EXPECT_EQ(Sector().New()->Read(short_reader), 0);
}

TEST(SectorTest, RefreshingTheSystemViewsBringsFrozenViewsUpToDate) {
  SyntheticGalaxy galaxy;
  System* type90 = galaxy.AddSystem(0x90000064u, 3);
  System* type92 = galaxy.AddSystem(0x92000065u, 3);
  ASSERT_NE(type90, nullptr);
  ASSERT_NE(type92, nullptr);
  // A neutral system's views stay frozen, so a change stays on the master.
  for (System* system : {type90, type92}) ASSERT_EQ(system->SetSystemEnergy(7, kCtx), 1);
  // The lookup by key and side gives the Alliance copies of sectors 11 (0x0B) and 12 (0x0C); the
  // refreshes below are called on these copies, not on the masters.
  auto* sector_1 = static_cast<Sector*>(FindObjectCopy(ObjectKey(0x8000000Bu), kAllianceView));
  auto* sector_2 = static_cast<Sector*>(FindObjectCopy(ObjectKey(0x8000000Cu), kAllianceView));
  ASSERT_NE(sector_1, nullptr);
  ASSERT_NE(sector_2, nullptr);
  // Reads the energy through the Alliance view, so 0 means the master's 7 has not reached that
  // view yet.
  auto energy_seen = [](System* system) {
    return static_cast<System*>(system->GetView(kAllianceView))->GetSystemEnergy();
  };
  EXPECT_EQ(energy_seen(type90), 0);

  NotifyContext every_copy;
  every_copy.visibleSides = 3;
  EXPECT_EQ(sector_2->RefreshType90SystemViews(every_copy), 1);
  EXPECT_EQ(energy_seen(type92), 0);  // type 0x92 is not in the type-0x90 range
  // The refresh without the type limit does reach the 0x92 system, so its view goes from 0 to 7
  // here.
  EXPECT_EQ(sector_2->RefreshSystemViews(every_copy), 1);
  EXPECT_EQ(energy_seen(type92), 7);
  EXPECT_EQ(sector_1->RefreshType90SystemViews(every_copy), 1);
  EXPECT_EQ(energy_seen(type90), 7);
}

}  // namespace
}  // namespace qor
