// Tests of the typed lookups: the class told by the key's type-code range, the copy asked for
// (master or a side's view), the key check of order validation, and the fixed-key lookups.
#include "core/objects/typed_lookup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "support/test_game_obj.h"

namespace qor {
namespace {

using test::TestGameObj;

// A lookup answers by its name's range, whatever the result class, so each one is asked for GameObj. The
// objects are the game's own classes where a fixed key or a one-code range needs them, and plain test
// objects under codes of the ranges that no class of the game uses elsewhere (missions have no class yet).
using Obj = GameObj;

constexpr CheckResult kMissing{1, 0x12};

class TypedLookupTest : public ::testing::Test {
 protected:
  // A master of the type under the instance number, for the side, placed under `parent` (parked
  // under the SideRoot when null), Created and Completed.
  Obj* Make(uint32_t type, int32_t instance, GameObj* parent = nullptr, int32_t side = 1) {
    std::unique_ptr<GameObj> object = CreateGameObj(static_cast<int32_t>(type));
    if (object == nullptr) object = std::make_unique<TestGameObj>(type);
    object->SetId(instance);
    const NotifyContext ctx;
    if (object->Initialize(side, ctx) == 0 || object->GetParent() == nullptr) {
      ADD_FAILURE() << "could not create type " << type;
      return nullptr;
    }
    Obj* master = object.release();
    if (parent != nullptr) {
      EXPECT_EQ(master->SetParent(parent, ctx), 1);
    }
    master->SetCreated(1, ctx);
    master->SetCompleted(1, ctx);
    return master;
  }

