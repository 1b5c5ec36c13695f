// The registration list of the event, command and timer classes.
#include "sim/event_factory.h"

namespace qor {

void RegisterEventFactories() {
  // One line per class, added with the class, in type-code order:
  //   RegisterEventFactory(0x201, &MakeEvent<MoveCommand>);
}

}  // namespace qor
