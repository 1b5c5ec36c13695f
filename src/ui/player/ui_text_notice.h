// The two notice bases below UiNotice: a notice with a title, a text, a subject key and a second value
// (UiTextNotice), and one that plays a movie (UiKeyNotice); the template that gives each kind its type,
// subject kind and category; and the helpers the kinds' handlers share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/base/object_key.h"
#include "core/base/save_stream.h"
#include "core/objects/ui_notice.h"

namespace qor {
class AiNoticeGroup;
class GameObj;
class ObjectBase;
class Side;
class System;
struct TypeCodeRange;
}  // namespace qor

namespace qor::player {

class UiTextNotice : public UiNotice {
 public:
  // The UiNotice body, then title, text, subject key and second value.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  std::string Title() const override { return title_; }
  std::string Text() const override { return text_; }
  ObjectKey SubjectKey() const override { return subject_key_; }
  ObjectKey SecondKey() const override { return ObjectKey(second_value_); }
  void Decline() override { OnDecline(); }
  void Accept() override { OnAccept(); }
  virtual void OnDecline() {}
  virtual void OnAccept() { OnAccepted(); }
  // Feeds every notification of the group, in arrival order; 0 for no group.
  virtual int32_t SendToListeners(const AiNoticeGroup* group);

  std::string& TitleText() { return title_; }
  std::string& BodyText() { return text_; }
  void SetSubjectKey(ObjectKey key) { subject_key_ = key; }
  uint32_t GetSecondValue() const { return second_value_; }
  void SetSecondValue(uint32_t value) { second_value_ = value; }

 protected:
  UiTextNotice() = default;
  explicit UiTextNotice(int32_t side) : UiNotice(side) {}

 private:
  std::string title_;
  std::string text_;
  ObjectKey subject_key_;
  // Not the null key: 0 until a kind stores a key or a type key.
  uint32_t second_value_ = 0;
};

class UiKeyNotice : public UiNotice {
 public:
  // The UiNotice body, then title, text, movie number and subject key.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  std::string Title() const override { return title_; }
  std::string Text() const override { return text_; }
  ObjectKey SubjectKey() const override { return subject_key_; }
  virtual int32_t SendToListeners(const AiNoticeGroup* group);

  std::string& TitleText() { return title_; }
  std::string& BodyText() { return text_; }
  void SetSubjectKey(ObjectKey key) { subject_key_ = key; }
  int32_t GetMovie() const { return movie_; }
  void SetMovie(int32_t movie) { movie_ = movie; }

 protected:
  UiKeyNotice() = default;
  explicit UiKeyNotice(int32_t side) : UiNotice(side) {}

 private:
  std::string title_;
  std::string text_;
  int32_t movie_ = 0;
  ObjectKey subject_key_;
};

// Feeds the group's notifications to the notice in arrival order; 0 for no group.
int32_t FeedNoticeGroup(UiNotice& notice, const AiNoticeGroup* group);

// What every kind answers from its table row; handlers a kind does not take ignore their codes. The
// category is stored at construction. A kind built from a notification group starts invalid (kFromGroup).
template <class Self, class Base, int32_t kType, int32_t kSubject, int32_t kCategory, bool kFromGroup = true>
class NoticeKind : public Base {
 public:
  static constexpr int32_t kNoticeType = kType;
  int32_t NoticeType() const override { return kType; }
  int32_t SubjectKind() const override { return kSubject; }
  int32_t DefaultFlags() const override { return kCategory; }
  std::unique_ptr<UiNotice> CreateInstance() const override { return std::make_unique<Self>(); }
  void OnKeyPairNotif(int32_t, ObjectKey, ObjectKey, ObjectKey) override {}
  void OnValueNotif(int32_t, ObjectKey, int32_t) override {}
  // Most kinds do nothing with a key notification; those that keep the release call UiNotice's.
  void OnKeyNotif(int32_t, ObjectKey, ObjectKey) override {}

