// The saved battle state: one description of every saved field, run by the writer and by the reader,
// and the checks a read world must pass before it may run.
#include "battle/battle_state.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <concepts>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "battle/battle_commands.h"
#include "battle/world.h"

namespace qor::battle {

namespace {

constexpr uint8_t kMagic[4] = {'Q', 'S', 'S', 'B'};
// Mixed into the check word so that a state of another format cannot pass for this one by chance.
constexpr uint32_t kIntegrityConstant = 0x5eed51abu;

// Appends little-endian values.
class FieldWriter {
 public:
  FieldWriter(std::vector<uint8_t>& out, uint32_t version) : out_(out), version(version) {}

  bool ok() const { return true; }

  template <std::integral T>
  void operator()(const T& value) {
    using U = std::make_unsigned_t<T>;
    const auto bits = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i) out_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  void operator()(const float& value) { (*this)(std::bit_cast<uint32_t>(value)); }
  void operator()(const WithdrawRule& value) { (*this)(static_cast<uint8_t>(value)); }
  void operator()(const Point& point) {
    (*this)(point.x);
    (*this)(point.y);
  }
  void operator()(const std::string& text) {
    (*this)(static_cast<uint32_t>(text.size()));
    out_.insert(out_.end(), text.begin(), text.end());
  }
  template <class T, size_t N>
  void operator()(const std::array<T, N>& values) {
    for (const T& value : values) (*this)(value);
  }

  template <class T, class Each>
  void List(const std::vector<T>& values, Each&& each) {
    (*this)(static_cast<uint32_t>(values.size()));
    for (const T& value : values) each(value);
  }
  template <class T>
  void List(const std::vector<T>& values) {
    List(values, [this](const T& value) { (*this)(value); });
  }

  // The payload's alternative, before its fields.
  void Tag(const CommandPayload& payload) { (*this)(static_cast<uint8_t>(payload.index())); }

 private:
  std::vector<uint8_t>& out_;

 public:
  const uint32_t version;
};

// Reads little-endian values; once a read fails every later one fails too and leaves its value.
class FieldReader {
 public:
  FieldReader(std::span<const uint8_t> bytes, uint32_t version) : bytes_(bytes), version(version) {}

  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }
  size_t Consumed() const { return at_; }
  size_t Remaining() const { return bytes_.size() - at_; }

  template <std::integral T>
  void operator()(T& value) {
    if (!ok_ || Remaining() < sizeof(T)) {
      ok_ = false;
      return;
    }
    std::make_unsigned_t<T> bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
      bits |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(bytes_[at_ + i]) << (8 * i));
    }
    at_ += sizeof(T);
    value = static_cast<T>(bits);
  }
  // A state holds no NaN or infinity: the passes would turn one into undefined conversions.
  void operator()(float& value) {
    uint32_t bits = 0;
    (*this)(bits);
    const float read = std::bit_cast<float>(bits);
    if (!ok_ || !std::isfinite(read)) {
      ok_ = false;
      return;
    }
    value = read;
  }
  void operator()(WithdrawRule& value) {
    uint8_t raw = 0;
    (*this)(raw);
    if (raw > static_cast<uint8_t>(WithdrawRule::kOnOrder)) ok_ = false;
    if (ok_) value = static_cast<WithdrawRule>(raw);
  }
  void operator()(Point& point) {
    (*this)(point.x);
    (*this)(point.y);
  }
  void operator()(std::string& text) {
    uint32_t size = 0;
    (*this)(size);
    if (!ok_ || size > Remaining()) {
      ok_ = false;
      return;
    }
    text.assign(reinterpret_cast<const char*>(bytes_.data() + at_), size);
    at_ += size;
  }
  template <class T, size_t N>
  void operator()(std::array<T, N>& values) {
    for (T& value : values) (*this)(value);
  }

  // Every element takes at least one byte, so a count past the bytes left is refused before anything
  // grows; elements are appended one by one, never reserved from the count.
  template <class T, class Each>
  void List(std::vector<T>& values, Each&& each) {
    uint32_t count = 0;
    (*this)(count);
    if (!ok_ || count > Remaining()) {
      ok_ = false;
      return;
    }
    values.clear();
    for (uint32_t i = 0; i < count && ok_; ++i) {
      values.emplace_back();
      each(values.back());
    }
  }
  template <class T>
  void List(std::vector<T>& values) {
    List(values, [this](T& value) { (*this)(value); });
  }

  void Tag(CommandPayload& payload) {
    uint8_t index = 0;
    (*this)(index);
    if (ok_ && !Emplace(payload, index)) ok_ = false;
  }

 private:
  template <size_t I = 0>
  static bool Emplace(CommandPayload& payload, size_t index) {
    if constexpr (I < std::variant_size_v<CommandPayload>) {
      if (index == I) {
        payload.template emplace<I>();
        return true;
      }
      return Emplace<I + 1>(payload, index);
    } else {
      return false;
    }
  }

  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  bool ok_ = true;

 public:
  const uint32_t version;
};

