// The AI's evaluation of a sector: its flag words, class mask, posture, control mark, its columns and the
// systems it lists. Today the fields are set by whoever evaluates; the evaluation itself joins later.
#pragma once

#include <array>
#include <cstdint>

#include "ai/ai_sector_systems.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiSystemEval;
class AiWorldModel;

// Keyed by the sector's key.
class AiSectorEval : public ObjectKeyNode {
 public:
  static constexpr int32_t kMaxSystems = AiSectorSystems<AiSystemEval>::kMax;
  static constexpr int32_t kColumnCount = 80;

  AiSectorEval() = default;
  explicit AiSectorEval(ObjectKey sector) : ObjectKeyNode(sector) {}
  AiSectorEval(int32_t side, ObjectKey sector) : ObjectKeyNode(sector), side_(side) {}

  // The sector's systems (from the side's view, in key order) looked up among the system evaluations, the
  // first ten that have one; each is given this evaluation as its sector.
  void Fill(const ObjectKeySet& system_evals);
  void SetModel(AiWorldModel* model) { model_ = model; }
  // Marks the evaluation and the model changed.
  void MarkChanged();
  // Recomputes a changed evaluation: its changed systems first, then itself. 1 when anything was
  // recomputed, 0 when nothing was marked.
  int32_t Refresh();
  bool IsChanged() const { return changed_ != 0; }
  int32_t GetSide() const { return side_; }

  uint64_t GetFlagWord() const { return flags_; }
  void SetFlagWord(uint64_t flags) { flags_ = flags; }
  uint32_t GetClassMask() const { return class_mask_; }
  void SetClassMask(uint32_t mask) { class_mask_ = mask; }
  // -1, 0 or 1: positive when the side's presence is marked and the enemy's is not.
  int32_t GetControlMark() const { return control_mark_; }
  void SetControlMark(int32_t mark) { control_mark_ = mark; }
  int32_t GetPostureKind() const { return posture_kind_; }
  void SetPostureKind(int32_t kind) { posture_kind_ = kind; }
  // The value the task evaluator gives with the posture kind (1 to 3 select kind 4's target column).
  int32_t GetValue() const { return value_; }
  void SetValue(int32_t value) { value_ = value; }
  // The column's value; 0 outside the columns.
  int32_t GetColumn(int32_t index) const;
  void SetColumn(int32_t index, int32_t value);
  // The systems the sector lists, in order; only the first GetSystemCount entries are set.
  int32_t GetSystemCount() const { return systems_.Count(); }
  AiSystemEval* GetSystem(int32_t index) const { return systems_.At(index); }
  // Appends a system and becomes its sector; 0 when the list is full or the system is null.
  int32_t AddSystem(AiSystemEval* system);

  // key; side; the flag word (low, high); class mask; control mark; posture kind; value; the system count and
  // keys; the columns. Read keeps the keys: ResolveSystems links them (keys without an evaluation dropped).
  io::istream& Read(io::istream& in) override;
  io::ostream& Write(io::ostream& out) const override;
  void ResolveSystems(const ObjectKeySet& system_evals);

 private:
  int32_t side_ = 0;
  int32_t changed_ = 1;
  uint64_t flags_ = 0;
  uint32_t class_mask_ = 0;
  int32_t control_mark_ = 0;
  int32_t posture_kind_ = 0;
  int32_t value_ = 0;
  AiWorldModel* model_ = nullptr;
  AiSectorSystems<AiSystemEval> systems_;
  std::array<int32_t, kColumnCount> columns_{};
};

}  // namespace qor
