// Sprites, animators and the stage's polled frame clock.
#include "ui/player/sprite_stage.h"

#include <algorithm>
#include <utility>

#include "minwin/deterministic_clock.h"
#include "minwin/screen_surface.h"
#include "minwin/window.h"
#include "minwin/window_paint.h"
#include "sim/session_facade.h"
#include "ui/player/galaxy_calls.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/hd_artwork.h"

namespace qor::player {

// ---- Sprite ----

int32_t Sprite::DrawOnto(ui::DibBitmap* target, int32_t origin_x, int32_t origin_y) const {
  const int32_t x = x_ - origin_x;
  const int32_t y = y_ - origin_y;
  // Only the top left corner is tested: a sprite at x -1 is skipped whole, while one that overlaps
  // the right or bottom edge still goes on to the copy.
  if (target == nullptr || x < 0 || y < 0 || x >= target->Width() || y >= target->AbsHeight()) return 0;
  if (draw_mode_ == 4 || bitmap_ == nullptr || !bitmap_->IsLoaded()) return 0;
  const int32_t width = bitmap_->Width();
  const int32_t height = bitmap_->AbsHeight();
  switch (draw_mode_) {
    case 2:
      // The table is set on the bitmap rather than passed to the copy. Sprites do not own their
      // bitmaps and may share one, so each draw sets its own table first.
      bitmap_->SetRemapTable(colour_table_);
      ui::DibBitmap::TintThroughMask(bitmap_, target, x, y, 0, 0, width, height);
      break;
    case 3:
      bitmap_->SetRemapTable(colour_table_);
      ui::DibBitmap::RemapCopy(bitmap_, target, x, y, 0, 0, width, height);
      break;
    case 5:
      bitmap_->SetRemapTable(colour_table_);
      ui::DibBitmap::DualRemapCopy(bitmap_, target, x, y, 0, 0, width, height);
      break;
    default:
      ui::DibBitmap::CopyTransparent(bitmap_, target, x, y);
      break;
  }
  return 1;
}

int32_t Sprite::HitTest(int32_t x, int32_t y) const {
  if (bitmap_ == nullptr || !bitmap_->IsLoaded()) return 0;
  // Turns the point into bitmap coordinates: with the sprite at x 30, a point at 42 tests column
  // 12.
  return ui::DibBitmap::IsOpaqueAt(bitmap_, x - x_, y - y_);
}

// ---- SpriteAnimator ----

SpriteAnimator::SpriteAnimator(int32_t count) : slots_(static_cast<size_t>(std::max(count, 1)), nullptr) {}

// The steps go first: they take their bitmaps off the sprites, which the stage still holds.
SpriteAnimator::~SpriteAnimator() {
  queue_.clear();
  current_.reset();
}

int32_t SpriteAnimator::QueueStep(int32_t kind, uint32_t resource, SpriteStage* stage, int32_t p1, int32_t p2,
                                  int32_t no_tick, AnimatorCallback callback) {
  if (std::unique_ptr<AnimationStep> step = AnimationStep::CreateStep(kind)) {
    step->Attach(this);
    step->SetStage(stage);
    step->SetResource(resource);
    step->Configure(p1, p2);
    step->SetCallback(std::move(callback));
    queue_.push_back(std::move(step));
  }
  // Runs even when the kind gave no step: the running step is still cut short, or the animator
  // still ticks.
  if (current_ != nullptr) {
    current_->Cancel();
  } else if (no_tick == 0) {
    bool changed = false;
    Tick(&changed);
  }
  return 1;
}

int32_t SpriteAnimator::Tick(bool* changed) {
  if (current_ != nullptr) {
    // A nonzero answer means the step is done; the next one then starts within this same tick.
    if (current_->Tick(changed) == 0) return 0;
    current_->Finish();
    current_.reset();
  }
  if (queue_.empty() && idle_on_) {
    // no_tick is 1 because no step runs here. With 0, QueueStep would call Tick again from inside
    // this one, and for a kind without a prototype, which leaves the queue empty, that would never
    // end.
    QueueStep(idle_.kind, idle_.resource, idle_.stage, idle_.parameter, 0, 1, idle_.callback);
  }
  if (queue_.empty()) return 0;
  // Taken off the queue before Start, so a step queued during Start finds this one as the running
  // step.
  current_ = std::move(queue_.front());
  queue_.pop_front();
  current_->Start();
  if (SpriteStage* stage = current_->Stage()) stage->RestartClock();
  if (slots_[0] != nullptr && changed != nullptr) *changed = true;
  return 0;
}

void SpriteAnimator::SetSprite(int32_t index, Sprite* sprite) {
  if (index >= 0 && index < SlotCount()) slots_[static_cast<size_t>(index)] = sprite;
}

Sprite* SpriteAnimator::SpriteAt(int32_t index) const {
  return index >= 0 && index < SlotCount() ? slots_[static_cast<size_t>(index)] : nullptr;
}

void SpriteAnimator::SetIdleLoop(int32_t kind, uint32_t resource, SpriteStage* stage, int32_t parameter,
                                 AnimatorCallback callback) {
  // Does not disturb a running step: the idle step is used only when a tick finds no step running
  // and the queue empty.
  idle_ = IdleLoop{kind, resource, stage, parameter, std::move(callback)};
  idle_on_ = true;
}

void SpriteAnimator::Stop() {
  // The idle loop stays on, so it takes over at the tick that ends the running step.
  queue_.clear();
  if (current_ != nullptr) current_->EndAtNextTick();
}

int32_t SpriteAnimator::HitTest(int32_t x, int32_t y) const {
  for (const Sprite* sprite : slots_) {
    if (sprite != nullptr && sprite->HitTest(x, y) != 0) return 1;
  }
  return 0;
}

// ---- SpriteStage ----

StageCalls DefaultStageCalls() {
  StageCalls calls;
  calls.advisor_timer_step = [](int32_t animator) { return SessionAdvisorTimerStep(animator); };
  calls.set_advisor_values = [](int32_t kind, int32_t argument) { SessionSetAdvisorValues(kind, argument); };
  calls.play_second_script = [](int32_t script, int32_t p1, int32_t p2) { GalaxyPlaySecondScript(script, p1, p2); };
  calls.clock = [] { return static_cast<uint32_t>(minwin::GetTickCount()); };
  return calls;
}

SpriteStage::SpriteStage(minwin::HWND owner, const ui::DibBitmap* model, int32_t x, int32_t y, int32_t width,
                         int32_t height, uint32_t period_ms, StageCalls calls)
    : owner_(owner), period_ms_(std::max<uint32_t>(period_ms, 1)), x_(x), y_(y), calls_(std::move(calls)) {
  if (width < 1 || height < 1) {
    // The client edge gives the missing size: with a client 640 wide and x 500, the width becomes
    // 140.
    minwin::RECT client{};
    minwin::GetClientRect(owner, &client);
    if (width < 1) width = client.right - x;
    if (height < 1) height = client.bottom - y;
  }
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // Both buffers exist even without a usable model or size; they are then unloaded bitmaps, so
  // Front() is not null.
  for (auto& buffer : buffers_) {
    buffer = model != nullptr && model->IsLoaded() && width_ > 0 && height_ > 0
                 ? ui::DibBitmap::ConstructBlankLike(width_, height_, model)
                 : std::make_unique<ui::DibBitmap>();
  }
  clock_start_ = calls_.clock ? calls_.clock() : 0;
}

SpriteStage::~SpriteStage() {
  // Cleared first, so an Advance or Present reached during the teardown does nothing. The
  // animators go before the sprites because their steps still take bitmaps off them.
  alive_ = false;
  animators_.clear();
  sprites_.clear();
}

void SpriteStage::Paint(ui::DibBitmap* target, int32_t x, int32_t y) {
  ui::DibBitmap::CopyTransparentRect(Front(), target, x, y, 0, 0, 0, width_, height_);
}

int32_t SpriteStage::ClockFrame() const {
  const uint32_t now = calls_.clock ? calls_.clock() : 0;
  // Unsigned subtraction survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32 ms,
  // which is frame 3 at a period of 10. The constructor keeps the period at 1 or more, so the
  // division holds.
  return static_cast<int32_t>((now - clock_start_) / period_ms_);
}

int32_t SpriteStage::Poll() {
  if (held_ || paused_) return 0;
  const int32_t frame = ClockFrame();
  if (frame == last_frame_) return 0;
  // A count that went backwards, as when the elapsed time wraps, is adopted without ticking;
  // otherwise the stage would stand still until the old number came round again.
  if (frame < last_frame_) {
    last_frame_ = frame;
    return 0;
  }
  Advance(frame);
  return 1;
}

void SpriteStage::Advance(int32_t frame) {
  if (!alive_) return;
  restart_ = false;
  bool changed = false;
  for (auto& [id, animator] : animators_) {
    if (frame <= last_frame_) continue;
    // Missed frames are caught up one tick at a time. As last_frame_ begins at -2, a first Advance
    // to frame 0 allows two ticks.
    const int64_t ticks = static_cast<int64_t>(frame) - last_frame_;
    bool reported = false;
    // A step that starts calls RestartClock, which sets restart_. That ends the catch-up here and
    // for the animators after this one, so a new step does not run through frames that passed
    // before it began.
    for (int64_t i = 0; i < ticks && !restart_; ++i) {
      reported = false;
      animator->Tick(&reported);
    }
    if (reported) {
      InvalidateStage();
      changed = true;
    }
  }
  // After a restart last_frame_ already holds a fresh reading; putting the older frame back would
  // make the next poll catch up again.
  if (!restart_) last_frame_ = frame;
  restart_ = false;
  // The back buffer is redrawn each time but swapped in only on a change. InvalidateRect merely
  // marks the area, so the later paint finds the swapped buffer.
  DrawSprites(buffers_[1 - front_].get());
  if (changed) front_ = 1 - front_;
}

void SpriteStage::DrawSprites(ui::DibBitmap* back) {
  // Index 0 is the transparent key, so places without a sprite let the target show through.
  ui::DibBitmap::FillRect(back, 0, 0, width_, height_, 0);
  const bool upscale = cube_ != nullptr && minwin::mwgdi::GetScreenScale() > 1;
  for (const auto& sprite : sprites_) {
    // Only plain copies are upscaled, and a bitmap already at scale 4 is left alone.
    if (upscale && sprite->DrawMode() == 1 && sprite->Bitmap() != nullptr &&
        sprite->Bitmap()->HighResScale() < 4) {
      ui::DibBitmap::UpscalePixelArt4x(*cube_, sprite->Bitmap());
    }
    sprite->DrawOnto(back, scroll_x_, scroll_y_);
  }
}

void SpriteStage::Present() {
  if (!alive_) return;
  // Draws into the hidden buffer and swaps after it, leaving last_frame_ untouched.
  DrawSprites(buffers_[1 - front_].get());
  front_ = 1 - front_;
  InvalidateStage();
}

void SpriteStage::Resume() {
  if (!paused_) return;
  paused_ = false;
  // Paused at frame 10 and resumed at 50, the stage next ticks at 51 instead of catching up 40
  // frames. The check above keeps a Resume without a pause from dropping due frames.
  last_frame_ = ClockFrame();
}

void SpriteStage::RestartClock() {
  restart_ = true;
  last_frame_ = ClockFrame();
  InvalidateStage();
}

void SpriteStage::InvalidateStage() const {
  if (owner_ == 0) return;
  const minwin::RECT rect{x_, y_, x_ + width_, y_ + height_};
  minwin::InvalidateRect(owner_, &rect, 0);
}

int32_t SpriteStage::AddAnimator(std::unique_ptr<SpriteAnimator>& animator) {
  if (animator == nullptr) return 0;
  // One above the highest id in use: 1, 2 and 5 give 6. Gaps are not filled.
  if (animator->GetId() == 0) animator->SetId(animators_.empty() ? 1 : animators_.rbegin()->first + 1);
  const int32_t id = animator->GetId();
  if (animators_.contains(id)) return 0;
  // Ownership moves only here; the refusals above leave the caller's pointer as it was.
  animators_[id] = std::move(animator);
  return id;
}

std::unique_ptr<SpriteAnimator> SpriteStage::RemoveAnimator(SpriteAnimator* animator) {
  if (animator == nullptr) return nullptr;
  const auto it = animators_.find(animator->GetId());
  // The object is compared too, because another animator may hold the same id.
  if (it == animators_.end() || it->second.get() != animator) return nullptr;
  std::unique_ptr<SpriteAnimator> out = std::move(it->second);
  animators_.erase(it);
  return out;
}

int32_t SpriteStage::AddSprite(std::unique_ptr<Sprite> sprite) {
  if (sprite == nullptr) return 0;
  if (sprite->GetId() == 0) {
    sprite->SetId(++sprite_ids_);
  } else if (sprite->GetId() > sprite_ids_) {
    // A given id lifts the counter, so after a sprite with id 10 the next automatic id is 11.
    sprite_ids_ = sprite->GetId();
  }
  const int32_t id = sprite->GetId();
  // Layers 0, 1, 1, 3 take a new 1 just before the 3. The search needs the list sorted, and
  // SetLayer on a sprite already placed does not move it.
  const auto after = std::upper_bound(sprites_.begin(), sprites_.end(), sprite->Layer(),
                                      [](int32_t layer, const auto& placed) { return layer < placed->Layer(); });
  sprites_.insert(after, std::move(sprite));
  return id;
}

int32_t SpriteStage::RemoveSprite(int32_t id) {
  const auto it = std::find_if(sprites_.begin(), sprites_.end(), [id](const auto& s) { return s->GetId() == id; });
  if (it == sprites_.end()) return 0;
  // The slots hold plain pointers, so they are cleared before the erase deletes the sprite.
  for (auto& [animator_id, animator] : animators_) {
    for (int32_t slot = 0; slot < animator->SlotCount(); ++slot) {
      if (animator->SpriteAt(slot) == it->get()) animator->SetSprite(slot, nullptr);
    }
  }
  sprites_.erase(it);
  return 1;
}

void SpriteStage::Scroll(int32_t dx, int32_t dy) {
  scroll_x_ += dx;
  scroll_y_ += dy;
  InvalidateStage();
}

void SpriteStage::PlayScript(int32_t animator, uint32_t resource, int32_t kind, int32_t p1, int32_t p2,
                             AnimatorCallback callback) {
  // no_tick is 0, so an animator without a running step starts this one at once. An unknown id
  // does nothing.
  if (SpriteAnimator* found = Animator(animator)) found->QueueStep(kind, resource, this, p1, p2, 0, std::move(callback));
}

void SpriteStage::StopAnimator(int32_t animator) {
  if (SpriteAnimator* found = Animator(animator)) found->Stop();
}

// The cube's presence is itself the switch that DrawSprites tests.
void SpriteStage::EnableUpscale() { cube_ = std::make_unique<ui::InversePaletteCube>(); }

int32_t SpriteStage::HitTest(int32_t x, int32_t y) const {
  for (const auto& [id, animator] : animators_) {
    // Undoes the stage's origin and scroll: with x_ 100 and scroll 10, a point at 130 is tested at
    // 40 in sprite coordinates.
    if (animator->HitTest(x + scroll_x_ - x_, y + scroll_y_ - y_) != 0) return id;
  }
  return 0;
}

// Invalidates nothing itself; repainting is left to the caller.
void SpriteStage::MoveTo(int32_t x) { x_ = x; }

SpriteAnimator* SpriteStage::Animator(int32_t id) const {
  const auto it = animators_.find(id);
  return it != animators_.end() ? it->second.get() : nullptr;
}

}  // namespace qor::player
