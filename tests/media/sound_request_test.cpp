// Sound requests over the manager: the no-manager codes, opening and closing output, volumes, the
// master buffer and its duplicates, and which idle sounds the collections unload.
#include "media/sound_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "media/sound_fixture.h"
#include "media/sound_manager.h"
#include "minwin/module_cache.h"
#include "support/test_platform.h"

namespace qor::media {
namespace {

using qor::install::Bytes;
using qor::install::PeImageBuilder;
using qor::install::PeName;
using sound_test::MakeWave;
using sound_test::WaveSpec;

// The one module slot that the test platform maps to the DLL built below. Any other slot gives no
// module.
constexpr int32_t kSlot = 3;
constexpr int32_t kShortSound = 10;  // 100 samples
constexpr int32_t kOtherSound = 11;

// With no current manager each operation returns its own fixed code and leaves the request as it
// was: flags stay 1 and the buffer handle 0. The calls without a result need only return.
TEST(SoundWithoutManagerTest, EveryOperationAnswersItsNoManagerCode) {
  // The manager that was current is put back at the end, as it is shared by the whole process.
  SoundManager* previous = SetCurrentSoundManager(nullptr);
  SoundRequest request(1, kSlot, kShortSound);
  EXPECT_EQ(request.Play(), 1u);
  EXPECT_EQ(request.PlayFile("MDATA\\X.WAV", 0), 1u);
  EXPECT_EQ(request.Stop(1), 16u);
  EXPECT_EQ(request.RefreshPlaying(), 16u);
  EXPECT_EQ(request.SetVolume(-100), 16u);
  EXPECT_EQ(request.Unload(), 5u);
  EXPECT_EQ(OpenSoundOutput(1, 1, 0), 1u);
  EXPECT_EQ(GetDirectSound(), nullptr);
  EXPECT_EQ(GetPrimaryVolume(), 0);
  EXPECT_EQ(StartSoundCallbackThread(), 1u);
  EXPECT_FALSE(PostSoundNotice(kSoundEndedNotice, 1, 1));
  CloseSoundOutput(1);
  SetDefaultSoundVolume(-5);
  PlayMusicTrack(0);
  EXPECT_EQ(request.flags(), 1u);
  EXPECT_EQ(request.buffer_handle(), 0u);
  SetCurrentSoundManager(previous);
}

// Adds a resource DLL to the sound fixture, holding two sounds of 100 and 200 samples, so that
// requests can load them by slot and id.
class SoundRequestTest : public sound_test::SoundFixture {
 protected:
  // The order matters: the module cache must be installed and the DLL written before LoadLibraryA,
  // which finds the file in the temporary folder through that cache.
  SoundRequestTest() : cache_([this] { return dir_.path().string(); }) {
    previous_cache_ = minwin::InstallModuleCache(&cache_);
    WaveSpec spec;
    spec.data = sound_test::LoudSamples(100);
    PeImageBuilder builder;
    builder.Add(PeName::Text("WAVE"), PeName::Id(kShortSound), 0, MakeWave(spec));
    spec.data = sound_test::LoudSamples(200);
    builder.Add(PeName::Text("WAVE"), PeName::Id(kOtherSound), 0, MakeWave(spec));
    dir_.Write("sounds.dll", builder.Build());
    module_ = minwin::LoadLibraryA("sounds.dll");
    platform_.find_resource_module = [this](int32_t slot) { return slot == kSlot ? module_ : nullptr; };
  }
  ~SoundRequestTest() override {
    // The base destructor shuts the manager down as well, but only after this one has freed the
    // module and the cache member is gone. The sounds made from the module must go first.
    ShutdownSoundManager(sound_);
    if (module_ != nullptr) minwin::FreeLibrary(module_);
    minwin::InstallModuleCache(previous_cache_);
  }

