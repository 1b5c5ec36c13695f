// The Zorrin admiral: the classic AI player with a campaign layer over it. Once a game day it takes its own
// picture of the galaxy, reserves a strike group around one flagship, chooses one target system, drives the
// group there (gathering, embarking troops and squadrons, striking, bombarding, assaulting), keeps one
// scout looking at stale enemy systems and, for the Alliance, moves the headquarters away from danger. The
// classic tasks keep running; the admiral vetoes their orders that touch the fleets it uses.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "ai/ai_player.h"
#include "core/base/object_key.h"

namespace qor {

class Fleet;
class System;

// Whether the feature name occurs in the comma-separated list: "," + name + "," inside "," + list + ",".
// A null list names nothing.
bool ZorrinFeatureListed(const char* list, std::string_view name);
// Whether QOR_ZORRIN_OFF switches the feature ("vote", "guard", "scout", "hq") off; read once per process.
bool ZorrinFeatureOff(std::string_view name);
// Whether QOR_AI_TRACE is set; read once per process.
bool ZorrinTraceOn();

// One own fleet of the day's picture.
struct ZorrinFleetEntry {
  ObjectKey fleet_key;
  Fleet* fleet = nullptr;
  System* location = nullptr;
  ObjectKey location_key;
  bool en_route = false;
  double attack = 0.0;
  double hull = 0.0;
  int32_t capital_ships = 0;
  int32_t bombardment = 0;
  int32_t troops_aboard = 0;
  int32_t free_troop_berths = 0;
  int32_t free_squadron_berths = 0;
  bool battle_station = false;
};

// One known system of the day's picture.
struct ZorrinSystemEntry {
  ObjectKey key;
  System* system = nullptr;
  int32_t controller = 0;
  double enemy_attack = 0.0;
  double enemy_hull = 0.0;
  double enemy_defence = 0.0;
  int32_t garrison = 0;
  int32_t batteries = 0;
  int32_t shields = 0;
  int32_t shield_strength = 0;
  int32_t manufacturing = 0;
  int32_t production = 0;
  int32_t free_energy = 0;
  bool populated = false;
  bool explored = false;
  bool headquarters = false;
  bool own_settled_fleet = false;
};

// The fleets counted at a system: sums of fleet evaluation columns 2, 25 (attack) and 1 (hull), the
// existing capital ships and the existing squadrons aboard them.
struct ZorrinStrengthSummary {
  double column2 = 0.0;
  double attack = 0.0;
  double hull = 0.0;
  int32_t ships = 0;
  int32_t squadrons = 0;
};

// A battle seen at choice time, printed two days later beside what is left.
struct ZorrinBattleTrace {
  int32_t day = 0;
  ZorrinStrengthSummary own;
  ZorrinStrengthSummary enemy;
};

// Refused move orders of one first unit and the day of the last one.
struct ZorrinRefusals {
  int32_t count = 0;
  int32_t day = 0;
};

// Maps keyed by the unsigned key value.
using ZorrinDayMap = std::map<uint32_t, int32_t>;

// What the admiral keeps across saves.
struct ZorrinCampaignState {
  ObjectKey flagship;
  ObjectKey target;
  ObjectKey scout;
  ObjectKey scout_destination;
  ObjectKey enemy_headquarters;
  int32_t phase = 0;
  int32_t phase_start_day = 0;
  int32_t last_operation_day = -100;
  int32_t last_day_seen = -1;
  int32_t scout_lost_day = -100;
  int32_t last_headquarters_move_day = -1000;
  ZorrinDayMap threat_seen_days;
  ZorrinDayMap conquest_days;
  ZorrinDayMap abandoned_until;
  ZorrinDayMap presence_days;
  int32_t largest_enemy_attack = 0;
  int32_t largest_enemy_hull = 0;
};

// What it rebuilds every day or starts afresh after a load.
struct ZorrinWorkingState {
  std::vector<ZorrinFleetEntry> fleets;
  std::map<uint32_t, ZorrinSystemEntry> systems;
  std::vector<ObjectKey> claimed;
  int32_t orders_today = 0;
  int32_t strike_stop_count = 0;
  int32_t last_status_day = -100;
  int32_t last_headquarters_check_day = -100;
  std::map<uint32_t, ZorrinBattleTrace> battle_traces;
  std::map<uint32_t, ZorrinRefusals> refusals;
};

class ZorrinAiPlayer : public AiPlayer {
 public:
  // The version word the saved fields start with. Version 2 adds what of the working state a game saved
  // between two daily updates still plays with: the move refusals, the strikes stopped short, the last
  // headquarters review, the day's orders, the day's claimed fleets and the own seats of the day's picture
  // (the battle vote reads them), so that a loaded game plays on as the saved one. A version-1 form loads
  // with them cleared, as before.
  static constexpr int32_t kVersion = 2;
  // A saved map larger than this is damage, not a plan.
  static constexpr int32_t kMaxMapEntries = 0x10000;
  // Orders the layer issues in a day: it stops once more than this many went out.
  static constexpr int32_t kMaxOrdersToday = 5;
  // The Alliance headquarters facility, the Empire's capital and the system that never counts as safe for
  // the headquarters.
  static constexpr ObjectKey kHeadquarters{0x20000005u};
  static constexpr ObjectKey kEmpireCapital{0x90000109u};
  static constexpr ObjectKey kExposedSystem{0x92000121u};
  // Travel days between systems the picture does not hold, and to an enemy that holds nothing.
  static constexpr int32_t kUnknownTravelDays = 999;
  static constexpr int32_t kNoEnemyTravelDays = 0x40000000;
  // The weights of the battle-choice answer.
  static constexpr float kBattleWeight = 0.35f;
  static constexpr float kOwnSeatBattleWeight = 0.0f;

