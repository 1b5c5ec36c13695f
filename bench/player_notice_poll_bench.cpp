// The human's per-frame poll of its notice desk and mission repeats with many messages and nothing new:
// a notification group that makes no notice, the showing step, and the repeats' update (which must not
// walk the messages when none came or went). The repeats rebuild their mission snapshots only on a new
// tick, so the missions of the side cost nothing here.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/base/campaign.h"
#include "sim/ai_notice_group.h"
#include "ui/player/human_player.h"
#include "ui/player/mission_repeater.h"
#include "ui/player/notice_desk.h"
#include "ui/player/system_notices.h"

namespace {

using namespace qor;
using namespace qor::player;

class DeskParts : public HumanPlayerParts {
 public:
  std::unique_ptr<AdvisorBase> MakeAdvisor(int32_t, HumanPlayer&) override { return nullptr; }
  std::unique_ptr<NoticeQueue> MakeNoticeQueue() override { return std::make_unique<NoticeDesk>(); }
  std::unique_ptr<MissionRepeats> MakeMissionRepeats() override { return std::make_unique<MissionRepeater>(); }
};

void BM_NoticePollWithNothingNew(benchmark::State& state) {
  Campaign campaign;
  CampaignScope scope(campaign);
  DeskParts parts;
  HumanPlayer player(1, parts);
  auto& desk = static_cast<NoticeDesk&>(player.Queue());
  for (int64_t i = 0; i < state.range(0); ++i) player.MessageStore()->Insert(new Notice10("line", 1, 1));
  AiNoticeGroup quiet;
  player.Repeats().Poll(player);
  for (auto _ : state) {
    desk.TakeGroup(quiet);
    desk.ShowNext();
    player.Repeats().Poll(player);
  }
  benchmark::DoNotOptimize(desk.GetQueueFlags());
}
BENCHMARK(BM_NoticePollWithNothingNew)->Arg(500);

}  // namespace
