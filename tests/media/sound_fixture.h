// What the sound tests share: WAVE bytes made in code, a host of fixed asset values, and a fixture with
// a window manager (the mixer, driven by hand), the emulated registry over a configuration of its own, a
// current sound manager and a temporary large-data folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "install/pe_image_builder.h"
#include "media/event_set.h"
#include "media/sound_host.h"
#include "media/sound_manager.h"
#include "minwin/audio_mixer.h"
#include "minwin/config_store.h"
#include "minwin/emulated_registry.h"
#include "os/win32_registry.h"
#include "support/message_sequence.h"
#include "support/temp_dir.h"

namespace qor::media::sound_test {

using qor::install::Bytes;

struct WaveSpec {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 11025;
  uint16_t bits = 8;
  uint32_t fmt_size = 16;
  // Chunks between "fmt " and "data".
  std::vector<std::pair<std::string, Bytes>> between;
  Bytes data;
  // The data chunk's stated size when it differs from the bytes that follow (a truncated file).
  int64_t stated_data_size = -1;
};

inline void AppendTag(Bytes& bytes, const std::string& tag) { bytes.insert(bytes.end(), tag.begin(), tag.end()); }

inline Bytes MakeWave(const WaveSpec& spec) {
  Bytes bytes;
  AppendTag(bytes, "RIFF");
  qor::install::AppendU32(bytes, 0);
  AppendTag(bytes, "WAVE");
  AppendTag(bytes, "fmt ");
  qor::install::AppendU32(bytes, spec.fmt_size);
  const uint16_t align = static_cast<uint16_t>(spec.channels * spec.bits / 8);
  qor::install::AppendU16(bytes, spec.tag);
  qor::install::AppendU16(bytes, spec.channels);
  qor::install::AppendU32(bytes, spec.rate);
  qor::install::AppendU32(bytes, spec.rate * align);
  qor::install::AppendU16(bytes, align);
  qor::install::AppendU16(bytes, spec.bits);
  bytes.resize(bytes.size() + (spec.fmt_size > 16 ? spec.fmt_size - 16 : 0), 0);
  for (const auto& [tag, contents] : spec.between) {
    AppendTag(bytes, tag);
    qor::install::AppendU32(bytes, static_cast<uint32_t>(contents.size()));
    bytes.insert(bytes.end(), contents.begin(), contents.end());
  }
  AppendTag(bytes, "data");
  qor::install::AppendU32(bytes,
                          static_cast<uint32_t>(spec.stated_data_size >= 0 ? spec.stated_data_size
                                                                           : static_cast<int64_t>(spec.data.size())));
  bytes.insert(bytes.end(), spec.data.begin(), spec.data.end());
  qor::install::PutU32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
  return bytes;
}

// 8-bit samples that are never silence (0x80), so the mix shows where they end.
inline Bytes LoudSamples(size_t count) { return Bytes(count, 0xC0); }

class FakeSoundHost : public SoundHost {
 public:
  std::map<std::string, std::string> assets;
  std::string folder;
  uint32_t display = kNoHostDisplayOptions;

  const char* StartupAssetValue(const char* name) override {
    auto found = assets.find(name);
    return found != assets.end() ? found->second.c_str() : nullptr;
  }
  std::string ReadTooBigLocation() override { return folder; }
  uint32_t GetDisplayOptions() override { return display; }
  void SetDisplayOptions(uint32_t word) override { display = word; }
};

// Waits up to five seconds for the condition; answers whether it came.
inline bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Notices the callback thread delivered, for tests that install their own callback.
struct DeliveredNotices {
  std::mutex mutex;
  std::vector<SoundNotice> notices;
  std::function<void()> during;  // run inside the first delivery

