// The saved forms of the message bases and the message store.
#include "sim/message_base.h"

#include <cstdio>
#include <string>
#include <utility>

#include "core/base/save_stream.h"
#include "sim/message_factory.h"

namespace qor {

int32_t MessageBase::Load(io::istream& in) {
  // The id goes through a local and reaches SetId only once the read is known to be good, so a
  // stream that ends early leaves the old id in place.
  int32_t id = 0;
  ReadInt32(in, &id);
  if (!io::IsStreamGood(in)) return 0;
  SetId(id);
  ReadInt32(in, &ok_);
  return io::IsStreamGood(in);
}

int32_t MessageBase::Save(io::ostream& out) const {
  WriteInt32(out, GetId());
  WriteInt32(out, ok_);
  // Nothing is checked here; a failed write stays in the stream's state, which SaveMessages tests
  // once at its end.
  return 1;
}

int32_t SidedMessage::Load(io::istream& in) {
  if (MessageBase::Load(in) == 0) return 0;
  ReadInt32(in, &side_);
  ReadInt32(in, &forward_);
  ReadInt32(in, &side_spare_);
  return io::IsStreamGood(in);
}

int32_t SidedMessage::Save(io::ostream& out) const {
  MessageBase::Save(out);
  WriteInt32(out, side_);
  WriteInt32(out, forward_);
  WriteInt32(out, side_spare_);
  return 1;
}

// Takes ownership whatever the answer: a refused message is destroyed with the parameter, and an
// accepted one is released to the store only after Insert succeeded. Id 0 is refused, which lets
// FirstId use 0 for an empty store.
int32_t MessageStore::FileMessage(std::unique_ptr<SidedMessage> message) {
  if (message == nullptr || message->GetMessageId() == 0) return 0;
  if (items_.Find(message->GetMessageId()) != nullptr) return 0;
  if (items_.Insert(message.get()) == 0) return 0;
  message.release();
  return 1;
}

std::unique_ptr<SidedMessage> MessageStore::TakeMessage(uint32_t id) {
  return std::unique_ptr<SidedMessage>(static_cast<SidedMessage*>(items_.Remove(id)));
}

std::unique_ptr<SidedMessage> MessageStore::TakeFirst() {
  if (items_.Empty()) return nullptr;
  return TakeMessage(FirstId());
}

SidedMessage* MessageStore::Find(uint32_t id) const { return items_.FindAs<SidedMessage>(id); }

uint32_t MessageStore::FirstId() const { return items_.Empty() ? 0 : items_.GetItems().begin()->first; }

// The ids are copied out, so a caller can take messages from the store while walking the list.
std::vector<uint32_t> MessageStore::Ids() const {
  std::vector<uint32_t> ids;
  ids.reserve(items_.Size());
  for (const auto& item : items_.GetItems()) ids.push_back(item.first);
  return ids;
}

int32_t MessageStore::SaveMessages(io::ostream& out) const {
  if (WriteCount(out, items_.Size()) == 0) return 0;
  for (const auto& [id, node] : items_.GetItems()) {
    const auto& message = static_cast<const SidedMessage&>(*node);
    // The type id goes first because LoadMessages has to know the class before it can create the
    // message and let it read itself.
    WriteInt32(out, message.TypeId());
    message.Save(out);
  }
  return io::IsStreamGood(out);
}

namespace {

int32_t RefuseMessage(io::istream& in, std::string* why, const char* what, uint32_t index, uint32_t count,
                      int32_t type_id) {
  // Failing the stream makes an outer reader that tests IsStreamGood stop as well. The index
  // counts from 0 and the text from 1, so index 2 with a count of 5 reads as message 3 of 5.
  in.setstate(io::ios::failbit);
  if (why != nullptr) {
    char line[200];
    std::snprintf(line, sizeof line, "saved message %u of %u (type id 0x%X) %s", static_cast<unsigned>(index + 1),
                  static_cast<unsigned>(count), static_cast<unsigned>(type_id), what);
    *why = line;
  }
  return 0;
}

}  // namespace

int32_t MessageStore::LoadMessages(io::istream& in, std::string* why) {
  uint32_t count = 0;
  ReadInt32(in, &count);
  if (!io::IsStreamGood(in)) return 0;
  // No game queue comes near this; a hostile count must not drive millions of allocations.
  if (count > IdMap::kMaxLoadCount) {
    in.setstate(io::ios::failbit);
    if (why != nullptr) *why = "a saved message store holds " + std::to_string(count) + " messages, more than any game queue";
    return 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    int32_t type_id = 0;
    ReadInt32(in, &type_id);
    if (!io::IsStreamGood(in)) return 0;
    std::unique_ptr<MessageBase> message = CreatePlayerMessage(type_id);
    if (message == nullptr) {
      return RefuseMessage(in, why, "has a type id no player message class carries", i, count, type_id);
    }
    message->Load(in);
    // Both pointers own the message until the next line; the release after a successful cast keeps
    // it from being deleted twice, while after a failed cast message still deletes it.
    std::unique_ptr<SidedMessage> sided(dynamic_cast<SidedMessage*>(message.get()));
    if (sided != nullptr) message.release();
    if (!io::IsStreamGood(in) || sided == nullptr) {
      return RefuseMessage(in, why, "is damaged", i, count, type_id);
    }
    // Read before the move, which leaves sided empty. Messages filed before a refusal stay in the
    // store.
    const uint32_t id = sided->GetMessageId();
    if (FileMessage(std::move(sided)) == 0) {
      const std::string what = "has the id " + std::to_string(id) + ", which is 0 or taken";
      return RefuseMessage(in, why, what.c_str(), i, count, type_id);
    }
  }
  return 1;
}

}  // namespace qor
