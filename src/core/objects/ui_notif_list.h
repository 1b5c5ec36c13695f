// Every notification code: the lists of the object families together, for what must see them all (the
// controller's handlers, their dispatch and the registration). A source that names a few codes
// includes only their family's file.
#pragma once

#include "core/objects/character_notifs.h"
#include "core/objects/manu_notifs.h"
#include "core/objects/object_notifs.h"
#include "core/objects/side_notifs.h"
#include "core/objects/system_notifs.h"
#include "core/objects/unit_notifs.h"

#define QOR_UI_NOTIF_LIST(X) \
  QOR_OBJECT_NOTIFS(X)       \
  QOR_SIDE_NOTIFS(X)         \
  QOR_SYSTEM_NOTIFS(X)       \
  QOR_MANU_NOTIFS(X)         \
  QOR_UNIT_NOTIFS(X)         \
  QOR_CHARACTER_NOTIFS(X)

namespace qor {

// Files each class of the list that this rank completes, under its own kCode: every line but UiNotif200,
// which reads a role and is filed by the world's list (world/notif_payload_types.h).
void RegisterObjectNotifPayloadClasses(NotifPayloadFactoryTable& table);

}  // namespace qor
