// The classic AI player: the controller that lets the computer play a side. It builds its model of the
// galaxy during set-up, keeps it current from its side's notifications, and schedules its fourteen tasks,
// one small piece of work per call, within a budget of counted orders per game day.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_order_watch.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_task_set.h"
#include "core/base/random_generator.h"
#include "sim/orders/object_orders.h"
#include "sim/player_controller.h"

namespace qor {

class OrderBase;

class AiPlayer : public NoticeGroupController {
 public:
  // Where the player stands: restored and not yet loaded, build the model, create the tasks, issue
  // orders, refresh the model, update the tasks.
  enum Phases : int32_t {
    kRestoredPhase = 0,
    kBuildPhase = 1,
    kCreateTasksPhase = 2,
    kOrdersPhase = 3,
    kRefreshPhase = 4,
    kUpdatePhase = 5,
  };
  // Counted orders per game day once set-up has ended.
  static constexpr int32_t kOrderBudget = 10;
  // The order kind that does not count against the budget: a rename changes nothing of the game's
  // balance.
  static constexpr int32_t kUncountedOrderTypeId = RenameOrder::kTypeId;
  // The kinds in the order the tasks are created.
  static constexpr int32_t kTaskCreationOrder[AiTaskSet::kKindCount] = {13, 2, 1, 3, 6, 7, 4, 5, 8, 9, 10, 11, 12, 14};
  // Calls in a row in which the served task gives no order and does not finish, after which its turn
  // ends: a stage machine caught in a loop cannot hold the game.
  static constexpr int32_t kMaxCallsWithoutOrder = 256;

  // Blank, for a saved game to fill (phase 0).
  AiPlayer();
  // A new player of the side (1 or 2), about to build its model (phase 1).
  explicit AiPlayer(int32_t side);
  ~AiPlayer() override;

  int32_t Kind() const override { return kAiKind; }
  // One set-up step; 1 once the tasks exist and the budget is set.
  int32_t SetUp() override;
  // Every message of the other side offered to the AI goes on.
  int32_t ObserveMessage(SidedMessage&) override { return 1; }
  // One unit of the per-step work: a refresh step, one task update or one order; 1 when the player has
  // finished its work for this step.
  int32_t Step() override;
  // Drains one completed notice group per frame.
  void Poll() override;
  void OnNewDay() override;
  void AskBattleChoice(int32_t tick, ObjectKey battle_key, int32_t value) override;
  void AskBattleDone(int32_t tick, ObjectKey battle_key, int32_t value) override;
  // An AI side never keeps the game waiting: it answers every hold at once.
  void SetHold(int32_t step) override;
  void ReleaseHold(int32_t side) override;
  // Whether an order a task made may go out; the classic AI vetoes nothing.
  virtual bool FilterOrder(OrderBase& order);

  // The controller part, the world model, the notice groups, the task set, the phase, the current
  // task's id, the five words (reserved, day counter, order count, reset period, order budget) and the
  // state of the player's own generator.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  int32_t GetPhase() const { return phase_; }
  int32_t GetOrderCount() const { return order_count_; }
  int32_t GetOrderBudget() const { return order_budget_; }
  int32_t GetDayCounter() const { return day_counter_; }
  AiTaskBase* CurrentTask() const { return current_task_; }
  AiTaskSet& Tasks() { return tasks_; }
  const AiTaskSet& Tasks() const { return tasks_; }
  AiWorldModel& Model() { return model_; }
  const AiWorldModel& Model() const { return model_; }

