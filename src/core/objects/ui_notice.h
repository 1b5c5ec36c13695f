// The receiving side of a notice: the five handlers through which notification payloads feed it.
#pragma once

#include <cstdint>

#include "core/base/object_key.h"

namespace qor {

class NotifPayload;

// The simulation calls notices only through this interface (NotifPayload::DispatchGeneric); each
// payload code picks one handler and always passes its own code first. A notice group passes each
// of its payloads to the notice in turn.
class UiNotice {
 public:
  virtual ~UiNotice() = default;

  // Payloads whose notice reads more than a key and a value get the payload itself.
  virtual void OnPayloadNotif(int32_t code, const NotifPayload& payload) = 0;
  virtual void OnKeyPairNotif(int32_t code, ObjectKey key, ObjectKey old_key, ObjectKey new_key) = 0;
  virtual void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) = 0;
  virtual void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) = 0;
  virtual void OnKeyValueNotif(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value) = 0;

 protected:
  UiNotice() = default;
  UiNotice(const UiNotice&) = default;
  UiNotice& operator=(const UiNotice&) = default;
};

}  // namespace qor
