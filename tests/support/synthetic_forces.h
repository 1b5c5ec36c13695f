// A small world for the force classes: invented unit types, rule parameters, table 5 and a place to put them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/objects/notif_payload.h"

#include "support/test_game_obj.h"
#include "support/type_record_builder.h"
#include "support/world_builder.h"
#include "world/cap_ship.h"
#include "world/fight_squad.h"
#include "world/fleet.h"
#include "world/troop_reg.h"

namespace qor::test {

// The words of an invented type record, by label (w20 ... w63); words not named are 0.

// The invented unit types, by (type code, record id).
namespace forces {
// A cruiser: hull 25, primary drive 3, backup drive 6, two troop and two squadron berths.
inline constexpr TypeKey kCruiser = TypeKey::Make(type_code::kCapitalShip, 1);
// A transport: hull 9, a primary drive only, no berths.
inline constexpr TypeKey kTransport = TypeKey::Make(type_code::kCapitalShip, 2);
// A hulk without any hyperdrive.
inline constexpr TypeKey kHulk = TypeKey::Make(type_code::kCapitalShip, 3);
// The battle station: hull 60, primary drive 9.
inline constexpr TypeKey kBattleStation = TypeKey::Make(type_code::kOssarak, 4);
// A squadron of six craft.
inline constexpr TypeKey kFighters = TypeKey::Make(type_code::kFightSquad, 1);
// A squadron of size 0.
inline constexpr TypeKey kEmptySquadron = TypeKey::Make(type_code::kFightSquad, 2);
inline constexpr TypeKey kRegiment = TypeKey::Make(type_code::kTroopReg, 1);
inline constexpr TypeKey kFleet = TypeKey::Make(type_code::kFleet, 1);
// Side-1 officers who can ride aboard a ship; a ship's loss wounds them by kShipLossInjury. A character
// takes its record's id as instance number, so each record makes one character.
inline constexpr TypeKey kOfficers[] = {
    TypeKey::Make(type_code::kMajorChar30, 576), TypeKey::Make(type_code::kMajorChar30, 590),
    TypeKey::Make(type_code::kMajorChar30, 591), TypeKey::Make(type_code::kMajorChar30, 592)};
inline constexpr int32_t kShipLossInjury = 3;

// The rule parameters the fixture installs (column 0).
inline constexpr int32_t kHitMaximum = 4;
inline constexpr int32_t kHitThreshold = 50;
inline constexpr int32_t kFastRepairDays = 3;
inline constexpr int32_t kRepairDays = 7;
inline constexpr int32_t kSquadronFastRepairDays = 2;
inline constexpr int32_t kSquadronRepairDays = 5;
inline constexpr int32_t kBaseTravelFactor = 100;
}  // namespace forces

// The words of the record of an invented type; empty for an unknown key.
RecordWords ForceRecordWords(TypeKey key);

// A WorldBuilder with the invented types in its type database, the rules tables (parameters plus
// table 5, every key naming `hit_effect`), the force classes registered with the object factory and the
// notification payloads registered. Posted notifications are collected once set-up has finished. No rules
// random generator is installed until UseSeed: without one every RollUpTo answers 0 and a percent chance
// succeeds exactly when it is positive. One fixture at a time.
class ForcesFixture {
 public:
  ForcesFixture();
  ~ForcesFixture();
  ForcesFixture(const ForcesFixture&) = delete;
  ForcesFixture& operator=(const ForcesFixture&) = delete;

  WorldBuilder& builder() { return builder_; }
  TestWorld& world() { return builder_.world(); }

  // A system-like place (type 0x90) of the side, under the GameRoot, Created and Completed.
  GameObj* NewPlace(int32_t side);
  // A new master of the type, initialised for the side and moved under the parent, with the two flags;
  // null when the factory or the record is missing.
  GameObj* NewUnit(TypeKey type, GameObj* parent, int32_t side, int32_t created = 1, int32_t completed = 1);
  Fleet* NewFleet(GameObj* place, int32_t side, int32_t created = 1, int32_t completed = 1);
  CapShip* NewShip(TypeKey type, GameObj* fleet, int32_t side, int32_t created = 1, int32_t completed = 1);
  FightSquad* NewSquadron(TypeKey type, GameObj* parent, int32_t side);
  TroopReg* NewRegiment(GameObj* parent, int32_t side);

  // Rebuilds the rules tables with this parameter changed and reloads the parameter slots.
  void SetGeneralParam(int32_t id, int32_t value);
  // Rebuilds table 5 so that every key names `effect`; `present` false leaves the table empty.
  void SetHitEffect(int32_t effect, bool present = true);
  // Installs a rules generator with this seed (it replaces the previous one); NoRandom removes it.
  void UseSeed(int32_t seed);
  void NoRandom();
  // The installed rules generator, or null.
  RandomGenerator* random() { return seeded_ ? &builder_.generator() : nullptr; }

  // Set-up finished: events and notifications are posted from now on.
  void FinishSetup() { world().FinishSetup(); }
  std::vector<std::unique_ptr<NotifPayload>>& Notifications() { return notifications_; }
  // The codes of the collected notifications, in posting order, and the codes posted from one side's view.
  std::vector<int32_t> NotificationCodes() const;
  std::vector<int32_t> NotificationCodes(int32_t view_index) const;
  void ClearNotifications() { notifications_.clear(); }

 private:
  static int32_t TakeNotification(std::unique_ptr<NotifPayload> payload);
  WorldBuilder builder_;
  bool seeded_ = false;
  std::vector<std::unique_ptr<NotifPayload>> notifications_;
  // The notification sink, over the world's host.
  TestHost host_;
};

}  // namespace qor::test
