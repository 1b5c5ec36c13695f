// The AI world model: its build over a real new game, the quotas, the focus rotation, the victory counts,
// the refresh cycle that spreads a run of changed sectors over passes, the summary of sectors, fleets and
// persons, the notifications' marks, and the saved form with its refusals of damaged input.
#include "ai/ai_world_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "ai/ai_character_record.h"
#include "ai/ai_evaluation_set.h"
#include "ai/ai_ship_record.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "support/ai_model_game.h"
#include "support/saved_form.h"
#include "world/side.h"

namespace qor {
namespace {

std::vector<uint8_t> Saved(const AiWorldModel& model) {
  return test::WrittenBytes([&](io::ostream& out) { return model.Save(out); });
}

std::vector<int32_t> Quotas(const AiWorldModel& model) {
  std::vector<int32_t> quotas;
  for (int32_t i = 0; i < AiWorldModel::kQuotaCount; ++i) quotas.push_back(model.GetQuota(i));
  return quotas;
}

// Blank records of the type filed under the instances after `first`.
template <class Record>
void FileBlank(ObjectKeySet& set, uint32_t type, uint32_t first, size_t count) {
  for (uint32_t i = 1; i <= count; ++i) {
    auto record = std::make_unique<Record>();
    record->SetKey(ObjectKey::Make(type, first + i));
    ASSERT_NE(set.Insert(record.get()), 0u);
    record.release();
  }
}

// Refresh calls until a cycle ends.
void RunCycle(AiWorldModel& model) {
  for (int32_t call = 0; call < 100000 && model.Refresh() == 0; ++call) {
  }
}

class AiWorldModelTest : public test::AiModelGame {
 protected:
  // Calls until the build answers 1; answers how many it took.
  int32_t Build() {
    for (int32_t calls = 1; calls <= 100000; ++calls) {
      if (model_->Build() == 1) return calls;
    }
    ADD_FAILURE() << "the build never finished";
    return -1;
  }
  // One whole refresh cycle: calls until the refresh answers 1.
  int32_t Cycle() {
    for (int32_t calls = 1; calls <= 100000; ++calls) {
      if (model_->Refresh() == 1) return calls;
    }
    ADD_FAILURE() << "a refresh cycle never finished";
    return -1;
  }
  bool AnySystemChanged() const {
    for (const auto& [key, node] : model_->SystemEvals().GetItems()) {
      if (static_cast<const AiSystemEval&>(*node).IsChanged()) return true;
    }
    return false;
  }
  // Built, then cycled until no system evaluation is left to recompute.
  void BuildClean() {
    ASSERT_GT(Build(), 0);
    for (int32_t cycle = 0; cycle < 20 && AnySystemChanged(); ++cycle) Cycle();
    ASSERT_FALSE(AnySystemChanged());
  }
  std::vector<AiSectorEval*> Sectors() const {
    std::vector<AiSectorEval*> out;
    for (const auto& [key, node] : model_->SectorEvals().GetItems()) out.push_back(static_cast<AiSectorEval*>(node.get()));
    return out;
  }
  // Refresh calls until the next call runs the sector phase.
  void ReachSectorPhase() {
    for (int32_t call = 0; call < 100000 && model_->GetRefreshStep() != AiWorldModel::kSectorStep; ++call) {
      model_->Refresh();
    }
    ASSERT_EQ(model_->GetRefreshStep(), AiWorldModel::kSectorStep);
  }
};

TEST_F(AiWorldModelTest, TheBuildEvaluatesTheGalaxySetsTheQuotasAndEndsWithAFirstRefresh) {
  EXPECT_EQ(Quotas(*model_), std::vector<int32_t>(12, 0));
  ASSERT_GT(Build(), 6);
  EXPECT_EQ(Quotas(*model_), (std::vector<int32_t>{3, 3, 2, 1, 1, 0, 0, 3, 9, 0, 6, 12}));
  ASSERT_GT(model_->SectorEvals().Size(), 0u);
  EXPECT_GT(model_->SystemEvals().Size(), model_->SectorEvals().Size());
  EXPECT_GT(model_->ShipRecords().Size(), 0u);
  EXPECT_EQ(model_->GetSummary(2), 10 * int32_t(model_->SectorEvals().Size()));
  const Side* side = FindSideView<Side>(1, 1);
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(model_->GetSummary(0), side->GetMaintState().capacity);
  EXPECT_EQ(model_->GetSummary(1), side->GetMaintRequired());
  // The build's last step is a whole refresh cycle, whose summary clears the pass marks.
  EXPECT_EQ(model_->GetBuildStep(), AiWorldModel::kLastBuildStep);
  EXPECT_EQ(model_->GetFlags() & AiWorldModel::kPassMarks, 0u);
  EXPECT_EQ(model_->GetRefreshStep(), AiWorldModel::kCharacterStep);
}

TEST_F(AiWorldModelTest, AQuotaMovesByOneAndMarksEverySystem) {
  BuildClean();
  model_->RaiseQuota(8);
  model_->RaiseQuota(8);
  EXPECT_EQ(model_->GetQuota(8), 11);
  EXPECT_EQ(model_->GetSummary(AiWorldModel::kQuotaBase + 8), 11);
  for (const auto& [key, node] : model_->SystemEvals().GetItems()) {
    EXPECT_TRUE(static_cast<const AiSystemEval&>(*node).IsChanged());
  }
  // The index counts as 16 bits; one outside the twelve changes nothing.
  model_->LowerQuota(0x10008);
  EXPECT_EQ(model_->GetQuota(8), 10);
  const auto before = model_->Summary();
  model_->RaiseQuota(12);
  model_->LowerQuota(-1);
  EXPECT_EQ(model_->Summary(), before);
}

TEST_F(AiWorldModelTest, TheFocusServesThePendingBitsFirstThenRotates) {
  AiWorldModel model;
  EXPECT_EQ(model.GetCurrentFocus(), 128);
  model.AddPendingFocus(2 | 32);
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 4; ++i) {
    model.RotateFocus();
    seen.push_back(model.GetCurrentFocus());
  }
  // The pending bits 32 and 2, then the plain rotation from its next focus, 64, and on.
  EXPECT_EQ(seen, (std::vector<int32_t>{32, 2, 64, 32}));
  EXPECT_EQ(model.GetPendingFocus(), 0);
  // The rotation wraps from 1 to 128.
  for (int32_t i = 0; i < 5; ++i) model.RotateFocus();
  EXPECT_EQ(model.GetCurrentFocus(), 1);
  model.RotateFocus();
  EXPECT_EQ(model.GetCurrentFocus(), 128);
}

TEST_F(AiWorldModelTest, VictoryConditionsCountEachSidesMetConditions) {
  struct Case {
    int32_t side;
    uint32_t word;
    int32_t own;
    int32_t other;
  };
  const Case cases[] = {
      {1, 0x1 | 0x200, 1, 1},
      {2, 0x1 | 0x200, 1, 1},
      // 0x100 and 0x200 count once; the Empire's three bits each count.
      {1, 0x100 | 0x200 | 0x1000 | 0x2000 | 0x20, 3, 1},
      {2, 0x1 | 0x10 | 0x20 | 0x100, 3, 1},
      {1, 0x1, 0, 1},
      {1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    AiWorldModel model;
    model.SetSide(c.side);
    model.SetSummary(3, 9);
    model.SetSummary(4, 9);
    model.NoteVictoryConditions(c.word);
    EXPECT_EQ(model.GetSummary(3), c.own) << c.side << " " << std::hex << c.word;
    EXPECT_EQ(model.GetSummary(4), c.other) << c.side << " " << std::hex << c.word;
    EXPECT_NE(model.GetFlags() & AiWorldModel::kStrategicChange, 0u);
  }
}

TEST_F(AiWorldModelTest, TheSectorAfterARecomputedOneWaitsForTheNextPass) {
  BuildClean();
  const std::vector<AiSectorEval*> sectors = Sectors();
  ASSERT_GE(sectors.size(), 3u);
  ReachSectorPhase();
  sectors[0]->MarkChanged();
  sectors[1]->MarkChanged();
  // One call recomputes the first and leaves the cursor past the second.
  EXPECT_EQ(model_->Refresh(), 0);
  EXPECT_FALSE(sectors[0]->IsChanged());
  EXPECT_TRUE(sectors[1]->IsChanged());
  EXPECT_EQ(model_->GetSectorCursor(), sectors[2]->GetKey());
  EXPECT_NE(model_->GetFlags() & AiWorldModel::kSectorsChanged, 0u);
  // The rest of this pass leaves it; the next pass recomputes it.
  Cycle();
  EXPECT_TRUE(sectors[1]->IsChanged());
  ReachSectorPhase();
  EXPECT_EQ(model_->Refresh(), 0);
  EXPECT_FALSE(sectors[1]->IsChanged());
}

TEST_F(AiWorldModelTest, ACycleWithoutChangesWalksEachPhaseOnceAndSumsNothing) {
  BuildClean();
  Cycle();
  const auto before = model_->Summary();
  const uint32_t flags = model_->GetFlags();
  // Characters, fleets, sectors, summary: one call each when nothing is left to recompute.
  EXPECT_EQ(Cycle(), 4);
  EXPECT_EQ(model_->Summary(), before);
  EXPECT_EQ(model_->GetFlags(), flags);
}

// Hand-made sectors, fleets and persons without game objects behind them: their summary as the tables
// give it.
TEST_F(AiWorldModelTest, TheSummarySumsTheSectorsFleetsAndPersons) {
  AiWorldModel model;
  model.SetSide(1);
  // Far above the game's own instance numbers.
  constexpr uint32_t kHandMade = 0xFFFF00;
  struct SectorCase {
    uint32_t role;
    uint64_t flags;
    int32_t column3;
    int32_t column12;
    int32_t column52;
    int32_t column62;
  };
  const SectorCase sector_cases[] = {
      {0x4 | (1u << 24) | 0x8, 0, 5, 7, 2, 9},
      {0x8 | (1u << 31), uint64_t{1} << 30, 6, 4, 8, 2},
      {0x2 | 0x8, 0, 1, 9, 3, 0},
  };
  FileBlank<AiSectorEval>(model.SectorEvals(), 0x80, kHandMade, std::size(sector_cases));
  // Fleets: two of the side (one free for a record) and two others, the larger column 25 first.
  struct FleetCase {
    uint32_t flags;
    int32_t column10;
    int32_t column25;
    int32_t column26;
  };
  const FleetCase fleet_cases[] = {{0x1 | 0x4 | 0x10, 1, 10, 100}, {0x1, 2, 20, 200}, {0, 3, 30, 300}, {0, 4, 30, 400}};
  FileBlank<AiFleetEval>(model.FleetEvals(), 0x08, kHandMade, std::size(fleet_cases));
  // Persons: counted only in the side's hands.
  struct PersonCase {
    uint32_t flags;
    uint32_t kinds;
    int32_t cost;
  };
  const PersonCase person_cases[] = {
      {AiCharacterRecord::kOwnHands | AiCharacterRecord::kCharacter | AiCharacterRecord::kCaptured, 1u << 13, 4},
      {AiCharacterRecord::kOwnHands, (1u << 28) | (1u << 23), 3},
      {AiCharacterRecord::kOwnHands, (1u << 29) | (1u << 30), 2},
      {AiCharacterRecord::kOtherHands, 1u << 28, 50},
  };
  FileBlank<AiCharacterRecord>(model.CharacterRecords(), 0x3C, kHandMade, std::size(person_cases));
  // A first cycle: the fleets are refreshed empty.
  RunCycle(model);
  // The records were recomputed or refreshed empty (no game object stands behind them); now they take
  // their values, and a summary of the sectors is due.
  uint32_t next = 1;
  for (const SectorCase& c : sector_cases) {
    AiSectorEval& sector = *model.FindSectorEval(ObjectKey::Make(0x80, kHandMade + next++));
    sector.SetRole(c.role);
    sector.SetFlagWord(c.flags);
    sector.SetColumn(3, c.column3);
    sector.SetColumn(12, c.column12);
    sector.SetColumn(52, c.column52);
    sector.SetColumn(62, c.column62);
  }
  model.SetFlagBits(AiWorldModel::kSectorsChanged | AiWorldModel::kChangedMark);
  RunCycle(model);
  EXPECT_EQ(model.GetSummary(10), 12);
  EXPECT_EQ(model.GetSummary(13), 1);  // role bit 2
  EXPECT_EQ(model.GetSummary(14), 3);  // role bit 3
  EXPECT_EQ(model.GetSummary(16), 2);  // without sector flag 30
  EXPECT_EQ(model.GetSummary(17), 2);  // without role bit 1
  EXPECT_EQ(model.GetSummary(35), 4);  // the smallest column 12 of role bit 3, 0 being unset
  EXPECT_EQ(model.GetSummary(36), 11 / 5 + 1);
  EXPECT_EQ(model.GetSummary(94), 8);
  EXPECT_NE(model.GetFlags() & AiWorldModel::kSectorRole24, 0u);
  EXPECT_NE(model.GetFlags() & AiWorldModel::kSectorRole31, 0u);
  EXPECT_EQ(model.GetFlags() & AiWorldModel::kSectorRole9, 0u);

  // Now the fleets and the persons.
  next = 1;
  for (const FleetCase& c : fleet_cases) {
    AiFleetEval& fleet = *model.FindFleetEval(ObjectKey::Make(0x08, kHandMade + next++));
    fleet.SetFlags(c.flags);
    fleet.SetCounter(10, c.column10);
    fleet.SetCounter(25, c.column25);
    fleet.SetCounter(26, c.column26);
  }
  next = 1;
  for (const PersonCase& c : person_cases) {
    AiCharacterRecord& record = *model.CharacterRecords().FindRecord(ObjectKey::Make(0x3C, kHandMade + next++));
    record.SetFlags(c.flags);
    record.SetMissionKinds(c.kinds);
    record.SetRating(AiCharacterRecord::kMaintenanceRating, c.cost);
  }
  model.SetFlagBits(AiWorldModel::kFleetsChanged | AiWorldModel::kCharactersChanged | AiWorldModel::kChangedMark);
  RunCycle(model);
  EXPECT_EQ(model.GetSummary(53), 30);   // own fleets' column 25
  EXPECT_EQ(model.GetSummary(60), 10);   // of those free for a record
  EXPECT_EQ(model.GetSummary(64), 2);    // other fleets
  EXPECT_EQ(model.GetSummary(65), 60);
  EXPECT_EQ(model.GetSummary(68), 30);   // the largest column 25, the first on a tie
  EXPECT_EQ(model.GetSummary(69), 300);
  EXPECT_EQ(model.GetSummary(70), 3);
  EXPECT_NE(model.GetFlags() & AiWorldModel::kFleetFlag4Seen, 0u);
  EXPECT_EQ(model.GetFlags() & AiWorldModel::kFleetFlag5Seen, 0u);
  EXPECT_EQ(model.GetSummary(80), 9);
  EXPECT_EQ(model.GetSummary(81), 1);
  EXPECT_EQ(model.GetSummary(86), 1);
  EXPECT_EQ(model.GetSummary(90), 1);
  EXPECT_EQ(model.GetSummary(87), 1);
  EXPECT_EQ(model.GetSummary(88), 1);
  EXPECT_NE(model.GetFlags() & AiWorldModel::kCharacterFlags29And6, 0u);
  // The character block clears 94 with it.
  EXPECT_EQ(model.GetSummary(94), 0);
  EXPECT_EQ(model.GetFlags() & AiWorldModel::kPassMarks, 0u);
}

TEST_F(AiWorldModelTest, NotificationsMarkTheRecordsTheyNameOrTheNearestAncestors) {
  BuildClean();
  Cycle();
  const auto& ships = model_->ShipRecords().GetItems();
  ASSERT_FALSE(ships.empty());
  const ObjectKey ship = ships.begin()->first;
  const AiShipRecord& record = static_cast<const AiShipRecord&>(*ships.begin()->second);
  AiFleetEval* fleet = model_->FindFleetEval(record.GetFleet());
  ASSERT_NE(fleet, nullptr);
  model_->NoteObjectChanged(ship);
  EXPECT_TRUE(record.IsChanged());
  EXPECT_TRUE(model_->IsChanged());

  // A system marks its evaluation and its sector; an unknown key marks nothing.
  AiSystemEval& system = *Sectors().front()->GetSystem(0);
  model_->NoteObjectChanged(system.GetKey());
  EXPECT_TRUE(system.IsChanged());
  EXPECT_TRUE(system.GetSector()->IsChanged());
  model_->NoteSystemReport(system.GetKey());
  EXPECT_EQ(system.GetMissionDay(), CurrentGameDay());

  // The destroyed ship's own record goes.
  model_->NoteObjectDestroyed(ship);
  EXPECT_EQ(model_->FindShipRecord(ship), nullptr);

  model_->ClearFlagBits(AiWorldModel::kStrategicChange);
  model_->NoteControlChange(ObjectKey::Make(0x08, 1));
  EXPECT_EQ(model_->GetFlags() & AiWorldModel::kStrategicChange, 0u);
  model_->NoteControlChange(system.GetKey());
  EXPECT_NE(model_->GetFlags() & AiWorldModel::kStrategicChange, 0u);

  model_->SetMaintenanceCapacity(321);
  model_->SetMaintenanceRequired(123);
  EXPECT_EQ(model_->GetSummary(0), 321);
  EXPECT_EQ(model_->GetSummary(1), 123);

  model_->NoteShipyardResearch(model_->Catalogue().GetShipyardMaximum());
  EXPECT_NE(model_->GetFlags() & AiWorldModel::kShipyardLineDone, 0u);
  EXPECT_EQ(model_->Catalogue().GetShipyardLevel(), model_->Catalogue().GetShipyardMaximum());
}

TEST_F(AiWorldModelTest, AnObjectLostToSabotageHasItsFleetOrItsLastSystemSeenToday) {
  BuildClean();
  Cycle();
  CurrentGameManager()->MutableCounters().day = 37;
  const auto& ships = model_->ShipRecords().GetItems();
  ASSERT_FALSE(ships.empty());
  const ObjectKey ship = ships.begin()->first;
  AiFleetEval* fleet = model_->FindFleetEval(static_cast<const AiShipRecord&>(*ships.begin()->second).GetFleet());
  ASSERT_NE(fleet, nullptr);
  AiSystemEval& system = *Sectors().front()->GetSystem(0);
  ASSERT_NE(fleet->GetDayStamp(), 37);
  ASSERT_NE(system.GetSeenDay(), 37);

  // A ship the side still sees: the climb stops at its fleet, whatever the last location says.
  model_->NoteObjectLost(ship, system.GetKey());
  EXPECT_EQ(fleet->GetDayStamp(), 37);
  EXPECT_NE(system.GetSeenDay(), 37);
  // An object the side no longer sees: its last location is the system that held it.
  model_->NoteObjectLost(ObjectKey::Make(0x14, 0xFFFF), system.GetKey());
  EXPECT_EQ(system.GetSeenDay(), 37);
  EXPECT_TRUE(system.IsChanged());
  EXPECT_TRUE(system.GetSector()->IsChanged());
}

TEST(AiWorldModelTargetKeys, AnIndexOutsideTheSixSlotsReadsNullAndWritesNothing) {
  AiWorldModel model;
  for (int32_t index = 0; index < AiWorldModel::kTargetKeyCount; ++index) {
    model.SetTargetKey(index, ObjectKey::Make(0x90, uint32_t(index + 1)));
  }
  for (int32_t index : {-1, AiWorldModel::kTargetKeyCount, AiWorldModel::kTargetKeyCount + 1}) {
    model.SetTargetKey(index, ObjectKey::Make(0x91, 9));
    EXPECT_EQ(model.GetTargetKey(index), ObjectKey::Null()) << index;
  }
  for (int32_t index = 0; index < AiWorldModel::kTargetKeyCount; ++index) {
    EXPECT_EQ(model.GetTargetKey(index), ObjectKey::Make(0x90, uint32_t(index + 1))) << index;
  }
}

TEST_F(AiWorldModelTest, TheModelRoundTripsWithItsSummaryQuotasCursorsStepsAndFlags) {
  ASSERT_GT(Build(), 0);
  model_->RaiseQuota(3);
  model_->AddPendingFocus(4);
  model_->RotateFocus();
  model_->SetTargetKey(5, ObjectKey::Make(0x90, 7));
  model_->SetSummary(101, -5);
  // Stop inside the sector phase, with its cursor set.
  const std::vector<AiSectorEval*> sectors = Sectors();
  ASSERT_GE(sectors.size(), 3u);
  ReachSectorPhase();
  sectors[0]->MarkChanged();
  model_->Refresh();
  ASSERT_TRUE(model_->GetSectorCursor().IsValid());

  const std::vector<uint8_t> bytes = Saved(*model_);
  AiWorldModel loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Load(reader.Stream()), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(Saved(loaded), bytes);
  EXPECT_EQ(loaded.Summary(), model_->Summary());
  EXPECT_EQ(Quotas(loaded), Quotas(*model_));
  EXPECT_EQ(loaded.GetFlags(), model_->GetFlags());
  EXPECT_EQ(loaded.GetBuildStep(), model_->GetBuildStep());
  EXPECT_EQ(loaded.GetRefreshStep(), model_->GetRefreshStep());
  EXPECT_EQ(loaded.GetSectorCursor(), model_->GetSectorCursor());
  EXPECT_EQ(loaded.GetFleetCursor(), model_->GetFleetCursor());
  EXPECT_EQ(loaded.GetCurrentFocus(), model_->GetCurrentFocus());
  EXPECT_EQ(loaded.GetNextFocus(), model_->GetNextFocus());
  EXPECT_EQ(loaded.GetTargetKey(5), ObjectKey::Make(0x90, 7));
  EXPECT_EQ(loaded.SystemEvals().Size(), model_->SystemEvals().Size());
  EXPECT_EQ(loaded.FindSectorEval(sectors[1]->GetKey())->GetSystemCount(), sectors[1]->GetSystemCount());
}

TEST_F(AiWorldModelTest, ADamagedSaveFailsTheLoadWithoutACrash) {
  ASSERT_GT(Build(), 0);
  const std::vector<uint8_t> bytes = Saved(*model_);
  // Cut anywhere, the load stops at the fail bit. Every 37th length keeps the case quick.
  for (size_t length = 0; length < bytes.size(); length += 37) {
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
    AiWorldModel loaded;
    io::MemoryReader reader(cut);
    EXPECT_EQ(loaded.Load(reader.Stream()), 0) << length;
    EXPECT_FALSE(io::IsStreamGood(reader.Stream())) << length;
  }
  // Words of the head out of range: the side (word 0), the current and next focus (4, 5), the pending
  // focus (6); a set count far beyond any galaxy (the system set's count, after the head, the six keys,
  // the three levels and the set's side).
  struct Damage {
    size_t word;
    uint32_t value;
  };
  const Damage damages[] = {{0, 3}, {0, 0xFFFFFFFFu}, {4, 0}, {4, 96}, {5, 256}, {6, 0x100}, {17, 0x7FFFFFFFu}};
  for (const Damage& d : damages) {
    std::vector<uint8_t> damaged = bytes;
    for (size_t i = 0; i < 4; ++i) damaged[4 * d.word + i] = uint8_t(d.value >> (8 * i));
    AiWorldModel loaded;
    io::MemoryReader reader(damaged);
    EXPECT_EQ(loaded.Load(reader.Stream()), 0) << d.word;
    EXPECT_FALSE(io::IsStreamGood(reader.Stream())) << d.word;
  }
}

TEST_F(AiWorldModelTest, ASavedSectorCursorTheLoadedSetLacksReadsAsUnset) {
  AiWorldModel model;
  model.SetSide(1);
  std::vector<uint8_t> bytes = Saved(model);
  // The trailing word 0 (unset) becomes a cursor on a sector no set holds; a type byte that is not the
  // key's fails the load.
  bytes.resize(bytes.size() - 4);
  for (uint32_t word : {0x80u, 0x80000009u}) {
    for (size_t i = 0; i < 4; ++i) bytes.push_back(uint8_t(word >> (8 * i)));
  }
  AiWorldModel loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Load(reader.Stream()), 1);
  EXPECT_FALSE(loaded.GetSectorCursor().IsValid());
  bytes[bytes.size() - 8] = 0x81;
  AiWorldModel refused;
  io::MemoryReader again(bytes);
  EXPECT_EQ(refused.Load(again.Stream()), 0);
}

}  // namespace
}  // namespace qor
