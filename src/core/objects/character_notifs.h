// The notification codes of characters, roles and their missions: codes 0x1E0-0x231, 0x360-0x362 and 0x380.
// One line per code; the columns are described in ui_notif.h.
#pragma once

#include "core/objects/ui_notif.h"

#define QOR_CHARACTER_NOTIFS(X) \
  X(Extended(UiNotif1e0), 0x1E0, IntPairPayload,         2, Own(OnUiNotif1e0, KeyNew),         Payload)      \
  X(Plain(UiNotif1e1),    0x1E1, IntPairPayload,         2, Own(OnUiNotif1e1, KeyNew),         Payload)      \
  X(Plain(UiNotif1e2),    0x1E2, IntPairPayload,         2, Own(OnUiNotif1e2, KeyNew),         None)         \
  X(Plain(UiNotif1e3),    0x1E3, IntPairPayload,         4, None(),                            None)         \
  X(Plain(UiNotif1e4),    0x1E4, IntPairPayload,         2, None(),                            None)         \
  X(Plain(UiNotif1e5),    0x1E5, IntPairPayload,         2, None(),                            None)         \
  X(Plain(UiNotif1f0),    0x1F0, IntPairPayload,         4, Own(OnUiNotif1f0, KeyNew),         Payload)      \
  X(Plain(UiNotif1f1),    0x1F1, IntPairPayload,         4, Own(OnUiNotif1f1, KeyNew),         Payload)      \
  X(Extended(UiNotif200), 0x200, IntPairPayload,         4, Own(OnUiNotif200, KeyNew),         Payload)      \
  X(Plain(UiNotif210),    0x210, IntPairPayload,         2, None(),                            Value)        \
  X(Plain(UiNotif211),    0x211, IntPairPayload,         4, None(),                            Value)        \
  X(Plain(UiNotif212),    0x212, IntPairPayload,         4, None(),                            Value)        \
  X(Plain(UiNotif220),    0x220, IntPairPayload,         2, None(),                            Value)        \
  X(Plain(UiNotif221),    0x221, IntPairPayload,         2, None(),                            Payload)      \
  X(Plain(UiNotif230),    0x230, IntPairPayload,         4, None(),                            Value)        \
  X(Plain(UiNotif231),    0x231, IntPairPayload,         4, None(),                            Value)        \
  X(Plain(UiNotif360),    0x360, KeyPairPayload,         4, None(),                            Payload)      \
  X(Plain(UiNotif361),    0x361, KeyPairPayload,         2, None(),                            KeyPair)      \
  X(Plain(UiNotif362),    0x362, KeyPairPayload,         2, None(),                            Payload)      \
  X(Plain(UiNotif380),    0x380, KeyPairPayload,         2, Own(OnUiNotif380, KeyOldNew),      KeyPair)

#define QOR_NOTIF_FAMILY QOR_CHARACTER_NOTIFS
#include "core/objects/ui_notif_classes.inc"

namespace qor {

// A character's State change, with where the character now is: its ship, that ship's fleet, and
// its system or role container. Stream form: the pair, then the four keys.
class UiNotif1e0 : public UiNotif1e0Base {
 public:
  // Reads the places from the posting side's view of the character; nothing without that view.
  void ResolveKeys() override;
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;

  ObjectKey GetShipKey() const { return ship_key_; }
  ObjectKey GetFleetKey() const { return fleet_key_; }
  ObjectKey GetSystemKey() const { return system_key_; }
  ObjectKey GetRoleContainerKey() const { return role_container_key_; }
  void SetPlaceKeys(ObjectKey ship, ObjectKey fleet, ObjectKey system, ObjectKey role_container) {
    ship_key_ = ship;
    fleet_key_ = fleet;
    system_key_ = system;
    role_container_key_ = role_container;
  }

 private:
  ObjectKey ship_key_;
  ObjectKey fleet_key_;
  ObjectKey system_key_;
  ObjectKey role_container_key_;
};

}  // namespace qor
