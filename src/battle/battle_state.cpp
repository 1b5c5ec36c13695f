// The saved battle state and the command-log blob: one description of every stored record, run by the
// writer and by the reader, and the checks a read world must pass before it may run.
//
// Where the world keeps more than the fixed records hold:
// - a side's deployment anchor and radius are arrival geometry, set when the world is built and never
//   changed: they are not stored and stay as the fresh world has them;
// - the station's and the defending reserve's launch timers take the record words that the world
//   otherwise keeps at zero (the station's fourth word, the side block's last word);
// - the tick that ends the aftermath follows the decision byte, from version 4 on; an older state
//   leaves the fresh world's, so its aftermath ends at the next tick;
// - a doctrine command's one mask word carries its set mask in the low 16 bits and its clear mask in
//   the high 16 bits (the doctrines have 13 and 8 settings).
#include "battle/battle_state.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "battle/battle_commands.h"
#include "battle/weapons_fire.h"
#include "battle/world.h"

namespace qor::battle {

namespace {

constexpr uint8_t kStateMagic[4] = {'Q', 'S', 'S', 'B'};
constexpr uint8_t kCommandLogMagic[4] = {'Q', 'S', 'S', 'C'};
constexpr uint32_t kCheckMultiplier = 0x9e3779b1u;

static_assert(kShipBatteries == 12, "a mount block holds twelve words");

// The smallest stored size of one element of each list: what a count is bounded by.
constexpr size_t kOrderMin = 19;        // kind, empty target list, three floats, flag, approach
constexpr size_t kUnitMin = 95 + 4 + 24;  // with an empty priority list
constexpr size_t kShipSize = 215;
constexpr size_t kCraftSize = 50;
constexpr size_t kStationSize = 37;
constexpr size_t kDefenseSize = 16;
constexpr size_t kGroupMin = 111;       // empty name, members, priority list and target list
constexpr size_t kTargetEntrySize = 18;
constexpr size_t kCommandMin = 19;      // empty lists, a kind without payload
constexpr size_t kLogEntryMin = 17;     // empty text
size_t SquadronSize(uint32_t version) { return version >= 3 ? 80 : 79; }
size_t ShotSize(uint32_t version) { return version >= 2 ? 55 : 53; }

// The doctrine command's two masks in its one stored word.
uint32_t PackMasks(uint32_t setMask, uint32_t clearMask) { return (setMask & 0xffffu) | (clearMask << 16); }

// ---- the two codecs the record descriptions run on ----

class Put {
 public:
  explicit Put(StateWriter& w) : w_(w) {}
  uint32_t Version() const { return w_.Version(); }
  static constexpr bool Reading() { return false; }

  void U8(uint8_t v) { w_.U8(v); }
  void Flag(uint8_t v) { w_.Flag(v); }
  void I16(int16_t v) { w_.U16(static_cast<uint16_t>(v)); }
  void U16(uint16_t v) { w_.U16(v); }
  void I32(int32_t v) { w_.U32(static_cast<uint32_t>(v)); }
  void U32(uint32_t v) { w_.U32(v); }
  void I64(int64_t v) { w_.U64(static_cast<uint64_t>(v)); }
  void U64(uint64_t v) { w_.U64(v); }
  void F32(float v) { w_.F32(v); }
  void Pt(const Point& p) {
    w_.F32(p.x);
    w_.F32(p.y);
  }
  void Str(const std::string& text) { w_.String(text); }
  void Ints(std::span<const int32_t> values) { w_.IntList(values); }
  void Withdraw(WithdrawRule rule) { w_.U8(static_cast<uint8_t>(rule)); }
  void Masks(uint32_t setMask, uint32_t clearMask) { w_.U32(PackMasks(setMask, clearMask)); }
  template <class T, class Each>
  void List(const std::vector<T>& values, size_t /*smallest*/, Each&& each, size_t /*most*/ = SIZE_MAX) {
    w_.Count(values.size());
    for (const T& value : values) each(value);
  }
  // A list whose length the setup fixes: a vector of records, or the craft's columns.
  template <class Values, class Each>
  void Fixed(const Values& values, size_t /*expected*/, size_t /*smallest*/, Each&& each) {
    w_.Count(values.size());
    for (auto&& value : values) each(value);
  }
  // The payload alternative a kind stores; a payload of another alternative is written as that
  // alternative's defaults, so the bytes always follow the kind.
  template <class T>
  T Alternative(const CommandPayload& payload) const {
    const T* held = std::get_if<T>(&payload);
    return held != nullptr ? *held : T{};
  }

 private:
  StateWriter& w_;
};

class Get {
 public:
  explicit Get(StateReader& r) : r_(r) {}
  uint32_t Version() const { return r_.Version(); }
  static constexpr bool Reading() { return true; }
  StateReader& Reader() { return r_; }

