/*
 * Hands each notice about a replica object straight to the player interface's free functions,
 * keeping no state, so notices go on in the caller's order.
 */
#include "app/replica_notifications.h"

#include "core/objects/game_obj.h"
#include "ui/player/galaxy_calls.h"
#include "ui/player/player_host.h"

namespace qor::app {

ReplicaNotifications::~ReplicaNotifications() = default;

int32_t GalaxyReplicaNotifications::PlayerSide() { return player::AppGetPlayerSide(); }

void GalaxyReplicaNotifications::ObjectMoved(ObjectKey key, GameObj* copy, ObjectKey from, GameObj* from_object) {
  // `from` goes through unchanged even without `from_object`; the fourth argument is then a
  // default-constructed key, since GetKey cannot be called on null.
  player::GalaxyObjectMoved(key, copy, from, from_object != nullptr ? from_object->GetKey() : ObjectKey());
}

void GalaxyReplicaNotifications::ObjectChanged(ObjectKey key, GameObj* copy) {
  player::GalaxyObjectChanged(key, copy);
}

void GalaxyReplicaNotifications::RefreshObject(ObjectKey key, GameObj* copy) {
  player::GalaxyRefreshObject(key, copy);
}

}  // namespace qor::app
