// The process-wide message factory table, the registration list of the message classes, and the
// simulation's one-time registration step.
#include "sim/message_factory.h"

#include "core/objects/notif_payload.h"
#include "sim/notif_payload_types.h"
#include "core/objects/object_factory.h"
#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "core/tables/table_entry.h"
#include "sim/event_factory.h"
#include "sim/game_obj_classes.h"
#include "sim/message_lobby.h"
#include "sim/message_lockstep.h"
#include "sim/order_base.h"
#include "sim/ready_for_delete_order.h"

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

void RegisterMessageFactories() {
  // In type-id order; the payload message (3) and the orders register here with their classes.
  MessageFactories().RegisterEach<ReadyForDeleteOrder,
                                  NetMsg280>();
}

void RegisterSimulationFactories() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterSeedListKind();
  RegisterPlainTableKind();
  RegisterTableEntryClasses();
  RegisterRecordFactories();
  RegisterGameObjFactories();
  RegisterEventFactories();
  RegisterNotifPayloads();
  RegisterMessageFactories();
  // The lockstep, link and lobby messages.
  MessageFactories().RegisterEach<NetMsg1, NetMsg2, NetMsg4, NetMsg5, MpLobbySettingsMsg, MpChatMsg,
                                  MpPlayerInfoMsg, NetMsg13, MpSlotTableMsg, NetMsg15>();
}

}  // namespace qor
