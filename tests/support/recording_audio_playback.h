// A battle screen sound player that plays nothing and records every call: the cues started with their
// mixes, and what was moved or stopped. Handles count from 1; a cue whose combined gain is 0 gets none.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "battle_ui/battle_screen_contracts.h"

namespace qor::test {

class RecordingAudioPlayback final : public battle_ui::AudioPlayback {
 public:
  struct Started {
    battle_ui::AudioCue cue;
    battle_ui::CueMix mix;
    uint64_t handle = 0;
  };
  struct Moved {
    uint64_t handle = 0;
    battle_ui::CueMix mix;
  };

  std::optional<uint64_t> Play(const battle_ui::AudioCue& cue, const battle_ui::CueMix& mix) override {
    if (!(cue.gain * mix.gain > 0)) return std::nullopt;
    const uint64_t handle = ++last_handle_;
    started.push_back({cue, mix, handle});
    playing.insert(handle);
    return handle;
  }
  bool IsPlaying(uint64_t handle) const override { return playing.contains(handle); }
  void SetPanGain(uint64_t handle, const battle_ui::CueMix& mix) override {
    if (playing.contains(handle)) moved.push_back({handle, mix});
  }
  void Stop(uint64_t handle) override {
    if (playing.erase(handle) != 0) stopped.push_back(handle);
  }
  void StopAll() override {
    ++stopAllCalls;
    playing.clear();
  }

  std::vector<Started> started;
  std::vector<Moved> moved;
  std::vector<uint64_t> stopped;
  std::set<uint64_t> playing;
  int32_t stopAllCalls = 0;

 private:
  uint64_t last_handle_ = 0;
};

}  // namespace qor::test
