// The planner and agent kinds the pools make: one line per class in the lists below. A planner kind
// names the (mission type code, variant) pairs it is made under in kPlannerKeys, an agent kind its
// number in kKind.
#include <new>

#include "ai/ai_agent.h"
#include "ai/ai_character_agents.h"
#include "ai/ai_mission_planner.h"
#include "ai/ai_planner_kinds.h"
#include "ai/ai_pools.h"

namespace qor {

namespace {

template <class... Kinds>
struct AgentKindList {
  static std::unique_ptr<AiAgentBase> Make([[maybe_unused]] int32_t kind) {
    std::unique_ptr<AiAgentBase> made;
    ((made == nullptr && kind == Kinds::kKind ? made.reset(new (std::nothrow) Kinds()) : void()), ...);
    return made;
  }
};

template <class Kind>
bool NamesPlanner(int32_t mission_type, int32_t variant) {
  for (const AiPlannerKey& key : Kind::kPlannerKeys) {
    if (key.mission_type == mission_type && key.variant == variant) return true;
  }
  return false;
}

template <class... Kinds>
struct PlannerKindList {
  // The kind listed for the exact variant, else the one listed for every variant of the mission type.
  static std::unique_ptr<AiMissionPlanner> Make(int32_t mission_type, int32_t variant) {
    std::unique_ptr<AiMissionPlanner> made = MakeUnder(mission_type, variant);
    if (!made && variant != AiPlannerKey::kAnyVariant) made = MakeUnder(mission_type, AiPlannerKey::kAnyVariant);
    return made;
  }
  static std::unique_ptr<AiMissionPlanner> MakeUnder([[maybe_unused]] int32_t mission_type,
                                                     [[maybe_unused]] int32_t variant) {
    std::unique_ptr<AiMissionPlanner> made;
    ((made == nullptr && NamesPlanner<Kinds>(mission_type, variant) ? made.reset(new (std::nothrow) Kinds()) : void()),
     ...);
    return made;
  }
};

using AgentKinds = AgentKindList<AiAgentKind1, AiAgentKind3, AiAgentKind4, AiAgentKind5, AiAgentKind6>;
using PlannerKinds = PlannerKindList<AiDiplomacyPlanner,          //
                                     AiEspionageState6Planner,    //
                                     AiEspionagePlanner,          //
                                     AiResearchPlanner1,          //
                                     AiResearchPlanner2,          //
                                     AiResearchPlanner3,          //
                                     AiMission54State5Planner,    //
                                     AiMission54Planner,          //
                                     AiRecruitPlanner,            //
                                     AiIncitePlanner,             //
                                     AiSubduePlanner,             //
                                     AiRescuePlanner,             //
                                     AiMission62Planner,          //
                                     AiAbductionPlanner,          //
                                     AiSabotagePlanner,           //
                                     AiOssSabotagePlanner>;

}  // namespace

std::unique_ptr<AiMissionPlanner> MakePlannerOfKind(int32_t mission_type, int32_t variant) {
  return PlannerKinds::Make(mission_type, variant);
}

std::unique_ptr<AiAgentBase> MakeAgentOfKind(int32_t kind) { return AgentKinds::Make(kind); }

}  // namespace qor
