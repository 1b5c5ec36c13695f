// The platform and toolkit objects a shell test runs over: a window manager, a configuration store backing
// the emulated registry, a module cache reading from the store's install folder, the toolkit's state with
// a full set of start-up values, and a scratch folder removed afterwards.
#pragma once

#include <string>
#include <vector>

#include "minwin/config_store.h"
#include "minwin/emulated_registry.h"
#include "minwin/module_cache.h"
#include "support/message_sequence.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::test {

class ToolkitFixture {
 public:
  ToolkitFixture();
  ~ToolkitFixture();
  ToolkitFixture(const ToolkitFixture&) = delete;
  ToolkitFixture& operator=(const ToolkitFixture&) = delete;

  minwin::ConfigStore& store() { return store_; }
  ui::ToolkitState& toolkit() { return toolkit_; }
  minwin::WindowManager& manager() { return *manager_; }
  // A fresh folder of the test's own.
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  InstalledWindowManager manager_;
  minwin::ConfigStore store_;
  minwin::EmulatedRegistry registry_{store_};
  minwin::ModuleCache cache_;
  ui::ToolkitState toolkit_;
  ui::StartupAssetStore assets_;
  minwin::ConfigStore* previous_store_ = nullptr;
  os::RegistryBackend* previous_registry_ = nullptr;
  minwin::ModuleCache* previous_cache_ = nullptr;
  ui::ToolkitState* previous_toolkit_ = nullptr;
};

// Makes the folder and its missing parents.
void MakeFolders(const std::string& path);
// An empty file (its folder made first).
void TouchFile(const std::string& path);
// A placeholder copy of the classic release: RORUZU.EXE, the fourteen libraries, GData, EData and
// MDATA/MDATA.000, all empty, leaving out the items named (as they are written here).
void MakeInstallFolder(const std::string& folder, const std::vector<std::string>& left_out = {});

}  // namespace qor::test
