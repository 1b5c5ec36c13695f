// The process-wide object factory table and the registration list of the concrete classes.
#include "core/object_factory.h"

#include "core/game_obj.h"
#include "core/game_root.h"
#include "core/side_root.h"
#include "world/sector.h"
#include "world/system_types.h"

namespace qor {

GameObjFactoryTable& GameObjFactories() {
  static GameObjFactoryTable table;
  return table;
}

int32_t RegisterGameObjFactory(int32_t type_code, GameObjFactory factory) {
  GameObjFactories().Register(type_code, factory);
  return 0;
}

std::unique_ptr<GameObj> CreateGameObj(int32_t type_code) {
  const GameObjFactory factory = GameObjFactories().Find(type_code);
  return factory != nullptr ? factory() : nullptr;
}

void RegisterGameObjFactories() {
  // One line per concrete class, added with the class, in type-code order.
  RegisterGameObjFactory(type_code::kSector, &MakeGameObj<Sector>);
  RegisterGameObjFactory(type_code::kSystemType90, &MakeGameObj<SystemType90>);
  RegisterGameObjFactory(type_code::kSystemType92, &MakeGameObj<SystemType92>);
  RegisterGameObjFactory(type_code::kGameRoot, &MakeGameObj<GameRoot>);
  RegisterGameObjFactory(type_code::kSideRoot, &MakeGameObj<SideRoot>);
}

}  // namespace qor
