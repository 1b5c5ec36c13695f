/*
 * Swaps the fixture's own configuration store, registry backend, module cache and toolkit state in
 * for the installed ones, and keeps the pointers the install calls return so the destructor can
 * put them back. Fixtures that overlap must therefore end in the reverse order of their making.
 * The free functions below lay out empty files and folders that pass for an installation.
 */
#include "support/toolkit_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "os/win32_registry.h"
#include "support/startup_asset_builder.h"

namespace qor::test {

ToolkitFixture::ToolkitFixture() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "toolkit";
  // A parameterised test's names hold slashes: one folder, not a folder in another left behind.
  std::replace(name.begin(), name.end(), '/', '_');
  // The process id and test name keep parallel runs apart: test "Shell/Open.Works/0" in process 41
  // gets "qor_shell_41_Shell_Open.Works_0".
  folder_ = (std::filesystem::temp_directory_path() / ("qor_shell_" + std::to_string(::getpid()) + "_" + name)).string();
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
  previous_store_ = minwin::InstallConfigStore(&store_);
  previous_registry_ = os::InstallRegistryBackend(&registry_);
  previous_cache_ = minwin::InstallModuleCache(&cache_);
  previous_toolkit_ = ui::InstallToolkitState(&toolkit_);
  InstallStartupValues(assets_, install::FullStartupValues());
}

ToolkitFixture::~ToolkitFixture() {
  // Restored in the reverse order of the constructor, while the members are still alive, so no
  // installed pointer outlives its object.
  ui::InstallToolkitState(previous_toolkit_);
  minwin::InstallModuleCache(previous_cache_);
  os::InstallRegistryBackend(previous_registry_);
  minwin::InstallConfigStore(previous_store_);
  std::error_code ignored;
  // The error-code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(folder_, ignored);
}

void MakeFolders(const std::string& path) { std::filesystem::create_directories(path); }

void TouchFile(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  ASSERT_TRUE(out.good()) << path;
}

}  // namespace qor::test

namespace qor::test {

void MakeInstallFolder(const std::string& folder, const std::vector<std::string>& left_out) {
  auto wanted = [&left_out](const std::string& item) {
    return std::find(left_out.begin(), left_out.end(), item) == left_out.end();
  };
  MakeFolders(folder);
  const char* files[] = {"RORUZU.EXE",   "LEAGTALK.DLL", "LEAGPICT.DLL", "DRAWFAULT.DLL", "BASEPICT.DLL",
                         "DOMTALK.DLL",  "DOMPICT.DLL",  "LOREPICT.DLL", "LOREWORD.DLL",  "UNITPICT.DLL",
                         "QORDLOG.DLL",  "ORBVIEW.DLL",  "BASEWORD.DLL", "ORBWORD.DLL",   "FRAYWORD.DLL",
                         "MDATA/MDATA.000"};
  for (const char* file : files) {
    // Leaving out "MDATA/MDATA.000" leaves out the MDATA folder too, since only TouchFile makes it
    // here.
    if (wanted(file)) TouchFile(folder + "/" + file);
  }
  for (const char* sub : {"GData", "EData"}) {
    if (wanted(sub)) MakeFolders(folder + "/" + sub);
  }
}

}  // namespace qor::test
