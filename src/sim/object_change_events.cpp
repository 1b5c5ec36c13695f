// The change handlers: what each object-change event tells once the property it reports has changed.
#include "sim/object_change_events.h"

#include <vector>

#include "core/base/campaign.h"

#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/rules_mgr.h"
#include "sim/object_change_events_listeners.h"
#include "sim/sim_classes.h"
#include "world/fleet.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor {

namespace {

// Destroyed reasons of the autorouting rule.
constexpr int32_t kDestroyedNoFallbackPlace = 2;
constexpr int32_t kSystemRevealDetail = 11;
constexpr CheckResult kNoSuchCharacter = CheckResult::General(kReasonObjectGone);
constexpr CheckResult kNoSuchObject = CheckResult::General(kReasonObjectGone);

// Each handler asks for the current listeners anew, so no reference is kept from one event to the
// next.
ChangeListeners& Tell() { return CurrentChangeListeners(); }

// The upper bound is exclusive: 0x3F is a unit, 0x40 is not. The facility codes 0x20 and 0x21 and
// the major characters from 0x30 to 0x37 lie inside this range.
bool IsUnitCode(uint32_t code) { return code >= 0x10 && code < 0x40; }
// Characters and special forces: the roles.
bool IsRoleCode(uint32_t code) { return type_range::kCharacters.Contains(code); }
bool IsMajorCharacterCode(uint32_t code) { return code >= 0x30 && code < 0x38; }
bool IsAllFacilityCode(uint32_t code) { return code == 0x20 || code == 0x21; }
bool IsSystemKey(ObjectKey key) { return key.IsValid() && type_range::kSystems.Contains(key); }

// Either manager can be absent. A missing character manager is passed over without failure, while
// some handlers answer 0 when the rules manager is missing.
bool HasCharacterMgr() { return GetCharacterMgr() != nullptr; }
bool HasRulesMgr() { return GetRulesMgr() != nullptr; }

int32_t React(MissionReaction reaction, ObjectKey key, int32_t old_value, int32_t new_value,
              const NotifyContext& ctx) {
  // The change's parent keys stay at their defaults here; HandleParentChange fills its own change
  // because it reports keys and not values.
  MissionChange change;
  change.reaction = reaction;
  change.key = key;
  change.old_value = old_value;
  change.new_value = new_value;
  return TellMissionMgr(change, ctx);
}

// A flag's reaction: the old value is the logical not of the new one, as the flag events carry it.
int32_t ReactToFlag(MissionReaction reaction, ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  // A new value of 1 is reported with old value 0, and 0 with old value 1. Any other nonzero value
  // also gets old value 0 but is itself passed on unchanged.
  return React(reaction, key, new_value == 0 ? 1 : 0, new_value, ctx);
}

// The build-queue manager building the object, when it is not yet Completed and has a builder: 1 and
// nothing to tell otherwise; a BuilderKey naming no manager is a failure.
template <class Notify>
int32_t TellBuilder(const GameObj& object, Notify&& notify) {
  const ObjectKey builder = object.GetBuilderKey();
  if (object.GetCompleted() || !builder.IsValid()) return 1;
  GameObj* manager = FindManuMgr<GameObj>(builder);
  return manager != nullptr ? notify(*manager) : 0;
}

// Side 1's and side 2's maintenance, each only when its Side object exists.
int32_t RecomputeBothSides(const NotifyContext& ctx) {
  // The listener call stands left of && so that it runs even after an earlier failure; written the
  // other way round, a failure for side 1 would skip side 2. The handlers below chain their steps
  // in the same way, and ok ends as 0 if any step failed.
  int32_t ok = 1;
  for (int32_t side = 1; side <= 2; ++side) {
    if (GetSide(side) != nullptr) ok = Tell().SideRecomputeMaintenance(side, ctx) && ok;
  }
  return ok;
}

// The per-flag content counts a parent or a place keeps.
struct ContentFlag {
  uint32_t mask;
  // Called with arriving 1 on the object that gains the unit and 0 on the one that loses it.
  int32_t (GameObj::*moved)(GameObj* unit, int32_t arriving, const NotifyContext& ctx);
  // Null for a flag that places keep no count of, so a loop over the table must test it before
  // calling.
  int32_t (GameObj::*changed_system)(GameObj* unit, int32_t flag, const NotifyContext& ctx);
};

constexpr ContentFlag kContentFlags[] = {
    {GameObjStateFlags::Existing, &GameObj::OnExistingContentMoved, &GameObj::OnExistingContentChangedSystem},
    {GameObjStateFlags::Usable, &GameObj::OnUsableContentMoved, &GameObj::OnUsableContentChangedSystem},
    {GameObjStateFlags::Damaged, &GameObj::OnDamagedContentMoved, nullptr},
};

}  // namespace

