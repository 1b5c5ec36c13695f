// The battle corpus: when QOR_BATTLE_CORPUS names a folder, every battle leaves its description
// (<seed>-NNNN.snapshot, when it is set up) and its outcome (<seed>-NNNN.space.result, when it ends) there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "battle/battle_setup.h"

namespace qor {

class BattleEngine;

// The corpus folder: QOR_BATTLE_CORPUS when set and not empty, read anew on every call.
std::optional<std::string> GetBattleCorpusDir();

// The corpus entries of one game flow: the entry of the battle being fought and the number of the last.
class BattleCorpus {
 public:
  // Closes any open entry; with a corpus folder, opens the next entry (named after the running game's
  // seed) whose files are not there yet and writes the battle's snapshot. A failed write keeps the entry
  // open for its result.
  void WriteBattleStart(const battle::BattleSetup& setup);
  // With an open entry: writes the engine's outcome as the entry's result and closes the entry.
  void WriteBattleResult(BattleEngine& engine);
  // Closes the open entry without writing it: a loaded game's battle is not the one the entry began.
  void Reset() { base_path_.clear(); }

  bool HasOpenEntry() const { return !base_path_.empty(); }
  // The open entry's path without its extension; empty when none is open.
  const std::string& BasePath() const { return base_path_; }
  // The number of the last entry opened (names passed over count too).
  int32_t EntriesOpened() const { return entries_opened_; }

  // The result text of the engine's battle (it must hold one).
  static std::string BuildResultText(BattleEngine& engine);

 private:
  std::string base_path_;
  int32_t entries_opened_ = 0;
};

}  // namespace qor
