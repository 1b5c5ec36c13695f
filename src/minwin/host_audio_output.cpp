// The SDL audio stream, the pacing thread with its capture file, the watchdog and the media start-up
// wiring.
#include "minwin/host_audio_output.h"

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "minwin/audio_mixer.h"
#include "minwin/config_store.h"
#include "minwin/window_manager.h"
#include "minwin/window_paint.h"

namespace qor::minwin {
namespace {

// Draws mixed audio from the mixer at the output rate, either in SDL's stream callback or in a
// thread that paces itself on the host clock. Start chooses between them, with an open capture
// file forcing the thread; Check changes over later when a device stalls or comes back, joining
// the thread before it opens a stream. The callback's time stamp is what Check reads to tell a
// running device from a stalled one.
constexpr uint64_t kNanosecondsPerSecond = 1000000000;
// A device whose callback has not come for this long is taken as stalled; the watchdog runs as often.
constexpr uint64_t kWatchdogNs = 3 * kNanosecondsPerSecond;
// A pacing thread further behind than this starts its schedule anew instead of catching up.
constexpr uint64_t kPacingResyncNs = kNanosecondsPerSecond;
constexpr int32_t kDefaultBufferFrames = 1024;
constexpr int32_t kMaxChunkBytes = kAudioBlockFrames * kAudioOutputFrameBytes;

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

// The whole text must be one decimal number in range: "2048" gives 2048, while "2048x" stops the
// parse before the end and "100" is too small, so both give 1024.
int32_t AudioBufferFramesFrom(const std::string& text) {
  int32_t frames = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, frames);
  if (text.empty() || error != std::errc() || ptr != end || frames < 256 || frames > 16384) {
    return kDefaultBufferFrames;
  }
  return frames;
}

int32_t AudioBufferFrames() {
  const ConfigStore* store = GetConfigStore();
  return AudioBufferFramesFrom(store != nullptr ? store->Get("audio_buffer", "1024") : "1024");
}

HostAudioOutput::HostAudioOutput(AudioMixer& mixer) : mixer_(mixer) {}

// The thread is joined before the file is closed, since Pace writes to it, and the stream goes
// before the subsystem it runs on.
HostAudioOutput::~HostAudioOutput() {
  StopPacing();
  CloseStream();
  if (audio_initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (capture_ != nullptr) std::fclose(capture_);
}

void HostAudioOutput::Start() {
  if (started_) return;
  // Set before anything can fail, so a later call does nothing even if no device opened; trying
  // again is left to Check.
  started_ = true;
  mixer_.SetOutputRate(kAudioOutputRate);
  if (EnvironmentSet("QOR_AUDIO_CAPTURE")) {
    const char* path = std::getenv("QOR_AUDIO_CAPTURE");
    capture_ = std::fopen(path, "wb");
    // The game plays on without the capture, but whoever asked for it learns why it is missing.
    if (capture_ == nullptr) {
      std::fprintf(stderr, "minwin: cannot write the audio capture file %s (%s); no capture\n", path,
                   std::strerror(errno));
    }
  }
  if (capture_ == nullptr && OpenDevice()) return;
  StartPacing();
}

bool HostAudioOutput::OpenDevice() {
  const int32_t frames = AudioBufferFrames();
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES, std::to_string(frames).c_str());
  // A subsystem that already runs was started elsewhere: the flag stays false and the destructor
  // leaves it running.
  if (!audio_initialised_ && SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
      std::fprintf(stderr, "minwin: audio unavailable (%s); the game runs silent\n", SDL_GetError());
      return false;
    }
    audio_initialised_ = true;
  }
  const SDL_AudioSpec spec{SDL_AUDIO_S16LE, 2, kAudioOutputRate};
  SDL_AudioStream* stream =
      SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, &HostAudioOutput::StreamCallback, this);
  if (stream == nullptr) {
    std::fprintf(stderr, "minwin: no audio output device (%s); the game runs silent\n", SDL_GetError());
    return false;
  }
  stream_ = stream;
  // SDL opens the stream paused, so this stamp precedes the first callback and gives the new
  // device a full 3 s before Check can take it as stalled.
  last_callback_ns_.store(clock().Nanoseconds(), std::memory_order_release);
  if (!SDL_ResumeAudioStreamDevice(stream)) {
    CloseStream();
    return false;
  }
  if (std::getenv("QOR_MINWIN_TRACE") != nullptr) {
    const char* driver = SDL_GetCurrentAudioDriver();
    std::fprintf(stderr, "minwin: audio driver %s, buffer %d frames\n", driver != nullptr ? driver : "(none)",
                 static_cast<int>(frames));
  }
  return true;
}

void HostAudioOutput::CloseStream() {
  if (stream_ == nullptr) return;
  SDL_DestroyAudioStream(stream_);
  stream_ = nullptr;
}

void HostAudioOutput::StreamCallback(void* user, SDL_AudioStream* stream, int additional, int /*total*/) {
  try {
    static_cast<HostAudioOutput*>(user)->FillStream(stream, additional);
  } catch (const std::exception& error) {
    ReportEscapedException("SDL audio stream callback", &error);
  } catch (...) {
    ReportEscapedException("SDL audio stream callback", nullptr);
  }
}

