// The sector evaluation: folding its systems' evaluations into its words and columns, the claim balance,
// staleness, the ranked queries over its systems, the saved form and its set's build over a real galaxy.
#include "ai/ai_sector_eval.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_ranked_list.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "support/ai_galaxy_builder.h"
#include "world/fleet.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor {
namespace {

constexpr uint32_t kOwn = 1u << 0;
constexpr uint32_t kOtherSide = 1u << 2;
constexpr uint64_t Flag(int32_t n) { return uint64_t{1} << n; }
constexpr uint32_t RoleBit(int32_t n) { return uint32_t{1} << n; }

struct Column {
  int32_t index;
  int32_t value;
};

// A sector of hand-made system evaluations: each holds its words and columns as given and is not changed,
// so the sector folds it as it stands.
class HandSector {
 public:
  HandSector() : sector_(1, ObjectKey::Make(0x80, 1)) {}

  AiSystemEval& Add(uint32_t role, uint64_t flags = 0, std::vector<Column> columns = {}) {
    auto system = std::make_unique<AiSystemEval>(1, ObjectKey::Make(0x90, 100 + uint32_t(systems_.Size())));
    // Outside a game the first recomputation finds no view and only clears the mark.
    system->Recompute();
    system->SetRole(role);
    system->SetFlagWord(flags);
    for (const Column& c : columns) system->SetColumn(c.index, c.value);
    AiSystemEval* held = system.get();
    EXPECT_EQ(systems_.Insert(system.release()), int32_t(held->GetKey().GetInstance()));
    EXPECT_EQ(sector_.AddSystem(held), 1);
    return *held;
  }
  AiSectorEval& Recomputed() {
    sector_.MarkChanged();
    EXPECT_EQ(sector_.Recompute(), 1);
    return sector_;
  }

  AiSectorEval sector_;
  AiSystemEvalSet systems_;
};

TEST(AiSectorEvalTest, TheWeakestEnemyGarrisonIsZeroWithoutRoleElevenSystems) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, int32_t>> systems;  // role, c8
    int32_t s53;
    bool role_bit_8;
  };
  const Case cases[] = {
      {"no systems", {}, 0, false},
      {"own and neutral systems only", {{kOwn | RoleBit(11), 4}, {RoleBit(11), 5}}, 0, false},
      {"other side's systems without role 11", {{kOtherSide, 4}, {kOtherSide, 2}}, 0, false},
      {"the smallest c8 of those with role 11", {{kOtherSide | RoleBit(11), 7}, {kOtherSide, 1}, {kOtherSide | RoleBit(11), 3}}, 3,
       true},
  };
  for (const Case& c : cases) {
    HandSector hand;
    for (const auto& [role, c8] : c.systems) hand.Add(role, 0, {{8, c8}});
    const AiSectorEval& sector = hand.Recomputed();
    EXPECT_EQ(sector.GetColumn(53), c.s53) << c.what;
    EXPECT_EQ((sector.GetRole() & RoleBit(8)) != 0, c.role_bit_8) << c.what;
  }
}

TEST(AiSectorEvalTest, TheClaimBalanceWeighsThePostureAgainstTheOwningRecord) {
  struct Case {
    int32_t posture;
    int32_t owner;
    int32_t balance;
    bool unclaimed_bit;  // role bit 16
    bool posture_bit;    // role bit 26
  };
  for (const Case c : {Case{0, 0, 0, false, false}, Case{0, 5, 1, false, false}, Case{2, 0, -1, true, true},
                       Case{2, 5, 0, false, true}}) {
    HandSector hand;
    hand.Add(kOwn);
    if (c.posture != 0) hand.sector_.SetPosture(c.posture, 7);
    if (c.owner != 0) hand.sector_.SetOwner(c.owner);
    const AiSectorEval& sector = hand.Recomputed();
    const std::string what = "posture " + std::to_string(c.posture) + " owner " + std::to_string(c.owner);
    EXPECT_EQ(sector.GetClaimBalance(), c.balance) << what;
    EXPECT_EQ(sector.GetColumn(AiSectorEval::kClaimBalanceColumn), c.balance) << what;
    EXPECT_EQ((sector.GetRole() & SectorRole::kPostureUnclaimed) != 0, c.unclaimed_bit) << what;
    EXPECT_EQ((sector.GetRole() & SectorRole::kPostureAssigned) != 0, c.posture_bit) << what;
    // The column that records once read for this stays unwritten.
    EXPECT_EQ(sector.GetColumn(89), 0) << what;
  }

  // A record claiming the unclaimed sector clears the mark at the next recomputation.
  HandSector hand;
  hand.sector_.SetPosture(4, 1);
  ASSERT_EQ(hand.Recomputed().GetClaimBalance(), -1);
  hand.sector_.SetOwner(3);
  EXPECT_TRUE(hand.sector_.IsChanged());
  EXPECT_EQ(hand.sector_.Recompute(), 1);
  EXPECT_EQ(hand.sector_.GetClaimBalance(), 0);
  EXPECT_EQ(hand.sector_.GetRole() & SectorRole::kPostureUnclaimed, 0u);
  EXPECT_EQ(hand.sector_.GetPostureValue(), 1);
}

