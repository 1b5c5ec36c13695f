// The production facility, troop and fleet tasks: kind 2 places mines and refineries, kind 6 moves and
// trains troop regiments, kind 11 moves the fleets and orders capital ships. Each gets the manufacturing
// facilities its work needs through the shared build activity between runs of its own activities.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>


#include "ai/ai_ranked_list.h"
#include "ai/tasks/ai_build_activity.h"
#include "ai/tasks/ai_build_routines.h"
#include "ai/tasks/ai_task.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

// What the three kinds share: the fields the build routines work on, and the routines as the steps of the
// build activity.
class AiBuildTaskBase : public AiStagedTask, public AiBuildSteps {
 public:
  ObjectKey GetSiteKey() const { return site_key_; }
  ObjectKey GetBuilderKey() const { return builder_key_; }
  ObjectKey GetProductKey() const { return product_key_; }
  int32_t GetCount() const { return count_; }
  int32_t GetLimit() const { return limit_; }
  int32_t GetCap() const { return cap_; }
  void SetBuilderKey(ObjectKey key) { builder_key_ = key; }
  void SetProductKey(ObjectKey key) { product_key_ = key; }
  ObjectKeySet& SiteSet() { return site_set_; }
  ObjectKeySet& CurrentSiteSet() { return current_site_set_; }
  AiRankedSelector& Selector() { return selector_; }

  // The context of the build routines over this task's fields.
  AiBuildContext Context();
  const AiBuildProfile& Profile() const { return *profile_; }

  int32_t ChooseSite() override;
  int32_t ChooseBuilder() override;
  std::unique_ptr<OrderBase> MakeRoomAtSite() override;
  int32_t CheckQuota() override;
  std::unique_ptr<OrderBase> ScrapAtPlannedSite(int32_t family) override;
  std::unique_ptr<OrderBase> MakeDestinationOrder(int32_t builder_type_low, int32_t type_low,
                                                  int32_t type_end) override;
  std::unique_ptr<OrderBase> MakeManufactureOrder(int32_t order_type, int32_t builder_type_low) override;
  void PlanNextSite() override;
  void MarkCurrentSite() override;

 protected:
  AiBuildTaskBase(int32_t kind, int32_t side, int32_t budget_share, const AiBuildProfile& profile,
                  const AiBuildStages& stages);

  // One step of the build activity.
  std::unique_ptr<OrderBase> BuildStep();
  // The activity's start, without ending the turn.
  void GoTo(int32_t activity) {
    SetActivity(activity);
    SetStage(0);
  }
  // A planned site that can build becomes the builder, as its manager of the kind; sites that lost their
  // mark (or flag word B bit 0) are dropped. `mask` and `value` test flag word A, `counter` (a system
  // counter) the room to build. Without such a site, the model's target keys in `fallbacks` (-1 ends) are tried with the same
  // test; the first site or target that passes is written to target key `found_target` (-1: none). The
  // passing system, or null.
  ObjectKey FindPlannedBuilder(uint32_t mask, uint32_t value, int32_t counter, int32_t found_target,
                               std::initializer_list<int32_t> fallbacks);
  // The system's build-queue manager of the kind (0 shipyard, 1 construction yard, 2 training facility) in
  // the side's view; null when none.
  ObjectKey ManagerAt(ObjectKey system, int32_t kind) const;
  // The product key at the end of the saved forms that first left it out (kinds 3, 6, 7, 10 and 11): a
  // tag word, then the key, so that a game saved between choosing a product and ordering it orders the
  // same one after a load. A form without the tag (saved before the key was kept) leaves the key as it
  // is and the stream where it stood.
  void WriteProductKey(io::ostream& out) const;
  int32_t ReadProductKey(io::istream& in);
  static constexpr int32_t kProductKeyTag = 0x59454B50;

  AiRankedSelector selector_;
  ObjectKey builder_key_;
  ObjectKey site_key_;
  ObjectKey product_key_{0};
  int32_t count_ = 0;
  int32_t limit_ = 0;
  int32_t cap_ = 0;
  ObjectKeySet site_set_;
  ObjectKeySet current_site_set_;

 private:
  const AiBuildProfile* profile_;
  const AiBuildStages* stages_;
};

// The production facility task: a mine (0x2c) or refinery (0x2d) at a system its planned construction
// yard can reach, after scrapping the manufacturing facilities there that no task wants.
class AiTask2 : public AiBuildTaskBase {
 public:
  static constexpr int32_t kKindNumber = 2;
  static constexpr int32_t kBudgetShare = 3;
  static constexpr int32_t kBuildMine = 1002;
  static constexpr int32_t kBuildRefinery = 1003;
  static constexpr uint32_t kMineType = 0x2c000001u;
  static constexpr uint32_t kRefineryType = 0x2d000002u;

  explicit AiTask2(int32_t side = 0);
  std::unique_ptr<OrderBase> NextOrder() override;
  // After the base form: activity, stage, count, limit, cap; mine site, refinery site, site key, builder
  // key, product key; the selector; the site set; the current-site set.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  ObjectKey GetMineSite() const { return mine_site_; }
  ObjectKey GetRefinerySite() const { return refinery_site_; }

  // A planned site that can build (its construction yard has nothing left to build) becomes the builder,
  // as its construction-yard manager; sites that lost their mark are dropped. 1 when there is a builder.
  int32_t CheckPlannedSites();

 protected:
  bool RunOwnStage(AiStagedTask& task, std::unique_ptr<OrderBase>* order) override;
  // Its own site chooser: the planned site with least room and a free slot, else the best construction
  // site of the best sector.
  int32_t ChooseSite() override;

