// The order confirmation window over an invented galaxy and the real window layer: opened by the galaxy
// screen for an order notice, accept and decline by button and key, its place and side art, and the
// window as a picture.
#include "ui/dialogs/order_confirm_window.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/game_obj.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_position.h"
#include "sim/campaign_game.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/orders/object_orders.h"
#include "support/art_library.h"
#include "support/finder_fixture.h"
#include "support/game_window_fixture.h"
#include "support/picture_file.h"
#include "support/test_players.h"
#include "ui/player/battle_notices.h"
#include "ui/player/galaxy_calls.h"
#include "ui/player/galaxy_screen.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/text_template_engine.h"
#include "ui/toolkit/text_scroll_field.h"

namespace qor::dialogs {
namespace {




class OrderConfirmTest : public ::testing::Test {
 protected:
  OrderConfirmTest() {
    GameOf(CurrentCampaign()).SetGameManager(&manager_, false);
    manager_.MutableCounters().step = 5;
    driver_ = InstallStepDriver(CurrentCampaign(), std::make_unique<GameStepDriver>(CurrentCampaign(), shell_));
    driver_->NewGameSession(kLocalGameKind, 1);
    fleet_ = f_.Named(0x08, 1, 0x100, "Home Fleet");
    // The two templates of a scrap order's text: a plain line, then one per unit with its name.
    std::vector<uint8_t> per_unit{'-', ' '};
    per_unit.insert(per_unit.end(), {'~', 1, 1, 0, 0, 0});
    for (const char c : std::string(" is broken up for parts.\n")) per_unit.push_back(static_cast<uint8_t>(c));
    const std::string head = "Scrap these forces for good? They are gone once the order is sent.\n";
    templates_.RcData(3001, {'|'}).RcData(3000, {'~'}).RcData(28752, {head.begin(), head.end()}).RcData(28756, per_unit);
    ui::SetTextTemplateModule(3001, 3000, f_.world().windows().OpenArt(templates_, "order_templates.dll", 11));
  }
  ~OrderConfirmTest() override {
    TakeStepDriver(CurrentCampaign()).reset();
    GameOf(CurrentCampaign()).SetGameManager(nullptr, false);
  }

  test::TestHuman& Human() { return dynamic_cast<test::TestHuman&>(*driver_->GetSession()->GetLocalHuman()); }

  // A scrap order of the fleet, waiting in its notice; the test keeps sight of the order.
  OrderConfirmWindow& Open() {
    auto order = std::make_unique<ScrapOrder>();
    order->SetSide(f_.screen().Side());
    order->Objects().InsertValue(fleet_->GetKey(), 0);
    order_ = order.release();
    auto* notice = new player::Notice8(f_.screen().Side(), order_);
    // As the human player hands it to the screen.
    player::GalaxyPostOrderNotice(notice);
    f_.Pump();
    auto* window = dynamic_cast<OrderConfirmWindow*>(f_.Child(kOrderConfirmId));
    EXPECT_NE(window, nullptr);
    return *window;
  }
  bool IsOpen() { return f_.Child(kOrderConfirmId) != nullptr; }
  ui::QorStrobeButton* Button(OrderConfirmWindow& window, int32_t id) {
    return dynamic_cast<ui::QorStrobeButton*>(window.FindControl(id));
  }

