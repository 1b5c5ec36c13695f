// Tests of the build-queue manager: points and overflow, loss of facilities, facility balance, estimates
// and the saved form.
#include "world/manu_mgr.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/object_type_db.h"
#include "core/save_stream.h"
#include "data/dat_record.h"
#include "support/synthetic_facilities.h"
#include "support/type_record_builder.h"
#include "world/proc_facility.h"

namespace qor {
namespace {

namespace fac = test::facilities;

class ManuMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    system_ = fixture_.NewSystem(1);
    ASSERT_NE(system_, nullptr);
    auto manager = std::make_unique<ConstructionYardManuMgr>();
    ASSERT_EQ(manager->Initialize(1, ctx_), 1);
    mgr_ = manager.release();  // owned by its parent from here on
    ASSERT_EQ(mgr_->MoveTo(system_->GetKey(), ctx_), 1);
  }

  // The invented defence types stand in for products; only their point cost matters here.
  void SetPointCost(TypeKey type, int32_t cost) {
    const DatRecord* record = GetObjectTypeDb()->FindRecord(type);
    ASSERT_NE(record, nullptr);
    // Records are only ever filled by reading: refill this one from its own words with word 22 replaced.
    test::RecordWords words;
    for (const RecordFieldRun& run : record->GetLayout()) {
      for (int label = run.first; label <= run.last; ++label) words[label] = label == 22 ? cost : record->GetWord(label);
    }
    ASSERT_TRUE(test::FillTypeRecord(const_cast<DatRecord&>(*record), type, words));
    ASSERT_EQ(record->GetWord(22), cost);
  }

  ProcFacil* AddYard(int32_t days, int32_t state) {
    auto* yard = dynamic_cast<ProcFacil*>(fixture_.NewFacility(fac::kConstructionYard, system_, 1));
    EXPECT_NE(yard, nullptr);
    yard->GetProcFacilData()->SetProcessingDays(days);
    yard->SetProcFacilState(state, ctx_);
    return yard;
  }

  // An object under construction that names the manager as its builder, queued as its change event would.
  GameObj* AddProduct(TypeKey type) {
    GameObj* product = fixture_.NewFacility(type, system_, 1, 1, 0);
    EXPECT_NE(product, nullptr);
    product->SetBuilderKey(mgr_->GetKey(), ctx_);
    EXPECT_EQ(mgr_->UpdateQueueMembership(product->GetKey(), ctx_), 1);
    return product;
  }

  test::FacilitiesFixture fixture_;
  NotifyContext ctx_;
  GameObj* system_ = nullptr;
  ManuMgr* mgr_ = nullptr;
};

TEST_F(ManuMgrTest, PointsCompleteProductsAndOverflowCarriesOver) {
  SetPointCost(fac::kDefense22, 10);
  SetPointCost(fac::kDefense23, 2);
  AddYard(4, kProcFacilIdle);
  GameObj* first = AddProduct(fac::kDefense22);
  GameObj* second = AddProduct(fac::kDefense23);
  EXPECT_EQ(mgr_->GetRemainingGameObjCount(), 2);
  EXPECT_EQ(mgr_->GetTotalRequiredPointCount(), 12);
  EXPECT_EQ(mgr_->GetProductKey(), first->GetKey());
  EXPECT_EQ(mgr_->GetRequiredPointCount(), 10);
  EXPECT_EQ(mgr_->GetDeploymentKey(), system_->GetKey());

  for (int i = 0; i < 9; ++i) ASSERT_EQ(mgr_->AddPoint(ctx_), 1);
  EXPECT_EQ(mgr_->GetCompletedPointCount(), 9);
  EXPECT_EQ(first->GetCompleted(), 0);
  mgr_->SetOverflowPointCount(3, ctx_);
  ASSERT_EQ(mgr_->AddPoint(ctx_), 1);  // 10 of 10
  EXPECT_EQ(first->GetCompleted(), 1);
  EXPECT_EQ(first->GetConstructed(), 1);

  // The completion comes back as a state change: the next product takes 2 of the 3 spare points.
  ASSERT_EQ(mgr_->OnProductStateChanged(first->GetKey(), 1, ctx_), 1);
  EXPECT_EQ(mgr_->GetProductKey(), second->GetKey());
  EXPECT_EQ(second->GetCompleted(), 1);
  EXPECT_EQ(mgr_->GetOverflowPointCount(), 1);

  ASSERT_EQ(mgr_->OnProductStateChanged(second->GetKey(), 1, ctx_), 1);
  EXPECT_EQ(mgr_->GetRemainingGameObjCount(), 0);
  EXPECT_FALSE(mgr_->GetProductKey().IsValid());
  EXPECT_EQ(mgr_->GetCompletedPointCount(), 0);
  EXPECT_EQ(mgr_->GetOverflowPointCount(), 0);
  EXPECT_EQ(mgr_->GetTargetKey(), system_->GetKey());
  EXPECT_EQ(mgr_->GetQueueKeys().Size(), 0u);
}

