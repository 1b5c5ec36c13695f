/*
 * Runs a small production and maintenance scenario on a live side and undoes it afterwards.
 * ChooseFixture picks a side and a facility, EconomyRecord copies what will change, and the
 * write-back is registered before the first change. With the side's queue emptied and its stock at
 * zero, a new request has to wait; one unit of stock then lets the queue be served. The
 * maintenance part follows, raising the demand past capacity and putting it back. Raw property
 * stores bypass the setters, so the views are synced by separate calls where they must follow.
 */
#include "smoke/ui/economy_fixtures.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "core/objects/child_iterator.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "smoke/ui/native_ui_smoke.h"
#include "smoke/ui/smoke_check.h"
#include "world/facility_request_queue.h"
#include "world/manu_mgr.h"
#include "world/proc_facility.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::smoke {

namespace {

// The order of trial: the first kind that yields a facility wins, so changing it can change which
// facility is used.
constexpr int32_t kManagerKinds[] = {0, 2, 1};

// A null master means that nothing was found; the other fields count only when it is set.
struct Found {
  int32_t number = 0;
  Side* side = nullptr;
  ProcFacil* master = nullptr;
  ProcFacil* view = nullptr;
};

// The first unsuspended waiting or idle manufacturing facility with processing data that a queue of its
// side at its system serves.
Found FindFacility(int32_t side_number, Side& side) {
  for (auto* system = SideFirstInTypeRange<System>(side_number, lookup_range::kSystem, 0); system != nullptr;
       system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 0)) {
    for (const int32_t kind : kManagerKinds) {
      const ManuMgr* manager = system->FindManuMgr(kind);
      // A system can lack a manager of this kind, or have one controlled by the other side;
      // neither can serve the request.
      if (manager == nullptr || manager->GetControlKind() != side_number) continue;
      for (GameObj* facility : ManufacturingFacilityIterator::Usable(system)) {
        auto* view = dynamic_cast<ProcFacil*>(facility);
        if (view == nullptr || manager->FacilityServes(*view) == 0 || view->GetSuspended() != 0) continue;
        // The same key gives a second object, the master. Its state is what the group reads and
        // changes, while the view is kept for syncing.
        ProcFacil* master = FindProcFacil(facility->GetKey());
        // Suspension is tested on the master as well as on the view, so both must be in service.
        if (master == nullptr || master->GetProcFacilData() == nullptr || master->GetSuspended() != 0) continue;
        const int32_t state = master->GetProcFacilState();
        // An idle facility will do, because the group puts it into the waiting state itself.
        if (state == kProcFacilWaiting || state == kProcFacilIdle) return Found{side_number, &side, master, view};
      }
    }
  }
  return Found{};
}

// Side numbers start at 1 and the key array at 0, so side 1 uses keys[0]. Side 2 is tried only
// when side 1 is unfit or has no suitable facility.
Found ChooseFixture() {
  const ObjectKey keys[2] = {lookup_key::kAllianceSide, lookup_key::kEmpireSide};
  for (int32_t side_number = 1; side_number <= 2; ++side_number) {
    auto* side = dynamic_cast<Side*>(FindObject(keys[side_number - 1]));
    // A side already short of maintenance would hide the deficit the group raises.
    if (side == nullptr || side->GetMaintDeficit() != 0 || side->GetManufacturingLine() == nullptr) continue;
    const Found found = FindFacility(side_number, *side);
    if (found.master != nullptr) return found;
  }
  return Found{};
}

// What the group changes, as it found it, and how to put it back.
struct EconomyRecord {
  Side* side = nullptr;
  Side* side_view = nullptr;
  ProcFacil* master = nullptr;
  ProcFacil* view = nullptr;
  NotifyContext ctx;
  int32_t refined = 0;
  int32_t waiting = 0;
  int32_t maint_required = 0;
  int32_t secondary_required = 0;
  int32_t deficit = 0;
  int32_t state = 0;
  int32_t etc = 0;
  uint32_t flags = 0;
  TimerSpec timer;
  int32_t stamp = 0;
  // Owns the side's earlier requests, in the order they were popped, until WriteBack pushes them
  // again.
  std::vector<std::unique_ptr<FacilityRequest>> requests;

  // Must run before the first change, with side and master already set. The timer is copied by
  // value, so later ticks do not reach the saved one.
  void Fill() {
    refined = side->GetRefinedMaterial();
    waiting = side->GetManufacturerQueueCount();
    maint_required = side->GetMaintRequired();
    secondary_required = side->GetRefineryMaintRequired();
    deficit = side->GetMaintDeficit();
    state = master->GetProcFacilState();
    etc = master->GetETC();
    flags = master->GetFlagWord();
    ProcFacilData* data = master->MutableProcFacilData();
    timer = *data->GetTimer();
    stamp = data->GetStamp();
  }

