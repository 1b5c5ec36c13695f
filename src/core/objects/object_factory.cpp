// The process-wide object factory table.
#include "core/objects/object_factory.h"

#include "core/objects/game_obj.h"

namespace qor {

// Creates game objects by type code through one process-wide table, built on first use so that
// static initialisers can register in whatever order.
GameObjFactoryTable& GameObjFactories() {
  static GameObjFactoryTable table;
  return table;
}

int32_t RegisterGameObjFactory(int32_t type_code, GameObjFactory factory) {
  GameObjFactories().Register(type_code, factory);
  return 0;
}

std::unique_ptr<GameObj> CreateGameObj(int32_t type_code) { return GameObjFactories().Create(type_code); }

}  // namespace qor
