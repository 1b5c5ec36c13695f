// The cue player: stereo placement, the one-voice line with its wait limit, urgent voices and the effect
// caps, played through a recording playback whose sounds the test ends.
#include "battle_ui/audio/cue_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "battle_ui/audio/battle_audio_cues.h"

namespace qor::battle_ui {
namespace {

// Checks how CuePlayer turns batches of cues into sounds that start, wait, move or stop.
// RecordingPlayback stands in for the audio device: it logs each start and hands out a handle, and
// a sound counts as playing until the test or the player ends it. Each Update takes new cues, the
// view, the time in seconds and the playback, and acts on what has ended since the last call. A
// test must therefore call Finish before the Update that is meant to notice it, and an empty batch
// is enough to move things on.
class RecordingPlayback final : public AudioPlayback {
 public:
  std::optional<uint64_t> Play(const AudioCue& cue, const CueMix& mix) override {
    started.push_back(cue);
    mixes.push_back(mix);
    // Handles count up from 1 in starting order, so a test can name the first sound started as
    // handle 1.
    playing[++next] = cue;
    return next;
  }
  bool IsPlaying(uint64_t handle) const override { return playing.contains(handle); }
  void SetPanGain(uint64_t handle, const CueMix& mix) override { moved[handle] = mix; }
  void Stop(uint64_t handle) override {
    playing.erase(handle);
    stopped.push_back(handle);
  }
  void StopAll() override { playing.clear(); }
  // Ends every playing sound of that resource as if it had run out, without an entry in stopped,
  // which lists only what was cut off through Stop. The resource number sits above the low 16 bits
  // of a sound id.
  void Finish(uint32_t resource) {
    std::erase_if(playing, [&](const auto& entry) { return entry.second.soundId >> 16 == resource; });
  }