 private:
  std::unique_ptr<OrderBase> FacilityBuild();
  // The mine or refinery site is chosen again unless it still has a free slot of its kind.
  bool ChooseWorkingSite();
  // A scrap order of the first shipyard at the site the clearing pick names.
  std::unique_ptr<OrderBase> ClearingScrap();
  // A scrap order of the working site's manufacturing facilities no task has marked.
  std::unique_ptr<OrderBase> ClearWorkingSite();
  ObjectKey& WorkingSite() { return GetActivity() == kBuildMine ? mine_site_ : refinery_site_; }

  ObjectKey mine_site_;
  ObjectKey refinery_site_;
};

// The troop task: regiments moved from a source system to one that needs them, and regiments trained at
// a training facility.
class AiTask6 : public AiBuildTaskBase {
 public:
  static constexpr int32_t kKindNumber = 6;
  static constexpr int32_t kBudgetShare = 22;
  static constexpr int32_t kMoveTroops = 1007;
  static constexpr int32_t kTrainTroops = 1008;
  // Failure bits of destination finders 1, 5, 3 and 2 in the task's flag word.
  static constexpr uint32_t kFinderFailures = 0xf;

  // A movement query: kind 1 follows the system records' troop demand, kind 0 the systems' own need.
  struct MoveQuery {
    int32_t kind;
    uint32_t world_flag;
    uint32_t claim_role_bits;
    uint32_t system_role_bits;
    uint32_t sector_flags;
    uint32_t system_flags;
    uint32_t source_role_bits;
    uint32_t source_system_role_bits;
    int32_t second_source;
    uint32_t second_sector_flags;
    uint32_t second_system_flags;
    uint32_t class_bits;
  };
  static const MoveQuery kMoveQueries[4];

  explicit AiTask6(int32_t side = 0);
  std::unique_ptr<OrderBase> NextOrder() override;
  // After the base form: activity, stage, count, limit, cap, finder row, class filter, value selector,
  // class order; the selector, builder key, destination, site key, the site set, the current-site set, the
  // tagged product key.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  ObjectKey GetDestination() const { return destination_; }
  int32_t GetFinderRow() const { return finder_row_; }
  void SetFinderRow(int32_t row) { finder_row_ = row; }
  uint32_t GetClassFilter() const { return class_filter_; }

  // The regiments the query moves (a move order), or null.
  std::unique_ptr<OrderBase> RunMoveQuery(const MoveQuery& query);

 private:
  std::unique_ptr<OrderBase> Train();
  // Stage 6: the destination by the finder row, and the quotas raised when every finder failed.
  void ChooseDestination();
  // Finder 1 to 5; 1 when the destination is a system.
  int32_t RunFinder(int32_t finder);
  void SourcePick(const MoveQuery& query);
  // What the task may spend on regiments: its share of the capacity less what regiments and fleets hold;
  // 0 when the side's free capacity does not cover it.
  int32_t TrainingAllowance() const;
  // The regiment at the system with the lowest type rating, among those not yet in the set and (with
  // class bits) of a class sharing one of them; null when none.
  const GameObj* WeakestRegiment(const GameObj& system, const ObjectKeyValueSet& taken, uint32_t class_bits,
                                 int32_t start) const;

  ObjectKey destination_;
  int32_t finder_row_ = 1;
  uint32_t class_filter_ = 0;
  uint32_t value_selector_ = 0;
  int32_t class_order_ = 0;
};

// The fleet task: spare ships and fleets moved to where they are wanted, troops carried to a staging
// system, and capital ships ordered (or scrapped when the side is over its means).
class AiTask11 : public AiBuildTaskBase {
 public:
  static constexpr int32_t kKindNumber = 11;
  static constexpr int32_t kBudgetShare = 30;
  static constexpr int32_t kMoveFleets = 1016;
  static constexpr int32_t kBuildShips = 1017;
  // The category bits the flag word may exclude.
  static constexpr uint32_t kCategoryBits = 0x7f000000u;
  static constexpr uint32_t kFixedSystem = 0x90000109u;

  explicit AiTask11(int32_t side = 0);
  std::unique_ptr<OrderBase> NextOrder() override;
  // After the base form: activity, stage, class filter, value selector, category bit, count, limit, cap;
  // the selector, builder key, working key, site key, the site set, the current-site set, the tagged product
  // key.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  uint32_t GetClassFilter() const { return class_filter_; }
  uint32_t GetValueSelector() const { return value_selector_; }
  uint32_t GetCategoryBit() const { return category_bit_; }
  ObjectKey GetWorkingKey() const { return working_key_; }

  // Sets the class filter, value selector and category bit from the system records' wants.
  void ChooseCategory();

 private:
  std::unique_ptr<OrderBase> Move();
  std::unique_ptr<OrderBase> Build();
  std::unique_ptr<OrderBase> SpareShipMove();
  std::unique_ptr<OrderBase> FleetAssignment();
  std::unique_ptr<OrderBase> TroopMove();
  // The fleet's destination by the fleet assignment's rules; null when the fleet is passed over.
  ObjectKey AssignmentDestination(const class AiFleetEval& fleet);
  // A planned shipyard site that can build; null when none.
  ObjectKey FindShipyard();
  void Size();
  std::unique_ptr<OrderBase> Release();

  ObjectKey working_key_;
  uint32_t class_filter_ = 0;
  uint32_t value_selector_ = 0;
  uint32_t category_bit_ = 0;
};

}  // namespace qor
