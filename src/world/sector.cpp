// The sector: type record and id, its record's group and position, and the refresh of its systems' views.
#include "world/sector.h"

#include "core/tables/dat_record.h"

namespace qor {

namespace {

constexpr TypeCodeRange kType90Systems{type_code::kSystemType90, type_code::kSystemType92};

}  // namespace

int32_t Sector::SetTypeRecord(const DatRecord* record) {
  if (!GameObj::SetTypeRecord(record)) return 0;
  if (record != nullptr) SetId(record->GetId());
  return 1;
}

int32_t Sector::GetSectorGroup() const {
  const DatRecord* record = GetTypeRecord();
  return record != nullptr ? record->GetWord(20) : 1;
}

int32_t Sector::GetPosition() const {
  const DatRecord* record = GetTypeRecord();
  return record != nullptr ? record->GetWord(22) : 0;
}

int32_t Sector::RefreshSystemViews(const NotifyContext& ctx) {
  return RefreshViewChildren(type_range::kSystems, ctx);
}

int32_t Sector::RefreshType90SystemViews(const NotifyContext& ctx) {
  return RefreshViewChildren(kType90Systems, ctx);
}

}  // namespace qor
