// The timer event kinds of the rules manager: the two galaxy-wide incident timers.
#pragma once

#include "core/objects/typed_lookup.h"
#include "core/posting/owned_timer_event.h"
#include "data/rules/rules_mgr.h"

namespace qor {

using SideStatATimer = TimerEventOf<0x38F, RulesMgr, lookup_range::kRulesMgr, &RulesMgr::GetDisasterTimer,
                                    &RunRandomDisasterIncident>;
using SideStatBTimer = TimerEventOf<0x390, RulesMgr, lookup_range::kRulesMgr, &RulesMgr::GetResourceTimer,
                                    &RunRandomResourceIncident>;

}  // namespace qor
