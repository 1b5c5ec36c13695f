// The battle audio player over the installed manager's mixer, mixed by hand: the loudness and pan laws,
// which cues play and which handles they get, the "Volume" value, the sound libraries built from the
// tests' own WAVE resources in a temporary install folder, the trace lines, and the WAVE parser's rules.
#include "native/space_battle/audio_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "install/pe_image_builder.h"
#include "install/wave_builder.h"
#include "minwin/audio_mixer.h"
#include "minwin/config_store.h"
#include "os/win32_registry.h"
#include "support/message_sequence.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace qor::native::space_battle {
namespace {

using battle_ui::AudioCue;
using battle_ui::CueMix;
using install::PcmFormatBody;
using install::PcmWave;
using install::RiffWave;
using install::WaveChunk;
using install::WaveFormatBody;

constexpr uint32_t kEffects = 0;
constexpr uint32_t kAllianceVoices = 1;
constexpr int16_t kLevel = 16000;

uint32_t Key(uint32_t id, uint32_t bank) { return id << 16 | bank; }

AudioCue Cue(uint32_t key, float gain = 1, uint8_t voice = 0) {
  AudioCue cue;
  cue.soundId = key;
  cue.gain = gain;
  cue.voice = voice;
  return cue;
}

// 16-bit stereo at the output rate, every sample kLevel: a mixed frame shows the voice's gains directly.
std::vector<uint8_t> ConstantWave(uint32_t frames) {
  std::vector<uint8_t> samples;
  for (uint32_t i = 0; i < frames * 2; ++i) {
    samples.push_back(static_cast<uint8_t>(kLevel & 0xFF));
    samples.push_back(static_cast<uint8_t>(kLevel >> 8));
  }
  return RiffWave({{"fmt ", PcmFormatBody(2, 44100, 16)}, {"data", samples}});
}

class AudioPlayerTest : public ::testing::Test {
 protected:
  // Effects 1 (a long constant clip) and 2 (a short 8-bit one), and 3 a resource that is no WAVE.
  AudioPlayerTest() : previous_(minwin::InstallConfigStore(&config_)) {
    install::PeImageBuilder effects;
    effects.Add(install::PeName::Text("WAVE"), install::PeName::Id(1), 0, ConstantWave(44100));
    effects.Add(install::PeName::Text("WAVE"), install::PeName::Id(2), 0, PcmWave(1, 22050, 8, 100));
    effects.Add(install::PeName::Text("WAVE"), install::PeName::Id(3), 0, {1, 2, 3, 4});
    effects_ = effects.Build();
    install_.Write("FRAYPICT.DLL", effects_);
    config_.Set("install_dir", install_.path().string());
  }
  ~AudioPlayerTest() override { minwin::InstallConfigStore(previous_); }

  minwin::AudioMixer& Mixer() { return *manager_->audio_mixer; }
  // One mixed frame, (left, right).
  std::pair<int, int> MixFrame() {
    int16_t out[2] = {0, 0};
    Mixer().Mix(out, 1);
    return {out[0], out[1]};
  }
  void MixFrames(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    Mixer().Mix(out.data(), frames);
  }
  void SetVolume(const minwin::RegistryValue& value) { config_.SetRegistryValue("Volume", value); }

