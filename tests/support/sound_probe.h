// What a window test hears: a sound manager over a WAVE-only host, current while the probe lives, whose
// sounds come from the resource libraries open in the slots.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "media/sound_manager.h"
#include "media/sound_request.h"
#include "minwin/win32_types.h"
#include "support/test_platform.h"
#include "support/wave_only_host.h"
#include "ui/toolkit/qor_app.h"

namespace qor::test {

class SoundProbe {
 public:
  // The output is opened for the window, as the game's screens do.
  explicit SoundProbe(minwin::HWND window) : sounds_(&host_), previous_(media::SetCurrentSoundManager(&sounds_)) {
    libraries_.find_resource_module = [](int32_t slot) -> os::HMODULE { return ui::FindResourceModule(slot); };
    EXPECT_EQ(media::OpenSoundOutput(window, 1, 0), 0u);
  }
  ~SoundProbe() {
    media::ShutdownSoundManager(sounds_);
    media::SetCurrentSoundManager(previous_);
  }
  SoundProbe(const SoundProbe&) = delete;
  SoundProbe& operator=(const SoundProbe&) = delete;

  // Whether the WAVE resource of the slot is among the sounds played since the last Clear.
  bool Played(int32_t slot, uint16_t wave) {
    return sounds_.sources().Find(media::SoundRequest(media::SoundRequest::kWaveKind, slot, wave).Key()) != nullptr;
  }
  void Clear() { sounds_.sources().Clear(); }

 private:
  TestPlatform libraries_;
  WaveOnlyHost host_;
  media::SoundManager sounds_;
  media::SoundManager* previous_;
};

}  // namespace qor::test
