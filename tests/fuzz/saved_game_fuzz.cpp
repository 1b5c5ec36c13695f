// Fuzzes a whole saved game as the step driver loads it into a running game: a load that fails must
// leave the running game byte for byte as it was; one that succeeds must save, load that save again and
// save it again identically, and the loaded game must go on stepping. The first byte picks the mode (see
// support/fuzz_saved_game.h): a whole save, or the tail after the running game's own object tree.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/save_stream.h"
#include "support/driver_game.h"
#include "support/fuzz_round_trip.h"
#include "support/fuzz_saved_game.h"
#include "support/fuzz_seeds.h"
#include "support/synthetic_campaign.h"

namespace {

// The cycle calls the loaded game is run for: a few steps, whatever state it was saved in.
constexpr int kSteppedCalls = 120;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto static_data = qor::test::LoadSyntheticStaticData(qor::test::FuzzCampaignData());
  if (static_data == nullptr) qor::test::FuzzFault();
  static const qor::test::FuzzSavedGame* running = qor::test::FuzzRunningGame(static_data);
  if (running == nullptr) qor::test::FuzzFault();
  if (size < 1) return 0;
  std::vector<uint8_t> save;
  if ((data[0] & 1) == qor::test::kFuzzTailOfSave) {
    save.assign(running->bytes.begin(), running->bytes.begin() + static_cast<std::ptrdiff_t>(running->tree_end));
  }
  save.insert(save.end(), data + 1, data + size);

  // Each input is read by the driver of a game of its own, running the same game.
  qor::test::DriverGame game(static_data);
  if (game.Load(running->bytes) != 1) qor::test::FuzzFault();
  const std::vector<uint8_t> before = game.Save();
  if (before.empty()) qor::test::FuzzFault();
  {
    qor::io::MemoryReader reader(save.data(), save.size());
    if (game.driver().Load(reader.Stream()) != 1) {
      if (game.Save() != before) qor::test::FuzzFault();
      return 0;
    }
  }
  qor::test::NoteFuzzInputAccepted();
  const std::vector<uint8_t> once = game.Save();
  if (once.empty()) qor::test::FuzzFault();
  {
    qor::io::MemoryReader reader(once.data(), once.size());
    if (game.driver().Load(reader.Stream()) != 1 || game.Save() != once) qor::test::FuzzFault();
  }
  for (int i = 0; i < kSteppedCalls; ++i) game.driver().CycleStep(nullptr);
  if (game.Save().empty()) qor::test::FuzzFault();
  return 0;
}
