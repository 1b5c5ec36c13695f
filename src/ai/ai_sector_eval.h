// The AI's evaluation of a sector: its ten systems' evaluations folded into a 64-bit flag word, a 32-bit
// role word and ninety columns, with the posture an evaluator plan gave it and the system record that
// claimed it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ai/ai_sector_systems.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiRankedList;
class AiSystemEval;
class AiWorldModel;
class GameObj;
struct AiEvalFilter;

// Bits of the sector's role word.
struct SectorRole {
  static constexpr uint32_t kAllPopulated = 1u << 0;
  static constexpr uint32_t kOwnSystem = 1u << 2;
  static constexpr uint32_t kOtherSideSystem = 1u << 3;
  static constexpr uint32_t kNeutralSystem = 1u << 4;
  // A posture is assigned but no system record owns the sector.
  static constexpr uint32_t kPostureUnclaimed = 1u << 16;
  static constexpr uint32_t kPostureAssigned = 1u << 26;
  // Kept across recomputation: set by the evaluator plan with an assignment, cleared when it ends.
  static constexpr uint32_t kPlanAssignment = 1u << 27;
  // Kept across recomputation; cleared whenever the posture is set or cleared.
  static constexpr uint32_t kPostureMark = 1u << 29;
  static constexpr uint32_t kKept = kPlanAssignment | kPostureMark;
};

// Bits of the sector's flag word.
struct SectorFlags {
  static constexpr uint64_t kAllExplored = uint64_t{1} << 62;
  // Kept across recomputation; set and cleared by the AI tasks.
  static constexpr uint64_t kKept = uint64_t{3} << 60;
};

// Keyed by the sector's key.
class AiSectorEval : public ObjectKeyNode {
 public:
  static constexpr int32_t kMaxSystems = AiSectorSystems<AiSystemEval>::kMax;
  static constexpr int32_t kColumnCount = 90;
  // The claim balance: -1 when a posture is assigned but no record owns the sector, 1 when a record owns
  // it without a posture, else 0. A record on a sector with a positive balance has nothing left to do.
  static constexpr int32_t kClaimBalanceColumn = 71;
  // The smallest enemy garrison value while folding; what stands when no system lowered it.
  static constexpr int32_t kNoWeakestGarrison = 100000;

  // Blank, for a load.
  AiSectorEval() = default;
  // For the side; words, posture, owner, assignment, model and systems empty, not changed.
  AiSectorEval(int32_t side, ObjectKey sector) : ObjectKeyNode(sector), side_(side) {}

  // Key and position from the sector (the side's view), posture cleared, and the evaluations of its first
  // ten systems (any state, child order) held in the slots, each told its sector; systems the set does not
  // evaluate are passed over. Changed.
  void LinkSystems(const GameObj& sector, const ObjectKeySet& system_evals);
  void SetModel(AiWorldModel* model) { model_ = model; }
  AiWorldModel* GetModel() const { return model_; }
  // Holds the evaluation in the next free slot and becomes its sector; 0 when it is null or all are taken.
  int32_t AddSystem(AiSystemEval* system);

  // A changed sector recomputes its systems and folds them in; 1 when it did, 0 when it was not changed.
  int32_t Recompute();
  void SetPosture(int32_t kind, int32_t value);
  void ClearPosture();
  void SetOwner(int32_t record_id);
  // Changed, and the model's summary due.
  void MarkChanged();
  // Recomputes a changed evaluation: its changed systems first, then itself. 1 when anything was
  // recomputed, 0 when nothing was marked.
  int32_t Refresh();
  bool IsChanged() const { return changed_ != 0; }

  // The mean of the days since the last report from the sector's systems that are not the side's but
  // have system role bit 5, over its other-side and neutral systems (s4 + s5); 0 when nothing is stale
  // or the stored counts are 0.
  int32_t GetStaleness() const;

