// The current campaign is explicit and a thread's own: a getter with no scope open on its thread stops the
// program and names what asked, and a campaign that one thread's scope holds cannot be reached from
// another until that scope closes.
#include "core/base/campaign.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/base/file_error.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"

namespace qor {
namespace {

// Runs the call on a thread of its own and waits for it.
void OnAnotherThread(const std::function<void()>& call) {
  std::thread thread(call);
  thread.join();
}

class CampaignScopeDeathTest : public ::testing::Test {
 protected:
  // The statements start threads: the child process runs the whole program again up to them.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CampaignScopeDeathTest, AGetterWithNoScopeOpenOnItsThreadStopsAndNamesWhatAsked) {
  // The test's own thread has a scope (every test runs in one); a fresh thread has none.
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* asker;
  };
  const Case cases[] = {
      {"the running root", [] { (void)GetGameRoot(); }, "GetGameRoot"},
      {"the registry", [] { (void)CurrentObjectRegistry(); }, "CurrentObjectRegistry"},
      {"the set-up stage", [] { (void)GetSetupStage(); }, "GetSetupStage"},
      {"the data-file helpers' state", [] { SetFileErrorCode(3); }, "SetFileErrorCode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(OnAnotherThread(c.call),
                 std::string("no CampaignScope is open on this thread.*") + c.asker + ".*asked for it");
  }
}

TEST_F(CampaignScopeDeathTest, ACampaignThatAScopeHoldsCannotBeReachedFromAnotherThread) {
  Campaign campaign;
  CampaignScope scope(campaign);
  EXPECT_DEATH(OnAnotherThread([&campaign] { CampaignScope other(campaign); }),
               "a CampaignScope was opened on a campaign that a scope of another thread holds");
  EXPECT_DEATH(OnAnotherThread([&campaign] { (void)ObjectsOf(campaign).running_root; }),
               "a campaign was used from a thread other than the one whose CampaignScope holds it");
}

TEST_F(CampaignScopeDeathTest, ACampaignDestroyedUnderItsOwnOpenScopeStops) {
  EXPECT_DEATH(
      {
        auto campaign = std::make_unique<Campaign>();
        CampaignScope scope(*campaign);
        campaign.reset();
      },
      "a campaign was destroyed while a CampaignScope on it is still open");
}

TEST(CampaignScopeTest, ACampaignPassesToAnotherThreadOnceItsScopeCloses) {
  Campaign campaign;
  {
    CampaignScope scope(campaign);
    SetSetupStage(7);
    CreateObjectRegistry();
  }
  int32_t stage = 0;
  bool registry = false;
  OnAnotherThread([&] {
    CampaignScope scope(campaign);
    stage = GetSetupStage();
    registry = CurrentObjectRegistry() != nullptr;
    DestroyObjectRegistry();
  });
  EXPECT_EQ(stage, 7);
  EXPECT_TRUE(registry);
  // And back: the other thread's scope has closed too.
  CampaignScope scope(campaign);
  EXPECT_EQ(CurrentObjectRegistry(), nullptr);
}

}  // namespace
}  // namespace qor
