// The talking steps with a voice that really plays: a sprite library in slot 9 with a WAVE line, the sound
// manager's mixer driven by hand, so a step waits exactly as long as its voice sounds.
#include "ui/player/animation_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "install/bmp_file_builder.h"
#include "install/delta_frame_bytes.h"
#include "install/pe_image_builder.h"
#include "media/sound_fixture.h"
#include "minwin/module_cache.h"
#include "support/grey_bitmap.h"
#include "support/test_platform.h"
#include "ui/player/delta_frame.h"
#include "ui/player/sprite_stage.h"

namespace qor::player {
namespace {

using install::PeImageBuilder;
using install::PeName;

// The voice has to outlast the few ticks a test makes; since the mixer is driven by hand, it does
// so until a test mixes past its end.
constexpr uint16_t kVoice = 30;        // 100 samples
constexpr uint16_t kBase = 200;        // 2 x 1, frames 201 and 202
// F counts the base picture too: 1 means the base alone, and 3 means the base followed by frames
// 201 and 202.
constexpr uint16_t kStillTalk = 500;   // F = 1 with the voice
constexpr uint16_t kLongTalk = 501;    // F = 3 with the voice
constexpr uint16_t kSilentTalk = 502;  // F = 3, no voice

// Builds a sprite library on disk, loads it through a module cache of its own and runs one
// animator over it. Ticks move the animation and mixing moves the sound, so a test decides which
// of the two ends first.
class VoiceStepTest : public media::sound_test::SoundFixture {
 protected:
  VoiceStepTest() : cache_([this] { return dir_.path().string(); }) {
    previous_cache_ = minwin::InstallModuleCache(&cache_);
    media::sound_test::WaveSpec wave;
    // Loud samples make a playing voice show in the mixed output, so that a silent mix proves it
    // stopped.
    wave.data = media::sound_test::LoudSamples(100);
    PeImageBuilder builder;
    builder.Add(PeName::Text("WAVE"), PeName::Id(kVoice), 0, media::sound_test::MakeWave(wave));
    install::BmpSpec base;
    base.width = 2;
    base.height = 1;
    base.palette = install::GreyPalette();
    base.pixels = {30, 40};
    // Type 2 is the standard bitmap resource. The two frames that follow use the delta type and
    // the next two ids, as a step finds them by counting up from the base.
    builder.Add(PeName::Id(2), PeName::Id(kBase), 0, install::PackedDib(base));
    builder.Add(PeName::Id(DeltaFrame::kResourceType), PeName::Id(kBase + 1), 0,
                install::DeltaFrameBytes(2, {{0, 1, 5, 1}}));
    builder.Add(PeName::Id(DeltaFrame::kResourceType), PeName::Id(kBase + 2), 0,
                install::DeltaFrameBytes(2, {{1, 1, 7}}));
    const auto rc = PeName::Id(10);
    // The words that vary are the voice id, the slot of its library, F and the base picture. The
    // silent script has 0 for both the voice and its slot.
    builder.Add(rc, PeName::Id(kStillTalk), 0, install::U16Bytes({0, kVoice, 9, 1, kBase}));
    builder.Add(rc, PeName::Id(kLongTalk), 0, install::U16Bytes({0, kVoice, 9, 3, kBase}));
    builder.Add(rc, PeName::Id(kSilentTalk), 0, install::U16Bytes({0, 0, 0, 3, kBase}));
    // The file must exist before LoadLibraryA, which finds it through the cache installed above.
    dir_.Write("voices.dll", builder.Build());
    module_ = minwin::LoadLibraryA("voices.dll");
    platform_.find_resource_module = [this](int32_t slot) { return slot == 9 ? module_ : nullptr; };
    Open();
    animator_.SetId(57005);
  }
  // Stop takes effect at the next tick, so one tick follows it. The sound manager shuts down
  // before the library holding the voice is freed, and the test's cache stays installed until that
  // is done.
  ~VoiceStepTest() override {
    animator_.Stop();
    bool changed = false;
    animator_.Tick(&changed);
    media::ShutdownSoundManager(sound_);
    if (module_ != nullptr) minwin::FreeLibrary(module_);
    minwin::InstallModuleCache(previous_cache_);
  }