  // The sector's systems that pass the filter (flag word, role word), scored by a column (index taken as
  // 16 bits), by the days since their last report, by the squared map distance from the system that holds
  // the object (null when no evaluated system holds it), or by RollBelow(10) drawn in slot order.
  std::unique_ptr<AiRankedList> RankSystems(const AiEvalFilter& filter, int32_t column, int32_t order) const;
  std::unique_ptr<AiRankedList> RankSystemsByAge(const AiEvalFilter& filter, int32_t order) const;
  std::unique_ptr<AiRankedList> RankSystemsByDistance(ObjectKey object, const AiEvalFilter& filter,
                                                      int32_t order) const;
  // The same from a system evaluation the caller found.
  std::unique_ptr<AiRankedList> RankSystemsByDistance(const AiSystemEval& from, const AiEvalFilter& filter,
                                                      int32_t order) const;
  std::unique_ptr<AiRankedList> RankSystemsRandomly(const AiEvalFilter& filter, int32_t order) const;

  int32_t GetSide() const { return side_; }
  uint64_t GetFlagWord() const { return flags_; }
  void SetFlagWord(uint64_t flags) { flags_ = flags; }
  uint32_t GetRole() const { return role_; }
  void SetRole(uint32_t role) { role_ = role; }
  int32_t GetPostureKind() const { return posture_kind_; }
  // The value the evaluator plan gave with the posture kind.
  int32_t GetPostureValue() const { return posture_value_; }
  // Id of the system record that claimed the sector; 0 unclaimed.
  int32_t GetOwner() const { return owner_; }
  int32_t GetAssignmentId() const { return assignment_id_; }
  void SetAssignmentId(int32_t id) { assignment_id_ = id; }
  int32_t GetClaimBalance() const { return columns_[kClaimBalanceColumn]; }
  int16_t GetMapX() const { return map_x_; }
  int16_t GetMapY() const { return map_y_; }
  // The column's value; 0 outside the columns.
  int32_t GetColumn(int32_t index) const;
  void SetColumn(int32_t index, int32_t value);
  // The systems in their slots; only the first GetSystemCount are held.
  int32_t GetSystemCount() const { return systems_.Count(); }
  AiSystemEval* GetSystem(int32_t index) const { return systems_.At(index); }
  // The key of the system in the slot (taken as 16 bits); the null key for an empty slot.
  ObjectKey GetSystemKey(int32_t slot) const;

  // key; side; changed; owner; assignment id; flag bits 0-31 and 32-63; role; posture kind and value; x,
  // y (16 bits); the ten system keys (null for an empty slot); the 90 columns. Reading keeps the keys:
  // ReadEntry with the set, or LinkReadSystems after a plain read, looks them up and links both ways. The
  // changed mark reads as saved.
  using ObjectKeyNode::ReadEntry;
  io::istream& ReadEntry(io::istream& in, const ObjectKeySet& system_evals);
  void LinkReadSystems(const ObjectKeySet& system_evals);
  io::istream& Read(io::istream& in) override;
  io::ostream& Write(io::ostream& out) const override;

 private:
  void Fold(const AiSystemEval& system);
  void FoldOwn(uint32_t r, uint64_t f, const AiSystemEval& system);
  void FoldOtherSide(uint32_t r, uint64_t f, const AiSystemEval& system);
  void FoldEvery(uint32_t r, uint64_t f, const AiSystemEval& system);
  // A recomputation's sums, worked in 64 bits and stored at the edge of the int range should they pass it:
  // a saved evaluation may hold any int (a damaged save, 0x7fffffff), and a wrapped sum would send the AI's
  // scores round. No game the program plays comes near the edge, so the columns are as plain int sums.
  int64_t& S(int32_t index) { return sums_[size_t(index)]; }

  int32_t side_ = 0;
  int32_t changed_ = 0;
  uint64_t flags_ = 0;
  uint32_t role_ = 0;
  int32_t posture_kind_ = 0;
  int32_t posture_value_ = 0;
  int32_t owner_ = 0;
  int32_t assignment_id_ = 0;
  int16_t map_x_ = 0;
  int16_t map_y_ = 0;
  AiWorldModel* model_ = nullptr;
  AiSectorSystems<AiSystemEval> systems_;
  std::array<int32_t, kColumnCount> columns_{};
  std::array<int64_t, kColumnCount> sums_{};
  // The system keys a read left for linking.
  std::array<ObjectKey, kMaxSystems> read_keys_{};
};

}  // namespace qor
