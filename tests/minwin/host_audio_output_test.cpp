// The host output on SDL's dummy audio driver and on the capture file, with a clock the test moves.
#include "minwin/host_audio_output.h"

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_hints.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "minwin/audio_mixer.h"
#include "minwin/config_store.h"
#include "minwin/direct_sound.h"
#include "minwin/window_manager.h"
#include "support/message_sequence.h"
#include "support/queue_fixture.h"
#include "support/temp_dir.h"

namespace qor::minwin {
namespace {

// A clock safe to read from the audio threads. A sleep moves time on at once, but never past the limit:
// there the sleeper parks (a short real wait, counted) until the limit moves or it is stopped.
class SteppedAudioClock : public HostClock {
 public:
  static constexpr uint64_t kStart = 10 * 1000000000ull;

  uint64_t Milliseconds() override { return Nanoseconds() / 1000000; }
  uint64_t Nanoseconds() override { return now_.load(); }
  void SleepNanoseconds(uint64_t nanoseconds) override {
    const uint64_t limit = limit_.load();
    uint64_t now = now_.load();
    if (now + nanoseconds <= limit) {
      now_.compare_exchange_strong(now, now + nanoseconds);
      return;
    }
    // Only up to the limit, and never over a time the test moved on meanwhile.
    if (now < limit) now_.compare_exchange_strong(now, limit);
    ++parks_;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void Advance(uint64_t nanoseconds) { now_.fetch_add(nanoseconds); }
  void set_limit(uint64_t limit) { limit_.store(limit); }
  int parks() const { return parks_.load(); }
  // Waits (a few seconds at most) until the sleepers have parked `count` times in all. A park in
  // progress when the clock moves may still be on the old time, so a test waits for two parks after.
  bool WaitForParks(int count) {
    for (int i = 0; i < 5000 && parks_.load() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return parks_.load() >= count;
  }

 private:
  std::atomic<uint64_t> now_{kStart};
  std::atomic<uint64_t> limit_{kStart};
  std::atomic<int> parks_{0};
};

// What the start-up wiring hands the movie decoder.
MovieGetDcFunction g_movie_get_dc = nullptr;
MovieReleaseDcFunction g_movie_release_dc = nullptr;
void RecordMovieHooks(MovieGetDcFunction get_dc, MovieReleaseDcFunction release_dc) {
  g_movie_get_dc = get_dc;
  g_movie_release_dc = release_dc;
}

class HostAudioOutputTest : public ::testing::Test {
 protected:
  HostAudioOutputTest() {
    // Over the environment's SDL_AUDIO_DRIVER, which a plain hint does not outrank.
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
    manager_->audio_output->set_clock(&clock_);
    InstallConfigStore(&config_);
  }
  ~HostAudioOutputTest() override {
    InstallConfigStore(nullptr);
    manager_->audio_output->StopPacing();
  }

  HostAudioOutput& output() { return *manager_->audio_output; }

  SteppedAudioClock clock_;
  ConfigStore config_;
  test::InstalledWindowManager manager_;
};

TEST(AudioBufferFramesTest, TakesOnlyWholeNumbersInRangeAndElseAsksFor1024) {
  struct Case {
    const char* text;
    int32_t frames;
  };
  for (const Case& c : {Case{"512", 512}, Case{"256", 256}, Case{"16384", 16384}, Case{"100", 1024},
                        Case{"16385", 1024}, Case{"abc", 1024}, Case{"512x", 1024}, Case{"", 1024},
                        Case{"-512", 1024}}) {
    EXPECT_EQ(AudioBufferFramesFrom(c.text), c.frames) << c.text;
  }
  ConfigStore config;
  InstallConfigStore(&config);
  EXPECT_EQ(AudioBufferFrames(), 1024);
  config.Set("audio_buffer", "abc");
  EXPECT_EQ(AudioBufferFrames(), 1024);
  config.Set("audio_buffer", "2048");
  EXPECT_EQ(AudioBufferFrames(), 2048);
  InstallConfigStore(nullptr);
}

TEST_F(HostAudioOutputTest, CaptureOpensNoDeviceAndOneSecondWritesOneSecondOfFramesFromTheFirstBlock) {
  test::TempDir dir;
  const std::string path = dir.File("capture.raw");
  test::ScopedEnvironment capture("QOR_AUDIO_CAPTURE", path.c_str());
  // A ramp at the output rate, so the file's first frames are the voice's own samples.
  MixerVoice* voice = MixerVoice::Create(*manager_->audio_mixer, {2, 16, 44100}, 4 * 2048);
  auto* samples = reinterpret_cast<int16_t*>(voice->data());
  for (int i = 0; i < 2 * 2048; ++i) samples[i] = static_cast<int16_t>(i);
  voice->Play(true);
  clock_.set_limit(SteppedAudioClock::kStart + 1000000000ull);

  output().Start();
  EXPECT_TRUE(output().capturing());
  EXPECT_FALSE(output().device_open());
  EXPECT_TRUE(output().pacing());
  ASSERT_TRUE(clock_.WaitForParks(1));
  // A stall of five seconds starts the schedule anew: one block, not five seconds of catching up.
  const int parks = clock_.parks();
  clock_.Advance(5000000000ull);
  ASSERT_TRUE(clock_.WaitForParks(parks + 2));
  output().StopPacing();

  std::vector<unsigned char> bytes = dir.Read("capture.raw");
  ASSERT_EQ(bytes.size(), 45u * 4096u);
  bytes.resize(44u * 4096u);
  // Blocks due at or before one second: 44 of 1024 frames, within one block of 44100 frames.
  EXPECT_EQ(bytes.size(), 44u * 4096u);
  EXPECT_LE(bytes.size(), 44100u * 4 + 4096);
  EXPECT_GE(bytes.size() + 4096, 44100u * 4);
  ASSERT_GE(bytes.size(), 4096u);
  EXPECT_EQ(std::memcmp(bytes.data(), voice->data(), 4096), 0);
  // The watchdog leaves a capturing output alone.
  clock_.Advance(10 * 1000000000ull);
  output().Check();
  EXPECT_FALSE(output().pacing());
  voice->Destroy();
}

TEST(AudioThreadExceptionTest, AnEscapedExceptionIsNamedWithItsThreadAndEndsTheProcess) {
  const std::runtime_error error("mixer exploded");
  EXPECT_DEATH(ReportEscapedException("SDL audio pacing thread", &error),
               "minwin: exception escaped SDL audio pacing thread: mixer exploded");
  EXPECT_DEATH(ReportEscapedException("SDL audio stream callback", nullptr),
               "minwin: unknown exception escaped SDL audio stream callback");
}

TEST_F(HostAudioOutputTest, AnUnwritableCapturePathIsReportedAndTheDeviceIsUsedInstead) {
  test::ScopedEnvironment capture("QOR_AUDIO_CAPTURE", "/nonexistent-folder/capture.raw");
  testing::internal::CaptureStderr();
  output().Start();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("minwin: cannot write the audio capture file /nonexistent-folder/capture.raw"),
            std::string::npos)
      << errors;
  EXPECT_FALSE(output().capturing());
  EXPECT_TRUE(output().device_open() || output().pacing());
}

TEST_F(HostAudioOutputTest, AStalledDeviceIsReopenedByTheWatchdog) {
  test::ScopedEnvironment capture("QOR_AUDIO_CAPTURE", nullptr);
  config_.Set("audio_buffer", "512");
  ConnectMediaHooks(&RecordMovieHooks);
  EXPECT_EQ(g_movie_get_dc, &MovieGetDC);
  EXPECT_EQ(g_movie_release_dc, &MovieReleaseDC);
  IDirectSound* first = nullptr;
  IDirectSound* second = nullptr;
  {
    test::ScopedEnvironment trace("QOR_MINWIN_TRACE", "1");
    testing::internal::CaptureStderr();
    ASSERT_EQ(DirectSoundCreate(nullptr, &first, nullptr), S_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "minwin: audio driver dummy, buffer 512 frames\n");
  }
  ASSERT_TRUE(output().device_open());
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES), "512");
  SDL_AudioStream* stream = output().stream();
  // A second device object does not start a second output.
  ASSERT_EQ(DirectSoundCreate(nullptr, &second, nullptr), S_OK);
  EXPECT_EQ(output().stream(), stream);
  EXPECT_FALSE(output().pacing());
  second->lpVtbl->Release(second);
  first->lpVtbl->Release(first);