// ---- objects ----

int32_t HandleExistingChange(ObjectKey key, ObjectKey parent_key, ObjectKey location_key, int32_t new_value,
                             const NotifyContext& ctx) {
  // An object that is already gone leaves nothing to tell, which counts as success.
  GameObj* object = FindGameObj(key);
  if (object == nullptr) return 1;
  ChangeListeners& tell = Tell();
  // The reaction is told before the parent's and the place's counts change, so the mission manager
  // is called while those still have their earlier contents.
  int32_t ok = ReactToFlag(MissionReaction::kObjectExistingChanged, key, new_value, ctx);
  if (HasCharacterMgr()) {
    ok = tell.CharacterMgrHandleExistingChanged(key, parent_key, location_key, new_value, ctx) && ok;
  }
  // This asks for the object's present state and not for new_value: an object that stopped
  // existing without being destroyed does not retarget the managers.
  if (object->GetDestroyed()) ok = tell.RetargetIdleManagers(*object, ctx) && ok;
  ok =
      TellBuilder(*object, [&](GameObj& manager) { return tell.ManuMgrOnProductMoved(manager, key, ctx); }) &&
      ok;

  GameObj* parent = FindGameObj(parent_key);
  if (parent == nullptr) {
    // A missing parent makes the whole answer 0 but does not stop the remaining steps.
    ok = 0;
  } else {
    ok = parent->OnDamagedContentMoved(object, new_value, ctx) && ok;
    // The new value doubles as the arriving argument: starting to exist counts like moving in, and
    // ceasing to exist like moving out.
    ok = parent->OnExistingContentMoved(object, new_value, ctx) && ok;
  }
  // A null location key is normal and skipped, and a key that finds no object is skipped too;
  // unlike a missing parent, neither makes the answer 0.
  if (GameObj* location = location_key.IsValid() ? FindGameObj(location_key) : nullptr) {
    ok = location->OnExistingContentChangedSystem(object, new_value, ctx) && ok;
  }
  ok = tell.AssignNumberedName(*object, ctx) && ok;

  const uint32_t code = object->GetTypeCode();
  if (IsUnitCode(code)) {
    // The controlling side is read once, so the maintenance and the scrap refund below go to the
    // same side.
    const int32_t side = object->GetControlKind();
    ok = tell.SideRecomputeMaintenance(side, ctx) && ok;
    if (object->GetDestroyed()) ok = tell.SideAddScrapRefund(side, *object, ctx) && ok;
    if (IsAllFacilityCode(code))
      ok = tell.ApplyHeadquartersLostEffect(*object, new_value, location_key, ctx) && ok;
  }
  if (type_range::kSystems.Contains(code)) ok = tell.SystemCheckCapitalVictory(*object, new_value, ctx) && ok;
  // Asked last, once the parent, the place, the side and the system checks have all been told of
  // the change.
  ok = tell.RequestReparentIfEmpty(*object, ctx) && ok;
  return ok;
}

