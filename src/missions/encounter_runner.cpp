// The encounter of a mission with the defenders at a system: the participants a pass selects, the Vyre
// sense, betrayal, decoys, detection and the fights.
#include "missions/encounter_runner.h"

#include <utility>

#include "core/base/notify_context.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/rule_formulas.h"
#include "missions/mission.h"
#include "missions/mission_member_iterator.h"
#include "missions/mission_mgr.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/character_mgr.h"
#include "world/combat_unit.h"
#include "world/fleet.h"
#include "world/role.h"
#include "world/system.h"

namespace qor {

namespace {

// Guards the downcasts from Role to Character: a role whose key lies outside the character range
// must not be cast.
bool IsCharacterKey(ObjectKey key) { return lookup_range::kCharacter.Contains(key); }

// The object's parent is a place when the parent answers its own key as its location.
bool StandsAtPlace(const GameObj& parent) {
  // The location is filled by the call on the left of the &&, so the comparison reads it only
  // after a successful answer.
  ObjectKey location = ObjectKey::Null();
  return parent.GetLocationKey(&location) && location == parent.GetKey();
}

// Either request is enough. The member walks pass such members over, and ForgetLeavingMember takes
// them out of the cached counts by the same test.
bool AsksToLeave(const Role& member) {
  return member.GetMissionRemoveRequest() != 0 || member.GetMissionResignRequest() != 0;
}

// Sets a mark on the key's entry when the set holds it.
void Mark(ObjectKeyValueSet& set, ObjectKey key, int32_t mark) {
  // The mark is or-ed in, so earlier marks stay. A key the set does not hold is ignored, which
  // lets callers mark a key in the major and the minor set without knowing which one holds it.
  if (auto* node = static_cast<ObjectKeyValueNode*>(set.Find(key))) node->SetValue(node->GetValue() | mark);
}

// A key that is absent counts as not available, the same as a marked one.
bool IsUnmarked(const ObjectKeyValueSet& set, ObjectKey key) {
  const auto* node = static_cast<const ObjectKeyValueNode*>(set.Find(key));
  return node != nullptr && node->GetValue() == 0;
}

int32_t CountUnmarked(const ObjectKeyValueSet& set) {
  int32_t count = 0;
  for (const auto& [key, node] : set.GetItems()) {
    if (static_cast<const ObjectKeyValueNode*>(node.get())->GetValue() == 0) ++count;
  }
  return count;
}

// The story hero, then the warlord, then a random major, then a random minor: the first entry of value 0.
ObjectKey NextVyreUser(ObjectKeyValueSet& majors, ObjectKeyValueSet& minors, int32_t tried) {
  // The chosen key gets the tried mark before it is returned, so repeated calls run through the
  // entries and end with the null key. Callers loop until that null key and would not terminate
  // without the mark.
  ObjectKey chosen = ObjectKey::Null();
  if (IsUnmarked(majors, kTarvoKey)) {
    chosen = kTarvoKey;
  } else if (IsUnmarked(majors, kMajorChar35Key)) {
    chosen = kMajorChar35Key;
  } else {
    chosen = PickUnmarkedKey(majors);
    if (!chosen.IsValid()) chosen = PickUnmarkedKey(minors);
  }
  if (chosen.IsValid()) {
    Mark(majors, chosen, tried);
    Mark(minors, chosen, tried);
  }
  return chosen;
}

// The counters of the walks.
struct CountingUnit {
  // The walks take their visitor by reference, so the total is kept behind a pointer that the
  // caller still owns after the walk.
  int32_t* count;
  int32_t operator()(Detector&, Fleet*, int32_t*) const {
    ++*count;
    return 1;
  }
};
struct CountingMember {
  int32_t* count;
  int32_t operator()(Role&, int32_t*) const {
    ++*count;
    return 1;
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Free helpers

int32_t IsTeamVyreUser(const Role& member) {
  // Roles outside the character range are turned away before the cast. The captured and the
  // leaving do not count, however high their Vyre is.
  if (!IsCharacterKey(member.GetKey())) return 0;
  const auto& character = static_cast<const Character&>(member);
  return MeetsMissionThreshold3585(character.GetVyre()) && !character.GetCaptured() && !AsksToLeave(character)
             ? 1
             : 0;
}

// The return value tells whether the roll worked, the out value whether the member betrays. The
// caller sets the out value to 0 beforehand, because it reads it even after a failed roll.
int32_t RollMemberBetrayal(const Role& member, int32_t* betrays) {
  int32_t percent = 0;
  return RollMissionComplement(member.GetLoyalty(), *betrays, percent);
}

// Draws an index among the entries of value 0 and walks the set again to reach it. With the values
// 0, marked, 0 the count is 2; for index 1 the first entry lowers it to 0, the second is skipped
// and the third is returned.
ObjectKey PickUnmarkedKey(const ObjectKeyValueSet& set) {
  const int32_t count = CountUnmarked(set);
  if (count == 0) return ObjectKey::Null();
  int32_t index = RollUpTo(count - 1);
  for (const auto& [key, node] : set.GetItems()) {
    if (static_cast<const ObjectKeyValueNode*>(node.get())->GetValue() != 0) continue;
    if (index-- == 0) return key;
  }
  return ObjectKey::Null();
}

// ---------------------------------------------------------------------------------------------------------
// The walks

int32_t EncounterContext::OpposingSide() const {
  // Sides 1 and 2 oppose each other. A missing mission or another control kind gives 3, which
  // names neither of them.
  const int32_t side = mission != nullptr ? mission->GetControlKind() : 3;
  return side == 1 ? 2 : side == 2 ? 1 : 3;
}

// Every usable unit the switches select takes part, whichever side controls it: the switches alone say
// whom the team meets (the fleets only when the other side has one there, the planet only when the other
// side holds it).
template <class Visit>
int32_t EncounterContext::WalkUnits(Visit&& visit, bool ships, bool squadrons, bool troops, bool skip_decoyed) {
  // The visitor stands left of the && here and in the other walks, so a failed visit is remembered
  // but does not end the walk. Only the stop flag ends it early.
  int32_t ok = 1;
  int32_t stop = 0;
  auto walk = [&](ChildIterator units, Fleet* fleet) {
    for (Detector* unit : units.As<Detector>()) {
      if (stop) return;
      if (skip_decoyed && unit->GetIsDecoyed()) continue;
      ok = visit(*unit, fleet, &stop) && ok;
    }
  };
  // Units directly at the system are visited with a null fleet. FindUnitCommander relies on that
  // null to look for the commander at the system instead of in a fleet.
  if (planet_defenders) {
    if (squadrons && squadron_defenders) walk(FightSquadIterator::Usable(system), nullptr);
    if (troops && troop_defenders && !stop) walk(TroopRegIterator::Usable(system), nullptr);
  }
  if (fleet_defenders && !stop) {
    for (Fleet* fleet : FleetIterator::Usable(system).As<Fleet>()) {
      for (CapShip* ship : CapShipIterator::Usable(fleet).As<CapShip>()) {
        if (stop) return ok;
        // The decoy test covers the ship alone: the squadrons and troops aboard a decoyed ship are
        // still walked below, each judged by its own mark.
        if (ships && ship_defenders && !(skip_decoyed && ship->GetIsDecoyed())) {
          ok = visit(*ship, fleet, &stop) && ok;
        }
        if (squadrons && squadron_defenders && !stop) walk(FightSquadIterator::Usable(ship), fleet);
        if (troops && troop_defenders && !stop) walk(TroopRegIterator::Usable(ship), fleet);
      }
      if (stop) break;
    }
  }
  return ok;
}

// Runs up to four member iterators in order and applies the filters common to all member walks.
// Counting and picking must both go through here with the same switches, or an index drawn from a
// count would not match the member reached.
template <class Visit>
int32_t EncounterContext::WalkInTurn(Visit& visit, MissionMemberIterator* const (&walks)[4], bool skip_decoying) {
  int32_t ok = 1;
  int32_t stop = 0;
  // A later sub-walk runs only while every earlier one succeeded.
  for (MissionMemberIterator* members : walks) {
    if (members == nullptr) continue;
    if (!ok || stop) break;
    for (Role* member = members->First(); member != nullptr && !stop; member = members->Next()) {
      if (AsksToLeave(*member) || (skip_decoying && member->GetIsDecoying())) continue;
      const GameObj* parent = member->GetParent();
      // A member without a parent cannot be placed. It is a failure, which also keeps the later
      // sub-walks from starting, but the rest of this sub-walk goes on.
      if (parent == nullptr) {
        ok = 0;
        continue;
      }
      // Where the member stands decides which of the two switches applies: members_at_place when
      // its parent is itself a place, members_elsewhere for example aboard something.
      if (!(StandsAtPlace(*parent) ? members_at_place : members_elsewhere)) continue;
      ok = visit(*member, &stop) && ok;
    }
  }
  return ok;
}

// Special forces come before characters and the team before the decoys. The order matters because
// a failure in one group keeps the following groups from being visited.
template <class Visit>
int32_t EncounterContext::WalkMembers(Visit&& visit, bool characters, bool special_forces, bool team, bool decoys,
                                      bool skip_decoying) {
  MissionSpecialForcesTeamIterator team_forces(mission);
  MissionCharacterTeamIterator team_characters(mission);
  MissionSpecialForcesDecoyIterator decoy_forces(mission);
  MissionCharacterDecoyIterator decoy_characters(mission);
  // A null slot stands for a group that was not asked for, and WalkInTurn skips it without
  // treating it as a failure.
  MissionMemberIterator* const walks[4] = {
      special_forces && team ? &team_forces : nullptr, characters && team ? &team_characters : nullptr,
      special_forces && decoys ? &decoy_forces : nullptr, characters && decoys ? &decoy_characters : nullptr};
  return WalkInTurn(visit, walks, skip_decoying);
}

// The same scheme for characters only, majors before minors. Visitors that need character data,
// such as the encounter partner, use this walk instead of WalkMembers.
template <class Visit>
int32_t EncounterContext::WalkCharacters(Visit&& visit, bool majors, bool minors, bool team, bool decoys,
                                         bool skip_decoying) {
  MissionMajorTeamIterator team_majors(mission);
  MissionMinorTeamIterator team_minors(mission);
  MissionMajorDecoyIterator decoy_majors(mission);
  MissionMinorDecoyIterator decoy_minors(mission);
  MissionMemberIterator* const walks[4] = {
      majors && team ? &team_majors : nullptr, minors && team ? &team_minors : nullptr,
      majors && decoys ? &decoy_majors : nullptr, minors && decoys ? &decoy_minors : nullptr};
  return WalkInTurn(visit, walks, skip_decoying);
}

// ---------------------------------------------------------------------------------------------------------
// Counting and picking

int32_t EncounterContext::CountParticipants() {
  // The three counts are cached and serve as the ranges for the random picks, so the switches
  // passed here must equal those in PickUnit, PickDecoy and AverageTeamEspionage. Decoyed units
  // and decoying team members are left out, while decoys count even when they are already
  // decoying.
  int32_t units = 0;
  int32_t team = 0;
  int32_t decoys = 0;
  int32_t ok = WalkUnits(CountingUnit{&units}, true, true, true, true);
  ok = WalkMembers(CountingMember{&team}, true, true, true, false, true) && ok;
  ok = WalkMembers(CountingMember{&decoys}, true, true, false, true, false) && ok;
  unit_count = units;
  team_count = team;
  decoy_count = decoys;
  return ok;
}

// Picks a random unit by drawing a position within unit_count and walking to it. The count must
// therefore match what the walk visits at this moment, which is why TryDecoy lowers it as soon as
// a unit is decoyed.
int32_t EncounterContext::PickUnit(Detector** unit, Fleet** fleet) {
  *unit = nullptr;
  *fleet = nullptr;
  // Having nobody to pick is a success with both results null, so callers test the unit and not
  // the return value.
  if (unit_count <= 0) return 1;
  int32_t seen = 0;
  const int32_t index = RollUpTo(unit_count - 1);
  return WalkUnits(
      [&](Detector& candidate, Fleet* its_fleet, int32_t* stop) -> int32_t {
        // Positions start at 0: with index 2 the first two candidates are passed over and the
        // third is taken, after which the walk stops.
        if (seen++ != index) return 1;
        *unit = &candidate;
        *fleet = its_fleet;
        *stop = 1;
        return 1;
      },
      true, true, true, true);
}

// Works like PickUnit over the decoys. Those already decoying stay in the draw, so one decoy can
// draw off several units.
int32_t EncounterContext::PickDecoy(Role** member) {
  *member = nullptr;
  if (decoy_count <= 0) return 1;
  int32_t seen = 0;
  const int32_t index = RollUpTo(decoy_count - 1);
  return WalkMembers(
      [&](Role& candidate, int32_t* stop) -> int32_t {
        if (seen++ != index) return 1;
        *member = &candidate;
        *stop = 1;
        return 1;
      },
      true, true, false, true, false);
}

int32_t EncounterContext::AverageTeamEspionage(int32_t* value) {
  *value = 0;
  // An empty team is reported as a failure and also keeps the division below from dividing by
  // zero. DetectionWalk checks for it before calling.
  if (team_count == 0) return 0;
  int64_t total = 0;
  const int32_t ok = WalkMembers(
      [&](Role& member, int32_t*) -> int32_t {
        // The sum is 64 bits wide and the division drops the fraction: 50, 61 and 70 add up to
        // 181, which over three members gives 60.
        total += member.GetEspionage();
        return 1;
      },
      true, true, true, false, true);
  *value = static_cast<int32_t>(total / team_count);
  return ok;
}

int32_t EncounterContext::IsEnemyVyreUser(const Character& character) const {
  // Uses its own threshold, different from the one for team members. A character of any control
  // kind other than the mission's counts as an enemy here.
  return MeetsMissionThreshold3586(character.GetVyre()) && !character.GetCaptured() &&
                 character.GetControlKind() != mission->GetControlKind()
             ? 1
             : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Rolls and fights

int32_t EncounterContext::FindUnitCommander(const Detector& unit, const Fleet* fleet, Character** commander) const {
  // The unit's combat class selects which commander answers for it. The result may stay null, so
  // callers start it at null and treat that as no commander.
  if (fleet != nullptr) return fleet->FindCommander(unit.GetCombatClass(), commander);
  return system->FindCharacterByCommandKind(unit.GetCombatClass(), commander);
}

int32_t EncounterContext::RollDetection(Detector& unit, Fleet* fleet, int32_t average_espionage,
                                        int32_t special_forces, int32_t* detected) {
  Character* commander = nullptr;
  const int32_t ok = FindUnitCommander(unit, fleet, &commander);
  // Without a commander the unit opposes the team with espionage 0 and only its own type word
  // counts.
  const int32_t commander_espionage = commander != nullptr ? commander->GetEspionage() : 0;
  int32_t percent = 0;
  // A missing table or entry counts as a detection.
  RollMissionOdds12(average_espionage, commander_espionage, unit.GetTypeWord27(), special_forces, *detected, percent);
  return ok;
}

// Pits one decoy against one unit. If the unit is drawn off, both are marked and no fight follows;
// if not, the decoy has to fight the unit at once.
int32_t EncounterContext::TryDecoy(Role& decoy, Detector& unit, Fleet* fleet, const NotifyContext& ctx) {
  Character* commander = nullptr;
  int32_t ok = FindUnitCommander(unit, fleet, &commander);
  const int32_t commander_espionage = commander != nullptr ? commander->GetEspionage() : 0;
  int32_t drawn = 0;
  int32_t percent = 0;
  // The fourth argument is 1 for a unit met in a fleet and 0 for one at the system.
  RollMissionOdds(decoy.GetEspionage(), commander_espionage, unit.GetTypeWord27(), fleet != nullptr, drawn, percent);
  if (!drawn) return FightUnit(unit, fleet, decoy, ctx) && ok;
  ok = decoy.SetIsDecoying(1, ctx) && ok;
  ok = unit.SetIsDecoyed(1, ctx) && ok;
  // The unit walks now skip this unit, so the cached count has to shrink with them. The decoy
  // stays in decoy_count because its walks do not skip decoying members.
  --unit_count;
  return ok;
}

// Keeps the cached counts in step with the walks, which skip members who ask to leave. It must run
// after the request is set; a member who stays changes nothing.
void EncounterContext::ForgetLeavingMember(const Role& member) {
  if (!AsksToLeave(member)) return;
  if (member.GetDecoy()) {
    --decoy_count;
  } else {
    --team_count;
  }
}

int32_t EncounterContext::FightUnit(Detector& unit, Fleet* fleet, Role& member, const NotifyContext& ctx) {
  Character* commander = nullptr;
  int32_t ok = FindUnitCommander(unit, fleet, &commander);
  // The commander fights in the unit's place. Without one the member faces the unit's own key with
  // an opposing combat of 0.
  const ObjectKey opponent = commander != nullptr ? commander->GetKey() : unit.GetKey();
  const int32_t opposing_combat = commander != nullptr ? commander->GetCombat() : 0;
  // Without a table entry the duel does not happen, which is no failure of the encounter.
  member.ResolveDuel(opponent, opposing_combat, ctx);
  // A member able to resign asks to do so after the fight, unless it is already to be removed or
  // no longer has a mission. The state is read after the duel on purpose, since the duel can act
  // on the member.
  if (member.GetCanResignFromMission() && !member.GetMissionRemoveRequest() && member.GetMissionKey().IsValid()) {
    ok = member.SetMissionResignRequest(1, ctx) && ok;
  }
  // Has to follow the resign request above, because it decides by that request whether the counts
  // drop.
  ForgetLeavingMember(member);
  return ok;
}

int32_t EncounterContext::ResolvePair(Role& character, GameObj* partner, const NotifyContext& ctx) {
  // A partner that could not be found is a failure, and the counts are left as they are.
  if (partner == nullptr) return 0;
  int32_t ok = 1;
  // Both keys are checked because both objects are cast to Character below. If either is something
  // else, nothing is resolved and the call still succeeds.
  if (IsCharacterKey(character.GetKey()) && IsCharacterKey(partner->GetKey())) {
    CharacterMgr* manager = FindCharacterMgr();
    ok = manager != nullptr &&
         manager->ResolveEncounter(static_cast<Character*>(&character), static_cast<Character*>(partner), ctx);
  }
  ForgetLeavingMember(character);
  return ok;
}

// Gives the other characters, team and decoys alike, a Vyre roll one after another until one
// succeeds, and only that one learns the traitor's key. Nobody succeeding is no failure. The
// traitor_key must be set beforehand, since it is also used to leave the traitor out.
int32_t EncounterContext::DiscoverTraitor(const NotifyContext& ctx) {
  int32_t ok = 1;
  const int32_t walked = WalkCharacters(
      [&](Role& member, int32_t* stop) -> int32_t {
        if (member.GetKey() == traitor_key || !IsCharacterKey(member.GetKey())) return 1;
        auto& character = static_cast<Character&>(member);
        int32_t found = 0;
        int32_t percent = 0;
        RollMissionPlain(character.GetVyre(), found, percent);
        if (!found) return 1;
        *stop = 1;
        // Through the null key, so that the discovery is announced even when the key was held before.
        ok = character.SetTraitorDiscoveredKey(ObjectKey::Null(), ctx) && ok;
        ok = character.SetTraitorDiscoveredKey(traitor_key, ctx) && ok;
        return ok;
      },
      true, true, true, true, true);
  return walked && ok;
}

// ---------------------------------------------------------------------------------------------------------
// The runner

int32_t EncounterRunner::Run(const NotifyContext& ctx) {
  // Without a mission or a system, or with control kind 3, there is no opposing side to meet, so
  // the run fails before any state is touched.
  Mission* mission = context_.mission;
  if (mission == nullptr || context_.system == nullptr || mission->GetControlKind() == 3) return 0;
  // The second pass runs even when the first failed. Neither detected_ nor no_encounter_ is reset
  // in between, so a team detected in the first pass is still detected in the second, and an
  // encounter ruled out stays ruled out.
  first_pass_ = 1;
  const int32_t first = RunPass(ctx);
  first_pass_ = 0;
  const int32_t second = RunPass(ctx);
  return first && second;
}

int32_t EncounterRunner::RunPass(const NotifyContext& ctx) {
  int32_t ok = PreparePass(ctx);
  if (no_encounter_) return ok;
  // The order carries meaning: sensing creates the character pairs that the decoy and fight steps
  // resolve, and a detection by sensing or betrayal makes the later detection rolls needless.
  // Failures are collected without skipping a step.
  ok = SenseVyreUsers(ctx) && ok;
  ok = BetrayalStep(ctx) && ok;
  ok = DecoyStep(ctx) && ok;
  if (!detected_) ok = DetectionWalk() && ok;
  return FightStep(ctx) && ok;
}

int32_t EncounterRunner::PreparePass(const NotifyContext& ctx) {
  EncounterContext& c = context_;
  Mission& mission = *c.mission;
  // Comes before the completion status is read, so that a mission which this check concludes has
  // no encounter in this pass.
  int32_t ok = mission.CheckFeasibility(ctx);
  const int32_t level = mission.GetEncounterLevel();
  if (mission.GetCompletionStatus() != 0 || mission.KindWord(mission_word::kEncounters) == 0 || level == 0) {
    no_encounter_ = 1;
  }
  if (!no_encounter_) {
    const int32_t side = mission.GetControlKind();
    const int32_t opposing = c.OpposingSide();
    const bool enemy_fleets = FleetIterator::Usable(c.system).Controlled(opposing).Any() != 0;
    const bool own_facility = DefenseFacility22Iterator::Usable(c.system).Controlled(side).Any() != 0;
    auto planet_setup = [&] {
      // Only a system held by the other side defends itself. This turns on troops but not
      // squadrons, so squadrons at the system take part only if fleet_setup has switched them on.
      if (c.system->GetControlKind() != opposing) return;
      c.planet_defenders = 1;
      c.troop_defenders = 1;
    };
    auto fleet_setup = [&] {
      c.fleet_defenders = 1;
      c.ship_defenders = 1;
      c.squadron_defenders = 1;
    };
    // Covers the way to the target. Enemy fleets matter only while the mission's side has no
    // facility of the checked kind at the system; one such facility keeps them out of the
    // encounter.
    auto approach_setup = [&] {
      c.members_elsewhere = 1;
      if (mission.IsTargetElsewhere()) c.members_at_place = 1;
      if (enemy_fleets && !own_facility) fleet_setup();
    };
    switch (level) {
      case 1:
        if (first_pass_) {
          approach_setup();
        } else {
          no_encounter_ = 1;
        }
        break;
      case 2:
        if (first_pass_) {
          c.members_at_place = 1;
          planet_setup();
        } else {
          no_encounter_ = 1;
        }
        break;
      // The only level with two different passes: first the approach, then the target. The
      // switches are only ever set here, so what the approach turned on stays on in the second
      // pass.
      case 3:
        if (first_pass_) {
          approach_setup();
        } else {
          c.members_at_place = 1;
          planet_setup();
        }
        break;
      // The defenders depend on where the objective is. If it or its parent is a place, the
      // system's troops defend it; otherwise it is aboard something and the enemy fleets do.
      case 4: {
        if (!first_pass_) {
          no_encounter_ = 1;
          break;
        }
        c.members_at_place = 1;
        c.members_elsewhere = 1;
        const GameObj* objective = mission.GetObjectiveView();
        const GameObj* parent = objective != nullptr ? objective->GetParent() : nullptr;
        // Without an objective or its parent the position is unknown. That is a failure, yet the
        // pass goes on against enemy fleets if there are any.
        if (parent == nullptr) {
          if (enemy_fleets) fleet_setup();
          ok = 0;
        } else if (StandsAtPlace(*objective) || StandsAtPlace(*parent)) {
          planet_setup();
        } else if (enemy_fleets) {
          fleet_setup();
        }
        break;
      }
      default:
        ok = 0;
        break;
    }
  }
  // Whatever was decided, the selected participants start the pass unmarked.
  auto clear_decoyed = [&](Detector& unit, Fleet*, int32_t*) -> int32_t { return unit.SetIsDecoyed(0, ctx); };
  auto clear_decoying = [&](Role& member, int32_t*) -> int32_t { return member.SetIsDecoying(0, ctx); };
  // Decoyed units are not skipped here, as they are the ones to be cleared. Both clearings must
  // precede the count below, which leaves out decoyed units; this is how a unit drawn off in the
  // first pass can be met again in the second.
  ok = c.WalkUnits(clear_decoyed, true, true, true, false) && ok;
  ok = c.WalkMembers(clear_decoying, true, true, false, true, false) && ok;
  return c.CountParticipants() && ok;
}

// ---- the Vyre sense ----

int32_t EncounterRunner::CollectEnemyVyreUsers(const GameObj* place) {
  // Gathers the enemies directly at one place, which is the system or a single ship. Each enters
  // with value 0, meaning neither tried nor paired.
  int32_t ok = 1;
  for (Character* character : CharacterRangeIterator::Usable(place).As<Character>()) {
    if (context_.IsEnemyVyreUser(*character)) ok = enemy_majors_.InsertValue(character->GetKey(), 0) && ok;
  }
  for (Character* character : MinorCharacterIterator::Usable(place).As<Character>()) {
    if (context_.IsEnemyVyreUser(*character)) ok = enemy_minors_.InsertValue(character->GetKey(), 0) && ok;
  }
  return ok;
}

int32_t EncounterRunner::SenseVyreUsers(const NotifyContext& ctx) {
  EncounterContext& c = context_;
  // The sets are emptied in each pass, so marks and members of the previous pass do not carry
  // over.
  team_majors_.Clear();
  team_minors_.Clear();
  auto collector = [](ObjectKeyValueSet& set) {
    return [&set](Role& member, int32_t*) -> int32_t {
      // A member who is no Vyre user returns 1, since being passed over must not fail the walk.
      return IsTeamVyreUser(member) ? set.InsertValue(member.GetKey(), 0) : 1;
    };
  };
  int32_t ok = c.WalkCharacters(collector(team_majors_), true, false, true, true, true);
  ok = c.WalkCharacters(collector(team_minors_), false, true, true, true, true) && ok;

  enemy_majors_.Clear();
  enemy_minors_.Clear();
  if (c.planet_defenders) ok = CollectEnemyVyreUsers(c.system) && ok;
  if (c.fleet_defenders) {
    for (Fleet* fleet : FleetIterator::Usable(c.system).As<Fleet>()) {
      for (CapShip* ship : CapShipIterator::Usable(fleet).As<CapShip>()) ok = CollectEnemyVyreUsers(ship) && ok;
    }
  }
  // NextEnemyVyreUser marks what it returns, so each enemy is matched once and the loop ends when
  // none is left unmarked.
  for (ObjectKey enemy = NextEnemyVyreUser(); enemy.IsValid(); enemy = NextEnemyVyreUser()) {
    ok = MatchEnemyVyreUser(enemy, ctx) && ok;
  }
  return ok;
}

ObjectKey EncounterRunner::NextEnemyVyreUser() { return NextVyreUser(enemy_majors_, enemy_minors_, kTried); }

ObjectKey EncounterRunner::NextTeamVyreUser() { return NextVyreUser(team_majors_, team_minors_, kTried); }

int32_t EncounterRunner::MatchEnemyVyreUser(ObjectKey enemy_key, const NotifyContext& ctx) {
  for (ObjectKeyValueSet* set : {&team_majors_, &team_minors_}) {
    for (auto& [key, node] : set->GetItems()) {
      auto* entry = static_cast<ObjectKeyValueNode*>(node.get());
      // Only the tried mark is removed. Members who failed against the previous enemy may try this
      // one, while those marked as paired stay unavailable.
      entry->SetValue(entry->GetValue() & ~kTried);
    }
  }
  const Character* enemy = FindCharacter(enemy_key);
  // An enemy that no longer exists is skipped without a failure.
  if (enemy == nullptr) return 1;
  int32_t ok = 1;
  for (;;) {
    const ObjectKey member = NextTeamVyreUser();
    if (!member.IsValid()) break;
    ok = TrySenseVyrePair(member, enemy_key, ctx) && ok;
    // The enemy is settled once it has an encounter. The test follows the attempt, so an enemy who
    // already had one still faces one member, whose sensing can still give the mission away.
    if (enemy->GetEncounterKey().IsValid()) break;
    if (CountUnmarked(team_majors_) == 0 && CountUnmarked(team_minors_) == 0) break;
  }
  return ok;
}

// One member tries to sense one enemy. Success can do two separate things: reveal the mission and
// open an encounter between the two. Failing to sense is an ordinary result and returns 1.
int32_t EncounterRunner::TrySenseVyrePair(ObjectKey member_key, ObjectKey enemy_key, const NotifyContext& ctx) {
  Character* member = FindCharacter(member_key);
  Character* enemy = FindCharacter(enemy_key);
  if (member == nullptr || enemy == nullptr) return 0;
  int32_t sensed = 0;
  int32_t percent = 0;
  RollMissionBonusChance(member->GetVyre(), enemy->GetVyre(), sensed, percent);
  if (!sensed) return 1;
  // A decoy that senses an enemy does not give the mission away.
  if (!member->GetDecoy()) detected_ = 1;
  CharacterMgr* manager = FindCharacterMgr();
  int32_t ok = manager != nullptr ? 1 : 0;
  // A character already in an encounter is not paired again; that is a refusal, not a failure.
  if (manager != nullptr && !member->GetEncounterKey().IsValid() && !enemy->GetEncounterKey().IsValid()) {
    ok = manager->BeginEncounter(member, enemy, ctx);
  }
  // The marks are set even if no encounter was begun, so neither of the two is offered again in
  // this pass. Mark ignores the sets that do not hold the key, which is why all four can be called
  // blindly.
  Mark(team_majors_, member_key, kPaired);
  Mark(team_minors_, member_key, kPaired);
  Mark(enemy_majors_, enemy_key, kPaired);
  Mark(enemy_minors_, enemy_key, kPaired);
  return ok;
}

// ---- betrayal, decoys, detection, fights ----

int32_t EncounterRunner::BetrayalStep(const NotifyContext& ctx) {
  EncounterContext& c = context_;
  // Betrayal is possible only in the objective phase, and pointless once the team is known.
  // Skipping it here is a success.
  if (!c.mission->IsInObjectivePhase() || detected_) return 1;
  int32_t ok = c.WalkMembers(
      [&](Role& member, int32_t* stop) -> int32_t {
        int32_t betrays = 0;
        const int32_t rolled = RollMemberBetrayal(member, &betrays);
        if (betrays) {
          // The first betrayer ends the walk, so there is at most one traitor and the members
          // after it do not roll.
          c.traitor_key = member.GetKey();
          *stop = 1;
        }
        return rolled;
      },
      true, true, true, true, true);
  if (!c.traitor_key.IsValid()) return ok;
  // The betrayal gives the team away whether or not DiscoverTraitor finds someone who recognises
  // the traitor.
  detected_ = 1;
  return c.DiscoverTraitor(ctx) && ok;
}

int32_t EncounterRunner::DecoyStep(const NotifyContext& ctx) {
  EncounterContext& c = context_;
  // Decoys already paired by the Vyre sense fight out their encounter first, even when the team is
  // detected. Those who then ask to leave are no longer available for drawing off units.
  int32_t ok = c.WalkCharacters(
      [&](Role& decoy, int32_t*) -> int32_t {
        const ObjectKey partner = static_cast<Character&>(decoy).GetEncounterKey();
        if (!partner.IsValid()) return 1;
        return c.ResolvePair(decoy, FindCharacter(partner), ctx);
      },
      true, true, false, true, true);
  // Once the team is detected there is nothing left for decoys to hide, so the units stay in the
  // fight.
  if (detected_) return ok;
  auto against_decoy = [&](Detector& unit, Fleet* fleet, int32_t* stop) -> int32_t {
    Role* decoy = nullptr;
    const int32_t picked = c.PickDecoy(&decoy);
    // With no decoy left, no later unit could be drawn off either, so the walk stops.
    if (decoy == nullptr) {
      *stop = 1;
      return picked;
    }
    return c.TryDecoy(*decoy, unit, fleet, ctx) && picked;
  };
  if (c.planet_defenders) ok = c.WalkUnits(against_decoy, true, true, true, true) && ok;
  // With fleet defenders the ships are all tried before the squadrons, and these two walks leave
  // out troops. Units already drawn off are skipped, so when planet defenders are on as well, only
  // those that resisted above are tried again.
  if (c.fleet_defenders) {
    ok = c.WalkUnits(against_decoy, true, false, false, true) && ok;
    ok = c.WalkUnits(against_decoy, false, true, false, true) && ok;
  }
  return ok;
}

// Lets the remaining units roll one by one against the team's average espionage until one detects
// it. Units drawn off by decoys get no roll, which is the use of the decoy step.
int32_t EncounterRunner::DetectionWalk() {
  EncounterContext& c = context_;
  bool initialised = false;
  int32_t average = 0;
  int32_t special_forces = 0;
  int32_t detected = 0;
  const int32_t walked = c.WalkUnits(
      [&](Detector& unit, Fleet* fleet, int32_t* stop) -> int32_t {
        if (c.team_count == 0) {
          *stop = 1;
          return 1;
        }
        int32_t ok = 1;
        // The team values are worked out at the first unit only and reused for the rest. With no
        // unit to roll, they are not computed at all.
        if (!initialised) {
          initialised = true;
          ok = c.AverageTeamEspionage(&average);
          // Characters are switched off, so this counts just the special forces of the team, which
          // enter the odds as a separate figure.
          ok = c.WalkMembers(CountingMember{&special_forces}, false, true, true, false, true) && ok;
        }
        ok = c.RollDetection(unit, fleet, average, special_forces, &detected) && ok;
        if (detected) *stop = 1;
        return ok;
      },
      true, true, true, true);
  // A detection counts only if the whole walk succeeded; after a failure, for instance in a
  // commander lookup, the team stays undetected and the failure is returned.
  if (walked && detected) detected_ = 1;
  return walked;
}

int32_t EncounterRunner::FightStep(const NotifyContext& ctx) {
  if (!detected_) return 1;
  EncounterContext& c = context_;
  Mission& mission = *c.mission;
  int32_t ok = 1;
  // A kind that gives up once detected ends here, after or before reaching its target.
  if (mission.KindWord(mission_word::kMayResign) != 0) {
    // The argument is 4 when the target had been reached and 3 when not. The fights below are
    // still walked after this.
    ok = mission.Finish(mission.HasReachedTarget() ? 4 : 3, ctx);
  }
  ok = c.WalkCharacters(
           [&](Role& member, int32_t*) -> int32_t {
             const ObjectKey partner = static_cast<Character&>(member).GetEncounterKey();
             // A character paired by the Vyre sense faces that partner and no unit.
             if (partner.IsValid()) return c.ResolvePair(member, FindCharacter(partner), ctx);
             Detector* unit = nullptr;
             Fleet* fleet = nullptr;
             const int32_t picked = c.PickUnit(&unit, &fleet);
             // The walk goes on without a unit, because a later character may still have a partner
             // to face.
             if (unit == nullptr) return picked;
             return c.FightUnit(*unit, fleet, member, ctx) && picked;
           },
           true, true, true, false, true) &&
       ok;
  // Special forces have no partners, so here the lack of a unit ends the walk. Fighting does not
  // lower unit_count, so several members can draw the same unit.
  ok = c.WalkMembers(
           [&](Role& member, int32_t* stop) -> int32_t {
             Detector* unit = nullptr;
             Fleet* fleet = nullptr;
             const int32_t picked = c.PickUnit(&unit, &fleet);
             if (unit == nullptr) {
               *stop = 1;
               return picked;
             }
             return c.FightUnit(*unit, fleet, member, ctx) && picked;
           },
           false, true, true, false, true) &&
       ok;
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// The manager's encounter step

int32_t MissionMgr::RunMissionEncounter(Mission& mission, const NotifyContext& ctx) {
  if (mission.IsConcluded()) return 1;
  // The team meets the defenders where it starts until it has reached its target, and there afterwards.
  const ObjectKey place = mission.HasReachedTarget() ? mission.GetTargetLocationKey() : mission.GetOriginLocationKey();
  // A place that is not a system key is a failure, whereas a valid key whose system cannot be
  // found just means that there is no encounter.
  if (!lookup_range::kSystem.Contains(place)) return 0;
  System* system = FindSystem(place);
  if (system == nullptr) return 1;
  EncounterRunner runner;
  runner.Context().system = system;
  runner.Context().mission = &mission;
  int32_t ok = runner.Run(ctx);
  // Reaching this point concluded means that the encounter itself ended the mission, as concluded
  // missions were turned away at the start.
  if (!mission.IsConcluded()) return ok;
  // The other side learns that the mission it met has ended.
  const int32_t side = mission.GetControlKind();
  if (side != 1 && side != 2) return 0;
  // Works on a copy, so the wider visibility and the sync mode do not leak into the caller's
  // context.
  NotifyContext every(ctx);
  every.syncMode = 1;
  every.visibleSides = 3;
  // The sync stands left of the &&, so the other side is told even when the encounter reported a
  // failure.
  return mission.SyncViewAt(side == 1 ? 2 : 1, every) && ok;
}

}  // namespace qor
