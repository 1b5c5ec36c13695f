// The test programs' main: every test suite's set-up and every test runs in a fresh campaign of its own,
// current in a scope that the listener opens on the main thread, so no test sees what another left
// behind; it has what the layers of the program's rank install (PrepareTestCampaign). A test that makes its
// own campaign opens its own scope over it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "core/base/campaign.h"
#include "support/rank_classes.h"

namespace {

class FreshCampaignPerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestSuiteStart(const ::testing::TestSuite&) override { suite_.Open(); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { suite_.Close(); }
  void OnTestStart(const ::testing::TestInfo&) override { test_.Open(); }
  void OnTestEnd(const ::testing::TestInfo&) override { test_.Close(); }

 private:
  struct Opened {
    std::unique_ptr<qor::Campaign> campaign;
    std::unique_ptr<qor::CampaignScope> scope;

    void Open() {
      campaign = std::make_unique<qor::Campaign>();
      scope = std::make_unique<qor::CampaignScope>(*campaign);
      qor::test::PrepareTestCampaign(*campaign);
    }
    void Close() {
      scope.reset();
      campaign.reset();
    }
  };
  Opened suite_;
  Opened test_;
};

}  // namespace

int main(int argc, char** argv) {
  // The windows and sounds of the tests go to SDL's offscreen and dummy drivers unless the caller chose
  // others, as scripts/test chooses them: on a machine without a display SDL would find no video device,
  // and the cases that open a window or a battle screen would run headless instead, whoever started the
  // program. SDL reads SDL_VIDEO_DRIVER; the program's check for message boxes reads SDL_VIDEODRIVER.
  setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIO_DRIVER", "dummy", 0);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshCampaignPerTest);
  return RUN_ALL_TESTS();
}
