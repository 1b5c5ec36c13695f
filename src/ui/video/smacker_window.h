// The window a Smacker movie plays in: it opens the movie, sizes itself to it and runs a playback thread.
// Thread rules: the playback thread decodes frames and queues their audio, and sleeps until each frame is
// due; everything that touches the window layer (the blit of the changed rectangle, the palette, the Esc
// and left-button poll, the end and skip messages) is handed to the UI thread as a send to this window,
// since the platform is UI-thread only. The surface is guarded by one lock between the two.
// On a stepped movie clock (media::MovieClockPace::kStepped) the thread does nothing on its own: after each
// step of the clock its owner calls CatchUp, which hands the thread the new reading and serves its hand-offs
// until every frame due by then is shown and the keys are looked at once. So the frames come at the same
// steps however long the decoding takes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "media/video/smacker_movie.h"
#include "ui/toolkit/qor_window.h"

namespace qor::ui {

// The private message by which the playback thread hands work to the UI thread (wParam says which).
inline constexpr uint32_t kSmackerHandOffMessage = 0x8000 + 0x5A1;

class SmackerWindow : public QorWindow {
 public:
  enum HandOff : uint32_t { kPollKeys = 1, kShowFrame = 2, kShowLastFrame = 3 };
  // The longest the playback thread sleeps before it looks at the clock (and the keys) again.
  static constexpr double kLongestSleepMs = 10;

  SmackerWindow(const char* path, HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                QorWindow* parent, int32_t autoplay, int32_t open_flags);
  // Stops and closes; puts back the primary volume when a movie volume was set.
  ~SmackerWindow() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

  // From WM_CREATE: 1 when the movie and its surface opened.
  int32_t Open();
  // Starts the playback thread (after stopping one still running).
  void Play(int32_t loop);
  // Stops and joins the playback thread; returns once the step in progress is done.
  void StopPlayback();
  void Close();
  // One pass of the playback thread; 1 ends it.
  int32_t Step();
  // UI thread, on a stepped clock after each of its steps: returns once the thread has done all it does at
  // the clock's reading now (or has ended). Nothing on a running clock or without a thread.
  void CatchUp();
  // Hundredths of a decibel, 0 full: the movie plays at three quarters of the attenuation.
  void SetVolume(int32_t level);
  // The track gain SetVolume gives a level (32768 full).
  static int32_t MovieGain(int32_t level);

  void set_scale(int32_t scale) { scale_ = scale; }
  int32_t scale() const { return scale_; }
  const std::string& path() const { return path_; }
  media::SmackerMovie* movie() const { return movie_; }
  media::SmackerSurface* surface() const { return surface_; }
  int32_t saved_primary_volume() const { return saved_primary_volume_; }
  bool playback_running() const { return thread_.joinable(); }
  // Frames the UI thread has been handed (drawn or, without a change, not); UI thread only.
  int64_t frames_shown() const { return frames_shown_; }

 private:
  void PlaybackLoop();
  // The current frame, due now: decoded and handed over, then the next one made current; 1 ends the run.
  int32_t ShowDueFrame();
  // On a stepped clock: waits for the next catch-up, then shows every frame due at its reading and looks at
  // the keys; 1 ends the run.
  int32_t CatchUpPass();
  LRESULT OnHandOff(WPARAM kind);
  // Sleeps until the current frame is due, at most kLongestSleepMs, or until stopped.
  void WaitForFrame();
  void PostToParent(uint32_t message);
  // The movie's colours reach the screen through the palette last realized for it, not the DC's default.
  void SelectMoviePalette(minwin::HDC dc);

  std::string path_;
  int32_t scale_ = 1;
  int32_t autoplay_ = 1;
  int32_t loop_ = 0;
  media::SmackerSurface* surface_ = nullptr;
  media::SmackerMovie* movie_ = nullptr;
  std::thread thread_;
  minwin::HWND thread_window_ = 0;
  int32_t open_flags_ = 0;
  int32_t saved_primary_volume_ = 0;
  int32_t volume_set_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{true};
  // Set when the thread starts: the clock's pace then.
  bool stepped_ = false;
  // Catch-ups asked for (guarded by wake_lock_) and the last the thread has finished.
  uint64_t catch_ups_asked_ = 0;
  std::atomic<uint64_t> catch_ups_done_{0};
  std::mutex wake_lock_;
  std::condition_variable wake_;
  // The surface's pixels and palette, written by the decode and read by every blit and realization.
  std::recursive_mutex surface_lock_;
  // What the thread hands over with a frame (read by the UI thread while the thread waits for it).
  bool frame_has_rect_ = false;
  bool frame_new_palette_ = false;
  int64_t frames_shown_ = 0;
};

}  // namespace qor::ui
