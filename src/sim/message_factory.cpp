// The process-wide message factory table and its lookups.
#include "sim/message_factory.h"

namespace qor {

MessageFactoryTable& MessageFactories() {
  static MessageFactoryTable table;
  return table;
}

void RegisterMessageFactory(int32_t type_id, MessageFactory factory) { MessageFactories().Register(type_id, factory); }

MessageFactory FindMessageFactory(int32_t type_id) { return MessageFactories().Find(type_id); }

MessageFactory FindPlayerMessageFactory(int32_t type_id) {
  const bool player_id = type_id > 0x1FF || type_id == 1 || type_id == 2 || type_id == 3 || type_id == 5 ||
                         type_id == 0x11;
  return player_id ? FindMessageFactory(type_id) : nullptr;
}

}  // namespace qor
