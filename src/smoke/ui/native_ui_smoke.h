// The scripted self-test of the strategy interface (QOR_UI_SMOKE): it makes a copy of the settings the
// settings file for the whole run (so nothing it clicks is saved to the user's), forces the enhancements
// on, shows the galaxy screen on phase 8, runs its groups of checks in their fixed order (the UI
// regressions first), closes the galaxy screen after group 15 and puts the saved phase and display-ready
// word back for the later groups. The first failed check ends the run with its text as a standard runtime error, which the
// headless runner lets through to the start-up failure report. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "smoke/ui/ui_regressions.h"

namespace qor::app {
class QorvessanApplication;
}

namespace qor::map {
class GalaxyWindow;
}

namespace qor::ui {
class DibBitmap;
}

namespace qor::smoke {

// What the groups of one run share: the application, the galaxy window of groups 1 to 15 (null after it is
// closed) and its side, the write-backs of the group that runs, and what the later groups keep until the
// end of the run.
class UiSmokeRun {
 public:
  UiSmokeRun(app::QorvessanApplication& application, UiRegressions& regressions)
      : application_(application), regressions_(regressions) {}
  ~UiSmokeRun();
  UiSmokeRun(const UiSmokeRun&) = delete;
  UiSmokeRun& operator=(const UiSmokeRun&) = delete;

  app::QorvessanApplication& Application() const { return application_; }
  UiRegressions& Regressions() const { return regressions_; }
  map::GalaxyWindow* Galaxy() const { return galaxy_; }
  int32_t Side() const { return side_; }

  // A restore record of the running group: written back when the group ends and, unless `on_success_only`,
  // also while a failed check's error leaves it. Records write back newest first.
  void Restore(std::function<void()> write_back, bool on_success_only = false);
  // What a group keeps for the groups after it, destroyed at the end of the run (and when a failure ends
  // it), newest first: what a later group built may rest on an earlier one's.
  void KeepUntilEnd(std::function<void()> teardown);
  // The strategy template bitmap that group 16 loads and the later groups make their bitmaps like; null
  // before it and after the end of the run.
  const ui::DibBitmap* StrategyTemplate() const { return strategy_template_.get(); }
  void SetStrategyTemplate(std::shared_ptr<ui::DibBitmap> bitmap) { strategy_template_ = std::move(bitmap); }

 private:
  friend class NativeUiSmoke;
  struct Record {
    std::function<void()> write_back;
    bool on_success_only = false;
  };
  // The running group's records, cleared as they are written back.
  void WriteBack(bool failed);
  void TearDown();

  app::QorvessanApplication& application_;
  UiRegressions& regressions_;
  map::GalaxyWindow* galaxy_ = nullptr;
  int32_t side_ = 0;
  std::vector<Record> records_;
  std::vector<std::function<void()>> kept_;
  std::shared_ptr<ui::DibBitmap> strategy_template_;
};

// One group of checks at its place (1 to 21) in the run's order.
struct UiSmokeGroup {
  int32_t number = 0;
  std::string name;
  std::function<void(UiSmokeRun&)> run;
};

// The groups this program has, in their order.
std::vector<UiSmokeGroup> StandardUiSmokeGroups();

// The headless runner makes no application window, and injected input reaches only shown windows: makes
// it when missing and shows it; its first activation (a click) then starts no opening movie.
void ShowApplicationWindow(app::QorvessanApplication& application);

// The last group that runs with the galaxy screen shown; the later ones run after it is closed.
inline constexpr int32_t kLastGalaxyScreenGroup = 15;

// The self-test with its table of groups. It owns the UI regressions, whose input clock runs on from one
// run to the next.
class NativeUiSmoke {
 public:
  NativeUiSmoke() : groups_(StandardUiSmokeGroups()) {}
  // A table in place of the standard one; groups run by ascending number, equal numbers in table order.
  explicit NativeUiSmoke(std::vector<UiSmokeGroup> groups);

  // Returns when every check passed; else throws the first failed check's text.
  void RunNativeUiSmoke(app::QorvessanApplication& application);
  UiRegressions& Regressions() { return regressions_; }

 private:
  void RunGroup(const UiSmokeGroup& group, UiSmokeRun& run);

  std::vector<UiSmokeGroup> groups_;
  UiRegressions regressions_;
};

}  // namespace qor::smoke
