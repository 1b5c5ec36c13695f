// The built-in battle commander: its decisions, made only through commands, and its saved state.
#include "battle/commander.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "battle/battle.h"
#include "battle/craft_run.h"
#include "battle/task_force_targets.h"
#include "battle/world.h"

namespace qor::battle {

namespace {

using TC = TargetCategory;

// One row for each value of profile_. The threshold is a fraction of the full hull, the factor
// scales the enemy's strength in the under-guns test, and the last two are doctrine values written
// to line ships.
struct ProfileRow {
  float withdrawThreshold;
  float underGunsFactor;
  uint8_t lineRange;
  uint8_t linePower;
};
// The first row is the boldest: it fights at close range with power to weapons and leaves at 15%
// hull, where the last holds out only to 50%.
constexpr std::array<ProfileRow, 3> kProfiles = {{{0.15f, 1.25f, 0, 1}, {0.25f, 1.5f, 1, 0}, {0.5f, 2.0f, 2, 0}}};
// Ticks between two full decisions, indexed by pace_; in between, Decide runs the damage check
// alone.
constexpr std::array<int64_t, 3> kDecisionInterval = {100, 40, 20};
// Transports leave at half hull under every profile, even the one that keeps other ships in to
// 15%.
constexpr float kTransportWithdrawThreshold = 0.5f;
// The damage check walks only the ships whose hull the world lists as maybe below its mark.
static_assert(kTransportWithdrawThreshold <= kLowHullMark &&
              std::all_of(kProfiles.begin(), kProfiles.end(),
                          [](const ProfileRow& row) { return row.withdrawThreshold <= kLowHullMark; }));
// A ship or carrier waits this long for its squadrons, unless it would be destroyed sooner than that.
constexpr int64_t kWaitForSquadronsTicks = 300;
constexpr float kDeadlySeconds = 10;
constexpr float kConcentrateRange = 22500;
constexpr float kConcentrateHorizonSeconds = 20;
// The highest index of the two tables above. The constructor caps settings to it and RestoreState
// refuses more, so the lookups need no test.
constexpr uint8_t kLastSetting = 2;

// Doctrine values the commander writes.
constexpr uint8_t kRoleLine = 0, kRoleScreen = 3, kRoleReserve = 6;
constexpr uint8_t kRangeClose = 0, kRangeOptimal = 1;
constexpr uint8_t kApproachDirect = 0, kApproachUnderGuns = 5;
constexpr uint8_t kFireConcentrate = 1, kFireSpread = 2;
constexpr uint8_t kPowerBalanced = 0, kPowerWeapons = 1, kPowerShields = 2;
constexpr uint8_t kFormationRing = 3, kFormationLoose = 4;
constexpr uint8_t kReturnNever = 2;


// What one walk over a side's units finds; -1 stands for none. With several stations the last in
// unit order is kept, with several bomber squadrons the first.
struct SideSummary {
  uint32_t categories = 0;
  int32_t ships = 0;
  int32_t craft = 0;
  int32_t firstBomber = -1;
  int32_t station = -1;
  bool hasGravityWell = false;
  bool shipWithdrawing = false;
};

bool Is(const World& world, int32_t unit, UnitKind kind) {
  return world.ValidUnit(unit) && world.units[static_cast<size_t>(unit)].kind == static_cast<uint8_t>(kind);
}
// Indexes without a test, so the unit must be known to exist; Is, by contrast, checks it first.
uint8_t SideOf(const World& world, int32_t unit) { return world.units[static_cast<size_t>(unit)].side; }
bool RoleIs(const UnitClass& cls, ClassRole role) { return cls.role == static_cast<uint8_t>(role); }
bool HasHyperdrive(const UnitClass& cls) { return cls.hyperdrive > 0 || cls.hyperdriveBackup > 0; }
int32_t UnitCount(const World& world) { return static_cast<int32_t>(world.units.size()); }

// Units that take no part are left out of every figure, so a side with nothing left yields zeros
// and -1.
SideSummary SummarizeSide(const World& world, uint8_t side) {
  SideSummary summary;
  for (int32_t u = 0; u < UnitCount(world); ++u) {
    if (SideOf(world, u) != side || !world.TakesPart(u)) continue;
    const UnitClass& cls = ClassOf(world, u);
    summary.categories |= cls.categories;
    if (const Ship* ship = world.ShipOf(u)) {
      ++summary.ships;
      summary.hasGravityWell = summary.hasGravityWell || world.ProjectsGravityWell(u);
      summary.shipWithdrawing = summary.shipWithdrawing || ship->withdrawing != 0;
    } else if (const Squadron* squadron = world.SquadronOf(u)) {
      // Counts live craft rather than squadrons: zero means the side has nothing left to fly,
      // which the choices for pickets and escorts turn on.
      summary.craft += squadron->alive;
      if (summary.firstBomber < 0 && RoleIs(cls, ClassRole::kBomber)) summary.firstBomber = u;
    } else if (Is(world, u, UnitKind::kStation)) {
      summary.station = u;
    }
  }
  return summary;
}

// Stamps the world's present tick and leaves units and groups empty for the callers to fill;
// station and signal commands go out without either.
BattleCommand MakeCommand(const World& world, uint8_t side, CommandKind kind, CommandPayload payload) {
  BattleCommand command;
  command.tick = world.tick;
  command.side = side;
  command.kind = static_cast<uint8_t>(kind);
  command.payload = std::move(payload);
  return command;
}

void IssueUnitCommand(const World& world, uint8_t side, int32_t unit, CommandKind kind, CommandPayload payload,
                      std::vector<BattleCommand>& out) {
  BattleCommand command = MakeCommand(world, side, kind, std::move(payload));
  command.units.push_back(unit);
  out.push_back(std::move(command));
}

void IssueGroupCommand(const World& world, uint8_t side, int32_t group, CommandKind kind, CommandPayload payload,
                       std::vector<BattleCommand>& out) {
  BattleCommand command = MakeCommand(world, side, kind, std::move(payload));
  command.groups.push_back(group);
  out.push_back(std::move(command));
}

// Looks at the foremost order alone. RecallSquadrons uses it to keep from repeating a dock command
// at each decision.
bool OrdersStartWith(const World& world, int32_t unit, OrderKind kind) {
  const std::vector<UnitOrder>& orders = world.EffectiveOrders(unit);
  return !orders.empty() && orders.front().kind == static_cast<uint8_t>(kind);
}

// What the enemy batteries and every enemy ship in play would deal the unit per second.
float IncomingDamage(const World& world, int32_t unit) {
  // Batteries are counted here once; the loop adds ships, so enemy squadrons and stations do not
  // enter the sum.
  float incoming = world.BatteryDamageRate(unit);
  const uint8_t side = SideOf(world, unit);
  for (const Ship& enemy : world.ships) {
    if (world.InPlay(enemy.unit) && SideOf(world, enemy.unit) != side) {
      incoming += world.DamageRate(enemy.unit, unit, false);
    }
  }
  return incoming;
}

bool AboutToDie(const World& world, int32_t unit) {
  const float seconds = world.TimeToKill(unit, IncomingDamage(world, unit));
  // A negative time counts as not dying; 10 seconds or more is time enough to go on waiting for
  // squadrons.
  return seconds >= 0 && seconds < kDeadlySeconds;
}

// Sends home the squadrons in space of one carrier (or, with -1, of every carrier not already leaving
// and without a drive of their own); whether any squadron is on its way home.
bool RecallSquadrons(const World& world, uint8_t side, int32_t carrier, std::vector<BattleCommand>& out) {
  bool any = false;
  for (const Squadron& squadron : world.squadrons) {
    const int32_t unit = squadron.unit;
    if (!world.ValidUnit(unit) || SideOf(world, unit) != side ||
        squadron.state != static_cast<uint8_t>(SquadronState::kInSpace) || squadron.alive <= 0) {
      continue;
    }
    if (carrier == -1) {
      // Squadrons with a drive of their own are passed over because the general withdrawal sends
      // them off directly, and those of a leaving carrier because step 5 recalls them by that
      // carrier.
      if (HasHyperdrive(ClassOf(world, unit)) || squadron.homeCarrier < 0 ||
          world.IsWithdrawing(squadron.homeCarrier)) {
        continue;
      }
    } else if (squadron.homeCarrier != carrier) {
      continue;
    }
    // A carrier out of play cannot take its squadrons back, so they neither get the command nor
    // keep anyone waiting.
    if (!world.InPlay(squadron.homeCarrier)) continue;
    // Set even when no command goes out: a squadron already heading home is still one to wait for.
    any = true;
    if (!OrdersStartWith(world, unit, OrderKind::kDock)) {
      IssueUnitCommand(world, side, unit, CommandKind::kDock, std::monostate{}, out);
    }
  }
  return any;
}

// The doctrine fields the commander sets and so compares: not the system focus, the two flags or a
// flight's patrol area, which stay as the player left them.
constexpr uint32_t kCommandedShipFields =
    FieldBit(ShipDoctrineField::kRole) | FieldBit(ShipDoctrineField::kRange) | FieldBit(ShipDoctrineField::kApproach) |
    FieldBit(ShipDoctrineField::kFacing) | FieldBit(ShipDoctrineField::kPriority) |
    FieldBit(ShipDoctrineField::kFireDistribution) | FieldBit(ShipDoctrineField::kPower) |
    FieldBit(ShipDoctrineField::kWithdrawal) | FieldBit(ShipDoctrineField::kFormation) |
    FieldBit(ShipDoctrineField::kEscortTarget);
constexpr uint32_t kCommandedFlightFields =
    FieldBit(FlightDoctrineField::kMission) | FieldBit(FlightDoctrineField::kPriority) |
    FieldBit(FlightDoctrineField::kVersusFighters) | FieldBit(FlightDoctrineField::kReturnRule) |
    FieldBit(FlightDoctrineField::kLaunchRule) | FieldBit(FlightDoctrineField::kEscortTarget);

// The situation of a full decision.
struct Situation {
  SideSummary own;
  SideSummary enemy;
  // The strengths of the own side and of the enemy, in that order; the flags below are mostly
  // comparisons of the two.
  float h = 0;
  float e = 0;
  bool withdrawing = false;
  bool breakInterdiction = false;
  bool defender = false;
  bool enemyTransports = false;
  bool underGuns = false;
  bool breakThrough = false;
  bool pursue = false;
  bool pursueAny = false;
};

// Low byte first, whatever the machine's own order: 0x0102 in 2 bytes is stored as 02 01.
void WriteLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
// Reads without a bounds test; RestoreState checks the length first. Each byte is widened to 64
// bits before the shift, since the last of eight moves up by 56.
uint64_t ReadLe(std::span<const uint8_t> bytes, size_t at, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value |= uint64_t{bytes[at + static_cast<size_t>(i)]} << (8 * i);
  return value;
}

// The screen a group of `members` guards: the first candidate of the highest worth outside the group.
template <typename Candidate>
int32_t BestScreen(const std::vector<Candidate>& candidates, std::span<const int32_t> members) {
  // `members` must be sorted for the binary search. The first candidate outside the group is taken
  // whatever its score, and a later one must be strictly better, so ties go to the lower place in
  // the list; -1 means no candidate was left.
  int32_t best = -1;
  double bestScore = 0;
  for (const Candidate& candidate : candidates) {
    if (std::binary_search(members.begin(), members.end(), candidate.unit)) continue;
    if (best < 0 || candidate.score > bestScore) {
      best = candidate.unit;
      bestScore = candidate.score;
    }
  }
  return best;
}

}  // namespace

DefaultCommander::DefaultCommander(uint8_t side, CommanderSettings settings)
    : side_(side),
      profile_(std::min(settings.commanderProfile, kLastSetting)),
      pace_(std::min(settings.commanderPace, kLastSetting)) {}

void DefaultCommander::Decide(const Battle& battle, uint8_t side, std::vector<BattleCommand>& out) {
  const World& world = battle.GetWorld();
  // The per-side arrays below are indexed by `side` without further tests.
  if (side >= kSideCount) return;
  // Room for every ship once, so that no decision of the battle grows these lists.
  withdrawCandidates_.reserve(world.ships.size());
  fleetFire_.reserve(world.ships.size());
  screenCandidates_.reserve(world.units.size());
  if (started_ == 0) {
    started_ = 1;
    // A command of this side already in the log shows that someone has led it before this
    // commander.
    const bool commanded = std::any_of(world.commandLog.begin(), world.commandLog.end(),
                                       [side](const BattleCommand& command) { return command.side == side; });
    // Taken over in mid-battle or after such a command, the side keeps the doctrines it has, save
    // for the changes step 4 makes regardless.
    keepDoctrines_ = world.tick >= 1 || commanded ? 1 : 0;
    // Makes the first call a full decision.
    nextDecisionTick_ = world.tick;
  }
  // Ships can fall below their mark between two full decisions, so the damage check runs on these
  // ticks too.
  if (world.tick < nextDecisionTick_) {
    CheckDamagedShips(world, side, out);
    return;
  }
  const std::array<float, kSideCount> strength = battle.SideStrengths();
  DecideFully(world, strength, side, out);
}

// Works through nine steps on one unchanging world: commands are only appended to `out`, so a
// later step does not see the effect of an earlier one. The order counts where doctrine choices
// overwrite each other and where signals compete.
void DefaultCommander::DecideFully(const World& world, std::span<const float> strength, uint8_t side,
                                   std::vector<BattleCommand>& out) {
  const uint8_t enemySide = OpponentOf(side);
  const ProfileRow& profile = kProfiles[profile_];
  const SideParams& params = world.sideParams[side];
  // 1. Timing.
  nextDecisionTick_ = world.tick + kDecisionInterval[pace_];
  // 2. General withdrawal, never called off once begun.
  const float ratio = params.human != 0 ? world.options.autoWithdrawRatio : params.withdrawRatio;
  // Decide passes only a side of the battle.
  const float ownStrength = strength[side];
  const float enemyStrength = strength[enemySide];
  // With a ratio of 0.4 against a strength of 1000 the withdrawal starts below 400. A ratio of
  // zero, an enemy without strength or a side that may not retreat rules it out. The tick is set
  // once and also times the wait for squadrons in step 8.
  if (withdrawalTick_ == -1 && enemyStrength > 0 && params.canRetreat != 0 && ratio > 0 &&
      ownStrength < ratio * enemyStrength) {
    withdrawalTick_ = world.tick;
  }
  // 3. Situation.
  Situation s;
  s.own = SummarizeSide(world, side);
  s.enemy = SummarizeSide(world, enemySide);
  s.h = ownStrength;
  s.e = enemyStrength;
  s.withdrawing = withdrawalTick_ >= 0;
  // An enemy gravity well matters to a side that is weaker or already leaving; a stronger side
  // that stays fights on as usual.
  s.breakInterdiction = (s.h < s.e || s.withdrawing) && s.enemy.hasGravityWell;
  s.defender = side == world.heldFirst;
  s.enemyTransports = (s.enemy.categories & CategoryBit(TC::kTransports)) != 0;
  // Open only to the side that is not attacking and has batteries. With a factor of 1.5 and an
  // enemy strength of 100 it stays under its guns while its own is below 150.
  s.underGuns = side != world.attackerSide && world.SideHasBatteries(side) && s.h < profile.underGunsFactor * s.e;
  // A stronger attacker pushes through once at least 800 ticks have passed since the last loss.
  s.breakThrough = side == world.attackerSide && s.h > s.e && !s.withdrawing && world.tick - world.lastLossTick > 799;
  s.pursueAny = !s.withdrawing && s.h > s.e && s.enemy.shipWithdrawing;
  // Ships give chase on this stricter flag, while flights go by pursueAny; flights under kept
  // doctrines are passed over before that.
  s.pursue = s.pursueAny && keepDoctrines_ == 0 && !s.breakInterdiction;
  const bool keep = keepDoctrines_ != 0;

  // 4. Group doctrines.
  bool screensListed = false;
  int32_t sideScreen = -1;
  bool sideScreenShared = false;
  for (const Group& group : world.groups) {
    if (group.side != side) continue;
    // The first member that takes part and is not leaving stands for the whole group: its class
    // decides the doctrine. A group without one gets no command.
    const auto rep = std::find_if(group.members.begin(), group.members.end(), [&world](int32_t member) {
      return world.TakesPart(member) && !world.IsWithdrawing(member);
    });
    if (rep == group.members.end()) continue;
    const UnitClass& cls = ClassOf(world, *rep);
    const bool carrierOrTransport = RoleIs(cls, ClassRole::kCarrier) || RoleIs(cls, ClassRole::kTransport);
    if (group.isFlight == 0) {
      const bool picket = RoleIs(cls, ClassRole::kPicket) || RoleIs(cls, ClassRole::kEscortFrigate);
      // Starting from the present doctrine means that, when doctrines are kept, whatever is not
      // overwritten below shows no difference and is not sent.
      ShipDoctrine d = group.shipDoctrine;
      if (!keep) {
        d = DefaultShipDoctrine(cls.role, group.id);
        // The preference is capped at 2 and moved up by one, so the stored value runs from 1 to 3:
        // a preference of 0 becomes 1, one of 5 becomes 3.
        d.facing = static_cast<uint8_t>(std::min<int>(cls.facingPreference, 2) + 1);
        d.fireDistribution = pace_ == 0 ? kFireSpread : 0;
        d.withdrawal = WithdrawRule::kOnOrder;
        if (RoleIs(cls, ClassRole::kBowGunnedLine) || RoleIs(cls, ClassRole::kBroadsideLine)) {
          d.range = profile.lineRange;
          d.power = profile.linePower;
          // Against a single enemy ship the boldest profile masses its fire, unless it runs at the
          // slowest pace, which spreads it.
          if (profile_ == 0 && pace_ != 0 && s.enemy.ships == 1) d.fireDistribution = kFireConcentrate;
          // With 30% more strength than the enemy the side can spare a damaged ship: below 55%
          // hull it drops to the reserve with power to shields.
          if (s.h > 1.3f * s.e && world.HullFraction(*rep) < 0.55f) {
            d.role = kRoleReserve;
            d.power = kPowerShields;
          }
          // Comes after the reserve choice and replaces its role, though the power to shields
          // stays.
          if (s.own.station >= 0) {
            d.role = kRoleScreen;
            d.formation = kFormationRing;
          }
          if (s.underGuns) d.approach = kApproachUnderGuns;
        } else if (picket) {
          // Pickets screen against craft; with no enemy craft and no station to guard they join
          // the line instead.
          const bool lineUp = s.enemy.craft == 0 && s.own.station < 0;
          d.role = lineUp ? kRoleLine : kRoleScreen;
          d.formation = lineUp ? kFormationLoose : kFormationRing;
          if (s.enemy.craft == 0) d.priority = MakePriorityList({TC::kDamaged, TC::kLightShips, TC::kNearest}, 1);
        }
      }
      // Not limited to fresh doctrines: a kept screen role also gets its target renewed, so the
      // group does not go on guarding a ship that has left.
      if (d.role == kRoleScreen) {
        // The most valuable own capital ship or station outside the group is the one to screen.
        // The side's candidates hold for every group of the decision: they are listed once, in unit order.
        if (!screensListed) {
          screensListed = true;
          screenCandidates_.clear();
          for (int32_t u = 0; u < UnitCount(world); ++u) {
            if (SideOf(world, u) != side || !world.InPlay(u) || world.IsWithdrawing(u)) continue;
            const bool station = Is(world, u, UnitKind::kStation);
            if (!station && !Is(world, u, UnitKind::kShip)) continue;
            // 2000 hit points and a firepower of 50 score 102000; the one added lets unarmed units
            // count by their hit points. The bonus for a station is meant to lift it above ships.
            // The sum is a double because floats near 1e9 lie 64 apart and would blur small
            // differences.
            const double score = static_cast<double>(world.HitPoints(u)) * (ClassOf(world, u).firepower + 1.0) +
                                 (station ? 1e9 : 0.0);
            screenCandidates_.push_back({u, score});
          }
          sideScreen = BestScreen(screenCandidates_, {});
          // A NaN in first place would never be beaten in BestScreen, so its pick would depend on
          // who is passed over; the shared answer is then not used.
          sideScreenShared = std::none_of(screenCandidates_.begin(), screenCandidates_.end(),
                                          [](const ScreenCandidate& c) { return std::isnan(c.score); });
        }
        // With every worth a number, the side's best is the first of the highest worth, and passing over
        // other candidates leaves it so: a group it is not in takes it unwalked.
        const bool sideScreenFree =
            sideScreenShared && !std::binary_search(group.members.begin(), group.members.end(), sideScreen);
        d.escortTarget = sideScreenFree ? sideScreen : BestScreen(screenCandidates_, group.members);
      }
      if (!picket) {
        // Applies to kept doctrines as well: until the gravity well is gone, getting away is
        // barred or the weaker side is held in the fight.
        if (s.breakInterdiction && !carrierOrTransport) {
          d.role = kRoleLine;
          d.range = kRangeOptimal;
          // Only the under-guns approach is changed, as it would hold the group back by its
          // batteries; other approaches stay.
          if (d.approach == kApproachUnderGuns) d.approach = kApproachDirect;
          d.priority = MakePriorityList({TC::kInterdictors, TC::kTractorShips, TC::kDamaged, TC::kNearest}, 1);
        } else if (s.defender && s.enemyTransports && !RoleIs(cls, ClassRole::kCarrier)) {
          // Carriers are left out, but the side's own transports do take this priority list.
          d.priority = MakePriorityList({TC::kTransports, TC::kCarriers, TC::kDamaged, TC::kNearest}, 1);
        }
      }
      // Cannot meet the interdiction case above, which needs a weaker or withdrawing side. It
      // overrides a screen role, and pickets with guns join in as well.
      if (s.breakThrough && !keep && !carrierOrTransport && cls.bestArcFirepower > 0) {
        d.role = kRoleLine;
        d.range = kRangeOptimal;
        d.approach = kApproachDirect;
        d.priority = MakePriorityList({TC::kDamaged, TC::kNearest}, 1);
      }
      // Last of the ship choices, so it overrides the break-through's range and priorities when
      // both hold.
      if (s.pursue && !carrierOrTransport && s.own.station < 0) {
        d.role = kRoleLine;
        d.range = kRangeClose;
        d.approach = kApproachDirect;
        d.priority = MakePriorityList({TC::kWithdrawing, TC::kDamaged, TC::kNearest}, 1);
        for (int32_t member : group.members) {
          // The doctrine goes to the whole group, but the tractor command to each ship able to
          // carry it out.
          if (!Is(world, member, UnitKind::kShip) || !world.InPlay(member) || world.IsWithdrawing(member) ||
              !world.CanTractor(member)) {
            continue;
          }
          int32_t prey = -1;
          float nearest = 0;
          const Point at = world.units[static_cast<size_t>(member)].position;
          for (const Ship& enemy : world.ships) {
            if (!world.InPlay(enemy.unit) || SideOf(world, enemy.unit) != enemySide || enemy.withdrawing == 0) continue;
            const Point there = world.units[static_cast<size_t>(enemy.unit)].position;
            const float dx = there.x - at.x;
            const float dy = there.y - at.y;
            const float squared = dx * dx + dy * dy;
            // Squared distances order the same as distances and spare the root. On a tie the ship
            // earlier in the list stays the prey.
            if (prey < 0 || squared < nearest) {
              prey = enemy.unit;
              nearest = squared;
            }
          }
          if (prey < 0) continue;
          const std::vector<UnitOrder>& orders = world.EffectiveOrders(member);
          // A ship already ordered to tractor this same prey gets no second command; once another
          // enemy is nearer, the order is given anew.
          const bool held = !orders.empty() && orders.front().kind == static_cast<uint8_t>(OrderKind::kTractor) &&
                            !orders.front().targets.empty() && orders.front().targets.front() == prey;
          if (!held) IssueUnitCommand(world, side, member, CommandKind::kTractor, prey, out);
        }
      }
      // Only the commanded fields that differ are sent. Without a difference there is no command,
      // so a steady situation does not fill the log at each decision.
      if (const uint32_t mask = DoctrineDifference(d, group.shipDoctrine, kCommandedShipFields); mask != 0) {
        IssueGroupCommand(world, side, group.id, CommandKind::kSetShipDoctrine, ShipDoctrineChange{d, mask, 0}, out);
      }
      continue;
    }
    // Ship groups have been dealt with above; a flight under kept doctrines is left entirely
    // alone.
    if (keep) continue;
    FlightDoctrine f = DefaultFlightDoctrine(cls.role);
    const auto set = [&f](uint8_t mission, std::initializer_list<TC> priority) {
      f.mission = mission;
      f.priority = MakePriorityList(priority, 1);
    };
    const bool bomber = RoleIs(cls, ClassRole::kBomber);
    const bool multirole = RoleIs(cls, ClassRole::kMultiroleFighter);
    // A station on either side calls for fighters in the air: with one of its own the side sends
    // even bombers to intercept, against an enemy's it holds the bombers back from that.
    if (s.own.station >= 0 || (s.enemy.station >= 0 && !bomber)) {
      set(flight_mission::kIntercept, {TC::kBombers, TC::kFighters, TC::kNearest});
    } else if (!multirole && !bomber) {
      // Interceptors keep their own ways.
    } else if (s.breakInterdiction) {
      set(flight_mission::kStrike, {TC::kInterdictors, TC::kCarriers, TC::kDamaged, TC::kNearest});
    } else if (side == world.attackerSide || !s.enemyTransports) {
      // Reached by bombers and multirole fighters alone. A bomber that finds no carrier, and with
      // enemy ships still there, keeps the default of its role.
      if (bomber && (s.enemy.categories & CategoryBit(TC::kCarriers)) != 0) {
        set(flight_mission::kStrike, {TC::kCarriers, TC::kShieldsDown, TC::kDamaged, TC::kNearest});
      } else if (multirole && s.own.firstBomber >= 0 && s.enemy.craft > 0) {
        // An escort makes sense only with a bomber to guard and enemy craft to guard it from.
        f.mission = flight_mission::kEscort;
        f.escortTarget = s.own.firstBomber;
      } else if (s.enemy.ships == 0) {
        f.mission = flight_mission::kIntercept;
      }
    } else {
      set(flight_mission::kStrike, {TC::kTransports, TC::kCarriers, TC::kDamaged, TC::kNearest});
    }
    // Replaces whatever was chosen above, for interceptors too, if the class carries a weapon that
    // hurts ships.
    if (s.breakThrough && (cls.antiShipLaserDamage > 0 || cls.ionDamage > 0 || cls.torpedoes > 0)) {
      set(flight_mission::kStrike, {TC::kShieldsDown, TC::kDamaged, TC::kNearest});
    }
    // Comes last, so hunting withdrawing ships wins over the break-through.
    if (s.pursueAny && (multirole || bomber)) set(flight_mission::kStrike, {TC::kWithdrawing, TC::kDamaged, TC::kNearest});
    f.returnRule = kReturnNever;
    if (const uint32_t mask = DoctrineDifference(f, group.flightDoctrine, kCommandedFlightFields); mask != 0) {
      IssueGroupCommand(world, side, group.id, CommandKind::kSetFlightDoctrine, FlightDoctrineChange{f, mask, 0}, out);
    }
  }

  // 5. Carriers about to jump call their squadrons home.
  for (const Ship& ship : world.ships) {
    if (SideOf(world, ship.unit) == side && world.InPlay(ship.unit) && ship.withdrawing != 0) {
      // The result is not needed here: the ship is already leaving, and squadrons with a dock
      // order in front get no second one.
      RecallSquadrons(world, side, ship.unit, out);
    }
  }

  // 6. The station's main weapon at the most valuable enemy ship.
  for (const Station& station : world.stations) {
    if (SideOf(world, station.unit) != side || !world.NullbeamReady(station.unit)) continue;
    int32_t best = -1;
    float bestScore = 0;
    for (const Ship& enemy : world.ships) {
      if (!world.InPlay(enemy.unit) || SideOf(world, enemy.unit) != enemySide) continue;
      // 3000 hit points, a weapon factor of 0.5 and a firepower of 40 score 3000 * 21 = 63000. The
      // one added keeps unarmed ships in the choice by their hit points.
      const float score = world.HitPoints(enemy.unit) *
                          (world.WeaponFactor(enemy.unit) * ClassOf(world, enemy.unit).firepower + 1);
      // Starting from zero with a strict test passes over ships without hit points and gives ties
      // to the earlier ship.
      if (score > bestScore) {
        best = enemy.unit;
        bestScore = score;
      }
    }
    if (best >= 0) out.push_back(MakeCommand(world, side, CommandKind::kFireNullbeam, best));
  }

  // 7. The torpedo-heaviest flight makes the attack run on an enemy station that is outnumbered in the air.
  if (withdrawalTick_ == -1) {
    for (const Station& station : world.stations) {
      // A station takes one run at a time: a new command would replace the flight recorded for the
      // present one.
      if (SideOf(world, station.unit) != enemySide || station.attackRunGroup != -1 ||
          !world.StationOutnumbered(station.unit)) {
        continue;
      }
      int32_t best = -1;
      int64_t bestTorpedoes = 0;
      for (const Group& flight : world.groups) {
        if (flight.side != side || flight.isFlight == 0) continue;
        int64_t torpedoes = 0;
        for (int32_t member : flight.members) {
          const Squadron* squadron = world.SquadronOf(member);
          // Docked squadrons add nothing to the flight's count, even though a run under way does
          // wait for them.
          if (squadron == nullptr || squadron->state != static_cast<uint8_t>(SquadronState::kInSpace) ||
              squadron->withdrawing != 0) {
            continue;
          }
          const CraftRun run = CraftRunOf(world, *squadron);
          for (size_t k = run.first; k < run.end; ++k) {
            const ConstFighterRef craft = world.fighters[k];
            if (craft.alive != 0) torpedoes += craft.torpedoes;
          }
        }
        // A flight must carry at least one torpedo to beat the starting zero, so none is sent
        // without.
        if (torpedoes > bestTorpedoes) {
          best = flight.id;
          bestTorpedoes = torpedoes;
        }
      }
      if (best >= 0) IssueGroupCommand(world, side, best, CommandKind::kStationAttackRun, std::monostate{}, out);
    }
  }

  // 8. The general withdrawal, one Withdraw command per leaving unit; else the damaged ships.
  if (params.canRetreat != 0 && withdrawalTick_ >= 0) {
    // Repeated at each full decision, so a squadron whose foremost order is no longer to dock is
    // called again.
    const bool recalled = RecallSquadrons(world, side, -1, out);
    // A withdrawal begun at tick 1000 waits through tick 1299 at the latest; from 1300 on the rest
    // leave whether or not their squadrons are back.
    const bool waitForFighters = recalled && world.tick - withdrawalTick_ < kWaitForSquadronsTicks;
    for (int32_t u = 0; u < UnitCount(world); ++u) {
      const Unit& unit = world.units[static_cast<size_t>(u)];
      if (unit.side != side || !world.TakesPart(u) || unit.kind == static_cast<uint8_t>(UnitKind::kNone) ||
          world.IsWithdrawing(u)) {
        continue;
      }
      const UnitClass& cls = ClassOf(world, u);
      if (Is(world, u, UnitKind::kShip)) {
        // Ships without a hangar go at once; one with a hangar waits, unless it would be lost
        // within 10 seconds.
        if (waitForFighters && cls.hangarCapacity > 0 && !AboutToDie(world, u)) continue;
      } else if (const Squadron* squadron = world.SquadronOf(u)) {
        // A squadron with its own drive leaves straight away; one that depends on a carrier is
        // told to withdraw only after the wait.
        if (!((squadron->homeCarrier >= 0 && !waitForFighters) || HasHyperdrive(cls))) continue;
      } else if (Is(world, u, UnitKind::kStation) && waitForFighters) {
        continue;
      }
      IssueUnitCommand(world, side, u, CommandKind::kWithdraw, std::monostate{}, out);
    }
  } else {
    CheckDamagedShips(world, side, out);
  }

  // 9. Fleet signals.
  const SideState& state = world.sides[side];
  // The slowest pace gives no signals at all. Below, the first signal that fits ends the step, so
  // a decision sends at most one.
  if (pace_ == 0 || state.signalsLeft == 0 || state.command <= 0) return;
  const auto signal = [&](size_t which, int32_t target) {
    out.push_back(MakeCommand(world, side, CommandKind::kSignal, SignalOrder{static_cast<uint8_t>(which), target}));
  };
  const auto ownShipsInPlay = [&](auto&& test) {
    return std::any_of(world.ships.begin(), world.ships.end(), [&](const Ship& ship) {
      return SideOf(world, ship.unit) == side && world.InPlay(ship.unit) && test(ship);
    });
  };
  // Comes first and returns in either case: while ships are leaving, no other signal is
  // considered, even with the jump signal already in effect.
  if (s.withdrawing || ownShipsInPlay([](const Ship& ship) { return ship.withdrawing != 0; })) {
    if (!state.InEffect(kJumpSignal)) signal(kJumpSignal, -1);
    return;
  }
  int64_t waiting = 0;
  for (const Squadron& squadron : world.squadrons) {
    // Counts craft that sit in a hangar although nothing in their doctrine or orders keeps them
    // there.
    if (!world.ValidUnit(squadron.unit) || SideOf(world, squadron.unit) != side ||
        squadron.state != static_cast<uint8_t>(SquadronState::kDocked) || squadron.stayDocked != 0) {
      continue;
    }
    const FlightDoctrine doctrine = world.EffectiveFlightDoctrine(squadron.unit);
    if (doctrine.mission != flight_mission::kHoldInHangar && doctrine.launchRule == 0) waiting += squadron.alive;
  }
  if (waiting > 0 && !state.InEffect(kScrambleSignal)) {
    signal(kScrambleSignal, -1);
    return;
  }
  // For a side at least as strong as its enemy with a staying ship below 60% hull; a weaker side
  // goes straight on to the next signal.
  if (!state.InEffect(kHoldTheLineSignal) && s.h >= s.e && ownShipsInPlay([&world](const Ship& ship) {
        return ship.withdrawing == 0 && world.HullFraction(ship.unit) < 0.6f;
      })) {
    signal(kHoldTheLineSignal, -1);
    return;
  }
  if (state.InEffect(kConcentrateSignal)) return;
  // The fleet's ships, each with its damage rates wherever the target is, worked out once for every enemy.
  fleetFire_.clear();
  for (const Ship& ship : world.ships) {
    // Ships on their way out are not counted on for the concentrated fire.
    if (SideOf(world, ship.unit) != side || !world.InPlay(ship.unit) || ship.withdrawing != 0) continue;
    fleetFire_.emplace_back(world, ship.unit);
  }
  // Place 0 holds the fleet's sum against ships with shields down, place 1 against ships with
  // shields up.
  std::array<float, 2> fleetTotal = {0, 0};
  std::array<bool, 2> fleetTotalKnown = {false, false};
  int32_t best = -1;
  float bestScore = 0;
  for (const Ship& enemy : world.ships) {
    if (!world.InPlay(enemy.unit) || SideOf(world, enemy.unit) != enemySide) continue;
    // What the rates ask of the enemy, looked up once for the whole fleet: a ship, shields up or down.
    const Ship* target = world.ShipOf(enemy.unit);
    const auto kind = target != nullptr ? SteadyDamageRates::TargetKind::kShip : SteadyDamageRates::TargetKind::kOther;
    const bool shieldsUp = target != nullptr && target->shields > 0;
    // Each fleet rate at a ship is the one at the first ship asked with its shields alike: the sum over the
    // fleet is too, so it is added up once for each.
    float total = 0;
    const size_t shields = shieldsUp ? 1 : 0;
    if (target != nullptr && fleetTotalKnown[shields]) {
      total = fleetTotal[shields];
    } else {
      for (const SteadyDamageRates& fire : fleetFire_) total += fire.At(enemy.unit, kind, 0, shieldsUp);
      // Only sums against ships are kept for reuse; anything else is added up anew.
      if (target != nullptr) {
        fleetTotal[shields] = total;
        fleetTotalKnown[shields] = true;
      }
    }
    // A ship the fleet destroys within the horizon anyway is not worth the signal.
    if (world.HitPoints(enemy.unit) <= (total - world.ShieldRecharge(enemy.unit)) * kConcentrateHorizonSeconds) {
      // A total of 120 a second against a recharge of 20 deals 2000 in 20 seconds, so an enemy
      // with 2000 hit points or fewer is passed over.
      continue;
    }
    const Point there = world.units[static_cast<size_t>(enemy.unit)].position;
    // Unlike the total above, this counts only the fleet's ships within range of the enemy, with
    // the rates for where they stand now.
    float reach = 0;
    for (const SteadyDamageRates& fire : fleetFire_) {
      const Point at = world.units[static_cast<size_t>(fire.Attacker())].position;
      const float dx = there.x - at.x;
      const float dy = there.y - at.y;
      if (dx * dx + dy * dy <= kConcentrateRange * kConcentrateRange) {
        reach += world.DamageRate(fire.Attacker(), enemy.unit, false);
      }
    }
    // An enemy that nobody near can hurt would waste the signal.
    if (reach <= 0) continue;
    // Weighs how hard the fleet can hit now by how dangerous the enemy is: a reach of 50 against
    // factor 1 and firepower 9 scores 500.
    const float score = reach * (world.WeaponFactor(enemy.unit) * ClassOf(world, enemy.unit).firepower + 1);
    if (best < 0 || score > bestScore) {
      best = enemy.unit;
      bestScore = score;
    }
  }
  if (best >= 0) signal(kConcentrateSignal, best);
}

// Sends off single ships whose hull is low, both between full decisions and as the last part of
// step 8. It stands down once the general withdrawal has begun, since that already covers the
// ships.
void DefaultCommander::CheckDamagedShips(const World& world, uint8_t side, std::vector<BattleCommand>& out) {
  if (withdrawalTick_ >= 0 || world.sideParams[side].canRetreat == 0) return;
  // A hull at or above both thresholds stays whatever the ship's role and rule: a ship whose hull the world
  // does not list as maybe low is at or above them, and the walk passes over it; most others on the test.
  const float anyThreshold = std::max(kTransportWithdrawThreshold, kProfiles[profile_].withdrawThreshold);
  // The lists in locals: a command pushed on `out` could be the world's for all the compiler knows, which
  // would have it read them again for each ship. Nothing here changes the world.
  const Ship* const shipAt = world.ships.data();
  const Unit* const unitAt = world.units.data();
  const size_t unitCount = world.units.size();
  const UnitClass* const classAt = world.classes.data();
  const size_t classCount = world.classes.size();
  world.ShipsMaybeLowOnHull().ForEach([&](size_t at) __attribute__((always_inline)) {
    const Ship& ship = shipAt[at];
    const int32_t unit = ship.unit;
    // The cast turns a negative unit into a huge number, so one comparison refuses both ends.
    if (static_cast<size_t>(unit) >= unitCount) return;
    const Unit& u = unitAt[unit];
    if (u.side != side || u.inPlay == 0 || ship.withdrawing != 0) return;
    // The unit's own record is this ship (it always is once the battle is set up): its hull and class at
    // hand, the class none past the table as ClassIfAny has it.
    const bool own = u.kind == static_cast<uint8_t>(UnitKind::kShip) && u.slot == static_cast<int32_t>(at);
    const UnitClass* cls = static_cast<size_t>(unit) < classCount ? classAt + unit : nullptr;
    // The short way needs the unit's record to point back at this ship; otherwise the world is
    // asked, which looks the ship up by its unit.
    const float hull = own ? ClassHullFraction(ship.hull, cls) : world.HullFraction(unit);
    // A first sieve at the higher of the two thresholds, ahead of the class lookup. Ships under
    // another withdrawal rule are not this commander's to send.
    if (hull >= anyThreshold || world.EffectiveShipField<&ShipDoctrine::withdrawal>(u) != WithdrawRule::kOnOrder) {
      return;
    }
    // Under the boldest profile a hull of 0.3 passes the sieve at 0.5; a transport then leaves,
    // while a warship stays until it is below 0.15.
    const float threshold =
        RoleIs(ClassOf(world, unit), ClassRole::kTransport) ? kTransportWithdrawThreshold : kProfiles[profile_].withdrawThreshold;
    if (hull >= threshold) return;
    auto found = std::find_if(withdrawCandidates_.begin(), withdrawCandidates_.end(),
                              [unit](const Candidate& c) { return c.unit == unit; });
    if (found == withdrawCandidates_.end()) {
      // The tick of the first finding is kept and not renewed on later calls, so the wait for
      // squadrons is measured from there.
      withdrawCandidates_.push_back(Candidate{unit, world.tick});
      // Set again because the push may have moved the list and left the old iterator dangling.
      found = withdrawCandidates_.end() - 1;
    }
    const bool squadronsOut = RecallSquadrons(world, side, unit, out);
    // A carrier first found at tick 500 may wait through tick 799 for its squadrons. With none
    // out, or with less than 10 seconds to live, it goes at once.
    if (squadronsOut && world.tick - found->firstTick < kWaitForSquadronsTicks && !AboutToDie(world, unit)) return;
    IssueUnitCommand(world, side, unit, CommandKind::kWithdraw, std::monostate{}, out);
  });
}

// 25 bytes of header, then 12 for each candidate: two candidates make 49 bytes. RestoreState reads
// the same offsets, so a change here must be made there too. The lists a full decision works with
// are not stored, as it fills them anew.
void DefaultCommander::SaveState(std::vector<uint8_t>& out) const {
  out.push_back(kStateVersion);
  out.push_back(profile_);
  out.push_back(pace_);
  out.push_back(started_);
  out.push_back(keepDoctrines_);
  WriteLe(out, static_cast<uint64_t>(nextDecisionTick_), 8);
  // Moved up by one so that -1, for no withdrawal, is stored as 0 and RestoreState can refuse
  // anything negative.
  WriteLe(out, static_cast<uint64_t>(withdrawalTick_ + 1), 8);
  WriteLe(out, withdrawCandidates_.size(), 4);
  for (const Candidate& candidate : withdrawCandidates_) {
    WriteLe(out, static_cast<uint32_t>(candidate.unit), 4);
    WriteLe(out, static_cast<uint64_t>(candidate.firstTick), 8);
  }
}

// Takes back what SaveState wrote, or makes a fresh start from an empty input. The fields are
// assigned after every check has passed, so a refused input leaves the commander as it was.
bool DefaultCommander::RestoreState(std::span<const uint8_t> bytes) {
  if (bytes.empty()) {
    // With this at 0 the next Decide works out anew whether to keep doctrines, so that flag need
    // not be reset; profile and pace stay as they are.
    started_ = 0;
    nextDecisionTick_ = 0;
    withdrawalTick_ = -1;
    withdrawCandidates_.clear();
    return true;
  }
  // Must come before the reads below, which do not check their bounds.
  if (bytes.size() < kStateHeaderSize) return false;
  const uint8_t version = bytes[0];
  const uint8_t profile = bytes[1];
  const uint8_t pace = bytes[2];
  const uint8_t started = bytes[3];
  const uint8_t keep = bytes[4];
  const auto next = static_cast<int64_t>(ReadLe(bytes, 5, 8));
  const auto withdrawalPlusOne = static_cast<int64_t>(ReadLe(bytes, 13, 8));
  const uint64_t count = ReadLe(bytes, 21, 4);
  // Profile and pace index the tables, so a damaged value must not get through.
  if (version != kStateVersion || profile > kLastSetting || pace > kLastSetting || started > 1 || keep > 1 ||
      next < 0 || withdrawalPlusOne < 0) {
    return false;
  }
  // In 64 bits: a count near 2^32 / 12 must not wrap round to a short length.
  if (uint64_t{bytes.size()} != kStateHeaderSize + kCandidateSize * count) return false;
  std::vector<Candidate> candidates;
  // Sized from the bytes really there, after the length has been matched with the count.
  candidates.reserve((bytes.size() - kStateHeaderSize) / kCandidateSize);
  for (uint64_t k = 0; k < count; ++k) {
    const size_t at = kStateHeaderSize + kCandidateSize * static_cast<size_t>(k);
    const uint64_t unit = ReadLe(bytes, at, 4);
    const auto firstTick = static_cast<int64_t>(ReadLe(bytes, at + 4, 8));
    // A number from 2^31 up would turn negative as an int32_t.
    if (unit >= (uint64_t{1} << 31) || firstTick < 0) return false;
    candidates.push_back(Candidate{static_cast<int32_t>(unit), firstTick});
  }
  profile_ = profile;
  pace_ = pace;
  started_ = started;
  keepDoctrines_ = keep;
  nextDecisionTick_ = next;
  // Undoes the shift of SaveState: a stored 0 becomes -1 again, no withdrawal.
  withdrawalTick_ = withdrawalPlusOne - 1;
  withdrawCandidates_ = std::move(candidates);
  return true;
}

}  // namespace qor::battle
