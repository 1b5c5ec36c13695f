// The game session's controllers, routing, votes, battle answers and saved form.
#include "sim/game_session.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "core/objects/host_hooks.h"
#include "core/base/save_stream.h"
#include "core/base/sim_log.h"
#include "core/objects/notif_payload.h"
#include "core/objects/typed_lookup.h"
#include "core/base/state_checksum_record.h"
#include "sim/game_manager.h"
#include "sim/message_base.h"
#include "sim/message_factory.h"
#include "sim/message_lockstep.h"
#include "sim/order_base.h"
#include "sim/orders/payload_message.h"
#include "sim/player_controller.h"
#include "world/side.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// The headless shell

GameShell::~GameShell() = default;

// Runs the two player controllers of a game, slot 0 for side 1 and slot 1 for side 2. Messages
// enter through DeliverMessage or, after a chain of checks, DeliverFromLink, and both end in
// Route, which queues them on their side's controller or holds them until ReleaseHeldMessage.
// Setup and rounds alternate between the players through the shared turn_index_. Replacement
// controllers are finished before Install puts them in, and local_human_, which points into a slot
// without owning it, must follow each change. The shell's default answers stand in where there is
// no screen.
std::unique_ptr<PlayerController> GameShell::CreateController(int32_t, int32_t) { return nullptr; }
// The side is ignored, so both sides get the same kind unless a derived shell answers differently.
int32_t GameShell::ConfiguredAiKind(int32_t) { return PlayerController::kAiKind; }
const char* GameShell::AiKindName(int32_t kind) {
  switch (kind) {
    case PlayerController::kAiKind:
      return "classic";
    case PlayerController::kQuarnAiKind:
      return "quarn";
    case PlayerController::kZorrinAiKind:
      return "zorrin";
    default:
      // A null name is how IsAiKind learns that a kind is not an AI. An AI kind without a name is
      // refused by CreateController, ChangeAiKind and SetAiKinds.
      return nullptr;
  }
}
// With no scratch store, Load fails on a saved game that has a mission repeat block but no human
// seat to read it into.
std::unique_ptr<MissionRepeatStore> GameShell::CreateScratchRepeatStore() { return nullptr; }
int32_t GameShell::GameMode() { return 1; }
int32_t GameShell::StepTimerDue() { return 1; }
void GameShell::ResetStepTimer() {}
void GameShell::ShowVoteNotice() {}
void GameShell::ShowWaitDialog() {}
void GameShell::CloseWaitDialog() {}
// The answer 1 lets the first PollPlayers call mark the display ready, so the controllers are
// polled from the second call on.
int32_t GameShell::GalaxyIsReady() { return 1; }
void GameShell::GalaxyBattlesFinished() {}
int32_t GameShell::AdvisorSpeechChance() { return 0; }
void GameShell::AdvisorSetResetFlag() {}
int32_t GameShell::IsLanGuest() { return 0; }
// The pointer is passed by reference so that an override can take the message over. Returning
// false with the pointer untouched leaves the message to the local routing in DeliverMessage.
bool GameShell::LanSubmit(std::unique_ptr<MessageBase>&, int32_t) { return false; }
void GameShell::QuitToPhase(int32_t) {}
int32_t GameShell::HasApplication() { return 0; }
int32_t GameShell::UiPhase() { return 0; }
int32_t GameShell::ApplicationDialogOpen() { return 0; }
void GameShell::RefreshStatusPanel() {}
int32_t GameShell::LanGameActive() { return 0; }
int32_t GameShell::MultiplayerGameFlag() { return 0; }
// Writes nothing and still answers 1, the success value, so that having no screen does not make a
// save fail.
int32_t GameShell::SaveScreenState(io::ostream&) { return 1; }
int32_t GameShell::LoadScreenState(io::istream&) { return 1; }
int32_t GameShell::CheckScreenState(io::istream&) { return 1; }

GameShell& DefaultGameShell() {
  // Built on the first call and kept until the program ends, so the bare shell pointer a session
  // keeps stays valid.
  static GameShell shell;
  return shell;
}

// ---------------------------------------------------------------------------------------------
// Construction

