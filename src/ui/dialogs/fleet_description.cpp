/*
 * Builds the texts that name an object or a type record, adding an arrival day to an object's name
 * when the rules supply one.
 */
#include "ui/dialogs/fleet_description.h"

#include "app/native_settings.h"
#include "core/base/check_result.h"
#include "core/objects/game_obj.h"
#include "core/tables/dat_record.h"
#include "data/rules/rules_queries.h"
#include "ui/toolkit/text_ref_loader.h"

namespace qor::dialogs {

std::string DescribeFleet(const GameObj& object) {
  std::string text = object.GetNameRef();
  AppendTravelEta(text, object);
  return text;
}

void AppendTravelEta(std::string& text, const GameObj& object) {
  if (!app::EnhancementsEnabled() || object.GetEnroute() == 0) return;
  CheckResult result = CheckResult::Accepted();
  int32_t day = 0;
  // The suffix needs a nonzero return, no recorded objection and a day other than 0; day 57 on a
  // fleet named Alpha gives "Alpha (ETA 57)".
  if (GetObjectTravelEta(&object, &result, &day) == 0 || result.reason != CheckResult::kNoObjection || day == 0) return;
  text += " (ETA " + std::to_string(day) + ")";
}

std::string TypeRecordName(const DatRecord* record) {
  if (record == nullptr) return std::string();
  std::string name = record->GetName();
  return !name.empty() ? name : ui::LoadAppTextRef(record->GetNameText());
}

}  // namespace qor::dialogs
