// The scripted battle's scenario and its simulation: targets, movement, fire, damage, tractor locks, the
// gravity well, withdrawal and the station's charge.
#include "battle_ui/fake/fake_battle.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace qor::battle_ui {

namespace {

// Headings are in radians, counter-clockwise from the positive x axis, and Wrap keeps them within
// half a turn either way.
constexpr float kPi = std::numbers::pi_v<float>;
// Time one Step advances: twenty steps make one unit of the time that speeds, reloads and
// durations are given in. Log repeats the value as its own 0.05f, so the two must change together.
constexpr float kDt = 0.05f;

// Brings an angle into -pi to pi; wrapping the difference of two headings gives the shorter turn
// between them, with its sign. It takes off one turn per pass, so the angle must be finite and not
// many turns away: 3.5 becomes about -2.78.
float Wrap(float angle) {
  while (angle > kPi) angle -= 2 * kPi;
  while (angle < -kPi) angle += 2 * kPi;
  return angle;
}

float Distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Stats shared by the ships of one class. The ranges are in hundreds of world units and indexed by
// weapon kind 0 to 2; AddShip and Fire multiply by 100, so 55 reaches 5500. Fire works from the
// ranges and never reads the weapon counts, which are just copied to the unit.
struct ShipClass {
  int32_t code;
  float speed;
  float turnRate;
  float hull;
  float shields;
  float reload;
  uint8_t broadside;
  std::array<int32_t, 3> ranges;
  std::array<int32_t, 12> weapons;
};

// The last row serves every code the table does not name.
constexpr std::array<ShipClass, 10> kShipClasses = {{
    {0, 240, 0.35f, 1500, 600, 1.1f, 1, {55, 45, 20}, {60, 30, 10, 20, 10, 10, 110, 50, 10, 110, 50, 10}},
    {2, 300, 0.5f, 700, 500, 1.0f, 1, {45, 0, 20}, {40, 0, 20, 0, 0, 0, 80, 0, 20, 80, 0, 20}},
    {3, 300, 0.45f, 600, 200, 1.0f, 0, {50, 0, 20}, {60, 0, 30, 0, 0, 30, 10, 0, 30, 10, 0, 30}},
    {4, 120, 0.2f, 600, 200, 1.6f, 0, {0, 0, 20}, {0, 0, 30, 0, 0, 30, 0, 0, 30, 0, 0, 30}},
    {5, 480, 0.8f, 300, 100, 0.7f, 0, {0, 0, 22}, {0, 0, 40, 0, 0, 40, 0, 0, 40, 0, 0, 40}},
    {16, 300, 0.6f, 400, 150, 0.6f, 0, {0, 0, 22}, {0, 0, 60, 0, 0, 60, 0, 0, 60, 0, 0, 60}},
    {17, 180, 0.3f, 900, 600, 1.5f, 0, {40, 0, 20}, {20, 0, 40, 0, 0, 20, 10, 0, 40, 10, 0, 40}},
    {19, 240, 0.4f, 1200, 200, 1.2f, 0, {50, 0, 0}, {90, 0, 0, 0, 0, 0, 80, 0, 0, 80, 0, 0}},
    {20, 240, 0.35f, 2200, 400, 1.0f, 0, {60, 50, 20}, {100, 100, 20, 20, 0, 10, 50, 30, 10, 50, 30, 10}},
    {-1, 300, 0.5f, 600, 200, 1.2f, 0, {45, 0, 20}, {40, 0, 20, 10, 0, 10, 30, 0, 20, 30, 0, 20}},
}};

// Remaps the code for the lookup alone: the unit itself keeps 27 as its class code while taking
// the stats of row 4.
const ShipClass& ShipClassOf(int32_t code) {
  if (code == 27) code = 4;  // the Empire's carrier is built like the Alliance's
  for (const ShipClass& row : kShipClasses) {
    if (row.code == code) return row;
  }
  return kShipClasses.back();
}

// Shields are given per craft: twelve craft with a factor of 2 start with 24 shield points.
struct SquadronClass {
  int32_t code;
  float speed;
  float turnRate;
  float shieldFactor;
};

// A code without a row here gets the default stats AddSquadron starts from.
constexpr std::array<SquadronClass, 7> kSquadronClasses = {{
    {29, 800, 1.6f, 2},
    {30, 700, 1.2f, 3},
    {31, 1100, 2.2f, 1},
    {32, 900, 1.9f, 0},
    {33, 900, 1.9f, 0},
    {34, 1000, 2.2f, 0},
    {35, 650, 1.2f, 0},
}};

// These squadrons get a chance of an extra shot of kind 3 in Fire, against ships at close range.
bool IsBomber(int32_t code) { return code == 29 || code == 30 || code == 35; }

// While a ship of this class is active, UpdateWithdrawals may keep the other side's ships from
// jumping.
constexpr int32_t kGravityWellClass = 17;
constexpr int32_t kTractorClass = 20;
// Greatest distance in world units at which UpdateTractors lets a holder keep its target.
constexpr float kTractorReach = 3000;

// Positions are those of the first copy when there is just one; BuildCopy adds its offset to y.
struct ShipPlacement {
  int32_t group;  // task force 0..2
  int32_t classCode;
  float x;
  float y;
  float size;
  const char* name;
  const char* className;
};
struct SquadronPlacement {
  int32_t classCode;
  int32_t craft;
  float x;
  float y;
  const char* name;
  const char* className;
};

// Row order matters: AddShip makes the first ship of a side the flagship, and ids follow the rows.
constexpr std::array<ShipPlacement, 7> kAllianceShips = {{
    {0, 0, -4200, 1400, 400, "Valiant", "Line cruiser"},
    {0, 0, -4400, -1500, 400, "Resolute", "Line cruiser"},
    {0, 2, -3500, 0, 220, "Swiftblade", "Strike frigate"},
    {1, 3, -3400, 3000, 180, "Warden", "Escort frigate"},
    {1, 5, -3000, -3000, 90, "Spark", "Corvette"},
    {1, 5, -2900, 2300, 90, "Ember", "Corvette"},
    {2, 4, -6500, 0, 260, "Haven", "Carrier"},
}};
// The order must be that of the groups, as row n belongs to the side's group 3 + n, which also
// takes its name.
constexpr std::array<SquadronPlacement, 3> kAllianceSquadrons = {{
    {29, 12, -2200, 900, "Red Lance", "Starfighter squadron"},
    {30, 10, -2400, -900, "Blue Lance", "Starfighter squadron"},
    {31, 6, -2000, -2100, "Gold Lance", "Starfighter squadron"},
}};
constexpr std::array<ShipPlacement, 6> kEmpireShips = {{
    {0, 20, 4300, 1200, 450, "Dominion", "Heavy destroyer"},
    {0, 20, 4600, -1600, 450, "Sovereign", "Heavy destroyer"},
    {1, 19, 3600, -100, 320, "Scourge", "Line destroyer"},
    {1, 17, 7600, 300, 240, "Anchor", "Gravity-well cruiser"},
    {1, 16, 3400, 2900, 120, "Watcher", "Picket frigate"},
    {2, 27, 8200, 2600, 260, "Brood", "Carrier"},
}};
constexpr std::array<SquadronPlacement, 3> kEmpireSquadrons = {{
    {33, 12, 2400, 800, "Talon", "Scythe fighter squadron"},
    {34, 12, 2600, -1200, "Razor", "Wraith interceptor squadron"},
    {35, 8, 3000, 2000, "Hammer", "Maul bomber squadron"},
}};

}  // namespace

