// The Smacker window: each frame drawn on the emulated screen in its own palette, repaints, a movie whose
// file no longer has the size the window was made for, pacing without a busy wait, and stopping.
#include "ui/video/smacker_window.h"

#include <gtest/gtest.h>

#include <chrono>

#include "media/video/smacker_test_movies.h"
#include "minwin/gdi_state.h"
#include "minwin/message_delivery.h"
#include "minwin/palette.h"
#include "minwin/win32_messages.h"
#include "minwin/window_manager.h"
#include "minwin/window_paint.h"
#include "support/picture_file.h"
#include "support/test_folders.h"
#include "ui/video/movie_fixture.h"

namespace qor::ui {
namespace {

using namespace movie_test;
using media::smacker_test::MixedPicture;
using media::smacker_test::PlainMovie;
using media::smacker_test::RampPalette;
using media::smacker_test::Stretched;

class SmackerWindowTest : public MovieFixture {
 protected:
  static uint32_t Rgb(const std::array<uint8_t, 768>& palette, uint8_t index) {
    return (uint32_t{palette[3 * index]} << 16) | (uint32_t{palette[3 * index + 1]} << 8) | palette[3 * index + 2];
  }
  // The screen's colours at (x, y, width, height) against the picture's in the palette.
  static void ExpectScreenShows(int32_t x, int32_t y, const std::vector<uint8_t>& picture, int32_t width,
                                int32_t height, const std::array<uint8_t, 768>& palette) {
    const minwin::mwgdi::Surface screen = minwin::CurrentWindowManager()->gdi->screen.Logical();
    const minwin::mwgdi::SystemPalette* system = minwin::mwgdi::CurrentSystemPalette();
    for (int32_t row = 0; row < height; ++row) {
      for (int32_t column = 0; column < width; ++column) {
        const uint8_t shown = screen.pixels[(y + row) * screen.pitch + x + column];
        const uint8_t want = picture[static_cast<size_t>(row * width + column)];
        ASSERT_EQ(system->colors[shown] & 0xFFFFFF, Rgb(palette, want)) << column << "," << row;
      }
    }
  }
  static void FillScreen(uint8_t value) {
    const minwin::mwgdi::Surface screen = minwin::CurrentWindowManager()->gdi->screen.Logical();
    std::fill_n(screen.pixels, static_cast<size_t>(screen.pitch) * screen.height, value);
  }
};

qor::install::SmackerMovieSpec ThreePaletteMovie() {
  qor::install::SmackerMovieSpec spec = PlainMovie(5);
  for (auto& frame : spec.frames) {
    for (uint8_t& pixel : frame.pixels) pixel = static_cast<uint8_t>(16 + pixel % 200);
  }
  spec.frames[2].palette = RampPalette(17);
  spec.frames[4].palette = RampPalette(40);
  return spec;
}

TEST_F(SmackerWindowTest, EachFrameIsDrawnOnTheScreenInItsOwnPalette) {
  minwin::HDC screen_dc = minwin::GetDC(0);
  minwin::SetSystemPaletteUse(screen_dc, minwin::SYSPAL_NOSTATIC);
  minwin::ReleaseDC(0, screen_dc);
  const qor::install::SmackerMovieSpec spec = ThreePaletteMovie();
  WriteMovie(101, spec);
  FillScreen(0);
  // The clock stands still and is moved to each frame's due time (66 ms apart) in turn, so the thread
  // hands over exactly one frame each time.
  SmackerWindow window(dir_.File("M101.SMK").c_str(), nullptr, 100, 60, 64, 48, parent_.get(), 1, 0xFE000);
  ASSERT_TRUE(window.Create(false));
  ASSERT_TRUE(window.playback_running());
  std::vector<uint8_t> picture;
  std::array<uint8_t, 768> palette{};
  for (size_t k = 0; k < spec.frames.size(); ++k) {
    SCOPED_TRACE(k);
    if (!spec.frames[k].pixels.empty()) picture = spec.frames[k].pixels;
    if (spec.frames[k].palette) palette = Stretched(*spec.frames[k].palette);
    g_clock_now = 66.0 * static_cast<double>(k);
    ASSERT_TRUE(PumpUntil([&] { return window.frames_shown() == static_cast<int64_t>(k) + 1; }));
    if (!spec.frames[k].pixels.empty()) ExpectScreenShows(100, 60, picture, 64, 48, palette);
  }
  ASSERT_TRUE(PumpUntil([&] { return parent_->Count(0x402) == 1; }));
  // A repaint draws the whole movie.
  FillScreen(0);
  minwin::InvalidateRect(window.Handle(), nullptr, 1);
  minwin::UpdateWindow(window.Handle());
  ExpectScreenShows(100, 60, picture, 64, 48, palette);
  PumpFor(10);
  EXPECT_EQ(parent_->Count(0x402), 1);
  EXPECT_EQ(window.frames_shown(), 5);
  window.DestroyHandle();
}

// Grey bands of solid blocks, two-colour stripes and a full-block ramp, in a grey palette.
qor::install::SmackerMovieSpec PatternMovie() {
  qor::install::SmackerMovieSpec spec;
  spec.frames.resize(1);
  qor::install::SmackerFrameSpec& frame = spec.frames[0];
  frame.key = true;
  frame.pixels.resize(64 * 48);
  for (uint32_t y = 0; y < 48; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      uint8_t v = 0;
      if (y < 16) v = static_cast<uint8_t>(40 + (x / 16) * 50);            // solid bands
      else if (y < 32) v = (x / 2) % 2 == 0 ? 230 : 20;                    // mono stripes
      else v = static_cast<uint8_t>(x * 4 + (y - 32));                     // full-block ramp
      frame.pixels[y * 64 + x] = v;
    }
  }
  std::array<uint8_t, 768> grey{};
  for (size_t i = 0; i < 256; ++i) grey[3 * i] = grey[3 * i + 1] = grey[3 * i + 2] = static_cast<uint8_t>(i / 4);
  frame.palette = grey;
  return spec;
}

TEST_F(SmackerWindowTest, AMovieAtTwiceItsSizeDrawsEachPixelAsATwoByTwoBlock) {
  WriteMovie(101, PatternMovie());
  FillScreen(0);
  SmackerWindow window(dir_.File("M101.SMK").c_str(), nullptr, 0, 0, 64, 48, parent_.get(), 1, 0);
  window.set_scale(2);
  ASSERT_TRUE(window.Create(false));
  ASSERT_TRUE(PumpUntil([&] { return window.frames_shown() == 1; }));
  EXPECT_EQ(window.ClientWidth(), 128);
  EXPECT_EQ(window.ClientHeight(), 96);
  // The picture is of the colours shown (their grey level), read back from the screen.
  const minwin::mwgdi::Surface screen = minwin::CurrentWindowManager()->gdi->screen.Logical();
  const minwin::mwgdi::SystemPalette* system = minwin::mwgdi::CurrentSystemPalette();
  qor::test::GreyPicture picture{128, 96, std::vector<uint8_t>(128 * 96)};
  for (int32_t y = 0; y < 96; ++y) {
    for (int32_t x = 0; x < 128; ++x) {
      picture.pixels[static_cast<size_t>(y * 128 + x)] =
          static_cast<uint8_t>(system->colors[screen.pixels[y * screen.pitch + x]] >> 16);
    }
  }
  const std::string folder = test::SourceFolder("ui/video/pictures");
  EXPECT_TRUE(qor::test::MatchesPicture(picture, folder + "/smacker_window_scale2.png", ::testing::TempDir()));
  window.DestroyHandle();
}

TEST_F(SmackerWindowTest, AFileLargerThanTheWindowIsClippedToItsSurface) {
  const qor::install::SmackerMovieSpec spec = PlainMovie(2);
  WriteMovie(101, spec);
  SmackerWindow window(dir_.File("M101.SMK").c_str(), nullptr, 0, 0, 32, 24, parent_.get(), 1, 0);
  ASSERT_TRUE(window.Create(false));
  ASSERT_TRUE(PumpUntil([&] { return window.frames_shown() == 1; }));
  const media::SmackerSurface* surface = window.surface();
  ASSERT_EQ(surface->width, 32);
  for (int32_t y = 0; y < 24; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      ASSERT_EQ(surface->pixels[(23 - y) * surface->stride + x], spec.frames[0].pixels[(y + 12) * 64 + x + 16])
          << x << "," << y;
    }
  }
  window.DestroyHandle();
}

