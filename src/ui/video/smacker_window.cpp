// The Smacker window: its movie, surface, playback thread and the UI thread's share of each frame.
#include "ui/video/smacker_window.h"

#include <chrono>
#include <cmath>
#include <system_error>

#include "media/sound_manager.h"
#include "minwin/cursor_image.h"
#include "minwin/default_window_proc.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "ui/video/video_manager.h"

namespace qor::ui {
namespace {

// Plays a Smacker movie in a child window, decoding on a thread of its own and drawing on the UI
// thread. WM_CREATE runs Open, which opens the movie and its surface and, with autoplay, starts
// PlaybackLoop through Play. Each due frame is decoded under surface_lock_ and then sent to
// WindowProc, so the thread stands still while OnHandOff draws it. Because the thread blocks in
// those sends, code that waits for it on the UI thread has to keep running pending sends, as
// CatchUp and StopPlayback do. Close ends the thread before it frees the surface and the movie.
constexpr uint32_t kSmackerWindowStyle = 0x50000000;  // WS_CHILD | WS_VISIBLE
constexpr minwin::UINT kNoMoveShow = 0x42;  // SWP_NOMOVE | SWP_SHOWWINDOW

// GetKeyState reports a held key in the top bit of its 16-bit result and the toggle state in the
// lowest, so only 0x8000 is tested; a plain non-zero test would take a toggled key for a held one.
bool KeyHeld(minwin::INT key) { return (static_cast<uint16_t>(minwin::GetKeyState(key)) & 0x8000) != 0; }

}  // namespace

SmackerWindow::SmackerWindow(const char* path, HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                             QorWindow* parent, int32_t autoplay, int32_t open_flags)
    : QorWindow(module, "Smacker Window", kSmackerWindowStyle, x, y, width, height, parent, nullptr,
                static_cast<minwin::HBRUSH>(minwin::GetStockObject(minwin::BLACK_BRUSH)), nullptr,
                minwin::LoadCursorA(nullptr, minwin::IDC_ARROW), 0, kKeepCallerCursor),
      path_(path != nullptr ? path : ""),
      autoplay_(autoplay),
      open_flags_(open_flags) {
  // The handle does not exist yet: the output is opened for no window, only to read the volume.
  if (media::GetDirectSound() == nullptr) media::OpenSoundOutput(0, 1, 0);
  saved_primary_volume_ = media::GetPrimaryVolume();
  media::CloseSoundOutput(0);
}

SmackerWindow::~SmackerWindow() {
  // The thread sends to this window's handle, so it has to be joined before DestroyHandle below.
  Close();
  if (volume_set_ != 0) {
    if (media::GetDirectSound() == nullptr) media::OpenSoundOutput(Handle(), 1, 0);
    media::SetPrimaryVolume(saved_primary_volume_);
    media::CloseSoundOutput(0);
  }
  if (Handle() != 0 && minwin::IsWindow(Handle())) DestroyHandle();
}

int32_t SmackerWindow::Open() {
  movie_ = media::OpenSmackerMovie(path_.c_str(), static_cast<uint32_t>(open_flags_));
  if (movie_ == nullptr) return 0;
  surface_ = media::CreateSmackerSurface(Handle(), Width(), Height(), scale_ * Width(), scale_ * Height());
  if (surface_ == nullptr) {
    // The movie is already open when the surface fails, so it is closed and nulled before Open
    // reports failure; Play and Step take a null movie_ as nothing to play.
    media::CloseSmackerMovie(movie_);
    movie_ = nullptr;
    return 0;
  }
  // SWP_NOMOVE makes the two position zeros ignored, so only the size changes, to the surface's
  // size times scale_.
  minwin::SetWindowPos(Handle(), 0, 0, 0, scale_ * surface_->width, scale_ * surface_->height, kNoMoveShow);
  {
    std::lock_guard<std::recursive_mutex> lock(surface_lock_);
    media::RealizeSmackerSurfacePalette(surface_);
  }
  if (autoplay_ != 0) Play(0);
  return 1;
}

void SmackerWindow::Play(int32_t loop) {
  if (surface_ == nullptr || movie_ == nullptr) return;
  StopPlayback();
  loop_ = loop;
  // Centres the movie in the surface: a 320x200 movie on a 640x480 surface is decoded at (160,
  // 140).
  media::SetSmackerDestination(movie_, (surface_->width - static_cast<int32_t>(movie_->header.width)) / 2,
                               (surface_->height - static_cast<int32_t>(movie_->header.height)) / 2, surface_->stride,
                               surface_->height, surface_->pixels, surface_->bottom_up);
  // The thread's own copy: the base still stores the handle once creation returns, after WM_CREATE has
  // started the thread.
  thread_window_ = Handle();
  stepped_ = media::CurrentMovieClockPace() == media::MovieClockPace::kStepped;
  {
    std::lock_guard<std::mutex> lock(wake_lock_);
    catch_ups_asked_ = 0;
  }
  catch_ups_done_.store(0, std::memory_order_release);
  stop_.store(false, std::memory_order_release);
  // Has to be false before the thread exists: StopPlayback serves sends only while finished_ is
  // false, and a stale true would take it straight to join while the thread may be blocked in a
  // send to the joining thread.
  finished_.store(false, std::memory_order_release);
  thread_ = std::thread([this] {
    PlaybackLoop();
    finished_.store(true, std::memory_order_release);
  });
}

void SmackerWindow::PlaybackLoop() {
  while (!stop_.load(std::memory_order_acquire)) {
    if ((stepped_ ? CatchUpPass() : Step()) == 1) return;
  }
}

int32_t SmackerWindow::CatchUpPass() {
  uint64_t asked = 0;
  {
    std::unique_lock<std::mutex> lock(wake_lock_);
    wake_.wait(lock, [this] {
      return stop_.load(std::memory_order_acquire) ||
             catch_ups_asked_ != catch_ups_done_.load(std::memory_order_acquire);
    });
    // Kept as this pass's number and stored in catch_ups_done_ at the end, in place of the live
    // counter: a catch-up asked for during the pass then still differs from the finished number
    // and gets a pass of its own.
    asked = catch_ups_asked_;
  }
  // The clock stands still until this pass is done: its owner waits in CatchUp.
  for (;;) {
    if (stop_.load(std::memory_order_acquire) || movie_ == nullptr || surface_ == nullptr) return 1;
    if (media::SmackerFrameNotDue(movie_) != 0) break;
    if (ShowDueFrame() == 1) return 1;
  }
  if (minwin::SendMessageA(thread_window_, kSmackerHandOffMessage, kPollKeys, 0) == 1) return 1;
  catch_ups_done_.store(asked, std::memory_order_release);
  return 0;
}

void SmackerWindow::CatchUp() {
  if (!stepped_ || !thread_.joinable()) return;
  uint64_t asked = 0;
  {
    std::lock_guard<std::mutex> lock(wake_lock_);
    asked = ++catch_ups_asked_;
  }
  wake_.notify_all();
  // A pass that ends the run returns 1 without storing its number, so finished_ is what releases
  // the wait after the last frame or a skip.
  while (!finished_.load(std::memory_order_acquire) && catch_ups_done_.load(std::memory_order_acquire) < asked) {
    minwin::RunPendingSends();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

void SmackerWindow::StopPlayback() {
  if (!thread_.joinable()) return;
  // On the playback thread itself the wait below could not end, since finished_ is set only after
  // PlaybackLoop returns.
  if (thread_.get_id() == std::this_thread::get_id()) {
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
  }
  {
    std::lock_guard<std::mutex> lock(wake_lock_);
    // Set under wake_lock_ so that the change cannot fall between a waiter's look at stop_ and its
    // going to sleep. Otherwise the notify could be missed, and CatchUpPass, which waits without a
    // time limit, would sleep on.
    stop_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
  // The thread may be waiting for this thread to run a hand-off: serve those (they see the stop and do
  // nothing) until it has ended.
  while (!finished_.load(std::memory_order_acquire)) {
    minwin::RunPendingSends();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  thread_.join();
}

// Can run again after everything is released (VideoManager::Stop, WM_DESTROY, the destructor);
// then there is no thread to join and both media calls get null. The lock is taken only after the
// join, because the thread needs it to finish a decode in progress.
void SmackerWindow::Close() {
  StopPlayback();
  std::lock_guard<std::recursive_mutex> lock(surface_lock_);
  media::DestroySmackerSurface(surface_);
  surface_ = nullptr;
  media::CloseSmackerMovie(movie_);
  movie_ = nullptr;
}

void SmackerWindow::WaitForFrame() {
  // A frame due in 33 ms is waited for in slices of at most 10 ms, with Step polling the keys
  // between them.
  const double ms = std::min(media::SmackerMsUntilDue(movie_), kLongestSleepMs);
  if (ms <= 0) return;
  std::unique_lock<std::mutex> lock(wake_lock_);
  wake_.wait_for(lock, std::chrono::duration<double, std::milli>(ms),
                 [this] { return stop_.load(std::memory_order_acquire); });
}

int32_t SmackerWindow::Step() {
  if (stop_.load(std::memory_order_acquire) || movie_ == nullptr || surface_ == nullptr) return 1;
  if (media::SmackerFrameNotDue(movie_) != 0) {
    if (minwin::SendMessageA(thread_window_, kSmackerHandOffMessage, kPollKeys, 0) == 1) return 1;
    WaitForFrame();
    return 0;
  }
  return ShowDueFrame();
}

int32_t SmackerWindow::ShowDueFrame() {
  {
    std::lock_guard<std::recursive_mutex> lock(surface_lock_);
    frame_new_palette_ = movie_->new_palette != 0;
    media::DecodeSmackerFrame(movie_);
    frame_has_rect_ = media::TakeSmackerDirtyRect(movie_) != 0;
  }
  // current_frame counts from 0: in a movie of 100 frames, 99 + 1 == 100 marks the last one.
  const bool last = movie_->current_frame + 1 == movie_->header.frames;
  // The last frame is announced before loop_ is looked at, so a looping movie also posts
  // kMovieEndedMessage when a round ends.
  minwin::SendMessageA(thread_window_, kSmackerHandOffMessage, last ? kShowLastFrame : kShowFrame, 0);
  if (last) {
    if (loop_ == 0) return 1;
    media::GoToSmackerFrame(movie_, 1);
    return 0;
  }
  media::AdvanceSmackerFrame(movie_);
  return 0;
}

// Answers 1 only to a poll that finds Esc or the left button held, which makes Step or CatchUpPass
// end the thread; ShowDueFrame ignores the answer to a frame.
LRESULT SmackerWindow::OnHandOff(WPARAM kind) {
  if (stop_.load(std::memory_order_acquire) || movie_ == nullptr || surface_ == nullptr) return 0;
  if (kind == kPollKeys) {
    if (!KeyHeld(minwin::VK_ESCAPE) && !KeyHeld(minwin::VK_LBUTTON)) return 0;
    PostToParent(kMovieSkippedMessage);
    return 1;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(surface_lock_);
    // A new palette is realized as it arrives: frames drawn against the old one would take its colours.
    if (frame_new_palette_) {
      media::SetSmackerSurfacePalette(surface_, movie_->palette.data());
      media::RealizeSmackerSurfacePalette(surface_);
    }
    if (frame_has_rect_) {
      const minwin::HDC dc = minwin::GetDC(Handle());
      if (dc != 0) {
        SelectMoviePalette(dc);
        media::BlitSmackerSurface(surface_, dc, 0, 0, static_cast<int32_t>(movie_->dirty_x),
                                  static_cast<int32_t>(movie_->dirty_y), static_cast<int32_t>(movie_->dirty_width),
                                  static_cast<int32_t>(movie_->dirty_height));
        minwin::ReleaseDC(Handle(), dc);
      }
    }
  }
  ++frames_shown_;
  if (kind == kShowLastFrame) PostToParent(kMovieEndedMessage);
  return 0;
}

void SmackerWindow::SelectMoviePalette(minwin::HDC dc) {
  if (surface_ != nullptr && surface_->realized != 0) minwin::SelectPalette(dc, surface_->realized, 0);
}

void SmackerWindow::PostToParent(uint32_t message) {
  // Posted, not sent, because this runs inside a hand-off. A parent that stopped the video in
  // direct answer would wait in StopPlayback for a thread that is itself waiting for this hand-off
  // to return.
  minwin::PostMessageA(Parent() != nullptr ? Parent()->Handle() : 0, message, 0, 0);
}

// Takes three quarters of the level, turns hundredths of a decibel into decibels and then into an
// amplitude factor. Level -2000 gives t = -6000, t / 4 = -1500, exponent -0.75 and a gain of 5827;
// level 0 gives 32768. Levels below -12801 are cut to 0, where the formula has already fallen
// under 1.
int32_t SmackerWindow::MovieGain(int32_t level) {
  const int64_t t = 3 * int64_t{level};
  if (t < -38403) return 0;
  const double exponent = static_cast<double>(t / 4) * 0.01 * 0.05;
  return static_cast<int32_t>(std::floor(std::pow(10.0, exponent) * 32768.0));
}

void SmackerWindow::SetVolume(int32_t level) {
  if (movie_ != nullptr) {
    media::SetSmackerTrackVolumePan(movie_, media::kSmackerTrackMask, MovieGain(level), media::kSmackerCentrePan);
  }
  // Makes the destructor write the saved primary volume back; set even when no movie is open to
  // take the gain.
  volume_set_ = 1;
}

LRESULT SmackerWindow::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case minwin::WM_CREATE:
      // -1 makes the window's creation fail, which VideoManager::Play sees as a false Create.
      return Open() != 0 ? 0 : -1;
    case minwin::WM_DESTROY:
      Close();
      return 0;
    case kSmackerHandOffMessage:
      return OnHandOff(wParam);
    case minwin::WM_ACTIVATE:
    case minwin::WM_PALETTECHANGED:
      // Realizing in answer to a palette change this window caused itself would set off the next
      // one.
      if (wParam == Handle()) return 0;
      [[fallthrough]];
    case minwin::WM_QUERYNEWPALETTE: {
      std::lock_guard<std::recursive_mutex> lock(surface_lock_);
      media::RealizeSmackerSurfacePalette(surface_);
      return 0;
    }
    case minwin::WM_PAINT:
      if (minwin::GetUpdateRect(Handle(), nullptr, 0) != 0) {
        minwin::PAINTSTRUCT paint{};
        const minwin::HDC dc = minwin::BeginPaint(Handle(), &paint);
        {
          std::lock_guard<std::recursive_mutex> lock(surface_lock_);
          if (movie_ != nullptr) {
            SelectMoviePalette(dc);
            // Redraws the whole movie area from the surface, which still holds the last decoded
            // picture; the hand-offs draw just the changed rectangle.
            media::BlitSmackerSurface(surface_, dc, 0, 0, 0, 0, static_cast<int32_t>(movie_->header.width),
                                      static_cast<int32_t>(movie_->header.height));
          }
        }
        minwin::EndPaint(Handle(), &paint);
      }
      return 0;
    case minwin::WM_ERASEBKGND:
      // Claiming the erase as done keeps DefWindowProcA from filling the window with its
      // background brush before a paint, which would flicker.
      return 1;
    default:
      return minwin::DefWindowProcA(Handle(), message, wParam, lParam);
  }
}

}  // namespace qor::ui
