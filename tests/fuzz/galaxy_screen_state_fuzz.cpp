// Fuzzes the galaxy screen's saved state as a load reads it from a user's saved game: the check a restore
// makes first (GalaxyWindow::CheckScreenState) and the load onto a fresh screen (LoadScreenState) read the
// same bytes and give the same answer; a state the load takes saves again, and that save loads whole and
// saves the same bytes again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/save_stream.h"
#include "support/fuzz_galaxy_screen.h"
#include "support/fuzz_round_trip.h"
#include "support/fuzz_targets.h"
#include "ui/map/galaxy_window.h"

namespace {

// The state saved after loading the bytes onto a fresh screen, the windows that close at once gone; false
// with nothing when the load refused them.
bool LoadAndSave(qor::test::FuzzGalaxyScreen& galaxy, const std::vector<uint8_t>& bytes, std::vector<uint8_t>* saved) {
  galaxy.Reopen();
  qor::io::MemoryReader reader(bytes);
  if (!galaxy.screen().LoadScreenState(reader)) return false;
  galaxy.fixture().Pump();
  *saved = galaxy.SavedScreen();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::test::FuzzGalaxyScreen& galaxy = qor::test::TheFuzzGalaxyScreen();
  const std::vector<uint8_t> input(data, data + size);
  qor::io::MemoryReader checked(input);
  const bool check = qor::map::GalaxyWindow::CheckScreenState(checked, 1);
  galaxy.Reopen();
  qor::io::MemoryReader loaded(input);
  const bool load = galaxy.screen().LoadScreenState(loaded);
  if (check != load || (checked.Stream().rdstate() == 0) != (loaded.Stream().rdstate() == 0)) qor::test::FuzzFault();
  if (load && checked.Stream().tellg() != loaded.Stream().tellg()) qor::test::FuzzFault();
  galaxy.fixture().Pump();
  if (!load) return 0;
  qor::test::NoteFuzzInputAccepted();
  const std::vector<uint8_t> once = galaxy.SavedScreen();
  std::vector<uint8_t> twice;
  if (!LoadAndSave(galaxy, once, &twice) || twice != once) qor::test::FuzzFault();
  return 0;
}
