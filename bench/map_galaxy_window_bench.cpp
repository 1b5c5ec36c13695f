// The strategic screen over a galaxy of 200 systems in 20 sectors: choosing a map view (which recomposes
// the picture and evaluates and draws every system's icon), and the paint of one frame of the two
// animated stages (their rectangles invalidated and shown through the offscreen buffer). The stages redraw
// every 67 ms, so a frame's paint should stay far below that; a view change within one frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/base/campaign.h"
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
#include "ui/player/sprite_stage.h"
#include "ui/toolkit/text_ref_loader.h"
#include "world/system.h"

namespace {

using namespace qor;

std::vector<test::GalaxySectorRecord> Sectors() {
  std::vector<test::GalaxySectorRecord> sectors;
  for (uint32_t i = 0; i < 20; ++i) {
    sectors.push_back({11 + i, static_cast<int32_t>(1 + i % 2), static_cast<int16_t>(40 + (i % 5) * 200),
                       static_cast<int16_t>(40 + (i / 5) * 240)});
  }
  return sectors;
}

std::vector<test::GalaxySystemRecord> Systems() {
  std::vector<test::GalaxySystemRecord> systems;
  for (uint32_t id = 100; id < 300; ++id) {
    const uint32_t sector = (id - 100) / 10;
    const uint32_t place = (id - 100) % 10;
    systems.push_back({0x90, id, 11 + sector, 1, static_cast<int16_t>(60 + (sector % 5) * 200 + place * 17),
                       static_cast<int16_t>(60 + (sector / 5) * 240 + (place % 3) * 50)});
  }
  return systems;
}

// The screen of side 1 at width 640 over the galaxy, every other system explored and loyal by a step.
class Screen {
 public:
  Screen() : galaxy_(Sectors(), Systems()) {
    test::RegisterClassesUpToMissions();
    platform_.load_text = [](TextRef ref, int size, char* buffer) {
      return ui::TextRefLoaderCallback(ref, size, buffer);
    };
    install::AddStrategyScreenArt(art_, texts_);
    fixture_.OpenArt(art_, "strategy.dll", 7);
    fixture_.OpenArt(texts_, "texts.dll", 2);
    galaxy_.LoadRules(test::RulesTablesBuilder());
    galaxy_.world().FinishSetup();
    const NotifyContext ctx{};
    for (uint32_t id = 100; id < 300; ++id) {
      System* system = galaxy_.AddSystem(0x90000000u | id, id % 3 == 0 ? 2 : 1, ctx);
      if (system == nullptr) continue;
      test::SyntheticGalaxy::ShowToBothSides(system);
      test::SyntheticGalaxy::ShowToBothSides(system->GetParent());
      system->SetPopulated(1, ctx);
      system->SetLoyalty(static_cast<int32_t>(id % 101), ctx);
      if (id % 2 == 0) system->SetExplored(1, ctx);
    }
    window_ = std::make_unique<map::GalaxyWindow>(nullptr, 0, 0, 640, 480, &fixture_.app(), 1, 0);
    window_->Create(false);
    window_->Show(minwin::SW_SHOW);
    fixture_.Pump();
  }
  ~Screen() { window_->DestroyHandle(); }
  map::GalaxyWindow& window() { return *window_; }
  test::GameWindowFixture& fixture() { return fixture_; }

 private:
  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::TestPlatform platform_;
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
  test::SyntheticGalaxy galaxy_;
  std::unique_ptr<map::GalaxyWindow> window_;
};

void BM_SelectView(benchmark::State& state) {
  Campaign campaign;
  CampaignScope scope(campaign);
  Screen screen;
  int32_t views[2] = {16, 32};
  int32_t next = 0;
  for (auto _ : state) {
    screen.window().SelectView(views[next], nullptr, 0);
    next ^= 1;
  }
  state.counters["systems"] = static_cast<double>(screen.window().SystemItems().size());
}
BENCHMARK(BM_SelectView)->Unit(benchmark::kMillisecond);

void BM_StageFramePaint(benchmark::State& state) {
  Campaign campaign;
  CampaignScope scope(campaign);
  Screen screen;
  map::GalaxyWindow& window = screen.window();
  window.SelectView(16, nullptr, 0);
  screen.fixture().Pump();
  for (auto _ : state) {
    for (player::SpriteStage* stage : {window.AdvisorStage(), window.SecondStage()}) {
      const minwin::RECT rect{stage->X(), stage->Y(), stage->X() + stage->Width(), stage->Y() + stage->Height()};
      stage->AdvanceFrame();
      minwin::InvalidateRect(window.Handle(), &rect, 0);
    }
    minwin::UpdateWindow(window.Handle());
  }
}
BENCHMARK(BM_StageFramePaint)->Unit(benchmark::kMicrosecond);

}  // namespace
