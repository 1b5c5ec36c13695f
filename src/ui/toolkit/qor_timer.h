// The toolkit's timers (QorTimer) over the window layer's multimedia timers: periodic or one-shot, held
// and released, stopped and restarted; a button's repeat timer and a timer that calls a plain function.
// Timers start only while the application's timer resolution is active. The window layer fires them from
// its message retrieval on the main thread; each timer still guards its callback with its own recursive
// lock, so the same code holds with a timer thread.
#pragma once

#include <cstdint>
#include <mutex>

#include "minwin/win32_types.h"

namespace qor::ui {

class QorStrobeButton;

inline constexpr int32_t kOneShotTimer = 0;
inline constexpr int32_t kPeriodicTimer = 1;

class QorTimer {
 public:
  // Starts at once when the delay is non-zero and the application's timer resolution is active.
  QorTimer(int32_t delay, int32_t kind, int32_t resolution);
  virtual ~QorTimer();
  QorTimer(const QorTimer&) = delete;
  QorTimer& operator=(const QorTimer&) = delete;

  virtual void OnTimer() = 0;

  // Cancels the event and leaves the timer held.
  void Stop();
  // Skips every tick until a restart.
  void Hold();
  // Cancels and schedules again; a zero delay or kind keeps the old one.
  void Restart(int32_t delay, int32_t kind);

  // The multimedia timer's callback; `timer` is the QorTimer.
  static void TimerProc(minwin::UINT id, minwin::UINT message, minwin::DWORD_PTR timer, minwin::DWORD_PTR,
                        minwin::DWORD_PTR);

  int32_t HoldCount() const { return hold_count_; }
  int32_t EventId() const { return event_id_; }
  int32_t Resolution() const { return resolution_; }
  int32_t Delay() const { return delay_; }
  int32_t Kind() const { return kind_; }
  bool Running() const { return running_ != 0; }
  bool Missed() const { return missed_ != 0; }

 private:
  void KillEvent();
  void StartEvent();

  int32_t hold_count_ = 0;
  int32_t event_id_ = 0;
  int32_t resolution_ = 0;
  int32_t delay_ = 0;
  int32_t kind_ = 0;
  int32_t running_ = 0;
  int32_t missed_ = 0;
  std::recursive_mutex lock_;
};

// Repeats a held strobe button (not owned); a delay of 0 or less leaves it held.
class ButtonRepeatTimer : public QorTimer {
 public:
  ButtonRepeatTimer(int32_t delay, QorStrobeButton* button);
  ~ButtonRepeatTimer() override;
  void OnTimer() override;

 private:
  QorStrobeButton* button_ = nullptr;
};

// Calls a plain function every 66 ms, held until its first restart.
class QorStrobeTimer : public QorTimer {
 public:
  using Callback = void (*)(QorStrobeTimer* timer);
  explicit QorStrobeTimer(Callback callback);
  ~QorStrobeTimer() override;
  void OnTimer() override;

 private:
  Callback callback_ = nullptr;
};

}  // namespace qor::ui
