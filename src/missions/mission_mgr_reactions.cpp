// The mission manager's reactions to object-change events: each finds the missions a change concerns and
// re-checks or adjusts them.
#include "missions/mission_mgr.h"

#include "core/objects/object_registry.h"
#include "world/role.h"

namespace qor {

namespace {

// The role under the key; null for a key that names no role. Judged by the object's class, not only by
// its key's range, so an object of another class under a role's code is passed over.
Role* RoleAt(ObjectKey key) { return dynamic_cast<Role*>(FindGameObj(key)); }

}  // namespace

int32_t MissionMgr::OnMissionChange(const MissionChange& change, const NotifyContext& ctx) {
  if (!IsMaster()) return 1;
  switch (change.reaction) {
    case MissionReaction::kObjectExistingChanged:
      return OnObjectExistingChanged(change.key, change.new_value, ctx);
    case MissionReaction::kObjectUsableChanged:
      return OnObjectUsableChanged(change.key, change.new_value, ctx);
    case MissionReaction::kObjectControlChanged:
      return OnObjectControlChanged(change.key, change.old_value, change.new_value, ctx);
    case MissionReaction::kObjectParentChanged:
      return OnObjectParentChanged(change.key, change.old_parent, change.new_parent, ctx);
    case MissionReaction::kSystemUprisingChanged:
      return OnSystemUprisingChanged(change.key, change.new_value, ctx);
    case MissionReaction::kSystemBattlePendingChanged:
      return OnSystemBattlePendingChanged(change.key, change.new_value, ctx);
    case MissionReaction::kSystemBlockadeChanged:
      return OnSystemBlockadeChanged(change.key, change.new_value, ctx);
    case MissionReaction::kSystemAssaultChanged:
      return OnSystemAssaultChanged(change.key, change.new_value, ctx);
    case MissionReaction::kSystemBombardChanged:
      return OnSystemBombardChanged(change.key, change.new_value, ctx);
    case MissionReaction::kRoleTransitChanged:
      return OnRoleTransitChanged(change.key, change.new_value, ctx);
    case MissionReaction::kRoleRoutingChanged:
      return OnRoleRoutingChanged(change.key, change.new_value, ctx);
    case MissionReaction::kRoleCompleted:
      return OnRoleCompleted(change.key, change.new_value, ctx);
    case MissionReaction::kCharacterStateChanged:
      return OnCharacterStateChanged(change.key, change.old_value, change.new_value, ctx);
    case MissionReaction::kStoryFlagEvent:
      return OnStoryFlagEvent(change.key, change.new_value, ctx);
    case MissionReaction::kRoleRemoveRequest:
      return OnRoleRemoveRequest(change.key, change.new_value, ctx);
    case MissionReaction::kRoleResignRequest:
      return OnRoleResignRequest(change.key, change.new_value, ctx);
    case MissionReaction::kRoleOnMissionChanged:
      return OnRoleOnMissionChanged(change.key, change.new_value, ctx);
  }
  return 1;
}

int32_t MissionMgr::OnObjectExistingChanged(ObjectKey, int32_t, const NotifyContext&) { return 1; }
int32_t MissionMgr::OnObjectUsableChanged(ObjectKey, int32_t, const NotifyContext&) { return 1; }
int32_t MissionMgr::OnObjectControlChanged(ObjectKey, int32_t, int32_t, const NotifyContext&) { return 1; }
int32_t MissionMgr::OnObjectParentChanged(ObjectKey, ObjectKey, ObjectKey, const NotifyContext&) { return 1; }
int32_t MissionMgr::OnSystemUprisingChanged(ObjectKey, int32_t, const NotifyContext&) { return 1; }
int32_t MissionMgr::OnSystemBattlePendingChanged(ObjectKey, int32_t, const NotifyContext&) { return 1; }
int32_t MissionMgr::OnSystemBlockadeChanged(ObjectKey, int32_t, const NotifyContext&) { return 1; }
int32_t MissionMgr::OnSystemAssaultChanged(ObjectKey, int32_t, const NotifyContext&) { return 1; }
int32_t MissionMgr::OnSystemBombardChanged(ObjectKey, int32_t, const NotifyContext&) { return 1; }
int32_t MissionMgr::OnRoleTransitChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx) {
  if (flag != 0) return 1;
  Role* role = RoleAt(key);
  if (role == nullptr || !role->GetMissionKey().IsValid()) return 1;
  Mission* mission = FindMission(role->GetMissionKey());
  return mission != nullptr ? mission->CheckArrival(ctx) : 0;
}
int32_t MissionMgr::OnRoleRoutingChanged(ObjectKey, int32_t, const NotifyContext&) { return 1; }
int32_t MissionMgr::OnRoleCompleted(ObjectKey, int32_t, const NotifyContext&) { return 1; }
int32_t MissionMgr::OnCharacterStateChanged(ObjectKey, int32_t, int32_t, const NotifyContext&) { return 1; }
int32_t MissionMgr::OnStoryFlagEvent(ObjectKey, int32_t, const NotifyContext&) { return 1; }
int32_t MissionMgr::OnRoleRemoveRequest(ObjectKey, int32_t, const NotifyContext&) { return 1; }
int32_t MissionMgr::OnRoleResignRequest(ObjectKey, int32_t, const NotifyContext&) { return 1; }
int32_t MissionMgr::OnRoleOnMissionChanged(ObjectKey, int32_t, const NotifyContext&) { return 1; }

}  // namespace qor
