// The notice kinds about characters and the story, and the four movie alerts. The story characters are
// addressed by their fixed keys; the character rule gives a notice its advisor event (and, where a kind
// lists voice lines, its voice line) by the character's instance.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/base/object_key.h"
#include "core/base/save_stream.h"
#include "ui/player/system_notices.h"
#include "ui/player/ui_text_notice.h"

namespace qor::player {

// Voice-line lists for the six story instances 576, 577, 578, 579, 640, 641 (0: none); Tarvo (578) takes
// `tarvo_trained` instead when his Zelvoth training is complete (0: the same list either way).
struct StoryVoices {
  std::array<int32_t, 6> lists{};
  int32_t tarvo_trained = 0;
};

// The character rule: event 21 for a key outside 0x30-0x37; else the story instance's event and, with
// voices, the line picked from its list; another instance sets nothing.
void ApplyCharacterRule(UiNotice& notice, ObjectKey key, const StoryVoices* voices = nullptr);

// Characters arrived with their mission.
class Notice20 final : public NoticeKind<Notice20, UiTextNotice, 20, 3, 16>, FirstFlagNotice {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice20)
  int32_t SendToListeners(const AiNoticeGroup* group) override;
  void OnPayloadNotif(int32_t code, const NotifPayload& payload) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  // The character whose arrival the report tells.
  ObjectKey GetCharacterKey() const { return character_key_; }

 private:
  ObjectKey character_key_;
  std::string extra_text_;
  int32_t arrivals_ = 0;
};

// A system destroyed by a battle station.
class Notice21 final : public NoticeKind<Notice21, UiKeyNotice, 21, 6, 1024> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice21)
  void OnKeyValueNotif(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value) override;
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override { UiNotice::OnKeyNotif(code, key, old_key); }
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t GetBombardingSide() const { return bombarding_side_; }

 private:
  int32_t reserved_ = 0;
  int32_t bombarding_side_ = 0;
  ObjectKey station_key_;
};

// A character's state changed (captured, freed, escaped).
class Notice25 final : public NoticeKind<Notice25, UiTextNotice, 25, 3, 16> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice25)
  void OnPayloadNotif(int32_t code, const NotifPayload& payload) override;
  int32_t GetKindOfChange() const { return change_; }

 private:
  int32_t change_ = 0;
};

// Bounty hunters attacked Doskel (code 0x212).
class Notice26a final : public NoticeKind<Notice26a, UiTextNotice, 26, 3, 16> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice26a)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
};

// A character injured, healed or killed (code 0x106 of a character). Saved, it comes back as a Notice26a.
class Notice26b final : public NoticeKind<Notice26b, UiTextNotice, 26, 3, 16> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice26b)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
};

// Mystic power or command discovered; never expires.
class Notice28 final : public NoticeKind<Notice28, UiTextNotice, 28, 3, 16> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice28)
  void OnPayloadNotif(int32_t code, const NotifPayload& payload) override;
  bool IsExpired() const override { return false; }
};

// Mystic power grows.
class Notice29 final : public NoticeKind<Notice29, UiTextNotice, 29, 3, 16> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice29)
  void OnPayloadNotif(int32_t code, const NotifPayload& payload) override;
};

// The movie alerts that keep one extra value.
class ExtraValueNotice {
 protected:
  int32_t extra_value_ = 0;
};

// The capital taken.
class Notice30 final : public NoticeKind<Notice30, UiKeyNotice, 30, 6, 1>, ExtraValueNotice {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice30)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override { UiNotice::OnKeyNotif(code, key, old_key); }
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t GetExtraValue() const { return extra_value_; }
};

// Victory.
class Notice31 final : public NoticeKind<Notice31, UiKeyNotice, 31, 6, 1024>, ExtraValueNotice {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice31)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override { UiNotice::OnKeyNotif(code, key, old_key); }
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
};

// A battle station sabotaged.
class Notice35 final : public NoticeKind<Notice35, UiKeyNotice, 35, 6, 16> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice35)
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey place_key) override;
};

// Characters of both sides met: the final battle, a duel, the heritage scene or a meeting.
class Notice36 final : public NoticeKind<Notice36, UiTextNotice, 36, 3, 16> {
 public:
  static constexpr uint32_t kHeritage = 1u << 0;
  static constexpr uint32_t kFinalBattle = 1u << 4;
  static constexpr uint32_t kUnusable = 1u << 28;

  QOR_GROUP_NOTICE_CTORS(Notice36)
  void OnPayloadNotif(int32_t code, const NotifPayload& payload) override;
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;

 private:
  void FinalBattle();
  void Duel();
  void Heritage();
  void Meeting();

  FlagWord encounter_;
  ObjectKey side1_character_;
  ObjectKey side2_character_;
};

// Tarvo at Zelvoth.
class Notice37 final : public NoticeKind<Notice37, UiTextNotice, 37, 8, 16>, FirstFlagNotice {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice37)
  void OnPayloadNotif(int32_t code, const NotifPayload& payload) override;
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override { UiNotice::OnKeyNotif(code, key, old_key); }
};

// The seat of power.
class Notice38 final : public NoticeKind<Notice38, UiTextNotice, 38, 3, 16>, FirstFlagNotice {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice38)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override { UiNotice::OnKeyNotif(code, key, old_key); }
};

// A traitor discovered.
class Notice39 final : public NoticeKind<Notice39, UiTextNotice, 39, 3, 16> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice39)
  void OnKeyPairNotif(int32_t code, ObjectKey key, ObjectKey old_key, ObjectKey new_key) override;
};

// A palace mission departs (side 1 only).
class Notice40 final : public NoticeKind<Notice40, UiTextNotice, 40, 8, 16>, FirstFlagNotice {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice40)
  void OnPayloadNotif(int32_t code, const NotifPayload& payload) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

 private:
  ObjectKey character_key_;
};

// A pickup under way.
class Notice41 final : public NoticeKind<Notice41, UiTextNotice, 41, 3, 16>, FirstFlagNotice {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice41)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override { UiNotice::OnKeyNotif(code, key, old_key); }
};

// An assassination (side 1 only).
class Notice43 final : public NoticeKind<Notice43, UiTextNotice, 43, 8, 16>, FirstFlagNotice {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice43)
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey place_key) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
};

// Recruitment done.
class Notice45 final : public NoticeKind<Notice45, UiTextNotice, 45, 8, 16>, FirstFlagNotice {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice45)
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override { UiNotice::OnKeyNotif(code, key, old_key); }
};

}  // namespace qor::player
