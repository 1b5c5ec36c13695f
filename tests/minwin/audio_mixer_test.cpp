// The mixer's gain law, resampling, clamping, notifications and positions, on synthetic PCM.
#include "minwin/audio_mixer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace qor::minwin {
namespace {

// 16-bit little-endian stereo frames from (left, right) pairs.
std::vector<uint8_t> Stereo16(const std::vector<std::pair<int16_t, int16_t>>& frames) {
  std::vector<uint8_t> bytes;
  for (auto [left, right] : frames) {
    for (int16_t value : {left, right}) {
      bytes.push_back(static_cast<uint8_t>(value & 0xFF));
      // The cast to unsigned comes before the shift so that a negative sample splits by its bit
      // pattern: -5 is 0xFFFB and is stored as FB, FF.
      bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(value) >> 8) & 0xFF));
    }
  }
  return bytes;
}

class AudioMixerTest : public ::testing::Test {
 protected:
  ~AudioMixerTest() override {
    // Voices are destroyed here, while mixer_ still exists. A test that destroys a voice itself
    // must first take it out of voices_, or it would be destroyed twice.
    for (MixerVoice* voice : voices_) voice->Destroy();
  }

  // A voice holding `bytes`, registered on the test's mixer.
  MixerVoice* Voice(AudioFormat format, const std::vector<uint8_t>& bytes) {
    // The format is given as channels, bits and rate, and the size in bytes, not frames.
    MixerVoice* voice = MixerVoice::Create(mixer_, format, static_cast<uint32_t>(bytes.size()));
    std::memcpy(voice->data(), bytes.data(), bytes.size());
    voices_.push_back(voice);
    return voice;
  }
  // A 16-bit stereo voice at the output rate with every frame (value, value).
  MixerVoice* Constant(int16_t value, size_t frames) {
    // At 44100 Hz one voice frame makes one output frame, so tests can count frames directly.
    return Voice({2, 16, 44100}, Stereo16(std::vector<std::pair<int16_t, int16_t>>(frames, {value, value})));
  }
  std::vector<int16_t> Mix(size_t frames) {
    // The filler value shows that Mix overwrites the buffer and does not add to what it held.
    std::vector<int16_t> out(frames * 2, 12345);
    mixer_.Mix(out.data(), frames);
    return out;
  }

  AudioMixer mixer_;
  std::vector<MixerVoice*> voices_;
};

TEST(AudioGainTest, FollowsTheDecibelLawWithSilenceAndUnityAtTheEnds) {
  struct Case {
    int32_t level;
    int32_t gain;
  };
  // The gain is 32768 * 10^(level / 2000), rounded: -600 gives 16423 and -2000 gives 3277. At
  // -9999 the result is about 0.33 and rounds to 0, and levels above 0 stay at unity.
  for (const Case& c : {Case{-10000, 0}, Case{-20000, 0}, Case{-9999, 0}, Case{0, 32768}, Case{500, 32768},
                        Case{-600, 16423}, Case{-2000, 3277}}) {
    EXPECT_EQ(AudioGain(c.level), c.gain) << c.level;
  }
  // Full pan to one side silences the other; centre keeps both at unity.
  EXPECT_EQ(AudioChannelGains(0, 10000), std::make_pair(0, 32768));
  // The pair is left, then right, so a negative pan silences the right side.
  EXPECT_EQ(AudioChannelGains(0, -10000), std::make_pair(32768, 0));
  EXPECT_EQ(AudioChannelGains(0, 0), std::make_pair(32768, 32768));
  EXPECT_EQ(AudioChannelGains(-10000, 0), std::make_pair(0, 0));
}

TEST_F(AudioMixerTest, VolumeAndPanSilenceTheVoiceOrOneSideAndUnityPassesSamplesUnchanged) {
  struct Case {
    int32_t volume;
    int32_t pan;
    int16_t left;
    int16_t right;
  };
  for (const Case& c : {Case{0, 0, 1000, 1000}, Case{-10000, 0, 0, 0}, Case{-9999, 0, 0, 0},
                        Case{0, 10000, 0, 1000}, Case{0, -10000, 1000, 0}}) {
    MixerVoice* voice = Constant(1000, 64);
    voice->SetVolume(c.volume);
    voice->SetPan(c.pan);
    voice->Play(true);
    const std::vector<int16_t> out = Mix(8);
    // Voices from earlier cases stay registered until the fixture ends, so one left playing would
    // add to the next case's mix.
    voice->Stop();
    EXPECT_EQ(out[6], c.left) << c.volume << " " << c.pan;
    EXPECT_EQ(out[7], c.right) << c.volume << " " << c.pan;
  }
}

