// The carrier fighter and special forces tasks: kind 10 keeps the side's carriers and fleets supplied
// with fighter squadrons, kind 5 keeps its special forces in four classes. Both take part in the
// acquire-and-build activity between runs of their own activity.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_ranked_list.h"
#include "ai/ai_task.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

// The carrier fighter task.
class AiTask10 : public AiTaskBase {
 public:
  static constexpr int32_t kKindNumber = 10;
  static constexpr int32_t kBudgetShare = 8;
  static constexpr int32_t kSupplyFighters = 1010;

  AiTask10() : AiTaskBase(kKindNumber) {}
  std::unique_ptr<OrderBase> NextOrder() override;
  // After the base form: activity, stage, count, limit, cap, record id, next record id, the selector,
  // builder key, destination key, site key, the site set and the current-site set.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  int32_t GetActivity() const { return activity_; }
  int32_t GetStage() const { return stage_; }
  void SetActivity(int32_t activity, int32_t stage) {
    activity_ = activity;
    stage_ = stage;
  }
  int32_t GetRecordId() const { return record_id_; }
  int32_t GetNextRecordId() const { return next_record_id_; }
  ObjectKey GetBuilderKey() const { return builder_key_; }
  ObjectKey GetDestinationKey() const { return destination_key_; }
  ObjectKey GetProductKey() const { return product_key_; }
  int32_t GetCount() const { return count_; }
  ObjectKeySet& SiteSet() { return site_set_; }

 private:
  int32_t activity_ = 0;
  int32_t stage_ = 0;
  int32_t record_id_ = 0;
  int32_t next_record_id_ = 0;
  AiRankedSelector selector_;
  ObjectKey builder_key_;
  ObjectKey destination_key_;
  ObjectKey site_key_;
  ObjectKey product_key_{0};
  int32_t count_ = 0;
  int32_t limit_ = 0;
  int32_t cap_ = 0;
  ObjectKeySet site_set_;
  ObjectKeySet current_site_set_;
};

// The special forces task.
class AiTask5 : public AiTaskBase {
 public:
  static constexpr int32_t kKindNumber = 5;
  static constexpr int32_t kBudgetShare = 4;
  static constexpr int32_t kSpecialForces = 1012;
  // The four classes, by the summary index that counts them.
  static constexpr int32_t kFirstClass = 90;
  static constexpr int32_t kLastClass = 93;

  AiTask5() : AiTaskBase(kKindNumber) {}
  std::unique_ptr<OrderBase> NextOrder() override;
  // After the base form: activity, stage, class cursor (16 bits), count, limit, class filter, value
  // selector, cap, the selector, spare key, site key, builder key, product key, the site set and the
  // current-site set.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  int32_t GetActivity() const { return activity_; }
  int32_t GetStage() const { return stage_; }
  void SetActivity(int32_t activity, int32_t stage) {
    activity_ = activity;
    stage_ = stage;
  }
  uint16_t GetClassCursor() const { return class_cursor_; }
  int32_t GetClassFilter() const { return class_filter_; }
  int32_t GetCount() const { return count_; }
  ObjectKey GetBuilderKey() const { return builder_key_; }
  ObjectKeySet& SiteSet() { return site_set_; }

 private:
  int32_t activity_ = 0;
  int32_t stage_ = 0;
  uint16_t class_cursor_ = 0;
  int32_t cap_ = 0;
  int32_t count_ = 0;
  int32_t limit_ = 0;
  int32_t class_filter_ = 0;
  int32_t value_selector_ = 0;
  ObjectKey spare_key_;
  ObjectKey site_key_;
  ObjectKey builder_key_;
  ObjectKey product_key_{0};
  AiRankedSelector selector_;
  ObjectKeySet site_set_;
  ObjectKeySet current_site_set_;
};

}  // namespace qor
