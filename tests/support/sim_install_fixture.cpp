/*
 * Puts a synthetic installation on disk and runs the application over it inside a test.
 * WriteTestInstallation builds an installation, or takes it from a small per-process cache, and
 * writes its files; the fixture's constructor then loads start-up assets from that folder, swaps
 * them into the toolkit state and creates the native host. Frame drives a single pass of the run
 * loop, and RunToStrategicPlay and RunSim go on from the host the constructor made. The ok flag is
 * set last, so the application may be used only when it is true. The destructor undoes the swap
 * after the host is gone.
 */
#include "support/sim_install_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <mutex>
#include <sstream>
#include <utility>

#include "app/app_globals.h"
#include "app/qor_sim_run.h"
#include "flow/battle_flow.h"
#include "minwin/message_queue.h"
#include "minwin/config_store.h"
#include "minwin/module_cache.h"
#include "install/config_file.h"
#include "install/synthetic_release.h"
#include "support/art_library.h"
#include "support/scoped_environment.h"
#include "ui/toolkit/text_ref_loader.h"

namespace qor::test {

// Works in two halves: the bytes come from the cache or a fresh build under the lock, then they
// are written to the folder outside it. Two calls with equal options therefore share one
// Installation object but each fill their own folder.
std::shared_ptr<const install::Installation> WriteTestInstallation(const std::string& folder,
                                                                   const install::InstallationOptions& options,
                                                                   std::string* failure) {
  // The fixtures write the same few installations test after test: each is built once per process, and
  // the last few are kept.
  constexpr size_t kKept = 6;
  static std::mutex mutex;
  static std::list<std::pair<install::InstallationOptions, std::shared_ptr<const install::Installation>>> built;
  std::shared_ptr<const install::Installation> installation;
  {
    // Held during the build as well, so two threads asking for the same options cannot both build
    // them.
    const std::lock_guard<std::mutex> lock(mutex);
    for (auto it = built.begin(); it != built.end() && installation == nullptr; ++it) {
      if (it->first == options) {
        // Splicing moves the node to the front without copying it, which keeps the list ordered by
        // last use. With entries A, B, C, a hit on C leaves C, A, B.
        built.splice(built.begin(), built, it);
        installation = built.front().second;
      }
    }
    if (installation == nullptr) {
      auto made = std::make_shared<install::Installation>();
      // A failed build returns before anything is cached, so the next call with these options
      // tries again.
      if (!install::BuildInstallation(options, made.get(), failure)) return nullptr;
      installation = made;
      built.emplace_front(options, installation);
      // A seventh entry pushes out the one used longest ago. Only the cache's reference goes:
      // callers still holding that installation keep it alive.
      if (built.size() > kKept) built.pop_back();
    }
  }
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path root = fs::absolute(folder, error);
  for (const std::string& sub : installation->folders()) fs::create_directories(root / sub, error);
  for (const auto& [name, bytes] : installation->files()) {
    const fs::path path = root / name;
    fs::create_directories(path.parent_path(), error);
    // The libraries of megabytes are linked; the small files are written, more quickly than a link is made.
    bool placed = false;
    if (installation->Library(name) != nullptr) {
      placed = PlaceFile(path.string(), bytes);
    } else {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
      placed = out.good();
    }
    if (!placed) {
      if (failure != nullptr) *failure = "cannot write " + path.string();
      return nullptr;
    }
  }
  std::ofstream config(root / install::kConfigFileName, std::ios::trunc);
  config << install::ConfigText(root.string());
  if (!config.good()) {
    if (failure != nullptr) *failure = "cannot write config.ini";
    return nullptr;
  }
  return installation;
}

// Each early return leaves ok_ false and host_ null, with the reason in failure_. The assets are
// loaded completely before the toolkit is pointed at them, so a load that throws leaves the
// toolkit state as it was.
SimInstallFixture::SimInstallFixture(app::ShellExtensions* extensions, const install::LibraryArt& art) {
  install_ = toolkit_.folder() + "/install";
  install::InstallationOptions options;
  options.systems = kSystems;
  options.art = art;
  installation_ = WriteTestInstallation(install_, options, &failure_);
  if (installation_ == nullptr) return;
  toolkit_.store().Set("install_dir", install_);
  try {
    ui::LoadStartupAssets(assets_, install_);
  } catch (const std::exception& error) {
    failure_ = error.what();
    return;
  }
  // Remembered for the destructor, because assets_ dies with the fixture and the toolkit must not
  // go on pointing at it.
  previous_assets_ = const_cast<ui::StartupAssetStore*>(toolkit_.toolkit().startup_assets);
  toolkit_.toolkit().startup_assets = &assets_;
  // As the program's start does: the windows' texts come from the libraries in their slots.
  ui::InstallTextRefLoader();
  host_ = std::make_unique<app::NativeHost>(extensions);
  host_->Initialize();
  host_->CreateApplication(minwin::GetModuleHandleA(nullptr), app::kStartAlways, "");
  ok_ = true;
}

// The host goes first, while the start-up assets it was created over are still in place. When ok_
// is false the swap was never made, so there is nothing to put back.
SimInstallFixture::~SimInstallFixture() {
  host_.reset();
  if (ok_) toolkit_.toolkit().startup_assets = previous_assets_;
}

bool SimInstallFixture::WriteData(const install::CampaignData& data) {
  std::string why;
  return install::SyntheticRelease::WriteFiles(std::filesystem::absolute(install_),
                                               install::SyntheticCampaignFiles(data), &why) == 1;
}

void SimInstallFixture::Frame() {
  application().OpenTickLatch();
  minwin::MSG message{};
  int32_t quit = 0;
  application().RunFrame(&message, &quit);
}

// The condition is tested before each frame and once more after the loop, so reaching the galaxy
// on the last of the 20000 frames still counts. The phase, the screen and the battle flow state
// must all agree in the same frame.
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

// The variable is set only until this returns. GoogleTest allows one capture per stream at a time,
// so a caller must not already be capturing standard output or standard error.
int32_t SimInstallFixture::RunSim(const std::string& text) {
  ScopedEnvironment sim("QOR_SIM", text.c_str());
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const int32_t code = app::QorSimRun(application());
  standard_output = ::testing::internal::GetCapturedStdout();
  error_output = ::testing::internal::GetCapturedStderr();
  return code;
}

// Binary mode keeps a carriage return at the end of a line where the file has one. A file that
// cannot be opened gives no lines, the same as an empty one.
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