  // Setters run first and raw stores after them, so the saved words are what remains even if a
  // setter changed other words on the way. The view is synced once the master is complete.
  void WriteBack() {
    if (master->GetPointPresent() != 0) master->SetPointPresent(0, ctx);
    if (master->GetProcFacilState() != state) master->SetProcFacilState(state, ctx);
    ProcFacil::ProcFacilStateProperty().store(*master, state);
    ProcFacil::ETCProperty().store(*master, etc);
    // The property's word is a pointer to member, and the whole word is written, so every flag
    // that shares it with the suspended flag goes back too.
    master->*(ProcFacil::SuspendedProperty().word) = flags;
    // The write above goes round the setters, so the change is marked by hand.
    master->MarkChanged();
    ProcFacilData* data = master->MutableProcFacilData();
    *data->GetTimer() = timer;
    // The requests put back below carry this stamp: with it they are current again.
    data->SetStamp(stamp);
    view->SyncView(ctx);
    FacilityRequestQueue* line = side->GetManufacturingLine();
    // Drops whatever the group left in the queue before the earlier requests return; requests A, B
    // and C are pushed in that same order.
    line->Clear();
    for (std::unique_ptr<FacilityRequest>& request : requests) line->Push(request);
    requests.clear();
    Side::RefinedMaterialProperty().store(*side, refined);
    // The side's count is kept apart from the line itself, so pushing requests is not relied on to
    // set it.
    Side::ManufacturerQueueCountProperty().store(*side, waiting);
    side_view->SyncRefinedMaterial(ctx);
    side_view->SyncManufacturerQueueCount(ctx);
    side->SetMaintRequired(maint_required, ctx);
    side->SetRefineryMaintRequired(secondary_required, ctx);
    // Written last, because changing a demand can itself move the deficit, as the group's own
    // checks show.
    side->SetMaintDeficit(deficit, ctx);
  }
};

}  // namespace

void RunEconomyFixtures(UiSmokeRun& run) {
  const Found found = ChooseFixture();
  RequireSmokeCheck(found.master != nullptr,
                    "economy smoke has an in-service waiting or idle manufacturing facility");
  Side& side = *found.side;
  auto* side_view = dynamic_cast<Side*>(FindObjectView(side.GetKey(), found.number));
  RequireSmokeCheck(side_view != nullptr, "economy smoke has a side view for the selected faction");
  RequireSmokeCheck(found.master->GetProcFacilData() != nullptr, "economy smoke facility has processing data");

  // Shared with the restoring callback, which runs after this function has returned or thrown.
  auto record = std::make_shared<EconomyRecord>();
  record->side = &side;
  record->side_view = side_view;
  record->master = found.master;
  record->view = found.view;
  record->Fill();
  // Registered after Fill and before the first change: earlier it would write back blanks, later a
  // failed check would leave changes behind.
  run.Restore([record] { record->WriteBack(); });
  const NotifyContext& ctx = record->ctx;
  FacilityRequestQueue& line = *side.GetManufacturingLine();
  while (line.Size() > 0) record->requests.push_back(line.Pop());
  // The requests were popped straight from the line, so the side's count is set to zero to match.
  Side::ManufacturerQueueCountProperty().store(side, 0);
  RequireSmokeCheck(side_view->SyncManufacturerQueueCount(ctx) != 0, "isolate the material-wait queue fixture");
  Side::RefinedMaterialProperty().store(side, 0);
  RequireSmokeCheck(side_view->SyncRefinedMaterial(ctx) != 0, "zero refined stock for shortage scenario");

  ProcFacil& facility = *found.master;
  // The input is cleared before the state is set, so the facility waits with nothing to work on.
  RequireSmokeCheck(facility.SetPointPresent(0, ctx) != 0, "clear facility input before shortage scenario");
  RequireSmokeCheck(facility.SetProcFacilState(kProcFacilWaiting, ctx) != 0, "put facility into input-waiting state");
  RequireSmokeCheck(side.QueueManufacturingFacility(&facility, ctx) != 0, "refined material request is accepted");
  // The request must be counted and queued once, with the facility still waiting and without
  // input.
  RequireSmokeCheck(side.GetManufacturerQueueCount() == 1 && line.Size() == 1 &&
                        facility.GetProcFacilState() == kProcFacilWaiting && facility.GetPointPresent() == 0,
                    "zero refined stock queues manufacturing without advancing production");
  // Exactly one unit, so the zero stock checked after the service call, 1 - 1 = 0, shows that one
  // was taken.
  Side::RefinedMaterialProperty().store(side, 1);
  int32_t more = 0;
  RequireSmokeCheck(side.ServiceManufacturerQueue(more, ctx) != 0, "refilled material serves manufacturer queue");
  RequireSmokeCheck(side.GetRefinedMaterial() == 0 && side.GetManufacturerQueueCount() == 0 && line.Size() == 0 &&
                        facility.GetProcFacilState() == kProcFacilProcessing && facility.GetPointPresent() != 0,
                    "refined stock resumes queued production and is consumed");

  // ChooseFixture accepted only a side without a deficit; this confirms that the production part
  // has not raised one.
  RequireSmokeCheck(side.GetMaintDeficit() == 0, "maintenance test starts without a deficit");
  const int32_t capacity = side.GetMaintState().capacity;
  // The unsigned cast rejects two cases at once: 0x7FFFFFFF, where adding 1 would overflow, and
  // negative capacities, since -1 becomes 0xFFFFFFFF.
  RequireSmokeCheck(static_cast<uint32_t>(capacity) < 0x7FFFFFFFu, "maintenance capacity has room for a test demand");
  // One above capacity is the smallest demand that exceeds it: a capacity of 50 gives 51.
  RequireSmokeCheck(side.SetMaintRequired(capacity + 1, ctx) != 0, "maintenance demand can exceed capacity");
  RequireSmokeCheck(side.GetMaintDeficit() != 0, "maintenance deficit is raised above capacity");
  // Put back here and not left to WriteBack, because WriteBack sets the deficit directly, while
  // the last check needs to see it clear through the demand alone.
  RequireSmokeCheck(side.SetMaintRequired(record->maint_required, ctx) != 0, "maintenance demand is restored");
  RequireSmokeCheck(side.SetRefineryMaintRequired(record->secondary_required, ctx) != 0,
                    "secondary maintenance demand is restored");
  // The recorded deficit is zero, as the side was chosen for having none.
  RequireSmokeCheck(side.GetMaintDeficit() == record->deficit, "maintenance deficit clears after demand is restored");
}

}  // namespace qor::smoke
