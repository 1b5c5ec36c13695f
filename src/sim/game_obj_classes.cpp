// The registration list of the concrete game object classes, above every layer that defines one.
#include "sim/game_obj_classes.h"

#include "core/objects/object_factory.h"
#include "core/objects/game_root.h"
#include "core/objects/side_root.h"
#include "data/rules/rules_mgr.h"
#include "world/cap_ship.h"
#include "world/fight_squad.h"
#include "world/facility.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/story_character.h"
#include "world/character.h"
#include "world/character_mgr.h"
#include "world/proc_facility.h"
#include "world/role_container.h"
#include "world/sector.h"
#include "world/side.h"
#include "world/special_forces.h"
#include "world/system_types.h"
#include "world/troop_reg.h"

namespace qor {

// Fills a factory table with the concrete game object classes in one template call, so that the
// list of types is the only thing to edit when a class is added. The table comes in as an
// argument, so a caller can fill a table of its own as well as the process-wide one that
// RegisterGameObjFactories passes. A type has to be fully defined at this point, which is why a
// new class also needs its header included above.
void RegisterGameObjClasses(GameObjFactoryTable& table) {
  // One class per line, added with the class, in type-code order; each registers under its own kTypeCode.
  table.RegisterEach<MajorChar30,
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
                     GameRoot,
                     SideRoot,
                     Side,
                     RulesMgr,
                     CharacterMgr>();
}

// The classes do not register themselves during static initialization here. The shared table has
// them from this list only after a caller has run this function, so it must run before the first
// lookup that depends on them.
void RegisterGameObjFactories() { RegisterGameObjClasses(GameObjFactories()); }

}  // namespace qor
