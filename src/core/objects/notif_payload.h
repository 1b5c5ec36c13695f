// Notification payloads: what a side's players are told about changes in its view, their stream form,
// their factory by code, and the post functions through which the views' change handlers send them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/base/object_key.h"

namespace qor {

class GameObj;
class NotifyContext;
class PlayerController;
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
  virtual void Dispatch(PlayerController& controller) const = 0;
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

// The five shapes. Each routes Dispatch and DispatchGeneric by its code through one table per shape,
// so a payload class only names its code, shape and sequence kind.

class IntPairPayload : public KeyedNotifPayload {
 public:
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  void Dispatch(PlayerController& controller) const override;
  void DispatchGeneric(UiNotice* notice) const override;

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
  void Dispatch(PlayerController& controller) const override;
  void DispatchGeneric(UiNotice* notice) const override;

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
  void Dispatch(PlayerController& controller) const override;
  void DispatchGeneric(UiNotice* notice) const override;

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
  void Dispatch(PlayerController& controller) const override;
  void DispatchGeneric(UiNotice* notice) const override;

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
  void Dispatch(PlayerController& controller) const override;
  void DispatchGeneric(UiNotice* notice) const override;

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

// One payload class per code: the code, the shape it carries and how the sink numbers it.
template <int32_t kCodeValue, class Shape, int32_t kKind>
class UiNotifOf : public Shape {
  static_assert(kKind >= 1 && kKind <= 4, "sequence kinds are 1..4");

 public:
  static constexpr int32_t kCode = kCodeValue;

