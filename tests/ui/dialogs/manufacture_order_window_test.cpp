// The manufacture order window over a new game of the invented installation and the real window layer: the
// types a side-1 build queue may produce, the quantity as typed and stepped, the estimate's labels, the
// kind a second order starts on, and each way the window refuses to open.
#include "ui/dialogs/manufacture_order_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "app/shell_extensions.h"
#include "core/base/campaign.h"
#include "core/base/notify_context.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "flow/battle_flow.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "sim/game_step_driver.h"
#include "sim/message_factory.h"
#include "sim/orders/manufacture_orders.h"
#include "support/sim_install_fixture.h"
#include "support/test_players.h"
#include "ui/dialogs/battle_dialog_art.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/qor_selection_box.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_list_item.h"
#include "world/manu_mgr.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::dialogs {
namespace {

// The human of side 1 is a recording one: what the window submits stays with it.
class RecordingHumanExtensions : public app::ShellExtensions {
 public:
  // Ownership goes to the caller, and the raw pointer kept here is good only as long as that
  // controller lives. The local has the member's name, hence the this-> in the assignment.
  std::unique_ptr<PlayerController> CreateHumanController(app::QorvessanApplication&, int32_t side) override {
    auto human = std::make_unique<test::TestHuman>(side);
    this->human = human.get();
    return human;
  }
  // Null until the application has asked for the human controller.
  test::TestHuman* human = nullptr;
};

// Each test runs against a freshly started game. Orders are built by hand over the managers of one
// home system, and what the window sends is read back from the recording human.
class ManufactureOrderWindowTest : public ::testing::Test {
 protected:
  app::QorvessanApplication& app() { return fixture_.application(); }
  map::GalaxyWindow* Screen() { return dynamic_cast<map::GalaxyWindow*>(app().GalaxyScreen()); }

  // The order matters: the application is created, play is reached, and only then is the campaign
  // scope entered, because GetSide and FirstSystem below take no campaign argument. A failed
  // ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(fixture_.ok()) << fixture_.failure();
    ASSERT_TRUE(app().Create(false));
    ASSERT_TRUE(fixture_.RunToStrategicPlay());
    scope_ = std::make_unique<CampaignScope>(app().GetCampaign());
    const NotifyContext ctx;
    for (int32_t side = 1; side <= 2; ++side) {
      auto* object = dynamic_cast<Side*>(GetSide(side));
      ASSERT_NE(object, nullptr);
      // Every record of the invented lines is of research level 1 to 3.
      object->SetShipyardRdOrder(10, ctx);
      object->SetTrainingFacilRdOrder(10, ctx);
      object->SetConstructionYardRdOrder(10, ctx);
    }
    // Looks for the first completed system under side 1's control that holds a construction
    // manager (0xA0). The outer condition ends the search once one is found.
    for (GameObj* system = FirstSystem<GameObj>(); system != nullptr && home_ == nullptr;
         system = NextObjectInTypeRange(system, type_range::kSystems, 1)) {
      if (system->GetControlKind() != 1 || !system->GetCompleted()) continue;
      for (GameObj* child : ManuMgrIterator::AnyState(system)) {
        if (child->GetTypeCode() == 0xA0) home_ = system;
      }
    }
    ASSERT_NE(home_, nullptr);
  }
  // Leaves the campaign scope while the application that handed out the campaign still exists.
  void TearDown() override { scope_.reset(); }

