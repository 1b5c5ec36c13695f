// The galaxy of the AI tests: a real new game over the campaign data with sectors of ten systems and no
// forces dealt at random, run by the step driver with its campaign entered while the builder lives, and the
// few calls that shape a scenario on it: who holds a system, its loyalty and energy, and the fleets, ships,
// squadrons, regiments, facilities and characters placed there. Everything the builder places or changes is
// shown to both sides, so the AI's views see what the masters hold.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/ai_world_model.h"
#include "core/base/campaign.h"
#include "core/base/object_key.h"
#include "support/driver_game.h"
#include "support/synthetic_campaign.h"

namespace qor {
class CapShip;
class Character;
class FightSquad;
class Fleet;
class GameObj;
class Sector;
class System;
class TroopReg;
}  // namespace qor

namespace qor::test {

// The record keys the builder places by default, and the facility kinds the AI builds with.
namespace ai_galaxy {
inline constexpr TypeKey kFleet = install::campaign::kSetupFleet;
inline constexpr TypeKey kAllianceShip = install::campaign::kCruiser;  // two troop and two squadron berths
inline constexpr TypeKey kEmpireShip = install::campaign::kDestroyer;
inline constexpr TypeKey kFighters = install::campaign::kFighters;
inline constexpr TypeKey kAllianceRegiment = install::campaign::kSide1Regiment;
inline constexpr TypeKey kEmpireRegiment = install::campaign::kSide2Regiment;
inline constexpr TypeKey kShipyard = TypeKey::Make(0x28, 1);           // manufacturing kind 0
inline constexpr TypeKey kTrainingFacility = TypeKey::Make(0x29, 2);   // manufacturing kind 2
inline constexpr TypeKey kConstructionYard = TypeKey::Make(0x2A, 3);   // manufacturing kind 1
inline constexpr TypeKey kMine = TypeKey::Make(0x2C, 1);
inline constexpr TypeKey kRefinery = TypeKey::Make(0x2D, 2);
inline constexpr TypeKey kShieldGenerator = TypeKey::Make(0x22, 1);
inline constexpr TypeKey kPlanetBattery = TypeKey::Make(0x23, 2);
inline constexpr TypeKey kIonCannon = TypeKey::Make(0x24, 3);
// The side's default ship and regiment.
TypeKey ShipOf(int32_t side);
TypeKey RegimentOf(int32_t side);
}  // namespace ai_galaxy

// The campaign of a galaxy of `sectors` sectors of ten systems (1 to 20): the capital opens the first
// sector and side 1's home the second; no forces are dealt at galaxy population.
install::CampaignData AiGalaxyCampaign(int32_t sectors);
// Its data, loaded once per size.
std::shared_ptr<const StaticData> AiGalaxyData(int32_t sectors);

class AiGalaxyBuilder {
 public:
  // A new game of the size for side `local_side` (the AI's side in most tests), seeded with `seed`, its
  // campaign entered until the builder goes.
  explicit AiGalaxyBuilder(int32_t sectors = 3, int32_t local_side = 1, int32_t seed = 4242);
  // The same over other data (AiGalaxyData's galaxy with some tables changed, say).
  AiGalaxyBuilder(std::shared_ptr<const StaticData> data, int32_t local_side, int32_t seed = 4242);
  ~AiGalaxyBuilder();
  AiGalaxyBuilder(const AiGalaxyBuilder&) = delete;
  AiGalaxyBuilder& operator=(const AiGalaxyBuilder&) = delete;

  // 1 when the data loaded and set-up completed.
  int32_t ok() const { return ok_; }
  DriverGame& game() { return *game_; }
  Campaign& campaign() { return game_->campaign(); }

  // ---- the galaxy ----
  // The sectors' masters in key order; the first holds the capital, the second side 1's home.
  std::vector<Sector*> Sectors() const;
  Sector* SectorAt(int32_t index) const;
  // The sector's systems' masters in child order.
  static std::vector<System*> SystemsOf(const GameObj* sector);
  // The system in the slot of the sector; null outside the galaxy.
  System* SystemAt(int32_t sector_index, int32_t slot) const;

  // ---- shaping systems (1 when every change took) ----
  // The system populated, explored and held by the side (1 or 2; 3 neither side's).
  int32_t SetControl(System* system, int32_t side);
  // Every system of the sector.
  int32_t SetSectorControl(const GameObj* sector, int32_t side);
  // The side's loyalty in a populated system (0..100; the other side's is 100 minus it); the system keeps
  // its control side, whatever the rules would make of the new loyalty.
  int32_t SetLoyalty(System* system, int32_t side, int32_t loyalty);
  int32_t SetEnergy(System* system, int32_t energy);
  int32_t SetRawMaterial(System* system, int32_t raw_material);
  int32_t SetUprising(System* system, int32_t on);
  int32_t SetBlockade(System* system, int32_t on);
  int32_t SetExplored(System* system, int32_t on);

  // ---- placing forces and facilities (null when the game refuses) ----
  // A fleet of the side at the system with `ships` of the side's default ship.
  Fleet* AddFleet(GameObj* system, int32_t side, int32_t ships = 1);
  // A ship of the type (the side's default when the key is 0) in the fleet; `completed` 0 leaves it under
  // construction.
  CapShip* AddShip(GameObj* fleet, int32_t side, TypeKey type = TypeKey(), int32_t completed = 1);
  // At a system or aboard a ship; `completed` 0 leaves it under construction.
  FightSquad* AddSquadron(GameObj* parent, int32_t side, int32_t completed = 1);
  TroopReg* AddRegiment(GameObj* parent, int32_t side, int32_t completed = 1);
  // A facility of the type (ai_galaxy's kinds) at the system.
  GameObj* AddFacility(System* system, TypeKey type, int32_t side, int32_t completed = 1);

  // ---- characters ----
  // The set-up's characters the side controls, in key order.
  static std::vector<Character*> CharactersOf(int32_t side);
  // The character moved to the place (a system, a fleet or a ship); null when it is unknown or refused.
  Character* MoveCharacter(ObjectKey character, GameObj* to);

  // Both sides shown the object and everything under it again.
  static void Show(GameObj* object);

 private:
  std::unique_ptr<DriverGame> game_;
  std::unique_ptr<CampaignScope> scope_;
  int32_t ok_ = 0;
};

// The fixture of the AI tests over the galaxy: the builder (three sectors, side 1 local) and an empty
// world model of side 1, both made in SetUp.
class AiGalaxyGame : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Calls the step until it answers 1; a step that never does fails the case.
  template <class Step>
  void RunUntilDone(Step step, int32_t max_calls = 100000) {
    for (int32_t call = 0; call < max_calls; ++call) {
      if (step() == 1) return;
    }
    FAIL() << "a step never finished";
  }

  // The model's catalogue for side 1 and its system, sector and ship sets over the galaxy as it stands,
  // every evaluation recomputed and every fleet summed.
  void EvaluateGalaxy();

  std::unique_ptr<AiGalaxyBuilder> galaxy_;
  std::unique_ptr<AiWorldModel> model_;
};

}  // namespace qor::test
