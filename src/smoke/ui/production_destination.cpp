/*
 * Plays six rounds of retargeting a build queue through injected mouse clicks and undoes each
 * round before the next. A round finds a manager, opens its system window, picks the menu entry,
 * looks for a system that a trial order accepts, clicks it and takes the resulting order out of
 * the player's queue. That order is then validated and its commands run here, with the manager's
 * old target, progress and product parents recorded beforehand for the comparison and the restore.
 * The rounds share one click clock, the galaxy window and the player's message ids, so each must
 * leave no pending order and the next id where it found it.
 */
#include "smoke/ui/production_destination.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "app/qorvessan_application.h"
#include "core/base/check_result.h"
#include "core/base/notify_context.h"
#include "core/base/object_key_set.h"
#include "core/base/order_type_ids.h"
#include "core/objects/typed_lookup.h"
#include "minwin/input_state.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "sim/commands/manager_commands.h"
#include "sim/event_execution.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/order_base.h"
#include "sim/orders/manufacture_orders.h"
#include "smoke/ui/first_ticks.h"
#include "smoke/ui/galaxy_view.h"
#include "smoke/ui/native_ui_smoke.h"
#include "smoke/ui/smoke_check.h"
#include "smoke/ui/window_pump.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/sector_window.h"
#include "ui/map/system_window.h"
#include "ui/player/human_player.h"
#include "ui/toolkit/menu_window_base.h"
#include "ui/toolkit/popup_menu_window.h"
#include "world/manu_mgr.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor::smoke {

namespace {

// Two passes over the three rows: turns 0 to 2 take rows 1, 2, 3 and turns 3 to 5 take them again.
constexpr int32_t kTurns = 6;
// Turns from this one on click the target on the galaxy display, the earlier ones in a sector window.
constexpr int32_t kFirstGalaxyTurn = 3;
// The manufacturing kinds the system window's rows 1 to 3 show.
constexpr int32_t kRowKinds[3] = {0, 2, 1};
// The galaxy view the turns run under; ClickOnDisplay selects it again after its click with no
// view.
constexpr int32_t kTargetView = 17;
constexpr int32_t kTargetingMode = 2;
constexpr int32_t kNormalMode = 1;
constexpr int32_t kLeftButton = 1;
constexpr int32_t kRightButton = 2;
constexpr int32_t kSystemIconCentre = map::kSystemIconSize / 2;

// A false condition throws, so the code after a Check may rely on it; RunTurn dereferences the
// pointers it has checked this way.
void Check(bool condition, std::string_view label) { RequireCheck(condition, kProductionDestinationPrefix, label); }

// Whole clicks through the platform's input injection, stamped by a clock of the group's own.
class ClickInjector {
 public:
  static constexpr uint32_t kClockStart = 3000000;

  void Click(minwin::HWND window, int32_t x, int32_t y, int32_t button) {
    // The clock moves on before the press, so the first click is pressed at 3001000 and released
    // at 3001050, the second pressed at 3002000. No two clicks share a time stamp, and a release
    // is always earlier than the next press.
    constexpr uint32_t kBetweenClicks = 1000;
    constexpr uint32_t kPressToRelease = 50;
    minwin::POINT point{x, y};
    // Callers give client coordinates of the window; the injected events need screen coordinates,
    // so the point is converted in place.
    minwin::ClientToScreen(window, &point);
    clock_ms_ += kBetweenClicks;
    minwin::PostPointerMove(point.x, point.y);
    // The queue is pumped after each of the three events, so the window has handled the move
    // before the press and the press before the release, and the caller sees the effect of the
    // click on return.
    PumpQueuedMessages();
    minwin::PostPointerButton(button, true, clock_ms_, point.x, point.y);
    PumpQueuedMessages();
    minwin::PostPointerButton(button, false, clock_ms_ + kPressToRelease, point.x, point.y);
    PumpQueuedMessages();
  }

