// The Side's material flow: mines feed refineries, refineries feed manufacturing facilities, the two
// waiting lines, finished points for the build queues and the refund of scrapped units.
#include <memory>

#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "core/posting/event_posting.h"
#include "world/manu_mgr.h"
#include "world/proc_facility.h"
#include "world/side.h"
#include "world/system.h"
#include "world/events/side_queue_events.h"

namespace qor {

namespace {

// The rules manager has a fixed instance; without it no game runs that could take a point.
constexpr ObjectKey kRulesMgrKey = ObjectKey::Make(type_code::kRulesMgr, 7);

bool IsScrapReason(int32_t reason) { return reason >= 20 && reason <= 22; }

}  // namespace

// Material arriving for a line that has facilities waiting wakes the line through one queue event;
// the event keeps itself queued while both remain.
int32_t Side::OnRawMaterialChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) {
  if (old_value != 0 || new_value <= 0 || refinery_queue_count_ <= 0) return 1;
  return Post<RefineryQueueEvent>(this, ctx);
}
int32_t Side::OnRefinedMaterialChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) {
  if (old_value != 0 || new_value <= 0 || manufacturer_queue_count_ <= 0) return 1;
  return Post<ManufacturerQueueEvent>(this, ctx);
}

int32_t Side::StartMine(ProcFacil* mine, const NotifyContext& ctx) {
  if (mine == nullptr) return 0;
  return mine->GetPointPresent() ? 1 : mine->SetPointPresent(1, ctx);
}

// One material line: the material it waits for, its waiting facilities and their count.
struct Side::MaterialLine {
  int32_t (Side::*get_material)() const;
  int32_t (Side::*set_material)(int32_t, const NotifyContext&);
  std::unique_ptr<FacilityRequestQueue> Side::*line;
  int32_t (Side::*get_count)() const;
  int32_t (Side::*set_count)(int32_t, const NotifyContext&);
};

const Side::MaterialLine Side::kRefineryLine{&Side::GetRawMaterial, &Side::SetRawMaterial, &Side::refinery_line_,
                                             &Side::GetRefineryQueueCount, &Side::SetRefineryQueueCount};
const Side::MaterialLine Side::kManufacturingLine{&Side::GetRefinedMaterial, &Side::SetRefinedMaterial,
                                                  &Side::manufacturing_line_, &Side::GetManufacturerQueueCount,
                                                  &Side::SetManufacturerQueueCount};

int32_t Side::Deliver(ProcFacil* facility, const MaterialLine& to, const NotifyContext& ctx) {
  if (facility == nullptr) return 0;
  if (!facility->GetPointProcessed()) return 1;
  if (!facility->SetPointPresent(0, ctx)) return 0;
  return (this->*to.set_material)(AddClamped((this->*to.get_material)(), 1), ctx);
}
int32_t Side::DeliverRawMaterial(ProcFacil* mine, const NotifyContext& ctx) {
  return Deliver(mine, kRefineryLine, ctx);
}
int32_t Side::DeliverRefinedMaterial(ProcFacil* refinery, const NotifyContext& ctx) {
  return Deliver(refinery, kManufacturingLine, ctx);
}

int32_t Side::QueueOrStart(ProcFacil* facility, int32_t consume, const MaterialLine& in, const NotifyContext& ctx) {
  if (facility == nullptr) return 0;
  if (facility->GetPointPresent() || facility->GetProcFacilState() != kProcFacilWaiting) return 1;
  if (!consume) return facility->SetPointPresent(1, ctx);
  const int32_t material = (this->*in.get_material)();
  if (material > 0) {
    if (!(this->*in.set_material)(material - 1, ctx)) return 0;
    return facility->SetPointPresent(1, ctx);
  }
  FacilityRequestQueue* line = (this->*in.line).get();
  if (line == nullptr) return 0;
  auto request = std::make_unique<FacilityRequest>(facility->GetKey(), facility->GetStamp());
  // A state event that runs after the facility has entered WAITING again finds it queued already.
  if (line->CountMatching(*request) != 0) return 1;
  if (!line->Push(std::move(request))) return 0;
  return (this->*in.set_count)(AddClamped((this->*in.get_count)(), 1), ctx);
}
// Until the new game is set up, refineries start without drawing on the raw material.
int32_t Side::RequestRefinery(ProcFacil* refinery, const NotifyContext& ctx) {
  return QueueOrStart(refinery, IsSetupFinished(), kRefineryLine, ctx);
}
int32_t Side::QueueManufacturingFacility(ProcFacil* facility, const NotifyContext& ctx) {
  return QueueOrStart(facility, 1, kManufacturingLine, ctx);
}

