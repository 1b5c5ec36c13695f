// The session and human facade: one lookup, one forwarded call, a fixed answer without a session.
#include "sim/session_facade.h"

#include <utility>

#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "sim/message_base.h"

namespace qor {

namespace {

// The call's answer on the current session; `fallback` without one.
template <class Result, class Call>
Result OnSession(Result fallback, Call call) {
  // The session is looked up afresh on each call and never kept here, so a session created or
  // replaced between two facade calls is picked up by the next one.
  GameSession* session = CurrentGameSession();
  return session != nullptr ? call(*session) : fallback;
}

// The form for calls without an answer. The argument count picks the overload: a fallback and a
// call select the one above, a call alone selects this one.
template <class Call>
void OnSession(Call call) {
  if (GameSession* session = CurrentGameSession()) call(*session);
}

// The call's answer on the current session's local human; `fallback` without one.
template <class Result, class Call>
Result OnHuman(Result fallback, Call call) {
  GameSession* session = CurrentGameSession();
  // The seat is asked for only after the session is known to exist. A missing session and a
  // session without a local human both end in the same fallback.
  HumanSeat* seat = session != nullptr ? session->GetLocalSeat() : nullptr;
  return seat != nullptr ? call(*seat) : fallback;
}

template <class Call>
void OnHuman(Call call) {
  GameSession* session = CurrentGameSession();
  if (HumanSeat* seat = session != nullptr ? session->GetLocalSeat() : nullptr) call(*seat);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The player phases

int32_t SessionSetupStep(int32_t* flag) {
  // Without a session `*flag` is not written, so a caller that reads it afterwards must have set
  // it beforehand.
  return OnSession<int32_t>(1, [flag](GameSession& session) { return session.SetupStep(flag); });
}

int32_t SessionStepHandshake(uint32_t step) {
  return OnSession<int32_t>(1, [step](GameSession& session) { return session.SyncTicks(step); });
}

int32_t SessionDeliverQueued() {
  return OnSession<int32_t>(1, [](GameSession& session) { return session.DeliverQueued(); });
}

int32_t SessionResetQueues() {
  return OnSession<int32_t>(1, [](GameSession& session) { return session.ResumeQueues(); });
}

int32_t SessionRoundStep() {
  // The fallback is 0 here, unlike the 1 of the four calls above, so a caller cannot treat the
  // answers of all phases alike when no session exists.
  return OnSession<int32_t>(0, [](GameSession& session) { return session.RoundStep(); });
}

void SessionRefreshDay() {
  OnSession([](GameSession& session) { session.EndStep(); });
}

void SessionDailyUpdate() {
  OnSession([](GameSession& session) { session.NewDay(); });
}

int32_t SessionPlayersInStep() {
  return OnSession<int32_t>(1, [](GameSession& session) { return session.PlayersInStep(); });
}

void SessionPollPlayers() {
  OnSession([](GameSession& session) { session.PollPlayers(); });
}

int32_t SessionPlayersIdle() {
  // A missing session reads as not idle here, while SessionPlayersInStep reads it as in step.
  return OnSession<int32_t>(0, [](GameSession& session) { return session.NeitherHolding(); });
}

// ---------------------------------------------------------------------------------------------
// Messages, votes, holds, battles

void SessionDeliverMessage(std::unique_ptr<MessageBase> message, int32_t side) {
  // The by-value pointer owns the message. It is moved on only when a session exists; otherwise it
  // still holds the message on return and its destruction deletes it.
  if (GameSession* session = CurrentGameSession()) session->DeliverMessage(std::move(message), side);
}

void SessionDropNoticeGroup(uint32_t id) {
  OnSession([id](GameSession& session) { session.ReleaseHeldMessage(id); });
}

std::vector<uint32_t> SessionNoticeGroupIds() {
  // The result type is spelled out because an empty brace list gives the template nothing to
  // deduce it from.
  return OnSession<std::vector<uint32_t>>({}, [](GameSession& session) { return session.HeldMessageIds(); });
}

int32_t SessionStartVote(uint32_t step) {
  return OnSession<int32_t>(0, [step](GameSession& session) { return session.StartVote(step); });
}

void SessionAnswerVote(int32_t side) {
  OnSession([side](GameSession& session) { session.AnswerVote(side); });
}

void SessionSetPlayersHold(int32_t value) {
  OnSession([value](GameSession& session) { session.SetPlayersHold(value); });
}

void SessionAcknowledge(UiNotice* notice) {
  OnSession([notice](GameSession& session) { session.Acknowledge(notice); });
}

void SessionAskBattleType(int32_t tick, ObjectKey battle_key, int32_t value) {
  OnSession([=](GameSession& session) { session.AskBattleChoice(tick, battle_key, value); });
}

void SessionCollectBattleType(int32_t* decided, int32_t* all_resolve, float* side1_weight, float* side2_weight) {
  // The four pointers are copied, not what they point to, so the session writes straight into the
  // caller's variables. Without a session none of the four is touched; set them before the call.
  OnSession([=](GameSession& session) { session.CollectBattleChoices(decided, all_resolve, side1_weight, side2_weight); });
}

void SessionAskBattleDone(int32_t tick, ObjectKey battle_key, int32_t value) {
  OnSession([=](GameSession& session) { session.AskBattleDone(tick, battle_key, value); });
}

void SessionCollectBattleDone(int32_t* done) {
  // As with the battle type, `*done` keeps its earlier value when there is no session.
  OnSession([done](GameSession& session) { session.CollectBattleDone(done); });
}

void PostGameMessage(std::unique_ptr<SidedMessage> message) {
  // Null is dropped here; a real message is passed on without the session lookup that the other
  // calls make.
  if (message != nullptr) PostMessageToGame(std::move(message));
}

// ---------------------------------------------------------------------------------------------
// Other services

int32_t SessionLoad(io::istream& in) {
  // Creation may still leave no session, so the next line looks it up again instead of assuming
  // success. A session created here is not removed again when its Load fails.
  if (CurrentGameSession() == nullptr) CreateEmptyGameSession();
  return OnSession<int32_t>(0, [&in](GameSession& session) { return session.Load(in); });
}

int32_t SessionSave(io::ostream& out) {
  return OnSession<int32_t>(0, [&out](GameSession& session) { return session.Save(out); });
}

GameSession* SessionSetDisplayReady(int32_t value) {
  // The returned address doubles as the sign that the value was stored; a plain void call could
  // not tell the caller that.
  return OnSession<GameSession*>(nullptr, [value](GameSession& session) {
    session.SetDisplayReady(value);
    return &session;
  });
}

int32_t SessionRandom(int32_t n) {
  return OnSession<int32_t>(0, [n](GameSession& session) { return session.Random(n); });
}

int32_t SessionLocalHumanSide() {
  return OnSession<int32_t>(0, [](GameSession& session) { return session.LocalHumanSide(); });
}

int32_t SessionOpponentIsAi() {
  return OnSession<int32_t>(0, [](GameSession& session) { return session.OpponentIsAi(); });
}

uint32_t SessionNextId() {
  // Without a session repeated calls all answer 0, so the results are distinct ids only while a
  // session exists.
  return OnSession<uint32_t>(0, [](GameSession& session) { return session.NextId(); });
}

int32_t SessionAdvisorTimerStep(int32_t) {
  return OnSession<int32_t>(0, [](GameSession& session) { return session.AdvisorTimerStep(); });
}

GameSession* SessionAdvisorTimerReset(int32_t) {
  return OnSession<GameSession*>(nullptr, [](GameSession& session) {
    session.AdvisorTimerReset();
    return &session;
  });
}

void SessionSetAdvisorValues(int32_t kind, int32_t argument) {
  // This goes through the local human's seat, so a session alone is not enough for the values to
  // be stored.
  OnHuman([=](HumanSeat& seat) { seat.SetAdvisorValues(kind, argument); });
}

// ---------------------------------------------------------------------------------------------
// The local human

void HumanCommand(int32_t command, const ObjectKeyValueSet& objects, ObjectKey key, const char* text) {
  // Capturing by reference is sound because the call runs before this function returns; the seat
  // gets the caller's own object set, not a copy made here.
  OnHuman([&](HumanSeat& seat) { seat.DoCommand(command, objects, key, text); });
}

void HumanSubmitOrder(std::unique_ptr<MessageBase>& order, int32_t no_confirmation) {
  if (order == nullptr) return;
  // The order is captured by reference and moved inside the call. That keeps the move from
  // happening when there is no seat; moving it into the capture would empty the caller's pointer
  // in that case too.
  OnHuman([&](HumanSeat& seat) { seat.SubmitOrder(std::move(order), no_confirmation); });
}

void HumanSuspendSpeed() {
  // 1 suspends and 0, in HumanRestoreSpeed, restores. This layer keeps no count of the calls.
  OnHuman([](HumanSeat& seat) { seat.SuspendSpeed(1); });
}

void HumanRestoreSpeed() {
  OnHuman([](HumanSeat& seat) { seat.SuspendSpeed(0); });
}

int32_t HumanChooseMusicTrack() {
  return OnHuman<int32_t>(0, [](HumanSeat& seat) { return seat.ChooseMusicTrack(); });
}

int32_t HumanIsBusy() {
  return OnHuman<int32_t>(0, [](HumanSeat& seat) { return seat.IsBusy(); });
}

void HumanChooseBattleType(int32_t resolve, int32_t heavy, UiNotice* question) {
  OnHuman([=](HumanSeat& seat) { seat.ChooseBattleType(resolve, heavy, question); });
}

void HumanConfirmBattleDone(UiNotice* result) {
  OnHuman([result](HumanSeat& seat) { seat.ConfirmBattleDone(result); });
}

void HumanAdvisorNote(ObjectKey key) {
  OnHuman([key](HumanSeat& seat) { seat.AdvisorNote(key); });
}

void HumanAdvisorTopic(int32_t bits) {
  OnHuman([bits](HumanSeat& seat) { seat.RaiseAdvisorTopic(bits); });
}

void HumanSetAdvisorMute(int32_t on) {
  OnHuman([on](HumanSeat& seat) { seat.SetAdvisorMute(on); });
}

void HumanUpdateAdvisorMenu(MenuItemStates* states, int32_t refresh) {
  // The lookup is written out because both objects are needed: the seat updates the menu and the
  // session pokes the advisors, while OnHuman hands over only the seat.
  GameSession* session = CurrentGameSession();
  HumanSeat* seat = session != nullptr ? session->GetLocalSeat() : nullptr;
  if (seat == nullptr) return;
  seat->UpdateAdvisorMenu(states);
  // The poke comes after the menu update and is reached only with a local human, even though it is
  // a call on the session.
  if (refresh != 0) session->PokeAdvisor();
}

void HumanUpdateOptionsMenu(MenuItemStates* states) {
  OnHuman([states](HumanSeat& seat) { seat.UpdateOptionsMenu(states); });
}

NoticeMap* HumanMessageStore() {
  return OnHuman<NoticeMap*>(nullptr, [](HumanSeat& seat) { return seat.MessageStore(); });
}

void HumanQueueSelect(int32_t notice_id) {
  // The seat deletes the message with this id, so the id should not be expected to find it in the
  // store afterwards.
  OnHuman([notice_id](HumanSeat& seat) { seat.DeleteMessage(notice_id); });
}

void HumanQueueHold(int32_t on) {
  OnHuman([on](HumanSeat& seat) { seat.SetQueueHold(on); });
}

void HumanQueueSetEntry(int32_t category, int32_t bits) {
  OnHuman([=](HumanSeat& seat) { seat.SetCategoryBits(category, bits); });
}

int32_t HumanQueueGetEntry(int32_t category) {
  return OnHuman<int32_t>(0, [category](HumanSeat& seat) { return seat.GetCategoryBits(category); });
}

int32_t HumanQueueCount() {
  // The answer is the seat's default category bits, a bit set and not a number of entries.
  return OnHuman<int32_t>(0, [](HumanSeat& seat) { return seat.DefaultCategoryBits(); });
}

void HumanQueueReset(int32_t bits) {
  OnHuman([bits](HumanSeat& seat) { seat.ResetCategories(bits); });
}

void HumanClearQueueFlags(int32_t mask) {
  OnHuman([mask](HumanSeat& seat) { seat.ClearUnread(mask); });
}

void HumanSendChat(const char* text) {
  OnHuman([text](HumanSeat& seat) { seat.SendChat(text); });
}

int32_t HumanQueueIsIdle() {
  // Without a human the queue counts as idle, which agrees with HumanIsBusy answering 0: in both
  // cases nothing is reported as pending.
  return OnHuman<int32_t>(1, [](HumanSeat& seat) { return seat.QueueIsIdle(); });
}

}  // namespace qor
