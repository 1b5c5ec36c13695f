/*
 * Runs the application inside a test, over generated libraries and with its messages pumped by
 * hand. The constructor puts the font, libraries, configuration and start-up values in place
 * before it initializes the host and creates the application. Open makes the window, Pump delivers
 * the queued input, and ScreenPicture copies the result from the screen surface. The session made
 * by ScriptedInputExtensions keeps its frame count in the extensions object, so a test can read
 * it.
 */
#include "support/app_window_fixture.h"

#include <gtest/gtest.h>

#include <vector>

#include "minwin/gdi_state.h"
#include "minwin/host_clock.h"
#include "minwin/message_queue.h"
#include "minwin/screen_surface.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "sim/player_controller.h"
#include "support/test_folders.h"
#include "ui/player/human_player.h"
#include "support/game_window_fixture.h"
#include "install/common_library_art.h"
#include "install/startup_values.h"
#include "support/startup_asset_builder.h"

namespace qor::test {

// Each Open both writes a DLL and loads it, so a library that cannot be loaded fails here. The
// locals release their modules on return, while the files stay in the folder.
void WriteFixtureLibraries(const std::string& folder) {
  MakeFolders(folder);
  ArtLibrary dialogs = install::DialogLibraryArt();
  ArtLibrary texts = install::CommonTextArt();
  ArtLibrary pictures = install::CommonPictureArt();
  EXPECT_NE(dialogs.Open(folder, kFixtureDialogLibrary), nullptr);
  EXPECT_NE(texts.Open(folder, kFixtureTextLibrary), nullptr);
  EXPECT_NE(pictures.Open(folder, kFixtureArtLibrary), nullptr);
}

namespace {

class ScriptedLan : public app::LanSession {
 public:
  explicit ScriptedLan(ScriptedInputExtensions& owner) : owner_(owner) {}
  void PollFrame(app::QorvessanApplication& application) override {
    if (owner_.script == nullptr) return;
    if (owner_.frame > 1000) {
      minwin::PostQuitMessage(99);
      return;
    }
    // Frame 0 repeats until the script answers true; after that its answer no longer matters. A
    // script answering false, true, false is called with frames 0, 0, 1 and leaves the count at 2.
    if (owner_.script(application, owner_.frame) || owner_.frame > 0) ++owner_.frame;
  }

 private:
  ScriptedInputExtensions& owner_;
};

}  // namespace

std::unique_ptr<app::LanSession> ScriptedInputExtensions::CreateLanSession() {
  return std::make_unique<ScriptedLan>(*this);
}

std::unique_ptr<PlayerController> ScriptedInputExtensions::CreateHumanController(app::QorvessanApplication&,
                                                                                int32_t side) {
  return player::MakeHumanPlayer(side, parts);
}

AppWindowFixture::AppWindowFixture(app::ShellExtensions* extensions, bool windowed) {
  EXPECT_TRUE(fonts_.AddLiberation("ARIAL.TTF")) << "needs " << kLiberationFolder;
  install_ = toolkit_.folder() + "/install";
  WriteFixtureLibraries(install_);
  // A configuration file of its own, so the registry's writes are kept.
  toolkit_.store().Load(toolkit_.folder() + "/config.ini");
  toolkit_.store().Set("install_dir", install_);
  install::StartupValues values = install::InstallationStartupValues();
  values["qordlog-dll-name"] = kFixtureDialogLibrary;
  values["baseword-dll-name"] = kFixtureTextLibrary;
  values["basepict-dll-name"] = kFixtureArtLibrary;
  // WriteFixtureLibraries makes no file for this name or the next.
  values["orbview-dll-name"] = "ORBVIEW.DLL";
  values["orbword-dll-name"] = "ORBWORD.DLL";
  InstallStartupValues(assets_, values);
  host_ = std::make_unique<app::NativeHost>(extensions);
  host_->Initialize();
  host_->CreateApplication(minwin::GetModuleHandleA(nullptr),
                           app::kStartAlways | (windowed ? app::kStartWindowed : 0), "");
}

AppWindowFixture::~AppWindowFixture() {
  // The window must go while its application still exists, so this comes before the host is reset.
  if (host_ != nullptr && host_->application() != nullptr && host_->application()->Handle() != 0) {
    minwin::DestroyWindow(host_->application()->Handle());
  }
  host_.reset();
  // assets_ is declared after toolkit_ and so destroyed first; the toolkit must not be left
  // pointing at it.
  toolkit_.toolkit().startup_assets = nullptr;
}

void AppWindowFixture::Open() {
  ASSERT_TRUE(application().Create(false));
  application().Show(minwin::SW_SHOW);
  Pump();
}

void AppWindowFixture::Pump(int32_t limit) {
  minwin::MSG message{};
  for (int32_t guard = 0; guard < limit && minwin::PeekMessageA(&message, 0, 0, 0, minwin::PM_REMOVE) != 0; ++guard) {
    if (message.message == minwin::WM_QUIT) {
      // Kept for the test to see: the run would end here.
      minwin::PostQuitMessage(static_cast<int32_t>(message.wParam));
      // Without this the quit just posted again would be fetched over and over until the limit ran
      // out.
      break;
    }
    minwin::TranslateMessage(&message);
    minwin::DispatchMessageA(&message);
  }
}

void AppWindowFixture::QueueKey(int32_t key, bool down, bool repeat) { GameWindowFixture::QueueKey(key, down, repeat); }

void AppWindowFixture::QueueClick(int32_t x, int32_t y) { GameWindowFixture::QueueClick(x, y); }

GreyPicture AppWindowFixture::ScreenPicture(const minwin::RECT& rect) const {
  const minwin::mwgdi::Surface logical = minwin::mwgdi::GetScreenSurface();
  GreyPicture picture;
  picture.width = rect.right - rect.left;
  picture.height = rect.bottom - rect.top;
  for (int32_t y = 0; y < picture.height; ++y) {
    // One byte is one pixel. A rect from (10, 20) to (14, 22) gives 4 x 2 pixels, its rows
    // starting at 20 and 21 times the pitch, plus 10. Nothing is clipped, so the rect must lie
    // within the surface.
    const uint8_t* row = logical.pixels + static_cast<size_t>(rect.top + y) * logical.pitch + rect.left;
    picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
  }
  return picture;
}

std::string AppWindowFixture::PictureFolder() { return test::SourceFolder("app/pictures"); }
std::string AppWindowFixture::OutputFolder() { return test::BuildFolder("picture_differences"); }

}  // namespace qor::test
