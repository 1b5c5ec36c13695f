// The cue player's mixing, voice line and effect limits.
#include "battle_ui/audio/cue_player.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "battle_ui/audio/battle_audio_cues.h"

namespace qor::battle_ui {

namespace {

bool SameSound(const AudioCue& a, const AudioCue& b) { return a.soundId == b.soundId; }

// The effect table row holding the resource, so that the variants of one sound count as one group; a
// resource outside every row is a group of its own.
int64_t EffectGroup(uint32_t soundId) {
  // The id splits back into its two halves here: the resource in the high 16 bits picks the table
  // row, and the bank goes into the upper half of the key, so equal resources of two banks stay
  // separate groups.
  const uint32_t resource = soundId >> 16;
  for (int row = 0; row < static_cast<int>(std::size(kEffectCueTable)); ++row) {
    const EffectCueRow& r = kEffectCueTable[row];
    if (resource >= r.base && resource < r.base + r.variants) return (int64_t{soundId & 0xffff} << 32) | row;
  }
  // Negative, while every key made from a table row is zero or more, so the two kinds cannot
  // collide.
  return -1 - int64_t{soundId};
}

}  // namespace

CueMix CueMixAt(const ViewProjection& view, Vec2 world) {
  const Vec2 p = view.WorldToScreen(world);
  const Rect& v = view.viewport;
  const float halfW = v.w / 2;
  const float halfH = v.h / 2;
  const float nx = (p.x - (v.x + halfW)) / std::max(halfW, 1.0f);
  const float ny = (p.y - (v.y + halfH)) / std::max(halfH, 1.0f);
  // Only the pan is clamped. The gain keeps falling off the screen: at nx 2, ny 0 the pan is 1 and
  // the gain 1 / (4 * 0.5 + 1) = 1/3.
  return CueMix{std::clamp(nx, -1.0f, 1.0f), 1.0f / ((nx * nx + ny * ny) * 0.5f + 1.0f)};
}

bool CuePlayer::VoicePlaying() const {
  return std::any_of(playing_.begin(), playing_.end(), [](const Playing& p) { return p.cue.voice != 0; });
}

void CuePlayer::Start(const AudioCue& cue, const ViewProjection& view, AudioPlayback& playback) {
  // A cue the playback does not start leaves no entry, so it is dropped and counts toward no
  // limit.
  if (std::optional<uint64_t> handle = playback.Play(cue, CueMixAt(view, cue.position))) {
    playing_.push_back(Playing{cue, *handle});
  }
}

void CuePlayer::StopVoices(AudioPlayback& playback) {
  std::erase_if(playing_, [&](const Playing& p) {
    if (p.cue.voice == 0) return false;
    playback.Stop(p.handle);
    return true;
  });
  waiting_.clear();
}

void CuePlayer::StopAll(AudioPlayback& playback) {
  playback.StopAll();
  playing_.clear();
  waiting_.clear();
}

void CuePlayer::Update(std::span<const AudioCue> cues, const ViewProjection& view, double now,
                       AudioPlayback& playback) {
  // Finished sounds must go first: a dead voice left in the list would hold up the waiting line,
  // and dead effects would use up the caps.
  std::erase_if(playing_, [&](const Playing& p) { return !playback.IsPlaying(p.handle); });
  for (const Playing& p : playing_) playback.SetPanGain(p.handle, CueMixAt(view, p.cue.position));
  std::erase_if(waiting_, [&](const Waiting& w) { return now - w.since > kLongestWait; });
  size_t firstVoice = 0;
  // Searches from the back, so the last urgent voice of the batch wins. It silences the playing
  // voice and empties the line, and the loop below skips ordinary voices queued before it; effects
  // are unaffected.
  for (size_t i = cues.size(); i-- > 0;) {
    if (cues[i].voice != 0 && cues[i].urgent != 0) {
      StopVoices(playback);
      firstVoice = i;
      break;
    }
  }
  // Loops because a voice that fails to start leaves the line free for the next one.
  while (!VoicePlaying() && !waiting_.empty()) {
    const AudioCue next = waiting_.front().cue;
    waiting_.pop_front();
    Start(next, view, playback);
  }
  for (size_t i = 0; i < cues.size(); ++i) {
    const AudioCue& cue = cues[i];
    if (cue.voice != 0) {
      if (i < firstVoice) continue;
      const bool known =
          std::any_of(playing_.begin(), playing_.end(), [&](const Playing& p) { return SameSound(p.cue, cue); }) ||
          std::any_of(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return SameSound(w.cue, cue); });
      if (known) continue;
      if (!VoicePlaying()) {
        // Lets at most two voices wait; a further one is dropped.
        Start(cue, view, playback);
      } else if (waiting_.size() <= 1) {
        waiting_.push_back(Waiting{cue, now});
      }
      continue;
    }
    if (playing_.empty()) {
      Start(cue, view, playback);
      continue;
    }
    const int64_t group = EffectGroup(cue.soundId);
    size_t effects = 0;
    size_t ofGroup = 0;
    // Start appends to this list, so effects begun earlier in the same batch count too.
    for (const Playing& p : playing_) {
      if (p.cue.voice != 0) continue;
      ++effects;
      ofGroup += EffectGroup(p.cue.soundId) == group ? 1 : 0;
    }
    if (effects < kMostEffects && ofGroup < kMostOfOneGroup) Start(cue, view, playback);
  }
}

}  // namespace qor::battle_ui