  void U8(uint8_t& v) { v = r_.U8(); }
  void Flag(uint8_t& v) { v = r_.Flag(); }
  void I16(int16_t& v) { v = static_cast<int16_t>(r_.U16()); }
  void U16(uint16_t& v) { v = r_.U16(); }
  void I32(int32_t& v) { v = static_cast<int32_t>(r_.U32()); }
  void U32(uint32_t& v) { v = r_.U32(); }
  void I64(int64_t& v) { v = static_cast<int64_t>(r_.U64()); }
  void U64(uint64_t& v) { v = r_.U64(); }
  void F32(float& v) { v = r_.F32(); }
  void Pt(Point& p) {
    p.x = r_.F32();
    p.y = r_.F32();
  }
  void Str(std::string& text) { text = r_.String(); }
  void Ints(std::vector<int32_t>& values) { values = r_.IntList(); }
  void Ints(IdList& values) { values = r_.IntList(); }
  void Withdraw(WithdrawRule& rule) {
    const uint8_t raw = r_.U8();
    if (raw > static_cast<uint8_t>(WithdrawRule::kOnOrder)) r_.Fail();
    rule = r_.Ok() ? static_cast<WithdrawRule>(raw) : WithdrawRule::kNever;
  }
  void Masks(uint32_t& setMask, uint32_t& clearMask) {
    const uint32_t word = r_.U32();
    setMask = word & 0xffffu;
    clearMask = word >> 16;
  }
  // The list resized to the bounded count, each element then read in place, so that the fields the
  // records do not store keep the fresh world's values.
  // `most` bounds a list that the world itself keeps short.
  template <class T, class Each>
  void List(std::vector<T>& values, size_t smallest, Each&& each, size_t most = SIZE_MAX) {
    const uint32_t count = r_.Count(smallest);
    if (count > most) r_.Fail();
    values.resize(r_.Ok() ? count : 0);
    for (T& value : values) each(value);
  }
  // A list whose length the setup fixes: any other count fails before the list changes.
  template <class Values, class Each>
  void Fixed(Values& values, size_t expected, size_t smallest, Each&& each) {
    const uint32_t count = r_.Count(smallest);
    if (count != expected) r_.Fail();
    if (!r_.Ok()) return;
    for (auto&& value : values) each(value);
  }
  template <class T>
  T& Alternative(CommandPayload& payload) {
    return payload.template emplace<T>();
  }

