// The recording AI player and its shell.
#include "support/recording_ai_player.h"

#include <algorithm>
#include <map>

#include "core/base/object_key.h"
#include "core/base/save_stream.h"
#include "sim/message_base.h"
#include "sim/order_base.h"

namespace qor::test {

int32_t RecordingAiPlayer::Step() {
  // Moves the mark past messages queued between steps, so that the loop after the step records
  // only what the step itself filed.
  for (uint32_t id : Messages().Ids()) last_id_ = std::max(last_id_, id);
  // The task served in this call, if any, is the one current before it: a call that picks a task makes
  // no order.
  const int32_t kind = CurrentTask() != nullptr ? CurrentTask()->Kind() : 0;
  const int32_t answer = AiPlayer::Step();
  for (uint32_t id : Messages().Ids()) {
    // The mark rises inside this loop, so the ids must come in ascending order; a lower id after a
    // higher one would be skipped.
    if (id <= last_id_) continue;
    last_id_ = id;
    const SidedMessage* message = Messages().Find(id);
    io::MemoryWriter writer(1 << 12);
    message->Save(writer);
    const auto span = writer.GetBytes();
    const auto* order = dynamic_cast<const OrderBase*>(message);
    // Decided by the first object alone; a message that is not an order, or an order without
    // objects, gives false.
    const bool persons = order != nullptr && !order->Objects().Empty() &&
                         type_range::kPersons.Contains(order->Objects().GetItems().begin()->first);
    filed_.push_back({days_, message->TypeId(), kind, persons, std::vector<uint8_t>(span.begin(), span.end())});
  }
  return answer;
}

void RecordingAiPlayer::OnNewDay() {
  // Counted before the base class runs. Orders filed before the first new day carry day 0.
  ++days_;
  AiPlayer::OnNewDay();
}

int32_t RecordingAiPlayer::MostCountedInADay() const {
  std::map<int32_t, int32_t> counted;
  for (const FiledOrder& filed : filed_) {
    if (filed.type_id != kUncountedOrderTypeId) ++counted[filed.day];
  }
  // Orders on days 1, 1 and 2 give 2; with none recorded the answer is 0.
  int32_t most = 0;
  for (const auto& [day, count] : counted) most = std::max(most, count);
  return most;
}

std::unique_ptr<PlayerController> RecordingAiShell::CreateController(int32_t kind, int32_t side) {
  if (kind == PlayerController::kAiKind && ai_sides_.count(side) == 1) return std::make_unique<RecordingAiPlayer>(side);
  return TestShell::CreateController(kind, side);
}

}  // namespace qor::test
