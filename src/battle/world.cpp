// The battle world: its generator, the queries the passes share, groups, unit names, the log and the tick.
#include "battle/world.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <utility>

#include "battle/craft_run.h"
#include "battle/ship_grid.h"

namespace qor::battle {

namespace {

constexpr uint64_t kPcgMultiplier = 6364136223846793005ULL;
constexpr uint64_t kSeedOffset = 0x413d961cd6d05809ULL;
constexpr uint64_t kSeedIncrement = 0xb74ee3dULL;
// Doctrine fields whose override takes a ship out of its group's manoeuvre: role, range, approach,
// formation, the strike-steering flag and the escort target.
constexpr uint32_t kIndependentShipFields = 0x1607;

// One name per type index: capital-ship classes first, then the fighter classes, then the battle station.
constexpr std::string_view kClassNames[] = {
    "Bastion Cruiser",   "Warden Frigate",   "Lancer Corvette",  "Sentry Cutter",     "Herald Carrier",
    "Skiff Gunboat",     "Aegis Frigate",    "Harbor Transport", "Wisp Picket",       "Talon Escort",
    "Ardent Destroyer",  "Tern Courier",     "Vanguard Cruiser", "Pike Corvette",     "Rampart Carrier",
    "Drift Tender",      "Spur Cutter",      "Keel Frigate",     "Mantle Escort",     "Sovereign Cruiser",
    "Tyrant Destroyer",  "Colossus Dreadnought", "Gnat Patrol",  "Warder Frigate",    "Dominion Cruiser",
    "Citadel Destroyer", "Snare Interdictor", "Hauler Transport", "Bulwark Frigate",   "Swift Fighter",
    "Striker Fighter",   "Hammer Bomber",    "Needle Interceptor", "Viper Fighter",   "Raptor Interceptor",
    "Anvil Bomber",      "Shrike Fighter",   "Orbital Bastion"};
static_assert(std::size(kClassNames) == 38);

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

// A squadron's shield fraction from the shields of its live craft added up in run order.
float SquadronShieldFraction(const UnitClass* unitClass, const Squadron& squadron, float sum) {
  return Clamp01(sum / (unitClass->fighterShields * static_cast<float>(squadron.alive)));
}

// StatusBits of a unit of class `cls` (none for a unit without one) from what it stands at.
uint32_t StatusBitsFrom(const UnitClass* cls, float shieldFraction, float hullFraction, bool withdrawing,
                        bool tractored) {
  uint32_t bits = cls != nullptr ? cls->categories : 0;
  if (shieldFraction <= 0) bits |= CategoryBit(TargetCategory::kShieldsDown);
  if (hullFraction < 0.5f) bits |= CategoryBit(TargetCategory::kDamaged);
  if (withdrawing) bits |= CategoryBit(TargetCategory::kWithdrawing);
  if (tractored) bits |= CategoryBit(TargetCategory::kTractored);
  return bits | CategoryBit(TargetCategory::kNearest);
}

bool NamedKind(uint8_t setupKind) {
  const auto kind = static_cast<SetupKind>(setupKind);
  return kind == SetupKind::kShip || kind == SetupKind::kSquadron || kind == SetupKind::kStation;
}

}  // namespace

uint32_t World::NextRandom() {
  const uint64_t old = rngState;
  rngState = old * kPcgMultiplier + rngIncrement;
  const uint32_t x = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
  const uint32_t rotation = static_cast<uint32_t>(old >> 59);
  return (x >> rotation) | (x << ((32 - rotation) & 31));
}

uint32_t World::RandomBelow(uint32_t n) {
  return static_cast<uint32_t>((static_cast<uint64_t>(NextRandom()) * n) >> 32);
}

float World::RandomFraction() { return static_cast<float>(NextRandom() >> 8) * (1.0f / 16777216.0f); }

void World::SeedRandom(uint32_t seedValue) {
  rngState = static_cast<uint64_t>(seedValue) * kPcgMultiplier + kSeedOffset;
  rngIncrement = kSeedIncrement;
}

int32_t ListOwners::Find(const World& world, int32_t group) {
  const Group& g = world.groups[static_cast<size_t>(group)];
  // The gathered groups' lists differ from one another, so the one of the same number is the one a search
  // would find. Every gathered group was looked at this pass, so its number holds.
  if (static_cast<size_t>(group) < known_.size()) {
    const Known& own = known_[static_cast<size_t>(group)];
    if (own.list != 0 && own.decision == g.nextDecisionTick) {
      const std::array<int32_t, kKept>& owners = owners_[g.side & 1];
      const size_t count = count_[g.side & 1];
      for (size_t k = 1; k <= std::min(count, kKept); ++k) {
        const int32_t owner = owners[(count - k) % kKept];
        if (known_[static_cast<size_t>(owner)].list == own.list) return owner;
      }
    }
  }
  return Search(world, group);
}

int32_t ListOwners::Search(const World& world, int32_t group) {
  const Group& g = world.groups[static_cast<size_t>(group)];
  std::array<int32_t, kKept>& owners = owners_[g.side & 1];
  size_t& count = count_[g.side & 1];
  if (known_.size() < world.groups.size()) known_.resize(world.groups.size());
  Known& own = known_[static_cast<size_t>(group)];
  const bool kept = own.list != 0 && own.decision == g.nextDecisionTick;
  if (!kept) own = {0, g.nextDecisionTick};
  for (size_t k = 1; k <= std::min(count, kKept); ++k) {
    const int32_t owner = owners[(count - k) % kKept];
    if (!SameUnitsInOrder(world.groups[static_cast<size_t>(owner)].targets, g.targets)) continue;
    const int64_t found = known_[static_cast<size_t>(owner)].list;
    if (!kept) {
      own.list = found;
    } else {
      // The two numbers name the same units in order: the groups of the owner's take this one's, so that
      // the others of this one's find the owner by number.
      for (Known& other : known_) other.list = other.list == found ? own.list : other.list;
    }
    return owner;
  }
  if (!kept) own.list = ++listsNumbered_;
  owners[count % kKept] = group;
  ++count;
  return group;
}

ShipDoctrine World::EffectiveShipDoctrine(int32_t unit) const {
  ShipDoctrine doctrine;
  if (!ValidUnit(unit)) return doctrine;
  const Unit& u = units[static_cast<size_t>(unit)];
  if (const Group* group = GroupAt(u.group)) doctrine = group->shipDoctrine;
  // Most units override nothing; a merge with no bits would copy nothing.
  if (u.overrideMask != 0) MergeShipDoctrine(doctrine, u.shipDoctrine, u.overrideMask);
  return doctrine;
}

FlightDoctrine World::EffectiveFlightDoctrine(int32_t unit) const {
  FlightDoctrine doctrine;
  if (!ValidUnit(unit)) return doctrine;
  const Unit& u = units[static_cast<size_t>(unit)];
  if (const Group* group = GroupAt(u.group)) doctrine = group->flightDoctrine;
  if (u.overrideMask != 0) MergeFlightDoctrine(doctrine, u.flightDoctrine, u.overrideMask);
  return doctrine;
}

const std::vector<UnitOrder>& World::EffectiveOrders(int32_t unit) const {
  static const std::vector<UnitOrder> kNone;
  if (!ValidUnit(unit)) return kNone;
  const Unit& u = units[static_cast<size_t>(unit)];
  if (!u.orders.empty()) return u.orders;
  if (const Group* group = GroupAt(u.group)) return group->orders;
  return u.orders;
}

bool World::ActsIndependently(int32_t unit) const {
  if (!ValidUnit(unit)) return false;
  const Unit& u = units[static_cast<size_t>(unit)];
  if (!u.orders.empty() || GroupAt(u.group) == nullptr) return true;
  return u.kind == static_cast<uint8_t>(UnitKind::kShip) && (u.overrideMask & kIndependentShipFields) != 0;
}

float World::ShieldFraction(int32_t unit) const {
  const UnitClass* unitClass = ValidUnit(unit) && static_cast<size_t>(unit) < classes.size()
                                   ? &classes[static_cast<size_t>(unit)]
                                   : nullptr;
  if (const Ship* ship = ShipOf(unit)) {
    return unitClass != nullptr && unitClass->shieldMax > 0 ? Clamp01(ship->shields / unitClass->shieldMax) : 0.0f;
  }
  if (const Squadron* squadron = SquadronOf(unit)) {
    if (unitClass == nullptr || unitClass->fighterShields <= 0 || squadron->alive <= 0) return 0.0f;
    float sum = 0;
    const CraftRun run = CraftRunOf(*this, *squadron);
    for (size_t k = run.first; k < run.end; ++k) {
      const ConstFighterRef craft = fighters[k];
      if (craft.alive) sum += craft.shields;
    }
    return SquadronShieldFraction(unitClass, *squadron, sum);
  }
  return 1.0f;
}

bool World::IsWithdrawing(int32_t unit) const {
  if (const Ship* ship = ShipOf(unit)) return ship->withdrawing != 0;
  if (const Squadron* squadron = SquadronOf(unit)) return squadron->withdrawing != 0;
  if (const Station* station = StationOf(unit)) return station->withdrawing != 0;
  return false;
}

uint32_t World::StatusBits(int32_t unit) const {
  if (!ValidUnit(unit)) return 0;
  return StatusBitsWith(unit, ShieldFraction(unit));
}

uint32_t World::StatusBitsWith(int32_t unit, float shieldFraction) const {
  const Ship* ship = ShipOf(unit);
  const UnitClass* unitClass =
      static_cast<size_t>(unit) < classes.size() ? &classes[static_cast<size_t>(unit)] : nullptr;
  return StatusBitsFrom(unitClass, shieldFraction, HullFraction(unit), IsWithdrawing(unit),
                        ship != nullptr && ship->tractorPull > 0);
}

float World::CommandReduction(int side) const {
  const int index = SideIndex(side);
  return index < kSideCount ? 1.0f - 0.4f * sides[static_cast<size_t>(index)].command : 1.0f;
}

int32_t World::AddGroup(uint8_t side, bool isFlight, std::string name) {
  Group group;
  group.id = static_cast<int32_t>(groups.size());
  group.side = side;
  group.isFlight = isFlight ? 1 : 0;
  group.name = std::move(name);
  group.nextDecisionTick = group.id % kGroupDecisionTicks;
  groups.push_back(std::move(group));
  scratch.withdrawalShips.made = false;
  return groups.back().id;
}

void World::MoveToGroup(int32_t unit, int32_t group) {
  if (!ValidUnit(unit)) return;
  // The group's doctrine may hold another withdrawal rule.
  scratch.withdrawalShips.made = false;
  Unit& u = units[static_cast<size_t>(unit)];
  if (Group* old = GroupAt(u.group)) {
    auto at = std::lower_bound(old->members.begin(), old->members.end(), unit);
    if (at != old->members.end() && *at == unit) old->members.erase(at);
  }
  Group* target = GroupAt(group);
  u.group = target != nullptr ? group : -1;
  if (target == nullptr) return;
  auto at = std::lower_bound(target->members.begin(), target->members.end(), unit);
  if (at == target->members.end() || *at != unit) target->members.insert(at, unit);
}

namespace {

std::string_view LabelOf(int32_t typeIndex, std::string_view classLabel) {
  if (typeIndex >= 0 && static_cast<size_t>(typeIndex) < std::size(kClassNames)) {
    return kClassNames[static_cast<size_t>(typeIndex)];
  }
  return classLabel;
}

void AppendDecimal(std::string& text, int64_t number) {
  char digits[24];
  const std::to_chars_result written = std::to_chars(std::begin(digits), std::end(digits), number);
  text.append(digits, written.ptr);
}

// Appends the shown name to the text: the unit's own name when it has one that is not a number, else the
// label (or the kind) with the number; true for an own name.
bool AppendUnitName(std::string& text, std::string_view label, bool isSquadron, std::string_view ownName,
                    int32_t ordinal) {
  const std::string_view own = TrimBlanks(ownName);
  if (!own.empty() && !AllDigits(own)) {
    text.append(own);
    return true;
  }
  if (label.empty()) {
    text.append(isSquadron ? "Squadron" : "Ship");
  } else {
    text.append(label);
    if (isSquadron) text.append(" Squadron");
  }
  text.push_back(' ');
  if (!own.empty()) {
    text.append(own);
  } else {
    AppendDecimal(text, ordinal);
  }
  return false;
}

}  // namespace

UnitName FormatUnitName(int32_t typeIndex, bool isSquadron, std::string_view ownName, std::string_view classLabel,
                        int32_t ordinal) {
  UnitName result;
  result.label = std::string(LabelOf(typeIndex, classLabel));
  result.proper = AppendUnitName(result.name, result.label, isSquadron, ownName, ordinal);
  return result;
}

int32_t World::UnitOrdinal(int32_t unit) const {
  const BattleUnitSetup& setup = unitSetups[static_cast<size_t>(unit)];
  int32_t ordinal = 1;
  for (size_t i = 0; i < static_cast<size_t>(unit); ++i) {
    const BattleUnitSetup& before = unitSetups[i];
    if (NamedKind(before.Kind()) && before.side == setup.side && before.typeIndex == setup.typeIndex) ++ordinal;
  }
  return ordinal;
}

UnitName World::UnitDisplayName(int32_t unit, std::string_view classLabel) const {
  if (unit < 0 || static_cast<size_t>(unit) >= unitSetups.size()) return {};
  const BattleUnitSetup& setup = unitSetups[static_cast<size_t>(unit)];
  const std::string_view label = classLabel.empty() ? std::string_view(setup.className) : classLabel;
  return FormatUnitName(setup.typeIndex, setup.Kind() == static_cast<uint8_t>(SetupKind::kSquadron), setup.name,
                        label, UnitOrdinal(unit));
}

void World::AppendUnitEventName(std::string& text, int32_t unit) const {
  if (unit < 0 || static_cast<size_t>(unit) >= unitSetups.size()) return;
  const BattleUnitSetup& setup = unitSetups[static_cast<size_t>(unit)];
  const int role = ValidUnit(unit) && static_cast<size_t>(unit) < classes.size()
                       ? classes[static_cast<size_t>(unit)].role
                       : -1;
  const std::string_view roleName = RoleName(role);
  const std::string_view label = roleName.empty() ? std::string_view(setup.className) : roleName;
  AppendUnitName(text, LabelOf(setup.typeIndex, label), setup.Kind() == static_cast<uint8_t>(SetupKind::kSquadron),
                 setup.name, UnitOrdinal(unit));
}

std::string World::UnitEventName(int32_t unit) const {
  std::string name;
  AppendUnitEventName(name, unit);
  return name;
}

void World::AppendLogPiece(std::string& text, int64_t number) const { AppendDecimal(text, number); }

std::string World::TargetName(int32_t unit) const { return ValidUnit(unit) ? UnitEventName(unit) : std::string(); }

const Station* World::StationInPlay(uint8_t side) const {
  for (const Station& station : stations) {
    if (InPlay(station.unit) && units[static_cast<size_t>(station.unit)].side == side) return &station;
  }
  return nullptr;
}

Station* World::StationInPlay(uint8_t side) {
  return const_cast<Station*>(static_cast<const World&>(*this).StationInPlay(side));
}

void World::AddMarker(uint8_t kind, Point position, float size, int32_t unit) {
  if (!markers.empty() && markers.back().tick > tick) scratch.markersInTickOrder = false;
  markers.push_back(BattleMarker{kind, position, size, tick, unit});
}

void World::Tick() {
  if (finished) return;
  if (result != 0) {
    // The aftermath: ships drift on their last course while the screen shows the result.
    RememberPositions();
    MoveShips();
    FlyAndPlaceSquadrons();
    std::erase_if(shots, [this](const Shot& shot) { return shot.arrivalTick <= tick; });
    AdvanceClock();
    finished = tick >= endTick ? 1 : 0;
    return;
  }
  UpdateOrders();
  RememberPositions();
  UpdateCommandState();
  UpdateTractorBeams();
  DecideGroups();
  DecideShips();
  DecideSquadrons();
  MoveShips();
  FlyAndPlaceSquadrons();
  ResolveShots();
  FireShipBatteries();
  FireBatteries();
  FireFighters();
  RunDamageControl();
  RunHangars();
  UpdateWithdrawals();
  UpdateBattleStations();
  AdvanceClock();
  CheckEnd();
}

void World::FlyAndPlaceSquadrons() {
  std::vector<FlownPlace>& placed = scratch.flownPlaces;
  if (placed.size() != squadrons.size()) placed.assign(squadrons.size(), FlownPlace{});
  FlyFighters(placed);
  UpdateSquadronCentroids(placed);
}

void World::RememberPositions() {
  // Hundreds of units and thousands of craft at a few moves each: unrolled, the loops' own counts and
  // tests stop outweighing the copies.
#pragma GCC unroll 4
  for (Unit& unit : units) {
    unit.prevPosition = unit.position;
    unit.prevHeading = unit.heading;
  }
  // A heading kept as a sum begins the tick as that sum; the fields copied above hold every other.
  if (squadronHeadings.Enabled()) squadronHeadings.Remember();
  // Craft move only while their squadron is in space, and a launch sets both places alike: the craft of a
  // squadron out of space keep the places copied the first time they were passed over out of space. The
  // first pass copies every craft, those of no squadron too.
  std::vector<uint8_t>& settled = scratch.craftPlacesSettled;
  const bool first = settled.size() != squadrons.size();
  if (first) settled.assign(squadrons.size(), 0);
  // The tables in locals: a store to the byte flags could otherwise stand for a store to any of them, and
  // each squadron would read them again.
  const Point* const position = fighters.Positions();
  Point* const prevPosition = fighters.PrevPositions();
  const float* const heading = fighters.Headings();
  float* const prevHeading = fighters.PrevHeadings();
  const size_t craftCount = fighters.size();
  const Squadron* const squadronAt = squadrons.data();
  uint8_t* const settledAt = settled.data();
  // Column to column: two straight copies.
  const auto remember = [=](size_t from, size_t end) {
    std::copy(position + from, position + end, prevPosition + from);
    std::copy(heading + from, heading + end, prevHeading + from);
  };
  if (first) remember(0, craftCount);
  // Only the squadrons the flight last kept in the battle (all before it first kept them): one destroyed or
  // jumped leaves the list in the flight of the tick after it went, once this pass found it out of space and
  // copied its craft's places, and nothing moves its craft from then on.
  SquadronsMaybeInBattle(*this).ForEach([&](size_t s) {
    const Squadron& squadron = squadronAt[s];
    const bool inSpace = squadron.state == static_cast<uint8_t>(SquadronState::kInSpace);
    if (!inSpace && settledAt[s] != 0) return;
    settledAt[s] = inSpace ? 0 : 1;
    if (first) return;
    const CraftRun run = CraftRunOf(squadron, craftCount);
    remember(run.first, run.end);
  });
}

void World::DecideGroups() {
  for (size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].nextDecisionTick > tick) continue;
    groups[i].nextDecisionTick = static_cast<int32_t>(tick + kGroupDecisionTicks);
    if (groups[i].isFlight) continue;
    // The task forces deciding in one tick damage nobody: a ship's damage rate at its target holds for
    // all of them.
    if (!scratch.fireRatesOpen) {
      scratch.fireRates.assign(ships.size(), FireRate{});
      // Each ship's best arcs are kept from tick to tick where, as the craft sums, only the battle's own
      // passes write the world: those never change a class.
      const bool keepArcs = scratch.craftSums.Enabled();
      bool arcsMade = false;
      if (keepArcs && scratch.shipBestArcs.size() != ships.size()) {
        scratch.shipBestArcs.assign(ships.size(), KeptBestArcs{});
        arcsMade = true;
      }
      // In a battle's world the rates made for an earlier tick serve again once they forget what they worked
      // out: a ship's unit is the one it was set up with, and the best arcs stay where they were while kept.
      if (!keepArcs || arcsMade || scratch.shipRates.size() != ships.size() || !scratch.shipRatesKeepArcs) {
        scratch.shipRates.clear();
        for (size_t s = 0; s < ships.size(); ++s) {
          scratch.shipRates.emplace_back(*this, ships[s].unit, keepArcs ? &scratch.shipBestArcs[s] : nullptr);
        }
        scratch.shipRatesKeepArcs = keepArcs;
      } else {
        for (SteadyDamageRates& rates : scratch.shipRates) rates.Forget();
      }
      // A standing is known for this tick once its stamp is this tick's, so no walk clears the last tick's
      // (and the squadrons' decisions fill them afresh with none).
      if (scratch.standing.size() != units.size() || scratch.standingStamp == std::numeric_limits<uint16_t>::max()) {
        scratch.standing.assign(units.size(), UnitStanding{});
        scratch.standingStamp = 0;
      }
      ++scratch.standingStamp;
      for (SideTargets& kept : scratch.sideTargets) kept.filled = false;
      scratch.entryViewsKept = false;
      scratch.builtSortedGroup = -1;
      scratch.escortGoalCount = 0;
      scratch.sideShipsKept = false;
      scratch.fireRatesOpen = true;
    }
    const auto group = static_cast<int32_t>(i);
    BuildGroupTargets(group);
    DecideGroupTargets(group);
    ManoeuvreGroup(group);
    // The side's ships aim anew: the other side's lists, which mark who threatens what they spare, go.
    for (size_t side = 0; side < scratch.sideTargets.size(); ++side) {
      if (side != groups[i].side) scratch.sideTargets[side].filled = false;
    }
  }
  scratch.fireRatesOpen = false;
}