// The seed fixes the whole random sequence, so the same seed, copies and calls replay the same
// battle. Copies are stacked along y around 0, 9000 apart: two sit at -4500 and 4500, three at
// -9000, 0 and 9000.
FakeBattle::FakeBattle(uint32_t seed, int32_t copies)
    : random_((static_cast<uint64_t>(seed) << 17) ^ 0x853C49E6748FEA9BULL) {
  for (int32_t i = 0; i < copies; ++i) {
    BuildCopy(i, (static_cast<float>(i) - static_cast<float>(copies - 1) / 2.0f) * 9000.0f);
  }
  // Summed once the copies are built, so a station added later does not count towards the initial
  // strength.
  for (const Unit& unit : units_) initialStrength_[unit.side] += unit.maxHull + unit.maxShields;
  zones_ = {Zone{-4200, 0, 3800}, Zone{5200, 600, 4200}};
}

// Steps a 64-bit linear congruential generator, whose unsigned overflow is the intended modulus.
// The top 24 bits over 2^24 fit a float exactly, so the result is at least 0 and always below 1.
// Each call advances the shared state: adding, dropping or reordering one changes every later
// draw.
float FakeBattle::Draw() {
  random_ = random_ * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<float>(static_cast<double>(random_ >> 40) / 16777216.0);
}

