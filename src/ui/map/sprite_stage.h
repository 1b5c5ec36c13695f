// An animated figure's stage on the strategic screen (SpriteStage), in the narrow form the screen needs
// until the advisor's animation player arrives: it holds its animators, its place over the background, its
// frame period and its pause state, draws nothing and answers no figure under the mouse. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/base/base_node.h"
#include "ui/toolkit/dib_bitmap.h"

namespace qor::map {

class SpriteAnimator : public IdNode {
 public:
  explicit SpriteAnimator(int32_t kind) : kind_(kind) {}
  // Count, script id, frame period and callback word are kept for the player that will run them.
  void Init(int32_t count, int32_t script_id, int32_t period) {
    count_ = count;
    script_id_ = script_id;
    period_ = period;
  }
  int32_t Count() const { return count_; }
  int32_t ScriptId() const { return script_id_; }
  int32_t Period() const { return period_; }
  int32_t Kind() const { return kind_; }

 private:
  int32_t kind_ = 0;
  int32_t count_ = 0;
  int32_t script_id_ = 0;
  int32_t period_ = 0;
};

class SpriteStage {
 public:
  SpriteStage(ui::DibBitmap* background, int32_t x, int32_t y, int32_t width, int32_t height, int32_t period_ms)
      : background_(background), x_(x), y_(y), width_(width), height_(height), period_ms_(period_ms) {}

  void AddAnimator(std::unique_ptr<SpriteAnimator> animator) {
    const auto id = static_cast<int32_t>(animator->GetId());
    animators_[id] = std::move(animator);
  }
  SpriteAnimator* Animator(int32_t id) const {
    const auto it = animators_.find(id);
    return it != animators_.end() ? it->second.get() : nullptr;
  }
  void PlayScript(int32_t animator, int32_t script_id) { (void)animator, last_script_ = script_id; }
  void Pause() { paused_ = true; }
  void Resume() { paused_ = false; }
  // 1 when a frame was drawn; the narrow stage draws none.
  int32_t AdvanceFrame() { return 0; }
  void EnableSharpBuffer() { sharp_ = true; }
  int32_t HitTest(int32_t x, int32_t y) const { return (void)x, (void)y, 0; }
  void DrawInto(ui::DibBitmap* target) const { (void)target; }
  void MoveTo(int32_t x) { x_ = x; }
  void SetBackground(ui::DibBitmap* background) { background_ = background; }

  bool Paused() const { return paused_; }
  bool SharpBuffer() const { return sharp_; }
  int32_t X() const { return x_; }
  int32_t Y() const { return y_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t PeriodMs() const { return period_ms_; }
  int32_t LastScript() const { return last_script_; }

 private:
  ui::DibBitmap* background_ = nullptr;
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t period_ms_ = 0;
  bool paused_ = true;
  bool sharp_ = false;
  int32_t last_script_ = 0;
  std::map<int32_t, std::unique_ptr<SpriteAnimator>> animators_;
};

}  // namespace qor::map
