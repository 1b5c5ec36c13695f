// The listeners of the object-change handlers as the running game has them, and the mission manager's reactions.
#include "sim/object_change_events_listeners.h"

#include "core/base/campaign.h"
#include "sim/campaign_game.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_root.h"
#include "core/objects/object_type_db.h"
#include "data/rules/rules_mgr.h"
#include "data/rules/victory.h"
#include "sim/proc_facil_state_change.h"
#include "world/character.h"
#include "world/character_mgr.h"
#include "world/manu_mgr.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {

// Carries object changes from the handlers to the managers, sides, systems and rules that react to
// them. A call finds its receiver at that moment, narrows a general object to the type it needs,
// and hands back the receiver's answer. Since the handlers join answers with logical and, a
// missing manager mostly answers 1, which leaves the result alone, while an object of the wrong
// type answers 0, which turns it to 0. The mission manager is reached through its change
// interface; the cast gives null both when there is no manager and when it lacks that interface,
// so both answer 1.
int32_t TellMissionMgr(const MissionChange& change, const NotifyContext& ctx) {
  auto* mission_mgr = dynamic_cast<MissionChangeReceiver*>(GetMissionMgr());
  return mission_mgr != nullptr ? mission_mgr->OnMissionChange(change, ctx) : 1;
}

// Picks the listeners afresh from the current campaign on every call, so the answer follows a
// switch of campaign. The caller gets a reference and does not own the object.
ChangeListeners& CurrentChangeListeners() {
  // The game's own listeners hold no state: every campaign that names none shares them.
  static ChangeListeners game_listeners;
  // A null pointer here is the normal case and means the campaign uses the shared default; a
  // campaign with listeners of its own replaces the whole set, not single methods.
  ChangeListeners* installed = GameOf(CurrentCampaign()).change_listeners;
  return installed != nullptr ? *installed : game_listeners;
}

// ---- character manager (each skipped without one) ----

int32_t ChangeListeners::CharacterMgrHandleExistingChanged(ObjectKey key, ObjectKey parent,
                                                           ObjectKey location, int32_t flag,
                                                           const NotifyContext& ctx) {
  // The manager is looked up on every call and not kept in a field, because this object is shared
  // between campaigns and must stay free of state.
  CharacterMgr* mgr = FindCharacterMgr();
  return mgr != nullptr ? mgr->HandleExistingChanged(key, parent, location, flag, ctx) : 1;
}

int32_t ChangeListeners::CharacterMgrHandleUsableChanged(ObjectKey key, ObjectKey parent, ObjectKey location,
                                                         int32_t flag, const NotifyContext& ctx) {
  CharacterMgr* mgr = FindCharacterMgr();
  return mgr != nullptr ? mgr->HandleUsableChanged(key, parent, location, flag, ctx) : 1;
}

int32_t ChangeListeners::CharacterMgrHandleParentChanged(ObjectKey key, ObjectKey old_parent,
                                                         ObjectKey new_parent, const NotifyContext& ctx) {
  CharacterMgr* mgr = FindCharacterMgr();
  return mgr != nullptr ? mgr->HandleParentChanged(key, old_parent, new_parent, ctx) : 1;
}

int32_t ChangeListeners::CharacterMgrHandleCharacterStateChanged(ObjectKey key, int32_t old_state,
                                                                 int32_t new_state,
                                                                 const NotifyContext& ctx) {
  CharacterMgr* mgr = FindCharacterMgr();
  return mgr != nullptr ? mgr->HandleCharacterStateChanged(key, old_state, new_state, ctx) : 1;
}

int32_t ChangeListeners::CharacterMgrHandleSystemBlockadeChanged(ObjectKey system, int32_t flag,
                                                                 const NotifyContext& ctx) {
  CharacterMgr* mgr = FindCharacterMgr();
  return mgr != nullptr ? mgr->HandleSystemBlockadeChanged(system, flag, ctx) : 1;
}

// The event carries the control data as plain integers, so both values are turned back into
// ControlData before the manager sees them. Old comes before new; both have the same type, so the
// compiler would not notice a swap.
int32_t ChangeListeners::CharacterMgrHandleSystemControlDataChanged(ObjectKey system, int32_t old_value,
                                                                    int32_t new_value,
                                                                    const NotifyContext& ctx) {
  CharacterMgr* mgr = FindCharacterMgr();
  return mgr != nullptr ? mgr->HandleSystemControlDataChanged(system, ControlData::FromInt(old_value),
                                                              ControlData::FromInt(new_value), ctx)
                        : 1;
}

