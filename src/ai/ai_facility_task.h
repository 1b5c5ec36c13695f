// The system facility and fighter squadron tasks: one base with one field layout and saved form, and the
// two kinds that run on it. Kind 3 scraps surplus defences, places production facilities and the
// defences a system lacks; kind 7 places the fighter squadrons stationed at the side's systems and orders
// new ones at a shipyard. Both take part in the acquire-and-build activity between their own activities.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_build_routines.h"
#include "ai/ai_ranked_list.h"
#include "ai/ai_task.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiFacilityTaskBase : public AiStagedTask {
 public:
  // After the base form: activity, stage, count, limit, cap, the selector, builder key, working system,
  // site key, the site set and the current-site set. The product key is worked out again each time.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  ObjectKey GetBuilderKey() const { return builder_key_; }
  void SetBuilderKey(ObjectKey key) { builder_key_ = key; }
  ObjectKey GetWorkingSystem() const { return working_system_; }
  void SetWorkingSystem(ObjectKey key) { working_system_ = key; }
  ObjectKey GetSiteKey() const { return site_key_; }
  ObjectKey GetProductKey() const { return product_key_; }
  int32_t GetCount() const { return count_; }
  int32_t GetLimit() const { return limit_; }
  void SetLimit(int32_t limit) { limit_ = limit; }
  int32_t GetCap() const { return cap_; }
  ObjectKeySet& SiteSet() { return site_set_; }
  ObjectKeySet& CurrentSiteSet() { return current_site_set_; }
  // Points the build routines at the task's fields.
  AiBuildContext Context();

 protected:
  AiFacilityTaskBase(int32_t kind, int32_t side, int32_t budget_share) : AiStagedTask(kind, side, budget_share) {}
  // Adds the lists to the selector and takes the best key, clearing the selector.
  template <class... Lists>
  ObjectKey Pick(Lists... lists) {
    return ai_build::PickOf(selector_, std::move(lists)...);
  }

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

  explicit AiTask3(int32_t side = 0) : AiFacilityTaskBase(kKindNumber, side, kBudgetShare) {}
  std::unique_ptr<OrderBase> NextOrder() override;

  // The choice of the system whose defences and production facilities the task works on.
  bool ChooseWorkingSystem();

 private:
  std::unique_ptr<OrderBase> SurplusDefences();
  std::unique_ptr<OrderBase> Facilities();
  bool ChooseMineSite();
  bool ChooseRefinerySite();
  std::unique_ptr<OrderBase> ClearingScrap() const;
  std::unique_ptr<OrderBase> DefenceScrap();
};

// The fighter squadron task.
class AiTask7 : public AiFacilityTaskBase {
 public:
  static constexpr int32_t kKindNumber = 7;
  static constexpr int32_t kBudgetShare = 17;
  // Its own activities: place the stationed squadrons, then build new ones.
  static constexpr int32_t kPlaceSquadrons = 1009;
  static constexpr int32_t kBuildSquadrons = 1010;

  explicit AiTask7(int32_t side = 0) : AiFacilityTaskBase(kKindNumber, side, kBudgetShare) {}
  std::unique_ptr<OrderBase> NextOrder() override;

  // Where the squadrons at the builder key's system should go, into the working system; without the
  // sector step when `with_systems` is false. True when a destination was found.
  bool ChooseSquadronDestination(bool with_systems);

 private:
  std::unique_ptr<OrderBase> PlaceSquadrons();
  std::unique_ptr<OrderBase> BuildSquadrons();
};

}  // namespace qor
