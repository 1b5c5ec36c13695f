// The ship naming task: it walks the side's ship records in key order and gives each new own capital
// ship a name from the side's name lists in the user's resource library, at most ten ships a turn.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "ai/tasks/ai_task.h"
#include "core/base/object_key.h"

namespace qor {

class AiShipRecord;

class AiTask14 : public AiTaskBase {
 public:
  static constexpr int32_t kKindNumber = 14;
  // Ships handled in one turn.
  static constexpr int32_t kRenamesPerTurn = 10;
  // The model's summary entry that says the side has ships worth a look.
  static constexpr int32_t kShipsIndex = 56;
  // Record flags: waiting for a name (bit 14, own side) unless en route, not completed or already named
  // (bits 11, 13, 27).
  static constexpr uint32_t kWaitingForName = 0x4000;
  static constexpr uint32_t kNotForNaming = 0x8002800;
  // Record flags that choose the lists: bit 4 list A only; bit 5 lists B, A; bit 6 lists C, B, A.
  static constexpr uint32_t kListsA = 0x10;
  static constexpr uint32_t kListsBA = 0x20;
  static constexpr uint32_t kListsCBA = 0x40;
  // The resource module that holds the name lists.
  static constexpr uint32_t kNameModule = 2;
  static constexpr int32_t kListCount = 3;

  // A run of consecutive string ids.
  struct NameList {
    uint16_t first = 0;
    uint16_t length = 0;
  };
  // The side's list A, B or C (index 0, 1, 2); an empty list for any other side or index.
  static NameList ListOf(int32_t side, int32_t index);

  explicit AiTask14(int32_t side = 0) : AiTaskBase(kKindNumber, side, 0) {}

  // Ready (its turn afresh) only while the model's summary[56] is positive; a ready or off task is left as
  // it is.
  void Refresh() override;
  // One ship record per call.
  std::unique_ptr<OrderBase> NextOrder() override;
  // Deletes the order and drops the priority; the walk goes on.
  void OnOrderRefused(int32_t* code, std::unique_ptr<OrderBase> order) override;

  // The base form, then renames this turn, the resume key and the three used counts. A count of renames
  // outside 0..10, or a used count beyond its list, sets the fail bit and answers 0.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  int32_t GetRenamesThisTurn() const { return renames_; }
  ObjectKey GetResumeKey() const { return resume_key_; }
  int32_t GetListUsed(int32_t index) const {
    return index >= 0 && index < kListCount ? used_[size_t(index)] : 0;
  }

 private:
  // The record's name: from the first usable list its flags choose, else the ship's own display name.
  std::string TakeName(const AiShipRecord& record);
  std::unique_ptr<OrderBase> MakeRename(const AiShipRecord& record);
  // Ends the turn with the walk resuming at the key (null: from the first record).
  void EndTurn(ObjectKey resume);

  int32_t renames_ = 0;
  // The key of the record to look at next; not saved.
  bool has_cursor_ = false;
  ObjectKey cursor_;
  ObjectKey resume_key_;
  std::array<uint16_t, kListCount> used_{};
};

}  // namespace qor