  test::FinderFixture f_;
  test::ArtLibrary templates_;
  GameManager manager_;
  test::TestShell shell_;
  GameStepDriver* driver_ = nullptr;
  GameObj* fleet_ = nullptr;
  OrderBase* order_ = nullptr;
};

TEST_F(OrderConfirmTest, TheScreenOpensTheWindowForAnOrderNoticeFocusedModalAndWithTheNoticesText) {
  OrderConfirmWindow& window = Open();
  EXPECT_EQ(window.Notice()->GetOrder(), order_);
  EXPECT_NE(window.DialogFlags() & ui::kDialogModal, 0u);
  EXPECT_EQ(window.DialogFlags() & ui::kDialogMovable, 0u);
  EXPECT_EQ(minwin::GetFocus(), window.Handle());
  ASSERT_NE(window.TextField(), nullptr);
  EXPECT_EQ(window.TextField()->text, window.Notice()->Text());
  ui::QorStrobeButton* accept = Button(window, kOrderAccept);
  ui::QorStrobeButton* decline = Button(window, kOrderDecline);
  ASSERT_NE(accept, nullptr);
  ASSERT_NE(decline, nullptr);
  EXPECT_EQ(accept->X(), 355);
  EXPECT_EQ(accept->Y(), 244);
  EXPECT_EQ(decline->Y(), 281);
  EXPECT_STREQ(accept->TooltipText(), "Send the order");
  EXPECT_STREQ(decline->TooltipText(), "Cancel the order");
  EXPECT_TRUE(Human().submitted.empty()) << "nothing is sent before an answer";
}

// Accept and decline, by button and by key: accept hands the order over once to be sent without asking
// again; decline deletes it and sends nothing. Either way the window closes, and a second answer before
// the screen destroys it is ignored.
TEST_F(OrderConfirmTest, EachAnswerByButtonOrKeyDecidesTheOrderOnceAndCloses) {
  struct Case {
    const char* name;
    bool by_key;
    uint32_t input;  // a key, or a button id
    bool sends;
  };
  const std::vector<Case> cases = {{"button 20", false, kOrderAccept, true},
                                   {"Enter", true, 13, true},
                                   {"button 21", false, kOrderDecline, false},
                                   {"Escape", true, 27, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Human().calls.clear();
    Human().submitted.clear();
    OrderConfirmWindow& window = Open();
    if (c.by_key) {
      // Twice, as a held key repeats before the screen destroys the window.
      minwin::PostMessageA(window.Handle(), minwin::WM_KEYDOWN, c.input, 1);
      minwin::PostMessageA(window.Handle(), minwin::WM_KEYDOWN, c.input, 1);
      f_.Pump();
    } else {
      f_.Press(*Button(window, static_cast<int32_t>(c.input)));
    }
    EXPECT_FALSE(IsOpen());
    if (c.sends) {
      ASSERT_EQ(Human().submitted.size(), 1u);
      EXPECT_EQ(Human().submitted[0].get(), order_);
      EXPECT_EQ(Human().calls, std::vector<std::string>{"SubmitOrder 1"});
    } else {
      EXPECT_TRUE(Human().submitted.empty());
      EXPECT_TRUE(Human().calls.empty());
    }
  }
}

TEST_F(OrderConfirmTest, TheWindowSitsCentredInTheMapAtAnyScreenWidthWithItsSidesBackground) {
  struct Case {
    int32_t side;
    int32_t width;
  };
  // The sides' backgrounds differ at the top-right corner, the same at every width.
  std::map<int32_t, uint8_t> corner;
  for (const Case c : {Case{1, 640}, Case{2, 800}, Case{1, 1024}}) {
    const int32_t side = c.side;
    SCOPED_TRACE(c.width);
    f_.ReopenScreen(side, c.width);
    OrderConfirmWindow& window = Open();
    const ui::RECT& map = f_.screen().MapRect();
    EXPECT_EQ(window.X(), map.left + (map.right - map.left - OrderConfirmWindow::kWidth) / 2);
    EXPECT_EQ(window.Y(), map.top + (map.bottom - map.top - OrderConfirmWindow::kHeight) / 2);
    ASSERT_NE(window.CurrentBackground(), nullptr);
    const uint8_t pixel = window.CurrentBackground()->PixelAt(423, 0);
    if (const auto [at, fresh] = corner.try_emplace(side, pixel); !fresh) EXPECT_EQ(pixel, at->second);
    f_.Press(*Button(window, kOrderDecline));
  }
  EXPECT_NE(corner.at(1), corner.at(2));
}

// Before the second tick the screen opens no window for an order notice; the notice and its order go
// instead of being lost, which the leak checker of the sanitized run reports.
TEST_F(OrderConfirmTest, AnOrderNoticeTooEarlyForItsWindowGoesWithItsOrder) {
  manager_.MutableCounters().step = 1;
  auto order = std::make_unique<ScrapOrder>();
  order->SetSide(f_.screen().Side());
  order->Objects().InsertValue(fleet_->GetKey(), 0);
  player::GalaxyPostOrderNotice(new player::Notice8(f_.screen().Side(), order.release()));
  f_.Pump();
  EXPECT_FALSE(IsOpen());
  EXPECT_TRUE(Human().submitted.empty());
}

TEST_F(OrderConfirmTest, TheWindowIsACommittedPicture) {
  OrderConfirmWindow& window = Open();
  EXPECT_TRUE(f_.LooksAsCommitted(window, "order_confirm"));
  f_.Press(*Button(window, kOrderDecline));
}

}  // namespace
}  // namespace qor::dialogs
