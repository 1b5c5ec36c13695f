/*
 * Builds a real application window over the toolkit fixture so that window tests can open art,
 * queue input and read back what was drawn. Construction creates the window, realises a grey
 * palette through its DC and delivers the pending messages. Queued keys and clicks only wait in
 * the input queue; Pump is what carries them to the windows, so a test queues, pumps and then
 * reads the picture. Because the palette is a grey ramp, the palette indices read from the screen
 * serve directly as grey levels.
 */
#include "support/game_window_fixture.h"

#include <gtest/gtest.h>

#include <vector>

#include "minwin/config_store.h"
#include "minwin/device_context.h"
#include "minwin/gdi_state.h"
#include "minwin/host_clock.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/screen_surface.h"
#include "minwin/window.h"
#include "minwin/window_paint.h"
#include "support/test_folders.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_window.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::test {

namespace {

constexpr uint32_t kPopupVisible = 0x80000000u | 0x10000000u;

}  // namespace

// The checks are EXPECTs, so a missing font or failed creation marks the test failed but does not
// stop the constructor.
GameWindowFixture::GameWindowFixture() {
  EXPECT_TRUE(fonts_.AddLiberation("ARIAL.TTF")) << "needs " << kLiberationFolder;
  app_ = std::make_unique<ui::QorApp>(nullptr, "ToolkitTestApp", kPopupVisible, 0, 0, 640, 480, nullptr, 0, nullptr,
                                      nullptr, 0, 0, &resources_);
  EXPECT_TRUE(app_->Create(false));
  // A grey ramp: between the static colours each index shows its own grey level.
  std::vector<uint8_t> storage(sizeof(minwin::LOGPALETTE) + 255 * sizeof(minwin::PALETTEENTRY));
  auto* grey = reinterpret_cast<minwin::LOGPALETTE*>(storage.data());
  grey->palVersion = 0x300;
  grey->palNumEntries = 256;
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<uint8_t>(i);
    grey->palPalEntry[i] = minwin::PALETTEENTRY{level, level, level, 0};
  }
  const minwin::HDC dc = minwin::GetDC(app_->Handle());
  ui::RealizeGamePalette(dc, minwin::CreatePalette(grey));
  minwin::ReleaseDC(app_->Handle(), dc);
  Pump();
}

// The palette is released through a DC of the window, so this must come before the handle is
// destroyed.
GameWindowFixture::~GameWindowFixture() {
  const minwin::HDC dc = minwin::GetDC(app_->Handle());
  ui::ReleaseGamePalette(dc);
  minwin::ReleaseDC(app_->Handle(), dc);
  app_->DestroyHandle();
  app_.reset();
}

minwin::HMODULE GameWindowFixture::OpenArt(ArtLibrary& art, const std::string& file_name, int32_t slot) {
  if (art.Open(toolkit_.folder(), file_name) == nullptr) return nullptr;
  const std::string path = toolkit_.folder() + "/" + file_name;
  // The strategic screen gives the strategy screens' library back when it closes and opens it again by its
  // start-up name from the game folder: the test's library lies there too, under that name.
  if (slot == ui::kStrategyScreenSlot) {
    // Only this slot needs the second placement under the start-up name. The registry location is
    // written only when none can be read, so one set earlier by the test stays.
    const std::string classic = ui::StartupText(ui::StartupAssetId::kOrbviewDllName);
    art.Place(toolkit_.folder(), classic);
    if (!ui::ReadDllLocation().has_value()) {
      minwin::RegistryValue location;
      location.text = toolkit_.folder();
      toolkit_.store().SetRegistryValue(ui::StartupText(ui::StartupAssetId::kDllLocationName), location);
    }
  }
  return ui::OpenResourceModule(nullptr, path.c_str(), slot);
}

void GameWindowFixture::QueueKey(int32_t key, bool down, bool repeat) {
  minwin::InputEvent event;
  event.kind = minwin::InputEvent::kKey;
  event.virtual_key = key;
  // The low byte of the key code stands in for a scan code: key 0x125 would give 0x25.
  event.scan_code = key & 0xFF;
  event.down = down ? 1 : 0;
  event.repeat = repeat ? 1 : 0;
  event.time = minwin::HostTicks();
  minwin::AppendInputEvent(event);
}

void GameWindowFixture::QueueClick(int32_t x, int32_t y, int32_t button) {
  minwin::InputEvent event;
  // The move comes first, putting the pointer at the point before the button changes. The same
  // event is then reused, so press and release keep its position and time.
  event.kind = minwin::InputEvent::kPointerMove;
  event.x = x;
  event.y = y;
  event.time = minwin::HostTicks();
  minwin::AppendInputEvent(event);
  event.kind = minwin::InputEvent::kPointerButton;
  event.button = button;
  for (uint8_t down : {1, 0}) {
    event.down = down;
    minwin::AppendInputEvent(event);
  }
}

void GameWindowFixture::Pump() {
  minwin::MSG message{};
  // The cap of 1000 messages keeps a window that goes on invalidating itself from hanging the
  // test.
  for (int guard = 0; guard < 1000 && minwin::PeekMessageA(&message, 0, 0, 0, minwin::PM_REMOVE) != 0; ++guard) {
    minwin::DispatchMessageA(&message);
  }
}

GreyPicture GameWindowFixture::ScreenPicture(const minwin::RECT& rect) const {
  const int32_t scale = minwin::mwgdi::GetScreenScale();
  const minwin::mwgdi::GdiState& gdi = *minwin::mwgdi::CurrentGdi();
  GreyPicture picture;
  picture.width = (rect.right - rect.left) * scale;
  picture.height = (rect.bottom - rect.top) * scale;
  const minwin::mwgdi::Surface logical = minwin::mwgdi::GetScreenSurface();
  // The logical surface has its own pitch, while rows of the enlarged buffer are exactly width
  // times scale bytes. At scale 2, a rectangle from (10, 20) to (30, 25) gives a 40 x 10 picture
  // starting at column 20 of row 40. Nothing is clipped, so the rectangle must lie on the screen.
  const int32_t pitch = scale == 1 ? logical.pitch : gdi.screen.width() * scale;
  const uint8_t* pixels = scale == 1 ? logical.pixels : gdi.screen.scaled().data();
  for (int32_t y = 0; y < picture.height; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(rect.top * scale + y) * pitch + rect.left * scale;
    picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
  }
  return picture;
}

std::string GameWindowFixture::PictureFolder() { return test::SourceFolder("ui/toolkit/pictures"); }
std::string GameWindowFixture::OutputFolder() { return test::BuildFolder("picture_differences"); }

}  // namespace qor::test
