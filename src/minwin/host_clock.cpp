// The host library's clock and the retrieval side of the host event pump.
#include "minwin/host_clock.h"

#include <SDL3/SDL_timer.h>

#include "minwin/host_audio_output.h"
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

void PumpHostEvents() {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return;
  CheckAudioOutput();
  if (manager->host_events != nullptr) manager->host_events->PumpEvents();
  // A pump entered from inside a multimedia timer's callback leaves the timers to the run in progress.
  if (!manager->mm_timers.running()) manager->mm_timers.RunDue();
}

void WaitForHostEvents(uint32_t milliseconds) {
  if (milliseconds == 0) return;
  WindowManager* manager = CurrentWindowManager();
  if (manager != nullptr && manager->host_events != nullptr) {
    manager->host_events->WaitForEvents(milliseconds);
    return;
  }
  CurrentHostClock().SleepNanoseconds(uint64_t{milliseconds} * 1000000);
}

}  // namespace qor::minwin
