// What the world replica's reconciliation tells the application about the local player's copies: the
// player's side and the galaxy window's three object calls. The LAN layer calls it; the application
// completes it. Main thread only.
#pragma once

#include <cstdint>

#include "core/base/object_key.h"

namespace qor {
class GameObj;
}  // namespace qor

namespace qor::app {

class ReplicaNotifications {
 public:
  virtual ~ReplicaNotifications();
  // The local player's side (1 Alliance, 2 Empire); 0 when none is chosen.
  virtual int32_t PlayerSide() = 0;
  // The copy (null for one that is gone) left the location `from`; `from_object` is that location's copy
  // when the caller has it.
  virtual void ObjectMoved(ObjectKey key, GameObj* copy, ObjectKey from, GameObj* from_object) = 0;
  // A copy that is new or was moved: the map and the windows that list it redraw it.
  virtual void ObjectChanged(ObjectKey key, GameObj* copy) = 0;
  // A copy whose state alone changed: the windows refresh their view of it.
  virtual void RefreshObject(ObjectKey key, GameObj* copy) = 0;
};

// The application's answers: its side (AppGetPlayerSide) and the galaxy window's entry points, which do
// nothing while there is no window.
class GalaxyReplicaNotifications final : public ReplicaNotifications {
 public:
  int32_t PlayerSide() override;
  // The window takes the previous location as a key: `from_object`'s key when given.
  void ObjectMoved(ObjectKey key, GameObj* copy, ObjectKey from, GameObj* from_object) override;
  void ObjectChanged(ObjectKey key, GameObj* copy) override;
  void RefreshObject(ObjectKey key, GameObj* copy) override;
};

}  // namespace qor::app