TEST_F(SmackerWindowTest, ThePlaybackThreadSleepsUntilAFrameIsDueAndStopsWithinAStep) {
  WriteMovie(101, PlainMovie(40));
  SmackerWindow window(dir_.File("M101.SMK").c_str(), nullptr, 0, 0, 64, 48, parent_.get(), 1, 0);
  g_clock_step = 0;
  ASSERT_TRUE(window.Create(false));
  ASSERT_TRUE(window.playback_running());
  // Frozen clock: the second frame is never due. Over 200 ms a polling thread would read the clock
  // thousands of times; a sleeping one reads it about once per sleep.
  PumpFor(20);
  g_clock_reads = 0;
  PumpFor(200);
  EXPECT_LT(g_clock_reads.load(), 100);
  EXPECT_GT(g_clock_reads.load(), 2) << "it still looks at the clock";
  auto start = std::chrono::steady_clock::now();
  window.StopPlayback();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_FALSE(window.playback_running());
  // Every frame due and the UI thread not pumping: the thread waits on a hand-off that the stop serves.
  g_clock_step = 1000;
  window.Play(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  start = std::chrono::steady_clock::now();
  window.StopPlayback();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(parent_->Count(0x402), 0);
  window.StopPlayback();  // again: nothing to stop
  window.DestroyHandle();
  EXPECT_EQ(window.movie(), nullptr);
}

// On a stepped clock the thread shows nothing of its own accord: each catch-up shows exactly the frames due by
// the clock's reading, however long the UI thread pumps between them, and looks at the keys once.
TEST_F(SmackerWindowTest, OnASteppedClockEachCatchUpShowsTheFramesDueThenAndNothingComesBetween) {
  WriteMovie(101, PlainMovie(8));
  media::SetMovieClock(&TestMovieClock, media::MovieClockPace::kStepped);
  SmackerWindow window(dir_.File("M101.SMK").c_str(), nullptr, 0, 0, 64, 48, parent_.get(), 1, 0);
  ASSERT_TRUE(window.Create(false));
  ASSERT_TRUE(window.playback_running());
  PumpFor(30);
  EXPECT_EQ(window.frames_shown(), 0) << "the first frame is due, but waits for the first catch-up";
  window.CatchUp();
  EXPECT_EQ(window.frames_shown(), 1);
  // Frames fall due at 0, 66, 133, 200 and 266 ms.
  struct Case {
    double now;
    int64_t shown;
  };
  int64_t before = 1;
  for (const Case& step : {Case{65, 1}, Case{66, 2}, Case{250, 4}, Case{250, 4}, Case{270, 5}}) {
    SCOPED_TRACE(step.now);
    g_clock_now = step.now;
    PumpFor(20);
    EXPECT_EQ(window.frames_shown(), before) << "the clock moved, but no catch-up came yet";
    window.CatchUp();
    before = step.shown;
    EXPECT_EQ(window.frames_shown(), step.shown) << "on the catch-up's return, with no pump after it";
    EXPECT_EQ(parent_->Count(0x402), 0);
  }
  // Esc held at a catch-up skips the movie there.
  toolkit_.manager().input.key_down[static_cast<size_t>(minwin::VK_ESCAPE)] = 1;
  PumpFor(20);
  EXPECT_EQ(parent_->Count(0x404), 0) << "the keys are looked at only at a catch-up";
  window.CatchUp();
  toolkit_.manager().input.key_down[static_cast<size_t>(minwin::VK_ESCAPE)] = 0;
  ASSERT_TRUE(PumpUntil([&] { return parent_->Count(0x404) == 1; }));
  EXPECT_EQ(window.frames_shown(), 5);
  window.CatchUp();  // an ended thread: nothing to wait for
  window.DestroyHandle();
}

TEST_F(SmackerWindowTest, ALoopingMovieGoesBackToItsFirstFrameAfterReportingTheEnd) {
  const qor::install::SmackerMovieSpec spec = PlainMovie(3);
  WriteMovie(101, spec);
  SmackerWindow window(dir_.File("M101.SMK").c_str(), nullptr, 0, 0, 64, 48, parent_.get(), 0, 0);
  ASSERT_TRUE(window.Create(false));
  window.Play(1);
  for (int k = 0; k < 3; ++k) {
    g_clock_now = 66.0 * k;
    // The last frame and the jump back may both land in one pump, so the last is waited for as "at least".
    ASSERT_TRUE(PumpUntil([&] { return window.frames_shown() >= k + 1; }));
    if (k < 2) EXPECT_EQ(window.frames_shown(), k + 1) << "the next frame waits for the clock";
  }
  // The jump back makes the first frame due at once; the second waits for the clock.
  ASSERT_TRUE(PumpUntil([&] { return window.frames_shown() == 4; }));
  PumpFor(20);
  EXPECT_EQ(window.frames_shown(), 4);
  EXPECT_EQ(parent_->Count(0x402), 1);
  const media::SmackerSurface* surface = window.surface();
  for (int32_t y = 0; y < 48; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      ASSERT_EQ(surface->pixels[(47 - y) * surface->stride + x], spec.frames[0].pixels[y * 64 + x]);
    }
  }
  window.DestroyHandle();
}