  int32_t GetCode() const override { return kCode; }
  int32_t GetSequenceKind() const override { return kKind; }
};

using UiNotif1 = UiNotifOf<0x1, IntQuadPayload, 1>;
// The announcement that a sequence number is complete; made by the game manager, not by a property.
using UiNotif2 = UiNotifOf<0x2, IntQuadPayload, 1>;
using UiNotif600 = UiNotifOf<0x600, IntQuadPayload, 1>;

using UiNotif100 = UiNotifOf<0x100, IntPairPayload, 2>;
using UiNotif101 = UiNotifOf<0x101, IntPairPayload, 1>;
using UiNotif102 = UiNotifOf<0x102, IntPairPayload, 1>;
using UiNotif103 = UiNotifOf<0x103, IntPairPayload, 1>;
using UiNotif104 = UiNotifOf<0x104, IntPairPayload, 1>;
using UiNotif105 = UiNotifOf<0x105, IntPairPayload, 3>;
using UiNotif106 = UiNotifOf<0x106, IntPairPayload, 2>;
using UiNotif107 = UiNotifOf<0x107, IntPairPayload, 3>;
using UiNotif120 = UiNotifOf<0x120, IntPairPayload, 1>;
using UiNotif121 = UiNotifOf<0x121, IntPairPayload, 1>;
using UiNotif122 = UiNotifOf<0x122, IntPairPayload, 1>;
using UiNotif123 = UiNotifOf<0x123, IntPairPayload, 1>;
using UiNotif124 = UiNotifOf<0x124, IntPairPayload, 1>;
using UiNotif125 = UiNotifOf<0x125, IntPairPayload, 2>;
using UiNotif126 = UiNotifOf<0x126, IntPairPayload, 2>;
using UiNotif127 = UiNotifOf<0x127, IntPairPayload, 2>;
using UiNotif128 = UiNotifOf<0x128, IntPairPayload, 2>;
using UiNotif129 = UiNotifOf<0x129, IntPairPayload, 2>;
using UiNotif12a = UiNotifOf<0x12A, IntPairPayload, 2>;
using UiNotif12b = UiNotifOf<0x12B, IntPairPayload, 2>;
using UiNotif12c = UiNotifOf<0x12C, IntPairPayload, 2>;
using UiNotif140 = UiNotifOf<0x140, IntPairPayload, 1>;
using UiNotif141 = UiNotifOf<0x141, IntPairPayload, 4>;
using UiNotif142 = UiNotifOf<0x142, IntPairPayload, 1>;
using UiNotif143 = UiNotifOf<0x143, IntPairPayload, 4>;
using UiNotif144 = UiNotifOf<0x144, IntPairPayload, 1>;
using UiNotif145 = UiNotifOf<0x145, IntPairPayload, 2>;
using UiNotif146 = UiNotifOf<0x146, IntPairPayload, 1>;
using UiNotif147 = UiNotifOf<0x147, IntPairPayload, 1>;
using UiNotif148 = UiNotifOf<0x148, IntPairPayload, 2>;
using UiNotif149 = UiNotifOf<0x149, IntPairPayload, 1>;
using UiNotif14a = UiNotifOf<0x14A, IntPairPayload, 1>;
using UiNotif14b = UiNotifOf<0x14B, IntPairPayload, 2>;
using UiNotif14c = UiNotifOf<0x14C, IntPairPayload, 1>;
using UiNotif14d = UiNotifOf<0x14D, IntPairPayload, 4>;
using UiNotif14e = UiNotifOf<0x14E, IntPairPayload, 4>;
using UiNotif14f = UiNotifOf<0x14F, IntPairPayload, 4>;
using UiNotif150 = UiNotifOf<0x150, IntPairPayload, 4>;
using UiNotif151 = UiNotifOf<0x151, IntPairPayload, 2>;
using UiNotif152 = UiNotifOf<0x152, IntPairPayload, 4>;
using UiNotif153 = UiNotifOf<0x153, IntPairPayload, 4>;
using UiNotif154 = UiNotifOf<0x154, IntPairPayload, 4>;
using UiNotif155 = UiNotifOf<0x155, IntPairPayload, 4>;
using UiNotif156 = UiNotifOf<0x156, IntPairPayload, 2>;
using UiNotif160 = UiNotifOf<0x160, IntPairPayload, 2>;
using UiNotif161 = UiNotifOf<0x161, IntPairPayload, 1>;
using UiNotif162 = UiNotifOf<0x162, IntPairPayload, 1>;
using UiNotif163 = UiNotifOf<0x163, IntPairPayload, 1>;
using UiNotif180 = UiNotifOf<0x180, IntPairPayload, 4>;
using UiNotif181 = UiNotifOf<0x181, IntPairPayload, 2>;
using UiNotif182 = UiNotifOf<0x182, IntPairPayload, 4>;
using UiNotif183 = UiNotifOf<0x183, IntPairPayload, 4>;
using UiNotif1a0 = UiNotifOf<0x1A0, IntPairPayload, 1>;
using UiNotif1c0 = UiNotifOf<0x1C0, IntPairPayload, 1>;
using UiNotif1c1 = UiNotifOf<0x1C1, IntPairPayload, 1>;
using UiNotif1c2 = UiNotifOf<0x1C2, IntPairPayload, 1>;
using UiNotif1c3 = UiNotifOf<0x1C3, IntPairPayload, 1>;
using UiNotif1c4 = UiNotifOf<0x1C4, IntPairPayload, 1>;
using UiNotif1c5 = UiNotifOf<0x1C5, IntPairPayload, 1>;
using UiNotif1c6 = UiNotifOf<0x1C6, IntPairPayload, 1>;
using UiNotif1e1 = UiNotifOf<0x1E1, IntPairPayload, 2>;
using UiNotif1e2 = UiNotifOf<0x1E2, IntPairPayload, 2>;
using UiNotif1e3 = UiNotifOf<0x1E3, IntPairPayload, 4>;
using UiNotif1e4 = UiNotifOf<0x1E4, IntPairPayload, 2>;
using UiNotif1e5 = UiNotifOf<0x1E5, IntPairPayload, 2>;
using UiNotif1f0 = UiNotifOf<0x1F0, IntPairPayload, 4>;
using UiNotif1f1 = UiNotifOf<0x1F1, IntPairPayload, 4>;
using UiNotif210 = UiNotifOf<0x210, IntPairPayload, 2>;
using UiNotif211 = UiNotifOf<0x211, IntPairPayload, 4>;
using UiNotif212 = UiNotifOf<0x212, IntPairPayload, 4>;
using UiNotif220 = UiNotifOf<0x220, IntPairPayload, 2>;
using UiNotif221 = UiNotifOf<0x221, IntPairPayload, 2>;
using UiNotif230 = UiNotifOf<0x230, IntPairPayload, 4>;
using UiNotif231 = UiNotifOf<0x231, IntPairPayload, 4>;

using UiNotif300 = UiNotifOf<0x300, KeyPairPayload, 4>;
using UiNotif301 = UiNotifOf<0x301, KeyPairPayload, 3>;
using UiNotif303 = UiNotifOf<0x303, KeyPairPayload, 3>;
using UiNotif304 = UiNotifOf<0x304, KeyPairPayload, 3>;
using UiNotif305 = UiNotifOf<0x305, KeyPairPayload, 3>;
using UiNotif306 = UiNotifOf<0x306, KeyPairPayload, 3>;
using UiNotif320 = UiNotifOf<0x320, KeyPairPayload, 1>;
using UiNotif321 = UiNotifOf<0x321, KeyPairPayload, 1>;
using UiNotif340 = UiNotifOf<0x340, KeyPairPayload, 3>;
using UiNotif360 = UiNotifOf<0x360, KeyPairPayload, 4>;
using UiNotif361 = UiNotifOf<0x361, KeyPairPayload, 2>;
using UiNotif362 = UiNotifOf<0x362, KeyPairPayload, 2>;
using UiNotif370 = UiNotifOf<0x370, KeyPairPayload, 4>;
using UiNotif380 = UiNotifOf<0x380, KeyPairPayload, 2>;

using UiNotif400 = UiNotifOf<0x400, NullableKeyPairPayload, 1>;

using UiNotif500 = UiNotifOf<0x500, StringPairPayload, 1>;
using UiNotif520 = UiNotifOf<0x520, StringPairPayload, 1>;

// A character's State change, with where the character now is: its ship, that ship's fleet, and
// its system or role container. Stream form: the pair, then the four keys.
class UiNotif1e0 : public UiNotifOf<0x1E0, IntPairPayload, 2> {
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

// A role's EnrouteActive change, with its mission and whether it leads it. Stream form: the pair,
// then the mission key and the leader flag.
class UiNotif200 : public UiNotifOf<0x200, IntPairPayload, 4> {
 public:
  // Takes the mission from the posting side's view of the role; the leader flag says whether the
  // role leads it, as far as that side's view of the mission tells. Nothing without the role view.
  void ResolveKeys() override;
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;

