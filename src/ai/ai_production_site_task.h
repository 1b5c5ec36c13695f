// The production site task: plans sites for new facilities, takes the model's focus when its bit comes
// round, makes room at the chosen site and orders as many facilities of the construction-yard family as
// its budget allows, or a single mine or refinery when it can afford none.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_ranked_list.h"
#include "ai/ai_task.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiTask1 : public AiTaskBase {
 public:
  static constexpr int32_t kKindNumber = 1;
  static constexpr int32_t kBudgetShare = 4;
  static constexpr int32_t kBuild = 1004;
  // The task's focus bit.
  static constexpr int32_t kFocusBit = 0x80;

  AiTask1() : AiTaskBase(kKindNumber) {}
  std::unique_ptr<OrderBase> NextOrder() override;
  // After the base form: activity, stage, count, cap, limit, site key, the site set, the current-site
  // set, builder key, product key, the selector.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  // The task's own steps.
  bool ResumePlannedSite();
  bool PlanFirstSite();
  bool ChooseSite();
  int32_t CheckQuota();
  bool ChooseProductionSite2C();
  bool ChooseProductionSite2D();
  std::unique_ptr<OrderBase> ClearProductionSite();

  int32_t GetActivity() const { return activity_; }
  int32_t GetStage() const { return stage_; }
  void SetActivity(int32_t activity, int32_t stage) {
    activity_ = activity;
    stage_ = stage;
  }
  ObjectKey GetSiteKey() const { return site_key_; }
  ObjectKey GetBuilderKey() const { return builder_key_; }
  ObjectKey GetProductKey() const { return product_key_; }
  int32_t GetCount() const { return count_; }
  ObjectKeySet& SiteSet() { return site_set_; }

 private:
  int32_t activity_ = 0;
  int32_t stage_ = 0;
  ObjectKey site_key_;
  ObjectKey builder_key_;
  ObjectKey product_key_{0};
  int32_t count_ = 0;
  int32_t cap_ = 0;
  int32_t limit_ = 0;
  ObjectKeySet site_set_;
  ObjectKeySet current_site_set_;
  AiRankedSelector selector_;
};

}  // namespace qor
