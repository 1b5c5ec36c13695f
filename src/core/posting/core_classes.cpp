// The core's registration list: one class per line, added with the class.
#include "core/posting/core_classes.h"

#include "core/objects/game_root.h"
#include "core/objects/side_root.h"
#include "core/posting/change_events.h"
#include "core/posting/owned_timer_event.h"

namespace qor {

// Fills the two factory tables it is given, so that the core's objects and events can be built
// from their codes alone. The root objects go into the first table; the hyperdrive timer and the
// change-event kinds of change_events.h go into the second, each under the kTypeId it carries. It
// has to run before anything asks those tables for one of these classes.
void RegisterCoreClasses(GameObjFactoryTable& objects, EventFactoryTable& events) {
  objects.RegisterEach<GameRoot,
                       SideRoot>();
  // A new kind in change_events.h needs a line here as well: it compiles and can be posted without
  // one, but the table could not build it from its code.
  events.RegisterEach<HyperdriveTimer,
                      Event300,
                      Event301,
                      Event302,
                      SystemEvent303,
                      SystemEvent304,
                      SystemEvent305,
                      Event306,
                      Event307,
                      Event308,
                      SystemEvent309,
                      CharacterStateEvent,
                      RemoveRequestEvent,
                      RoleStateEvent,
                      SystemEvent30f,
                      SystemEvent310,
                      SystemEvent311,
                      PersonRemovedEvent,
                      Event313,
                      ResignRequestEvent,
                      ProcFacilStateEvent,
                      Event316,
                      EscapeAttemptEvent,
                      Event318,
                      SystemEvent319,
                      Event31a,
                      SystemEvent31b,
                      Event31d,
                      Event320,
                      LockTransferEvent,
                      ReparentToRootEvent>();
}

}  // namespace qor
