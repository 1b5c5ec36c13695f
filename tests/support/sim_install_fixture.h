// The application over the invented installation (install/installation.h), as the program builds it: the
// platform's objects, the start-up values read from the invented RORUZU.EXE, the native host and its
// application, whose game runs on the installation's data files. For the match runner's and the saved
// games' cases, and under the interface self-tests' fixture.
#pragma once

#include <memory>
#include <string>

#include "app/native_host.h"
#include "app/qorvessan_application.h"
#include "install/installation.h"
#include "support/synthetic_campaign.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::test {

class SimInstallFixture {
 public:
  // The galaxy of the AI campaign's data with this many systems at galaxy size 3 (install::InstallationGalaxy).
  static constexpr int32_t kSystems = 24;

  // `extensions` (may be null: the defaults) must outlive the fixture. The installation is the whole one
  // (its galaxy of kSystems systems) unless `art` asks for less.
  explicit SimInstallFixture(app::ShellExtensions* extensions = nullptr,
                             const install::LibraryArt& art = install::LibraryArt());
  ~SimInstallFixture();
  SimInstallFixture(const SimInstallFixture&) = delete;
  SimInstallFixture& operator=(const SimInstallFixture&) = delete;

  bool ok() const { return ok_; }
  const std::string& failure() const { return failure_; }
  const std::string& install() const { return install_; }
  // What was written into it.
  const install::Installation& installation() const { return *installation_; }
  // A path in the fixture's scratch folder.
  std::string Path(const std::string& name) const { return toolkit_.folder() + "/" + name; }
  app::NativeHost& host() { return *host_; }
  app::QorvessanApplication& application() { return *host_->application(); }
  ToolkitFixture& toolkit() { return toolkit_; }

  // The install's data files written again from the campaign data; the next new game reads them.
  bool WriteData(const install::CampaignData& data);
  // One frame of the application's run loop, its tick interval over.
  void Frame();
  // A new single-player game of side 1 run frame by frame until strategic play shows its galaxy screen;
  // false when it never did.
  bool RunToStrategicPlay();

  // QorSimRun under QOR_SIM = text; its exit code, standard error kept in `error_output` and standard
  // output in `standard_output`.
  int32_t RunSim(const std::string& text);
  std::string error_output;
  std::string standard_output;

 private:
  ToolkitFixture toolkit_;
  ui::StartupAssetStore assets_;
  ui::StartupAssetStore* previous_assets_ = nullptr;
  std::string install_;
  std::shared_ptr<const install::Installation> installation_;
  std::unique_ptr<app::NativeHost> host_;
  bool ok_ = false;
  std::string failure_;
};

// The installation of the options written into the folder as qor_synthetic_install writes it, built once
// per process and each library a link to a file of it written once (see PlaceFile); what was written, or
// null (and why).
std::shared_ptr<const install::Installation> WriteTestInstallation(const std::string& folder,
                                                                   const install::InstallationOptions& options,
                                                                   std::string* failure);

// The file's lines, without their line breaks.
std::vector<std::string> ReadLines(const std::string& path);
std::string ReadText(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace qor::test