int32_t ChangeListeners::CharacterMgrResolveEscapeAttempt(GameObj& character, int32_t flag,
                                                          const NotifyContext& ctx) {
  CharacterMgr* mgr = FindCharacterMgr();
  // This test comes before the cast, so without a manager even an object that is not a character
  // answers 1; with a manager the same object answers 0.
  if (mgr == nullptr) return 1;
  auto* captive = dynamic_cast<Character*>(&character);
  return captive != nullptr ? mgr->ResolveEscapeAttempt(captive, flag, ctx) : 0;
}

// ---- build-queue managers ----

int32_t ChangeListeners::ManuMgrOnProductMoved(GameObj& manager, ObjectKey product,
                                               const NotifyContext& ctx) {
  // The caller passes the manager as a general object. If it is not a build queue, nothing is
  // called and the answer is 0, unlike a missing character manager, which counts as 1.
  auto* queue = dynamic_cast<ManuMgr*>(&manager);
  return queue != nullptr ? queue->OnProductMoved(product, ctx) : 0;
}

int32_t ChangeListeners::ManuMgrOnProductStateChanged(GameObj& manager, ObjectKey product, int32_t completed,
                                                      const NotifyContext& ctx) {
  auto* queue = dynamic_cast<ManuMgr*>(&manager);
  return queue != nullptr ? queue->OnProductStateChanged(product, completed, ctx) : 0;
}

// Gets both the parent the product left and the one it reached, in that order.
int32_t ChangeListeners::ManuMgrOnProductParentChanged(GameObj& manager, ObjectKey product,
                                                       ObjectKey old_parent, ObjectKey new_parent,
                                                       const NotifyContext& ctx) {
  auto* queue = dynamic_cast<ManuMgr*>(&manager);
  return queue != nullptr ? queue->OnProductParentChanged(product, old_parent, new_parent, ctx) : 0;
}

// ---- rules manager (each skipped without one) ----

int32_t ChangeListeners::RulesMgrBeginTransit(GameObj& object, ObjectKey from, ObjectKey to,
                                              const NotifyContext& ctx) {
  const RulesMgr* rules = FindRulesMgr();
  return rules != nullptr ? rules->BeginTransit(object, from, to, ctx) : 1;
}

int32_t ChangeListeners::RulesMgrEnforcePlacementRules(GameObj& object, const NotifyContext& ctx) {
  const RulesMgr* rules = FindRulesMgr();
  return rules != nullptr ? rules->EnforcePlacementRules(object, ctx) : 1;
}

// Gives two separate results: the return value is the listener's answer, and settled tells the
// caller whether the object has come to rest. settled must point to a valid integer, as it is
// written without a null test.
int32_t ChangeListeners::RulesMgrCheckLocationChange(GameObj& object, int32_t* settled,
                                                     const NotifyContext& ctx) {
  const RulesMgr* rules = FindRulesMgr();
  // Without rules the hyperdrive flag alone decides. An object with its hyperdrive active gets
  // settled 0, one without gets settled 1, and the answer is 1 in both cases.
  if (rules == nullptr) {
    *settled = object.GetHyperdriveActive() ? 0 : 1;
    return 1;
  }
  return rules->CheckLocationChange(object, settled, ctx);
}

