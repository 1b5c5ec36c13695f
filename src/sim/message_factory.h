// The message factory: player orders, lockstep and lobby messages created by type id.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "core/base/factory_table.h"

namespace qor {

class MessageBase;

// Builds a new message of one class.
using MessageFactory = std::unique_ptr<MessageBase> (*)();

// A message class's key is its type id, which the class carries as kTypeId.
struct MessageKeys {
  using Key = int32_t;
  template <class T>
  static constexpr std::array<Key, 1> KeysOf() {
    return {static_cast<Key>(T::kTypeId)};
  }
};

using MessageFactoryTable = FactoryTable<MessageFactory, 1022, MessageKeys>;

// The factory of a message class: MakeMessage<MoveOrder> builds an empty MoveOrder.
template <class T>
std::unique_ptr<MessageBase> MakeMessage() {
  return std::make_unique<T>();
}

// The process-wide table; it is never emptied.
MessageFactoryTable& MessageFactories();

// Appends the pair unless the id is present or the table already holds 1022 entries.
void RegisterMessageFactory(int32_t type_id, MessageFactory factory);
// The first factory registered for the id; null when none.
MessageFactory FindMessageFactory(int32_t type_id);
// The same, but only for the ids a game queue may hold: above 0x1FF, or 1, 2, 3, 5 and 0x11. The
// lobby and LAN-only messages never enter a game queue.
MessageFactory FindPlayerMessageFactory(int32_t type_id);

// A new message of the id's class; null for an unknown id. A template only so that this header needs
// no complete message type: callers include the message's own header.
template <class Message = MessageBase>
std::unique_ptr<Message> CreateMessage(int32_t type_id) {
  static_assert(std::is_same_v<Message, MessageBase>, "messages are created as MessageBase");
  const MessageFactory factory = FindMessageFactory(type_id);
  return factory != nullptr ? factory() : nullptr;
}
// As CreateMessage, for the loaders of player queues and message stores; see FindPlayerMessageFactory.
template <class Message = MessageBase>
std::unique_ptr<Message> CreatePlayerMessage(int32_t type_id) {
  static_assert(std::is_same_v<Message, MessageBase>, "messages are created as MessageBase");
  const MessageFactory factory = FindPlayerMessageFactory(type_id);
  return factory != nullptr ? factory() : nullptr;
}

}  // namespace qor
