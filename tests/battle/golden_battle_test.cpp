// The golden battle: a medium battle fought by the built-in commanders on both sides reaches its result
// within the tick limit, the same way on every run. Its digest is pinned, so any change to what the
// engine does shows here and is changed only on purpose.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "battle/battle.h"
#include "support/battle_fixture.h"

namespace qor::battle {
namespace {

struct Fought {
  int64_t decidedAt = -1;
  uint8_t result = 0;
  uint64_t digest = 0;
};

Fought FightToTheEnd() {
  std::string error;
  // No battle station: while its main weapon recharges the stalemate clock stands still, and the built-in
  // attacker has nothing that harms it, so a battle with one runs to the time limit.
  std::unique_ptr<Battle> battle = Battle::Create(test::GeneratedBattle(20, 24, 12, 4, false), BattleOptions{}, &error);
  EXPECT_NE(battle, nullptr) << error;
  Fought fought;
  if (battle == nullptr) return fought;
  while (!battle->IsFinished() && battle->CurrentTick() < 2 * BattleOptions{}.tickLimit) {
    battle->Step();
    if (fought.decidedAt < 0 && battle->GetWorld().result != 0) fought.decidedAt = battle->CurrentTick();
  }
  fought.result = battle->GetWorld().result;
  fought.digest = battle->StateDigest();
  return fought;
}

TEST(GoldenBattle, TwoBuiltInCommandersFightAMediumBattleToTheSameResultEveryTime) {
  const Fought first = FightToTheEnd();
  ASSERT_GT(first.decidedAt, 0) << "no result";
  EXPECT_LT(first.decidedAt, BattleOptions{}.tickLimit) << "decided only by the time limit";
  const Fought again = FightToTheEnd();
  EXPECT_EQ(again.decidedAt, first.decidedAt);
  EXPECT_EQ(again.result, first.result);
  EXPECT_EQ(again.digest, first.digest);
  // Pinned: change only in a commit that says why the battle now runs differently.
  EXPECT_EQ(first.digest, 0xbdea4fdc61db376bu) << std::hex << "digest 0x" << first.digest << std::dec << ", result "
                               << int{first.result} << " at tick " << first.decidedAt;
}

}  // namespace
}  // namespace qor::battle
