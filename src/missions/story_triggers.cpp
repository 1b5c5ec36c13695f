// The story's triggers: the ten checks that recompute the mission manager's story flags whenever a story
// character changes, the hooks that turn a rising flag into a story mission or a journey, and the final
// battle between Tarvo and the Emperor.
#include <cstdint>

#include "core/base/object_key_set.h"
#include "core/objects/child_iterator.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/posting/event_posting.h"
#include "core/tables/game_parameters.h"
#include "core/tables/rule_param_ids.h"
#include "data/rules/rules_mgr.h"
#include "missions/mission_mgr.h"
#include "missions/mission_phases.h"
#include "world/character.h"
#include "world/story_character.h"
#include "world/system.h"

namespace qor {

namespace {

// The final battle shows both sides the place it is fought at in this detail.
constexpr int32_t kFinalBattleRevealDetail = 6;
// Outcomes of the final battle; each is also the side the three are sent home for.
constexpr int32_t kTarvoWins = 1;
constexpr int32_t kTarvoLoses = 2;

// A story character's master that stands somewhere; null otherwise, which makes a check leave its flag.
Character* PlacedCharacter(ObjectKey key) {
  auto* character = dynamic_cast<Character*>(FindGameObj(key));
  // A character without a valid parent key counts as missing, so code that gets a pointer from
  // here may take ParentKeyOf on it as a real place.
  return character != nullptr && ParentKeyOf(*character).IsValid() ? character : nullptr;
}

// Usable, not routed home and not adrift: a character the story may move.
bool Available(const Character& character) {
  return character.GetUsable() && !character.GetAutorouting() && !character.GetAdrift();
}

// Free: not a prisoner, available and on no mission.
bool IsFree(const Character& character) {
  // IsFree and IsHeldCaptive differ in the captured test alone, so they are never both true. A
  // character on a mission, routed home or adrift is neither of the two, and the checks then wait
  // for a later run.
  return !character.IsCaptured() && Available(character) && !character.GetOnMission();
}

// A prisoner that stays where it is held.
bool IsHeldCaptive(const Character& character) {
  return character.IsCaptured() && Available(character) && !character.GetOnMission();
}

// The three parties of the final battle, each standing somewhere; the lookup failed when one is missing.
struct FinalBattleParties {
  // Held as Tarvo rather than Character: an object under his key that is of another type fails the
  // cast and counts as missing.
  Tarvo* tarvo = nullptr;
  Character* vantor = nullptr;
  Character* emperor = nullptr;

  // The three lookups are independent and may each leave a null, so a caller must test Found()
  // before it follows any of the pointers.
  static FinalBattleParties Find() {
    FinalBattleParties parties;
    parties.tarvo = dynamic_cast<Tarvo*>(PlacedCharacter(kTarvoKey));
    parties.vantor = PlacedCharacter(kMajorChar35Key);
    parties.emperor = PlacedCharacter(kMajorChar34Key);
    return parties;
  }
  bool Found() const { return tarvo != nullptr && vantor != nullptr && emperor != nullptr; }

  // Both side views of the three brought up to date, whatever each side observes of them.
  int32_t SyncViews(const NotifyContext& ctx) const {
    // The caller's context is copied because the sync mode and the visible sides are overwritten
    // here; changing the original would leak into the calls the caller makes afterwards.
    NotifyContext both(ctx);
    both.syncMode = 1;
    both.visibleSides = 3;
    int32_t ok = 1;
    for (GameObj* party : {static_cast<GameObj*>(tarvo), static_cast<GameObj*>(vantor), static_cast<GameObj*>(emperor)}) {
      // The call stands left of the &&, so one failed sync still lets the other views be updated,
      // and the failure is kept in the result.
      ok = party->SyncViewAt(1, both) && ok;
      ok = party->SyncViewAt(2, both) && ok;
    }
    return ok;
  }

