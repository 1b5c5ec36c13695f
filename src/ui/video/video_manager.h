// The application's one movie player: plays one movie at a time, a Smacker file in a SmackerWindow or an
// AVI file in a VideoWindow, as a child of a given parent, and reports a file that does not open. Also the
// free functions the application reaches it through. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "minwin/win32_types.h"
#include "ui/toolkit/qor_window.h"

namespace qor::ui {

class SmackerWindow;
class VideoWindow;

// What movie windows post to their parents.
inline constexpr uint32_t kMovieEndedMessage = 0x402;
inline constexpr uint32_t kMovieFailedMessage = 0x403;
inline constexpr uint32_t kMovieSkippedMessage = 0x404;
inline constexpr int32_t kMovieDoneCode = 15;
inline constexpr int32_t kSmackerMovieKind = 1;
inline constexpr int32_t kAviMovieKind = 2;

using MovieFrameSizeQuery = int32_t (*)(int32_t* width, int32_t* height, const char* path);

class VideoManager {
 public:
  // Becomes the current manager; `default_parent` (the application window) is used when Play gets none.
  explicit VideoManager(QorWindow* default_parent);
  virtual ~VideoManager();
  VideoManager(const VideoManager&) = delete;
  VideoManager& operator=(const VideoManager&) = delete;

  // 1 when a window was created and shown. A file that does not open, for the size query or in the
  // window's creation, shows the box captioned by "path-unknown-caption" and posts 0x403 to the parent.
  int32_t Play(const char* path, QorWindow* parent, int32_t x, int32_t y, int32_t kind, uint32_t scale,
               int32_t flags);
  // 1 when a window of the current kind was stopped and deleted.
  int32_t Stop();
  // Hundredths of a decibel, 0 full; only for a Smacker window.
  void SetVolume(int32_t level);
  void OnPaletteChanged(WPARAM wParam);

  int32_t kind() const { return kind_; }
  int32_t playing() const { return playing_; }
  SmackerWindow* smacker_window() const { return smacker_.get(); }
  VideoWindow* avi_window() const { return avi_.get(); }
  QorWindow* default_parent() const { return default_parent_; }
  // Replaces the Smacker size query (null: the real one); the tests' way to a file that changes between
  // the query and the window's own open.
  void SetSmackerFrameSizeQuery(MovieFrameSizeQuery query);

 private:
  std::unique_ptr<VideoWindow> avi_;
  std::unique_ptr<SmackerWindow> smacker_;
  int32_t kind_ = 0;
  int32_t playing_ = 0;
  QorWindow* default_parent_ = nullptr;
  MovieFrameSizeQuery smacker_query_ = nullptr;
};

// The manager alive now; null before the application window opens and after it closes.
VideoManager* CurrentVideoManager();
// 0 without a manager.
int32_t StopVideo();
void ForwardPaletteChangedToVideo(WPARAM wParam);
// The playing flag; 0 without a manager. The application ignores WM_CLOSE and WM_DESTROY while it is set.
int32_t IsVideoPlaying();
// 1 and the size of an AVI file, or 0 with both 0 (the platform opens no AVI file).
int32_t QueryAviFrameSize(int32_t* width, int32_t* height, const char* path);

}  // namespace qor::ui
