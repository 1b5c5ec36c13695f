// The human's mission repeats: an offer for each mission report whose mission can be sent again with the
// same team against the same kind of target, the repeats that wait for their team to come home, the texts
// that tell the player what became of them, and the saved block of offers and waiting repeats.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/base/object_key.h"
#include "ui/player/mission_repeats.h"

namespace qor {
class NoticeMap;
}  // namespace qor

namespace qor::player {

struct MissionRepeatPlan {
  ObjectKey mission;
  TypeKey mission_type;
  ObjectKey objective;
  ObjectKey target_location;
  std::vector<ObjectKey> team;
  std::vector<ObjectKey> decoys;
  std::string name;

  bool Involves(ObjectKey key) const;
  bool operator==(const MissionRepeatPlan&) const = default;
};

class MissionRepeater final : public MissionRepeats {
 public:
  // Bounds of the saved block.
  static constexpr int32_t kMaxSavedPlans = 4096;
  static constexpr int32_t kMaxSavedKeys = 4096;
  // A status text waits this many ticks for an arrival report.
  static constexpr int32_t kStatusLifetime = 120;
  // Request answers.
  static constexpr int32_t kCannotRepeat = 0;
  static constexpr int32_t kRepeatedNow = 1;
  static constexpr int32_t kRepeatQueued = 2;

  // ---- MissionRepeatStore ----
  bool IsEmpty() const override { return offers_.empty() && waiting_.empty(); }
  // Empties the offers and waiting repeats (a load reads into an empty store; the seen notices stay).
  void Clear() override;
  // Offers under their reports' positions among the player's messages (the ids a load gives them),
  // without those whose report is gone (a store linked to no player keeps the ids); then the waiting
  // repeats.
  int32_t Save(io::ostream& out) const override;
  int32_t Load(io::istream& in) override;

  // ---- MissionRepeats ----
  void LinkPlayer(HumanPlayer* player) override { player_ = player; }
  void OnPlayerOrder(const OrderBase* order) override;
  void Poll(HumanPlayer& player) override;
  int32_t HasOffer(int32_t notice_id) override { return offers_.count(static_cast<uint32_t>(notice_id)) != 0; }
  int32_t Request(HumanPlayer& player, int32_t notice_id) override;
  void ResetSeen(HumanPlayer& player) override;

  const MissionRepeatPlan* FindOffer(int32_t notice_id) const;
  const std::map<uint32_t, MissionRepeatPlan>& Offers() const { return offers_; }
  const std::vector<MissionRepeatPlan>& Waiting() const { return waiting_; }

 private:
  struct Snapshot {
    std::vector<ObjectKey> team;
    std::vector<ObjectKey> decoys;
  };
  struct StatusEntry {
    std::vector<ObjectKey> keys;
    std::string text;
    int32_t tick = 0;
  };

  void RebuildSnapshots(int32_t side);
  void ScanMessages(HumanPlayer& player);
  void TryWaiting(HumanPlayer& player);
  void AttachArrivalText(HumanPlayer& player, UiNotice& report);
  // The plan for the mission and whether it is offered.
  bool BuildPlan(int32_t side, ObjectKey mission_key, MissionRepeatPlan* plan) const;
  // 1 when a target was accepted.
  int32_t Launch(HumanPlayer& player, const MissionRepeatPlan& plan);
  void DropWaitingSharing(const MissionRepeatPlan& plan);
  // The texts about a plan.
  std::string Label(int32_t side, const MissionRepeatPlan& plan) const;
  std::string NowRepeatingText(int32_t side, const MissionRepeatPlan& plan) const;
  std::string CannotText(int32_t side, const MissionRepeatPlan& plan) const;

  std::map<ObjectKey, Snapshot> snapshots_;
  int32_t last_tick_ = 0;
  std::set<uint32_t> seen_;
  std::map<uint32_t, MissionRepeatPlan> offers_;
  std::vector<MissionRepeatPlan> waiting_;
  std::vector<StatusEntry> status_;
  std::set<uint32_t> delivered_;
  bool launching_ = false;
  HumanPlayer* player_ = nullptr;
};

// ---- the rules the store applies, for its callers and tests ----

// A character of the side (0x30-0x3F) seen by it, not destroyed, and (0x30-0x3B) not captured.
bool IsAvailableMember(int32_t side, ObjectKey key);
// The targets a plan may be sent against, the objective first; empty when there are none.
std::vector<ObjectKey> RepeatCandidates(int32_t side, const MissionRepeatPlan& plan);
// 0 busy (a member on a mission or on the way), 1 ready, 2 no member left.
int32_t RepeatTeamStatus(int32_t side, const MissionRepeatPlan& plan);

}  // namespace qor::player