  test::TestWorld world_;
};

TEST_F(TypedLookupTest, FindAnswersOnlyKeysOfTheClassRange) {
  Obj* system = Make(0x91, 109, world_.GameRoot());
  Obj* system92 = Make(0x93, 121, world_.GameRoot());
  Obj* sector = Make(0x81, 10, world_.GameRoot());
  Obj* fleet = Make(0x09, 1280, system);
  Obj* ship = Make(0x15, 1281, fleet);
  Obj* station = Make(0x19, 1282, fleet);
  Obj* minor = Make(0x39, 1283, system);
  Obj* mission = Make(0x56, 1284, system);
  Obj* refinery = Make(0x2E, 1285, system);
  Obj* top = Make(0xFF, 1286, world_.GameRoot());
  Obj* bottom = Make(0x00, 1287, world_.GameRoot());
  struct Case {
    const char* lookup;
    GameObj* found;
    GameObj* expected;
  };
  const Case cases[] = {
      {"FindSystem(system)", FindSystem<Obj>(system->GetKey()), system},
      {"FindSystem(second system)", FindSystem<Obj>(system92->GetKey()), system92},
      {"FindSystem(sector)", FindSystem<Obj>(sector->GetKey()), nullptr},
      {"FindSystem(fleet)", FindSystem<Obj>(fleet->GetKey()), nullptr},
      {"FindSector(sector)", FindSector<Obj>(sector->GetKey()), sector},
      {"FindSector(system)", FindSector<Obj>(system->GetKey()), nullptr},
      {"FindFleet(fleet)", FindFleet<Obj>(fleet->GetKey()), fleet},
      {"FindFleet(ship)", FindFleet<Obj>(ship->GetKey()), nullptr},
      {"FindCapShip(ship)", FindCapShip<Obj>(ship->GetKey()), ship},
      {"FindCapShip(station)", FindCapShip<Obj>(station->GetKey()), station},
      {"FindOssarak(ship)", FindOssarak<Obj>(ship->GetKey()), nullptr},
      {"FindOssarak(station)", FindOssarak<Obj>(station->GetKey()), station},
      {"FindCharacter(minor)", FindCharacter<Obj>(minor->GetKey()), minor},
      {"FindCharacter38(minor)", FindCharacter38<Obj>(minor->GetKey()), minor},
      {"FindRole(minor)", FindRole<Obj>(minor->GetKey()), minor},
      {"FindMission(minor)", FindMission<Obj>(minor->GetKey()), nullptr},
      {"FindMission(mission)", FindMission<Obj>(mission->GetKey()), mission},
      {"FindFacility(refinery)", FindFacility<Obj>(refinery->GetKey()), refinery},
      {"FindProcFacil(refinery)", FindProcFacil<Obj>(refinery->GetKey()), refinery},
      {"FindProcFacil(mission)", FindProcFacil<Obj>(mission->GetKey()), nullptr},
      {"FindManuMgr(system)", FindManuMgr<Obj>(system->GetKey()), nullptr},
      {"FindGameObj(fleet)", FindGameObj(fleet->GetKey()), fleet},
      {"FindGameObj(type 0xFF)", FindGameObj(top->GetKey()), nullptr},
      {"FindGameObj(type 0)", FindGameObj(bottom->GetKey()), nullptr},
      {"FindGameObj(null key)", FindGameObj(ObjectKey::Null()), nullptr},
      {"FindSystem(unfiled)", FindSystem<Obj>(ObjectKey::Make(0x90, 299)), nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.lookup;
  // Registered type-0 and type-0xFF objects are there; only the range keeps them out.
  EXPECT_EQ(FindObject(top->GetKey()), top);
  EXPECT_EQ(FindObject(bottom->GetKey()), bottom);
}

TEST_F(TypedLookupTest, ViewFormsAnswerTheSideCopy) {
  Obj* system = Make(0x91, 109, world_.GameRoot());
  Obj* fleet = Make(0x09, 1280, system);
  const ObjectKey system_key = system->GetKey();
  const ObjectKey fleet_key = fleet->GetKey();
  for (int32_t side : {1, 2}) {
    SCOPED_TRACE(side);
    Obj* view = FindSystemView<Obj>(side, system_key);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view, system->GetView(side));
    EXPECT_EQ(view->GetViewIndex(), side);
    EXPECT_NE(view, system);
    EXPECT_EQ(FindFleetView<Obj>(side, fleet_key), fleet->GetView(side));
    EXPECT_EQ(FindGameObjView(side, fleet_key), fleet->GetView(side));
    // A key of another class gives no view either.
    EXPECT_EQ(FindSystemView<Obj>(side, fleet_key), nullptr);
    EXPECT_EQ(FindSectorView<Obj>(side, system_key), nullptr);
  }
  for (int32_t side : {0, 3, -1}) {
    SCOPED_TRACE(side);
    EXPECT_EQ(FindFleetView<Obj>(side, fleet_key), nullptr);
    EXPECT_EQ(FindSystemView<Obj>(side, system_key), nullptr);
    EXPECT_EQ(FirstSystemView<Obj>(side), nullptr);
  }
  // The master forms never answer a view.
  EXPECT_EQ(FindSystem<Obj>(system_key), system);
  EXPECT_EQ(system->IsMaster(), 1);
}

TEST_F(TypedLookupTest, CheckKeyGivesObjectAndVerdict) {
  Obj* system = Make(0x91, 109, world_.GameRoot());
  Obj* ruined = Make(0x91, 110, world_.GameRoot());
  ASSERT_EQ(ruined->SetDestroyed(1, NotifyContext()), 1);
  Obj* fleet = Make(0x09, 1280, system);
  struct Case {
    const char* name;
    ObjectKey key;
    int32_t answer;
    GameObj* object;
    CheckResult result;
  };
  const Case cases[] = {
      {"live system", system->GetKey(), 1, system, CheckResult::Accepted()},
      {"destroyed system", ruined->GetKey(), 1, ruined, kMissing},
      {"null key", ObjectKey::Null(), 1, nullptr, kMissing},
      {"unfiled system key", ObjectKey::Make(0x90, 250), 1, nullptr, kMissing},
      {"fleet key", fleet->GetKey(), 0, nullptr, CheckResult::Accepted()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Obj* object = fleet;  // overwritten in every case
    CheckResult result{7, 7};
    EXPECT_EQ(CheckSystemKey(c.key, &object, kMissing, &result), c.answer);
    EXPECT_EQ(object, c.object);
    EXPECT_EQ(result, c.result);
  }
  // The other classes use the same check with their own range.
  GameObj* object = nullptr;
  CheckResult result;
  EXPECT_EQ(CheckFleetKey(fleet->GetKey(), &object, kMissing, &result), 1);
  EXPECT_EQ(object, fleet);
  EXPECT_EQ(CheckGameObjKey(fleet->GetKey(), &object, kMissing, &result), 1);
  EXPECT_EQ(CheckCombatUnitKey(fleet->GetKey(), &object, kMissing, &result), 0);
  EXPECT_EQ(CheckSideKey(system->GetKey(), &object, kMissing, &result), 0);
  // Null out pointers are allowed.
  EXPECT_EQ(CheckSystemKey<Obj>(system->GetKey(), nullptr, kMissing, nullptr), 1);
  EXPECT_EQ(CheckSystemKey<Obj>(fleet->GetKey(), nullptr, kMissing, nullptr), 0);
}

TEST_F(TypedLookupTest, FirstSkipsObjectsParkedUnderTheSideRoot) {
  Obj* system = Make(0x91, 109, world_.GameRoot());
  Obj* parked = Make(0x09, 1280);  // the smallest fleet key, but under the SideRoot
  Obj* placed = Make(0x09, 1290, system);
  Obj* later = Make(0x0A, 1281, system);
  ASSERT_TRUE(parked->GetParent()->IsSideRoot());
  EXPECT_EQ(FirstFleet<Obj>(), placed);
  EXPECT_EQ(FirstGameObj<Obj>(), placed);
  EXPECT_EQ(FirstSystem<Obj>(), system);
  EXPECT_EQ(FirstSector<Obj>(), nullptr);
  // The Alliance sees its fleet at the system; the Empire's copy of it stays parked, so the
  // Empire's first fleet is none.
  GameObj* view = FirstFleetView<Obj>(1);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view, placed->GetView(1));
  ASSERT_TRUE(placed->GetView(2)->GetParent()->IsSideRoot());
  EXPECT_EQ(FirstFleetView<Obj>(2), nullptr);
  // The walks with the caller's range: the next fleet after the first one, in key order.
  EXPECT_EQ(NextObjectInTypeRange<Obj>(placed, lookup_range::kFleet, 1), later);
  EXPECT_EQ(NextObjectInTypeRange(later, lookup_range::kFleet, 1), nullptr);
  GameObj* first_view = SideFirstInTypeRange(1, lookup_range::kFleet, 1);
  EXPECT_EQ(first_view, placed->GetView(1));
  EXPECT_EQ(NextObjectInTypeRange(first_view, lookup_range::kFleet, 1), later->GetView(1));
  // Without the skip flag the parked fleet comes first.
  EXPECT_EQ(SideFirstInTypeRange(1, lookup_range::kFleet, 0), parked->GetView(1));
  EXPECT_EQ(SideFirstInTypeRange(3, lookup_range::kFleet, 0), nullptr);
}

TEST_F(TypedLookupTest, SideViewsAndFixedKeys) {
  Obj* alliance = Make(0xF3, 15, world_.GameRoot());
  Obj* empire = Make(0xF3, 16, world_.GameRoot(), 2);
  Obj* tarvo = Make(0x32, 578, world_.GameRoot());
  Obj* doskel = Make(0x33, 579, world_.GameRoot());
  Obj* char35 = Make(0x35, 641, world_.GameRoot());
  struct Case {
    const char* name;
    GameObj* found;
    GameObj* expected;
  };
  const Case cases[] = {
      {"FindSideView(1, 1)", FindSideView<Obj>(1, 1), alliance->GetView(1)},
      {"FindSideView(1, 2)", FindSideView<Obj>(1, 2), empire->GetView(1)},
      {"FindSideView(2, 1)", FindSideView<Obj>(2, 1), alliance->GetView(2)},
      {"FindSideView(1, 3)", FindSideView<Obj>(1, 3), empire->GetView(1)},
      {"FindSideView(0, 1)", FindSideView<Obj>(0, 1), nullptr},
      {"FindSideView(3, 2)", FindSideView<Obj>(3, 2), nullptr},
      {"FindTarvo", FindTarvo<Obj>(), tarvo},
      {"FindTarvoView(2)", FindTarvoView<Obj>(2), tarvo->GetView(2)},
      {"FindDoskel", FindDoskel<Obj>(), doskel},
      {"FindMajorChar35", FindMajorChar35<Obj>(), char35},
      {"FindMajorChar35View(1)", FindMajorChar35View<Obj>(1), char35->GetView(1)},
      {"FindImsa (absent)", FindImsa<Obj>(), nullptr},
      {"FindMajorChar34View (absent)", FindMajorChar34View<Obj>(1), nullptr},
      {"FindGameRootView(1)", FindGameRootView<GameObj>(1), world_.GameRoot(1)},
      {"FindGameRootView(2)", FindGameRootView<GameObj>(2), world_.GameRoot(2)},
      {"FindGameRootView(0)", FindGameRootView<GameObj>(0), nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.name;
  EXPECT_NE(alliance->GetView(1), nullptr);
  EXPECT_NE(FindSideView<Obj>(1, 1), FindSideView<Obj>(2, 1));
}

TEST(TypedLookupWithoutGameTest, EverythingIsNullWithoutARegistry) {
  ASSERT_EQ(CurrentObjectRegistry(), nullptr);
  const ObjectKey key = ObjectKey::Make(0x90, 109);
  EXPECT_EQ(FindSystem<GameObj>(key), nullptr);
  EXPECT_EQ(FindSystemView<GameObj>(1, key), nullptr);
  EXPECT_EQ(FirstSystem<GameObj>(), nullptr);
  EXPECT_EQ(FirstSystemView<GameObj>(1), nullptr);
  EXPECT_EQ(FindSideView<GameObj>(1, 1), nullptr);
  EXPECT_EQ(FindTarvo<GameObj>(), nullptr);
  GameObj* object = nullptr;
  CheckResult result;
  EXPECT_EQ(CheckSystemKey(key, &object, kMissing, &result), 1);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(result, kMissing);
}

}  // namespace
}  // namespace qor
