// The bombardment resolver: one bombardment of a system from orbit, from defence fire to its loyalty cost.
#include "data/rules/bombardment_resolver.h"

#include <algorithm>
#include <limits>

#include "core/objects/child_iterator.h"
#include "data/rules/assault_resolver.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/game_parameters.h"
#include "core/tables/loyalty_effect.h"
#include "core/tables/rule_formulas.h"
#include "data/rules/victory.h"
#include "core/base/order_origin.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/facility.h"
#include "world/fleet.h"
#include "world/system.h"
#include "world/troop_reg.h"

namespace qor {

namespace {

// The targets and options of the four kinds.
struct BombardKind {
  // Each field is a 0 or 1 switch that Run copies into the walker. The first three decide which
  // groups WalkTargets offers.
  int32_t units_and_defences;
  int32_t processing_facilities;
  int32_t resources;
  // Allows one extra strike at a processing facility before the ordinary hits, even though kind 0
  // does not offer those facilities as targets.
  int32_t facility_strike;
  int32_t battle_station;
};

// Indexed by the order type id less kFirstBombardOrderTypeId, so the row order is fixed by the
// order ids. Order 0x221 gives row 1, which aims at processing facilities only; row 3 is row 2
// plus the battle station option.
constexpr BombardKind kBombardKinds[] = {
    {1, 0, 0, 1, 0},
    {0, 1, 0, 0, 0},
    {1, 1, 1, 0, 0},
    {1, 1, 1, 0, 1},
};
// Must match the number of rows above, because Run checks the kind against it before indexing the
// table.
constexpr int32_t kBombardKindCount = 4;

// Accumulators hold sums of fire; a damaged data table must not make them wrap.
int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace

// ---- ship visitors ----

int32_t ShipCounter::Visit(CapShip&, Fleet&, int32_t*, const NotifyContext&) {
  ++count;
  return 1;
}

int32_t ShipPicker::Visit(CapShip& ship, Fleet&, int32_t* stop, const NotifyContext&) {
  // count is the number of ships passed so far. An index past the last ship leaves picked null
  // while the walk still succeeds, so callers must test picked.
  if (count == index) {
    picked = &ship;
    *stop = 1;
    return 1;
  }
  ++count;
  return 1;
}

int32_t OssarakFinder::Visit(CapShip& ship, Fleet&, int32_t* stop, const NotifyContext&) {
  if (type_range::kBattleStations.Contains(ship.GetTypeCode())) {
    found = 1;
    *stop = 1;
  }
  return 1;
}

// Fire A is taken off the shield first, then fire B off the remainder, and what is left of B goes
// to the hull. With shield 10, hull room 20, A 4 and B 9, the shield drops to 6, B breaks through
// with 3, and the hull takes 3.
int32_t ShipDamager::Visit(CapShip& ship, Fleet&, int32_t*, const NotifyContext& ctx) {
  const int32_t shield = ship.GetTypeWord28() - ship.GetShieldLoss();
  const int32_t hull_room = ship.GetHullMaximum() - ship.GetHullValueDamage();
  // Type-0x22 fire only wears the shield down; type-0x23 fire reaches the hull through what is left of it.
  int32_t excess_a = 0;
  int32_t shield_after_a = 0;
  SplitDifference(ship.GetBombardAccumulatorA(), shield, excess_a, shield_after_a);
  int32_t excess_b = 0;
  int32_t shield_left = 0;
  SplitDifference(ship.GetBombardAccumulatorB(), shield_after_a, excess_b, shield_left);
  int32_t excess_hull = 0;
  int32_t hull_left = 0;
  SplitDifference(excess_b, hull_room, excess_hull, hull_left);
  // From here the accumulators no longer hold incoming fire but the unused part of A, the part of
  // B beyond the hull, and the shield lost. They stay that way until ShipCleaner runs in Finish.
  ship.SetBombardAccumulatorA(excess_a);
  ship.SetBombardAccumulatorB(excess_hull);
  ship.SetBombardAccumulatorC(shield - shield_left);
  // Measured from the room left, so damage cannot exceed what the hull can still take: with room 2
  // and 3 points breaking through, the damage is 2.
  const int32_t damage = hull_room - hull_left;
  if (!ship.AddHullDamage(damage, kDestroyedBombardEnemy, ctx)) return 0;
  return ship.ApplySystemHits(damage, kDestroyedBombardEnemy, ctx);
}

// FireFacilities adds to whatever the accumulators hold, so leftovers would count as fire in the
// next bombardment.
int32_t ShipCleaner::Visit(CapShip& ship, Fleet&, int32_t*, const NotifyContext&) {
  ship.SetBombardAccumulatorA(0);
  ship.SetBombardAccumulatorB(0);
  ship.SetBombardAccumulatorC(0);
  return 1;
}

// ---- target visitors ----

int32_t DefenderCounter::Visit(Facility*, TroopReg*, int32_t, int32_t, int32_t*, const NotifyContext&) {
  ++count;
  return 1;
}

int32_t DefenderPicker::Visit(Facility* target_facility, TroopReg* target_regiment, int32_t target_energy,
                              int32_t target_raw_material, int32_t* stop, const NotifyContext&) {
  const int32_t named = (target_facility != nullptr) + (target_regiment != nullptr) + (target_energy != 0) +
                        (target_raw_material != 0);
  // Answering 0 makes WalkTargets fail, so a malformed visit surfaces as an error instead of
  // shifting the index.
  if (named != 1) return 0;
  if (count != index) {
    ++count;
    return 1;
  }
  picked = 1;
  facility = target_facility;
  regiment = target_regiment;
  energy = target_energy;
  raw_material = target_raw_material;
  *stop = 1;
  return 1;
}

// ---- walks ----

int32_t BombardWalker::WalkShips(ShipVisitor& visitor, const NotifyContext& ctx) {
  if (system == nullptr) return 0;
  return VisitFlaggedFleetShips(*system, attacking_side, &Fleet::GetBombard,
                                [&](Fleet& fleet, CapShip& ship, int32_t* stop) {
                                  return visitor.Visit(ship, fleet, stop, ctx);
                                });
}

// The order of the groups defines the target index that DefenderPicker uses, so counting and
// picking must both go through this walk. With 3 regiments and 2 defence facilities, index 4 is
// the second defence facility.
int32_t BombardWalker::WalkTargets(DefenderVisitor& visitor, const NotifyContext& ctx) {
  if (system == nullptr) return 0;
  const int32_t side = defending_side;
  // Each group has its own walk with its own stop flag. This copy carries a stop over to the later
  // groups; without it they would be visited after a target was already picked.
  int32_t stopped = 0;
  auto as_facility = [&](GameObj& facility, int32_t* stop) {
    const int32_t answer = visitor.Visit(static_cast<Facility*>(&facility), nullptr, 0, 0, stop, ctx);
    stopped = *stop;
    return answer;
  };
  auto walk_facilities = [&](TypeCodeRange range) {
    return VisitMatches(ChildIterator::Usable(system, range).Controlled(side), as_facility);
  };
  if (target_units_and_defences) {
    const int32_t ok = VisitMatches(TroopRegIterator::Usable(system).Controlled(side),
                                    [&](GameObj& regiment, int32_t* stop) {
                                      const int32_t answer = visitor.Visit(
                                          nullptr, static_cast<TroopReg*>(&regiment), 0, 0, stop, ctx);
                                      stopped = *stop;
                                      return answer;
                                    });
    if (!ok) return 0;
    if (!stopped && !walk_facilities(DefenseFacilityIterator::kRange)) return 0;
    if (!stopped && !walk_facilities(AllFacilityIterator::kRange)) return 0;
  }
  if (target_processing_facilities && !stopped && !walk_facilities(ProcFacilIterator::kRange)) return 0;
  if (target_resources && !stopped) {
    // Energy counts as one target however much there is, and so does raw material below.
    if (system->GetSystemEnergy() != 0) {
      int32_t stop = 0;
      if (!visitor.Visit(nullptr, nullptr, 1, 0, &stop, ctx)) return 0;
      stopped = stop;
    }
    if (!stopped && system->GetSystemRawMaterial() != 0) {
      int32_t stop = 0;
      if (!visitor.Visit(nullptr, nullptr, 0, 1, &stop, ctx)) return 0;
    }
  }
  return 1;
}

// The walk's answer is dropped, so after a failure this returns the ships counted up to that
// point.
int32_t BombardWalker::CountShips(const NotifyContext& ctx) {
  ShipCounter counter(this);
  WalkShips(counter, ctx);
  return counter.count;
}

// Counts the targets as they are now, unlike the defenders field, which keeps the number from the
// start.
int32_t BombardWalker::CountTargets(const NotifyContext& ctx) {
  DefenderCounter counter(this);
  WalkTargets(counter, ctx);
  return counter.count;
}

// ---- the resolver ----

int32_t BombardResolver::Run(System* system, const OrderOrigin& origin, const NotifyContext& ctx) {
  BombardWalker& w = walker_;
  const int32_t kind = origin.orderTypeId - kFirstBombardOrderTypeId;
  if (system == nullptr || kind < 0 || kind >= kBombardKindCount) return 0;
  // 0 stands for no bombarding fleet found yet.
  int32_t side = 0;
  for (const Fleet* fleet : FleetIterator::Usable(system).As<Fleet>()) {
    if (!fleet->GetBombard()) continue;
    const int32_t fleet_side = fleet->GetControlKind();
    // Both sides bombarding the same system at once cancels the whole bombardment.
    if (side != 0 && fleet_side != side) return 0;
    side = fleet_side;
  }
  if (side == 0) return 0;

  const BombardKind& table = kBombardKinds[kind];
  w.system = system;
  w.attacking_side = side;
  // Read once, so all later target walks use the side that held the system at the start.
  w.defending_side = system->GetControlKind();
  // Only the kind's settings are copied here. done, economy_hit and the other results keep their
  // values, so each Run needs a fresh resolver.
  w.target_units_and_defences = table.units_and_defences;
  w.target_processing_facilities = table.processing_facilities;
  w.target_resources = table.resources;
  w.facility_strike = table.facility_strike;
  w.battle_station_kind = table.battle_station;

  int32_t ok = Begin(ctx);
  // The stage stands left of ok so that it runs even after an earlier failure. Finish in
  // particular must run to clear the Bombard flags.
  ok = FireDefences(ctx) && ok;
  ok = Bombard(ctx) && ok;
  ok = Finish(ctx) && ok;
  return ok;
}

int32_t BombardResolver::Begin(const NotifyContext& ctx) {
  BombardWalker& w = walker_;
  if (w.system == nullptr) return 0;
  int32_t ok = w.system->SetBombard(1, ctx);
  if (w.battle_station_kind) {
    OssarakFinder finder(&w);
    if (!w.WalkShips(finder, ctx)) ok = 0;
    if (finder.found) {
      const int32_t reason =
          w.system->GetControlKind() == w.attacking_side ? kDestroyedBombardOwn : kDestroyedBombardEnemy;
      ok = w.system->Destroy(reason, ctx) && ok;
      w.economy_hit = 1;
      w.system_destroyed = 1;
      // Characters en route escape without a roll. The others each roll, and one that is caught is
      // injured first and destroyed only if it still exists after that.
      VisitMatches(MinorCharacterIterator::Existing(w.system), [&](GameObj& object, int32_t*) {
        auto& character = static_cast<Character&>(object);
        if (character.GetEnrouteActive()) return 1;
        int32_t caught = 0;
        RollBombardDefence(caught);
        if (!caught) return 1;
        ok = character.AddInjury(1, kDestroyedPlanetLost, ctx) && ok;
        if (character.GetExisting()) ok = character.Destroy(kDestroyedPlanetLost, ctx) && ok;
        return 1;
      });
      // Makes Bombard return at once. On this path ships and defenders are not counted and stay 0.
      w.done = 1;
      return ok;
    }
  }
  w.ships = w.CountShips(ctx);
  w.defenders = w.CountTargets(ctx);
  w.strike_roll = w.facility_strike;
  return ok;
}

int32_t BombardResolver::FireFacilities(uint32_t type_code, int32_t accumulator, const NotifyContext& ctx) {
  BombardWalker& w = walker_;
  // The end of the range is exclusive, so this matches the single type code.
  const TypeCodeRange range{type_code, type_code + 1};
  return VisitMatches(ChildIterator::Usable(w.system, range), [&](GameObj& facility, int32_t*) {
    // Each facility draws its own ship, as an index from 0 to the last ship counted in Begin, so
    // several may fire at the same one.
    ShipPicker picker(&w, RollUpTo(w.ships - 1));
    if (!w.WalkShips(picker, ctx)) return 0;
    if (picker.picked == nullptr) return 1;
    Character* commander = nullptr;
    if (!w.system->FindCharacterByCommandKind(3, &commander)) return 0;
    int32_t fire = 0;
    BombardShotCount(static_cast<DefenseFacility&>(facility).GetTypeWord28(), LeadershipOf(commander), fire);
    CapShip& ship = *picker.picked;
    if (accumulator == 0) {
      ship.SetBombardAccumulatorA(SaturatingAdd(ship.GetBombardAccumulatorA(), fire));
    } else {
      ship.SetBombardAccumulatorB(SaturatingAdd(ship.GetBombardAccumulatorB(), fire));
    }
    return 1;
  });
}

int32_t BombardResolver::FireDefences(const NotifyContext& ctx) {
  BombardWalker& w = walker_;
  if (w.system == nullptr) return 0;
  // All fire is gathered before any damage lands, so no ship is lost between shots and the indexes
  // drawn stay valid. If a gathering step fails, the damage is skipped.
  if (!FireFacilities(type_code::kDefenseFacility22, 0, ctx)) return 0;
  if (!FireFacilities(type_code::kDefenseFacility23, 1, ctx)) return 0;
  ShipDamager damager(&w);
  const int32_t ok = w.WalkShips(damager, ctx);
  // Recounted because the damage may have destroyed ships; with none left there is nothing to
  // bombard with.
  if (w.CountShips(ctx) == 0) w.done = 1;
  return ok;
}

int32_t BombardResolver::Bombard(const NotifyContext& ctx) {
  BombardWalker& w = walker_;
  if (w.system == nullptr) return 0;
  if (w.done) return 1;
  int64_t strength = 0;
  const int32_t found_commanders =
      VisitMatches(FleetIterator::Usable(w.system).Controlled(w.attacking_side),
                   [&](GameObj& object, int32_t*) {
                     auto& fleet = static_cast<Fleet&>(object);
                     if (!fleet.GetBombard()) return 1;
                     Character* commander = nullptr;
                     if (!fleet.FindCommander(2, &commander)) return 0;
                     int32_t count = 0;
                     BombardTargetCount(fleet.GetBombardmentStrength(), LeadershipOf(commander), count);
                     strength += count;
                     return 1;
                   });
  if (!found_commanders) return 0;
  int64_t shielding = 0;
  auto shields = DefenseFacility24Iterator::Usable(w.system).Controlled(w.defending_side);
  // The shielding is summed once, before the first hit, so shield facilities destroyed by this
  // bombardment still reduce its hits. Fleet counts of 8 and 5 against shielding of 4 give 9 hits.
  for (const DefenseFacility* shield : shields.As<DefenseFacility>()) shielding += shield->GetTypeWord29();
  const int64_t surplus = strength - shielding;
  const int32_t hits =
      surplus > 0 ? static_cast<int32_t>(std::min<int64_t>(surplus, std::numeric_limits<int32_t>::max())) : 0;

  int32_t ok = 1;
  // The strike comes before the hits and does not use one up.
  if (hits > 0 && w.strike_roll) ok = StrikeFacility(ctx);
  for (int32_t hit = 0; hit < hits && ok && !w.done; ++hit) ok = Hit(ctx);
  return ok;
}

int32_t BombardResolver::StrikeFacility(const NotifyContext& ctx) {
  BombardWalker& w = walker_;
  // The more targets the system offers, the less likely the strike lands on its economy.
  if (RollUpTo(w.defenders) != 0) return 1;
  ChildIterator facilities = ChildIterator::Usable(w.system, ProcFacilIterator::kRange).Controlled(w.defending_side);
  if (!PickRandomChild(facilities)) return 0;
  auto* facility = facilities.CurrentAs<Facility>();
  if (facility == nullptr) return 1;
  int32_t destroyed = 0;
  RollBombardEvade(facility->GetEnergyUse(), destroyed);
  if (!destroyed) return 1;
  w.economy_hit = 1;
  return DestroyTarget(*facility, ctx);
}

int32_t BombardResolver::Hit(const NotifyContext& ctx) {
  BombardWalker& w = walker_;
  // With 5 targets at the start and 2 since destroyed, draws of 3 and 4 find nothing and the hit
  // is spent.
  DefenderPicker picker(&w, RollUpTo(w.defenders - 1));
  if (!w.WalkTargets(picker, ctx)) return 0;
  // The draw spans the targets counted at the start, so a hit may find nothing left at its index.
  if (!picker.picked) return 1;
  int32_t resistance = 0;
  if (picker.facility != nullptr) {
    resistance = picker.facility->GetEnergyUse();  // type word 26
  } else if (picker.regiment != nullptr) {
    resistance = picker.regiment->GetTypeWord28();
  } else if (picker.energy) {
    resistance = GetGeneralParamSlot(param::kBombardEnergyResistance);
  } else {
    resistance = GetGeneralParamSlot(param::kBombardRawMaterialResistance);
  }
  int32_t destroyed = 0;
  RollBombardEvade(resistance, destroyed);
  if (!destroyed) return 1;
  int32_t ok = 1;
  if (picker.facility != nullptr) {
    if (ProcFacilIterator::kRange.Contains(picker.facility->GetTypeCode())) w.economy_hit = 1;
    ok = DestroyTarget(*picker.facility, ctx);
  } else if (picker.regiment != nullptr) {
    ok = DestroyTarget(*picker.regiment, ctx);
  } else if (picker.energy) {
    const int32_t energy = w.system->GetSystemEnergy();
    // The walk offers any nonzero energy, so this check keeps a negative value from being lowered
    // further; it answers 0 instead.
    ok = energy > 0 && w.system->SetSystemEnergy(energy - 1, ctx);
    if (ok) w.economy_hit = 1;
  } else {
    const int32_t raw_material = w.system->GetSystemRawMaterial();
    ok = raw_material > 0 && w.system->SetSystemRawMaterial(raw_material - 1, ctx);
    if (ok) w.economy_hit = 1;
  }
  // Energy and raw material remain targets until they reach 0, so energy 3 takes three successful
  // hits to drop out of this count.
  if (w.CountTargets(ctx) == 0) w.done = 1;
  return ok;
}

// The attacker's own reason applies when it bombards a system it controls itself, since Run does
// not require the two sides to differ.
int32_t BombardResolver::DestroyTarget(GameObj& target, const NotifyContext& ctx) {
  const int32_t reason =
      target.GetControlKind() == walker_.attacking_side ? kDestroyedBombardOwn : kDestroyedBombardEnemy;
  return target.Destroy(reason, ctx);
}

int32_t BombardResolver::Finish(const NotifyContext& ctx) {
  BombardWalker& w = walker_;
  if (w.system == nullptr) return 0;
  ShipCleaner cleaner(&w);
  // Must come before the fleet flags are cleared, because WalkShips finds only fleets with Bombard
  // still set.
  int32_t ok = w.WalkShips(cleaner, ctx);
  // Charged once, however many economic targets were hit.
  if (w.economy_hit) ok = w.system->AdjustLoyalty(GetBombardLoyaltyLoss(), w.attacking_side, ctx) && ok;
  LoyaltyEffect effect;
  // Tested before economy_hit because Begin sets both for a destroyed system. Destruction affects
  // all sectors, a lesser economic hit only the sector of this system.
  if (w.system_destroyed) {
    for (const bool kind90 : {true, false}) {
      ok = PlanetDestructionEffect(w.attacking_side, kind90, effect) && ok;
      ok = ApplyEffectToAllSectors(effect, ctx) && ok;
    }
  } else if (w.economy_hit) {
    for (const bool kind90 : {true, false}) {
      ok = BombardmentEffect(w.attacking_side, kind90, effect) && ok;
      ok = ApplyEffectToSector(*w.system, effect, ctx) && ok;
    }
  }
  ok = w.system->SetBombard(0, ctx) && ok;
  return ClearFleetFlag(*w.system, w.attacking_side, &Fleet::SetBombard, ctx) && ok;
}

}  // namespace qor
