// The registration list of the event, command and timer classes.
#include "sim/event_factory.h"

#include "world/events/loyalty_event.h"
#include "sim/object_change_events.h"
#include "sim/ready_for_delete_command.h"
#include "sim/side_queue_events.h"
#include "sim/timer_events.h"

namespace qor {

// Fills the caller's table from one list of class names, so that an empty object can later be made
// from a type code alone. RegisterEventFactories hands in the process-wide table, while a caller
// with a table of its own fills that one and leaves the shared one as it was. The list is resolved
// at compile time, which is why the classes' headers have to be included here. A new class needs
// its line here as well as its own kTypeId: EventQueue::Load sets the fail bit and gives up when a
// saved code yields no object.
void RegisterEventClasses(EventFactoryTable& table) {
  // One class per line, added with the class, in type-code order; each registers under its own kTypeId.
  table.RegisterEach<ReadyForDeleteCommand,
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
                     Event30a,
                     RemoveRequestEvent,
                     RoleStateEvent,
                     SystemEvent30f,
                     SystemEvent310,
                     SystemEvent311,
                     PersonRemovedEvent,
                     Event313,
                     ResignRequestEvent,
                     Event315,
                     Event316,
                     Event317,
                     Event318,
                     SystemEvent319,
                     Event31a,
                     SystemEvent31b,
                     Event31d,
                     Event320,
                     LockTransferEvent,
                     RefineryQueueEvent,
                     ManufacturerQueueEvent,
                     ReparentToRootEvent,
                     LoyaltyEvent373,
                     FleetSlot138Timer,
                     SideResearchTimer,
                     SideScrapTimer,
                     UprisingEndTimer,
                     UprisingLoyaltyTimer,
                     AssaultLoyaltyTimer,
                     BlockadeLoyaltyTimer,
                     HyperdriveTimer,
                     CharacterInjuryTimer,
                     CharacterTimer389,
                     CharacterEscapeTimer,
                     UprisingPulseTimer,
                     InformantIncidentTimer,
                     SideStatATimer,
                     SideStatBTimer,
                     ProcFacilTimer>();
}

// Changes the table that EventFactories() hands out, so it has to run before events are looked up
// there by their code.
void RegisterEventFactories() { RegisterEventClasses(EventFactories()); }

}  // namespace qor