// Creates the groups of both sides before any unit, because AddShip and AddSquadron enter members
// into groups that must already exist. Each side takes six consecutive ids, three task forces and
// then three squadrons, so the first copy holds 0 to 5 and 6 to 11 and the second starts at 12.
void FakeBattle::BuildCopy(int32_t copy, float offset) {
  const std::string groupSuffix = copy == 0 ? std::string() : " " + std::to_string(copy + 1);
  // The first copy keeps the plain names; the second gets "Valiant2" for a unit and "Red Lance 2"
  // for a group.
  const std::string unitSuffix = copy == 0 ? std::string() : std::to_string(copy + 1);
  std::array<int32_t, 2> firstGroup{};
  auto addGroups = [&](uint8_t side, const std::array<SquadronPlacement, 3>& squadrons) {
    firstGroup[side] = static_cast<int32_t>(groups_.size());
    for (int n = 1; n <= 6; ++n) {
      Group group;
      group.id = static_cast<int32_t>(groups_.size());
      group.side = side;
      group.kind = n > 3 ? 1 : 0;
      // n runs from 1, so 4 to 6 map to squadron rows 0 to 2.
      group.name = (n <= 3 ? "Task Force " + std::to_string(n) : std::string(squadrons[n - 4].name)) + groupSuffix;
      if (group.kind == 1) group.flightDoctrine.mission = battle::flight_mission::kStrike;
      groups_.push_back(std::move(group));
    }
  };
  addGroups(0, kAllianceSquadrons);
  addGroups(1, kEmpireSquadrons);
  auto addSide = [&](uint8_t side, const auto& ships, const auto& squadrons) {
    for (const ShipPlacement& p : ships) {
      AddShip(side, firstGroup[side] + p.group, p.classCode, p.x, p.y + offset, p.size, p.name + unitSuffix, p.className);
    }
    for (size_t n = 0; n < squadrons.size(); ++n) {
      const SquadronPlacement& p = squadrons[n];
      AddSquadron(side, firstGroup[side] + 3 + static_cast<int32_t>(n), p.classCode, p.craft, p.x, p.y + offset,
                  p.name + unitSuffix, p.className);
    }
  };
  addSide(0, kAllianceShips, kAllianceSquadrons);
  addSide(1, kEmpireShips, kEmpireSquadrons);
}

// A unit's id is its index in units_, and targets, shots and group members are looked up by it.
// Units must therefore never be removed or reordered; destroyed ones stay with a status flag.
FakeBattle::Unit& FakeBattle::NewUnit(uint8_t category, uint8_t side, int32_t classCode, int32_t group, Point at,
                                      std::string name, std::string className) {
  Unit& unit = units_.emplace_back();
  unit.id = static_cast<int32_t>(units_.size()) - 1;
  unit.category = category;
  unit.side = side;
  unit.classCode = classCode;
  unit.group = group;
  unit.position = unit.previousPosition = at;
  // Side 0 starts facing along positive x and the other side back towards it.
  unit.heading = unit.previousHeading = side == 0 ? 0.0f : kPi;
  unit.name = std::move(name);
  unit.className = std::move(className);
  return unit;
}