  static DeliveredNotices& Get() {
    static DeliveredNotices delivered;
    return delivered;
  }
  static void Record(int32_t message, uint32_t key, uint32_t id) {
    DeliveredNotices& delivered = Get();
    std::function<void()> during;
    {
      std::lock_guard guard(delivered.mutex);
      delivered.notices.push_back({message, key, id});
      during = std::move(delivered.during);
      delivered.during = nullptr;
    }
    if (during) during();
  }
  size_t count() {
    std::lock_guard guard(mutex);
    return notices.size();
  }
  void Reset() {
    std::lock_guard guard(mutex);
    notices.clear();
    during = nullptr;
  }
};

class SoundFixture : public ::testing::Test {
 protected:
  // Output frames per source byte of the fixtures' 11025 Hz, 8-bit mono sounds.
  static constexpr size_t kFramesPerByte = minwin::AudioMixer::kDefaultOutputRate / 11025;

  SoundFixture() {
    store_.Load(dir_.File("config.ini"));
    previous_registry_ = os::InstallRegistryBackend(&registry_);
    previous_manager_ = SetCurrentSoundManager(&sound_);
    minwin::SetAudioEventSignalHook(SignalEventHandle);
    host_.assets = {{"wave-resource-type", "WAVE"},
                    {"registry-key-path", minwin::kProductKeyPath},
                    {"local-machine-root-name", "HKEY_LOCAL_MACHINE"},
                    {"music-volume-name", "MusicVolume"},
                    {"music-switch-name", "MusicOff"}};
    for (int i = 0; i < 16; ++i) {
      host_.assets["music-file-names/" + std::to_string(i)] = "TRACK" + std::to_string(i) + ".WAV";
    }
    DeliveredNotices::Get().Reset();
  }
  ~SoundFixture() override {
    ShutdownSoundManager(sound_);
    SetCurrentSoundManager(previous_manager_);
    os::InstallRegistryBackend(previous_registry_);
    DeliveredNotices::Get().Reset();
  }

  // Opens output as the program's windows do.
  void Open() { ASSERT_EQ(OpenSoundOutput(1, 1, 0), 0u); }

  // Mixes in chunks of `chunk` frames, as the audio thread would, letting every buffer's worker take each
  // chunk's notifications before the next.
  void Mix(size_t frames, size_t chunk = 441 * 4) {
    std::vector<int16_t> out;
    while (frames > 0) {
      const size_t now = std::min(frames, chunk);
      out.assign(now * 2, 0);
      minwin::GetAudioMixer()->Mix(out.data(), now);
      last_mix_ = out;
      frames -= now;
      Settle();
    }
  }
  // Waits until every streamed buffer's worker has served what was signalled.
  void Settle() {
    for (const auto& [key, node] : sound_.sources().items()) {
      for (const auto& [id, buffer_node] : static_cast<SoundSource&>(*node).buffers().items()) {
        const auto& buffer = static_cast<const SoundBuffer&>(*buffer_node);
        if (!buffer.has_worker()) continue;
        EXPECT_TRUE(WaitUntil([&buffer] {
          return buffer.events().mask() == 0 && buffer.events().waits_answered() == buffer.notifications_served();
        }));
      }
    }
  }
  bool LastMixSilent() const {
    for (int16_t sample : last_mix_) {
      if (sample != 0) return false;
    }
    return true;
  }

  std::string WriteMusic(int track, const Bytes& bytes) {
    std::filesystem::create_directories(dir_.path() / "MDATA");
    return dir_.Write("MDATA/TRACK" + std::to_string(track) + ".WAV", bytes);
  }

  qor::test::InstalledWindowManager window_manager_;
  qor::test::TempDir dir_;
  minwin::ConfigStore store_;
  minwin::EmulatedRegistry registry_{store_};
  os::RegistryBackend* previous_registry_ = nullptr;
  FakeSoundHost host_;
  SoundManager sound_{&host_};
  SoundManager* previous_manager_ = nullptr;
  std::vector<int16_t> last_mix_;
};

}  // namespace qor::media::sound_test
