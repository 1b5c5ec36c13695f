// The fleet finder over 500 fleets of the screen's side: the refill that a change of one watched fleet leads
// to (the whole list built again, in name order). The refill should stay under a millisecond.
#include <benchmark/benchmark.h>

#include <string>

#include "core/base/campaign.h"
#include "core/objects/game_obj.h"
#include "support/finder_fixture.h"
#include "ui/dialogs/finder_window.h"
#include "ui/dialogs/fleet_finder_window.h"
#include "ui/map/galaxy_window.h"

namespace {

using namespace qor;

void BM_FleetFinderRefillOnAWatchedChange(benchmark::State& state) {
  Campaign campaign;
  CampaignScope scope(campaign);
  test::FinderFixture fixture;
  GameObj* watched = nullptr;
  for (int32_t i = 0; i < 500; ++i) {
    watched = fixture.Named(0x08, 1, static_cast<uint16_t>(0x100 + i % 16), "Fleet " + std::to_string(i * 7919 % 500));
  }
  fixture.screen().OpenFleetFinder();
  fixture.Pump();
  auto* finder = dynamic_cast<dialogs::FleetFinderWindow*>(fixture.Child(dialogs::kFleetFinderId));
  if (finder == nullptr || watched == nullptr) {
    state.SkipWithError("no finder");
    return;
  }
  for (auto _ : state) finder->OnObjectChanged(watched->GetKey(), nullptr);
  state.counters["fleets"] = static_cast<double>(finder->Items().Count());
}
BENCHMARK(BM_FleetFinderRefillOnAWatchedChange)->Unit(benchmark::kMicrosecond);

}  // namespace
