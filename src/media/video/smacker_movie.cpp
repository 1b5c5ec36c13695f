// The Smacker playback interface over the reader and decoder.
#include "media/video/smacker_movie.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "minwin/audio_mixer.h"
#include "minwin/bitmap_blit.h"
#include "minwin/direct_draw.h"
#include "minwin/gdi_object.h"
#include "minwin/palette.h"

namespace qor::media {
namespace {

// With no clock set, MovieClock falls back on the host's clock. The clock and its pace are two
// separate atomics, so the order in which SetMovieClock stores them matters.
std::atomic<MovieClockFunction> g_movie_clock{nullptr};
std::atomic<MovieClockPace> g_movie_clock_pace{MovieClockPace::kRunning};
// Both hooks are null until InstallSmackerDcHooks runs; until then RealizeSmackerSurfacePalette
// returns without touching the GDI.
std::atomic<SmackerGetDcFunction> g_get_dc{nullptr};
std::atomic<SmackerReleaseDcFunction> g_release_dc{nullptr};

// Built byte by byte, least significant first, so p needs no alignment: the bytes 80 02 00 00
// (hex) give 0x280 = 640.
uint32_t HeaderU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Reads bytes 0 to 95 of base without a bounds check, so it may run only on a file that has
// already been parsed. The frame count here is the raw header word, while
// SmackerFile::frame_count() also counts the ring frame.
void ReadHeader(const uint8_t* base, SmackerHeader& header) {
  header.signature = HeaderU32(base);
  header.width = HeaderU32(base + 4);
  header.height = HeaderU32(base + 8);
  header.frames = HeaderU32(base + 12);
  header.rate = static_cast<int32_t>(HeaderU32(base + 16));
  header.flags = HeaderU32(base + 20);
  for (size_t t = 0; t < 7; ++t) header.largest_chunks[t] = HeaderU32(base + 24 + 4 * t);
  header.tree_bytes = HeaderU32(base + 52);
  for (size_t i = 0; i < 4; ++i) header.tree_sizes[i] = HeaderU32(base + 56 + 4 * i);
  for (size_t t = 0; t < 6; ++t) header.track_descriptors[t] = HeaderU32(base + 72 + 4 * t);
}

// Publishes the palette that DecodeSmackerPaletteAhead has just applied, so it must run after that
// call and after current_frame is set. GoToSmackerFrame does without it, because it judges
// new_palette by comparing colours rather than by the file's flag.
void CopyPaletteAhead(SmackerMovie& movie) {
  const SmackerFile& file = *movie.playback->file;
  movie.palette = file.palette();
  movie.new_palette = file.palette_changed() ? 1 : 0;
  movie.current_frame = movie.playback->current_frame;
}

// Laid out like LOGPALETTE, which declares a single entry, but with room for all 256; it is cast
// to that type for CreatePalette, so the order and sizes of the fields must not change.
struct LogPalette256 {
  minwin::WORD version;
  minwin::WORD count;
  std::array<minwin::PALETTEENTRY, 256> entries;
};

// BITMAPINFO with its full colour table, cast to that type for the blit. The colours must follow
// the header directly, as GDI reads them from there.
struct DibInfo256 {
  minwin::BITMAPINFOHEADER header;
  std::array<minwin::RGBQUAD, 256> colours;
};

// Describes an uncompressed 8-bit picture in the surface's colours. The positive height tells GDI
// that the first row in memory is the bottom one. The palette holds red, green, blue triples while
// RGBQUAD stores blue first, so the fields are set by name and not copied as a block.
void DescribeDib(DibInfo256& info, const SmackerSurface& surface, int32_t width, int32_t height) {
  std::memset(&info, 0, sizeof info);
  info.header.biSize = sizeof(minwin::BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biCompression = minwin::BI_RGB;
  info.header.biClrUsed = 256;
  for (size_t i = 0; i < 256; ++i) {
    info.colours[i].rgbRed = surface.palette[3 * i];
    info.colours[i].rgbGreen = surface.palette[3 * i + 1];
    info.colours[i].rgbBlue = surface.palette[3 * i + 2];
  }
}

}  // namespace

// The streams are raw pointers owned by the playback. Deleting the movie ends up here through its
// unique_ptr, so closing a movie also ends its voices.
SmackerPlayback::~SmackerPlayback() {
  for (minwin::MixerStream*& stream : streams) {
    if (stream != nullptr) stream->Destroy();
    stream = nullptr;
  }
}

double MovieClock() {
  // Loaded once into a local: if another thread restores the real clock between the test and the
  // call, the pointer called is still the one tested.
  const MovieClockFunction clock = g_movie_clock.load(std::memory_order_acquire);
  return clock != nullptr ? clock() : minwin::MovieClockMs();
}

void SetMovieClock(MovieClockFunction clock, MovieClockPace pace) {
  // The pace is stored before the clock, so a thread that sees the new clock also sees its pace. A
  // null clock ignores the pace passed in and goes back to kRunning.
  g_movie_clock_pace.store(clock != nullptr ? pace : MovieClockPace::kRunning, std::memory_order_release);
  g_movie_clock.store(clock, std::memory_order_release);
}

MovieClockPace CurrentMovieClockPace() { return g_movie_clock_pace.load(std::memory_order_acquire); }

void InstallSmackerDcHooks(SmackerGetDcFunction get_dc, SmackerReleaseDcFunction release_dc) {
  g_get_dc.store(get_dc, std::memory_order_release);
  g_release_dc.store(release_dc, std::memory_order_release);
}

// The caller owns the returned movie and hands it back to CloseSmackerMovie. Null comes back for a
// null path or a file that does not open.
SmackerMovie* OpenSmackerMovie(const char* path, uint32_t flags) {
  if (path == nullptr) return nullptr;
  std::unique_ptr<SmackerFile> file = OpenSmackerFile(std::string(path));
  if (file == nullptr) return nullptr;
  auto movie = std::make_unique<SmackerMovie>();
  ReadHeader(file->base(), movie->header);
  movie->playback = std::make_unique<SmackerPlayback>();
  SmackerPlayback& playback = *movie->playback;
  // The mask keeps bits 13 to 19 of the flags, one for each track: 0x2000 selects track 0 and
  // 0x80000 track 6.
  playback.track_mask = flags & kSmackerTrackMask;
  playback.volumes.fill(kSmackerFullVolume);
  playback.pans.fill(kSmackerCentrePan);
  minwin::AudioMixer* mixer = minwin::GetAudioMixer();
  for (int t = 0; t < kSmackerTracks; ++t) {
    const SmackerTrackInfo& info = file->track(t);
    // A track that was not asked for or is absent gets no stream, nor does any track when there is
    // no mixer. Its pointer stays null, which is why later loops test each stream before using it.
    if ((playback.track_mask & SmackerTrackBit(t)) == 0 || info.present == 0 || mixer == nullptr) continue;
    minwin::AudioFormat format;
    format.channels = info.stereo + 1;
    format.bits_per_sample = info.sixteen_bit != 0 ? 16 : 8;
    format.sample_rate = static_cast<int32_t>(info.sample_rate);
    playback.streams[static_cast<size_t>(t)] = minwin::MixerStream::Create(*mixer, format);
  }
  // Moved only now, since the loop above still reads the track descriptions through `file`.
  playback.file = std::move(file);
  // Due at once, so the first frame is shown without a wait. Its palette is applied before its
  // pixels are decoded, letting the caller set up the colours first.
  playback.due = MovieClock();
  playback.current_frame = 0;
  DecodeSmackerPaletteAhead(*playback.file, 0);
  CopyPaletteAhead(*movie);
  return movie.release();
}

void CloseSmackerMovie(SmackerMovie* movie) { delete movie; }

// Returns 0 on every path, failure included; whether pixels changed is learned from
// TakeSmackerDirtyRect. It does not move to the next frame, which is AdvanceSmackerFrame's task.
int32_t DecodeSmackerFrame(SmackerMovie* movie) {
  if (movie == nullptr) return 0;
  SmackerPlayback& playback = *movie->playback;
  SmackerFile& file = *playback.file;
  if (!DecodeSmackerFrameData(file, playback.current_frame)) return 0;
  if (playback.pixels != nullptr) {
    // Clipped to the destination on every side: the surface may have been sized from an earlier look at
    // the file than the one playing.
    const uint32_t columns = file.width() / 4;
    // One byte for each 4x4 block, row by row. At a width of 640 there are 160 columns, so block
    // 165 is row 1, column 5, and its top left pixel is (20, 4).
    const std::vector<uint8_t>& map = file.dirty_map();
    const std::vector<uint8_t>& frame = file.frame_buffer();
    for (size_t block = 0; block < map.size(); ++block) {
      if (map[block] == 0) continue;
      const auto r = static_cast<int64_t>(block / columns);
      const auto c = static_cast<int64_t>(block % columns);
      const int64_t x = playback.x_offset + 4 * c;
      // The part of the block's four columns that falls inside the destination, with the stride as
      // its right edge. With x_offset -6 and column 1, x is -2, so first is 2 and only the two
      // right pixels are copied.
      const int64_t first = std::max<int64_t>(0, -x);
      const int64_t last = std::min<int64_t>(4, int64_t{playback.stride} - x);
      if (first >= last) continue;
      for (int64_t i = 0; i < 4; ++i) {
        int64_t y = playback.y_offset + 4 * r + i;
        // Tested before the flip, because the flip maps 0..rows-1 onto itself: with 480 rows, row
        // 0 is stored as row 479.
        if (y < 0 || y >= playback.rows) continue;
        if ((playback.orientation & 1) != 0) y = playback.rows - 1 - y;
        const uint8_t* from = &frame[static_cast<size_t>((4 * r + i) * file.width() + 4 * c + first)];
        std::memcpy(playback.pixels + y * playback.stride + x + first, from, static_cast<size_t>(last - first));
      }
    }
  }
  // The same frame may be decoded again before the movie advances; its sound must be queued only
  // once, or it would be heard twice.
  if (file.last_decoded() != playback.last_audio_frame) {
    playback.last_audio_frame = file.last_decoded();
    for (int t = 0; t < kSmackerTracks; ++t) {
      minwin::MixerStream* stream = playback.streams[static_cast<size_t>(t)];
      const std::vector<uint8_t>& bytes = file.audio(t);
      if ((playback.track_mask & SmackerTrackBit(t)) == 0 || stream == nullptr || bytes.empty()) continue;
      stream->Append(bytes.data(), bytes.size());
    }
  }
  const int32_t x = file.dirty_x();
  const int32_t w = file.dirty_width();
  // Each decode replaces the pending rectangle rather than adding to it, so it must be taken
  // before the next decode.
  playback.pending = w > 0 ? 1 : 0;
  if (playback.pending != 0) {
    // Widened to 64-pixel columns but never beyond the movie's width; the vertical extent stays
    // exact. For x 70 and width 10 the left edge becomes 64 and the right edge 128, giving a width
    // of 64.
    playback.pending_x = x & ~63;
    playback.pending_width = std::min<int32_t>((x + w + 63) & ~63, static_cast<int32_t>(file.width())) - playback.pending_x;
    playback.pending_y = file.dirty_y();
    playback.pending_height = file.dirty_height();
  }
  return 0;
}

void AdvanceSmackerFrame(SmackerMovie* movie) {
  if (movie == nullptr) return;
  SmackerPlayback& playback = *movie->playback;
  SmackerFile& file = *playback.file;
  // On the last frame the number stays where it is; there is no wrap to the start here.
  if (playback.current_frame + 1 < file.frame_count()) ++playback.current_frame;
  DecodeSmackerPaletteAhead(file, playback.current_frame);
  CopyPaletteAhead(*movie);
  const double step = file.ms_per_frame();
  // Counted from the previous due time and not from now, so a late frame does not delay those
  // after it: at 100 ms a frame, one due at 1000 and shown at 1030 is still followed at 1100.
  playback.due += step;
  // Far behind: drop the backlog instead of hurrying through it.
  const double now = MovieClock();
  // With a step of 100 and a due time of 1100, a clock at 1450 is 350 behind and the movie catches
  // up; at 1600 it is 500 behind and the due time becomes 1600.
  if (now - playback.due > 4 * step) playback.due = now;
}

// 1 while the current frame must still wait. A null movie answers 0, the same as a frame that is
// due.
int32_t SmackerFrameNotDue(SmackerMovie* movie) {
  if (movie == nullptr) return 0;
  return MovieClock() < movie->playback->due ? 1 : 0;
}

double SmackerMsUntilDue(SmackerMovie* movie) {
  if (movie == nullptr) return 0;
  return std::max(0.0, movie->playback->due - MovieClock());
}

void GoToSmackerFrame(SmackerMovie* movie, uint32_t number) {
  if (movie == nullptr) return;
  SmackerPlayback& playback = *movie->playback;
  SmackerFile& file = *playback.file;
  // Copied before the seek, to be compared with the palette at the target. Comparing colours gives
  // the net change over the whole jump, whatever palettes lie on the way.
  const std::array<uint8_t, 768> kept = movie->palette;
  // Frame numbers count from 1 here and from 0 inside: 0 and 1 both mean the first frame, and a
  // number past the end means the last.
  const uint32_t frame = std::min(number == 0 ? 0 : number - 1, file.frame_count() - 1);
  file.SeekFrame(frame);
  playback.current_frame = frame;
  // Sound still queued belongs to the place being left.
  for (minwin::MixerStream* stream : playback.streams) {
    if (stream != nullptr) stream->Clear();
  }
  playback.due = MovieClock();
  DecodeSmackerPaletteAhead(file, frame);
  movie->palette = file.palette();
  movie->current_frame = frame;
  movie->new_palette = movie->palette != kept ? 1 : 0;
}

// The pixels stay the caller's and must remain valid until another destination is set or the movie
// is closed. Null stops only the copying; decoding, sound and the changed rectangle go on.
void SetSmackerDestination(SmackerMovie* movie, int32_t x_offset, int32_t y_offset, int32_t stride, int32_t rows,
                           uint8_t* pixels, int32_t orientation) {
  if (movie == nullptr) return;
  SmackerPlayback& playback = *movie->playback;
  playback.x_offset = x_offset;
  playback.y_offset = y_offset;
  playback.stride = stride;
  playback.rows = rows;
  playback.pixels = pixels;
  playback.orientation = orientation;
}

// Hands the rectangle over once: a second call before another decode returns 0 and leaves the
// fields as they were. The coordinates are those of the movie, without the destination's offsets.
int32_t TakeSmackerDirtyRect(SmackerMovie* movie) {
  if (movie == nullptr || movie->playback->pending == 0) return 0;
  SmackerPlayback& playback = *movie->playback;
  playback.pending = 0;
  movie->dirty_x = static_cast<uint32_t>(playback.pending_x);
  movie->dirty_y = static_cast<uint32_t>(playback.pending_y);
  movie->dirty_width = static_cast<uint32_t>(playback.pending_width);
  movie->dirty_height = static_cast<uint32_t>(playback.pending_height);
  return 1;
}

// 2000 * log10(volume / 32768), rounded down: 16384 gives -603, about -6 dB. Zero has its own case
// because its logarithm is not finite. Negative values and those from 32768 up give 0, no
// attenuation.
int32_t SmackerStreamVolume(int32_t volume) {
  if (volume == 0) return -10000;
  if (volume < 0 || volume > 0x7FFF) return 0;
  const auto level = static_cast<int32_t>(std::floor(std::log10(volume / 32768.0) * 2000.0));
  return level < -9999 ? -10000 : level;
}

int32_t SmackerStreamPan(int32_t pan) {
  // Computed in 64 bits, as the product can exceed 32. Pan 0 gives -10000, 32768 gives 0 and 49152
  // gives 5000; values outside 0..65536 are held at the ends.
  const int64_t value = (int64_t{pan} - 32768) * 10000 / 32768;
  return static_cast<int32_t>(std::clamp<int64_t>(value, -10000, 10000));
}

// The mask uses the same track bits as the open flags, and several may be set. The values are
// recorded even for a track without a stream.
void SetSmackerTrackVolumePan(SmackerMovie* movie, uint32_t mask, int32_t volume, int32_t pan) {
  if (movie == nullptr) return;
  SmackerPlayback& playback = *movie->playback;
  for (int t = 0; t < kSmackerTracks; ++t) {
    if ((mask & SmackerTrackBit(t)) == 0) continue;
    const auto at = static_cast<size_t>(t);
    playback.volumes[at] = volume;
    playback.pans[at] = pan;
    if (playback.streams[at] == nullptr) continue;
    playback.streams[at]->SetVolume(SmackerStreamVolume(volume));
    playback.streams[at]->SetPan(SmackerStreamPan(pan));
  }
}

SmackerSurface* CreateSmackerSurface(minwin::HWND window, int32_t width, int32_t height, int32_t display_width,
                                     int32_t display_height) {
  // Accepts sides from 1 to 8192 in a single test: 0 gives 8192, and 8193 gives -1, which is huge
  // as unsigned. Two values of at most 8191 still make at most 8191 when OR-ed.
  if ((static_cast<uint32_t>(8192 - width) | static_cast<uint32_t>(8192 - height)) > 8191) return nullptr;
  auto surface = std::make_unique<SmackerSurface>();
  surface->width = width;
  surface->height = height;
  surface->stride = (width + 3) & ~3;
  const size_t bytes = static_cast<size_t>(surface->stride) * static_cast<size_t>(height);
  surface->buffer = std::make_unique<uint8_t[]>(bytes);
  std::memset(surface->buffer.get(), 0, bytes);
  surface->pixels = surface->buffer.get();
  surface->window = window;
  // A display size of 0 means the surface's own size, that is, no scaling.
  surface->display_width = display_width != 0 ? display_width : width;
  surface->display_height = display_height != 0 ? display_height : height;
  return surface.release();
}

void DestroySmackerSurface(SmackerSurface* surface) {
  if (surface == nullptr) return;
  // The palette is a GDI handle that the struct's destructor does not free; the pixel buffer goes
  // with the struct.
  if (surface->realized != 0) minwin::DeleteObject(surface->realized);
  delete surface;
}

// Expects 768 bytes of red, green, blue triples and copies them. Later blits use the new colours
// at once; the window's logical palette changes only on realization.
void SetSmackerSurfacePalette(SmackerSurface* surface, const uint8_t* palette) {
  if (surface == nullptr || palette == nullptr) return;
  std::memcpy(surface->palette.data(), palette, surface->palette.size());
  surface->palette_set = 1;
}

int32_t RealizeSmackerSurfacePalette(SmackerSurface* surface) {
  const SmackerGetDcFunction get_dc = g_get_dc.load(std::memory_order_acquire);
  const SmackerReleaseDcFunction release_dc = g_release_dc.load(std::memory_order_acquire);
  if (surface == nullptr || get_dc == nullptr) return 0;
  const minwin::HDC dc = get_dc(surface->window);
  if (dc == 0) return 0;
  LogPalette256 logical{};
  logical.version = 0x300;
  logical.count = 256;
  for (size_t i = 0; i < 256; ++i) {
    // PC_NOCOLLAPSE asks for a system palette entry of its own for each colour instead of a match
    // with an existing one.
    logical.entries[i] = {surface->palette[3 * i], surface->palette[3 * i + 1], surface->palette[3 * i + 2],
                          minwin::PC_NOCOLLAPSE};
  }
  const minwin::HPALETTE palette = minwin::CreatePalette(reinterpret_cast<const minwin::LOGPALETTE*>(&logical));
  // Selection has to come before RealizePalette, which works on the palette currently in the DC.
  minwin::SelectPalette(dc, palette, 0);
  minwin::RealizePalette(dc);
  if (release_dc != nullptr) release_dc(surface->window, dc);
  // The previous palette was left selected only in a DC now released, so it is free to go.
  if (surface->realized != 0) minwin::DeleteObject(surface->realized);
  surface->realized = palette;
  return 0;
}

// dx, dy is where the surface's own corner (0, 0) lies, not the corner of the part drawn; the
// source position is added to it. Returns 0 whether or not anything was drawn.
int32_t BlitSmackerSurface(SmackerSurface* surface, minwin::HDC dc, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                           int32_t width, int32_t height) {
  if (surface == nullptr) return 0;
  const int32_t x0 = std::max(sx, 0);
  // A negative start cuts the size by the part outside: sx -10 with width 100 leaves 90 columns
  // from column 0.
  int32_t clipped_width = sx < 0 ? width + sx : width;
  clipped_width = std::min(clipped_width, surface->width - x0);
  const int32_t y0 = std::max(sy, 0);
  int32_t clipped_height = sy < 0 ? height + sy : height;
  clipped_height = std::min(clipped_height, surface->height - y0);
  if (clipped_width <= 0 || clipped_height <= 0) return 0;
  // Whole factors only: a 640-wide surface shown at 1280 is doubled, while at 1000 or at any
  // smaller size it keeps its own size.
  const int32_t scale_x = surface->display_width >= surface->width ? surface->display_width / surface->width : 1;
  const int32_t scale_y = surface->display_height >= surface->height ? surface->display_height / surface->height : 1;
  DibInfo256 info;
  if (scale_x == 1 && scale_y == 1) {
    DescribeDib(info, *surface, surface->width, surface->height);
    // With bottom-up rows the source y is counted from the bottom of the picture: height 480, y0
    // 100 and 50 rows give 480 - 100 - 50 = 330.
    minwin::SetDIBitsToDevice(dc, dx + x0, dy + y0, clipped_width, clipped_height, x0,
                              surface->height - y0 - clipped_height, 0, static_cast<minwin::UINT>(surface->height),
                              surface->pixels, reinterpret_cast<const minwin::BITMAPINFO*>(&info),
                              minwin::DIB_RGB_COLORS);
    return 0;
  }
  const int32_t out_width = clipped_width * scale_x;
  const int32_t out_height = clipped_height * scale_y;
  const int32_t out_stride = (out_width + 3) & ~3;
  std::vector<uint8_t> scaled(static_cast<size_t>(out_stride) * static_cast<size_t>(out_height), 0);
  for (int32_t row = 0; row < out_height; ++row) {
    const int32_t y = y0 + row / scale_y;
    // y counts from the top of the picture; this turns it into the row's place in memory.
    const int32_t stored = surface->bottom_up != 0 ? surface->height - 1 - y : y;
    const uint8_t* from = surface->pixels + static_cast<size_t>(stored) * static_cast<size_t>(surface->stride);
    // Written last row first, to match the bottom-up form that DescribeDib declares.
    uint8_t* to = &scaled[static_cast<size_t>(out_height - 1 - row) * static_cast<size_t>(out_stride)];
    // Repeats each pixel scale_x times: at a factor of 2 from x0 10, columns 0 and 1 take pixel
    // 10, and columns 2 and 3 pixel 11.
    for (int32_t column = 0; column < out_width; ++column) to[column] = from[x0 + column / scale_x];
  }
  DescribeDib(info, *surface, out_width, out_height);
  // The offset into the surface is scaled too, so a part drawn alone lands where it would in the
  // whole enlarged picture.
  minwin::SetDIBitsToDevice(dc, dx + scale_x * x0, dy + scale_y * y0, out_width, out_height, 0, 0, 0,
                            static_cast<minwin::UINT>(out_height), scaled.data(),
                            reinterpret_cast<const minwin::BITMAPINFO*>(&info), minwin::DIB_RGB_COLORS);
  return 0;
}

// Opens the file just for this question and closes it on return. Either output pointer may be
// null.
int32_t QuerySmackerFrameSize(int32_t* width, int32_t* height, const char* path) {
  std::unique_ptr<SmackerFile> file = path != nullptr ? OpenSmackerFile(std::string(path)) : nullptr;
  const int32_t w = file != nullptr ? static_cast<int32_t>(file->width()) : 0;
  const int32_t h = file != nullptr ? static_cast<int32_t>(file->height()) : 0;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return file != nullptr ? 1 : 0;
}

}  // namespace qor::media
