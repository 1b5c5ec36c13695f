// The Smacker playback interface: destination copies, dirty rectangles, jumps, audio streams, volume and
// pan, pacing by the movie clock, and the surface's blits and palettes on the emulated screen.
#include "media/video/smacker_movie.h"

#include <gtest/gtest.h>

#include <atomic>

#include "media/video/smacker_test_movies.h"
#include "minwin/audio_mixer.h"
#include "minwin/gdi_state.h"
#include "minwin/host_audio_output.h"
#include "minwin/palette.h"
#include "minwin/window_manager.h"
#include "minwin/window_paint.h"
#include "support/message_sequence.h"
#include "support/temp_dir.h"

namespace qor::media {
namespace {

using namespace smacker_test;
using qor::install::EncodeSmacker;
using qor::install::SmackerMovieSpec;
using qor::install::SmackerTrackSpec;

// Time in milliseconds that the movie code sees through FakeClock. It moves only when a test
// assigns it, so whether a frame is due never depends on how fast the test runs.
std::atomic<double> g_now{0};
double FakeClock() { return g_now.load(); }

class SmackerMovieTest : public ::testing::Test {
 protected:
  // The clock and the DC hooks are set globally, not per movie, so they are in place before a test
  // body opens anything.
  SmackerMovieTest() {
    g_now = 0;
    SetMovieClock(&FakeClock);
    InstallSmackerDcHooks(&minwin::MovieGetDC, &minwin::MovieReleaseDC);
  }
  // Runs after the test's own movies and surfaces are closed but before manager_ and dir_ go, so
  // the global hooks never outlive the window manager they draw on.
  ~SmackerMovieTest() override {
    SetMovieClock(nullptr);
    InstallSmackerDcHooks(nullptr, nullptr);
  }

  // Encodes the spec to a real file and opens that. Each call rewrites the same file name, so a
  // test that opens a second movie while the first is alive should use the same spec, as the
  // stream test does. The caller owns the result and wraps it in a MoviePtr.
  SmackerMovie* Open(const SmackerMovieSpec& spec, uint32_t flags = kSmackerTrackMask) {
    path_ = dir_.Write("movie.smk", EncodeSmacker(spec));
    return OpenSmackerMovie(path_.c_str(), flags);
  }

