// The interface self-test's own copy of the settings: made current before its first group, so that no
// choice a group clicks (an opponent's AI, the enhancements) is ever saved to the user's config.ini, and
// switched back, the copy deleted, when the run ends or a failure leaves it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "minwin/config_store.h"

namespace qor::smoke {

class TemporaryConfig {
 public:
  // Saves the installed store (an empty one when none is) to a new file in the system's temporary folder
  // and switches the settings to it; throws the check "temporary config created" when either fails, with
  // nothing switched and no copy left.
  TemporaryConfig();
  // Switches back to the user's store and path, then removes the copy (errors ignored).
  ~TemporaryConfig();
  TemporaryConfig(const TemporaryConfig&) = delete;
  TemporaryConfig& operator=(const TemporaryConfig&) = delete;

  // The settings file in force when the run began, and the copy.
  const std::string& UserPath() const { return user_path_; }
  const std::string& Path() const { return path_; }

 private:
  std::string user_path_;
  std::string path_;
  std::unique_ptr<minwin::ConfigFileSwitch> switch_;
};

// "qorvessan_ai_menu_smoke_" + the monotonic clock in nanoseconds + ".ini" in the system's temporary folder;
// empty when there is no such folder.
std::string TemporaryConfigPath();

}  // namespace qor::smoke
