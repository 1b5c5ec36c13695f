// The seven step kinds and their prototypes.
#include "ui/player/animation_step.h"

#include <algorithm>
#include <array>

#include "core/base/campaign.h"
#include "core/base/platform_services.h"
#include "ui/player/classic_resources.h"
#include "ui/player/sprite_stage.h"
#include "ui/toolkit/dib_bitmap.h"

namespace qor::player {

namespace {

// Runs the single steps of an animation, each putting bitmaps on an animator's sprites and telling
// tick by tick whether it is done. CreateStep makes a step by kind; it needs its resource, stage
// and animator before Start, because Attach sets how many slots Start fills. Start reads the
// resource words through ReadStepResource, loads the bitmaps, shows them and may play sounds; Tick
// then answers 1 once the step is over, and Finish does the closing work. Steps own their bitmaps
// while sprites only point at them, so the destructors take them off the sprites first. Kinds 0x14
// and 0x15 work together through the stage's SecondStageDone flag.
os::HMODULE SlotModule(int32_t slot) { return CurrentCampaign().GetPlatform().FindResourceModule(slot); }

// The prototypes by kind: immutable, so one table serves every campaign.
template <class Step>
std::unique_ptr<AnimationStep> Make() {
  return std::make_unique<Step>();
}
using StepFactory = std::unique_ptr<AnimationStep> (*)();
// Indexed directly by kind. Entries not set here stay null, which CreateStep turns into a null
// step, so a new kind needs its own line.
constexpr std::array<StepFactory, AnimationStep::kKindCount> kPrototypes = [] {
  std::array<StepFactory, AnimationStep::kKindCount> table{};
  table[AnimationStep04::kKind] = Make<AnimationStep04>;
  table[AnimationStep05::kKind] = Make<AnimationStep05>;
  table[AnimationStep11::kKind] = Make<AnimationStep11>;
  table[AnimationStep12::kKind] = Make<AnimationStep12>;
  table[AnimationStep13::kKind] = Make<AnimationStep13>;
  table[AnimationStep14::kKind] = Make<AnimationStep14>;
  table[AnimationStep15::kKind] = Make<AnimationStep15>;
  return table;
}();

}  // namespace

std::unique_ptr<AnimationStep> AnimationStep::CreateStep(int32_t kind) {
  if (kind < 1 || kind >= kKindCount || kPrototypes[static_cast<size_t>(kind)] == nullptr) return nullptr;
  return kPrototypes[static_cast<size_t>(kind)]();
}

std::span<const uint8_t> AnimationStep::ResourceBytes() const {
  // A resource of 0x00070BB8 means slot 7, id 3000.
  return FindRcData(ResourceSlot(), static_cast<int32_t>(resource_ & 0xFFFF));
}

namespace {

// The index counts words, not bytes: index 3 reads bytes 6 and 7.
uint16_t Word(std::span<const uint8_t> bytes, size_t index) {
  if (2 * index + 1 >= bytes.size()) return 0;
  return static_cast<uint16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

}  // namespace

// `first` is the word where the bitmap ids begin. For kinds 0x04 and 0x13 it is 4, so slot 2 takes
// word 6; kinds 0x11 and 0x15 have no header and start at word 0.
StepResource ReadStepResource(int32_t kind, std::span<const uint8_t> bytes, int32_t slots) {
  StepResource out;
  size_t first = 0;
  switch (kind) {
    case AnimationStep04::kKind:
    case AnimationStep13::kKind:
      out.effect = Word(bytes, 0);
      out.voice = Word(bytes, 1);
      out.voice_slot = Word(bytes, 2);
      out.frame_count = Word(bytes, 3);
      first = 4;
      break;
    case AnimationStep05::kKind:
    case AnimationStep12::kKind:
      out.effect = Word(bytes, 0);
      first = 1;
      break;
    case AnimationStep14::kKind:
      out.first_word = Word(bytes, 0);
      out.script = Word(bytes, 2);
      first = 1;
      break;
    default:
      break;
  }
  for (int32_t slot = 0; slot < slots; ++slot) out.bitmaps.push_back(Word(bytes, first + static_cast<size_t>(slot)));
  // Frame j of a slot is the resource base + j: ids end at 0xFFFF, so do the frames.
  for (uint16_t base : out.bitmaps) out.frame_count = std::min(out.frame_count, 0x10000 - base);
  return out;
}

std::unique_ptr<ui::DibBitmap> AnimationStep::LoadBitmap(uint16_t id) const {
  return ui::DibBitmap::ConstructFromResourceId(SlotModule(ResourceSlot()), id, ui::kBitmapFromResource);
}

// A sprite already in the slot only changes its bitmap. A new one is handed to the stage, which
// takes ownership, while the animator gets a plain pointer; without a stage nothing is made.
void AnimationStep::Show(int32_t slot, ui::DibBitmap* bitmap) const {
  if (animator_ == nullptr) return;
  if (Sprite* sprite = animator_->SpriteAt(slot)) {
    sprite->SetBitmap(bitmap);
    return;
  }
  if (stage_ == nullptr) return;
  auto sprite = std::make_unique<Sprite>(bitmap);
  Sprite* placed = sprite.get();
  stage_->AddSprite(std::move(sprite));
  animator_->SetSprite(slot, placed);
}

void AnimationStep::Unshow(const std::vector<const ui::DibBitmap*>& bitmaps) const {
  if (animator_ == nullptr) return;
  for (int32_t slot = 0; slot < animator_->SlotCount(); ++slot) {
    Sprite* sprite = animator_->SpriteAt(slot);
    if (sprite == nullptr || sprite->Bitmap() == nullptr) continue;
    for (const ui::DibBitmap* bitmap : bitmaps) {
      // Only a sprite still showing one of these bitmaps is emptied, so one that has since been
      // given another picture keeps it.
      if (sprite->Bitmap() == bitmap) sprite->SetBitmap(nullptr);
    }
  }
}

void AnimationStep::ClearSlots() const {
  if (animator_ == nullptr) return;
  for (int32_t slot = 0; slot < animator_->SlotCount(); ++slot) {
    if (Sprite* sprite = animator_->SpriteAt(slot)) sprite->SetBitmap(nullptr);
  }
}

int32_t AnimationStep::AnimatorId() const { return animator_ != nullptr ? animator_->GetId() : 0; }

// Stopping first releases the buffer of an earlier sound before the request is reused. Only the
// kind bits of the flags are replaced.
void AnimationStep::PlaySound(media::SoundRequest& request, int32_t id, int32_t slot) {
  StopSound(request);
  request.set_flags((request.flags() & ~media::SoundRequest::kKindMask) | media::SoundRequest::kWaveKind);
  request.set_resource_id(id);
  request.set_module_index(slot);
  request.Play();
}

void AnimationStep::StopSound(media::SoundRequest& request) {
  if (request.buffer_handle() == 0) return;
  request.Stop(1);
  request.Unload();
}

// ---- bitmap lists ----

BitmapListStep::~BitmapListStep() {
  // This body runs before bitmaps_ is destroyed, so the sprites let go while the bitmaps still
  // exist. The attached animator must still be alive here.
  std::vector<const ui::DibBitmap*> owned;
  for (const auto& bitmap : bitmaps_) owned.push_back(bitmap.get());
  Unshow(owned);
}

// Fixes the slot count that Start works with, so it must come before Start.
void BitmapListStep::Attach(SpriteAnimator* animator) {
  AnimationStep::Attach(animator);
  count_ = animator != nullptr ? animator->SlotCount() : 0;
  bitmaps_.clear();
  bitmaps_.resize(static_cast<size_t>(count_));
}

void BitmapListStep::LoadBitmaps(const std::vector<uint16_t>& ids) {
  for (int32_t slot = 0; slot < count_; ++slot) {
    bitmaps_[static_cast<size_t>(slot)] = LoadBitmap(ids[static_cast<size_t>(slot)]);
    Show(slot, bitmaps_[static_cast<size_t>(slot)].get());
  }
}

void TimedStep::Configure(int32_t p1, int32_t /*p2*/) { delay_ = p1; }

void TimedStep::Start() {
  const std::span<const uint8_t> bytes = ResourceBytes();
  // Without its resource the step shows nothing but still waits out its delay.
  if (bytes.empty()) return;
  const StepResource words = ReadStepResource(StepKind(), bytes, count_);
  LoadBitmaps(words.bitmaps);
  if (words.effect != 0) PlaySound(effect_, words.effect, ResourceSlot());
}

int32_t TimedStep::Tick(bool* changed) {
  // Only kind 0x05 reports a change, and only on its first tick. This stands before the delay test
  // so that a step with no delay still gets its picture noticed.
  if (change_reports_ > 0 && StepKind() == AnimationStep05::kKind) {
    --change_reports_;
    if (changed != nullptr) *changed = true;
  }
  // A delay of 3 answers 0, 0, 0 and then 1, four ticks in all; 0 or less is done on the first
  // tick.
  if (delay_ <= 0) return 1;
  --delay_;
  return 0;
}

void AnimationStep05::Finish() {
  // The slots are emptied before the callback runs, so it finds the sprites without bitmaps.
  ClearSlots();
  if (callback_) callback_(AnimatorId());
}

void AnimationStep12::Start() {
  TimedStep::Start();
  // Called even when the resource is missing, since the base Start then merely returns.
  if (stage_ != nullptr && stage_->Calls().advisor_timer_step) stage_->Calls().advisor_timer_step(AnimatorId());
}

void PositionedStep::Start() {
  const std::span<const uint8_t> bytes = ResourceBytes();
  if (bytes.empty()) {
    // With nothing to show, the step is done at its first tick instead of its second.
    countdown_ = 0;
    return;
  }
  LoadBitmaps(ReadStepResource(StepKind(), bytes, count_).bitmaps);
}

int32_t PositionedStep::Tick(bool* /*changed*/) {
  if (countdown_ <= 0) return 1;
  --countdown_;
  return 0;
}

void AnimationStep15::Finish() {
  // This is the flag that AnimationStep14::Start clears and its Tick watches.
  if (stage_ != nullptr) stage_->SecondStageDone() = 1;
}

void AnimationStep11::Finish() {
  if (stage_ != nullptr && stage_->Calls().set_advisor_values) stage_->Calls().set_advisor_values(first_, second_);
}

void AnimationStep14::Start() {
  const std::span<const uint8_t> bytes = ResourceBytes();
  if (bytes.empty() || stage_ == nullptr) {
    ended_ = true;
    return;
  }
  const StepResource words = ReadStepResource(kKind, bytes, count_);
  first_word_ = words.first_word;
  LoadBitmaps(words.bitmaps);
  // Cleared before the scripts are played, so neither an earlier scene's end counts for this one
  // nor an end set during those calls is lost.
  stage_->SecondStageDone() = 0;
  // Either script may hold the 0x15 that ends the scene; without one the scene could never end.
  const int32_t script = words.script;
  bool can_end = false;
  for (int32_t id : {script, kSecondStageScript}) {
    const std::span<const uint8_t> header = FindRcData(kSideSpriteSlot, id);
    // Only the script's first word is compared, and only if at least four words are there.
    if (header.size() >= 8 && Word(header, 0) == AnimationStep15::kKind) can_end = true;
  }
  // The scripts are still played below; the step just does not wait for them.
  if (!can_end) ended_ = true;
  if (stage_->Calls().play_second_script) {
    stage_->Calls().play_second_script(script, 0, 0);
    stage_->Calls().play_second_script(kSecondStageScript, 0, 0);
  }
}

int32_t AnimationStep14::Tick(bool* /*changed*/) {
  return ended_ || (stage_ != nullptr && stage_->SecondStageDone() != 0) ? 1 : 0;
}

// ---- delta frames ----

DeltaFrameStep::~DeltaFrameStep() {
  // Only the working bitmaps are ever given to sprites, so the base bitmaps need no release.
  std::vector<const ui::DibBitmap*> owned;
  for (const Slot& slot : slots_) owned.push_back(slot.working.get());
  Unshow(owned);
}

void DeltaFrameStep::Attach(SpriteAnimator* animator) {
  AnimationStep::Attach(animator);
  count_ = animator != nullptr ? animator->SlotCount() : 0;
  slots_.clear();
  slots_.resize(static_cast<size_t>(count_));
  // Until Start has loaded frames each slot counts as used up, so a missing resource does not
  // leave AdvanceFrames with an unset iterator.
  for (Slot& slot : slots_) slot.current = slot.frames.end();
}

void DeltaFrameStep::Start() {
  const std::span<const uint8_t> bytes = ResourceBytes();
  if (bytes.empty()) return;
  const StepResource words = ReadStepResource(StepKind(), bytes, count_);
  frame_count_ = words.frame_count;
  const os::HMODULE module = SlotModule(ResourceSlot());
  for (int32_t index = 0; index < count_; ++index) {
    Slot& slot = slots_[static_cast<size_t>(index)];
    const uint16_t base = words.bitmaps[static_cast<size_t>(index)];
    slot.base = LoadBitmap(base);
    // The base picture is frame 0, so the deltas begin at 1: base 500 with 4 frames loads 501, 502
    // and 503.
    for (int32_t frame = 1; frame < frame_count_; ++frame) {
      slot.frames[slot.next_free++] = std::make_unique<DeltaFrame>(module, base + frame);
    }
    // Deltas change this copy, which the sprite shows, and leave the base as loaded.
    slot.working = ui::DibBitmap::ConstructBlankLike(slot.base->Width(), slot.base->Height(), slot.base.get());
    if (slot.working->IsLoaded()) ui::DibBitmap::CopyTo(slot.base.get(), slot.working.get(), 0, 0, 0, 0, 0, 0);
    Show(index, slot.working.get());
  }
  if (words.effect != 0) PlaySound(effect_, words.effect, ResourceSlot());
  voice_id_ = words.voice;
  if (voice_id_ != 0) PlaySound(voice_, voice_id_, words.voice_slot);
  // Set once the maps are filled, because the iterators from Attach still stand at the end.
  for (Slot& slot : slots_) slot.current = slot.frames.begin();
}

// One used-up slot makes the answer true, already on the tick that applies its last frame: with
// three deltas the third call returns true. Later calls apply nothing and leave `changed` alone.
bool DeltaFrameStep::AdvanceFrames(bool* changed) {
  bool used_up = false;
  for (Slot& slot : slots_) {
    if (slot.current == slot.frames.end()) {
      used_up = true;
      continue;
    }
    if (changed != nullptr) *changed = true;
    slot.current->second->ApplyTo(slot.working.get());
    ++slot.current;
    if (slot.current == slot.frames.end()) used_up = true;
  }
  return used_up;
}

bool DeltaFrameStep::VoicePlaying() {
  // A voice whose state cannot be refreshed counts as silent, so a sound failure does not hold the
  // step up.
  if (voice_id_ == 0 || voice_.RefreshPlaying() != media::kSoundDone) return false;
  return voice_.playing();
}

int32_t AnimationStep04::Tick(bool* changed) {
  // The frame is applied before the cancel is looked at, so a cancelled step still advances once.
  const bool used_up = AdvanceFrames(changed);
  if (cancelled_) {
    StopSound(voice_);
    StopSound(effect_);
    return 1;
  }
  // If the voice outlasts the frames, the last picture stays up until it falls silent.
  return used_up && !VoicePlaying() ? 1 : 0;
}

int32_t AnimationStep13::Tick(bool* changed) {
  // Frames come first even after a cancel; the cancel matters only once they are used up.
  if (!AdvanceFrames(changed)) return 0;
  return !VoicePlaying() || cancelled_ ? 1 : 0;
}

}  // namespace qor::player
