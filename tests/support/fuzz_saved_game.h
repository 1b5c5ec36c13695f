// The saved games of the saved_game fuzz target: a game of the fuzz campaign played by a step driver and
// saved whole, with where its object tree ends, so that a fuzz input can keep the real save up to there and
// replace only what follows (the manager's tail, the legacy text tables, the session), which random cuts
// of a whole save seldom reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qor {
struct StaticData;
}  // namespace qor

namespace qor::test {

struct FuzzSavedGame {
  std::vector<uint8_t> bytes;
  // The offset of the manager's tail: the object tree ends here.
  size_t tree_end = 0;
};

// The input's first byte: even, the rest is a whole saved game; odd, the rest follows the running game's
// save (FuzzRunningGame) up to the end of its object tree.
inline constexpr uint8_t kFuzzWholeSave = 0;
inline constexpr uint8_t kFuzzTailOfSave = 1;

// A new game on the data, set up through the driver's loop, run `steps` whole steps and then on to the
// cycle state, with a message pending for the game and one queued for each player when `busy`; saved by
// the driver. Empty bytes (and why) when a part failed.
FuzzSavedGame SaveFuzzGame(std::shared_ptr<const StaticData> data, int32_t steps, uint32_t cycle_state, bool busy,
                           std::string* failure = nullptr);
// The game every saved_game input is loaded into, made once per process on the fuzz campaign's data;
// null when it could not be made.
const FuzzSavedGame* FuzzRunningGame(const std::shared_ptr<const StaticData>& data);

}  // namespace qor::test
