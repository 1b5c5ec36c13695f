// The window the application opens for one numbered movie (ids 101-116): it composes the movie's path
// from the large-data folder and the movie's file name, has the video manager play it, and once the movie
// ends, fails or is skipped tells its parent (0x405 with the done code and the movie id) and calls its
// completion callback, once. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_window.h"

namespace qor::ui {

// (code, window id, movie id): code 0 for an end or a failure, 0x405 for a skip.
using MovieCompletion = std::function<void(int32_t code, uint16_t window_id, int32_t movie_id)>;

inline constexpr int32_t kMovieSkipCommand = 241;
inline constexpr uint32_t kMovieOpenFlags = 0xFE400;
inline constexpr int32_t kMovieCaptionFieldId = 242;

// The start-up value naming the movie's file; null for an id outside 101-116.
const char* MovieFileAssetName(int32_t movie_id);

class MovieWindow : public QorWindow {
 public:
  MovieWindow(int32_t movie_id, MovieCompletion completion, HMODULE module, int32_t x, int32_t y, int32_t width,
              int32_t height, QorWindow* parent, const char* caption);
  ~MovieWindow() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

  int32_t movie_id() const { return movie_id_; }
  // Null when there is neither a folder nor a file name.
  const char* path() const { return path_ ? path_->c_str() : nullptr; }
  const std::string& caption() const { return caption_; }
  bool completed() const { return completed_; }

 private:
  void OnCreate();
  // The caption's text field under the picture, over a black copy of the window's backdrop.
  void AddCaptionField();
  // Hides, stops the video and posts 0x405 to the parent; the callback with `code` when asked. Only the
  // first completion of a movie counts: later keys, commands and movie messages find it done.
  void Complete(bool with_callback, int32_t code);

  int32_t done_code_;
  int32_t movie_id_;
  std::optional<std::string> path_;
  std::string caption_;
  std::unique_ptr<DibBitmap> caption_background_;
  MovieCompletion completion_;
  bool completed_ = false;
};

}  // namespace qor::ui
