// Fuzzes the mission repeats block (offers by report, then the waiting repeats; each plan's keys, team,
// decoys and name), which comes from saved games: whatever loads whole must save back to a form that loads
// again to the same bytes, with every count within its bound and every plan with a team.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "support/fuzz_round_trip.h"
#include "ui/player/mission_repeater.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using qor::player::MissionRepeater;
  using qor::player::MissionRepeatPlan;
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::test::FuzzForm<MissionRepeater> form;
  form.make = [] { return std::make_unique<MissionRepeater>(); };
  form.read = [](MissionRepeater& store, qor::io::istream& in) { return store.Load(in) == 1; };
  form.write = [](const MissionRepeater& store, qor::io::ostream& out) { return store.Save(out) == 1; };
  form.probe = [](MissionRepeater& store) {
    const auto bounded = [](const MissionRepeatPlan& plan) {
      return !plan.team.empty() && plan.team.size() <= MissionRepeater::kMaxSavedKeys &&
             plan.decoys.size() <= MissionRepeater::kMaxSavedKeys;
    };
    if (store.Offers().size() > MissionRepeater::kMaxSavedPlans) qor::test::FuzzFault();
    if (store.Waiting().size() > MissionRepeater::kMaxSavedPlans) qor::test::FuzzFault();
    for (const auto& [id, plan] : store.Offers()) {
      if (!bounded(plan) || store.HasOffer(static_cast<int32_t>(id)) != 1) qor::test::FuzzFault();
    }
    for (const MissionRepeatPlan& plan : store.Waiting()) {
      if (!bounded(plan)) qor::test::FuzzFault();
    }
    if (store.IsEmpty() != (store.Offers().empty() && store.Waiting().empty())) qor::test::FuzzFault();
  };
  qor::test::FuzzRoundTrip(std::span<const uint8_t>(data, size), form);
  return 0;
}
