// The one way the AI's tasks, postures and records make an order.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "sim/order_base.h"

namespace qor {

// A new order of the type for the side with a copy of the objects and the target (none when the target is
// null); null when the type makes no order.
std::unique_ptr<OrderBase> MakeAiOrder(int32_t type_id, int32_t side, const ObjectKeyValueSet& objects,
                                       ObjectKey target = ObjectKey());

}  // namespace qor