UnitStanding World::StandingOf(int32_t unit) {
  if (!scratch.fireRatesOpen || !ValidUnit(unit) || static_cast<size_t>(unit) >= scratch.standing.size()) {
    return FreshStanding(unit);
  }
  UnitStanding& known = scratch.standing[static_cast<size_t>(unit)];
  if (known.stamp != scratch.standingStamp) {
    known = FreshStanding(unit);
    known.stamp = scratch.standingStamp;
  }
  return known;
}

UnitStanding World::FreshStanding(int32_t unit) const {
  // A ship's record and class are looked up once for its hit points and every status bit: the task
  // forces and the squadrons deciding ask this of each target they weigh.
  if (const Ship* ship = ShipOf(unit)) {
    const UnitClass* unitClass = ClassIfAny(unit);
    const float fraction =
        unitClass != nullptr && unitClass->shieldMax > 0 ? Clamp01(ship->shields / unitClass->shieldMax) : 0.0f;
    const uint32_t status = StatusBitsFrom(unitClass, fraction, ClassHullFraction(ship->hull, unitClass),
                                           ship->withdrawing != 0, ship->tractorPull > 0);
    return UnitStanding{ship->hull + ship->shields, status, 1};
  }
  const Squadron* squadron = SquadronOf(unit);
  if (squadron == nullptr) return UnitStanding{HitPoints(unit), StatusBits(unit), 1};
  // One walk of the craft adds up both sums, each in run order as HitPoints and ShieldFraction do.
  const KeptCraftSums::Sums sums = CraftSumsOf(*this, static_cast<size_t>(squadron - squadrons.data()));
  const UnitClass* unitClass =
      static_cast<size_t>(unit) < classes.size() ? &classes[static_cast<size_t>(unit)] : nullptr;
  const bool shieldsKept = unitClass != nullptr && unitClass->fighterShields > 0 && squadron->alive > 0;
  const float fraction = shieldsKept ? SquadronShieldFraction(unitClass, *squadron, sums.shields) : 0.0f;
  const uint32_t status =
      StatusBitsFrom(unitClass, fraction, SquadronHullFraction(*squadron), squadron->withdrawing != 0, false);
  return UnitStanding{sums.hitPoints, status, 1};
}

