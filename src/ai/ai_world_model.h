// The AI player's model of the galaxy for its side: what the player's set-up builds, its step refreshes
// and its notifications keep current. Today the model keeps only its own words; the record sets, pools
// and catalogue join it later, so its build and its refresh pass each finish after a fixed number of calls.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/object_key.h"

namespace qor {

namespace io {
class istream;
class ostream;
}  // namespace io

class AiWorldModel {
 public:
  // Flag word: bit 31 the changed mark (a notification touched the model; the refresh pass clears it
  // with bits 28-30), bit 1 the strategic-change mark (victory conditions, a system's control kind).
  static constexpr uint32_t kChangedMark = 0x80000000u;
  static constexpr uint32_t kPassMarks = 0xF0000000u;
  static constexpr uint32_t kStrategicChange = 0x2u;
  // Calls a build and a refresh pass take while the model holds no records: one per build step, one per
  // record set walked.
  static constexpr int32_t kBuildCalls = 6;
  static constexpr int32_t kRefreshCalls = 5;

  AiWorldModel() = default;
  AiWorldModel(const AiWorldModel&) = delete;
  AiWorldModel& operator=(const AiWorldModel&) = delete;

  // Stores the side in the model (and in every set and pool it owns).
  void SetSide(int32_t side) { side_ = side; }
  int32_t GetSide() const { return side_; }
  uint32_t GetFlags() const { return flags_; }
  bool IsChanged() const { return (flags_ & kChangedMark) != 0; }
  void MarkChanged() { flags_ |= kChangedMark; }

  // One step of the build; 1 only when the build is complete (the next call starts a new build).
  int32_t BuildStep();
  // One step of the refresh; 1 once per completed pass, after its summary step has cleared the pass
  // marks, else 0.
  int32_t RefreshStep();
  // How many calls a build and a pass take (at least 1 each).
  void SetStepCalls(int32_t build_calls, int32_t refresh_calls);
  int32_t GetBuildStep() const { return build_step_; }
  int32_t GetRefreshStep() const { return refresh_step_; }

  // The kinds of the tasks attached to the model, in the order they attached: the tasks the model's
  // requests go to. Not saved: a loaded task set attaches its tasks again.
  void NoteTaskAttached(int32_t kind) { attached_task_kinds_.push_back(kind); }
  const std::vector<int32_t>& AttachedTaskKinds() const { return attached_task_kinds_; }

  // What the player's notifications tell the model.
  void SetMaintenanceCapacity(int32_t capacity);
  void SetMaintenanceRequired(int32_t required);
  int32_t GetMaintenanceCapacity() const { return maintenance_capacity_; }
  int32_t GetMaintenanceRequired() const { return maintenance_required_; }
  // Counts the conditions each side has met: bits 0x1, 0x10, 0x20 are side 1's; 0x100 or 0x200 (as one),
  // 0x1000 and 0x2000 side 2's.
  void NoteVictoryConditions(uint32_t conditions);
  int32_t GetOwnVictoryCount() const { return own_victory_count_; }
  int32_t GetEnemyVictoryCount() const { return enemy_victory_count_; }
  void NoteObjectChanged(ObjectKey key);
  void NoteObjectDestroyed(ObjectKey key);
  void NoteObjectLost(ObjectKey key);
  void NoteParentChanged(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent);
  // A system's control kind changed: the strategic-change mark.
  void NoteControlKindChanged(ObjectKey key);
  void NoteCommandKindChanged(ObjectKey character);
  void NoteEspionageTarget(ObjectKey system);
  void NoteShipRenamed(ObjectKey ship);
  void NoteMissionTaskStatus(ObjectKey mission, int32_t value);
  void NoteMissionCompletion(ObjectKey mission, int32_t value);
  void NoteShipyardResearch(int32_t level);
  void NoteTrainingResearch(int32_t level);
  void NoteConstructionYardResearch(int32_t level);

  // Side, flag word, build step, refresh step, the two step lengths, maintenance capacity and requirement,
  // and the two victory counts. A failed read leaves the fail bit set; answers 1 when
  // everything was read and is in range.
  int32_t Load(io::istream& in);
  int32_t Save(io::ostream& out) const;

 private:
  int32_t side_ = 0;
  uint32_t flags_ = 0;
  int32_t build_step_ = 0;
  int32_t refresh_step_ = 0;
  int32_t build_calls_ = kBuildCalls;
  int32_t refresh_calls_ = kRefreshCalls;
  int32_t maintenance_capacity_ = 0;
  int32_t maintenance_required_ = 0;
  int32_t own_victory_count_ = 0;
  int32_t enemy_victory_count_ = 0;
  std::vector<int32_t> attached_task_kinds_;
};

}  // namespace qor
