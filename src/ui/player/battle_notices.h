// The notices that carry more than a title and a text: the battle question, the battle result, the order
// confirmation and the bombardment and assault report. They keep key sets for their windows; the result
// and the report hand the objects they list as lost back to the game when they are deleted in play.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "ui/player/ui_text_notice.h"

namespace qor {
class OrderBase;
}  // namespace qor

namespace qor::player {

// Asks how to fight a battle at a system; shown in the vote window.
class Notice2 final : public NoticeKind<Notice2, UiNotice, 2, 2, 256, false> {
 public:
  Notice2() = default;
  Notice2(ObjectKey system, int32_t side);
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override { UiNotice::OnKeyNotif(code, key, old_key); }
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  std::string Title() const override { return title_; }
  std::string Text() const override { return text_; }

  ObjectKey GetSystemKey() const { return system_key_; }
  int32_t GetOwnSide() const { return own_side_; }
  int32_t GetReadySide() const { return ready_side_; }
  // The withdrawal permit (1: the side may withdraw), set by the desk after construction.
  int32_t GetChoiceValue() const { return choice_value_; }
  void SetChoiceValue(int32_t value) { choice_value_ = value; }
  const ObjectKeySet& Side1Forces() const { return side1_forces_; }
  const ObjectKeySet& Side2Forces() const { return side2_forces_; }

 private:
  void Build();
  void List(GameObj* object);

  ObjectKey system_key_;
  int32_t own_side_ = 0;
  int32_t ready_side_ = 0;
  int32_t choice_value_ = 0;
  std::string title_;
  std::string text_;
  ObjectKeySet side1_forces_;
  ObjectKeySet side2_forces_;
};

// The result of a battle, built from the battle's question and the group of its result notification.
class Notice1 final : public NoticeKind<Notice1, UiNotice, 1, 1, 256, false> {
 public:
  Notice1() = default;
  Notice1(const AiNoticeGroup& group, int32_t side, const Notice2& question);
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  // Side 1's losses, then side 2's.
  void ReleaseKeptObjects() override;
  std::string Title() const override { return title_; }
  std::string Text() const override { return body_; }

  ObjectKey GetSystemKey() const { return system_key_; }
  ObjectKey GetRetreatSystemKey() const { return retreat_system_key_; }
  ObjectKey GetFirstOwnFleetKey() const { return first_own_fleet_key_; }
  int32_t GetWinner() const { return winner_; }
  int32_t GetWithdrawer() const { return withdrawer_; }
  const ObjectKeySet& WithdrawnFleets() const { return withdrawn_fleets_; }
  const ObjectKeySet& WithdrawnSquadrons() const { return withdrawn_squadrons_; }
  const ObjectKeySet& WithdrawnCharacters() const { return withdrawn_characters_; }
  const ObjectKeySet& Side1Losses() const { return side1_losses_; }
  const ObjectKeySet& Side2Losses() const { return side2_losses_; }
  const std::string& Headline() const { return headline_; }
  const std::string& Summary() const { return summary_; }
  const std::string& Closing() const { return closing_; }

 private:
  void TakeForces(const ObjectKeySet& forces, ObjectKeySet& losses);
  void BuildTexts();

  ObjectKey system_key_;
  ObjectKey retreat_system_key_;
  ObjectKey first_own_fleet_key_;
  int32_t winner_ = 0;
  int32_t withdrawer_ = 0;
  int32_t own_side_ = 0;
  int32_t ready_side_ = 0;
  ObjectKeySet withdrawn_fleets_;
  ObjectKeySet withdrawn_squadrons_;
  ObjectKeySet withdrawn_characters_;
  ObjectKeySet side1_losses_;
  ObjectKeySet side2_losses_;
  std::string title_;
  std::string headline_;
  std::string body_;
  std::string summary_;
  std::string closing_;
};

// Describes an order that waits for the player's confirmation. The order stays its owner's.
class Notice8 final : public NoticeKind<Notice8, UiNotice, 8, 5, 0, false> {
 public:
  Notice8() = default;
  Notice8(int32_t side, OrderBase* order);
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  std::string Title() const override { return title_; }
  std::string Text() const override { return text_; }
  OrderBase* GetOrder() const { return order_; }

 private:
  void AppendTransitDays(OrderBase& order);

  std::string title_;
  std::string text_;
  OrderBase* order_ = nullptr;
};

// A bombardment or an assault of a system; never expires.
class Notice15 final : public NoticeKind<Notice15, UiTextNotice, 15, 3, 256> {
 public:
  QOR_GROUP_NOTICE_CTORS(Notice15)
  // 7 (with the report window at once) when the notice's own side attacked, else 3.
  int32_t SubjectKind() const override { return attacking_side_ == GetSide() ? 7 : 3; }
  bool IsExpired() const override { return false; }
  void OnKeyValueNotif(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value) override;
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override;
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey place_key) override;
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  // Destroyed elsewhere, then destroyed at the system.
  void ReleaseKeptObjects() override;

  int32_t GetAssaultFlag() const { return assault_; }
  int32_t GetSideValue() const { return side_value_; }
  int32_t GetAttackingSide() const { return attacking_side_; }
  const ObjectKeySet& Remaining() const { return remaining_; }
  const ObjectKeySet& ListedTroopsAndShips() const { return listed_; }
  const ObjectKeySet& DestroyedAtSystem() const { return destroyed_at_system_; }
  const ObjectKeySet& DestroyedElsewhere() const { return destroyed_elsewhere_; }
  const ObjectKeySet& CapturedOfSideValue() const { return captured_of_side_value_; }
  const ObjectKeySet& OtherCaptured() const { return other_captured_; }
  // A report's words and the attacker's participant sets written straight in, as a fixture that checks
  // only its picture and texts does.
  void SetAssaultFlag(int32_t value) { assault_ = value; }
  void SetSideValue(int32_t value) { side_value_ = value; }
  void SetAttackingSide(int32_t value) { attacking_side_ = value; }
  ObjectKeySet& ListedTroopsAndShips() { return listed_; }
  ObjectKeySet& CapturedOfSideValue() { return captured_of_side_value_; }
  ObjectKeySet& DestroyedElsewhere() { return destroyed_elsewhere_; }

 private:
  void Finish();

  int32_t assault_ = 0;
  int32_t side_value_ = 0;
  int32_t attacking_side_ = 0;
  ObjectKeySet remaining_;
  ObjectKeySet listed_;
  ObjectKeySet destroyed_at_system_;
  ObjectKeySet destroyed_elsewhere_;
  ObjectKeySet captured_of_side_value_;
  ObjectKeySet other_captured_;
  int32_t reserved_ = 0;
};

}  // namespace qor::player