void World::KeepCraftSums() {
  KeptCraftSums& kept = scratch.craftSums;
  if (!kept.Enabled()) return;
  kept.Fit(squadrons.size());
  SquadronsMaybeInBattle(*this).ForEach([&](size_t at) {
    if (!kept.Known(at)) kept.Keep(at, AddUpCraft(fighters, CraftRunOf(*this, squadrons[at])));
  });
}

float World::FreshFireAt(int32_t ship, int32_t target) {
  if (!scratch.fireRatesOpen || ship < 0 || static_cast<size_t>(ship) >= scratch.fireRates.size()) {
    return DamageRate(ships[static_cast<size_t>(ship)].unit, target, true);
  }
  FireRate& known = scratch.fireRates[static_cast<size_t>(ship)];
  if (known.target != target) {
    known.target = target;
    // The kept rates stand for targets in play only.
    const SteadyDamageRates* rates = KeptRates(ships[static_cast<size_t>(ship)].unit);
    known.rate = rates != nullptr && InPlay(target) ? rates->At(target)
                                                    : DamageRate(ships[static_cast<size_t>(ship)].unit, target, true);
  }
  return known.rate;
}

const SteadyDamageRates* World::KeptRates(int32_t unit) const {
  if (!scratch.fireRatesOpen) return nullptr;
  const Ship* ship = ShipOf(unit);
  if (ship == nullptr) return nullptr;
  const auto at = static_cast<size_t>(ship - ships.data());
  return at < scratch.shipRates.size() ? &scratch.shipRates[at] : nullptr;
}

