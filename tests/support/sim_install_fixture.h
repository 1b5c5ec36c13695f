// The application over an invented installation, as the program builds it: the platform's objects, the
// start-up values read from the invented RORUZU.EXE, the native host and its application, whose game runs
// on the installation's data files. For the match runner's and the saved games' cases.
#pragma once

#include <memory>
#include <string>

#include "app/native_host.h"
#include "app/qorvessan_application.h"
#include "support/synthetic_campaign.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::test {

class SimInstallFixture {
 public:
  // The galaxy of the AI campaign's data with this many systems.
  static constexpr int32_t kSystems = 24;

  // `extensions` (may be null: the defaults) must outlive the fixture. With `window_art` the install's
  // dialog, text and art libraries are the application window fixture's instead of empty files, so the
  // screens that draw from them (the Saved Games screen and its questions) open whole.
  explicit SimInstallFixture(app::ShellExtensions* extensions = nullptr, bool window_art = false);
  ~SimInstallFixture();
  SimInstallFixture(const SimInstallFixture&) = delete;
  SimInstallFixture& operator=(const SimInstallFixture&) = delete;

  bool ok() const { return ok_; }
  const std::string& failure() const { return failure_; }
  const std::string& install() const { return install_; }
  // A path in the fixture's scratch folder.
  std::string Path(const std::string& name) const { return toolkit_.folder() + "/" + name; }
  app::NativeHost& host() { return *host_; }
  app::QorvessanApplication& application() { return *host_->application(); }
  ToolkitFixture& toolkit() { return toolkit_; }

  // The install's data files written again from the campaign data; the next new game reads them.
  bool WriteData(const CampaignData& data);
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
  std::unique_ptr<app::NativeHost> host_;
  bool ok_ = false;
  std::string failure_;
};

// The file's lines, without their line breaks.
std::vector<std::string> ReadLines(const std::string& path);
std::string ReadText(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace qor::test
