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
#include "minwin/input_state.h"
#include "minwin/window_lifetime.h"
#include "support/app_window_fixture.h"
#include "ui/toolkit/qor_window.h"

namespace qor::app {
namespace {

// A movie service whose movie plays until the test ends it.
class PlayingMovies : public MovieService {
 public:
  bool IsPlaying() override { return playing; }
  bool playing = false;
};

// Owns nothing: CreateMovieService hands the service to its caller and keeps a plain pointer to
// it, so a test can switch playback while the application runs. The pointer is null until the
// service has been asked for and is good only while the new owner keeps it.
class MovieExtensions : public ShellExtensions {
 public:
  std::unique_ptr<MovieService> CreateMovieService(QorvessanApplication&) override {
    auto service = std::make_unique<PlayingMovies>();
    // Taken before the return moves the unique_ptr; the move changes the owner, not the object's
    // address.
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
  // Records from WM_COMMAND (0x111) upwards but leaves out the timer message 0x113, whose arrival
  // would make the recorded list depend on timing. Recording comes before the base class handles
  // the message, so the two lists stay parallel: params[i] belongs to messages[i].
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

// A message record of the queue, taken before dispatch.
struct Queued {
  minwin::HWND hwnd;
  uint32_t message;
  minwin::WPARAM wParam;
};

// The phase is 0 until Open brings the window through its first activation. The previous phase
// then reads as the second movie, which shows that the menu was reached by way of the movies and
// not directly.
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

TEST(ApplicationWindow, CloseWhileAMoviePlaysIsIgnoredElseTheQuitQuestionOpensAndThePhaseStays) {
  MovieExtensions extensions;
  test::AppWindowFixture fixture(&extensions);
  fixture.Open();
  QorvessanApplication& application = fixture.application();
  ASSERT_NE(extensions.movies, nullptr);
  extensions.movies->playing = true;
  // SendMessageA runs the window procedure before it returns, so the dialog can be checked at once
  // without pumping the queue.
  minwin::SendMessageA(application.Handle(), minwin::WM_CLOSE, 0, 0);
  EXPECT_EQ(CurrentAppDialog(), nullptr);
  extensions.movies->playing = false;
  // The same message as before with just the playing flag changed, so the different outcome can
  // come from nothing but the movie.
  minwin::SendMessageA(application.Handle(), minwin::WM_CLOSE, 0, 0);
  ASSERT_NE(CurrentAppDialog(), nullptr);
  EXPECT_EQ(PendingDialogCommand(), kQuitQuestionCommand);
  EXPECT_EQ(CurrentAppDialog()->TitleId(), 0);
  EXPECT_EQ(CurrentAppDialog()->BodyId(), 4610);
  EXPECT_EQ(application.GetUiPhase(), kPhaseMainMenu);
  // The first test leaves the second movie as the previous phase after opening. Here it must be
  // the main menu, so the quit request shows in the phase record although the current phase stays.
  EXPECT_EQ(application.PreviousUiPhase(), kPhaseMainMenu);
}

// Open is not called: Run itself has to get through the opening phases, while the script waits for
// the menu. The expected 0 is Run's own return value.
TEST(ApplicationWindow, YesToTheQuitQuestionEndsTheRunWithCodeZero) {
  test::ScriptedInputExtensions extensions;
  test::AppWindowFixture fixture(&extensions);
  // Once the menu shows: its quit button, then Enter on the question it opens.
  extensions.script = [&fixture](QorvessanApplication& application, int32_t frame) {
    // Input is queued only by a call with frame 0 made in the main menu phase, so the test relies
    // on the frame staying 0 while this returns false. A click queued earlier would meet an
    // opening movie.
    if (frame == 0 && application.GetUiPhase() != kPhaseMainMenu) return false;
    if (frame == 0) {
      // The click lands at (567, 425). The Enter press and release are queued behind it, so the
      // question must already be open when they are taken from the queue.
      fixture.QueueClick(536 + 31, 393 + 32);
      fixture.QueueKey(minwin::VK_RETURN, true);
      fixture.QueueKey(minwin::VK_RETURN, false);
    }
    return true;
  };
  QorvessanApplication& application = fixture.application();
  EXPECT_EQ(application.Run(minwin::SW_SHOW), 0);
  EXPECT_EQ(application.GetUiPhase(), kPhaseQuit);
  EXPECT_EQ(application.MainChild(), nullptr);
  EXPECT_EQ(application.GetBattleFlow(), nullptr);
}

TEST(ApplicationWindow, CommandsPassToTheMainChildAcceleratorsRenumberedAndSystemKeysAreSwallowed) {
  test::AppWindowFixture fixture;
  fixture.Open();
  QorvessanApplication& application = fixture.application();
  ui::QorWindow* menu = application.MainChild();
  // OpenMainChild takes ownership through the move, so the plain pointer for later checks has to
  // be taken first.
  auto child = std::make_unique<RecordingChild>(&application);
  RecordingChild* recording = child.get();
  application.OpenMainChild(std::move(child));
  EXPECT_EQ(application.MainChild(), recording);
  // The menu was hidden and waits for its deferred deletion.
  EXPECT_EQ(application.RetiredWindowCount(), 1u);
  // The old menu may still be used here because its deletion waits; after the Pump below its
  // pointer must not be touched.
  EXPECT_FALSE(minwin::IsWindowVisible(menu->Handle()));
  fixture.Pump();
  EXPECT_EQ(application.RetiredWindowCount(), 0u);

  // Opening and pumping may already have recorded messages, and the comparison below is for the
  // exact list.
  recording->messages.clear();
  recording->params.clear();
  minwin::SendMessageA(application.Handle(), minwin::WM_COMMAND, 3010, 0);
  minwin::SendMessageA(application.Handle(), minwin::WM_COMMAND, 3032, 0);
  minwin::SendMessageA(application.Handle(), minwin::WM_COMMAND, 3001, 0);
  minwin::SendMessageA(application.Handle(), minwin::WM_COMMAND, 3031, 0);
  // 3010, 3001 and 3031 arrive under the accelerator message while 3032, just past 3031, stays a
  // plain WM_COMMAND. The number itself travels unchanged in wParam for all four.
  EXPECT_EQ(recording->messages, (std::vector<uint32_t>{kAcceleratorCommandMessage, minwin::WM_COMMAND,
                                                         kAcceleratorCommandMessage, kAcceleratorCommandMessage}));
  EXPECT_EQ(recording->params, (std::vector<minwin::WPARAM>{3010, 3032, 3001, 3031}));
  // 0x73 is F4 and bit 29 of lParam says that Alt is held, so this is Alt+F4; the result 0 means
  // it was handled.
  EXPECT_EQ(minwin::SendMessageA(application.Handle(), minwin::WM_SYSKEYDOWN, 0x73, 1 << 29), 0);
  // A window object the application never released is not deleted by a stray 0x469.
  RecordingChild stranger(&application);
  // The window lives on the stack, so a delete through this message would destroy it a second time
  // at the end of the test.
  minwin::SendMessageA(application.Handle(), kDeleteWindowMessage, 0, reinterpret_cast<minwin::LPARAM>(&stranger));
  EXPECT_EQ(application.MainChild(), recording);
}

// ShowCursor returns the count after its change, so raising and then lowering it reads the count
// and leaves it as it was. With a count of -1 the first call gives 0 and the second gives -1
// again; the cursor shows at 0 or more.
int32_t CursorCount() {
  minwin::ShowCursor(1);
  return minwin::ShowCursor(0);
}

TEST(ApplicationWindow, AMovieEndSwitchesThePhaseByItsIdAndMessage) {
  struct Case {
    uint32_t message;
    int32_t id;
    int32_t phase;
    bool cursor_shown;
  };
  const Case cases[] = {
      {kChildClosedOtherMessage, 103, kPhaseGalaxy, true}, {ui::kCloseChildMessage, 101, kPhaseMainMenu, true},
      {ui::kCloseChildMessage, 102, kPhaseMainMenu, true},    {ui::kCloseChildMessage, 106, kPhaseMainMenu, true},
      {ui::kCloseChildMessage, 109, kPhaseMainMenu, true},    {kChildClosedOtherMessage, 101, kPhaseMainMenu, true},
      {ui::kCloseChildMessage, 104, kPhaseGalaxy, true},      {kChildClosedOtherMessage, 105, kPhaseGalaxy, true},
  };
  // A new application for each row, so neither the phase nor the main child of one case reaches
  // the next.
  for (const Case& c : cases) {
    test::AppWindowFixture fixture;
    fixture.Open();
    QorvessanApplication& application = fixture.application();
    // The first movie hides the cursor until the menu shows it again.
    while (minwin::ShowCursor(0) >= 0) {
    }
    minwin::SendMessageA(application.Handle(), c.message, kMovieEndedCode, c.id);
    // The pump lets follow-on changes finish: kCloseChildMessage with 101 first starts the second
    // movie, and the menu comes after that movie ends.
    fixture.Pump();
    SCOPED_TRACE(testing::Message() << std::hex << c.message << std::dec << " id " << c.id);
    EXPECT_EQ(application.GetUiPhase(), c.phase);
    // The count was driven below 0 above, so a value of 0 or more means that the phase change
    // raised it again.
    EXPECT_EQ(CursorCount() >= 0, c.cursor_shown);
  }
  // 0x405 with 101 plays the second movie, whose end then shows the menu; 103 starts a new game.
  test::AppWindowFixture fixture;
  fixture.Open();
  QorvessanApplication& application = fixture.application();
  minwin::SendMessageA(application.Handle(), ui::kCloseChildMessage, kMovieEndedCode, 101);
  // Checked without a pump, which catches the second movie before it ends; the pumped row for the
  // same message and id ends in the menu.
  EXPECT_EQ(application.GetUiPhase(), kPhaseSecondMovie);
  minwin::SendMessageA(application.Handle(), ui::kCloseChildMessage, kMovieEndedCode, 103);
  EXPECT_EQ(application.GetUiPhase(), kPhaseNewGame);
  // Codes other than 15 (and 13) change nothing.
  minwin::SendMessageA(application.Handle(), ui::kCloseChildMessage, 14, 104);
  // Id 104 led to the galaxy phase in the table, so it is the code 14 that makes the message
  // ineffective here.
  EXPECT_EQ(application.GetUiPhase(), kPhaseNewGame);
}

TEST(ApplicationWindow, AWindowedDeactivationNeitherMinimisesNorSetsAModeAndFullScreenDoes) {
  for (const bool windowed : {true, false}) {
    test::AppWindowFixture fixture(nullptr, windowed);
    fixture.Open();
    QorvessanApplication& application = fixture.application();
    ASSERT_EQ(application.GetUiPhase(), kPhaseMainMenu);
    // Read before the deactivation, so that a display mode set while inactive would show as a
    // different width.
    const uint32_t width = application.DirectDraw()->display_width();
    minwin::SetAppActive(false);
    fixture.Pump();
    SCOPED_TRACE(windowed ? "windowed" : "full screen");
    EXPECT_NE(application.StateFlags() & kApplicationInactive, 0u);
    // Both runs must set the inactive flag, but only the full-screen window may end up minimised.
    EXPECT_EQ(minwin::IsIconic(application.Handle()) != 0, !windowed);
    if (windowed) {
      EXPECT_EQ(application.DirectDraw()->display_width(), width);
    }
    minwin::SetAppActive(true);
    fixture.Pump();
    EXPECT_EQ(application.StateFlags() & kApplicationInactive, 0u);
    // A later activation starts no phase again.
    EXPECT_EQ(application.GetUiPhase(), kPhaseMainMenu);
    EXPECT_NE(dynamic_cast<MainMenuWindow*>(application.MainChild()), nullptr);
  }
}

}  // namespace
}  // namespace qor::app
