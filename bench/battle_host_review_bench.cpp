// The live review's statistics line as benchmarks: a frame of the fabricated battle with the command HUD
// recorded by the battle screen at 1920 x 1080 (the goal: under 2 ms), and the same frame recorded and then
// rendered offscreen by the battle presentation on SDL's software renderer. The battle runs eight seconds
// into its fight first, as the review's frames do. The window is the offscreen driver's.
#include <SDL3/SDL_hints.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "battle_ui/battle_screen.h"
#include "battle_ui/canvas.h"
#include "battle_ui/fake/fake_battle.h"
#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud_preferences.h"
#include "minwin/config_store.h"
#include "minwin/host_window.h"
#include "minwin/window_manager.h"
#include "native/space_battle/battle_presentation_host.h"
#include "native/space_battle/space_battle_demo.h"

namespace {

namespace bu = qor::battle_ui;
namespace sb = qor::native::space_battle;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The platform of one benchmark: the offscreen host window on the software renderer, installed while it
// lasts, and the fabricated battle with its screen and HUD.
class ReviewFrame {
 public:
  ReviewFrame() {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    config_.Set("renderer", "software");
    previousConfig_ = qor::minwin::InstallConfigStore(&config_);
    previousManager_ = qor::minwin::InstallWindowManager(&manager_);
    ready_ = qor::minwin::EnsureHostWindow();
    qor::BattleScreenOptions options;
    options.startPaused = false;
    screen_ = std::make_unique<bu::BattleScreen>(battle_, presentation_.SharedTextAtlas(),
                                                 presentation_.SharedSpriteSource(), options);
    host_ = std::make_unique<sb::DemoHost>(battle_, 0);
    bu::AttachCommandHud(*screen_, *host_, settings_);
    qor::BattleHostEvent layout = qor::BattleHostEvent::OfKind(qor::BattleHostEvent::kLayout);
    layout.viewport = {kWidth, kHeight, 1.0f, 1.0f};
    screen_->HandleEvent(layout);
    for (int i = 0; i < 240; ++i) screen_->Tick(1.0 / 30);
  }
  ~ReviewFrame() {
    screen_.reset();
    presentation_.Close();
    qor::minwin::DestroyHostWindow();
    qor::minwin::InstallWindowManager(previousManager_);
    qor::minwin::InstallConfigStore(previousConfig_);
  }
  ReviewFrame(const ReviewFrame&) = delete;
  ReviewFrame& operator=(const ReviewFrame&) = delete;

  bool ready() const { return ready_; }
  bu::BattleScreen& screen() { return *screen_; }
  sb::BattlePresentationHost& presentation() { return presentation_; }

 private:
  qor::minwin::ConfigStore config_;
  qor::minwin::WindowManager manager_;
  qor::minwin::ConfigStore* previousConfig_ = nullptr;
  qor::minwin::WindowManager* previousManager_ = nullptr;
  bool ready_ = false;
  sb::BattlePresentationHost presentation_;
  bu::FakeBattle battle_{1, 1};
  bu::MemorySettingsStore settings_;
  std::unique_ptr<sb::DemoHost> host_;
  std::unique_ptr<bu::BattleScreen> screen_;
};

void BM_ReviewFrameDrawWithHud(benchmark::State& state) {
  ReviewFrame frame;
  bu::Canvas canvas;
  size_t commands = 0;
  for (auto _ : state) {
    canvas.Clear();
    frame.screen().Draw(canvas);
    commands = canvas.Commands().size();
    benchmark::DoNotOptimize(commands);
  }
  state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_ReviewFrameDrawWithHud)->Unit(benchmark::kMillisecond);

void BM_ReviewFrameDrawAndRenderOffscreen(benchmark::State& state) {
  ReviewFrame frame;
  if (!frame.ready()) {
    state.SkipWithError("no offscreen host window");
    return;
  }
  bu::Canvas canvas;
  for (auto _ : state) {
    canvas.Clear();
    frame.screen().Draw(canvas);
    frame.presentation().RenderDrawListOffscreen(canvas, kWidth, kHeight);
  }
  state.counters["commands"] = static_cast<double>(canvas.Commands().size());
}
BENCHMARK(BM_ReviewFrameDrawAndRenderOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace
