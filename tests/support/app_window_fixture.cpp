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
#include "support/synthetic_install.h"

namespace qor::test {

namespace {

// A solid picture with its two top corners cut to the key (index 0), so keyed copies show.
std::vector<uint8_t> ButtonDib(int32_t width, int32_t height, uint8_t level) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height), level);
  for (int32_t y = 0; y < 2 && y < height; ++y) {
    for (int32_t x = 0; x < 2 && x < width; ++x) {
      pixels[static_cast<size_t>(y * width + x)] = 0;
      pixels[static_cast<size_t>(y * width + width - 1 - x)] = 0;
    }
  }
  return GreyDib(width, height, pixels);
}

// A filled picture inside a frame four pixels wide.
std::vector<uint8_t> FramedDib(int32_t width, int32_t height, uint8_t fill, uint8_t frame) {
  return GreyDib(width, height, RingPixels(width, height, fill, frame, 4));
}

// Bands of grey from top to bottom.
std::vector<uint8_t> BandedDib(int32_t width, int32_t height) {
  return RowGreyDib(width, height, [](int32_t y) { return 20 + y / 16; });
}

void BuildDialogLibraryArt(ArtLibrary& art) {
  art.Bitmap(10621, FramedDib(412, 176, 80, 180))
      .Bitmap(10622, FramedDib(412, 176, 60, 180))
      .Bitmap(10623, FramedDib(412, 176, 40, 180))
      .Bitmap(10624, ButtonDib(58, 24, 170))
      .Bitmap(10625, ButtonDib(58, 24, 150))
      .Bitmap(10626, ButtonDib(58, 24, 140))
      .Bitmap(10627, ButtonDib(58, 24, 120))
      .String(4864, "Yes")
      .String(4865, "No")
      .String(4610, "Leave the game?")
      .String(4611, "A vote was called")
      .String(4612, "The connection was lost")
      .String(4614, "Waiting for the other player")
      .String(4617, "The game data differs")
      .String(4618, "Go on all the same?")
      .String(4619, "The starting data differs")
      .String(4620, "Start all the same?")
      .String(6413, "Vote")
      .String(6416, "Understood")
      .String(6417, "Understood");
}

}  // namespace

ArtLibrary DialogLibraryArt() {
  ArtLibrary art;
  AddBuiltOnce<&BuildDialogLibraryArt>(art);
  return art;
}

namespace {

void BuildCommonTextArt(ArtLibrary& art) {
  art.String(4096, "Kelvorath: Qorvessan");
  const char* tooltips[] = {"Galaxy size", "Play the Alliance", "Play the Empire", "Two players", "Saved games",
                            "Quit",        "Easy",              "Medium",          "Hard",        "Victory rule",
                            "Watch",       "Large",             "Medium galaxy",   "Small"};
  for (uint32_t i = 0; i < 14; ++i) art.String(4097 + i, tooltips[i]);
  art.String(4111, "Small galaxy").String(4192, "Standard victory").String(4193, "Capital victory");
  // The options screen's texts, each its number.
  for (uint32_t id = 4112; id <= 4146; ++id) art.String(id, "t" + std::to_string(id));
  for (uint32_t id = 4631; id <= 4639; ++id) art.String(id, "t" + std::to_string(id));
  art.String(4108, "Version ").String(4864, "OK");
}

}  // namespace

ArtLibrary CommonTextArt() {
  ArtLibrary art;
  AddBuiltOnce<&BuildCommonTextArt>(art);
  return art;
}