  // What the side's notifications tell the model.
  void OnUiNotif600(int32_t capacity, int32_t allocated) override;
  void OnUiNotif120(int32_t new_value) override;
  void OnUiNotif128(int32_t new_value) override;
  void OnUiNotif140(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif141(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif142(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif143(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif144(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif149(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif14a(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif14b(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif14c(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif14d(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif14e(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif14f(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif150(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif151(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif152(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif153(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif154(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif155(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif156(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif160(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif125(int32_t, int32_t new_value) override { model_.NoteShipyardResearch(new_value); }
  void OnUiNotif126(int32_t, int32_t new_value) override { model_.NoteTrainingResearch(new_value); }
  void OnUiNotif127(int32_t, int32_t new_value) override { model_.NoteConstructionResearch(new_value); }
  // A fleet's assault, battle and bombard matter only when they start.
  void OnUiNotif180(ObjectKey key, int32_t new_value) override;
  void OnUiNotif182(ObjectKey key, int32_t new_value) override;
  void OnUiNotif183(ObjectKey key, int32_t new_value) override;
  void OnUiNotif1a0(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif1c0(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif1c1(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif1c2(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif1c3(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif1c4(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif1c5(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif1c6(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif1f0(ObjectKey key, int32_t new_value) override { model_.NoteMissionTaskStatus(key, new_value); }
  void OnUiNotif1f1(ObjectKey key, int32_t new_value) override { model_.NoteMissionCompletion(key, new_value); }
  void OnUiNotif370(ObjectKey key, ObjectKey old_key, ObjectKey new_key) override;
  void OnUiNotif200(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif380(ObjectKey key, ObjectKey, ObjectKey) override { model_.NoteObjectChanged(key); }
  void OnUiNotif1e0(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif1e1(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif1e2(ObjectKey key, int32_t) override { model_.NoteCharacterChanged(key); }
  void OnUiNotif102(ObjectKey key) override { model_.NoteObjectChanged(key); }
  void OnUiNotif300(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent) override;
  void OnUiNotif100(ObjectKey key, int32_t new_value) override;
  void OnUiNotif104(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif101(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif106(ObjectKey key, int32_t) override { model_.NoteObjectChanged(key); }
  void OnUiNotif107(ObjectKey key) override { model_.NoteObjectChanged(key); }
  void OnUiNotif500(ObjectKey key) override { model_.NoteShipRenamed(key); }
  void OnUiNotif302(ObjectKey key, ObjectKey location) override;
  // Destroyed by sabotage (object, last location).
  void OnUiNotif305(ObjectKey key, ObjectKey location) override;

 protected:
  // Sends an accepted order of the source (the watch, when one is installed, is told first); it counts
  // against the budget unless it is a rename. An order that would change nothing (a fleet sent where it
  // is) is dropped instead, unsent and uncounted: false. A derived player's own orders go the same way.
  bool SendOrder(std::unique_ptr<OrderBase> order, const AiOrderSource& source);

  // While it lives, the rules' rolls of the current campaign draw from the player's own generator (seeded
  // from the game's seed and the side on first use): a side's AI runs on one computer only, so what it
  // chooses must not move the game's generator, which both computers of a linked game share.
  class OwnRolls {
   public:
    explicit OwnRolls(AiPlayer& player);
    ~OwnRolls();
    OwnRolls(const OwnRolls&) = delete;
    OwnRolls& operator=(const OwnRolls&) = delete;

   private:
    RandomGenerator* saved_;
  };

 public:
  // The dispatch of the side's notifications runs under the player's own rolls too.
  void ReceiveNotification(std::unique_ptr<NotifPayload> payload) override;
  const RandomGenerator& OwnGenerator() const { return random_; }

 private:
  int32_t StepOrders();
  int32_t StepInPhase();
  // Answers the session's vote for this side, which releases the hold on both controllers.
  void AnswerHold();

  int32_t phase_ = kRestoredPhase;
  AiTaskSet tasks_;
  AiTaskBase* current_task_ = nullptr;
  // Not saved: a loop this long is a fault of the task, and its turn ends either way.
  int32_t calls_without_order_ = 0;
  AiWorldModel model_;
  int32_t reserved_word_ = 0;
  int32_t day_counter_ = 0;
  int32_t order_count_ = 0;
  int32_t reset_period_ = 0;
  int32_t order_budget_ = 0;
  RandomGenerator random_;
};

}  // namespace qor
