// The AI's evaluation of a sector: its flag words, class mask, posture, control mark and the systems
// it lists. Today the fields are set by whoever evaluates; the evaluation itself joins later.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiSystemEval;

// Keyed by the sector's key.
class AiSectorEval : public ObjectKeyNode {
 public:
  static constexpr int32_t kMaxSystems = 10;

  AiSectorEval() = default;
  explicit AiSectorEval(ObjectKey sector) : ObjectKeyNode(sector) {}

  uint64_t GetFlagWord() const { return flags_; }
  void SetFlagWord(uint64_t flags) { flags_ = flags; }
  uint32_t GetClassMask() const { return class_mask_; }
  void SetClassMask(uint32_t mask) { class_mask_ = mask; }
  // -1, 0 or 1: positive when the side's presence is marked and the enemy's is not.
  int32_t GetControlMark() const { return control_mark_; }
  void SetControlMark(int32_t mark) { control_mark_ = mark; }
  int32_t GetPostureKind() const { return posture_kind_; }
  void SetPostureKind(int32_t kind) { posture_kind_ = kind; }
  // The systems the sector lists, in order; only the first GetSystemCount entries are set.
  int32_t GetSystemCount() const { return system_count_; }
  AiSystemEval* GetSystem(int32_t index) const;
  // Appends a system; 0 when the list is full or the system is null.
  int32_t AddSystem(AiSystemEval* system);

 private:
  uint64_t flags_ = 0;
  uint32_t class_mask_ = 0;
  int32_t control_mark_ = 0;
  int32_t posture_kind_ = 0;
  int32_t system_count_ = 0;
  std::array<AiSystemEval*, kMaxSystems> systems_{};
};

class AiSectorEvalSet : public ObjectKeySet {
 public:
  AiSectorEvalSet() = default;
  AiSectorEvalSet(const AiSectorEvalSet&) = delete;
  AiSectorEvalSet& operator=(const AiSectorEvalSet&) = delete;

  // The set holds evaluations only, whoever reads it.
  std::unique_ptr<ObjectKeyNode> NewNode() const override {
    return std::unique_ptr<ObjectKeyNode>(new (std::nothrow) AiSectorEval());
  }
  AiSectorEval* FindEval(ObjectKey key) const { return static_cast<AiSectorEval*>(Find(key)); }
  // Files a new evaluation of the sector unless one exists; answers the filed one (null when refused).
  AiSectorEval* AddEval(ObjectKey sector);
};

}  // namespace qor