void World::DecideShips() {
  // Ships mostly decide on the same few ticks: on the others, a battle's world knows no ship in play is due.
  KeptShipDecisions& kept = scratch.shipDecisions;
  if (kept.enabled && tick < kept.soonest) {
    CloseSteering();
    return;
  }
  int64_t soonest = std::numeric_limits<int64_t>::max();
  // Decisions move nobody, so one grid of the ships in play, and each task force's targets where they
  // stand, serve every ship deciding this tick.
  bool gridBuilt = false;
  const PlacesMaybeInBattle walk = ShipsMaybeInBattle();
  for (size_t n = 0; n < walk.Count(); ++n) {
    const size_t i = walk[n];
    Ship& ship = ships[i];
    if (!InPlay(ship.unit)) continue;
    if (ship.nextDecisionTick > tick) {
      soonest = std::min<int64_t>(soonest, ship.nextDecisionTick);
      continue;
    }
    ship.nextDecisionTick = static_cast<int32_t>(tick + kShipDecisionTicks);
    soonest = std::min<int64_t>(soonest, ship.nextDecisionTick);
    if (!gridBuilt) {
      scratch.grid.Rebuild(*this);
      OpenSteering();
    }
    gridBuilt = true;
    DecideShip(static_cast<int32_t>(i), scratch.grid);
  }
  kept.soonest = soonest;
  CloseSteering();
}