TEST(AiSectorEvalTest, OwnSystemsAverageTheirLoyaltyAndASectorWithoutThemKeepsZero) {
  HandSector own;
  own.Add(kOwn, 0, {{0, 60}});
  own.Add(kOwn, 0, {{0, 71}});
  own.Add(kOtherSide, 0, {{0, 90}});
  EXPECT_EQ(own.Recomputed().GetColumn(3), 2);
  EXPECT_EQ(own.sector_.GetColumn(7), 65);

  HandSector none;
  none.Add(kOtherSide, 0, {{0, 90}});
  none.Add(0, 0, {{0, 40}});
  EXPECT_EQ(none.Recomputed().GetColumn(3), 0);
  EXPECT_EQ(none.sector_.GetColumn(7), 0);
  EXPECT_EQ(none.sector_.GetColumn(4), 1);
  EXPECT_EQ(none.sector_.GetColumn(5), 1);
}

TEST(AiSectorEvalTest, OwnOtherAndNeutralSystemsFoldIntoTheirOwnColumnsAndBits) {
  HandSector hand;
  // Own, short of troops (F 13) and designated (F 21): c21 counts as shortfall, c4 as designated.
  hand.Add(kOwn | RoleBit(14), Flag(13) | Flag(21), {{21, 4}, {4, 6}, {5, 2}, {1, 10}, {50, 1}});
  // Own, blockaded, in uprising, with squadrons above its reserve that a blockade keeps home.
  hand.Add(kOwn, Flag(0) | Flag(1), {{53, 3}, {1, 5}});
  // Two of the other side's, the greatest c52 and the energy in use.
  hand.Add(kOtherSide, Flag(31) | Flag(49), {{52, 9}, {1, 8}, {15, 3}});
  hand.Add(kOtherSide | RoleBit(13) | RoleBit(8), Flag(42), {{52, 4}, {1, 2}, {15, 2}});
  // A neutral one with role bit 5.
  hand.Add(RoleBit(5), Flag(59), {{4, 7}, {39, 2}});
  const AiSectorEval& s = hand.Recomputed();
  const uint64_t f = s.GetFlagWord();
  const uint32_t r = s.GetRole();

  const auto expect_columns = [&s](std::initializer_list<Column> expected) {
    for (const Column& c : expected) EXPECT_EQ(s.GetColumn(c.index), c.value) << "column " << c.index;
  };
  // The own systems: count, energy, troop shortfall, designated and undesignated sums, no squadrons
  // spared from the blockaded one.
  expect_columns({{3, 2}, {8, 15}, {30, 4}, {16, 6}, {17, 0}, {19, 2}, {34, 0}});
  EXPECT_NE(f & Flag(18), 0u);
  EXPECT_NE(f & Flag(23), 0u);
  EXPECT_NE(f & Flag(29), 0u);
  EXPECT_NE(f & Flag(3), 0u);  // the first own system is not blockaded
  EXPECT_NE(f & Flag(4), 0u);  // the second is in uprising
  EXPECT_EQ(f & Flag(25), 0u);
  EXPECT_NE(r & RoleBit(11), 0u);
  EXPECT_NE(r & RoleBit(17), 0u);  // designated 21 and not blockaded

  // The other side's: count, c52 summed and its greatest, the energy in use, the F 42 count.
  expect_columns({{4, 2}, {12, 13}, {49, 9}, {40, 5}, {64, 1}});
  EXPECT_NE(f & Flag(31), 0u);
  EXPECT_NE(r & RoleBit(19), 0u);  // F 49 on the other side's
  EXPECT_NE(r & RoleBit(10), 0u);  // the first lacks role 8
  EXPECT_NE(r & RoleBit(22), 0u);  // the first lacks role 13
  EXPECT_NE(f & Flag(44), 0u);
  EXPECT_NE(f & Flag(39), 0u);

  // The neutral one, and what every system adds.
  expect_columns({{5, 1}, {43, 7}, {72, 2}, {0, 1}, {2, 1}, {75, 1}});
  const uint32_t present = RoleBit(2) | RoleBit(3) | RoleBit(4) | RoleBit(6) | RoleBit(7);
  EXPECT_EQ(r & present, present);
  EXPECT_EQ(r & RoleBit(0), 0u);
  EXPECT_EQ(f & SectorFlags::kAllExplored, 0u);
}

