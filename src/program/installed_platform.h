// The platform's objects for one run of the program, installed while it lasts: the settings, the emulated
// registry over them, the module cache, the window manager and the toolkit's state.
#pragma once

#include <string>

#include "minwin/config_store.h"
#include "minwin/emulated_registry.h"
#include "minwin/module_cache.h"
#include "minwin/window_manager.h"
#include "os/win32_registry.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::program {

class InstalledPlatform {
 public:
  // The settings are the process's own store, read afresh from the configuration file the program resolves;
  // with an `install_dir` they are a store of the run's own in memory instead, naming that folder, and the
  // run leaves every configuration file as it was.
  explicit InstalledPlatform(bool open_host_window, const std::string& install_dir = std::string());
  ~InstalledPlatform();
  InstalledPlatform(const InstalledPlatform&) = delete;
  InstalledPlatform& operator=(const InstalledPlatform&) = delete;

  ui::ToolkitState& toolkit() { return toolkit_; }

 private:
  // The store the run's registry keeps its values in, made the current one.
  static minwin::ConfigStore& RunSettings(minwin::ConfigStore& own, const std::string& install_dir);

  minwin::ConfigStore own_;
  minwin::ConfigStore* previous_store_ = nullptr;
  minwin::EmulatedRegistry registry_;
  minwin::ModuleCache cache_;
  minwin::WindowManager manager_;
  ui::ToolkitState toolkit_;
  os::RegistryBackend* previous_registry_ = nullptr;
  minwin::ModuleCache* previous_cache_ = nullptr;
  minwin::WindowManager* previous_manager_ = nullptr;
  ui::ToolkitState* previous_toolkit_ = nullptr;
};

}  // namespace qor::program
