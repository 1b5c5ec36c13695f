// Music tracks: which file plays, the switch and volume in the registry and the display word, and which
// track follows the end of one once the main loop's pass runs.
#include "media/music_tracks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/registry_helpers.h"
#include "media/sound_fixture.h"
#include "media/sound_manager.h"

namespace qor::media {
namespace {

using qor::install::Bytes;
using sound_test::MakeWave;
using sound_test::WaveSpec;

// Two seconds of sound at 11025 bytes a second, one byte per sample.
constexpr uint32_t kRing = 22050;

// Sets up four playable tracks and opens output, but leaves LoadSoundSettings to each test, so
// that a test can first change the registry or the host.
class MusicTracksTest : public sound_test::SoundFixture {
 protected:
  MusicTracksTest() {
    host_.folder = dir_.path().string();
    // The extra bit 0x4 has nothing to do with music. It lets a test see that changing the music
    // bit leaves the rest of the display word alone.
    host_.display = kNoHostDisplayOptions | 0x4;
    WaveSpec spec;
    spec.data = sound_test::LoudSamples(kRing);
    // Only these tracks have files. Any other number below 16 has a name in the host's assets but
    // nothing on disk, unless a test writes it.
    for (int track : {0, 2, 3, 10}) WriteMusic(track, MakeWave(spec));
    Open();
  }