// A saved system evaluation may hold any int (a damaged save's 0x7fffffff): a sum that would pass the int
// range stops at its edge instead of wrapping round (in the sanitized build it was undefined), and so does
// a difference of two columns. Sums within the range are the plain ones.
TEST(AiSectorEvalTest, SumsPastTheIntRangeStopAtItsEdges) {
  HandSector hand;
  hand.Add(kOwn, 0, {{0, INT32_MAX}, {1, INT32_MAX}, {2, 3}});
  hand.Add(kOwn, 0, {{0, INT32_MAX}, {1, 1}, {2, 4}});
  hand.Add(kOwn, 0, {{0, 1}, {1, INT32_MIN}, {2, 5}});
  hand.Add(kOtherSide, 0, {{1, INT32_MAX}, {15, INT32_MIN}});
  hand.Add(kOtherSide, 0, {{1, 100}, {15, 0}});
  const AiSectorEval& sector = hand.Recomputed();
  // c0 of the own systems: their sum is past the range, and their mean, worked out from the whole sum, is not.
  EXPECT_EQ(sector.GetColumn(7), (int64_t{INT32_MAX} * 2 + 1) / 3);
  // c1 of the own systems adds to the edge and back below it: the sum is worked out whole.
  EXPECT_EQ(sector.GetColumn(8), 0);
  EXPECT_EQ(sector.GetColumn(14), 12);
  // The other side's energy in use, c1 - c15: 2^32 - 1 and 100, past the range.
  EXPECT_EQ(sector.GetColumn(40), INT32_MAX);
}

TEST(AiSectorEvalTest, TheKeptBitsSurviveRecomputationAndAPostureClearsItsMark) {
  HandSector hand;
  hand.Add(kOwn);
  hand.sector_.SetRole(SectorRole::kKept | RoleBit(12) | RoleBit(3));
  hand.sector_.SetFlagWord(SectorFlags::kKept | Flag(40) | Flag(20));
  const AiSectorEval& s = hand.Recomputed();
  EXPECT_EQ(s.GetRole() & ~SectorRole::kOwnSystem, SectorRole::kKept);
  EXPECT_EQ(s.GetFlagWord() & ~Flag(3), SectorFlags::kKept);
  hand.sector_.SetPosture(1, 0);
  EXPECT_EQ(hand.sector_.GetRole() & SectorRole::kPostureMark, 0u);
  EXPECT_NE(hand.sector_.GetRole() & SectorRole::kPlanAssignment, 0u);
  // Nothing changed since: a second recomputation does nothing.
  EXPECT_EQ(hand.sector_.Recompute(), 1);
  EXPECT_EQ(hand.sector_.Recompute(), 0);
}

TEST(AiSectorEvalTest, StalenessIsTheMeanReportAgeOfTheUnownedWatchedSystems) {
  HandSector hand;
  hand.Add(kOwn | RoleBit(5)).SetMissionDay(-50);
  hand.Add(RoleBit(5)).SetMissionDay(-10);
  hand.Add(kOtherSide | RoleBit(5)).SetMissionDay(-20);
  hand.Add(kOtherSide).SetMissionDay(-40);
  // 10 + 20 over the three other side's and neutral systems.
  EXPECT_EQ(hand.Recomputed().GetStaleness(), 10);

  HandSector all_own;
  for (int32_t i = 0; i < 3; ++i) all_own.Add(kOwn | RoleBit(5)).SetMissionDay(-30);
  EXPECT_EQ(all_own.Recomputed().GetStaleness(), 0);
}

// The saved form of one sector.
std::vector<uint8_t> Saved(const AiSectorEval& sector) {
  io::MemoryWriter writer(1 << 16);
  sector.WriteEntry(writer.Stream());
  return writer.TakeBytes();
}