 private:
  uint32_t clock_ms_ = kClockStart;
};

// The side's systems in key order, those under the SideRoot passed over.
template <class Visit>
void ForEachSystem(int32_t side, Visit visit) {
  for (auto* system = SideFirstInTypeRange<System>(side, lookup_range::kSystem, 1); system != nullptr;
       system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 1)) {
    // The visitor returns true to go on and false to stop the walk.
    if (!visit(*system)) return;
  }
}

// The side's manager of the kind with queued products, else the last one of the side found.
ManuMgr* FindManager(int32_t side, int32_t kind) {
  ManuMgr* found = nullptr;
  ForEachSystem(side, [&](System& system) {
    ManuMgr* manager = system.FindManuMgr(kind);
    // A system in the side's range may have no manager of this kind or one controlled by another
    // side; both are passed over.
    if (manager == nullptr || manager->GetControlKind() != side) return true;
    found = manager;
    // The walk stops at the first manager with something left to build. With remaining counts 0,
    // 0, 4, 2 the third is returned; with 0, 0, 0 the last one, whose empty queue gives the later
    // product checks nothing to look at. Null when the side has no such manager.
    return manager->GetRemainingGameObjCount() <= 0;
  });
  return found;
}

// Takes the window into the galaxy screen's children and shows it; the label fails when it could not be
// created or registered (its handle then destroyed).
template <class Window>
Window* OpenChild(map::GalaxyWindow& galaxy, std::unique_ptr<Window> window, std::string_view label) {
  if (window->Create(false) && galaxy.Children().Insert(window.get())) {
    // Once registered, the window is let go by the unique_ptr and belongs to the galaxy screen's
    // children; RunTurn ends it with CloseChild by its id.
    Window* shown = window.release();
    shown->Show(minwin::SW_SHOW);
    return shown;
  }
  // The handle goes first because the Check below throws; the window object itself is then
  // destroyed with the parameter.
  if (window->Handle() != 0) minwin::DestroyWindow(window->Handle());
  Check(false, label);
  return nullptr;
}

// The centre of the system's icon on the galaxy display when the display's own hit test there finds that
// system; false otherwise.
bool GalaxyTargetPoint(const map::GalaxyWindow& galaxy, ObjectKey system, minwin::POINT& point) {
  const map::SystemItem* item = galaxy.FindSystemItem(system.GetInstance());
  if (item == nullptr) return false;
  // The item's position is the upper left corner of its icon. The point is written before the hit
  // test, so it means a usable target only when the function returns true.
  point = minwin::POINT{item->x + kSystemIconCentre, item->y + kSystemIconCentre};
  // Where icons overlap, the hit test can answer with a neighbour, and a click there would target
  // the wrong system.
  const map::SystemItem* hit = galaxy.SystemItemAt(point.x, point.y);
  return hit != nullptr && hit->key == system;
}

// The first system of the side that a destination order of the pending order's managers accepts; on the
// galaxy display only systems its hit test finds count.
System* FindDestination(int32_t side, const OrderBase& pending, const map::GalaxyWindow& galaxy, bool on_display) {
  System* found = nullptr;
  ForEachSystem(side, [&](System& system) {
    if (system.GetControlKind() != side) return true;
    minwin::POINT point{};
    if (on_display && !GalaxyTargetPoint(galaxy, system.GetKey(), point)) return true;
    // A separate trial order with the same managers is validated for each candidate, so the galaxy
    // window's pending order stays as it is. The trial is dropped at the end of the visit and
    // never reaches the player's queue.
    DestinationOrder order;
    order.SetSide(side);
    order.CopyObjects(pending.Objects());
    order.SetTarget(system.GetKey());
    CheckResult result;
    if (order.ValidateForExecution(&result) == 0) return true;
    found = &system;
    return false;
  });
  return found;
}

// Items of other types in the list are skipped. The marker belongs to the sector window and may be
// used only while that window is open. Null when the system is not shown there.
const map::SectorSystemItem* FindPlanetMarker(const map::SectorWindow& sector, ObjectKey system) {
  for (const ui::QorListItem* item : sector.SystemItems().AllItems()) {
    const auto* planet = dynamic_cast<const map::SectorSystemItem*>(item);
    if (planet != nullptr && planet->key == system) return planet;
  }
  return nullptr;
}

