// The trace hook of the view notification handlers.
#include "core/objects/property.h"

namespace qor {

namespace {

PropertyTraceFunction g_trace_function = nullptr;

}  // namespace

int32_t PropertyTraceHook(const GameObj& object, const char* notif_name, const char* property_name,
                          const PropertyTraceValues& values, const NotifyContext& ctx) {
  if (g_trace_function != nullptr) g_trace_function(object, notif_name, property_name, values, ctx);
  return 1;
}

void InstallPropertyTraceHook(PropertyTraceFunction function) { g_trace_function = function; }

}  // namespace qor
