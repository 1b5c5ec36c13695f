// The interactive application over invented libraries: the toolkit fixture with Liberation Sans as
// "Arial", start-up values naming the libraries, the dialog library (slot 12), the common texts (slot 1)
// and the common art (slot 8) built as PE DLLs in an invented installation folder, a native host with its
// application (640 x 480), and the screen read back as a picture. Input arrives as posted window
// messages, delivered by Pump.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/native_host.h"
#include "app/qorvessan_application.h"
#include "support/art_library.h"
#include "support/font_folder.h"
#include "support/picture_file.h"
#include "support/player_test_parts.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::test {

// The libraries' file names as the fixture's start-up values give them.
inline constexpr const char* kFixtureDialogLibrary = "QORDLOG.DLL";
inline constexpr const char* kFixtureTextLibrary = "BASEWORD.DLL";
inline constexpr const char* kFixtureArtLibrary = "BASEPICT.DLL";

// Writes the three libraries (install/common_library_art.h) into the folder.
void WriteFixtureLibraries(const std::string& folder);

// Extensions whose LAN session runs a script at the start of each frame of the run loop, so input can be
// queued once a screen is up. The script answers false while it waits for its first step (its frame count
// stays 0); past frame 1000 of its own the run is ended (exit code 99), so a broken script cannot hang.
class ScriptedInputExtensions : public app::ShellExtensions {
 public:
  using Script = std::function<bool(app::QorvessanApplication& application, int32_t frame)>;
  std::unique_ptr<app::LanSession> CreateLanSession() override;
  // The human is the player bridge's player over recording parts.
  std::unique_ptr<PlayerController> CreateHumanController(app::QorvessanApplication& application,
                                                          int32_t side) override;
  TestPlayerParts parts;
  Script script;
  int32_t frame = 0;
};

class AppWindowFixture {
 public:
  // `extensions` (null: the defaults) must outlive the fixture. `windowed` picks the start flags.
  explicit AppWindowFixture(app::ShellExtensions* extensions = nullptr, bool windowed = false);
  ~AppWindowFixture();
  AppWindowFixture(const AppWindowFixture&) = delete;
  AppWindowFixture& operator=(const AppWindowFixture&) = delete;

  ToolkitFixture& toolkit() { return toolkit_; }
  app::NativeHost& host() { return *host_; }
  app::QorvessanApplication& application() { return *host_->application(); }
  const std::string& install() const { return install_; }
  // Creates and shows the application window (its first activation starts phase 1), then pumps.
  void Open();
  // Delivers every pending message (paints included), at most `limit`.
  void Pump(int32_t limit = 2000);
  // Raw input as the host pump queues it: a key, a left click at a screen point.
  void QueueKey(int32_t key, bool down, bool repeat = false);
  void QueueClick(int32_t x, int32_t y);
  GreyPicture ScreenPicture(const minwin::RECT& rect) const;
  static std::string PictureFolder();
  static std::string OutputFolder();

 private:
  ToolkitFixture toolkit_;
  FontFolder fonts_;
  ui::StartupAssetStore assets_;
  std::string install_;
  std::unique_ptr<app::NativeHost> host_;
};

}  // namespace qor::test
