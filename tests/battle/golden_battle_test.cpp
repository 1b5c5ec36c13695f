// The golden battle: a medium battle fought by the built-in commanders on both sides reaches its result
// within the tick limit, the same way on every run. Its digest is pinned, so any change to what the
// engine does shows here and is changed only on purpose.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "battle/battle.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

struct Fought {
  int64_t decidedAt = -1;
  uint8_t result = 0;
  uint64_t digest = 0;
};

// Every class role in the fight: side 1 comes with bow-gunned and broadside line ships and two carriers
// bringing bombers and multirole craft against side 0, which holds the system with line ships, a
// completed battle station, interceptors and a battery of each weapon kind.
BattleSetup MixedFleetsAtAStation() {
  test::BattleSetupBuilder builder(23);
  const auto ship = [&builder](uint8_t side, ArcTriple fore, ArcTriple beam) {
    const int32_t unit = builder.AddShip(side);
    ShipSetup& payload = std::get<ShipSetup>(builder.Setup().units[static_cast<size_t>(unit)].payload);
    payload.fore = fore;
    payload.port = payload.starboard = beam;
    payload.fighterCapacity = payload.hangarFree = 0;
    return unit;
  };
  const auto squadron = [&builder](uint8_t side, int32_t carrier, ArcTriple fore, int32_t torpedoes) {
    const int32_t unit = builder.AddSquadron(side, carrier, 8, 8);
    SquadronSetup& payload = std::get<SquadronSetup>(builder.Setup().units[static_cast<size_t>(unit)].payload);
    payload.fore = fore;
    payload.range = {0, 6, 6};
    payload.torpedoes = torpedoes;
    payload.torpedoRange = 8;
    return unit;
  };
  const ArcTriple bowGuns = {6, 2, 0};
  const ArcTriple lightBeam = {1, 0, 0};
  const ArcTriple broadGuns = {4, 1, 0};
  for (int k = 0; k < 4; ++k) ship(1, bowGuns, lightBeam);
  for (int k = 0; k < 2; ++k) ship(1, lightBeam, broadGuns);
  for (int k = 0; k < 2; ++k) {
    const int32_t carrier = ship(1, {0, 0, 4}, {0, 0, 2});
    ShipSetup& payload = std::get<ShipSetup>(builder.Setup().units[static_cast<size_t>(carrier)].payload);
    payload.fighterCapacity = payload.hangarFree = 24;
    squadron(1, carrier, {0, 2, 0}, 4);  // bombers
    squadron(1, carrier, {0, 0, 2}, 2);  // multirole craft
  }
  builder.AddCharacter(1, 0, true, 60);
  const int32_t flagship = ship(0, bowGuns, lightBeam);
  ship(0, bowGuns, lightBeam);
  for (int k = 0; k < 2; ++k) ship(0, lightBeam, broadGuns);
  builder.AddCharacter(0, flagship, true, 75);
  const int32_t station = builder.AddStation(0);
  squadron(0, station, {0, 0, 2}, 0);
  squadron(0, -1, {0, 0, 2}, 0);
  for (uint8_t weapon = 0; weapon < 3; ++weapon) builder.AddDefense(0, 120, weapon);
  return builder.Setup();
}

Fought FightToTheEnd(const BattleSetup& setup) {
  std::string error;
  std::unique_ptr<Battle> battle = Battle::Create(setup, BattleOptions{}, &error);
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

// The setup fought twice ends alike, before the time limit, at the pinned digest. Pinned: change only in a
// commit that says why the battle now runs differently.
void ExpectTheSameEndEveryTime(const BattleSetup& setup, uint64_t pinned) {
  const Fought first = FightToTheEnd(setup);
  ASSERT_GT(first.decidedAt, 0) << "no result";
  EXPECT_LT(first.decidedAt, BattleOptions{}.tickLimit) << "decided only by the time limit";
  const Fought again = FightToTheEnd(setup);
  EXPECT_EQ(again.decidedAt, first.decidedAt);
  EXPECT_EQ(again.result, first.result);
  EXPECT_EQ(again.digest, first.digest);
  EXPECT_EQ(first.digest, pinned) << std::hex << "digest 0x" << first.digest << std::dec << ", result "
                                  << int{first.result} << " at tick " << first.decidedAt;
}

TEST(GoldenBattle, TwoBuiltInCommandersFightAMediumBattleToTheSameResultEveryTime) {
  // No battle station: while its main weapon recharges the stalemate clock stands still, and the built-in
  // attacker has nothing that harms it, so a battle with one runs to the time limit.
  ExpectTheSameEndEveryTime(test::GeneratedBattle(20, 24, 12, 4, false), 0xbdea4fdc61db376bu);
}

TEST(GoldenBattle, MixedFleetsFightAtAStationToTheSameEndEveryTime) {
  ExpectTheSameEndEveryTime(MixedFleetsAtAStation(), 0x468a1a3cf0adbc2du);
}

}  // namespace
}  // namespace qor::battle