FakeBattle::Unit& FakeBattle::AddShip(uint8_t side, int32_t group, int32_t classCode, float x, float y, float size,
                                      std::string name, std::string className) {
  const ShipClass& stats = ShipClassOf(classCode);
  // Must be worked out before NewUnit, after which the last unit is the new ship itself. It holds
  // for the first ship after a change of side, so each copy gives both sides a flagship.
  const bool flagship = units_.empty() || units_.back().side != side;
  Unit& unit = NewUnit(0, side, classCode, group, Point{x, y}, std::move(name), std::move(className));
  unit.size = size;
  unit.weaponCounts = stats.weapons;
  unit.weaponRanges = stats.ranges;
  unit.speed = stats.speed;
  unit.turnRate = stats.turnRate;
  unit.hull = unit.maxHull = stats.hull;
  unit.shields = unit.maxShields = stats.shields;
  unit.reload = stats.reload;
  unit.broadside = stats.broadside;
  // The longest of the three ranges: class 0 reaches 5500 and closes to 4125 before it changes its
  // manoeuvre.
  unit.maxRange = static_cast<float>(*std::max_element(stats.ranges.begin(), stats.ranges.end()) * 100);
  unit.preferredRange = 0.75f * unit.maxRange;
  // A random part of the reload spreads the first salvos instead of having every ship fire on the
  // same step.
  unit.cooldown = Draw() * unit.reload;
  if (flagship) unit.status |= kStatusFlagship;
  if (IsGroup(group)) groups_[group].members.push_back(unit.id);
  return unit;
}

FakeBattle::Unit& FakeBattle::AddSquadron(uint8_t side, int32_t group, int32_t classCode, int32_t craft, float x,
                                          float y, std::string name, std::string className) {
  SquadronClass stats{classCode, 900, 1.9f, 0};
  for (const SquadronClass& row : kSquadronClasses) {
    if (row.code == classCode) stats = row;
  }
  Unit& unit = NewUnit(1, side, classCode, group, Point{x, y}, std::move(name), std::move(className));
  unit.size = 220;
  unit.craft = unit.craftAtStart = craft;
  unit.speed = stats.speed;
  unit.turnRate = stats.turnRate;
  // Damage turns hull back into craft at the same 8 points each, so the two figures must stay
  // equal.
  unit.hull = unit.maxHull = 8.0f * static_cast<float>(craft);
  unit.shields = unit.maxShields = stats.shieldFactor * static_cast<float>(craft);
  unit.maxRange = 1400;
  unit.preferredRange = 500;
  unit.reload = 0.6f;
  unit.cooldown = Draw() * 0.6f;
  unit.weaponRanges = {0, 0, 15};
  unit.weaponCounts[2] = 8;
  if (IsGroup(group)) groups_[group].members.push_back(unit.id);
  return unit;
}

// Adds the one kind of unit that ChooseTarget passes over unless an order names it. It belongs to
// no group, and while active it counts as presence for side 1 in IsFinished.
void FakeBattle::AddBattleStation(float x, float y) {
  Unit& unit = NewUnit(2, 1, 37, -1, Point{x, y}, "Ossarak", "Ossarak");
  unit.heading = unit.previousHeading = 0;
  unit.size = 1600;
  unit.hull = unit.maxHull = 1000000;
  unit.reload = unit.cooldown = 1000000;  // it never fires
  // Full from the start: Step raises the charge only from 0 up to below 1.
  stationCharge_ = 1;
}

// Over when there are no units, when either side has none active, or at the tick limit. Step then
// does nothing, so the state stays as it ended.
bool FakeBattle::IsFinished() const {
  if (units_.empty()) return true;
  std::array<bool, 2> present{};
  for (const Unit& unit : units_) {
    if (unit.IsActive()) present[unit.side & 1] = true;
  }
  return !present[0] || !present[1] || tick_ >= kLastTick;
}

void FakeBattle::SetAiControl(uint8_t side, bool on) { aiControl_[side & 1] = on ? 1 : 0; }

