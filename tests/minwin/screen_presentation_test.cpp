// Presentation on the offscreen host window: render scale, the sharp enlargement, palette changes, the caret
// and screenshots, read back from the renderer.
#include "minwin/screen_presentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL3/SDL_render.h>
#include <SDL3/SDL_stdinc.h>

#include "minwin/device_context.h"
#include "minwin/draw_primitives.h"
#include "minwin/gdi_state.h"
#include "minwin/palette.h"
#include "minwin/screen_surface.h"
#include "minwin/user_services.h"
#include "minwin/window_manager.h"
#include "support/host_window_fixture.h"
#include "support/temp_dir.h"
#include "support/text_pattern.h"

namespace qor::minwin {
namespace {

// The window's pixels (a 32-bit surface as the renderer reads it back) that differ from the frame they show:
// each frame pixel enlarged to `times` window pixels a side, through the palette, inverted under each caret
// rectangle (in logical pixels, `caret_scale` frame pixels a side). The test programs are not optimised, so
// SDL converts the frame through the palette and the window's pixels to opaque ARGB8888, and a window row is
// looked at pixel by pixel only when it is not byte for byte the row it should be. Both go into buffers
// kept from call to call: a fresh picture of up to 2560 x 1920 pixels a call had the sanitized build
// fault in tens of megabytes of new pages each time.
int CountWrongPixels(const SDL_Surface* shown, const uint8_t* frame, int frame_width, int frame_height, int times,
                     const uint32_t* colors, const std::vector<RECT>& caret, int caret_scale) {
  static std::vector<uint32_t> want_pixels;
  static std::vector<uint32_t> seen_pixels;
  // Grown only: SDL writes every pixel used below, and a buffer shrunk for a smaller picture would be zeroed
  // again, a pixel at a time in this unoptimised program, when the next grew it back.
  const auto grow = [](std::vector<uint32_t>& pixels, std::size_t count) {
    if (pixels.size() < count) pixels.resize(count);
  };
  grow(want_pixels, static_cast<std::size_t>(frame_width) * frame_height);
  grow(seen_pixels, static_cast<std::size_t>(shown->w) * shown->h);
  SDL_Surface* indexed = SDL_CreateSurfaceFrom(frame_width, frame_height, SDL_PIXELFORMAT_INDEX8,
                                               const_cast<uint8_t*>(frame), frame_width);
  SDL_Palette* palette = indexed != nullptr ? SDL_CreateSurfacePalette(indexed) : nullptr;
  SDL_Color entries[256];
  for (int i = 0; i < 256; ++i) {
    entries[i] = {static_cast<Uint8>(colors[i] >> 16), static_cast<Uint8>(colors[i] >> 8), static_cast<Uint8>(colors[i]),
                  255};
  }
  SDL_Surface* want = SDL_CreateSurfaceFrom(frame_width, frame_height, SDL_PIXELFORMAT_ARGB8888, want_pixels.data(),
                                            frame_width * static_cast<int>(sizeof(uint32_t)));
  const bool converted =
      palette != nullptr && want != nullptr && SDL_SetPaletteColors(palette, entries, 0, 256) &&
      SDL_SetSurfaceBlendMode(indexed, SDL_BLENDMODE_NONE) && SDL_BlitSurface(indexed, nullptr, want, nullptr) &&
      SDL_ConvertPixels(shown->w, shown->h, shown->format, shown->pixels, shown->pitch, SDL_PIXELFORMAT_ARGB8888,
                        seen_pixels.data(), shown->w * static_cast<int>(sizeof(uint32_t)));
  SDL_DestroySurface(indexed);
  SDL_DestroySurface(want);
  if (!converted) {
    ADD_FAILURE() << "cannot convert the pictures: " << SDL_GetError();
    return frame_width * frame_height * times * times;
  }
  const auto wantRow = [&](int y) { return want_pixels.data() + static_cast<std::size_t>(y) * frame_width; };
  const auto seenRow = [&](int y) { return seen_pixels.data() + static_cast<std::size_t>(y) * shown->w; };
  for (const RECT& r : caret) {
    const int left = std::max(0, r.left * caret_scale);
    const int right = std::min(frame_width, r.right * caret_scale);
    for (int sy = std::max(0, r.top * caret_scale); sy < std::min(frame_height, r.bottom * caret_scale); ++sy) {
      uint32_t* row = wantRow(sy);
      for (int sx = left; sx < right; ++sx) row[sx] ^= 0xFFFFFF;
    }
  }
  const std::size_t width = static_cast<std::size_t>(frame_width) * times;
  std::vector<uint32_t> enlarged(width);
  int wrong = 0;
  for (int sy = 0; sy < frame_height; ++sy) {
    const uint32_t* expected = wantRow(sy);
    if (times > 1) {
      uint32_t* out = enlarged.data();
      for (int sx = 0; sx < frame_width; ++sx) {
        for (int t = 0; t < times; ++t) *out++ = expected[sx];
      }
      expected = enlarged.data();
    }
    for (int y = sy * times; y < (sy + 1) * times; ++y) {
      const uint32_t* row = seenRow(y);
      if (std::memcmp(row, expected, width * sizeof(uint32_t)) == 0) continue;
      for (std::size_t x = 0; x < width; ++x) wrong += (row[x] & 0xFFFFFF) != (expected[x] & 0xFFFFFF);
    }
  }
  return wrong;
}

class PresentationTest : public test::HostWindowFixture {
 protected:
  void SetUp() override {
    config_.Set("window_scale", "1");
    ASSERT_TRUE(OpenHost());
  }
  void SetSystemColor(int index, uint32_t rgb) {
    mwgdi::SystemPalette* palette = mwgdi::CurrentSystemPalette();
    palette->colors[static_cast<size_t>(index)] = rgb;
    ++palette->generation;
  }
  void Resize(int w, int h) {
    SDL_SetWindowSize(GetHostWindow(), w, h);
    SDL_SyncWindow(GetHostWindow());
    RefreshPresentGeometry();
  }

