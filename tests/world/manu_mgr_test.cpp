// Tests of the build-queue manager: points and overflow, loss of facilities, facility balance, estimates,
// order checks and commands, its own state hooks, names, validation and the saved form.
#include "world/manu_mgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/objects/child_iterator.h"
#include "core/objects/object_type_db.h"
#include "core/base/save_stream.h"
#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "core/base/order_origin.h"
#include "support/synthetic_facilities.h"
#include "support/type_record_builder.h"
#include "world/proc_facility.h"

namespace qor {
namespace {

namespace fac = test::facilities;

// The second number is the id within the type code. These three keys are what AddManagerRecords
// registers, so a manager type used by a test needs its key in that list as well.
constexpr TypeKey kYardQueue = TypeKey::Make(type_code::kConstructionYardManuMgr, 5);
constexpr TypeKey kShipyardQueue = TypeKey::Make(type_code::kShipyardManuMgr, 6);
constexpr TypeKey kTrainingQueue = TypeKey::Make(type_code::kTrainingFacilManuMgr, 7);

constexpr CheckResult kManuMgrAccepted = CheckResult::Accepted();
// The two helpers separate reasons by domain: General(3) and RefusedManuMgr(3) share a number but
// are different results, so an expected value must name the right one. General(99) appears below
// only as a preset that no case expects.
constexpr CheckResult General(int32_t reason) { return CheckResult::General(reason); }
constexpr CheckResult RefusedManuMgr(int32_t reason) { return CheckResult{kManuMgrDomain, reason}; }

// The manager records the facilities fixture lacks: without a type record a manager fails ValidateBase.
void AddManagerRecords() {
  // The same family bounds, 0xA0 and 0xB0, go to the seed list and to each record made for it, so
  // change them together.
  auto file = std::make_unique<SeedListFile>();
  file->GetSeedList().SetFamily(0xA0, 0xB0);
  for (TypeKey key : {kYardQueue, kShipyardQueue, kTrainingQueue}) {
    std::unique_ptr<DatRecord> record = test::MakeTypeRecord(0xA0, 0xB0, key, {});
    ASSERT_NE(record, nullptr);
    // Insert takes the raw pointer and the unique_ptr lets go only after the insert is known to
    // have worked. When the ASSERT fails it returns from this function first, and the record is
    // still freed here. The file below is handed to the type database in the same way.
    ASSERT_NE(file->GetSeedList().GetRecords().Insert(record.get()), 0u);
    record.release();
  }
  ASSERT_NE(GetObjectTypeDb()->AddSeedListFile(file.get()), 0);
  file.release();
}

// A product that answers every rename check and remembers the order it was asked for: a plain test class
// under a code no class of the game uses, since the manager asks its product whatever its class.
class RenameProbe : public test::TestGameObj {
 public:
  // The test code takes the place of a game class code, so the probe can become a manager's
  // product without a type record of its own being added here.
  RenameProbe() : TestGameObj(test::kTestUnitCode) {}
  std::unique_ptr<GameObj> New() const override { return std::make_unique<RenameProbe>(); }
  // Accepts whatever it is asked and records the order code and the name. The tests can then tell
  // that the product was really consulted, and with which code, instead of judging by the accepted
  // result alone.
  int32_t CheckRenameRule(const OrderOrigin& request, const std::string& name, CheckResult* out) const override {
    asked_code = request.orderTypeId;
    asked_name = name;
    out->SetAccepted();
    return 1;
  }
  // Mutable because the rename check is const. A test sets the code back to 0 before a call to
  // prove whether that call reached the probe.
  mutable int32_t asked_code = 0;
  mutable std::string asked_name;
};

// Public: the case tables reach the fixture through lambdas.
class ManuMgrTest : public ::testing::Test {
 public:
  // The records come first, because UseNewPlace creates a manager and a manager without its type
  // record does not validate.
  void SetUp() override {
    AddManagerRecords();
    UseNewPlace();
  }

  // A new system of side 1 with its construction yard manager; the helpers below work on them.
  void UseNewPlace() {
    // Table tests call this once per case. Facilities and products are placed under system_, so a
    // new system keeps those of the previous case out of the counts. Point costs live in the type
    // records and are not reset here, so they carry over from case to case.
    system_ = fixture_.NewSystem(1);
    ASSERT_NE(system_, nullptr);
    mgr_ = NewManager(kYardQueue);
    ASSERT_NE(mgr_, nullptr);
  }

  // The cast gives null when the fixture returns nothing or an object that is no ManuMgr, so
  // callers check the result before using it.
  ManuMgr* NewManager(TypeKey type) { return dynamic_cast<ManuMgr*>(fixture_.NewFacility(type, system_, 1)); }

  // The invented defence types stand in for products; only their point cost matters here.
  static void SetPointCost(TypeKey type, int32_t cost) { ASSERT_TRUE(test::SetRecordWord(type, 22, cost)); }
  // Casts away const to edit the record that the database itself holds. The change is seen by
  // whatever reads that type afterwards, not just by one object.
  static DatRecord* MutableRecord(TypeKey type) {
    return const_cast<DatRecord*>(GetObjectTypeDb()->FindRecord(type));
  }

  // Builds a facility of side 1 in the current system and brings it to the wanted state.
  // Suspension is applied last, and a suspended facility must then read as Idle whatever state was
  // asked for, which the last check confirms.
  ProcFacil* AddFacility(TypeKey type, int32_t days, int32_t state, int32_t suspended = 0) {
    auto* facility = dynamic_cast<ProcFacil*>(fixture_.NewFacility(type, system_, 1));
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and so cannot be used
    // in a function that returns a pointer.
    EXPECT_NE(facility, nullptr);
    facility->MutableProcFacilData()->SetProcessingDays(days);
    // A DONE facility holds its finished point until the side takes it.
    if (state == kProcFacilDone) facility->SetPointPresent(1, ctx_);
    facility->SetProcFacilState(state, ctx_);
    facility->SetSuspended(suspended, ctx_);
    EXPECT_EQ(facility->GetProcFacilState(), suspended ? kProcFacilIdle : state);
    return facility;
  }
  ProcFacil* AddYard(int32_t days, int32_t state) { return AddFacility(fac::kConstructionYard, days, state); }

  // An object under construction that names the manager as its builder, queued as its change event would.
  GameObj* AddProduct(TypeKey type, GameObj* place = nullptr) {
    // The product is placed under construction, not completed, so its queue entry still needs
    // points. It stands in the manager's own system unless a place is given, and that place later
    // decides whether it has to travel.
    GameObj* product = fixture_.NewFacility(type, place != nullptr ? place : system_, 1, 1, 0);
    EXPECT_NE(product, nullptr);
    product->SetBuilderKey(mgr_->GetKey(), ctx_);
    EXPECT_EQ(mgr_->UpdateQueueMembership(product->GetKey(), ctx_), 1);
    return product;
  }

  // Defaults to an order of side 1, the owner of the managers made here, with an empty target.
  // Pass side 2 to get the refusal for a foreign order. No test looks at the serial.
  static OrderOrigin Origin(int32_t code, int32_t side = 1, ObjectKey target = ObjectKey()) {
    OrderOrigin origin;
    origin.side = side;
    origin.serial = 7;
    origin.targetKey = target;
    origin.orderTypeId = code;
    return origin;
  }