// Each record's saved fields in their order, for the writer (const records) and the reader alike.

template <class A, class R>
void PriorityFields(A& a, R& p) {
  a(p.categories);
  a(p.count);
  a(p.finishOff);
}

template <class A, class R>
void ShipDoctrineFields(A& a, R& d) {
  a(d.role);
  a(d.range);
  a(d.approach);
  a(d.facing);
  PriorityFields(a, d.priority);
  a(d.fireDistribution);
  a(d.systemFocus);
  a(d.power);
  a(d.withdrawal);
  a(d.formation);
  a(d.auxFlag1);
  a(d.followTargetShieldsDown);
  a(d.escortTarget);
}

template <class A, class R>
void FlightDoctrineFields(A& a, R& d) {
  a(d.mission);
  PriorityFields(a, d.priority);
  a(d.versusFighters);
  a(d.returnRule);
  a(d.launchRule);
  a(d.escortTarget);
  a(d.patrolPoint);
  a(d.patrolRadius);
}

template <class A, class R>
void OrderFields(A& a, R& o) {
  a(o.kind);
  a.List(o.targets);
  a(o.x);
  a(o.y);
  a(o.heading);
  a(o.hasHeading);
  a(o.approach);
}

template <class A, class V>
void OrderList(A& a, V& orders) {
  a.List(orders, [&a](auto& order) { OrderFields(a, order); });
}

template <class A, class R>
void UnitFields(A& a, R& u) {
  a(u.kind);
  a(u.side);
  a(u.state);
  a(u.inPlay);
  a(u.slot);
  a(u.position);
  a(u.prevPosition);
  a(u.heading);
  a(u.prevHeading);
  a(u.velocity);
  a(u.group);
  ShipDoctrineFields(a, u.shipDoctrine);
  FlightDoctrineFields(a, u.flightDoctrine);
  a(u.overrideMask);
  OrderList(a, u.orders);
  a(u.activity);
  a(u.activityTarget);
  a(u.prioritySlot);
  a(u.priorityCategory);
  a(u.firingArc);
  a(u.timeToKill);
  a(u.sharedTarget);
  a(u.holdRange);
  a(u.progress);
  a(u.jumpBlocker);
  a(u.targetOrdered);
}

template <class A, class R>
void ShipFields(A& a, R& s) {
  a(s.unit);
  a(s.hull);
  a(s.shields);
  a(s.critSpeed);
  a(s.critShield);
  a(s.critWeapon);
  a(s.critTractor);
  a(s.critHyperdrive);
  a(s.critHyperdriveBackup);
  a(s.speed);
  a(s.desiredHeading);
  a(s.desiredSpeed);
  a(s.goal);
  a(s.formationOffset);
  a(s.target);
  a(s.batteryCooldown);
  a(s.batteryTarget);
  a(s.power);
  a(s.previousPower);
  a(s.powerTransition);
  a(s.ionEngineTicks);
  a(s.ionWeaponTicks);
  a(s.ionCharge);
  a(s.repairCountdown);
  a(s.tractorTarget);
  a(s.tractorPull);
  a(s.withdrawing);
  a(s.spoolProgress);
  a(s.spoolTotal);
  a(s.launchTimer);
  a(s.nextDecisionTick);
  a(s.lastHitTick);
}