  test::InstalledWindowManager manager_;
  test::TempDir install_;
  std::vector<uint8_t> effects_;
  minwin::ConfigStore config_;
  minwin::ConfigStore* previous_;
};

TEST(AudioLawsTest, AttenuationIsTwoThousandLogTenOfTheGainAndPanAttenuatesTheFarChannel) {
  struct Gain {
    float gain;
    int32_t master;
    int32_t attenuation;
  };
  for (const Gain& c : {Gain{1, 0, 0}, Gain{0.5f, 0, -602}, Gain{0.25f, 0, -1204}, Gain{0.1f, 0, -2000},
                        Gain{0.01f, 0, -4000}, Gain{0.5f, -1000, -1602}, Gain{1, -10000, -10000}}) {
    EXPECT_EQ(AttenuationOf(c.gain, c.master), c.attenuation) << c.gain << " " << c.master;
  }
  struct Pan {
    float pan;
    int32_t value;
  };
  for (const Pan& c : {Pan{-0.5f, -602}, Pan{0.5f, 602}, Pan{-1, -10000}, Pan{1, 10000}, Pan{0, 0},
                       Pan{-0.75f, -1204}, Pan{0.999999f, 10000}}) {
    EXPECT_EQ(PanValueOf(c.pan), c.value) << c.pan;
  }
}

TEST_F(AudioPlayerTest, ACueWhoseGainComesToNothingIsNotPlayedAndUsesNoHandle) {
  AudioPlayer player;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float cue;
    float placement;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{-1, 1}, Case{1, -1}, Case{nan, 1}, Case{1, nan}, Case{inf, 1},
                        Case{0.00001f, 0.5f}}) {
    EXPECT_FALSE(player.Play(Cue(Key(1, kEffects), c.cue), {0, c.placement}).has_value())
        << c.cue << " " << c.placement;
  }
  EXPECT_EQ(player.ActiveCount(), 0u);
  // Handles start at 1 and never come back, even after the sound is stopped.
  EXPECT_EQ(player.Play(Cue(Key(1, kEffects)), {}), 1u);
  EXPECT_EQ(player.Play(Cue(Key(1, kEffects), 2), {}), 2u);  // a gain above 1 counts as 1
  player.Stop(2);
  player.StopAll();
  EXPECT_EQ(player.Play(Cue(Key(1, kEffects)), {}), 3u);
  EXPECT_TRUE(player.IsPlaying(3));
  EXPECT_FALSE(player.IsPlaying(1));
  EXPECT_FALSE(player.IsPlaying(0));
}

TEST_F(AudioPlayerTest, TheVolumeValueAttenuatesEverySoundAndItsChangeReachesPlayingVoicesAtTheNextUpdate) {
  AudioPlayer player;
  SetVolume({os::REG_DWORD, "", 10000});
  EXPECT_FALSE(player.Play(Cue(Key(1, kEffects)), {}).has_value());
  SetVolume({os::REG_DWORD, "", 70000});
  EXPECT_FALSE(player.Play(Cue(Key(1, kEffects)), {}).has_value());
  // A text is no attenuation at all.
  SetVolume({os::REG_SZ, "10000", 0});
  const std::optional<uint64_t> handle = player.Play(Cue(Key(1, kEffects)), {});
  ASSERT_TRUE(handle.has_value());
  const auto [left, right] = MixFrame();
  EXPECT_NEAR(left, kLevel, 2);
  EXPECT_NEAR(right, kLevel, 2);
  // -602 is half the amplitude, heard once the frame's update has run.
  SetVolume({os::REG_DWORD, "", 602});
  EXPECT_NEAR(MixFrame().first, kLevel, 2);
  player.Update();
  EXPECT_NEAR(MixFrame().first, kLevel / 2, 40);
  // A placement's gain multiplies the cue's, and the master still applies.
  player.SetPanGain(*handle, {0, 0.5f});
  EXPECT_NEAR(MixFrame().first, kLevel / 4, 40);
}

TEST_F(AudioPlayerTest, PanAndGainMoveOnlyTheirOwnSoundAndStopAllSilencesEverything) {
  AudioPlayer player;
  const std::optional<uint64_t> first = player.Play(Cue(Key(1, kEffects), 0.5f), {-1, 1});
  ASSERT_TRUE(first.has_value());
  // Full left: the right channel is silent.
  EXPECT_EQ(MixFrame().second, 0);
  player.SetPanGain(*first, {1, 1});
  const auto [left, right] = MixFrame();
  EXPECT_EQ(left, 0);
  EXPECT_NEAR(right, kLevel / 2, 40);  // still the cue's own half
  player.SetPanGain(*first + 7, {-1, 0});  // nobody's handle
  EXPECT_NEAR(MixFrame().second, kLevel / 2, 40);
  // Too quiet to start, but a playing sound brought that low keeps running silent.
  player.SetPanGain(*first, {0, 0});
  EXPECT_EQ(MixFrame(), (std::pair<int, int>{0, 0}));
  EXPECT_TRUE(player.IsPlaying(*first));
  player.SetPanGain(*first, {0, 1});
  ASSERT_TRUE(player.Play(Cue(Key(1, kEffects)), {}).has_value());
  EXPECT_EQ(player.ActiveCount(), 2u);
  player.StopAll();
  EXPECT_EQ(player.ActiveCount(), 0u);
  EXPECT_EQ(MixFrame(), (std::pair<int, int>{0, 0}));
  EXPECT_FALSE(player.IsPlaying(*first));
}

