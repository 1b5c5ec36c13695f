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

void RegisterGameObjFactories() {
  // One line per concrete class, added with the class, in type-code order.
  RegisterGameObjFactory(type_code::kMajorChar30, &MakeGameObj<MajorChar30>);
  RegisterGameObjFactory(type_code::kImsa, &MakeGameObj<Imsa>);
  RegisterGameObjFactory(type_code::kTarvo, &MakeGameObj<Tarvo>);
  RegisterGameObjFactory(type_code::kDoskel, &MakeGameObj<Doskel>);
  RegisterGameObjFactory(type_code::kMajorChar34, &MakeGameObj<MajorChar34>);
  RegisterGameObjFactory(type_code::kMajorChar35, &MakeGameObj<MajorChar35>);
  RegisterGameObjFactory(type_code::kCharacter38, &MakeGameObj<Character38>);
  RegisterGameObjFactory(type_code::kSpecialForces, &MakeGameObj<SpecialForces>);
  RegisterGameObjFactory(type_code::kFleet, &MakeGameObj<Fleet>);
  RegisterGameObjFactory(type_code::kTroopReg, &MakeGameObj<TroopReg>);
  RegisterGameObjFactory(type_code::kCapitalShip, &MakeGameObj<CapitalShip>);
  RegisterGameObjFactory(type_code::kOssarak, &MakeGameObj<Ossarak>);
  RegisterGameObjFactory(type_code::kFightSquad, &MakeGameObj<FightSquad>);
  RegisterGameObjFactory(type_code::kAllFacility, &MakeGameObj<AllFacility>);
  RegisterGameObjFactory(type_code::kDefenseFacility22, &MakeGameObj<DefenseFacility22>);
  RegisterGameObjFactory(type_code::kDefenseFacility23, &MakeGameObj<DefenseFacility23>);
  RegisterGameObjFactory(type_code::kDefenseFacility24, &MakeGameObj<DefenseFacility24>);
  RegisterGameObjFactory(type_code::kDefenseFacility25, &MakeGameObj<DefenseFacility25>);
  RegisterGameObjFactory(type_code::kManufacturingFacility28, &MakeGameObj<ManufacturingFacility28>);
  RegisterGameObjFactory(type_code::kManufacturingFacility29, &MakeGameObj<ManufacturingFacility29>);
  RegisterGameObjFactory(type_code::kManufacturingFacility2A, &MakeGameObj<ManufacturingFacility2A>);
  RegisterGameObjFactory(type_code::kProductionFacilityType2C, &MakeGameObj<ProductionFacilityType2C>);
  RegisterGameObjFactory(type_code::kProductionFacilityType2D, &MakeGameObj<ProductionFacilityType2D>);
  RegisterGameObjFactory(type_code::kSector, &MakeGameObj<Sector>);
  RegisterGameObjFactory(type_code::kSystemType90, &MakeGameObj<SystemType90>);
  RegisterGameObjFactory(type_code::kSystemType92, &MakeGameObj<SystemType92>);
  RegisterGameObjFactory(type_code::kRoleContainer, &MakeGameObj<RoleContainer>);
  RegisterGameObjFactory(type_code::kConstructionYardManuMgr, &MakeGameObj<ConstructionYardManuMgr>);
  RegisterGameObjFactory(type_code::kShipyardManuMgr, &MakeGameObj<ShipyardManuMgr>);
  RegisterGameObjFactory(type_code::kTrainingFacilManuMgr, &MakeGameObj<TrainingFacilManuMgr>);
  RegisterGameObjFactory(type_code::kGameRoot, &MakeGameObj<GameRoot>);
  RegisterGameObjFactory(type_code::kSideRoot, &MakeGameObj<SideRoot>);
  RegisterGameObjFactory(type_code::kSide, &MakeGameObj<Side>);
  RegisterGameObjFactory(type_code::kRulesMgr, &MakeGameObj<RulesMgr>);
  RegisterGameObjFactory(type_code::kCharacterMgr, &MakeGameObj<CharacterMgr>);
}

}  // namespace qor
