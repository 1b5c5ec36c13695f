/*
 * Answers small start-up questions from the configuration store, the environment and the toolkit
 * state, keeping no copies of its own. The setters change the store in memory and then save the
 * whole file. The enhancements switch has two sources, and the toolkit's override wins over the
 * store, which is why its setter writes to both.
 */
#include "app/native_settings.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "ai/ai_kinds.h"
#include "minwin/config_store.h"
#include "minwin/module.h"
#include "minwin/module_cache.h"
#include "minwin/process_services.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::app {

namespace {

const char* AiKey(int32_t side) { return side == 1 ? "alliance_ai" : "empire_ai"; }

bool IsFalseWord(std::string value) {
  // The cast matters because tolower is undefined for negative char values. "OFF" matches after
  // lowering; " off" with a leading space does not.
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return value == "0" || value == "false" || value == "off" || value == "no";
}

bool SaveConfig(minwin::ConfigStore& store) { return store.SaveToFile(minwin::GetConfigFilePath()); }

}  // namespace

int32_t GetConfiguredAiKind(int32_t side) {
  if (side != 1 && side != 2) return 3;
  const minwin::ConfigStore* store = minwin::GetConfigStore();
  const std::string value = store != nullptr ? store->Get(AiKey(side), "classic") : std::string("classic");
  const int32_t kind = ParseAiKind(value.c_str());
  return kind == 0 ? 3 : kind;
}

bool SetConfiguredAiKind(int32_t side, int32_t kind) {
  const char* name = AiKindName(kind);
  minwin::ConfigStore* store = minwin::GetConfigStore();
  // Everything is checked before the store is touched, so a refused call changes nothing.
  if ((side != 1 && side != 2) || name == nullptr || store == nullptr) return false;
  store->Set(AiKey(side), name);
  return SaveConfig(*store);
}

bool EnhancementsEnabled() {
  const ui::ToolkitState* state = ui::CurrentToolkitState();
  // A toolkit state that does not exist yet counts as no override, and a missing store further
  // down means on.
  if (state != nullptr && state->enhancements_override_set) return state->enhancements_override;
  const minwin::ConfigStore* store = minwin::GetConfigStore();
  if (store == nullptr) return true;
  return !IsFalseWord(store->Get("enhancements", "1"));
}

bool SetEnhancements(bool on) {
  ui::ToolkitState& state = ui::Toolkit();
  // Without this, EnhancementsEnabled would keep answering the old override after the user's
  // change.
  if (state.enhancements_override_set) state.enhancements_override = on;
  minwin::ConfigStore* store = minwin::GetConfigStore();
  if (store == nullptr) return false;
  store->Set("enhancements", on ? "1" : "0");
  return SaveConfig(*store);
}

void OverrideEnhancements(bool value) {
  ui::ToolkitState& state = ui::Toolkit();
  state.enhancements_override_set = true;
  state.enhancements_override = value;
}

std::optional<std::string> GetBattleCorpusFolder() {
  const char* value = std::getenv("QOR_BATTLE_CORPUS");
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string LoadTextRefWithFallback(TextRef ref) {
  std::string text = LoadTextRef(ref);
  // The upper 16 bits hold the slot and the lower 16 the string's number: 0x00020005 is string 5
  // of slot 2.
  if (!text.empty() || (ref >> 16) != 2) return text;
  ui::ToolkitState& state = ui::Toolkit();
  if (!state.fallback_text_module_tried) {
    // Set before loading, so a library that cannot be found is not searched for again at every
    // empty text.
    state.fallback_text_module_tried = true;
    state.fallback_text_module = minwin::LoadModuleSearched("orbword.dll");
  }
  if (state.fallback_text_module != nullptr) state.fallback_text_module->LoadStringText(ref & 0xFFFF, &text);
  return text;
}

std::string GetEnvironmentString(const char* name) {
  // The size asked for includes the terminating null while the second answer does not: "abc" needs
  // 4 and then gives 3. A second answer of 4 or more means the value grew in between.
  const uint32_t needed = minwin::GetEnvironmentVariableA(name, nullptr, 0);
  if (needed == 0) return std::string();
  std::vector<char> buffer(needed, '\0');
  const uint32_t got = minwin::GetEnvironmentVariableA(name, buffer.data(), needed);
  if (got == 0 || got >= needed) return std::string();
  return std::string(buffer.data(), got);
}

}  // namespace qor::app
