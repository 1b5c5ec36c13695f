// The object factory: game objects created by type code, for new objects and for loaded trees.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/base/factory_table.h"

namespace qor {

class GameObj;

// A class's key is its type code, which every concrete class carries as kTypeCode.
struct GameObjKeys {
  using Key = int32_t;
  template <class T>
  static constexpr std::array<Key, 1> KeysOf() {
    return {static_cast<Key>(T::kTypeCode)};
  }
};

// Builds a new, empty, unregistered object of one class.
using GameObjFactory = std::unique_ptr<GameObj> (*)();

// Room for the 58 concrete classes and two more.
using GameObjFactoryTable = FactoryTable<GameObjFactory, 60, GameObjKeys>;

// The factory of a class: MakeGameObj<Fleet> builds an empty Fleet.
template <class T>
std::unique_ptr<GameObj> MakeGameObj() {
  return std::make_unique<T>();
}

// The process-wide table; it is never emptied.
GameObjFactoryTable& GameObjFactories();

// Appends the pair to the process-wide table unless the code is present or the table is full;
// answers 0 either way.
int32_t RegisterGameObjFactory(int32_t type_code, GameObjFactory factory);
// A new object from the first factory registered for the code; null for an unknown code.
std::unique_ptr<GameObj> CreateGameObj(int32_t type_code);

}  // namespace qor
