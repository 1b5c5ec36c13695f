// The one builder every test world stands on: the data set-up, the root and its fixed objects, and the
// placing of new objects; the specialised fixtures are thin layers over it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/object_key.h"
#include "core/base/random_generator.h"
#include "core/objects/game_root.h"
#include "support/rules_tables_builder.h"
#include "support/test_game_obj.h"
#include "support/type_record_builder.h"

namespace qor::test {

// How a new object is placed: the two flags it is given, and how strictly the steps are checked. A
// lenient placement keeps an object whose Initialize answered 0, as long as it was parked; a strict one
// also wants it under the asked parent afterwards.
struct Placement {
  int32_t created = 1;
  int32_t completed = 1;
  bool require_initialized = true;
  bool require_parent = false;
};

// The steps of GameObj::CreateChild for a made object: initialised for the side (which parks it under the
// SideRoot, whose child set then owns it), moved under the parent (none: it stays parked), then given the
// two flags. Null when the object is missing, was not parked, or a step `how` checks fails.
GameObj* PlaceNewObject(std::unique_ptr<GameObj> object, GameObj* parent, int32_t side,
                        const Placement& how = {});

// The seed list of the three build-queue managers every new system creates (0xA0/5, 0xA2/6, 0xA4/7).
extern const char* const kBuildQueueManagerList;

// While it lives: a TestWorld (registry, GameRoot and SideRoot, the game's own classes, the collecting
// hooks); an empty object type database that the layers fill with seed families or seed-list texts; the
// rules tables of `rules()` once LoadRules has installed them; optionally a rules generator owned here and
// a running GameRoot whose SideRoot is the world's. Undone on destruction, in reverse. One at a time.
class WorldBuilder {
 public:
  WorldBuilder();
  ~WorldBuilder();
  WorldBuilder(const WorldBuilder&) = delete;
  WorldBuilder& operator=(const WorldBuilder&) = delete;

  TestWorld& world() { return world_; }

  // ---- data ----
  void AddFamilies(const std::vector<TypeRecordFamily>& families);
  // A seed list in its comma-separated text form; a list that does not parse or that the database
  // refuses is left out.
  void AddSeedList(const std::string& text);
  // The tables a layer edits; LoadRules installs them (column 0) and answers the parameter load.
  RulesTablesBuilder& rules() { return rules_; }
  int32_t LoadRules();
  int32_t LoadRules(const RulesTablesBuilder& tables);
  // The generator owned here, made the rules generator; Seed reseeds it in place.
  RandomGenerator& InstallGenerator();
  void Seed(int32_t seed) { generator_.Seed(static_cast<uint32_t>(seed)); }
  // A fresh generator of the seed made the rules generator; NoRandom leaves the rules without one.
  RandomGenerator& UseSeed(int32_t seed);
  void NoRandom();
  RandomGenerator& generator() { return generator_; }

  // ---- the running root and its fixed objects ----
  // A GameRoot begun as a new game with the settings and made the running root; its SideRoot is the
  // world's. The world's own GameRoot object stays the top of the tree.
  GameRoot& RunRoot(const GameSettings& settings = GameSettings());
  GameRoot* running_root() const { return running_root_.get(); }
  // Makes the object the running root's fixed object (no running root: nothing).
  void SetFixed(FixedObject which, GameObj* object);
  // A new master of the class for the side, placed under the world's GameRoot, Created and Completed, and
  // made the fixed object; null when Initialize fails.
  template <class T>
  T* AddFixed(FixedObject which, int32_t side = 3) {
    T* made = world_.InitializeNewOf(std::make_unique<T>(), side);
    PlaceUnderRoot(made);
    SetFixed(which, made);
    return made;
  }

  // ---- placing objects ----
  // PlaceNewObject; null when the parent is missing.
  GameObj* Place(std::unique_ptr<GameObj> object, GameObj* parent, int32_t side, const Placement& how = {});
  // The same for a new object of the record's class (the object factory's).
  GameObj* Place(TypeKey record, GameObj* parent, int32_t side, const Placement& how = {});
  // A new SystemType90 of the side under the GameRoot, Created and Completed, with the three build-queue
  // managers every system makes (their records are added when the database lacks them); it has no type
  // record of its own, so it is numbered like any new object. Null when the system cannot be made.
  GameObj* NewPlace(int32_t side);
  // Moves an initialised master under the world's GameRoot and marks it Created and Completed.
  void PlaceUnderRoot(GameObj* master);

  // ---- what the sides see ----
  // Both side views of the object follow their master.
  static void FollowBothSides(GameObj* master);
  // FollowBothSides, then both views brought up to date as if both sides observed the object (which may
  // post notifications).
  static void ShowToBothSides(GameObj* master);
  // ShowToBothSides for the object and everything under it, parents first.
  static void ShowTree(GameObj* master);

 private:
  // Destroyed last, so that the rules generator outlives everything that might draw from it.
  RandomGenerator generator_;
  // Destroyed after the world: the running root's teardown then finds the game's globals already gone.
  std::unique_ptr<GameRoot> running_root_;
  TestWorld world_;
  RulesTablesBuilder rules_;
};

}  // namespace qor::test