TEST_F(SmackerWindowTest, AMovieWithARingFrameEndsBeforeShowingIt) {
  WriteMovie(101, PlainMovie(4, /*ring=*/true));
  g_clock_step = 100;
  SmackerWindow window(dir_.File("M101.SMK").c_str(), nullptr, 0, 0, 64, 48, parent_.get(), 1, 0);
  ASSERT_TRUE(window.Create(false));
  ASSERT_TRUE(PumpUntil([&] { return parent_->Count(0x402) == 1; }));
  PumpFor(20);
  EXPECT_EQ(window.frames_shown(), 3) << "the header counts 3 frames; the fourth is the ring frame";
  EXPECT_EQ(parent_->Count(0x402), 1);
  window.DestroyHandle();
}

TEST_F(SmackerWindowTest, PaletteMessagesFromOtherWindowsRealizeTheMoviesPalette) {
  WriteMovie(101, PlainMovie(2));
  SmackerWindow window(dir_.File("M101.SMK").c_str(), nullptr, 0, 0, 64, 48, parent_.get(), 0, 0);
  ASSERT_TRUE(window.Create(false));
  const minwin::HPALETTE first = window.surface()->realized;
  ASSERT_NE(first, 0u);
  minwin::SendMessageA(window.Handle(), minwin::WM_PALETTECHANGED, window.Handle(), 0);
  minwin::SendMessageA(window.Handle(), minwin::WM_ACTIVATE, window.Handle(), 0);
  EXPECT_EQ(window.surface()->realized, first) << "its own realization is not answered";
  minwin::SendMessageA(window.Handle(), minwin::WM_PALETTECHANGED, parent_->Handle(), 0);
  const minwin::HPALETTE second = window.surface()->realized;
  EXPECT_NE(second, first);
  minwin::SendMessageA(window.Handle(), minwin::WM_QUERYNEWPALETTE, 0, 0);
  EXPECT_NE(window.surface()->realized, second);
  window.DestroyHandle();
}

TEST_F(SmackerWindowTest, AFileThatDoesNotOpenFailsTheWindowsCreation) {
  const std::string path = dir_.Write("BAD.SMK", Bytes(200, 7));
  SmackerWindow bad(path.c_str(), nullptr, 0, 0, 64, 48, parent_.get(), 1, 0);
  EXPECT_FALSE(bad.Create(false));
  EXPECT_EQ(bad.movie(), nullptr);
  EXPECT_EQ(bad.Step(), 1);
}

}  // namespace
}  // namespace qor::ui