TEST_F(AudioMixerTest, MonoEightBitVoiceAtHalfRateStepsHalfAFrameAndFeedsBothSides) {
  // Unsigned 8-bit: 0x80 is silence, each step of one is 256 on the 16-bit scale.
  MixerVoice* voice = Voice({1, 8, 22050}, {0x80, 0x90, 0xA0, 0xB0});
  voice->Play(false);
  const std::vector<int16_t> out = Mix(6);
  // Bytes 0x80, 0x90 and 0xA0 become 0, 4096 and 8192, and the half steps between them are
  // interpolated to 2048 and 6144. Each value appears twice, once for each side.
  const std::vector<int16_t> expected{0, 0, 2048, 2048, 4096, 4096, 6144, 6144, 8192, 8192, 10240, 10240};
  EXPECT_EQ(out, expected);
  // Six output frames at half a frame each make three source frames, and a frame is one byte here.
  EXPECT_EQ(voice->GetPositions().play, 3u);
}

TEST_F(AudioMixerTest, TwoFullScaleVoicesClampInsteadOfWrapping) {
  // The sum of the two is 65534, which would wrap to -2 in 16 bits.
  Constant(32767, 16)->Play(true);
  Constant(32767, 16)->Play(true);
  Constant(-32768, 16);  // not playing: adds nothing
  const std::vector<int16_t> high = Mix(4);
  for (int16_t sample : high) EXPECT_EQ(sample, 32767);
  // The loud voices must stop first, or they would cancel the negative ones added next.
  for (MixerVoice* voice : voices_) voice->Stop();
  Constant(-32768, 16)->Play(true);
  Constant(-32768, 16)->Play(true);
  for (int16_t sample : Mix(4)) EXPECT_EQ(sample, -32768);
}

TEST_F(AudioMixerTest, MasterVolumeScalesTheWholeMix) {
  Constant(10000, 16)->Play(true);
  mixer_.SetMasterVolume(-600);
  // The master gain for -600 is 16423, so 10000 becomes 5011 after the shift.
  EXPECT_EQ(Mix(1)[0], (16423 * 10000) >> 15);
  mixer_.SetMasterVolume(-10000);
  EXPECT_EQ(Mix(1)[0], 0);
}

TEST_F(AudioMixerTest, OneShotVoiceStopsAtItsEndRewindsAndSignalsItsStopEvents) {
  std::vector<uint64_t> signalled;
  mixer_.SetEventSignalHook([&](uint64_t event) { signalled.push_back(event); });
  MixerVoice* voice = Constant(500, 4);
  // Each note is an offset in bytes and the event to signal there. Frames are four bytes, so
  // offset 8 is frame 2.
  const std::vector<MixerVoice::Notification> notes{{MixerVoice::kStopOffset, 7}, {0, 8}, {8, 9}};
  voice->SetNotifications(notes.data(), notes.size());
  voice->Play(false);
  // Asks for six frames from a voice of four, so the end falls in the middle of one mix.
  const std::vector<int16_t> out = Mix(6);
  EXPECT_EQ(out[6], 500);
  EXPECT_EQ(out[8], 0);  // past the end nothing more is added
  EXPECT_FALSE(voice->IsPlaying());
  EXPECT_EQ(voice->GetPositions().play, 0u);
  // Offset 8 (frame 2) was passed; offset 0 never is on a voice that does not loop.
  EXPECT_EQ(signalled, (std::vector<uint64_t>{9, 7}));
}

TEST_F(AudioMixerTest, OffsetZeroFiresAtEveryWrapOfALoopingVoice) {
  std::vector<uint64_t> signalled;
  mixer_.SetEventSignalHook([&](uint64_t event) { signalled.push_back(event); });
  MixerVoice* voice = Constant(1, 4);
  const std::vector<MixerVoice::Notification> notes{{0, 1}, {MixerVoice::kStopOffset, 2}};
  voice->SetNotifications(notes.data(), notes.size());
  voice->Play(true);
  // Twelve frames pass the end of a four-frame loop three times, and the last wrap, exactly at the
  // end of the mix, counts too.
  Mix(12);
  EXPECT_EQ(signalled, (std::vector<uint64_t>{1, 1, 1}));
  EXPECT_TRUE(voice->LoopingWhilePlaying());
  voice->Stop();
  voice->Stop();  // a stopped voice signals nothing
  EXPECT_EQ(signalled, (std::vector<uint64_t>{1, 1, 1, 2}));
}

TEST_F(AudioMixerTest, TheSignalHookRunsOutsideTheMixerLock) {
  MixerVoice* voice = Constant(1, 2);
  int calls = 0;
  // Each of these takes the mixer lock; under it they would deadlock.
  mixer_.SetEventSignalHook([&](uint64_t) {
    ++calls;
    // By the time the hook runs the voice is already marked as stopped.
    EXPECT_FALSE(voice->IsPlaying());
    voice->SetVolume(-100);
  });
  const std::vector<MixerVoice::Notification> notes{{MixerVoice::kStopOffset, 1}};
  voice->SetNotifications(notes.data(), notes.size());
  voice->Play(false);
  // The two-frame voice runs out here and signals once. The explicit Stop after the second Play
  // gives the other call.
  Mix(4);
  voice->Play(false);
  voice->Stop();
  EXPECT_EQ(calls, 2);
}

