// The notification codes of a side's resources, counters and research: codes 0x120-0x12C, 0x370 and 0x600.
// One line per code; the columns are described in ui_notif.h.
#pragma once

#include "core/objects/ui_notif.h"

// Tabulates one family of notification codes as a macro that applies whatever X it is given to
// each row, so the rows produce nothing until the list is expanded. The number is written out in
// the second column and repeated in the row's name and in any handler's name, so a changed code
// has to be changed in each place. Rows 0x129 to 0x12C name no handler, and 0x370 and 0x600 are
// the only ones whose payload is not an int pair.
#define QOR_SIDE_NOTIFS(X) \
  X(Plain(UiNotif120),    0x120, IntPairPayload,         1, Own(OnUiNotif120, New),            None)         \
  X(Plain(UiNotif121),    0x121, IntPairPayload,         1, Own(OnUiNotif121, New),            None)         \
  X(Plain(UiNotif122),    0x122, IntPairPayload,         1, Own(OnUiNotif122, New),            None)         \
  X(Plain(UiNotif123),    0x123, IntPairPayload,         1, Own(OnUiNotif123, New),            None)         \
  X(Plain(UiNotif124),    0x124, IntPairPayload,         1, Own(OnUiNotif124, New),            None)         \
  X(Plain(UiNotif125),    0x125, IntPairPayload,         2, Own(OnUiNotif125, OldNew),         Value)        \
  X(Plain(UiNotif126),    0x126, IntPairPayload,         2, Own(OnUiNotif126, OldNew),         Value)        \
  X(Plain(UiNotif127),    0x127, IntPairPayload,         2, Own(OnUiNotif127, OldNew),         Value)        \
  X(Plain(UiNotif128),    0x128, IntPairPayload,         2, Own(OnUiNotif128, New),            Value)        \
  X(Plain(UiNotif129),    0x129, IntPairPayload,         2, None(),                            Value)        \
  X(Plain(UiNotif12a),    0x12A, IntPairPayload,         2, None(),                            Value)        \
  X(Plain(UiNotif12b),    0x12B, IntPairPayload,         2, None(),                            Value)        \
  X(Plain(UiNotif12c),    0x12C, IntPairPayload,         2, None(),                            Value)        \
  X(Plain(UiNotif370),    0x370, KeyPairPayload,         4, Own(OnUiNotif370, KeyOldNew),      None)         \
  X(Plain(UiNotif600),    0x600, IntQuadPayload,         1, Own(OnUiNotif600, NewFirstSecond), None)

// Must stand before the include, which is handed no other name for this list. The alias takes no
// parameters, so QOR_NOTIF_FAMILY(X) rescans to QOR_SIDE_NOTIFS(X).
#define QOR_NOTIF_FAMILY QOR_SIDE_NOTIFS
#include "core/objects/ui_notif_classes.inc"
