// The system's timer settings each drive their own timer class.
#include "world/events/world_timers.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

// Runs each of the system's timer settings through SystemTimerCode and compares the code that
// comes back with the code of the timer class the table pairs with it.
TEST(WorldTimersTest, EachSystemSettingDrivesItsOwnTimerClass) {
  const struct {
    SystemTimer setting;
    ClassCode code;
  } cases[] = {
      {SystemTimer::kUprisingEnd, CodeOf<UprisingEndTimer>()},
      {SystemTimer::kUprisingLoyalty, CodeOf<UprisingLoyaltyTimer>()},
      {SystemTimer::kAssaultLoyalty, CodeOf<AssaultLoyaltyTimer>()},
      {SystemTimer::kBlockadeLoyalty, CodeOf<BlockadeLoyaltyTimer>()},
      {SystemTimer::kUprisingPulse, CodeOf<UprisingPulseTimer>()},
      {SystemTimer::kInformant, CodeOf<InformantIncidentTimer>()},
  };
  // A setting added without a row here stops the build, as long as kSystemTimerCount grows with
  // it.
  static_assert(std::size(cases) == kSystemTimerCount);
  for (const auto& c : cases) EXPECT_EQ(SystemTimerCode(c.setting).Value(), c.code.Value());
}

}  // namespace
}  // namespace qor