  test::ScopedEnvironment scale_{"QOR_MINWIN_SCALE", nullptr};
};

TEST_F(PresentationTest, RenderScaleIsTakenOnlyWhenItIsExactlyOneToFour) {
  Resize(2560, 1440);
  struct Case {
    const char* setting;
    int32_t expected;
  };
  for (const Case& c : {Case{"2", 2}, Case{"4", 4}, Case{"5", 3}, Case{"2x", 3}, Case{"0", 3}, Case{"", 3}}) {
    config_.Set("render_scale", c.setting);
    EXPECT_EQ(GetRenderScale(), c.expected) << '"' << c.setting << '"';
  }
}

TEST_F(PresentationTest, RenderScaleTwoPresents1280By960Frames) {
  config_.Set("render_scale", "2");
  PresentScreen();
  EXPECT_EQ(manager_->host.frame_texture_width, 1280);
  EXPECT_EQ(manager_->host.frame_texture_height, 960);
  EXPECT_EQ(manager_->host.effective_scale, 2);
}

TEST_F(PresentationTest, SharpEnlargesAScaleOneFrameByTheCeilingOfThePresentFactor) {
  config_.Set("render_scale", "1");
  Resize(1440, 1080);
  PresentScreen();
  EXPECT_EQ(manager_->host.sharp_width, 1920);  // ceil(1440 / 640) = 3
  EXPECT_EQ(manager_->host.sharp_height, 1440);
  config_.Set("upscale_filter", "nearest");
  manager_->host.sharp_width = 0;
  PresentScreen();
  EXPECT_EQ(manager_->host.sharp_width, 0);  // no enlargement
}

TEST_F(PresentationTest, APaletteChangeAloneChangesThePicture) {
  SetSystemColor(0, 0xFF0000);
  PresentScreen();
  EXPECT_EQ(OutputPixel(100, 100), 0xFF0000u);
  SetSystemColor(0, 0x00FF00);
  PresentScreen();
  EXPECT_EQ(OutputPixel(100, 100), 0x00FF00u);
}

TEST_F(PresentationTest, ACaretBlinksOnA1060MsCycleAndIsDrawnOnlyWhereNotCovered) {
  SetSystemColor(0, 0x000000);
  const HWND below = Create(WS_VISIBLE, {0, 0, 200, 200});
  Create(WS_VISIBLE, {50, 0, 200, 200});  // covers the right half of the caret
  ASSERT_TRUE(CreateCaret(below, 0, 20, 10));
  SetCaretPos(40, 10);
  PresentScreen();
  EXPECT_EQ(OutputPixel(45, 12), 0x000000u);  // created hidden
  ShowCaret(below);
  PresentScreen();
  EXPECT_EQ(OutputPixel(45, 12), 0xFFFFFFu);
  EXPECT_EQ(OutputPixel(55, 12), 0x000000u);  // under the window above
  clock_.AdvanceMilliseconds(530);
  PresentScreen();
  EXPECT_EQ(OutputPixel(45, 12), 0x000000u);
  clock_.AdvanceMilliseconds(530);
  PresentScreen();
  EXPECT_EQ(OutputPixel(45, 12), 0xFFFFFFu);
  clock_.AdvanceMilliseconds(300);
  SetCaretPos(40, 10);  // restarts in the visible half
  clock_.AdvanceMilliseconds(300);
  PresentScreen();
  EXPECT_EQ(OutputPixel(45, 12), 0xFFFFFFu);

  // A caret reaching past the bottom of the screen is drawn down to its last row.
  DestroyCaret();
  const HWND bottom = Create(WS_VISIBLE, {300, 400, 500, 480});
  ASSERT_TRUE(CreateCaret(bottom, 0, 20, 10));
  SetCaretPos(40, 75);
  ShowCaret(bottom);
  PresentScreen();
  EXPECT_EQ(OutputPixel(345, 479), 0xFFFFFFu);
  EXPECT_EQ(OutputPixel(345, 474), 0x000000u);
}

TEST_F(PresentationTest, TwoF12PressesBetweenPresentsWriteOneNumberedScreenshot) {
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "wh-screenshots-test";
  std::filesystem::remove_all(home);
  // SDL reads the environment it copied at start-up.
  SDL_Environment* environment = SDL_GetEnvironment();
  const char* old_data = SDL_GetEnvironmentVariable(environment, "XDG_DATA_HOME");
  const bool had_data = old_data != nullptr;
  const std::string saved_data = had_data ? old_data : "";
  SDL_SetEnvironmentVariable(environment, "XDG_DATA_HOME", home.c_str(), true);
  test::ScopedEnvironment fixed("QOR_SCREENSHOT_PATH", nullptr);
  PushKey(SDL_SCANCODE_F12, true);
  PushKey(SDL_SCANCODE_F12, false);
  PushKey(SDL_SCANCODE_F12, true);
  PresentScreen();
  const std::filesystem::path folder = home / "Qorvessan" / "KelvorathQorvessan" / "screenshots";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(test::MatchesPattern(names[0], R"(screenshot-\d{8}-\d{6}-00\.bmp)")) << names[0];
  SDL_Surface* shot = SDL_LoadBMP((folder / names[0]).c_str());
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->w, 640);
  SDL_DestroySurface(shot);
  std::filesystem::remove_all(home);
  if (had_data) {
    SDL_SetEnvironmentVariable(environment, "XDG_DATA_HOME", saved_data.c_str(), true);
  } else {
    SDL_UnsetEnvironmentVariable(environment, "XDG_DATA_HOME");
  }
}

// The software renderer keeps the window's picture, so a present after a small change draws only the changed
// rows; at twice the size the sharp picture is the renderer's own nearest enlargement. Either way the window
// shows what a whole conversion would, converted straight into the window or through the textures.
TEST_F(PresentationTest, PresentsAfterSmallChangesShowWhatAWholeConversionShows) {
  struct Case {
    int width;
    int height;
    const char* filter;
    bool direct;
  };
  for (const Case& c : {Case{640, 480, "nearest", true}, Case{1280, 960, "sharp", true},
                        Case{1280, 960, "nearest", true}, Case{640, 480, "nearest", false},
                        Case{1280, 960, "sharp", false}, Case{1280, 960, "nearest", false}}) {
    SCOPED_TRACE(std::string(c.filter) + " at " + std::to_string(c.width) +
                 (c.direct ? " into the window" : " through the textures"));
    manager_->host.draw_direct = c.direct;
    config_.Set("render_scale", "1");
    config_.Set("upscale_filter", c.filter);
    Resize(c.width, c.height);
    const int factor = c.width / 640;
    for (int i = 0; i < 256; ++i) SetSystemColor(i, static_cast<uint32_t>(i * 0x010203) & 0xFFFFFF);
    const HWND window = Create(WS_VISIBLE, {0, 0, 640, 480});
    ASSERT_TRUE(CreateCaret(window, 0, 3, 5));
    ShowCaret(window);
    uint32_t seed = 12345;  // a fixed sequence of small changes
    auto next = [&seed] { return seed = seed * 1103515245 + 12345; };
    for (int frame = 0; frame < 6; ++frame) {
      const mwgdi::Surface surface = mwgdi::GetScreenSurface();
      for (int n = 0; n < 20; ++n) surface.pixels[(next() >> 8) % (640 * 480)] = static_cast<uint8_t>(next() >> 16);
      SetCaretPos(static_cast<int>((next() >> 8) % 600), static_cast<int>((next() >> 8) % 400));
      if (frame == 3) SetSystemColor(7, 0x123456);
      if (frame == 5) surface.pixels[640 * 480 - 1] ^= 0x5A;  // a change on the last row alone
      PresentScreen();
      EXPECT_EQ(manager_->host.sharp_width, 0) << "nothing enlarged here";
      EXPECT_EQ(manager_->host.frame_texture == nullptr, c.direct) << "a texture only when not drawn directly";
      SDL_Surface* shown = SDL_RenderReadPixels(GetHostRenderer(), nullptr);
      ASSERT_NE(shown, nullptr);
      ASSERT_EQ(shown->w, c.width);
      const int wrong = CountWrongPixels(shown, surface.pixels, 640, 480, factor,
                                         mwgdi::CurrentSystemPalette()->colors.data(), CaretDrawArea(), 1);
      SDL_DestroySurface(shown);
      EXPECT_EQ(wrong, 0) << "frame " << frame;
    }
    DestroyCaret();
    DestroyWindow(window);
  }
}

// At a render scale above 1 a row without high-resolution detail is converted from its logical pixels, a row
// with detail from the scaled copy. Whatever a present converted, the window shows the scaled copy through
// the palette: after a palette change, small changes, and rows going from detail to plain and back; also
// when the window is a whole multiple of the scaled frame.
TEST_F(PresentationTest, AtEveryScaleThePictureIsTheScaledCopyWhateverRowsHoldDetail) {
  config_.Set("upscale_filter", "nearest");
  struct Case {
    int scale;
    int times;  // window pixels per frame pixel
  };
  for (const bool direct : {true, false}) {
  manager_->host.draw_direct = direct;
  for (const Case c : {Case{2, 1}, Case{3, 1}, Case{4, 1}, Case{2, 2}}) {
    const int scale = c.scale;
    const int times = c.times;
    SCOPED_TRACE("scale " + std::to_string(scale) + " drawn " + std::to_string(times) + " times" +
                 (direct ? " into the window" : " through the textures"));
    config_.Set("render_scale", std::to_string(scale));
    Resize(640 * scale * times, 480 * scale * times);
    PresentScreen();  // the screen takes the render scale
    ASSERT_EQ(mwgdi::GetScreenScale(), scale);
    for (int i = 0; i < 256; ++i) SetSystemColor(i, static_cast<uint32_t>(i * 0x030507) & 0xFFFFFF);
    const RECT whole{0, 0, 640, 480};
    const HDC dc = mwgdi::CreateWindowDc({0, 0, 0, &whole, 1});
    FillRect(dc, &whole, GetStockObject(GRAY_BRUSH));
    const HWND window = Create(WS_VISIBLE, {0, 0, 640, 480});
    ASSERT_TRUE(CreateCaret(window, 0, 3, 5));
    SetCaretPos(200, 90);
    ShowCaret(window);
    const auto line = [&](int x0, int y0, int x1, int y1) {
      SelectObject(dc, GetStockObject(WHITE_PEN));
      MoveToEx(dc, x0, y0, nullptr);
      LineTo(dc, x1, y1);
    };
    const auto check = [&](const char* step) {
      PresentScreen();
      const mwgdi::ScreenSurface& screen = mwgdi::CurrentGdi()->screen;
      SDL_Surface* shown = SDL_RenderReadPixels(GetHostRenderer(), nullptr);
      ASSERT_NE(shown, nullptr);
      ASSERT_EQ(shown->w, 640 * scale * times);
      const int wrong = CountWrongPixels(shown, screen.scaled().data(), 640 * scale, 480 * scale, times,
                                         mwgdi::CurrentSystemPalette()->colors.data(), CaretDrawArea(), scale);
      SDL_DestroySurface(shown);
      EXPECT_EQ(wrong, 0) << step;
    };
    line(10, 20, 300, 200);
    const RECT cut{0, 50, 100, 120};
    FillRect(dc, &cut, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(mwgdi::CurrentGdi()->screen.RowHasDetail(100));
    ASSERT_FALSE(mwgdi::CurrentGdi()->screen.RowHasDetail(300));
    check("first present");
    for (int i = 0; i < 256; ++i) SetSystemColor(i, static_cast<uint32_t>(i * 0x010101) & 0xFFFFFF);
    check("palette change");
    const RECT small_plain{5, 400, 9, 402};
    const RECT small_detail{150, 110, 152, 113};
    FillRect(dc, &small_plain, GetStockObject(WHITE_BRUSH));
    FillRect(dc, &small_detail, GetStockObject(WHITE_BRUSH));
    SetCaretPos(100, 300);
    check("small changes");
    const RECT wipe{0, 0, 640, 210};
    FillRect(dc, &wipe, GetStockObject(GRAY_BRUSH));
    ASSERT_FALSE(mwgdi::CurrentGdi()->screen.RowHasDetail(100));
    check("detail wiped");
    line(0, 300, 639, 310);
    check("new detail");
    // The window lost its picture: the unchanged frame is drawn again whole.
    SDL_SetRenderDrawColor(GetHostRenderer(), 1, 2, 3, 255);
    SDL_RenderClear(GetHostRenderer());
    manager_->host.must_draw = true;
    check("window exposed");
    DestroyCaret();
    DestroyWindow(window);
    mwgdi::DestroyWindowDc(dc);
  }
  }
}

// A picture that leaves part of the window uncovered is drawn in its place with the rest cleared, after the
// window showed something else; drawn straight into the window it is what the textures show.
TEST_F(PresentationTest, APictureSmallerThanTheWindowIsTheSameDrawnDirectlyOrThroughTextures) {
  config_.Set("upscale_filter", "integer");
  struct Case {
    int width;
    int height;
    const char* scale;
  };
  const Case cases[] = {{1000, 800, "1"}, {1400, 1000, "2"}, {1300, 960, "2"}, {2700, 2000, "2"}};
  std::vector<std::vector<uint32_t>> into_window;
  for (const bool direct : {true, false}) {
    manager_->host.draw_direct = direct;
    for (size_t n = 0; n < std::size(cases); ++n) {
      const Case& c = cases[n];
      SCOPED_TRACE("scale " + std::string(c.scale) + " at " + std::to_string(c.width) + "x" +
                   std::to_string(c.height) + (direct ? " into the window" : " through the textures"));
      config_.Set("render_scale", c.scale);
      Resize(c.width, c.height);
      PresentScreen();  // the screen takes the render scale
      for (int i = 0; i < 256; ++i) SetSystemColor(i, static_cast<uint32_t>(i * 0x030507) & 0xFFFFFF);
      const RECT whole{0, 0, 640, 480};
      const HDC dc = mwgdi::CreateWindowDc({0, 0, 0, &whole, 1});
      FillRect(dc, &whole, GetStockObject(GRAY_BRUSH));
      SelectObject(dc, GetStockObject(WHITE_PEN));
      MoveToEx(dc, 10, 20, nullptr);
      LineTo(dc, 300, 200);  // detail on some rows at scale 2
      mwgdi::DestroyWindowDc(dc);
      SDL_SetRenderDrawColor(GetHostRenderer(), 200, 10, 90, 255);
      SDL_RenderClear(GetHostRenderer());
      SDL_SetRenderDrawColor(GetHostRenderer(), 0, 0, 0, 255);
      manager_->host.must_draw = true;
      PresentScreen();
      SDL_Surface* read = SDL_RenderReadPixels(GetHostRenderer(), nullptr);
      ASSERT_NE(read, nullptr);
      ASSERT_EQ(read->w, c.width);
      // Converted straight into whole rows, their unused bytes too: only the colours are compared.
      std::vector<uint32_t> pixels(static_cast<size_t>(read->w) * read->h);
      const bool converted = SDL_ConvertPixels(read->w, read->h, read->format, read->pixels, read->pitch,
                                               SDL_PIXELFORMAT_XRGB8888, pixels.data(), read->w * 4);
      SDL_DestroySurface(read);
      ASSERT_TRUE(converted) << SDL_GetError();
      EXPECT_EQ(pixels[0] & 0xFFFFFF, 0u) << "the uncovered corner is cleared";
      const SDL_FRect rect = manager_->host.present_rect;
      const int per = static_cast<int>(rect.w) / 640;  // window pixels per logical pixel
      const size_t inside = static_cast<size_t>(rect.y + 400 * per) * c.width + static_cast<size_t>(rect.x + 400 * per);
      EXPECT_EQ(pixels[inside] & 0xFFFFFF,
                mwgdi::CurrentSystemPalette()->colors[mwgdi::CurrentGdi()->screen.Logical().pixels[400 * 640 + 400]])
          << "the picture is in its place";
      if (direct) {
        EXPECT_EQ(manager_->host.frame_texture, nullptr) << "no texture made";
        into_window.push_back(std::move(pixels));
        continue;
      }
      int differing = 0;
      if (pixels != into_window[n]) {
        for (size_t i = 0; i < pixels.size(); ++i) differing += ((pixels[i] ^ into_window[n][i]) & 0xFFFFFF) != 0;
      }
      EXPECT_EQ(differing, 0);
    }
  }
}

// A window that changes size loses its picture: the unchanged frame is drawn whole in its new place, the rest
// cleared, straight into the window as through the textures.
TEST_F(PresentationTest, AnUnchangedFrameIsDrawnWholeInItsNewPlaceAfterTheWindowChangesSize) {
  config_.Set("render_scale", "1");
  config_.Set("upscale_filter", "integer");
  for (int i = 0; i < 256; ++i) SetSystemColor(i, static_cast<uint32_t>(i * 0x010203) & 0xFFFFFF);
  const mwgdi::Surface surface = mwgdi::GetScreenSurface();
  for (int i = 0; i < 640 * 480; ++i) surface.pixels[i] = static_cast<uint8_t>(i * 7 / 640 + 1);
  for (const bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "into the window" : "through the textures");
    manager_->host.draw_direct = direct;
    Resize(1000, 800);  // the picture at (180, 160)
    PresentScreen();
    Resize(1000, 900);  // the same left edge, 50 rows lower
    ASSERT_EQ(manager_->host.present_rect.x, 180.0f);
    ASSERT_EQ(manager_->host.present_rect.y, 210.0f);
    PresentScreen();
    const uint32_t* colors = mwgdi::CurrentSystemPalette()->colors.data();
    int wrong = 0;
    for (const int y : {0, 100, 209, 210, 400, 689, 690, 899}) {
      for (const int x : {0, 179, 180, 500, 819, 820, 999}) {
        const bool inside = x >= 180 && x < 820 && y >= 210 && y < 690;
        const uint32_t expected = inside ? colors[surface.pixels[(y - 210) * 640 + (x - 180)]] : 0;
        if (OutputPixel(x, y) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Smooth filtering at a whole multiple mixes neighbouring rows, so a present after a small change draws the
// whole picture again: what the window shows is what drawing it whole shows.
TEST_F(PresentationTest, ASmoothPictureAfterASmallChangeIsTheWholePictureDrawnAgain) {
  config_.Set("render_scale", "1");
  config_.Set("upscale_filter", "linear");
  Resize(1280, 960);
  for (int i = 0; i < 256; ++i) SetSystemColor(i, static_cast<uint32_t>(i * 0x010203) & 0xFFFFFF);
  const mwgdi::Surface surface = mwgdi::GetScreenSurface();
  for (int i = 0; i < 640 * 480; ++i) surface.pixels[i] = static_cast<uint8_t>(i * 7 / 640);
  PresentScreen();
  for (int x = 0; x < 640; ++x) surface.pixels[100 * 640 + x] = 255;
  PresentScreen();
  const auto read = [] {
    SDL_Surface* shown = SDL_RenderReadPixels(GetHostRenderer(), nullptr);
    std::vector<uint32_t> pixels(static_cast<size_t>(shown->w) * shown->h);
    SDL_ConvertPixels(shown->w, shown->h, shown->format, shown->pixels, shown->pitch, SDL_PIXELFORMAT_XRGB8888,
                      pixels.data(), shown->w * 4);
    SDL_DestroySurface(shown);
    return pixels;
  };
  const std::vector<uint32_t> after_change = read();
  manager_->host.must_draw = true;
  PresentScreen();
  EXPECT_TRUE(after_change == read());
}

TEST_F(PresentationTest, AScreenshotOfAnUnchangedFrameIsStillTaken) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "wh-unchanged.bmp";
  std::filesystem::remove(path);
  PresentScreen();
  PresentScreen();
  test::ScopedEnvironment fixed("QOR_SCREENSHOT_PATH", path.c_str());
  ASSERT_TRUE(RequestScreenshot());
  EXPECT_FALSE(RequestScreenshot());  // one is pending already
  PresentScreen();
  EXPECT_TRUE(std::filesystem::exists(path));
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("wh-unchanged.bmp.tmp")) << entry.path();
  }
  std::filesystem::remove(path);
}

class OutlineTraceTest : public test::HostWindowFixture {
 protected:
  test::ScopedEnvironment trace_{"QOR_MINWIN_TRACE", "outlines"};
};

TEST_F(OutlineTraceTest, EachWindowIsFramedInTheColourOfItsDepth) {
  config_.Set("window_scale", "1");
  ASSERT_TRUE(OpenHost());
  const HWND parent = Create(WS_VISIBLE, {10, 10, 210, 110});
  Create(WS_CHILD | WS_VISIBLE, {20, 20, 70, 70}, parent);
  PresentScreen();
  EXPECT_EQ(OutputPixel(10, 50), 0xFF0000u);  // the top-level window's left edge
  EXPECT_EQ(OutputPixel(30, 50), 0x00FF00u);  // its child's left edge (client origin 10 + 20)
  EXPECT_EQ(OutputPixel(60, 50), 0x000000u);
}

TEST(ScreenshotNameTest, TheFirstFreeCounterIsTaken) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "wh-screenshot-names";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  EXPECT_EQ(std::filesystem::path(NextScreenshotPath(folder, "20260101-120000")).filename(),
            "screenshot-20260101-120000-00.bmp");
  std::ofstream(folder / "screenshot-20260101-120000-00.bmp") << "x";
  EXPECT_EQ(std::filesystem::path(NextScreenshotPath(folder, "20260101-120000")).filename(),
            "screenshot-20260101-120000-01.bmp");
  std::filesystem::remove_all(folder);
}

TEST_F(PresentationTest, FramesOfAWrongSizeAreNotPresentedAndBadSavesFail) {
  std::vector<uint32_t> green(640 * 480, 0xFF00FF00);
  PresentFrame(green.data(), 640, 480);
  std::vector<uint32_t> frame(700 * 480, 0xFFFF0000);
  PresentFrame(frame.data(), 700, 480);
  PresentFrame(frame.data(), 640, 481);
  EXPECT_EQ(OutputPixel(10, 10), 0x00FF00u);
  EXPECT_FALSE(SavePixelsBmp(nullptr, 2, 2, "/tmp/x.bmp"));
  EXPECT_FALSE(SavePixelsBmp(frame.data(), 0, 2, "/tmp/x.bmp"));
  EXPECT_FALSE(SavePixelsBmp(frame.data(), 2, 2, ""));
  EXPECT_FALSE(SaveRenderTargetBmp(nullptr));
}

TEST(SavePixelsBmpTest, APictureIsWrittenWholeAndARefusedMoveKeepsWhatStoodThere) {
  test::TempDir dir;
  const std::vector<uint32_t> frame = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
  ASSERT_TRUE(SavePixelsBmp(frame.data(), 2, 2, dir.File("shot.bmp").c_str()));
  const std::vector<unsigned char> bytes = dir.Read("shot.bmp");
  ASSERT_GE(bytes.size(), 54u + 16u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  const uint32_t file_size = bytes[2] | bytes[3] << 8 | bytes[4] << 16 | static_cast<uint32_t>(bytes[5]) << 24;
  EXPECT_EQ(file_size, bytes.size()) << "the whole file, as its header says";
  EXPECT_EQ(bytes[28], 24) << "the words' top byte is not kept: 24 bits a pixel";

  std::filesystem::create_directories(dir.File("taken/inside"));
  EXPECT_FALSE(SavePixelsBmp(frame.data(), 2, 2, dir.File("taken").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken/inside")));
  EXPECT_FALSE(SavePixelsBmp(frame.data(), 2, 2, dir.File("missing/shot.bmp").c_str()));
  EXPECT_EQ(dir.Read("shot.bmp"), bytes);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"shot.bmp", "taken"})) << "no temporary file is left";
}

// A scratch kept across saves, last holding a larger picture, encodes each file as a save without one does:
// rows padded to four bytes, the header's sizes, the file ending where the header says.
TEST(SavePixelsBmpTest, ASavePassedAScratchWritesTheSameFileAsOneWithout) {
  test::TempDir dir;
  BmpScratch scratch;
  struct Case {
    int32_t width;
    int32_t height;
  };
  for (const Case& c : {Case{5, 3}, Case{2, 2}, Case{3, 1}}) {
    std::vector<uint32_t> frame(static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = 0x00102030u * static_cast<uint32_t>(i + 1) + 0xFF000000u;
    ASSERT_TRUE(SavePixelsBmp(frame.data(), c.width, c.height, dir.File("plain.bmp").c_str()));
    ASSERT_TRUE(SavePixelsBmp(frame.data(), c.width, c.height, dir.File("kept.bmp").c_str(), &scratch));
    EXPECT_EQ(dir.Read("kept.bmp"), dir.Read("plain.bmp")) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace qor::minwin
