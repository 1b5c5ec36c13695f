// The interface's questions to the running game's rules manager.
#include "data/rules/rules_queries.h"

#include "core/base/check_result.h"
#include "core/base/refusal_reasons.h"
#include "core/base/sim_log.h"
#include "data/rules/rules_mgr.h"
#include "world/manu_mgr.h"

namespace qor {

// The interface calls these outside any event, so an estimate the checked arithmetic cannot make is
// answered as a failed query here instead of escaping into the window code.
namespace {

template <class Query>
int32_t AskRules(bool valid_argument, CheckResult* result, int32_t* day, Query query) {
  if (result == nullptr || day == nullptr) return 0;
  result->SetAccepted();
  *day = 0;
  // The interface asks about whatever it shows: an object the rules can't estimate arrives on no day.
  const RulesMgr* rules = FindRulesMgr();
  if (!valid_argument || rules == nullptr) return 1;
  if (!RunGuarded("interface query", 0, [&] {
        query(*rules);
        return 1;
      })) {
    result->SetGeneral(kReasonCheckFailed);
    *day = 0;
    return 0;
  }
  return 1;
}

}  // namespace

int32_t QueryBuildCompletionDay(const GameObj* manager, CheckResult* result, int32_t* day) {
  const auto* queue = dynamic_cast<const ManuMgr*>(manager);
  return AskRules(queue != nullptr, result, day,
                  [&](const RulesMgr& rules) { rules.GetBuildCompletionDay(*queue, result, day); });
}

int32_t GetObjectTravelEta(const GameObj* object, CheckResult* result, int32_t* day) {
  return AskRules(object != nullptr, result, day,
                  [&](const RulesMgr& rules) { rules.GetArrivalDay(*object, result, day); });
}

}  // namespace qor
