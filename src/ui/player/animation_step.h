// The steps of the advisor's animations: each belongs to one animator on one stage, loads its bitmaps (and
// sounds) from an RCDATA resource when it starts, shows them through the animator's sprites, runs for some
// frames or until its voice ends, and does something when it finishes. Steps are made by kind (1-32) from
// their prototypes; the class name carries the kind in hexadecimal. Step resources are outside data: a word
// past the resource's end reads as 0. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "media/sound_request.h"
#include "ui/player/delta_frame.h"
// Whole: the steps own their bitmaps, and their prototypes are made inline.
#include "ui/toolkit/dib_bitmap.h"

namespace qor::player {

class SpriteAnimator;
class SpriteStage;

// A program caller's finish callback, given the animator id.
using AnimatorCallback = std::function<void(int32_t)>;

// A step resource's words as its kind lays them out, one bitmap id per sprite slot; a word past the
// resource's end reads as 0. Kinds 0x04 and 0x13 give their frames only as far as the frame ids reach.
struct StepResource {
  uint16_t effect = 0;
  uint16_t voice = 0;
  uint16_t voice_slot = 0;
  int32_t frame_count = 0;
  uint16_t script = 0;  // kind 0x14: the second stage's script
  uint16_t first_word = 0;
  std::vector<uint16_t> bitmaps;
};
StepResource ReadStepResource(int32_t kind, std::span<const uint8_t> bytes, int32_t slots);

class AnimationStep {
 public:
  static constexpr int32_t kKindCount = 33;

  virtual ~AnimationStep() = default;
  virtual void Attach(SpriteAnimator* animator) { animator_ = animator; }
  // Resource slot in the high 16 bits, RCDATA id in the low 16.
  virtual void SetResource(uint32_t resource) { resource_ = resource; }
  virtual void Configure(int32_t /*p1*/, int32_t /*p2*/) {}
  // 1 when done; `changed` is set when the sprites show something new.
  virtual int32_t Tick(bool* changed) = 0;
  virtual void Start() = 0;
  virtual void Finish() = 0;
  // Asks the step to end as soon as it sensibly can (a newly queued step).
  virtual void Cancel() {}
  // A stop request: the step ends at its next tick; most kinds take it as a cancel.
  virtual void EndAtNextTick() { Cancel(); }
  virtual std::unique_ptr<AnimationStep> CreateInstance() const = 0;
  virtual int32_t StepKind() const { return 0; }

  void SetStage(SpriteStage* stage) { stage_ = stage; }
  SpriteStage* Stage() const { return stage_; }
  void SetCallback(AnimatorCallback callback) { callback_ = std::move(callback); }

  // A new step of the kind; null for a kind outside 1-32 or without a prototype.
  static std::unique_ptr<AnimationStep> CreateStep(int32_t kind);

 protected:
  // The step's RCDATA; empty when the library or the resource is missing.
  std::span<const uint8_t> ResourceBytes() const;
  int32_t ResourceSlot() const { return static_cast<int32_t>(resource_ >> 16); }
  // A bitmap of the step's library, empty when it is missing.
  std::unique_ptr<ui::DibBitmap> LoadBitmap(uint16_t id) const;
  // Gives the bitmap to the animator's sprite of the slot, making and registering the sprite when needed.
  void Show(int32_t slot, ui::DibBitmap* bitmap) const;
  // Takes the bitmaps off the slots' sprites that still show them, so no sprite keeps a freed one.
  void Unshow(const std::vector<const ui::DibBitmap*>& bitmaps) const;
  void ClearSlots() const;
  int32_t AnimatorId() const;
  static void PlaySound(media::SoundRequest& request, int32_t id, int32_t slot);
  static void StopSound(media::SoundRequest& request);

  SpriteStage* stage_ = nullptr;
  SpriteAnimator* animator_ = nullptr;
  uint32_t resource_ = 0;
  media::SoundRequest voice_;
  media::SoundRequest effect_;
  AnimatorCallback callback_;
};

class ScriptStep : public AnimationStep {};

// One bitmap per sprite slot, owned by the step.
class BitmapListStep : public ScriptStep {
 public:
  ~BitmapListStep() override;
  void Attach(SpriteAnimator* animator) override;

 protected:
  // One bitmap per slot, each shown on its slot.
  void LoadBitmaps(const std::vector<uint16_t>& ids);

  int32_t count_ = 0;
  std::vector<std::unique_ptr<ui::DibBitmap>> bitmaps_;
};

// Runs for its delay (+ 1) ticks; a cancel cuts the wait.
class TimedStep : public BitmapListStep {
 public:
  void Configure(int32_t p1, int32_t p2) override;
  void Start() override;
  int32_t Tick(bool* changed) override;
  void Cancel() override { delay_ = 0; }
  int32_t Delay() const { return delay_; }