namespace {

// The state of a controller carried over to its replacement never comes near this.
constexpr uint64_t kControllerCopyBytes = uint64_t{64} << 20;

// Callers must check for -1 before they index controllers_, since any side other than 1 and 2
// gives it.
int32_t SlotOf(int32_t side) { return side == 1 ? 0 : side == 2 ? 1 : -1; }

// Whether an id of the side's range is one the peer's controller can send next: above the last id the
// peer's queue handed to the game (a lower one is stale) and within the window above it.
bool IdInPeerWindow(uint32_t id, int32_t side, uint32_t last_processed) {
  // Before the peer's first message was processed, the last id can lie below the side's range, so
  // the floor is then the id just before the range. If a range began at 1000 and the last id were
  // 0, the floor would be 999 and id 1000 would pass.
  const uint32_t floor = std::max(last_processed, type_range::FirstMessageIdOf(side) - 1);
  // The comparison has to come first: the ids are unsigned, and for an id below the floor the
  // difference would wrap to a huge number.
  return id > floor && id - floor <= GameSession::kLinkIdWindow;
}

// The message's saved form, or 0 when it is longer than the limit (or cannot be written).
uint64_t SavedSize(const MessageBase& message, uint64_t limit) {
  // The message is written out only to be measured, and the bytes are thrown away with the writer.
  io::MemoryWriter writer(limit);
  if (message.Save(writer.Stream()) == 0 || !io::IsStreamGood(writer.Stream())) return 0;
  return writer.GetBytes().size();
}

// Whether a peer's tick marker is one the lockstep can send at this step: a peer runs at most a step
// ahead, and its marker of an earlier step has arrived already.
bool TickNearStep(uint32_t tick, uint32_t step) {
  // The sums are made in 64 bits so that they cannot wrap near the top of the 32-bit range. The
  // lower bound adds the window to the tick instead of taking it from the step, which would go
  // below zero in the first steps of a game.
  const uint64_t window = GameSession::kLinkTickWindow;
  return uint64_t{tick} <= uint64_t{step} + window && uint64_t{tick} + window >= step;
}

// The first drops of a game are told one line each, then only the count, at each power of two: a peer
// that floods the link makes this computer log at most 64 lines a game, not one a message.
constexpr uint32_t kDropsToldOneByOne = 32;

void ReportDropped(uint32_t& dropped, const std::string& why, uint32_t id, int32_t claimed_side, int32_t link_side) {
  // The count stops at its maximum, because wrapping to 0 would start the one-by-one lines again.
  if (dropped < UINT32_MAX) ++dropped;
  char line[240];
  if (dropped <= kDropsToldOneByOne) {
    std::snprintf(line, sizeof line, "QOR_SIM: dropped a message from the link (%s): id %u, side %d, peer side %d",
                  why.c_str(), static_cast<unsigned>(id), static_cast<int>(claimed_side), static_cast<int>(link_side));
  } else if ((dropped & (dropped - 1)) == 0) {
    // A power of two has a single bit set, so clearing its lowest bit leaves 0: 64 & 63 is 0 and
    // is told, 65 & 64 is 64 and is not. As 32 still falls in the branch above, the first such
    // line comes at the 64th drop. A full count gives 32 single lines and 26 of these, for 64 up
    // to 2^31.
    std::snprintf(line, sizeof line, "QOR_SIM: dropped %u messages from the link in this game, the last (%s): id %u",
                  static_cast<unsigned>(dropped), why.c_str(), static_cast<unsigned>(id));
  } else {
    return;
  }
  SimLogLine(line);
}

}  // namespace

GameSession::GameSession(GameShell& shell, uint32_t game_kind, int32_t local_side)
    : shell_(&shell), game_kind_(game_kind) {
  // Only a local game without a local player seats two AIs, and local_human_ then stays null.
  if (game_kind == kLocalGameKind && local_side == 0) {
    Install(0, MakeController(shell_->ConfiguredAiKind(1), 1));
    Install(1, MakeController(shell_->ConfiguredAiKind(2), 2));
  } else {
    // Any value but 1 seats the human on side 2, so a LAN or remote game given side 0 still gets a
    // local player.
    const int32_t human_side = local_side == 1 ? 1 : 2;
    // The sides are 1 and 2, so 3 minus one gives the other: 3 - 1 = 2 and 3 - 2 = 1.
    const int32_t other_side = 3 - human_side;
    Install(human_side - 1, MakeController(PlayerController::kHumanKind, human_side));
    local_human_ = controllers_[human_side - 1].get();
    Install(other_side - 1, MakeRemoteSideController(other_side));
  }
  // A constructor has no return value, so a status of 0 tells the caller that a player is lacking.
  // The next line does the same for a human controller that is not a HumanSeat.
  if (controllers_[0] == nullptr || controllers_[1] == nullptr) status_ = 0;
  if (local_human_ != nullptr && Seat() == nullptr) status_ = 0;
}

// Leaves both slots empty. Load builds such a session, reads the players into it and then moves
// them over.
GameSession::GameSession(GameShell& shell) : shell_(&shell) {}

// Puts a controller in a slot and links it to this session. The one that was there is destroyed by
// the move, so a local_human_ that points to it must be cleared by the caller beforehand.
void GameSession::Install(int32_t slot, std::unique_ptr<PlayerController> controller) {
  if (controller != nullptr) controller->SetLink(this);
  controllers_[slot] = std::move(controller);
}

// A manager set on the session goes before the current one. The result can be null, so the callers
// test it.
GameManager* GameSession::Manager() const {
  return manager_ != nullptr ? manager_ : CurrentGameManager();
}

// Without a manager the message is destroyed on return and the caller is not told.
void GameSession::PostGameMessage(std::unique_ptr<SidedMessage> message) {
  if (GameManager* manager = Manager()) manager->PostMessage(std::move(message));
}

// Leaves *out as it was when there is no manager, so the caller should give it a defined value
// first.
void GameSession::CopyOwnStateChecksum(StateChecksumRecord* out) const {
  if (GameManager* manager = Manager(); manager != nullptr && out != nullptr) *out = manager->OwnChecksum();
}

GameSession::~GameSession() {
  // Cleared before the controllers go, so that a call back into the session during their
  // destruction finds no seat instead of a destroyed one.
  local_human_ = nullptr;
  controllers_[0].reset();
  controllers_[1].reset();
  held_.clear();
  message_sides_.clear();
}

std::unique_ptr<PlayerController> GameSession::MakeController(int32_t kind, int32_t side) {
  return shell_->CreateController(kind, side);
}

// The game kind decides who sits opposite the human: an AI in a local game, a LAN controller in a
// LAN game, and a remote one in a game of any other kind.
std::unique_ptr<PlayerController> GameSession::MakeRemoteSideController(int32_t side) {
  if (game_kind_ == kLocalGameKind) return MakeController(shell_->ConfiguredAiKind(side), side);
  if (game_kind_ == kLanGameKind) return MakeController(PlayerController::kLanKind, side);
  return MakeController(PlayerController::kRemoteKind, side);
}