TEST_F(ManuMgrTest, LosingTheLastServingFacilityDestroysTheQueue) {
  SetPointCost(fac::kDefense22, 3);
  ProcFacil* yard = AddYard(4, kProcFacilIdle);
  GameObj* a = AddProduct(fac::kDefense22);
  GameObj* b = AddProduct(fac::kDefense22);
  ASSERT_EQ(mgr_->AdjustFacilities(ctx_), 1);
  EXPECT_EQ(a->GetDestroyed(), 0);
  yard->SetUsable(0, ctx_);
  EXPECT_EQ(mgr_->CountFacilities(1), 0);
  mgr_->AdjustFacilities(ctx_);
  for (GameObj* product : {a, b}) {
    EXPECT_EQ(product->GetDestroyed(), 1);
    EXPECT_EQ(product->GetDestroyedReason(), 22);
  }
}

TEST_F(ManuMgrTest, FastestIdleFacilitiesWakeFirst) {
  SetPointCost(fac::kDefense22, 5);
  AddYard(3, kProcFacilWaiting);
  AddYard(3, kProcFacilWaiting);
  AddYard(3, kProcFacilProcessing);
  std::vector<ProcFacil*> idle = {AddYard(4, kProcFacilIdle), AddYard(2, kProcFacilIdle),
                                  AddYard(3, kProcFacilIdle), AddYard(2, kProcFacilIdle)};
  AddProduct(fac::kDefense22);
  ASSERT_EQ(mgr_->AdjustFacilities(ctx_), 1);
  const int32_t expected[] = {kProcFacilIdle, kProcFacilWaiting, kProcFacilIdle, kProcFacilWaiting};
  for (size_t i = 0; i < idle.size(); ++i) EXPECT_EQ(idle[i]->GetProcFacilState(), expected[i]) << i;
}

TEST_F(ManuMgrTest, NothingNeededIdlesWaitingThenProcessingSlowestFirst) {
  ProcFacil* slow_waiting = AddYard(6, kProcFacilWaiting);
  ProcFacil* fast_waiting = AddYard(2, kProcFacilWaiting);
  ProcFacil* processing = AddYard(3, kProcFacilProcessing);
  ASSERT_EQ(mgr_->AdjustFacilities(ctx_), 1);
  for (ProcFacil* f : {slow_waiting, fast_waiting, processing}) EXPECT_EQ(f->GetProcFacilState(), kProcFacilIdle);
}

TEST_F(ManuMgrTest, EstimateBuildDays) {
  SetPointCost(fac::kDefense22, 6);
  CheckResult result;
  int32_t days = -1;
  // No serving facility at all, then only a suspended one.
  ASSERT_EQ(mgr_->EstimateBuildDays(fac::kDefense22, 1, 0, result, days), 1);
  EXPECT_EQ(result.domain, 0xA0);
  EXPECT_EQ(result.reason, 3);
  ProcFacil* yard = AddYard(4, kProcFacilIdle);
  yard->SetSuspended(1, ctx_);
  mgr_->EstimateBuildDays(fac::kDefense22, 1, 0, result, days);
  EXPECT_EQ(result.reason, 4);
  yard->SetSuspended(0, ctx_);
  yard->SetProcFacilState(kProcFacilIdle, ctx_);

  struct Case {
    int32_t count;
    int32_t days;
  };
  // Rate 25 per hundred days: six points need 24 days; twelve need 48.
  for (Case c : {Case{1, 24}, Case{2, 48}, Case{0, 0}}) {
    ASSERT_EQ(mgr_->EstimateNewBuildDays(fac::kDefense22, c.count, result, days), 1);
    EXPECT_EQ(result.reason, CheckResult::kNoObjection) << c.count;
    EXPECT_EQ(days, c.days) << c.count;
  }
  int32_t rate = 0;
  mgr_->GetProductionRate(result, rate);
  EXPECT_EQ(rate, 25);
}

TEST_F(ManuMgrTest, SaveLoadAndChecksumRoundTrip) {
  SetPointCost(fac::kDefense22, 4);
  AddYard(4, kProcFacilIdle);
  AddProduct(fac::kDefense22);
  mgr_->AddPoint(ctx_);
  io::MemoryWriter writer(1 << 16);
  ASSERT_EQ(mgr_->Write(writer), 1);
  const std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());
  Crc32 crc;
  ASSERT_EQ(mgr_->AddToCrc(crc), 1);

  test::FacilitiesFixture other;
  ConstructionYardManuMgr loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Read(reader), 1);
  EXPECT_EQ(loaded.GetCompletedPointCount(), 1);
  EXPECT_EQ(loaded.GetRequiredPointCount(), 4);
  EXPECT_EQ(loaded.GetQueueKeys().Size(), 1u);
  io::MemoryWriter again(1 << 16);
  ASSERT_EQ(loaded.Write(again), 1);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), again.GetBytes().begin(), again.GetBytes().end()));
  Crc32 loaded_crc;
  loaded.AddToCrc(loaded_crc);
  EXPECT_EQ(loaded_crc.Value(), crc.Value());
}

}  // namespace
}  // namespace qor
