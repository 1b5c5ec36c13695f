// The AI's order maker.
#include "ai/ai_orders.h"

#include "sim/message_factory.h"

namespace qor {

// Asks the message factory for the type, keeps the result only if it is an order, and fills it in.
std::unique_ptr<OrderBase> MakeAiOrder(int32_t type_id, int32_t side, const ObjectKeyValueSet& objects,
                                       ObjectKey target) {
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(type_id);
  auto* order = dynamic_cast<OrderBase*>(message.get());
  if (order == nullptr) return nullptr;
  // Released before a second owner takes the same object, which would otherwise be deleted twice.
  message.release();
  std::unique_ptr<OrderBase> made(order);
  made->SetSide(side);
  made->CopyObjects(objects);
  if (target.IsValid()) made->SetTarget(target);
  return made;
}

}  // namespace qor
