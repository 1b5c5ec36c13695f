/*
 * Moves the HUD preferences to and from a key-value store of strings, and supplies a store held in
 * memory. Loading starts from the defaults and replaces just the values it finds and can use, so
 * an empty store is valid input. Saving writes every preference under the same keys that loading
 * reads.
 */
#include "battle_ui/hud_preferences.h"

#include <charconv>
#include <cstdlib>

namespace qor::battle_ui {

namespace {

// The row's position picks the slot in HudPreferences::autoPause, and its first string becomes
// part of the stored key. Renaming a key orphans the choice saved under the old one.
constexpr AutoPauseEventRow kAutoPauseEvents[kAutoPauseEventCount] = {
    {"gravity_well", "Gravity well active",
     "Pause when an enemy gravity-well projector enters the battle, stopping all your jumps."},
    {"withdraw_threshold", "Ship below withdraw threshold",
     "Pause when one of your ships falls below its doctrine's withdrawal threshold."},
    {"carrier_lost", "Carrier lost", "Pause when one of your carriers is destroyed."},
    {"nullbeam", "Nullbeam charged", "Pause when a Ossarak nullbeam finishes charging."},
};

// The scales the HUD size choice offers, as stored percentages.
struct ScaleChoice {
  int64_t percent;
  float scale;
};
constexpr ScaleChoice kScaleChoices[] = {{85, 0.85f}, {100, 1.0f}, {115, 1.15f}, {130, 1.3f}, {150, 1.5f}};

std::string AutoPauseKey(int32_t index) {
  return HudSettingKey(std::string("autopause.") + std::string(AutoPauseEventInfo(index).key));
}

// An optional minus sign and decimal digits, nothing else, within 64 bits.
std::optional<int64_t> ParseWholeNumber(std::string_view text) {
  // A lone minus sign or empty text has no digits and is refused here. "85" passes; "+85", " 85"
  // and "85%" fail in the loop below.
  const size_t digits = !text.empty() && text.front() == '-' ? 1 : 0;
  if (text.size() == digits) return std::nullopt;
  for (size_t i = digits; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits too many for 64 bits pass the loop, and from_chars reports them as out of range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

const AutoPauseEventRow& AutoPauseEventInfo(int32_t index) {
  // An index out of range answers the last row, so the returned reference is valid for any
  // argument.
  return kAutoPauseEvents[index >= 0 && index < kAutoPauseEventCount ? index : kAutoPauseEventCount - 1];
}

std::string HudSettingKey(std::string_view name) { return "battle.hud." + std::string(name); }

HudPreferences LoadHudPreferences(const SettingsStore& store) {
  HudPreferences prefs;
  for (int32_t i = 0; i < kAutoPauseEventCount; ++i) {
    if (const std::optional<std::string> value = store.Get(AutoPauseKey(i))) {
      // Any stored text other than "1" turns the event off; a missing key keeps the default.
      prefs.autoPause[static_cast<size_t>(i)] = *value == "1" ? 1 : 0;
    }
  }
  if (const std::optional<std::string> value = store.Get(HudSettingKey("palette"))) {
    prefs.colourBlind = *value == "colorblind" ? 1 : 0;
  }
  if (const std::optional<std::string> value = store.Get(HudSettingKey("scale_percent"))) {
    if (const std::optional<int64_t> percent = ParseWholeNumber(*value)) {
      for (const ScaleChoice& choice : kScaleChoices) {
        // Only an offered percentage is taken. A stored 90 matches no choice and leaves the
        // default scale.
        if (choice.percent == *percent) prefs.scale = choice.scale;
      }
    }
  }
  return prefs;
}

void SaveHudPreferences(const HudPreferences& prefs, SettingsStore& store) {
  for (int32_t i = 0; i < kAutoPauseEventCount; ++i) {
    store.Set(AutoPauseKey(i), prefs.autoPause[static_cast<size_t>(i)] != 0 ? "1" : "0");
  }
  store.Set(HudSettingKey("palette"), prefs.colourBlind != 0 ? "colorblind" : "standard");
  // The half rounds to the nearest percent before the cast cuts off the fraction. 1.15f is
  // slightly below 1.15 and gives about 114.999998; without the half it would be saved as 114,
  // which loading matches to no choice.
  const auto percent = static_cast<int64_t>(static_cast<double>(prefs.scale) * 100 + 0.5);
  store.Set(HudSettingKey("scale_percent"), std::to_string(percent));
}

std::optional<std::string> MemorySettingsStore::Get(std::string_view key) const {
  const auto at = values_.find(key);
  if (at == values_.end()) return std::nullopt;
  return at->second;
}

// Replaces the value of a key already present, where emplace alone would leave the old one in
// place.
void MemorySettingsStore::Set(std::string_view key, std::string_view value) {
  const auto at = values_.find(key);
  if (at != values_.end()) {
    at->second = value;
  } else {
    values_.emplace(std::string(key), std::string(value));
  }
}

void MemorySettingsStore::Erase(std::string_view key) {
  const auto at = values_.find(key);
  if (at != values_.end()) values_.erase(at);
}

}  // namespace qor::battle_ui
