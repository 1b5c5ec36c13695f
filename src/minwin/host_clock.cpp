// The host library's clock and the retrieval side of the host event pump.
#include "minwin/host_clock.h"

#include <SDL3/SDL_timer.h>

#include "minwin/window_manager.h"

namespace qor::minwin {
namespace {

class SdlHostClock : public HostClock {
 public:
  uint64_t Milliseconds() override { return SDL_GetTicks(); }
  uint64_t Nanoseconds() override { return SDL_GetTicksNS(); }
  void SleepNanoseconds(uint64_t nanoseconds) override { SDL_DelayNS(nanoseconds); }
};

}  // namespace

HostClock& RealHostClock() {
  static SdlHostClock clock;
  return clock;
}

HostClock& CurrentHostClock() {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr || manager->host_clock == nullptr) return RealHostClock();
  return *manager->host_clock;
}

uint32_t HostTicks() { return static_cast<uint32_t>(CurrentHostClock().Milliseconds()); }

}  // namespace qor::minwin