TEST_F(AudioPlayerTest, AFinishedSoundIsForgottenAtTheNextUpdateAndStopTracesOnlyWhatItRemoved) {
  test::ScopedEnvironment trace("QOR_BATTLE_AUDIO_TRACE", "1");
  AudioPlayer player;
  testing::internal::CaptureStderr();
  const std::optional<uint64_t> handle = player.Play(Cue(Key(2, kEffects), 0.5f), {-0.5f, 1});
  ASSERT_TRUE(handle.has_value());
  EXPECT_TRUE(player.IsPlaying(*handle));
  player.Stop(99);
  // 100 frames at 22050 Hz take 200 output frames.
  MixFrames(199);
  EXPECT_TRUE(player.IsPlaying(*handle));
  MixFrames(8);
  EXPECT_FALSE(player.IsPlaying(*handle));
  EXPECT_EQ(player.ActiveCount(), 1u);
  player.Stop(*handle);
  player.Stop(*handle);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "battle audio: start FRAYPICT.DLL WAVE 2 effect handle=1 pan=-0.500 gain=0.500 volume=-602\n"
            "battle audio: cancel handle=1\n");
  ASSERT_TRUE(player.Play(Cue(Key(2, kEffects)), {}).has_value());
  MixFrames(400);
  testing::internal::CaptureStderr();
  player.Update();
  EXPECT_EQ(player.ActiveCount(), 0u);
  player.Stop(2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(AudioPlayerTest, UnavailableSoundsAreRefusedAndTracedOnceEachAndBadKeysNotAtAll) {
  test::ScopedEnvironment trace("QOR_BATTLE_AUDIO_TRACE", "");
  AudioPlayer player;
  testing::internal::CaptureStderr();
  // Bank 3 names no library and id 0 no sound.
  EXPECT_FALSE(player.Play(Cue(Key(1, 3)), {}).has_value());
  EXPECT_FALSE(player.Play(Cue(Key(0, kEffects)), {}).has_value());
  // No voice library in the folder: one line for the key, however often it is cued.
  EXPECT_FALSE(player.Play(Cue(Key(5, kAllianceVoices), 1, 1), {}).has_value());
  EXPECT_FALSE(player.Play(Cue(Key(5, kAllianceVoices), 1, 1), {}).has_value());
  // A sound the library lacks, and a resource that is no WAVE.
  EXPECT_FALSE(player.Play(Cue(Key(9, kEffects)), {}).has_value());
  EXPECT_FALSE(player.Play(Cue(Key(3, kEffects)), {}).has_value());
  EXPECT_FALSE(player.Play(Cue(Key(3, kEffects)), {}).has_value());
  // Bits 8-15 of a key are not the bank's.
  EXPECT_TRUE(player.Play(Cue(Key(1, kEffects) | 0x4500), {}).has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "battle audio: unavailable LEAGVOX.DLL WAVE 5\n"
            "battle audio: unavailable FRAYPICT.DLL WAVE 9\n"
            "battle audio: unavailable FRAYPICT.DLL WAVE 3\n"
            "battle audio: start FRAYPICT.DLL WAVE 1 effect handle=1 pan=0.000 gain=1.000 volume=0\n");
}

TEST_F(AudioPlayerTest, TheLibraryFolderIsDllLocationWhenItIsATextElseTheInstallFolder) {
  EXPECT_EQ(AudioPlayer().LibraryFolder(), install_.path().string());
  test::TempDir elsewhere;
  config_.SetRegistryValue("DllLocation", {os::REG_SZ, elsewhere.path().string(), 0});
  {
    // The effects are not in that folder, and a library that failed to open is not tried again.
    AudioPlayer player;
    EXPECT_EQ(player.LibraryFolder(), elsewhere.path().string());
    EXPECT_FALSE(player.Play(Cue(Key(1, kEffects)), {}).has_value());
    elsewhere.Write("FRAYPICT.DLL", effects_);
    EXPECT_FALSE(player.Play(Cue(Key(2, kEffects)), {}).has_value());
  }
  config_.SetRegistryValue("DllLocation", {os::REG_DWORD, "", 5});
  AudioPlayer player;
  EXPECT_EQ(player.LibraryFolder(), install_.path().string());
  EXPECT_TRUE(player.Play(Cue(Key(1, kEffects)), {}).has_value());
  // Without any folder nothing is opened and nothing plays.
  config_.Set("install_dir", "");
  config_.SetRegistryValue("DllLocation", {os::REG_DWORD, "", 5});
  AudioPlayer silent;
  EXPECT_EQ(silent.LibraryFolder(), "");
  EXPECT_FALSE(silent.Play(Cue(Key(1, kEffects)), {}).has_value());
}

TEST_F(AudioPlayerTest, EachStartRunsTheMixersStartHookFirst) {
  int starts = 0;
  Mixer().SetStartHook([&starts] { ++starts; });
  AudioPlayer player;
  EXPECT_FALSE(player.Play(Cue(Key(9, kEffects)), {}).has_value());
  EXPECT_EQ(starts, 0);
  ASSERT_TRUE(player.Play(Cue(Key(1, kEffects)), {}).has_value());
  ASSERT_TRUE(player.Play(Cue(Key(2, kEffects)), {}).has_value());
  EXPECT_EQ(starts, 2);
  Mixer().SetStartHook(nullptr);
}

// ---- the WAVE table ----

std::vector<uint8_t> Samples(size_t count) { return std::vector<uint8_t>(count, 0x40); }

TEST(ParseWaveResourceTest, ThePcmFormatAndWholeFramesAreRequiredInEitherChunkOrder) {
  const WaveChunk stereo16 = {"fmt ", PcmFormatBody(2, 22050, 16)};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool valid;
  };
  const Case cases[] = {
      {"fmt then data", RiffWave({stereo16, {"data", Samples(8)}}), true},
      {"data then fmt", RiffWave({{"data", Samples(8)}, stereo16}), true},
      {"8-bit mono", PcmWave(1, 100, 8, 3), true},
      {"200000 Hz", PcmWave(1, 200000, 16, 3), true},
      {"24 bits", RiffWave({{"fmt ", PcmFormatBody(1, 22050, 24)}, {"data", Samples(6)}}), false},
      {"3 channels", RiffWave({{"fmt ", PcmFormatBody(3, 22050, 16)}, {"data", Samples(6)}}), false},
      {"8000000 Hz", RiffWave({{"fmt ", PcmFormatBody(1, 8000000, 16)}, {"data", Samples(6)}}), false},
      {"99 Hz", RiffWave({{"fmt ", PcmFormatBody(1, 99, 16)}, {"data", Samples(6)}}), false},
      {"100 Hz", RiffWave({{"fmt ", PcmFormatBody(1, 100, 16)}, {"data", Samples(6)}}), true},
      {"200001 Hz", RiffWave({{"fmt ", PcmFormatBody(1, 200001, 16)}, {"data", Samples(6)}}), false},
      // A chunk header may end exactly at the end of the RIFF data.
      {"empty chunk last", RiffWave({stereo16, {"data", Samples(8)}, {"LIST", {}}}), true},
      {"byte rate", RiffWave({{"fmt ", WaveFormatBody(1, 2, 22050, 88201, 4, 16)}, {"data", Samples(8)}}),
       false},
      {"block align", RiffWave({{"fmt ", WaveFormatBody(1, 2, 22050, 44100, 2, 16)}, {"data", Samples(8)}}),
       false},
      {"not PCM", RiffWave({{"fmt ", WaveFormatBody(3, 1, 22050, 44100, 2, 16)}, {"data", Samples(8)}}),
       false},
      {"partial last frame", RiffWave({stereo16, {"data", Samples(6)}}), false},
      {"no data", RiffWave({stereo16}), false},
      {"empty data", RiffWave({stereo16, {"data", {}}}), false},
      {"no fmt", RiffWave({{"data", Samples(8)}}), false},
      {"short fmt", RiffWave({{"fmt ", std::vector<uint8_t>(15, 1)}, {"data", Samples(8)}}), false},
      // A broken "fmt " fails the clip even when a good one came first.
      {"bad fmt after good", RiffWave({stereo16, {"data", Samples(8)}, {"fmt ", PcmFormatBody(3, 22050, 16)}}),
       false},
  };
  for (const Case& c : cases) {
    const WaveClip clip = ParseWaveResource(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(clip.valid, c.valid) << c.name;
  }
  const std::vector<uint8_t> reordered = RiffWave({{"data", Samples(8)}, stereo16});
  const WaveClip clip = ParseWaveResource(reordered.data(), reordered.size());
  EXPECT_EQ(clip.channels, 2u);
  EXPECT_EQ(clip.bitsPerSample, 16u);
  EXPECT_EQ(clip.sampleRate, 22050u);
  EXPECT_EQ(clip.pcm, reordered.data() + 20);
  EXPECT_EQ(clip.pcmBytes, 8u);
  // A later "data" chunk replaces an earlier one.
  const std::vector<uint8_t> twice = RiffWave({stereo16, {"data", Samples(4)}, {"data", Samples(12)}});
  EXPECT_EQ(ParseWaveResource(twice.data(), twice.size()).pcmBytes, 12u);
}

TEST(ParseWaveResourceTest, ChunksMustFitTheRiffDataAndAnOddChunkIsFollowedByItsPadByteExceptAtTheEnd) {
  const WaveChunk mono8 = {"fmt ", PcmFormatBody(1, 11025, 8)};
  // An odd chunk in the middle with its pad byte, and an odd last chunk with or without one.
  const std::vector<uint8_t> padded = RiffWave({{"LIST", Samples(3)}, mono8, {"data", Samples(5)}});
  EXPECT_TRUE(ParseWaveResource(padded.data(), padded.size()).valid);
  const std::vector<uint8_t> unpadded_end = RiffWave({mono8, {"data", Samples(5)}}, false);
  ASSERT_EQ(unpadded_end.size() % 2, 1u);
  const WaveClip end = ParseWaveResource(unpadded_end.data(), unpadded_end.size());
  EXPECT_TRUE(end.valid);
  EXPECT_EQ(end.pcmBytes, 5u);
  // Without the pad in the middle, the next header is read one byte late.
  std::vector<uint8_t> missing_pad = padded;
  missing_pad.erase(missing_pad.begin() + 12 + 8 + 3);
  missing_pad[4] = static_cast<uint8_t>(missing_pad.size() - 8);
  EXPECT_FALSE(ParseWaveResource(missing_pad.data(), missing_pad.size()).valid);

  const std::vector<uint8_t> good = PcmWave(1, 11025, 8, 4);
  EXPECT_TRUE(ParseWaveResource(good.data(), good.size()).valid);
  auto with = [&good](size_t offset, uint8_t value) {
    std::vector<uint8_t> bytes = good;
    bytes[offset] = value;
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case refused[] = {
      {"not RIFF", with(0, 'X')},
      {"not WAVE", with(11, 'X')},
      {"RIFF size beyond the bytes", with(4, static_cast<uint8_t>(good.size() - 7))},
      {"RIFF size below 5", RiffWave({})},
      {"chunk beyond the RIFF data", with(40, 5)},  // the data chunk's length
      {"too short", std::vector<uint8_t>(good.begin(), good.begin() + 11)},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(ParseWaveResource(c.bytes.data(), c.bytes.size()).valid) << c.name;
  }
  EXPECT_FALSE(ParseWaveResource(nullptr, 0).valid);
  // Bytes past the RIFF data are not walked.
  std::vector<uint8_t> trailing = good;
  trailing.insert(trailing.end(), {'J', 'U', 'N', 'K', 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_TRUE(ParseWaveResource(trailing.data(), trailing.size()).valid);
}

}  // namespace
}  // namespace qor::native::space_battle