int32_t HandleUsableChange(ObjectKey key, ObjectKey parent_key, ObjectKey location_key, int32_t new_value,
                           const NotifyContext& ctx) {
  GameObj* object = FindGameObj(key);
  if (object == nullptr) return 1;
  ChangeListeners& tell = Tell();
  int32_t ok = ReactToFlag(MissionReaction::kObjectUsableChanged, key, new_value, ctx);
  if (HasCharacterMgr()) {
    ok = tell.CharacterMgrHandleUsableChanged(key, parent_key, location_key, new_value, ctx) && ok;
  }
  GameObj* parent = FindGameObj(parent_key);
  // Here the lookup is part of the condition: without a parent nothing is called and ok becomes 0,
  // while the steps below still run.
  ok = (parent != nullptr && parent->OnUsableContentMoved(object, new_value, ctx)) && ok;
  if (GameObj* location = location_key.IsValid() ? FindGameObj(location_key) : nullptr) {
    ok = location->OnUsableContentChangedSystem(object, new_value, ctx) && ok;
  }
  const uint32_t code = object->GetTypeCode();
  if (IsUnitCode(code)) {
    ok = tell.SideRecomputeMaintenance(object->GetControlKind(), ctx) && ok;
    // Neither this step nor the battle station one is given new_value, so both are called when the
    // object becomes usable as well as when it stops being so.
    if (IsAllFacilityCode(code)) ok = tell.ApplyHeadquartersDepartureEffect(*object, location_key, ctx) && ok;
    if (type_range::kBattleStations.Contains(code)) ok = tell.RecomputeOssarakNearby(ctx) && ok;
  }
  return ok;
}

// Only the parent is told. The location key is left unnamed because places keep no count of
// damaged content, which is also why that row of kContentFlags has a null second function. A
// missing parent answers 0.
int32_t HandleDamagedChange(ObjectKey key, ObjectKey parent_key, ObjectKey, int32_t new_value,
                            const NotifyContext& ctx) {
  GameObj* object = FindGameObj(key);
  if (object == nullptr) return 1;
  GameObj* parent = FindGameObj(parent_key);
  return parent != nullptr ? parent->OnDamagedContentMoved(object, new_value, ctx) : 0;
}

int32_t HandleControlKindChange(ObjectKey key, int32_t old_side, int32_t new_side, const NotifyContext& ctx) {
  GameObj* object = FindGameObj(key);
  if (object == nullptr) return 1;
  ChangeListeners& tell = Tell();
  int32_t ok = React(MissionReaction::kObjectControlChanged, key, old_side, new_side, ctx);
  ok = tell.RetargetIdleManagers(*object, ctx) && ok;
  if (IsUnitCode(object->GetTypeCode())) {
    // The unit leaves one side's upkeep and enters the other's, so both are recomputed: for a
    // change from 1 to 2, side 1 first and then side 2.
    ok = tell.SideRecomputeMaintenance(old_side, ctx) && ok;
    ok = tell.SideRecomputeMaintenance(new_side, ctx) && ok;
  }
  return ok;
}

// This is kept apart from HandleControlKindChange and touches nothing but the object's own view; a
// missing object answers 1.
int32_t HandleControlKindViewRefresh(ObjectKey key, int32_t old_side, int32_t new_side,
                                     const NotifyContext& ctx) {
  GameObj* object = FindGameObj(key);
  return object != nullptr ? object->RefreshSideView(old_side, new_side, ctx) : 1;
}

