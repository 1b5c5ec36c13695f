// The mission outcome notices: the result of an agent mission (Notice22, which may offer to send the
// mission again) and the end of a mission's travel or its failure, and the other side's missions
// (Notice23). Both release the objects reported destroyed in their group when deleted in play.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "ui/player/ui_text_notice.h"

namespace qor {
class Mission;
class OrderBase;
class System;
}  // namespace qor

namespace qor::player {

// The fields and stream form the two kinds share: they answer their stored type and subject words.
class MissionOutcomeNotice : public UiTextNotice {
 public:
  int32_t NoticeType() const override { return type_word_; }
  int32_t SubjectKind() const override { return subject_word_; }
  // Code 0x302 adds the key to the destroyed keys; other key notifications are not taken.
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override;
  // After the text notice: first flag, type word, mission type, subject word, mission key, leader key. A
  // type word other than the kind's own fails the stream.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  void ReleaseKeptObjects() override;

  ObjectKey GetMissionKey() const { return mission_key_; }
  ObjectKey GetLeaderKey() const { return leader_key_; }
  int32_t GetMissionType() const { return mission_type_; }
  const ObjectKeySet& DestroyedKeys() const { return destroyed_; }

 protected:
  MissionOutcomeNotice(int32_t side, int32_t type_word)
      : UiTextNotice(side), kind_type_(type_word), type_word_(type_word) {}
  // Where the members are: the fleet or system of the first usable member of the team; null when none.
  GameObj* MembersPlace(const Mission& mission) const;
  // 28902 (G) when the members are somewhere, else nothing.
  void AppendMembersLine(const Mission& mission);

  // 22 or 23: what the class is; a loaded type word must equal it.
  const int32_t kind_type_;
  int32_t first_ = 0;
  std::string extra_text_;
  ObjectKey leader_key_;
  ObjectKey mission_key_;
  int32_t type_word_;
  int32_t mission_type_ = 0;
  int32_t subject_word_ = 3;
  ObjectKeySet destroyed_;
};

// An agent mission's result (code 0x1f0).
class Notice22 final : public NoticeKind<Notice22, MissionOutcomeNotice, 22, 3, 16> {
 public:
  // Out of line: the offered order's class is complete only there.
  Notice22();
  Notice22(const AiNoticeGroup& group, int32_t side);
  ~Notice22() override;
  int32_t NoticeType() const override { return MissionOutcomeNotice::NoticeType(); }
  int32_t SubjectKind() const override { return MissionOutcomeNotice::SubjectKind(); }
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override {
    MissionOutcomeNotice::OnKeyNotif(code, key, old_key);
  }
  int32_t SendToListeners(const AiNoticeGroup* group) override;
  void OnPayloadNotif(int32_t code, const NotifPayload& payload) override;
  // The offered order is deleted.
  void OnDecline() override;
  // The offered order goes to the human without further confirmation while the mission exists; else
  // it is deleted. Either way the notice no longer holds it.
  void OnAccept() override;
  // Then 1 when an order is offered; loading a nonzero word offers the mission again.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  const OrderBase* GetOffer() const { return offer_.get(); }

 private:
  void Offer();
  void Build(int32_t status, Mission& mission, GameObj* leader, System* target);

  std::unique_ptr<OrderBase> offer_;
  const AiNoticeGroup* feeding_ = nullptr;
};

// A mission's travel ended or it failed, or the other side's mission (code 0x1f1).
class Notice23 final : public NoticeKind<Notice23, MissionOutcomeNotice, 23, 3, 16> {
 public:
  Notice23() : NoticeKind(0, 23) {}
  Notice23(const AiNoticeGroup& group, int32_t side);
  int32_t NoticeType() const override { return MissionOutcomeNotice::NoticeType(); }
  int32_t SubjectKind() const override { return MissionOutcomeNotice::SubjectKind(); }
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override {
    MissionOutcomeNotice::OnKeyNotif(code, key, old_key);
  }
  int32_t SendToListeners(const AiNoticeGroup* group) override;
  void OnPayloadNotif(int32_t code, const NotifPayload& payload) override;
};

}  // namespace qor::player
