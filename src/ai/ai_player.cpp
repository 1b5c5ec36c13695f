// The classic AI player's set-up, step cycle, order budget, answers and saved form.
#include "ai/ai_player.h"

#include <climits>
#include <utility>

#include "ai/tasks/ai_strategy_task.h"
#include "core/base/campaign.h"
#include "core/base/check_result.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/notif_payload.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/order_base.h"

namespace qor {

AiPlayer::AiPlayer() : NoticeGroupController(0, true) {}

AiPlayer::AiPlayer(int32_t side) : NoticeGroupController(side, true), phase_(kBuildPhase) {
  model_.SetSide(side);
  tasks_.SetSide(side);
}

AiPlayer::~AiPlayer() = default;

AiPlayer::OwnRolls::OwnRolls(AiPlayer& player) : saved_(CurrentCampaign().GetRulesGenerator()) {
  RandomGenerator& own = player.random_;
  if (own.GetState() == -1) {
    // Never the clock: both runs of one seed must choose alike.
    GameSettings settings;
    CopyCurrentGameSettings(&settings);
    const uint32_t game_seed = settings.seed >= 1 && settings.seed <= 0x7FFFFFFE ? uint32_t(settings.seed) : 1u;
    own.Seed(uint32_t((uint64_t(game_seed) * 48271u + uint64_t(player.GetSide() & 3)) % 0x7FFFFFFEu + 1u));
  }
  CurrentCampaign().SetRulesGenerator(&own);
}

AiPlayer::OwnRolls::~OwnRolls() { CurrentCampaign().SetRulesGenerator(saved_); }

void AiPlayer::ReceiveNotification(std::unique_ptr<NotifPayload> payload) {
  OwnRolls rolls(*this);
  NoticeGroupController::ReceiveNotification(std::move(payload));
}

int32_t AiPlayer::SetUp() {
  OwnRolls rolls(*this);
  switch (phase_) {
    case kBuildPhase:
      if (model_.Build() == 1) phase_ = kCreateTasksPhase;
      return 0;
    case kCreateTasksPhase:
      for (int32_t kind : kTaskCreationOrder) tasks_.Create(kind, &model_);
      order_budget_ = kOrderBudget;
      phase_ = kRefreshPhase;
      return 1;
    default:
      phase_ = kBuildPhase;
      return 0;
  }
}

int32_t AiPlayer::Step() {
  OwnRolls rolls(*this);
  return StepInPhase();
}

int32_t AiPlayer::StepInPhase() {
  switch (phase_) {
    case kRefreshPhase:
      if (model_.Refresh() == 1) phase_ = kUpdatePhase;
      return 0;
    case kUpdatePhase:
      if (current_task_ == nullptr) current_task_ = tasks_.FirstTask();
      if (current_task_ != nullptr) {
        current_task_->Refresh();
        current_task_ = tasks_.TaskAfter(*current_task_);
      }
      if (current_task_ == nullptr) phase_ = kOrdersPhase;
      return 0;
    case kOrdersPhase:
      return StepOrders();
    default:
      // Set-up has not finished: start the cycle with a refresh.
      phase_ = kRefreshPhase;
      return 0;
  }
}

int32_t AiPlayer::StepOrders() {
  if (order_count_ >= order_budget_) {
    phase_ = kRefreshPhase;
    return 1;
  }
  if (current_task_ == nullptr) {
    current_task_ = tasks_.NextReadyTask();
    calls_without_order_ = 0;
    if (current_task_ != nullptr) return 0;
    phase_ = kRefreshPhase;
    return 1;
  }
  AiTaskBase& task = *current_task_;
  task.SetPriority(0);
  std::unique_ptr<OrderBase> order = task.NextOrder();
  // An order that would change nothing is dropped unsent, as if the task had made none: it spends no
  // part of the budget and the next ready task may still have its turn.
  bool produced = order != nullptr;
  int32_t code = 0;
  if (produced) {
    // The order speaks for this side whatever its task wrote.
    order->SetSide(GetSide());
    CheckResult result;
    const bool accepted =
        FilterOrder(*order) && order->ValidateForExecution(&result) == 1 && !result.IsRefused();
    if (accepted) {
      produced = SendOrder(std::move(order), AiOrderSource{task.GetId(), ""});
    } else {
      if (AiOrderWatch* watch = CurrentCampaign().Find<AiOrderWatch>(); watch != nullptr) {
        watch->OrderRefused(GetSide(), AiOrderSource{task.GetId(), ""}, *order, result);
      }
      task.OnOrderRefused(&code, std::move(order));
    }
  }
  calls_without_order_ = produced ? 0 : calls_without_order_ + 1;
  if (task.IsDone() == 0 && calls_without_order_ < kMaxCallsWithoutOrder) return code;
  task.SetState(AiTaskBase::kIdle);
  current_task_ = nullptr;
  calls_without_order_ = 0;
  // A turn without an order lets the next ready task go on, unless the model has news to take in first.
  if (!produced && !model_.IsChanged()) return 0;
  phase_ = kRefreshPhase;
  return 1;
}

bool AiPlayer::FilterOrder(OrderBase&) { return true; }

bool AiPlayer::SendOrder(std::unique_ptr<OrderBase> order, const AiOrderSource& source) {
  AiOrderWatch* watch = CurrentCampaign().Find<AiOrderWatch>();
  if (order->ChangesNothing()) {
    if (watch != nullptr) watch->OrderDropped(GetSide(), source, *order);
    return false;
  }
  if (watch != nullptr) watch->OrderSent(GetSide(), source, *order);
  const bool counted = order->TypeId() != kUncountedOrderTypeId;
  SendMessage(std::move(order));
  if (counted) ++order_count_;
  return true;
}

void AiPlayer::Poll() { Notices().PopNoticeGroup(); }

void AiPlayer::OnNewDay() {
  // A saved counter at the top of the int range (a damaged save) stays there, and the period resets it.
  if (day_counter_ < INT32_MAX) ++day_counter_;
  if (reset_period_ <= day_counter_) {
    day_counter_ = 0;
    order_count_ = 0;
  }
}

void AiPlayer::AskBattleChoice(int32_t tick, ObjectKey battle_key, int32_t value) {
  OwnRolls rolls(*this);
  float weight = 0.0f;
  if (auto* task = dynamic_cast<AiTask13*>(tasks_.FindTask(AiTask13::kKindNumber))) {
    task->AnswerBattleChoice(battle_key, value, &weight);
  }
  SetBattleRequest(tick, battle_key);
  SetChoice(kChoiceResolve, weight);
}

void AiPlayer::AskBattleDone(int32_t tick, ObjectKey battle_key, int32_t) {
  SetBattleRequest(tick, battle_key);
  SetChoice(kChoiceDone, 0.0f);
}

void AiPlayer::AnswerHold() {
  if (auto* session = dynamic_cast<GameSession*>(&Link())) session->AnswerVote(GetSide());
}

void AiPlayer::SetHold(int32_t step) {
  SetHoldValue(step);
  AnswerHold();
}

void AiPlayer::ReleaseHold(int32_t side) {
  if (side == GetSide()) {
    SetHoldValue(0);
  } else if (GetHoldValue() != 0) {
    AnswerHold();
  }
}

// ---------------------------------------------------------------------------------------------
// Notifications

void AiPlayer::OnUiNotif600(int32_t capacity, int32_t) { model_.SetMaintenanceCapacity(capacity); }

void AiPlayer::OnUiNotif120(int32_t new_value) { model_.SetMaintenanceRequired(new_value); }

void AiPlayer::OnUiNotif128(int32_t new_value) {
  model_.NoteVictoryConditions(static_cast<uint32_t>(new_value));
}

void AiPlayer::OnUiNotif180(ObjectKey key, int32_t new_value) {
  if (new_value != 0) model_.NoteObjectChanged(key);
}

void AiPlayer::OnUiNotif182(ObjectKey key, int32_t new_value) {
  if (new_value != 0) model_.NoteObjectChanged(key);
}

void AiPlayer::OnUiNotif183(ObjectKey key, int32_t new_value) {
  if (new_value != 0) model_.NoteObjectChanged(key);
}

void AiPlayer::OnUiNotif370(ObjectKey key, ObjectKey, ObjectKey new_key) {
  model_.NoteObjectChanged(key);
  model_.NoteSystemReport(new_key);
}

void AiPlayer::OnUiNotif300(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent) {
  model_.NoteParentChange(key, old_parent, new_parent);
}

void AiPlayer::OnUiNotif100(ObjectKey key, int32_t) {
  model_.NoteControlChange(key);
  model_.NoteObjectChanged(key);
}

void AiPlayer::OnUiNotif305(ObjectKey key, ObjectKey location) { model_.NoteObjectLost(key, location); }

void AiPlayer::OnUiNotif302(ObjectKey key, ObjectKey location) {
  model_.NoteObjectChanged(location);
  model_.NoteObjectDestroyed(key);
}

// ---------------------------------------------------------------------------------------------
// Saved form

int32_t AiPlayer::Save(io::ostream& out) const {
  if (PlayerController::Save(out) == 0) return 0;
  if (model_.Save(out) == 0) return 0;
  if (Notices().SaveNoticeGroups(out) == 0) return 0;
  if (tasks_.Save(out) == 0) return 0;
  WriteInt32(out, phase_);
  WriteInt32(out, current_task_ != nullptr ? current_task_->GetId() : 0);
  WriteInt32(out, reserved_word_);
  WriteInt32(out, day_counter_);
  WriteInt32(out, order_count_);
  WriteInt32(out, reset_period_);
  WriteInt32(out, order_budget_);
  WriteInt32(out, random_.GetState());
  return io::IsStreamGood(out);
}

int32_t AiPlayer::Load(io::istream& in) {
  // Rebuilding the class catalogue breaks its ties with rolls: they must come from the player's own
  // generator (whose saved state is read last, so they leave no trace), never from the game's, which
  // the other computer would not move.
  OwnRolls rolls(*this);
  current_task_ = nullptr;
  if (PlayerController::Load(in) == 0) return 0;
  if (model_.Load(in) == 0) return 0;
  if (Notices().LoadNoticeGroups(in) == 0) return 0;
  if (tasks_.Load(in, &model_) == 0) return 0;
  int32_t words[7] = {};
  for (int32_t& word : words) ReadInt32(in, &word);
  if (!io::IsStreamGood(in) || random_.Read(in) == 0) return 0;
  const int32_t phase = words[0];
  // The model speaks for the controller's side; a side of its own is damage.
  // The player never writes a reset period but 0 nor a budget but its own (0 until set-up gives it one):
  // any other would lift the daily limit on orders.
  if (phase < kRestoredPhase || phase > kUpdatePhase || words[4] < 0 || words[5] != 0 ||
      (words[6] != 0 && words[6] != kOrderBudget) || model_.GetSide() != GetSide()) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  tasks_.SetSide(GetSide());
  phase_ = phase;
  current_task_ = words[1] != 0 ? tasks_.FindTask(words[1]) : nullptr;
  reserved_word_ = words[2];
  day_counter_ = words[3];
  order_count_ = words[4];
  reset_period_ = words[5];
  order_budget_ = words[6];
  return 1;
}

}  // namespace qor