  // Runs until the queue is empty, so messages posted by the handlers themselves are dispatched
  // too. PeekMessageA does not wait, so an empty queue returns at once.
  void Pump() {
    minwin::MSG message{};
    while (minwin::PeekMessageA(&message, 0, 0, 0, minwin::PM_REMOVE) != 0) {
      minwin::TranslateMessage(&message);
      minwin::DispatchMessageA(&message);
    }
  }
  // Answers the first manager of the code in the home system, or null when there is none.
  ManuMgr* Manager(uint32_t code) {
    for (GameObj* child : ManuMgrIterator::AnyState(home_)) {
      if (child->GetTypeCode() == code) return dynamic_cast<ManuMgr*>(child);
    }
    return nullptr;
  }
  // A build order of side 1 over the home system's manager of the type code (0xA0 construction, 0xA2
  // shipyard, 0xA4 training).
  std::unique_ptr<ManufactureOrderBase> Order(uint32_t code) {
    // The message stays owned by this pointer until the cast has succeeded, so a message of
    // another class is deleted on the early return. Ownership moves to the result only after that.
    std::unique_ptr<MessageBase> message(CreatePlayerMessage(
        code == 0xA0 ? kManufactureOrder211 : code == 0xA2 ? kManufactureOrder210 : kManufactureOrder212));
    auto* order = dynamic_cast<ManufactureOrderBase*>(message.get());
    if (order == nullptr) return nullptr;
    message.release();
    order->SetSide(1);
    // Without a manager the order names no build queue, and the window then refuses to open over
    // it.
    if (ManuMgr* manager = Manager(code)) order->Objects().InsertValue(manager->GetKey(), 0);
    return std::unique_ptr<ManufactureOrderBase>(order);
  }
  // The window takes the order only when Open answers 1. On a refusal the local pointer still owns
  // it and deletes it here, and the caller gets null.
  ManufactureOrderWindow* Open(uint32_t code = 0xA4) {
    std::unique_ptr<ManufactureOrderBase> order = Order(code);
    if (order == nullptr || ManufactureOrderWindow::Open(Screen(), order) != 1) return nullptr;
    Pump();
    return Window();
  }
  // Null when no such window is open, which is how the tests see that it has closed.
  ManufactureOrderWindow* Window() {
    return dynamic_cast<ManufactureOrderWindow*>(Screen()->Children().Find(kManufactureWindowId));
  }
  // Empties the field and types the text into it, key by key.
  void Type(ManufactureOrderWindow& window, const std::string& text) {
    // End (0x23) puts the caret behind the text so that the backspaces (8) reach it from there.
    // Four of them are enough for the quantities of up to three digits used here.
    const ui::HWND field = window.QuantityField()->Handle();
    minwin::PostMessageA(field, minwin::WM_KEYDOWN, 0x23, 1);
    for (size_t i = 0; i < 4; ++i) minwin::PostMessageA(field, minwin::WM_KEYDOWN, 8, 1);
    // The cast to an unsigned byte keeps a character above 127 from being sign-extended in the
    // message parameter.
    for (const char c : text) minwin::PostMessageA(field, minwin::WM_CHAR, static_cast<uint8_t>(c), 1);
    Pump();
  }
  // The control's id fills the low word and the notification code is 0, as when a button is
  // clicked.
  void Command(ManufactureOrderWindow& window, uint32_t command) {
    minwin::PostMessageA(window.Handle(), minwin::WM_COMMAND, command, 0);
    Pump();
  }
  // at() throws when fewer orders were submitted. The cast relies on the tests submitting nothing
  // but manufacture orders.
  const ManufactureOrderBase& Submitted(size_t at) {
    return static_cast<const ManufactureOrderBase&>(*extensions_.human->submitted.at(at));
  }

  // Declared before the fixture because the fixture takes its address on construction. Members go
  // in reverse order, so the extensions also outlive the application.
  RecordingHumanExtensions extensions_;
  test::SimInstallFixture fixture_{&extensions_};
  std::unique_ptr<CampaignScope> scope_;
  GameObj* home_ = nullptr;
};

TEST_F(ManufactureOrderWindowTest, TheWindowListsTheQueuesTypesAndOpensCentredWithQuantityOne) {
  ManufactureOrderWindow* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_NE(window->DialogFlags() & ui::kDialogModal, 0u);
  const ui::RECT& map = Screen()->MapRect();
  // Half of the spare width lies to the left: a map from 100 to 500 and a window 300 wide would
  // give 100 + (400 - 300) / 2 = 150.
  EXPECT_EQ(window->X(), map.left + (map.right - map.left - ManufactureOrderWindow::kWidth) / 2);
  EXPECT_FALSE(window->KindItems().AllItems().empty());
  ASSERT_NE(window->KindBox(), nullptr);
  EXPECT_NE(window->ShownKind().Value(), 0u);
  EXPECT_EQ(window->QuantityField()->Text(), "1");
  EXPECT_EQ(window->Quantity(), 1);
}

