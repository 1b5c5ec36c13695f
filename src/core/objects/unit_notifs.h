// The notification codes of fleets, fighter squadrons, capital ships and troop regiments: codes 0x180-0x1C6
// and 0x340.
// One line per code; the columns are described in ui_notif.h.
#pragma once

#include "core/objects/ui_notif.h"

// Holds the unit family's codes as one X-macro: calling it with a macro X expands X once per row,
// in the order written. QOR_UI_NOTIF_LIST chains these rows with the other families', and the
// lines at the end pass them to ui_notif_classes.inc. Rows 0x180 to 0x1C6 carry an IntPairPayload
// and name a handler of their own; 0x340 carries a KeyPairPayload and names none.
#define QOR_UNIT_NOTIFS(X) \
  X(Plain(UiNotif180),    0x180, IntPairPayload,         4, Own(OnUiNotif180, KeyNew),         Value)        \
  X(Plain(UiNotif181),    0x181, IntPairPayload,         2, Own(OnUiNotif181, KeyNew),         None)         \
  X(Plain(UiNotif182),    0x182, IntPairPayload,         4, Own(OnUiNotif182, KeyNew),         Value)        \
  X(Plain(UiNotif183),    0x183, IntPairPayload,         4, Own(OnUiNotif183, KeyNew),         Value)        \
  X(Plain(UiNotif1a0),    0x1A0, IntPairPayload,         1, Own(OnUiNotif1a0, KeyNew),         None)         \
  X(Plain(UiNotif1c0),    0x1C0, IntPairPayload,         1, Own(OnUiNotif1c0, KeyNew),         None)         \
  X(Plain(UiNotif1c1),    0x1C1, IntPairPayload,         1, Own(OnUiNotif1c1, KeyNew),         None)         \
  X(Plain(UiNotif1c2),    0x1C2, IntPairPayload,         1, Own(OnUiNotif1c2, KeyNew),         None)         \
  X(Plain(UiNotif1c3),    0x1C3, IntPairPayload,         1, Own(OnUiNotif1c3, KeyNew),         None)         \
  X(Plain(UiNotif1c4),    0x1C4, IntPairPayload,         1, Own(OnUiNotif1c4, KeyNew),         None)         \
  X(Plain(UiNotif1c5),    0x1C5, IntPairPayload,         1, Own(OnUiNotif1c5, KeyNew),         None)         \
  X(Plain(UiNotif1c6),    0x1C6, IntPairPayload,         1, Own(OnUiNotif1c6, KeyNew),         None)         \
  X(Plain(UiNotif340),    0x340, KeyPairPayload,         3, None(),                            Key)

// Must be defined before the include below, which takes no argument: this macro is how the
// family's rows reach it.
#define QOR_NOTIF_FAMILY QOR_UNIT_NOTIFS
#include "core/objects/ui_notif_classes.inc"
