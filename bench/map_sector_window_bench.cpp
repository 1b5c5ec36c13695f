// The sector window over a sector of ten systems, each with fleets, forces and facilities: one refresh of
// every system with nothing changed (the galaxy window's object-changed call for each system) and the
// repaint it leads to. Nothing changed, no indicator picture is drawn anew; the whole refresh should stay
// under a millisecond.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "install/sector_window_art.h"
#include "install/strategy_screen_art.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "support/rank_classes.h"
#include "support/rules_tables_builder.h"
#include "support/synthetic_galaxy.h"
#include "support/test_platform.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/sector_window.h"
#include "ui/toolkit/text_ref_loader.h"
#include "world/sector.h"
#include "world/system.h"

namespace {

using namespace qor;

// Builds ten records with ids 100 to 109, each naming sector 11, the one the galaxy is built with.
// Id 107 gives place 7, so its fourth field is 1 + 7 % 4 = 4 and its last two are 133 and 145.
std::vector<test::GalaxySystemRecord> Systems() {
  std::vector<test::GalaxySystemRecord> systems;
  for (uint32_t id = 100; id < 110; ++id) {
    const int16_t place = static_cast<int16_t>(id - 100);
    systems.push_back({0x90, id, 11, 1 + place % 4, static_cast<int16_t>(105 + place * 4),
                       static_cast<int16_t>(105 + (place % 5) * 20)});
  }
  return systems;
}

// Sets up the whole scene in its constructor, so the benchmark loop times only refresh and
// repaint. The art, rules and populated systems come first, then the galaxy window, then the
// sector window inside it.
class SectorScreen {
 public:
  SectorScreen() : galaxy_({{11, 1, 100, 100}}, Systems()) {
    test::RegisterClassesUpToMissions();
    platform_.load_text = [](TextRef ref, int size, char* buffer) {
      return ui::TextRefLoaderCallback(ref, size, buffer);
    };
    install::AddStrategyScreenArt(art_, texts_);
    install::AddSectorWindowArt(art_, texts_);
    fixture_.OpenArt(art_, "strategy.dll", 7);
    fixture_.OpenArt(texts_, "texts.dll", 2);
    galaxy_.LoadRules(test::RulesTablesBuilder());
    galaxy_.world().FinishSetup();
    const NotifyContext ctx{};
    for (uint32_t id = 100; id < 110; ++id) {
      // The id goes in the low bits under 0x90, the family used in the records: id 100 becomes key
      // 0x90000064.
      System* system = galaxy_.AddSystem(0x90000000u | id, 1, ctx);
      if (system == nullptr) continue;
      test::SyntheticGalaxy::ShowToBothSides(system);
      system->SetPopulated(1, ctx);
      system->SetExplored(1, ctx);
      for (uint32_t code : {0x08u, 0x10u, 0x28u}) {
        if (GameObj* object = galaxy_.world().NewPlacedObject(code, system, 1)) {
          test::SyntheticGalaxy::ShowToBothSides(object);
        }
      }
      // Only systems that were really made are listed, so a null from AddSystem shortens the
      // refresh instead of crashing it.
      systems_.push_back(system->GetKey());
    }
    screen_ = std::make_unique<map::GalaxyWindow>(nullptr, 0, 0, 640, 480, &fixture_.app(), 1, 0);
    screen_->Create(false);
    screen_->Show(minwin::SW_SHOW);
    fixture_.Pump();
    Sector* sector = galaxy_.AddSector(11);
    test::SyntheticGalaxy::ShowToBothSides(sector);
    // The window is built on the view looked up for 1, not on the sector object itself.
    auto* view = static_cast<Sector*>(FindObjectView(sector->GetKey(), 1));
    window_ = new map::SectorWindow(nullptr, 60, 35, map::kSectorWindowWidth, map::kSectorWindowHeight,
                                    screen_.get(), nullptr, map::ObjectWindowId(sector->GetKey(), 1), view);
    screen_->Children().Insert(window_);
    window_->Create(false);
    window_->Show(minwin::SW_SHOW);
    // Handles the messages left by creating and showing the window, so that this work falls
    // outside the timed loop.
    fixture_.Pump();
  }
  // Destroys the screen's handle while the fixture, art and galaxy members still exist.
  ~SectorScreen() { screen_->DestroyHandle(); }
  map::SectorWindow& window() { return *window_; }
  const std::vector<ObjectKey>& systems() const { return systems_; }

 private:
  // Declared first because host_ is initialised from its manager; members are destroyed in
  // reverse, so it also goes last.
  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::TestPlatform platform_;
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
  test::SyntheticGalaxy galaxy_;
  std::unique_ptr<map::GalaxyWindow> screen_;
  map::SectorWindow* window_ = nullptr;
  std::vector<ObjectKey> systems_;
};

void BM_SectorWindowUnchangedRefresh(benchmark::State& state) {
  // The campaign and its scope come before the screen so that they outlive it.
  Campaign campaign;
  CampaignScope scope(campaign);
  SectorScreen screen;
  map::SectorWindow& window = screen.window();
  // Taken after set-up, so pictures drawn for the first display do not count as redrawn.
  const int64_t drawn_before = window.IconsGenerated();
  for (auto _ : state) {
    // Ten notices lead to a single repaint below, and both are timed together.
    for (const ObjectKey key : screen.systems()) window.OnObjectChanged(key, nullptr);
    minwin::UpdateWindow(window.Handle());
  }
  // Shows that the window really held the ten systems; a lower count would make the timing look
  // better than it is.
  state.counters["systems"] = static_cast<double>(window.SystemItems().Count());
  state.counters["icons_redrawn"] = static_cast<double>(window.IconsGenerated() - drawn_before);
}
BENCHMARK(BM_SectorWindowUnchangedRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