  void SetRegistry(const char* name, int32_t value) {
    ASSERT_EQ(WriteRegistryDword("HKEY_LOCAL_MACHINE", minwin::kProductKeyPath, name, value), 1);
  }
  // The query comes first so that a value that was never stored cannot pass for a stored 0.
  bool RegistryHas(const char* name, uint32_t value) {
    minwin::RegistryValue stored;
    if (!store_.QueryRegistryValue(name, &stored)) return false;
    return static_cast<uint32_t>(ReadRegistryDword(minwin::kProductKeyPath, name)) == value;
  }
  // The track playing now (its request id less 1), or -1.
  int PlayingTrack() {
    // A track's source is found by the music request's key, and its one buffer has id 1. A source
    // that is loaded but no longer playing also gives -1.
    SoundSource* source = sound_.sources().Find(sound_.music().Key());
    SoundBuffer* buffer = source != nullptr ? source->buffers().Find(1) : nullptr;
    return buffer != nullptr && buffer->IsPlaying() ? sound_.music().resource_id() - 1 : -1;
  }
  // Plays the two-second track to its end and runs the main loop's pass until the next one plays.
  int NextTrackAfterTheEnd() {
    // The extra 441 source bytes, 40 ms of sound, carry the mix past the track's last sample.
    Mix((kRing + 441) * kFramesPerByte);
    EXPECT_EQ(PlayingTrack(), -1);
    int next = -1;
    // The end notice comes from the callback thread at a time of its own, so one pass may find
    // nothing. The loop gives up after five seconds and the answer is then -1.
    sound_test::WaitUntil([&] {
      RunMusicNotices();
      next = PlayingTrack();
      return next != -1;
    });
    return next;
  }
};

// The host names tracks 0 to 15, so 16 is out of range and loads nothing. Track 0 becomes request
// id 1 with key 1. Playing track 2 removes the source under key 1, since only one track is held at
// a time.
TEST_F(MusicTracksTest, ATrackPlaysItsFileFromTheLargeDataFolderAsItsNumberPlusOne) {
  LoadSoundSettings();
  EXPECT_EQ(sound_.base_path(), dir_.path().string() + "\\MDATA\\");
  PlayMusicTrack(16);
  EXPECT_TRUE(sound_.sources().empty());
  PlayMusicTrack(0);
  EXPECT_EQ(sound_.music().resource_id(), 1);
  EXPECT_EQ(sound_.music().Key(), 1u);
  EXPECT_EQ(PlayingTrack(), 0);
  EXPECT_TRUE(sound_.sources().Find(1)->has_stream());
  EXPECT_NE(host_.display & kDisplayMusicBit, 0u);
  // Another track replaces it.
  PlayMusicTrack(2);
  EXPECT_EQ(PlayingTrack(), 2);
  EXPECT_EQ(sound_.sources().Find(1), nullptr);
}

TEST_F(MusicTracksTest, AnEmptyTrackIsNamedOnceAndAMissingOneIsSilentAsBefore) {
  WriteMusic(4, Bytes{});
  // A folder in the place of the file exists on disk but cannot be read as a track.
  std::filesystem::create_directories(dir_.path() / "MDATA" / "TRACK5.WAV");
  LoadSoundSettings();
  ::testing::internal::CaptureStderr();
  // Two rounds show that a bad file is reported only the first time. Tracks 4 and 5 give one line
  // each over both rounds, and track 6, which has no file, gives none. Track 0 comes last, so a
  // good track is playing at the end.
  for (int round = 0; round < 2; ++round) {
    for (uint32_t track : {4u, 5u, 6u, 0u}) PlayMusicTrack(track);
  }
  const std::string folder = dir_.path().string() + "/MDATA/";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "media: cannot play " + folder + "TRACK4.WAV: it is empty\n"
            "media: cannot play " + folder + "TRACK5.WAV: it is a folder, not a file\n");
  EXPECT_EQ(PlayingTrack(), 0) << "a good track still plays";
}

TEST_F(MusicTracksTest, WithoutALargeDataFolderTheBasePathIsRelative) {
  host_.folder.clear();
  LoadSoundSettings();
  EXPECT_EQ(sound_.base_path(), "MDATA\\");
}

TEST_F(MusicTracksTest, TheRegistrySwitchOffLeavesMusicOffAndClearsTheDisplayBit) {
  // The bit is set beforehand so that its clearing can be seen.
  host_.display |= kDisplayMusicBit;
  SetRegistry("MusicOff", 1);
  LoadSoundSettings();
  EXPECT_EQ(sound_.music_on(), 0);
  EXPECT_NE(sound_.music_flags() & kMusicOffBit, 0u);
  EXPECT_EQ(host_.display & kDisplayMusicBit, 0u);
  EXPECT_NE(host_.display & 0x4, 0u);
  // With music off, even a track whose file exists must load nothing.
  PlayMusicTrack(0);
  EXPECT_TRUE(sound_.sources().empty());
}

// The registry keeps the volume as a positive number and the manager as its negative: 1500 becomes
// -1500, which DirectSound takes as 15 dB down. Track 3 is found under key 4.
TEST_F(MusicTracksTest, TheRegistryVolumeIsTheMusicsAttenuation) {
  SetRegistry("MusicVolume", 1500);
  LoadSoundSettings();
  EXPECT_EQ(sound_.music_volume(), -1500);
  PlayMusicTrack(3);
  int32_t volume = 0;
  ASSERT_EQ(sound_.sources().Find(4)->buffers().Find(1)->GetVolume(&volume), 0u);
  EXPECT_EQ(volume, -1500);
  // A new volume is stored as its attenuation and reaches the playing track.
  SetMusicVolume(-700);
  // The sign turns again on the way back: -700 is stored as 700.
  EXPECT_TRUE(RegistryHas("MusicVolume", 700));
  ASSERT_EQ(sound_.sources().Find(4)->buffers().Find(1)->GetVolume(&volume), 0u);
  EXPECT_EQ(volume, -700);
}

// SwitchMusicTrack sets the repeat bit, where PlayMusicTrack leaves the next track to the advisor.
// Two ends in a row show that the bit outlasts the first repeat. StopMusic clears it and unloads
// the track.
TEST_F(MusicTracksTest, AChosenTrackRepeatsWhenItEnds) {
  LoadSoundSettings();
  SwitchMusicTrack(10);
  EXPECT_NE(sound_.music_flags() & kMusicRepeatBit, 0u);
  EXPECT_EQ(PlayingTrack(), 10);
  EXPECT_EQ(NextTrackAfterTheEnd(), 10);
  EXPECT_EQ(NextTrackAfterTheEnd(), 10);
  StopMusic();
  EXPECT_EQ(sound_.music_flags() & kMusicRepeatBit, 0u);
  EXPECT_TRUE(sound_.sources().empty());
}

TEST_F(MusicTracksTest, AfterAPlayedTrackTheAdvisorChoosesTheNext) {
  LoadSoundSettings();
  PlayMusicTrack(3);
  // Without a local human the advisor's choice is track 0.
  EXPECT_EQ(NextTrackAfterTheEnd(), 0);
}

// The end notice alone changes nothing: until RunMusicNotices runs, the finished track stays
// loaded under key 4 and no other begins.
TEST_F(MusicTracksTest, TheEndOfATrackWaitsForTheMainLoopsPass) {
  LoadSoundSettings();
  PlayMusicTrack(3);
  Mix((kRing + 441) * kFramesPerByte);
  ASSERT_TRUE(sound_test::WaitUntil([this] { return sound_.notices()->queued() == 0; }));
  // An empty queue says only that the notice was taken. The pause gives its callback time to act,
  // so a track started from the callback thread would show.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(sound_.sources().Find(4), nullptr);
  EXPECT_EQ(PlayingTrack(), -1);
}

TEST_F(MusicTracksTest, SwitchingMusicOnWhileOnOnlyWritesTheRegistry) {
  LoadSoundSettings();
  PlayMusicTrack(2);
  Mix(4000);
  SoundSource* playing = sound_.sources().Find(3);
  ASSERT_NE(playing, nullptr);
  // The same source object and an unchanged write offset afterwards mean that the track was not
  // loaded or started again.
  const uint32_t written = playing->buffers().Find(1)->write_offset();
  SetMusicEnabled(true);
  EXPECT_EQ(sound_.sources().Find(3), playing);
  EXPECT_EQ(playing->buffers().Find(1)->write_offset(), written);
  EXPECT_EQ(PlayingTrack(), 2);
  EXPECT_TRUE(RegistryHas("MusicOff", 0));
  // Off stops the music; on again plays the advisor's choice.
  SetMusicEnabled(false);
  EXPECT_TRUE(sound_.sources().empty());
  EXPECT_TRUE(RegistryHas("MusicOff", 1));
  EXPECT_EQ(host_.display & kDisplayMusicBit, 0u);
  // While music is off a play request is dropped, not remembered: switching on again gives track
  // 0, not 2.
  PlayMusicTrack(2);
  EXPECT_TRUE(sound_.sources().empty());
  SetMusicEnabled(true);
  EXPECT_EQ(PlayingTrack(), 0);
  EXPECT_TRUE(RegistryHas("MusicOff", 0));
  EXPECT_NE(host_.display & kDisplayMusicBit, 0u);
}

// There are two ways to have no track: 7 has a name but no file, and 2 has a file but loses its
// name.
TEST_F(MusicTracksTest, AMissingTrackFileGivesNoMusicAndNoNotice) {
  LoadSoundSettings();
  PlayMusicTrack(7);
  EXPECT_EQ(PlayingTrack(), -1);
  EXPECT_TRUE(sound_.sources().empty());
  host_.assets.erase("music-file-names/2");
  PlayMusicTrack(2);
  EXPECT_TRUE(sound_.sources().empty());
}

TEST_F(MusicTracksTest, TheCdAudioDeviceNeverOpens) {
  // The fixture has already opened output, so this only counts a second open. Asking for CD audio
  // changes neither that answer nor the device's closed state.
  EXPECT_EQ(OpenSoundOutput(1, kOpenCdAudio | 1, 0), kAlreadyOpen);
  EXPECT_FALSE(sound_.cd_audio().is_open());
  EXPECT_EQ(sound_.cd_audio().Open(0), 0u);
  EXPECT_NE(sound_.cd_audio().Open(1), 0u);
  EXPECT_EQ(sound_.cd_audio().Stop(), 0u);
}

}  // namespace
}  // namespace qor::media