int32_t HandleParentChange(ObjectKey key, ObjectKey old_parent_key, ObjectKey new_parent_key,
                           const NotifyContext& ctx) {
  GameObj* object = FindGameObj(key);
  if (object == nullptr) return 1;
  ChangeListeners& tell = Tell();
  // The change is built by hand because React carries only integer values, and here the mission
  // manager needs the two parent keys.
  MissionChange change;
  change.reaction = MissionReaction::kObjectParentChanged;
  change.key = key;
  change.old_parent = old_parent_key;
  change.new_parent = new_parent_key;
  int32_t ok = TellMissionMgr(change, ctx);
  // The character manager and the builder are told by key, before the parents are looked up, so
  // they hear of the move even when a parent no longer exists.
  if (HasCharacterMgr())
    ok = tell.CharacterMgrHandleParentChanged(key, old_parent_key, new_parent_key, ctx) && ok;
  ok = TellBuilder(*object,
                   [&](GameObj& manager) {
                     return tell.ManuMgrOnProductParentChanged(manager, key, old_parent_key, new_parent_key,
                                                               ctx);
                   }) &&
       ok;

  GameObj* old_parent = FindGameObj(old_parent_key);
  GameObj* new_parent = FindGameObj(new_parent_key);
  if (HasRulesMgr()) {
    ok = tell.RulesMgrBeginTransit(*object, old_parent_key, new_parent_key, ctx) && ok;
    // A missing parent counts as a failure only when there is a rules manager. Without one, the
    // steps below just leave out the parent that was not found.
    if (old_parent == nullptr || new_parent == nullptr) ok = 0;
  }

  // The old parent loses and the new one gains the object in each count its flags put it in.
  for (const ContentFlag& flag : kContentFlags) {
    // The flags are tested one by one, so an object that is Existing and Damaged but not Usable
    // moves two of the three counts, and one with none of these flags moves none.
    if (!object->TestStateFlag(flag.mask)) continue;
    if (old_parent != nullptr) ok = (old_parent->*flag.moved)(object, 0, ctx) && ok;
    if (new_parent != nullptr) ok = (new_parent->*flag.moved)(object, 1, ctx) && ok;
  }
  // The same for the places, when the move took the object to another one.
  GameObj* old_place = old_parent != nullptr ? FindLocationObject(*old_parent) : nullptr;
  GameObj* new_place = new_parent != nullptr ? FindLocationObject(*new_parent) : nullptr;
  // Two parents in the same place leave the place's counts alone, since the object never left it.
  // When only one place is found, just that one is updated; when neither is, the loop finds
  // nothing to call.
  if (old_place != new_place || old_place == nullptr || new_place == nullptr) {
    for (const ContentFlag& flag : kContentFlags) {
      // Damaged has no function for places and must be skipped before the member pointer is used.
      if (flag.changed_system == nullptr || !object->TestStateFlag(flag.mask)) continue;
      if (old_place != nullptr) ok = (old_place->*flag.changed_system)(object, 0, ctx) && ok;
      if (new_place != nullptr) ok = (new_place->*flag.changed_system)(object, 1, ctx) && ok;
    }
  }

  // A battle station that changed sector changes which systems have one nearby.
  if (ok && type_range::kBattleStations.Contains(object->GetTypeCode())) {
    Sector* old_sector = nullptr;
    Sector* new_sector = nullptr;
    if (old_parent != nullptr) FindLocationSector(*old_parent, &old_sector);
    if (new_parent != nullptr) FindLocationSector(*new_parent, &new_sector);
    // A sector that could not be found stays null and counts as a change, so even two unknown
    // sectors lead to a recompute; only the same known sector on both ends skips it.
    if (old_sector != new_sector || old_sector == nullptr || new_sector == nullptr) {
      ok = tell.RecomputeOssarakNearby(ctx) && ok;
    }
  }
  // The old parent is asked only now, after its counts have lost the object; asked earlier, it
  // could still count the object as content.
  if (old_parent != nullptr) ok = tell.RequestReparentIfEmpty(*old_parent, ctx) && ok;
  ok = tell.AcknowledgeIfDeletable(*object, ctx) && ok;
  return ok;
}

int32_t HandleCompletedChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  GameObj* object = FindGameObj(key);
  // A missing object is a failure here, whereas the handlers above answer 1 for it.
  if (object == nullptr) return 0;
  const uint32_t code = object->GetTypeCode();
  if (!IsUnitCode(code)) return 1;
  ChangeListeners& tell = Tell();
  int32_t ok = 1;
  const ObjectKey builder = object->GetBuilderKey();
  if (builder.IsValid()) {
    GameObj* manager = FindManuMgr<GameObj>(builder);
    // A valid builder key that finds no manager sets ok to 0, but the transit and placement steps
    // below are still tried.
    ok = (manager != nullptr && tell.ManuMgrOnProductStateChanged(*manager, key, new_value, ctx)) && ok;
  }
  // A role ends here: its completion goes to the mission manager, and neither the transit nor the
  // placement rules run for it.
  if (IsRoleCode(code)) return ReactToFlag(MissionReaction::kRoleCompleted, key, new_value, ctx) && ok;
  if (HasRulesMgr()) {
    // A finished unit leaves the builder's place for where it was built to go.
    if (builder.IsValid()) ok = tell.RulesMgrBeginTransit(*object, builder, key, ctx) && ok;
    // A unit already under way is left out, so the placement rules are applied only to one that
    // stays where it is.
    if (!object->GetEnrouteActive()) ok = tell.RulesMgrEnforcePlacementRules(*object, ctx) && ok;
  }
  return ok;
}