// The first active unit among the orders wins, in the order they were given. Without one, the
// lowest score does, where the score is the distance, tripled for the kind of target a ship suits
// less. To a ship with weapon 0, a squadron at 2000 scores 6000 and loses to a ship at 4500.
// Returns -1 when nothing is left to aim at.
int32_t FakeBattle::ChooseTarget(const Unit& unit) const {
  for (int32_t id : unit.orderedTargets) {
    if (IsUnit(id) && units_[id].IsActive()) return id;
  }
  int32_t best = -1;
  float bestScore = 0;
  for (const Unit& other : units_) {
    if (!other.IsActive() || other.side == unit.side || other.category == 2) continue;
    float score = Distance(unit.position, other.position);
    if (unit.category == 0) {
      // A ship without Arclance batteries looks for craft; one with them prefers ships.
      const bool heavy = unit.weaponRanges[0] > 0;
      if (!heavy && other.category != 1) score *= 3;
      if (heavy && other.category == 1) score *= 3;
    }
    // A tie keeps the earlier unit, so the choice is the same on every run.
    if (best < 0 || score < bestScore) {
      best = other.id;
      bestScore = score;
    }
  }
  return best;
}

// Picks a desired heading and a throttle from the first case that applies, a move order, then
// hold, no target, or the target, and then turns and advances in one shared way. Hold leaves the
// throttle at 0 and the heading as it is.
void FakeBattle::MoveUnit(Unit& unit, int32_t target) {
  float desired = unit.heading;
  float throttle = 0;
  if (unit.move.active) {
    const Point point{unit.move.x, unit.move.y};
    const float d = Distance(unit.position, point);
    // Near the point the unit stops steering at it and closes 5 percent of the remaining distance
    // each step, which avoids circling a point inside its turning radius. The limit is 150 at
    // speed 240 and 480 at speed 800. The order stays active, so the unit keeps its station there.
    if (d < std::max(0.6f * unit.speed, 150.0f)) {
      unit.position.x += 0.05f * (point.x - unit.position.x);
      unit.position.y += 0.05f * (point.y - unit.position.y);
      if (unit.move.hasHeading) desired = unit.move.heading;
    } else {
      desired = std::atan2(point.y - unit.position.y, point.x - unit.position.x);
      // Slows on approach: half throttle at 300 units, full from 1050 on.
      throttle = std::min(d / 1500 + 0.3f, 1.0f);
    }
  } else if (unit.hold) {
  } else if (target < 0) {
    throttle = 0.3f;
  } else {
    const Unit& t = units_[target];
    const float d = Distance(unit.position, t.position);
    const float a = std::atan2(t.position.y - unit.position.y, t.position.x - unit.position.x);
    if (d > unit.preferredRange) {
      desired = a;
      throttle = 1;
    } else if (unit.category == 1) {
      // Steering 1.2 radians off the bearing at full speed makes a squadron sweep past its target;
      // once outside the preferred range it heads straight in again.
      desired = a + 1.2f;
      throttle = 1;
    } else if (unit.broadside) {
      // The two headings that put the target abeam; the ship takes the one needing the smaller
      // turn. With the target at bearing 0 and a heading of 0.5, left is 1.07 away and right 2.07,
      // so it turns left.
      const float left = Wrap(a + kPi / 2);
      const float right = Wrap(a - kPi / 2);
      desired = std::abs(Wrap(left - unit.heading)) < std::abs(Wrap(right - unit.heading)) ? left : right;
      throttle = 0.45f;
    } else {
      desired = a;
      throttle = 0.25f;
    }
  }
  const float turn = unit.turnRate * kDt;
  // The inner Wrap turns the short way across half a turn: from 3.1 to -3.1 is 0.08, not -6.2. The
  // clamp limits a turn rate of 0.35 to 0.0175 a step.
  unit.heading = Wrap(unit.heading + std::clamp(Wrap(desired - unit.heading), -turn, turn));
  float step = throttle * unit.speed * kDt;
  // The flag comes from the end of the previous Step, where UpdateTractors sets it.
  if ((unit.status & kStatusTractored) != 0) step *= 0.3f;
  unit.position.x += step * std::cos(unit.heading);
  unit.position.y += step * std::sin(unit.heading);
}

