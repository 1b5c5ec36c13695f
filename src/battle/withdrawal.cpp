// Withdrawal from the battle: starting it, the spool time, the per-tick pass and the jump.
#include "battle/withdrawal.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "battle/craft_run.h"
#include "battle/world.h"

namespace qor::battle {

namespace {

constexpr int32_t kStationSpoolTicks = 2400;

bool SquadronHasHyperdrive(const UnitClass& cls) { return cls.hyperdrive > 0 || cls.hyperdriveBackup > 0; }

// Whether the doctrine's rule sends the ship away by itself now; `unit` is a valid unit, `u` its record.
// Inline: the withdrawals' pass asks it of every ship it walks. MayRuleWithdraw names the rules that may
// answer yes: a rule added here is added there.
[[gnu::always_inline]] inline bool RuleStartsWithdrawal(const World& world, int32_t unit, const Unit& u,
                                                        const Ship& ship) {
  // The hull is asked only under a rule that weighs it: most ships withdraw on order alone.
  switch (world.EffectiveShipField<&ShipDoctrine::withdrawal>(u)) {
    case WithdrawRule::kHullBelow25:
      return world.HullFraction(unit) < 0.25f;
    case WithdrawRule::kHullBelow50:
      return world.HullFraction(unit) < 0.5f;
    case WithdrawRule::kHullBelow75:
      return world.HullFraction(unit) < 0.75f;
    case WithdrawRule::kShieldsDown: {
      const float shieldMax = world.classes[static_cast<size_t>(unit)].shieldMax;
      return shieldMax > 0 && ship.shields <= 0.05f * shieldMax;
    }
    default:
      return false;
  }
}

// Whether the doctrine's rule of the ship `u` is one RuleStartsWithdrawal may ever answer yes to: the ships
// under any other are left out of the withdrawals' kept list.
bool MayRuleWithdraw(const World& world, const Unit& u) {
  switch (world.EffectiveShipField<&ShipDoctrine::withdrawal>(u)) {
    case WithdrawRule::kHullBelow25:
    case WithdrawRule::kHullBelow50:
    case WithdrawRule::kHullBelow75:
    case WithdrawRule::kShieldsDown:
      return true;
    default:
      return false;
  }
}

}  // namespace

void ClearOrders(std::vector<UnitOrder>& queue) { queue.clear(); }

void BeginWithdrawal(World& world, int32_t unit) {
  if (!world.ValidUnit(unit)) return;
  Unit& u = world.units[static_cast<size_t>(unit)];
  if (world.sideParams[SideIndex(u.side) & 1].canRetreat != 1 || u.state != 0) return;
  const UnitClass& cls = world.classes[static_cast<size_t>(unit)];
  if (Ship* ship = world.ShipOf(unit)) {
    if (ship->withdrawing != 0 || u.inPlay == 0) return;
    ship->withdrawing = 1;
    world.scratch.withdrawalShips.made = false;
    ship->spoolProgress = 0;
    ship->spoolTotal = SpoolTicks(world, unit);
    world.LogEvent(u.side, unit, EventNameOf{unit}, ": spooling hyperdrive");
  } else if (Squadron* squadron = world.SquadronOf(unit)) {
    if (squadron->withdrawing != 0) return;
    const bool hyperdrive = SquadronHasHyperdrive(cls);
    if (squadron->state == static_cast<uint8_t>(SquadronState::kInSpace)) {
      if (hyperdrive) {
        squadron->withdrawing = 1;
        squadron->spoolProgress = 0;
        squadron->spoolTotal = SpoolTicks(world, unit);
      } else {
        // Without a drive of its own it flies home and leaves aboard its carrier.
        ClearOrders(u.orders);
        UnitOrder dock;
        dock.kind = static_cast<uint8_t>(OrderKind::kDock);
        u.orders.push_back(dock);
        squadron->withdrawing = 1;
      }
    } else if (squadron->state == static_cast<uint8_t>(SquadronState::kDocked) && squadron->homeCarrier >= 0) {
      squadron->stayDocked = 1;
    } else if (squadron->state == static_cast<uint8_t>(SquadronState::kDocked) && hyperdrive) {
      // A reserve squadron with a drive of its own launches and spools in space.
      world.LaunchSquadron(unit);
      squadron = world.SquadronOf(unit);
      squadron->withdrawing = 1;
      squadron->spoolProgress = 0;
      squadron->spoolTotal = SpoolTicks(world, unit);
    }
  } else if (Station* station = world.StationOf(unit)) {
    if (station->withdrawing != 0) return;
    station->withdrawing = 1;
    station->spoolProgress = 0;
    station->spoolTotal = SpoolTicks(world, unit);
    world.LogEvent(u.side, unit, EventNameOf{unit}, ": preparing to withdraw");
  }
}

int32_t SpoolTicks(const World& world, int32_t unit) {
  if (!world.ValidUnit(unit)) return 1;
  const Unit& u = world.units[static_cast<size_t>(unit)];
  const UnitClass& cls = world.classes[static_cast<size_t>(unit)];
  if (cls.kind == static_cast<uint8_t>(UnitKind::kStation)) return kStationSpoolTicks;
  const int side = SideIndex(u.side) & 1;
  float seconds = std::clamp(0.3f * world.sideParams[side].retreatDays + 20, 8.0f, 40.0f);
  int32_t rating = cls.hyperdrive;
  const Ship* ship = world.ShipOf(unit);
  if (rating <= 0 || (ship != nullptr && ship->critHyperdrive != 0)) {
    rating = cls.hyperdriveBackup >= 2 ? cls.hyperdriveBackup : 1;
  }
  seconds = seconds * static_cast<float>(rating) / 100;
  const bool stationInPlay = std::any_of(world.stations.begin(), world.stations.end(), [&](const Station& s) {
    return world.ValidUnit(s.unit) && world.units[static_cast<size_t>(s.unit)].side == u.side &&
           world.units[static_cast<size_t>(s.unit)].inPlay != 0;
  });
  if (stationInPlay) seconds *= 3;
  if (world.sides[side].InEffect(kJumpSignal)) seconds *= 0.6f;
  const double ticks = std::floor(static_cast<double>(seconds) * kTicksPerSecond + 0.5);
  // A rating far beyond any class must not overflow the tick count.
  return ticks >= 2 ? static_cast<int32_t>(std::min(ticks, 2147483647.0)) : 1;
}

void AdvanceSpool(World& world, int32_t unit, int32_t& progress, int32_t total) {
  const int64_t next = int64_t{progress} + 1;
  progress = static_cast<int32_t>(std::min<int64_t>(next, total));
  if (next < total) return;
  uint8_t reason = 0;
  if (!world.CheckJump(unit, reason)) return;
  Unit& u = world.units[static_cast<size_t>(unit)];
  u.state = static_cast<uint8_t>(UnitState::kWithdrew);
  u.inPlay = 0;
  ++world.scratch.unitsGoneSinceCount;
  ClearOrders(u.orders);
  world.sides[SideIndex(u.side) & 1].withdrew = 1;
  world.AddMarker(kJumpMarker, u.position, 2 * world.classes[static_cast<size_t>(unit)].radius, unit);
  world.LogEvent(u.side, unit, EventNameOf{unit}, " jumped to hyperspace");
  if (Squadron* squadron = world.SquadronOf(unit)) {
    squadron->state = static_cast<uint8_t>(SquadronState::kJumped);
    return;
  }
  if (Ship* ship = world.ShipOf(unit)) ship->tractorTarget = -1;
  // The squadrons aboard leave with their carrier.
  for (Squadron& squadron : world.squadrons) {
    if (squadron.homeCarrier != unit || squadron.state != static_cast<uint8_t>(SquadronState::kDocked) ||
        !world.ValidUnit(squadron.unit)) {
      continue;
    }
    Unit& aboard = world.units[static_cast<size_t>(squadron.unit)];
    if (aboard.state != static_cast<uint8_t>(UnitState::kInBattle)) continue;
    squadron.state = static_cast<uint8_t>(SquadronState::kJumped);
    aboard.state = static_cast<uint8_t>(UnitState::kWithdrew);
    ++world.scratch.unitsGoneSinceCount;
  }
  // The squadrons it launched find another home.
  world.RehomeSquadrons(unit);
}

void World::UpdateWithdrawals() {
  // Starting a withdrawal or a jump changes no side's signals, and adds no ship or unit: the signal is read
  // once a side and the lists are held in locals for the walk, which most ships pass through untouched.
  const std::array<bool, kSideCount> holdsTheLine = {sides[0].InEffect(kHoldTheLineSignal),
                                                     sides[1].InEffect(kHoldTheLineSignal)};
  Ship* const shipAt = ships.data();
  const Unit* const unitAt = units.data();
  const size_t unitCount = units.size();
  const auto update = [&](size_t s) __attribute__((always_inline)) {
    Ship& ship = shipAt[s];
    const int32_t unit = ship.unit;
    if (!InPlayAt(unitAt, unitCount, unit)) return;
    const int side = SideIndex(unitAt[unit].side) & 1;
    if (ship.withdrawing == 0 && !holdsTheLine[static_cast<size_t>(side)] &&
        RuleStartsWithdrawal(*this, unit, unitAt[unit], ship)) {
      BeginWithdrawal(*this, unit);
    }
    if (ship.withdrawing == 1) AdvanceSpool(*this, unit, ship.spoolProgress, ship.spoolTotal);
  };
  KeptWithdrawalShips& kept = scratch.withdrawalShips;
  if (!kept.enabled) {
    ShipsMaybeInBattle().ForEach(update);
  } else {
    if (!kept.made) {
      // A ship neither spooling nor under a rule that may send it away is left alone by `update`.
      kept.places.clear();
      ShipsMaybeInBattle().ForEach([&](size_t s) {
        const Ship& ship = shipAt[s];
        if (!InPlayAt(unitAt, unitCount, ship.unit)) return;
        if (ship.withdrawing == 1 || (ship.withdrawing == 0 && MayRuleWithdraw(*this, unitAt[ship.unit]))) {
          kept.places.push_back(static_cast<int32_t>(s));
        }
      });
      kept.made = true;
    }
    // Made again by the next pass once a ship of it begins to withdraw here.
    for (const int32_t s : kept.places) update(static_cast<size_t>(s));
  }
  // Only a squadron in space spools: those destroyed or jumped are passed over first.
  Squadron* const squadronAt = squadrons.data();
  SquadronsMaybeInBattle(*this).ForEach([&](size_t at) {
    Squadron& squadron = squadronAt[at];
    if (squadron.withdrawing == 1 && squadron.spoolTotal > 0 &&
        squadron.state == static_cast<uint8_t>(SquadronState::kInSpace) && ValidUnit(squadron.unit)) {
      AdvanceSpool(*this, squadron.unit, squadron.spoolProgress, squadron.spoolTotal);
    }
  });
  for (Station& station : stations) {
    if (station.withdrawing == 1 && InPlay(station.unit)) {
      AdvanceSpool(*this, station.unit, station.spoolProgress, station.spoolTotal);
    }
  }
}

}  // namespace qor::battle
