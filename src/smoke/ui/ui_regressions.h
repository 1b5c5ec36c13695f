// The two regressions every interface self-test runs on the live strategic screen: the quillit delta
// detail (a delta frame keeps the advisor's 4x detail true to its key mask) and the galaxy resize (three
// logical widths, the view titles, the buttons' backdrops, the background and offscreen bitmaps, and the
// sector windows' drags, marker hits and slots). Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor::app {
class QorvessanApplication;
}

namespace qor::smoke {

inline constexpr std::string_view kQuillitPrefix = "Native UI smoke: quillit delta detail regression: ";
inline constexpr std::string_view kGalaxyResizePrefix = "Native UI smoke: galaxy resize regression: ";

class UiRegressions {
 public:
  // The synthetic input clock's start, in milliseconds.
  static constexpr uint32_t kInputClockStart = 1000000;

  // Runs every check in order on the application's galaxy window, which the caller has shown on phase 8
  // with its status panel refreshed. Throws std::runtime_error with the prefix and label of the first check
  // that fails, leaving the screen as that moment found it. On success the view, its titles and its marked
  // systems are the ones found, the logical width is the starting one again, and two sector windows stay
  // open, the first in the right slot with a selected marker.
  void Run(app::QorvessanApplication& application);

  uint32_t InputClock() const { return input_clock_ms_; }

 private:
  // Stamps the injected presses and releases; advanced by each run, so a second run's events come later.
  uint32_t input_clock_ms_ = kInputClockStart;
};

}  // namespace qor::smoke