int32_t HandleHyperdriveChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  GameObj* object = FindGameObj(key);
  if (object == nullptr || object->GetDestroyed()) return 1;
  // Only a role reports the new value. For other objects the handler looks at the object's
  // location instead, whichever way the flag changed.
  if (IsRoleCode(object->GetTypeCode())) {
    return ReactToFlag(MissionReaction::kRoleTransitChanged, key, new_value, ctx);
  }
  if (!HasRulesMgr()) {
    // Without a rules manager nothing can judge whether the trip is over, so the unit is taken off
    // its way and the handler answers 0.
    object->SetEnrouteActive(0, ctx);
    return 0;
  }
  int32_t settled = 0;
  int32_t ok = Tell().RulesMgrCheckLocationChange(*object, &settled, ctx);
  // The way ends only when the check reports the object as settled; otherwise the flag stays set
  // for a later check.
  if (settled) ok = object->SetEnrouteActive(0, ctx) && ok;
  return ok;
}

int32_t HandleAutoroutingChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  GameObj* object = FindGameObj(key);
  if (object == nullptr || object->GetDestroyed()) return 1;
  // Only a completed role is handed to the mission manager. A role still being built goes on below
  // like any other unit.
  if (IsRoleCode(object->GetTypeCode()) && object->GetCompleted()) {
    return ReactToFlag(MissionReaction::kRoleRoutingChanged, key, new_value, ctx);
  }
  // Clearing the flag needs no work; all that follows is for a unit that has just begun to look
  // for a place.
  if (new_value == 0) return 1;
  ChangeListeners& tell = Tell();
  int32_t ok = 1;

  // The place the unit would rather go: back where it was heading, or to where it is being built.
  ObjectKey preferred;
  if (object->GetCompleted()) {
    if (object->GetEnrouteActive()) {
      // A completed unit that is not under way gets no preference at all, so the search below is
      // free to choose.
      preferred = object->GetDestinationLocationAtDepartureKey();
      ObjectKey parent_key;
      object->StoreParentKey(&parent_key);
      // A unit whose destination is the parent it already has would be sent to where it is. The
      // preference is dropped, and the stored destination is cleared on the object as well.
      if (preferred == parent_key) {
        preferred = ObjectKey::Null();
        ok = object->SetDestinationLocationAtDepartureKey(ObjectKey::Null(), ctx) && ok;
      }
    }
  } else {
    // A place that cannot be found is no preference; the unit still looks for one.
    GameObj* here = nullptr;
    GameObj* builder_place = nullptr;
    RulesMgr::FindLocationObject(*object, &here);
    if (const GameObj* builder = FindGameObj(object->GetBuilderKey())) {
      RulesMgr::FindLocationObject(*builder, &builder_place);
    }
    // The builder's place is preferred only when both places are known and differ; a unit already
    // in its builder's place has no need to be drawn there.
    if (here != nullptr && builder_place != nullptr && here != builder_place)
      preferred = builder_place->GetKey();
  }

  // Only from a system can a unit look for a place; elsewhere it stays without one.
  ObjectKey destination;
  ObjectKey location;
  object->GetLocationKey(&location);
  if (IsSystemKey(location) && HasRulesMgr()) {
    // The result starts as a refusal, so a search that answers 1 without accepting anything is
    // handled as a refusal and destroys the unit.
    CheckResult result = CheckResult::General(kReasonCheckFailed);
    if (!tell.RulesMgrFindFallbackDestination(*object, location, preferred, 0, 1, &destination, &result)) {
      // A search that failed is kept apart from one that was refused: here the unit merely has no
      // destination and survives, while a refusal in the next branch destroys it.
      destination = ObjectKey::Null();
    } else if (result.IsRefused()) {
      destination = ObjectKey::Null();
      ok = object->Destroy(kDestroyedNoFallbackPlace, ctx) && ok;
    }
  }
  // This also covers the refused case, so the handler answers 0 even when destroying the unit went
  // well.
  if (!destination.IsValid()) ok = 0;

  // The state is asked for again because the refusal above may have destroyed the unit in the
  // meantime.
  if (object->GetCompleted() && !object->GetDestroyed()) {
    // Without a destination the unit counts as being there already, as a null location does.
    int32_t same = 1;
    if (destination.IsValid()) {
      const GameObj* target = FindGameObj(destination);
      // If the target is not found, ok becomes 0 and same stays 1, so the unit is not destroyed
      // over a comparison that never took place.
      ok = (target != nullptr && CompareLocations(*object, *target, &same)) && ok;
    }
    // A unit that has to leave but cannot travel is lost. With a destination elsewhere and a
    // factor of 0 it is destroyed; with the same factor and a destination where it already is, it
    // stays.
    if (!same && object->GetTravelTimeFactor(object->GetEnrouteActive()) == 0) {
      ok = object->Destroy(kDestroyedCannotTravel, ctx) && ok;
    }
  }
  // A move to no place is no move.
  if (!object->GetDestroyed() && destination.IsValid() && HasRulesMgr()) {
    ok = tell.RulesMgrMoveObject(key, destination, ctx) && ok;
  }
  return ok;
}

