// The assault resolver: a planetary assault on one system, from defence fire to the garrison, in one pass.
#pragma once

#include <cstdint>
#include <functional>

#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"

namespace qor {

class CapShip;
class Character;
class Fleet;
class System;
class TroopReg;
struct OrderOrigin;

// The DestroyedReason of every unit an assault destroys.
inline constexpr int32_t kDestroyedAssault = 14;

// Runs `visit` (child, out stop) on each child the iterator matches, in key order, and answers 0 as soon
// as a visit does, 1 otherwise. The next child is taken before a child is visited, so a visit may destroy
// or move the child it was given; a child that no longer matches when its turn comes is passed over, so a
// walk sees only the units still alive. A visit that sets stop ends the walk with 1.
template <class Visit>
int32_t VisitMatches(ChildIterator iterator, Visit visit) {
  for (GameObj* child : iterator.LookAhead()) {
    if (child->GetParent() != iterator.GetParent() || !child->PassesStateFilter(iterator.GetStateFilter()) ||
        (iterator.IsSideFilterOn() && child->GetControlKind() != iterator.GetSide())) {
      continue;
    }
    int32_t stop = 0;
    if (!visit(*child, &stop)) return 0;
    if (stop) return 1;
  }
  return 1;
}

// What the assault and the bombardment share.

// A commander's EnhancedLeadership; 0 without one.
int32_t LeadershipOf(const Character* commander);
// Runs `visit` (fleet, ship, out stop) on the side's Usable ships (0x14-0x1B) in its Usable fleets at the
// system that have `flag` set, fleets and ships each in child order, as VisitMatches does; a visit's stop
// ends both walks with 1.
using FleetShipVisit = std::function<int32_t(Fleet& fleet, CapShip& ship, int32_t* stop)>;
int32_t VisitFlaggedFleetShips(System& system, int32_t side, int32_t (Fleet::*flag)() const,
                               const FleetShipVisit& visit);
// Clears the flag through `set` on every fleet of the side at the system, whatever its state; 1 when every
// fleet took the change.
int32_t ClearFleetFlag(System& system, int32_t side, int32_t (Fleet::*set)(int32_t, const NotifyContext&),
                       const NotifyContext& ctx);

// The state every resolver's walker starts from: the system fought over and its two sides.
class SiegeWalker {
 public:
  virtual ~SiegeWalker() = default;

  int32_t status = 1;
  System* system = nullptr;
  int32_t attacking_side = 0;
  int32_t defending_side = 0;
};

// A visitor of one resolver's walks, which reaches the walk's state through walker_.
template <class Walker>
class WalkVisitor {
 public:
  explicit WalkVisitor(Walker* walker) : walker_(walker) {}
  virtual ~WalkVisitor() = default;

 protected:
  Walker* walker_;
};

class AssaultWalker;

// One regiment of a walk; the attackers come with the ship and fleet that carry them, the defenders
// without. Visit answers 1 to go on and sets stop to end the walk early.
class TroopVisitor : public WalkVisitor<AssaultWalker> {
 public:
  using WalkVisitor::WalkVisitor;
  virtual int32_t Visit(TroopReg& regiment, CapShip* ship, Fleet* fleet, int32_t* stop,
                        const NotifyContext& ctx) = 0;
};

class TroopCounter final : public TroopVisitor {
 public:
  using TroopVisitor::TroopVisitor;
  int32_t Visit(TroopReg& regiment, CapShip* ship, Fleet* fleet, int32_t* stop,
                const NotifyContext& ctx) override;
  int32_t count = 0;
};

// Remembers the index-th regiment of the walk (counting from 0), with its fleet.
class TroopPicker final : public TroopVisitor {
 public:
  TroopPicker(AssaultWalker* walker, int32_t wanted) : TroopVisitor(walker), index(wanted) {}
  int32_t Visit(TroopReg& regiment, CapShip* ship, Fleet* fleet, int32_t* stop,
                const NotifyContext& ctx) override;
  int32_t count = 0;
  int32_t index;
  TroopReg* picked = nullptr;
  Fleet* picked_fleet = nullptr;
};

// Moves the first `limit` regiments of the walk into the system; a negative limit moves them all.
class TroopReparenter final : public TroopVisitor {
 public:
  TroopReparenter(AssaultWalker* walker, int32_t most) : TroopVisitor(walker), limit(most) {}
  int32_t Visit(TroopReg& regiment, CapShip* ship, Fleet* fleet, int32_t* stop,
                const NotifyContext& ctx) override;
  int32_t count = 0;
  int32_t limit;
};

// One fight of the visited attacker against a defender drawn at random.
class AssaultCombat final : public TroopVisitor {
 public:
  using TroopVisitor::TroopVisitor;
  int32_t Visit(TroopReg& regiment, CapShip* ship, Fleet* fleet, int32_t* stop,
                const NotifyContext& ctx) override;
};

// The state of one assault and the two walks over the regiments taking part.
class AssaultWalker : public SiegeWalker {
 public:
  // The attacking side's Usable regiments aboard its Usable ships (0x14-0x1B) in its Usable fleets that
  // have Assault set, fleets, ships and regiments each in child order.
  int32_t WalkAttackers(TroopVisitor& visitor, const NotifyContext& ctx);
  // The Usable regiments directly at the system of the defending side.
  int32_t WalkDefenders(TroopVisitor& visitor, const NotifyContext& ctx);
  int32_t CountAttackers(const NotifyContext& ctx);
  int32_t CountDefenders(const NotifyContext& ctx);

  int32_t attackers_total = 0;
  int32_t defenders_total = 0;
  int32_t attackers_left = 0;
  int32_t defenders_left = 0;
  // Fights held: picks that met a live defender.
  int32_t combats = 0;
};

// Built on the stack by the execution of the system assault command. Every roll comes from the rules
// generator, so a given generator state and object order always give the same outcome.
class AssaultResolver {
 public:
  AssaultResolver() = default;
  virtual ~AssaultResolver() = default;

  // The attacking side is the control side of the system's first Usable fleet with Assault set, the
  // defending side the system's control side; then Resolve. The order origin is not used.
  int32_t Run(System* system, const OrderOrigin* origin, const NotifyContext& ctx);
  // Flag, count, defence fire, combat, facility damage, garrison, finish; each step runs on its own
  // condition whatever the earlier ones answered, and the answer is 1 only when all of them succeeded.
  // 0 at once without a system or an attacking side. The steps below answer 0 without a system.
  int32_t Resolve(const NotifyContext& ctx);
  // Each Usable defence facility (0x22-0x27, any side) may destroy one attacker.
  int32_t FireDefences(const NotifyContext& ctx);
  // Every live attacker fights one drawn defender until one of the two sides is gone.
  int32_t RunCombat(const NotifyContext& ctx);
  // Surviving fights become hits on the system's facilities, energy and raw material.
  int32_t DamageFacilities(const NotifyContext& ctx);
  // The first attackers, as many as a system at loyalty 0 needs, land as the new garrison.
  int32_t Garrison(const NotifyContext& ctx);
  // Clears Assault on the system and on every fleet of the attacking side there.
  int32_t Finish(const NotifyContext& ctx);

  int32_t status() const { return status_; }
  const AssaultWalker& walker() const { return walker_; }

 private:
  int32_t status_ = 1;
  AssaultWalker walker_;
};

}  // namespace qor
