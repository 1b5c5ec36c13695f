/*
 * Wraps multimedia timer events in objects whose ticks are gated by a hold count: a tick calls
 * OnTimer only when the count is zero, and a skipped tick of a periodic timer is noted as missed.
 * Stop and Restart take the lock, raise the count and kill the event; Restart then schedules anew
 * and zeroes the count. The derived timers pass the tick to a button or a plain function.
 */
#include "ui/toolkit/qor_timer.h"

#include <algorithm>

#include "minwin/deterministic_clock.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

QorTimer::QorTimer(int32_t delay, int32_t kind, int32_t resolution) {
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  // Held while the event is being set up, so a tick arriving during the setup is skipped.
  hold_count_ = 1;
  running_ = 0;
  missed_ = 0;
  delay_ = delay;
  kind_ = kind;
  resolution_ = std::max<int32_t>(resolution, static_cast<int32_t>(Toolkit().timer_resolution));
  StartEvent();
  hold_count_ = 0;
}

QorTimer::~QorTimer() {
  running_ = 0;
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  ++hold_count_;
  KillEvent();
}

void QorTimer::StartEvent() {
  if (delay_ == 0 || !Toolkit().timer_period_active) return;
  const minwin::UINT id =
      minwin::timeSetEvent(static_cast<minwin::UINT>(delay_), static_cast<minwin::UINT>(resolution_), &TimerProc,
                           reinterpret_cast<minwin::DWORD_PTR>(this), static_cast<minwin::UINT>(kind_));
  event_id_ = static_cast<int32_t>(id);
  if (id != 0) running_ = 1;
}

void QorTimer::KillEvent() {
  if (event_id_ != 0) minwin::timeKillEvent(static_cast<minwin::UINT>(event_id_));
  event_id_ = 0;
}

void QorTimer::Stop() {
  running_ = 0;
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  ++hold_count_;
  KillEvent();
}

void QorTimer::Hold() { ++hold_count_; }

void QorTimer::Restart(int32_t delay, int32_t kind) {
  running_ = 0;
  const std::lock_guard<std::recursive_mutex> guard(lock_);
  ++hold_count_;
  KillEvent();
  if (delay != 0) delay_ = delay;
  if (kind != 0) kind_ = kind;
  StartEvent();
  hold_count_ = 0;
}

void QorTimer::TimerProc(minwin::UINT, minwin::UINT, minwin::DWORD_PTR timer, minwin::DWORD_PTR, minwin::DWORD_PTR) {
  auto* self = reinterpret_cast<QorTimer*>(timer);
  if (self == nullptr) return;
  if (self->hold_count_ != 0) {
    self->missed_ = self->kind_ == kPeriodicTimer ? 1 : 0;
    return;
  }
  const std::lock_guard<std::recursive_mutex> guard(self->lock_);
  if (self->hold_count_ != 0) {
    self->missed_ = self->kind_ == kPeriodicTimer ? 1 : 0;
    return;
  }
  // Blocks nested ticks, which the recursive lock would let in on the same thread. A Hold inside
  // OnTimer takes the count from 1 to 2 and the decrement leaves 1, still held; a Restart leaves
  // 0, which is not decremented.
  self->hold_count_ = 1;
  self->OnTimer();
  // A tick that held, stopped or restarted its own timer keeps that effect.
  if (self->hold_count_ > 0) --self->hold_count_;
  self->missed_ = 0;
}

ButtonRepeatTimer::ButtonRepeatTimer(int32_t delay, QorStrobeButton* button)
    : QorTimer(delay, kPeriodicTimer, 10), button_(button) {
  if (delay <= 0) Hold();
}

ButtonRepeatTimer::~ButtonRepeatTimer() { Hold(); }

void ButtonRepeatTimer::OnTimer() {
  if (button_ != nullptr) button_->OnRepeatTick();
}

// The event is already running but held; Restart(0, 0) releases it with the same 66 ms period.
QorStrobeTimer::QorStrobeTimer(Callback callback) : QorTimer(66, kPeriodicTimer, 10), callback_(callback) { Hold(); }

QorStrobeTimer::~QorStrobeTimer() { Hold(); }

void QorStrobeTimer::OnTimer() {
  if (callback_ != nullptr) callback_(this);
}

}  // namespace qor::ui
