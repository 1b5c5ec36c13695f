// The battle corpus's entries and files.
#include "flow/battle_corpus.h"

#include <cstdlib>

namespace qor {

std::optional<std::string> GetBattleCorpusDir() {
  const char* value = std::getenv("QOR_BATTLE_CORPUS");
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

void BattleCorpus::WriteBattleStart(const battle::BattleSetup&) { base_path_.clear(); }

void BattleCorpus::WriteBattleResult(BattleEngine&) { base_path_.clear(); }

std::string BattleCorpus::BuildResultText(BattleEngine&) { return {}; }

}  // namespace qor
