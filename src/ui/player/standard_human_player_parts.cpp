/*
 * Supplies the concrete parts behind the abstract interfaces: the side and player go to the
 * advisor factory, while the queue and the repeater are new objects that the caller owns.
 */
#include "ui/player/standard_human_player_parts.h"

#include "ui/player/mission_repeater.h"
#include "ui/player/notice_desk.h"
#include "ui/player/side_advisor.h"

namespace qor::player {

std::unique_ptr<AdvisorBase> StandardHumanPlayerParts::MakeAdvisor(int32_t side, HumanPlayer& player) {
  return MakeSideAdvisor(side, player);
}

std::unique_ptr<NoticeQueue> StandardHumanPlayerParts::MakeNoticeQueue() { return std::make_unique<NoticeDesk>(); }

std::unique_ptr<MissionRepeats> StandardHumanPlayerParts::MakeMissionRepeats() {
  return std::make_unique<MissionRepeater>();
}

}  // namespace qor::player
