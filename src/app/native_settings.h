// The native start-up layer's small settings and services: the AI kind of each side and the enhancements
// switch in config.ini (read on every call, so a change takes effect at once), the battle corpus folder,
// the text lookup that falls back to the strategy-text library, and the user's configuration folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/base/text_ref.h"

namespace qor::app {

// alliance_ai for side 1, empire_ai for side 2 (default "classic"), parsed exactly; 3 when it does not
// parse, and for any other side without reading the configuration.
int32_t GetConfiguredAiKind(int32_t side);
// Writes the kind's name for the side and saves config.ini; false for another side, a kind without a name
// or a failed save (the value stays in the store for this run).
bool SetConfiguredAiKind(int32_t side, int32_t kind);

// The override when set; else "enhancements" (default "1") is off only for "0", "false", "off" or "no" in
// any letter case.
bool EnhancementsEnabled();
// Writes "1" or "0" and saves config.ini (the answer); a set override takes the value too.
bool SetEnhancements(bool on);
void OverrideEnhancements(bool value);

// QOR_BATTLE_CORPUS when set and not empty.
std::optional<std::string> GetBattleCorpusFolder();
// The reference's text; an empty text of slot 2 is looked up once more in "orbword.dll", opened once.
std::string LoadTextRefWithFallback(TextRef ref);

// The variable's value through GetEnvironmentVariableA; empty when unset or when it changed between reads.
std::string GetEnvironmentString(const char* name);

}  // namespace qor::app
