// The system facility and fighter squadron tasks: one base with one field layout and saved form, and the
// two kinds that run on it. Kind 3 scraps surplus defences, places production facilities and the
// defences a system lacks; kind 7 places the fighter squadrons stationed at the side's systems and orders
// new ones at a shipyard. Both take part in the acquire-and-build activity between their own activities.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_ranked_list.h"
#include "ai/ai_task.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiFacilityTaskBase : public AiTaskBase {
 public:
  // After the base form: activity, stage, count, limit, cap, the selector, builder key, working system,
  // site key, the site set and the current-site set. The product key is worked out again each time.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  int32_t GetActivity() const { return activity_; }
  int32_t GetStage() const { return stage_; }
  void SetActivity(int32_t activity, int32_t stage) {
    activity_ = activity;
    stage_ = stage;
  }
  ObjectKey GetBuilderKey() const { return builder_key_; }
  ObjectKey GetWorkingSystem() const { return working_system_; }
  ObjectKey GetSiteKey() const { return site_key_; }
  ObjectKey GetProductKey() const { return product_key_; }
  int32_t GetCount() const { return count_; }
  int32_t GetLimit() const { return limit_; }
  int32_t GetCap() const { return cap_; }
  ObjectKeySet& SiteSet() { return site_set_; }
  ObjectKeySet& CurrentSiteSet() { return current_site_set_; }

 protected:
  explicit AiFacilityTaskBase(int32_t kind) : AiTaskBase(kind) {}

  int32_t activity_ = 0;
  int32_t stage_ = 0;
  AiRankedSelector selector_;
  ObjectKey builder_key_;
  ObjectKey working_system_;
  ObjectKey site_key_;
  ObjectKey product_key_{0};
  int32_t count_ = 0;
  int32_t limit_ = 0;
  int32_t cap_ = 0;
  ObjectKeySet site_set_;
  ObjectKeySet current_site_set_;
};

// The system facility task.
class AiTask3 : public AiFacilityTaskBase {
 public:
  static constexpr int32_t kKindNumber = 3;
  static constexpr int32_t kBudgetShare = 9;
  // Its own activities: surplus defences, then production facilities and defences.
  static constexpr int32_t kSurplusDefences = 1005;
  static constexpr int32_t kFacilities = 1006;
  // The system taken first whenever it is usable and flagged or short of defences.
  static constexpr uint32_t kFixedSystem = 0x90000109u;

  AiTask3() : AiFacilityTaskBase(kKindNumber) {}
  std::unique_ptr<OrderBase> NextOrder() override;
};

// The fighter squadron task.
class AiTask7 : public AiFacilityTaskBase {
 public:
  static constexpr int32_t kKindNumber = 7;
  static constexpr int32_t kBudgetShare = 17;
  // Its own activities: place the stationed squadrons, then build new ones.
  static constexpr int32_t kPlaceSquadrons = 1009;
  static constexpr int32_t kBuildSquadrons = 1010;

  AiTask7() : AiFacilityTaskBase(kKindNumber) {}
  std::unique_ptr<OrderBase> NextOrder() override;
};

}  // namespace qor