TEST(AiSectorEvalTest, ALoadedSectorWithoutCountsHasNoStalenessAndIsRecomputedAtItsNextRefresh) {
  HandSector hand;
  hand.Add(RoleBit(5)).SetMissionDay(-10);
  hand.Add(kOtherSide | RoleBit(5)).SetMissionDay(-20);
  hand.sector_.SetPosture(3, 2);
  hand.sector_.SetOwner(4);
  hand.sector_.SetAssignmentId(6);
  // Never recomputed: the saved counts of other side's and neutral systems are 0.
  const std::vector<uint8_t> bytes = Saved(hand.sector_);

  AiSectorEval loaded;
  io::MemoryReader reader(bytes);
  loaded.ReadEntry(reader.Stream(), hand.systems_);
  ASSERT_TRUE(io::IsStreamGood(reader.Stream()));
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(loaded.GetKey(), hand.sector_.GetKey());
  EXPECT_EQ(loaded.GetPostureKind(), 3);
  EXPECT_EQ(loaded.GetPostureValue(), 2);
  EXPECT_EQ(loaded.GetOwner(), 4);
  EXPECT_EQ(loaded.GetAssignmentId(), 6);
  ASSERT_EQ(loaded.GetSystemCount(), 2);
  EXPECT_EQ(loaded.GetSystem(1)->GetSector(), &loaded);
  EXPECT_EQ(loaded.GetSystemKey(2), ObjectKey::Null());
  EXPECT_EQ(loaded.GetStaleness(), 0);
  EXPECT_TRUE(loaded.IsChanged());
  EXPECT_EQ(loaded.Recompute(), 1);
  EXPECT_EQ(loaded.GetStaleness(), 15);
  // Read back and recomputed over the same systems, the sector writes the same bytes again.
  AiSectorEval again;
  const std::vector<uint8_t> recomputed = Saved(loaded);
  io::MemoryReader second(recomputed);
  again.ReadEntry(second.Stream(), hand.systems_);
  // Saved after its recomputation, it reads as not changed.
  EXPECT_FALSE(again.IsChanged());
  again.MarkChanged();
  EXPECT_EQ(again.Recompute(), 1);
  EXPECT_EQ(Saved(again), recomputed);
}

TEST(AiSectorEvalTest, TheSetsReadStopsAtTheFailBitAndRefusesAnOversizedCount) {
  HandSector hand;
  hand.Add(kOwn);
  AiSectorEvalSet set;
  set.SetSide(1);
  AiSectorEval* filed = set.AddEval(ObjectKey::Make(0x80, 1));
  ASSERT_NE(filed, nullptr);
  filed->AddSystem(hand.systems_.FindEval(ObjectKey::Make(0x90, 100)));
  io::MemoryWriter writer(1 << 16);
  ASSERT_EQ(set.Write(writer.Stream()), 1);
  const std::vector<uint8_t> bytes = writer.TakeBytes();

  {
    AiSectorEvalSet back;
    io::MemoryReader reader(bytes);
    ASSERT_EQ(back.Read(reader.Stream(), hand.systems_, nullptr), 1);
    EXPECT_EQ(back.Size(), 1u);
  }
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    AiSectorEvalSet back;
    io::MemoryReader reader(std::span<const uint8_t>(bytes.data(), cut));
    EXPECT_EQ(back.Read(reader.Stream(), hand.systems_, nullptr), 0) << cut;
  }
  std::vector<uint8_t> oversized = bytes;
  const uint32_t count = AiSectorEvalSet::kMaxRecords + 1;
  for (int32_t i = 0; i < 4; ++i) oversized[size_t(4 + i)] = uint8_t(count >> (8 * i));
  AiSectorEvalSet back;
  io::MemoryReader reader(oversized);
  EXPECT_EQ(back.Read(reader.Stream(), hand.systems_, nullptr), 0);
  EXPECT_EQ(back.Size(), 0u);
  // The first record's key, after the side and the count, is a sector's: one of another kind (the probe's
  // 0xffffff14 stayed in every ranking of the sectors, and a walk over their best never ended) is damage.
  for (const uint32_t key : {0xffffff14u, ObjectKey::Make(0x90, 1).Value(), 0u}) {
    std::vector<uint8_t> foreign = bytes;
    for (int32_t i = 0; i < 4; ++i) foreign[size_t(8 + i)] = uint8_t(key >> (8 * i));
    AiSectorEvalSet refused;
    io::MemoryReader foreign_reader(foreign);
    EXPECT_EQ(refused.Read(foreign_reader.Stream(), hand.systems_, nullptr), 0) << std::hex << key;
  }
}

// ---- over a real galaxy ----