// Collects the weapon kinds that reach the target, then makes one shot for each. Whether a shot
// hits is settled here, but its damage waits until Step sees the flight time run out. Step has
// already restarted the cooldown, so a call out of range uses up that reload.
void FakeBattle::Fire(Unit& shooter, const Unit& target) {
  const float d = Distance(shooter.position, target.position);
  if (d > shooter.maxRange) return;
  std::vector<uint8_t> salvo;
  if (shooter.category == 1) {
    // A third of the craft, between one and four bolts: 12 give 4, 8 give 2 and 2 give 1.
    const int32_t bolts = shooter.craft >= 15 ? 4 : shooter.craft < 3 ? 1 : shooter.craft / 3;
    salvo.assign(static_cast<size_t>(bolts), 2);
    // The draw comes last in the condition, so it is spent only when the other tests pass.
    if (IsBomber(shooter.classCode) && target.category == 0 && d < 1000 && Draw() < 0.3f) salvo.push_back(3);
  } else {
    // Each weapon is tested against its own range. A ship of class 0 at 4000 units fires two of
    // kind 0, adds a kind 1 in 60 percent of cases, and is too far for kind 2.
    if (d <= static_cast<float>(shooter.weaponRanges[0] * 100)) salvo.insert(salvo.end(), 2, 0);
    if (d <= static_cast<float>(shooter.weaponRanges[1] * 100) && Draw() < 0.6f) salvo.push_back(1);
    if (d <= static_cast<float>(shooter.weaponRanges[2] * 100)) salvo.insert(salvo.end(), target.category == 1 ? 3 : 1, 2);
  }
  const bool atSquadron = target.category == 1;
  for (uint8_t kind : salvo) {
    Shot shot;
    ShotView& v = shot.view;
    v.weaponKind = kind;
    v.side = shooter.side;
    v.from.x = shooter.position.x + Centred(0.6f * shooter.size);
    v.from.y = shooter.position.y + Centred(0.6f * shooter.size);
    v.to.x = target.position.x + Centred(0.7f * target.size);
    v.to.y = target.position.y + Centred(0.7f * target.size);
    const bool hit = Draw() < (atSquadron ? 0.35f : 0.8f);
    if (!hit) {
      v.to.x += Centred(3 * target.size);
      v.to.y += Centred(3 * target.size);
    }
    v.hits = hit ? 1 : 0;
    // Records the shields at the moment of firing for the view; Damage tests them again on
    // arrival.
    v.shieldsUp = hit && target.shields > 0 ? 1 : 0;
    v.firedTick = v.arrivalTick = -1;
    v.shooter = shooter.id;
    v.target = target.id;
    shot.target = target.id;
    static constexpr std::array<float, 4> kDamage = {24, 18, 2, 40};
    static constexpr std::array<float, 4> kSpeed = {3200, 2800, 3800, 900};
    // Bolts of kind 2 do 5 instead of 2 to a squadron; other kinds keep their table value.
    shot.damage = kind == 2 && atSquadron ? 5.0f : kDamage[kind];
    shot.flightTime = Distance(v.from, v.to) / kSpeed[kind];
    shot.flightTime += 0.1f * Draw();
    // A negative start delays the shot by up to 0.4, spreading a salvo. A kind 0 shot over 3200
    // units thus lands between 1 and 1.5 time units after firing.
    shot.elapsed = -0.4f * Draw();
    shots_.push_back(shot);
  }
}

// Step ages effects after the shots and before the withdrawals, so one made by a hit has aged a
// step when Step returns, while a jump's starts at 0.
void FakeBattle::AddEffect(uint8_t kind, Point at, float size, float duration, int32_t unit) {
  Effect& effect = effects_.emplace_back();
  effect.view.kind = kind;
  effect.view.position = at;
  effect.view.size = size;
  effect.view.unit = unit;
  effect.view.tick = -1;
  effect.duration = duration;
}

