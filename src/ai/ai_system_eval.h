// The AI's evaluation of a system: its condition, opportunity and control words, its class mask, its
// score columns and its map position. Today the words are set by whoever evaluates; the evaluation
// itself joins later.
#pragma once

#include <array>
#include <cstdint>

#include "ai/ai_map_distance.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiSectorEval;
class AiUnitClassCatalogue;

// Keyed by the system's key.
class AiSystemEval : public ObjectKeyNode {
 public:
  static constexpr int32_t kColumnCount = 64;
  // Condition word: bit 1 the system is blockaded, which makes it unsafe for characters.
  static constexpr uint32_t kUnsafe = 0x2;

  AiSystemEval() = default;
  explicit AiSystemEval(ObjectKey system) : ObjectKeyNode(system) {}
  // The evaluation of the system for the side.
  AiSystemEval(int32_t side, ObjectKey system) : ObjectKeyNode(system), side_(side) {}

  // The side's view of the system read again: its map position. Clears the changed mark.
  void Update();
  // Marks the evaluation and its sector's changed.
  void MarkChanged();
  bool IsChanged() const { return changed_ != 0; }
  // The current game day as the day of the last loss; marks the evaluation changed.
  void NoteLoss();
  int32_t GetLossDay() const { return loss_day_; }
  // The current game day as the day of the last mission there; marks the evaluation changed.
  void StampMissionDay();
  int32_t GetMissionDay() const { return mission_day_; }
  void SetMissionDay(int32_t day) { mission_day_ = day; }
  int32_t GetSide() const { return side_; }
  void SetCatalogue(const AiUnitClassCatalogue* catalogue) { catalogue_ = catalogue; }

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

  // key; side; the condition, opportunity and control words and the class mask; x, y (16-bit); the loss
  // day; the mission day; the columns. A read evaluation is changed.
  io::istream& Read(io::istream& in) override;
  io::ostream& Write(io::ostream& out) const override;

 private:
  int32_t side_ = 0;
  int32_t changed_ = 1;
  uint32_t condition_ = 0;
  uint32_t opportunity_ = 0;
  uint32_t control_ = 0;
  uint32_t class_mask_ = 0;
  std::array<int32_t, kColumnCount> columns_{};
  int16_t map_x_ = 0;
  int16_t map_y_ = 0;
  int32_t loss_day_ = 0;
  int32_t mission_day_ = 0;
  AiSectorEval* sector_ = nullptr;
  const AiUnitClassCatalogue* catalogue_ = nullptr;
};

// The squared map distance between two systems.
inline int32_t SquaredMapDistance(const AiSystemEval& from, const AiSystemEval& to) {
  return SquaredMapDistance(from.GetMapX(), from.GetMapY(), to.GetMapX(), to.GetMapY());
}

}  // namespace qor
