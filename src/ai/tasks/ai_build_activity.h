// The acquire-and-build activity the building tasks share: choose a site, wait for the task's build turn,
// choose a builder near the site, make room there, size the order to the quota, then send the builder's
// output to the site and order the facilities, or scrap a facility at a planned site, or plan the next
// site. One stage per call; the stage numbers are each kind's own.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/tasks/ai_task.h"

namespace qor {

// What the machine asks of the task at its stages: the build routines over the task's own fields and
// profile. A kind with a chooser of its own overrides that step; the machine decides only which step
// runs next.
class AiBuildSteps {
 public:
  virtual ~AiBuildSteps() = default;

  // 1 when a site was chosen into the task's site key.
  virtual int32_t ChooseSite() = 0;
  // 1 when a builder near the site was chosen into the task's builder key.
  virtual int32_t ChooseBuilder() = 0;
  // A scrap order of what stands in the way at the site, or null.
  virtual std::unique_ptr<OrderBase> MakeRoomAtSite() = 0;
  // The next stage: the task's stage if affordable, its stage if overspent, or 0.
  virtual int32_t CheckQuota() = 0;
  // A scrap order of a facility of the family (0 type 0x28, 1 type 0x29, 2 type 0x2a) at a planned site,
  // or null.
  virtual std::unique_ptr<OrderBase> ScrapAtPlannedSite(int32_t family) = 0;
  // A destination order of the builder (type code in [builder low, builder low + 2)) to the site key, when
  // that lies in [low, end); else null.
  virtual std::unique_ptr<OrderBase> MakeDestinationOrder(int32_t builder_type_low, int32_t type_low,
                                                          int32_t type_end) = 0;
  // A manufacture order of the type for the builder, with the task's product key and count; else null.
  virtual std::unique_ptr<OrderBase> MakeManufactureOrder(int32_t order_type, int32_t builder_type_low) = 0;
  virtual void PlanNextSite() = 0;
  virtual void MarkCurrentSite() = 0;

  // A stage of the kind's own within the machine; true when the kind ran it (its order, if any, in
  // `order`). The machine's own stages run only when this answers false.
  virtual bool RunOwnStage(AiStagedTask& task, std::unique_ptr<OrderBase>* order);
};

// One kind's copy of the machine: the stage numbers of its steps, its build turn bit and what it goes
// back to.
struct AiBuildStages {
  int32_t entry = 0;
  int32_t choose_site = 0;
  int32_t build_turn = 0;
  // The kind's focus bit in the model's build rotation.
  uint32_t build_turn_bit = 0;
  int32_t make_room = 0;
  int32_t quota = 0;
  int32_t scrap_at_planned_site = 0;
  // Facility family of the scrap at a planned site.
  int32_t scrap_family = 0;
  int32_t destination = 0;
  int32_t manufacture = 0;
  int32_t planning = 0;
  // The kind's own activity, resumed on a later turn once this one is left.
  int32_t exit_activity = 0;
  // Where a failed site choice goes; 0: leave without an order.
  int32_t site_failed = 0;
};

class AiBuildActivity {
 public:
  // The activity's code in a staged task's activity field.
  static constexpr int32_t kCode = 1004;
  // The construction yards build every kind's facilities: their manufacture order and type range.
  static constexpr int32_t kManufactureOrderType = 528;
  static constexpr int32_t kBuilderTypeLow = 0xa0;
  // Where the builder's output may be sent: systems.
  static constexpr int32_t kSiteTypeLow = 0x90;
  static constexpr int32_t kSiteTypeEnd = 0x98;

  // The rows of the building kinds (entry, choose site, build turn and bit, make room, quota, scrap at a
  // planned site and family, destination, manufacture, planning, exit activity, where a failed site
  // choice goes).
  static constexpr AiBuildStages kTask2{1, 3, 7, 0x40, 4, 5, 6, 2, 8, 9, 10, 0, 0};
  static constexpr AiBuildStages kTask3{1, 1, 4, 0x01, 6, 5, 8, 2, 11, 12, 13, 1005, 0};
  static constexpr AiBuildStages kTask5{3, 3, 9, 0x04, 4, 5, 8, 1, 10, 11, 12, 1012, 7};
  static constexpr AiBuildStages kTask6{6, 6, 5, 0x20, 9, 7, 10, 1, 12, 13, 14, 1007, 0};
  static constexpr AiBuildStages kTask7{2, 2, 5, 0x08, 8, 6, 9, 0, 11, 12, 13, 1009, 0};
  static constexpr AiBuildStages kTask10{2, 2, 3, 0x10, 6, 4, 7, 0, 9, 10, 11, 1010, 0};
  static constexpr AiBuildStages kTask11{7, 7, 8, 0x02, 11, 9, 12, 0, 14, 15, 16, 1016, 0};
  // The row of a kind; null for a kind that does not take part.
  static const AiBuildStages* StagesOf(int32_t kind);

  // One step of the activity for the task at its stage; the order it produced, if any. A stage number
  // outside the kind's row starts at the entry stage.
  static std::unique_ptr<OrderBase> Step(const AiBuildStages& stages, AiStagedTask& task, AiBuildSteps& steps);

 private:
  static void TakeBuildTurn(const AiBuildStages& stages, AiStagedTask& task, AiBuildSteps& steps);
};

}  // namespace qor
