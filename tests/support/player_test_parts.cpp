// The recording parts of the human player's tests.
#include "support/player_test_parts.h"

#include "core/base/save_stream.h"
#include "sim/ai_notice_group.h"
#include "sim/message_lockstep.h"
#include "sim/order_base.h"
#include "support/player_test_host.h"

namespace qor::test {

namespace {

// The type id is in decimal and the target key in eight hex digits, the same form the recording
// window uses for orders. Callers that own the order must call this before moving it.
std::string OrderText(const OrderBase* order) {
  if (order == nullptr) return "none";
  return std::to_string(order->TypeId()) + " " + KeyText(order->GetTarget());
}

}  // namespace

int32_t RecordingAdvisor::SetUpStep() {
  ++set_up_calls;
  // The call is counted before the test, so `ready_after` is the number of the first call that
  // answers 1. With 3 the answers run 0, 0, 1 and stay 1 from then on; with 1 or less the first
  // call is already enough.
  return set_up_calls >= ready_after ? 1 : 0;
}

void RecordingAdvisor::NoteObject(ObjectKey key) { Write("AdvisorNote " + KeyText(key)); }

void RecordingAdvisor::OnOrderRefused(const OrderBase& order, const CheckResult& result) {
  Write("Refused " + OrderText(&order) + " " + std::to_string(result.domain) + " " + std::to_string(result.reason));
}

void RecordingAdvisor::OnOrderSubmitted(const OrderBase* order) { Write("Submitted " + OrderText(order)); }

void RecordingAdvisor::NoteResourceTotal(const int32_t* values) {
  // Just the first two entries are read, so the caller's array must hold at least two.
  Write(LogLine("ResourceTotal", {values[0], values[1]}));
}

void RecordingAdvisor::NoteResourceValue(int32_t value) { Write(LogLine("ResourceValue", {value})); }

void RecordingAdvisor::OnVictory(int32_t word) { Write(LogLine("Victory", {word})); }

void RecordingAdvisor::OnNoticeEvent(int32_t code) { Write(LogLine("NoticeEvent", {code})); }

void RecordingAdvisor::SetSuggestionMode(int32_t command) { Write(LogLine("SuggestionMode", {command})); }

void RecordingAdvisor::ToggleTask(int32_t command) { Write(LogLine("ToggleTask", {command})); }

void RecordingAdvisor::ToggleOption(int32_t command) { Write(LogLine("ToggleOption", {command})); }

void RecordingAdvisor::RaiseTipTopic(int32_t bits) { Write(LogLine("TipTopic", {bits})); }

void RecordingAdvisor::SetPendingAction(int32_t kind, int32_t argument) {
  Write(LogLine("PendingAction", {kind, argument}));
}

int32_t RecordingAdvisor::Save(io::ostream& out) const {
  // The side goes first because Load checks it before it accepts the state word. The word is cast
  // to signed for writing and back on loading, which keeps its bits.
  WriteInt32(out, side_);
  WriteInt32(out, static_cast<int32_t>(GetStateWord()));
  return io::IsStreamGood(out);
}

int32_t RecordingAdvisor::Load(io::istream& in, player::HumanPlayer&) {
  int32_t side = 0;
  int32_t word = 0;
  ReadInt32(in, &side);
  ReadInt32(in, &word);
  // A record saved for another side is refused, and so is one cut short. The state word is set
  // only after this test, so a refused load leaves the advisor as it was.
  if (!io::IsStreamGood(in) || side != side_) return 0;
  SetStateWord(static_cast<uint32_t>(word));
  return 1;
}

void RecordingNoticeQueue::TakeGroup(AiNoticeGroup& group) {
  // Only the group's id and count are asked for; no notice is moved out of the group here.
  Write(LogLine("TakeGroup", {group.GetId(), static_cast<int64_t>(group.Count())}));
}

void RecordingNoticeQueue::PostOrderNotice(std::unique_ptr<OrderBase> order) {
  Write("OrderNotice " + OrderText(order.get()));
  // Unlike the recording window's `orders`, this list keeps null orders as well, so it has one
  // entry for each "OrderNotice" line and the two can be matched by position.
  order_notices.push_back(std::move(order));
}

void RecordingNoticeQueue::PostBattleQuestion(ObjectKey battle, int32_t permit) {
  Write("BattleQuestion " + KeyText(battle) + " " + std::to_string(permit));
}

void RecordingNoticeQueue::PostChat(const MpChatMsg& message) {
  Write("Chat " + std::to_string(message.GetSide()) + " " + message.GetText());
}

void RecordingNoticeQueue::PostTip(int32_t tip) { Write(LogLine("PostTip", {tip})); }

void RecordingNoticeQueue::OnAnswered(UiNotice* notice) {
  Write(LogLine("Answered", {reinterpret_cast<intptr_t>(notice)}));
}

int32_t RecordingNoticeQueue::GetCategoryBits(int32_t category) {
  // Looks the category up with find, since operator[] would add an entry for a category merely
  // asked about and Save would then write it. An unknown category gives 0, the same as
  // DefaultCategoryBits.
  const auto found = categories.find(category);
  return found != categories.end() ? found->second : 0;
}

int32_t RecordingNoticeQueue::Save(io::ostream& out) const {
  WriteInt32(out, static_cast<int32_t>(categories.size()));
  // The map is walked in rising category order, so equal contents give equal bytes. Bits 5 for
  // category 2 and 1 for category 4 are written as 2, 2, 5, 4, 1, the first number being the
  // count.
  for (const auto& [category, bits] : categories) {
    WriteInt32(out, category);
    WriteInt32(out, bits);
  }
  return io::IsStreamGood(out);
}

int32_t RecordingNoticeQueue::Load(io::istream& in) {
  int32_t count = 0;
  ReadInt32(in, &count);
  // The count is checked before anything is cleared, so an unreadable count, or one outside 0 to
  // 64, leaves the present categories in place.
  if (!io::IsStreamGood(in) || count < 0 || count > 64) return 0;
  categories.clear();
  for (int32_t i = 0; i < count; ++i) {
    int32_t category = 0;
    int32_t bits = 0;
    ReadInt32(in, &category);
    ReadInt32(in, &bits);
    // If a category comes twice, the later pair wins.
    categories[category] = bits;
  }
  return io::IsStreamGood(in);
}

int32_t RecordingRepeats::Save(io::ostream& out) const {
  // The ids follow their count in rising order, as the set holds them, whatever order they were
  // added in.
  WriteInt32(out, static_cast<int32_t>(offers.size()));
  for (const int32_t id : offers) WriteInt32(out, id);
  return io::IsStreamGood(out);
}

int32_t RecordingRepeats::Load(io::istream& in) {
  int32_t count = 0;
  ReadInt32(in, &count);
  // A count outside 0 to 64 is refused before any id is read, and `offers` keeps what it had.
  if (!io::IsStreamGood(in) || count < 0 || count > 64) return 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    ReadInt32(in, &id);
    offers.insert(id);
  }
  return io::IsStreamGood(in);
}