int32_t HandleLockedChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  // Only the release of the lock matters, since an object left empty while locked may have to be
  // moved now.
  if (new_value != 0) return 1;
  GameObj* object = FindGameObj(key);
  return object != nullptr ? Tell().RequestReparentIfEmpty(*object, ctx) : 0;
}

int32_t HandleReadyForDeleteChange(ObjectKey key, int32_t, const NotifyContext&) {
  GameObj* object = FindGameObj(key);
  // The object pointer must not be used after this call, so nothing follows it. An object already
  // gone answers 1.
  return object != nullptr ? object->DeleteReadyObject() : 1;
}

int32_t HandleCharacterStateChange(ObjectKey key, int32_t old_state, int32_t new_state,
                                   const NotifyContext& ctx) {
  ChangeListeners& tell = Tell();
  // No object is looked up here; the listeners get the key, and the type code below comes from the
  // key itself, so this works even when the character is already gone.
  int32_t ok = React(MissionReaction::kCharacterStateChanged, key, old_state, new_state, ctx);
  if (HasCharacterMgr())
    ok = tell.CharacterMgrHandleCharacterStateChanged(key, old_state, new_state, ctx) && ok;
  // Only codes 0x30 to 0x37 lead to the victory check, and it comes after both managers have taken
  // in the new state.
  if (IsMajorCharacterCode(key.GetTypeCode())) ok = tell.EvaluateVictoryConditions(ctx) && ok;
  return ok;
}

// The event's own execution check always accepts, so only the character check can stop it.
int32_t HandleEscapeAttemptChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  GameObj* character = nullptr;
  CheckResult verdict;
  // The check can fail outright or succeed with a refusal in the verdict; the handler answers 0
  // for both and resolves nothing.
  if (!CheckCharacterKey<GameObj>(key, &character, kNoSuchCharacter, &verdict)) return 0;
  if (verdict.IsRefused() || character == nullptr) return 0;
  if (!HasCharacterMgr()) return 1;
  return Tell().CharacterMgrResolveEscapeAttempt(*character, new_value, ctx);
}

int32_t HandleStoryFlagChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  return ReactToFlag(MissionReaction::kStoryFlagEvent, key, new_value, ctx);
}

int32_t HandleProcFacilStateEvent(ObjectKey key, int32_t old_state, int32_t new_state,
                                  const NotifyContext& ctx) {
  return Tell().ProcFacilStateChanged(key, old_state, new_state, ctx);
}

// ---- systems ----

int32_t HandleUprisingChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  // The mission manager is told before the system is looked up, so it hears of the change even
  // when the key finds no system and the handler answers 0.
  int32_t ok = ReactToFlag(MissionReaction::kSystemUprisingChanged, key, new_value, ctx);
  if (FindSystem<GameObj>(key) == nullptr) return 0;
  return RecomputeBothSides(ctx) && ok;
}

