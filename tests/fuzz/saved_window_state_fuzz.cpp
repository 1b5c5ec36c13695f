// Fuzzes one window's saved state as the galaxy screen reads it from a user's saved game: the first byte
// picks the kind (sector, fleet, battle in progress, system, system forces, system missions), the rest is
// the window's state. The window's LoadState and the reading a restore's check makes (ReadSavedWindowState)
// read the same bytes and give the same answer; a state the window takes saves again, a second window takes
// that save (unless it names an object the side does not see) and saves the same bytes, and the window is
// created over the screen.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "core/base/save_stream.h"
#include "support/fuzz_galaxy_screen.h"
#include "support/fuzz_round_trip.h"
#include "support/fuzz_targets.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_window_maker.h"
#include "ui/toolkit/child_window_state.h"
#include "ui/toolkit/qor_game_window.h"

namespace {

std::vector<uint8_t> SavedState(qor::ui::QorGameWindow& window) {
  qor::io::MemoryWriter writer(qor::io::MemoryWriter::kMaxLimit);
  window.SaveState(writer);
  return {writer.GetBytes().begin(), writer.GetBytes().end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  qor::test::FuzzGalaxyScreen& galaxy = qor::test::TheFuzzGalaxyScreen();
  const int32_t kind = qor::test::kFuzzSavedWindowKinds[data[0] % std::size(qor::test::kFuzzSavedWindowKinds)];
  const std::vector<uint8_t> state(data + 1, data + size);
  qor::ui::ChildWindowState place;
  place.id = kind;
  place.x = 100;
  place.y = 50;
  place.width = 235;
  place.height = 304;
  place.shown = 5;
  galaxy.Reopen();
  qor::map::ObjectWindowMaker maker;
  std::unique_ptr<qor::ui::QorGameWindow> window = maker.MakeSavedWindow(galaxy.screen(), place);
  if (window == nullptr) qor::test::FuzzFault();
  qor::io::MemoryReader read(state);
  const bool taken = window->LoadState(read);
  qor::io::MemoryReader checked(state);
  const bool accepted = qor::map::ReadSavedWindowState(checked, kind, 1);
  if (taken != accepted || (read.Stream().rdstate() == 0) != (checked.Stream().rdstate() == 0)) qor::test::FuzzFault();
  if (read.Stream().rdstate() == 0 && read.Stream().tellg() != checked.Stream().tellg()) qor::test::FuzzFault();
  if (!taken) return 0;
  qor::test::NoteFuzzInputAccepted();
  // A window whose object the screen's side does not see saves the null key, which no window takes.
  const std::vector<uint8_t> once = SavedState(*window);
  qor::io::MemoryReader probe(once);
  if (qor::map::ReadSavedWindowState(probe, kind, 1)) {
    std::unique_ptr<qor::ui::QorGameWindow> again = maker.MakeSavedWindow(galaxy.screen(), place);
    qor::io::MemoryReader reread(once);
    if (!again->LoadState(reread) || SavedState(*again) != once || again->Id() != window->Id()) qor::test::FuzzFault();
  }
  // Made over the screen as a load makes it: one whose object is gone closes itself.
  qor::ui::QorGameWindow* made = window.get();
  if (galaxy.screen().Children().Insert(made)) {
    window.release();
    made->Create(false);
    galaxy.fixture().Pump();
  }
  galaxy.Reopen();
  return 0;
}