// Whole-number halves: a rect from 10 to 31 across gives 20.
minwin::POINT CentreOf(const ui::RECT& rect) {
  return minwin::POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Clicks the target on the galaxy display with the screen's dialogs hidden, as nothing may stand over it.
// The first galaxy turn first clicks with no display mode, which must neither submit nor keep targeting,
// and then starts the targeting anew.
void ClickOnDisplay(map::GalaxyWindow& galaxy, player::HumanPlayer& human, ClickInjector& clicks,
                    ObjectKey manager, ObjectKey target, bool check_no_display) {
  // Only children visible now are noted, so one that was already hidden is not shown by the loop
  // at the end.
  std::vector<ui::QorWindow*> hidden;
  galaxy.Children().ForEach([&hidden](ui::QorWindow& child) {
    if (child.Handle() != 0 && minwin::IsWindowVisible(child.Handle())) hidden.push_back(&child);
  });
  for (ui::QorWindow* child : hidden) child->Hide();
  const map::SystemItem* item = galaxy.FindSystemItem(target.GetInstance());
  Check(item != nullptr, "destination planet marker exists");
  const minwin::POINT centre{item->x + kSystemIconCentre, item->y + kSystemIconCentre};
  if (check_no_display) {
    // A submitted order would be filed under the next id and move it on, so an unchanged id shows
    // that the click submitted nothing.
    const uint32_t next_id = human.GetNextId();
    galaxy.SelectView(map::kNoView, nullptr, 0);
    clicks.Click(galaxy.Handle(), centre.x, centre.y, kLeftButton);
    Check(human.GetNextId() == next_id && galaxy.PendingOrder() == nullptr,
          "disabled galaxy display does not target stale planet markers");
    // The click without a view has ended the targeting, so the view is selected again and a new
    // order for the same single manager, with no target yet, is put up for the real click.
    galaxy.SelectView(kTargetView, nullptr, 0);
    ObjectKeyValueSet managers;
    managers.InsertValue(manager, 0);
    galaxy.BeginOrderTargeting(human.MakeOrder(kDestinationOrder, managers, ObjectKey::Null()));
  }
  clicks.Click(galaxy.Handle(), centre.x, centre.y, kLeftButton);
  for (ui::QorWindow* child : hidden) child->Show(minwin::SW_SHOW);
}

// The order filed under the id, taken out of the player's queue with the next id set back to it.
std::unique_ptr<OrderBase> TakeSubmittedOrder(player::HumanPlayer& human, uint32_t id) {
  std::unique_ptr<SidedMessage> message = human.TakeQueuedMessage(id);
  // With next id 40 before the click, the order is filed under 40, taken out, and the next id goes
  // back to 40, so the queue numbering looks as if nothing had been submitted.
  human.RestoreMessageIds(id, human.GetIdBase());
  // The cast gives null for a missing message as well as for one that is no order. On either, or
  // on an order of another type, the function returns null and the message is destroyed by its
  // holder.
  auto* order = dynamic_cast<OrderBase*>(message.get());
  if (order == nullptr || order->TypeId() != kDestinationOrder) return nullptr;
  // Both pointers mean the same object, so the message holder must let go before the order's
  // holder takes it, or it would be deleted twice.
  message.release();
  return std::unique_ptr<OrderBase>(order);
}

// Runs the order's commands and checks that each moved its products where it said; the order has been
// validated, which built them.
void RunDestinationCommands(const OrderBase& order) {
  if (order.Commands() == nullptr) return;
  for (EventBase* event : order_base_detail::QueuedEvents(*order.Commands())) {
    // Every queued event is executed, but only destination commands are examined, each straight
    // after its own run. Their entries pair the new parent as first key with the product as second
    // key.
    ExecuteEvent(*event);
    const auto* command = dynamic_cast<const DestinationCommand*>(event);
    if (command == nullptr) continue;
    for (const auto& [parent, node] : command->Entries().GetItems()) {
      const GameObj* product = FindGameObj(static_cast<const ObjectKeyPairNode&>(*node).GetSecondKey());
      ObjectKey now;
      Check(product != nullptr && product->GetParentKey(&now) != 0 && now == parent,
            "destination command moves every queued product to its assigned parent");
    }
  }
}

void RunTurn(UiSmokeRun& run, player::HumanPlayer& human, ClickInjector& clicks, int32_t turn) {
  map::GalaxyWindow& galaxy = *run.Galaxy();
  const int32_t side = run.Side();
  // Turn 4 gives row 2, whose kind is kRowKinds[1], that is 2: the kinds do not follow the row
  // numbers.
  const int32_t row = turn % 3 + 1;
  ManuMgr* manager = FindManager(side, kRowKinds[row - 1]);
  Check(manager != nullptr, "production destination manager exists");
  // The key is kept because the pending order and the later lookup of the manager both go by key.
  const ObjectKey manager_key = manager->GetKey();
  auto* system = dynamic_cast<System*>(manager->GetParent());

  auto* panel = OpenChild(galaxy,
                          std::make_unique<map::SystemWindow>(run.Application().Module(), 20, 20, 235, 331, &galaxy,
                                                              kDestinationSystemWindowId, system),
                          "production destination panel created");
  const ui::RECT& row_rect = panel->Row(row).rect;
  clicks.Click(panel->Handle(), row_rect.left + 10, row_rect.top + 10, kRightButton);
  ui::PopupMenuWindow* menu = ui::PopupMenus().open;
  Check(menu != nullptr, "right click opens production menu");
  const HeldMenuEntry destination = FindDestinationMenuEntry(*menu);
  Check(destination.entry != nullptr, "production menu offers enabled Destination");
  // The entry may sit in a cascade that is not open, and injected input reaches only shown
  // windows, so the menu that holds it is shown before the click.
  destination.menu->Show(minwin::SW_SHOW);
  clicks.Click(destination.menu->Handle(), destination.entry->Rect().left + 2, destination.entry->Rect().top + 2,
               kLeftButton);
  Check(galaxy.MouseMode() == kTargetingMode && galaxy.PendingOrder() != nullptr,
        "Destination menu starts target selection");
  Check(minwin::GetCapture() == galaxy.Handle(), "destination targeting retains mouse capture");
  // This reference is for use before the target click; after it the galaxy window no longer has a
  // pending order.
  const OrderBase& pending = *galaxy.PendingOrder();
  Check(pending.TypeId() == kDestinationOrder && pending.Objects().Find(manager_key) != nullptr,
        "destination target selection preserves selected production manager");

  const bool on_display = turn >= kFirstGalaxyTurn;
  System* destination_system = FindDestination(side, pending, galaxy, on_display);
  Check(destination_system != nullptr, "valid production destination exists");
  const ObjectKey target = destination_system->GetKey();
  // The sector window is opened in the galaxy turns too, where its marker is checked but not
  // clicked; ClickOnDisplay hides the window meanwhile.
  auto* sector = OpenChild(galaxy,
                           std::make_unique<map::SectorWindow>(
                               run.Application().Module(), 270, 20, 235, 360, &galaxy, galaxy.Background(),
                               kDestinationSectorWindowId, dynamic_cast<Sector*>(destination_system->GetParent())),
                           "production destination target panel created");
  // Read before the click, as this is the id the submitted order will be filed under.
  const uint32_t next_id = human.GetNextId();
  const map::SectorSystemItem* marker = FindPlanetMarker(*sector, target);
  Check(marker != nullptr, "destination planet marker exists");
  if (on_display) {
    ClickOnDisplay(galaxy, human, clicks, manager_key, target, turn == kFirstGalaxyTurn);
  } else {
    const minwin::POINT centre = CentreOf(marker->rect);
    clicks.Click(sector->Handle(), centre.x, centre.y, kLeftButton);
  }
  Check(galaxy.MouseMode() == kNormalMode && galaxy.PendingOrder() == nullptr,
        "target click completes production destination selection");
  const std::unique_ptr<OrderBase> order = TakeSubmittedOrder(human, next_id);
  Check(order != nullptr, "target click submits production destination order");
  Check(order->GetTarget() == target, "destination order targets clicked system");

  // Looked up by key alone, not through the side's range as in FindManager; the saved values, the
  // checks and the restore all use this object.
  ManuMgr* master = FindManuMgr(manager_key);
  Check(master != nullptr, "production destination manager exists");
  const ObjectKey saved_target = master->GetTargetKey();
  const int32_t saved_completed = master->GetCompletedPointCount();
  // Each product is recorded with its present parent, parent first, before the commands move it;
  // afterwards the old places could no longer be read from the products.
  ObjectKeyPairSet parents;
  for (const auto& [product_key, node] : master->GetQueueKeys().GetItems()) {
    const GameObj* product = FindGameObj(product_key);
    ObjectKey parent;
    Check(product != nullptr && product->GetParentKey(&parent) != 0, "queued product has a parent");
    parents.InsertPair(parent, product_key);
  }
  CheckResult result;
  // More than a check: validation builds the commands that the next call runs, so the two must
  // stay in this order.
  Check(order->ValidateForExecution(&result) != 0, "submitted destination remains valid");
  RunDestinationCommands(*order);
  Check(master->GetTargetKey() == target, "production destination matches submitted order");
  Check(master->GetCompletedPointCount() == saved_completed, "changing destination preserves production progress");
  // The restore is itself the checked call: it puts back the products' parents and the old target,
  // so the next turn starts from the state this one found.
  Check(master->RestoreDestination(parents, saved_target, NotifyContext()) != 0,
        "production destination restored after check");
  // The next turn opens new windows under the same two ids, so both are closed here.
  galaxy.CloseChild(kDestinationSectorWindowId);
  galaxy.CloseChild(kDestinationSystemWindowId);
}

}  // namespace