  // Ticks once; whether the step that ran is still the current one.
  bool Running(const AnimationStep* step) {
    // The pointer is only compared and never followed, so it may belong to a step that this very
    // tick ended.
    bool changed = false;
    animator_.Tick(&changed);
    return animator_.CurrentStep() == step;
  }
  void Start(uint16_t resource) {
    // With nothing else running, the queued step is current at once, which lets the tests read
    // CurrentStep() straight after this call.
    animator_.QueueStep(kind_, 9u << 16 | resource, nullptr, 0, 0, 0);
  }
  void Idle() {
    // The result of Running is ignored here, as only its tick is wanted. The limit of five keeps a
    // step that will not end from hanging the test.
    for (int32_t tick = 0; tick < 5 && animator_.CurrentStep() != nullptr; ++tick) Running(nullptr);
  }
  // Mixes past the end of the 100-sample voice.
  void VoiceEnds() { Mix(100 * kFramesPerByte + 441 * 8); }

  minwin::ModuleCache cache_;
  minwin::ModuleCache* previous_cache_ = nullptr;
  os::HMODULE module_ = nullptr;
  test::TestPlatform platform_;
  SpriteAnimator animator_{1};
  // The kind of talking step that Start queues; the tests change it to run the same scripts as
  // kind 04 or 13.
  int32_t kind_ = AnimationStep04::kKind;
};

// With F = 1 there are no frames to play, so the voice alone keeps the step alive. Both kinds of
// talking step behave alike here.
TEST_F(VoiceStepTest, ATalkingStepWithOneFrameWaitsForItsVoiceOrACancelThatSilencesIt) {
  for (int32_t kind : {AnimationStep04::kKind, AnimationStep13::kKind}) {
    SCOPED_TRACE(kind);
    kind_ = kind;
    Start(kStillTalk);
    const AnimationStep* step = animator_.CurrentStep();
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(Running(step)) << "its voice plays";
    EXPECT_TRUE(Running(step));
    VoiceEnds();
    EXPECT_FALSE(Running(step)) << "done once the voice ended";
    // The animator must be empty before the next round, or the new step would wait in the queue
    // and not be current.
    Idle();
  }
  kind_ = AnimationStep04::kKind;
  Start(kStillTalk);
  const auto* step = static_cast<const DeltaFrameStep*>(animator_.CurrentStep());
  ASSERT_TRUE(Running(step));
  animator_.Stop();
  EXPECT_FALSE(Running(step)) << "a stop ends it at its next tick";
  Mix(441 * 4);
  EXPECT_TRUE(LastMixSilent()) << "and its voice stops with it";
}

// A step with F = 3 needs two ticks for its frames. The three parts end it by a cancel, by the end
// of its voice and by having no voice, and in none of them are frames skipped.
TEST_F(VoiceStepTest, ACancelledFrameStepPlaysItsFramesAndThenOnlyStopsWaitingForItsVoice) {
  kind_ = AnimationStep13::kKind;
  Start(kLongTalk);
  const AnimationStep* step = animator_.CurrentStep();
  ASSERT_NE(step, nullptr);
  // Queueing a second step is itself the cancel. Resource 999 is not in the library, since only
  // the presence of a waiting step matters here.
  animator_.QueueStep(AnimationStep05::kKind, 9u << 16 | 999, nullptr, 0, 0, 0);
  EXPECT_TRUE(Running(step)) << "frame 1 of 2";
  EXPECT_FALSE(Running(step)) << "the last frame, then the cancel ends the wait for the voice";
  Idle();
  // The cancelled step gave up waiting but did not silence its voice, so the voice is run out
  // before the next one starts.
  VoiceEnds();
  kind_ = AnimationStep13::kKind;
  Start(kLongTalk);
  step = animator_.CurrentStep();
  EXPECT_TRUE(Running(step));
  EXPECT_TRUE(Running(step));
  // The third tick has no frame left to show. The cancelled step above was already gone at its
  // second.
  EXPECT_TRUE(Running(step)) << "frames used up, the voice still sounds";
  VoiceEnds();
  EXPECT_FALSE(Running(step));
  Idle();
  kind_ = AnimationStep04::kKind;
  // Same frames and same two ticks as the cancelled step, this time because there is no voice to
  // wait for.
  Start(kSilentTalk);
  step = animator_.CurrentStep();
  EXPECT_TRUE(Running(step));
  EXPECT_FALSE(Running(step)) << "without a voice it ends with its last frame";
}

}  // namespace
}  // namespace qor::player
