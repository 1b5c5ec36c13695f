// The system facility and fighter squadron tasks: one base with one field layout and saved form, and the two kinds that
// run on it. Kind 3 scraps surplus defences, places production facilities and the defences a system lacks; kind 7
// places the fighter squadrons stationed at the side's systems and orders new ones at a shipyard. Both take part in the
// acquire-and-build activity between their own activities.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_world_model.h"
#include "ai/tasks/ai_build_activity.h"
#include "ai/tasks/ai_build_routines.h"
#include "ai/tasks/ai_build_tasks.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiFacilityTaskBase : public AiBuildTaskBase {
 public:
  // After the base form: activity, stage, count, limit, cap, the selector, builder key, working system, site key, the
  // site set, the current-site set and the tagged product key.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  ObjectKey GetWorkingSystem() const { return working_system_; }
  void SetWorkingSystem(ObjectKey key) { working_system_ = key; }

 protected:
  using AiBuildTaskBase::AiBuildTaskBase;

  ObjectKey working_system_;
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

  explicit AiTask3(int32_t side = 0)
      : AiFacilityTaskBase(kKindNumber, side, kBudgetShare, kAiTask3Profile, AiBuildActivity::kTask3) {}
  std::unique_ptr<OrderBase> NextOrder() override;

  // The choice of the system whose defences and production facilities the task works on.
  bool ChooseWorkingSystem();

 private:
  std::unique_ptr<OrderBase> SurplusDefences();
  std::unique_ptr<OrderBase> Facilities();
  // The site of a mine or refinery near the builder: the nearest sector with the flags, then its system nearest the
  // builder that passes the filter. True when that is a system.
  bool ChooseProductionSite(uint64_t sector_flags, const AiEvalFilter& systems);
  // The cost of the defence class the size step buys at the system, written to `product`; 0 for none.
  int32_t DefenceCost(const AiSystemEval& system, ObjectKey* product) const;
  std::unique_ptr<OrderBase> ClearingScrap();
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

  explicit AiTask7(int32_t side = 0)
      : AiFacilityTaskBase(kKindNumber, side, kBudgetShare, kAiTask7Profile, AiBuildActivity::kTask7) {}
  std::unique_ptr<OrderBase> NextOrder() override;

  // Where the squadrons at the builder key's system should go, into the working system; without the sector step when
  // `with_systems` is false. True when a destination was found.
  bool ChooseSquadronDestination(bool with_systems);

 private:
  std::unique_ptr<OrderBase> PlaceSquadrons();
  std::unique_ptr<OrderBase> BuildSquadrons();
};

}  // namespace qor