  // Requests for the same sound share a key, so any of them finds the same source. A null answer
  // means that the sound is not loaded.
  SoundSource* Source(const SoundRequest& request) { return sound_.sources().Find(request.Key()); }
  SoundBuffer* Buffer(const SoundRequest& request, uint32_t id) {
    SoundSource* source = Source(request);
    return source != nullptr ? source->buffers().Find(id) : nullptr;
  }
  int32_t Volume(const SoundRequest& request) {
    // Buffers take volumes from -10000 to 0, so a 1 that comes back can only mean that nothing was
    // read.
    int32_t volume = 1;
    SoundBuffer* buffer = Buffer(request, request.buffer_handle());
    EXPECT_NE(buffer, nullptr);
    if (buffer != nullptr) {
      EXPECT_EQ(buffer->GetVolume(&volume), 0u);
    }
    return volume;
  }

  minwin::ModuleCache cache_;
  minwin::ModuleCache* previous_cache_ = nullptr;
  os::HMODULE module_ = nullptr;
  qor::test::TestPlatform platform_;
};

// Opens are counted. The second answers kAlreadyOpen and raises the count to 2; the first close
// lowers it to 1 and leaves the device, the primary buffer and the loaded sound as they were. Only
// the close that reaches 0 releases them and stops the notice thread.
TEST_F(SoundRequestTest, ASecondOpenOnlyCountsAndTheLastCloseReleasesEverything) {
  Open();
  minwin::IDirectSound* device = GetDirectSound();
  minwin::IDirectSoundBuffer* primary = sound_.primary();
  ASSERT_NE(device, nullptr);
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(OpenSoundOutput(1, 1, 0), kAlreadyOpen);
  EXPECT_EQ(sound_.open_count(), 2);
  EXPECT_TRUE(sound_.notices()->started());
  const minwin::WAVEFORMATEX& format = sound_.primary_format();
  EXPECT_EQ(format.nSamplesPerSec, 11025u);
  EXPECT_EQ(format.nChannels, 1);
  EXPECT_EQ(format.wBitsPerSample, 16);
  EXPECT_EQ(format.nBlockAlign, 2);
  // 11025 samples a second of one 2-byte channel make 22050 bytes.
  EXPECT_EQ(format.nAvgBytesPerSec, 22050u);

  SoundRequest request(1, kSlot, kShortSound);
  ASSERT_EQ(request.Play(), 0u);
  CloseSoundOutput(0);
  EXPECT_EQ(sound_.open_count(), 1);
  EXPECT_EQ(GetDirectSound(), device);
  EXPECT_EQ(sound_.primary(), primary);
  EXPECT_NE(Source(request), nullptr);
  CloseSoundOutput(0);
  EXPECT_EQ(sound_.open_count(), 0);
  EXPECT_EQ(GetDirectSound(), nullptr);
  EXPECT_EQ(sound_.primary(), nullptr);
  EXPECT_TRUE(sound_.sources().empty());
  EXPECT_FALSE(sound_.notices()->started());
  // Opening again builds everything anew; a forced close ends it whatever the count.
  Open();
  EXPECT_EQ(OpenSoundOutput(1, 1, 0), kAlreadyOpen);
  // The argument 1 forces the close: the count goes from 2 straight to 0.
  CloseSoundOutput(1);
  EXPECT_EQ(sound_.open_count(), 0);
  EXPECT_EQ(GetDirectSound(), nullptr);
}

// A positive volume is negated and a negative one kept: 2000 is stored as -2000, -300 as it is.
// 12000 would become -12000, below the lowest volume of -10000, and is stored as 0.
TEST_F(SoundRequestTest, TheDefaultVolumeIsKeptAsAnAttenuation) {
  Open();
  struct Case {
    int32_t set;
    int32_t stored;
  };
  int32_t id = kShortSound;
  for (const Case c : {Case{2000, -2000}, Case{12000, 0}, Case{-300, -300}, Case{0, 0}}) {
    SetDefaultSoundVolume(c.set);
    SoundRequest request(1, kSlot, id);
    ASSERT_EQ(request.Play(), 0u) << c.set;
    EXPECT_EQ(Volume(request), c.stored) << c.set;
    EXPECT_EQ(sound_.default_volume(), c.stored) << c.set;
    // Unloading makes the next round build a new buffer, which takes the default of that round.
    request.Unload();
  }
}

TEST_F(SoundRequestTest, OnlyVolumesFromSilentToFullReachTheBuffer) {
  Open();
  SoundRequest request(1, kSlot, kShortSound);
  // A volume belongs to a loaded buffer, so before the first play there is nothing to set.
  EXPECT_EQ(request.SetVolume(-100), kSoundNotLoaded);
  ASSERT_EQ(request.Play(), 0u);
  // The values just outside each end of the range are refused, with the same code that a failed
  // load gives.
  for (int32_t refused : {1, -10001}) {
    EXPECT_EQ(request.SetVolume(refused), kSoundNoManager) << refused;
  }
  for (int32_t accepted : {0, -10000, -1234}) {
    EXPECT_EQ(request.SetVolume(accepted), 0u) << accepted;
    EXPECT_EQ(Volume(request), accepted) << accepted;
  }
  // A buffer's own volume outlasts the default at its next play.
  SetDefaultSoundVolume(-50);
  ASSERT_EQ(request.Play(), 0u);
  EXPECT_EQ(Volume(request), -1234);
}

// Buffer 1 is the master. While it plays, a request without a buffer gets a duplicate with the
// next number, here 2 and then 3, all within one source.
TEST_F(SoundRequestTest, QuickPlaysOfOneSoundUseTheMasterThenDuplicates) {
  Open();
  SoundRequest first(1, kSlot, kShortSound);
  SoundRequest second(1, kSlot, kShortSound);
  SoundRequest third(1, kSlot, kShortSound);
  ASSERT_EQ(first.Play(), 0u);
  ASSERT_EQ(second.Play(), 0u);
  ASSERT_EQ(third.Play(), 0u);
  EXPECT_EQ(first.buffer_handle(), 1u);
  EXPECT_EQ(second.buffer_handle(), 2u);
  EXPECT_EQ(third.buffer_handle(), 3u);
  EXPECT_TRUE(first.playing());
  EXPECT_EQ(sound_.sources().items().size(), 1u);

  // Freeing the master only stops and rewinds it.
  Mix(40);
  EXPECT_EQ(first.Stop(1), 0u);
  EXPECT_EQ(first.buffer_handle(), 1u);
  SoundBuffer* master = Buffer(first, 1);
  ASSERT_NE(master, nullptr);
  EXPECT_FALSE(master->IsPlaying());
  EXPECT_TRUE(first.playing());  // stopping leaves the bit to the next refresh
  EXPECT_EQ(first.RefreshPlaying(), 0u);
  EXPECT_FALSE(first.playing());
  // Freeing a duplicate deletes it.
  EXPECT_EQ(third.Stop(1), 0u);
  // The request forgets its deleted duplicate: the handle goes back to 0, and a second stop has no
  // buffer to act on.
  EXPECT_EQ(third.buffer_handle(), 0u);
  EXPECT_EQ(Buffer(first, 3), nullptr);
  EXPECT_EQ(third.Stop(1), kSoundBufferFailed);
  // The numbering goes on from where it was: the next duplicate is 4, not 3.
  ASSERT_EQ(first.Play(), 0u);
  SoundRequest fourth(1, kSlot, kShortSound);
  ASSERT_EQ(fourth.Play(), 0u);
  EXPECT_EQ(fourth.buffer_handle(), 4u);
  // A request without a buffer takes the master when it rests, instead of making a duplicate.
  Mix(200 * kFramesPerByte);
  SoundRequest later(1, kSlot, kShortSound);
  ASSERT_EQ(later.Play(), 0u);
  EXPECT_EQ(later.buffer_handle(), 1u);
  EXPECT_EQ(Buffer(first, 5), nullptr);
  // A handle that names no buffer plays nothing.
  SoundRequest stale(1, kSlot, kShortSound, false, false, 9);
  EXPECT_EQ(stale.Play(), kSoundBufferFailed);
}

// Each request breaks one condition: an id the DLL lacks, a slot without a module, an id of 0, and
// a first argument other than 1. All fail with the same code, and no half-made source stays in the
// collection.
TEST_F(SoundRequestTest, ResourcesThatCannotLoadGiveOneAndLeaveNothing) {
  Open();
  SoundRequest missing(1, kSlot, 99);
  SoundRequest no_module(1, kSlot + 1, kShortSound);
  SoundRequest no_id(1, kSlot, 0);
  SoundRequest other_kind(2, kSlot, kShortSound);
  for (SoundRequest* request : {&missing, &no_module, &no_id, &other_kind}) {
    EXPECT_EQ(request->Play(), kSoundNoManager) << request->Key();
  }
  // The resource type name comes from the host. Without it, even a request that would otherwise
  // load finds nothing.
  host_.assets.erase("wave-resource-type");
  SoundRequest untyped(1, kSlot, kShortSound);
  EXPECT_EQ(untyped.Play(), kSoundNoManager);
  EXPECT_TRUE(sound_.sources().empty());
}

TEST_F(SoundRequestTest, IdleSoundsGoAtTheNextCollectionUnlessKeptLoaded) {
  Open();
  SoundRequest loose(1, kSlot, kShortSound);
  // The fifth argument asks to keep the sound loaded, which is what its source reports below.
  SoundRequest kept(1, kSlot, kOtherSound, false, true);
  ASSERT_EQ(loose.Play(), 0u);
  ASSERT_EQ(kept.Play(), 0u);
  EXPECT_EQ(Source(kept)->keep_loaded(), 1);
  // Both play to their end (200 samples at most); a collection takes only the loose one.
  Mix(200 * kFramesPerByte + 40);
  EXPECT_NE(Source(loose), nullptr);
  // Ending does not unload a sound. The loose one stays until this pass takes it.
  CollectIdleSounds();
  EXPECT_EQ(Source(loose), nullptr);
  ASSERT_NE(Source(kept), nullptr);
  UnloadSounds(0);
  ASSERT_NE(Source(kept), nullptr);
  // Kept sounds go by UnloadSounds(1), by their request's Unload, or with the last close.
  UnloadSounds(1);
  EXPECT_EQ(Source(kept), nullptr);
  ASSERT_EQ(kept.Play(), 0u);
  EXPECT_EQ(kept.Unload(), 0u);
  // The first Unload removed the source, so the second finds none and says so.
  EXPECT_EQ(kept.Unload(), kNothingToUnload);
  ASSERT_EQ(kept.Play(), 0u);
  CloseSoundOutput(0);
  EXPECT_TRUE(sound_.sources().empty());
}

// CollectIdleSounds spares a sound that is playing, but UnloadSounds(0) does not: it goes by the
// keep mark alone. Both sounds loop here, so both are still playing at each step.
TEST_F(SoundRequestTest, UnloadingTheLooseOnesTakesThemPlayingOrNot) {
  Open();
  SoundRequest loose(1, kSlot, kShortSound, true);
  SoundRequest kept(1, kSlot, kOtherSound, true, true);
  ASSERT_EQ(loose.Play(), 0u);
  ASSERT_EQ(kept.Play(), 0u);
  Mix(1000);
  CollectIdleSounds();
  EXPECT_NE(Source(loose), nullptr);  // looping, so playing
  UnloadSounds(0);
  EXPECT_EQ(Source(loose), nullptr);
  EXPECT_NE(Source(kept), nullptr);
}

// Another call can unload a sound behind a request's back. The request's bits stay stale until
// RefreshPlaying finds no source and clears them.
TEST_F(SoundRequestTest, ARefreshOfASoundNoLongerLoadedClearsItsKeepAndPlayingBits) {
  Open();
  SoundRequest kept(1, kSlot, kShortSound, false, true);
  ASSERT_EQ(kept.Play(), 0u);
  UnloadSounds(1);
  EXPECT_EQ(kept.RefreshPlaying(), kSoundNotLoaded);
  EXPECT_EQ(kept.flags() & (SoundRequest::kKeepLoadedBit | SoundRequest::kPlayingBit), 0u);
  EXPECT_EQ(kept.Stop(0), kSoundNotLoaded);
}

TEST(SoundRequestCopyTest, ACopyTakesTheIdModuleHandleAndLowFlags) {
  SoundRequest request(1, 7, 0x12345, true, true, 3);
  // These bits lie above the ones a copy takes, so they must be missing from it: the copy has
  // 0x19, not 0x199.
  request.set_flags(request.flags() | 0x180);
  const SoundRequest copy(request);
  EXPECT_EQ(copy.resource_id(), 0x12345);
  EXPECT_EQ(copy.module_index(), 7);
  EXPECT_EQ(copy.buffer_handle(), 3u);
  EXPECT_EQ(copy.flags(), 0x19u);
  // The module index 7 fills the upper half of the key and the id's low 16 bits, 0x2345, the lower
  // half. Adding the whole id would give 0x00082345 instead.
  EXPECT_EQ(copy.Key(), 0x00072345u);
}

// A node that clears its own list when it goes.
class ClearingNode : public KeyedSoundNode {
 public:
  explicit ClearingNode(SoundIdTree* list) : list_(list) {}
  // The list destroys this node while it is being cleared, so this call enters Clear a second time
  // from within the first.
  ~ClearingNode() override { list_->Clear(); }