template <class A, class R>
void SquadronFields(A& a, R& s) {
  a(s.unit);
  a(s.firstFighter);
  a(s.fighterCount);
  a(s.alive);
  a(s.fullStrength);
  a(s.state);
  a(s.homeCarrier);
  a(s.mission);
  a(s.target);
  a(s.anchor);
  a(s.stayDocked);
  a(s.launchOrdered);
  a(s.dockForGood);
  a(s.noHangar);
  a(s.everLaunched);
  a(s.rearmTicks);
  a(s.nextDecisionTick);
  a(s.lastHitTick);
  a(s.centroid);
  a(s.radius);
  a(s.withdrawing);
  a(s.spoolProgress);
  a(s.spoolTotal);
  a(s.runTicks);
}

template <class A, class R>
void FighterFields(A& a, R& f) {
  a(f.position);
  a(f.prevPosition);
  a(f.heading);
  a(f.prevHeading);
  a(f.hull);
  a(f.shields);
  a(f.torpedoes);
  a(f.alive);
  a(f.manoeuvre);
  a(f.manoeuvreTicks);
  a(f.breakHeading);
  a(f.targetFighter);
  a(f.gunCooldown);
  a(f.torpedoCooldown);
}

template <class A, class R>
void StationFields(A& a, R& s) {
  a(s.unit);
  a(s.hull);
  a(s.chargeTicks);
  a(s.nullbeamTarget);
  a(s.fireTicks);
  a(s.reserved);
  a(s.withdrawing);
  a(s.spoolProgress);
  a(s.spoolTotal);
  a(s.attackRunGroup);
  if (a.version >= 4) a(s.launchTimer);
}

template <class A, class R>
void BatteryFields(A& a, R& b) {
  a(b.cooldown);
  a(b.target);
  a(b.lastFireTick);
}

template <class A, class R>
void TargetEntryFields(A& a, R& t) {
  a(t.unit);
  a(t.score);
  a(t.weight);
  a(t.facts);
  a(t.matchedRank);
  a(t.matchedCategory);
}

template <class A, class R>
void GroupFields(A& a, R& g) {
  a(g.id);
  a(g.side);
  a(g.isFlight);
  a(g.name);
  a.List(g.members);
  ShipDoctrineFields(a, g.shipDoctrine);
  FlightDoctrineFields(a, g.flightDoctrine);
  OrderList(a, g.orders);
  a(g.nextDecisionTick);
  a(g.committed);
  a(g.target);
  a(g.approachDir);
  a(g.approachTarget);
  a(g.goal);
  a(g.goalSet);
  a(g.heading);
  a(g.speed);
  a(g.formationHeading);
  a.List(g.targets, [&a](auto& entry) { TargetEntryFields(a, entry); });
}

template <class A, class R>
void SideFields(A& a, R& s) {
  a(s.anchor);
  a(s.deployRadius);
  a(s.admiral);
  a(s.commander);
  a(s.admiralLeadership);
  a(s.commanderCombat);
  a(s.command);
  a(s.signalsLeft);
  a(s.signalsMax);
  a(s.signalRecharge);
  a(s.focusTarget);
  a(s.signalTicks);
  a(s.reservedFlag);
  a(s.lastSideHull);
  a(s.strength);
  a(s.initialStrength);
  a(s.withdrew);
  a(s.reserved);
  if (a.version >= 4) a(s.reserveLaunchTimer);
}

