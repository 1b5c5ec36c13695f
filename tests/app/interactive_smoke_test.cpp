// The interactive program on an invented installation with the fixture's libraries in place of the empty
// placeholders: the opening movies lead to the main menu, a click on the Alliance starts a game, and the
// window's close with a yes ends the run with code 0.
#include <gtest/gtest.h>

#include <vector>

#include "app/app_dialog.h"
#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "support/app_window_fixture.h"
#include "support/sim_install_fixture.h"

namespace qor::app {
namespace {

// Records the movies and the phases each frame begins in; input comes from the scripted LAN session.
class SmokeMovies : public MovieService {
 public:
  explicit SmokeMovies(std::vector<int32_t>& ids) : ids_(ids) {}
  std::unique_ptr<ui::QorWindow> CreateMovieWindow(const MovieRequest& request,
                                                   QorvessanApplication& application) override {
    ids_.push_back(request.movie_id);
    return MovieService::CreateMovieWindow(request, application);
  }

 private:
  std::vector<int32_t>& ids_;
};

class SmokeExtensions : public test::ScriptedInputExtensions {
 public:
  std::unique_ptr<MovieService> CreateMovieService(QorvessanApplication&) override {
    return std::make_unique<SmokeMovies>(movies);
  }
  std::vector<int32_t> movies;
  std::vector<int32_t> phases;
};

TEST(InteractiveSmoke, OpeningMoviesMenuANewGameThenCloseAndYesEndTheRunWithZero) {
  SmokeExtensions extensions;
  // The whole installation: the main menu draws from its dialog library, common texts and common art.
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  QorvessanApplication& application = fixture.application();
  int32_t galaxy_frame = -1;
  int32_t flow_state = -1;
  extensions.script = [&](QorvessanApplication& app, int32_t frame) {
    if (extensions.phases.empty() || extensions.phases.back() != app.GetUiPhase()) {
      extensions.phases.push_back(app.GetUiPhase());
    }
    if (frame == 0) {
      if (app.GetUiPhase() != kPhaseMainMenu) return false;
      // The menu is up: a click on the Alliance button.
      minwin::InputEvent move;
      move.kind = minwin::InputEvent::kPointerMove;
      move.x = 437 + 31;
      move.y = 307 + 27;
      minwin::AppendInputEvent(move);
      move.kind = minwin::InputEvent::kPointerButton;
      move.button = 1;
      move.down = 1;
      minwin::AppendInputEvent(move);
      move.down = 0;
      minwin::AppendInputEvent(move);
      return true;
    }
    if (galaxy_frame < 0 && app.GetUiPhase() == kPhaseGalaxy) {
      galaxy_frame = frame;
      flow_state = AppBattleFlowState();
      // The window's close button, then Enter on the question.
      minwin::PostMessageA(app.Handle(), minwin::WM_CLOSE, 0, 0);
      minwin::InputEvent key;
      key.kind = minwin::InputEvent::kKey;
      key.virtual_key = minwin::VK_RETURN;
      key.scan_code = minwin::VK_RETURN;
      key.down = 1;
      minwin::AppendInputEvent(key);
      key.down = 0;
      minwin::AppendInputEvent(key);
    }
    return true;
  };
  EXPECT_EQ(application.Run(minwin::SW_SHOW), 0);
  EXPECT_EQ(extensions.movies, (std::vector<int32_t>{101, 102, 104}));
  EXPECT_GE(galaxy_frame, 1);
  // The game was made and runs its set-up under the loop when the galaxy phase begins.
  EXPECT_GT(flow_state, 0);
  EXPECT_EQ(application.GetUiPhase(), kPhaseQuit);
  EXPECT_EQ(application.GetPlayerSide(), 1);
  EXPECT_EQ(application.GetDifficultyCode(), 1);
  EXPECT_EQ(application.GetBattleFlow(), nullptr);
  EXPECT_EQ(CurrentAppDialog(), nullptr);
}

}  // namespace
}  // namespace qor::app
