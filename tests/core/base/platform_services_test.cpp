// The platform services of a campaign: the headless answers, installing and stacking platforms, and a
// campaign that shares another's services.
#include "core/base/platform_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/data_location.h"
#include "core/base/sim_log.h"
#include "core/base/text_ref.h"
#include "support/test_platform.h"

namespace qor {
namespace {

// Each case runs in a campaign of its own, whose platform is the headless one until the case installs one.
class PlatformServicesTest : public ::testing::Test {
 protected:
  Campaign campaign_;
  CampaignScope scope_{campaign_};
};

TEST_F(PlatformServicesTest, TheHeadlessPlatformKnowsNoTextModuleOrFolderAndLogsToStandardError) {
  PlatformServices& headless = campaign_.GetPlatform();
  EXPECT_EQ(&headless, &DefaultPlatformServices());
  char buffer[8] = {};
  EXPECT_EQ(headless.LoadText(0x00010005u, sizeof buffer, buffer), 1);
  EXPECT_EQ(std::string(buffer), "");
  EXPECT_EQ(LoadTextRef(0x00010005u), "");
  EXPECT_EQ(headless.FindResourceModule(2), nullptr);
  EXPECT_EQ(GetDataLocation(), nullptr);
  testing::internal::CaptureStderr();
  SimLogLine("QOR_SIM: a line");
  SimLogLine(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "QOR_SIM: a line\n\n");
}

TEST_F(PlatformServicesTest, AnInstalledPlatformAnswersUntilItIsReplacedByNone) {
  test::TestPlatform platform;
  std::vector<std::string> lines;
  platform.data_location = [] { return "/games/qorvessan/data"; };
  platform.log_line = [&lines](const char* line) { lines.emplace_back(line); };
  platform.load_text = [](TextRef ref, int size, char* buffer) {
    EXPECT_EQ(size, 256);
    buffer[0] = static_cast<char>('a' + (ref & 0xFF));
    return 1;
  };
  EXPECT_EQ(&campaign_.GetPlatform(), &platform);
  EXPECT_STREQ(GetDataLocation(), "/games/qorvessan/data");
  EXPECT_EQ(LoadTextRef(2), "c");
  SimLogLine("one");
  LogDroppedAfterArithmeticError("event", 0x31c, "divide by zero");
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "QOR_SIM: event 0x31c dropped: divide by zero"}));

  // Installing none puts the headless platform back and hands over the one it replaces.
  EXPECT_EQ(campaign_.SetPlatform(nullptr), &platform);
  EXPECT_EQ(&campaign_.GetPlatform(), &DefaultPlatformServices());
  EXPECT_EQ(GetDataLocation(), nullptr);
  EXPECT_EQ(campaign_.SetPlatform(&platform), &DefaultPlatformServices());
}

TEST_F(PlatformServicesTest, PlatformsStackAndGoBackInAnyOrder) {
  auto lower = std::make_unique<test::TestPlatform>();
  lower->data_location = [] { return "lower"; };
  lower->load_text = [](TextRef, int, char* buffer) {
    buffer[0] = 'L';
    return 1;
  };
  auto upper = std::make_unique<test::TestPlatform>();
  upper->data_location = [] { return "upper"; };
  EXPECT_STREQ(GetDataLocation(), "upper");
  EXPECT_EQ(LoadTextRef(1), "L");  // asked of the platform below
  lower.reset();                   // out of turn: the upper one now sits on the headless platform
  EXPECT_STREQ(GetDataLocation(), "upper");
  EXPECT_EQ(LoadTextRef(1), "");
  upper.reset();
  EXPECT_EQ(&campaign_.GetPlatform(), &DefaultPlatformServices());
}

// A service some layer above installs on the campaign.
class InstalledService : public CampaignPart {};

TEST_F(PlatformServicesTest, EachCampaignAsksItsOwnPlatformUnlessItSharesAnother) {
  test::TestPlatform platform;
  platform.data_location = [] { return "mine"; };
  InstalledService service;
  campaign_.Install(&service);
  Campaign other;
  {
    CampaignScope scope(other);
    EXPECT_EQ(GetDataLocation(), nullptr);
    // A campaign that loads on another's behalf finds what that one finds.
    other.ShareServices(campaign_);
    EXPECT_STREQ(GetDataLocation(), "mine");
    EXPECT_EQ(other.Find<InstalledService>(), &service);
    other.Install<InstalledService>(nullptr);
  }
  campaign_.Install<InstalledService>(nullptr);
}

}  // namespace
}  // namespace qor
