// The system evaluation over the AI galaxy: garrison needs from loyalty, the defence targets of the
// capital, designated and plain systems, the garrison bits, the other side's and unexplored systems, and
// the set's saved form with damaged input.
#include "ai/ai_system_eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ai/ai_character_record.h"
#include "ai/ai_evaluation_set.h"
#include "ai/ai_world_model.h"
#include "core/base/check_result.h"
#include "core/objects/child_iterator.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "support/ai_galaxy_builder.h"
#include "support/saved_form.h"
#include "support/test_notify_context.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor {
namespace {

constexpr uint64_t BitSystemEval(int32_t n) { return uint64_t(1) << n; }

class AiSystemEvalTest : public test::AiGalaxyGame {
 protected:
  // The side's model built: catalogue, quotas, evaluations and a first refresh.
  void Build(int32_t side) {
    model_->SetSide(side);
    RunUntilDone([&] { return model_->Build(); });
  }
  // A system of the second sector, populated, explored and held by the side, without regiments.
  System* Held(int32_t slot, int32_t side) {
    System* system = galaxy_->SystemAt(1, slot);
    EXPECT_NE(system, nullptr);
    if (system == nullptr) return nullptr;
    EXPECT_EQ(galaxy_->SetControl(system, side), 1);
    EXPECT_EQ(ChildIterator::Existing(system, type_range::kRegiments).Count(), 0);
    return system;
  }
  // The system's evaluation recomputed now.
  const AiSystemEval& Evaluate(const System* system) {
    AiSystemEval* eval = model_->FindSystemEval(system->GetKey());
    EXPECT_NE(eval, nullptr);
    eval->MarkChanged();
    EXPECT_EQ(eval->Recompute(), 1);
    return *eval;
  }
  System* Capital() {
    for (Sector* sector : galaxy_->Sectors()) {
      for (System* system : test::AiGalaxyBuilder::SystemsOf(sector)) {
        if (system->GetKey().GetInstance() == 0x109) return system;
      }
    }
    return nullptr;
  }
};

TEST_F(AiSystemEvalTest, AnOwnSystemNeedsAGarrisonFromItsLoyaltyCappedAtSixAndDoubledInAnUprising) {
  Build(1);
  struct Case {
    int32_t loyalty;
    int32_t uprising;
    int32_t need;
  };
  // One regiment per ten points below 79: 60 and 50 tell that base from its neighbours.
  const Case cases[] = {{69, 0, 1}, {60, 0, 1}, {50, 0, 2}, {0, 0, 6}, {0, 1, 12}, {70, 0, 0}, {45, 1, 6}};
  System* system = Held(1, 1);
  ASSERT_NE(system, nullptr);
  for (const Case& c : cases) {
    // The loyalty's own consequences in the game (a change of hands, an uprising while the game's own
    // garrison is short) are set back to the case's.
    ASSERT_EQ(galaxy_->SetLoyalty(system, 1, c.loyalty), 1);
    ASSERT_EQ(galaxy_->SetControl(system, 1), 1);
    for (int32_t i = 0; i < 20 && system->GetTroopRegSurplus() < 0; ++i) {
      ASSERT_NE(galaxy_->AddRegiment(system, 1), nullptr);
    }
    ASSERT_EQ(galaxy_->SetUprising(system, c.uprising), 1);
    const System* view = FindSystemView(1, system->GetKey());
    ASSERT_EQ(view->GetControlKind(), 1);
    ASSERT_EQ(view->GetUprising(), c.uprising);
    ASSERT_EQ(view->GetLoyalty(1), c.loyalty);
    const AiSystemEval& eval = Evaluate(system);
    EXPECT_EQ(eval.GetColumn(20), c.need) << "loyalty " << c.loyalty << " uprising " << c.uprising;
    // Without a designation or a headquarters the minimum garrison is Q6, 0.
    EXPECT_EQ(eval.GetColumn(22), c.need) << "loyalty " << c.loyalty;
    EXPECT_EQ(eval.HasFlag(0), c.uprising == 1);
    EXPECT_EQ(eval.HasFlag(60), c.loyalty < 70);
    EXPECT_NE(eval.GetRole() & AiSystemEval::kRoleOwn, 0u);
    EXPECT_TRUE(eval.HasFlag(32) && eval.HasFlag(41) && !eval.HasFlag(39));
  }
}

TEST_F(AiSystemEvalTest, TheEmpireCapitalKeepsASlotBackFromItsDefenceTargets) {
  Build(2);
  System* capital = Capital();
  ASSERT_NE(capital, nullptr);
  ASSERT_EQ(galaxy_->SetControl(capital, 2), 1);
  struct Case {
    int32_t energy;
    int32_t t24;
    int32_t t22;
  };
  // k = 1 for the Empire: below k + 2 slots t24 = energy - k; else Q1 = 3 and Q0 = 3 when both fit, or
  // what is left.
  const Case cases[] = {{2, 1, 0}, {1, 0, 0}, {7, 3, 3}, {6, 3, 2}};
  for (const Case& c : cases) {
    ASSERT_EQ(galaxy_->SetEnergy(capital, c.energy), 1);
    const AiSystemEval& eval = Evaluate(capital);
    EXPECT_NE(eval.GetRole() & (1u << 30), 0u);
    EXPECT_TRUE(eval.HasFlag(31));
    EXPECT_EQ(eval.GetColumn(9), c.t24) << "energy " << c.energy;
    EXPECT_EQ(eval.GetColumn(13), c.t22) << "energy " << c.energy;
  }
}

TEST_F(AiSystemEvalTest, ADesignatedSystemTakesItsOwnQuotasUnlessItsSlotsAreTooFew) {
  Build(1);
  System* system = Held(1, 1);
  ASSERT_NE(system, nullptr);
  AiSystemEval* eval = model_->FindSystemEval(system->GetKey());
  eval->SetCondition(eval->GetCondition() | (1u << 21));
  struct Case {
    int32_t energy;
    int32_t t24;
    int32_t t22;
  };
  // Q2 = 2, Q3 = 1: three slots are not more than both, so t22 = 0 and t24 = Q4 = 1 (1 < 3).
  const Case cases[] = {{3, 1, 0}, {4, 2, 1}, {1, 0, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(galaxy_->SetEnergy(system, c.energy), 1);
    Evaluate(system);
    EXPECT_TRUE(eval->HasFlag(21)) << "the designation is kept";
    EXPECT_FALSE(eval->HasFlag(26));
    EXPECT_EQ(eval->GetColumn(9), c.t24) << "energy " << c.energy;
    EXPECT_EQ(eval->GetColumn(13), c.t22) << "energy " << c.energy;
    // The designated minimum garrison is Q7 = 3.
    EXPECT_EQ(eval->GetColumn(22), 3);
  }
}

TEST_F(AiSystemEvalTest, UsableTroopsEnoughButTooFewCountedMarkTheShortfallOfCountedOnes) {
  // The Empire's regiment attacks at least as well as it defends, so a plain system counts none of them.
  // The game keeps these thinly held systems in an uprising, which doubles the need from loyalty 69 to 2.
  Build(2);
  struct Case {
    int32_t regiments;
    bool bit13;
    bool bit16;
    bool bit17;
    int32_t shortfall;
    int32_t surplus;
  };
  const Case cases[] = {
      {1, true, false, false, 1, 0},
      {2, false, false, true, 2, 0},
      {3, false, true, true, 2, 1},
  };
  int32_t slot = 1;
  for (const Case& c : cases) {
    System* system = Held(slot++, 2);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(galaxy_->SetLoyalty(system, 2, 69), 1);
    ASSERT_EQ(galaxy_->SetControl(system, 2), 1);
    for (int32_t i = 0; i < c.regiments; ++i) ASSERT_NE(galaxy_->AddRegiment(system, 2), nullptr);
    ASSERT_EQ(galaxy_->SetUprising(system, 1), 1);
    const System* view = FindSystemView(2, system->GetKey());
    ASSERT_EQ(view->GetControlKind(), 2);
    ASSERT_EQ(view->GetUprising(), 1);
    const AiSystemEval& eval = Evaluate(system);
    ASSERT_EQ(eval.GetColumn(22), 2);
    EXPECT_EQ(eval.GetColumn(18), c.regiments);
    EXPECT_EQ(eval.GetColumn(17), 0);
    EXPECT_NE(eval.GetRole() & (1u << 14), 0u);
    EXPECT_EQ(eval.HasFlag(13), c.bit13) << c.regiments << " regiments";
    EXPECT_EQ(eval.HasFlag(16), c.bit16) << c.regiments << " regiments";
    EXPECT_EQ(eval.HasFlag(17), c.bit17) << c.regiments << " regiments";
    EXPECT_EQ(eval.GetColumn(21), c.shortfall) << c.regiments << " regiments";
    EXPECT_EQ(eval.GetColumn(19), c.surplus) << c.regiments << " regiments";
  }
}

TEST_F(AiSystemEvalTest, TheOtherSidesSystemIsMarkedLeaningOnlyAboveHalfLoyalty) {
  Build(1);
  System* system = Held(3, 2);
  ASSERT_NE(system, nullptr);
  struct Case {
    int32_t loyalty;
    bool leaning;
    int32_t need;
  };
  const Case cases[] = {{51, true, 3}, {50, false, 3}, {85, true, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(galaxy_->SetLoyalty(system, 1, c.loyalty), 1);
    ASSERT_EQ(galaxy_->SetControl(system, 2), 1);
    ASSERT_EQ(FindSystemView(1, system->GetKey())->GetLoyalty(1), c.loyalty);
    const AiSystemEval& eval = Evaluate(system);
    EXPECT_EQ(eval.GetColumn(0), c.loyalty);
    EXPECT_EQ(eval.HasFlag(40), c.leaning) << "loyalty " << c.loyalty;
    EXPECT_EQ(eval.GetColumn(20), c.need) << "loyalty " << c.loyalty;
    EXPECT_EQ(eval.GetColumn(52), c.need) << "no regiments, no defences";
    EXPECT_NE(eval.GetRole() & AiSystemEval::kRoleOther, 0u);
    EXPECT_TRUE(eval.HasFlag(39) && eval.HasFlag(41) && !eval.HasFlag(32));
  }
}

TEST_F(AiSystemEvalTest, AnUnexploredSystemKeepsOnlyItsControlBitsAndTheKeptMarks) {
  Build(1);
  System* system = Held(4, 1);
  ASSERT_NE(system, nullptr);
  AiSystemEval* eval = model_->FindSystemEval(system->GetKey());
  // A designation, a task's bit and a posture's role bit survive; the rest is recomputed.
  eval->SetFlagWord(BitSystemEval(22) | BitSystemEval(61) | BitSystemEval(5) | BitSystemEval(40));
  eval->SetRole((1u << 16) | (1u << 9));
  eval->SetColumn(30, 7);
  ASSERT_EQ(galaxy_->SetExplored(system, 0), 1);
  Evaluate(system);
  EXPECT_EQ(eval->GetFlagWord(), BitSystemEval(22) | BitSystemEval(61) | BitSystemEval(39));
  const uint32_t type_bit = system->GetKey().GetTypeCode() >= 0x92 ? 1u << 6 : 0;
  EXPECT_EQ(eval->GetRole(), (1u << 16) | AiSystemEval::kRoleOwn | (1u << 5) | type_bit);
  for (int32_t i = 0; i < AiSystemEval::kColumnCount; ++i) EXPECT_EQ(eval->GetColumn(i), 0) << "column " << i;
  // Not marked again, it is not recomputed.
  EXPECT_EQ(eval->Recompute(), 0);
}

TEST_F(AiSystemEvalTest, AnIdleShipyardCountsOnlyWhereWorkCouldStartNotInAnUprising) {
  Build(1);
  System* system = Held(1, 1);
  ASSERT_NE(system, nullptr);
  ASSERT_NE(galaxy_->AddFacility(system, test::ai_galaxy::kShipyard, 1), nullptr);
  ASSERT_EQ(galaxy_->SetLoyalty(system, 1, 100), 1);
  ASSERT_EQ(galaxy_->SetControl(system, 1), 1);
  for (int32_t i = 0; i < 20 && system->GetTroopRegSurplus() < 0; ++i) {
    ASSERT_NE(galaxy_->AddRegiment(system, 1), nullptr);
  }
  for (int32_t uprising : {0, 1}) {
    ASSERT_EQ(galaxy_->SetUprising(system, uprising), 1);
    ASSERT_EQ(FindSystemView(1, system->GetKey())->GetUprising(), uprising);
    const AiSystemEval& eval = Evaluate(system);
    EXPECT_EQ(eval.GetColumn(4), 1);
    EXPECT_TRUE(eval.HasFlag(12)) << "a usable manufacturing facility";
    EXPECT_EQ(eval.HasFlag(9), uprising == 0) << "uprising " << uprising;
    EXPECT_EQ(eval.HasFlag(26), uprising == 0) << "uprising " << uprising;
  }
}

// The free raw material is what an order for a mine finds: the game's room check counts every mine and
// refinery on the system's raw material, though its allocation holds only the mines' use. Raw material 3 with
// a mine and two refineries leaves none (the allocation alone would say 2), and the column agrees with the
// game's free capacity for a mine, never below 0.
TEST_F(AiSystemEvalTest, FreeRawMaterialCountsTheRefineriesAsTheGamesRoomCheckDoes) {
  Build(1);
  System* system = Held(2, 1);
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(galaxy_->SetEnergy(system, 8), 1);
  const struct {
    int32_t raw;
    int32_t mines;
    int32_t refineries;
    int32_t free_raw;
  } cases[] = {{3, 1, 2, 0}, {4, 1, 2, 1}, {3, 1, 0, 2}, {2, 1, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.raw << " raw, " << c.mines << " mines, " << c.refineries << " refineries");
    for (GameObj* facility : ChildIterator::Existing(system, type_range::kMinesAndRefineries).LookAhead<GameObj>()) {
      ASSERT_EQ(facility->Destroy(20, test::kCtx), 1);
    }
    ASSERT_EQ(galaxy_->SetRawMaterial(system, 8), 1);
    for (int32_t i = 0; i < c.mines; ++i) ASSERT_NE(galaxy_->AddFacility(system, test::ai_galaxy::kMine, 1), nullptr);
    for (int32_t i = 0; i < c.refineries; ++i) {
      ASSERT_NE(galaxy_->AddFacility(system, test::ai_galaxy::kRefinery, 1), nullptr);
    }
    ASSERT_EQ(galaxy_->SetRawMaterial(system, c.raw), 1);
    ASSERT_EQ(system->GetSystemRawMaterialAllocated(), std::min(c.mines, c.raw));
    const AiSystemEval& eval = Evaluate(system);
    EXPECT_EQ(eval.GetColumn(14), c.free_raw);
    int32_t applies = 0;
    int32_t unlimited = 0;
    int32_t free_count = 0;
    CheckResult verdict;
    ASSERT_EQ(system->GetFreeCapacity(TypeCodeRange{0x2C, 0x2D}, kFilterExisting, &applies, &unlimited, &free_count,
                                      &verdict),
              1);
    EXPECT_EQ(eval.GetColumn(14), std::max(free_count, 0));
    EXPECT_EQ(eval.HasFlag(6), c.free_raw > 0);
  }
}

TEST_F(AiSystemEvalTest, AForeignCombatFleetAndTheSidesCharactersShowInTheWords) {
  System* system = galaxy_->SystemAt(1, 1);
  ASSERT_EQ(galaxy_->SetControl(system, 1), 1);
  ASSERT_EQ(galaxy_->SetLoyalty(system, 1, 60), 1);
  ASSERT_EQ(galaxy_->SetControl(system, 1), 1);
  Fleet* enemy = galaxy_->AddFleet(system, 2, 1);
  ASSERT_NE(enemy, nullptr);
  const std::vector<Character*> characters = test::AiGalaxyBuilder::CharactersOf(1);
  ASSERT_FALSE(characters.empty());
  ASSERT_NE(galaxy_->MoveCharacter(characters.front()->GetKey(), system), nullptr);
  Build(1);

  const AiFleetEval* fleet = model_->FindFleetEval(enemy->GetKey());
  ASSERT_NE(fleet, nullptr);
  ASSERT_EQ(fleet->GetFlags() & 0x4001u, 0x4000u) << "a combat fleet, not the side's";
  const AiSystemEval& eval = Evaluate(system);
  EXPECT_NE(eval.GetRole() & AiSystemEval::kRoleForeignFleet, 0u);
  EXPECT_TRUE(eval.HasFlag(55));
  EXPECT_FALSE(eval.HasFlag(38)) << "no unrest mark while a foreign fleet is there";
  EXPECT_EQ(eval.GetColumn(39), fleet->GetCounter(25));
  EXPECT_EQ(eval.GetColumn(40), fleet->GetCounter(26));
  EXPECT_EQ(eval.GetColumn(29), fleet->GetCounter(21));
  // The side's own free character there counts as fixed (c44) or not (c45), and marks nothing the
  // missions aim at.
  EXPECT_EQ(eval.GetColumn(44) + eval.GetColumn(45), 1);
  EXPECT_EQ(eval.GetColumn(47) + eval.GetColumn(48), 0);
  EXPECT_FALSE(eval.HasFlag(42));
  EXPECT_FALSE(eval.HasFlag(44));
}

// Abduction, assassination and the Empire's raids look for the other allegiance's people, rescue for the
// side's own captives: both marks come from whose people they are, so each is found where it stands alone.
TEST_F(AiSystemEvalTest, TheOtherSidesPeopleAreMarkedAsQuarryAndTheSidesOwnCaptiveAsOneToRescue) {
  System* system = Held(1, 1);
  System* other = Held(3, 1);
  ASSERT_NE(system, nullptr);
  ASSERT_NE(other, nullptr);
  const std::vector<Character*> own = test::AiGalaxyBuilder::CharactersOf(1);
  ASSERT_FALSE(own.empty());
  Character* fixed_enemy = nullptr;
  Character* plain_enemy = nullptr;
  for (Character* person : test::AiGalaxyBuilder::CharactersOf(2)) {
    const bool fixed = person->GetKey().GetTypeCode() <= 0x35;
    Character*& slot = fixed ? fixed_enemy : plain_enemy;
    if (slot == nullptr) slot = person;
  }
  ASSERT_NE(fixed_enemy, nullptr);
  ASSERT_NE(plain_enemy, nullptr);
  // Seen by the side before its records are made: the other side's people only have records where seen.
  ASSERT_NE(galaxy_->MoveCharacter(plain_enemy->GetKey(), other), nullptr);
  ASSERT_NE(galaxy_->MoveCharacter(fixed_enemy->GetKey(), system), nullptr);
  Build(1);
  const AiCharacterRecord* fixed_record = model_->CharacterRecords().FindRecord(fixed_enemy->GetKey());
  ASSERT_NE(fixed_record, nullptr);
  ASSERT_TRUE(fixed_record->HasFlags(AiCharacterRecord::kFixedPerson | AiCharacterRecord::kOtherHands));

  // A leader of the other side alone at the system: an abduction target (F44, c47), present (F42).
  const AiSystemEval& leader = Evaluate(system);
  EXPECT_TRUE(leader.HasFlag(42));
  EXPECT_TRUE(leader.HasFlag(44));
  EXPECT_EQ(leader.GetColumn(47), 1);
  EXPECT_EQ(leader.GetColumn(48), 0);
  EXPECT_EQ(leader.GetColumn(44) + leader.GetColumn(45), 0);

  // Another of theirs adds to c48 only.
  ASSERT_NE(galaxy_->MoveCharacter(plain_enemy->GetKey(), system), nullptr);
  const AiSystemEval& both = Evaluate(system);
  EXPECT_EQ(both.GetColumn(47), 1);
  EXPECT_EQ(both.GetColumn(48), 1);

  // The side's own character, captured after its record was made, is a captive to rescue (F46), not
  // an enemy's captive (F58).
  System* prison = Held(2, 2);
  ASSERT_NE(prison, nullptr);
  Character* captive = own.front();
  ASSERT_NE(galaxy_->MoveCharacter(captive->GetKey(), prison), nullptr);
  ASSERT_EQ(captive->SetCaptured(1, test::kCtx), 1);
  test::AiGalaxyBuilder::Show(captive);
  AiCharacterRecord* record = model_->CharacterRecords().FindRecord(captive->GetKey());
  ASSERT_NE(record, nullptr);
  record->MarkChanged();
  record->Refresh();
  ASSERT_TRUE(record->HasFlags(AiCharacterRecord::kOwnHands | AiCharacterRecord::kCaptured));
  const AiSystemEval& held = Evaluate(prison);
  EXPECT_TRUE(held.HasFlag(46));
  EXPECT_FALSE(held.HasFlag(58));
  EXPECT_EQ(held.GetColumn(46), 1);
}

TEST_F(AiSystemEvalTest, TheSetReadsBackWhatItWroteAndStopsAtDamagedInput) {
  Build(1);
  for (const auto& [key, node] : model_->SystemEvals().GetItems()) static_cast<AiSystemEval&>(*node).Recompute();
  io::MemoryWriter writer(1 << 20);
  ASSERT_EQ(model_->SystemEvals().Write(writer), 1);
  const std::vector<uint8_t> bytes = writer.TakeBytes();

  AiWorldModel loaded;
  loaded.SetSide(1);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.SystemEvals().Read(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  ASSERT_EQ(loaded.SystemEvals().Size(), model_->SystemEvals().Size());
  for (const auto& [key, node] : model_->SystemEvals().GetItems()) {
    const auto& was = static_cast<const AiSystemEval&>(*node);
    const AiSystemEval* read = loaded.FindSystemEval(key);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetFlagWord(), was.GetFlagWord());
    EXPECT_EQ(read->GetRole(), was.GetRole());
    EXPECT_EQ(read->GetController(), was.GetController());
    EXPECT_EQ(read->GetMapX(), was.GetMapX());
    EXPECT_EQ(read->GetMapY(), was.GetMapY());
    for (int32_t i = 0; i < AiSystemEval::kColumnCount; ++i) EXPECT_EQ(read->GetColumn(i), was.GetColumn(i));
    EXPECT_EQ(read->IsChanged(), was.IsChanged()) << "the changed mark reads as saved";
  }

  // Cut anywhere, the read stops with the fail bit; the count after the side is bounded.
  test::ExpectDamagedFormsRefused(bytes, 4, [](io::istream& in) {
    AiWorldModel damaged;
    return damaged.SystemEvals().Read(in);
  });
}

}  // namespace
}  // namespace qor
