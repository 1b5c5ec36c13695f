// What the movie-window tests share: the toolkit fixture with start-up values naming the movies, a
// recording parent window, a current video and sound manager, a replaceable movie clock, a message box
// that records instead of blocking, and a message pump with a deadline.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "install/smacker_encoder.h"
#include "media/sound_host.h"
#include "media/sound_manager.h"
#include "media/video/smacker_movie.h"
#include "minwin/config_store.h"
#include "minwin/host_audio_output.h"
#include "minwin/host_window.h"
#include "minwin/message_queue.h"
#include "support/startup_asset_builder.h"
#include "support/temp_dir.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/qor_window.h"
#include "ui/video/movie_window.h"
#include "ui/video/video_manager.h"

namespace qor::ui::movie_test {

using qor::install::Bytes;

// Milliseconds the clock stands at, and how far each reading moves it (0: frozen).
inline std::atomic<double> g_clock_now{0};
inline std::atomic<double> g_clock_step{0};
inline std::atomic<int64_t> g_clock_reads{0};
inline double TestMovieClock() {
  g_clock_reads.fetch_add(1);
  return g_clock_now.fetch_add(g_clock_step.load());
}

class RecordingMessageBox : public minwin::HostMessageBox {
 public:
  void Show(const char* text, const char* caption, minwin::UINT flags) override {
    shown.push_back({text, caption, flags});
  }
  struct Box {
    std::string text;
    std::string caption;
    minwin::UINT flags;
  };
  std::vector<Box> shown;
};

// The application window's stand-in: records the movie messages posted to it.
class ParentWindow : public QorWindow {
 public:
  ParentWindow() : QorWindow(nullptr, "MovieTestParent", 0x90000000, 0, 0, 640, 480, nullptr, nullptr, 0, nullptr,
                             nullptr, 0, 0) {}
  ~ParentWindow() override { DestroyHandle(); }
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    if (message >= 0x402 && message <= 0x405) received.push_back({message, wParam, lParam});
    if (message == kCloseChildMessage) return 0;
    return QorWindow::WindowProc(message, wParam, lParam);
  }
  int Count(uint32_t message) const {
    int count = 0;
    for (const auto& m : received) count += std::get<0>(m) == message ? 1 : 0;
    return count;
  }
  std::vector<std::tuple<uint32_t, WPARAM, LPARAM>> received;
};

class NoSoundHost : public media::SoundHost {
 public:
  const char* StartupAssetValue(const char*) override { return nullptr; }
  std::string ReadTooBigLocation() override { return {}; }
  uint32_t GetDisplayOptions() override { return 256; }
  void SetDisplayOptions(uint32_t) override {}
};

// A movie window that counts the movie messages it is handed.
class CountingMovieWindow : public MovieWindow {
 public:
  using MovieWindow::MovieWindow;
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    if (message >= 0x402 && message <= 0x404) ++seen[message - 0x402];
    return MovieWindow::WindowProc(message, wParam, lParam);
  }
  int seen[3] = {0, 0, 0};
};

class MovieFixture : public ::testing::Test {
 protected:
  MovieFixture() {
    qor::install::StartupValues values = qor::install::FullStartupValues();
    for (int i = 0; i < 16; ++i) {
      const int32_t id = 101 + i;
      values[MovieFileAssetName(id)] = "M" + std::to_string(id) + ".SMK";
    }
    values["path-unknown-caption"] = "Movie file not found";
    values["registry-key-path"] = minwin::kProductKeyPath;
    values["music-volume-name"] = "MusicVolume";
    qor::test::InstallStartupValues(assets_, values);
    folder_name_ = values["too-big-location-name"];
    toolkit_.manager().message_box = &boxes_;
    previous_sound_ = media::SetCurrentSoundManager(&sound_);
    g_clock_now = 0;
    g_clock_step = 0;
    media::SetMovieClock(&TestMovieClock);
    media::InstallSmackerDcHooks(&minwin::MovieGetDC, &minwin::MovieReleaseDC);
    parent_ = std::make_unique<ParentWindow>();
    EXPECT_TRUE(parent_->Create(false));
    video_ = std::make_unique<VideoManager>(parent_.get());
  }
  ~MovieFixture() override {
    movie_.reset();
    video_.reset();
    parent_.reset();
    media::InstallSmackerDcHooks(nullptr, nullptr);
    media::SetMovieClock(nullptr);
    media::ShutdownSoundManager(sound_);
    media::SetCurrentSoundManager(previous_sound_);
    toolkit_.manager().message_box = nullptr;
  }

  void SetFolder(const std::string& folder) {
    toolkit_.store().SetRegistryValue(folder_name_, minwin::RegistryValue{os::REG_SZ, folder, 0});
  }
  // Writes the movie for the id into the large-data folder (and names that folder in the registry).
  std::string WriteMovie(int32_t id, const qor::install::SmackerMovieSpec& spec) {
    SetFolder(dir_.path().string());
    return dir_.Write("M" + std::to_string(id) + ".SMK", qor::install::EncodeSmacker(spec));
  }

  CountingMovieWindow& OpenMovieWindow(int32_t id) {
    movie_ = std::make_unique<CountingMovieWindow>(
        id, [this](int32_t code, uint16_t window, int32_t movie) { callbacks_.push_back({code, window, movie}); },
        nullptr, 0, 0, 640, 480, parent_.get(), nullptr);
    EXPECT_TRUE(movie_->Create(false));
    movie_->Show(5);
    return *movie_;
  }

  // Runs the message loop until the condition holds; false after five seconds.
  static bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    minwin::MSG msg{};
    for (;;) {
      while (minwin::PeekMessageA(&msg, 0, 0, 0, minwin::PM_REMOVE) != 0) {
        minwin::TranslateMessage(&msg);
        minwin::DispatchMessageA(&msg);
      }
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Pumps for a while, so that anything still to come has come.
  static void PumpFor(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    PumpUntil([until] { return std::chrono::steady_clock::now() > until; });
  }

  qor::test::ToolkitFixture toolkit_;
  ui::StartupAssetStore assets_;
  qor::test::TempDir dir_;
  std::string folder_name_;
  RecordingMessageBox boxes_;
  NoSoundHost sound_host_;
  media::SoundManager sound_{&sound_host_};
  media::SoundManager* previous_sound_ = nullptr;
  std::unique_ptr<ParentWindow> parent_;
  std::unique_ptr<VideoManager> video_;
  std::unique_ptr<CountingMovieWindow> movie_;
  std::vector<std::tuple<int32_t, uint16_t, int32_t>> callbacks_;
};

}  // namespace qor::ui::movie_test
