// The battle gatherer: turns the forces at the current battle system into the engine's battle description,
// starts the battle and leaves each campaign object its battle index, so the results can find it again.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/battle_setup.h"
#include "core/base/object_key.h"

namespace qor {

class BattleEngine;
class GameObj;
class GameStepDriver;
class System;

// The class index of a ship, battle station or squadron by the low 12 bits of its name text id; -1 for a
// text id outside the table (and for every other kind of unit).
struct UnitTypeIndexTable {
  static int32_t Lookup(int32_t name_text_id);
};

// One SplitMix64 step on (system key << 32 | game tick); the battle's seed is its low 32 bits, so one
// system gets a new battle seed every tick.
uint32_t BattleSeedOf(uint32_t system_key, uint32_t game_tick);

// One per battle, made and dropped by the game flow within one of its steps.
class BattleSetup {
 public:
  // Neither the driver nor the engine is owned; the weights are the sides' withdrawal choices, copied bit
  // for bit into the description.
  BattleSetup(GameStepDriver* driver, float side1_weight, float side2_weight, BattleEngine* engine);
  virtual ~BattleSetup();
  BattleSetup(const BattleSetup&) = delete;
  BattleSetup& operator=(const BattleSetup&) = delete;

  // Fills the description from the current battle system, starts the engine on it and stores each unit's
  // battle index on its object. 1 when a battle was built and started; 0 without a game, a driver, an
  // engine or a battle system, when nothing is gathered and the engine is not started.
  int32_t Gather();

  const battle::BattleSetup& GetSetup() const { return setup_; }
  // The campaign object of each unit record, in record order.
  const std::vector<GameObj*>& GetObjects() const { return objects_; }
  System* GetSystem() const { return system_; }
  // Side 1 or 2; the null key when that side has none at the system.
  ObjectKey GetAdmiralKey(int32_t side) const { return side == 2 ? admiral_keys_[1] : admiral_keys_[0]; }
  ObjectKey GetCommanderKey(int32_t side) const { return side == 2 ? commander_keys_[1] : commander_keys_[0]; }

 private:
  // What one battle takes first when a system holds more units than it can list: the ships and stations,
  // then the squadrons, then the characters aboard, then the troops and special forces aboard.
  enum Tier { kShipTier, kSquadronTier, kCharacterTier, kPassengerTier, kTierCount };
  // The units of each side and tier the gathering may take, and the squadrons' craft; unbounded until a
  // system holds more than one battle can list.
  struct Room {
    bool bounded = false;
    size_t units[2][kTierCount] = {};
    int64_t craft = 0;
  };

  void GatherUnits();
  // Walks the system's units in record order, appending each the room lets in.
  void CollectUnits();
  // Shares out the battle's units by tier, each side taking half of a tier that does not fit whole.
  void BoundRoom();
  // Whether the room lets the object in; taking it when it does.
  bool Admit(const GameObj& object, Tier tier, int64_t craft);
  void GatherDefenses();
  void GatherKnowledge(int32_t side);
  void AddShip(GameObj* ship);
  void AddStation(GameObj* station);
  void AddSquadron(GameObj* squadron);
  void AddCharacter(GameObj* character);
  void AddPassenger(GameObj* passenger, uint8_t troops);
  void AddDefence(GameObj* facility, uint8_t weapon);
  // A unit record of the object with the body of its kind; `has_class` for ships, stations and squadrons.
  void Append(GameObj* object, bool has_class, battle::UnitSetupPayload body);
  // The last position of the object in the object list; -1 when absent.
  int32_t PositionOf(const GameObj* object) const;

  GameStepDriver* driver_ = nullptr;
  System* system_ = nullptr;
  float side_weights_[2] = {0, 0};
  ObjectKey admiral_keys_[2];
  ObjectKey commander_keys_[2];
  BattleEngine* engine_ = nullptr;
  battle::BattleSetup setup_;
  std::vector<GameObj*> objects_;
  // The tier of each unit record, and the objects the room kept out of the battle.
  std::vector<Tier> tiers_;
  std::vector<GameObj*> left_out_;
  Room room_;
};

}  // namespace qor
