// Notification payloads: what a side's players are told about changes in its view, their stream form,
// their factory by code, and the post functions through which the views' change handlers send them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "core/base/factory_table.h"
#include "core/base/object_key.h"

namespace qor {

class GameObj;
class NotifyContext;
class UiNotifHandlers;
class UiNotice;
namespace io {
class istream;
class ostream;
}  // namespace io

// A payload is identified by its 16-bit code alone: queues save the code in front of the body and
// recreate the payload from it, so every class is also registered with the factory below.
class NotifPayload {
 public:
  virtual ~NotifPayload() = default;

  // Reads the body; always answers nonzero, a short read shows only in the stream's state.
  virtual int32_t Read(io::istream& in) = 0;
  virtual int32_t Write(io::ostream& out) const = 0;
  virtual int32_t GetCode() const = 0;
  // 1..4: how the game manager's sink numbers the payload. 1 carries no number; 2 opens a number of
  // its own; 3 and 4 share the number of the other payloads of one action and side (3 per code).
  virtual int32_t GetSequenceKind() const { return 1; }
  // Fills keys from the posting side's view just before the sink queues the payload.
  virtual void ResolveKeys() {}
  // Calls the controller's handler of this code; nothing for a code without one.
  virtual void Dispatch(UiNotifHandlers& controller) const = 0;
  // Calls the notice handler of this code; nothing with a null notice (except for code 0x302).
  virtual void DispatchGeneric(UiNotice* notice) const = 0;

 protected:
  NotifPayload() = default;
  NotifPayload(const NotifPayload&) = default;
  NotifPayload& operator=(const NotifPayload&) = default;
};

// The header every payload carries; its stream form is the five int32 in order, then the key.
class KeyedNotifPayload : public NotifPayload {
 public:
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  // A payload outside the code list goes nowhere; UiNotifOf routes each listed code.
  void Dispatch(UiNotifHandlers&) const override {}
  void DispatchGeneric(UiNotice*) const override {}

  // Set by the sink; 0 for payloads that belong to no group.
  int32_t GetSequenceNumber() const { return sequence_number_; }
  void SetSequenceNumber(int32_t number) { sequence_number_ = number; }
  int32_t GetCauseSerial() const { return cause_serial_; }
  int32_t GetCauseCode() const { return cause_code_; }
  void SetCause(int32_t serial, int32_t code) {
    cause_serial_ = serial;
    cause_code_ = code;
  }
  // 1 or 2: the side whose view changed.
  int32_t GetViewIndex() const { return view_index_; }
  void SetViewIndex(int32_t index) { view_index_ = index; }
  // Carried in the stream form; never given a meaning.
  int32_t GetSpare() const { return spare_; }
  ObjectKey GetObjectKey() const { return object_key_; }
  void SetObjectKey(ObjectKey key) { object_key_ = key; }

 protected:
  KeyedNotifPayload() = default;

 private:
  int32_t sequence_number_ = 0;
  int32_t cause_serial_ = 0;
  int32_t cause_code_ = 0;
  int32_t view_index_ = 0;
  int32_t spare_ = 0;
  ObjectKey object_key_;
};

// The five shapes; UiNotifOf below routes each code's payload.


class IntPairPayload : public KeyedNotifPayload {
 public:
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;

  int32_t GetOldValue() const { return old_value_; }
  int32_t GetNewValue() const { return new_value_; }
  void SetValues(int32_t old_value, int32_t new_value) {
    old_value_ = old_value;
    new_value_ = new_value;
  }

 private:
  int32_t old_value_ = 0;
  int32_t new_value_ = 0;
};

class KeyPairPayload : public KeyedNotifPayload {
 public:
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;

  ObjectKey GetOldKey() const { return old_key_; }
  ObjectKey GetNewKey() const { return new_key_; }
  void SetKeys(ObjectKey old_key, ObjectKey new_key) {
    old_key_ = old_key;
    new_key_ = new_key;
  }

 private:
  ObjectKey old_key_;
  ObjectKey new_key_;
};

class IntQuadPayload : public KeyedNotifPayload {
 public:
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;

  int32_t GetOldFirst() const { return values_[0]; }
  int32_t GetOldSecond() const { return values_[1]; }
  int32_t GetNewFirst() const { return values_[2]; }
  int32_t GetNewSecond() const { return values_[3]; }
  void SetValues(int32_t old_first, int32_t old_second, int32_t new_first, int32_t new_second) {
    values_[0] = old_first;
    values_[1] = old_second;
    values_[2] = new_first;
    values_[3] = new_second;
  }