  // gtest builds a new fixture object for each test, so nothing stored here leaks into the next
  // one. The two raw pointers own nothing; UseNewPlace points them at new objects, so a pointer
  // copied before that call refers to the old place.
  test::FacilitiesFixture fixture_;
  NotifyContext ctx_;
  GameObj* system_ = nullptr;
  ManuMgr* mgr_ = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// Points, completion and overflow

TEST_F(ManuMgrTest, PointsCompleteProductsAndOverflowCarriesOver) {
  // The costs differ on purpose in the sums: 10 + 2 gives the total of 12, while the required
  // count of 10 belongs to the first product alone.
  SetPointCost(fac::kDefense22, 10);
  SetPointCost(fac::kDefense23, 2);
  AddYard(4, kProcFacilIdle);
  GameObj* first = AddProduct(fac::kDefense22);
  GameObj* second = AddProduct(fac::kDefense23);
  EXPECT_EQ(mgr_->GetRemainingGameObjCount(), 2);
  EXPECT_EQ(mgr_->GetTotalRequiredPointCount(), 12);
  EXPECT_EQ(mgr_->GetProductKey(), first->GetKey());
  EXPECT_EQ(mgr_->GetSeedKey(), fac::kDefense22);
  EXPECT_EQ(mgr_->GetRequiredPointCount(), 10);
  EXPECT_EQ(mgr_->GetDeploymentKey(), system_->GetKey());
  EXPECT_EQ(mgr_->GetProductName(), first->GetNameRef());

  // Nine of ten points must leave the product open. One more is then enough to show the exact step
  // at which it completes.
  for (int i = 0; i < 9; ++i) ASSERT_EQ(mgr_->AddPoint(ctx_), 1);
  EXPECT_EQ(mgr_->GetCompletedPointCount(), 9);
  EXPECT_EQ(first->GetCompleted(), 0);
  // The spare points are put in by hand before the last point arrives, so there is something to
  // carry over to the second product.
  mgr_->SetOverflowPointCount(3, ctx_);
  ASSERT_EQ(mgr_->AddPoint(ctx_), 1);  // 10 of 10
  EXPECT_EQ(first->GetCompleted(), 1);
  EXPECT_EQ(first->GetConstructed(), 1);
  EXPECT_EQ(first->GetEnrouteActive(), 0);  // built where it stands

  // The completion comes back as a state change: the next product takes 2 of the 3 spare points.
  ASSERT_EQ(mgr_->OnProductStateChanged(first->GetKey(), 1, ctx_), 1);
  EXPECT_EQ(mgr_->GetProductKey(), second->GetKey());
  EXPECT_EQ(second->GetCompleted(), 1);
  // The second product costs 2, so 3 - 2 leaves 1 spare point.
  EXPECT_EQ(mgr_->GetOverflowPointCount(), 1);

  // The last completion empties the queue. The product key, seed key, name and points are cleared,
  // and the spare point is dropped instead of being kept for a later product. The target stays on
  // the system.
  ASSERT_EQ(mgr_->OnProductStateChanged(second->GetKey(), 1, ctx_), 1);
  EXPECT_EQ(mgr_->GetRemainingGameObjCount(), 0);
  EXPECT_FALSE(mgr_->GetProductKey().IsValid());
  EXPECT_EQ(mgr_->GetSeedKey(), TypeKey());
  EXPECT_EQ(mgr_->GetProductName(), "");
  EXPECT_EQ(mgr_->GetCompletedPointCount(), 0);
  EXPECT_EQ(mgr_->GetOverflowPointCount(), 0);
  EXPECT_EQ(mgr_->GetTargetKey(), system_->GetKey());
  EXPECT_EQ(mgr_->GetQueueKeys().Size(), 0u);
}

TEST_F(ManuMgrTest, OnePointGoesToTheProductUntilItsNeedIsMetThenToTheOverflow) {
  // Each row starts one product of cost 10 with some points and adds a single one. From 8 it goes
  // to 9 and stays open, from 9 it reaches 10 and completes, and from 10 the product takes nothing
  // more, so the point lands in the overflow.
  struct Case {
    int32_t completed_before;
    int32_t completed_after;
    int32_t overflow_after;
    int32_t product_completed;
  };
  const Case cases[] = {{8, 9, 0, 0}, {9, 10, 0, 1}, {10, 10, 1, 1}};
  SetPointCost(fac::kDefense22, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.completed_before);
    UseNewPlace();
    AddYard(4, kProcFacilIdle);
    GameObj* product = AddProduct(fac::kDefense22);
    // Setting the count is not a plain store: reaching the required number completes the product
    // at once, as the next test relies on. In the row that starts at 10, the product is therefore
    // finished before AddPoint runs.
    mgr_->SetCompletedPointCount(c.completed_before, ctx_);
    ASSERT_EQ(mgr_->AddPoint(ctx_), 1);
    EXPECT_EQ(mgr_->GetCompletedPointCount(), c.completed_after);
    EXPECT_EQ(mgr_->GetOverflowPointCount(), c.overflow_after);
    EXPECT_EQ(product->GetCompleted(), c.product_completed);
  }
}

TEST_F(ManuMgrTest, CarriedPointsCanCompleteSeveralProductsInARow) {
  SetPointCost(fac::kDefense22, 2);
  AddYard(4, kProcFacilIdle);
  GameObj* products[] = {AddProduct(fac::kDefense22), AddProduct(fac::kDefense22), AddProduct(fac::kDefense22)};
  mgr_->SetOverflowPointCount(3, ctx_);
  // Reaching the cost of 2 completes the first product without AddPoint. The first state change
  // then gives 2 of the 3 spare points to the second product, and the next one gives the last
  // point to the third, which stands at 1 of 2.
  mgr_->SetCompletedPointCount(2, ctx_);
  // Each completion comes back in turn; 3 spare points finish the second product and leave 1.
  ASSERT_EQ(products[0]->GetCompleted(), 1);
  ASSERT_EQ(mgr_->OnProductStateChanged(products[0]->GetKey(), 1, ctx_), 1);
  EXPECT_EQ(products[1]->GetCompleted(), 1);
  ASSERT_EQ(mgr_->OnProductStateChanged(products[1]->GetKey(), 1, ctx_), 1);
  EXPECT_EQ(mgr_->GetProductKey(), products[2]->GetKey());
  EXPECT_EQ(products[2]->GetCompleted(), 0);
  EXPECT_EQ(mgr_->GetCompletedPointCount(), 1);
  EXPECT_EQ(mgr_->GetOverflowPointCount(), 0);
}

TEST_F(ManuMgrTest, AProductMadeElsewhereStartsItsJourneyWhenCompleted) {
  SetPointCost(fac::kDefense22, 1);
  AddYard(4, kProcFacilIdle);
  // The product stands in another system than its manager. That difference alone should set it en
  // route on completion; the first test has the same steps with the product at home and expects no
  // journey.
  GameObj* elsewhere = fixture_.NewSystem(1);
  GameObj* product = AddProduct(fac::kDefense22, elsewhere);
  EXPECT_EQ(mgr_->GetDeploymentKey(), elsewhere->GetKey());
  ASSERT_EQ(mgr_->AddPoint(ctx_), 1);
  EXPECT_EQ(product->GetCompleted(), 1);
  EXPECT_EQ(product->GetEnrouteActive(), 1);
}

TEST_F(ManuMgrTest, DeploymentKeyFollowsTheProductAndTheTarget) {
  SetPointCost(fac::kDefense22, 5);
  AddYard(4, kProcFacilIdle);
  GameObj* product = AddProduct(fac::kDefense22);
  // The second product waits behind the first. It is there to show that the deployment follows the
  // current product and not just some member of the queue.
  GameObj* other = AddProduct(fac::kDefense22);
  GameObj* elsewhere = fixture_.NewSystem(1);

  // Another queued object moving changes nothing; the product moving takes the deployment with it.
  ASSERT_EQ(other->MoveTo(elsewhere->GetKey(), ctx_), 1);
  ASSERT_EQ(mgr_->OnProductParentChanged(other->GetKey(), system_->GetKey(), elsewhere->GetKey(), ctx_), 1);
  EXPECT_EQ(mgr_->GetDeploymentKey(), system_->GetKey());
  // The move and the notice about it are separate steps here: MoveTo changes the parent, then the
  // test hands the manager the old and the new parent key. The notice comes after the move, so the
  // manager sees the product at its new place.
  ASSERT_EQ(product->MoveTo(elsewhere->GetKey(), ctx_), 1);
  ASSERT_EQ(mgr_->OnProductParentChanged(product->GetKey(), system_->GetKey(), elsewhere->GetKey(), ctx_), 1);
  EXPECT_EQ(mgr_->GetDeploymentKey(), elsewhere->GetKey());

  // Without a product the deployment is the target.
  ASSERT_EQ(mgr_->CancelQueue(ctx_), 1);
  // Cancelling is followed by a membership update for each product, and after both the queue holds
  // no product. Without one, the deployment falls back to the target, first the own system and
  // then the new one.
  for (GameObj* queued : {product, other}) ASSERT_EQ(mgr_->UpdateQueueMembership(queued->GetKey(), ctx_), 1);
  EXPECT_FALSE(mgr_->GetProductKey().IsValid());
  EXPECT_EQ(mgr_->GetDeploymentKey(), system_->GetKey());
  ASSERT_EQ(mgr_->SetTargetKey(elsewhere->GetKey(), ctx_), 1);
  EXPECT_EQ(mgr_->GetDeploymentKey(), elsewhere->GetKey());
}

// ---------------------------------------------------------------------------------------------------------
// Facilities

TEST_F(ManuMgrTest, LosingTheLastServingFacilityDestroysTheQueue) {
  // Each change receives the yard and the fixture, so a case can alter the yard itself or add
  // other facilities beside it. A facility serves when it is Usable, belongs to the manager's side
  // and is of the kind the manager uses; being suspended does not take that away.
  struct Case {
    const char* what;
    std::function<void(ProcFacil&, ManuMgrTest&)> change;
    int32_t destroyed;
  };
  const Case cases[] = {
      {"the yard stays", [](ProcFacil&, ManuMgrTest&) {}, 0},
      {"the yard is no longer Usable", [](ProcFacil& yard, ManuMgrTest& t) { yard.SetUsable(0, t.ctx_); }, 1},
      {"the yard changed side", [](ProcFacil& yard, ManuMgrTest& t) { yard.SetControlKind(2, t.ctx_); }, 1},
      {"a suspended yard still serves", [](ProcFacil& yard, ManuMgrTest& t) { yard.SetSuspended(1, t.ctx_); },
       0},
      {"only a shipyard is left",
       [](ProcFacil& yard, ManuMgrTest& t) {
         t.AddFacility(fac::kShipyard, 4, kProcFacilIdle);
         yard.SetUsable(0, t.ctx_);
       },
       1},
  };
  SetPointCost(fac::kDefense22, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseNewPlace();
    ProcFacil* yard = AddYard(4, kProcFacilIdle);
    GameObj* a = AddProduct(fac::kDefense22);
    GameObj* b = AddProduct(fac::kDefense22);
    c.change(*yard, *this);
    // The loss is dealt with by this call, after the change has been made. Both products are
    // checked, since the whole queue must go and not only the product at its head.
    ASSERT_EQ(mgr_->AdjustFacilities(ctx_), 1);
    for (GameObj* product : {a, b}) {
      EXPECT_EQ(product->GetDestroyed(), c.destroyed);
      // Reason 22 is also what replacing the queue and cancelling give, so the three ways share
      // one reason. A product that survives keeps 0.
      EXPECT_EQ(product->GetDestroyedReason(), c.destroyed ? 22 : 0);
    }
  }
}

TEST_F(ManuMgrTest, FacilitiesWakeFastestFirstAndIdleSlowestFirst) {
  // One facility with its state before and after the adjustment. Facilities are made in the order
  // listed, so for equal days the earlier row is also the first in key order.
  struct Facility {
    TypeKey type;
    int32_t days;
    int32_t state;
    int32_t suspended;
    int32_t expected;
  };
  constexpr int32_t W = kProcFacilWaiting;
  constexpr int32_t P = kProcFacilProcessing;
  constexpr int32_t D = kProcFacilDone;
  constexpr int32_t I = kProcFacilIdle;
  const TypeKey Y = fac::kConstructionYard;
  struct Case {
    const char* what;
    int32_t need;  // the point cost of the one product; 0 for an empty queue
    std::vector<Facility> facilities;
  };
  // The number of running facilities is matched to the points still needed. In the first case 5
  // are needed and 3 already run, two waiting and one processing, so 2 idle ones wake: the two of
  // 2 days, while those of 3 and 4 days sleep on. With 2 needed and 3 running, one must stop, and
  // the waiting yard of 6 days goes before the one of 2.
  const Case cases[] = {
      {"five needed: the two fastest idle ones wake",
       5,
       {{Y, 3, W, 0, W}, {Y, 3, W, 0, W}, {Y, 3, P, 0, P}, {Y, 4, I, 0, I}, {Y, 2, I, 0, W}, {Y, 3, I, 0, I},
        {Y, 2, I, 0, W}}},
      {"on equal days the first in key order wakes", 1, {{Y, 3, I, 0, W}, {Y, 3, I, 0, I}}},
      {"a suspended idle one is passed over", 1, {{Y, 2, I, 1, I}, {Y, 4, I, 0, W}}},
      {"another kind neither counts nor wakes", 1, {{fac::kShipyard, 1, I, 0, I}, {Y, 4, I, 0, W}}},
      {"more needed than idle: all of them wake", 9, {{Y, 3, I, 0, W}, {Y, 5, I, 0, W}}},
      {"nothing needed: waiting, then processing, then done go idle", 0,
       {{Y, 6, W, 0, I}, {Y, 2, W, 0, I}, {Y, 3, P, 0, I}, {Y, 4, D, 0, I}}},
      {"one too many: the slowest waiting one goes idle", 2, {{Y, 6, W, 0, I}, {Y, 2, W, 0, W}, {Y, 3, P, 0, P}}},
      {"no waiting one left: the slowest processing one is next", 1,
       {{Y, 2, W, 0, I}, {Y, 3, P, 0, P}, {Y, 5, P, 0, I}}},
      {"on equal days the first in key order goes idle", 1, {{Y, 4, W, 0, I}, {Y, 4, W, 0, W}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseNewPlace();
    std::vector<ProcFacil*> made;
    // The vector keeps the order of the table, so index i means the same facility in both when the
    // states are compared below.
    for (const Facility& f : c.facilities) made.push_back(AddFacility(f.type, f.days, f.state, f.suspended));
    // A need of 0 makes no product at all, which leaves the queue empty. That is the case in which
    // facilities go idle whatever they were doing.
    if (c.need > 0) {
      SetPointCost(fac::kDefense22, c.need);
      AddProduct(fac::kDefense22);
    }
    ASSERT_EQ(mgr_->AdjustFacilities(ctx_), 1);
    for (size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ(made[i]->GetProcFacilState(), c.facilities[i].expected) << "facility " << i;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Estimates

TEST_F(ManuMgrTest, ProductionRateAndItsRefusals) {
  // A facility adds 100 divided by its days, rounded down, so yards of 4, 2 and 3 days give 25 +
  // 50 + 33 = 108. The extra suspended yard has 1 day and would add 100 if it were counted by
  // mistake.
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> yards;  // (days, state)
    int32_t suspended_extra;                         // a suspended idle yard besides them
    CheckResult result;
    int32_t rate;
  };
  // The refusals tell the situations apart: 3 when nothing serves, 4 when what serves is
  // suspended, 6 when it is only waiting. Waiting yards do not count towards the rate.
  const Case cases[] = {
      {"no serving facility", {}, 0, RefusedManuMgr(3), 0},
      {"only a suspended one", {}, 1, RefusedManuMgr(4), 0},
      {"only waiting ones", {{4, kProcFacilWaiting}}, 0, RefusedManuMgr(6), 0},
      {"idle, processing and done count", {{4, kProcFacilIdle}, {2, kProcFacilProcessing}, {3, kProcFacilDone}},
       1, kManuMgrAccepted, 25 + 50 + 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseNewPlace();
    for (auto [days, state] : c.yards) AddYard(days, state);
    if (c.suspended_extra) AddFacility(fac::kConstructionYard, 1, kProcFacilIdle, 1);
    CheckResult result;
    // Starts at -1 because 0 is the expected rate of a refusal; only a value written by the call
    // can pass. The call returns 1 even when it refuses, so the answer is in the result.
    int32_t rate = -1;
    ASSERT_EQ(mgr_->GetProductionRate(result, rate), 1);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(rate, c.rate);
  }
}

TEST_F(ManuMgrTest, EstimateBuildDaysForHandMadeCases) {
  struct Yard {
    int32_t days;
    int32_t state;
    int32_t etc;  // 0: no point in process
  };
  // The days are the first number on which the yards together deliver cost times count points,
  // each yard giving days divided by its own days, rounded down. The starting guess is 100 times
  // the points over the rate. For 2 points at rate 47 that is 200 / 47, rounded up to 5, and
  // rounding inside each yard makes 5 too short.
  struct Case {
    const char* what;
    std::vector<Yard> yards;
    int32_t cost;
    int32_t count;
    int32_t completed;  // points the current product already has
    int32_t with_progress;
    int32_t days;
  };
  // A day other than 0 matters because a yard stores the day its point is due, not the days left.
  // In the progress case points fall due on days 101, 105, 109 and 113, so the fourth arrives 13
  // days after day 100.
  constexpr int32_t kToday = 100;
  const Case cases[] = {
      // Rate 25: n = 24, and 23 days give only 5 of the 6 points.
      {"one idle yard of 4 days, cost 6", {{4, kProcFacilIdle, 0}}, 6, 1, 0, 0, 24},
      {"two of them", {{4, kProcFacilIdle, 0}}, 6, 2, 0, 0, 48},
      {"a count below 0 means one", {{4, kProcFacilIdle, 0}}, 6, -1, 0, 0, 24},
      {"a count of 0 takes no time", {{4, kProcFacilIdle, 0}}, 6, 0, 0, 0, 0},
      // Rate 75: n = 8 gives 2 + 4 points, 7 days only 1 + 3.
      {"yards of 4 and 2 days", {{4, kProcFacilIdle, 0}, {2, kProcFacilIdle, 0}}, 6, 1, 0, 0, 8},
      // Rate 33 + 14: n = 5 gives only 1 point; the upward search finds 6 days (2 + 0).
      {"yards of 3 and 7 days search upwards", {{3, kProcFacilIdle, 0}, {7, kProcFacilIdle, 0}}, 2, 1, 0, 0, 6},
      // Progress: 4 points left; the point in process is done tomorrow, so t days give (t + 3) / 4.
      {"with progress", {{4, kProcFacilProcessing, kToday + 1}}, 6, 1, 2, 1, 13},
      {"without progress the same yard", {{4, kProcFacilProcessing, kToday + 1}}, 6, 1, 2, 0, 24},
  };
  fixture_.world().SetGameDay(kToday);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseNewPlace();
    for (const Yard& y : c.yards) {
      ProcFacil* yard = AddYard(y.days, y.state);
      yard->SetETC(y.etc, ctx_);
    }
    SetPointCost(fac::kDefense22, c.cost);
    // Only a case with points already made needs a product in the queue. The others estimate a
    // type while the queue is empty, which must work too. The points given stay below the cost, so
    // the product is not completed by setting them.
    if (c.completed > 0) {
      AddProduct(fac::kDefense22);
      mgr_->SetCompletedPointCount(c.completed, ctx_);
    }
    CheckResult result;
    int32_t days = -1;
    // The two cases with 2 points made differ only in the progress flag. With it, 6 - 2 = 4 points
    // remain and the point in process is used; without it, the full 6 points are counted from
    // nothing, at 4 days each, giving 24.
    ASSERT_EQ(mgr_->EstimateBuildDays(fac::kDefense22, c.count, c.with_progress, result, days), 1);
    EXPECT_EQ(result, kManuMgrAccepted);
    EXPECT_EQ(days, c.days);
  }
}

TEST_F(ManuMgrTest, EstimatesPassOnTheRefusalsAndIgnoreTypesThatAreNoUnits) {
  SetPointCost(fac::kDefense22, 6);
  CheckResult result;
  int32_t days = -1;
  ASSERT_EQ(mgr_->EstimateBuildDays(fac::kDefense22, 1, 0, result, days), 1);
  EXPECT_EQ(result, RefusedManuMgr(3));
  ProcFacil* yard = AddYard(4, kProcFacilWaiting);
  // The other estimate goes through the same refusals: the yard exists now but only waits, so the
  // reason changes from 3 to 6.
  mgr_->EstimateNewBuildDays(fac::kDefense22, 1, result, days);
  EXPECT_EQ(result, RefusedManuMgr(6));
  // An idle yard gives a rate again, so the result below is not hidden behind a refusal and the 0
  // days come from the type alone.
  yard->SetProcFacilState(kProcFacilIdle, ctx_);
  // A manager type is no unit: nothing to build, no days.
  ASSERT_EQ(mgr_->EstimateNewBuildDays(kYardQueue, 1, result, days), 1);
  EXPECT_EQ(result, kManuMgrAccepted);
  EXPECT_EQ(days, 0);
}

TEST_F(ManuMgrTest, QueuePositionEstimatesCountEveryPlaceAtTheProductsCost) {
  SetPointCost(fac::kDefense22, 6);
  AddYard(4, kProcFacilIdle);
  CheckResult result;
  int32_t days = -1;
  // An empty queue is refused with reason 1 and the days are set to 0, replacing the -1 from
  // above.
  ASSERT_EQ(mgr_->EstimateQueueEndDays(result, days), 1);
  EXPECT_EQ(result, RefusedManuMgr(1));
  EXPECT_EQ(days, 0);

  GameObj* products[] = {AddProduct(fac::kDefense22), AddProduct(fac::kDefense22), AddProduct(fac::kDefense22)};
  struct Case {
    ObjectKey key;
    CheckResult result;
    int32_t days;
  };
  // One place takes 6 points at 4 days each, so 24 days, and the places add up to 24, 48 and 72. A
  // key that is not in the queue, here that of the system, is refused with reason 5 and gets 0
  // days.
  const Case cases[] = {{products[0]->GetKey(), kManuMgrAccepted, 24},
                        {products[1]->GetKey(), kManuMgrAccepted, 48},
                        {products[2]->GetKey(), kManuMgrAccepted, 72},
                        {system_->GetKey(), RefusedManuMgr(5), 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(mgr_->EstimateQueuePositionDays(c.key, result, days), 1);
    EXPECT_EQ(result, c.result) << c.key.Value();
    EXPECT_EQ(days, c.days) << c.key.Value();
  }
  // The end of the queue is the estimate for its last position, so it must match the 72 days of
  // the third product.
  ASSERT_EQ(mgr_->EstimateQueueEndDays(result, days), 1);
  EXPECT_EQ(result, kManuMgrAccepted);
  EXPECT_EQ(days, 72);
}

// ---------------------------------------------------------------------------------------------------------
// Orders

TEST_F(ManuMgrTest, EveryOrderCheckStartsWithTheGeneralOrderCheck) {
  struct Case {
    const char* what;
    int32_t code;
    int32_t side;
    std::function<void(ManuMgrTest&)> change;
    CheckResult result;
  };
  // The change happens after the yard is added, so each row breaks one condition of an otherwise
  // acceptable order. Codes 529 and 533 are real orders of another kind of manager, and are
  // refused here because this is a construction yard.
  const Case cases[] = {
      {"a hold order of the owner", 534, 1, [](ManuMgrTest&) {}, kManuMgrAccepted},
      {"the other side", 534, 2, [](ManuMgrTest&) {}, General(0x14)},
      {"a shipyard's build order", 529, 1, [](ManuMgrTest&) {}, General(0x17)},
      {"a rename order on a construction yard", 533, 1, [](ManuMgrTest&) {}, General(0x17)},
      {"a manager not Completed", 534, 1, [](ManuMgrTest& t) { t.mgr_->SetCompleted(0, t.ctx_); }, General(0x10)},
      // Losing Existing hands the manager to side 3.
      {"a destroyed manager", 534, 1, [](ManuMgrTest& t) { t.mgr_->Destroy(11, t.ctx_); }, General(0x14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseNewPlace();
    AddYard(4, kProcFacilIdle);
    c.change(*this);
    const OrderOrigin origin = Origin(c.code, c.side, system_->GetKey());
    // Preset to a refusal that no row expects, so a check that returns 1 without writing its
    // result fails the comparison. Both forms of the reserve check must give the same answer.
    CheckResult rule = General(99);
    ASSERT_EQ(mgr_->CheckReserveRule(origin, 1, &rule), 1);
    EXPECT_EQ(rule, c.result);
    CheckResult plain = General(99);
    ASSERT_EQ(mgr_->CheckReserve(origin, 1, &plain), 1);
    EXPECT_EQ(plain, c.result);
  }
}

TEST_F(ManuMgrTest, OrderChecksOfEachKind) {
  using Check = std::function<int32_t(ManuMgr&, const OrderOrigin&, CheckResult*)>;
  // The lambdas give the different member checks one signature, so a single table can drive them.
  // Each one only forwards to the method it names.
  const Check manufacture = [](ManuMgr& m, const OrderOrigin& o, CheckResult* r) {
    return m.CheckManufacture(o, r);
  };
  const Check cancel = [](ManuMgr& m, const OrderOrigin& o, CheckResult* r) { return m.CheckCancel(o, r); };
  const Check destination = [](ManuMgr& m, const OrderOrigin& o, CheckResult* r) {
    return m.CheckDestination(o, r);
  };
  const Check destination_rule = [](ManuMgr& m, const OrderOrigin& o, CheckResult* r) {
    return m.CheckDestinationRule(o, r);
  };
  struct Case {
    const char* what;
    Check check;
    int32_t code;
    std::function<void(ManuMgrTest&)> setup;
    bool target_exists;
    CheckResult result;
  };
  const auto nothing = [](ManuMgrTest&) {};
  const auto yard = [](ManuMgrTest& t) { t.AddYard(4, kProcFacilIdle); };
  // The yard comes before the product, since a queue without a serving facility is destroyed when
  // the facilities are adjusted.
  const auto product = [](ManuMgrTest& t) {
    t.AddYard(4, kProcFacilIdle);
    t.AddProduct(fac::kDefense22);
  };
  // Building is stricter than serving: a suspended yard keeps an existing queue alive but does not
  // allow a new build order, and the reason is 3, not the 4 that the production rate gives. A
  // missing target fails the full destination check, while the rule alone accepts it.
  const Case cases[] = {
      {"build with a free yard", manufacture, 528, yard, true, kManuMgrAccepted},
      {"build without a yard", manufacture, 528, nothing, true, RefusedManuMgr(3)},
      {"build with only a suspended yard", manufacture, 528,
       [](ManuMgrTest& t) { t.AddFacility(fac::kConstructionYard, 4, kProcFacilIdle, 1); }, true, RefusedManuMgr(3)},
      {"build with only a shipyard", manufacture, 528,
       [](ManuMgrTest& t) { t.AddFacility(fac::kShipyard, 4, kProcFacilIdle); }, true, RefusedManuMgr(3)},
      {"cancel with a product", cancel, 531, product, true, kManuMgrAccepted},
      {"cancel without a product", cancel, 531, yard, true, RefusedManuMgr(1)},
      {"a destination the side sees", destination, 532, nothing, true, kManuMgrAccepted},
      {"a destination that does not exist", destination, 532, nothing, false, General(1)},
      // The order menu offers the order before a target is picked.
      {"the rule of a destination not yet picked", destination_rule, 532, nothing, false, kManuMgrAccepted},
      {"the rule of another side's order", destination_rule, 532,
       [](ManuMgrTest& t) { t.mgr_->SetControlKind(2, t.ctx_); }, true, General(0x14)},
  };
  SetPointCost(fac::kDefense22, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseNewPlace();
    c.setup(*this);
    // The made-up key has an id that no object here has, so it is well formed but leads nowhere.
    // That is a different case from an empty key.
    const ObjectKey target = c.target_exists ? system_->GetKey() : ObjectKey::Make(0x90, 0x777);
    CheckResult result = General(99);
    ASSERT_EQ(c.check(*mgr_, Origin(c.code, 1, target), &result), 1);
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(ManuMgrTest, RenameChecksAskTheProductAsARenameOrder) {
  // A shipyard manager is used because, of the three kinds, it alone accepts order 533. On a
  // construction yard the general check would refuse before the product came into play.
  ManuMgr* shipyard = NewManager(kShipyardQueue);
  ASSERT_NE(shipyard, nullptr);
  CheckResult result;
  // Without a product: refused, and the command changes nothing.
  ASSERT_EQ(shipyard->CheckRenameProduct(Origin(533), "Vigil", &result), 1);
  EXPECT_EQ(result, RefusedManuMgr(1));
  ASSERT_EQ(shipyard->RenameProduct(Origin(533), "Vigil", ctx_), 1);
  EXPECT_EQ(shipyard->GetProductName(), "");
  // The property itself takes the empty name without a product, and nothing else.
  EXPECT_EQ(shipyard->OnProductNameChanged("", "", ctx_), 1);
  EXPECT_EQ(shipyard->OnProductNameChanged("", "Vigil", ctx_), 0);

  // The world takes ownership of the probe through the moved pointer. It is then made the product
  // directly by key, without passing through the queue, which is enough because the rename asks
  // the current product.
  auto* probe = fixture_.world().InitializeNewOf(std::make_unique<RenameProbe>(), 1);
  ASSERT_NE(probe, nullptr);
  ASSERT_EQ(probe->MoveTo(system_->GetKey(), ctx_), 1);
  ASSERT_EQ(shipyard->SetProductKey(probe->GetKey(), ctx_), 1);
  ASSERT_EQ(shipyard->CheckRenameProduct(Origin(533), "Vigil", &result), 1);
  EXPECT_EQ(result, kManuMgrAccepted);
  // The manager receives order 533 but puts the question to its product as order 515, so the
  // product sees a rename of itself and not an order for a manager.
  EXPECT_EQ(probe->asked_code, 515);
  EXPECT_EQ(probe->asked_name, "Vigil");

  // Cleared so that the 515 found afterwards must come from the second check. That check takes
  // only a name and builds the order for the product itself.
  probe->asked_code = 0;
  ASSERT_EQ(shipyard->CheckRenameOrderOnProduct("Beacon", &result), 1);
  EXPECT_EQ(result, kManuMgrAccepted);
  EXPECT_EQ(probe->asked_code, 515);

  // The rename has to reach both copies of the name: the one the manager keeps for its product and
  // the one on the product itself.
  ASSERT_EQ(shipyard->RenameProduct(Origin(533), "Vigil", ctx_), 1);
  EXPECT_EQ(shipyard->GetProductName(), "Vigil");
  EXPECT_EQ(probe->GetNameRef(), "Vigil");
  // The other side is refused before the product is asked.
  probe->asked_code = 0;
  ASSERT_EQ(shipyard->CheckRenameProduct(Origin(533, 2), "Decoy", &result), 1);
  EXPECT_EQ(result, General(0x14));
  EXPECT_EQ(probe->asked_code, 0);
}

TEST_F(ManuMgrTest, EachKindAcceptsItsOwnOrders) {
  struct Case {
    TypeKey type;
    int32_t kind;
    int32_t order_code;
    std::vector<int32_t> codes;
  };
  // Cancel, destination and hold are shared by the three kinds. The build code differs for each,
  // and only the shipyard adds 533. The lists are in ascending order because they are compared
  // with the map as it is walked.
  const Case cases[] = {
      {kYardQueue, 1, 528, {528, 531, 532, 534}},
      {kShipyardQueue, 0, 529, {529, 531, 532, 533, 534}},
      {kTrainingQueue, 2, 530, {530, 531, 532, 534}},
  };
  for (const Case& c : cases) {
    // The fixture already put a construction yard manager into the system, so that one is reused
    // and only the other two kinds are created.
    ManuMgr* manager = c.type == kYardQueue ? mgr_ : NewManager(c.type);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetManufacturingKind(), c.kind);
    EXPECT_EQ(manager->GetManufactureOrderCode(), c.order_code);
    CommandCodeMap allowed;
    ASSERT_EQ(manager->GetAllowedCommands(0, &allowed), 1);
    std::vector<int32_t> codes;
    for (const auto& [code, on] : allowed) codes.push_back(code);
    EXPECT_EQ(codes, c.codes) << c.kind;
    // Covers codes 512 to 559, well past the allowed ones on both sides, so the single-code check
    // must agree with the map on refusals as well as on acceptances.
    for (int32_t code = 512; code < 560; ++code) {
      CheckResult result;
      manager->CheckCommandAllowed(0, code, &result);
      EXPECT_EQ(result.IsAccepted(), allowed.count(code) == 1) << code;
    }
  }
}

TEST_F(ManuMgrTest, ManufactureReplacesTheQueueWithNewProducts) {
  SetPointCost(fac::kDefense22, 4);
  SetPointCost(fac::kDefense23, 4);
  AddYard(4, kProcFacilIdle);
  GameObj* old_product = AddProduct(fac::kDefense22);
  GameObj* elsewhere = fixture_.NewSystem(1);
  // Each entry is a place and a type: two of one type at home and one of another type elsewhere.
  // Together they show that both parts of an entry are used.
  const ManufactureEntry entries[] = {
      {system_->GetKey(), fac::kDefense23},
      {system_->GetKey(), fac::kDefense23},
      {elsewhere->GetKey(), fac::kDefense22}};
  ASSERT_EQ(mgr_->Manufacture(Origin(528), entries, ctx_), 1);
  EXPECT_EQ(old_product->GetDestroyed(), 1);
  EXPECT_EQ(old_product->GetDestroyedReason(), 22);

  // Collects what this manager is building in one place. The walk takes children in any state, so
  // products still under construction are found, and the old product is left out by pointer
  // because it has the same builder and may still be listed.
  const auto products_at = [&](GameObj* place) {
    std::vector<GameObj*> found;
    auto it = ChildIterator::AnyState(place, TypeCodeRange{0x22, 0x28});
    for (it.First(); it.GetCurrent() != nullptr; it.Next()) {
      GameObj* child = it.GetCurrent();
      if (child->GetBuilderKey() == mgr_->GetKey() && child != old_product) found.push_back(child);
    }
    return found;
  };
  // Home is searched before the other system, so the first two entries are the ones at home and
  // made[2] is the one elsewhere, which the checks after the loop depend on.
  std::vector<GameObj*> made = products_at(system_);
  for (GameObj* product : products_at(elsewhere)) made.push_back(product);
  ASSERT_EQ(made.size(), 3u);
  for (GameObj* product : made) {
    EXPECT_EQ(product->GetControlKind(), 1);
    EXPECT_EQ(product->GetCreated(), 1);
    EXPECT_EQ(product->GetCompleted(), 0);
  }
  EXPECT_EQ(made[2]->GetParent(), elsewhere);
  EXPECT_EQ(made[2]->GetTypeKey(), fac::kDefense22);

  // A place that does not exist makes the run fail; the other entries are still made.
  const ManufactureEntry bad[] = {{ObjectKey::Make(0x90, 0x777), fac::kDefense22},
                                  {system_->GetKey(), fac::kDefense22}};
  EXPECT_EQ(mgr_->CreateProducts(bad, ctx_), 0);
  // Two products from the order above and one from the good entry make 3. The bad entry comes
  // first, so this also shows that the run goes on after a failure.
  EXPECT_EQ(products_at(system_).size(), 3u);
}

TEST_F(ManuMgrTest, CancelAndReserveRunOnlyWhenTheirChecksAgree) {
  SetPointCost(fac::kDefense22, 4);
  AddYard(4, kProcFacilIdle);
  GameObj* product = AddProduct(fac::kDefense22);
  // The other side's orders change nothing.
  ASSERT_EQ(mgr_->CancelProduction(Origin(531, 2), ctx_), 1);
  // Both commands return 1 although the orders are refused. The return value does not say whether
  // anything was done, so the test looks at the product and at the reserve flag.
  ASSERT_EQ(mgr_->Reserve(Origin(534, 2), 1, ctx_), 1);
  EXPECT_EQ(product->GetDestroyed(), 0);
  EXPECT_EQ(mgr_->GetReserved(), 0);

  ASSERT_EQ(mgr_->Reserve(Origin(534), 1, ctx_), 1);
  EXPECT_EQ(mgr_->GetReserved(), 1);
  ASSERT_EQ(mgr_->CancelProduction(Origin(531), ctx_), 1);
  EXPECT_EQ(product->GetDestroyed(), 1);
  EXPECT_EQ(product->GetDestroyedReason(), 22);
}

TEST_F(ManuMgrTest, SetDestinationMovesTheListedObjectsUntilOneIsMissing) {
  GameObj* there = fixture_.NewSystem(1);
  SetPointCost(fac::kDefense22, 4);
  AddYard(4, kProcFacilIdle);
  GameObj* a = AddProduct(fac::kDefense22);
  GameObj* b = AddProduct(fac::kDefense22);
  // The missing object sits between two real ones, so the outcome shows where the walk stops: the
  // first has moved and is not put back, the third is untouched. The target is set even though the
  // call returns 0.
  const DestinationEntry entries[] = {{a->GetKey(), there->GetKey()},
                                      {ObjectKey::Make(0x22, 0x777), there->GetKey()},
                                      {b->GetKey(), there->GetKey()}};
  EXPECT_EQ(mgr_->SetDestination(Origin(532, 1, there->GetKey()), entries, ctx_), 0);
  EXPECT_EQ(mgr_->GetTargetKey(), there->GetKey());
  EXPECT_EQ(a->GetParent(), there);
  EXPECT_EQ(b->GetParent(), system_);

  const DestinationEntry rest[] = {{b->GetKey(), there->GetKey()}};
  EXPECT_EQ(mgr_->SetDestination(Origin(532, 1, there->GetKey()), rest, ctx_), 1);
  EXPECT_EQ(b->GetParent(), there);
}

TEST_F(ManuMgrTest, RestoreDestinationPutsTheTargetBackThenEachRecordedProductUnderItsParentUntilOneIsMissing) {
  GameObj* there = fixture_.NewSystem(1);
  GameObj* elsewhere = fixture_.NewSystem(1);
  SetPointCost(fac::kDefense22, 4);
  AddYard(4, kProcFacilIdle);
  GameObj* a = AddProduct(fac::kDefense22);
  GameObj* b = AddProduct(fac::kDefense22, elsewhere);
  // Read before the first SetDestination, which overwrites the target; afterwards the manager no
  // longer has the old value to give back.
  const ObjectKey first_target = mgr_->GetTargetKey();
  ObjectKeyPairSet parents;
  // Pairs are the parent first and the product second. The two products have different parents, so
  // a restore that sent everything to one place would fail.
  ASSERT_EQ(parents.InsertPair(system_->GetKey(), a->GetKey()), 1);
  ASSERT_EQ(parents.InsertPair(elsewhere->GetKey(), b->GetKey()), 1);
  const DestinationEntry sent[] = {{a->GetKey(), there->GetKey()}, {b->GetKey(), there->GetKey()}};
  ASSERT_EQ(mgr_->SetDestination(Origin(532, 1, there->GetKey()), sent, ctx_), 1);
  ASSERT_EQ(a->GetParent(), there);
  ASSERT_EQ(b->GetParent(), there);

  EXPECT_EQ(mgr_->RestoreDestination(parents, first_target, ctx_), 1);
  EXPECT_EQ(mgr_->GetTargetKey(), first_target);
  EXPECT_EQ(a->GetParent(), system_);
  EXPECT_EQ(b->GetParent(), elsewhere) << "each product goes back under its own recorded parent";

  // A recorded product that is gone stops the walk in set order: the target is back, the products after
  // it stay where they are.
  ASSERT_EQ(mgr_->SetDestination(Origin(532, 1, there->GetKey()), sent, ctx_), 1);
  ObjectKeyPairSet with_gap;
  // The three pairs share one parent, so the expected result depends on the set giving the missing
  // product after the first product and before the last. A change to the ordering of the set would
  // change which products come back.
  ASSERT_EQ(with_gap.InsertPair(system_->GetKey(), a->GetKey()), 1);
  ASSERT_EQ(with_gap.InsertPair(system_->GetKey(), ObjectKey::Make(0x22, 0x777)), 1);
  ASSERT_EQ(with_gap.InsertPair(system_->GetKey(), b->GetKey()), 1);
  EXPECT_EQ(mgr_->RestoreDestination(with_gap, first_target, ctx_), 0);
  EXPECT_EQ(mgr_->GetTargetKey(), first_target);
  EXPECT_EQ(a->GetParent(), system_);
  EXPECT_EQ(b->GetParent(), there);
}

// ---------------------------------------------------------------------------------------------------------
// The manager's own state

TEST_F(ManuMgrTest, ChangesOfTheManagerItself) {
  struct Case {
    const char* what;
    std::function<void(ManuMgrTest&)> change;
    int32_t queue_destroyed;
    int32_t control_kind;
  };
  // Losing control and losing Existing both destroy the queue and clear the reserve flag, the
  // latter also moving the manager to side 3. The renaming is the counter-example: an ordinary
  // change must leave queue, flag and side alone.
  const Case cases[] = {
      {"a change of control", [](ManuMgrTest& t) { t.mgr_->SetControlKind(2, t.ctx_); }, 1, 2},
      {"losing Existing", [](ManuMgrTest& t) { t.mgr_->SetCreated(0, t.ctx_); }, 1, 3},
      {"a renaming", [](ManuMgrTest& t) { t.mgr_->SetName("Docks", t.ctx_); }, 0, 1},
  };
  SetPointCost(fac::kDefense22, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseNewPlace();
    EXPECT_EQ(mgr_->GetTargetKey(), system_->GetKey());  // set when the manager was Created
    AddYard(4, kProcFacilIdle);
    GameObj* product = AddProduct(fac::kDefense22);
    // Set beforehand so that the clearing can be seen; it would otherwise be 0 in each case.
    mgr_->SetReserved(1, ctx_);
    c.change(*this);
    EXPECT_EQ(product->GetDestroyed(), c.queue_destroyed);
    EXPECT_EQ(mgr_->GetReserved(), c.queue_destroyed ? 0 : 1);
    EXPECT_EQ(mgr_->GetControlKind(), c.control_kind);
  }
}

TEST_F(ManuMgrTest, FormatNameShowsTheQueueLengthAndTheProductType) {
  SetPointCost(fac::kDefense22, 4);
  MutableRecord(fac::kDefense22)->SetName("Patrol post");
  mgr_->SetName("Docks", ctx_);
  struct Case {
    int32_t code;
    bool with_products;
    std::string text;
  };
  // Code 6 gives the queue length, 5 the type name of the current product and 1 the manager's own
  // name. Without a product the length is "0" but the type name is empty. Rows without products
  // must stay first, since the products added for the later rows remain in the queue.
  const Case cases[] = {{6, false, "0"}, {5, false, ""}, {1, false, "Docks"},
                        {6, true, "2"},  {5, true, "Patrol post"}, {1, true, "Docks"}};
  AddYard(4, kProcFacilIdle);
  for (const Case& c : cases) {
    // The count keeps this from running again: two products are added at the first row that wants
    // them, and the following rows still see a length of 2.
    if (c.with_products && mgr_->GetRemainingGameObjCount() == 0) {
      AddProduct(fac::kDefense22);
      AddProduct(fac::kDefense22);
    }
    // Starting with a bracket shows that the text is appended and that what was already in the
    // string is kept.
    std::string out = "[";
    mgr_->FormatName(out, c.code, 0);
    EXPECT_EQ(out, "[" + c.text) << c.code << " " << c.with_products;
  }
}

TEST_F(ManuMgrTest, QueueQueries) {
  SetPointCost(fac::kDefense22, 4);
  AddYard(4, kProcFacilIdle);
  GameObj* product = AddProduct(fac::kDefense22);
  EXPECT_EQ(mgr_->QueueHasKey(product->GetKey()), 1);
  EXPECT_EQ(mgr_->FindProduct(), product);
  ObjectKeyValueSet copy;
  // Copying fills a set of the caller and reports success with 1. On a view the same call returns
  // 0, so the caller must check before using the copy.
  ASSERT_EQ(mgr_->CopyQueueKeys(&copy), 1);
  EXPECT_TRUE(copy.Equals(mgr_->GetQueueKeys()));

  // A view has no queue of its own.
  const auto* view = dynamic_cast<const ManuMgr*>(mgr_->GetView(kAllianceView));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetQueueKeys().Size(), 0u);
  EXPECT_EQ(view->QueueHasKey(product->GetKey()), 0);
  EXPECT_EQ(view->CopyQueueKeys(&copy), 0);
}

TEST_F(ManuMgrTest, Validate) {
  struct Case {
    const char* what;
    // Builds the manager to be judged and returns it as const, which lets a view stand in the same
    // table as the real manager.
    std::function<const ManuMgr*(ManuMgrTest&)> make;
    int32_t valid;
  };
  const Case cases[] = {
      {"a new manager", [](ManuMgrTest& t) -> const ManuMgr* { return t.mgr_; }, 1},
      {"a manager with a product", [](ManuMgrTest& t) -> const ManuMgr* {
         t.AddYard(4, kProcFacilIdle);
         t.AddProduct(fac::kDefense22);
         return t.mgr_;
       }, 1},
      {"its view", [](ManuMgrTest& t) -> const ManuMgr* {
         t.AddYard(4, kProcFacilIdle);
         t.AddProduct(fac::kDefense22);
         return dynamic_cast<const ManuMgr*>(t.mgr_->GetView(kEmpireView));
       }, 1},
      {"a count that disagrees with the queue", [](ManuMgrTest& t) -> const ManuMgr* {
         // Only the stored count is changed; the queue stays empty, so 1 against 0 entries must be
         // found by validation.
         t.mgr_->SetRemainingGameObjCount(1, t.ctx_);
         return t.mgr_;
       }, 0},
      // A manager made without its type record fails the GameObj part.
      {"a manager without a type record", [](ManuMgrTest& t) -> const ManuMgr* {
         // Constructed directly instead of through the fixture, so it gets no type key with a
         // record behind it. It is still placed, Created and Completed below, which leaves the
         // record as the reason for the failure.
         auto manager = std::make_unique<ConstructionYardManuMgr>();
         ManuMgr* placed = t.fixture_.world().InitializeNewOf(std::move(manager), 1);
         placed->MoveTo(t.system_->GetKey(), t.ctx_);
         placed->SetCreated(1, t.ctx_);
         placed->SetCompleted(1, t.ctx_);
         return placed;
       }, 0},
  };
  SetPointCost(fac::kDefense22, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseNewPlace();
    const ManuMgr* manager = c.make(*this);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->Validate(), c.valid);
  }

  // A valid manager with nothing missing but its place: out of its system it fails, back in it passes.
  UseNewPlace();
  ASSERT_EQ(mgr_->Validate(), 1);
  // Detaching only takes the manager out of its parent. The object lives on, so the same pointer
  // can be validated without a place and then attached again.
  ASSERT_EQ(mgr_->Detach(), 1);
  ASSERT_EQ(mgr_->GetParent(), nullptr);
  EXPECT_EQ(mgr_->Validate(), 0);
  ASSERT_EQ(system_->AttachChild(mgr_, nullptr), 1);
  EXPECT_EQ(mgr_->Validate(), 1);
}

TEST_F(ManuMgrTest, SaveLoadAndChecksumRoundTrip) {
  SetPointCost(fac::kDefense22, 4);
  AddYard(4, kProcFacilIdle);
  AddProduct(fac::kDefense22);
  // One point of 4 and the reserve flag give the saved form values other than 0, so a field lost
  // in loading shows up in the comparisons.
  mgr_->AddPoint(ctx_);
  mgr_->SetReserved(1, ctx_);
  io::MemoryWriter writer(1 << 16);
  ASSERT_EQ(mgr_->Write(writer), 1);
  // Copied out of the writer, so that the same bytes can feed the reader and later be compared
  // with the second save.
  const std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());
  Crc32 crc;
  ASSERT_EQ(mgr_->AddToCrc(crc), 1);

  // The manager records are added again after the second fixture is made, so that they are present
  // for the loaded manager too. That manager is a plain local object and is not entered into a
  // world.
  test::FacilitiesFixture other;
  AddManagerRecords();
  ConstructionYardManuMgr loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Read(reader), 1);
  EXPECT_EQ(loaded.GetCompletedPointCount(), 1);
  EXPECT_EQ(loaded.GetRequiredPointCount(), 4);
  EXPECT_EQ(loaded.GetReserved(), 1);
  EXPECT_EQ(loaded.GetProductName(), mgr_->GetProductName());
  EXPECT_EQ(loaded.GetQueueKeys().Size(), 1u);
  // Saving the loaded manager again must give the same bytes. This also covers saved fields that
  // are not compared one by one above.
  io::MemoryWriter again(1 << 16);
  ASSERT_EQ(loaded.Write(again), 1);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), again.GetBytes().begin(), again.GetBytes().end()));
  Crc32 loaded_crc;
  loaded.AddToCrc(loaded_crc);
  EXPECT_EQ(loaded_crc.Value(), crc.Value());

  // The name is saved but not checksummed.
  loaded.SetProductName("Other", NotifyContext());
  // A fresh sum is used each time, because AddToCrc adds to what the object already holds.
  Crc32 renamed_crc;
  loaded.AddToCrc(renamed_crc);
  EXPECT_EQ(renamed_crc.Value(), crc.Value());
}

}  // namespace
}  // namespace qor
