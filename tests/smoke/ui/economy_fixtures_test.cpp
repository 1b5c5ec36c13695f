// The economy group on the invented campaign: the material wait and the maintenance deficit it shows, the
// side's words, requests and facility it puts back, and the sides it passes over.
#include "smoke/ui/economy_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/child_iterator.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "smoke/ui/native_ui_smoke.h"
#include "support/ui_smoke_fixture.h"
#include "world/facility_request_queue.h"
#include "world/proc_facility.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::smoke {
namespace {

// Alters the economy of the invented campaign, runs the economy group alone and checks both the
// text it ends with and the state it leaves. State is compared as one flat list of numbers, taken
// from side 1 inside a campaign scope before the run and again after it, so a single vector
// comparison covers the side, its queue and its facilities. The setup helpers change the same
// objects the group will pick from, so they have to finish before the run. Side number 1 selects
// the Alliance key and any other number the Empire key; callers use the result at once, so both
// sides must exist.
Side* SideObject(int32_t side) {
  return dynamic_cast<Side*>(FindObject(side == 1 ? lookup_key::kAllianceSide : lookup_key::kEmpireSide));
}

// The side's economy words, its queued requests (key, stamp) in order, and every manufacturing facility's
// state, input time, flags, timer and stamp.
std::vector<int64_t> EconomyWords(int32_t side_number) {
  const Side& side = *SideObject(side_number);
  std::vector<int64_t> words = {side.GetRefinedMaterial(), side.GetManufacturerQueueCount(), side.GetMaintRequired(),
                                side.GetRefineryMaintRequired(), side.GetMaintDeficit()};
  const FacilityRequestQueue& line = *side.GetManufacturingLine();
  // Requests are added in queue order, so the same two requests put back the other way round would
  // make the vectors differ.
  for (uint32_t i = 0; i < line.Size(); ++i) words.insert(words.end(), {line.At(i)->facility.Value(), line.At(i)->stamp});
  for (auto* system = SideFirstInTypeRange<System>(side_number, lookup_range::kSystem, 0); system != nullptr;
       system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 0)) {
    for (GameObj* facility : ManufacturingFacilityIterator::AnyState(system)) {
      // The object found by key and the one reached through the side's system are read separately,
      // so a state or flag word put back on only one of them still shows as a difference.
      const ProcFacil* master = FindProcFacil(facility->GetKey());
      const auto* view = dynamic_cast<const ProcFacil*>(facility);
      const ProcFacilData* data = master->GetProcFacilData();
      words.insert(words.end(), {master->GetProcFacilState(), master->GetETC(), master->GetFlagWord(),
                                 data->GetTimer()->GetChangeCount(), data->GetTimer()->GetPackedWord(),
                                 data->GetStamp(), view->GetProcFacilState(), view->GetFlagWord()});
    }
  }
  return words;
}

class EconomyFixturesTest : public test::UiSmokeGroupTest {
 protected:
  // An empty string means the group passed; otherwise the result is the text of the check that
  // ended it.
  std::string Run() { return RunGroups({smoke::UiSmokeGroup{11, "economy", RunEconomyFixtures}}); }
};

// Two requests waiting at side 1 before the group: two of its facilities, with their stamps.
void PlantTwoRequests() {
  Side& side = *SideObject(1);
  std::vector<const ProcFacil*> facilities;
  for (auto* system = SideFirstInTypeRange<System>(1, lookup_range::kSystem, 0); system != nullptr;
       system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 0)) {
    for (GameObj* facility : ManufacturingFacilityIterator::AnyState(system)) {
      facilities.push_back(FindProcFacil(facility->GetKey()));
    }
  }
  // With fewer than two facilities the indexes below would not name two different ones. A failed
  // assertion leaves only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  ASSERT_GE(facilities.size(), 2u);
  // The last facility is pushed before the first: with three found, the queue gets index 2 and
  // then index 0. That is the reverse of the walk's order, so a queue rebuilt by walking the
  // systems would not match.
  for (size_t i : {facilities.size() - 1, size_t{0}}) {
    ASSERT_EQ(side.GetManufacturingLine()->Push(
                  std::make_unique<FacilityRequest>(facilities[i]->GetKey(), facilities[i]->GetStamp())),
              1);
  }
  // The side's own count word is set to agree with the two requests just pushed.
  ASSERT_EQ(side.SetManufacturerQueueCount(2, NotifyContext()), 1);
}