 private:
  int32_t values_[4] = {0, 0, 0, 0};
};

class StringPairPayload : public KeyedNotifPayload {
 public:
  // Each string is a 16-bit length and its bytes, so at most 65535 bytes.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;

  const std::string& GetOldString() const { return old_string_; }
  const std::string& GetNewString() const { return new_string_; }
  void SetStrings(std::string old_string, std::string new_string) {
    old_string_ = std::move(old_string);
    new_string_ = std::move(new_string);
  }

 private:
  std::string old_string_;
  std::string new_string_;
};

// Two keys kept as raw words that may be 0 (a seed key is unset at 0, not at the null key).
class NullableKeyPairPayload : public KeyedNotifPayload {
 public:
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;

  uint32_t GetOldWord() const { return old_word_; }
  uint32_t GetNewWord() const { return new_word_; }
  void SetWords(uint32_t old_word, uint32_t new_word) {
    old_word_ = old_word;
    new_word_ = new_word;
  }

 private:
  uint32_t old_word_ = 0;
  uint32_t new_word_ = 0;
};

// Every notification code, one line each; a new code is a new line here and nothing else. Columns:
//  - the class: Plain(Name) is the routed shape itself; Extended(Name) names a class written below on
//    top of NameBase, for a payload that adds fields or behaviour;
//  - the code, the shape it carries, and how the sink numbers it (sequence kind 1..4);
//  - the player controller's handler and the fields it is given: Own(Handler, Args) declares the handler
//    in UiNotifHandlers, Shared(Handler, Args) calls one that an earlier line declared, None() calls none;
//  - the notice handler that DispatchGeneric feeds (NoticeForm), None for no notice.
// A line's Args and NoticeForm are checked against its shape when it compiles.
#define QOR_UI_NOTIF_LIST(X)                                                                                  \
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
  X(Plain(UiNotif156),    0x156, IntPairPayload,         2, Own(OnUiNotif156, KeyNew),         KeyValue)     \
  X(Plain(UiNotif160),    0x160, IntPairPayload,         2, Own(OnUiNotif160, KeyNew),         Value)        \
  X(Plain(UiNotif161),    0x161, IntPairPayload,         1, Own(OnUiNotif161, KeyNew),         None)         \
  X(Plain(UiNotif162),    0x162, IntPairPayload,         1, Own(OnUiNotif162, KeyNew),         None)         \
  X(Plain(UiNotif163),    0x163, IntPairPayload,         1, Own(OnUiNotif163, KeyNew),         None)         \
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
  X(Plain(UiNotif300),    0x300, KeyPairPayload,         4, Own(OnUiNotif300, KeyOldNew),      KeyPair)      \
  X(Plain(UiNotif301),    0x301, KeyPairPayload,         3, None(),                            KeyPair)      \
  X(Extended(UiNotif302), 0x302, KeyPairPayload,         4, Own(OnUiNotif302, KeyOld),         Key)          \
  X(Plain(UiNotif303),    0x303, KeyPairPayload,         3, None(),                            None)         \
  X(Plain(UiNotif304),    0x304, KeyPairPayload,         3, None(),                            Key)          \
  X(Plain(UiNotif305),    0x305, KeyPairPayload,         3, Own(OnUiNotif305, KeyOld),         Key)          \
  X(Plain(UiNotif306),    0x306, KeyPairPayload,         3, None(),                            Key)          \
  X(Plain(UiNotif320),    0x320, KeyPairPayload,         1, Own(OnUiNotif320, KeyNewNew),      None)         \
  X(Plain(UiNotif321),    0x321, KeyPairPayload,         1, Own(OnUiNotif321, KeyNewKey),      None)         \
  X(Plain(UiNotif340),    0x340, KeyPairPayload,         3, None(),                            Key)          \
  X(Plain(UiNotif360),    0x360, KeyPairPayload,         4, None(),                            Payload)      \
  X(Plain(UiNotif361),    0x361, KeyPairPayload,         2, None(),                            KeyPair)      \
  X(Plain(UiNotif362),    0x362, KeyPairPayload,         2, None(),                            Payload)      \
  X(Plain(UiNotif370),    0x370, KeyPairPayload,         4, Own(OnUiNotif370, KeyOldNew),      None)         \
  X(Plain(UiNotif380),    0x380, KeyPairPayload,         2, Own(OnUiNotif380, KeyOldNew),      KeyPair)      \
  X(Plain(UiNotif400),    0x400, NullableKeyPairPayload, 1, Own(OnUiNotif400, KeyNewKey),      None)         \
  X(Plain(UiNotif500),    0x500, StringPairPayload,      1, Own(OnUiNotif500, Key),            None)         \
  X(Plain(UiNotif520),    0x520, StringPairPayload,      1, Own(OnUiNotif520, KeyNewString),   None)         \
  X(Plain(UiNotif600),    0x600, IntQuadPayload,         1, Own(OnUiNotif600, NewFirstSecond), None)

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

// The parameter lists of the handlers, by their NotifArgs.
#define QOR_NOTIF_PARAMS_New int32_t /*new_value*/
#define QOR_NOTIF_PARAMS_OldNew int32_t /*old_value*/, int32_t /*new_value*/
#define QOR_NOTIF_PARAMS_Key ObjectKey /*key*/
#define QOR_NOTIF_PARAMS_KeyNew ObjectKey /*key*/, int32_t /*new_value*/
#define QOR_NOTIF_PARAMS_NewFirstSecond int32_t /*third_value*/, int32_t /*fourth_value*/
#define QOR_NOTIF_PARAMS_KeyOld ObjectKey /*key*/, ObjectKey /*old_key*/
#define QOR_NOTIF_PARAMS_KeyNewKey ObjectKey /*key*/, ObjectKey /*new_key*/
#define QOR_NOTIF_PARAMS_KeyOldNew ObjectKey /*key*/, ObjectKey /*old_key*/, ObjectKey /*new_key*/
#define QOR_NOTIF_PARAMS_KeyNewNew ObjectKey /*key*/, ObjectKey /*first_key*/, ObjectKey /*second_key*/
#define QOR_NOTIF_PARAMS_KeyNewString ObjectKey /*key*/, const std::string& /*new_name*/

#define QOR_NOTIF_HANDLER_Own(handler, args) \
  virtual void handler(QOR_NOTIF_PARAMS_##args) {}
#define QOR_NOTIF_HANDLER_Shared(handler, args)
#define QOR_NOTIF_HANDLER_None()
#define QOR_DECLARE_NOTIF_HANDLER(cls, code, shape, kind, route, notice) QOR_NOTIF_HANDLER_##route

// The notification handlers of a side's player controller (PlayerController derives from this), one
// per code it was first made for; each does nothing here, and the players override the ones they use.
class UiNotifHandlers {
 public:
  virtual ~UiNotifHandlers() = default;

  QOR_UI_NOTIF_LIST(QOR_DECLARE_NOTIF_HANDLER)

 protected:
  UiNotifHandlers() = default;
  UiNotifHandlers(const UiNotifHandlers&) = default;
  UiNotifHandlers& operator=(const UiNotifHandlers&) = default;
};

// Calls the handler with the fields kArgs names; a form that does not fit the shape does not compile.
template <NotifArgs kArgs, class Handler, class Payload>
void CallNotifHandler(UiNotifHandlers& handlers, Handler handler, const Payload& payload) {
  const ObjectKey key = payload.GetObjectKey();
  if constexpr (kArgs == NotifArgs::kNew) {
    (handlers.*handler)(payload.GetNewValue());
  } else if constexpr (kArgs == NotifArgs::kOldNew) {
    (handlers.*handler)(payload.GetOldValue(), payload.GetNewValue());
  } else if constexpr (kArgs == NotifArgs::kKey) {
    (handlers.*handler)(key);
  } else if constexpr (kArgs == NotifArgs::kKeyNew) {
    (handlers.*handler)(key, payload.GetNewValue());
  } else if constexpr (kArgs == NotifArgs::kNewFirstSecond) {
    (handlers.*handler)(payload.GetNewFirst(), payload.GetNewSecond());
  } else if constexpr (kArgs == NotifArgs::kKeyOld) {
    (handlers.*handler)(key, payload.GetOldKey());
  } else if constexpr (kArgs == NotifArgs::kKeyNewKey && std::is_base_of_v<NullableKeyPairPayload, Payload>) {
    (handlers.*handler)(key, ObjectKey(payload.GetNewWord()));
  } else if constexpr (kArgs == NotifArgs::kKeyNewKey) {
    (handlers.*handler)(key, payload.GetNewKey());
  } else if constexpr (kArgs == NotifArgs::kKeyOldNew) {
    (handlers.*handler)(key, payload.GetOldKey(), payload.GetNewKey());
  } else if constexpr (kArgs == NotifArgs::kKeyNewNew) {
    (handlers.*handler)(key, payload.GetNewKey(), payload.GetNewKey());
  } else if constexpr (kArgs == NotifArgs::kKeyNewString) {
    (handlers.*handler)(key, payload.GetNewString());
  }
}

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

// One payload class per code: the code, the shape it carries, how the sink numbers it, and where it goes.
// kHandler is the UiNotifHandlers member it calls (nullptr for none) with the fields kArgs names.
template <int32_t kCodeValue, class Shape, int32_t kKind, auto kHandler, NotifArgs kArgs, NoticeForm kNotice>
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
  void Dispatch(UiNotifHandlers& handlers) const override {
    if constexpr (!std::is_null_pointer_v<decltype(kHandler)>) CallNotifHandler<kArgs>(handlers, kHandler, *this);
  }
  void DispatchGeneric(UiNotice* notice) const override {
    if constexpr (kNotice != NoticeForm::kNone) {
      if (notice != nullptr) SendNotice(kNotice, *this, *notice);
    }
  }
};

#define QOR_NOTIF_ROUTE_Own(handler, args) &UiNotifHandlers::handler, NotifArgs::k##args
#define QOR_NOTIF_ROUTE_Shared(handler, args) &UiNotifHandlers::handler, NotifArgs::k##args
#define QOR_NOTIF_ROUTE_None() nullptr, NotifArgs::kNone
#define QOR_NOTIF_ROUTED_NAME_Plain(name) name
#define QOR_NOTIF_ROUTED_NAME_Extended(name) name##Base
// The class a line names, plain or extended: QOR_NOTIF_CLASS_NAME_##cls.
#define QOR_NOTIF_CLASS_NAME_Plain(name) name
#define QOR_NOTIF_CLASS_NAME_Extended(name) name
#define QOR_DEFINE_ROUTED_NOTIF(cls, code, shape, kind, route, notice) \
  using QOR_NOTIF_ROUTED_NAME_##cls = UiNotifOf<code, shape, kind, QOR_NOTIF_ROUTE_##route, NoticeForm::k##notice>;

// UiNotif14f and the other plain classes; UiNotif1e0Base and the other bases of the extended ones.
QOR_UI_NOTIF_LIST(QOR_DEFINE_ROUTED_NOTIF)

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

// An object's destruction. An ungrouped one (sequence number 0) is acknowledged at once with a
// ReadyForDelete order; so is one that no notice takes.
class UiNotif302 : public UiNotif302Base {
 public:
  void Dispatch(UiNotifHandlers& controller) const override;
  void DispatchGeneric(UiNotice* notice) const override;
};

// The factory table: a new, empty payload of one class, keyed by the class's own kCode.
using NotifPayloadFactory = std::unique_ptr<NotifPayload> (*)();

inline constexpr size_t kMaxNotifPayloadFactories = 2047;

struct NotifPayloadKeys {
  using Key = int32_t;
  template <class T>
  static constexpr std::array<Key, 1> KeysOf() {
    return {T::kCode};
  }
};

using NotifPayloadFactoryTable =
    FactoryTable<NotifPayloadFactory, static_cast<int32_t>(kMaxNotifPayloadFactories), NotifPayloadKeys>;

// The process-wide table; entries are never removed.
NotifPayloadFactoryTable& NotifPayloadFactories();

// Appends (code, factory) unless the code is already registered or the table is full; either way
// nothing else happens.
void RegisterNotifPayload(int32_t code, NotifPayloadFactory factory);
// A new payload of the code's class, or null for an unknown code.
std::unique_ptr<NotifPayload> CreateNotifPayload(int32_t code);

// Post functions of the view handlers. Each answers 0 for a code outside its range or without a
// payload class; before set-up has finished it answers 1 and makes nothing; otherwise it fills a new
// payload from the posting copy (its view index and key) and the context's cause, hands it to
// PostNotification and answers 1 whatever the sink did with it.

// Codes 0x100-0x242.
int32_t PostIntPairNotif(int32_t code, const GameObj& object, int32_t old_value, int32_t new_value,
                         const NotifyContext& ctx);
// Codes 0x100-0x242; the old value is 1 for a zero flag, else 0, the new one the flag as given.
int32_t PostFlagNotif(int32_t code, const GameObj& object, int32_t flag, const NotifyContext& ctx);
// Codes 0x600-0x621.
int32_t PostIntQuadNotif(int32_t code, const GameObj& object, int32_t old_first, int32_t old_second,
                         int32_t new_first, int32_t new_second, const NotifyContext& ctx);
// Codes 0x300-0x391.
int32_t PostKeyPairNotif(int32_t code, const GameObj& object, ObjectKey old_key, ObjectKey new_key,
                         const NotifyContext& ctx);
// Codes 0x400-0x421.
int32_t PostNullableKeyPairNotif(int32_t code, const GameObj& object, uint32_t old_word, uint32_t new_word,
                                 const NotifyContext& ctx);
// Codes 0x500-0x541; the payload keeps copies of both strings.
int32_t PostStringPairNotif(int32_t code, const GameObj& object, const std::string& old_string,
                            const std::string& new_string, const NotifyContext& ctx);

}  // namespace qor
