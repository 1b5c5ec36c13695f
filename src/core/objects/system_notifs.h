// The notification codes of a system's values and flags: codes 0x140-0x156.
// One line per code; the columns are described in ui_notif.h.
#pragma once

#include "core/objects/ui_notif.h"

// Lists an unbroken run of 23 codes, all with int-pair payloads, as a macro that hands each row to
// the X it is given. Apart from 0x147 and 0x148, which name no handler, the rows use the KeyNew
// form. The fourth column does not settle the last one: 0x14B and 0x151 both have 2, yet one ends
// in Value and the other in None. A row added at the end needs a backslash on the row before it,
// and a // comment between rows would swallow the rest of the list, because lines are joined
// before comments are removed.
#define QOR_SYSTEM_NOTIFS(X) \
  X(Plain(UiNotif140),    0x140, IntPairPayload,         1, Own(OnUiNotif140, KeyNew),         None)         \
  X(Plain(UiNotif141),    0x141, IntPairPayload,         4, Own(OnUiNotif141, KeyNew),         KeyValue)     \
  X(Plain(UiNotif142),    0x142, IntPairPayload,         1, Own(OnUiNotif142, KeyNew),         None)         \
  X(Plain(UiNotif143),    0x143, IntPairPayload,         4, Own(OnUiNotif143, KeyNew),         KeyValue)     \
  X(Plain(UiNotif144),    0x144, IntPairPayload,         1, Own(OnUiNotif144, KeyNew),         None)         \
  X(Plain(UiNotif145),    0x145, IntPairPayload,         2, Own(OnUiNotif145, KeyNew),         KeyValue)     \
  X(Plain(UiNotif146),    0x146, IntPairPayload,         1, Own(OnUiNotif146, KeyNew),         None)         \
  X(Plain(UiNotif147),    0x147, IntPairPayload,         1, None(),                            None)         \
  X(Plain(UiNotif148),    0x148, IntPairPayload,         2, None(),                            KeyValue)     \
  X(Plain(UiNotif149),    0x149, IntPairPayload,         1, Own(OnUiNotif149, KeyNew),         None)         \
  X(Plain(UiNotif14a),    0x14A, IntPairPayload,         1, Own(OnUiNotif14a, KeyNew),         None)         \
  X(Plain(UiNotif14b),    0x14B, IntPairPayload,         2, Own(OnUiNotif14b, KeyNew),         Value)        \
  X(Plain(UiNotif14c),    0x14C, IntPairPayload,         1, Own(OnUiNotif14c, KeyNew),         None)         \
  X(Plain(UiNotif14d),    0x14D, IntPairPayload,         4, Own(OnUiNotif14d, KeyNew),         Value)        \
  X(Plain(UiNotif14e),    0x14E, IntPairPayload,         4, Own(OnUiNotif14e, KeyNew),         Value)        \
  X(Plain(UiNotif14f),    0x14F, IntPairPayload,         4, Own(OnUiNotif14f, KeyNew),         KeyValue)     \
  X(Plain(UiNotif150),    0x150, IntPairPayload,         4, Own(OnUiNotif150, KeyNew),         KeyValue)     \
  X(Plain(UiNotif151),    0x151, IntPairPayload,         2, Own(OnUiNotif151, KeyNew),         None)         \
  X(Plain(UiNotif152),    0x152, IntPairPayload,         4, Own(OnUiNotif152, KeyNew),         None)         \
  X(Plain(UiNotif153),    0x153, IntPairPayload,         4, Own(OnUiNotif153, KeyNew),         Value)        \
  X(Plain(UiNotif154),    0x154, IntPairPayload,         4, Own(OnUiNotif154, KeyNew),         Value)        \
  X(Plain(UiNotif155),    0x155, IntPairPayload,         4, Own(OnUiNotif155, KeyNew),         Value)        \
  X(Plain(UiNotif156),    0x156, IntPairPayload,         2, Own(OnUiNotif156, KeyNew),         KeyValue)

// Names the list for the include below and so has to precede it. Only the macro's name is given,
// without arguments; the rows are expanded when QOR_NOTIF_FAMILY is followed by an argument in
// parentheses.
#define QOR_NOTIF_FAMILY QOR_SYSTEM_NOTIFS
#include "core/objects/ui_notif_classes.inc"
