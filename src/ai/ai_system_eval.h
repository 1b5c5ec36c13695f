// The AI's evaluation of a system: its condition, opportunity and control words, its class mask, its
// score columns and its map position. Today the words are set by whoever evaluates; the evaluation
// itself joins later.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiSectorEval;

// Keyed by the system's key.
class AiSystemEval : public ObjectKeyNode {
 public:
  static constexpr int32_t kColumnCount = 64;

  AiSystemEval() = default;
  explicit AiSystemEval(ObjectKey system) : ObjectKeyNode(system) {}

  uint32_t GetCondition() const { return condition_; }
  void SetCondition(uint32_t word) { condition_ = word; }
  uint32_t GetOpportunity() const { return opportunity_; }
  void SetOpportunity(uint32_t word) { opportunity_ = word; }
  // Condition low, opportunity high.
  uint64_t GetFlagWord() const { return uint64_t(opportunity_) << 32 | condition_; }
  uint32_t GetControl() const { return control_; }
  void SetControl(uint32_t word) { control_ = word; }
  uint32_t GetClassMask() const { return class_mask_; }
  void SetClassMask(uint32_t mask) { class_mask_ = mask; }
  // The column's value; 0 outside the columns.
  int32_t GetColumn(int32_t index) const;
  void SetColumn(int32_t index, int32_t value);
  int16_t GetMapX() const { return map_x_; }
  int16_t GetMapY() const { return map_y_; }
  void SetMapPosition(int16_t x, int16_t y) {
    map_x_ = x;
    map_y_ = y;
  }
  AiSectorEval* GetSector() const { return sector_; }
  void SetSector(AiSectorEval* sector) { sector_ = sector; }

 private:
  uint32_t condition_ = 0;
  uint32_t opportunity_ = 0;
  uint32_t control_ = 0;
  uint32_t class_mask_ = 0;
  std::array<int32_t, kColumnCount> columns_{};
  int16_t map_x_ = 0;
  int16_t map_y_ = 0;
  AiSectorEval* sector_ = nullptr;
};

class AiSystemEvalSet : public ObjectKeySet {
 public:
  AiSystemEvalSet() = default;
  AiSystemEvalSet(const AiSystemEvalSet&) = delete;
  AiSystemEvalSet& operator=(const AiSystemEvalSet&) = delete;

  // The set holds evaluations only, whoever reads it.
  std::unique_ptr<ObjectKeyNode> NewNode() const override {
    return std::unique_ptr<ObjectKeyNode>(new (std::nothrow) AiSystemEval());
  }
  AiSystemEval* FindEval(ObjectKey key) const { return static_cast<AiSystemEval*>(Find(key)); }
  // Files a new evaluation of the system unless one exists; answers the filed one (null when refused).
  AiSystemEval* AddEval(ObjectKey system);
};

}  // namespace qor
