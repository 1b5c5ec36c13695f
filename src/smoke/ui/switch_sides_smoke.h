// The self-test of "Switch sides" in a running single-player game: three times the galaxy screen's AI menu
// (key D) is opened and its first choice clicked, the application carries the switch out once the step
// cycle is idle, and control, controller slots, the rebuilt screen, speed, hold step, tick and a message
// queued for each side are checked after each. The switches are not undone. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor::app {
class QorvessanApplication;
}

namespace qor::smoke {

class UiRegressions;

inline constexpr std::string_view kSwitchSidesPrefix = "Native switch sides smoke: ";
// The message each side's queue holds across a switch: a speed message of this id and value.
inline constexpr uint32_t kSwitchTestMessageId = 0x7FFFFFF0;
inline constexpr int32_t kSwitchTestMessageValue = 60;

// Throws std::runtime_error "Native switch sides smoke: " + the failed check's label (the regressions'
// own text for theirs); nothing is written back then. On success the UI phase, the cycle state and the
// session's display-ready word are back and the galaxy screen is gone.
void RunSwitchSidesSmoke(app::QorvessanApplication& application, UiRegressions& regressions);

}  // namespace qor::smoke
