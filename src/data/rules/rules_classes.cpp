// The rules' registration list: one class per line, added with the class.
#include "data/rules/rules_classes.h"

#include "data/rules/rules_mgr.h"
#include "data/rules/rules_timers.h"

namespace qor {

void RegisterRulesClasses(GameObjFactoryTable& objects, EventFactoryTable& events) {
  objects.RegisterEach<RulesMgr>();
  events.RegisterEach<SideStatATimer,
                      SideStatBTimer>();
}

}  // namespace qor