 protected:
  int32_t delay_ = 1;
  int32_t change_reports_ = 1;
};

class AnimationStep05 : public TimedStep {
 public:
  static constexpr int32_t kKind = 0x05;
  void Finish() override;
  std::unique_ptr<AnimationStep> CreateInstance() const override { return std::make_unique<AnimationStep05>(); }
  int32_t StepKind() const override { return kKind; }
};

// The advisor's idle step: its start is the advisor's chance to speak.
class AnimationStep12 : public TimedStep {
 public:
  static constexpr int32_t kKind = 0x12;
  void Start() override;
  void Finish() override { ClearSlots(); }
  std::unique_ptr<AnimationStep> CreateInstance() const override { return std::make_unique<AnimationStep12>(); }
  int32_t StepKind() const override { return kKind; }
};

// Shows its bitmaps for two ticks (one when cancelled).
class PositionedStep : public BitmapListStep {
 public:
  void Configure(int32_t p1, int32_t p2) override { first_ = p1, second_ = p2; }
  void Start() override;
  int32_t Tick(bool* changed) override;
  void Cancel() override { countdown_ = 0; }

 protected:
  int32_t countdown_ = 1;
  int32_t first_ = 0;
  int32_t second_ = 0;
};

// Ends a second-stage scene: the 0x14 step of the other stage waits for it.
class AnimationStep15 : public PositionedStep {
 public:
  static constexpr int32_t kKind = 0x15;
  void Finish() override;
  std::unique_ptr<AnimationStep> CreateInstance() const override { return std::make_unique<AnimationStep15>(); }
  int32_t StepKind() const override { return kKind; }
};

// How a speech asks for an advisor action: the kind and argument are set when it finishes.
class AnimationStep11 : public PositionedStep {
 public:
  static constexpr int32_t kKind = 0x11;
  void Finish() override;
  std::unique_ptr<AnimationStep> CreateInstance() const override { return std::make_unique<AnimationStep11>(); }
  int32_t StepKind() const override { return kKind; }
};

// Plays a scene on the second stage and waits until a 0x15 step finishes after it started. A stop, or a
// scene that cannot end it (no script, or none of kind 0x15), ends it at its next tick, so the advisor is
// never blocked for the rest of the run.
class AnimationStep14 : public BitmapListStep {
 public:
  static constexpr int32_t kKind = 0x14;
  static constexpr int32_t kSecondStageScript = 11575;
  void Start() override;
  int32_t Tick(bool* changed) override;
  void Finish() override {}
  void Cancel() override { cancel_mark_ = 1; }
  void EndAtNextTick() override { ended_ = true; }
  std::unique_ptr<AnimationStep> CreateInstance() const override { return std::make_unique<AnimationStep14>(); }
  int32_t StepKind() const override { return kKind; }

 private:
  uint16_t first_word_ = 0;  // kept, not read
  int32_t cancel_mark_ = 0;  // a queued step does not shorten the scene
  bool ended_ = false;
};

// Base bitmaps changed frame by frame through delta frames, with an effect and a voice.
class DeltaFrameStep : public ScriptStep {
 public:
  ~DeltaFrameStep() override;
  void Attach(SpriteAnimator* animator) override;
  void Start() override;
  void Finish() override { StopSound(effect_); }
  void Cancel() override { cancelled_ = true; }
  int32_t FrameCount() const { return frame_count_; }

 protected:
  // Adds each slot's current frame; true when a slot has no frame left.
  bool AdvanceFrames(bool* changed);
  bool VoicePlaying();

  struct Slot {
    std::unique_ptr<ui::DibBitmap> base;
    std::map<int32_t, std::unique_ptr<DeltaFrame>> frames;
    int32_t next_free = 1;
    std::map<int32_t, std::unique_ptr<DeltaFrame>>::iterator current;
    std::unique_ptr<ui::DibBitmap> working;
  };
  int32_t count_ = 0;
  int32_t frame_count_ = 0;
  bool cancelled_ = false;
  uint16_t voice_id_ = 0;
  std::vector<Slot> slots_;
};

// The talking step: done when cancelled, or when its frames are used up and its voice is silent.
class AnimationStep04 : public DeltaFrameStep {
 public:
  static constexpr int32_t kKind = 0x04;
  int32_t Tick(bool* changed) override;
  std::unique_ptr<AnimationStep> CreateInstance() const override { return std::make_unique<AnimationStep04>(); }
  int32_t StepKind() const override { return kKind; }
};

// Plays every frame; a cancel only stops it waiting for its voice.
class AnimationStep13 : public DeltaFrameStep {
 public:
  static constexpr int32_t kKind = 0x13;
  int32_t Tick(bool* changed) override;
  std::unique_ptr<AnimationStep> CreateInstance() const override { return std::make_unique<AnimationStep13>(); }
  int32_t StepKind() const override { return kKind; }
};

}  // namespace qor::player
