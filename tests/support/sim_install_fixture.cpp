#include "support/sim_install_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app_globals.h"
#include "app/qor_sim_run.h"
#include "flow/battle_flow.h"
#include "minwin/message_queue.h"
#include "minwin/config_store.h"
#include "minwin/module_cache.h"
#include "support/app_window_fixture.h"
#include "support/scoped_environment.h"
#include "support/synthetic_install.h"
#include "support/synthetic_release.h"
#include "ui/toolkit/text_ref_loader.h"

namespace qor::test {

SimInstallFixture::SimInstallFixture(app::ShellExtensions* extensions, bool window_art) {
  install_ = toolkit_.folder() + "/install";
  if (!WriteSyntheticInstall(install_, kSystems, &failure_)) return;
  if (window_art) {
    // Under the names the install's executable gives the three libraries.
    const StartupValues values = SyntheticInstallStartupValues();
    ArtLibrary dialogs = DialogLibraryArt();
    ArtLibrary texts = CommonTextArt();
    ArtLibrary pictures = CommonPictureArt();
    if (dialogs.Open(install_, values.at("qordlog-dll-name")) == nullptr ||
        texts.Open(install_, values.at("baseword-dll-name")) == nullptr ||
        pictures.Open(install_, values.at("basepict-dll-name")) == nullptr) {
      failure_ = "cannot write the window libraries";
      return;
    }
  }
  toolkit_.store().Set("install_dir", install_);
  try {
    ui::LoadStartupAssets(assets_, install_);
  } catch (const std::exception& error) {
    failure_ = error.what();
    return;
  }
  previous_assets_ = const_cast<ui::StartupAssetStore*>(toolkit_.toolkit().startup_assets);
  toolkit_.toolkit().startup_assets = &assets_;
  // As the program's start does: the windows' texts come from the libraries in their slots.
  ui::InstallTextRefLoader();
  host_ = std::make_unique<app::NativeHost>(extensions);
  host_->Initialize();
  host_->CreateApplication(minwin::GetModuleHandleA(nullptr), app::kStartAlways, "");
  ok_ = true;
}

SimInstallFixture::~SimInstallFixture() {
  host_.reset();
  if (ok_) toolkit_.toolkit().startup_assets = previous_assets_;
}

bool SimInstallFixture::WriteData(const CampaignData& data) {
  std::string why;
  return SyntheticRelease::WriteFiles(std::filesystem::absolute(install_), SyntheticCampaignFiles(data), &why) == 1;
}

void SimInstallFixture::Frame() {
  application().OpenTickLatch();
  minwin::MSG message{};
  int32_t quit = 0;
  application().RunFrame(&message, &quit);
}

bool SimInstallFixture::RunToStrategicPlay() {
  app::AppSetGameParameters(1, 1, 1, 77, 1, 2);
  app::AppQuitQorvessan(kPhaseNewGame);
  const auto ready = [&] {
    return application().GetUiPhase() == kPhaseGalaxy && application().GalaxyScreen() != nullptr &&
           app::AppBattleFlowState() == kFlowStrat;
  };
  for (int32_t frame = 0; frame < 20000 && !ready(); ++frame) Frame();
  return ready();
}

int32_t SimInstallFixture::RunSim(const std::string& text) {
  ScopedEnvironment sim("QOR_SIM", text.c_str());
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const int32_t code = app::QorSimRun(application());
  standard_output = ::testing::internal::GetCapturedStdout();
  error_output = ::testing::internal::GetCapturedStderr();
  return code;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace qor::test
