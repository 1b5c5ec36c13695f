// The advisor's animated figures: a Sprite is one 8-bit bitmap placed on a stage with a draw mode (it does
// not own the bitmap); a SpriteAnimator runs a queue of animation steps frame by frame, falling back to an
// idle-loop step, and holds the sprites its steps paint through; a SpriteStage is a small double-buffered
// rectangle of its owner window with its own polled frame clock, its animators and its sprites.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/base/base_node.h"
#include "minwin/win32_types.h"
#include "ui/player/animation_step.h"

namespace qor::ui {
class DibBitmap;
struct InversePaletteCube;
}  // namespace qor::ui

namespace qor::player {

class SpriteStage;

class Sprite : public IdNode {
 public:
  explicit Sprite(ui::DibBitmap* bitmap = nullptr) : bitmap_(bitmap) {}
  ~Sprite() override = default;
  virtual ui::DibBitmap* Bitmap() const { return bitmap_; }
  virtual void SetBitmap(ui::DibBitmap* bitmap) { bitmap_ = bitmap; }

  // Draws at (x - origin x, y - origin y); 0 without drawing when that point lies outside the target, in
  // mode 4, or without a loaded bitmap. Modes: 1 (and unknown) copy, 2 table[target], 3 table[source],
  // 4 nothing, 5 table[source] or table[256 + target]; every mode skips the transparent index.
  int32_t DrawOnto(ui::DibBitmap* target, int32_t origin_x, int32_t origin_y) const;
  // 1 on an opaque pixel of a loaded, uncompressed bitmap (mode 4 too).
  int32_t HitTest(int32_t x, int32_t y) const;

  void SetPosition(int32_t x, int32_t y) { x_ = x, y_ = y; }
  void SetLayer(int32_t layer) { layer_ = layer; }
  void SetColourTable(const uint8_t* table) { colour_table_ = table; }
  void SetDrawMode(int16_t mode) { draw_mode_ = mode; }
  int32_t X() const { return x_; }
  int32_t Y() const { return y_; }
  int32_t Layer() const { return layer_; }
  int16_t DrawMode() const { return draw_mode_; }

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t layer_ = 0;
  ui::DibBitmap* bitmap_ = nullptr;
  const uint8_t* colour_table_ = nullptr;
  int16_t draw_mode_ = 1;
};

class SpriteAnimator : public IdNode {
 public:
  // At least one sprite slot.
  explicit SpriteAnimator(int32_t count);
  ~SpriteAnimator() override;

  virtual void SetPosition(int32_t x, int32_t y) { x_ = x, y_ = y; }
  // Queues a step of the kind (none for a kind without a prototype), then cuts the running step's wait
  // short, or ticks once at once when none runs and no_tick is 0. The callback is for program callers
  // only: a script's second parameter is never called. Answers 1.
  virtual int32_t QueueStep(int32_t kind, uint32_t resource, SpriteStage* stage, int32_t p1, int32_t p2,
                            int32_t no_tick, AnimatorCallback callback = {});
  // One frame: the running step ticks; when it is done (or none runs) the next queued or idle step starts.
  virtual int32_t Tick(bool* changed);
  // An index outside the slots is ignored.
  virtual void SetSprite(int32_t index, Sprite* sprite);

  void SetIdleLoop(int32_t kind, uint32_t resource, SpriteStage* stage, int32_t parameter, AnimatorCallback callback);
  // The older name the galaxy window knows.
  void Init(int32_t kind, uint32_t resource, SpriteStage* stage, int32_t parameter, AnimatorCallback callback) {
    SetIdleLoop(kind, resource, stage, parameter, std::move(callback));
  }
  // Deletes the queued steps; the running one ends at its next tick.
  void Stop();
  // The first slot's sprite that is hit, in slot order: 1, else 0.
  int32_t HitTest(int32_t x, int32_t y) const;

  Sprite* SpriteAt(int32_t index) const;
  int32_t SlotCount() const { return static_cast<int32_t>(slots_.size()); }
  AnimationStep* CurrentStep() const { return current_.get(); }
  size_t QueuedSteps() const { return queue_.size(); }
  bool IdleLoopOn() const { return idle_on_; }

 private:
  struct IdleLoop {
    int32_t kind = 0;
    uint32_t resource = 0;
    SpriteStage* stage = nullptr;
    int32_t parameter = 0;
    AnimatorCallback callback;
  };

  std::unique_ptr<AnimationStep> current_;
  std::vector<Sprite*> slots_;
  int32_t x_ = 0;
  int32_t y_ = 0;
  std::deque<std::unique_ptr<AnimationStep>> queue_;
  bool idle_on_ = false;
  IdleLoop idle_;
};

// What the steps ask of the game and the screen, and the clock the stage reads; the defaults are the real
// calls, tests put their own.
struct StageCalls {
  std::function<int32_t(int32_t)> advisor_timer_step;
  std::function<void(int32_t, int32_t)> set_advisor_values;
  std::function<void(int32_t, int32_t, int32_t)> play_second_script;
  std::function<uint32_t()> clock;
};
StageCalls DefaultStageCalls();

class SpriteStage {
 public:
  // A width or height below 1 reaches to the owner's client edge. Created held.
  SpriteStage(minwin::HWND owner, const ui::DibBitmap* model, int32_t x, int32_t y, int32_t width, int32_t height,
              uint32_t period_ms, StageCalls calls = DefaultStageCalls());
  virtual ~SpriteStage();
  SpriteStage(const SpriteStage&) = delete;
  SpriteStage& operator=(const SpriteStage&) = delete;

