// Plays the battle's cues on the host's playback: each placed in stereo by where it lies on the screen and
// quietened away from the centre, one voice at a time with a short waiting line, and a cap on effects
// sounding together. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "battle_ui/battle_screen_contracts.h"
#include "battle_ui/view_projection.h"

namespace qor::battle_ui {

// Pan -1..1 by the screen point's offset from the viewport centre; gain 1 at the centre, 2/3 at the
// middle of a side edge, 1/2 in a corner.
CueMix CueMixAt(const ViewProjection& view, Vec2 world);

class CuePlayer {
 public:
  static constexpr double kLongestWait = 6;  // seconds a voice may wait for its turn
  static constexpr size_t kMostEffects = 5;
  static constexpr size_t kMostOfOneGroup = 2;

  // The frame's work: forgets finished sounds, moves the rest with the camera, then plays `cues`.
  void Update(std::span<const AudioCue> cues, const ViewProjection& view, double now, AudioPlayback& playback);
  void StopAll(AudioPlayback& playback);

  size_t PlayingCount() const { return playing_.size(); }
  size_t WaitingCount() const { return waiting_.size(); }

 private:
  struct Playing {
    AudioCue cue;
    uint64_t handle = 0;
  };
  struct Waiting {
    AudioCue cue;
    double since = 0;
  };

  void Start(const AudioCue& cue, const ViewProjection& view, AudioPlayback& playback);
  void StopVoices(AudioPlayback& playback);
  bool VoicePlaying() const;

  std::vector<Playing> playing_;
  std::deque<Waiting> waiting_;
};

}  // namespace qor::battle_ui