 private:
  StateReader& r_;
};

// ---- the records, field by field in their stored order ----

template <class C, class R>
void TargetCategoriesRecord(C& c, R& p) {
  for (auto& category : p.categories) c.U8(category);
  c.U8(p.count);
  c.Flag(p.finishOff);
}

template <class C, class R>
void ShipDoctrineRecord(C& c, R& d) {
  c.U8(d.role);
  c.U8(d.range);
  c.U8(d.approach);
  c.U8(d.facing);
  TargetCategoriesRecord(c, d.priority);
  c.U8(d.fireDistribution);
  c.U8(d.systemFocus);
  c.U8(d.power);
  c.Withdraw(d.withdrawal);
  c.U8(d.formation);
  c.Flag(d.auxFlag1);
  c.Flag(d.followTargetShieldsDown);
  c.I32(d.escortTarget);
}

template <class C, class R>
void SquadronDoctrineRecord(C& c, R& d) {
  c.U8(d.mission);
  TargetCategoriesRecord(c, d.priority);
  c.U8(d.versusFighters);
  c.U8(d.returnRule);
  c.U8(d.launchRule);
  c.I32(d.escortTarget);
  c.Pt(d.patrolPoint);
  c.F32(d.patrolRadius);
}

// A unit's or a group's order queue: the stored priority list.
template <class C, class V>
void PriorityListRecord(C& c, V& orders) {
  c.List(orders, kOrderMin, [&c](auto& o) {
    c.U8(o.kind);
    c.Ints(o.targets);
    c.F32(o.x);
    c.F32(o.y);
    c.F32(o.heading);
    c.Flag(o.hasHeading);
    c.U8(o.approach);
  });
}

template <class C, class A>
void MountBlockRecord(C& c, A& words) {
  for (auto& word : words) c.I32(word);
}

template <class C, class R, class W>
void UnitRecord(C& c, R& u, [[maybe_unused]] W& w) {
  c.U8(u.kind);
  c.U8(u.side);
  c.U8(u.state);
  c.Flag(u.inPlay);
  c.I32(u.slot);
  c.Pt(u.position);
  c.Pt(u.prevPosition);
  if constexpr (C::Reading()) {
    c.F32(u.heading);
    c.F32(u.prevHeading);
  } else {
    // A battle's world may keep a squadron's heading as the sum it is the bearing of.
    const auto unit = static_cast<int32_t>(&u - w.units.data());
    c.F32(w.HeadingOf(unit));
    c.F32(w.PrevHeadingOf(unit));
  }
  c.Pt(u.velocity);
  c.I32(u.group);
  ShipDoctrineRecord(c, u.shipDoctrine);
  SquadronDoctrineRecord(c, u.flightDoctrine);
  c.U32(u.overrideMask);
  PriorityListRecord(c, u.orders);
  c.U8(u.activity);
  c.I32(u.activityTarget);
  c.U8(u.prioritySlot);
  c.U8(u.priorityCategory);
  c.U8(u.firingArc);
  c.F32(u.timeToKill);
  c.I16(u.sharedTarget);
  c.F32(u.holdRange);
  c.F32(u.progress);
  c.U8(u.jumpBlocker);
  c.Flag(u.targetOrdered);
}

template <class C, class R>
void ShipRecord(C& c, R& s) {
  c.I32(s.unit);
  c.F32(s.hull);
  c.F32(s.shields);
  c.I32(s.critSpeed);
  c.I32(s.critShield);
  c.I32(s.critWeapon);
  c.I32(s.critTractor);
  c.I32(s.critHyperdrive);
  c.I32(s.critHyperdriveBackup);
  c.F32(s.speed);
  c.F32(s.desiredHeading);
  c.F32(s.desiredSpeed);
  c.Pt(s.goal);
  c.Pt(s.formationOffset);
  c.I32(s.target);
  MountBlockRecord(c, s.batteryCooldown);
  MountBlockRecord(c, s.batteryTarget);
  c.U8(s.power);
  c.U8(s.previousPower);
  c.I32(s.powerTransition);
  c.I32(s.ionEngineTicks);
  c.I32(s.ionWeaponTicks);
  c.F32(s.ionCharge);
  c.I32(s.repairCountdown);
  c.I32(s.tractorTarget);
  c.F32(s.tractorPull);
  c.Flag(s.withdrawing);
  c.I32(s.spoolProgress);
  c.I32(s.spoolTotal);
  c.I32(s.launchTimer);
  c.I32(s.nextDecisionTick);
  c.I32(s.lastHitTick);
}

template <class C, class R>
void SquadronRecord(C& c, R& s) {
  c.I32(s.unit);
  c.I32(s.firstFighter);
  c.I32(s.fighterCount);
  c.I32(s.alive);
  c.I32(s.fullStrength);
  c.U8(s.state);
  c.I32(s.homeCarrier);
  c.U8(s.mission);
  c.I32(s.target);
  c.Pt(s.anchor);
  c.Flag(s.stayDocked);
  c.Flag(s.launchOrdered);
  c.Flag(s.dockForGood);
  c.Flag(s.noHangar);
  c.I32(s.rearmTicks);
  c.I32(s.nextDecisionTick);
  c.I32(s.lastHitTick);
  c.Pt(s.centroid);
  c.F32(s.radius);
  c.Flag(s.withdrawing);
  c.I32(s.spoolProgress);
  c.I32(s.spoolTotal);
  c.I32(s.runTicks);
  if (c.Version() >= 3) {
    c.Flag(s.everLaunched);
  } else if constexpr (C::Reading()) {
    // Older states did not keep it: a squadron out of its hangar, or rearming after a sortie, has flown.
    s.everLaunched = s.state != 0 || s.rearmTicks > 0 ? 1 : s.stayDocked;
  }
}

template <class C, class R>
void CraftRecord(C& c, R& f) {
  c.Pt(f.position);
  c.Pt(f.prevPosition);
  c.F32(f.heading);
  c.F32(f.prevHeading);
  c.F32(f.hull);
  c.F32(f.shields);
  c.I16(f.torpedoes);
  c.Flag(f.alive);
  c.U8(f.manoeuvre);
  c.I16(f.manoeuvreTicks);
  c.F32(f.breakHeading);
  c.I32(f.targetFighter);
  c.I16(f.gunCooldown);
  c.I16(f.torpedoCooldown);
}

template <class C, class R>
void StationRecord(C& c, R& s) {
  c.I32(s.unit);
  c.F32(s.hull);
  c.I32(s.chargeTicks);
  c.I32(s.nullbeamTarget);
  c.I32(s.fireTicks);
  c.I32(s.launchTimer);
  c.Flag(s.withdrawing);
  c.I32(s.spoolProgress);
  c.I32(s.spoolTotal);
  c.I32(s.attackRunGroup);
}

template <class C, class R>
void DefenseRecord(C& c, R& b) {
  c.I32(b.cooldown);
  c.I32(b.target);
  c.I64(b.lastFireTick);
}

template <class C, class R>
void GroupRecord(C& c, R& g) {
  c.I32(g.id);
  c.U8(g.side);
  c.Flag(g.isFlight);
  c.Str(g.name);
  c.Ints(g.members);
  ShipDoctrineRecord(c, g.shipDoctrine);
  SquadronDoctrineRecord(c, g.flightDoctrine);
  PriorityListRecord(c, g.orders);
  c.I32(g.nextDecisionTick);
  c.Flag(g.committed);
  c.I32(g.target);
  c.Pt(g.approachDir);
  c.I32(g.approachTarget);
  c.Pt(g.goal);
  c.Flag(g.goalSet);
  c.F32(g.heading);
  c.F32(g.speed);
  c.F32(g.formationHeading);
  c.List(g.targets, kTargetEntrySize, [&c](auto& t) {
    c.I32(t.unit);
    c.F32(t.score);
    c.F32(t.weight);
    c.U32(t.facts);
    c.U8(t.matchedRank);
    c.U8(t.matchedCategory);
  });
}

template <class C, class R>
void SideRecord(C& c, R& s) {
  c.I32(s.admiral);
  c.I32(s.commander);
  c.F32(s.admiralLeadership);
  c.F32(s.commanderCombat);
  c.F32(s.command);
  c.I32(s.signalsLeft);
  c.I32(s.signalsMax);
  c.I32(s.signalRecharge);
  c.I32(s.focusTarget);
  for (auto& ticks : s.signalTicks) c.I32(ticks);
  c.Flag(s.reservedFlag);
  c.F32(s.lastSideHull);
  c.F32(s.strength);
  c.F32(s.initialStrength);
  c.Flag(s.withdrew);
  c.I32(s.reserveLaunchTimer);
}

template <class C, class R>
void ShotRecord(C& c, R& s) {
  c.I64(s.firedTick);
  c.I64(s.arrivalTick);
  c.I32(s.shooter);
  c.I32(s.target);
  c.I32(s.targetFighter);
  c.U8(s.side);
  c.U8(s.weaponKind);
  c.U8(s.systemFocus);
  c.Flag(s.hits);
  c.Flag(s.shieldsUp);
  c.F32(s.damage);
  c.Pt(s.from);
  c.Pt(s.to);
  if (c.Version() >= 2) {
    c.U16(s.weaponSlot);
  } else if constexpr (C::Reading()) {
    s.weaponSlot = 0xffff;
  }
}

// The kind-1 and kind-18 payload: the heading only behind a set flag.
template <class C, class R>
void TargetRefRecord(C& c, R& p) {
  c.F32(p.x);
  c.F32(p.y);
  c.Flag(p.hasHeading);
  if (p.hasHeading != 0) c.F32(p.heading);
}

template <class C, class P>
void PayloadRecord(C& c, P& payload, uint8_t kind) {
  switch (PayloadIndexFor(kind)) {
    case 1: {
      auto&& list = c.template Alternative<IdList>(payload);
      c.Ints(list);
      break;
    }
    case 2: {
      auto&& point = c.template Alternative<PointOrder>(payload);
      TargetRefRecord(c, point);
      break;
    }
    case 3: {
      auto&& engage = c.template Alternative<EngageOrder>(payload);
      c.I32(engage.target);
      c.U8(engage.approach);
      break;
    }
    case 4: {
      auto&& index = c.template Alternative<int32_t>(payload);
      c.I32(index);
      break;
    }
    case 5: {
      auto&& power = c.template Alternative<uint8_t>(payload);
      c.U8(power);
      break;
    }
    case 6: {
      auto&& change = c.template Alternative<ShipDoctrineChange>(payload);
      ShipDoctrineRecord(c, change.values);
      c.Masks(change.setMask, change.clearMask);
      break;
    }
    case 7: {
      auto&& change = c.template Alternative<FlightDoctrineChange>(payload);
      SquadronDoctrineRecord(c, change.values);
      c.Masks(change.setMask, change.clearMask);
      break;
    }
    case 8: {
      auto&& signal = c.template Alternative<SignalOrder>(payload);
      c.U8(signal.signal);
      c.I32(signal.target);
      break;
    }
    default:
      if constexpr (C::Reading()) payload = std::monostate{};
      break;
  }
}

template <class C, class R>
void CommandRecord(C& c, R& command) {
  c.I64(command.tick);
  c.U8(command.side);
  c.Ints(command.units);
  c.Ints(command.groups);
  c.Flag(command.queued);
  c.U8(command.kind);
  if constexpr (C::Reading()) {
    if (command.kind >= kCommandKindCount) c.Reader().Fail();
    if (!c.Reader().Ok()) return;
  }
  PayloadRecord(c, command.payload, command.kind);
}

template <class C, class V>
void CommandListRecord(C& c, V& commands) {
  c.List(commands, kCommandMin, [&c](auto& command) { CommandRecord(c, command); });
}

template <class C, class R>
void LogEntryRecord(C& c, R& e) {
  c.I64(e.tick);
  c.U8(e.side);
  c.Str(e.text);
  c.I32(e.unit);
}

// Sections 1 to 20 of the world image, then the end tick; the message log is a ring in the world.
template <class C, class W, class Log>
void WorldImage(C& c, W& w, Log&& log) {
  c.I64(w.tick);
  c.U64(w.rngState);
  c.U64(w.rngIncrement);
  // The lists the setup fixes: one unit per unit setup, and the ships, squadrons, craft, stations and
  // defenses the fresh world was built with.
  c.Fixed(w.units, w.unitSetups.size(), kUnitMin, [&c, &w](auto& unit) { UnitRecord(c, unit, w); });
  c.Fixed(w.ships, w.ships.size(), kShipSize, [&c](auto& ship) { ShipRecord(c, ship); });
  c.Fixed(w.squadrons, w.squadrons.size(), SquadronSize(c.Version()),
          [&c](auto& squadron) { SquadronRecord(c, squadron); });
  c.Fixed(w.fighters, w.fighters.size(), kCraftSize, [&c](auto& craft) { CraftRecord(c, craft); });
  c.Fixed(w.stations, w.stations.size(), kStationSize, [&c](auto& station) { StationRecord(c, station); });
  if (c.Version() >= 2) {
    c.Fixed(w.batteries, w.batteries.size(), kDefenseSize, [&c](auto& battery) { DefenseRecord(c, battery); });
  }
  // A side never has more task forces, or flights, than twice its ships, or squadrons.
  c.List(w.groups, kGroupMin, [&c](auto& group) { GroupRecord(c, group); }, 2 * w.unitSetups.size());
  for (auto& side : w.sides) SideRecord(c, side);
  c.List(w.shots, ShotSize(c.Version()), [&c](auto& shot) { ShotRecord(c, shot); });
  CommandListRecord(c, w.pendingCommands);
  CommandListRecord(c, w.commandLog);
  log();
  c.I64(w.lastLossTick);
  if (c.Version() >= 4) c.I64(w.stationEngagedTick);
  c.Flag(w.finished);
  c.U8(w.result);
  if (c.Version() >= 4) c.I64(w.endTick);
}

// ---- the checks a read world must pass ----

bool GroupOrNone(const World& w, int32_t group) { return group == -1 || w.GroupAt(group) != nullptr; }
bool CraftOrNone(const World& w, int32_t craft) {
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

// The kind record at the unit's slot points back to the unit.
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
    // Override bits name doctrine settings only: a doctrine command's clear mask keeps 16 bits.
    if (u.kind != w.classes[i].kind || u.side >= kSideCount || u.state > 2 || !GroupOrNone(w, u.group) ||
        !UnitOrNone(w, u.activityTarget) || (u.overrideMask & ~kShipDoctrineFieldMask) != 0 ||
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
           std::all_of(s.batteryTarget.begin(), s.batteryTarget.end(), [&w](int32_t t) { return UnitOrNone(w, t); });
  });
}

// Each squadron's craft are a run of its own within the craft list, the runs in squadron order, so a
// squadron's size is bounded by the craft the setup gave.
bool SquadronsOk(const World& w) {
  int64_t runEnd = 0;
  for (const Squadron& s : w.squadrons) {
    const int64_t first = s.firstFighter;
    const int64_t end = first + s.fighterCount;
    if (first < runEnd || s.fighterCount < 0 || end > static_cast<int64_t>(w.fighters.size())) return false;
    runEnd = end;
    if (s.alive < 0 || s.alive > s.fighterCount || s.fullStrength < 0 || s.fullStrength > s.fighterCount ||
        s.state > static_cast<uint8_t>(SquadronState::kJumped) || !UnitOrNone(w, s.homeCarrier) ||
        !UnitOrNone(w, s.target)) {
      return false;
    }
  }
  return std::all_of(w.fighters.begin(), w.fighters.end(),
                     [&w](const Fighter& f) { return CraftOrNone(w, f.targetFighter); });
}

bool StationsOk(const World& w) {
  return std::all_of(w.stations.begin(), w.stations.end(), [&w](const Station& s) {
    return UnitOrNone(w, s.nullbeamTarget) && GroupOrNone(w, s.attackRunGroup);
  });
}

bool GroupsOk(const World& w) {
  for (size_t g = 0; g < w.groups.size(); ++g) {
    const Group& group = w.groups[g];
    if (group.id != static_cast<int32_t>(g) || group.side >= kSideCount || !UnitOrNone(w, group.target) ||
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
    return setupOrNone(s.admiral) && setupOrNone(s.commander) && UnitOrNone(w, s.focusTarget);
  });
}

bool ShotsOk(const World& w) {
  return std::all_of(w.shots.begin(), w.shots.end(), [&w](const Shot& s) {
    return UnitOrNone(w, s.shooter) && w.ValidUnit(s.target) && CraftOrNone(w, s.targetFighter) &&
           (s.weaponSlot == 0xffff || s.weaponSlot < w.batteries.size()) && s.side < kSideCount &&
           s.weaponKind <= 3;
  });
}

std::vector<uint8_t> CommandBytes(const BattleCommand& command) {
  std::vector<uint8_t> bytes;
  StateWriter writer(bytes, kBattleStateVersion);
  Put put(writer);
  CommandRecord(put, command);
  return bytes;
}

// Queued commands are well formed, due now or later, in tick order, and every one is in the log.
bool CommandsOk(const World& w) {
  const auto wellFormed = [&w](const BattleCommand& c) { return CommandWellFormed(w, c); };
  if (!std::all_of(w.commandLog.begin(), w.commandLog.end(), wellFormed)) return false;
  std::map<std::vector<uint8_t>, size_t> logged;
  for (const BattleCommand& command : w.commandLog) ++logged[CommandBytes(command)];
  int64_t lastTick = w.tick;
  for (const BattleCommand& command : w.pendingCommands) {
    if (!wellFormed(command) || command.tick < lastTick) return false;
    lastTick = command.tick;
    auto at = logged.find(CommandBytes(command));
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

// ---- the ranges a read world's counters must lie in ----

// Every tick, countdown, ratio and level a world stores lies where the engine can bring it; a forged
// value beyond (a countdown at the bottom of its type, a ratio of 1e30) would step a counter past its
// range or make a float-to-int conversion undefined. The first value outside its range names the refusal.
class Ranges {
 public:
  const std::string& Reason() const { return reason_; }
  bool Ok() const { return reason_.empty(); }

  template <class T, class L, class H>
  void In(std::string_view record, size_t index, std::string_view field, T value, L low, H high) {
    if (!reason_.empty()) return;
    if (static_cast<double>(value) >= static_cast<double>(low) &&
        static_cast<double>(value) <= static_cast<double>(high)) {
      return;
    }
    reason_ = std::string(record);
    if (index != kNoIndex) reason_ += " " + std::to_string(index);
    reason_ += ": " + std::string(field) + " " + Text(value) + " lies outside " + Text(low) + " to " + Text(high);
  }
  // A tick of the past or now, or `never` for none yet.
  void Past(std::string_view record, size_t index, std::string_view field, int64_t value, int64_t now, int64_t never) {
    if (value != never) In(record, index, field, value, 0, now);
  }

  static constexpr size_t kNoIndex = SIZE_MAX;

 private:
  template <class T>
  static std::string Text(T value) {
    if constexpr (std::is_floating_point_v<T>) {
      return std::to_string(static_cast<double>(value));
    } else {
      return std::to_string(static_cast<int64_t>(value));
    }
  }

  std::string reason_;
};

constexpr size_t kNone = Ranges::kNoIndex;

// A hyperdrive spool: the total a pass set, the progress made toward it.
template <class R>
void SpoolRanges(Ranges& r, std::string_view record, size_t i, const R& s) {
  r.In(record, i, "spool total", s.spoolTotal, 0, INT32_MAX);
  r.In(record, i, "spool progress", s.spoolProgress, 0, s.spoolTotal);
}

void UnitRanges(Ranges& r, const World& w) {
  for (size_t i = 0; i < w.units.size(); ++i) {
    const Unit& u = w.units[i];
    r.In("unit", i, "progress", u.progress, 0, 1);
    r.In("unit", i, "time to kill", u.timeToKill, -1, FLT_MAX);
    r.In("unit", i, "ships sharing its target", u.sharedTarget, 0, INT16_MAX);
    r.In("unit", i, "hold range", u.holdRange, 0, FLT_MAX);
  }
}

// A hull no larger than its class's and shields between none and the class's: damage only takes from them
// and the recharge stops at the top. A hull may lie below 0 by the last shot's damage once the unit is
// destroyed, but it is a number. A hull read as 1e38 was once accepted, and its next save held +inf.
template <class R>
void HullRange(Ranges& r, std::string_view record, size_t i, const R& s, const UnitClass& cls) {
  r.In(record, i, "hull", s.hull, -FLT_MAX, cls.hullMax);
}

const UnitClass* ClassOfRecord(const World& w, int32_t unit) {
  return w.ValidUnit(unit) && static_cast<size_t>(unit) < w.classes.size() ? &w.classes[static_cast<size_t>(unit)]
                                                                             : nullptr;
}

void ShipRanges(Ranges& r, const World& w) {
  for (size_t i = 0; i < w.ships.size(); ++i) {
    const Ship& s = w.ships[i];
    if (const UnitClass* cls = ClassOfRecord(w, s.unit)) {
      HullRange(r, "ship", i, s, *cls);
      r.In("ship", i, "shields", s.shields, 0, cls->shieldMax);
    }
    r.In("ship", i, "speed damage", s.critSpeed, 0, 4);
    r.In("ship", i, "shield damage", s.critShield, 0, 4);
    r.In("ship", i, "weapon damage", s.critWeapon, 0, 4);
    r.In("ship", i, "tractor damage", s.critTractor, 0, 4);
    r.In("ship", i, "hyperdrive damage", s.critHyperdrive, 0, 1);
    r.In("ship", i, "backup hyperdrive damage", s.critHyperdriveBackup, 0, 1);
    for (const int32_t cooldown : s.batteryCooldown) r.In("ship", i, "gun cooldown", cooldown, 0, kLongestGunCooldown);
    r.In("ship", i, "power change-over", s.powerTransition, 0, kLongestPowerTransition);
    r.In("ship", i, "engine ion ticks", s.ionEngineTicks, 0, kLongestIonEngineTicks);
    r.In("ship", i, "weapon ion ticks", s.ionWeaponTicks, 0, kIonDisruptTicks);
    r.In("ship", i, "ion charge", s.ionCharge, 0, FLT_MAX);
    // Holding the line takes two a tick off a countdown at 1.
    r.In("ship", i, "repair countdown", s.repairCountdown, -1, kRepairIntervalTicks);
    r.In("ship", i, "tractor pull", s.tractorPull, 0, FLT_MAX);
    SpoolRanges(r, "ship", i, s);
    r.In("ship", i, "launch timer", s.launchTimer, 0, kLongestLaunchTimer);
    r.In("ship", i, "next decision tick", s.nextDecisionTick, 0, w.tick + kShipDecisionTicks);
    r.Past("ship", i, "last hit tick", s.lastHitTick, w.tick, kLongAgoTick);
  }
}

void SquadronRanges(Ranges& r, const World& w) {
  for (size_t i = 0; i < w.squadrons.size(); ++i) {
    const Squadron& s = w.squadrons[i];
    r.In("squadron", i, "rearm ticks", s.rearmTicks, 0, kRearmTicks);
    r.In("squadron", i, "run ticks", s.runTicks, 0, kStationRunTicks);
    r.In("squadron", i, "next decision tick", s.nextDecisionTick, 0, w.tick + kSquadronDecisionTicks);
    r.Past("squadron", i, "last hit tick", s.lastHitTick, w.tick, kLongAgoTick);
    SpoolRanges(r, "squadron", i, s);
    // A squadron's craft start with its class's hull and shields and only lose them.
    const UnitClass* cls = ClassOfRecord(w, s.unit);
    for (int32_t k = 0; cls != nullptr && k < s.fighterCount; ++k) {
      const size_t at = static_cast<size_t>(s.firstFighter) + static_cast<size_t>(k);
      if (at >= w.fighters.size()) break;
      r.In("craft", at, "hull", w.fighters[at].hull, 0, cls->hullMax);
      r.In("craft", at, "shields", w.fighters[at].shields, 0, cls->fighterShields);
    }
  }
  for (size_t i = 0; i < w.fighters.size(); ++i) {
    const Fighter& f = w.fighters[i];
    r.In("craft", i, "torpedoes", f.torpedoes, 0, INT16_MAX);
    // An attack run's break-away may take over a dogfight's spent one for a tick.
    r.In("craft", i, "manoeuvre ticks", f.manoeuvreTicks, -1, kRunBreakTicks);
    r.In("craft", i, "gun cooldown", f.gunCooldown, 0, kFighterGunReloadTicks);
    r.In("craft", i, "torpedo cooldown", f.torpedoCooldown, 0, kTorpedoReloadTicks);
  }
}

void StationAndBatteryRanges(Ranges& r, const World& w) {
  for (size_t i = 0; i < w.stations.size(); ++i) {
    const Station& s = w.stations[i];
    if (const UnitClass* cls = ClassOfRecord(w, s.unit)) HullRange(r, "station", i, s, *cls);
    r.In("station", i, "charge ticks", s.chargeTicks, 0, kNullbeamRechargeTicks);
    r.In("station", i, "fire ticks", s.fireTicks, 0, kNullbeamDelayTicks);
    r.In("station", i, "launch timer", s.launchTimer, 0, kLongestLaunchTimer);
    SpoolRanges(r, "station", i, s);
  }
  for (size_t i = 0; i < w.batteries.size(); ++i) {
    r.In("defence", i, "cooldown", w.batteries[i].cooldown, 0, std::max(kRestAfterShot, kRestWhenIdle));
    r.Past("defence", i, "last fire tick", w.batteries[i].lastFireTick, w.tick, -1);
  }
  for (size_t i = 0; i < w.groups.size(); ++i) {
    r.In("group", i, "next decision tick", w.groups[i].nextDecisionTick, 0, w.tick + kGroupDecisionTicks);
  }
}

void SideRanges(Ranges& r, const World& w) {
  for (size_t i = 0; i < w.sides.size(); ++i) {
    const SideState& s = w.sides[i];
    r.In("side", i, "command", s.command, 0, 1);
    r.In("side", i, "signal charges", s.signalsMax, 0, kMostSignalCharges);
    r.In("side", i, "signal charges left", s.signalsLeft, 0, s.signalsMax);
    r.In("side", i, "signal recharge", s.signalRecharge, 0, kSignalRechargeTicks);
    for (int k = 0; k < kSignalCount; ++k) {
      r.In("side", i, "signal ticks", s.signalTicks[static_cast<size_t>(k)], 0, kSignalTicks[k]);
    }
    r.In("side", i, "reserve launch timer", s.reserveLaunchTimer, 0, kLongestLaunchTimer);
    r.In("side", i, "strength", s.strength, 0, FLT_MAX);
    r.In("side", i, "initial strength", s.initialStrength, 0, FLT_MAX);
  }
}

void TickRanges(Ranges& r, const World& w) {
  for (size_t i = 0; i < w.shots.size(); ++i) {
    const Shot& s = w.shots[i];
    r.In("shot", i, "fired tick", s.firedTick, 0, w.tick);
    const int64_t fired = std::clamp<int64_t>(s.firedTick, 0, w.tick);
    r.In("shot", i, "arrival tick", s.arrivalTick, fired + 1, fired + kTickCeiling);
    r.In("shot", i, "damage", s.damage, 0, FLT_MAX);
  }
  for (size_t i = 0; i < w.commandLog.size(); ++i) r.In("logged command", i, "tick", w.commandLog[i].tick, 0, kTickCeiling);
  for (size_t i = 0; i < w.pendingCommands.size(); ++i) {
    r.In("queued command", i, "tick", w.pendingCommands[i].tick, 0, kTickCeiling);
  }
  for (size_t i = 0; i < w.events.size(); ++i) r.In("log line", i, "tick", w.events[i].tick, 0, w.tick);
  r.In("battle", kNone, "last loss tick", w.lastLossTick, 0, w.tick);
  r.In("battle", kNone, "station contact tick", w.stationEngagedTick, 0, w.tick);
  r.In("battle", kNone, "end tick", w.endTick, 0, w.tick + kLongestAftermathTicks);
}

// The reason of the first stored value out of its range; empty when all lie within.
std::string OutOfRange(const World& w) {
  Ranges r;
  UnitRanges(r, w);
  ShipRanges(r, w);
  SquadronRanges(r, w);
  StationAndBatteryRanges(r, w);
  SideRanges(r, w);
  TickRanges(r, w);
  return r.Reason();
}

bool WorldConsistent(const World& w) {
  return w.tick >= 0 && w.tick <= kTickCeiling && UnitsOk(w) && ShipsOk(w) && SquadronsOk(w) && StationsOk(w) &&
         GroupsOk(w) && SidesOk(w) && ShotsOk(w) && CommandsOk(w) && EventsOk(w) &&
         std::all_of(w.batteries.begin(), w.batteries.end(),
                     [&w](const Battery& b) { return UnitOrNone(w, b.target); });
}

void ReadWorldImage(StateReader& reader, World& world) {
  Get get(reader);
  WorldImage(get, world, [&] {
    // The world keeps the newest 64 entries: a longer log is no log of this world.
    std::vector<BattleEvent> entries;
    get.List(entries, kLogEntryMin, [&get](BattleEvent& entry) { LogEntryRecord(get, entry); },
             BattleEventLog::kCapacity);
    world.events.Clear();
    for (const BattleEvent& entry : entries) world.events.Push(entry);
  });
  if (reader.Version() < 4 && reader.Ok()) {
    // Older states did not keep the contact tick: it is now when any station's main weapon stands
    // charged, else 0.
    const bool charging = std::any_of(world.stations.begin(), world.stations.end(),
                                      [](const Station& s) { return s.chargeTicks <= 0; });
    world.stationEngagedTick = charging ? world.tick : 0;
  }
}

}  // namespace

// ---- the primitives ----

void StateWriter::F32(float value) { U32(std::bit_cast<uint32_t>(value)); }

void StateWriter::String(const std::string& text) {
  Count(text.size());
  out_.insert(out_.end(), text.begin(), text.end());
}

void StateWriter::IntList(std::span<const int32_t> values) {
  Count(values.size());
  for (int32_t value : values) U32(static_cast<uint32_t>(value));
}

const uint8_t* StateReader::Take(size_t n) {
  if (!ok_ || n > Remaining()) {
    ok_ = false;
    return nullptr;
  }
  const uint8_t* at = bytes_.data() + at_;
  at_ += n;
  return at;
}

namespace {
uint64_t LittleEndian(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return value;
}
}  // namespace

uint8_t StateReader::U8() {
  const uint8_t* at = Take(1);
  return at != nullptr ? *at : 0;
}

uint16_t StateReader::U16() {
  const uint8_t* at = Take(2);
  return at != nullptr ? static_cast<uint16_t>(LittleEndian(at, 2)) : 0;
}

uint32_t StateReader::U32() {
  const uint8_t* at = Take(4);
  return at != nullptr ? static_cast<uint32_t>(LittleEndian(at, 4)) : 0;
}

uint64_t StateReader::U64() {
  const uint8_t* at = Take(8);
  return at != nullptr ? LittleEndian(at, 8) : 0;
}

float StateReader::F32() {
  const float value = std::bit_cast<float>(U32());
  if (std::isfinite(value)) return value;
  ok_ = false;
  return 0;
}

uint8_t StateReader::Flag() { return U8() != 0 ? 1 : 0; }

uint32_t StateReader::Count(size_t smallestElement) {
  const uint32_t count = U32();
  if (ok_ && count > Remaining() / std::max<size_t>(smallestElement, 1)) ok_ = false;
  return ok_ ? count : 0;
}

std::string StateReader::String() {
  const uint32_t size = Count(1);
  const uint8_t* at = Take(size);
  return at != nullptr ? std::string(reinterpret_cast<const char*>(at), size) : std::string();
}

std::vector<int32_t> StateReader::IntList() {
  std::vector<int32_t> values(Count(4));
  for (int32_t& value : values) value = static_cast<int32_t>(U32());
  return values;
}

// ---- the state and the blob ----

uint32_t BattleStateCheckWord(const World& world) {
  return static_cast<uint32_t>(world.unitSetups.size()) * kCheckMultiplier ^ world.seed;
}

void WriteWorldState(const World& world, std::vector<uint8_t>& out, uint32_t version) {
  out.insert(out.end(), std::begin(kStateMagic), std::end(kStateMagic));
  StateWriter writer(out, version);
  writer.U32(version);
  writer.U32(BattleStateCheckWord(world));
  Put put(writer);
  WorldImage(put, world, [&] {
    writer.Count(world.events.size());
    for (size_t i = 0; i < world.events.size(); ++i) LogEntryRecord(put, world.events[i]);
  });
}

bool ReadWorldState(World& world, std::span<const uint8_t> bytes, size_t* consumed, std::string* reason) {
  const auto refuse = [reason](std::string why) {
    if (reason != nullptr) *reason = std::move(why);
    return false;
  };
  if (consumed != nullptr) *consumed = 0;
  if (bytes.size() < 12) return refuse("the saved battle state is cut short");
  StateReader reader(bytes, 0);
  uint8_t magic[4];
  for (uint8_t& byte : magic) byte = reader.U8();
  const uint32_t version = reader.U32();
  const uint32_t check = reader.U32();
  if (std::memcmp(magic, kStateMagic, sizeof magic) != 0) return refuse("no saved battle state");
  if (version < kOldestBattleStateVersion || version > kBattleStateVersion) {
    return refuse("the saved battle state has an unknown version " + std::to_string(version));
  }
  if (check != BattleStateCheckWord(world)) return refuse("the saved battle belongs to another set-up");
  reader.SetVersion(version);
  ReadWorldImage(reader, world);
  // The groups' lists were read in, not decided, and the craft too; the headings read in are the units' own.
  world.scratch.ForgetKeptState();
  world.squadronHeadings.ForgetAll();
  if (!reader.Ok()) return refuse("the saved battle state is cut short or holds a damaged record");
  if (!WorldConsistent(world)) return refuse("the saved battle state refers to records it does not hold");
  if (std::string out = OutOfRange(world); !out.empty()) return refuse(std::move(out));
  if (consumed != nullptr) *consumed = reader.Position();
  return true;
}

std::vector<uint8_t> WriteCommandLog(std::span<const BattleCommand> commands) {
  const std::vector<BattleCommand> copy(commands.begin(), commands.end());
  std::vector<uint8_t> out(std::begin(kCommandLogMagic), std::end(kCommandLogMagic));
  StateWriter writer(out, kBattleStateVersion);
  writer.U32(kCommandLogVersion);
  Put put(writer);
  CommandListRecord(put, copy);
  return out;
}

std::optional<std::vector<BattleCommand>> ReadCommandLog(std::span<const uint8_t> bytes) {
  StateReader reader(bytes, kBattleStateVersion);
  bool matched = true;
  for (uint8_t byte : kCommandLogMagic) matched = reader.U8() == byte && matched;
  matched = reader.U32() == kCommandLogVersion && matched;
  std::vector<BattleCommand> commands;
  Get get(reader);
  CommandListRecord(get, commands);
  if (!matched || !reader.Ok() || reader.Remaining() != 0) return std::nullopt;
  return commands;
}

}  // namespace qor::battle
