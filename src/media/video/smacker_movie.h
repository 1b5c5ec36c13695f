// The Smacker playback interface: a movie opened with a mask of audio tracks, decoded frame by frame into
// a caller's 8-bit destination with the changed rectangle, paced by the movie clock, its audio queued on
// streaming voices of the mixer; and an 8-bit surface with its own palette drawn through the GDI.
// Thread rules: the frame operations (decode, advance, not-due, jump, take rectangle) run on one thread at
// a time; open, close, volume and the surface's GDI operations on the UI thread. Nothing here locks the
// surface: its owner guards it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "media/video/smacker_file.h"
#include "minwin/win32_types.h"

namespace qor::minwin {
class MixerStream;
}

namespace qor::media {

// The header as the file has it.
struct SmackerHeader {
  uint32_t signature = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t frames = 0;  // without the ring frame
  int32_t rate = 0;
  uint32_t flags = 0;
  std::array<uint32_t, 7> largest_chunks{};
  uint32_t tree_bytes = 0;
  std::array<uint32_t, 4> tree_sizes{};
  std::array<uint32_t, 6> track_descriptors{};
};

inline constexpr uint32_t kSmackerTrackMask = 0xFE000;
inline constexpr uint32_t SmackerTrackBit(int t) { return 0x2000u << t; }
inline constexpr int32_t kSmackerFullVolume = 0x8000;
inline constexpr int32_t kSmackerCentrePan = 0x8000;

struct SmackerPlayback {
  std::unique_ptr<SmackerFile> file;
  uint32_t track_mask = 0;
  uint32_t current_frame = 0;
  uint8_t* pixels = nullptr;
  int32_t x_offset = 0;
  int32_t y_offset = 0;
  int32_t stride = 0;
  int32_t rows = 0;
  int32_t orientation = 0;  // bit 0: rows stored bottom-up
  double due = 0;
  uint8_t pending = 0;
  int32_t pending_x = 0;
  int32_t pending_y = 0;
  int32_t pending_width = 0;
  int32_t pending_height = 0;
  int64_t last_audio_frame = -1;
  std::array<minwin::MixerStream*, 7> streams{};
  std::array<int32_t, 7> volumes{};
  std::array<int32_t, 7> pans{};

  ~SmackerPlayback();
};

struct SmackerMovie {
  SmackerHeader header;
  std::unique_ptr<SmackerPlayback> playback;
  uint32_t new_palette = 0;
  std::array<uint8_t, 768> palette{};
  uint32_t current_frame = 0;
  uint32_t dirty_x = 0;
  uint32_t dirty_y = 0;
  uint32_t dirty_width = 0;
  uint32_t dirty_height = 0;
};

struct SmackerSurface {
  uint8_t bottom_up = 1;
  int32_t width = 0;
  int32_t height = 0;
  // Rows of `stride` bytes (the width rounded up to 4, as a DIB's rows are).
  int32_t stride = 0;
  uint8_t* pixels = nullptr;
  minwin::HWND window = 0;
  int32_t display_width = 0;
  int32_t display_height = 0;
  std::array<uint8_t, 768> palette{};
  std::unique_ptr<uint8_t[]> buffer;
  uint8_t palette_set = 0;
  // The palette of the last realization, deleted by the next one or with the surface.
  minwin::HPALETTE realized = 0;
};

using MovieClockFunction = double (*)();
// The platform's own hook types, so that its start-up can hand InstallSmackerDcHooks the real GetDC and
// ReleaseDC.
using SmackerGetDcFunction = minwin::HDC (*)(minwin::HWND);
using SmackerReleaseDcFunction = minwin::INT (*)(minwin::HWND, minwin::HDC);

// Milliseconds of the movie clock (the host's real clock unless replaced).
double MovieClock();
// How the movie clock moves: by itself, as the machine's time does, or only when its owner steps it, who then
// lets each playing movie catch up with the new reading before anything else happens (a play's clock, by
// which a movie lasts the same steps however fast the machine decodes).
enum class MovieClockPace { kRunning, kStepped };
// Replaces the movie clock; null restores the real one. Callable from any thread.
void SetMovieClock(MovieClockFunction clock, MovieClockPace pace = MovieClockPace::kRunning);
MovieClockPace CurrentMovieClockPace();
void InstallSmackerDcHooks(SmackerGetDcFunction get_dc, SmackerReleaseDcFunction release_dc);

SmackerMovie* OpenSmackerMovie(const char* path, uint32_t flags);
void CloseSmackerMovie(SmackerMovie* movie);
int32_t DecodeSmackerFrame(SmackerMovie* movie);
void AdvanceSmackerFrame(SmackerMovie* movie);
int32_t SmackerFrameNotDue(SmackerMovie* movie);
// Milliseconds until the current frame is due (0 when it is).
double SmackerMsUntilDue(SmackerMovie* movie);
void GoToSmackerFrame(SmackerMovie* movie, uint32_t number);
void SetSmackerDestination(SmackerMovie* movie, int32_t x_offset, int32_t y_offset, int32_t stride, int32_t rows,
                           uint8_t* pixels, int32_t orientation);
int32_t TakeSmackerDirtyRect(SmackerMovie* movie);
void SetSmackerTrackVolumePan(SmackerMovie* movie, uint32_t mask, int32_t volume, int32_t pan);
// A track volume (32768 full) and pan (32768 centre) as the mixer's hundredths of a decibel.
int32_t SmackerStreamVolume(int32_t volume);
int32_t SmackerStreamPan(int32_t pan);

SmackerSurface* CreateSmackerSurface(minwin::HWND window, int32_t width, int32_t height, int32_t display_width,
                                     int32_t display_height);
void DestroySmackerSurface(SmackerSurface* surface);
void SetSmackerSurfacePalette(SmackerSurface* surface, const uint8_t* palette);
int32_t RealizeSmackerSurfacePalette(SmackerSurface* surface);
int32_t BlitSmackerSurface(SmackerSurface* surface, minwin::HDC dc, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                           int32_t width, int32_t height);

// 1 and the movie's size, or 0 with both 0.
int32_t QuerySmackerFrameSize(int32_t* width, int32_t* height, const char* path);

}  // namespace qor::media
