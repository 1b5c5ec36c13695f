// The encounter of a mission's team with the other side's defenders at one system: Vyre users sensing each
// other, betrayal, decoys drawing units away, detection, and the fights of a detected team.
#pragma once

#include <cstdint>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class NotifyContext;
class Character;
class Detector;
class Fleet;
class GameObj;
class Mission;
class MissionMemberIterator;
class Role;
class System;

// Which members and defenders take part, and how many are left. The switches are only ever turned on
// during a run. Every walk goes in key order, so the visits are also the order of the random draws.
class EncounterContext {
 public:
  virtual ~EncounterContext() = default;

  System* system = nullptr;
  Mission* mission = nullptr;
  // Members whose parent is itself a place take part / members whose parent is not.
  int32_t members_at_place = 0;
  int32_t members_elsewhere = 0;
  // Units directly under the system / in the fleets directly under it.
  int32_t planet_defenders = 0;
  int32_t fleet_defenders = 0;
  int32_t ship_defenders = 0;
  int32_t squadron_defenders = 0;
  int32_t troop_defenders = 0;
  // Non-decoying team members, decoys, and defending units not decoyed, taking part.
  int32_t team_count = 0;
  int32_t decoy_count = 0;
  int32_t unit_count = 0;
  ObjectKey traitor_key = ObjectKey::Null();

  // The other side of the mission's: its fleets or its hold of the planet call up the defenders.
  int32_t OpposingSide() const;

  // ---- walks; each answers 1 when every visit succeeded. A visit answers its success and may set the
  // stop flag, which ends the whole walk. ----
  // Planet squadrons, planet troops; then per fleet and ship: the ship, its squadrons, its troops. Usable
  // units of either side, as the switches select them.
  template <class Visit>
  int32_t WalkUnits(Visit&& visit, bool ships, bool squadrons, bool troops, bool skip_decoyed);
  // Team special forces, team characters, decoy special forces, decoy characters.
  template <class Visit>
  int32_t WalkMembers(Visit&& visit, bool characters, bool special_forces, bool team, bool decoys,
                      bool skip_decoying);
  // Team majors, team minors, decoy majors, decoy minors.
  template <class Visit>
  int32_t WalkCharacters(Visit&& visit, bool majors, bool minors, bool team, bool decoys, bool skip_decoying);

  // ---- helpers ----
  int32_t CountParticipants();
  // A uniform pick among the units not decoyed / among all decoys; null when there is none.
  int32_t PickUnit(Detector** unit, Fleet** fleet);
  int32_t PickDecoy(Role** member);
  // The non-decoying team's espionage, averaged with truncation; 0 and failure without a team.
  int32_t AverageTeamEspionage(int32_t* value);
  int32_t IsEnemyVyreUser(const Character& character) const;
  // The character that commands the unit's kind of force: aboard the fleet's ships, or at the system.
  int32_t FindUnitCommander(const Detector& unit, const Fleet* fleet, Character** commander) const;
  int32_t RollDetection(Detector& unit, Fleet* fleet, int32_t average_espionage, int32_t special_forces,
                        int32_t* detected);
  int32_t TryDecoy(Role& decoy, Detector& unit, Fleet* fleet, const NotifyContext& ctx);
  int32_t FightUnit(Detector& unit, Fleet* fleet, Role& member, const NotifyContext& ctx);
  int32_t ResolvePair(Role& character, GameObj* partner, const NotifyContext& ctx);
  int32_t DiscoverTraitor(const NotifyContext& ctx);

 private:
  // A member that now asks to leave no longer counts.
  void ForgetLeavingMember(const Role& member);
  // The sub-walks in turn (null ones left out), each member visited as the switches say.
  template <class Visit>
  int32_t WalkInTurn(Visit& visit, MissionMemberIterator* const (&walks)[4], bool skip_decoying);
};

// Whether a mission's character is one of the team's Vyre users the enemy may sense.
int32_t IsTeamVyreUser(const Role& member);
// The member's betrayal roll: the complement of its loyalty.
int32_t RollMemberBetrayal(const Role& member, int32_t* betrays);
// A uniform pick among the entries of value 0, in key order; the null key when there is none.
ObjectKey PickUnmarkedKey(const ObjectKeyValueSet& set);

// One encounter of one mission at one system, run in two passes. Lives on the caller's stack for one call.
class EncounterRunner {
 public:
  EncounterRunner() = default;
  virtual ~EncounterRunner() = default;

  EncounterContext& Context() { return context_; }
  int32_t IsDetected() const { return detected_; }

  // 0 and nothing done without a mission or a system, or for a mission of neither side; otherwise both
  // passes, 1 when both succeeded.
  int32_t Run(const NotifyContext& ctx);
  int32_t RunPass(const NotifyContext& ctx);

  int32_t PreparePass(const NotifyContext& ctx);
  int32_t SenseVyreUsers(const NotifyContext& ctx);
  int32_t BetrayalStep(const NotifyContext& ctx);
  int32_t DecoyStep(const NotifyContext& ctx);
  int32_t DetectionWalk();
  int32_t FightStep(const NotifyContext& ctx);

 private:
  // The marks of a Vyre user's entry: tried in the current round, paired in this run.
  static constexpr int32_t kTried = 1;
  static constexpr int32_t kPaired = 2;

  ObjectKey NextEnemyVyreUser();
  ObjectKey NextTeamVyreUser();
  int32_t MatchEnemyVyreUser(ObjectKey enemy_key, const NotifyContext& ctx);
  int32_t TrySenseVyrePair(ObjectKey member_key, ObjectKey enemy_key, const NotifyContext& ctx);
  int32_t CollectEnemyVyreUsers(const GameObj* place);

  EncounterContext context_;
  int32_t first_pass_ = 1;
  int32_t no_encounter_ = 0;
  int32_t detected_ = 0;
  ObjectKeyValueSet team_majors_;
  ObjectKeyValueSet team_minors_;
  ObjectKeyValueSet enemy_minors_;
  ObjectKeyValueSet enemy_majors_;
};

}  // namespace qor