// An entry's own command is tested before its cascade is searched. The result names the innermost
// menu, as the entry's rect is used for a click in that menu's window, not in the popup's.
HeldMenuEntry FindDestinationMenuEntry(ui::MenuWindowBase& menu) {
  for (const auto& [id, node] : menu.Entries().GetItems()) {
    auto* entry = dynamic_cast<ui::MenuItem*>(node.get());
    if (entry == nullptr) continue;
    if (ui::MenuEntryCommand(*entry) == kDestinationOrder) return HeldMenuEntry{&menu, entry};
    if (entry->Submenu() != nullptr) {
      if (const HeldMenuEntry found = FindDestinationMenuEntry(*entry->Submenu()); found.entry != nullptr) {
        return found;
      }
    }
  }
  return HeldMenuEntry{};
}

void RunProductionDestination(UiSmokeRun& run) {
  GameSession* session = CurrentGameSession();
  auto* human = session != nullptr ? dynamic_cast<player::HumanPlayer*>(session->GetLocalHuman()) : nullptr;
  Check(human != nullptr && run.Galaxy() != nullptr, "production destination manager exists");
  map::GalaxyWindow& galaxy = *run.Galaxy();
  // The galaxy screen takes no clicks in a game's first ticks.
  RunPastFirstTicks(run);
  // A failed turn may leave the production menu open; it goes with the group.
  run.Restore([] {
    if (ui::PopupMenus().open != nullptr) ui::ClosePopupMenu();
  });
  // Taken before the view is changed, so it holds the view the group found.
  const SavedGalaxyView saved = SavedGalaxyView::Of(galaxy);
  galaxy.SelectView(kTargetView, nullptr, 0);
  // One injector serves all turns, so its stamps keep rising. Each turn makes three clicks and the
  // first galaxy turn a fourth, 19 in all, with the last press at 3019000.
  ClickInjector clicks;
  for (int32_t turn = 0; turn < kTurns; ++turn) RunTurn(run, *human, clicks, turn);
  saved.WriteBack(galaxy);
}

}  // namespace qor::smoke