 protected:
  NoticeKind() { Init(); }
  // The base's constructor arguments (the side first).
  template <class... Args>
  explicit NoticeKind(Args&&... args) : Base(std::forward<Args>(args)...) {
    Init();
  }

 private:
  void Init() {
    this->SetCategory(kCategory);
    if constexpr (kFromGroup) this->SetValid(0);
  }
};

// The shape of the kinds that feed their group at construction (the
// default form is the prototype's and a load's).
#define QOR_GROUP_NOTICE_CTORS(Kind)    \
  Kind() = default;                     \
  Kind(const AiNoticeGroup& group, int32_t side) : NoticeKind(side) { SendToListeners(&group); }

// ---- the family's conventions ----

// Bits 6-7 of the status word: 1 Alliance, 2 Empire, 0 or 3 neither; 0 for no object.
int32_t ControlSide(const GameObj* object);
// The object itself or its first ancestor that is a system; null when none.
GameObj* SystemOf(GameObj* object);
// 2 for side 1, 1 for side 2, 0 otherwise.
int32_t OtherSide(int32_t side);
// x for a notice of side 1, y for any other.
inline int32_t BySide(int32_t side, int32_t x, int32_t y) { return side == 1 ? x : y; }
// The viewing side's copy of the Side object of side 1 or 2; null for any other side.
Side* SideObject(int32_t viewing_side, int32_t side);
// The key's type code lies in [lo, hi].
inline bool KeyTypeIn(ObjectKey key, uint32_t lo, uint32_t hi) {
  return key.GetTypeCode() >= lo && key.GetTypeCode() <= hi;
}
// Appends template `id` of the strategy texts with up to four objects (null for none).
void ExpandInto(std::string& out, int32_t id, const GameObj* a = nullptr, const GameObj* b = nullptr,
                const GameObj* c = nullptr, const GameObj* d = nullptr);
void ExpandInto(std::string& out, int32_t id, const ObjectBase* a, const ObjectBase* b, const ObjectBase* c,
                const ObjectBase* d);
const ObjectBase* AsNamed(const GameObj* object);
// The notice side's views (null for a missing object or a side other than 1 and 2).
GameObj* ViewOf(int32_t side, ObjectKey key);
System* SystemViewOf(int32_t side, ObjectKey key);
System* AsSystem(GameObj* object);
bool HasSystemFlag(const System* system, uint32_t mask);
bool HasState(const GameObj* object, uint32_t mask);
// The parent's first usable child in the range, in key order; null when none.
GameObj* FirstUsableChild(const GameObj* parent, const TypeCodeRange& range);

// A kind's saved form: its base's, then its own fields in order: 32-bit words, and the fields that read and
// write themselves (keys, key sets, flag words).
inline void ReadKindField(io::istream& in, int32_t& value) { ReadInt32(in, value); }
inline void ReadKindField(io::istream& in, uint32_t& value) { ReadInt32(in, value); }
template <class Field>
auto ReadKindField(io::istream& in, Field& field) -> decltype(field.Read(in), void()) {
  field.Read(in);
}
inline void WriteKindField(io::ostream& out, int32_t value) { WriteInt32(out, value); }
inline void WriteKindField(io::ostream& out, uint32_t value) { WriteInt32(out, value); }
template <class Field>
auto WriteKindField(io::ostream& out, const Field& field) -> decltype(field.Write(out), void()) {
  field.Write(out);
}

template <class Base, class... Fields>
int32_t LoadKindFields(Base& notice, io::istream& in, Fields&... fields) {
  notice.Base::Load(in);
  (ReadKindField(in, fields), ...);
  return io::IsStreamGood(in);
}
template <class Base, class... Fields>
int32_t SaveKindFields(const Base& notice, io::ostream& out, const Fields&... fields) {
  notice.Base::Save(out);
  (WriteKindField(out, fields), ...);
  return io::IsStreamGood(out);
}

}  // namespace qor::player