  ObjectKey GetMissionKey() const { return mission_key_; }
  int32_t GetLeaderFlag() const { return leader_flag_; }
  void SetMission(ObjectKey mission_key, int32_t leader_flag) {
    mission_key_ = mission_key;
    leader_flag_ = leader_flag;
  }

 private:
  ObjectKey mission_key_;
  int32_t leader_flag_ = 0;
};

// The Leader key of a side's view of a mission, installed by the missions code; while none is
// installed no role counts as a leader.
using MissionLeaderKeyHook = ObjectKey (*)(const GameObj& mission_view);
void InstallMissionLeaderKeyHook(MissionLeaderKeyHook hook);

// An object's destruction. An ungrouped one (sequence number 0) is acknowledged at once with a
// ReadyForDelete order; so is one that no notice takes.
class UiNotif302 : public UiNotifOf<0x302, KeyPairPayload, 4> {
 public:
  void Dispatch(PlayerController& controller) const override;
  void DispatchGeneric(UiNotice* notice) const override;
};

// The factory table: a new, empty payload of one class.
using NotifPayloadFactory = std::unique_ptr<NotifPayload> (*)();

inline constexpr size_t kMaxNotifPayloadFactories = 2047;

// Appends (code, factory) unless the code is already registered or the table is full; either way
// nothing else happens. Entries are never removed.
void RegisterNotifPayload(int32_t code, NotifPayloadFactory factory);
// Registers every payload class; run once per process (a second run changes nothing).
void RegisterNotifPayloads();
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
