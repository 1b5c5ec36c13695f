// The carrier fighter and special forces tasks: kind 10 keeps the side's carriers and fleets supplied
// with fighter squadrons, kind 5 keeps its special forces in four classes. Both take part in the
// acquire-and-build activity between runs of their own activity. Also the squadron and shipyard picks
// the fighter squadron task shares with kind 10.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_build_activity.h"
#include "ai/ai_build_routines.h"
#include "ai/ai_ranked_list.h"
#include "ai/ai_task.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiSystemRecord;
class AiWorldModel;

namespace ai_force {
// The fleet evaluations whose flags hold every required bit and none of the excluded ones, by the squared
// map distance of their system from the sector that holds the object (its first system); fleets outside
// any evaluated system are left out. Null when no evaluated system holds the object.
std::unique_ptr<AiRankedList> RankFleetsByDistance(const AiWorldModel& model, ObjectKey object, uint32_t required,
                                                   uint32_t excluded, int32_t order);
// Of the side's usable fighter squadrons at the place (a system or a capital ship in the side's view), the
// weakest by combat value (a strictly lower value wins, from 100000) that the set does not hold yet; the
// null key when none is left.
ObjectKey WeakestSquadron(int32_t side, ObjectKey place, const ObjectKeySet& taken);
// Adds up to n of the weakest squadrons there, weakest first, each at most once; answers how many.
int32_t CollectWeakestSquadrons(int32_t side, ObjectKey place, int32_t n, ObjectKeyValueSet* out);
// The record's fighter shortfall: its staging system when the fleets assigned to it have room for more
// fighters than the system holds (the room in `room`), else the null key.
ObjectKey FighterShortfall(AiSystemRecord& record, int32_t* room);
// The shipyard choice: walks the planned sites (each held in the builder key) for a system that is the
// side's, planned with the site mark, with a usable idle shipyard and room (column 3); unfit sites lose the
// mark and leave the set. The qualifying key becomes the model's target key `target`; without one the two
// fallback target keys are tried with the same test. The builder key then names the system's shipyard
// manager (true), and `room` the system's column 3. Without a qualifying key the builder key is cleared.
bool ChooseShipyard(AiWorldModel& model, int32_t side, ObjectKeySet& sites, uint32_t site_mark, int32_t target,
                    int32_t first_fallback, int32_t second_fallback, ObjectKey* builder_key, int32_t* room);
// The planned-site walk of the building tasks: keys that are not systems with an evaluation leave the set;
// a site no longer the side's (flag word B bit 0) or without the site mark loses the mark, is marked
// changed and leaves the set; the first other site for which `fits` holds is the answer (the null key when
// none).
template <class Fits>
ObjectKey FindPlannedSite(AiWorldModel& model, ObjectKeySet& sites, uint32_t site_mark, Fits fits);
}  // namespace ai_force

// The build routines over a task's fields and profile, as the acquire-and-build activity asks for them.
class AiContextBuildSteps : public AiBuildSteps {
 public:
  AiContextBuildSteps(const AiBuildContext& context, const AiBuildProfile& profile)
      : context_(context), profile_(profile) {}
  int32_t ChooseSite() override { return context_.ChooseSite(profile_); }
  int32_t ChooseBuilder() override { return context_.ChooseBuilder(profile_); }
  std::unique_ptr<OrderBase> MakeRoomAtSite() override { return context_.MakeRoomAtSite(profile_); }
  int32_t CheckQuota() override { return context_.CheckQuota(profile_); }
  std::unique_ptr<OrderBase> ScrapAtPlannedSite(int32_t family) override {
    return context_.ScrapAtPlannedSite(profile_, family);
  }
  std::unique_ptr<OrderBase> MakeDestinationOrder(int32_t builder_type_low, int32_t type_low,
                                                  int32_t type_end) override {
    return context_.MakeDestinationOrder(*context_.site_key, uint32_t(builder_type_low), uint32_t(type_low),
                                         uint32_t(type_end));
  }
  std::unique_ptr<OrderBase> MakeManufactureOrder(int32_t order_type, int32_t builder_type_low) override {
    return context_.MakeManufactureOrder(order_type, uint32_t(builder_type_low));
  }
  void PlanNextSite() override { context_.PlanNextSite(profile_); }
  void MarkCurrentSite() override { context_.MarkCurrentSite(profile_); }

