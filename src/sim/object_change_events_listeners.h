// Whom the object-change handlers tell: the game's listeners, and the mission manager.
#pragma once

#include <cstdint>

#include "core/base/check_result.h"
#include "core/base/notify_context.h"
#include "core/base/object_key.h"

namespace qor {

class GameObj;

// ---- the mission manager's reactions ----

// Which change a reaction answers; each names the MissionMgr operation that carries it out.
enum class MissionReaction : int32_t {
  kObjectExistingChanged,       // MissionMgr::OnObjectExistingChanged (key, new)
  kObjectUsableChanged,         // MissionMgr::OnObjectUsableChanged (key, new)
  kObjectControlChanged,        // MissionMgr::OnObjectControlChanged (key, old, new)
  kObjectParentChanged,         // MissionMgr::OnObjectParentChanged (key, old parent, new parent)
  kSystemUprisingChanged,       // MissionMgr::OnSystemUprisingChanged (key, new)
  kSystemBattlePendingChanged,  // MissionMgr::OnSystemBattlePendingChanged (key, new)
  kSystemBlockadeChanged,       // MissionMgr::OnSystemBlockadeChanged (key, new)
  kSystemAssaultChanged,        // MissionMgr::OnSystemAssaultChanged (key, new)
  kSystemBombardChanged,        // MissionMgr::OnSystemBombardChanged (key, new)
  kRoleTransitChanged,          // MissionMgr::OnRoleTransitChanged (key, new)
  kRoleRoutingChanged,          // MissionMgr::OnRoleRoutingChanged (key, new)
  kRoleCompleted,               // MissionMgr::OnRoleCompleted (key, new)
  kCharacterStateChanged,       // MissionMgr::OnCharacterStateChanged (key, old, new)
  kStoryFlagEvent,              // MissionMgr::OnStoryFlagEvent (key, new)
  kRoleRemoveRequest,           // MissionMgr::OnRoleRemoveRequest (key, new)
  kRoleResignRequest,           // MissionMgr::OnRoleResignRequest (key, new)
  kRoleOnMissionChanged,        // MissionMgr::OnRoleOnMissionChanged (key, new)
};

// One reaction's arguments: the object, its old and new value, and for a parent change the two parents.
struct MissionChange {
  MissionReaction reaction = MissionReaction::kObjectExistingChanged;
  ObjectKey key;
  int32_t old_value = 0;
  int32_t new_value = 0;
  ObjectKey old_parent;
  ObjectKey new_parent;
};

// The mission manager lives in the missions subsystem; its master implements this to hear of changes.
class MissionChangeReceiver {
 public:
  virtual ~MissionChangeReceiver() = default;
  virtual int32_t OnMissionChange(const MissionChange& change, const NotifyContext& ctx) = 0;
};
// Skipped (1) without a mission manager in the running game, or one that hears nothing; else its answer.
int32_t TellMissionMgr(const MissionChange& change, const NotifyContext& ctx);

// ---- the other listeners ----

// One operation per listener operation a handler reaches, named after it; each forwards to that
// operation of the running game. A campaign runs with the game's own unless it names others
// (SetChangeListeners, sim/campaign_game.h), as a test does to watch the handlers. Every operation answers 0/1.
class ChangeListeners {
 public:
  virtual ~ChangeListeners() = default;

  // The character manager; each answers 1 without one in the running game.
  virtual int32_t CharacterMgrHandleExistingChanged(ObjectKey key, ObjectKey parent, ObjectKey location,
                                                    int32_t flag, const NotifyContext& ctx);
  virtual int32_t CharacterMgrHandleUsableChanged(ObjectKey key, ObjectKey parent, ObjectKey location,
                                                  int32_t flag, const NotifyContext& ctx);
  virtual int32_t CharacterMgrHandleParentChanged(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent,
                                                  const NotifyContext& ctx);
  virtual int32_t CharacterMgrHandleCharacterStateChanged(ObjectKey key, int32_t old_state, int32_t new_state,
                                                          const NotifyContext& ctx);
  virtual int32_t CharacterMgrHandleSystemBlockadeChanged(ObjectKey system, int32_t flag,
                                                          const NotifyContext& ctx);
  virtual int32_t CharacterMgrHandleSystemControlDataChanged(ObjectKey system, int32_t old_value,
                                                             int32_t new_value, const NotifyContext& ctx);
  virtual int32_t CharacterMgrResolveEscapeAttempt(GameObj& character, int32_t flag,
                                                   const NotifyContext& ctx);

