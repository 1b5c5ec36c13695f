// The registration list of the event, command and timer classes.
#include "sim/event_factory.h"

#include "sim/world_events/loyalty_event.h"
#include "sim/object_change_events.h"
#include "sim/side_queue_events.h"
#include "sim/timer_events.h"

namespace qor {

void RegisterEventFactories() {
  // One line per class, added with the class, in type-code order:
  //   RegisterEventFactory(0x201, &MakeEvent<MoveCommand>);
  RegisterEventFactory(Event300::kTypeId, &MakeEvent<Event300>);
  RegisterEventFactory(Event301::kTypeId, &MakeEvent<Event301>);
  RegisterEventFactory(Event302::kTypeId, &MakeEvent<Event302>);
  RegisterEventFactory(SystemEvent303::kTypeId, &MakeEvent<SystemEvent303>);
  RegisterEventFactory(SystemEvent304::kTypeId, &MakeEvent<SystemEvent304>);
  RegisterEventFactory(SystemEvent305::kTypeId, &MakeEvent<SystemEvent305>);
  RegisterEventFactory(Event306::kTypeId, &MakeEvent<Event306>);
  RegisterEventFactory(Event307::kTypeId, &MakeEvent<Event307>);
  RegisterEventFactory(Event308::kTypeId, &MakeEvent<Event308>);
  RegisterEventFactory(SystemEvent309::kTypeId, &MakeEvent<SystemEvent309>);
  RegisterEventFactory(Event30a::kTypeId, &MakeEvent<Event30a>);
  RegisterEventFactory(RemoveRequestEvent::kTypeId, &MakeEvent<RemoveRequestEvent>);
  RegisterEventFactory(RoleStateEvent::kTypeId, &MakeEvent<RoleStateEvent>);
  RegisterEventFactory(SystemEvent30f::kTypeId, &MakeEvent<SystemEvent30f>);
  RegisterEventFactory(SystemEvent310::kTypeId, &MakeEvent<SystemEvent310>);
  RegisterEventFactory(SystemEvent311::kTypeId, &MakeEvent<SystemEvent311>);
  RegisterEventFactory(PersonRemovedEvent::kTypeId, &MakeEvent<PersonRemovedEvent>);
  RegisterEventFactory(Event313::kTypeId, &MakeEvent<Event313>);
  RegisterEventFactory(ResignRequestEvent::kTypeId, &MakeEvent<ResignRequestEvent>);
  RegisterEventFactory(Event315::kTypeId, &MakeEvent<Event315>);
  RegisterEventFactory(Event316::kTypeId, &MakeEvent<Event316>);
  RegisterEventFactory(Event317::kTypeId, &MakeEvent<Event317>);
  RegisterEventFactory(Event318::kTypeId, &MakeEvent<Event318>);
  RegisterEventFactory(SystemEvent319::kTypeId, &MakeEvent<SystemEvent319>);
  RegisterEventFactory(Event31a::kTypeId, &MakeEvent<Event31a>);
  RegisterEventFactory(SystemEvent31b::kTypeId, &MakeEvent<SystemEvent31b>);
  RegisterEventFactory(Event31d::kTypeId, &MakeEvent<Event31d>);
  RegisterEventFactory(Event320::kTypeId, &MakeEvent<Event320>);
  RegisterEventFactory(LockTransferEvent::kTypeId, &MakeEvent<LockTransferEvent>);
  RegisterEventFactory(kRefineryQueueEventCode, &MakeEvent<RefineryQueueEvent>);
  RegisterEventFactory(kManufacturerQueueEventCode, &MakeEvent<ManufacturerQueueEvent>);
  RegisterEventFactory(ReparentToRootEvent::kTypeId, &MakeEvent<ReparentToRootEvent>);
  RegisterEventFactory(LoyaltyEvent373::kTypeId, &MakeEvent<LoyaltyEvent373>);
  RegisterEventFactory(kRepairTimerCode, &MakeEvent<FleetSlot138Timer>);
  RegisterEventFactory(Side::kResearchTimerCode, &MakeEvent<SideResearchTimer>);
  RegisterEventFactory(Side::kScrapTimerCode, &MakeEvent<SideScrapTimer>);
  RegisterEventFactory(kUprisingEndTimerCode, &MakeEvent<UprisingEndTimer>);
  RegisterEventFactory(kUprisingLoyaltyTimerCode, &MakeEvent<UprisingLoyaltyTimer>);
  RegisterEventFactory(kAssaultLoyaltyTimerCode, &MakeEvent<AssaultLoyaltyTimer>);
  RegisterEventFactory(kBlockadeLoyaltyTimerCode, &MakeEvent<BlockadeLoyaltyTimer>);
  RegisterEventFactory(kHyperdriveTimerCode, &MakeEvent<HyperdriveTimer>);
  RegisterEventFactory(kCharacterInjuryTimerCode, &MakeEvent<CharacterInjuryTimer>);
  RegisterEventFactory(kCharacterDiscoveryTimerCode, &MakeEvent<CharacterTimer389>);
  RegisterEventFactory(kCharacterEscapeTimerCode, &MakeEvent<CharacterEscapeTimer>);
  RegisterEventFactory(kUprisingPulseTimerCode, &MakeEvent<UprisingPulseTimer>);
  RegisterEventFactory(kInformantIncidentTimerCode, &MakeEvent<InformantIncidentTimer>);
  RegisterEventFactory(kDisasterTimerCode, &MakeEvent<SideStatATimer>);
  RegisterEventFactory(kResourceTimerCode, &MakeEvent<SideStatBTimer>);
  RegisterEventFactory(kProcFacilTimerCode, &MakeEvent<ProcFacilTimer>);
}

}  // namespace qor
