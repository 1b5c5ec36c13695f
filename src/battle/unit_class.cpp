// The fighting values of every battle unit, derived once at set-up from what the campaign knows of it.
#include "battle/unit_class.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "battle/battle_queries.h"
#include "battle/world.h"

namespace qor::battle {
namespace {

// Hull lengths of the classic classes by type index; 29 to 36 have none, 37 is the battle station.
constexpr float kHullLengths[38] = {
    1750, 1258, 1138, 805, 1414, 796, 1193, 1047, 746, 1056, 996, 862, 1559, 907, 1600, 889, 807, 1024, 903,
    1469, 1602, 4795, 535, 819, 1469, 1602, 927, 1171, 1056, 0, 0, 0, 0, 0, 0, 0, 0, 9600,
};

// Setup ranges and tractor reaches are in the campaign's steps; the battle plane is 150 units a step.
constexpr float kRangeStep = 150;
// Turns a recharge rating into damage per second: a ship rated 40 has 120 to share out over its
// guns. A craft has no rating in its sums and uses the bare factor divided by its fore guns.
constexpr float kRechargeToDamage = 3;

// A laser bolt does a sixth of what a heavy gun does to a hull.
float AntiShipWeight(const ArcTriple& arc) {
  // Twelve lasers therefore weigh as much as two arclances or two ions.
  return static_cast<float>(arc.arclance) + static_cast<float>(arc.ion) + static_cast<float>(arc.laser) / 6;
}
// Ions add nothing here, so an arc of ions alone weighs 0.
float AntiFighterWeight(const ArcTriple& arc) {
  return 0.5f * static_cast<float>(arc.arclance) + static_cast<float>(arc.laser);
}
// The first count is widened before the additions, so the whole sum runs in 64 bits.
int64_t GunsOf(const ArcTriple& arc) { return int64_t{arc.arclance} + arc.ion + arc.laser; }

// The first arc with the largest weight.
template <class Weight>
int StrongestArc(const std::array<const ArcTriple*, kArcCount>& arcs, Weight weight) {
  // The strict comparison keeps the earlier arc on a tie, and the fore arc when every weight is 0.
  int best = 0;
  for (int a = 1; a < kArcCount; ++a) {
    if (weight(*arcs[a]) > weight(*arcs[best])) best = a;
  }
  return best;
}

float LargestOf(const std::array<float, kArcCount>& values) { return *std::max_element(values.begin(), values.end()); }

// Half the hull length, so type 0 at 1750 gets a radius of 875. The fallback serves both an index
// outside the table and a class whose length is listed as 0.
float ClassRadius(int32_t typeIndex, float fallback) {
  const float length = HullLength(typeIndex);
  return length > 0 ? length / 2 : fallback;
}

// Appends a battery and adds its fire to the arc's totals, which must start at zero. The index is
// not checked here: the caller's four arcs of three weapon kinds make at most 12 batteries,
// exactly kMaxClassWeapons. A fourth kind would need a larger array.
void AddBattery(UnitClass& cls, uint8_t arc, uint8_t kind, int32_t guns, float range, float vsShips,
                float vsFighters) {
  ClassWeapon& weapon = cls.weapons[cls.weaponCount++];
  weapon.arc = arc;
  weapon.weaponKind = kind;
  weapon.count = static_cast<float>(guns);
  weapon.range = range;
  weapon.damageVsShips = vsShips;
  weapon.damageVsFighters = vsFighters;
  cls.arcFirepower[arc] += vsShips;
  cls.arcAntiFighter[arc] += vsFighters;
}

// The range inside which the ship delivers most of its fire: the longest reach at which the batteries
// that still reach deliver four fifths of the total.
float OptimalRange(const UnitClass& cls, float shortest) {
  float total = 0;
  for (int w = 0; w < cls.weaponCount; ++w) total += cls.weapons[w].damageVsShips;
  // No battery, or batteries with no recharge behind them, leave nothing to weigh, so the shortest
  // reach decides.
  if (total <= 0) return 0.9f * shortest;
  float best = 0;
  for (int w = 0; w < cls.weaponCount; ++w) {
    const float reach = cls.weapons[w].range;
    float delivered = 0;
    for (int v = 0; v < cls.weaponCount; ++v) {
      if (cls.weapons[v].range >= reach) delivered += cls.weapons[v].damageVsShips;
    }
    // Say batteries reach 3000, 2400 and 1500 and deal 50, 40 and 10. At 3000 only 50 of 100 is
    // delivered, at 2400 it is 90, which passes the 80 needed, and 1500 passes too but is shorter.
    // The result is 0.9 of 2400, or 2160.
    if (delivered >= 0.8f * total) best = std::max(best, reach);
  }
  return 0.9f * best;
}

// Role and facing come from the guns as fitted, before any range or recharge is looked at. The
// batteries follow, then the ranges and firepower read back from them, and last the categories,
// which need the size, gravity well and tractor values already set.
UnitClass ShipClass(const BattleUnitSetup& entry, const ShipSetup& setup) {
  UnitClass cls;
  cls.kind = static_cast<uint8_t>(UnitKind::kShip);
  cls.side = entry.side;
  const std::array<const ArcTriple*, kArcCount> arcs = {&setup.fore, &setup.aft, &setup.port, &setup.starboard};
  const float front = AntiShipWeight(setup.fore);
  const float rear = AntiShipWeight(setup.aft);
  const float broad = std::max(AntiShipWeight(setup.port), AntiShipWeight(setup.starboard));
  float heavy = 0;
  float lasers = 0;
  for (const ArcTriple* arc : arcs) {
    heavy += static_cast<float>(arc->arclance) + static_cast<float>(arc->ion);
    lasers += static_cast<float>(arc->laser);
  }
  // Broadside when the fore guns are not clearly the stronger.
  const bool broadside = front < 1.25f * broad;

  ClassRole role;
  // A gravity well settles the role whatever guns the ship carries.
  if (setup.gravityWell > 0) {
    role = ClassRole::kInterdictor;
  } else if (heavy <= 0) {
    // Without heavy guns a ship that is unarmed or can carry troops stays a transport. One with
    // lasers and no troops is a carrier from a fighter capacity of 4, otherwise a picket.
    role = ClassRole::kTransport;
    if (lasers > 0 && setup.troopCapacity <= 0) {
      role = setup.fighterCapacity >= 4 ? ClassRole::kCarrier : ClassRole::kPicket;
    }
  } else {
    // Counts guns, not weights: 6 heavy guns and 6 lasers give 0.5, an escort frigate. The divisor
    // is above zero because this branch has heavy guns.
    const float share = lasers / (heavy + lasers);
    if (share >= 0.6f) {
      role = ClassRole::kPicket;
    } else if (share >= 0.3f) {
      role = ClassRole::kEscortFrigate;
    } else {
      role = broadside ? ClassRole::kBroadsideLine : ClassRole::kBowGunnedLine;
    }
  }
  cls.role = static_cast<uint8_t>(role);

  const float most = std::max({front, rear, broad});
  const float least = std::min({front, rear, broad});
  // No preference when the weakest side has at least seven tenths of the strongest, or the ship is
  // unarmed. Weights of 10 fore, 8 aft and 9 broadside give 2, as 8 passes 7.
  if (most <= 0 || least >= 0.7f * most) {
    cls.facingPreference = 2;
  } else {
    // With 10 fore, 2 aft and 6 broadside the fore guns pass 1.25 times 6, or 7.5, so the ship
    // prefers its bow.
    cls.facingPreference = broadside ? 1 : 0;
  }

  cls.hullMax = static_cast<float>(std::max(1, setup.hullMax));
  cls.shieldMax = static_cast<float>(std::max(0, setup.shieldMax));
  cls.shieldRecharge = static_cast<float>(std::max(0, setup.shieldRecharge)) * 3 * 0.28f;
  const float size = cls.hullMax + cls.shieldMax;
  // Each limit belongs to the larger category: hull 1000 with shields 300 makes 1300, category 2.
  // The numbers 1 to 4 also serve as category bits below.
  cls.sizeCategory = size < 1300 ? 1 : size < 2600 ? 2 : size < 4000 ? 3 : 4;
  cls.radius = ClassRadius(entry.typeIndex, std::max(150.0f, 50 * std::pow(size, 0.35f)));

  cls.maxSpeed = static_cast<float>(std::max(0, setup.sublight)) * 90;
  cls.acceleration = cls.maxSpeed / 10;
  cls.agility = static_cast<float>(std::max(0, setup.maneuverability));
  cls.crewQuality = static_cast<float>(setup.detection);
  cls.repairChance = static_cast<float>(setup.damageControl);
  cls.hyperdrive = setup.hyperdrive;
  cls.hyperdriveBackup = setup.hyperdriveBackup;
  cls.tractorPower = static_cast<float>(std::max(0, setup.tractorPower));
  // A ship without a beam gets a reach of 0 whatever its set-up says.
  cls.tractorRange = setup.tractorPower >= 1 ? static_cast<float>(setup.tractorRange) * kRangeStep : 0.0f;
  cls.gravityWell = setup.gravityWell > 0 ? 1 : 0;
  cls.hangarCapacity = std::max(0, setup.fighterCapacity);
  cls.troopCapacity = std::max(0, setup.troopCapacity);

  // The recharge rating is shared out over the guns of the strongest arc, so a ship's rating buys the
  // same fire however many guns it spreads it over.
  const float recharge = kRechargeToDamage * static_cast<float>(std::max(0, setup.weaponRecharge));
  // The arc is chosen by weight, but the rating is divided by its plain gun count. A rating of 40
  // on a strongest arc of 10 arclances and 30 lasers gives 120 / 40 = 3 a gun: 30 against ships
  // from the arclances and, at a sixth, 15 from the lasers. Weaker arcs fire at the same rate per
  // gun.
  const int64_t shipArcGuns = GunsOf(*arcs[StrongestArc(arcs, AntiShipWeight)]);
  const int64_t fighterArcGuns = GunsOf(*arcs[StrongestArc(arcs, AntiFighterWeight)]);
  const float perGunVsShips = shipArcGuns > 0 ? recharge / static_cast<float>(shipArcGuns) : 0.0f;
  const float perGunVsFighters = fighterArcGuns > 0 ? recharge / static_cast<float>(fighterArcGuns) : 0.0f;

  // The order matches the weapon kinds passed to AddBattery: 0 arclance, 1 ion, 2 laser.
  const float ranges[3] = {static_cast<float>(setup.range.arclance) * kRangeStep,
                           static_cast<float>(setup.range.ion) * kRangeStep,
                           static_cast<float>(setup.range.laser) * kRangeStep};
  for (uint8_t a = 0; a < kArcCount; ++a) {
    const ArcTriple& arc = *arcs[a];
    // Guns with no range make no battery, though they still counted when the recharge was shared
    // out.
    if (arc.arclance > 0 && ranges[0] > 0) {
      const float n = static_cast<float>(arc.arclance);
      AddBattery(cls, a, 0, arc.arclance, ranges[0], perGunVsShips * n, perGunVsFighters * n * 0.5f * 0.33f);
    }
    if (arc.ion > 0 && ranges[1] > 0) {
      AddBattery(cls, a, 1, arc.ion, ranges[1], perGunVsShips * static_cast<float>(arc.ion), 0);
    }
    if (arc.laser > 0 && ranges[2] > 0) {
      const float n = static_cast<float>(arc.laser);
      AddBattery(cls, a, 2, arc.laser, ranges[2], perGunVsShips * n / 6, perGunVsFighters * n * 0.33f);
    }
  }

  cls.bestArcFirepower = LargestOf(cls.arcFirepower);
  cls.bestArcAntiFighter = LargestOf(cls.arcAntiFighter);
  float shortest = 0;
  for (int w = 0; w < cls.weaponCount; ++w) {
    cls.longRange = std::max(cls.longRange, cls.weapons[w].range);
    // The first battery sets the value, since a minimum taken from the initial 0 would stay 0. A
    // ship without batteries keeps 0 for all its ranges.
    shortest = w == 0 ? cls.weapons[w].range : std::min(shortest, cls.weapons[w].range);
  }
  cls.closeRange = 0.9f * shortest;
  cls.optimalRange = OptimalRange(cls, shortest);
  // The two best arcs are found separately and need not be the same arc.
  cls.firepower = cls.bestArcFirepower + 0.5f * cls.bestArcAntiFighter;

  // Relies on size categories 1 to 4 having the same numbers as kLightShips to kSuperHeavyShips;
  // renumbering either enum or sizes alone would mislabel ships.
  cls.categories = uint32_t{1} << cls.sizeCategory;
  // Narrower than the transport role, which an unarmed ship without troops also gets.
  if (heavy <= 0 && setup.troopCapacity > 0) cls.categories |= CategoryBit(TargetCategory::kTransports);
  if (cls.gravityWell != 0) cls.categories |= CategoryBit(TargetCategory::kInterdictors);
  if (cls.tractorPower > 0) cls.categories |= CategoryBit(TargetCategory::kTractorShips);
  // The picket share again, written as a product, so that it holds without a division. It ignores
  // the role, so an interdictor with enough lasers is in both categories.
  if (lasers > 0 && lasers >= 0.6f * (heavy + lasers)) cls.categories |= CategoryBit(TargetCategory::kPickets);
  return cls;
}

UnitClass SquadronClass(const BattleUnitSetup& entry, const SquadronSetup& setup) {
  UnitClass cls;
  cls.kind = static_cast<uint8_t>(UnitKind::kSquadron);
  cls.side = entry.side;
  cls.sizeCategory = 0;
  cls.facingPreference = 0;
  // Ions in any arc make a bomber, although only the fore guns count towards its damage below.
  const int64_t ions = int64_t{setup.fore.ion} + setup.aft.ion + setup.port.ion + setup.starboard.ion;
  if (ions > 0) {
    cls.role = static_cast<uint8_t>(ClassRole::kBomber);
  } else {
    cls.role = static_cast<uint8_t>(setup.torpedoes > 0 ? ClassRole::kMultiroleFighter : ClassRole::kInterceptor);
  }

  cls.radius = 8;
  // Acceleration equals top speed, so a craft reaches it in one unit of time. The floor of 1 keeps
  // every squadron able to move.
  cls.maxSpeed = cls.acceleration = static_cast<float>(std::max(1, setup.sublight)) * kRangeStep;
  cls.agility = static_cast<float>(std::max(0, setup.maneuverability)) + 1;
  cls.crewQuality = static_cast<float>(setup.detection);
  cls.hyperdrive = setup.hyperdrive;
  cls.hyperdriveBackup = setup.hyperdriveBackup;
  cls.hullMax = 8;
  cls.shieldMax = cls.fighterShields = static_cast<float>(std::max(0, setup.shield));
  cls.fightersPerSquadron = std::max(0, setup.squadSize);
  cls.torpedoes = std::max(0, setup.torpedoes);
  cls.torpedoRange = static_cast<float>(setup.torpedoRange) * kRangeStep;

  // A craft fights with its fore guns only.
  const float a = static_cast<float>(setup.fore.arclance);
  const float i = static_cast<float>(setup.fore.ion);
  const float l = static_cast<float>(setup.fore.laser);
  const float n = a + i + l;
  // The fire is averaged over the fore guns, so more guns of the same mix add nothing. Two
  // arclances and two lasers give (1 + 2) * 3 / 4 * 0.7 = 1.575 in a dogfight and (2 + 1/3) * 3 /
  // 4 = 1.75 against ships. Without fore guns the damages and gun ranges stay 0.
  if (n >= 1) {
    cls.dogfightDamage = (0.5f * a + l) * kRechargeToDamage / n * 0.7f;
    cls.antiShipLaserDamage = (a + l / 6) * kRechargeToDamage / n;
    cls.ionDamage = i * kRechargeToDamage / n;
    // A range counts only if the craft carries that gun in its fore arc.
    const float arclanceReach = a > 0 ? static_cast<float>(setup.range.arclance) * kRangeStep : 0.0f;
    const float laserReach = l > 0 ? static_cast<float>(setup.range.laser) * kRangeStep : 0.0f;
    cls.laserRange = std::max(arclanceReach, laserReach);
    cls.ionRange = i > 0 ? static_cast<float>(setup.range.ion) * kRangeStep : 0.0f;
  }
  cls.longRange = cls.closeRange = cls.optimalRange = std::max({cls.laserRange, cls.ionRange, cls.torpedoRange});
  // The sum for one craft times the squadron's size. The cast comes first, so 18 / 60 is not an
  // integer division: three torpedoes add 0.9. With the damages above, 0.7875 + 1.75 + 0.9 =
  // 3.4375 a craft, or 41.25 for twelve.
  cls.firepower = (0.5f * cls.dogfightDamage + cls.antiShipLaserDamage + 0.5f * cls.ionDamage +
                   static_cast<float>(cls.torpedoes) * 18 / 60) *
                  static_cast<float>(cls.fightersPerSquadron);
  cls.categories = CategoryBit(TargetCategory::kFighters);
  if (cls.role == static_cast<uint8_t>(ClassRole::kBomber)) cls.categories |= CategoryBit(TargetCategory::kBombers);
  return cls;
}

// A station gets no batteries, speed or shields; its firepower is a fixed figure, not a sum over
// weapons.
UnitClass StationClass(const BattleUnitSetup& entry, const StationSetup& setup) {
  UnitClass cls;
  cls.kind = static_cast<uint8_t>(UnitKind::kStation);
  cls.side = entry.side;
  cls.role = static_cast<uint8_t>(ClassRole::kBattleStation);
  cls.sizeCategory = 5;
  cls.facingPreference = 2;
  cls.radius = ClassRadius(entry.typeIndex, 4800);
  cls.hullMax = static_cast<float>(std::max(1, setup.hullMax));
  cls.hangarCapacity = std::max(0, setup.hangarFree);
  cls.firepower = 150;
  cls.categories = CategoryBit(TargetCategory::kOssarak);
  return cls;
}

// Characters and passengers only ride along.
UnitClass RiderClass(const BattleUnitSetup& entry) {
  // The kind stays 0 and the category set empty, so a rider fails the ship test in
  // BuildUnitClasses.
  UnitClass cls;
  cls.side = entry.side;
  cls.role = static_cast<uint8_t>(ClassRole::kTransport);
  cls.sizeCategory = 1;
  cls.facingPreference = 2;
  return cls;
}

}  // namespace

float HullLength(int32_t typeIndex) {
  if (typeIndex < 0 || typeIndex >= static_cast<int32_t>(std::size(kHullLengths))) return 0;
  return kHullLengths[typeIndex];
}

// Every setup yields exactly one class, riders included, which keeps class and unit indices equal.
// One setup without a payload drops the whole result.
std::optional<std::vector<UnitClass>> BuildUnitClasses(const World& world) {
  std::vector<UnitClass> classes;
  classes.reserve(world.unitSetups.size());
  for (const BattleUnitSetup& entry : world.unitSetups) {
    if (const ShipSetup* ship = entry.Ship()) {
      classes.push_back(ShipClass(entry, *ship));
    } else if (const SquadronSetup* squadron = entry.Squadron()) {
      classes.push_back(SquadronClass(entry, *squadron));
    } else if (const StationSetup* station = entry.Station()) {
      classes.push_back(StationClass(entry, *station));
    } else if (entry.Character() != nullptr || entry.Passenger() != nullptr) {
      classes.push_back(RiderClass(entry));
    } else {
      return std::nullopt;
    }
  }

  // Flagships and carriers are known only once every unit has its class.
  const auto isShip = [&classes](int32_t index) {
    // Ship references in the set-up are checked for range and kind, so one that names no ship
    // marks nothing.
    return index >= 0 && static_cast<size_t>(index) < classes.size() &&
           classes[index].kind == static_cast<uint8_t>(UnitKind::kShip);
  };
  for (const BattleUnitSetup& entry : world.unitSetups) {
    if (const CharacterSetup* character = entry.Character()) {
      if ((character->admiral != 0 || character->commander != 0) && isShip(character->ship)) {
        classes[character->ship].categories |= CategoryBit(TargetCategory::kFlagships);
      }
    } else if (const SquadronSetup* squadron = entry.Squadron()) {
      // Set by any squadron based on the ship, whatever the ship's role; several squadrons set the
      // same bit again.
      if (isShip(squadron->carrier)) classes[squadron->carrier].categories |= CategoryBit(TargetCategory::kCarriers);
    }
  }
  return classes;
}

}  // namespace qor::battle