  ZorrinAiPlayer() = default;
  explicit ZorrinAiPlayer(int32_t side) : AiPlayer(side) {}

  int32_t Kind() const override { return kZorrinAiKind; }
  // The daily update at the first point of a day where the classic player is about to pick its next task;
  // then the classic step.
  int32_t Step() override;
  // The classic answer, then the admiral's weight for a system battle.
  void AskBattleChoice(int32_t tick, ObjectKey battle_key, int32_t value) override;
  // Vetoes the headquarters facility always, and any unit in a claimed fleet (up to four objects up).
  bool FilterOrder(OrderBase& order) override;
  // The classic form, then the version, the nine campaign words, the abandoned and presence maps, the
  // largest enemy concentration and two day marks, the threat and conquest maps. A map is a count and
  // (key, day) pairs in key order; a count below 0 or above kMaxMapEntries fails the load.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  ZorrinCampaignState& State() { return state_; }
  const ZorrinCampaignState& State() const { return state_; }
  ZorrinWorkingState& Working() { return working_; }
  const ZorrinWorkingState& Working() const { return working_; }

  // ---- the daily cycle ----
  void DailyUpdate();
  // The only way the layer issues orders; false when nothing was issued or the order was refused.
  bool IssueOrder(int32_t type_id, std::vector<ObjectKey> units, ObjectKey target, const char* label);
  // "[zorrin side %d day %d] " and the message, when tracing is on.
  void Trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  // ---- the picture and the claims ----
  void RebuildPicture();
  void StrengthSummary(const System* system, ZorrinStrengthSummary* own, ZorrinStrengthSummary* enemy) const;
  void PrintBattleTraces();
  void ClaimFleets();
  ZorrinSystemEntry* OwnCapitalEntry();
  ZorrinSystemEntry* FindSystemEntry(ObjectKey key);
  ZorrinFleetEntry* FindFleetEntry(ObjectKey key);
  bool IsClaimed(ObjectKey fleet) const;

  // ---- the target ----
  int32_t TravelDays(ObjectKey a, ObjectKey b) const;
  std::pair<double, double> StrengthNeeded(const ZorrinSystemEntry& entry) const;
  double TargetScore(const ZorrinSystemEntry& entry) const;
  bool ChooseTarget(const ZorrinFleetEntry& flagship);
  void AbandonTarget(int32_t days);

  // ---- the strike cycle ----
  void KeepFlagship();
  void CampaignStep();
  void AdvanceOnTarget(ZorrinFleetEntry& flagship);
  void OperateAtTarget(ZorrinFleetEntry& flagship, const ZorrinSystemEntry& target);
  void GatherFleets(const ZorrinFleetEntry& flagship, ObjectKey rally);
  // kind 0 troops, 1 squadrons; mode 0 local, 1 from afar. Answers the units ordered aboard.
  int32_t Embark(ZorrinFleetEntry& flagship, int32_t kind, int32_t wanted, int32_t mode);
  std::vector<ObjectKey> AvailableUnits(const ZorrinSystemEntry& entry, int32_t kind) const;
  // The fleet has at least `refusals` refused moves, the last less than 30 days ago.
  bool IsStuck(ObjectKey fleet, int32_t refusals) const;

  // ---- the scout and the headquarters ----
  void RunScout();
  void ReviewHeadquarters();
  int32_t TravelDaysToEnemy(const ZorrinSystemEntry& entry) const;
  bool RecentlyThreatened(int32_t today, ObjectKey system) const;

 private:
  int32_t EnemySide() const { return GetSide() == 1 ? 2 : 1; }
  bool IsOwnSeat(const ZorrinSystemEntry& entry) const;
  bool IsEnemySeat(const ZorrinSystemEntry& entry, bool require_not_empire) const;
  std::pair<double, double> GroupPotential() const;
  // The safe own system nearest the key (ties: first in key order); null when none.
  ObjectKey NearestSafeSystem(ObjectKey from) const;
  void PrintStatus();

  ZorrinCampaignState state_;
  ZorrinWorkingState working_;
};

}  // namespace qor