int32_t HandleBattlePendingChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  int32_t ok = ReactToFlag(MissionReaction::kSystemBattlePendingChanged, key, new_value, ctx);
  // The battle selection clears the word again once no system has a pending battle left.
  if (new_value != 0) {
    GameRoot* root = GetGameRoot();
    if (root == nullptr) return 0;
    root->SetBattleInProgress(1);
  }
  return ok;
}

int32_t HandleBlockadeChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  ChangeListeners& tell = Tell();
  int32_t ok = ReactToFlag(MissionReaction::kSystemBlockadeChanged, key, new_value, ctx);
  if (HasCharacterMgr()) ok = tell.CharacterMgrHandleSystemBlockadeChanged(key, new_value, ctx) && ok;
  GameObj* system = FindSystem<GameObj>(key);
  // Either gap makes the answer 0, but the handler goes on with the parts it can still do, such as
  // the maintenance of both sides.
  if (system == nullptr || !HasRulesMgr()) ok = 0;

  if (new_value != 0 && system != nullptr) {
    ok = tell.RetargetIdleManagers(*system, ctx) && ok;
    if (HasRulesMgr()) {
      // The placement rules may destroy or move a unit, so the walk takes the keys first.
      std::vector<ObjectKey> units;
      for (const GameObj* unit : UnitIterator::AnyState(system)) {
        // Units still being built or on their way are passed over; only those settled in the
        // system can be out of place because of the blockade.
        if (unit->GetCompleted() && !unit->GetEnroute()) units.push_back(unit->GetKey());
      }
      for (ObjectKey unit_key : units) {
        // Each key is looked up again because enforcing the rules on one unit may already have
        // removed a later one, which is then skipped.
        if (GameObj* unit = FindGameObj(unit_key)) ok = tell.RulesMgrEnforcePlacementRules(*unit, ctx) && ok;
      }
    }
  }
  // This runs for the start as well as the end of a blockade, and after the placement rules, so
  // the units they destroyed or moved are already dealt with.
  ok = RecomputeBothSides(ctx) && ok;

  if (new_value == 0 && system != nullptr) {
    // From here on only the end of a blockade is handled, and the System type is needed for the
    // blockading side and the loss totals.
    auto* place = dynamic_cast<System*>(system);
    if (place == nullptr) return 0;
    // The side that held the blockade when it began; when it no longer holds the system the balance goes
    // the other way.
    int32_t side = place->GetBlockadingSide();
    if (side == 3) return 0;
    // If side 1 blockaded and the system is now under side 2, side becomes 2. If side 1 controls
    // the system, or the system was destroyed, it stays 1.
    if (!place->GetDestroyed() && side != place->GetControlKind()) side = side == 1 ? 2 : 1;
    ok = tell.ApplyBattleBalanceEffect(*place, side, place->GetBlockadeLossTotal(1),
                                       place->GetBlockadeLossTotal(2), ctx) &&
         ok;
  }
  return ok;
}

// The event has a handler but nothing reacts to it, so the answer is success.
int32_t HandleBattleChange(ObjectKey, int32_t, const NotifyContext&) { return 1; }

int32_t HandleAssaultChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  return ReactToFlag(MissionReaction::kSystemAssaultChanged, key, new_value, ctx);
}

int32_t HandleBombardChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  return ReactToFlag(MissionReaction::kSystemBombardChanged, key, new_value, ctx);
}

int32_t HandleBattleManagementChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  GameObj* system = FindSystem<GameObj>(key);
  // The flags are recomputed only when the value is set; a cleared value or an unknown system is
  // success without work.
  if (system == nullptr || new_value == 0) return 1;
  return Tell().SystemRecomputeBattleFlags(*system, ctx);
}

int32_t HandleSystemDestroyedChange(ObjectKey key, int32_t, const NotifyContext& ctx) {
  GameObj* system = FindSystem<GameObj>(key);
  if (system == nullptr) return 1;
  // Both sides get the same detail level, and side 2 is told even if telling side 1 failed.
  int32_t ok = Tell().SystemRevealToSide(*system, kSystemRevealDetail, 1, ctx);
  ok = Tell().SystemRevealToSide(*system, kSystemRevealDetail, 2, ctx) && ok;
  return ok;
}