  // Callbacks stop arriving: the device is paused, and 3 s pass on the test's clock.
  SDL_PauseAudioStreamDevice(stream);
  clock_.Advance(3500000000ull);
  testing::internal::CaptureStderr();
  CheckAudioOutput();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("minwin: audio output recovered\n"), std::string::npos) << errors;
  EXPECT_TRUE(output().device_open());
  // Within the next 3 s the watchdog does nothing.
  testing::internal::CaptureStderr();
  clock_.Advance(1000000000ull);
  CheckAudioOutput();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(HostAudioOutputTest, WithoutADeviceThePacingThreadPlaysBuffersToTheirEndAndTheWatchdogRetries) {
  test::ScopedEnvironment capture("QOR_AUDIO_CAPTURE", nullptr);
  SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
  std::atomic<int> stops{0};
  manager_->audio_mixer->SetEventSignalHook([&](uint64_t event) {
    if (event == 5) ++stops;
  });
  // A tenth of a second of mono sound.
  MixerVoice* voice = MixerVoice::Create(*manager_->audio_mixer, {1, 16, 22050}, 2 * 2205);
  const MixerVoice::Notification stop{MixerVoice::kStopOffset, 5};
  voice->SetNotifications(&stop, 1);
  voice->Play(false);
  clock_.set_limit(SteppedAudioClock::kStart + 200000000ull);

  testing::internal::CaptureStderr();
  output().Start();
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("minwin: audio unavailable ("), std::string::npos) << errors;
  EXPECT_NE(errors.find("); the game runs silent\n"), std::string::npos) << errors;
  EXPECT_FALSE(output().device_open());
  ASSERT_TRUE(output().pacing());
  ASSERT_TRUE(clock_.WaitForParks(1));
  EXPECT_FALSE(voice->IsPlaying());
  EXPECT_EQ(stops.load(), 1);

  // Every 3 s the watchdog tries the device again, says so, and goes back to pacing.
  clock_.Advance(3000000000ull);
  testing::internal::CaptureStderr();
  CheckAudioOutput();
  errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("minwin: audio unavailable ("), std::string::npos) << errors;
  EXPECT_TRUE(output().pacing());
  output().StopPacing();
  voice->Destroy();
}

}  // namespace
}  // namespace qor::minwin