void FakeBattle::Log(uint8_t side, std::string text, int32_t unit) {
  events_.push_back(EventView{static_cast<float>(tick_) * 0.05f, side, std::move(text), unit});
  // Keeps the newest 40 events, dropping the oldest.
  if (events_.size() > 40) events_.erase(events_.begin());
}

void FakeBattle::Damage(Unit& unit, float damage, Point at) {
  // A target can be lost while shots are still on their way to it.
  if (!unit.IsActive()) return;
  if (unit.shields > 0) {
    const bool wasUp = unit.shields >= 0.25f * unit.maxShields;
    // Shields take the whole shot even when it exceeds them: 10 points against 24 damage fall to 0
    // and the hull is untouched.
    unit.shields = std::max(unit.shields - damage, 0.0f);
    if (unit.category == 0) {
      AddEffect(1, at, unit.size, 0.35f, unit.id);
      if (wasUp && unit.shields <= 0) Log(unit.side, unit.name + ": shields down", unit.id);
    }
    return;
  }
  unit.hull -= damage;
  if (unit.category == 1) {
    // Rounds up, so a craft counts until its last point is gone: 89 hull still means 12 craft, 88
    // means 11. The lower bound covers a hull already below 0.
    const int32_t craft = std::max(static_cast<int32_t>(std::ceil(unit.hull / 8)), 0);
    if (craft < unit.craft) AddEffect(0, at, 60, 0.8f, unit.id);
    unit.craft = craft;
  } else if (unit.category == 0) {
    AddEffect(Draw() < 0.08f ? 3 : 2, at, 0.3f * unit.size, 0.5f, unit.id);
  }
  if (unit.hull <= 0) {
    unit.status |= kStatusDestroyed;
    unit.hull = 0;
    if (unit.category == 1) {
      AddEffect(0, unit.position, 150, 1.0f, unit.id);
    } else {
      AddEffect(0, unit.position, 2.2f * unit.size, 2.4f, unit.id);
    }
    Log(unit.side, unit.name + " destroyed", unit.id);
  }
}

void FakeBattle::UpdateTractors() {
  // Both flags are cleared on all units before any is set; clearing inside the loop below would
  // wipe a hold that an earlier unit had just placed on a later one.
  for (Unit& unit : units_) unit.status &= ~uint32_t{kStatusTractored | kStatusTractoring};
  for (Unit& unit : units_) {
    if (!unit.IsActive() || unit.classCode != kTractorClass) continue;
    // Chosen afresh after all movement, so the hold can differ from the target the unit fired at
    // in this Step.
    const int32_t target = ChooseTarget(unit);
    unit.tractorTarget = -1;
    if (target < 0) continue;
    Unit& held = units_[target];
    if (held.category == 0 && Distance(unit.position, held.position) <= kTractorReach) {
      unit.tractorTarget = target;
      unit.status |= kStatusTractoring;
      held.status |= kStatusTractored;
    }
  }
}

// Starts, delays and completes the ships' jumps. Only the first active gravity well in id order
// counts, and its own side may still jump.
void FakeBattle::UpdateWithdrawals() {
  const Unit* well = nullptr;
  for (const Unit& unit : units_) {
    if (unit.IsActive() && unit.classCode == kGravityWellClass) {
      well = &unit;
      break;
    }
  }
  const int wellSide = well != nullptr ? well->side : -1;
  for (Unit& unit : units_) {
    if (!unit.IsActive() || unit.category != 0) continue;
    const bool mayJump = wellSide < 0 || wellSide == unit.side;
    if (mayJump) {
      unit.status &= ~uint32_t{kStatusInEnemyWell};
    } else {
      unit.status |= kStatusInEnemyWell;
    }
    // Begins below 35 percent hull, 525 of 1500 for class 0. The flag then stays until the jump,
    // whatever happens to the hull.
    if ((unit.status & kStatusWithdrawing) == 0 && unit.hull < 0.35f * unit.maxHull) {
      unit.status |= kStatusWithdrawing;
      Log(unit.side, unit.name + ": withdrawing", unit.id);
    }
    // A well or a tractor beam pauses the countdown without resetting it, so a freed ship goes on
    // from the time it had gathered.
    if ((unit.status & kStatusWithdrawing) == 0 || !mayJump || (unit.status & kStatusTractored) != 0) continue;
    unit.spoolTime += kDt;
    // The jump takes 12 time units of unhindered spooling, about 240 steps.
    unit.progress = std::min(unit.spoolTime / 12, 1.0f);
    if (unit.progress >= 1) {
      unit.status &= ~uint32_t{kStatusWithdrawing | kStatusTractored};
      unit.status |= kStatusWithdrew;
      AddEffect(5, unit.position, 2 * unit.size, 1.0f, unit.id);
      Log(unit.side, unit.name + " jumped to hyperspace", unit.id);
    }
  }
}