int32_t Side::ServiceLine(int32_t& more, int32_t consume, const MaterialLine& in, const NotifyContext& ctx) {
  more = 0;
  int32_t ok = 1;
  if ((this->*in.get_count)() > 0 && (this->*in.get_material)() > 0) {
    FacilityRequestQueue* line = (this->*in.line).get();
    std::unique_ptr<FacilityRequest> request = line != nullptr ? line->Pop() : nullptr;
    ok = (this->*in.set_count)((this->*in.get_count)() - 1, ctx);
    ProcFacil* facility = request != nullptr ? AsProcFacil(FindObject(request->facility)) : nullptr;
    // A facility that is gone, no longer waiting or waited again since has a stale request.
    if (ok && facility != nullptr && facility->GetProcFacilState() == kProcFacilWaiting &&
        facility->GetStamp() == request->stamp) {
      if (consume) ok = (this->*in.set_material)((this->*in.get_material)() - 1, ctx);
      if (ok) ok = facility->SetPointPresent(1, ctx);
    }
  }
  more = (this->*in.get_count)() > 0 && (this->*in.get_material)() > 0 ? 1 : 0;
  return ok;
}
int32_t Side::ServiceRefineryQueue(int32_t& more, const NotifyContext& ctx) {
  return ServiceLine(more, IsSetupFinished(), kRefineryLine, ctx);
}
int32_t Side::ServiceManufacturerQueue(int32_t& more, const NotifyContext& ctx) {
  return ServiceLine(more, 1, kManufacturingLine, ctx);
}

int32_t Side::FinishManufacturing(ProcFacil* facility, const NotifyContext& ctx) {
  auto* manufacturing = AsManufacturingFacility(facility);
  if (manufacturing == nullptr) return 0;
  if (!facility->GetPointProcessed()) return 1;
  if (!facility->SetPointPresent(0, ctx)) return 0;
  if (FindObject(kRulesMgrKey) == nullptr) return 0;
  ObjectKey location;
  if (!facility->GetLocationKey(&location)) return 0;
  // Places that are not systems (a fleet, a test stand-in) have no build queues.
  auto* system = dynamic_cast<System*>(FindObject(location));
  if (system == nullptr) return 0;
  ManuMgr* manager = system->FindManuMgr(manufacturing->GetManufacturingKind());
  if (manager == nullptr) return 0;
  return manager->AddPoint(ctx);
}

int32_t Side::AddScrapRefund(const GameObj* unit, const NotifyContext& ctx) {
  if (unit == nullptr) return 0;
  if (!IsScrapReason(unit->GetDestroyedReason()) || !unit->GetCompleted()) return 1;
  const DatRecord* record = unit->GetTypeRecord();
  if (record == nullptr) return 0;
  return SetRefinedMaterial(AddClamped(refined_material_, record->GetWord(22) / 2), ctx);
}

// A live request names the facility with its current stamp; an older stamp marks a stale request, which
// serving drops. So a waiting refinery or manufacturing facility of the side has exactly one live request
// in its line, and any other has none. Mines wait for nothing.
int32_t Side::ValidateLines() const {
  const int32_t side = GetControlKind();
  constexpr TypeCodeRange kRange = lookup_range::kProcFacil;
  for (GameObj* object = FirstInTypeRange(kRange, kMasterView, 0); object != nullptr;
       object = NextInTypeRange(object, kRange, 0)) {
    const auto* facility = dynamic_cast<const ProcFacil*>(object);
    if (facility == nullptr || facility->GetControlKind() != side) continue;
    const uint32_t code = facility->GetTypeCode();
    const bool refinery = code == type_code::kProductionFacilityType2D;
    const bool manufacturing = code <= type_code::kManufacturingFacility28 + 3;
    const FacilityRequestQueue* line =
        refinery ? refinery_line_.get() : manufacturing ? manufacturing_line_.get() : nullptr;
    if (line == nullptr) continue;
    const int32_t live = facility->GetProcFacilState() == kProcFacilWaiting ? 1 : 0;
    if (line->CountMatching(FacilityRequest(facility->GetKey(), facility->GetStamp())) != live) return 0;
  }
  return 1;
}

}  // namespace qor