template <class A, class R>
void ShotFields(A& a, R& s) {
  a(s.firedTick);
  a(s.arrivalTick);
  a(s.shooter);
  a(s.target);
  a(s.targetFighter);
  a(s.weaponSlot);
  a(s.side);
  a(s.weaponKind);
  a(s.systemFocus);
  a(s.hits);
  a(s.shieldsUp);
  a(s.damage);
  a(s.from);
  a(s.to);
}

template <class A, class T>
void PayloadFields(A& a, T& value) {
  using V = std::remove_const_t<T>;
  if constexpr (std::is_same_v<V, std::monostate>) {
  } else if constexpr (std::is_same_v<V, std::vector<int32_t>>) {
    a.List(value);
  } else if constexpr (std::is_same_v<V, PointOrder>) {
    a(value.x);
    a(value.y);
    a(value.heading);
    a(value.hasHeading);
  } else if constexpr (std::is_same_v<V, EngageOrder>) {
    a(value.target);
    a(value.approach);
  } else if constexpr (std::is_same_v<V, ShipDoctrineChange>) {
    ShipDoctrineFields(a, value.values);
    a(value.setMask);
    a(value.clearMask);
  } else if constexpr (std::is_same_v<V, FlightDoctrineChange>) {
    FlightDoctrineFields(a, value.values);
    a(value.setMask);
    a(value.clearMask);
  } else if constexpr (std::is_same_v<V, SignalOrder>) {
    a(value.signal);
    a(value.target);
  } else {
    a(value);  // the unit or group index, or the power setting
  }
}

template <class A, class R>
void CommandFields(A& a, R& c) {
  a(c.tick);
  a(c.side);
  a.List(c.units);
  a.List(c.groups);
  a.Tag(c.payload);
  if (a.ok()) std::visit([&a](auto& value) { PayloadFields(a, value); }, c.payload);
  a(c.kind);
  a(c.queued);
}

template <class A, class V>
void CommandList(A& a, V& commands) {
  a.List(commands, [&a](auto& command) { CommandFields(a, command); });
}

template <class A, class R>
void EventFields(A& a, R& e) {
  a(e.tick);
  a(e.side);
  a(e.text);
  a(e.unit);
}

// The state lists after the header, in their fixed order; the event log is written by the caller's way.
template <class A, class W, class Events>
void StateFields(A& a, W& w, Events&& events) {
  a(w.tick);
  a(w.rngState);
  a(w.rngIncrement);
  a.List(w.units, [&a](auto& unit) { UnitFields(a, unit); });
  a.List(w.ships, [&a](auto& ship) { ShipFields(a, ship); });
  a.List(w.squadrons, [&a](auto& squadron) { SquadronFields(a, squadron); });
  a.List(w.fighters, [&a](auto& craft) { FighterFields(a, craft); });
  a.List(w.stations, [&a](auto& station) { StationFields(a, station); });
  if (a.version >= 2) a.List(w.batteries, [&a](auto& battery) { BatteryFields(a, battery); });
  a.List(w.groups, [&a](auto& group) { GroupFields(a, group); });
  for (auto& side : w.sides) SideFields(a, side);
  a.List(w.shots, [&a](auto& shot) { ShotFields(a, shot); });
  CommandList(a, w.pendingCommands);
  CommandList(a, w.commandLog);
  events();
  a(w.lastLossTick);
  if (a.version >= 4) a(w.stationEngagedTick);
  a(w.finished);
  a(w.result);
  if (a.version >= 4) a(w.endTick);
}

// ---- the checks a read world must pass ----

bool UnitOrNone(const World& w, int32_t unit) { return unit == -1 || w.ValidUnit(unit); }
bool GroupOrNone(const World& w, int32_t group) { return group == -1 || w.GroupAt(group) != nullptr; }
bool Flag(uint8_t value) { return value <= 1; }
bool FighterOrNone(const World& w, int32_t craft) {
  return craft == -1 || (craft >= 0 && static_cast<size_t>(craft) < w.fighters.size());
}

