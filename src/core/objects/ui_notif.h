// The class of one notification code: its code, shape, sequence kind, handler form and notice form. The
// codes themselves are listed, one line each, in the file of the object family that posts them:
// object_notifs.h, side_notifs.h, system_notifs.h, manu_notifs.h, unit_notifs.h, character_notifs.h
// (ui_notif_list.h gathers them). A source includes the files of the codes it names, so a new line
// rebuilds only those, the controller's handlers (ui_notif_handlers.h) and the registration. A header
// whose property lines post codes only declares their classes: Posts<UiNotif141>() reads the code
// through NotifCodeOf (core/objects/property_sync.h), which ui_notif_handlers.cpp defines for each class.
//
// The columns of a line:
//  - the class: Plain(Name) is the routed class itself; Extended(Name) names a class written after the
//    list on top of NameBase, for a payload that adds fields or behaviour;
//  - the code, the shape it carries, and how the sink numbers it (sequence kind 1..4);
//  - the player controller's handler and the fields it is given: Own(Handler, Args) declares the handler
//    in UiNotifHandlers, Shared(Handler, Args) calls one that another line declared, None() calls none;
//  - the notice handler that DispatchGeneric feeds (NoticeForm), None for no notice.
// A line's Args and NoticeForm are checked against its shape when it compiles.
#pragma once

#include <cstdint>

#include "core/objects/notif_payload.h"

namespace qor {

// How a code's payload reaches its controller handler: the fields, in the handler's parameter order.
enum class NotifArgs {
  kNone,
  kNew,             // the new value
  kOldNew,          // the old and the new value
  kKey,             // the object key alone
  kKeyNew,          // the object key and the new value
  kNewFirstSecond,  // the third and fourth of the four values
  kKeyOld,          // the object key and the old key (the lost parent of a destruction)
  kKeyNewKey,       // the object key and the new key (a nullable word as a key)
  kKeyOldNew,       // the object key, the old and the new key
  kKeyNewNew,       // the object key and the new key twice (a product change tells only the new product)
  kKeyNewString,    // the object key and the new string
};

// Which of the five notice handlers a code feeds, always with its own code first.
enum class NoticeForm {
  kNone,
  kValue,         // OnValueNotif (code, key, new value)
  kKeyValue,      // OnKeyValueNotif (code, key, new value, old value)
  kPayload,       // OnPayloadNotif (code, payload): the notice reads more than a key and a value
  kKeyPair,       // OnKeyPairNotif (code, key, old key, new key)
  kKey,           // OnKeyNotif (code, key, old key)
  kSequenceDone,  // OnValueNotif (code, null key, 1): the notice's sequence number is complete
};

// Feeds the notice the form names; one overload per shape that feeds notices, each taking only the
// forms its fields can fill.
void SendNotice(NoticeForm form, const IntPairPayload& payload, UiNotice& notice);
void SendNotice(NoticeForm form, const KeyPairPayload& payload, UiNotice& notice);
void SendNotice(NoticeForm form, const IntQuadPayload& payload, UiNotice& notice);

constexpr bool NoticeFormFits(NoticeForm form, const IntPairPayload*) {
  return form == NoticeForm::kValue || form == NoticeForm::kKeyValue || form == NoticeForm::kPayload;
}
constexpr bool NoticeFormFits(NoticeForm form, const KeyPairPayload*) {
  return form == NoticeForm::kKeyPair || form == NoticeForm::kKey || form == NoticeForm::kPayload;
}
constexpr bool NoticeFormFits(NoticeForm form, const IntQuadPayload*) { return form == NoticeForm::kSequenceDone; }
constexpr bool NoticeFormFits(NoticeForm, const void*) { return false; }

// The part of a code's class that needs no handler: the code, the shape it carries, how the sink numbers
// it and the notice it feeds. Each line's class adds Dispatch, defined with the handlers it calls
// (ui_notif_handlers.cpp), so naming a class needs no view of the controller's handlers.
template <int32_t kCodeValue, class Shape, int32_t kKind, NotifArgs kArgs, NoticeForm kNotice>
class UiNotifOf : public Shape {
  static_assert(kKind >= 1 && kKind <= 4, "sequence kinds are 1..4");
  static_assert(kNotice == NoticeForm::kNone || NoticeFormFits(kNotice, static_cast<const Shape*>(nullptr)),
                "the notice form needs fields this shape does not carry");

 public:
  static constexpr int32_t kCode = kCodeValue;
  static constexpr NotifArgs kHandlerArgs = kArgs;
  static constexpr NoticeForm kNoticeForm = kNotice;

  int32_t GetCode() const override { return kCode; }
  int32_t GetSequenceKind() const override { return kKind; }
  void DispatchGeneric(UiNotice* notice) const override {
    if constexpr (kNotice != NoticeForm::kNone) {
      if (notice != nullptr) SendNotice(kNotice, *this, *notice);
    }
  }
};

}  // namespace qor
