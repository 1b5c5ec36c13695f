// The carrier fighter and special forces tasks: kind 10 keeps the side's carriers and fleets supplied with fighter
// squadrons, kind 5 keeps its special forces in four classes. Both take part in the acquire-and-build activity between
// runs of their own activity. Also the squadron picks the fighter squadron task shares with kind 10.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_ranked_list.h"
#include "ai/tasks/ai_build_activity.h"
#include "ai/tasks/ai_build_routines.h"
#include "ai/tasks/ai_build_tasks.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiSystemRecord;
class AiWorldModel;

namespace ai_force {
// Of the side's usable fighter squadrons at the place (a system or a capital ship in the side's view), the weakest by
// combat value (a strictly lower value wins, from 100000) that the set does not hold yet; the null key when none is
// left.
ObjectKey WeakestSquadron(int32_t side, ObjectKey place, const ObjectKeySet& taken);
// Adds up to n of the weakest squadrons there, weakest first, each at most once; answers how many.
int32_t CollectWeakestSquadrons(int32_t side, ObjectKey place, int32_t n, ObjectKeyValueSet* out);
// The record's fighter shortfall: its staging system when the fleets assigned to it have room for more fighters than
// the system holds (the room in `room`), else the null key.
ObjectKey FighterShortfall(AiSystemRecord& record, int32_t* room);
}  // namespace ai_force

// The carrier fighter task.
class AiTask10 : public AiBuildTaskBase {
 public:
  static constexpr int32_t kKindNumber = 10;
  static constexpr int32_t kBudgetShare = 8;
  static constexpr int32_t kSupplyFighters = 1010;

  explicit AiTask10(int32_t side = 0)
      : AiBuildTaskBase(kKindNumber, side, kBudgetShare, kAiTask10Profile, AiBuildActivity::kTask10) {}
  std::unique_ptr<OrderBase> NextOrder() override;
  // After the base form: activity, stage, count, limit, cap, record id, next record id, the selector, builder key,
  // destination key, site key, the site set, the current-site set and the tagged product key.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  int32_t GetRecordId() const { return record_id_; }
  int32_t GetNextRecordId() const { return next_record_id_; }
  ObjectKey GetDestinationKey() const { return destination_key_; }
  void SetDestinationKey(ObjectKey key) { destination_key_ = key; }
  void SetCount(int32_t count) { count_ = count; }

 private:
  std::unique_ptr<OrderBase> SupplyFighters();

  int32_t record_id_ = 0;
  int32_t next_record_id_ = 0;
  ObjectKey destination_key_;
};

// The special forces task.
class AiTask5 : public AiBuildTaskBase {
 public:
  static constexpr int32_t kKindNumber = 5;
  static constexpr int32_t kBudgetShare = 4;
  static constexpr int32_t kSpecialForces = 1012;
  // The four classes, by the summary index that counts them.
  static constexpr int32_t kFirstClass = 90;
  static constexpr int32_t kClassCount = 4;

  explicit AiTask5(int32_t side = 0)
      : AiBuildTaskBase(kKindNumber, side, kBudgetShare, kAiTask5Profile, AiBuildActivity::kTask5) {}
  std::unique_ptr<OrderBase> NextOrder() override;
  // After the base form: activity, stage, class cursor (16 bits), count, limit, class filter, value selector, cap, the
  // selector, spare key, site key, builder key, product key, the site set and the current-site set.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  // The class filter of a class's summary index (90 to 93); 0 for another.
  static uint32_t ClassFilter(int32_t summary_index);
  // The builder choice of the acquire-and-build activity for this kind: the construction yard of the best system of the
  // best sector with one; the limit from its column 5.
  int32_t ChooseBuilder() override;
  // Where a failed site choice goes: overspent, to scrapping at a planned site; else back to the task's own activity
  // within the same turn.
  bool RunOwnStage(AiStagedTask& task, std::unique_ptr<OrderBase>* order) override;

  uint16_t GetClassCursor() const { return class_cursor_; }
  int32_t GetClassFilter() const { return class_filter_; }
  int32_t GetValueSelector() const { return value_selector_; }
  void SetClassCursor(uint16_t cursor) { class_cursor_ = cursor; }

 private:
  std::unique_ptr<OrderBase> SpecialForces();

  uint16_t class_cursor_ = 0;
  int32_t class_filter_ = 0;
  int32_t value_selector_ = 0;
  ObjectKey spare_key_;
};

}  // namespace qor
