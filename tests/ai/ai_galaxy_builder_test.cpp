// The AI tests' galaxy: sectors of ten systems, nothing dealt at random, and the shaping calls seen
// through the sides' views.
#include "support/ai_galaxy_builder.h"

#include <gtest/gtest.h>

#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor {
namespace {

using test::AiGalaxyGame;
namespace ai_galaxy = test::ai_galaxy;

// Every count here is exact, so it fails as soon as the builder deals a sector more or fewer, or a
// system beyond ten.
TEST_F(AiGalaxyGame, TheGalaxyHasSectorsOfTenSystemsAndNoForcesDealtAtRandom) {
  const std::vector<Sector*> sectors = galaxy_->Sectors();
  ASSERT_EQ(sectors.size(), 3u);
  for (Sector* sector : sectors) EXPECT_EQ(test::AiGalaxyBuilder::SystemsOf(sector).size(), 10u);
  // The third sector holds neither the capital nor side 1's home: no fleet was placed there.
  for (System* system : test::AiGalaxyBuilder::SystemsOf(sectors[2])) {
    EXPECT_EQ(ChildIterator::Usable(system, type_range::kFleets).Count(), 0) << system->GetKey().Value();
  }
  // Both indices count from zero: ten systems end at index 9 and three sectors at index 2, so each
  // lookup goes one past the end and must answer null.
  EXPECT_EQ(galaxy_->SystemAt(2, 10), nullptr);
  EXPECT_EQ(galaxy_->SectorAt(3), nullptr);
}

// Forces are shaped through the builder but checked through each side's view, so a change that
// never reached the views would fail here.
TEST_F(AiGalaxyGame, ShapedSystemsAndPlacedForcesAreSeenByTheSides) {
  System* own = galaxy_->SystemAt(2, 0);
  System* enemy = galaxy_->SystemAt(2, 1);
  ASSERT_EQ(galaxy_->SetControl(own, 1), 1);
  ASSERT_EQ(galaxy_->SetControl(enemy, 2), 1);
  ASSERT_EQ(galaxy_->SetLoyalty(own, 1, 69), 1);
  ASSERT_EQ(galaxy_->SetEnergy(own, 3), 1);
  // The fleet is asked for with 2 ships and AddShip puts in one more, which gives the 3 capital
  // ships counted below.
  Fleet* fleet = galaxy_->AddFleet(own, 1, 2);
  ASSERT_NE(fleet, nullptr);
  CapShip* ship = galaxy_->AddShip(fleet, 1);
  ASSERT_NE(ship, nullptr);
  ASSERT_NE(galaxy_->AddSquadron(ship, 1), nullptr);
  // Counted before the regiment is added, so the later check holds whatever regiments the system
  // already has.
  const int32_t garrison = ChildIterator::Usable(own, type_range::kRegiments).Count();
  ASSERT_NE(galaxy_->AddRegiment(own, 1), nullptr);
  ASSERT_NE(galaxy_->AddFacility(own, ai_galaxy::kShipyard, 1), nullptr);
  ASSERT_NE(galaxy_->AddFleet(enemy, 2, 1), nullptr);

  const System* seen = FindSystemView(1, own->GetKey());
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->GetControlKind(), 1);
  EXPECT_EQ(seen->GetLoyalty(1), 69);
  EXPECT_EQ(seen->GetSystemEnergy(), 3);
  EXPECT_EQ(ChildIterator::Usable(seen, type_range::kFleets).Count(), 1);
  EXPECT_EQ(ChildIterator::Usable(seen, type_range::kRegiments).Count(), garrison + 1);
  // The count of one also needs the system to hold nothing in this type range before the shipyard
  // is added.
  EXPECT_EQ(ChildIterator::AnyState(seen, TypeCodeRange{0x28, 0x29}).Count(), 1);
  EXPECT_EQ(ChildIterator::AnyState(FindFleetView<GameObj>(1, fleet->GetKey()), type_range::kCapitalShips).Count(), 3);
  // The enemy system is read through side 2's own view, as side 2 controls it.
  EXPECT_EQ(FindSystemView(2, enemy->GetKey())->GetControlKind(), 2);

  const std::vector<Character*> characters = test::AiGalaxyBuilder::CharactersOf(1);
  ASSERT_FALSE(characters.empty());
  // The call hands back the moved character itself; side 1's view must then show the system as its
  // parent.
  ASSERT_EQ(galaxy_->MoveCharacter(characters.front()->GetKey(), own), characters.front());
  EXPECT_EQ(FindObjectView(characters.front()->GetKey(), 1)->GetParent()->GetKey(), own->GetKey());
}

}  // namespace
}  // namespace qor