  // The build-queue manager named by a product's BuilderKey; 0 when the object is no build-queue manager.
  virtual int32_t ManuMgrOnProductMoved(GameObj& manager, ObjectKey product, const NotifyContext& ctx);
  virtual int32_t ManuMgrOnProductStateChanged(GameObj& manager, ObjectKey product, int32_t completed,
                                               const NotifyContext& ctx);
  virtual int32_t ManuMgrOnProductParentChanged(GameObj& manager, ObjectKey product, ObjectKey old_parent,
                                                ObjectKey new_parent, const NotifyContext& ctx);

  // The rules manager; the handlers ask only while the running game has one.
  virtual int32_t RulesMgrBeginTransit(GameObj& object, ObjectKey from, ObjectKey to,
                                       const NotifyContext& ctx);
  virtual int32_t RulesMgrEnforcePlacementRules(GameObj& object, const NotifyContext& ctx);
  // Settled: the journey is over (HyperdriveActive clear afterwards).
  virtual int32_t RulesMgrCheckLocationChange(GameObj& object, int32_t* settled, const NotifyContext& ctx);
  // Where a unit that must leave goes; a refused result means there is no acceptable place.
  virtual int32_t RulesMgrFindFallbackDestination(GameObj& object, ObjectKey location, ObjectKey preferred,
                                                  int32_t skip_parent_check, int32_t try_containers,
                                                  ObjectKey* destination, CheckResult* result);
  virtual int32_t RulesMgrMoveObject(ObjectKey object, ObjectKey destination, const NotifyContext& ctx);

  // The change rules of the objects themselves.
  virtual int32_t RetargetIdleManagers(GameObj& object, const NotifyContext& ctx);
  virtual int32_t AssignNumberedName(GameObj& object, const NotifyContext& ctx);
  virtual int32_t RequestReparentIfEmpty(GameObj& object, const NotifyContext& ctx);
  virtual int32_t AcknowledgeIfDeletable(GameObj& object, const NotifyContext& ctx);
  virtual int32_t RecomputeOssarakNearby(const NotifyContext& ctx);

  // The Side object of side 1 or 2: another side answers 1, a missing Side object 0.
  virtual int32_t SideRecomputeMaintenance(int32_t side, const NotifyContext& ctx);
  virtual int32_t SideAddScrapRefund(int32_t side, GameObj& unit, const NotifyContext& ctx);

  // A system master; 0 when the object is no system.
  virtual int32_t SystemRecomputeBattleFlags(GameObj& system, const NotifyContext& ctx);
  virtual int32_t SystemRevealToSide(GameObj& system, int32_t detail_level, int32_t side,
                                     const NotifyContext& ctx);
  virtual int32_t SystemCheckCapitalVictory(GameObj& system, int32_t flag, const NotifyContext& ctx);
  virtual int32_t SystemApplyControlChangeRules(GameObj& system, int32_t old_value, int32_t new_value,
                                                const NotifyContext& ctx);

  // The victory and loyalty-effect rules.
  virtual int32_t EvaluateVictoryConditions(const NotifyContext& ctx);
  virtual int32_t ApplyHeadquartersLostEffect(GameObj& facility, int32_t flag, ObjectKey location,
                                              const NotifyContext& ctx);
  virtual int32_t ApplyHeadquartersDepartureEffect(GameObj& facility, ObjectKey location,
                                                   const NotifyContext& ctx);
  virtual int32_t ApplyBattleBalanceEffect(GameObj& system, int32_t side, int32_t value1, int32_t value2,
                                           const NotifyContext& ctx);

  // The side's answer to a processing facility's new state.
  virtual int32_t ProcFacilStateChanged(ObjectKey facility, int32_t old_state, int32_t new_state,
                                        const NotifyContext& ctx);
};

// The listeners the handlers tell: the current campaign's.
ChangeListeners& CurrentChangeListeners();

}  // namespace qor
