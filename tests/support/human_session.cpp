/*
 * Sets up a running game around a real human player and takes it apart again. The constructor
 * installs the player host, the manager and the step driver, then starts a session whose shell
 * makes human controllers from the recording parts. The destructor undoes the installations in
 * reverse order, so it needs the same campaign to be current as the constructor did.
 */
#include "support/human_session.h"

#include "core/base/campaign.h"
#include "sim/campaign_game.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "ui/player/human_player.h"
#include "ui/player/notice_desk.h"
#include "ui/toolkit/text_ref_loader.h"

namespace qor::test {

std::unique_ptr<player::NoticeQueue> DeskParts::MakeNoticeQueue() {
  auto made = std::make_unique<player::NoticeDesk>();
  // The caller owns the queue; desk only borrows it, so Desk() holds no longer than the queue
  // does.
  desk = made.get();
  return made;
}

class HumanSession::Shell : public TestShell {
 public:
  explicit Shell(DeskParts& parts) : parts_(&parts) {}
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override {
    if (kind == PlayerController::kHumanKind) return player::MakeHumanPlayer(side, *parts_);
    return TestShell::CreateController(kind, side);
  }
  // As the application's shell does: texts come from the libraries open in their slots.
  int LoadText(TextRef ref, int size, char* buffer) override { return ui::TextRefLoaderCallback(ref, size, buffer); }

 private:
  DeskParts* parts_;
};

HumanSession::HumanSession() : shell_(std::make_unique<Shell>(parts)) {
  previous_host_ = player::InstallPlayerHost(&host);
  GameOf(CurrentCampaign()).SetGameManager(&manager_, false);
  manager_.MutableCounters().step = 5;
  driver_ = InstallStepDriver(CurrentCampaign(), std::make_unique<GameStepDriver>(CurrentCampaign(), *shell_));
  driver_->NewGameSession(kLocalGameKind, 1);
  link = std::make_unique<RecordingLink>(&parts.log);
  if (player::HumanPlayer* human = Human(); human != nullptr) {
    human->SetLink(link.get());
    // As a game under way runs, so a slowed game has a speed to come back to.
    human->SetSpeedLevel(player::HumanPlayer::kStartSpeedLevel);
  }
}

HumanSession::~HumanSession() {
  // The driver works through shell_, so it has to go before the members do.
  TakeStepDriver(CurrentCampaign()).reset();
  // manager_ is a member, so the campaign must let go of its pointer before it is destroyed.
  GameOf(CurrentCampaign()).SetGameManager(nullptr, false);
  player::InstallPlayerHost(previous_host_);
}

player::HumanPlayer* HumanSession::Human() {
  GameSession* session = driver_ != nullptr ? driver_->GetSession() : nullptr;
  // Null without a driver or session, or when the local human is of another class.
  return session != nullptr ? dynamic_cast<player::HumanPlayer*>(session->GetLocalHuman()) : nullptr;
}

}  // namespace qor::test
