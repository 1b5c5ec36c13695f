// The player's battle HUD options (which alerts pause the battle, the palette, the interface scale), kept
// in a SettingsStore under keys beginning "battle.hud.", and the in-memory store the demonstration host
// and a headless screen use. Reading never fails: a malformed value falls back to the default.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "battle_ui/battle_screen_contracts.h"

namespace qor::battle_ui {

// The alerts that may pause the battle, in table order.
enum class AutoPauseEvent : uint8_t {
  kGravityWell = 0,
  kWithdrawThreshold = 1,
  kCarrierLost = 2,
  kNullbeam = 3,
};
inline constexpr int32_t kAutoPauseEventCount = 4;

struct AutoPauseEventRow {
  std::string_view key;
  std::string_view label;
  std::string_view description;
};

// The row of the event (index 0..3); the last row for any other index.
const AutoPauseEventRow& AutoPauseEventInfo(int32_t index);

struct HudPreferences {
  std::array<uint8_t, kAutoPauseEventCount> autoPause = {0, 0, 0, 1};  // only the Nullbeam alert pauses
  uint8_t colourBlind = 0;
  float scale = 1.0f;
  friend bool operator==(const HudPreferences&, const HudPreferences&) = default;
};

// "battle.hud." + name.
std::string HudSettingKey(std::string_view name);

HudPreferences LoadHudPreferences(const SettingsStore& store);
// The four alerts in table order, then the palette, then the scale.
void SaveHudPreferences(const HudPreferences& prefs, SettingsStore& store);

// Settings in memory, keys in byte order.
class MemorySettingsStore final : public SettingsStore {
 public:
  std::optional<std::string> Get(std::string_view key) const override;
  void Set(std::string_view key, std::string_view value) override;
  void Erase(std::string_view key) override;
  const std::map<std::string, std::string, std::less<>>& Values() const { return values_; }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace qor::battle_ui
