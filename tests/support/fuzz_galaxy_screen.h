// The strategic screen the fuzz targets of its saved window state load into (a user's save is outside
// input): the finders' fixture, whose one Alliance system holds a fleet, a regiment and a shipyard, with
// the screen of side 1 and its own dialog maker; and the seeds of those targets, states the screen and its
// windows save with windows open. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/object_key.h"
#include "support/finder_fixture.h"
#include "support/fuzz_seeds.h"

namespace qor::ui {
class QorGameWindow;
}

namespace qor::test {

class FuzzGalaxyScreen {
 public:
  FuzzGalaxyScreen();
  FuzzGalaxyScreen(const FuzzGalaxyScreen&) = delete;
  FuzzGalaxyScreen& operator=(const FuzzGalaxyScreen&) = delete;

  FinderFixture& fixture() { return fixture_; }
  NotingGalaxyWindow& screen() { return fixture_.screen(); }
  ObjectKey SystemKey() const { return system_; }
  ObjectKey SectorKey() const { return sector_; }
  // A fresh screen, no window open.
  void Reopen();
  // The screen's state as it saves it now.
  std::vector<uint8_t> SavedScreen();
  // A window of the kind (1, 4, 7, 9, 10, 11) for the system (its sector for kind 1) opened over the
  // screen as its openers do it, or null.
  ui::QorGameWindow* Open(int32_t kind);

 private:
  FinderFixture fixture_;
  ObjectKey system_;
  ObjectKey sector_;
};

// The screen a fuzz program loads every input into, made once in a campaign of its own that stays current
// for the rest of the program.
FuzzGalaxyScreen& TheFuzzGalaxyScreen();

// The saved window kinds, in the order the saved_window_state target's first byte picks them.
inline constexpr int32_t kFuzzSavedWindowKinds[] = {1, 4, 7, 9, 10, 11};

// The seeds of the galaxy_screen_state target (a whole saved screen state) and of the saved_window_state
// target (a kind's index byte, then one window's own state), each saved by the screen and its windows;
// those named "refused_" are the same made into states a load refuses.
std::vector<FuzzSeed> WindowStateFuzzSeeds(FuzzGalaxyScreen& screen);

}  // namespace qor::test