bool PriorityOk(const TargetPriority& p) {
  return p.count <= TargetPriority::kPlaces &&
         std::all_of(p.categories.begin(), p.categories.end(), [](uint8_t c) { return c < kTargetCategoryCount; });
}

bool DoctrinesOk(const World& w, const ShipDoctrine& ship, const FlightDoctrine& flight) {
  return PriorityOk(ship.priority) && PriorityOk(flight.priority) && UnitOrNone(w, ship.escortTarget) &&
         UnitOrNone(w, flight.escortTarget) && ship.power <= 3;
}

bool OrdersOk(const World& w, const std::vector<UnitOrder>& orders) {
  return std::all_of(orders.begin(), orders.end(), [&w](const UnitOrder& order) {
    return order.kind < kOrderKindCount &&
           std::all_of(order.targets.begin(), order.targets.end(), [&w](int32_t t) { return w.ValidUnit(t); });
  });
}

// The kind record of unit i points back to it, at the unit's slot.
template <class Records>
bool OwnsRecord(const Unit& unit, int32_t index, const Records& records) {
  return unit.slot >= 0 && static_cast<size_t>(unit.slot) < records.size() &&
         records[static_cast<size_t>(unit.slot)].unit == index;
}

template <class Records>
bool RecordsPointBack(const World& w, const Records& records, UnitKind kind) {
  for (size_t i = 0; i < records.size(); ++i) {
    const int32_t unit = records[i].unit;
    if (!w.ValidUnit(unit)) return false;
    const Unit& owner = w.units[static_cast<size_t>(unit)];
    if (owner.kind != static_cast<uint8_t>(kind) || owner.slot != static_cast<int32_t>(i)) return false;
  }
  return true;
}

bool UnitsOk(const World& w) {
  if (w.units.size() != w.unitSetups.size() || w.classes.size() != w.units.size()) return false;
  for (size_t i = 0; i < w.units.size(); ++i) {
    const Unit& u = w.units[i];
    const auto index = static_cast<int32_t>(i);
    if (u.kind != w.classes[i].kind || u.side >= kSideCount || u.state > 2 || !Flag(u.inPlay) ||
        !Flag(u.targetOrdered) || !GroupOrNone(w, u.group) || !UnitOrNone(w, u.activityTarget) ||
        !DoctrinesOk(w, u.shipDoctrine, u.flightDoctrine) || !OrdersOk(w, u.orders)) {
      return false;
    }
    switch (static_cast<UnitKind>(u.kind)) {
      case UnitKind::kShip:
        if (!OwnsRecord(u, index, w.ships)) return false;
        break;
      case UnitKind::kSquadron:
        if (!OwnsRecord(u, index, w.squadrons)) return false;
        break;
      case UnitKind::kStation:
        if (!OwnsRecord(u, index, w.stations)) return false;
        break;
      default:
        break;
    }
    if (const Group* group = w.GroupAt(u.group)) {
      if (!std::binary_search(group->members.begin(), group->members.end(), index)) return false;
    }
  }
  return RecordsPointBack(w, w.ships, UnitKind::kShip) && RecordsPointBack(w, w.squadrons, UnitKind::kSquadron) &&
         RecordsPointBack(w, w.stations, UnitKind::kStation);
}

bool ShipsOk(const World& w) {
  return std::all_of(w.ships.begin(), w.ships.end(), [&w](const Ship& s) {
    return UnitOrNone(w, s.target) && UnitOrNone(w, s.tractorTarget) && s.power <= 3 && s.previousPower <= 3 &&
           Flag(s.withdrawing) &&
           std::all_of(s.batteryTarget.begin(), s.batteryTarget.end(), [&w](int32_t t) { return UnitOrNone(w, t); });
  });
}

