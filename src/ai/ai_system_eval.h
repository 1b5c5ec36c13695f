// The AI's evaluation of a system: what its side knows of the system, condensed into a 64-bit flag word
// (the condition word low, the opportunity word high), one 32-bit role word and sixty columns, recomputed
// from the side's view whenever it has been marked changed.
#pragma once

#include <array>
#include <cstdint>

#include "ai/ai_map_distance.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiSectorEval;
class AiUnitClassCatalogue;
class AiWorldModel;

// Keyed by the system's key.
class AiSystemEval : public ObjectKeyNode {
 public:
  static constexpr int32_t kColumnCount = 60;
  // Condition word (flag bits 0-31): bit 1 the system is blockaded, which makes it unsafe for characters.
  static constexpr uint32_t kUnsafe = 0x2;
  // Flag bits a recomputation keeps: the facility tasks' designations 21-25 and the tasks' bits 61, 62.
  static constexpr uint64_t kDesignations = 0x3E00000u;
  static constexpr uint64_t kKeptFlags = kDesignations | uint64_t(0x3) << 61;
  // Role bits a recomputation keeps: those the tasks, postures and system records set and clear.
  static constexpr uint32_t kKeptRoles = 0x1FF0000u | 1u << 26 | 1u << 28 | 1u << 29;
  // Role bits of the control side.
  static constexpr uint32_t kRoleOwn = 0x1;
  static constexpr uint32_t kRoleNeutral = 0x2;
  static constexpr uint32_t kRoleOther = 0x4;
  // Role bit 9: a foreign combat fleet is present.
  static constexpr uint32_t kRoleForeignFleet = 0x200;

  AiSystemEval() = default;
  explicit AiSystemEval(ObjectKey system) : ObjectKeyNode(system) {}
  // The evaluation of the system for the side: its map position from the side's view, all else 0.
  AiSystemEval(int32_t side, ObjectKey system);

  // A changed evaluation recomputed from the side's view of the system; 1 when it was, 0 when it was not
  // marked changed. The quotas, the model flags and the recruitable count come from the sector's model.
  int32_t Recompute();
  // Marks the evaluation and its sector changed (the sector makes the model's summary due).
  void MarkChanged();
  bool IsChanged() const { return changed_ != 0; }
  // The day of the last report on the system (a reconnaissance or espionage report) becomes today; marks
  // the evaluation changed.
  void StampMissionDay();
  int32_t GetMissionDay() const { return report_day_; }
  void SetMissionDay(int32_t day) { report_day_ = day; }
  // The side's last sight of the system becomes today; marks the evaluation changed.
  void NoteSeen();
  int32_t GetSeenDay() const { return seen_day_; }
  // Days since the last report; 0 for an own system.
  int32_t DaysSinceReport() const;
  int32_t GetSide() const { return side_; }
  // The system's control side at the last recomputation (0 none, 1, 2).
  int32_t GetController() const { return controller_; }
  void SetCatalogue(const AiUnitClassCatalogue* catalogue) { catalogue_ = catalogue; }

  uint32_t GetCondition() const { return uint32_t(flags_); }
  void SetCondition(uint32_t word) { flags_ = (flags_ & ~uint64_t(0xFFFFFFFFu)) | word; }
  uint32_t GetOpportunity() const { return uint32_t(flags_ >> 32); }
  void SetOpportunity(uint32_t word) { flags_ = uint64_t(word) << 32 | uint32_t(flags_); }
  uint64_t GetFlagWord() const { return flags_; }
  void SetFlagWord(uint64_t flags) { flags_ = flags; }
  bool HasFlag(int32_t bit) const { return bit >= 0 && bit < 64 && (flags_ >> bit & 1) != 0; }
  // The role word: control, what is present, and the marks of tasks, postures and system records.
  uint32_t GetRole() const { return role_; }
  void SetRole(uint32_t role) { role_ = role; }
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

  // key; side; controller; changed; report day; seen day; x, y (16-bit); flag bits 0-31; the role word;
  // flag bits 32-63; the columns. The changed mark reads as saved.
  io::istream& Read(io::istream& in) override;
  io::ostream& Write(io::ostream& out) const override;

 private:
  // The steps of a recomputation over an explored system, in their order.
  void EvaluateTroops(const class System& system);
  void EvaluateVisitors(const class System& system, AiWorldModel* model);
  void EvaluateFacilities(const class System& system);
  void EvaluateSquadrons(const class System& system);
  void EvaluateOwn(const class System& system, AiWorldModel* model);
  void EvaluateOther();
  void EvaluateNeutral();
  void SetFlag(int32_t bit) { flags_ |= uint64_t(1) << bit; }
  bool HasRole(int32_t bit) const { return (role_ >> bit & 1u) != 0; }
  void SetRoleBit(int32_t bit) { role_ |= 1u << bit; }
  int32_t& Column(int32_t index) { return columns_[size_t(index)]; }

  int32_t side_ = 0;
  int32_t controller_ = 0;
  int32_t changed_ = 1;
  uint64_t flags_ = 0;
  uint32_t role_ = 0;
  int16_t map_x_ = 0;
  int16_t map_y_ = 0;
  int32_t seen_day_ = 0;
  AiSectorEval* sector_ = nullptr;
  const AiUnitClassCatalogue* catalogue_ = nullptr;
  int32_t report_day_ = 0;
  std::array<int32_t, kColumnCount> columns_{};
};

// The squared map distance between two systems.
inline int32_t SquaredMapDistance(const AiSystemEval& from, const AiSystemEval& to) {
  return SquaredMapDistance(from.GetMapX(), from.GetMapY(), to.GetMapX(), to.GetMapY());
}

}  // namespace qor
