// The object factory: game objects created by type code, for new objects and for loaded trees.
#pragma once

#include <cstdint>
#include <memory>

namespace qor {

class GameObj;

// A fixed-size table of {code, factory}, filled once at start-up and searched in registration
// order. The object and message factories are both this shape.
template <class Factory, int32_t kCapacity>
class FactoryTable {
 public:
  static constexpr int32_t kMaxEntries = kCapacity;

  // Appends the pair; a null factory, a code already present or a full table changes nothing.
  void Register(int32_t code, Factory factory) {
    if (factory == nullptr || count_ >= kCapacity || Find(code) != nullptr) return;
    entries_[count_++] = {code, factory};
  }
  // The factory of the first entry with the code; null when none.
  Factory Find(int32_t code) const {
    for (int32_t i = 0; i < count_; ++i) {
      if (entries_[i].code == code) return entries_[i].factory;
    }
    return nullptr;
  }
  int32_t Count() const { return count_; }

 private:
  struct Entry {
    int32_t code = 0;
    Factory factory = nullptr;
  };

  Entry entries_[kCapacity];
  int32_t count_ = 0;
};

// Builds a new, empty, unregistered object of one class.
using GameObjFactory = std::unique_ptr<GameObj> (*)();

// Room for the 58 concrete classes and two more.
using GameObjFactoryTable = FactoryTable<GameObjFactory, 60>;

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