  qor::test::InstalledWindowManager manager_;
  qor::test::TempDir dir_;
  // Kept after Open so that a test can query the same file by name.
  std::string path_;
};

// unique_ptr skips its deleter for null, so a refused open never reaches CloseSmackerMovie.
struct MovieCloser {
  void operator()(SmackerMovie* movie) const { CloseSmackerMovie(movie); }
};
using MoviePtr = std::unique_ptr<SmackerMovie, MovieCloser>;
struct SurfaceCloser {
  void operator()(SmackerSurface* surface) const { DestroySmackerSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SmackerSurface, SurfaceCloser>;

TEST_F(SmackerMovieTest, OpenReadsTheHeaderAndTheFirstPaletteAndRefusesBadFiles) {
  MoviePtr movie(Open(PlainMovie(3)));
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->header.width, 64u);
  EXPECT_EQ(movie->header.height, 48u);
  EXPECT_EQ(movie->header.frames, 3u);
  EXPECT_EQ(movie->header.rate, 66);
  EXPECT_EQ(movie->current_frame, 0u);
  EXPECT_EQ(movie->new_palette, 1u);
  // The spec holds 6-bit palette entries, while the open movie holds them stretched to 8 bits. The
  // palette is there before any frame is decoded.
  EXPECT_EQ(movie->palette, Stretched(RampPalette(0)));
  EXPECT_EQ(OpenSmackerMovie(nullptr, 0), nullptr);
  EXPECT_EQ(OpenSmackerMovie(dir_.File("missing.smk").c_str(), 0), nullptr);
  const std::string empty = dir_.Write("empty.smk", Bytes{});
  EXPECT_EQ(OpenSmackerMovie(empty.c_str(), 0), nullptr);
  // Starting from -1 shows that both values are really written. The failing query further down
  // must then replace 64 and 48 with zeros, not leave the old size standing.
  int32_t width = -1;
  int32_t height = -1;
  EXPECT_EQ(QuerySmackerFrameSize(&width, &height, path_.c_str()), 1);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  EXPECT_EQ(QuerySmackerFrameSize(&width, &height, empty.c_str()), 0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

TEST_F(SmackerMovieTest, DecodedBlocksReachTheDestinationBottomUpAndClippedToIt) {
  const SmackerMovieSpec spec = PlainMovie(2);
  MoviePtr movie(Open(spec));
  ASSERT_NE(movie, nullptr);
  // A destination narrower and shorter than the movie, offset left and up: only what lies inside is written.
  const int32_t stride = 40;
  const int32_t rows = 30;
  // The 64 extra bytes lie past the last row and catch a copy that runs over the end.
  std::vector<uint8_t> destination(static_cast<size_t>(stride * rows) + 64, 0xEE);
  // An offset of (-6, -4) puts movie pixel (6, 4) in the destination's top left corner. The last
  // argument, 1, asks for rows stored bottom-up.
  SetSmackerDestination(movie.get(), -6, -4, stride, rows, destination.data(), 1);
  DecodeSmackerFrame(movie.get());
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < stride; ++x) {
      const int32_t mx = x + 6;
      const int32_t my = y + 4;
      // With a 40 by 30 destination the furthest movie pixel is (45, 33), inside 64 by 48, so the
      // whole destination is expected to hold picture bytes.
      const uint8_t want = mx < 64 && my < 48 ? spec.frames[0].pixels[static_cast<size_t>(my * 64 + mx)] : 0xEE;
      // Bottom-up storage puts picture row 0 in buffer row 29, which starts at byte 29 * 40 =
      // 1160.
      ASSERT_EQ(destination[static_cast<size_t>((rows - 1 - y) * stride + x)], want) << x << "," << y;
    }
  }
  for (size_t i = static_cast<size_t>(stride * rows); i < destination.size(); ++i) ASSERT_EQ(destination[i], 0xEE);
  // Top-down, exactly the movie's size.
  std::vector<uint8_t> exact(64 * 48, 0);
  // The destination changes between two frames. The new buffer starts as zeros and must end up
  // equal to the whole of frame 1, not just hold the parts that differ from frame 0.
  SetSmackerDestination(movie.get(), 0, 0, 64, 48, exact.data(), 0);
  AdvanceSmackerFrame(movie.get());
  DecodeSmackerFrame(movie.get());
  EXPECT_EQ(exact, spec.frames[1].pixels);
}

TEST_F(SmackerMovieTest, DirtyRectangleWidensToWholeSixtyFourPixelColumnsWithinTheMovie) {
  const struct {
    uint32_t width;
    uint32_t x;
    uint32_t w;
    uint32_t want_x;
    uint32_t want_w;
  } cases[] = {{192, 68, 12, 64, 64}, {160, 136, 8, 128, 32}, {192, 0, 4, 0, 64}, {192, 60, 8, 0, 128}};
  for (const auto& c : cases) {
    SmackerMovieSpec spec;
    spec.width = c.width;
    spec.frames.resize(2);
    spec.frames[0].pixels = SolidPicture(spec.width, spec.height, 1);
    spec.frames[0].key = true;
    // Frame 1 is a copy of frame 0 apart from one patch four rows high, so the patch alone decides
    // the dirty rectangle.
    spec.frames[1].pixels = spec.frames[0].pixels;
    for (uint32_t y = 8; y < 12; ++y) {
      for (uint32_t x = c.x; x < c.x + c.w; ++x) spec.frames[1].pixels[y * spec.width + x] = 2;
    }
    MoviePtr movie(Open(spec));
    ASSERT_NE(movie, nullptr);
    DecodeSmackerFrame(movie.get());
    // Frame 0's rectangle is taken first so that the one read after the next decode describes
    // frame 1's patch alone.
    ASSERT_EQ(TakeSmackerDirtyRect(movie.get()), 1);
    EXPECT_EQ(TakeSmackerDirtyRect(movie.get()), 0) << "taken once";
    AdvanceSmackerFrame(movie.get());
    DecodeSmackerFrame(movie.get());
    ASSERT_EQ(TakeSmackerDirtyRect(movie.get()), 1);
    EXPECT_EQ(movie->dirty_x, c.want_x) << c.x;
    EXPECT_EQ(movie->dirty_width, c.want_w) << c.x;
    // Only the horizontal extent is widened. Rows 8 to 11 come back as they are.
    EXPECT_EQ(movie->dirty_y, 8u);
    EXPECT_EQ(movie->dirty_height, 4u);
  }
  // An unchanged frame leaves nothing to take.
  MoviePtr movie(Open(PlainMovie(3)));
  for (int k = 0; k < 3; ++k) {
    DecodeSmackerFrame(movie.get());
    // PlainMovie gives no pixels to frames where k % 3 is 2, so the third frame repeats the
    // second.
    EXPECT_EQ(TakeSmackerDirtyRect(movie.get()), k == 2 ? 0 : 1) << k;
    AdvanceSmackerFrame(movie.get());
  }
}

TEST_F(SmackerMovieTest, JumpsGoToTheFirstFrameForZeroAndOneAndStopAtTheRingFrame) {
  SmackerMovieSpec spec = PlainMovie(5, /*ring=*/true);
  // Gives frame 2 a palette of its own, so going back to frame 0 later is a real palette change.
  spec.frames[2].palette = RampPalette(9);
  MoviePtr movie(Open(spec));
  ASSERT_NE(movie, nullptr);
  for (int k = 0; k < 3; ++k) {
    DecodeSmackerFrame(movie.get());
    AdvanceSmackerFrame(movie.get());
  }
  EXPECT_EQ(movie->current_frame, 3u);
  // Jump numbers count from one while current_frame counts from zero: 4 leads to index 3, and both
  // 0 and 1 lead to index 0.
  GoToSmackerFrame(movie.get(), 0);
  EXPECT_EQ(movie->current_frame, 0u);
  EXPECT_EQ(movie->new_palette, 1u) << "frame 0's palette differs from frame 2's";
  GoToSmackerFrame(movie.get(), 1);
  EXPECT_EQ(movie->current_frame, 0u);
  EXPECT_EQ(movie->new_palette, 0u) << "the same palette as before the jump";
  // A number past the end is held to the last index, 4, and not refused.
  GoToSmackerFrame(movie.get(), 99);
  EXPECT_EQ(movie->current_frame, 4u) << "the ring frame, the file's last";
  GoToSmackerFrame(movie.get(), 4);
  EXPECT_EQ(movie->current_frame, 3u);
  std::vector<uint8_t> exact(64 * 48, 0);
  SetSmackerDestination(movie.get(), 0, 0, 64, 48, exact.data(), 0);
  // Only frame 0 is a key frame, yet after a backward jump the destination must hold the complete
  // picture of frame 3.
  DecodeSmackerFrame(movie.get());
  EXPECT_EQ(exact, spec.frames[3].pixels);
  // Advancing never passes the file's last frame.
  for (int k = 0; k < 4; ++k) AdvanceSmackerFrame(movie.get());
  EXPECT_EQ(movie->current_frame, 4u);
}

TEST_F(SmackerMovieTest, StreamsFollowTheMaskAndEachFramesAudioIsQueuedOnce) {
  SmackerMovieSpec spec = PlainMovie(2);
  spec.tracks[0] = SmackerTrackSpec{false, false, false, 11025};
  spec.tracks[1] = SmackerTrackSpec{true, true, true, 22050};
  // 300 bytes of 8-bit mono on track 0, and on track 1 200 samples of 16 bits, which make 400
  // bytes. The queue checks below count these bytes.
  spec.frames[0].audio[0] = Bytes(300, 0x90);
  spec.frames[0].audio[1] = qor::install::Pcm16(std::vector<int16_t>(200, 1000));
  {
    // With no track selected no stream is made, and decoding a frame that carries audio must still
    // work.
    MoviePtr silent(Open(spec, 0));
    ASSERT_NE(silent, nullptr);
    for (minwin::MixerStream* stream : silent->playback->streams) EXPECT_EQ(stream, nullptr);
    DecodeSmackerFrame(silent.get());
  }
  MoviePtr one(Open(spec, SmackerTrackBit(1)));
  EXPECT_EQ(one->playback->streams[0], nullptr);
  ASSERT_NE(one->playback->streams[1], nullptr);
  EXPECT_EQ(one->playback->streams[1]->format().channels, 2);
  EXPECT_EQ(one->playback->streams[1]->format().bits_per_sample, 16);
  EXPECT_EQ(one->playback->streams[1]->format().sample_rate, 22050);
  MoviePtr movie(Open(spec, 0xFE400));
  minwin::MixerStream* raw = movie->playback->streams[0];
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->format().channels, 1);
  EXPECT_EQ(raw->format().bits_per_sample, 8);
  // The spec sets up tracks 0 and 1 only, so selecting more tracks makes no streams for the
  // others.
  for (int t = 2; t < 7; ++t) EXPECT_EQ(movie->playback->streams[static_cast<size_t>(t)], nullptr) << t;
  DecodeSmackerFrame(movie.get());
  EXPECT_EQ(raw->queued_bytes(), 300u);
  EXPECT_EQ(movie->playback->streams[1]->queued_bytes(), 400u);
  DecodeSmackerFrame(movie.get());  // the same frame again
  EXPECT_EQ(raw->queued_bytes(), 300u);
  // Jump number 1 is the frame already current, so only the streams change. The record of which
  // frame's audio was queued last survives the jump, which is why decoding frame 0 again adds
  // nothing.
  GoToSmackerFrame(movie.get(), 1);
  EXPECT_EQ(raw->queued_bytes(), 0u) << "a jump empties the streams";
  DecodeSmackerFrame(movie.get());
  EXPECT_EQ(raw->queued_bytes(), 0u) << "still the last frame whose audio was queued";
}

TEST_F(SmackerMovieTest, TrackVolumeAndPanBecomeHundredthsOfADecibel) {
  const struct {
    int32_t volume;
    int32_t level;
  } volumes[] = {{32768, 0}, {40000, 0}, {-1, 0}, {32767, -1}, {16384, -603}, {1, -9031}, {0, -10000}};
  for (const auto& c : volumes) EXPECT_EQ(SmackerStreamVolume(c.volume), c.level) << c.volume;
  const struct {
    int32_t pan;
    int32_t level;
  } pans[] = {{0, -10000}, {0x8000, 0}, {0xFFFF, 9999}, {0x4000, -5000}, {0x20000, 10000}, {-70000, -10000}};
  for (const auto& c : pans) EXPECT_EQ(SmackerStreamPan(c.pan), c.level) << c.pan;
  SmackerMovieSpec spec = PlainMovie(1);
  spec.tracks[0] = SmackerTrackSpec{false, false, false, 11025};
  spec.tracks[2] = SmackerTrackSpec{false, true, false, 11025};
  MoviePtr movie(Open(spec));
  // The mask names track 2, which has a stream, and track 5, which has none.
  SetSmackerTrackVolumePan(movie.get(), SmackerTrackBit(2) | SmackerTrackBit(5), 16384, 0);
  EXPECT_EQ(movie->playback->streams[2]->volume(), -603);
  EXPECT_EQ(movie->playback->streams[2]->pan(), -10000);
  EXPECT_EQ(movie->playback->streams[0]->volume(), 0) << "not in the mask";
  // What is kept is the movie's own 0 to 32768 scale, not the converted level.
  EXPECT_EQ(movie->playback->volumes[5], 16384) << "kept for a track without a stream";
  EXPECT_EQ(movie->playback->volumes[0], kSmackerFullVolume);
}

TEST_F(SmackerMovieTest, FramesFallDueByTheClockAndABacklogOfMoreThanFourFramesIsDropped) {
  // Set before Open because the schedule starts from the clock at that moment. Frames are 66 ms
  // apart, so the first advance moves the due time from 1000 to 1066.
  g_now = 1000;
  MoviePtr movie(Open(PlainMovie(20)));
  EXPECT_EQ(SmackerFrameNotDue(movie.get()), 0) << "the first frame is due at open";
  AdvanceSmackerFrame(movie.get());
  EXPECT_EQ(SmackerFrameNotDue(movie.get()), 1);
  EXPECT_DOUBLE_EQ(SmackerMsUntilDue(movie.get()), 66);
  g_now = 1066;
  EXPECT_EQ(SmackerFrameNotDue(movie.get()), 0);
  // Exactly four frames behind keeps the schedule.
  g_now = 1066 + 66 + 4 * 66;
  AdvanceSmackerFrame(movie.get());
  EXPECT_DOUBLE_EQ(movie->playback->due, 1132);
  g_now = 5000;
  // The next due time would be 1198, which is 3802 ms behind the clock. That is more than 264, so
  // the schedule restarts at the present time.
  AdvanceSmackerFrame(movie.get());
  EXPECT_DOUBLE_EQ(movie->playback->due, 5000);
  GoToSmackerFrame(movie.get(), 1);
  g_now = 6000;
  GoToSmackerFrame(movie.get(), 3);
  EXPECT_DOUBLE_EQ(movie->playback->due, 6000) << "a jump restarts the schedule";
}

TEST_F(SmackerMovieTest, SurfaceSizesAreBoundedAndItsBlitsAreExactOnTheScreen) {
  // A zero width and a height of 8193 are refused, while 8192 is still accepted.
  EXPECT_EQ(CreateSmackerSurface(0, 0, 10, 0, 0), nullptr);
  EXPECT_EQ(CreateSmackerSurface(0, 10, 8193, 0, 0), nullptr);
  SurfacePtr largest(CreateSmackerSurface(0, 8192, 1, 0, 0));
  EXPECT_NE(largest, nullptr);
  // The last two arguments of the create call are the size shown on the screen, so scale 2 draws
  // each surface pixel as a 2 by 2 block.
  for (int32_t scale : {1, 2}) {
    SCOPED_TRACE(scale);
    SurfacePtr surface(CreateSmackerSurface(0, 64, 48, 64 * scale, 48 * scale));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->bottom_up, 1);
    std::array<uint8_t, 768> palette = Stretched(RampPalette(3));
    SetSmackerSurfacePalette(surface.get(), palette.data());
    EXPECT_EQ(surface->palette_set, 1);
    const std::vector<uint8_t> picture = MixedPicture(64, 48, 7);
    for (int32_t y = 0; y < 48; ++y) {
      // The surface is bottom-up, so picture row 0 goes into its row 47. Rows are stepped by the
      // surface's stride, not by its width.
      std::copy_n(&picture[static_cast<size_t>(y * 64)], 64, surface->pixels + (47 - y) * surface->stride);
    }
    // The screen's colours are the surface's, so its indices are the surface's too.
    minwin::mwgdi::SystemPalette* system = minwin::mwgdi::CurrentSystemPalette();
    for (size_t i = 0; i < 256; ++i) {
      system->colors[i] = (uint32_t{palette[3 * i]} << 16) | (uint32_t{palette[3 * i + 1]} << 8) | palette[3 * i + 2];
    }
    // The colours above were written directly into the system palette, so its generation is raised
    // by hand to mark the change.
    ++system->generation;
    const minwin::mwgdi::Surface screen = manager_->gdi->screen.Logical();
    std::fill_n(screen.pixels, static_cast<size_t>(screen.pitch) * screen.height, 0xAB);
    const minwin::HDC dc = minwin::GetDC(0);
    // Part of the surface: source (8, 4) 40 × 20, with a source start left of the surface clipped away.
    BlitSmackerSurface(surface.get(), dc, 100, 50, 8, 4, 40, 20);
    // Columns -10 to -1 do not exist, so 10 of the 20 remain. Column 0 still lands at screen x
    // 300, because the position given is where the surface's corner falls, not where the copied
    // part begins.
    BlitSmackerSurface(surface.get(), dc, 300, 50, -10, 0, 20, 8);
    minwin::ReleaseDC(0, dc);
    // Looks four pixels beyond the scaled surface on the right and below, to catch a blit that
    // draws too far.
    for (int32_t y = 0; y < 48 * scale + 4; ++y) {
      for (int32_t x = 0; x < 64 * scale + 4; ++x) {
        const int32_t sx = x / scale;
        const int32_t sy = y / scale;
        // Source (8, 4) appears at 100 + 8 * scale, 50 + 4 * scale, and the area before it keeps
        // the 0xAB fill.
        const bool inside = sx >= 8 && sx < 48 && sy >= 4 && sy < 24 && x < 64 * scale && y < 48 * scale;
        const uint8_t want = inside ? picture[static_cast<size_t>(sy * 64 + sx)] : 0xAB;
        ASSERT_EQ(screen.pixels[(50 + y) * screen.pitch + 100 + x], want) << x << "," << y;
      }
    }
    for (int32_t y = 0; y < 8 * scale; ++y) {
      for (int32_t x = 0; x < 10 * scale; ++x) {
        ASSERT_EQ(screen.pixels[(50 + y) * screen.pitch + 300 + x], picture[static_cast<size_t>((y / scale) * 64 + x / scale)]);
      }
      ASSERT_EQ(screen.pixels[(50 + y) * screen.pitch + 300 + 10 * scale], 0xAB) << "10 columns survive the clip";
    }
  }
}

TEST_F(SmackerMovieTest, EachRealizationReplacesTheLastPaletteObject) {
  SurfacePtr surface(CreateSmackerSurface(0, 64, 48, 0, 0));
  std::array<uint8_t, 768> palette = Stretched(RampPalette(1));
  SetSmackerSurfacePalette(surface.get(), palette.data());
  EXPECT_EQ(RealizeSmackerSurfacePalette(surface.get()), 0);
  const minwin::HPALETTE first = surface->realized;
  ASSERT_NE(first, 0u);
  minwin::PALETTEENTRY entry{};
  // Entry 7 starts at byte 3 * 7 = 21 of the palette, where its red value lies.
  ASSERT_EQ(minwin::GetPaletteEntries(first, 7, 1, &entry), 1u);
  EXPECT_EQ(entry.peRed, palette[21]);
  EXPECT_EQ(entry.peFlags, minwin::PC_NOCOLLAPSE);
  RealizeSmackerSurfacePalette(surface.get());
  const minwin::HPALETTE second = surface->realized;
  // The colours have not changed, yet a second realization still makes a new object and must
  // delete the old one, or each call would leak a palette.
  EXPECT_NE(second, first);
  EXPECT_EQ(minwin::GetPaletteEntries(first, 0, 1, &entry), 0u) << "the first palette object is gone";
  EXPECT_EQ(minwin::GetPaletteEntries(second, 0, 1, &entry), 1u);
  // Without a hook there is no DC to realize on, so the surface must keep the palette object it
  // already has.
  InstallSmackerDcHooks(nullptr, nullptr);
  RealizeSmackerSurfacePalette(surface.get());
  EXPECT_EQ(surface->realized, second) << "no DC hook, no realization";
}

}  // namespace
}  // namespace qor::media
