// The world's registration list: one class per line, added with the class, in code order.
#include "world/world_classes.h"

#include "world/cap_ship.h"
#include "world/character.h"
#include "world/character_mgr.h"
#include "world/events/loyalty_event.h"
#include "world/events/side_queue_events.h"
#include "world/events/world_timers.h"
#include "world/facility.h"
#include "world/fight_squad.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/proc_facility.h"
#include "world/role_container.h"
#include "world/sector.h"
#include "world/side.h"
#include "world/special_forces.h"
#include "world/story_character.h"
#include "world/system_types.h"
#include "world/troop_reg.h"

namespace qor {

// Fills the two factory tables with the world's concrete classes, game objects in one and events
// with their timers in the other. The classes are template arguments, so the lists are fixed when
// the program is built and a class needs its header included above. The two calls do not depend on
// each other, as they write to separate tables. Nothing is returned, so a caller gets no answer
// about success from here.
void RegisterWorldClasses(GameObjFactoryTable& objects, EventFactoryTable& events) {
  // Only classes that stand for one kind are listed: SystemType90 and SystemType92 are here, while
  // their shared base System is not.
  objects.RegisterEach<MajorChar30,
                       Imsa,
                       Tarvo,
                       Doskel,
                       MajorChar34,
                       MajorChar35,
                       Character38,
                       SpecialForces,
                       Fleet,
                       TroopReg,
                       CapitalShip,
                       Ossarak,
                       FightSquad,
                       AllFacility,
                       DefenseFacility22,
                       DefenseFacility23,
                       DefenseFacility24,
                       DefenseFacility25,
                       ManufacturingFacility28,
                       ManufacturingFacility29,
                       ManufacturingFacility2A,
                       ProductionFacilityType2C,
                       ProductionFacilityType2D,
                       Sector,
                       SystemType90,
                       SystemType92,
                       RoleContainer,
                       ConstructionYardManuMgr,
                       ShipyardManuMgr,
                       TrainingFacilManuMgr,
                       Side,
                       CharacterMgr>();
  // Timers are filed with the other events, not with the objects whose state they concern, so a
  // new timer belongs in this list.
  events.RegisterEach<RefineryQueueEvent,
                      ManufacturerQueueEvent,
                      LoyaltyEvent373,
                      FleetSlot138Timer,
                      SideResearchTimer,
                      SideScrapTimer,
                      UprisingEndTimer,
                      UprisingLoyaltyTimer,
                      AssaultLoyaltyTimer,
                      BlockadeLoyaltyTimer,
                      CharacterInjuryTimer,
                      CharacterTimer389,
                      CharacterEscapeTimer,
                      UprisingPulseTimer,
                      InformantIncidentTimer,
                      ProcFacilTimer>();
}

}  // namespace qor
