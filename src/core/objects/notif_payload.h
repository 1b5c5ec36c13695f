// Notification payloads: the base and the five shapes of what a side's players are told about changes in
// its view, their stream form, their factory by code, and the post functions through which the views'
// change handlers send them. The classes of the codes are in the *_notifs.h files (see ui_notif.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/base/class_code.h"
#include "core/base/factory_table.h"
#include "core/base/object_key.h"
#include "core/base/small_block_pool.h"

namespace qor {

class GameObj;
class KeyedNotifPayload;
class NotifyContext;
class UiNotifHandlers;
class UiNotice;
namespace io {
class istream;
class ostream;
}  // namespace io

// A payload is identified by its 16-bit code alone: queues save the code in front of the body and
// recreate the payload from it, so every class is also registered with the factory below. The views'
// changes post them by the hundred a day, so their blocks are pooled.
class NotifPayload : public PooledObject {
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
  // This payload as the keyed header, null when it has none: the sink and every delivery ask it for each
  // payload, where a run-time type test would cost a walk through the class tree.
  virtual KeyedNotifPayload* AsKeyed() { return nullptr; }
  virtual const KeyedNotifPayload* AsKeyed() const { return nullptr; }
  // Which of the five shapes below the payload's class has: the posters narrow a new payload by it, for
  // the same reason. Each shape answers for itself (final).
  enum class Shape { kNone, kIntPair, kKeyPair, kIntQuad, kStringPair, kNullableKeyPair };
  virtual Shape GetShape() const { return Shape::kNone; }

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
  // A payload outside the code list goes nowhere; each listed code's class routes its own.
  void Dispatch(UiNotifHandlers&) const override {}
  void DispatchGeneric(UiNotice*) const override {}
  KeyedNotifPayload* AsKeyed() final { return this; }
  const KeyedNotifPayload* AsKeyed() const final { return this; }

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

// The five shapes; each code's class (UiNotifOf, core/objects/ui_notif.h) routes its payload.

class IntPairPayload : public KeyedNotifPayload {
 public:
  static constexpr Shape kShape = Shape::kIntPair;
  Shape GetShape() const final { return kShape; }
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
  static constexpr Shape kShape = Shape::kKeyPair;
  Shape GetShape() const final { return kShape; }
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
  static constexpr Shape kShape = Shape::kIntQuad;
  Shape GetShape() const final { return kShape; }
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
  static constexpr Shape kShape = Shape::kStringPair;
  Shape GetShape() const final { return kShape; }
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
  static constexpr Shape kShape = Shape::kNullableKeyPair;
  Shape GetShape() const final { return kShape; }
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

// Post functions of the view handlers. Each takes the code of a notification class
// (CodeOf<UiNotif14f>(), or a row's label), never a number; it answers 0 for a code outside its shape's
// range or with no payload class filed; before set-up has finished it answers 1 and makes nothing;
// otherwise it fills a new payload from the posting copy (its view index and key) and the context's
// cause, hands it to PostNotification and answers 1 whatever the sink did with it.

// Codes 0x100-0x242.
int32_t PostIntPairNotif(ClassCode code, const GameObj& object, int32_t old_value, int32_t new_value,
                         const NotifyContext& ctx);
// Codes 0x100-0x242; the old value is 1 for a zero flag, else 0, the new one the flag as given.
int32_t PostFlagNotif(ClassCode code, const GameObj& object, int32_t flag, const NotifyContext& ctx);
// Codes 0x600-0x621.
int32_t PostIntQuadNotif(ClassCode code, const GameObj& object, int32_t old_first, int32_t old_second,
                         int32_t new_first, int32_t new_second, const NotifyContext& ctx);
// Codes 0x300-0x391.
int32_t PostKeyPairNotif(ClassCode code, const GameObj& object, ObjectKey old_key, ObjectKey new_key,
                         const NotifyContext& ctx);
// Codes 0x400-0x421.
int32_t PostNullableKeyPairNotif(ClassCode code, const GameObj& object, uint32_t old_word, uint32_t new_word,
                                 const NotifyContext& ctx);
// Codes 0x500-0x541; the payload keeps copies of both strings.
int32_t PostStringPairNotif(ClassCode code, const GameObj& object, const std::string& old_string,
                            const std::string& new_string, const NotifyContext& ctx);

}  // namespace qor
