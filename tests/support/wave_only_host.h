// A sound host for tests that play sounds from resource libraries: sounds are WAVE resources, and nothing
// else of the release is known.
#pragma once

#include <cstdint>
#include <string>

#include "media/sound_host.h"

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

}  // namespace qor::test
