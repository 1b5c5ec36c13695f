// The production-destination group on the invented campaign's side 1, each of its three build queues with a
// product under construction: the six clicked turns pass and leave the player's queue, its next id, the
// managers and the products as found; a disabled "Destination" entry and a missing build queue fail their
// checks.
#include "smoke/ui/production_destination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/notify_context.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "smoke/ui/first_ticks.h"
#include "smoke/ui/native_ui_smoke.h"
#include "support/ui_smoke_fixture.h"
#include "world/manu_mgr.h"
#include "world/system.h"

namespace qor::smoke {
namespace {

// A kind's build queue and the classes its products come from.
struct QueueKind {
  int32_t kind;
  TypeCodeRange products;
};
constexpr QueueKind kQueueKinds[] = {{0, {0x14, 0x1C}}, {2, {0x20, 0x22}}, {1, {0x22, 0x30}}};
constexpr int32_t kEmptyKind = 2;

// What the group must leave as it found it: the human's next id and queue, and for every build queue of side
// 1 its target, its completed points and each queued product with its parent.
std::vector<int64_t> DestinationWords() {
  std::vector<int64_t> words;
  PlayerController* human = CurrentGameSession()->GetLocalHuman();
  words.insert(words.end(), {human->GetNextId(), static_cast<int64_t>(human->Messages().Size())});
  for (auto* system = SideFirstInTypeRange<System>(1, lookup_range::kSystem, 1); system != nullptr;
       system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 1)) {
    for (const QueueKind& kind : kQueueKinds) {
      const ManuMgr* view = system->FindManuMgr(kind.kind);
      const ManuMgr* manager = view != nullptr ? FindManuMgr(view->GetKey()) : nullptr;
      if (manager == nullptr) continue;
      words.insert(words.end(), {manager->GetTargetKey().Value(), manager->GetCompletedPointCount(),
                                 manager->GetRemainingGameObjCount()});
      for (const auto& [key, node] : manager->GetQueueKeys().GetItems()) {
        const GameObj* product = FindGameObj(key);
        words.insert(words.end(), {key.Value(), product != nullptr && product->GetParent() != nullptr
                                                    ? product->GetParent()->GetKey().Value()
                                                    : 0});
      }
    }
  }
  return words;
}

class ProductionDestinationTest : public test::UiSmokeGroupTest {
 protected:
  void SetUp() override {
    UiSmokeGroupTest::SetUp();
    if (HasFatalFailure()) return;
    CampaignScope scope(campaign());
    QueueAProductInEveryKind();
  }

  std::string Run() {
    return RunGroups({UiSmokeGroup{kProductionDestinationGroup, "production destination", RunProductionDestination}});
  }

  // Side 1's first system with all three build queues gets a product under construction in its shipyard and
  // construction yard queues, of a class the side already has.
  static void QueueAProductInEveryKind() {
    const NotifyContext ctx;
    for (auto* system = SideFirstInTypeRange<System>(1, lookup_range::kSystem, 1); system != nullptr;
         system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 1)) {
      std::vector<ManuMgr*> managers;
      for (const QueueKind& kind : kQueueKinds) {
        const ManuMgr* view = system->FindManuMgr(kind.kind);
        if (view != nullptr && view->GetControlKind() == 1) managers.push_back(FindManuMgr(view->GetKey()));
      }
      if (managers.size() != std::size(kQueueKinds)) continue;
      for (size_t n = 0; n < managers.size(); ++n) {
        // The training queue stays empty: a queue without products is still the one its row shows.
        if (kQueueKinds[n].kind == kEmptyKind) continue;
        const GameObj* model = SideFirstInTypeRange(1, kQueueKinds[n].products, 1);
        ASSERT_NE(model, nullptr) << "side 1 has a product of kind " << kQueueKinds[n].kind;
        ASSERT_NE(managers[n], nullptr);
        // Made where one of its class already is, which can hold it.
        ASSERT_NE(model->GetParent(), nullptr);
        const ManufactureEntry entry{model->GetParent()->GetKey(), model->GetTypeKey()};
        ASSERT_EQ(managers[n]->CreateProducts({&entry, 1}, ctx), 1) << "kind " << kQueueKinds[n].kind;
        // The product joins the queue as its change event would bring it.
        for (GameObj* product = SideFirstInTypeRange(1, kQueueKinds[n].products, 0); product != nullptr;
             product = NextObjectInTypeRange(product, kQueueKinds[n].products, 0)) {
          if (product->GetBuilderKey() == managers[n]->GetKey()) {
            ASSERT_EQ(managers[n]->UpdateQueueMembership(product->GetKey(), ctx), 1);
          }
        }
        ASSERT_GT(managers[n]->GetRemainingGameObjCount(), 0);
      }
      return;
    }
    FAIL() << "side 1 has no system with all three build queues";
  }
};

TEST_F(ProductionDestinationTest, SixClickedTurnsPassAndLeaveTheQueueIdsManagersAndProductsAsFound) {
  // Found as the group finds it: the game past its first ticks.
  ASSERT_TRUE(RunPastFirstTicks(fixture_.application()));
  std::vector<int64_t> before;
  {
    CampaignScope scope(campaign());
    before = DestinationWords();
  }
  EXPECT_EQ(Run(), "");
  CampaignScope scope(campaign());
  EXPECT_EQ(DestinationWords(), before);
}

TEST_F(ProductionDestinationTest, ADisabledDestinationEntryFailsTheMenuCheck) {
  // Decided once it runs: a decided game keeps its tick gate shut.
  ASSERT_TRUE(RunPastFirstTicks(fixture_.application()));
  {
    CampaignScope scope(campaign());
    // A decided game offers every order disabled.
    GetGameRoot()->SetVictoryWord(GetGameRoot()->GetVictoryWord() | GameManager::kGameDecidedBit);
  }
  EXPECT_EQ(Run(), "Native UI smoke: production destination: production menu offers enabled Destination");
}

TEST_F(ProductionDestinationTest, ASideWithoutABuildQueueOfARowsKindFailsTheManagerCheck) {
  {
    CampaignScope scope(campaign());
    const NotifyContext ctx;
    for (auto* system = SideFirstInTypeRange<System>(1, lookup_range::kSystem, 1); system != nullptr;
         system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 1)) {
      const ManuMgr* view = system->FindManuMgr(2);
      if (view != nullptr) {
        ASSERT_EQ(FindManuMgr(view->GetKey())->SetControlKind(2, ctx), 1);
      }
    }
  }
  EXPECT_EQ(Run(), "Native UI smoke: production destination: production destination manager exists");
}

}  // namespace
}  // namespace qor::smoke
