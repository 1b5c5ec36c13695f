// Sounds streamed from files: which become static buffers, how the ring is refilled as the mixer plays
// it, and how a sound that does not loop ends: once, after its last sample, wherever in a refill its data
// runs out, also when the file is shorter than its data chunk says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/sound_fixture.h"
#include "media/sound_manager.h"

namespace qor::media {
namespace {

using qor::install::Bytes;
using sound_test::DeliveredNotices;
using sound_test::MakeWave;
using sound_test::WaveSpec;

// The fixtures' sounds play 11025 bytes a second: the ring holds two seconds.
constexpr uint32_t kRing = 22050;

class SoundStreamTest : public sound_test::SoundFixture {
 protected:
  SoundStreamTest() {
    Open();
    SetSoundCallback(DeliveredNotices::Record);
  }

  std::string WriteSound(size_t samples, int64_t stated = -1) {
    WaveSpec spec;
    spec.data = sound_test::LoudSamples(samples);
    spec.stated_data_size = stated;
    return dir_.Write("sound.wav", MakeWave(spec));
  }
  SoundSource* Source() { return sound_.sources().Find(request_.Key()); }
  SoundBuffer* Master() {
    SoundSource* source = Source();
    return source != nullptr ? source->buffers().Find(1) : nullptr;
  }
  // Mixes exactly `bytes` of the sound's samples (4 output frames each) in one chunk.
  void MixBytes(size_t bytes) { Mix(bytes * kFramesPerByte, bytes * kFramesPerByte); }

