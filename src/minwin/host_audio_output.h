// The one consumer of the mixer: SDL's audio stream callback while a playback device is open, else (no
// device, or a capture file asked for) a pacing thread that mixes in real time so buffers still advance,
// end and signal. A watchdog on the interface thread reopens a stalled device and retries a missing one.
// Thread rules: Start, Check and Stop belong to the interface thread; the clock is read from the audio
// threads too, so a replacement clock must be thread-safe. At most one of the two mixing threads runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "minwin/host_clock.h"
#include "minwin/win32_types.h"

struct SDL_AudioStream;

namespace qor::minwin {

class AudioMixer;

// The output's format: 16-bit signed little-endian stereo at 44100 frames a second.
inline constexpr int32_t kAudioOutputRate = 44100;
inline constexpr int32_t kAudioOutputFrameBytes = 4;
// Blocks of the pacing thread and of the capture file, and the callback's largest chunk.
inline constexpr int32_t kAudioBlockFrames = 1024;

// The device buffer in sample frames from the "audio_buffer" setting: 256..16384, else 1024.
int32_t AudioBufferFrames();
// The same from a setting's text.
int32_t AudioBufferFramesFrom(const std::string& text);

class HostAudioOutput {
 public:
  explicit HostAudioOutput(AudioMixer& mixer);
  // Stops the pacing thread, closes the stream and the capture file.
  ~HostAudioOutput();
  HostAudioOutput(const HostAudioOutput&) = delete;
  HostAudioOutput& operator=(const HostAudioOutput&) = delete;

  // Null: the host library's clock. Set before Start.
  void set_clock(HostClock* clock) { clock_ = clock; }

  // Once: the capture file of QOR_AUDIO_CAPTURE and the pacing thread, else the device, else the pacing
  // thread alone.
  void Start();
  // The watchdog, run by every host event pump; acts at most every 3 s.
  void Check();
  // True when a device stream is open and running.
  bool OpenDevice();
  // Stops the pacing thread, as the program's exit does; the stream and the file stay.
  void StopPacing();

  bool started() const { return started_; }
  bool capturing() const { return capture_ != nullptr; }
  bool device_open() const { return stream_ != nullptr; }
  bool pacing() const { return pacing_.joinable(); }
  SDL_AudioStream* stream() const { return stream_; }

 private:
  static void StreamCallback(void* user, SDL_AudioStream* stream, int additional, int total);
  void FillStream(SDL_AudioStream* stream, int additional);
  void StartPacing();
  void Pace(std::stop_token stop);
  void CloseStream();
  HostClock& clock() const { return clock_ != nullptr ? *clock_ : RealHostClock(); }

  AudioMixer& mixer_;
  HostClock* clock_ = nullptr;
  bool started_ = false;
  bool audio_initialised_ = false;  // the SDL audio subsystem was started here, and is stopped here
  SDL_AudioStream* stream_ = nullptr;
  std::atomic<uint64_t> last_callback_ns_{0};
  uint64_t last_check_ns_ = 0;
  std::jthread pacing_;
  std::FILE* capture_ = nullptr;
  std::vector<int16_t> scratch_;  // the callback's mix, reused between calls
};

// The installed window manager's output; nothing without a manager.
void StartAudioOutput();
void CheckAudioOutput();
bool OpenAudioDevice();
// Makes StartAudioOutput the mixer's start hook; again changes nothing.
void InstallAudioStartHook();

// The movie decoder's DC hooks, forwarding to GetDC and ReleaseDC.
HDC MovieGetDC(HWND hwnd);
INT MovieReleaseDC(HWND hwnd, HDC hdc);
using MovieGetDcFunction = HDC (*)(HWND);
using MovieReleaseDcFunction = INT (*)(HWND, HDC);
// The media layer's setter for those hooks, handed in by the program's start-up, which sees both layers.
using SetMovieDcHooksFunction = void (*)(MovieGetDcFunction, MovieReleaseDcFunction);
// Start-up wiring of the media layer: the audio start hook, and the movie DC hooks when a setter is given.
void ConnectMediaHooks(SetMovieDcHooksFunction set_movie_dc_hooks);

// Prints "minwin: exception escaped <label>: <text>" (or the unknown form for null) and aborts.
[[noreturn]] void ReportEscapedException(const char* label, const std::exception* error);

}  // namespace qor::minwin
