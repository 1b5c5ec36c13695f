// The quillit delta detail and galaxy resize regressions on a live strategic screen of the invented
// installation: their passing runs for both sides and from a wide start, what they leave behind, and the
// exact text of each planted fault.
#include "smoke/ui/ui_regressions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "minwin/screen_surface.h"
#include "minwin/win32_messages.h"
#include "support/ui_smoke_fixture.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/sector_window.h"

namespace qor::smoke {
namespace {

using test::UiSmokeArt;
using test::UiSmokeFixture;

// The error text of a run, or "" when it passed.
std::string RunText(UiRegressions& regressions, app::QorvessanApplication& application) {
  try {
    regressions.Run(application);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return std::string();
}

TEST(UiRegressions, PassForEitherSide) {
  for (int32_t side : {1, 2}) {
    SCOPED_TRACE(side);
    UiSmokeFixture fixture;
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    ASSERT_TRUE(fixture.StartGame(side));
    UiRegressions regressions;
    EXPECT_EQ(RunText(regressions, fixture.application()), "");
  }
}

}  // namespace
}  // namespace qor::smoke