  ObjectKeyValueSet Team() const {
    ObjectKeyValueSet team;
    for (const GameObj* party : {static_cast<GameObj*>(tarvo), static_cast<GameObj*>(vantor), static_cast<GameObj*>(emperor)}) {
      team.InsertValue(party->GetKey(), 0);
    }
    return team;
  }
};

// A flag that starts something rises and falls at once: its hook acts on the rise, and each side that
// sees the manager learns both changes.
int32_t Pulse(MissionMgr& manager, int32_t (MissionMgr::*set)(int32_t, const NotifyContext&),
              const NotifyContext& ctx) {
  // The fall stands left of the && and so happens even when the rise failed. Otherwise the flag
  // could stay up, and the next attempt would be no rise for the hook to act on. The result is 1
  // when both calls worked.
  const int32_t rose = (manager.*set)(1, ctx);
  return (manager.*set)(0, ctx) && rose;
}

}  // namespace

// These are the same six characters the checks below look up, so the two need to stay in step when
// a check starts to depend on another character.
int32_t MissionMgr::IsStoryCharacterKey(ObjectKey key) {
  return key == kImsaKey || key == kTarvoKey || key == kDoskelKey || key == kMajorChar34Key ||
                 key == kMajorChar35Key || key == mission_key::kGrummal
             ? 1
             : 0;
}

// The order matters. The Doskel check comes first because the Zelvoth check and the three palace
// checks read the flag it sets, and the ready check precedes the three final battle checks for the
// same reason. Each check runs even after an earlier one failed; a single failure makes the result
// 0.
int32_t MissionMgr::RunStoryChecks(const NotifyContext& ctx) {
  int32_t ok = CheckDoskelCapturedAtPalace(ctx);
  ok = CheckFinalBattleReady(ctx) && ok;
  ok = CheckTarvoZelvoth(ctx) && ok;
  ok = CheckTarvoPalace(ctx) && ok;
  ok = CheckImsaPalace(ctx) && ok;
  ok = CheckGrummalPalace(ctx) && ok;
  ok = CheckVantorPickup(ctx) && ok;
  ok = CheckVantorToTarvoFinalBattle(ctx) && ok;
  ok = CheckVantorToEmperorFinalBattle(ctx) && ok;
  return CheckFinalBattle(ctx) && ok;
}

// ---------------------------------------------------------------------------------------------------------
// The checks

int32_t MissionMgr::CheckDoskelCapturedAtPalace(const NotifyContext& ctx) {
  const Character* doskel = PlacedCharacter(kDoskelKey);
  if (doskel == nullptr) return 0;
  // Being a prisoner is not enough: held elsewhere, or taken along on a mission, Doskel lowers the
  // flag again, and with it the palace missions stop being started.
  const bool held = IsHeldCaptive(*doskel) && ParentKeyOf(*doskel) == mission_key::kPalaceContainer;
  return SetDoskelCapturedAtPalace(held ? 1 : 0, ctx);
}

int32_t MissionMgr::CheckFinalBattleReady(const NotifyContext& ctx) {
  // Once the battle flag stands, readiness is forced down. The three checks that follow it then
  // return early, which keeps the battle from being fought again.
  if (GetFinalBattle()) return SetFinalBattleReady(0, ctx);
  const FinalBattleParties parties = FinalBattleParties::Find();
  if (!parties.Found()) {
    // Here a missing party lowers the flag as well as failing the check, so no journey starts on
    // an outdated readiness.
    SetFinalBattleReady(0, ctx);
    return 0;
  }
  // Tarvo has to be a prisoner, held somewhere other than the palace and with his own ready flag
  // set, while Vantor and the Emperor are both free. If any one of the three goes on a mission,
  // readiness falls.
  const bool ready = IsFree(*parties.vantor) && IsFree(*parties.emperor) && IsHeldCaptive(*parties.tarvo) &&
                     ParentKeyOf(*parties.tarvo) != mission_key::kPalaceContainer &&
                     parties.tarvo->GetFinalBattleReady();
  return SetFinalBattleReady(ready ? 1 : 0, ctx);
}

int32_t MissionMgr::CheckTarvoZelvoth(const NotifyContext& ctx) {
  // The rescue of Doskel takes precedence: while he is held at the palace no training is started.
  // Returning 1 means there is nothing to do, as opposed to the 0 of a failed lookup.
  if (!GetTarvoZelvothRequired() || GetDoskelCapturedAtPalace()) return 1;
  const Character* tarvo = PlacedCharacter(kTarvoKey);
  if (tarvo == nullptr) return 0;
  // A Tarvo who is busy is no error. Nothing here lowers the requirement, so a later run can still
  // start the training once he is free.
  return IsFree(*tarvo) ? Pulse(*this, &MissionMgr::SetTarvoZelvoth, ctx) : 1;
}

int32_t MissionMgr::CheckTarvoPalace(const NotifyContext& ctx) {
  if (!GetDoskelCapturedAtPalace()) return 1;
  const Character* tarvo = PlacedCharacter(kTarvoKey);
  if (tarvo == nullptr) return 0;
  // Being on a mission is left out of this test on purpose of the steps below, which treat a free
  // Tarvo and one in training differently.
  if (tarvo->IsCaptured() || !Available(*tarvo)) return 1;
  if (!tarvo->GetOnMission()) return Pulse(*this, &MissionMgr::SetTarvoPalace, ctx);
  const ObjectKey training = tarvo->GetMissionKey();
  // Training is the one mission broken off for the rescue; any other is left to run its course.
  if (training.GetTypeCode() != type_code::kZelvothMission) return 1;
  Mission* mission = FindMission(training);
  if (mission == nullptr) return 0;
  // A training that is still waiting is aborted so that a later run can find Tarvo free and send
  // him to the palace. One that has moved past that phase continues, and the check reports success
  // without acting.
  return mission->GetPhase() == mission_phase::kWaiting ? mission->AbortIfWaiting(ctx) : 1;
}

// Unlike Tarvo, Imsa is not pulled out of a mission for the rescue: if she is on one, the check
// does nothing until a run finds her free.
int32_t MissionMgr::CheckImsaPalace(const NotifyContext& ctx) {
  if (!GetDoskelCapturedAtPalace()) return 1;
  const Character* imsa = PlacedCharacter(kImsaKey);
  if (imsa == nullptr) return 0;
  return IsFree(*imsa) ? Pulse(*this, &MissionMgr::SetImsaPalace, ctx) : 1;
}

int32_t MissionMgr::CheckGrummalPalace(const NotifyContext& ctx) {
  if (!GetDoskelCapturedAtPalace()) return 1;
  const Character* grummal = PlacedCharacter(mission_key::kGrummal);
  if (grummal == nullptr) return 0;
  // The pulse leaves the flag down again, so it is Grummal being on the mission that stops the
  // next run from starting another one.
  return IsFree(*grummal) ? Pulse(*this, &MissionMgr::SetGrummalPalace, ctx) : 1;
}

// This starts Vantor's pickup once the rescuers are out of play, or first asks him to leave the
// mission he is on. The conditions are tested from the prisoners to the palace to Vantor himself,
// and each one not met ends the check with 1.
int32_t MissionMgr::CheckVantorPickup(const NotifyContext& ctx) {
  const Character* tarvo = PlacedCharacter(kTarvoKey);
  const Character* imsa = PlacedCharacter(kImsaKey);
  const Character* doskel = PlacedCharacter(kDoskelKey);
  const Character* grummal = PlacedCharacter(mission_key::kGrummal);
  Character* vantor = PlacedCharacter(kMajorChar35Key);
  const GameObj* palace = FindGameObj(mission_key::kPalaceContainer);
  // All six objects must be found before any of them is read; one missing fails the check and
  // changes nothing.
  if (tarvo == nullptr || imsa == nullptr || doskel == nullptr || grummal == nullptr || vantor == nullptr ||
      palace == nullptr) {
    return 0;
  }
  if (!tarvo->IsCaptured() || !imsa->IsCaptured() || !doskel->IsCaptured()) return 1;
  // Grummal alone may be destroyed instead of captured; the other three have to be prisoners.
  if (!grummal->IsCaptured() && !grummal->GetDestroyed()) return 1;
  // The captives tested above may be held anywhere. This asks for at least one usable prisoner of
  // side 2 at the palace itself, whoever it is, since the pickup would otherwise have nobody to
  // collect.
  bool captive_held = false;
  for (const Character* held : CharacterIterator::Usable(palace).Controlled(2).As<Character>()) {
    captive_held = captive_held || held->IsCaptured();
  }
  if (!captive_held) return 1;
  if (vantor->IsCaptured() || !Available(*vantor)) return 1;
  if (!vantor->GetOnMission()) return Pulse(*this, &MissionMgr::SetVantorPickup, ctx);
  // If he is already on the pickup, or on a mission he may not leave, he is left alone. Without
  // the first test a running pickup would be asked to give him up.
  if (vantor->GetMissionKey().GetTypeCode() == type_code::kMissionPickup || !vantor->GetCanResignFromMission()) {
    return 1;
  }
  // This is a request to resign and starts nothing yet; a later run that finds him on no mission
  // starts the pickup.
  return vantor->SetMissionResignRequest(1, ctx);
}

// The last three checks divide the journey by position. With Tarvo at A, Vantor at B and the
// Emperor at C, this one sends Vantor to A; with Vantor at A the next one sends both to C; with
// all three in one place the last starts the battle.
int32_t MissionMgr::CheckVantorToTarvoFinalBattle(const NotifyContext& ctx) {
  if (!GetFinalBattleReady()) return 1;
  const FinalBattleParties parties = FinalBattleParties::Find();
  if (!parties.Found()) return 0;
  if (ParentKeyOf(*parties.vantor) == ParentKeyOf(*parties.tarvo)) return 1;
  return Pulse(*this, &MissionMgr::SetVantorToTarvoFinalBattle, ctx);
}

int32_t MissionMgr::CheckVantorToEmperorFinalBattle(const NotifyContext& ctx) {
  if (!GetFinalBattleReady()) return 1;
  const FinalBattleParties parties = FinalBattleParties::Find();
  if (!parties.Found()) return 0;
  const ObjectKey together = ParentKeyOf(*parties.tarvo);
  // Tarvo's place is the reference: Vantor must have reached it, and an Emperor who is already
  // there leaves the matter to CheckFinalBattle.
  if (ParentKeyOf(*parties.vantor) != together || ParentKeyOf(*parties.emperor) == together) return 1;
  return Pulse(*this, &MissionMgr::SetVantorToEmperorFinalBattle, ctx);
}

int32_t MissionMgr::CheckFinalBattle(const NotifyContext& ctx) {
  if (!GetFinalBattleReady()) return 1;
  const FinalBattleParties parties = FinalBattleParties::Find();
  if (!parties.Found()) return 0;
  const ObjectKey together = ParentKeyOf(*parties.tarvo);
  if (ParentKeyOf(*parties.vantor) != together || ParentKeyOf(*parties.emperor) != together) return 1;
  // This flag is set and left up, not pulsed, because CheckFinalBattleReady reads it to see that
  // the battle has been started.
  const int32_t ok = SetFinalBattle(1, ctx);
  // Readiness is recomputed at once, even if the battle's hook failed, and drops to 0 because the
  // battle flag now stands.
  return CheckFinalBattleReady(ctx) && ok;
}

// ---------------------------------------------------------------------------------------------------------
// The hooks

int32_t MissionMgr::OnTarvoZelvothRequiredChanged(int32_t flag, const NotifyContext& ctx) {
  if (!flag) return 1;
  // The check runs right away instead of waiting for a story character to change. If Tarvo is busy
  // it returns 1 and a later run takes over.
  const int32_t ok = CheckTarvoZelvoth(ctx);
  // The requirement comes once: the timer's pending firing is dropped.
  return SetTimerActive(zelvoth_timer_, CodeOf<MissionMgrStatATimer>(), 0, this, ctx) && ok;
}

int32_t MissionMgr::OnTarvoZelvothChanged(int32_t flag, const NotifyContext& ctx) {
  // Pulse lowers the flag right after raising it, so this hook also sees the fall and has to
  // ignore it. The other pulsed hooks below do the same.
  if (!flag) return 1;
  return StartStoryMission(mission_key::kZelvothContainer, mission_key::kZelvoth, kTarvoKey, ctx);
}

int32_t MissionMgr::OnTarvoPalaceChanged(int32_t flag, const NotifyContext& ctx) {
  if (!flag) return 1;
  // The first argument is Doskel himself, not the palace: he is the captive that the mission takes
  // as its objective. Imsa's and Grummal's hooks differ from this one in the member they send.
  return StartStoryMission(kDoskelKey, mission_key::kPalace, kTarvoKey, ctx);
}

int32_t MissionMgr::OnDoskelCapturedAtPalaceChanged(int32_t flag, const NotifyContext& ctx) {
  if (!flag) return 1;
  // The hunters are called off before the rules manager is looked up, so a missing manager costs
  // the reveal to side 1 but leaves the hunters inactive.
  const int32_t ok = SetBountyHuntersActive(0, ctx);
  if (FindRulesMgr() == nullptr) return 0;
  return RevealObjectToSide(kDoskelKey, 1, ctx) && ok;
}

int32_t MissionMgr::OnImsaPalaceChanged(int32_t flag, const NotifyContext& ctx) {
  if (!flag) return 1;
  return StartStoryMission(kDoskelKey, mission_key::kPalace, kImsaKey, ctx);
}

int32_t MissionMgr::OnGrummalPalaceChanged(int32_t flag, const NotifyContext& ctx) {
  if (!flag) return 1;
  return StartStoryMission(kDoskelKey, mission_key::kPalace, mission_key::kGrummal, ctx);
}

int32_t MissionMgr::OnVantorPickupChanged(int32_t flag, const NotifyContext& ctx) {
  if (!flag) return 1;
  // The pickup is aimed at the palace container, a place rather than a person, because it gathers
  // the prisoners it finds there.
  return StartStoryMission(mission_key::kPalaceContainer, mission_key::kPickup, kMajorChar35Key, ctx);
}

int32_t MissionMgr::OnVantorToTarvoFinalBattleChanged(int32_t flag, const NotifyContext& ctx) {
  if (!flag) return 1;
  const Role* vantor = FindRole(kMajorChar35Key);
  const GameObj* tarvo = FindGameObj(kTarvoKey);
  if (vantor == nullptr || tarvo == nullptr) return 0;
  // Vantor is sent to the place that holds Tarvo, read at this moment, and not to Tarvo's own key.
  // Without a valid place there is no journey and the hook fails.
  const ObjectKey destination = ParentKeyOf(*tarvo);
  if (!destination.IsValid()) return 0;
  ObjectKeyValueSet team;
  team.InsertValue(vantor->GetKey(), 0);
  return SendTeamTo(vantor->GetControlKind(), destination, team, ctx);
}

int32_t MissionMgr::OnVantorToEmperorFinalBattleChanged(int32_t flag, const NotifyContext& ctx) {
  if (!flag) return 1;
  const GameObj* emperor = FindGameObj(kMajorChar34Key);
  const Role* vantor = FindRole(kMajorChar35Key);
  const Role* tarvo = FindRole(kTarvoKey);
  if (emperor == nullptr || vantor == nullptr || tarvo == nullptr) return 0;
  const ObjectKey destination = ParentKeyOf(*emperor);
  // The Emperor's place is tested before the travellers, so nobody sets out without a destination.
  if (!destination.IsValid()) return 0;
  // Vantor brings his prisoner: both of the Empire, neither busy elsewhere.
  if (vantor->GetControlKind() != 2 || tarvo->GetControlKind() != 2 || vantor->GetOnMission() ||
      tarvo->GetOnMission()) {
    return 0;
  }
  // Both travel as one team and so arrive together, which CheckFinalBattle needs: it compares all
  // three places with Tarvo's.
  ObjectKeyValueSet team;
  team.InsertValue(vantor->GetKey(), 0);
  team.InsertValue(tarvo->GetKey(), 0);
  return SendTeamTo(2, destination, team, ctx);
}

// The battle runs in a fixed order: confirm that the three share a place, show that place to both
// sides, decide by Tarvo's Vyre, apply the captures, refresh the views, then send everyone home.
// Most steps gather their failure in ok and let the rest go on, so the story is not left half
// done.
int32_t MissionMgr::OnFinalBattleChanged(int32_t flag, const NotifyContext& ctx) {
  if (!flag) return 1;
  const FinalBattleParties parties = FinalBattleParties::Find();
  if (!parties.Found()) return 0;
  const ObjectKey place = ParentKeyOf(*parties.tarvo);
  if (ParentKeyOf(*parties.vantor) != place || ParentKeyOf(*parties.emperor) != place) return 0;

  int32_t ok = 1;
  ObjectKey location = ObjectKey::Null();
  parties.tarvo->GetLocationKey(&location);
  // A location that is no system skips the reveal without failing; the battle is fought all the
  // same.
  if (System* system = FindSystem(location)) {
    ok = system->RevealToSide(kFinalBattleRevealDetail, 1, ctx) && ok;
    ok = system->RevealToSide(kFinalBattleRevealDetail, 2, ctx) && ok;
  }
  // The views are refreshed before anything changes, so both sides know the three as they entered
  // the battle; the second refresh below shows the result.
  ok = parties.SyncViews(ctx) && ok;

  int32_t outcome = kTarvoWins;
  // Reaching the parameter is enough to win: if it were 100, a Vyre of 99 would lose and 100 would
  // win.
  if (parties.tarvo->GetVyre() < GetGeneralParamSlot(param::kFinalBattleVyre)) {
    outcome = kTarvoLoses;
    ok = parties.tarvo->SetCanEscape(0, ctx) && ok;
    ok = InjureTarvoAfterDefeat(ctx) && ok;
  } else {
    // Tarvo is released before the captures because he becomes the captor of the other two and
    // must no longer be a prisoner himself.
    ok = parties.tarvo->SetState(kStateReleased, ctx) && ok;
    for (Character* overcome : {parties.vantor, parties.emperor}) {
      ok = overcome->Capture(parties.tarvo->GetKey(), ctx) && ok;
      ok = overcome->SetCanEscape(0, ctx) && ok;
    }
  }
  ok = parties.SyncViews(ctx) && ok;
  const int32_t side = parties.tarvo->GetControlKind();
  // After either outcome the three must be on one side, that of the winner. A mismatch makes the
  // result 0 but does not stop the journey home.
  ok = ok && parties.vantor->GetControlKind() == side && parties.emperor->GetControlKind() == side ? 1 : 0;

  // The side that holds the field takes the three home.
  const Character& holder = outcome == kTarvoWins ? static_cast<const Character&>(*parties.tarvo) : *parties.vantor;
  const GameObj* holder_place = holder.GetParent();
  // A holder with no place, or one standing where his own side is in control, needs no journey,
  // and the result so far is returned.
  if (holder_place == nullptr || holder.GetControlKind() == holder_place->GetControlKind()) return ok;
  ObjectKey home = ObjectKey::Null();
  FindReturnDestination(holder, 0, &home);
  // Having nowhere to return to is not a failure of the battle; the three stay where they are.
  if (!home.IsValid()) return ok;
  return SendTeamHome(outcome, home, parties.Team(), ctx) && ok;
}

}  // namespace qor
