// The classes of the data tables' rank.
#include "support/rank_classes.h"

#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "core/tables/table_entry.h"

namespace qor::test {

void RegisterClassesUpToCoreTables() {
  RegisterSeedListKind();
  RegisterPlainTableKind();
  RegisterTableEntryClasses();
  RegisterRecordFactories();
}

void PrepareCampaignUpToCoreTables(Campaign&) {}

}  // namespace qor::test