namespace {

void BuildCommonPictureArt(ArtLibrary& art) {
  art.Bitmap(20001, BandedDib(640, 480))
      .Bitmap(10001, ButtonDib(44, 47, 90))
      .Bitmap(10002, ButtonDib(44, 47, 100))
      .Bitmap(10003, ButtonDib(44, 47, 110))
      .Bitmap(10014, ButtonDib(44, 47, 95))
      .Bitmap(10015, ButtonDib(44, 47, 105))
      .Bitmap(10017, ButtonDib(24, 21, 200))
      .Bitmap(10018, ButtonDib(24, 21, 210))
      .Bitmap(10019, ButtonDib(24, 21, 220));
  struct Face {
    uint16_t first, pressed;
    int32_t width, height;
    uint8_t level;
  };
  const Face faces[] = {{11151, 10005, 51, 61, 130}, {11031, 10007, 62, 55, 140}, {11001, 10009, 62, 55, 150},
                        {11241, 10013, 40, 37, 160}, {11181, 10011, 63, 64, 170}, {11061, 11273, 51, 36, 180},
                        {11091, 11275, 49, 36, 185}, {11121, 11274, 45, 36, 190}, {10158, 10159, 42, 30, 120},
                        {11271, 11272, 33, 28, 125}};
  for (const Face& face : faces) {
    // Two frames each, so the strobe has something to step through; alike, so that a picture does not
    // depend on when the strobe ticked.
    art.Bitmap(face.first, ButtonDib(face.width, face.height, face.level))
        .Bitmap(static_cast<uint16_t>(face.first + 1), ButtonDib(face.width, face.height, face.level))
        .Bitmap(face.pressed, ButtonDib(face.width, face.height, 250));
  }
  // The options screen: its backdrop, the leave buttons (10020-10039, up, down and disabled of each), the
  // toggles, the row buttons, the slider tracks and knob and the row icons.
  art.Bitmap(20002, BandedDib(640, 480));
  for (uint16_t id = 10020; id <= 10039; ++id) art.Bitmap(id, ButtonDib(42, 42, static_cast<uint8_t>(60 + 3 * (id - 10020))));
  for (uint16_t id = 10040; id <= 10042; ++id) art.Bitmap(id, ButtonDib(19, 35, static_cast<uint8_t>(120 + 20 * (id - 10040))));
  for (uint16_t id = 10043; id <= 10045; ++id) art.Bitmap(id, ButtonDib(35, 22, static_cast<uint8_t>(130 + 20 * (id - 10043))));
  for (uint16_t id = 10046; id <= 10048; ++id) art.Bitmap(id, ButtonDib(42, 20, static_cast<uint8_t>(140 + 20 * (id - 10046))));
  for (uint16_t id = 10049; id <= 10051; ++id) art.Bitmap(id, ButtonDib(41, 20, static_cast<uint8_t>(145 + 20 * (id - 10049))));
  art.Bitmap(10052, ButtonDib(150, 20, 90)).Bitmap(10053, ButtonDib(150, 20, 95)).Bitmap(10054, ButtonDib(10, 16, 230));
  for (uint16_t id = 10055; id <= 10057; ++id) art.Bitmap(id, ButtonDib(32, 18, static_cast<uint8_t>(200 + 10 * (id - 10055))));
}

}  // namespace

ArtLibrary CommonPictureArt() {
  ArtLibrary art;
  AddBuiltOnce<&BuildCommonPictureArt>(art);
  return art;
}

void WriteFixtureLibraries(const std::string& folder) {
  MakeFolders(folder);
  ArtLibrary dialogs = DialogLibraryArt();
  ArtLibrary texts = CommonTextArt();
  ArtLibrary pictures = CommonPictureArt();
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
  StartupValues values = SyntheticInstallStartupValues();
  values["qordlog-dll-name"] = kFixtureDialogLibrary;
  values["baseword-dll-name"] = kFixtureTextLibrary;
  values["basepict-dll-name"] = kFixtureArtLibrary;
  values["orbview-dll-name"] = "ORBVIEW.DLL";
  values["orbword-dll-name"] = "ORBWORD.DLL";
  InstallStartupValues(assets_, values);
  host_ = std::make_unique<app::NativeHost>(extensions);
  host_->Initialize();
  host_->CreateApplication(minwin::GetModuleHandleA(nullptr),
                           app::kStartAlways | (windowed ? app::kStartWindowed : 0), "");
}

AppWindowFixture::~AppWindowFixture() {
  if (host_ != nullptr && host_->application() != nullptr && host_->application()->Handle() != 0) {
    minwin::DestroyWindow(host_->application()->Handle());
  }
  host_.reset();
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
    const uint8_t* row = logical.pixels + static_cast<size_t>(rect.top + y) * logical.pitch + rect.left;
    picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
  }
  return picture;
}

std::string AppWindowFixture::PictureFolder() { return test::SourceFolder("app/pictures"); }
std::string AppWindowFixture::OutputFolder() { return test::BuildFolder("picture_differences"); }

}  // namespace qor::test