int32_t HandleControlDataChange(ObjectKey key, int32_t old_value, int32_t new_value,
                                const NotifyContext& ctx) {
  GameObj* system = FindSystem<GameObj>(key);
  if (system == nullptr) return 1;
  ChangeListeners& tell = Tell();
  int32_t ok = 1;
  // The characters are told before the system applies its own rules for the change of control, and
  // those rules run even when this step fails.
  if (HasCharacterMgr()) ok = tell.CharacterMgrHandleSystemControlDataChanged(key, old_value, new_value, ctx);
  ok = tell.SystemApplyControlChangeRules(*system, old_value, new_value, ctx) && ok;
  return ok;
}

// ---- role requests ----

int32_t HandleRemoveRequestChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  return ReactToFlag(MissionReaction::kRoleRemoveRequest, key, new_value, ctx);
}

int32_t HandleRoleStateChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  GameObj* role = FindRole<GameObj>(key);
  // A destroyed or missing role is not reported; the other role requests here pass the key on
  // without looking the role up.
  if (role == nullptr || role->GetDestroyed()) return 1;
  return ReactToFlag(MissionReaction::kRoleRoutingChanged, key, new_value, ctx);
}

int32_t HandlePersonRemovedChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  return ReactToFlag(MissionReaction::kRoleOnMissionChanged, key, new_value, ctx);
}

int32_t HandleResignRequestChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx) {
  return ReactToFlag(MissionReaction::kRoleResignRequest, key, new_value, ctx);
}

// ---- locks and the SideRoot ----

namespace {

// The mission a lock key names: null keys and keys below the mission type codes name none.
GameObj* FindLockedMission(ObjectKey key) {
  // Only the lower bound is tested here; whether a higher code really names a mission is left to
  // FindMission.
  if (!key.IsValid() || key.GetTypeCode() < type_range::kMissions.lo) return nullptr;
  return FindMission<GameObj>(key);
}

}  // namespace

int32_t HandleLockTransfer(ObjectKey, ObjectKey old_mission, ObjectKey new_mission,
                           const NotifyContext& ctx) {
  // Take before release, so a role moving within one mission never lets its count touch 0 on the way.
  if (GameObj* taken = FindLockedMission(new_mission)) taken->AddLock(ctx);
  if (GameObj* released = FindLockedMission(old_mission)) released->ReleaseLock(ctx);
  return 1;
}

int32_t HandleReparentToRoot(ObjectKey key, const NotifyContext& ctx) {
  GameObj* object = nullptr;
  CheckResult result;
  // A Destroyed object is still moved: emptied and destroyed is exactly what this event is posted for.
  if (!CheckGameObjKey(key, &object, kNoSuchObject, &result) || object == nullptr) return 0;
  GameObj* side_root = GetSideRoot();
  if (side_root == nullptr) return 0;
  // An object already under the side root is done, so a repeated event for it causes no second
  // move.
  if (object->GetParent() == side_root) return 1;
  return object->MoveTo(side_root->GetKey(), ctx);
}

void SimChangeHandlers::Run(const EventBase& event, const NotifyContext& ctx) const {
  const int32_t code = event.TypeId();
  // The first row with the event's code runs and ends the search, so a second row for the same
  // code would never be reached. An event without a row does nothing.
  for (const ChangeHandlerRow& row : SimChangeHandlerRows()) {
    if (row.code == code) return row.run(event, ctx);
  }
}

SimChangeHandlers& TheSimChangeHandlers() {
  // The one instance lives until the program ends, so the pointer given to a campaign stays valid
  // for as long as the campaign does.
  static SimChangeHandlers handlers;
  return handlers;
}

void InstallSimChangeHandlers(Campaign& campaign) {
  // Handlers already installed are kept, so calling this twice is harmless, and a campaign given
  // other handlers beforehand keeps those.
  if (campaign.Find<ChangeHandlers>() == nullptr) campaign.Install<ChangeHandlers>(&TheSimChangeHandlers());
}

}  // namespace qor