// Each squadron's craft are a run of its own, the runs in squadron order.
bool SquadronsOk(const World& w) {
  int64_t runEnd = 0;
  for (const Squadron& s : w.squadrons) {
    const int64_t first = s.firstFighter;
    const int64_t end = first + s.fighterCount;
    if (first < runEnd || s.fighterCount < 0 || end > static_cast<int64_t>(w.fighters.size())) return false;
    runEnd = end;
    if (s.alive < 0 || s.alive > s.fighterCount || s.fullStrength < 0 || s.fullStrength > s.fighterCount ||
        s.state > static_cast<uint8_t>(SquadronState::kJumped) || !UnitOrNone(w, s.homeCarrier) || !UnitOrNone(w, s.target) || !Flag(s.withdrawing) ||
        !Flag(s.stayDocked) || !Flag(s.launchOrdered) || !Flag(s.dockForGood) || !Flag(s.noHangar) ||
        !Flag(s.everLaunched)) {
      return false;
    }
  }
  return std::all_of(w.fighters.begin(), w.fighters.end(),
                     [&w](const Fighter& f) { return Flag(f.alive) && FighterOrNone(w, f.targetFighter); });
}

bool StationsOk(const World& w) {
  return std::all_of(w.stations.begin(), w.stations.end(), [&w](const Station& s) {
    return UnitOrNone(w, s.nullbeamTarget) && GroupOrNone(w, s.attackRunGroup) && Flag(s.withdrawing);
  });
}

bool GroupsOk(const World& w) {
  for (size_t g = 0; g < w.groups.size(); ++g) {
    const Group& group = w.groups[g];
    if (group.id != static_cast<int32_t>(g) || group.side >= kSideCount || !Flag(group.isFlight) ||
        !Flag(group.committed) || !Flag(group.goalSet) || !UnitOrNone(w, group.target) ||
        !UnitOrNone(w, group.approachTarget) || !DoctrinesOk(w, group.shipDoctrine, group.flightDoctrine) ||
        !OrdersOk(w, group.orders)) {
      return false;
    }
    for (size_t m = 0; m < group.members.size(); ++m) {
      const int32_t member = group.members[m];
      if (!w.ValidUnit(member) || (m > 0 && member <= group.members[m - 1]) ||
          w.units[static_cast<size_t>(member)].group != group.id) {
        return false;
      }
    }
    if (!std::all_of(group.targets.begin(), group.targets.end(),
                     [&w](const TargetEntry& t) { return w.ValidUnit(t.unit); })) {
      return false;
    }
  }
  return true;
}

bool SidesOk(const World& w) {
  const auto setupOrNone = [&w](int32_t index) {
    return index == -1 || (index >= 0 && static_cast<size_t>(index) < w.unitSetups.size());
  };
  return std::all_of(w.sides.begin(), w.sides.end(), [&](const SideState& s) {
    return setupOrNone(s.admiral) && setupOrNone(s.commander) && UnitOrNone(w, s.focusTarget) && Flag(s.withdrew) &&
           Flag(s.reservedFlag);
  });
}

bool ShotsOk(const World& w) {
  return std::all_of(w.shots.begin(), w.shots.end(), [&w](const Shot& s) {
    return UnitOrNone(w, s.shooter) && w.ValidUnit(s.target) && FighterOrNone(w, s.targetFighter) &&
           (s.weaponSlot == 0xffff || s.weaponSlot < w.batteries.size()) && s.side < kSideCount &&
           s.weaponKind <= 3 && Flag(s.hits) && Flag(s.shieldsUp);
  });
}

// Queued commands are well formed, due now or later, in tick order, and every one is in the log.
bool CommandsOk(const World& w) {
  const auto wellFormed = [&w](const BattleCommand& c) { return CommandWellFormed(w, c); };
  if (!std::all_of(w.commandLog.begin(), w.commandLog.end(), wellFormed)) return false;
  std::map<std::vector<uint8_t>, size_t> logged;
  for (const BattleCommand& command : w.commandLog) {
    std::vector<uint8_t> bytes;
    FieldWriter writer(bytes, kBattleStateVersion);
    CommandFields(writer, command);
    ++logged[bytes];
  }
  int64_t lastTick = w.tick;
  for (const BattleCommand& command : w.pendingCommands) {
    if (!wellFormed(command) || command.tick < lastTick) return false;
    lastTick = command.tick;
    std::vector<uint8_t> bytes;
    FieldWriter writer(bytes, kBattleStateVersion);
    CommandFields(writer, command);
    auto at = logged.find(bytes);
    if (at == logged.end() || at->second == 0) return false;
    --at->second;
  }
  return true;
}