class AiSectorEvalGalaxyTest : public test::AiGalaxyGame {
 protected:
  void BuildSectors() {
    RunUntilDone([&] { return model_->SystemEvals().SetupStep(); });
    RunUntilDone([&] { return model_->SectorEvals().SetupStep(model_->SystemEvals(), model_.get()); });
  }
};

TEST_F(AiSectorEvalGalaxyTest, TheSetUpLinksEverySectorToItsTenSystemsInChildOrder) {
  BuildSectors();
  ASSERT_EQ(model_->SectorEvals().Size(), 3u);
  for (Sector* sector : galaxy_->Sectors()) {
    const AiSectorEval* eval = model_->FindSectorEval(sector->GetKey());
    ASSERT_NE(eval, nullptr);
    EXPECT_TRUE(eval->IsChanged());
    EXPECT_EQ(eval->GetModel(), model_.get());
    const auto packed = static_cast<uint32_t>(sector->GetPosition());
    EXPECT_EQ(eval->GetMapX(), static_cast<int16_t>(packed & 0xFFFF));
    EXPECT_EQ(eval->GetMapY(), static_cast<int16_t>(packed >> 16));
    const std::vector<System*> systems = test::AiGalaxyBuilder::SystemsOf(sector);
    ASSERT_EQ(eval->GetSystemCount(), 10);
    for (int32_t slot = 0; slot < 10; ++slot) {
      EXPECT_EQ(eval->GetSystemKey(slot), systems[size_t(slot)]->GetKey());
      EXPECT_EQ(eval->GetSystem(slot)->GetSector(), eval);
    }
    EXPECT_EQ(eval->GetSystemKey(10), ObjectKey::Null());
  }
}

TEST_F(AiSectorEvalGalaxyTest, AnAllOwnSectorIsFoldedWholeAndHasNoStaleness) {
  Sector* sector = galaxy_->SectorAt(2);
  ASSERT_EQ(galaxy_->SetSectorControl(sector, 1), 1);
  int32_t loyalty = 0;
  for (System* system : test::AiGalaxyBuilder::SystemsOf(sector)) {
    ASSERT_EQ(galaxy_->SetLoyalty(system, 1, 51 + loyalty % 7), 1);
    loyalty += 51 + loyalty % 7;
  }
  BuildSectors();
  AiSectorEval* eval = model_->FindSectorEval(sector->GetKey());
  ASSERT_NE(eval, nullptr);
  EXPECT_EQ(eval->Recompute(), 1);
  EXPECT_EQ(eval->GetColumn(3), 10);
  EXPECT_EQ(eval->GetColumn(4) + eval->GetColumn(5), 0);
  EXPECT_EQ(eval->GetColumn(1), 10);
  EXPECT_EQ(eval->GetColumn(7), loyalty / 10);
  EXPECT_NE(eval->GetRole() & SectorRole::kAllPopulated, 0u);
  EXPECT_NE(eval->GetRole() & SectorRole::kOwnSystem, 0u);
  EXPECT_EQ(eval->GetRole() & (SectorRole::kOtherSideSystem | SectorRole::kNeutralSystem), 0u);
  EXPECT_NE(eval->GetFlagWord() & SectorFlags::kAllExplored, 0u);
  EXPECT_EQ(eval->GetStaleness(), 0);
  // Nothing changed since: the next refresh passes the sector by.
  EXPECT_EQ(eval->Recompute(), 0);
}

TEST_F(AiSectorEvalGalaxyTest, SystemsRankByDistanceFromTheSystemThatHoldsTheObject) {
  System* far_end = galaxy_->SystemAt(2, 9);
  ASSERT_EQ(galaxy_->SetControl(far_end, 1), 1);
  Fleet* fleet = galaxy_->AddFleet(far_end, 1);
  ASSERT_NE(fleet, nullptr);
  BuildSectors();
  const AiSectorEval* eval = model_->FindSectorEval(galaxy_->SectorAt(2)->GetKey());
  ASSERT_NE(eval, nullptr);
  const std::unique_ptr<AiRankedList> list = eval->RankSystemsByDistance(fleet->GetKey(), AiEvalFilter(), 1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Size(), 10u);
  EXPECT_EQ(list->GetItems().front()->GetKey(), far_end->GetKey());
  EXPECT_EQ(list->GetItems().front()->GetScore(), 0);
  // A sector is not inside any system.
  EXPECT_EQ(eval->RankSystemsByDistance(galaxy_->SectorAt(2)->GetKey(), AiEvalFilter(), 1), nullptr);
}

}  // namespace
}  // namespace qor
