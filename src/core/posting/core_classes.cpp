// The core's registration list: one class per line, added with the class.
#include "core/posting/core_classes.h"

#include "core/objects/game_root.h"
#include "core/objects/side_root.h"
#include "core/posting/owned_timer_event.h"

namespace qor {

void RegisterCoreClasses(GameObjFactoryTable& objects, EventFactoryTable& events) {
  objects.RegisterEach<GameRoot,
                       SideRoot>();
  events.RegisterEach<HyperdriveTimer>();
}

}  // namespace qor