void RecordingRepeats::OnPlayerOrder(const OrderBase* order) { log_->push_back("RepeatsOrder " + OrderText(order)); }

// Only records the request. The answer is 0 even for an id that HasOffer reports, and `offers` is
// left unchanged.
int32_t RecordingRepeats::Request(player::HumanPlayer&, int32_t notice_id) {
  log_->push_back(LogLine("RepeatRequest", {notice_id}));
  return 0;
}

// The advisor writes into this object's log through a pointer, so the parts must outlive it.
// `advisor_ready_after` is copied here, so a test must set it before the player asks for its
// advisor; a later change reaches only the next one made.
std::unique_ptr<player::AdvisorBase> TestPlayerParts::MakeAdvisor(int32_t side, player::HumanPlayer&) {
  log.push_back(LogLine("MakeAdvisor", {side}));
  auto made = std::make_unique<RecordingAdvisor>(side, &log);
  made->ready_after = advisor_ready_after;
  // The plain pointer is taken before ownership passes to the caller. It stays good only while the
  // owner keeps the advisor, and another call replaces it.
  advisor = made.get();
  return made;
}

std::unique_ptr<player::NoticeQueue> TestPlayerParts::MakeNoticeQueue() {
  // As with the advisor, the queue logs into the shared `log`, so its lines fall among the other
  // parts' in the order of the calls.
  auto made = std::make_unique<RecordingNoticeQueue>(&log);
  queue = made.get();
  return made;
}

std::unique_ptr<player::MissionRepeats> TestPlayerParts::MakeMissionRepeats() {
  auto made = std::make_unique<RecordingRepeats>(&log);
  repeats = made.get();
  return made;
}

void RecordingLink::DeliverMessage(std::unique_ptr<MessageBase> message, int32_t side) {
  // A null message is neither logged nor kept, so `sent` holds no null entries and has one message
  // for each "Send" line.
  if (message == nullptr) return;
  std::string line = "Send " + std::to_string(message->TypeId()) + " side " + std::to_string(side);
  // What follows the side depends on the message's class. A sided value message of type 7 with
  // value 30, sent for side 1, gives "Send 7 side 1 30"; an order ends with its target key
  // instead, and other messages end at the side.
  if (const auto* value = dynamic_cast<const SidedValueMessage*>(message.get())) {
    line += " " + std::to_string(value->GetValue());
  } else if (const auto* order = dynamic_cast<const OrderBase*>(message.get())) {
    line += " " + KeyText(order->GetTarget());
  }
  log_->push_back(line);
  sent.push_back(std::move(message));
}

}  // namespace qor::test
