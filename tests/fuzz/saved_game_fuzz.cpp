// Fuzzes a whole saved game as the step driver loads it into a running game: a load that fails must
// leave the running game byte for byte as it was; one that succeeds must save, load that save again and
// save it again identically, and the loaded game must go on stepping. The first byte picks the mode (see
// support/fuzz_saved_game.h): a whole save, or the tail after the running game's own object tree.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// The game inputs are loaded into, and its save while it is as loaded. A load that fails costs the
// running game nothing (which every such input checks), so the game is set up afresh only after an
// input that loaded. Every set-up loads the same save into the same game, so the save as loaded is
// taken at the first.
struct LoadedGame {
  std::unique_ptr<qor::test::DriverGame> game;
  std::vector<uint8_t> as_loaded;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto static_data = qor::test::LoadSyntheticStaticData(qor::test::FuzzCampaignData());
  if (static_data == nullptr) qor::test::FuzzFault();
  static const qor::test::FuzzSavedGame* running = qor::test::FuzzRunningGame(static_data);
  if (running == nullptr) qor::test::FuzzFault();
  static LoadedGame loaded;
  // The bytes an input loads from, kept from input to input: a round costs no fresh save-sized block.
  static std::vector<uint8_t> save;
  if (size < 1) return 0;
  save.clear();
  if ((data[0] & 1) == qor::test::kFuzzTailOfSave) {
    save.assign(running->bytes.begin(), running->bytes.begin() + static_cast<std::ptrdiff_t>(running->tree_end));
  }
  save.insert(save.end(), data + 1, data + size);

  // Each input is read by the driver of a game running the same game.
  if (loaded.game == nullptr) {
    loaded.game = std::make_unique<qor::test::DriverGame>(static_data);
    if (loaded.game->Load(running->bytes) != 1) qor::test::FuzzFault();
    if (loaded.as_loaded.empty()) loaded.as_loaded = loaded.game->Save();
    if (loaded.as_loaded.empty()) qor::test::FuzzFault();
  }
  qor::test::DriverGame& game = *loaded.game;
  const std::vector<uint8_t>& before = loaded.as_loaded;
  {
    qor::io::MemoryReader reader(save.data(), save.size());
    if (game.driver().Load(reader.Stream()) != 1) {
      if (!std::ranges::equal(game.SaveInPlace(), before)) qor::test::FuzzFault();
      return 0;
    }
  }
  // The next input gets a game of its own again: this one now runs what the input loaded.
  const std::unique_ptr<qor::test::DriverGame> played = std::move(loaded.game);
  qor::test::NoteFuzzInputAccepted();
  const std::vector<uint8_t> once = game.Save();
  if (once.empty()) qor::test::FuzzFault();
  {
    qor::io::MemoryReader reader(once.data(), once.size());
    if (game.driver().Load(reader.Stream()) != 1 || !std::ranges::equal(game.SaveInPlace(), once)) qor::test::FuzzFault();
  }
  for (int i = 0; i < kSteppedCalls; ++i) game.driver().CycleStep(nullptr);
  if (game.SaveInPlace().empty()) qor::test::FuzzFault();
  return 0;
}
