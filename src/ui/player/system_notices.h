// The notice kinds about systems, sides, units and facilities, the chat line and the advisor's tip. Each
// kind is built from one notification group (or directly) and decides in its handlers whether it is
// worth showing.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/object_key.h"
#include "core/base/save_stream.h"
#include "ui/player/ui_text_notice.h"

namespace qor::player {

// Uprising begun or ended.
class Notice3 final : public NoticeKind<Notice3, UiTextNotice, 3, 3, 1> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice3)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t GetUprisingState() const { return uprising_state_; }

 private:
  int32_t uprising_state_ = 0;
};

// A system changed hands through loyalty.
class Notice4 final : public NoticeKind<Notice4, UiTextNotice, 4, 3, 1> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice4)
  void OnKeyValueNotif(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t GetNewControlSide() const { return new_control_side_; }

 private:
  int32_t new_control_side_ = 0;
};

// A research order of one of the three facility families.
class Notice5 final : public NoticeKind<Notice5, UiTextNotice, 5, 4, 8> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice5)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
};

// A capital ship or fighter squadron repaired.
class Notice6 final : public NoticeKind<Notice6, UiTextNotice, 6, 3, 128> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice6)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
};

// A blockade begun.
class Notice7 final : public NoticeKind<Notice7, UiTextNotice, 7, 3, 256> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice7)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override { UiNotice::OnKeyNotif(code, key, old_key); }
};

// Smuggling begun or ended.
class Notice9 final : public NoticeKind<Notice9, UiTextNotice, 9, 3, 1> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice9)
  void OnKeyValueNotif(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t GetOwnFlag() const { return own_flag_; }

 private:
  int32_t reserved_ = 0;
  int32_t own_flag_ = 0;
};

// A chat line; the text is the line as received.
class Notice10 final : public NoticeKind<Notice10, UiTextNotice, 10, 8, 32, false> {
 public:
  Notice10() = default;
  // The speaker is the other side when `from_other` is set, else the notice's side.
  Notice10(const std::string& text, int32_t side, int32_t from_other);
  bool IsExpired() const override { return false; }
};

// Troops withdrawn from a garrisoned system.
class Notice11 final : public NoticeKind<Notice11, UiTextNotice, 11, 3, 1> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice11)
  void OnKeyValueNotif(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value) override;
};

// The kinds that write their heading once and a line per object keep a first-notification flag.
class FirstFlagNotice {
 protected:
  bool TakeFirst() {
    if (first_ != 0) return false;
    first_ = 1;
    return true;
  }
  int32_t first_ = 0;
};

// Objects autoscrapped.
class Notice12 final : public NoticeKind<Notice12, UiTextNotice, 12, 3, 8>, FirstFlagNotice {
 public:
  Notice12() = default;
  Notice12(const AiNoticeGroup& group, int32_t side);
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
};

// Units arrived.
class Notice13 final : public NoticeKind<Notice13, UiTextNotice, 13, 3, 128>, FirstFlagNotice {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice13)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t GetUnitClass() const { return unit_class_; }

 private:
  int32_t unit_class_ = 0;
};

// A unit deployed.
class Notice14 final : public NoticeKind<Notice14, UiTextNotice, 14, 3, 8>, FirstFlagNotice {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice14)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t GetUnitClass() const { return unit_class_; }

 private:
  int32_t unit_class_ = 0;
};

// A facility destroyed on arrival.
class Notice16 final : public NoticeKind<Notice16, UiTextNotice, 16, 3, 8>, FirstFlagNotice {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice16)
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

 private:
  int32_t class_ = 0;
};

// Troop regiments lost running a blockade.
class Notice19 final : public NoticeKind<Notice19, UiTextNotice, 19, 3, 256>, FirstFlagNotice {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice19)
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
};

// An informant in a system.
class Notice24 final : public NoticeKind<Notice24, UiTextNotice, 24, 3, 1> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice24)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
};

// A disaster or a resource find.
class Notice32 final : public NoticeKind<Notice32, UiTextNotice, 32, 3, 4> {
 public:
  // Incident flags.
  static constexpr uint32_t kRose = 1u << 0;
  static constexpr uint32_t kRawMaterial = 1u << 1;
  static constexpr uint32_t kEnergy = 1u << 2;
  static constexpr uint32_t kDisaster = 1u << 3;
  static constexpr uint32_t kFacilitiesLost = 1u << 4;

  QOR_GROUP_NOTICE_CTORS(Notice32)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  void OnKeyValueNotif(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value) override;
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

 private:
  FlagWord incidents_;
  std::string extra_text_;
};

// A production run finished; expired once the manager builds again.
class Notice33 final : public NoticeKind<Notice33, UiTextNotice, 33, 3, 8> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice33)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  bool IsExpired() const override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t GetFacilityKind() const { return facility_kind_; }

 private:
  int32_t facility_kind_ = 0;
  int32_t reserved_ = 0;
  ObjectKey manager_key_;
};

// Own objects lost to sabotage.
class Notice34 final : public NoticeKind<Notice34, UiTextNotice, 34, 3, 256>, FirstFlagNotice {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice34)
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override;
  int32_t SendToListeners(const AiNoticeGroup* group) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
};

// The advisor's tip.
class Notice42 final : public NoticeKind<Notice42, UiTextNotice, 42, 8, 512, false> {
 public:
  Notice42() = default;
  Notice42(int32_t side, int32_t tip);
  bool IsExpired() const override { return false; }
};

// A research result.
class Notice44 final : public NoticeKind<Notice44, UiTextNotice, 44, 8, 8>, FirstFlagNotice {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice44)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override { UiNotice::OnKeyNotif(code, key, old_key); }
};

}  // namespace qor::player