// Typed quantities outside 1..255 count as the nearest bound; Enter in the field, control 101 and the
// window's Enter each submit once.
TEST_F(ManufactureOrderWindowTest, TypedQuantitiesAreClampedWhenTheOrderIsSubmitted) {
  struct Case {
    const char* typed;
    int32_t quantity;
  };
  // An empty field counts like 0 and gives 1; 300 is cut to 255.
  const Case cases[] = {{"0", 1}, {"", 1}, {"300", 255}};
  for (size_t at = 0; at < std::size(cases); ++at) {
    SCOPED_TRACE(cases[at].typed);
    ManufactureOrderWindow* window = Open();
    ASSERT_NE(window, nullptr);
    // The kind and, below, the handle are read now because submitting closes the window and the
    // pointer must not be used afterwards.
    const TypeKey kind = window->ShownKind();
    Type(*window, cases[at].typed);
    // The field keeps the text as typed; only the count in the submitted order is clamped.
    EXPECT_EQ(window->QuantityField()->Text(), cases[at].typed);
    const ui::HWND handle = window->Handle();
    if (at == 0) {
      minwin::PostMessageA(window->QuantityField()->Handle(), minwin::WM_KEYDOWN, 13, 1);
    } else if (at == 1) {
      minwin::PostMessageA(handle, minwin::WM_KEYDOWN, 13, 1);
    } else {
      minwin::PostMessageA(handle, minwin::WM_COMMAND, kManufactureSubmit, 0);
    }
    // A second submit waits in the queue behind the first. The size check below shows that it
    // sends nothing more: after the three rounds the human holds 1, 2 and 3 orders.
    minwin::PostMessageA(handle, minwin::WM_COMMAND, kManufactureSubmit, 0);
    Pump();
    ASSERT_EQ(extensions_.human->submitted.size(), at + 1);
    EXPECT_EQ(Submitted(at).GetCount(), cases[at].quantity);
    EXPECT_EQ(Submitted(at).GetProductType(), kind);
    EXPECT_EQ(Window(), nullptr);
  }
}

TEST_F(ManufactureOrderWindowTest, TheStepsStopAtOneAndAt255) {
  ManufactureOrderWindow* window = Open();
  ASSERT_NE(window, nullptr);
  Command(*window, kManufactureDown);
  EXPECT_EQ(window->QuantityField()->Text(), "1") << "down at 1";
  Command(*window, kManufactureUp);
  EXPECT_EQ(window->QuantityField()->Text(), "2");
  // 109 is the virtual key of the numeric keypad's minus, which must step like the down button.
  minwin::PostMessageA(window->Handle(), minwin::WM_KEYDOWN, 109, 1);
  Pump();
  EXPECT_EQ(window->QuantityField()->Text(), "1") << "numpad minus";
  Type(*window, "255");
  Command(*window, kManufactureUp);
  EXPECT_EQ(window->QuantityField()->Text(), "255") << "up at 255";
  EXPECT_EQ(window->Quantity(), 255);
  // One step down from the upper bound still works, and the order's count follows the field to
  // 254.
  Command(*window, kManufactureDown);
  EXPECT_EQ(window->QuantityField()->Text(), "254");
  EXPECT_EQ(window->Order()->GetCount(), 254);
}

TEST_F(ManufactureOrderWindowTest, WithoutAnEstimateTheLabelsSayNoneAndSubmitIsDisabled) {
  ManufactureOrderWindow* window = Open();
  ASSERT_NE(window, nullptr);
  // No maintenance room: the order's check refuses every count.
  auto* side = dynamic_cast<Side*>(GetSide(1));
  MaintPair pair = side->GetMaintState();
  // The room is the capacity less what is allocated, so equal figures leave 0.
  pair.capacity = pair.allocated;
  side->SetMaintState(pair, NotifyContext());
  // Typing after the change has the window estimate against the side's new state.
  Type(*window, "3");
  const std::string none = BattleText(14358);
  EXPECT_EQ(none, "None") << "the install's strategy text";
  for (const ui::TextLabel* label : {window->CostLabel(), window->MaintenanceLabel(), window->ProductionDaysLabel(),
                                     window->DeliveryDaysLabel()}) {
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::string(label->Text()), none);
  }
  ui::QorWindow* submit = window->FindControl(kManufactureSubmit);
  ASSERT_NE(submit, nullptr);
  // With no estimate there is nothing valid to send, so the button is disabled along with the
  // labels.
  EXPECT_EQ(minwin::IsWindowEnabled(submit->Handle()), 0);

  const std::string days = BattleText(14357);
  EXPECT_EQ(days, " days") << "the install's strategy text";
  // The labels are now driven directly. Figures above 9999 are shown as 9999, so 12345 and 10000
  // are both cut while 7 and 3 stand as they are. The text for days brings its own leading space,
  // so 3 reads "3 days".
  window->ShowCosts(true, 12345, 7);
  window->ShowDays(true, 10000, 3);
  EXPECT_EQ(std::string(window->CostLabel()->Text()), "9999");
  EXPECT_EQ(std::string(window->MaintenanceLabel()->Text()), "7");
  EXPECT_EQ(std::string(window->ProductionDaysLabel()->Text()), "9999" + days);
  EXPECT_EQ(std::string(window->DeliveryDaysLabel()->Text()), "3" + days);
}