void World::AdvanceClock() {
  ++tick;
  const auto expired = [this](const BattleMarker& marker) { return marker.tick < tick - kMarkerLifeTicks; };
  const auto byTick = [](const BattleMarker& a, const BattleMarker& b) { return a.tick < b.tick; };
  // Markers in tick order expire from the front: the walk stops at the first that stays, and those after it
  // move up unasked, one by one (a list this short costs fewer instructions so than by erase's block move).
  if (scratch.markersInTickOrder) {
    const auto gone = static_cast<size_t>(std::find_if_not(markers.begin(), markers.end(), expired) - markers.begin());
    if (gone == 0) return;
    BattleMarker* const at = markers.data();
    const size_t kept = markers.size() - gone;
    for (size_t k = 0; k < kept; ++k) at[k] = at[k + gone];
    markers.erase(markers.begin() + static_cast<std::ptrdiff_t>(kept), markers.end());
    return;
  }
  std::erase_if(markers, expired);
  scratch.markersInTickOrder = scratch.craftSums.Enabled() && std::is_sorted(markers.begin(), markers.end(), byTick);
}

BattleSetup SetupCopyOf(const World& world) {
  BattleSetup setup;
  setup.systemName = world.systemName;
  setup.picture = world.picture;
  setup.systemDestroyed = world.systemDestroyed;
  setup.heldFirst = world.heldFirst;
  setup.control = world.control;
  setup.opponentAi = world.opponentAi;
  setup.humanIsNotAlliance = world.humanIsNotAlliance;
  setup.seed = world.seed;
  setup.sideParams = world.sideParams;
  setup.units = world.unitSetups;
  setup.defenses = world.defenseSetups;
  return setup;
}

}  // namespace qor::battle