void HostAudioOutput::FillStream(SDL_AudioStream* stream, int additional) {
  last_callback_ns_.store(clock().Nanoseconds(), std::memory_order_release);
  while (additional > 0) {
    // Whole frames only: a request for 6000 bytes is served as 1024 frames (4096 bytes), then 476
    // frames (1904 bytes).
    const int32_t frames = std::min(additional, kMaxChunkBytes) / kAudioOutputFrameBytes;
    // With fewer than 4 bytes left, `additional` would stop shrinking and the loop would not end.
    if (frames == 0) break;
    scratch_.assign(static_cast<size_t>(frames) * 2, 0);
    mixer_.Mix(scratch_.data(), static_cast<size_t>(frames));
    SDL_PutAudioStreamData(stream, scratch_.data(), frames * kAudioOutputFrameBytes);
    additional -= frames * kAudioOutputFrameBytes;
  }
}

void HostAudioOutput::StartPacing() {
  pacing_ = std::jthread([this](std::stop_token stop) {
    try {
      Pace(stop);
    } catch (const std::exception& error) {
      ReportEscapedException("SDL audio pacing thread", &error);
    } catch (...) {
      ReportEscapedException("SDL audio pacing thread", nullptr);
    }
  });
}

void HostAudioOutput::StopPacing() {
  if (!pacing_.joinable()) return;
  pacing_.request_stop();
  pacing_.join();
}

void HostAudioOutput::Pace(std::stop_token stop) {
  HostClock& host = clock();
  std::FILE* capture = capture_;
  bool write_failed = false;
  uint64_t start = host.Nanoseconds();
  uint64_t produced = 0;
  std::vector<int16_t> block(static_cast<size_t>(kAudioBlockFrames) * 2);
  for (;;) {
    // Reckoned from the total frame count, so rounding does not add up: the second block is due at
    // 23219954 ns, the third at 46439909.
    const uint64_t target = produced * kNanosecondsPerSecond / kAudioOutputRate;
    uint64_t elapsed = host.Nanoseconds() - start;
    while (elapsed < target) {
      if (stop.stop_requested()) return;
      host.SleepNanoseconds(target - elapsed);
      elapsed = host.Nanoseconds() - start;
    }
    if (stop.stop_requested()) return;
    // The wait above ends with elapsed at or past target, so the difference cannot wrap. A lag of
    // up to 1 s is made up by mixing blocks without sleeping, about 43 of them; a longer one is
    // dropped.
    if (elapsed - target > kPacingResyncNs) {
      start = host.Nanoseconds();
      produced = 0;
    }
    std::fill(block.begin(), block.end(), int16_t{0});
    mixer_.Mix(block.data(), kAudioBlockFrames);
    if (capture != nullptr && !write_failed) {
      const size_t bytes = static_cast<size_t>(kAudioBlockFrames) * kAudioOutputFrameBytes;
      // Flushed block by block, so blocks already written survive an abort. After a failure the
      // mixing goes on without the file.
      if (std::fwrite(block.data(), 1, bytes, capture) != bytes || std::fflush(capture) != 0) {
        std::fprintf(stderr, "minwin: the audio capture file could not be written (%s); capture stopped\n",
                     std::strerror(errno));
        write_failed = true;
      }
    }
    produced += kAudioBlockFrames;
  }
}

void HostAudioOutput::Check() {
  if (!started_ || capture_ != nullptr) return;
  const uint64_t now = clock().Nanoseconds();
  if (now - last_check_ns_ < kWatchdogNs) return;
  last_check_ns_ = now;
  if (stream_ != nullptr) {
    const uint64_t last = last_callback_ns_.load(std::memory_order_acquire);
    // The callback's thread can stamp a time later than `now`, and the unsigned difference would
    // then wrap. With the last stamp at 10 s, a check at 12 s leaves the stream alone and one at
    // 15 s closes it.
    if (now <= last || now - last < kWatchdogNs) return;
    CloseStream();
  }
  // Joined before OpenDevice, so the callback and the thread do not mix side by side. If no device
  // opens, a new thread carries on until the next try.
  StopPacing();
  if (OpenDevice()) {
    std::fprintf(stderr, "minwin: audio output recovered\n");
    return;
  }
  StartPacing();
}

void StartAudioOutput() {
  if (WindowManager* manager = CurrentWindowManager()) manager->audio_output->Start();
}

void CheckAudioOutput() {
  if (WindowManager* manager = CurrentWindowManager()) manager->audio_output->Check();
}

bool OpenAudioDevice() {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr && manager->audio_output->OpenDevice();
}

void InstallAudioStartHook() {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return;
  HostAudioOutput* output = manager->audio_output.get();
  // The hook holds a plain pointer, so the output must outlive each call the mixer makes to it.
  manager->audio_mixer->SetStartHook([output] { output->Start(); });
}

HDC MovieGetDC(HWND hwnd) { return GetDC(hwnd); }

INT MovieReleaseDC(HWND hwnd, HDC hdc) { return ReleaseDC(hwnd, hdc); }

void ConnectMediaHooks(SetMovieDcHooksFunction set_movie_dc_hooks) {
  InstallAudioStartHook();
  if (set_movie_dc_hooks != nullptr) set_movie_dc_hooks(&MovieGetDC, &MovieReleaseDC);
}

void ReportEscapedException(const char* label, const std::exception* error) {
  if (error != nullptr) {
    std::fprintf(stderr, "minwin: exception escaped %s: %s\n", label, error->what());
  } else {
    std::fprintf(stderr, "minwin: unknown exception escaped %s\n", label);
  }
  // Ends the process without unwinding, so a catch block that calls this does not resume.
  std::abort();
}

}  // namespace qor::minwin
