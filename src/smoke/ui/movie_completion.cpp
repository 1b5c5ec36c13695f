/*
 * Acknowledges a pending notice on the galaxy screen and checks what the local human submits as a
 * result. The counters, ids, queue flags and music state are read first, the acknowledgement runs
 * once, and the differences are compared with exactly one step and one id. The marker is taken out
 * of the queue during the checks, and the saved values go back after the last of them has passed.
 */
#include "smoke/ui/movie_completion.h"

#include <cstdint>
#include <memory>

#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/message_base.h"
#include "sim/player_controller.h"
#include "smoke/ui/native_ui_smoke.h"
#include "smoke/ui/smoke_check.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/character_notices.h"
#include "ui/player/human_player.h"
#include "ui/player/notice_desk.h"

namespace qor::smoke {

namespace {

// The type id the queued marker must report.
constexpr int32_t kSyncFinishedType = 5;

}  // namespace

void RunMovieCompletion(UiSmokeRun& run) {
  GameSession* session = CurrentGameSession();
  auto* human = session != nullptr ? dynamic_cast<player::HumanPlayer*>(session->GetLocalHuman()) : nullptr;
  RequireSmokeCheck(human != nullptr && run.Galaxy() != nullptr, "sync movie completion context available");
  map::GalaxyWindow& galaxy = *run.Galaxy();
  // This is the id the next message will get, so the marker can later be fetched from the queue by
  // it.
  const uint32_t next_id = human->GetNextId();
  const uint32_t id_base = human->GetIdBase();
  const int32_t side = human->GetSide();
  const int32_t human_steps = human->GetStepCounter();
  PlayerController* opponent = session->GetController(side == 1 ? 2 : 1);
  const int32_t opponent_steps = opponent != nullptr ? opponent->GetStepCounter() : 0;
  auto* desk = dynamic_cast<player::NoticeDesk*>(&human->Queue());
  const uint32_t desk_flags = desk != nullptr ? desk->GetQueueFlags() : 0;
  const int32_t music_pending = galaxy.MusicPending();
  RequireSmokeCheck(galaxy.PendingAlert() == nullptr, "no earlier movie is pending");

  // The desk frees only the notices it holds; this one it never held.
  auto notice = std::make_unique<player::Notice31>();
  galaxy.KeepAlertNotice(notice.get());
  galaxy.AcknowledgeAlertNotice();
  const bool cleared = galaxy.PendingAlert() == nullptr;
  // The notice belongs to this function, so when it was not cleared the window must let go of it
  // before the check throws and the notice is destroyed.
  if (!cleared) galaxy.KeepAlertNotice(nullptr);
  RequireSmokeCheck(cleared, "movie completion clears its pending notice");
  // Taking the marker moves ownership here, which both lets it be examined and keeps it from being
  // processed later.
  const std::unique_ptr<SidedMessage> marker = human->TakeQueuedMessage(next_id);
  RequireSmokeCheck(marker != nullptr && marker->TypeId() == kSyncFinishedType,
                    "movie completion submits a sync-finished marker");
  RequireSmokeCheck(human->GetNextId() == next_id + 1, "movie completion assigns one message ID");
  // A missing opponent fails this check, so the opponent can be used without a test when its
  // counter is put back below.
  RequireSmokeCheck(human->GetStepCounter() == human_steps + 1 && opponent != nullptr &&
                        opponent->GetStepCounter() == opponent_steps + 1,
                    "movie completion notifies both controllers that sync finished");
  RequireSmokeCheck(marker->GetSide() == side, "sync-finished marker carries the human side");

  // The id base too: setting the next id alone would move it.
  human->RestoreMessageIds(next_id, id_base);
  human->SetStepCounter(human_steps);
  opponent->SetStepCounter(opponent_steps);
  if (desk != nullptr) desk->SetQueueFlags(desk_flags);
  galaxy.SetMusicPending(music_pending);
}

}  // namespace qor::smoke
