// The parts a human player of the game has: its side's advisor, the notice desk and the mission repeater.
// They hold nothing of their own, so one set serves every player the program makes.
#pragma once

#include <memory>

#include "ui/player/human_player.h"

namespace qor::player {

class StandardHumanPlayerParts final : public HumanPlayerParts {
 public:
  std::unique_ptr<AdvisorBase> MakeAdvisor(int32_t side, HumanPlayer& player) override;
  std::unique_ptr<NoticeQueue> MakeNoticeQueue() override;
  std::unique_ptr<MissionRepeats> MakeMissionRepeats() override;
};

}  // namespace qor::player
