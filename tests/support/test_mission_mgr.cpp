// The mission manager stand-in and the registrations the test campaigns stand on.
#include "support/test_mission_mgr.h"

#include <utility>

#include "core/objects/game_root.h"
#include "core/objects/object_factory.h"
#include "support/rank_classes.h"

namespace qor::test {

TestMissionMgr::TestMissionMgr() : TestGameObj(type_code::kMissionMgr) {
  // Taking the id from the fixed key keeps this object and lookups by FixedObjectKey in agreement.
  SetId(static_cast<int32_t>(FixedObjectKey(FixedObject::kMissionMgr).GetInstance()));
  SetPermanent(true);
}

// The new object starts without a reaction; the one set here is not carried over.
std::unique_ptr<GameObj> TestMissionMgr::New() const { return std::make_unique<TestMissionMgr>(); }

int32_t TestMissionMgr::OnMissionChange(const MissionChange& change, const NotifyContext& ctx) {
  return reaction_ ? reaction_(change, ctx) : 1;
}

void RegisterGameAndMissionMgrStandIn() {
  RegisterTestClasses();
  RegisterGameObjFactory(type_code::kMissionMgr, &MakeGameObj<TestMissionMgr>);
}

}  // namespace qor::test
