// The notification codes of an object's state, parent and name, and the end of a group of notices: codes
// 0x1, 0x2, 0x100-0x107, 0x300-0x306 and 0x500.
// One line per code; the columns are described in ui_notif.h.
#pragma once

#include "core/objects/ui_notif.h"

#define QOR_OBJECT_NOTIFS(X) \
  X(Plain(UiNotif1),      0x1,   IntQuadPayload,         1, Own(OnUiNotif1, NewFirstSecond),   None)         \
  X(Plain(UiNotif2),      0x2,   IntQuadPayload,         1, None(),                            SequenceDone) \
  X(Plain(UiNotif100),    0x100, IntPairPayload,         2, Own(OnUiNotif100, KeyNew),         KeyValue)     \
  X(Plain(UiNotif101),    0x101, IntPairPayload,         1, Own(OnUiNotif101, KeyNew),         None)         \
  X(Plain(UiNotif102),    0x102, IntPairPayload,         1, Own(OnUiNotif102, Key),            None)         \
  X(Plain(UiNotif103),    0x103, IntPairPayload,         1, Shared(OnUiNotif102, Key),         None)         \
  X(Plain(UiNotif104),    0x104, IntPairPayload,         1, Own(OnUiNotif104, KeyNew),         None)         \
  X(Plain(UiNotif105),    0x105, IntPairPayload,         3, Own(OnUiNotif105, KeyNew),         Value)        \
  X(Plain(UiNotif106),    0x106, IntPairPayload,         2, Own(OnUiNotif106, KeyNew),         Value)        \
  X(Plain(UiNotif107),    0x107, IntPairPayload,         3, Own(OnUiNotif107, Key),            Value)        \
  X(Plain(UiNotif300),    0x300, KeyPairPayload,         4, Own(OnUiNotif300, KeyOldNew),      KeyPair)      \
  X(Plain(UiNotif301),    0x301, KeyPairPayload,         3, None(),                            KeyPair)      \
  X(Extended(UiNotif302), 0x302, KeyPairPayload,         4, Own(OnUiNotif302, KeyOld),         Key)          \
  X(Plain(UiNotif303),    0x303, KeyPairPayload,         3, None(),                            Key)          \
  X(Plain(UiNotif304),    0x304, KeyPairPayload,         3, None(),                            Key)          \
  X(Plain(UiNotif305),    0x305, KeyPairPayload,         3, Own(OnUiNotif305, KeyOld),         Key)          \
  X(Plain(UiNotif306),    0x306, KeyPairPayload,         3, None(),                            Key)          \
  X(Plain(UiNotif500),    0x500, StringPairPayload,      1, Own(OnUiNotif500, Key),            None)

#define QOR_NOTIF_FAMILY QOR_OBJECT_NOTIFS
#include "core/objects/ui_notif_classes.inc"

namespace qor {

// An object's destruction. An ungrouped one (sequence number 0) is acknowledged at once with a
// ReadyForDelete order; so is one that no notice takes.
class UiNotif302 : public UiNotif302Base {
 public:
  void Dispatch(UiNotifHandlers& controller) const override;
  void DispatchGeneric(UiNotice* notice) const override;
};

}  // namespace qor
