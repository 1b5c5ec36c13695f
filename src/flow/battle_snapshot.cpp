// The text battle snapshot's writer and strict reader.
#include "flow/battle_snapshot.h"

namespace qor::battle {

std::string WriteBattleSnapshot(const BattleSetup&) { return {}; }

BattleSetup ReadBattleSnapshot(std::string_view) { throw ParseError("not read"); }

std::optional<BattleSetup> TryReadBattleSnapshot(std::string_view text, std::string* error) {
  try {
    return ReadBattleSnapshot(text);
  } catch (const ParseError& failure) {
    if (error != nullptr) *error = failure.what();
    return std::nullopt;
  }
}

}  // namespace qor::battle
