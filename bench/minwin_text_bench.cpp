// Text on the 640 x 480 screen: DrawTextA wrapping a 200-word paragraph (each line measured once, not the
// rest of the paragraph again per line), and a full screen of TextOutA lines once the glyphs are cached
// (the goal: under a millisecond). The font is Debian's Liberation Sans (fonts-liberation2), named by the
// font_path setting. The full screen is measured at screen scales 1 to 4.
#include <benchmark/benchmark.h>

#include <string>

#include "minwin/config_store.h"
#include "minwin/device_context.h"
#include "minwin/screen_surface.h"
#include "minwin/text_draw.h"
#include "minwin/window_manager.h"

namespace {

namespace mw = qor::minwin;

class TextScene {
 public:
  TextScene() : previous_manager_(mw::InstallWindowManager(&manager_)) {
    config_.Set("font_path", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    previous_config_ = mw::InstallConfigStore(&config_);
    const mw::RECT screen{0, 0, 640, 480};
    screen_ = mw::mwgdi::CreateWindowDc({0, 0, 0, &screen, 1});
    mw::LOGFONTA logfont{};
    logfont.lfHeight = -13;
    logfont.lfWeight = 400;
    font_ = mw::CreateFontIndirectA(&logfont);
    mw::SelectObject(screen_, font_);
    mw::SetTextColor(screen_, mw::RGB(255, 255, 255));
    mw::SetBkMode(screen_, mw::TRANSPARENT);
  }
  ~TextScene() {
    mw::SelectObject(screen_, mw::GetStockObject(mw::SYSTEM_FONT));
    mw::DeleteObject(font_);
    mw::mwgdi::DestroyWindowDc(screen_);
    mw::InstallConfigStore(previous_config_);
    mw::InstallWindowManager(previous_manager_);
  }
  TextScene(const TextScene&) = delete;
  TextScene& operator=(const TextScene&) = delete;

  mw::HDC dc() const { return screen_; }
  bool Ready() const {
    mw::SIZE size{};
    return mw::GetTextExtentPoint32A(screen_, "x", 1, &size) != 0;
  }

 private:
  mw::WindowManager manager_;
  mw::WindowManager* previous_manager_;
  mw::ConfigStore config_;
  mw::ConfigStore* previous_config_ = nullptr;
  mw::HDC screen_ = 0;
  mw::HFONT font_ = 0;
};

std::string Paragraph(int words) {
  static const char* const kWords[] = {"the", "fleet", "moved", "through", "contested", "space", "while",
                                       "admirals", "argued", "over", "supply", "routes", "and", "loyalty"};
  std::string text;
  for (int i = 0; i < words; ++i) {
    if (i > 0) text += ' ';
    text += kWords[(i * 7 + i / 3) % 14];
  }
  return text;
}

void BM_DrawTextParagraphWithWordBreak(benchmark::State& state) {
  const TextScene scene;
  if (!scene.Ready()) {
    state.SkipWithError("Liberation Sans is missing (scripts/setup installs fonts-liberation2)");
    return;
  }
  const std::string text = Paragraph(200);
  for (auto _ : state) {
    mw::RECT rect{10, 10, 630, 470};
    benchmark::DoNotOptimize(mw::DrawTextA(scene.dc(), text.data(), static_cast<mw::INT>(text.size()), &rect,
                                           mw::DT_WORDBREAK));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DrawTextParagraphWithWordBreak);

void BM_FullScreenOfCachedGlyphs(benchmark::State& state) {
  const TextScene scene;
  if (!scene.Ready()) {
    state.SkipWithError("Liberation Sans is missing (scripts/setup installs fonts-liberation2)");
    return;
  }
  // 30 lines of 100 characters: more than the screen's width, so every line runs to the edge.
  std::string line;
  for (int i = 0; i < 100; ++i) line += static_cast<char>('!' + (i * 13) % 94);
  // Above scale 1 every line is drawn again at the screen's scale.
  qor::minwin::mwgdi::SetScreenScale(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    for (int row = 0; row < 30; ++row) {
      benchmark::DoNotOptimize(mw::TextOutA(scene.dc(), 0, row * 16, line.data(), static_cast<mw::INT>(line.size())));
    }
  }
  state.SetItemsProcessed(state.iterations() * 30 * 100);
  qor::minwin::mwgdi::SetScreenScale(1);
}
BENCHMARK(BM_FullScreenOfCachedGlyphs)->ArgName("scale")->DenseRange(1, 4);

}  // namespace
