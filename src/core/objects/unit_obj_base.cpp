// The unit base: side eligibility from the type record, the scrap check, its record kind; command-code
// tables.
#include "core/objects/unit_obj_base.h"

#include "core/objects/unit_obj_data.h"
#include "core/tables/dat_record.h"

namespace qor {

namespace {

// Record words that allow a side to control the unit (nonzero = yes).
constexpr int kAllowsSide1Word = 20;
constexpr int kAllowsSide2Word = 21;
// General reason that CommandCodeTable::Check reports for a code the table lacks.
constexpr int32_t kCommandNotAccepted = 0x17;

}  // namespace

// The range and record tests come before the building test, so even an unfinished unit answers 0
// without a type record. With word 20 set to 1 and word 21 to 0, a finished unit answers 1 for
// side 1 and 0 for sides 2 and 3.
int32_t UnitObjBase::CanBeControlledBy(int32_t side) const {
  const DatRecord* record = GetTypeRecord();
  if (side < 1 || side > 3 || record == nullptr) return 0;
  // A unit still being built belongs to whoever builds it.
  if (!GetExisting()) return 1;
  const bool side_1 = record->GetWord(kAllowsSide1Word) != 0;
  const bool side_2 = record->GetWord(kAllowsSide2Word) != 0;
  switch (side) {
    case 1:
      return side_1 ? 1 : 0;
    case 2:
      return side_2 ? 1 : 0;
    // Only side 3 gets here, since the guard above turned away the rest.
    default:
      return side_1 && side_2 ? 1 : 0;
  }
}

int32_t UnitObjBase::CheckOrderRule(const OrderOrigin& request, CheckResult* out) const {
  out->SetAccepted();
  // A 1 means the check was carried out, not that the order was accepted: any objection is in the
  // result.
  if (CheckOrderForSide(request, out)) return 1;
  out->SetGeneral(kReasonCheckFailed);
  return 0;
}

int32_t UnitObjBase::CheckScrapRule(const OrderOrigin& request, CheckResult* out) const {
  return CheckOrderRule(request, out);
}

std::unique_ptr<GameObjData> UnitObjBase::NewData() const { return std::make_unique<UnitObjData>(); }

int32_t UnitObjBase::SyncViewBase(const NotifyContext& ctx) {
  // A master stops before the GameObj part, so a 0 tells an override that there is no view to
  // bring up to date.
  if (IsMaster()) return 0;
  GameObj::SyncViewBase(ctx);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Command-code maps

int32_t AssignEmptyCodeSet(CommandCodeMap& map) {
  map.clear();
  return 1;
}

int32_t IntMapContains(const CommandCodeMap& map, int32_t key) { return map.count(key) != 0 ? 1 : 0; }

const CommandCodeMap::value_type* IntMapInsert(CommandCodeMap& map, int32_t key, int32_t value) {
  // emplace leaves an existing entry untouched, so the null answer marks a duplicate rather than a
  // failure.
  const auto [where, inserted] = map.emplace(key, value);
  return inserted ? &*where : nullptr;
}

const CommandCodeMap::value_type* IntMapFind(const CommandCodeMap& map, int32_t key) {
  const auto found = map.find(key);
  return found != map.end() ? &*found : nullptr;
}

CommandCodeTable::CommandCodeTable(std::initializer_list<int32_t> codes) {
  AssignEmptyCodeSet(codes_);
  // A code listed twice is filed once, as the second insert is refused and its answer ignored.
  for (const int32_t code : codes) IntMapInsert(codes_, code, 1);
}

// The answer is 1 for a refused code too, so a caller has to read the verdict from the result.
int32_t CommandCodeTable::Check(int32_t code, CheckResult* out) const {
  if (IntMapContains(codes_, code)) {
    out->SetAccepted();
  } else {
    out->SetGeneral(kCommandNotAccepted);
  }
  return 1;
}

int32_t CommandCodeTable::CopyTo(CommandCodeMap* out) const {
  *out = codes_;
  return 1;
}

}  // namespace qor
