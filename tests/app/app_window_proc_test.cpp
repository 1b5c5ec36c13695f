// The application window's procedure: the first activation's phases, the quit question, the messages passed
// to the main child, the movie ends by id and the activation of a windowed application.
#include <gtest/gtest.h>

#include "app/app_dialog.h"
#include "app/app_globals.h"
#include "app/main_menu_window.h"
#include "app/qorvessan_application.h"
#include "minwin/message_queue.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "support/app_window_fixture.h"

namespace qor::app {
namespace {

// A movie service whose movie plays until the test ends it.
class PlayingMovies : public MovieService {
 public:
  bool IsPlaying() override { return playing; }
  bool playing = false;
};

class MovieExtensions : public ShellExtensions {
 public:
  std::unique_ptr<MovieService> CreateMovieService(QorvessanApplication&) override {
    auto service = std::make_unique<PlayingMovies>();
    movies = service.get();
    return service;
  }
  PlayingMovies* movies = nullptr;
};

// A main child that records what reaches its procedure.
class RecordingChild : public ui::QorWindow {
 public:
  explicit RecordingChild(ui::QorWindow* parent)
      : ui::QorWindow(nullptr, "RecordingChild", 0x40000000, 0, 0, 10, 10, parent, nullptr, 0, nullptr, nullptr, 0,
                      0) {}
  minwin::LRESULT WindowProc(uint32_t message, minwin::WPARAM wParam, minwin::LPARAM lParam) override {
    if (message >= 0x111 && message != 0x113) {
      messages.push_back(message);
      params.push_back(wParam);
    }
    return ui::QorWindow::WindowProc(message, wParam, lParam);
  }
  std::vector<uint32_t> messages;
  std::vector<minwin::WPARAM> params;
};

TEST(ApplicationWindow, TheFirstActivationPlaysBothOpeningMoviesThenShowsTheMainMenu) {
  test::AppWindowFixture fixture;
  QorvessanApplication& application = fixture.application();
  EXPECT_EQ(application.GetUiPhase(), 0);
  fixture.Open();
  EXPECT_EQ(application.GetUiPhase(), kPhaseMainMenu);
  EXPECT_EQ(application.PreviousUiPhase(), kPhaseSecondMovie);
  ASSERT_NE(application.MainChild(), nullptr);
  EXPECT_NE(dynamic_cast<MainMenuWindow*>(application.MainChild()), nullptr);
  EXPECT_EQ(application.MainChild()->Id(), kMainMenuWindowId);
  EXPECT_STREQ(application.Title(), "Kelvorath: Qorvessan");
}

}  // namespace
}  // namespace qor::app
