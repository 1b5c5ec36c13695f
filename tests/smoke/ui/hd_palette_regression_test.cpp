// Group 16: the HD palette regression on the screen of a toolkit window test, and the whole group on the
// invented game of side 1 with what it keeps for the later groups and puts back at the end.
#include "smoke/ui/hd_palette_regression.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "minwin/palette.h"
#include "minwin/screen_surface.h"
#include "support/game_window_fixture.h"
#include "support/grey_bitmap.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/text_template_engine.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::smoke {
namespace {

using test::ThrownText;

TEST(HdPaletteRegression, TheDetailPixelIsRedItsNeighbourWhiteAndTheRenderScaleComesBack) {
  test::GameWindowFixture fixture;
  const auto model = test::GreyBitmap(4, 4, std::vector<uint8_t>(16, 0));
  ASSERT_EQ(minwin::mwgdi::GetScreenScale(), 1);
  EXPECT_EQ(ThrownText([&] { RunHdPaletteRegression(*model, StandardPaletteDetail()); }), "");
  EXPECT_EQ(minwin::mwgdi::GetScreenScale(), 1);
  // What was drawn stays: logical (10, 10) and (11, 10) show white.
  uint32_t palette[256] = {};
  minwin::mwgdi::GetSystemPalette(palette, nullptr);
  const minwin::mwgdi::Surface screen = minwin::mwgdi::GetScreenSurface();
  EXPECT_EQ(palette[screen.pixels[10 * screen.pitch + 10]] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(palette[screen.pixels[10 * screen.pitch + 11]] & 0xFFFFFF, 0xFFFFFFu);
}

TEST(HdPaletteRegression, ATwoColourTemplateOrDetailThatDoesNotFitFailsItsCheck) {
  test::GameWindowFixture fixture;
  const auto full = test::GreyBitmap(4, 4, std::vector<uint8_t>(16, 0));
  const auto two = test::GreyBitmap(4, 4, std::vector<uint8_t>(16, 0), 2);
  const auto three = test::GreyBitmap(4, 4, std::vector<uint8_t>(16, 0), 3);
  std::vector<uint8_t> short_detail = StandardPaletteDetail();
  short_detail.pop_back();
  std::vector<uint8_t> index_three = StandardPaletteDetail();
  index_three[5] = 3;
  // Detail that reaches the screen in other colours than the standard one: the top-left device pixel white,
  // or its right-hand neighbour red as well.
  std::vector<uint8_t> no_red = StandardPaletteDetail();
  no_red[0] = 1;
  std::vector<uint8_t> red_neighbour = StandardPaletteDetail();
  red_neighbour[1] = 2;
  struct Case {
    const char* name;
    const ui::DibBitmap* model;
    std::vector<uint8_t> detail;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"two colours", two.get(), StandardPaletteDetail(),
       "Native UI smoke: HD palette regression: indexed bitmap created"},
      {"31 HD bytes", full.get(), short_detail, "Native UI smoke: HD palette regression: detail assigned"},
      {"index 3 of three colours", three.get(), index_three, "Native UI smoke: HD palette regression: detail assigned"},
      {"three colours", three.get(), StandardPaletteDetail(), ""},
      {"no red detail", full.get(), no_red, "Native UI smoke: HD palette regression: detail pixel uses source palette"},
      {"red beside the detail", full.get(), red_neighbour,
       "Native UI smoke: HD palette regression: adjacent detail pixel remains white"},
  };
  for (const Case& c : cases) {
    minwin::mwgdi::SetScreenScale(1);
    EXPECT_EQ(ThrownText([&] { RunHdPaletteRegression(*c.model, c.detail); }), c.error) << c.name;
    // A failed check before the drawing leaves the scale alone; one after it leaves the screen at 4.
    const bool drawn = c.error.find("detail pixel") != std::string::npos;
    EXPECT_EQ(minwin::mwgdi::GetScreenScale(), drawn ? 4 : 1) << c.name;
  }
}

class HdPaletteGroupTest : public test::UiSmokeGroupTest {
 protected:
  // Group 16 between a group that notes the expander it replaces and one that notes what it left.
  std::string RunGroup() {
    return RunGroups({UiSmokeGroup{kHdPaletteGroup - 1, "before",
                                   [this](UiSmokeRun&) { expander_before_ = ui::Toolkit().text_templates.get(); }},
                      UiSmokeGroup{kHdPaletteGroup, "HD palette", RunHdPaletteGroup},
                      UiSmokeGroup{kHdPaletteGroup + 1, "after", [this](UiSmokeRun& run) {
                                     template_after_ = run.StrategyTemplate();
                                     if (template_after_ != nullptr) template_colours_ = template_after_->ColourCount();
                                     expander_after_ = ui::Toolkit().text_templates.get();
                                   }}});
  }
  // Noted while the template lives: the run frees it at its end.
  const ui::DibBitmap* template_after_ = nullptr;
  int32_t template_colours_ = 0;
  const ui::TextTemplateEngine* expander_before_ = nullptr;
  const ui::TextTemplateEngine* expander_after_ = nullptr;
};

TEST_F(HdPaletteGroupTest, PassesKeepsTheTemplateForLaterGroupsAndPutsTheExpanderBackAtTheEnd) {
  test::ScopedEnvironment review("QOR_HD_REVIEW_DIR", nullptr);
  EXPECT_EQ(RunGroup(), "");
  ASSERT_NE(template_after_, nullptr);
  EXPECT_GE(template_colours_, 3);
  ASSERT_NE(expander_before_, nullptr);
  EXPECT_NE(expander_after_, nullptr);
  EXPECT_NE(expander_after_, expander_before_);
  EXPECT_EQ(ui::Toolkit().text_templates.get(), expander_before_);
}

TEST_F(HdPaletteGroupTest, TheHdReviewRunsInsideTheGroupWithItsFolderSet) {
  const std::string folder = fixture_.sim().Path("hd review");
  test::ScopedEnvironment review("QOR_HD_REVIEW_DIR", folder.c_str());
  EXPECT_EQ(RunGroup(), "Native HD review: cannot open targets.tsv");
  EXPECT_EQ(template_after_, nullptr);
}

TEST(HdPaletteGroup, WithoutTheTemplateBitmapTheRunFailsWithTheWholeFleetRowText) {
  test::UiSmokeArt art;
  art.strategy_template = false;
  test::UiSmokeFixture fixture(art);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  NativeUiSmoke smoke({UiSmokeGroup{kHdPaletteGroup, "HD palette", RunHdPaletteGroup}});
  EXPECT_EQ(ThrownText([&] { smoke.RunNativeUiSmoke(fixture.application()); }),
            "Native UI smoke: fleet-row visibility regression");
}

}  // namespace
}  // namespace qor::smoke