int32_t ChangeListeners::RulesMgrFindFallbackDestination(GameObj& object, ObjectKey location,
                                                         ObjectKey preferred, int32_t skip_parent_check,
                                                         int32_t try_containers, ObjectKey* destination,
                                                         CheckResult* result) {
  const RulesMgr* rules = FindRulesMgr();
  // Here a missing manager is a failure, not a skip: the caller needs a destination and there is
  // none to give. The null key is written first so the caller never reads a stale destination, and
  // the result receives a general reason along with the answer 0.
  if (rules == nullptr) {
    *destination = ObjectKey::Null();
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  return rules->FindFallbackDestination(object, location, preferred, skip_parent_check, try_containers,
                                        destination, result);
}

int32_t ChangeListeners::RulesMgrMoveObject(ObjectKey object, ObjectKey destination,
                                            const NotifyContext& ctx) {
  const RulesMgr* rules = FindRulesMgr();
  return rules != nullptr ? rules->MoveObject(object, destination, ctx) : 1;
}

// ---- change rules of the objects ----
// The rules are free functions of the same names, hence the qualified calls.

int32_t ChangeListeners::RetargetIdleManagers(GameObj& object, const NotifyContext& ctx) {
  // Without the qualifier the name would find this member first, and the call would repeat itself
  // without end.
  return qor::RetargetIdleManagers(object, ctx);
}

int32_t ChangeListeners::AssignNumberedName(GameObj& object, const NotifyContext& ctx) {
  return qor::AssignNumberedName(object, ctx);
}

int32_t ChangeListeners::RequestReparentIfEmpty(GameObj& object, const NotifyContext& ctx) {
  return qor::RequestReparentIfEmpty(object, ctx);
}

int32_t ChangeListeners::AcknowledgeIfDeletable(GameObj& object, const NotifyContext& ctx) {
  return qor::AcknowledgeIfDeletable(object, ctx);
}

int32_t ChangeListeners::RecomputeOssarakNearby(const NotifyContext& ctx) {
  return qor::RecomputeOssarakNearby(ctx);
}

// ---- sides ----

int32_t ChangeListeners::SideRecomputeMaintenance(int32_t side, const NotifyContext& ctx) {
  // Starts as null so that the later test is meaningful even if the lookup succeeds without
  // setting it.
  Side* side_object = nullptr;
  // Two outcomes are kept apart: a failed lookup answers 0, while a lookup that succeeds but
  // yields no side object answers 1 and is skipped.
  if (!FindSideObject(side, &side_object)) return 0;
  return side_object != nullptr ? side_object->RecomputeMaintenance(ctx) : 1;
}

// Follows the same lookup rule as the maintenance recount. The unit is passed by address, so it
// must still exist while the refund is worked out.
int32_t ChangeListeners::SideAddScrapRefund(int32_t side, GameObj& unit, const NotifyContext& ctx) {
  Side* side_object = nullptr;
  if (!FindSideObject(side, &side_object)) return 0;
  return side_object != nullptr ? side_object->AddScrapRefund(&unit, ctx) : 1;
}

// ---- systems ----

int32_t ChangeListeners::SystemRecomputeBattleFlags(GameObj& system, const NotifyContext& ctx) {
  // Only systems have battle flags; any other object answers 0 and is left untouched.
  auto* place = dynamic_cast<System*>(&system);
  return place != nullptr ? place->RecomputeBattleFlags(ctx) : 0;
}

int32_t ChangeListeners::SystemRevealToSide(GameObj& system, int32_t detail_level, int32_t side,
                                            const NotifyContext& ctx) {
  auto* place = dynamic_cast<System*>(&system);
  return place != nullptr ? place->RevealToSide(detail_level, side, ctx) : 0;
}

int32_t ChangeListeners::SystemCheckCapitalVictory(GameObj& system, int32_t flag, const NotifyContext& ctx) {
  // The cast is to a const System because the victory check takes the system for reading only.
  const auto* place = dynamic_cast<const System*>(&system);
  return place != nullptr ? qor::CheckCapitalVictory(*place, flag, ctx) : 0;
}

int32_t ChangeListeners::SystemApplyControlChangeRules(GameObj& system, int32_t old_value, int32_t new_value,
                                                       const NotifyContext& ctx) {
  const auto* place = dynamic_cast<const System*>(&system);
  // Both integers are unpacked into ControlData, old first, so the rules can compare the state
  // before and after the change.
  return place != nullptr ? qor::ApplyControlChangeRules(*place, ControlData::FromInt(old_value),
                                                         ControlData::FromInt(new_value), ctx)
                          : 0;
}

// ---- victory and loyalty effects ----

int32_t ChangeListeners::EvaluateVictoryConditions(const NotifyContext& ctx) {
  return qor::EvaluateVictoryConditions(ctx);
}

int32_t ChangeListeners::ApplyHeadquartersLostEffect(GameObj& facility, int32_t flag, ObjectKey location,
                                                     const NotifyContext& ctx) {
  // The rule takes a pointer, but it is made from a reference and so is never null here. The
  // location is handed over separately instead of being read from the facility.
  return qor::ApplyHeadquartersLostEffect(&facility, flag, location, ctx);
}

int32_t ChangeListeners::ApplyHeadquartersDepartureEffect(GameObj& facility, ObjectKey location,
                                                          const NotifyContext& ctx) {
  return qor::ApplyHeadquartersDepartureEffect(&facility, location, ctx);
}

int32_t ChangeListeners::ApplyBattleBalanceEffect(GameObj& system, int32_t side, int32_t value1,
                                                  int32_t value2, const NotifyContext& ctx) {
  const auto* place = dynamic_cast<const System*>(&system);
  // side, value1 and value2 go through unchecked and in the same order; only the type of the
  // system is tested here.
  return place != nullptr ? qor::ApplyBattleBalanceEffect(*place, side, value1, value2, ctx) : 0;
}

// ---- processing facilities ----

int32_t ChangeListeners::ProcFacilStateChanged(ObjectKey facility, int32_t old_state, int32_t new_state,
                                               const NotifyContext& ctx) {
  // Passes the facility's key, not the object, so no lookup or type test happens at this point,
  // and the answer comes straight from the state change rule.
  return HandleProcFacilStateChange(facility, old_state, new_state, ctx);
}

}  // namespace qor