bool EventsOk(const World& w) {
  for (size_t i = 0; i < w.events.size(); ++i) {
    if (!UnitOrNone(w, w.events[i].unit)) return false;
  }
  return true;
}

bool WorldConsistent(const World& w) {
  return w.tick >= 0 && w.tick <= kTickCeiling && Flag(w.finished) && w.batteries.size() == w.defenseSetups.size() &&
         UnitsOk(w) && ShipsOk(w) && SquadronsOk(w) && StationsOk(w) && GroupsOk(w) && SidesOk(w) && ShotsOk(w) &&
         CommandsOk(w) && EventsOk(w) &&
         std::all_of(w.batteries.begin(), w.batteries.end(),
                     [&w](const Battery& b) { return UnitOrNone(w, b.target); });
}

}  // namespace

uint32_t BattleStateCheckWord(const World& world) {
  const auto count = static_cast<uint32_t>(world.unitSetups.size());
  return (count * 0x9e3779b1u) ^ std::rotl(world.seed, 13) ^ kIntegrityConstant;
}

void WriteWorldState(const World& world, std::vector<uint8_t>& out, uint32_t version) {
  out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
  FieldWriter writer(out, version);
  writer(version);
  writer(BattleStateCheckWord(world));
  StateFields(writer, world, [&] {
    writer(static_cast<uint32_t>(world.events.size()));
    for (size_t i = 0; i < world.events.size(); ++i) EventFields(writer, world.events[i]);
  });
}

bool ReadWorldState(World& world, std::span<const uint8_t> bytes, size_t* consumed) {
  if (bytes.size() < 12 || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin())) return false;
  uint32_t version = 0;
  FieldReader(bytes.subspan(4), 0)(version);
  if (version < kOldestBattleStateVersion || version > kBattleStateVersion) return false;
  FieldReader reader(bytes.subspan(8), version);
  uint32_t check = 0;
  reader(check);
  if (check != BattleStateCheckWord(world)) return false;
  StateFields(reader, world, [&] {
    std::vector<BattleEvent> events;
    reader.List(events, [&reader](BattleEvent& event) { EventFields(reader, event); });
    if (events.size() > BattleEventLog::kCapacity) reader.Fail();
    world.events.Clear();
    for (BattleEvent& event : events) world.events.Push(std::move(event));
  });
  if (!reader.ok() || !WorldConsistent(world)) return false;
  if (consumed != nullptr) *consumed = 8 + reader.Consumed();
  return true;
}

std::vector<uint8_t> WriteCommandLog(std::span<const BattleCommand> commands) {
  std::vector<uint8_t> out = {'Q', 'S', 'S', 'C', 1, 0, 0, 0};
  const std::vector<BattleCommand> copy(commands.begin(), commands.end());
  FieldWriter writer(out, kBattleStateVersion);
  CommandList(writer, copy);
  return out;
}

std::optional<std::vector<BattleCommand>> ReadCommandLog(std::span<const uint8_t> bytes) {
  if (bytes.size() < 8 || bytes[0] != 'Q' || bytes[1] != 'S' || bytes[2] != 'S' || bytes[3] != 'C' ||
      bytes[4] != 1 || bytes[5] != 0 || bytes[6] != 0 || bytes[7] != 0) {
    return std::nullopt;
  }
  FieldReader reader(bytes.subspan(8), kBattleStateVersion);
  std::vector<BattleCommand> commands;
  CommandList(reader, commands);
  if (!reader.ok() || reader.Remaining() != 0) return std::nullopt;
  return commands;
}

}  // namespace qor::battle
