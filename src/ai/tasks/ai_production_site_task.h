// The production site task: plans sites for new facilities, takes the model's focus when its bit comes round, makes
// room at the chosen site and orders as many facilities of the construction-yard family as its budget allows, or a
// single mine or refinery when it can afford none.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_ranked_list.h"
#include "ai/tasks/ai_build_routines.h"
#include "ai/tasks/ai_task.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiTask1 : public AiStagedTask {
 public:
  static constexpr int32_t kKindNumber = 1;
  static constexpr int32_t kBudgetShare = 4;
  static constexpr int32_t kBuild = 1004;
  // The task's focus bit.
  static constexpr int32_t kFocusBit = 0x80;

  explicit AiTask1(int32_t side = 0) : AiStagedTask(kKindNumber, side, kBudgetShare) {}
  std::unique_ptr<OrderBase> NextOrder() override;
  // After the base form: activity, stage, count, cap, limit, site key, the site set, the current-site set, builder key,
  // product key, the selector.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  // The task's own steps: resume a planned site whose construction yard can build, plan the first site, choose the site
  // of the next build, size the build (the next stage), choose a site for one refinery (0x2d) or mine (0x2c), and clear
  // a site of its manufacturing facilities.
  bool ResumePlannedSite();
  bool PlanFirstSite();
  bool ChooseSite();
  int32_t CheckQuota();
  bool ChooseProductionSite2C();
  bool ChooseProductionSite2D();
  std::unique_ptr<OrderBase> ClearProductionSite();

  ObjectKey GetSiteKey() const { return site_key_; }
  void SetSiteKey(ObjectKey key) { site_key_ = key; }
  void SetBuilderKey(ObjectKey key) { builder_key_ = key; }
  int32_t GetCap() const { return cap_; }
  int32_t GetLimit() const { return limit_; }
  void SetBounds(int32_t cap, int32_t limit) {
    cap_ = cap;
    limit_ = limit;
  }
  AiBuildContext Context();
  ObjectKey GetBuilderKey() const { return builder_key_; }
  ObjectKey GetProductKey() const { return product_key_; }
  int32_t GetCount() const { return count_; }
  ObjectKeySet& SiteSet() { return site_set_; }

 private:
  std::unique_ptr<OrderBase> BuildStep();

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