TEST_F(AudioMixerTest, WriteCursorLeadsByFifteenMillisecondsAtTheBaseRateInWholeFrames) {
  MixerVoice* voice = Voice({2, 16, 22050}, std::vector<uint8_t>(8000, 0));
  // Frames are four bytes, so 4003 is rounded down to 4000.
  ASSERT_TRUE(voice->SetPosition(4003));
  EXPECT_EQ(voice->GetPositions().play, 4000u);
  EXPECT_EQ(voice->GetPositions().write, 4000u);  // a stopped voice has no lead
  voice->Play(true);
  voice->SetFrequency(44100);
  // The lead is 15 ms at 22050 Hz: 330.75 frames, cut to 330, or 1320 bytes. The 44100 override
  // does not change it.
  EXPECT_EQ(voice->GetPositions().write, 5320u);
  ASSERT_TRUE(voice->SetPosition(7000));
  // 8320 wraps past the 8000 bytes of data to 320.
  EXPECT_EQ(voice->GetPositions().write, (7000u + 1320u) % 8000u);
  // The position must be less than the size, and a refused one leaves the old position in place.
  EXPECT_FALSE(voice->SetPosition(8000));
  EXPECT_EQ(voice->GetPositions().play, 7000u);
}

TEST_F(AudioMixerTest, LockRegionWrapsPastTheEndOfTheData) {
  MixerVoice* voice = Voice({2, 16, 22050}, std::vector<uint8_t>(4000, 0));
  // Only 2000 of the 3000 bytes fit before the end, so the other 1000 come back as a second region
  // from the start of the data.
  const auto [first, second] = voice->LockRegion(2000, 3000);
  EXPECT_EQ(first.data, voice->data() + 2000);
  EXPECT_EQ(first.bytes, 2000u);
  EXPECT_EQ(second.data, voice->data());
  EXPECT_EQ(second.bytes, 1000u);
  const auto [inside, none] = voice->LockRegion(100, 200);
  EXPECT_EQ(inside.bytes, 200u);
  EXPECT_EQ(none.bytes, 0u);
}

TEST_F(AudioMixerTest, DuplicateSharesTheDataAndSettingsButStartsStoppedWithoutNotifications) {
  MixerVoice* voice = Constant(300, 8);
  voice->SetVolume(-10000);
  voice->SetFrequency(22050);
  const std::vector<MixerVoice::Notification> notes{{MixerVoice::kStopOffset, 1}};
  voice->SetNotifications(notes.data(), notes.size());
  voice->Play(true);
  MixerVoice* copy = MixerVoice::Duplicate(mixer_, *voice);
  voices_.push_back(copy);
  EXPECT_EQ(copy->data(), voice->data());
  EXPECT_EQ(copy->volume(), -10000);
  EXPECT_EQ(copy->frequency_override(), 22050);
  EXPECT_FALSE(copy->IsPlaying());
  // The original goes first; the copy keeps the shared bytes alive.
  voices_.erase(voices_.begin());
  voice->Destroy();
  // Settings are copied, not shared, so the copy can be made audible on its own. It plays at half
  // rate, but its samples are all equal, so interpolation still gives 300.
  copy->SetVolume(0);
  copy->Play(false);
  EXPECT_EQ(Mix(1)[0], 300);
}

TEST_F(AudioMixerTest, StreamPlaysWhatIsQueuedAndStartsAgainFromTheFirstByteAfterAClear) {
  MixerStream* stream = MixerStream::Create(mixer_, {2, 16, 44100});
  const std::vector<uint8_t> first = Stereo16({{10, 20}, {30, 40}});
  stream->Append(first.data(), first.size());
  // The stream runs dry after two frames and the third is silence.
  EXPECT_EQ(Mix(3), (std::vector<int16_t>{10, 20, 30, 40, 0, 0}));
  stream->Clear();
  const std::vector<uint8_t> second = Stereo16({{-5, 5}});
  stream->Append(second.data(), second.size());
  // The new bytes are heard from their first frame. A read position left over from before the
  // clear would skip them.
  EXPECT_EQ(Mix(2), (std::vector<int16_t>{-5, 5, 0, 0}));
  // Streams are not in voices_, so each test destroys its own before the mixer goes.
  stream->Destroy();
}

TEST_F(AudioMixerTest, StreamDropsPlayedBytesOnlyPastFourThousandFrames) {
  MixerStream* stream = MixerStream::Create(mixer_, {1, 16, 44100});
  const std::vector<uint8_t> bytes(2 * 10000, 0);
  stream->Append(bytes.data(), bytes.size());
  Mix(4096);
  // Played bytes still count as queued until enough have piled up, so after 4096 frames all 20000
  // are there.
  EXPECT_EQ(stream->queued_bytes(), bytes.size());
  Mix(1);
  // One more frame crosses the limit and all 4097 played frames go at once, 8194 bytes, leaving
  // 11806.
  EXPECT_EQ(stream->queued_bytes(), bytes.size() - 2 * 4097);
  stream->Destroy();
}

TEST_F(AudioMixerTest, VoicesShorterThanOneFrameAreSilent) {
  // Three bytes do not fill one four-byte frame, so there is nothing to play and the mix must not
  // read past them.
  Voice({2, 16, 44100}, {1, 2, 3})->Play(false);
  EXPECT_EQ(Mix(2), (std::vector<int16_t>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace qor::minwin
