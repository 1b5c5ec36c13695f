// The notification codes of a manufacturing manager's queue and product: codes 0x160-0x163, 0x320, 0x321,
// 0x400 and 0x520.
// One line per code; the columns are described in ui_notif.h.
#pragma once

#include "core/objects/ui_notif.h"

#define QOR_MANU_NOTIFS(X) \
  X(Plain(UiNotif160),    0x160, IntPairPayload,         2, Own(OnUiNotif160, KeyNew),         Value)        \
  X(Plain(UiNotif161),    0x161, IntPairPayload,         1, Own(OnUiNotif161, KeyNew),         None)         \
  X(Plain(UiNotif162),    0x162, IntPairPayload,         1, Own(OnUiNotif162, KeyNew),         None)         \
  X(Plain(UiNotif163),    0x163, IntPairPayload,         1, Own(OnUiNotif163, KeyNew),         None)         \
  X(Plain(UiNotif320),    0x320, KeyPairPayload,         1, Own(OnUiNotif320, KeyNewNew),      None)         \
  X(Plain(UiNotif321),    0x321, KeyPairPayload,         1, Own(OnUiNotif321, KeyNewKey),      None)         \
  X(Plain(UiNotif400),    0x400, NullableKeyPairPayload, 1, Own(OnUiNotif400, KeyNewKey),      None)         \
  X(Plain(UiNotif520),    0x520, StringPairPayload,      1, Own(OnUiNotif520, KeyNewString),   None)

#define QOR_NOTIF_FAMILY QOR_MANU_NOTIFS
#include "core/objects/ui_notif_classes.inc"
