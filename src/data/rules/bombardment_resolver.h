// The bombardment resolver: one bombardment of a system from orbit, from defence fire to its loyalty cost.
#pragma once

#include <cstdint>

#include "core/base/notify_context.h"
#include "core/base/order_type_ids.h"
#include "data/rules/assault_resolver.h"

namespace qor {

class Facility;

// The DestroyedReasons of a bombardment: of the enemy, and of the bombarding side's own units.
inline constexpr int32_t kDestroyedBombardEnemy = 15;
inline constexpr int32_t kDestroyedBombardOwn = 16;
// The reason a minor character at a destroyed system dies with.
inline constexpr int32_t kDestroyedPlanetLost = 10;
// The bombardment orders 0x220..0x223 give the kinds 0..3.
inline constexpr int32_t kFirstBombardOrderTypeId = kOrder220;

class BombardWalker;

// One bombarding ship (with its fleet). Visit answers 1 to go on and sets stop to end the walk.
class ShipVisitor : public WalkVisitor<BombardWalker> {
 public:
  using WalkVisitor::WalkVisitor;
  virtual int32_t Visit(CapShip& ship, Fleet& fleet, int32_t* stop, const NotifyContext& ctx) = 0;
};

class ShipCounter final : public ShipVisitor {
 public:
  using ShipVisitor::ShipVisitor;
  int32_t Visit(CapShip& ship, Fleet& fleet, int32_t* stop, const NotifyContext& ctx) override;
  int32_t count = 0;
};

class ShipPicker final : public ShipVisitor {
 public:
  ShipPicker(BombardWalker* walker, int32_t wanted) : ShipVisitor(walker), index(wanted) {}
  int32_t Visit(CapShip& ship, Fleet& fleet, int32_t* stop, const NotifyContext& ctx) override;
  int32_t count = 0;
  int32_t index;
  CapShip* picked = nullptr;
};

// Stops at the first battle station (0x18-0x1B).
class OssarakFinder final : public ShipVisitor {
 public:
  using ShipVisitor::ShipVisitor;
  int32_t Visit(CapShip& ship, Fleet& fleet, int32_t* stop, const NotifyContext& ctx) override;
  int32_t found = 0;
};

// Turns the defence fire gathered in a ship's accumulators into shield loss and hull damage.
class ShipDamager final : public ShipVisitor {
 public:
  using ShipVisitor::ShipVisitor;
  int32_t Visit(CapShip& ship, Fleet& fleet, int32_t* stop, const NotifyContext& ctx) override;
};

// Empties a ship's three accumulators.
class ShipCleaner final : public ShipVisitor {
 public:
  using ShipVisitor::ShipVisitor;
  int32_t Visit(CapShip& ship, Fleet& fleet, int32_t* stop, const NotifyContext& ctx) override;
};

// One target of the bombardment: exactly one of a facility, a troop regiment, the system's energy or its
// raw material.
class DefenderVisitor : public WalkVisitor<BombardWalker> {
 public:
  using WalkVisitor::WalkVisitor;
  virtual int32_t Visit(Facility* facility, TroopReg* regiment, int32_t energy, int32_t raw_material,
                        int32_t* stop, const NotifyContext& ctx) = 0;
};

class DefenderCounter final : public DefenderVisitor {
 public:
  using DefenderVisitor::DefenderVisitor;
  int32_t Visit(Facility* facility, TroopReg* regiment, int32_t energy, int32_t raw_material, int32_t* stop,
                const NotifyContext& ctx) override;
  int32_t count = 0;
};

// Refuses (0) a visit that does not name exactly one target.
class DefenderPicker final : public DefenderVisitor {
 public:
  DefenderPicker(BombardWalker* walker, int32_t wanted) : DefenderVisitor(walker), index(wanted) {}
  int32_t Visit(Facility* facility, TroopReg* regiment, int32_t energy, int32_t raw_material, int32_t* stop,
                const NotifyContext& ctx) override;
  int32_t count = 0;
  int32_t index;
  int32_t picked = 0;
  Facility* facility = nullptr;
  TroopReg* regiment = nullptr;
  int32_t energy = 0;
  int32_t raw_material = 0;
};

// The state of one bombardment and its two walks.
class BombardWalker : public SiegeWalker {
 public:
  // The attacking side's Usable ships (0x14-0x1B) in its Usable fleets that have Bombard set.
  int32_t WalkShips(ShipVisitor& visitor, const NotifyContext& ctx);
  // The defending side's Usable targets the kind allows: regiments, defence facilities (0x22-0x27) and
  // headquarters; processing facilities; the system's energy and raw material while nonzero.
  int32_t WalkTargets(DefenderVisitor& visitor, const NotifyContext& ctx);
  int32_t CountShips(const NotifyContext& ctx);
  int32_t CountTargets(const NotifyContext& ctx);

  // Counted at the start of the bombardment.
  int32_t ships = 0;
  int32_t defenders = 0;
  int32_t strike_roll = 0;
  // A processing facility, energy or raw material was hit, or the system destroyed.
  int32_t economy_hit = 0;
  int32_t system_destroyed = 0;
  // Nothing is left to hit, or the system is gone.
  int32_t done = 0;
  // The kind's targets and options.
  int32_t target_units_and_defences = 0;
  int32_t target_processing_facilities = 0;
  int32_t target_resources = 0;
  int32_t facility_strike = 0;
  int32_t battle_station_kind = 0;
};

// Built on the stack by the execution of the system bombardment command. The rolls come from the rules
// generator in a fixed order.
class BombardResolver {
 public:
  BombardResolver() = default;
  virtual ~BombardResolver() = default;

  // The kind is the origin's order type id minus 544 (0..3, else 0). The attacking side is the control
  // side of the system's first Usable fleet with Bombard set; no such fleet, or a bombarding fleet of
  // another side, answers 0 and changes nothing. Then Begin, FireDefences, Bombard and Finish run in
  // that order whatever each answers; 1 only when all four succeeded.
  int32_t Run(System* system, const OrderOrigin& origin, const NotifyContext& ctx);
  // The four stages; each answers 0 at once while the resolver has no system (Run sets it).
  // Sets the system's Bombard flag; a battle station of the battle-station kind destroys the system.
  // Otherwise counts the ships and the targets.
  int32_t Begin(const NotifyContext& ctx);
  // Type-0x22 and then type-0x23 facilities (any side) fire at random bombarding ships; the damage lands.
  int32_t FireDefences(const NotifyContext& ctx);
  // The fleets' strength less the type-0x24 shielding becomes hits on random targets.
  int32_t Bombard(const NotifyContext& ctx);
  // Empties the accumulators, charges the loyalty cost and clears the Bombard flags.
  int32_t Finish(const NotifyContext& ctx);

  int32_t status() const { return status_; }
  const BombardWalker& walker() const { return walker_; }

 private:
  // Adds the fire of each Usable facility of the type to accumulator A (0) or B (1) of a random ship;
  // 0 when a lookup fails.
  int32_t FireFacilities(uint32_t type_code, int32_t accumulator, const NotifyContext& ctx);
  // Destroys a processing facility that fails its evasion roll.
  int32_t StrikeFacility(const NotifyContext& ctx);
  // One hit on the index-th target; a picked target that fails to evade is destroyed or lowered.
  int32_t Hit(const NotifyContext& ctx);
  int32_t DestroyTarget(GameObj& target, const NotifyContext& ctx);

  int32_t status_ = 1;
  BombardWalker walker_;
};

}  // namespace qor
