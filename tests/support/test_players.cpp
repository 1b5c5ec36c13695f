/*
 * Plays both seats of a game session, and the link between two computers, inside one process.
 * TestShell makes the controllers by kind; the human logs the interface's calls and the AI
 * finishes steps after a set number of calls. A LinkPlayer sends the local side's messages through
 * its PipeEnd as byte frames, and the LinkPlayer at the other end takes them out in Poll and gives
 * them to its session. Enqueue answers each with a receipt, which releases the held message back
 * at the sender. The shell's link_end must be set before it makes a remote player, which copies
 * it.
 */
#include "support/test_players.h"

#include <cstdio>
#include <string>
#include <utility>

#include "core/base/object_key_set.h"
#include "core/base/save_stream.h"
#include "sim/message_factory.h"
#include "sim/message_lockstep.h"

namespace qor::test {

int32_t WordRepeatStore::Save(io::ostream& out) const {
  WriteInt32(out, static_cast<int32_t>(words.size()));
  for (int32_t word : words) WriteInt32(out, word);
  return io::IsStreamGood(out);
}

int32_t WordRepeatStore::Load(io::istream& in) {
  words.clear();
  int32_t count = 0;
  ReadInt32(in, &count);
  // The count is checked before the loop, so a damaged one cannot make it run on: 1000 is
  // accepted, 1001 fails the stream and leaves the store empty.
  if (count < 0 || count > 1000) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t word = 0;
    ReadInt32(in, &word);
    words.push_back(word);
  }
  return io::IsStreamGood(in);
}

void TestHuman::AskBattleChoice(int32_t tick, ObjectKey key, int32_t) {
  // The request and its answer are both set within the call, so the battle never waits on this
  // player.
  SetBattleRequest(tick, key);
  SetChoice(battle_answer, 0.5f);
}

