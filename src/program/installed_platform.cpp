/*
 * Swaps this run's platform objects into the process-wide slots on construction and puts the
 * earlier ones back in reverse order on destruction. Instances must therefore end in the opposite
 * order to their creation.
 */
#include "program/installed_platform.h"

namespace qor::program {

// The initializers run in member order: own_ exists and the previous store is saved before
// RunSettings picks the store that registry_ is built on.
InstalledPlatform::InstalledPlatform(bool open_host_window, const std::string& install_dir)
    : previous_store_(minwin::InstallConfigStore(nullptr)), registry_(RunSettings(own_, install_dir)) {
  previous_registry_ = os::InstallRegistryBackend(&registry_);
  previous_cache_ = minwin::InstallModuleCache(&cache_);
  manager_.open_host_window = open_host_window;
  previous_manager_ = minwin::InstallWindowManager(&manager_);
  previous_toolkit_ = ui::InstallToolkitState(&toolkit_);
}

InstalledPlatform::~InstalledPlatform() {
  ui::InstallToolkitState(previous_toolkit_);
  minwin::InstallWindowManager(previous_manager_);
  minwin::InstallModuleCache(previous_cache_);
  os::InstallRegistryBackend(previous_registry_);
  minwin::InstallConfigStore(previous_store_);
}

minwin::ConfigStore& InstalledPlatform::RunSettings(minwin::ConfigStore& own, const std::string& install_dir) {
  if (install_dir.empty()) {
    minwin::LoadConfigStore(minwin::ResolveConfigPath());
    return *minwin::GetConfigStore();
  }
  // This branch loads no configuration file; the store holds just the folder given here when it is
  // installed.
  own.Set("install_dir", install_dir);
  minwin::InstallConfigStore(&own);
  return own;
}

}  // namespace qor::program
