// The galaxy screen's two figures at screen scale 3 with the sharp upscaling on: one advance of both stages
// (ticks, back buffer cleared and recomposed, the figures drawn), as the screen's idle processing does every
// 67 ms. A figure whose bitmap did not change keeps its 4x pixels, so standing figures cost no upscaling:
// goal under 0.1 ms an advance. A talking figure's working bitmap, changed by each delta frame, is upscaled
// again at every advance; that case shows what one upscale of a changed 60 x 100 figure adds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/campaign.h"
#include "install/bmp_file_builder.h"
#include "install/delta_frame_bytes.h"
#include "install/pe_image_builder.h"
#include "minwin/module_cache.h"
#include "minwin/screen_surface.h"
#include "support/grey_bitmap.h"
#include "support/message_sequence.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "ui/player/animation_step.h"
#include "ui/player/delta_frame.h"
#include "ui/player/sprite_stage.h"
#include "ui/toolkit/dib_bitmap.h"

namespace {

using namespace qor;

constexpr uint16_t kAdvisorFigure = 100;  // 60 x 100
constexpr uint16_t kSecondFigure = 101;   // 40 x 60
constexpr uint16_t kTalkBase = 200;       // the advisor's face, 60 x 100, with frames 201 and 202
constexpr uint16_t kStill = 500;          // kind 0x05: the advisor figure
constexpr uint16_t kSecondStill = 501;    // kind 0x05: the second figure
constexpr uint16_t kTalk = 502;           // kind 0x04: three frames, no sounds
constexpr int32_t kPeriod = 67;

std::vector<uint8_t> FigureDib(int32_t width, int32_t height, uint8_t level) {
  install::BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.palette = install::GreyPalette();
  spec.pixels.resize(static_cast<size_t>(width * height));
  for (size_t i = 0; i < spec.pixels.size(); ++i) spec.pixels[i] = static_cast<uint8_t>(level + i % 7 * 9);
  spec.pixels[0] = 0;
  return install::PackedDib(spec);
}

// Adds `step` to a band of ten pixels in every row.
std::vector<uint8_t> Frame(int32_t width, int32_t height, uint8_t step) {
  std::vector<std::vector<uint8_t>> rows;
  for (int32_t y = 0; y < height; ++y) {
    std::vector<uint8_t> row{20, 10};
    row.insert(row.end(), 10, step);
    row.push_back(static_cast<uint8_t>(width - 30));
    rows.push_back(row);
  }
  return install::DeltaFrameBytes(width, rows);
}

class Stages {
 public:
  explicit Stages(bool talking) : cache_([this] { return dir_.path().string(); }) {
    previous_cache_ = minwin::InstallModuleCache(&cache_);
    install::PeImageBuilder builder;
    const auto bitmap = install::PeName::Id(2);
    const auto rc = install::PeName::Id(10);
    builder.Add(bitmap, install::PeName::Id(kAdvisorFigure), 0, FigureDib(60, 100, 40));
    builder.Add(bitmap, install::PeName::Id(kSecondFigure), 0, FigureDib(40, 60, 90));
    builder.Add(bitmap, install::PeName::Id(kTalkBase), 0, FigureDib(60, 100, 60));
    builder.Add(install::PeName::Id(player::DeltaFrame::kResourceType), install::PeName::Id(kTalkBase + 1), 0,
                Frame(60, 100, 1));
    builder.Add(install::PeName::Id(player::DeltaFrame::kResourceType), install::PeName::Id(kTalkBase + 2), 0,
                Frame(60, 100, 255));
    builder.Add(rc, install::PeName::Id(kStill), 0, install::U16Bytes({0, kAdvisorFigure}));
    builder.Add(rc, install::PeName::Id(kSecondStill), 0, install::U16Bytes({0, kSecondFigure}));
    builder.Add(rc, install::PeName::Id(kTalk), 0, install::U16Bytes({0, 0, 0, 3, kTalkBase}));
    dir_.Write("sprites.dll", builder.Build());
    module_ = minwin::LoadLibraryA("sprites.dll");
    platform_.find_resource_module = [this](int32_t slot) { return slot == 9 ? module_ : nullptr; };
    minwin::mwgdi::SetScreenScale(3);
    model_ = test::GreyBitmap(8, 8, std::vector<uint8_t>(64, 0));
    player::StageCalls calls;
    calls.clock = [this] { return now_; };
    advisor_ = std::make_unique<player::SpriteStage>(0, model_.get(), 0, 347, 67, 116, kPeriod, calls);
    second_ = std::make_unique<player::SpriteStage>(0, model_.get(), 316, 411, 47, 69, kPeriod, calls);
    // The advisor talks on (a three-frame step over and over) or stands still; the second figure stands.
    AddFigure(*advisor_, 57005, talking ? player::AnimationStep04::kKind : player::AnimationStep05::kKind,
           talking ? kTalk : kStill);
    AddFigure(*second_, 48879, player::AnimationStep05::kKind, kSecondStill);
    for (player::SpriteStage* stage : {advisor_.get(), second_.get()}) {
      stage->EnableUpscale();
      stage->Release();
      stage->Poll();
    }
  }
  ~Stages() {
    advisor_.reset();
    second_.reset();
    if (module_ != nullptr) minwin::FreeLibrary(module_);
    minwin::InstallModuleCache(previous_cache_);
  }

  // One frame of the screen's idle processing.
  int32_t Advance() {
    now_ += kPeriod;
    return advisor_->Poll() + second_->Poll();
  }
  int32_t UpscaledFigures() const {
    int32_t count = 0;
    for (const player::SpriteStage* stage : {advisor_.get(), second_.get()}) {
      for (const auto& sprite : stage->Sprites()) {
        count += sprite->Bitmap() != nullptr && sprite->Bitmap()->HighResScale() == 4 ? 1 : 0;
      }
    }
    return count;
  }

 private:
  void AddFigure(player::SpriteStage& stage, int32_t id, int32_t kind, uint16_t resource) {
    auto animator = std::make_unique<player::SpriteAnimator>(1);
    animator->SetId(id);
    player::SpriteAnimator* placed = animator.get();
    stage.AddAnimator(animator);
    placed->SetIdleLoop(kind, 9u << 16 | resource, &stage, 1000000, {});
  }

  Campaign campaign_;
  CampaignScope scope_{campaign_};
  test::InstalledWindowManager windows_;
  test::TempDir dir_;
  minwin::ModuleCache cache_;
  minwin::ModuleCache* previous_cache_ = nullptr;
  os::HMODULE module_ = nullptr;
  test::TestPlatform platform_;
  std::unique_ptr<ui::DibBitmap> model_;
  uint32_t now_ = 0;
  std::unique_ptr<player::SpriteStage> advisor_;
  std::unique_ptr<player::SpriteStage> second_;
};

// Argument 0: both figures stand; 1: the advisor talks.
void BM_AdvanceBothStages(benchmark::State& state) {
  Stages stages(state.range(0) != 0);
  if (minwin::mwgdi::GetScreenScale() != 3) state.SkipWithError("no scale 3");
  int32_t advanced = 0;
  for (auto _ : state) advanced += stages.Advance();
  state.counters["advances"] = benchmark::Counter(advanced, benchmark::Counter::kAvgIterations);
  state.counters["upscaled"] = stages.UpscaledFigures();
}
BENCHMARK(BM_AdvanceBothStages)->ArgName("talking")->Arg(0)->Arg(1);

}  // namespace