// Advances the battle by one tick. Units move and fire first, then shots land, effects age, and
// tractors and withdrawals are settled from the new positions.
void FakeBattle::Step() {
  if (IsFinished()) return;
  // Runs over inactive units as well, so that one which has just dropped out does not keep a
  // difference between its previous and current position.
  for (Unit& unit : units_) {
    unit.previousPosition = unit.position;
    unit.previousHeading = unit.heading;
  }
  // Units act in id order, so a later one already sees the earlier ones' new positions.
  for (Unit& unit : units_) {
    if (!unit.IsActive()) continue;
    const int32_t target = ChooseTarget(unit);
    MoveUnit(unit, target);
    // Taken from the distance really covered, so it includes the easing onto a move point and the
    // tractor's drag.
    unit.velocity = Point{(unit.position.x - unit.previousPosition.x) / kDt, (unit.position.y - unit.previousPosition.y) / kDt};
    unit.target = target;
    unit.cooldown -= kDt;
    if (target < 0) {
      unit.inRange = 0;
    } else {
      unit.inRange = Distance(unit.position, units_[target].position) <= unit.maxRange ? 1 : 0;
      if (unit.cooldown <= 0) {
        // Varies each reload by a fifth either way: 1.1 becomes 0.88 to 1.32.
        unit.cooldown = (0.8f + 0.4f * Draw()) * unit.reload;
        Fire(unit, units_[target]);
      }
    }
    // Shields regain 0.4 percent of their maximum per time unit, 0.12 a step for 600, and this
    // also brings them back from 0.
    unit.shields = std::min(unit.shields + unit.maxShields * 0.004f * kDt, unit.maxShields);
    if (target < 0) {
      unit.statusText = "No target";
    } else {
      const Unit& t = units_[target];
      // Whole tenths of a kilometre, cut and not rounded: 4567 units give 45, shown as 4.5 km.
      const int64_t n = static_cast<int64_t>(Distance(unit.position, t.position) / 100);
      unit.statusText = "Targeting " + t.className + " " + t.name + ": " +
                        (unit.orderedTargets.empty() ? "nearest" : "ordered") + "; " + std::to_string(n / 10) + "." +
                        std::to_string(n % 10) + " km";
    }
  }
  for (Shot& shot : shots_) {
    shot.elapsed += kDt;
    // The erase below uses the same time test, so a shot lands once and is gone in the same Step.
    if (shot.elapsed >= shot.flightTime && shot.view.hits != 0) Damage(units_[shot.target], shot.damage, shot.view.to);
  }
  std::erase_if(shots_, [](const Shot& shot) { return shot.elapsed >= shot.flightTime; });
  for (Effect& effect : effects_) effect.view.age += kDt;
  std::erase_if(effects_, [](const Effect& effect) { return effect.view.age >= effect.duration; });
  // Tractors come first, because a ship held now must not spool its jump in this Step.
  UpdateTractors();
  UpdateWithdrawals();
  // An empty charge fills in about 6000 steps; a negative value stays as it is.
  if (stationCharge_ >= 0 && stationCharge_ < 1) stationCharge_ = std::min(stationCharge_ + 1.0f / 6000, 1.0f);
  ++tick_;
}

}  // namespace qor::battle_ui