// Every manufacturing facility the sides see suspended.
void SuspendEveryFacility() {
  // Both sides' systems are walked, because a facility that only side 2 can reach could otherwise
  // still serve the group.
  for (int32_t side = 1; side <= 2; ++side) {
    for (auto* system = SideFirstInTypeRange<System>(side, lookup_range::kSystem, 0); system != nullptr;
         system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 0)) {
      for (GameObj* facility : ManufacturingFacilityIterator::AnyState(system)) {
        ASSERT_EQ(FindProcFacil(facility->GetKey())->SetSuspended(1, NotifyContext()), 1);
      }
    }
  }
}

TEST_F(EconomyFixturesTest, TheWaitAndTheDeficitPassAndTheSideItsRequestsAndItsFacilityAreLeftAsFound) {
  std::vector<int64_t> before;
  {
    CampaignScope scope(campaign());
    ASSERT_NO_FATAL_FAILURE(PlantTwoRequests());
    // The snapshot is taken after planting, so the expected state includes the two requests.
    before = EconomyWords(1);
  }
  EXPECT_EQ(Run(), "");
  CampaignScope scope(campaign());
  EXPECT_EQ(EconomyWords(1), before) << "the two requests back in their order, the words as they were";
}

TEST_F(EconomyFixturesTest, ASideWithAMaintenanceDeficitIsPassedOverThoughItHasAFacility) {
  {
    CampaignScope scope(campaign());
    ASSERT_EQ(SideObject(1)->SetMaintDeficit(1, NotifyContext()), 1);
    // Side 2 has none of its own, so only side 1's facility could serve.
    for (auto* system = SideFirstInTypeRange<System>(2, lookup_range::kSystem, 0); system != nullptr;
         system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 0)) {
      // Side 2 can also see systems it does not control. Suspending facilities there could take
      // away side 1's, which the second run below needs.
      if (system->GetControlKind() != 2) continue;
      for (GameObj* facility : ManufacturingFacilityIterator::AnyState(system)) {
        ASSERT_EQ(FindProcFacil(facility->GetKey())->SetSuspended(1, NotifyContext()), 1);
      }
    }
  }
  EXPECT_EQ(Run(), "Native AI menu smoke: economy smoke has an in-service waiting or idle manufacturing facility");
  CampaignScope scope(campaign());
  // Only the deficit is cleared; side 2's facilities stay suspended, so the pass that follows has
  // to come from side 1.
  ASSERT_EQ(SideObject(1)->SetMaintDeficit(0, NotifyContext()), 1);
  EXPECT_EQ(Run(), "") << "without the deficit side 1's facility serves";
}

TEST_F(EconomyFixturesTest, WithoutAnUnsuspendedWaitingOrIdleFacilityTheFirstCheckFailsAndNothingChanges) {
  std::vector<int64_t> before;
  {
    CampaignScope scope(campaign());
    ASSERT_NO_FATAL_FAILURE(SuspendEveryFacility());
    // Planting still finds facilities after the suspension because its walk takes them in any
    // state. The snapshot then holds both the suspended flags and the queue, and the failed run
    // must leave both alone.
    ASSERT_NO_FATAL_FAILURE(PlantTwoRequests());
    before = EconomyWords(1);
  }
  EXPECT_EQ(Run(), "Native AI menu smoke: economy smoke has an in-service waiting or idle manufacturing facility");
  CampaignScope scope(campaign());
  EXPECT_EQ(EconomyWords(1), before);
}

}  // namespace
}  // namespace qor::smoke
