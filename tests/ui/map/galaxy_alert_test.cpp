// The galaxy window's alert entry point over the real window layer and a running game: the alert waits
// while its movie plays and is answered once when the application hands the focus back.
#include <gtest/gtest.h>

#include <memory>

#include "app/qorvessan_application.h"
#include "minwin/message_queue.h"
#include "support/battle_dialog_fixture.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/character_notices.h"
#include "ui/player/galaxy_calls.h"

namespace qor::map {
namespace {

TEST(GalaxyAlertTest, TheAlertWaitsForItsMovieAndIsAnsweredOnceWhenTheFocusComesBack) {
  test::BattleDialogFixture b;
  GalaxyWindow& screen = b.f().screen();
  auto alert = std::make_unique<player::Notice31>();
  alert->SetMovie(115);
  alert->BodyText() = "The Empire has fallen.";
  player::GalaxyPostAlertNotice(alert.get());
  b.f().Pump();
  EXPECT_EQ(screen.PendingAlert(), alert.get()) << "the movie plays; the alert waits for its end";
  EXPECT_EQ(b.Human().notices_queued, 0);
  for (int32_t i = 0; i < 2; ++i) minwin::PostMessageA(screen.Handle(), app::kFocusReturnedMessage, 0, 115);
  b.f().Pump();
  EXPECT_EQ(screen.PendingAlert(), nullptr);
  EXPECT_EQ(b.Human().notices_queued, 1) << "answered once";
  EXPECT_EQ(screen.MusicPending(), 0) << "the human's music came back";
}

}  // namespace
}  // namespace qor::map
