// Tests of special forces: capture destroys them, they share their parent's fate and follow its side.
#include "world/special_forces.h"

#include <gtest/gtest.h>

#include "core/objects/object_registry.h"
#include "support/synthetic_characters.h"
#include "support/test_notify_context.h"

namespace qor::test {
namespace {

using ::qor::test::kCtx;

// A scene builds its own cast, place and force, so the tests that loop over on_mission start each
// pass with fresh objects; a force destroyed in the first pass cannot affect the second. The place
// is the force's parent, which the fate and side tests rely on.
struct ForcesScene {
  SyntheticCharacters cast;
  GameObj* place = nullptr;
  SpecialForces* forces = nullptr;

  ForcesScene() {
    place = cast.AddPlace(1);
    forces = cast.Add<SpecialForces>(cast::kCommandos, 1, place);
  }
};

TEST(SpecialForcesTest, RatingsAreTheBaseRatings) {
  ForcesScene scene;
  ASSERT_NE(scene.forces, nullptr);
  const SpecialForces& f = *scene.forces;
  EXPECT_EQ(f.GetKey().GetTypeCode(), 0x3Cu);
  EXPECT_GE(f.GetKey().GetInstance(), 1280u);  // numbered like any unit, not by its record
  // The getters must stand in the same order as the numbers: 40 is diplomacy, 30 espionage, and so
  // on to 70 for loyalty. Comparing whole vectors shows all eight values when one differs.
  EXPECT_EQ((std::vector<int32_t>{f.GetDiplomacy(), f.GetEspionage(), f.GetShipyardRD(), f.GetTrainingFacilRD(),
                                  f.GetConstructionYardRD(), f.GetCombat(), f.GetLeadership(), f.GetLoyalty()}),
            (std::vector<int32_t>{40, 30, 20, 15, 10, 50, 60, 70}));
  EXPECT_EQ(f.GetMissionCapabilityMask(), 0x0F);
  EXPECT_EQ(f.IsCaptured(), 0);
  EXPECT_EQ(f.Validate(), 1);
}

TEST(SpecialForcesTest, ACapturedForceIsDestroyedWithReasonNine) {
  ForcesScene scene;
  // Capture returns 1 although the force is lost: for this type, success means destroyed, not held
  // prisoner.
  ASSERT_EQ(scene.forces->Capture(kMajorChar35Key, kCtx), 1);
  EXPECT_EQ(scene.forces->GetDestroyed(), 1);
  EXPECT_EQ(scene.forces->GetDestroyedReason(), kSpecialForcesCapturedReason);
  EXPECT_EQ(scene.forces->IsDeletedWhenDestroyed(), 1);
  // Free, Escape and Release do nothing.
  EXPECT_EQ(scene.forces->Free(kTarvoKey, kCtx), 1);
  EXPECT_EQ(scene.forces->Escape(kCtx), 1);
  EXPECT_EQ(scene.forces->Release(kCtx), 1);
}

TEST(SpecialForcesTest, AForceFallsWithItsParentEvenOnAMission) {
  for (const bool on_mission : {false, true}) {
    SCOPED_TRACE(on_mission);
    ForcesScene scene;
    // The key is set before the place falls, because the force's reaction depends on whether it
    // has a mission at that moment.
    if (on_mission) scene.forces->SetMissionKey(ObjectKey::Make(0x41, 1400), kCtx);
    ASSERT_EQ(scene.place->Destroy(12, kCtx), 1);
    // Reason 12 was given to the place only, so finding it here shows that the force takes over
    // its parent's reason.
    EXPECT_EQ(scene.forces->GetDestroyedReason(), 12);
    EXPECT_EQ(scene.forces->GetAutorouting(), 0);
    EXPECT_EQ(scene.forces->GetMissionRemoveRequest(), on_mission ? 1 : 0);
  }
}

TEST(SpecialForcesTest, FollowsThePlacesSide) {
  ForcesScene scene;
  ASSERT_EQ(scene.place->SetControlKind(2, kCtx), 1);
  EXPECT_EQ(scene.forces->GetControlKind(), 2);
  // On a mission it keeps its side.
  ASSERT_EQ(scene.forces->SetMissionKey(ObjectKey::Make(0x41, 1400), kCtx), 1);
  // The place goes back to side 1, so a force that still followed it would show 1 here instead of
  // 2.
  ASSERT_EQ(scene.place->SetControlKind(1, kCtx), 1);
  EXPECT_EQ(scene.forces->GetControlKind(), 2);
}

TEST(SpecialForcesTest, AnExcessForceLeavesInsteadOfFalling) {
  for (const bool on_mission : {false, true}) {
    SCOPED_TRACE(on_mission);
    ForcesScene scene;
    if (on_mission) scene.forces->SetMissionKey(ObjectKey::Make(0x41, 1400), kCtx);
    // The call returns 1 in both passes, but only a force without a mission starts autorouting;
    // one on a mission stays as it is.
    ASSERT_EQ(scene.forces->DestroyAsExcess(kCtx), 1);
    EXPECT_EQ(scene.forces->GetDestroyed(), 0);
    EXPECT_EQ(scene.forces->GetAutorouting(), on_mission ? 0 : 1);
  }
}

}  // namespace
}  // namespace qor::test
