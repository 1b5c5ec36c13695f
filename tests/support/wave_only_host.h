// Sound hosts for tests that play sounds from resource libraries: sounds are WAVE resources, and nothing
// else of the release is known, unless the host names the registry values the sound settings live in.
#pragma once

#include <cstdint>
#include <string>

#include "media/sound_host.h"
#include "minwin/emulated_registry.h"

namespace qor::test {

class WaveOnlyHost : public media::SoundHost {
 public:
  const char* StartupAssetValue(const char* name) override {
    return std::string(name) == "wave-resource-type" ? "WAVE" : nullptr;
  }
  std::string ReadTooBigLocation() override { return {}; }
  uint32_t GetDisplayOptions() override { return media::kNoHostDisplayOptions; }
  void SetDisplayOptions(uint32_t /*word*/) override {}
};

// Names the music's registry values under the product key, so what the sound layer writes there is what it
// reads back when its settings are loaded again (the registry keeps it once its store has a file).
class RegistrySoundHost : public WaveOnlyHost {
 public:
  static constexpr const char* kMusicVolumeValue = "MusicVolume";
  const char* StartupAssetValue(const char* name) override {
    const std::string asset(name);
    if (asset == "registry-key-path") return minwin::kProductKeyPath;
    if (asset == "local-machine-root-name") return "HKEY_LOCAL_MACHINE";
    if (asset == "music-volume-name") return kMusicVolumeValue;
    if (asset == "music-switch-name") return "MusicOff";
    return WaveOnlyHost::StartupAssetValue(name);
  }
};

}  // namespace qor::test