 private:
  // Not owned. The list owns the node, so it must outlive it.
  SoundIdTree* list_;
};

// A node without a key gets the counter's value. A node with its own key moves the counter past
// it: key 5 takes it from 2 to 6. Removing a node never lowers it, so a number is not given out
// twice; only Clear starts it again.
TEST(SoundIdTreeTest, KeysComeFromTheCounterWhichNeverGoesBack) {
  SoundIdTree list;
  auto numbered = std::make_unique<KeyedSoundNode>();
  EXPECT_EQ(list.Insert(numbered = std::make_unique<KeyedSoundNode>()), 1u);
  EXPECT_EQ(list.next_key(), 2u);
  std::unique_ptr<KeyedSoundNode> five = std::make_unique<KeyedSoundNode>();
  five->set_key(5);
  EXPECT_EQ(list.Insert(five), 5u);
  EXPECT_EQ(list.next_key(), 6u);
  std::unique_ptr<KeyedSoundNode> taken = std::make_unique<KeyedSoundNode>();
  taken->set_key(5);
  // Key 5 is taken, so Insert answers 0 and leaves the node with the caller, as the pointer check
  // shows. A null node is answered with 0 too.
  EXPECT_EQ(list.Insert(taken), 0u);
  ASSERT_NE(taken, nullptr);
  std::unique_ptr<KeyedSoundNode> none;
  EXPECT_EQ(list.Insert(none), 0u);
  std::unique_ptr<KeyedSoundNode> six = std::make_unique<KeyedSoundNode>();
  six->set_key(6);
  list.Insert(six);
  list.Remove(6);
  // Key 6 was the highest and is gone, but the counter stays at 7, and the next node gets 7 even
  // though 1 is free as well.
  EXPECT_EQ(list.next_key(), 7u);
  list.Remove(1);
  EXPECT_EQ(list.Find(1), nullptr);
  EXPECT_EQ(list.Insert(numbered = std::make_unique<KeyedSoundNode>()), 7u);
  // Detach hands the node back only for the node the key maps to.
  KeyedSoundNode stranger;
  // It has the same key as a listed node but is another object, so Detach and Delete must compare
  // the node itself and not just its key.
  stranger.set_key(7);
  EXPECT_EQ(list.Detach(&stranger), nullptr);
  EXPECT_EQ(list.Delete(list.Find(7)), 1);
  EXPECT_EQ(list.Delete(&stranger), 0);
  list.Clear();
  EXPECT_EQ(list.next_key(), 1u);
  SoundBufferList buffers;
  buffers.Clear();
  // A buffer list starts again at 2, which leaves 1 for the master buffer.
  EXPECT_EQ(buffers.next_key(), 2u);
}

// Each of the three nodes calls Clear on the list as it is destroyed. The inner calls must return
// at once, or nodes already being destroyed would be visited again. The outer call still empties
// the list and resets the counter.
TEST(SoundIdTreeTest, ClearingAListFromInsideOneOfItsNodesDoesNothing) {
  SoundIdTree list;
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<KeyedSoundNode> node = std::make_unique<ClearingNode>(&list);
    ASSERT_NE(list.Insert(node), 0u);
  }
  list.Clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.next_key(), 1u);
}

}  // namespace
}  // namespace qor::media

