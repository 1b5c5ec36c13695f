// The world model's record sets over a real new game: the step builds, the fleet records and their sums
// over the ship records, the marks, and the saved forms.
#include "ai/ai_evaluation_set.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "ai/ai_ranked_list.h"
#include "ai/ai_world_model.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "support/ai_model_game.h"

namespace qor {
namespace {

class AiEvaluationSetTest : public test::AiModelGame {
 protected:
  void BuildShips() {
    RunBuild([&] { return model_->ShipRecords().SetupStep(); });
  }
  // The first fleet record and its ships' records.
  AiFleetEval* FirstFleet() {
    const auto& items = model_->FleetEvals().GetItems();
    return items.empty() ? nullptr : static_cast<AiFleetEval*>(items.begin()->second.get());
  }

};

TEST_F(AiEvaluationSetTest, TheSystemAndSectorBuildsRecordEverySystemAndLinkTheirSectors) {
  RunBuild([&] { return model_->SystemEvals().SetupStep(); });
  RunBuild([&] { return model_->SectorEvals().SetupStep(model_->SystemEvals(), model_.get()); });
  ASSERT_GT(model_->SystemEvals().Size(), 0u);
  ASSERT_GT(model_->SectorEvals().Size(), 0u);
  size_t held = 0;
  for (const auto& [key, node] : model_->SectorEvals().GetItems()) {
    const auto& sector = static_cast<const AiSectorEval&>(*node);
    for (int32_t i = 0; i < sector.GetSystemCount(); ++i) {
      EXPECT_EQ(sector.GetSystem(i)->GetSector(), &sector);
      ++held;
    }
  }
  EXPECT_EQ(held, model_->SystemEvals().Size());

  const ObjectKey system = model_->SystemEvals().GetItems().begin()->first;
  AiSystemEval* record = model_->FindSystemEval(system);
  record->Recompute();
  model_->SystemEvals().NoteSystemReport(system);
  EXPECT_TRUE(record->IsChanged());
  EXPECT_TRUE(record->GetSector()->IsChanged());

  io::MemoryWriter writer(1 << 20);
  ASSERT_EQ(model_->SystemEvals().Write(writer), 1);
  ASSERT_EQ(model_->SectorEvals().Write(writer), 1);
  const std::vector<uint8_t> bytes = writer.TakeBytes();
  AiWorldModel loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.SystemEvals().Read(reader), 1);
  ASSERT_EQ(loaded.SectorEvals().Read(reader, loaded.SystemEvals(), &loaded), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(loaded.SystemEvals().Size(), model_->SystemEvals().Size());
  EXPECT_NE(loaded.FindSystemEval(system)->GetSector(), nullptr);
}

TEST_F(AiEvaluationSetTest, TheShipBuildGivesEveryFleetARecordOfItsShips) {
  // Before the build has finished an unknown ship is not taken in.
  const GameObj* first_ship = FirstCapShipView<GameObj>(1);
  ASSERT_NE(first_ship, nullptr);
  model_->ShipRecords().NoteShip(first_ship->GetKey());
  EXPECT_EQ(model_->ShipRecords().Size(), 0u);

  BuildShips();
  EXPECT_EQ(model_->ShipRecords().IsBuilt(), 1);
  ASSERT_GT(model_->ShipRecords().Size(), 0u);
  size_t ships_in_fleets = 0;
  for (const auto& [key, node] : model_->FleetEvals().GetItems()) {
    const auto& fleet = static_cast<const AiFleetEval&>(*node);
    EXPECT_TRUE(fleet.IsDirty());
    EXPECT_NE(fleet.GetFlags() & FleetEvalFlags::kMade, 0u);
    for (const auto& [ship, unused] : fleet.Ships().GetItems()) {
      EXPECT_EQ(model_->FindShipRecord(ship)->GetFleet(), key);
      ++ships_in_fleets;
    }
  }
  EXPECT_EQ(ships_in_fleets, model_->ShipRecords().Size());
  AiFleetEval* fleet = model_->FindFleetEval(model_->FindShipRecord(first_ship->GetKey())->GetFleet());
  ASSERT_NE(fleet, nullptr);
  EXPECT_TRUE(fleet->HasShip(first_ship->GetKey()));
  EXPECT_EQ(fleet->Refresh(), 1);
  EXPECT_EQ(fleet->Refresh(), 0);
  EXPECT_EQ(fleet->GetLocation(), FindFleetView<GameObj>(1, fleet->GetKey())->GetParent()->GetKey());
}

TEST_F(AiEvaluationSetTest, AFleetRecordSumsItsShipsByTheirFlags) {
  BuildShips();
  // Two ships in one fleet record of their own, their records set by hand.
  AiShipRecordSet& ships = model_->ShipRecords();
  ASSERT_GE(ships.Size(), 2u);
  auto it = ships.GetItems().begin();
  AiShipRecord& active = static_cast<AiShipRecord&>(*it->second);
  AiShipRecord& reserve = static_cast<AiShipRecord&>(*(++it)->second);
  const ObjectKey fleet_key = active.GetFleet();
  model_->FleetEvals().AddShip(fleet_key, reserve.GetKey());
  AiFleetEval& fleet = *model_->FindFleetEval(fleet_key);
  // Recomputed once, so that the fleet's refresh keeps the values set below.
  active.Refresh();
  reserve.Refresh();
  for (int32_t i = 0; i < AiShipRecord::kColumnCount; ++i) {
    active.SetCounter(i, i + 1);
    reserve.SetCounter(i, 100 * (i + 1));
  }
  active.SetFlags(0x1 | 0x4 | 0x80);
  reserve.SetFlags(0x2000 | 0x2 | 0x40000);
  // Every other ship of the fleet leaves it.
  std::vector<ObjectKey> others;
  for (const auto& [key, node] : fleet.Ships().GetItems()) {
    if (key != active.GetKey() && key != reserve.GetKey()) others.push_back(key);
  }
  for (ObjectKey key : others) fleet.RemoveShip(key);
  fleet.SetFlags(fleet.GetFlags() | 0x30000000u | 0x10);
  fleet.MarkDirty();
  ASSERT_EQ(fleet.Refresh(), 1);

  struct Case {
    int32_t counter;
    int32_t value;
  };
  const Case cases[] = {
      {0, 2},                   // both ships
      {1, 1},    {4, 4},        // s[0], s[3] of the active ship only
      {13, 11},                 // s[10]
      {14, 12 + 1200},          // s[11] over all ships
      {17, 2},                  // neither has 0x8000000
      {18, 1},   {19, 1},       // 0x1 and 0x2, one each
      {20, 1},                  // 0x4
      {22, 11 - 9},             // s[10] - s[8] of the active ship
      {23, 8 - 6},              // s[7] - s[5]
      {24, 1900},               // s[18] of the ship with 0x40000
      {27, 11},                 // s[10] of the ship with 0x4
      {28, 0},   {29, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(fleet.GetCounter(c.counter), c.value) << "counter " << c.counter;
  const uint32_t flags = fleet.GetFlags();
  EXPECT_EQ(flags & 0xF0000000u, 0x30000000u);  // the posture's bits survive
  EXPECT_NE(flags & 0x10, 0u);                   // from the active ship's 0x80, not the old bit
  EXPECT_NE(flags & 0x400, 0u);                  // a ship in reserve
  EXPECT_NE(flags & 0x4000, 0u);                 // a ship neither in reserve nor closed to characters
  EXPECT_NE(flags & 0x200000, 0u);               // 0x40000
  EXPECT_NE(flags & FleetEvalFlags::kUnarmedSurplus, 0u);
  EXPECT_NE(flags & FleetEvalFlags::kShieldSurplus, 0u);

  // Every ship with a record, then only those without the reserve bit.
  std::unique_ptr<AiRankedList> all = fleet.RankShips(0, 0, 3, 1);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->Size(), 2u);
  std::unique_ptr<AiRankedList> active_only = fleet.RankShips(0, 0x2000, 3, 1);
  ASSERT_EQ(active_only->Size(), 1u);
  EXPECT_EQ(active_only->GetItems().front()->GetKey(), active.GetKey());
  EXPECT_EQ(fleet.RankShips(0, 0, AiShipRecord::kColumnCount, 1), nullptr);
}

TEST_F(AiEvaluationSetTest, TheLastShipLeavingErasesTheFleetRecord) {
  BuildShips();
  AiFleetEval* fleet = FirstFleet();
  ASSERT_NE(fleet, nullptr);
  const ObjectKey fleet_key = fleet->GetKey();
  std::vector<ObjectKey> ships;
  for (const auto& [key, node] : fleet->Ships().GetItems()) ships.push_back(key);
  for (ObjectKey ship : ships) model_->FleetEvals().RemoveShip(fleet_key, ship);
  EXPECT_EQ(model_->FindFleetEval(fleet_key), nullptr);
  // Keys of the wrong kind change nothing.
  model_->FleetEvals().AddShip(ObjectKey::Make(0x90, 100), ships.front());
  model_->FleetEvals().RemoveShip(ObjectKey::Make(0x90, 100), ships.front());
  EXPECT_EQ(model_->FleetEvals().Find(ObjectKey::Make(0x90, 100)), nullptr);
  // Adding a ship to the unknown fleet makes its record first, dirty.
  model_->FleetEvals().AddShip(fleet_key, ships.front());
  ASSERT_NE(model_->FindFleetEval(fleet_key), nullptr);
  EXPECT_TRUE(model_->FindFleetEval(fleet_key)->IsDirty());
}

TEST_F(AiEvaluationSetTest, AShipThatChangesFleetMovesBetweenTheirRecordsAndADestroyedOneLeavesIts) {
  BuildShips();
  // Two fleet records, each with a ship.
  std::vector<AiFleetEval*> fleets;
  for (const auto& [key, node] : model_->FleetEvals().GetItems()) fleets.push_back(static_cast<AiFleetEval*>(node.get()));
  ASSERT_GE(fleets.size(), 2u);
  const ObjectKey from = fleets[0]->GetKey();
  const ObjectKey to = fleets[1]->GetKey();
  const ObjectKey ship = fleets[0]->Ships().GetItems().begin()->first;
  const size_t to_ships = fleets[1]->ShipCount();

  model_->ShipRecords().NoteFleetChange(ship, from, to);
  EXPECT_TRUE(model_->FindFleetEval(to)->HasShip(ship));
  EXPECT_EQ(model_->FindFleetEval(to)->ShipCount(), to_ships + 1);
  EXPECT_EQ(model_->FindShipRecord(ship)->GetFleet(), to);
  const AiFleetEval* left = model_->FindFleetEval(from);
  EXPECT_TRUE(left == nullptr || !left->HasShip(ship));

  // Another key destroyed in its neighbourhood only marks the ship; the ship itself goes.
  model_->FindFleetEval(to)->Refresh();
  model_->ShipRecords().NoteDestroyed(ship, ObjectKey::Make(0x30, 1));
  EXPECT_NE(model_->FindShipRecord(ship), nullptr);
  EXPECT_TRUE(model_->FindFleetEval(to)->IsDirty());
  model_->ShipRecords().NoteDestroyed(ship, ship);
  EXPECT_EQ(model_->FindShipRecord(ship), nullptr);
  EXPECT_FALSE(model_->FindFleetEval(to)->HasShip(ship));

  // The day a fleet was last seen.
  model_->FleetEvals().StampDay(to);
  EXPECT_EQ(model_->FindFleetEval(to)->GetDayStamp(), CurrentGameDay());
}

TEST_F(AiEvaluationSetTest, FleetRecordsRoundTripAndAGoneFleetRefreshesEmpty) {
  BuildShips();
  AiFleetEval* fleet = FirstFleet();
  ASSERT_NE(fleet, nullptr);
  fleet->Refresh();
  fleet->SetTarget(ObjectKey::Make(0x90, 100));
  fleet->SetOwnerRecordId(7);
  io::MemoryWriter writer(1 << 20);
  ASSERT_EQ(model_->FleetEvals().Save(writer), 1);
  ASSERT_EQ(model_->ShipRecords().Write(writer), 1);
  std::vector<uint8_t> bytes = writer.TakeBytes();

  AiWorldModel loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.FleetEvals().Load(reader), 1);
  ASSERT_EQ(loaded.ShipRecords().Read(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  const AiFleetEval* copy = loaded.FindFleetEval(fleet->GetKey());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ShipCount(), fleet->ShipCount());
  EXPECT_EQ(copy->GetTarget(), fleet->GetTarget());
  EXPECT_EQ(copy->GetOwnerRecordId(), 7);
  // The dirty mark reads as saved, so that a loaded model refreshes what the saved one would have.
  EXPECT_EQ(copy->IsDirty(), fleet->IsDirty());
  EXPECT_EQ(loaded.ShipRecords().IsBuilt(), 1);

  // The fleet key of the first record changed to one the game does not hold: its refresh empties it.
  const size_t key_at = 8;  // after the set's side and count
  for (size_t i = 0; i < 4; ++i) bytes[key_at + i] = std::array<uint8_t, 4>{0xF0, 0xFF, 0xFF, 0x08}[i];
  io::MemoryReader gone_reader(bytes);
  AiWorldModel gone;
  gone.SetSide(1);
  ASSERT_EQ(gone.FleetEvals().Load(gone_reader), 1);
  ASSERT_NE(gone.FindFleetEval(ObjectKey(0x08FFFFF0u)), nullptr);
  AiFleetEval& ghost = *gone.FindFleetEval(ObjectKey(0x08FFFFF0u));
  ghost.SetFlags(ghost.GetFlags() | 0x8 | 0x40000000u | 0x20);
  ghost.MarkDirty();
  ASSERT_EQ(ghost.Refresh(), 1);
  EXPECT_EQ(ghost.GetFlags(), FleetEvalFlags::kMade | 0x8 | 0x40000000u);
  for (int32_t i = 0; i < AiFleetEval::kCounterCount; ++i) EXPECT_EQ(ghost.GetCounter(i), 0) << i;

  // A first record keyed other than a fleet (a system, or a key of no object's type) fails the load: only
  // fleets ever get a record, and another key would stay in every ranking of the fleets.
  for (const uint32_t key : {ObjectKey::Make(0x90, 100).Value(), 0xFFFFFF14u}) {
    std::vector<uint8_t> foreign = bytes;
    for (size_t i = 0; i < 4; ++i) foreign[key_at + i] = uint8_t(key >> (8 * i));
    io::MemoryReader foreign_reader(foreign);
    AiWorldModel refused;
    EXPECT_EQ(refused.FleetEvals().Load(foreign_reader), 0) << std::hex << key;
  }
  // So does a ship record keyed other than a ship: the ship records follow the fleets, their first key
  // after their side and count.
  {
    io::MemoryReader fleets_reader(bytes);
    AiWorldModel skipped;
    ASSERT_EQ(skipped.FleetEvals().Load(fleets_reader), 1);
    const auto ships_at = static_cast<size_t>(fleets_reader.Stream().tellg());
    std::vector<uint8_t> foreign = bytes;
    for (size_t i = 0; i < 4; ++i) foreign[ships_at + 8 + i] = uint8_t(ObjectKey::Make(0x08, 5).Value() >> (8 * i));
    io::MemoryReader ships_reader(std::span<const uint8_t>(foreign).subspan(ships_at));
    AiWorldModel refused;
    EXPECT_EQ(refused.ShipRecords().Read(ships_reader), 0);
  }

  // A ship count beyond any fleet fails the load.
  const size_t count_at = 8 + 4 * 10;
  bytes[count_at + 3] = 0x7F;
  io::MemoryReader bad_reader(bytes);
  AiWorldModel bad;
  EXPECT_EQ(bad.FleetEvals().Load(bad_reader), 0);
  EXPECT_EQ(io::IsStreamGood(bad_reader), 0);
}

}  // namespace
}  // namespace qor