TEST_F(ManufactureOrderWindowTest, ASecondFacilitiesOrderStartsOnTheKindOfTheFirst) {
  ManufactureOrderWindow* first = Open(0xA0);
  ASSERT_NE(first, nullptr);
  ASSERT_GE(first->KindBox()->Items().AllItems().size(), 2u) << "two facility types to choose from";
  // The last kind is taken, and at least two are required above, so that the choice can differ
  // from the one a new window starts on.
  const ui::QorListItem* other = first->KindBox()->Items().AllItems().back();
  first->KindBox()->SelectItemById(other->item_id);
  Pump();
  const TypeKey chosen = first->ShownKind();
  // Were the chosen kind empty, the comparison with the second window could hold without anything
  // having been remembered.
  ASSERT_NE(chosen, TypeKey());
  minwin::PostMessageA(first->Handle(), minwin::WM_KEYDOWN, 13, 1);
  Pump();
  ASSERT_EQ(extensions_.human->submitted.size(), 1u);
  EXPECT_EQ(Submitted(0).GetProductType(), chosen);
  // This is a new order and a new window; only the kind carries over from the first. Escape then
  // closes it without adding to the submitted orders.
  ManufactureOrderWindow* second = Open(0xA0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->ShownKind(), chosen);
  minwin::PostMessageA(second->Handle(), minwin::WM_KEYDOWN, 27, 1);
  Pump();
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(extensions_.human->submitted.size(), 1u) << "Escape sends nothing";
}

TEST_F(ManufactureOrderWindowTest, OpenAnswersZeroWithoutScreenOrderOrTypeAndLeavesTheOrderWithTheCaller) {
  std::unique_ptr<ManufactureOrderBase> none;
  EXPECT_EQ(ManufactureOrderWindow::Open(Screen(), none), 0);
  std::unique_ptr<ManufactureOrderBase> order = Order(0xA4);
  // The order is passed by reference and taken only on success, so a refused call must leave the
  // caller's pointer filled.
  EXPECT_EQ(ManufactureOrderWindow::Open(nullptr, order), 0);
  EXPECT_NE(order, nullptr);
  // Over no build queue there is nothing to build.
  std::unique_ptr<MessageBase> message(CreatePlayerMessage(kManufactureOrder212));
  std::unique_ptr<ManufactureOrderBase> empty(dynamic_cast<ManufactureOrderBase*>(message.release()));
  ASSERT_NE(empty, nullptr);
  // The side is set but no manager is inserted, so the order has no queue whose types could be
  // listed.
  empty->SetSide(1);
  EXPECT_EQ(ManufactureOrderWindow::Open(Screen(), empty), 0);
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(Window(), nullptr);
}

TEST_F(ManufactureOrderWindowTest, ASecondOrderWhileTheWindowIsOpenIsRefusedAndStaysWithTheCaller) {
  ManufactureOrderWindow* first = Open(0xA4);
  ASSERT_NE(first, nullptr);
  // A shipyard order against an open training window: the refusal does not depend on the two being
  // of the same kind.
  std::unique_ptr<ManufactureOrderBase> second = Order(0xA2);
  ASSERT_NE(second, nullptr);
  // Keeps the address so the test can tell that the caller still holds this very order, and not
  // just some order.
  const ManufactureOrderBase* held = second.get();
  EXPECT_EQ(ManufactureOrderWindow::Open(Screen(), second), 0);
  EXPECT_EQ(second.get(), held);
  EXPECT_EQ(Window(), first);
}

}  // namespace
}  // namespace qor::dialogs
