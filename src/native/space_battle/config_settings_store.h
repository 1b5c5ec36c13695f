// The live battle's own settings (the HUD's alerts, palette and size) kept as plain entries of config.ini,
// so they last from one battle and one run to the next. A value the file could not carry unchanged (a
// blank at either end, a tab or line break, or a "hex:" beginning of its own) is stored as "hex:" and two
// lower-case hex digits a byte. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "battle_ui/battle_screen_contracts.h"

namespace qor::native::space_battle {

// The text a value is stored as, and the value a stored text reads as: a "hex:" text of even length and
// digit pairs alone is decoded, any other text is the value itself.
std::string EncodeSettingValue(std::string_view value);
std::string DecodeSettingValue(std::string_view stored);

class ConfigSettingsStore final : public battle_ui::SettingsStore {
 public:
  // Saves go to the settings file as it is now (GetConfigFilePath). The store itself is asked for at every
  // call, since the program may install another for a while.
  ConfigSettingsStore();

  // An empty stored value counts as absent.
  std::optional<std::string> Get(std::string_view key) const override;
  // Each change is saved at once; a failed save keeps the value in memory for the next one.
  void Set(std::string_view key, std::string_view value) override;
  void Erase(std::string_view key) override;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace qor::native::space_battle