  std::vector<AudioCue> started;
  std::vector<CueMix> mixes;
  std::map<uint64_t, AudioCue> playing;
  std::map<uint64_t, CueMix> moved;
  std::vector<uint64_t> stopped;
  uint64_t next = 0;
};

AudioCue Voice(uint32_t resource, uint8_t urgent = 0) { return AudioCue{BattleSoundId(resource, 1), {}, 1, 1, urgent}; }
AudioCue EffectCue(uint32_t resource) { return AudioCue{BattleSoundId(resource, 0), {}, 0, 1, 0}; }

std::vector<uint32_t> Started(const RecordingPlayback& playback) {
  std::vector<uint32_t> ids;
  for (const AudioCue& cue : playback.started) ids.push_back(cue.soundId >> 16);
  return ids;
}

TEST(CuePlayerTest, TenExplosionsStartAtMostTwoOfOneGroupAndFiveInAll) {
  ViewProjection view;
  {
    RecordingPlayback playback;
    CuePlayer player;
    const std::vector<AudioCue> same(10, EffectCue(13021));
    player.Update(same, view, 0, playback);
    EXPECT_EQ(Started(playback), (std::vector<uint32_t>{13021, 13021}));
  }
  RecordingPlayback playback;
  CuePlayer player;
  std::vector<AudioCue> mixed;
  // 13021, 13022 and 13023 share a group, so the third is refused. 13024, 13027 and 13000 then
  // bring the total to five, and everything from 13008 on is dropped.
  for (uint32_t r : {13021u, 13022u, 13023u, 13024u, 13027u, 13000u, 13008u, 13054u, 13061u, 13062u}) {
    mixed.push_back(EffectCue(r));
  }
  player.Update(mixed, view, 0, playback);
  EXPECT_EQ(Started(playback), (std::vector<uint32_t>{13021, 13022, 13024, 13027, 13000}));
}

TEST(CuePlayerTest, OneVoiceSpeaksAtATimeWithTwoAtMostWaiting) {
  ViewProjection view;
  RecordingPlayback playback;
  CuePlayer player;
  const std::vector<AudioCue> first = {Voice(14001), Voice(14002)};
  player.Update(first, view, 0, playback);
  EXPECT_EQ(Started(playback), (std::vector<uint32_t>{14001}));
  EXPECT_EQ(player.WaitingCount(), 1u);
  // 14002 is already waiting, so 14003 takes the second and last place. 14004 and the repeated
  // 14003 are dropped rather than put off, which is why 14003 is heard just once.
  const std::vector<AudioCue> second = {Voice(14003), Voice(14004), Voice(14003)};
  player.Update(second, view, 0.1, playback);
  EXPECT_EQ(player.WaitingCount(), 2u);
  playback.Finish(14001);
  player.Update({}, view, 0.2, playback);
  EXPECT_EQ(Started(playback), (std::vector<uint32_t>{14001, 14002}));
  playback.Finish(14002);
  player.Update({}, view, 0.3, playback);
  playback.Finish(14003);
  player.Update({}, view, 0.4, playback);
  EXPECT_EQ(Started(playback), (std::vector<uint32_t>{14001, 14002, 14003})) << "14004 was dropped";
  EXPECT_EQ(player.WaitingCount(), 0u);
}

// The limit itself still counts as in time: 14002 joins the line at 10 and may start at 16.0, but
// by 16.5 it is discarded. These values are exact in a double, so the edge is tested without
// rounding.
TEST(CuePlayerTest, AVoiceMayWaitSixSecondsButNotLonger) {
  for (const double wait : {6.0, 6.5}) {
    ViewProjection view;
    RecordingPlayback playback;
    CuePlayer player;
    const std::vector<AudioCue> cues = {Voice(14001), Voice(14002)};
    player.Update(cues, view, 10, playback);
    playback.Finish(14001);
    player.Update({}, view, 10 + wait, playback);
    EXPECT_EQ(Started(playback).size(), wait == 6.0 ? 2u : 1u) << wait;
  }
}

TEST(CuePlayerTest, AnUrgentVoiceCutsOffTheVoicesTheLineAndTheBatchsEarlierVoices) {
  ViewProjection view;
  RecordingPlayback playback;
  CuePlayer player;
  const std::vector<AudioCue> opening = {Voice(14001), Voice(14002), EffectCue(13000)};
  player.Update(opening, view, 0, playback);
  // The urgent cue comes last, yet 14003 and 14004 ahead of it never start. It also ends 14001,
  // which holds handle 1, and removes 14002 from the line.
  const std::vector<AudioCue> result = {Voice(14003), Voice(14004), Voice(14121, 1)};
  player.Update(result, view, 0.1, playback);
  EXPECT_EQ(Started(playback), (std::vector<uint32_t>{14001, 13000, 14121}));
  EXPECT_EQ(playback.stopped, (std::vector<uint64_t>{1})) << "the effect plays on";
  EXPECT_EQ(player.WaitingCount(), 0u);
  player.StopAll(playback);
  EXPECT_EQ(player.PlayingCount(), 0u);
  EXPECT_TRUE(playback.playing.empty());
}

TEST(CuePlayerTest, SoundsArePannedAndQuietenedByTheirPlaceOnTheScreen) {
  ViewProjection view;
  view.SetViewport(Rect{100, 50, 800, 600});
  // Points are chosen on the screen and converted to the world, so the expected values do not
  // depend on the camera's scale. The viewport's centre is 500, 350 and its half size 400 by 300.
  const Vec2 centre = view.ScreenToWorld({500, 350});
  const Vec2 right = view.ScreenToWorld({900, 350});
  const Vec2 corner = view.ScreenToWorld({100, 50});
  const Vec2 beyond = view.ScreenToWorld({1700, 350});
  EXPECT_NEAR(CueMixAt(view, centre).pan, 0, 1e-4);
  EXPECT_NEAR(CueMixAt(view, centre).gain, 1, 1e-4);
  EXPECT_NEAR(CueMixAt(view, right).pan, 1, 1e-4);
  // Gain is 1 / (d * 0.5 + 1), where d is the squared distance from the centre in half sizes. The
  // right edge has d 1 and gives 2/3; the corner has d 2 and gives 0.5.
  EXPECT_NEAR(CueMixAt(view, right).gain, 2.0f / 3, 1e-4);
  EXPECT_NEAR(CueMixAt(view, corner).pan, -1, 1e-4);
  EXPECT_NEAR(CueMixAt(view, corner).gain, 0.5f, 1e-4);
  // This point lies three half widths out. Pan is held at 1, while the gain keeps falling, with d
  // at 9.
  EXPECT_NEAR(CueMixAt(view, beyond).pan, 1, 1e-4);
  EXPECT_NEAR(CueMixAt(view, beyond).gain, 1 / (9 * 0.5f + 1), 1e-4);
  ViewProjection none = view;
  // An empty viewport must not lead to a division by zero. The offset from its corner is used in
  // plain pixels, as if the half size were 1.
  none.SetViewport(Rect{100, 50, 0, 0});
  const Vec2 p = none.WorldToScreen({0, 0});
  const CueMix mix = CueMixAt(none, {0, 0});
  const float nx = p.x - 100;
  const float ny = p.y - 50;
  EXPECT_NEAR(mix.gain, 1 / ((nx * nx + ny * ny) * 0.5f + 1), 1e-6);
}

TEST(CuePlayerTest, PlayingSoundsFollowTheCamera) {
  ViewProjection view;
  RecordingPlayback playback;
  CuePlayer player;
  AudioCue cue = EffectCue(13000);
  cue.position = view.ScreenToWorld({1280, 360});
  const std::vector<AudioCue> cues = {cue};
  player.Update(cues, view, 0, playback);
  EXPECT_NEAR(playback.mixes[0].pan, 1, 1e-4);
  view.PanToScreenOffset({-640, 0});  // the sound now lies at the centre
  player.Update({}, view, 0.1, playback);
  // Handle 1 is the sound started above. at() throws if the player never passed it a new mix, so a
  // sound left behind by the camera fails the test.
  EXPECT_NEAR(playback.moved.at(1).pan, 0, 1e-3);
  playback.Finish(13000);
  player.Update({}, view, 0.2, playback);
  EXPECT_EQ(player.PlayingCount(), 0u);
}

}  // namespace
}  // namespace qor::battle_ui
