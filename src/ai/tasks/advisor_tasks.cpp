// The advisor's tasks: their base, the stage machines of kinds 20, 21 and 23, their saved forms, and the
// advisor's set with its serving step.
#include "ai/tasks/advisor_tasks.h"

#include <initializer_list>
#include <utility>

#include "ai/advisor_services.h"
#include "ai/advisor_world_model.h"
#include "ai/tasks/ai_build_routines.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "sim/orders/manufacture_orders.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/system.h"

namespace qor {

namespace {

bool IsSystemKey(ObjectKey key) { return type_range::kSystems.Contains(key); }
// Keys at or below this name no object: the player picked nothing.
bool NamesObject(ObjectKey key) { return key.Value() > 0xFFFFFFu; }
bool HasTypeIn(ObjectKey key, uint32_t low, uint32_t end) { return TypeCodeRange{low, end}.Contains(key); }

// Advisor tasks name a side of none yet or one of the two.
bool IsTaskSide(int32_t side) { return side >= 0 && side <= 2; }

// Only the low flag words are set, and the rest of the filter keeps its defaults. Required bits
// come first; the excluded bits may be left out.
ScanFilter Requiring(uint32_t required, uint32_t excluded = 0) {
  ScanFilter filter;
  filter.required_low = required;
  filter.excluded_low = excluded;
  return filter;
}

// The side's build-queue manager of the kind at the system, when the side sees the system.
ObjectKey ManagerAt(int32_t side, ObjectKey system, int32_t kind) {
  // Each failed step gives a null key: no system key, no view, or no manager of that kind. Callers
  // therefore need only one IsValid test.
  const System* view = IsSystemKey(system) ? FindSystemView(side, system) : nullptr;
  const ManuMgr* manager = view != nullptr ? view->FindManuMgr(kind) : nullptr;
  return manager != nullptr ? manager->GetKey() : ObjectKey();
}

// The system nearest to the object in the sector nearest to it, under the two filters.
ObjectKey NearestSystem(const AdvisorWorldModel& model, AiRankedSelector& selector, ObjectKey object,
                        const ScanFilter& sectors, const ScanFilter& systems) {
  // The sector is settled before its systems are ranked. If it holds no matching system, the
  // search ends there without trying the next nearest sector.
  const ObjectKey sector = selector.PickBestOf(model.RankSectorsByDistance(object, sectors, 2));
  if (!type_range::kSectors.Contains(sector)) return ObjectKey();
  return selector.PickBestOf(model.RankSectorSystemsByDistance(sector, object, systems, 2));
}

// A manufacture order of the type for the builder with the product and count.
std::unique_ptr<OrderBase> MakeManufacture(int32_t type_id, int32_t side, ObjectKey builder, ObjectKey product,
                                           int32_t count) {
  std::unique_ptr<OrderBase> order = MakeSingleObjectOrder(type_id, side, builder);
  // The cast of a null order is null as well, so one test covers both an unmade order and an order
  // of another class. The raw pointer only borrows the order, which the unique_ptr still owns.
  auto* manufacture = dynamic_cast<ManufactureOrderBase*>(order.get());
  if (manufacture == nullptr) return nullptr;
  manufacture->SetProductType(TypeKey(product.Value()));
  manufacture->SetCount(count);
  return order;
}

// Keys are read in the order listed, which has to match the order in which Save writes them. The
// stream is tested once after the last key, because a failed stream stays failed.
int32_t ReadKeys(io::istream& in, std::initializer_list<ObjectKey*> keys) {
  for (ObjectKey* key : keys) key->Read(in);
  return io::IsStreamGood(in);
}

}  // namespace

// An invalid object key leaves the object set empty instead of failing. Task 23 relies on this to
// build an order that carries only a target for a refusal report.
std::unique_ptr<OrderBase> MakeSingleObjectOrder(int32_t type_id, int32_t side, ObjectKey object, ObjectKey target) {
  ObjectKeyValueSet objects;
  if (object.IsValid()) objects.InsertValue(object, 0);
  return MakeAiOrder(type_id, side, objects, target);
}

// ---------------------------------------------------------------------------------------------
// The base

void AdvisorTaskBase::Refresh() {
  // The stage is left alone on purpose: a task whose last turn ended on a counted order carries on
  // from its next stage, while a task that is off stays out of the round.
  if (GetState() != kReady && GetState() != kOff) {
    SetState(kReady);
    done_ = 0;
  }
}

// A null order passes through with the done flag and priority untouched, so ServeTask calls the
// task again in the same service and the next stage runs.
std::unique_ptr<OrderBase> AdvisorTaskBase::Counted(std::unique_ptr<OrderBase> order) {
  if (order != nullptr) {
    done_ = 1;
    ++priority_;
  }
  return order;
}

int32_t AdvisorTaskBase::Save(io::ostream& out) const {
  if (AiTaskNode::Save(out) == 0) return 0;
  WriteInt32(out, side_);
  WriteInt32(out, done_);
  WriteInt32(out, &priority_);
  WriteInt32(out, reserved_);
  return io::IsStreamGood(out);
}

int32_t AdvisorTaskBase::Load(io::istream& in) {
  if (AiTaskNode::Load(in) == 0) return 0;
  // The values go into locals first, so a broken form leaves these four members as they were.
  int32_t side = 0;
  int32_t done = 0;
  uint32_t priority = 0;
  int32_t reserved = 0;
  ReadInt32(in, &side);
  ReadInt32(in, &done);
  ReadInt32(in, &priority);
  ReadInt32(in, &reserved);
  if (!io::IsStreamGood(in)) return 0;
  // Setting failbit makes a bad value look like a failed read to whoever tests the stream later.
  if (!IsTaskSide(side) || (done != 0 && done != 1)) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  side_ = side;
  done_ = done;
  priority_ = priority;
  reserved_ = reserved;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The building kinds

std::unique_ptr<OrderBase> AdvisorBuildTask::EndTurn() {
  // The null result lets a stage leave with a single return. Unlike Counted, this does not raise
  // the priority.
  stage_ = 0;
  SetDone(1);
  return nullptr;
}

// The site, builder and product keys keep their old values; the next turn starts at stage 0 and
// picks them anew before use.
void AdvisorBuildTask::OnOrderRefused(const CheckResult&, std::unique_ptr<OrderBase> order) {
  order.reset();
  SetDone(1);
  stage_ = 0;
  SetPriority(0);
  spare_ = 0;
}

int32_t AdvisorBuildTask::WriteTail(io::ostream& out) const {
  site_key_.Write(out);
  builder_key_.Write(out);
  if (selector_.Save(out) == 0) return 0;
  product_key_.Write(out);
  return io::IsStreamGood(out);
}

int32_t AdvisorBuildTask::ReadTail(io::istream& in) {
  // The selector's form lies between the keys, so the product key needs a read of its own after
  // it.
  if (ReadKeys(in, {&site_key_, &builder_key_}) == 0 || selector_.Load(in) == 0) return 0;
  return ReadKeys(in, {&product_key_});
}

// ---------------------------------------------------------------------------------------------
// Kind 20: production facilities

std::unique_ptr<OrderBase> AdvisorTask20::NextOrder() {
  // Each call runs one stage, and null with the done flag clear means "call again". From stage 0 a
  // first service takes four calls: 0 to 1, 1 to 2, 2 to 3, then stage 3 returns the destination
  // order and ends the turn. Stage 4 orders the product in the following service.
  if (GetState() != kReady || Model() == nullptr) {
    spare_ = 0;
    stage_ = 0;
    SetDone(1);
    return nullptr;
  }
  const AdvisorWorldModel& model = *Model();
  switch (stage_) {
    case 1: {
      const ObjectKey sector = selector_.PickBestOf(model.RankSectors(Requiring(0x44000), 10, 2));
      const ObjectKey system =
          type_range::kSectors.Contains(sector)
              ? selector_.PickBestOf(model.RankSectorSystems(sector, Requiring(0x204, 0x1000), 7, 2))
              : ObjectKey();
      // The scan's pick is checked against the side's view here, so later stages do not start with
      // a null builder.
      builder_key_ = ManagerAt(GetSide(), system, 1);
      if (!builder_key_.IsValid()) return EndTurn();
      stage_ = 2;
      return nullptr;
    }
    case 2: {
      // Mines while the side has fewer of them than refineries, else refineries.
      const bool mine = model.GetWord(AdvisorWorldModel::kFirstTotal + 6) <
                        model.GetWord(AdvisorWorldModel::kFirstTotal + 7);
      // With 3 mines against 4 refineries a mine is chosen. At 4 each the strict comparison gives
      // a refinery, and once the totals show 4 against 5 the next choice is a mine.
      product_key_ = ObjectKey(mine ? 0x2C000001u : 0x2D000002u);
      const ObjectKey sector =
          selector_.PickBestOf(model.RankSectorsByDistance(builder_key_, Requiring(mine ? 0x180 : 0x80), 2));
      // The key may still hold the last turn's site. Without this, a turn that finds no sector
      // would pass the test below with the old system.
      site_key_.SetNull();
      if (type_range::kSectors.Contains(sector)) {
        const ScanFilter systems = Requiring(mine ? 0x64 : 0x24, 0x2);
        // The distance list and the lists for columns 5, 6 and 7 share one selector, so the site
        // is picked on four rankings rather than on nearness alone. Clearing before and after
        // keeps these lists apart from those of other picks.
        selector_.Clear();
        selector_.AddList(model.RankSectorSystemsByDistance(sector, builder_key_, systems, 2));
        for (int32_t column : {5, 6, 7}) selector_.AddList(model.RankSectorSystems(sector, systems, column, 2));
        site_key_ = selector_.PickBest();
        selector_.Clear();
      }
      if (!IsSystemKey(site_key_)) return EndTurn();
      stage_ = 3;
      return nullptr;
    }
    case 3:
      // The keys are tested again because a loaded task can enter at this stage without having run
      // the earlier ones.
      if (!IsSystemKey(site_key_) || !HasTypeIn(builder_key_, 0xA0, 0xA2)) return EndTurn();
      // The stage moves on before the order is judged. If the advisor refuses it, OnOrderRefused
      // sets the stage back to 0, so no product is ordered after a refused destination.
      stage_ = 4;
      return Counted(MakeSingleObjectOrder(DestinationOrder::kTypeId, GetSide(), builder_key_, site_key_));
    case 4: {
      if (!HasTypeIn(builder_key_, 0xA0, 0xA2)) return EndTurn();
      // The run itself claims no turn ahead: the turn ends without raising the priority.
      std::unique_ptr<OrderBase> order =
          MakeManufacture(ManufactureOrder210::kTypeId, GetSide(), builder_key_, product_key_, 1);
      EndTurn();
      return order;
    }
    default:
      // Stage 0 lands here, as does any value outside 1 to 4, which Load accepts as it stands.
      stage_ = 1;
      return nullptr;
  }
}

int32_t AdvisorTask20::Save(io::ostream& out) const {
  if (AdvisorTaskBase::Save(out) == 0) return 0;
  WriteInt32(out, spare_);
  WriteInt32(out, stage_);
  return WriteTail(out);
}

int32_t AdvisorTask20::Load(io::istream& in) {
  if (AdvisorTaskBase::Load(in) == 0) return 0;
  // These reads are not tested one by one; a failure shows in the stream test inside ReadTail.
  ReadInt32(in, &spare_);
  ReadInt32(in, &stage_);
  return ReadTail(in);
}

// ---------------------------------------------------------------------------------------------
// Kind 21: troop training

std::unique_ptr<OrderBase> AdvisorTask21::NextOrder() {
  // The stages do not run in numeric order: 0, 2, 1, 3, 4, 5. The site comes first because the
  // facility is sought by its distance from it, then the troop type and count are settled. Stage 4
  // sends the destination order and ends the turn; stage 5 orders the troops in the next service.
  // When the task is not ready the stage is kept.
  if (GetState() != kReady || Model() == nullptr) {
    spare_ = 0;
    SetDone(1);
    return nullptr;
  }
  const AdvisorWorldModel& model = *Model();
  switch (stage_) {
    case 2: {
      // A sector in uprising or short of garrisons first, else the sector with the most own systems.
      struct Pick {
        uint32_t sector_flags;
        int32_t sector_column;
        int32_t order;
        uint32_t system_flags;
      };
      static constexpr Pick kPicks[] = {{0x21000000, 25, 1, 0x10000005}, {0x1000000, 2, 2, 0x10000004}};
      site_key_.SetNull();
      // The second pick is tried whenever the first yields no system, whether it found no sector
      // or found one without a matching system.
      for (const Pick& pick : kPicks) {
        const ObjectKey sector =
            selector_.PickBestOf(model.RankSectors(Requiring(pick.sector_flags), pick.sector_column, pick.order));
        if (type_range::kSectors.Contains(sector)) {
          site_key_ = selector_.PickBestOf(
              model.RankSectorSystems(sector, Requiring(pick.system_flags, 0x2), 20, pick.order));
        }
        if (IsSystemKey(site_key_)) break;
      }
      if (!IsSystemKey(site_key_)) return EndTurn();
      stage_ = 1;
      return nullptr;
    }
    case 1: {
      const ObjectKey system = NearestSystem(model, selector_, site_key_, Requiring(0x22000), Requiring(0x104, 0x800));
      builder_key_ = ManagerAt(GetSide(), system, 2);
      if (!builder_key_.IsValid()) return EndTurn();
      stage_ = 3;
      return nullptr;
    }
    case 3: {
      // Zero is the answer when the side has no upkeep to spare; no troop type is then looked up.
      count_ = 0;
      const int32_t free_upkeep = model.GetWord(0) - model.GetWord(1);
      if (free_upkeep > 0) {
        count_ = 1;
        // An uprising site wants the strongest troops, a quiet one any that serve as garrison.
        int32_t ranking = 0;
        int32_t order = 0;
        // A site absent from the scan leaves both ranking and order at 0 for the pick.
        if (const AiSystemScan* scan = model.FindSystemScan(site_key_); scan != nullptr) {
          const bool uprising = (scan->GetFlags() & SystemScanFlags::kUprising) != 0;
          ranking = uprising ? 1 : 0x2000;
          order = uprising ? 2 : 1;
        }
        TypeKey product;
        const int32_t cost = model.PickType(&product, 41, 0x2000, static_cast<uint32_t>(ranking), order);
        product_key_ = ObjectKey(product.Value());
        if (cost != 0 && product.Value() > 0xFFFFFFu && free_upkeep < cost) count_ = free_upkeep / cost;
      }
      // Stopping here, before either order is made, keeps the facility's destination unchanged
      // when there is nothing to train.
      if (count_ <= 0) return EndTurn();
      stage_ = 4;
      return nullptr;
    }
    case 4:
      if (!IsSystemKey(site_key_) || !HasTypeIn(builder_key_, 0xA4, 0xA6)) return EndTurn();
      stage_ = 5;
      return Counted(MakeSingleObjectOrder(DestinationOrder::kTypeId, GetSide(), builder_key_, site_key_));
    case 5: {
      // Only the builder matters now, since the site was already given in stage 4. Product and
      // count were settled in stage 3, usually a service earlier, which is why both are saved.
      if (!HasTypeIn(builder_key_, 0xA4, 0xA6)) return EndTurn();
      std::unique_ptr<OrderBase> order =
          MakeManufacture(ManufactureOrder212::kTypeId, GetSide(), builder_key_, product_key_, count_);
      EndTurn();
      return order;
    }
    default:
      stage_ = 2;
      return nullptr;
  }
}

int32_t AdvisorTask21::Save(io::ostream& out) const {
  if (AdvisorTaskBase::Save(out) == 0) return 0;
  WriteInt32(out, spare_);
  WriteInt32(out, count_);
  WriteInt32(out, stage_);
  return WriteTail(out);
}

int32_t AdvisorTask21::Load(io::istream& in) {
  if (AdvisorTaskBase::Load(in) == 0) return 0;
  ReadInt32(in, &spare_);
  ReadInt32(in, &count_);
  ReadInt32(in, &stage_);
  if (ReadTail(in) == 0) return 0;
  // Zero is valid, being what a new task holds; only a negative count spoils the form.
  if (count_ < 0) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Kind 23: manufacture at a destination

void AdvisorTask23::Report(const OrderBase* order, const CheckResult& result) const {
  // Without an advisor the refusal is dropped silently. The order may be null and stays with the
  // caller.
  if (advisor_ != nullptr) advisor_->ReportRefusal(order, result);
}

void AdvisorTask23::Cancel() {
  order_kind_ = kNoOrder;
  destination_key_.SetNull();
  builder_key_.SetNull();
  stage_ = 0;
  SetDone(1);
  SetState(kOff);
}

// The keys are kept, unlike in Cancel; SetOrderKind clears them for the next request. Going off
// matters because Refresh skips tasks that are off, so a finished request is not run again.
std::unique_ptr<OrderBase> AdvisorTask23::EndTurn() {
  stage_ = 0;
  order_kind_ = kNoOrder;
  SetDone(1);
  SetState(kOff);
  return nullptr;
}

// This has to come before SetDestination, whose troop test depends on the kind. The state is not
// changed here; only an accepted destination makes the task idle and so open to the next Refresh.
void AdvisorTask23::SetOrderKind(int32_t kind) {
  if (kind < kFacilities || kind > kTroops) {
    Cancel();
    return;
  }
  order_kind_ = kind;
  destination_key_.SetNull();
  builder_key_.SetNull();
}

void AdvisorTask23::SetDestination(ObjectKey key) {
  if (!IsSystemKey(key)) {
    if (HasTypeIn(key, 0x14, 0x1C) || type_range::kFleets.Contains(key)) {
      destination_key_ = key;
      SetState(kIdle);
      return;
    }
    // A key that names no object cancels quietly, while a real object of an unsuitable type is
    // reported first.
    if (NamesObject(key)) Report(nullptr, CheckResult::General(0x27));
    Cancel();
    return;
  }
  // With no view there is no control or fleet to test, and the destination is accepted.
  const System* view = FindSystemView(GetSide(), key);
  // Troops are trained only for the side's own systems or where its fleets can take them.
  if (order_kind_ != kTroops || view == nullptr || view->GetControlKind() == GetSide() ||
      CountFleets(view, GetSide(), kFilterUsable) > 0) {
    destination_key_ = key;
    SetState(kIdle);
    return;
  }
  // This order is never submitted. It has no object and exists only to give the report its target.
  std::unique_ptr<OrderBase> refused = MakeSingleObjectOrder(DestinationOrder::kTypeId, GetSide(), ObjectKey(), key);
  Report(refused.get(), CheckResult::General(0x24));
  refused.reset();
  Cancel();
}

bool AdvisorTask23::FindBuilder() {
  struct Line {
    uint32_t sector_flags;
    uint32_t system_flags;
    int32_t manager_kind;
  };
  // Rows follow the order kinds from 1, so kShips (2) reads row 1 and seeks a manager of kind 0.
  // NextOrder's range test on the kind keeps the index within the table.
  static constexpr Line kLines[] = {{0x4010, 0x204, 1}, {0x1010, 0x84, 0}, {0x2010, 0x104, 2}};
  const Line& line = kLines[order_kind_ - 1];
  const ObjectKey system =
      NearestSystem(*Model(), selector_, destination_key_, Requiring(line.sector_flags), Requiring(line.system_flags));
  builder_key_ = ManagerAt(GetSide(), system, line.manager_kind);
  if (builder_key_.IsValid()) return true;
  // The failure is reported here, so the caller has only to end the turn.
  Report(nullptr, CheckResult{0xA0, 3});
  return false;
}

std::unique_ptr<OrderBase> AdvisorTask23::NextOrder() {
  if (GetState() != kReady || order_kind_ < kFacilities || order_kind_ > kTroops || Model() == nullptr) {
    return EndTurn();
  }
  switch (stage_) {
    case 1:
      if (!NamesObject(destination_key_)) {
        // The kind, stage and state are left alone, so the request waits for a destination instead
        // of being dropped.
        SetDone(1);
        return nullptr;
      }
      if (!FindBuilder()) return EndTurn();
      stage_ = 2;
      return nullptr;
    case 2:
      if (!NamesObject(destination_key_) || !NamesObject(builder_key_)) return EndTurn();
      // Stage 3 runs in the next service: the counted order ends this turn, ServeTask sets the
      // task idle and Refresh readies it again.
      stage_ = 3;
      return Counted(MakeSingleObjectOrder(DestinationOrder::kTypeId, GetSide(), builder_key_, destination_key_));
    case 3: {
      if (HasTypeIn(builder_key_, 0xA0, 0xB0) && advisor_ != nullptr) {
        // The three kinds map to consecutive type ids: kind 1 gives ManufactureOrder210's own id,
        // kind 3 the id two above it.
        std::unique_ptr<OrderBase> prepared =
            MakeSingleObjectOrder(ManufactureOrder210::kTypeId - 1 + order_kind_, GetSide(), builder_key_);
        if (prepared != nullptr) {
          // Facilities come from the construction yards' research line, ships from the shipyards',
          // troops from the training facilities'.
          static constexpr int32_t kFamilies[] = {42, 40, 41};
          // The window reads the order, so it must open before the move below empties the pointer.
          // The order goes to the advisor to hold and is not returned, so ServeTask has nothing to
          // submit.
          advisor_->OpenManufactureOrderWindow(*prepared, kFamilies[order_kind_ - 1]);
          advisor_->SetFlagBits(AdvisorServices::kFourthFlagWord, AdvisorServices::kManufactureOrderPrepared);
          advisor_->HoldPreparedOrder(std::move(prepared));
        }
      }
      return EndTurn();
    }
    default:
      stage_ = 1;
      return nullptr;
  }
}

// The report reads the order, so it comes before the reset. With the task off, ServeTask does not
// set it back to idle, and a new request is needed to start it again.
void AdvisorTask23::OnOrderRefused(const CheckResult& result, std::unique_ptr<OrderBase> order) {
  stage_ = 0;
  SetPriority(0);
  order_kind_ = kNoOrder;
  SetDone(1);
  SetState(kOff);
  Report(order.get(), result);
  order.reset();
}

int32_t AdvisorTask23::Save(io::ostream& out) const {
  if (AdvisorTaskBase::Save(out) == 0) return 0;
  WriteInt32(out, stage_);
  WriteInt32(out, order_kind_);
  destination_key_.Write(out);
  builder_key_.Write(out);
  if (selector_.Save(out) == 0) return 0;
  return io::IsStreamGood(out);
}

int32_t AdvisorTask23::Load(io::istream& in) {
  if (AdvisorTaskBase::Load(in) == 0) return 0;
  ReadInt32(in, &stage_);
  ReadInt32(in, &order_kind_);
  if (ReadKeys(in, {&destination_key_, &builder_key_}) == 0) return 0;
  // No order is a valid saved kind, as a finished request leaves it. Other values outside 1 to 3
  // are refused because the kind indexes tables.
  if (order_kind_ < kNoOrder || order_kind_ > kTroops) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  return selector_.Load(in);
}

// ---------------------------------------------------------------------------------------------
// The advisor's set

std::unique_ptr<AdvisorTaskBase> AdvisorTaskSet::MakeTask(int32_t kind, int32_t side) {
  switch (kind) {
    case AdvisorTask20::kKindNumber: return std::make_unique<AdvisorTask20>(side);
    case AdvisorTask21::kKindNumber: return std::make_unique<AdvisorTask21>(side);
    case AdvisorTask23::kKindNumber: return std::make_unique<AdvisorTask23>(side);
    default: return nullptr;
  }
}

AdvisorTask23* AdvisorTaskSet::Task23() const {
  // The cast holds because MakeTask builds an AdvisorTask23 for this kind number; a missing task
  // stays null.
  return static_cast<AdvisorTask23*>(FindTask(AdvisorTask23::kKindNumber));
}

void AdvisorTaskSet::SetUp(AdvisorWorldModel* model, AdvisorServices* advisor) {
  for (int32_t kind : {AdvisorTask20::kKindNumber, AdvisorTask21::kKindNumber, AdvisorTask23::kKindNumber}) {
    Create(kind, model);
    // Off keeps Refresh from readying them: kinds 20 and 21 wait for SwitchTask, kind 23 for an
    // accepted destination.
    if (AdvisorTaskBase* task = FindTask(kind); task != nullptr) task->SetState(AdvisorTaskBase::kOff);
  }
  if (AdvisorTask23* task = Task23(); task != nullptr) task->SetAdvisor(advisor);
}

int32_t AdvisorTaskSet::Load(io::istream& in, AdvisorWorldModel* model, AdvisorServices* advisor) {
  const int32_t loaded = LoadWith(&MakeTask, in, model);
  // The link is made whatever the load answered, for any task 23 then in the set.
  if (AdvisorTask23* task = Task23(); task != nullptr) task->SetAdvisor(advisor);
  return loaded;
}

void AdvisorTaskSet::SwitchTask(int32_t kind, bool on) {
  // Task 23 is left out because its requests switch it on and off.
  if (kind != AdvisorTask20::kKindNumber && kind != AdvisorTask21::kKindNumber) return;
  AdvisorTaskBase* task = FindTask(kind);
  if (task == nullptr) return;
  if (!on) {
    task->SetState(AdvisorTaskBase::kOff);
  } else if (task->GetState() == AdvisorTaskBase::kOff) {
    // Only a task that is off changes, so switching on one that is already ready does not push it
    // back to idle.
    task->SetState(AdvisorTaskBase::kIdle);
  }
}

int32_t AdvisorTaskSet::ServeTask(AdvisorTaskBase& task, AdvisorServices& advisor) {
  int32_t counted = 0;
  for (int32_t call = 0; call < kMaxTaskCalls; ++call) {
    // Clearing before each call means the priority left at the end reflects the last call alone: 1
    // after a counted order, 0 after a plain end of turn.
    task.SetPriority(0);
    std::unique_ptr<OrderBase> order = task.NextOrder();
    if (order != nullptr) {
      CheckResult result;
      result.SetAccepted();
      // A returned order means refusal, and its task takes it back; null means the advisor kept
      // it. Each task's refusal handler sets the done flag, so the loop ends after a refusal.
      std::unique_ptr<OrderBase> refused = advisor.SubmitOrder(std::move(order), &result);
      if (refused != nullptr) {
        task.OnOrderRefused(result, std::move(refused));
      } else if (task.Kind() != AdvisorTask23::kKindNumber) {
        // Both orders of a build count, so a full run of kind 20 or 21 uses 2 of the budget of 5,
        // spread over two services.
        ++counted;
      }
    }
    if (task.IsDone() != 0) break;
  }
  // Idle takes the task out of the ready ones until the next Refresh, while a task that switched
  // itself off stays off.
  if (task.GetState() != AdvisorTaskBase::kOff) task.SetState(AdvisorTaskBase::kIdle);
  return counted;
}

int32_t AdvisorTaskSet::Serve(AdvisorServices& advisor, int32_t* order_count) {
  for (AdvisorTaskBase* task = FirstTask(); task != nullptr; task = TaskAfter(*task)) task->Refresh();
  int32_t counted = 0;
  // Every service leaves its task idle or off, so the walk ends within one service per task.
  for (std::size_t served = 0; served < Size(); ++served) {
    AdvisorTaskBase* task = nullptr;
    // The caller's count is updated only after the loop, so this step's orders are added here.
    // Entering with 4, one accepted order of kind 20 makes 5, and from then on only task 23 is
    // considered.
    if (*order_count + counted < kOrderBudget) {
      task = NextReadyTask();
    } else if (AdvisorTask23* exempt = Task23(); exempt != nullptr && exempt->GetState() == AdvisorTaskBase::kReady) {
      task = exempt;
    }
    if (task == nullptr) break;
    counted += ServeTask(*task, advisor);
  }
  *order_count += counted;
  return counted;
}

}  // namespace qor