  virtual void PaintAtOrigin(ui::DibBitmap* target) { Paint(target, x_, y_); }
  // The front buffer, keyed on index 0.
  virtual void Paint(ui::DibBitmap* target, int32_t x, int32_t y);
  // Advances when the clock frame moved on; 1 when it advanced. Nothing while held or paused.
  virtual int32_t Poll();
  virtual void Advance(int32_t frame);
  virtual void Pause() { paused_ = true; }
  // The paused time is skipped, not caught up.
  virtual void Resume();
  virtual void Hold() { held_ = true; }
  virtual void Release() { held_ = false; }
  virtual void RestartClock();
  // The sprites as they stand drawn into the front buffer at once, nothing ticked: a stage just set up
  // shows its steps' first pictures from its owner's first paint. (The first step's start resets the frame
  // clock, so the set-up poll finds no frame to advance to and the figures came only a frame period later,
  // which under the deterministic clock is as many readings of it.)
  void Present();
  // An id of 0 takes the next free one; a duplicate id leaves the animator with the caller (answers 0).
  virtual int32_t AddAnimator(std::unique_ptr<SpriteAnimator>& animator);
  int32_t AddAnimator(std::unique_ptr<SpriteAnimator>&& animator) { return AddAnimator(animator); }
  // The animator back to the caller when the map holds this very object; else null.
  virtual std::unique_ptr<SpriteAnimator> RemoveAnimator(SpriteAnimator* animator);
  // After every sprite of the same or a lower layer; answers its id.
  virtual int32_t AddSprite(std::unique_ptr<Sprite> sprite);
  // The first sprite with the id, in drawing order: 1, else 0.
  virtual int32_t RemoveSprite(int32_t id);
  virtual void Scroll(int32_t dx, int32_t dy);
  virtual void PlayScript(int32_t animator, uint32_t resource, int32_t kind, int32_t p1, int32_t p2,
                          AnimatorCallback callback = {});
  virtual void StopAnimator(int32_t animator);

  void EnableUpscale();
  // The id of the first animator (by id) with a hit sprite, else 0.
  int32_t HitTest(int32_t x, int32_t y) const;
  // The new origin, for an owner that lays itself out again.
  void MoveTo(int32_t x);
  // The flag a 0x14 step waits on: stages that play one scene share it.
  void ShareSecondStageFlag(SpriteStage& other) { second_stage_done_ = other.second_stage_done_; }

  // The older names the galaxy window knows.
  int32_t AdvanceFrame() { return Poll(); }
  void EnableSharpBuffer() { EnableUpscale(); }
  void ResetAnimator(int32_t animator) { StopAnimator(animator); }

  SpriteAnimator* Animator(int32_t id) const;
  const std::vector<std::unique_ptr<Sprite>>& Sprites() const { return sprites_; }
  ui::DibBitmap* Front() const { return buffers_[front_].get(); }
  const StageCalls& Calls() const { return calls_; }
  int32_t& SecondStageDone() { return *second_stage_done_; }
  bool Paused() const { return paused_; }
  bool Held() const { return held_; }
  bool UpscaleEnabled() const { return cube_ != nullptr; }
  bool SharpBuffer() const { return UpscaleEnabled(); }
  int32_t LastFrame() const { return last_frame_; }
  int32_t X() const { return x_; }
  int32_t Y() const { return y_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t PeriodMs() const { return static_cast<int32_t>(period_ms_); }

 private:
  int32_t ClockFrame() const;
  // The back buffer cleared and every sprite drawn onto it in layer order.
  void DrawSprites(ui::DibBitmap* back);
  void InvalidateStage() const;

  std::unique_ptr<ui::DibBitmap> buffers_[2];
  int32_t front_ = 0;
  minwin::HWND owner_ = 0;
  std::map<int32_t, std::unique_ptr<SpriteAnimator>> animators_;
  std::vector<std::unique_ptr<Sprite>> sprites_;
  int32_t sprite_ids_ = 0;
  int32_t last_frame_ = -2;
  uint32_t period_ms_ = 1;
  uint32_t clock_start_ = 0;
  bool paused_ = false;
  bool held_ = true;
  bool restart_ = false;
  int32_t scroll_x_ = 0;
  int32_t scroll_y_ = 0;
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool alive_ = true;
  std::unique_ptr<ui::InversePaletteCube> cube_;
  StageCalls calls_;
  std::shared_ptr<int32_t> second_stage_done_ = std::make_shared<int32_t>(0);
};

}  // namespace qor::player