namespace {

std::string Hex(uint32_t value) {
  // Eight digits and the terminator fit in 12; the padding gives 0x8000001 as "08000001".
  char text[12];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

}  // namespace

void TestHuman::DoCommand(int32_t command, const ObjectKeyValueSet& objects, ObjectKey key, const char* text) {
  // A null text is logged as "(none)", which keeps it apart from an empty one.
  calls.push_back("Command " + std::to_string(command) + " " + std::to_string(objects.Size()) + " " +
                  Hex(key.Value()) + " " + (text != nullptr ? text : "(none)"));
}

void TestHuman::SubmitOrder(std::unique_ptr<MessageBase> order, int32_t no_confirmation) {
  calls.push_back("SubmitOrder " + std::to_string(no_confirmation));
  // The test takes ownership, so the order can still be examined after the call.
  submitted.push_back(std::move(order));
}

void TestHuman::SuspendSpeed(int32_t on) { calls.push_back("SuspendSpeed " + std::to_string(on)); }

int32_t TestHuman::ChooseMusicTrack() {
  calls.push_back("ChooseMusicTrack");
  return music_track;
}

void TestHuman::ChooseBattleType(int32_t resolve, int32_t heavy, UiNotice* question) {
  calls.push_back("ChooseBattleType " + std::to_string(resolve) + " " + std::to_string(heavy) +
                  (question != nullptr ? " notice" : " none"));
}

void TestHuman::ConfirmBattleDone(UiNotice* result) {
  calls.push_back(std::string("ConfirmBattleDone") + (result != nullptr ? " notice" : " none"));
}

void TestHuman::AdvisorNote(ObjectKey key) { calls.push_back("AdvisorNote " + Hex(key.Value())); }
void TestHuman::RaiseAdvisorTopic(int32_t bits) { calls.push_back("AdvisorTopic " + std::to_string(bits)); }
void TestHuman::SetAdvisorMute(int32_t on) { calls.push_back("AdvisorMute " + std::to_string(on)); }

void TestHuman::SetAdvisorValues(int32_t kind, int32_t argument) {
  calls.push_back("AdvisorValues " + std::to_string(kind) + " " + std::to_string(argument));
}

void TestHuman::UpdateAdvisorMenu(MenuItemStates* states) {
  calls.push_back("AdvisorMenu");
  // The fixed entry lets a test see that its own table came through; a null table is only logged.
  if (states != nullptr) (*states)[272] = {1, 0};
}

void TestHuman::UpdateOptionsMenu(MenuItemStates* states) {
  calls.push_back("OptionsMenu");
  if (states != nullptr) (*states)[284] = {1, 1};
}

void TestHuman::PokeAdvisor() { calls.push_back("PokeAdvisor"); }

NoticeMap* TestHuman::MessageStore() {
  calls.push_back("MessageStore");
  return message_store;
}

void TestHuman::DeleteMessage(int32_t notice_id) { calls.push_back("DeleteMessage " + std::to_string(notice_id)); }
void TestHuman::SetQueueHold(int32_t on) { calls.push_back("QueueHold " + std::to_string(on)); }

void TestHuman::SetCategoryBits(int32_t category, int32_t bits) {
  calls.push_back("SetCategoryBits " + std::to_string(category) + " " + std::to_string(bits));
}

int32_t TestHuman::GetCategoryBits(int32_t category) {
  calls.push_back("GetCategoryBits " + std::to_string(category));
  return category_bits;
}

int32_t TestHuman::DefaultCategoryBits() {
  calls.push_back("DefaultCategoryBits");
  return category_bits;
}

void TestHuman::ResetCategories(int32_t bits) { calls.push_back("ResetCategories " + std::to_string(bits)); }
void TestHuman::ClearUnread(int32_t mask) { calls.push_back("ClearUnread " + std::to_string(mask)); }
void TestHuman::SendChat(const char* text) { calls.push_back(std::string("SendChat ") + (text != nullptr ? text : "")); }

void TestHuman::CountStep() {
  // The base counts the step here first. The acknowledgement carries this side, and a LinkPlayer
  // at the far end counts the step when it is queued there.
  PlayerController::CountStep();
  if (!acknowledge_steps) return;
  auto acknowledgement = std::make_unique<NetMsg5>();
  acknowledgement->SetSide(GetSide());
  SendMessage(std::move(acknowledgement));
}

void TestHuman::NoteOpponentChoice(int32_t, ObjectKey, int32_t choice, float) { opponent_choice = choice; }

void TestHuman::ReceiveNotification(std::unique_ptr<NotifPayload> payload) {
  // Null payloads are dropped, so every entry of received can be dereferenced.
  if (payload != nullptr) received.push_back(std::move(payload));
}

int32_t TestAi::Step() {
  // With step_calls at 3, two calls answer 0 and the third answers 1 and starts the count again.
  if (++calls_ < step_calls) return 0;
  calls_ = 0;
  ++steps_done;
  return 1;
}

void TestAi::AskBattleChoice(int32_t tick, ObjectKey key, int32_t) {
  SetBattleRequest(tick, key);
  SetChoice(battle_answer, 0.25f);
}

void TestAi::ReceiveNotification(std::unique_ptr<NotifPayload> payload) {
  if (payload != nullptr) ++notifications;
}

// ---------------------------------------------------------------------------------------------
// The pipe

void PipeEnd::Send(const MessageBase& message) const {
  if (pipe == nullptr) return;
  io::MemoryWriter writer(1 << 20);
  // The type id leads the frame because Receive must create the right class before it can load the
  // rest.
  WriteInt32(writer.Stream(), message.TypeId());
  message.Save(writer.Stream());
  pipe->frames[index].push_back(writer.TakeBytes());
}

std::unique_ptr<MessageBase> PipeEnd::Receive() const {
  // Each end reads the direction the other writes: end 0 sends into frames[0], which end 1 reads
  // as 1 - 1.
  if (pipe == nullptr || pipe->frames[1 - index].empty()) return nullptr;
  // The bytes are moved out before the pop and must outlive the reader. The frame is gone even if
  // it does not decode, so a bad one cannot block those behind it.
  const std::vector<uint8_t> frame = std::move(pipe->frames[1 - index].front());
  pipe->frames[1 - index].pop_front();
  io::MemoryReader reader(frame.data(), frame.size());
  int32_t type_id = 0;
  ReadInt32(reader.Stream(), &type_id);
  std::unique_ptr<MessageBase> message = CreateMessage(type_id);
  if (message == nullptr || message->Load(reader.Stream()) == 0) return nullptr;
  return message;
}

// ---------------------------------------------------------------------------------------------
// The remote player

int32_t LinkPlayer::ObserveMessage(SidedMessage& message) {
  // Messages of this player's own side came from the far end; sending them back would echo them.
  // Answering 0 for a forwarded one marks it as held.
  if (message.GetSide() == GetSide() || message.GetForward() != 1) return 1;
  end_.Send(message);
  return 0;
}

void LinkPlayer::Poll() {
  // Mostly nothing waits: the drivers poll every call, and unoptimised, an empty message costs calls too.
  if (end_.Waiting() == 0) return;
  std::unique_ptr<MessageBase> message = end_.Receive();
  if (message == nullptr) return;
  auto* session = dynamic_cast<GameSession*>(&Link());
  if (session == nullptr) return;
  // Receipts stop here and are not delivered, so no receipt is ever answered with another.
  if (message->TypeId() == NetMsg2::kTypeId) {
    const auto& receipt = static_cast<const NetMsg2&>(*message);
    if (receipt.GetSide() != GetSide()) session->ReleaseHeldMessage(static_cast<uint32_t>(receipt.GetValue()));
    return;
  }
  session->DeliverFromLink(std::move(message), GetSide());
}

void LinkPlayer::Enqueue(std::unique_ptr<MessageBase> message) {
  if (message == nullptr) return;
  // This class's CountStep does nothing, so the base's is named outright: the remote side's step
  // counts when its acknowledgement arrives.
  if (message->TypeId() == NetMsg5::kTypeId) PlayerController::CountStep();
  NetMsg2 receipt;
  // The id and side are read now because the message is moved away at the end.
  receipt.SetValue(static_cast<int32_t>(message->GetMessageId()));
  const auto* sided = dynamic_cast<const SidedMessage*>(message.get());
  // An unsided message gets the opposite side: 1 when this player is side 2. The far end's
  // LinkPlayer is then side 1 itself and ignores the receipt, as ObserveMessage holds sided
  // messages only.
  receipt.SetSide(sided != nullptr ? sided->GetSide() : 3 - GetSide());
  end_.Send(receipt);
  PlayerController::Enqueue(std::move(message));
}

int32_t LinkPlayer::SyncTick(uint32_t tick) {
  // The first call for a tick only records it. For tick 8 the first answer is 0, and later ones
  // stay 0 while the highest marker is 7 and become 1 once it reaches 8.
  if (tick != GetLastSyncedTick()) {
    SetLastSyncedTick(tick);
    return 0;
  }
  return GetHighestMarkerTick() >= tick ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// The shell

std::unique_ptr<PlayerController> TestShell::CreateController(int32_t kind, int32_t side) {
  std::unique_ptr<PlayerController> made_one;
  switch (kind) {
    case PlayerController::kHumanKind:
      made_one = std::make_unique<TestHuman>(side);
      break;
    case PlayerController::kRemoteKind:
    case PlayerController::kLanKind:
      // The end is copied, so changing link_end later does not reach this player; SetEnd does.
      made_one = std::make_unique<LinkPlayer>(side, link_end, kind);
      break;
    case PlayerController::kAiKind:
    case PlayerController::kQuarnAiKind:
    case PlayerController::kZorrinAiKind:
      made_one = std::make_unique<TestAi>(kind, side);
      break;
    default:
      return nullptr;
  }
  // The raw pointer is noted before ownership goes to the caller, and is valid only as long as the
  // caller keeps the controller.
  made.push_back(made_one.get());
  return made_one;
}

bool TestShell::LanSubmit(std::unique_ptr<MessageBase>& message, int32_t side) {
  // On false the message is untouched and remains the caller's; once taken, the caller's pointer
  // is null.
  if (!lan_takes) return false;
  lan_taken.emplace_back(std::move(message), side);
  return true;
}

std::unique_ptr<MissionRepeatStore> TestShell::CreateScratchRepeatStore() {
  return std::make_unique<WordRepeatStore>();
}

}  // namespace qor::test