  SoundRequest request_{1, 0, 5};
};

TEST_F(SoundStreamTest, DataUnderTwoSecondsIsOneStaticBufferWithNoStreamOrWorker) {
  ASSERT_EQ(request_.PlayFile(WriteSound(kRing - 1).c_str(), 0), 0u);
  ASSERT_NE(Master(), nullptr);
  EXPECT_FALSE(Source()->has_stream());
  EXPECT_EQ(Master()->kind(), kStaticBuffer);
  EXPECT_EQ(Master()->size(), kRing - 1);
  EXPECT_FALSE(Master()->has_worker());
  EXPECT_EQ(request_.buffer_handle(), 1u);
  // It plays its samples once and stops, reporting nothing.
  MixBytes(100);
  EXPECT_FALSE(LastMixSilent());
  MixBytes(kRing);
  EXPECT_FALSE(Master()->IsPlaying());
  EXPECT_EQ(DeliveredNotices::Get().count(), 0u);
}

TEST_F(SoundStreamTest, ExactlyTwoSecondsIsARingOfItsOwnSizeRefilledAtItsMiddleAndEnd) {
  ASSERT_EQ(request_.PlayFile(WriteSound(kRing).c_str(), 0), 0u);
  SoundBuffer* ring = Master();
  ASSERT_NE(ring, nullptr);
  EXPECT_TRUE(Source()->has_stream());
  EXPECT_EQ(ring->kind(), kStreamedBuffer);
  EXPECT_EQ(ring->size(), kRing);
  EXPECT_TRUE(ring->has_worker());
  MixBytes(kRing / 2 - 1);
  EXPECT_EQ(ring->notifications_served(), 0u);
  MixBytes(1);
  EXPECT_EQ(ring->notifications_served(), 1u);
  MixBytes(kRing / 2 - 2);
  EXPECT_EQ(ring->notifications_served(), 1u);
  MixBytes(1);
  EXPECT_EQ(ring->notifications_served(), 2u);
  EXPECT_TRUE(ring->IsPlaying());
  EXPECT_EQ(DeliveredNotices::Get().count(), 0u);
  // The last sample is at the ring's end: passing it stops the ring and reports the end once.
  MixBytes(1);
  EXPECT_FALSE(ring->IsPlaying());
  ASSERT_TRUE(sound_test::WaitUntil([] { return DeliveredNotices::Get().count() == 1; }));
  const SoundNotice notice = DeliveredNotices::Get().notices[0];
  EXPECT_EQ(notice.message, kSoundEndedNotice);
  EXPECT_EQ(notice.source_key, request_.Key());
  EXPECT_EQ(notice.buffer_id, 1u);
  MixBytes(kRing);
  EXPECT_TRUE(LastMixSilent());
  EXPECT_EQ(DeliveredNotices::Get().count(), 1u);
}

TEST_F(SoundStreamTest, AFileThatDoesNotOpenFailsToPlayAndIsCollected) {
  EXPECT_EQ(request_.PlayFile(dir_.File("missing.wav").c_str(), 0), kSoundBufferFailed);
  EXPECT_TRUE(sound_.sources().empty());
  SoundRequest no_path(1, 0, 6);
  EXPECT_EQ(no_path.PlayFile(nullptr, 0), kSoundNoManager);
  SoundRequest other_kind(2, 0, 7);
  EXPECT_EQ(other_kind.PlayFile(WriteSound(100).c_str(), 0), kSoundNoManager);
  EXPECT_TRUE(sound_.sources().empty());
}

TEST_F(SoundStreamTest, ASoundAtAnOffsetOfItsFileStartsThere) {
  WaveSpec spec;
  spec.data = sound_test::LoudSamples(kRing + 500);
  Bytes file(300, 0x11);
  const Bytes wave = MakeWave(spec);
  file.insert(file.end(), wave.begin(), wave.end());
  ASSERT_EQ(request_.PlayFile(dir_.Write("packed.bin", file).c_str(), 300), 0u);
  ASSERT_NE(Master(), nullptr);
  EXPECT_EQ(Source()->base_offset(), 300);
  EXPECT_EQ(Source()->wave().data_size(), kRing + 500);
  EXPECT_EQ(Master()->kind(), kStreamedBuffer);
}

struct EndCase {
  const char* what;
  size_t samples;   // in the file
  int64_t stated;   // the data chunk's size, -1 for the samples
  size_t end;       // where the sound really ends
};

// The mixer plays 100 samples, then 441 a chunk, so the ring's refills fall at 11125, 22150 (a fill that
// wraps: its second region is the ring's first 100 bytes) and so on; 44150 ends inside that region.
TEST_F(SoundStreamTest, ANonLoopingStreamEndsOnceAfterItsLastSampleWhereverItsDataRunsOut) {
  const std::vector<EndCase> cases{
      {"its data ends in a refill's first region", kRing + 5000, -1, kRing + 5000},
      {"its data ends in a refill's second region", 44150, -1, 44150},
      {"its file ends before its data chunk does", 30000, 44150, 30000},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    DeliveredNotices::Get().Reset();
    request_.Unload();
    ASSERT_EQ(request_.PlayFile(WriteSound(c.samples, c.stated).c_str(), 0), 0u);
    SoundBuffer* ring = Master();
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->kind(), kStreamedBuffer);
    size_t played = 100;
    MixBytes(100);
    size_t stopped_at = 0;
    while (played < c.end + kRing) {
      MixBytes(441);
      const size_t before = played;
      played += 441;
      if (played <= c.end) {
        ASSERT_TRUE(ring->IsPlaying()) << played;
        ASSERT_FALSE(LastMixSilent()) << played;
        ASSERT_EQ(DeliveredNotices::Get().count(), 0u) << played;
        continue;
      }
      if (before < c.end) continue;  // the chunk with the last sample
      // After it only silence, until the next notification stops the ring and reports the end.
      ASSERT_TRUE(LastMixSilent()) << played;
      if (stopped_at == 0 && !ring->IsPlaying()) {
        stopped_at = played;
        ASSERT_TRUE(sound_test::WaitUntil([] { return DeliveredNotices::Get().count() == 1; })) << played;
      }
      ASSERT_EQ(ring->IsPlaying(), stopped_at == 0) << played;
    }
    ASSERT_NE(stopped_at, 0u);
    EXPECT_LE(stopped_at - c.end, kRing / 2 + 441);
    EXPECT_EQ(DeliveredNotices::Get().count(), 1u);
  }
}

TEST_F(SoundStreamTest, ALoopingStreamGoesRoundItsDataWithoutEnding) {
  SoundRequest looping(1, 0, 8, true);
  ASSERT_EQ(looping.PlayFile(WriteSound(kRing + 5000).c_str(), 0), 0u);
  SoundBuffer* ring = sound_.sources().Find(looping.Key())->buffers().Find(1);
  MixBytes(100);
  for (size_t played = 100; played < 3 * (kRing + 5000); played += 441) {
    MixBytes(441);
    ASSERT_FALSE(LastMixSilent()) << played;
  }
  EXPECT_TRUE(ring->IsPlaying());
  EXPECT_EQ(DeliveredNotices::Get().count(), 0u);
}

TEST_F(SoundStreamTest, APlayingStreamPlayedAgainGetsADuplicateThatRepeatsTheSharedRing) {
  ASSERT_EQ(request_.PlayFile(WriteSound(kRing + 5000).c_str(), 0), 0u);
  SoundRequest second(1, 0, 5);
  ASSERT_EQ(second.PlayFile(nullptr, 0), 0u);
  EXPECT_EQ(second.buffer_handle(), 2u);
  SoundBuffer* copy = Source()->buffers().Find(2);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->kind(), kStreamedBuffer);
  EXPECT_TRUE(copy->has_worker());
  EXPECT_EQ(copy->size(), kRing);
}

TEST_F(SoundStreamTest, AnIdleWorkerIsJoinedWellWithinItsTimeLimit) {
  ASSERT_EQ(request_.PlayFile(WriteSound(kRing + 5000).c_str(), 0), 0u);
  SoundBuffer* ring = Master();
  ASSERT_TRUE(ring->has_worker());
  const auto start = std::chrono::steady_clock::now();
  ring->StopWorker();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(ring->has_worker());
  EXPECT_LT(took, std::chrono::milliseconds(kWorkerJoinMs));
}

}  // namespace
}  // namespace qor::media