 protected:
  AiBuildContext context_;
  const AiBuildProfile& profile_;
};

// The carrier fighter task.
class AiTask10 : public AiStagedTask {
 public:
  static constexpr int32_t kKindNumber = 10;
  static constexpr int32_t kBudgetShare = 8;
  static constexpr int32_t kSupplyFighters = 1010;

  explicit AiTask10(int32_t side = 0) : AiStagedTask(kKindNumber, side, kBudgetShare) {}
  std::unique_ptr<OrderBase> NextOrder() override;
  // After the base form: activity, stage, count, limit, cap, record id, next record id, the selector,
  // builder key, destination key, site key, the site set and the current-site set.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  int32_t GetRecordId() const { return record_id_; }
  int32_t GetNextRecordId() const { return next_record_id_; }
  ObjectKey GetBuilderKey() const { return builder_key_; }
  void SetBuilderKey(ObjectKey key) { builder_key_ = key; }
  ObjectKey GetDestinationKey() const { return destination_key_; }
  void SetDestinationKey(ObjectKey key) { destination_key_ = key; }
  ObjectKey GetProductKey() const { return product_key_; }
  int32_t GetCount() const { return count_; }
  void SetCount(int32_t count) { count_ = count; }
  ObjectKeySet& SiteSet() { return site_set_; }
  AiBuildContext Context();

 private:
  std::unique_ptr<OrderBase> SupplyFighters();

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
class AiTask5 : public AiStagedTask {
 public:
  static constexpr int32_t kKindNumber = 5;
  static constexpr int32_t kBudgetShare = 4;
  static constexpr int32_t kSpecialForces = 1012;
  // The four classes, by the summary index that counts them.
  static constexpr int32_t kFirstClass = 90;
  static constexpr int32_t kClassCount = 4;

  explicit AiTask5(int32_t side = 0) : AiStagedTask(kKindNumber, side, kBudgetShare) {}
  std::unique_ptr<OrderBase> NextOrder() override;
  // After the base form: activity, stage, class cursor (16 bits), count, limit, class filter, value
  // selector, cap, the selector, spare key, site key, builder key, product key, the site set and the
  // current-site set.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  // The class filter of a class's summary index (90 to 93); 0 for another.
  static uint32_t ClassFilter(int32_t summary_index);
  // The builder choice the acquire-and-build activity uses for this kind: the construction yard of the best
  // system of the best sector with one; limit from its column 5.
  bool ChooseOwnBuilder();

  uint16_t GetClassCursor() const { return class_cursor_; }
  int32_t GetClassFilter() const { return class_filter_; }
  int32_t GetValueSelector() const { return value_selector_; }
  int32_t GetCount() const { return count_; }
  ObjectKey GetBuilderKey() const { return builder_key_; }
  void SetBuilderKey(ObjectKey key) { builder_key_ = key; }
  ObjectKey GetProductKey() const { return product_key_; }
  ObjectKeySet& SiteSet() { return site_set_; }
  AiBuildContext Context();

 private:
  std::unique_ptr<OrderBase> SpecialForces();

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

// ---- the template's body ----

template <class Fits>
ObjectKey ai_force::FindPlannedSite(AiWorldModel& model, ObjectKeySet& sites, uint32_t site_mark, Fits fits) {
  auto at = sites.GetItems().begin();
  while (at != sites.GetItems().end()) {
    const ObjectKey key = at->first;
    at = sites.GetItems().upper_bound(key);
    AiSystemEval* system = ai_build::IsSystemKey(key) ? model.FindSystemEval(key) : nullptr;
    if (system == nullptr) {
      sites.Erase(key);
      continue;
    }
    if ((ai_build::FlagsB(*system) & 1u) == 0 || (ai_build::FlagsA(*system) & site_mark) == 0) {
      ai_build::SetFlagsA(*system, ai_build::FlagsA(*system) & ~site_mark);
      system->MarkChanged();
      sites.Erase(key);
      continue;
    }
    if (fits(*system)) return key;
  }
  return ObjectKey();
}

}  // namespace qor
