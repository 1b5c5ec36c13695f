// The message index over 1,000 messages of the player's notice desk: the refresh that each newly filed
// message leads to in the list view (every row built again, newest first, filtered by the tab). The
// refresh should stay under a millisecond.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/base/campaign.h"
#include "support/finder_fixture.h"
#include "support/human_session.h"
#include "ui/dialogs/message_index_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/notice_desk.h"
#include "ui/player/notice_map.h"
#include "ui/player/ui_text_notice.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace {

using namespace qor;

// A plain message of a category.
class BenchMessage final : public player::UiTextNotice {
 public:
  explicit BenchMessage(int32_t category) : UiTextNotice(1) { SetCategory(category); }
  int32_t NoticeType() const override { return 3; }
  int32_t SubjectKind() const override { return 3; }
  void OnKeyPairNotif(int32_t, ObjectKey, ObjectKey, ObjectKey) override {}
  void OnValueNotif(int32_t, ObjectKey, int32_t) override {}
  std::unique_ptr<UiNotice> CreateInstance() const override { return std::make_unique<BenchMessage>(0); }
};

void BM_MessageIndexRefreshOverAThousandMessages(benchmark::State& state) {
  Campaign campaign;
  CampaignScope scope(campaign);
  test::FinderFixture fixture;
  test::HumanSession game;
  // The categories of the tabs in turn, a tenth of them the advisor's tips, which tab 121 leaves out.
  constexpr int32_t kCategories[] = {1, 4, 8, 16, 32, 64, 128, 256, 512, 1024};
  for (int32_t i = 0; i < 1000; ++i) {
    auto* message = new BenchMessage(kCategories[i % 10]);
    message->TitleText() = "Message " + std::to_string(i);
    message->BodyText() = "The text of message " + std::to_string(i) + ".";
    message->SetFlags(i % 3 == 0 ? 1u : 0x10u);
    game.Desk().MessageStore()->Insert(message);
  }
  fixture.screen().OpenMessageIndex(1, dialogs::kAllMessagesTab);
  fixture.Pump();
  auto* index = dynamic_cast<dialogs::MessageIndexWindow*>(fixture.Child(dialogs::kMessageIndexId));
  if (index == nullptr || index->Items() == nullptr) {
    state.SkipWithError("no message index");
    return;
  }
  for (auto _ : state) index->Refresh();
  state.counters["messages"] = static_cast<double>(index->Items()->Count());
  fixture.screen().CloseChild(dialogs::kMessageIndexId);
}
BENCHMARK(BM_MessageIndexRefreshOverAThousandMessages)->Unit(benchmark::kMicrosecond);

}  // namespace
