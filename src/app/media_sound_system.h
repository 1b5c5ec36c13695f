// The program's sound system: media's manager with its lifetime as the native host drives it, and the
// application's answers to what the manager asks (the start-up values, the large-data folder, the
// display option word).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/shell_extensions.h"
#include "media/sound_host.h"

namespace qor::media {
class SoundManager;
}

namespace qor::app {

class MediaSoundSystem final : public SoundSystemHooks, public media::SoundHost {
 public:
  MediaSoundSystem();
  ~MediaSoundSystem() override;
  MediaSoundSystem(const MediaSoundSystem&) = delete;
  MediaSoundSystem& operator=(const MediaSoundSystem&) = delete;

  // Makes a manager and makes it media's current one, replacing one this system held.
  void CreateManager() override;
  void ShutdownManager() override;
  void DestroyManager() override;
  void SignalEvent(uint64_t handle) override;

  // From the toolkit's start-up values; null before they are loaded or for a name they lack.
  const char* StartupAssetValue(const char* name) override;
  std::string ReadTooBigLocation() override;
  // Kept here until the application's registry values own the word.
  uint32_t GetDisplayOptions() override { return display_options_; }
  void SetDisplayOptions(uint32_t word) override { display_options_ = word; }

  media::SoundManager* manager() const { return manager_.get(); }

 private:
  std::unique_ptr<media::SoundManager> manager_;
  uint32_t display_options_ = 256;
};

}  // namespace qor::app
