// Who gave an order and what it names: stamped into every command and passed to every per-object check.
#pragma once

#include <cstdint>

#include "core/base/object_key.h"
#include "core/base/order_type_ids.h"

namespace qor {

// 16 bytes: side, order serial, the order's target key, the order's type id.
struct OrderOrigin {
  int32_t side = 0;
  int32_t serial = 0;
  ObjectKey targetKey;
  int32_t orderTypeId = 0;

  void Init() { *this = OrderOrigin(); }
};

static_assert(sizeof(OrderOrigin) == 16, "OrderOrigin keeps its 16-byte form");

}  // namespace qor
