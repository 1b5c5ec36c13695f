// Tractor beams: each beam keeps or drops its lock, looks for a new one on order or on an enemy ship
// spooling to jump, and adds its strength to the pull on the ship it holds.
#include <cstdint>
#include <string>
#include <vector>

#include "battle/craft_run.h"
#include "battle/plane_geometry.h"
#include "battle/world.h"

namespace qor::battle {

namespace {

// A lock made at the edge of reach survives small drifts.
constexpr float kHoldReachFactor = 1.1f;

// The distance between two units' centres.
float Gap(const World& world, int32_t a, int32_t b) {
  return plane::Distance(world.units[static_cast<size_t>(a)].position, world.units[static_cast<size_t>(b)].position);
}

// An enemy capital ship in play: the only thing a beam can hold, whatever a saved order names.
bool Holdable(const World& world, uint8_t side, int32_t unit) {
  return world.InPlay(unit) && world.ShipOf(unit) != nullptr &&
         world.units[static_cast<size_t>(unit)].side != side;
}

// The heaviest enemy ship in play spooling its hyperdrive within the holder's reach; the first on a tie.
// With `spooling`, only the ships at those places (in list order) are looked at: the ships spooling.
int32_t HeaviestSpooling(const World& world, int32_t holder, const std::vector<int32_t>* spooling) {
  const uint8_t side = world.units[static_cast<size_t>(holder)].side;
  const float range = world.classes[static_cast<size_t>(holder)].tractorRange;
  int32_t best = -1;
  float bestHull = 0;
  const auto look = [&](const Ship& ship) {
    if (ship.withdrawing != 1 || !Holdable(world, side, ship.unit)) return;
    const UnitClass& cls = world.classes[static_cast<size_t>(ship.unit)];
    if (Gap(world, holder, ship.unit) > range + cls.radius) return;
    if (best == -1 || cls.hullMax > bestHull) {
      best = ship.unit;
      bestHull = cls.hullMax;
    }
  };
  if (spooling != nullptr) {
    for (const int32_t place : *spooling) look(world.ships[static_cast<size_t>(place)]);
  } else {
    for (const Ship& ship : world.ships) look(ship);
  }
  return best;
}

}  // namespace

void World::UpdateTractorBeams() {
  KeptTractorShips& kept = scratch.tractorShips;
  const UnitClass* const classAt = classes.data();
  const size_t classCount = classes.size();
  // A ship fitted with no beam and holding nothing has nothing to keep, drop or pull, in play or not: most
  // ships are passed over before their unit is looked up, or left off the kept list.
  const auto idle = [classAt, classCount](const Ship& ship) {
    return ship.tractorTarget == -1 && static_cast<size_t>(ship.unit) < classCount &&
           !(classAt[static_cast<size_t>(ship.unit)].tractorPower > 0);
  };
  const bool remake = kept.enabled && (!kept.made || kept.ships != ships.size() || kept.classes != classCount);
  if (remake) {
    kept.holders.clear();
    for (size_t place = 0; place < ships.size(); ++place) {
      if (!idle(ships[place])) kept.holders.push_back(static_cast<int32_t>(place));
    }
    // Each holder pulls one ship at most: the pass fills the list of those pulled without growing it.
    kept.pulled.clear();
    kept.pulled.reserve(kept.holders.size());
    kept.spooling.clear();
    kept.spooling.reserve(ships.size());
    kept.ships = ships.size();
    kept.classes = classCount;
    kept.made = true;
  }
  const bool listed = kept.enabled && !remake;
  if (listed) {
    for (const int32_t place : kept.pulled) ships[static_cast<size_t>(place)].tractorPull = 0;
  } else {
    for (Ship& ship : ships) ship.tractorPull = 0;
  }
  kept.pulled.clear();
  // The pass changes no ship's spool nor what may be held: a holder looking for a ship to hold walks the
  // ships spooling, listed where the lists are kept by the first holder that looks (most ticks none spools).
  bool spoolingListed = false;
  const auto spoolingShips = [&]() -> const std::vector<int32_t>* {
    if (!kept.enabled) return nullptr;
    if (!spoolingListed) {
      kept.spooling.clear();
      for (size_t place = 0; place < ships.size(); ++place) {
        if (ships[place].withdrawing == 1) kept.spooling.push_back(static_cast<int32_t>(place));
      }
      spoolingListed = true;
    }
    return &kept.spooling;
  };
  const auto pass = [&](Ship& holder) {
    if (idle(holder)) return;
    const int32_t h = holder.unit;
    if (!InPlay(h)) {
      holder.tractorTarget = -1;
      return;
    }
    const uint8_t side = units[static_cast<size_t>(h)].side;
    const float range = classes[static_cast<size_t>(h)].tractorRange;
    // A class fitted with no beam has no strength (CanTractor is false): most ships skip asking.
    const bool fitted = classes[static_cast<size_t>(h)].tractorPower > 0;
    if (holder.tractorTarget != -1) {
      const int32_t t = holder.tractorTarget;
      if (!InPlay(t)) {
        // The target was destroyed or jumped: the lock ends without a word.
        holder.tractorTarget = -1;
      } else if (!fitted || !CanTractor(h) ||
                 Gap(*this, h, t) > kHoldReachFactor * range + classes[static_cast<size_t>(t)].radius) {
        LogEvent(side, h, EventNameOf{h}, ": tractor lock on ", EventNameOf{t}, " broken");
        holder.tractorTarget = -1;
      }
    }
    if (holder.tractorTarget == -1 && fitted) {
      const std::vector<UnitOrder>& orders = EffectiveOrders(h);
      const bool ordered = !orders.empty() && orders.front().kind == static_cast<uint8_t>(OrderKind::kTractor) &&
                           !orders.front().targets.empty();
      // Without an order and with no ship spooling there is nothing to lock on: the beam's strength is
      // not asked.
      const std::vector<int32_t>* spooling = ordered ? nullptr : spoolingShips();
      if ((ordered || spooling == nullptr || !spooling->empty()) && CanTractor(h)) {
        const int32_t candidate = ordered ? orders.front().targets.front() : HeaviestSpooling(*this, h, spooling);
        if (Holdable(*this, side, candidate) &&
            Gap(*this, h, candidate) <= range + classes[static_cast<size_t>(candidate)].radius) {
          holder.tractorTarget = candidate;
          LogEvent(side, h, EventNameOf{h}, ": tractor lock on ", EventNameOf{candidate});
        }
      }
    }
    if (Ship* held = ShipOf(holder.tractorTarget)) {
      held->tractorPull += TractorStrength(h);
      if (kept.enabled) kept.pulled.push_back(static_cast<int32_t>(held - ships.data()));
    }
  };
  if (kept.enabled) {
    for (const int32_t place : kept.holders) pass(ships[static_cast<size_t>(place)]);
  } else {
    for (Ship& holder : ships) pass(holder);
  }
}

}  // namespace qor::battle