bool GameSession::IsAiKind(int32_t kind) const { return shell_->AiKindName(kind) != nullptr; }

// The cast of a null pointer is null, so a game without a local human simply has no seat.
HumanSeat* GameSession::Seat() const { return dynamic_cast<HumanSeat*>(local_human_); }

PlayerController* GameSession::GetController(int32_t side) const {
  const int32_t slot = SlotOf(side);
  return slot < 0 ? nullptr : controllers_[slot].get();
}

int32_t GameSession::CreateController(int32_t kind, int32_t slot) {
  if (slot != 0 && slot != 1) return 0;
  const bool human = kind == PlayerController::kHumanKind;
  const bool known = human || kind == PlayerController::kRemoteKind || kind == PlayerController::kLanKind || IsAiKind(kind);
  if (!known) return 0;
  // There is one local human at most. A new human may replace the present one in the same slot,
  // but may not sit down beside it.
  if (human && local_human_ != nullptr && local_human_ != controllers_[slot].get()) return 0;
  // The controller is made with side 0 because its real side comes with its saved state. Load
  // compares that side with the slot afterwards.
  std::unique_ptr<PlayerController> made = MakeController(kind, 0);
  if (made == nullptr) return 0;
  if (human && dynamic_cast<HumanSeat*>(made.get()) == nullptr) return 0;
  // Has to come before Install, which destroys the controller this points to.
  if (local_human_ == controllers_[slot].get()) local_human_ = nullptr;
  Install(slot, std::move(made));
  if (human) local_human_ = controllers_[slot].get();
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Player phases

int32_t GameSession::SetupStep(int32_t* flag) {
  // One call advances one player. Side 1 is called until its SetUp answers nonzero, which passes
  // the turn but still returns 0. Only when side 2 has finished as well does the call return 1,
  // with the turn back at side 1 for the first round.
  PlayerController* controller = controllers_[turn_index_ == 0 ? 0 : 1].get();
  if (controller == nullptr || controller->SetUp() == 0) return 0;
  const bool side2 = turn_index_ != 0;
  turn_index_ = side2 ? 0 : 1;
  if (!side2) return 0;
  setup_complete_ = 1;
  if (flag != nullptr) *flag = 1;
  return 1;
}

// Asks both controllers even when the first is not ready, so neither misses its call for the step.
// An empty slot counts as not ready, as it does in DeliverQueued and ResumeQueues.
int32_t GameSession::SyncTicks(uint32_t step) {
  int32_t both = 1;
  for (auto& controller : controllers_) {
    if (controller == nullptr || controller->SyncTick(step) != 1) both = 0;
  }
  return both;
}

int32_t GameSession::DeliverQueued() {
  int32_t both = 1;
  for (auto& controller : controllers_) {
    if (controller == nullptr || controller->ProcessNextMessage() != 1) both = 0;
  }
  return both;
}

int32_t GameSession::ResumeQueues() {
  int32_t both = 1;
  for (auto& controller : controllers_) {
    if (controller == nullptr || controller->ResumeQueue() != 1) both = 0;
  }
  return both;
}

// Steps the player whose turn it is. An answer other than 1 goes straight to the caller and the
// same player is stepped again next time. Side 1 finishing returns 0, since the round is complete
// only when side 2 has finished too.
int32_t GameSession::RoundStep() {
  const bool side2 = turn_index_ != 0;
  PlayerController* controller = controllers_[side2 ? 1 : 0].get();
  if (controller == nullptr) return 0;
  const int32_t answer = controller->Step();
  if (answer != 1) return answer;
  turn_index_ = side2 ? 0 : 1;
  return side2 ? 1 : 0;
}

void GameSession::EndStep() {
  for (auto& controller : controllers_) {
    if (controller != nullptr) controller->EndStep();
  }
}

void GameSession::NewDay() {
  for (auto& controller : controllers_) {
    if (controller != nullptr) controller->OnNewDay();
  }
}

// An empty slot can never be in step, so this answers 0 until both players exist.
int32_t GameSession::PlayersInStep() const {
  if (controllers_[0] == nullptr || controllers_[1] == nullptr) return 0;
  return controllers_[0]->GetStepCounter() == controllers_[1]->GetStepCounter() ? 1 : 0;
}

// Only a present controller can hold the game up, so an empty slot is passed over here, unlike in
// SyncTicks.
int32_t GameSession::NeitherHolding() const {
  for (const auto& controller : controllers_) {
    if (controller != nullptr && controller->IsNotHolding() == 0) return 0;
  }
  return 1;
}

int32_t GameSession::HumanIsBusy() const {
  HumanSeat* seat = Seat();
  return seat != nullptr ? seat->IsBusy() : 0;
}

// Without a seat the queue counts as idle, and HumanIsBusy answers 0, so a game of two AIs has no
// human to wait for.
int32_t GameSession::HumanQueueIsIdle() const {
  HumanSeat* seat = Seat();
  return seat != nullptr ? seat->QueueIsIdle() : 1;
}

void GameSession::PokeAdvisor() {
  if (HumanSeat* seat = Seat()) seat->PokeAdvisor();
}

void GameSession::PollPlayers() {
  // The call that finds the galaxy ready only records it. Polling starts with the next call, and
  // the shell is not asked again.
  if (display_ready_ == 0) {
    display_ready_ = shell_->GalaxyIsReady();
    return;
  }
  for (auto& controller : controllers_) {
    if (controller != nullptr) controller->Poll();
  }
  // Tested after both players were polled, so an answer given during this poll can release the
  // hold at once.
  if (holds_ != nullptr && holds_->IsAtHoldStep() != 0 && NeitherHolding() != 0) holds_->ReleaseHold();
}

// ---------------------------------------------------------------------------------------------
// Messages and notifications

void GameSession::DeliverMessage(std::unique_ptr<MessageBase> message, int32_t side) {
  if (message == nullptr) return;
  // The shell may take the message, which shows either in its answer or in an emptied pointer.
  // Both have to be tested before the message is used below.
  if (shell_->LanSubmit(message, side) || message == nullptr) return;
  // A sided message's own side overrides the argument, which therefore counts only for messages
  // that carry none.
  if (const auto* sided = dynamic_cast<const SidedMessage*>(message.get())) side = sided->GetSide();
  Route(std::move(message), side);
}

// Lets a message from the peer through only when it passes each check in turn. A refused one is
// counted, reported and destroyed, and the answer is 0. The answer 1 means that it was handed to
// Route, which may still hold it back, so it need not be in a queue yet.
int32_t GameSession::DeliverFromLink(std::unique_ptr<MessageBase> message, int32_t link_side) {
  if (message == nullptr) return 0;
  const uint32_t id = message->GetMessageId();
  const auto* sided = dynamic_cast<const SidedMessage*>(message.get());
  const int32_t claimed = sided != nullptr ? sided->GetSide() : 0;
  PlayerController* peer = GetController(link_side);
  // The local human and the AIs get their messages from this computer, so the link may feed only a
  // controller that stands for a player elsewhere.
  if (peer == nullptr || peer == local_human_ || IsAiKind(peer->Kind())) {
    ReportDropped(link_dropped_, "not the peer's side", id, claimed, link_side);
    return 0;
  }
  if (sided == nullptr || FindPlayerMessageFactory(message->TypeId()) == nullptr) {
    ReportDropped(link_dropped_, "not a player message", id, claimed, link_side);
    return 0;
  }
  // Only this computer's own controllers schedule payloads; nothing sends one across the link.
  if (message->TypeId() == PayloadMessage::kTypeId) {
    ReportDropped(link_dropped_, "not accepted from the link", id, claimed, link_side);
    return 0;
  }
  if (claimed != link_side) {
    ReportDropped(link_dropped_, "another side", id, claimed, link_side);
    return 0;
  }
  // The id has to fit the side as well, because held_ is keyed by id alone and relies on the two
  // sides' ids not meeting.
  if (type_range::SideOfMessageId(id) != link_side) {
    ReportDropped(link_dropped_, "id outside the side's range", id, claimed, link_side);
    return 0;
  }
  // If the last processed id were 500, id 500 would be refused as stale and 501 would pass. Gaps
  // are accepted up to the window.
  if (!IdInPeerWindow(id, link_side, peer->GetLastProcessedId())) {
    ReportDropped(link_dropped_, "id not within " + std::to_string(kLinkIdWindow) + " above the last processed id " +
                      std::to_string(peer->GetLastProcessedId()),
                  id, claimed, link_side);
    return 0;
  }
  // An order naming exactly kMaxLinkOrderKeys objects still passes; one more is refused.
  if (const auto* order = dynamic_cast<const OrderBase*>(message.get());
      order != nullptr && order->Objects().Size() > kMaxLinkOrderKeys) {
    ReportDropped(link_dropped_, "an order naming " + std::to_string(order->Objects().Size()) + " objects", id, claimed, link_side);
    return 0;
  }
  // A peer that floods the link loses what it sends past the bound of its step; the game goes on.
  const GameManager* manager = Manager();
  const auto step = static_cast<uint32_t>(manager != nullptr ? manager->Counters().step : 0);
  // The message and byte allowances belong to one step number, so they start afresh when the step
  // changes and not after some time.
  if (step != link_step_) {
    link_step_ = step;
    link_accepted_ = 0;
    link_bytes_ = 0;
  }
  if (link_accepted_ >= kMaxLinkMessagesPerStep) {
    ReportDropped(link_dropped_, "more messages in one step than a player sends", id, claimed, link_side);
    return 0;
  }
  // Measuring against what is left of the allowance answers both questions at once: with 100 bytes
  // left, a message of 150 gives 0 and is dropped. The subtraction cannot go below zero, because
  // link_bytes_ grows only by sizes that fitted the remainder.
  const uint64_t bytes = SavedSize(*message, kMaxLinkBytesPerStep - link_bytes_);
  if (bytes == 0) {
    ReportDropped(link_dropped_, "more bytes in one step than a player sends", id, claimed, link_side);
    return 0;
  }
  if (message->TypeId() == NetMsg1::kTypeId) {
    // The matching type id is what makes this static_cast valid.
    const uint32_t tick = static_cast<const NetMsg1&>(*message).GetTick();
    if (!TickNearStep(tick, step)) {
      ReportDropped(link_dropped_, "a tick marker of tick " + std::to_string(tick) + " at step " + std::to_string(step), id,
                    claimed, link_side);
      return 0;
    }
  }
  // Counted only after the last check, so a dropped message uses up nothing of the step's
  // allowance.
  ++link_accepted_;
  link_bytes_ += bytes;
  Route(std::move(message), link_side);
  return 1;
}

// Gives the opposite player a look at a message before it is queued. A nonzero answer from
// ObserveMessage lets it through, and 0 holds it here until ReleaseHeldMessage is called with its
// id.
void GameSession::Route(std::unique_ptr<MessageBase> message, int32_t side) {
  const int32_t slot = SlotOf(side);
  if (slot < 0) return;
  PlayerController* observer = controllers_[1 - slot].get();
  PlayerController* target = controllers_[slot].get();
  // Tested before the other side observes anything, so a message that has nowhere to go is dropped
  // unseen.
  if (target == nullptr) return;
  auto* sided = dynamic_cast<SidedMessage*>(message.get());
  // Only sided messages are offered to the other side; the queue refuses the rest itself.
  if (sided == nullptr || observer == nullptr || observer->ObserveMessage(*sided) != 0) {
    target->Enqueue(std::move(message));
    return;
  }
  const uint32_t id = message->GetMessageId();
  // The id is the only handle for a later release, so a message with id 0 cannot be held. When the
  // id is already held, the first message stays and the new one is dropped.
  if (id == 0 || held_.count(id) != 0) return;
  held_.emplace(id, std::move(message));
  // The side is kept beside the message because the release is given nothing but the id.
  message_sides_[id] = side;
}

// Queues a held message on its own side's controller without offering it to the other side again.
// An unknown id does nothing, so releasing the same id twice is harmless.
void GameSession::ReleaseHeldMessage(uint32_t id) {
  auto found = held_.find(id);
  if (found == held_.end()) return;
  std::unique_ptr<MessageBase> message = std::move(found->second);
  // Both entries are removed before the message is queued, so whatever Enqueue sets off finds the
  // id no longer held.
  held_.erase(found);
  auto side = message_sides_.find(id);
  if (side == message_sides_.end()) return;
  PlayerController* target = GetController(side->second);
  message_sides_.erase(side);
  if (target != nullptr) target->Enqueue(std::move(message));
}

std::vector<uint32_t> GameSession::HeldMessageIds() const {
  std::vector<uint32_t> ids;
  ids.reserve(held_.size());
  for (const auto& [id, message] : held_) ids.push_back(id);
  return ids;
}

void GameSession::DeliverNotification(std::unique_ptr<NotifPayload> payload) {
  const auto* keyed = payload != nullptr ? payload->AsKeyed() : nullptr;
  if (keyed == nullptr) return;
  // Read before the payload is moved on, since keyed points into it.
  const int32_t view = keyed->GetViewIndex();
  PlayerController* controller = view == 1 || view == 2 ? controllers_[view - 1].get() : nullptr;
  if (controller != nullptr) controller->ReceiveNotification(std::move(payload));
}

// ---------------------------------------------------------------------------------------------
// Votes, holds and acknowledgements

int32_t GameSession::StartVote(uint32_t step) {
  // A LAN guest raises no hold of its own and answers 1 as if the vote had started.
  if (shell_->IsLanGuest() != 0) return 1;
  uint32_t tick = 0;
  for (const auto& controller : controllers_) {
    if (controller != nullptr) tick = std::max(tick, controller->GetLastSyncedTick());
  }
  // A hold cannot be set at a tick that a player has already passed. At step 10 with a player
  // synced to tick 12, it goes to 13; at step 12 it stays at 12.
  const uint32_t wanted = step < tick ? tick + 1 : step;
  // The hold keeper may answer with another step than the one wanted, and the players are given
  // its answer. A 0 refuses the vote before any player's hold is changed.
  const uint32_t hold = holds_ != nullptr ? holds_->RaiseHold(wanted) : wanted;
  if (hold == 0) return 0;
  for (auto& controller : controllers_) {
    if (controller != nullptr) controller->SetHold(static_cast<int32_t>(hold));
  }
  return 1;
}

void GameSession::AnswerVote(int32_t side) {
  // Both players are told who answered, not only the side that did.
  for (auto& controller : controllers_) {
    if (controller != nullptr) controller->ReleaseHold(side);
  }
}

void GameSession::SetPlayersHold(int32_t value) {
  for (auto& controller : controllers_) {
    if (controller != nullptr) controller->SetHoldValue(value);
  }
}

void GameSession::Acknowledge(UiNotice* notice) {
  if (HumanSeat* seat = Seat()) seat->QueueNotice(notice);
  // The step is counted for both players even when there is no seat to show the notice.
  for (auto& controller : controllers_) {
    if (controller != nullptr) controller->CountStep();
  }
}

// ---------------------------------------------------------------------------------------------
// Battles

void GameSession::AskBattleChoice(int32_t tick, ObjectKey battle_key, int32_t value) {
  for (auto& controller : controllers_) {
    if (controller != nullptr) controller->AskBattleChoice(tick, battle_key, value);
  }
}

void GameSession::CollectBattleChoices(int32_t* decided, int32_t* all_resolve, float* side1_weight,
                                       float* side2_weight) {
  int32_t tick[2] = {0, 0};
  ObjectKey key[2];
  float weight[2] = {0.0f, 0.0f};
  int32_t choice[2] = {0, 0};
  // A choice of 0 means that the player has not answered yet, and an empty slot reads the same
  // way.
  for (int slot = 0; slot < 2; ++slot) {
    if (controllers_[slot] != nullptr)
      choice[slot] = controllers_[slot]->GetBattleChoice(&tick[slot], &key[slot], &weight[slot]);
  }
  // Runs only after both answers were taken, so hearing of the opponent's choice cannot change an
  // answer within this call.
  for (int slot = 0; slot < 2; ++slot) {
    PlayerController* other = controllers_[1 - slot].get();
    if (choice[slot] != 0 && other != nullptr)
      other->NoteOpponentChoice(tick[slot], key[slot], choice[slot], weight[slot]);
  }
  // The weights are written even when the battle is undecided; an empty slot gives 0.
  if (side1_weight != nullptr) *side1_weight = weight[0];
  if (side2_weight != nullptr) *side2_weight = weight[1];
  const bool both = choice[0] != 0 && choice[1] != 0;
  if (decided != nullptr) *decided = both ? 1 : 0;
  // Choices 1 and 1 set both flags. Choices 1 and 2 set decided alone, since one player wants
  // something else.
  if (all_resolve != nullptr) *all_resolve = both && choice[0] == 1 && choice[1] == 1 ? 1 : 0;
}

void GameSession::AskBattleDone(int32_t tick, ObjectKey battle_key, int32_t value) {
  for (auto& controller : controllers_) {
    if (controller != nullptr) controller->AskBattleDone(tick, battle_key, value);
  }
}

void GameSession::CollectBattleDone(int32_t* done) {
  int32_t tick[2] = {0, 0};
  ObjectKey key[2];
  int32_t choice[2] = {0, 0};
  for (int slot = 0; slot < 2; ++slot) {
    if (controllers_[slot] != nullptr) choice[slot] = controllers_[slot]->GetBattleDoneChoice(&tick[slot], &key[slot]);
  }
  for (int slot = 0; slot < 2; ++slot) {
    PlayerController* other = controllers_[1 - slot].get();
    // An answer other than 3 is passed on as well, though it does not count towards done. This
    // question has no weight, so 0 is sent.
    if (choice[slot] != 0 && other != nullptr) other->NoteOpponentChoice(tick[slot], key[slot], choice[slot], 0.0f);
  }
  // Done needs the answer 3 from both sides; 3 and 0 still leave it at 0.
  if (done != nullptr) *done = choice[0] == 3 && choice[1] == 3 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Changing the players

int32_t CopyControllerState(const PlayerController& from, PlayerController& to) {
  io::MemoryWriter writer(kControllerCopyBytes);
  // The qualified calls bypass the overrides, so only the part that all controllers share is
  // copied. The two may be of different kinds, whose own saved forms need not match.
  if (from.PlayerController::Save(writer.Stream()) == 0) return 0;
  io::MemoryReader reader(writer.GetBytes());
  return to.PlayerController::Load(reader.Stream()) != 0 && io::IsStreamGood(reader) ? 1 : 0;
}

// Builds an AI that carries on from another controller's state. It is not installed here, so a
// null result leaves the session as it was.
std::unique_ptr<PlayerController> GameSession::ReplacementAi(int32_t kind, int32_t side,
                                                             const PlayerController& from) {
  std::unique_ptr<PlayerController> made = MakeController(kind, side);
  if (made == nullptr) return nullptr;
  int32_t ready = 0;
  // Setup may take several calls, which normally spread over steps but are made in one go here.
  // The bound keeps a setup that does not finish from hanging the game.
  for (int32_t i = 0; i < kMaxSetUpCalls && ready == 0; ++i) ready = made->SetUp();
  // The state is copied after the setup, so that the setup cannot overwrite what was carried over.
  if (ready == 0 || CopyControllerState(from, *made) == 0) return nullptr;
  return made;
}

std::unique_ptr<PlayerController> GameSession::ReplacementHuman(int32_t side, const PlayerController& from) {
  std::unique_ptr<PlayerController> made = MakeController(PlayerController::kHumanKind, side);
  auto* seat = dynamic_cast<HumanSeat*>(made.get());
  if (seat == nullptr) return nullptr;
  int32_t ready = 0;
  // Only the advisor's part of the setup is run for a human, where ReplacementAi calls the whole
  // SetUp.
  for (int32_t i = 0; i < kMaxSetUpCalls && ready == 0; ++i) ready = seat->AdvisorSetUpStep();
  if (ready == 0 || CopyControllerState(from, *made) == 0) return nullptr;
  return made;
}

int32_t GameSession::ChangeAiKind(int32_t side, int32_t kind) {
  PlayerController* present = GetController(side);
  if (present == nullptr || !IsAiKind(kind) || !IsAiKind(present->Kind())) return 0;
  // Asking for the kind already playing succeeds without replacing anything, so the AI keeps all
  // its state.
  if (present->Kind() == kind) return 1;
  std::unique_ptr<PlayerController> made = ReplacementAi(kind, side, *present);
  if (made == nullptr) return 0;
  Install(side - 1, std::move(made));
  return 1;
}

// Makes both players AIs, or changes nothing. Both replacements are built before either is
// installed, so a failure on side 2 does not leave side 1 already changed.
int32_t GameSession::SetAiKinds(int32_t kind1, int32_t kind2) {
  std::unique_ptr<PlayerController> made[2];
  const int32_t kinds[2] = {kind1, kind2};
  for (int32_t slot = 0; slot < 2; ++slot) {
    PlayerController* present = controllers_[slot].get();
    if (present == nullptr || !IsAiKind(kinds[slot])) return 0;
    if (present->Kind() == kinds[slot]) continue;
    // A human or another AI may be replaced, but not a LAN or remote player.
    if (present->Kind() != PlayerController::kHumanKind && !IsAiKind(present->Kind())) return 0;
    made[slot] = ReplacementAi(kinds[slot], slot + 1, *present);
    if (made[slot] == nullptr) return 0;
  }
  // After this no side is played by a local human. The pointer goes first because Install may
  // destroy the controller it names.
  local_human_ = nullptr;
  for (int32_t slot = 0; slot < 2; ++slot) {
    if (made[slot] != nullptr) Install(slot, std::move(made[slot]));
  }
  game_kind_ = kLocalGameKind;
  return 1;
}

int32_t GameSession::SwapHumanSide() {
  HumanSeat* old_seat = Seat();
  if (old_seat == nullptr || game_kind_ != kLocalGameKind) return 0;
  const int32_t human_side = LocalHumanSide();
  if (human_side == 0) return 0;
  const int32_t other_side = 3 - human_side;
  PlayerController* old_ai = GetController(other_side);
  if (old_ai == nullptr || !IsAiKind(old_ai->Kind())) return 0;
  // State stays with the side and not with the player: the new AI continues from the human's
  // controller, and the new human from the old AI's.
  std::unique_ptr<PlayerController> ai = ReplacementAi(shell_->ConfiguredAiKind(human_side), human_side, *local_human_);
  if (ai == nullptr) return 0;
  std::unique_ptr<PlayerController> human = ReplacementHuman(other_side, *old_ai);
  if (human == nullptr) return 0;
  auto* seat = dynamic_cast<HumanSeat*>(human.get());
  // The speed settings follow the person to the other side, so they are taken from the old seat.
  // This must happen before the Install calls below, which destroy that seat.
  seat->SetSpeedLevel(old_seat->GetSpeedLevel());
  seat->SetRememberedSpeedLevel(old_seat->GetRememberedSpeedLevel());
  local_human_ = nullptr;
  Install(human_side - 1, std::move(ai));
  Install(other_side - 1, std::move(human));
  local_human_ = controllers_[other_side - 1].get();
  return 1;
}

namespace {

// The speed level that matches a side's day length.
int32_t SpeedLevelOfDayLength(int32_t ticks) {
  // The tests depend on their order: below 2 must be caught before below 12. The result is 4 for 2
  // to 11 ticks, 3 for 12 to 59, 2 for 60 to 599 and 1 from 600 on. A length of 30 fails all four
  // tests and gives 3.
  if (ticks < 2) return 2;
  if (ticks > 599) return 1;
  if (ticks > 59) return 2;
  if (ticks < 12) return 4;
  return 3;
}

}  // namespace

// Turns the running game into a LAN game with the human on local_side. As in SetAiKinds, the new
// controllers are all built before the first is installed, so a failure leaves the present players
// in place.
int32_t GameSession::ConvertToLan(int32_t local_side) {
  if (local_side != 1 && local_side != 2) return 0;
  std::unique_ptr<PlayerController> made[2];
  for (int32_t side = 1; side <= 2; ++side) {
    PlayerController* present = GetController(side);
    if (present == nullptr) return 0;
    const bool local = side == local_side;
    const int32_t wanted = local ? PlayerController::kHumanKind : PlayerController::kLanKind;
    // A controller that is already of the right kind stays, and its entry in made remains null for
    // the loop below.
    if (present->Kind() == wanted) continue;
    if (local) {
      made[side - 1] = ReplacementHuman(side, *present);
      if (made[side - 1] == nullptr) return 0;
      const Side* view = FindSideView(side, side);
      // The new seat has no speed of its own yet, so it takes the level nearest to the side's
      // present pace, or 2 when there is no view of the side.
      dynamic_cast<HumanSeat&>(*made[side - 1])
          .SetSpeedLevel(view != nullptr ? SpeedLevelOfDayLength(view->GetTickPace()) : 2);
    } else {
      made[side - 1] = MakeController(PlayerController::kLanKind, side);
      if (made[side - 1] == nullptr || CopyControllerState(*present, *made[side - 1]) == 0) return 0;
    }
  }
  for (int32_t slot = 0; slot < 2; ++slot) {
    if (made[slot] == nullptr) continue;
    // The human may sit in the slot that now becomes the LAN player's, so the pointer is dropped
    // before that controller is destroyed.
    if (controllers_[slot].get() == local_human_) local_human_ = nullptr;
    Install(slot, std::move(made[slot]));
  }
  local_human_ = controllers_[local_side - 1].get();
  game_kind_ = kLanGameKind;
  // Lets PollPlayers poll at once instead of asking the shell whether the galaxy is ready.
  display_ready_ = 1;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Other

int32_t GameSession::LocalHumanSide() const {
  if (local_human_ == nullptr) return 0;
  const int32_t side = local_human_->GetSide();
  // A controller whose side is not 1 or 2 counts as no human, so callers can use a nonzero result
  // as a side.
  return side == 1 || side == 2 ? side : 0;
}

int32_t GameSession::OpponentIsAi() const {
  if (local_human_ != nullptr) {
    const PlayerController* other = controllers_[0].get() == local_human_ ? controllers_[1].get() : controllers_[0].get();
    return other != nullptr && IsAiKind(other->Kind()) ? 1 : 0;
  }
  // Without a local human there is no opponent to single out, so both players have to be AIs.
  if (controllers_[0] != nullptr && IsAiKind(controllers_[0]->Kind()))
    return controllers_[1] != nullptr && IsAiKind(controllers_[1]->Kind()) ? 1 : 0;
  return 0;
}

void GameSession::SendReadyForDelete(int32_t side, ObjectKey key) {
  if (PlayerController* controller = GetController(side)) controller->SendReadyForDelete(key);
}

// ---------------------------------------------------------------------------------------------
// Saved form

int32_t GameSession::Save(io::ostream& out) const {
  // Load reads these six words in the same order, so a change here needs the same change there.
  // After them come the two players, the generator state and, if needed, the mission repeats.
  WriteInt32(out, static_cast<int32_t>(game_kind_));
  WriteInt32(out, static_cast<int32_t>(status_));
  WriteInt32(out, display_ready_);
  WriteInt32(out, static_cast<int32_t>(setup_complete_));
  WriteInt32(out, turn_index_);
  WriteInt32(out, static_cast<int32_t>(id_counter_));
  int32_t result = 1;
  for (const auto& controller : controllers_) {
    if (controller == nullptr) return 0;
    // The kind goes before the player's own data because Load has to create the right controller
    // before it can read the rest.
    WriteInt32(out, controller->Kind());
    // A failure is remembered while the writing goes on, so an answer of 0 means that the output
    // must not be used.
    if (controller->Save(out) == 0) result = 0;
  }
  WriteInt32(out, random_.GetState());
  if (const HumanSeat* seat = Seat(); seat != nullptr) {
    MissionRepeatStore& repeats = const_cast<HumanSeat*>(seat)->MissionRepeats();
    // An empty store writes no block at all, and Load takes the absence of the tag as no repeats.
    if (!repeats.IsEmpty()) {
      WriteInt32(out, kRepeatBlockTag);
      WriteInt32(out, kRepeatBlockVersion);
      if (repeats.Save(out) == 0) result = 0;
    }
  }
  return result == 1 && io::IsStreamGood(out) ? 1 : 0;
}

namespace {

int32_t SessionLoadFailed(std::string* why, const std::string& text) {
  // Keeps a reason that is already there, so the first cause is the one reported.
  if (why != nullptr && why->empty()) *why = text;
  return 0;
}

std::string PlayerText(int32_t slot) { return "the saved player of side " + std::to_string(slot + 1); }

}  // namespace

int32_t GameSession::Load(io::istream& in, std::string* why) {
  // Everything is read into a fresh session; this one gives way only once all of it was read.
  GameSession read(*shell_);
  int32_t words[6] = {};
  for (int32_t& word : words) ReadInt32(in, &word);
  if (!io::IsStreamGood(in)) return SessionLoadFailed(why, "the saved session is truncated");
  read.game_kind_ = static_cast<uint32_t>(words[0]);
  read.status_ = static_cast<uint32_t>(words[1]);
  read.display_ready_ = words[2];
  read.setup_complete_ = static_cast<uint32_t>(words[3]);
  read.turn_index_ = words[4];
  read.id_counter_ = static_cast<uint32_t>(words[5]);

  for (int32_t slot = 0; slot < 2; ++slot) {
    int32_t kind = -1;
    ReadInt32(in, &kind);
    if (!io::IsStreamGood(in)) return SessionLoadFailed(why, "the saved session is truncated");
    // Fails for an unknown kind, for a second human and for a kind that this shell cannot make.
    if (read.CreateController(kind, slot) == 0) {
      return SessionLoadFailed(why, PlayerText(slot) + " is of the kind " + std::to_string(kind) +
                                        ", which cannot play it here");
    }
    PlayerController& controller = *read.controllers_[slot];
    if (controller.Load(in) == 0 || !io::IsStreamGood(in)) {
      const std::string& queue_why = controller.GetLoadFailure();
      return SessionLoadFailed(why, PlayerText(slot) + " is damaged" + (queue_why.empty() ? "" : ": " + queue_why));
    }
    // The routing goes by slot, the player's own messages by its side: the two must agree.
    if (controller.GetSide() != slot + 1) {
      return SessionLoadFailed(why, PlayerText(slot) + " says it plays side " + std::to_string(controller.GetSide()));
    }
  }

  if (read.random_.Read(in) == 0) return SessionLoadFailed(why, "the saved session's generator state is out of range");
  HumanSeat* seat = read.Seat();
  if (seat != nullptr) {
    // Emptied first, so that a save without a repeat block leaves none behind.
    seat->MissionRepeats().Clear();
    seat->ResetMissionRepeatsSeen();
  }
  // The stream is good here, so what the look at the next word does to it can be undone without losing
  // an earlier failure.
  const io::streampos position = in.tellg();
  int32_t tag = 0;
  ReadInt32(in, &tag);
  // A failed read, as at the end of the stream, and a different word both mean that no block
  // follows.
  if (io::IsStreamGood(in) && tag == kRepeatBlockTag) {
    int32_t version = 0;
    ReadInt32(in, &version);
    std::unique_ptr<MissionRepeatStore> scratch;
    MissionRepeatStore* store = seat != nullptr ? &seat->MissionRepeats() : nullptr;
    if (store == nullptr) {
      // The block has to be read even when no human is there to use it, so that the stream ends up
      // after it.
      scratch = shell_->CreateScratchRepeatStore();
      store = scratch.get();
    }
    if (!io::IsStreamGood(in) || version != kRepeatBlockVersion || store == nullptr || store->Load(in) == 0 ||
        !io::IsStreamGood(in)) {
      // A wrong version can leave the stream good, so it is marked as failed for callers that look
      // only at the stream.
      in.setstate(io::ios::failbit);
      return SessionLoadFailed(why, "the saved mission repeats are damaged or of another version");
    }
  } else {
    // No block: the stream goes back to the word after the generator state (the end of a stream too).
    in.clear();
    // The seek depends on the clear before it, because a stream with its fail bit set does not
    // move.
    in.seekg(position);
  }

  local_human_ = nullptr;
  // Install also links the controllers to this session; until now their link was the temporary
  // one, which ends with this function.
  for (int32_t slot = 0; slot < 2; ++slot) Install(slot, std::move(read.controllers_[slot]));
  // Still valid after the move, since moving a unique_ptr leaves the controller itself where it
  // is.
  local_human_ = read.local_human_;
  read.local_human_ = nullptr;
  display_ready_ = read.display_ready_;
  setup_complete_ = read.setup_complete_;
  id_counter_ = read.id_counter_;
  turn_index_ = read.turn_index_;
  game_kind_ = read.game_kind_;
  status_ = read.status_;
  random_ = read.random_;
  // Held messages are not part of the saved form, and those of the replaced game must not reach
  // the loaded players.
  held_.clear();
  message_sides_.clear();
  return 1;
}

}  // namespace qor