namespace qor::media {
namespace {

// The volume is kept in the primary buffer, so without one it reads as 0. A set beyond the range
// changes nothing, and the earlier -500 stays.
TEST_F(SoundRequestTest, ThePrimaryVolumeIsSetAndReadThroughThePrimaryBuffer) {
  EXPECT_EQ(GetPrimaryVolume(), 0);  // no output, no primary buffer
  Open();
  SetPrimaryVolume(-500);
  EXPECT_EQ(GetPrimaryVolume(), -500);
  SetPrimaryVolume(-20000);  // refused by the buffer
  EXPECT_EQ(GetPrimaryVolume(), -500);
}

// The 3D flag changes the primary format from mono 16-bit to stereo 8-bit. The byte rate is still
// 22050, now from two 1-byte channels. This test opens output itself, since a first open decides
// the format.
TEST_F(SoundRequestTest, ThreeDimensionalOutputOpensAStereoPrimaryWithAListener) {
  EXPECT_EQ(OpenSoundOutput(1, kOpen3D | 1, 0), 0u);
  const minwin::WAVEFORMATEX& format = sound_.primary_format();
  EXPECT_EQ(format.nSamplesPerSec, 11025u);
  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(format.wBitsPerSample, 8);
  EXPECT_EQ(format.nAvgBytesPerSec, 22050u);
  ASSERT_NE(sound_.primary(), nullptr);
  // It starts at 0, so a status call that wrote nothing would leave the playing bit clear and fail
  // the check.
  minwin::DWORD status = 0;
  sound_.primary()->lpVtbl->GetStatus(sound_.primary(), &status);
  EXPECT_NE(status & minwin::DSBSTATUS_PLAYING, 0u);
  EXPECT_EQ(sound_.owner_window(), 1u);
}

TEST_F(SoundRequestTest, ShuttingDownAManagerThatIsNotCurrentDoesNothing) {
  Open();
  SoundRequest request(1, kSlot, kShortSound, false, true);
  ASSERT_EQ(request.Play(), 0u);
  // This manager is never made current. Shutting it down must not touch the output and sounds of
  // the current one.
  SoundManager other;
  ShutdownSoundManager(other);
  EXPECT_NE(GetDirectSound(), nullptr);
  EXPECT_NE(Source(request), nullptr);
  // For the current manager, shutdown also takes sounds marked to be kept, and it closes the
  // output and the notice thread.
  ShutdownSoundManager(sound_);
  EXPECT_EQ(GetDirectSound(), nullptr);
  EXPECT_TRUE(sound_.sources().empty());
  EXPECT_FALSE(sound_.notices()->started());
}

}  // namespace
}  // namespace qor::media
