// Build-queue managers: one per system and manufacturing kind, turning facility points into products.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/check_result.h"
#include "core/game_obj.h"
#include "core/object_key.h"
#include "core/object_key_set.h"
#include "core/property_decl.h"

namespace qor {

class ProcFacil;

// The master's record: the GameObj record, then the keys of the objects under construction.
class ManuMgrData : public GameObjData {
 public:
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  ObjectKeyValueSet& Queue() { return queue_; }
  const ObjectKeyValueSet& Queue() const { return queue_; }

 private:
  ObjectKeyValueSet queue_;
};

class ManuMgr : public GameObj {
 public:
  static constexpr int32_t kDomain = 0xA0;
  static constexpr int32_t kCancelledReason = 22;

  ~ManuMgr() override = default;

  QOR_INT_PROPERTY(RemainingGameObjCount);
  QOR_INT_PROPERTY(CompletedPointCount);
  QOR_INT_PROPERTY(OverflowPointCount);
  QOR_VALUE_PROPERTY(TypeKey, SeedKey);
  QOR_INT_PROPERTY(RequiredPointCount);
  QOR_INT_PROPERTY(TotalRequiredPointCount);
  QOR_INT_PROPERTY(Reserved);
  QOR_KEY_PROPERTY(ProductKey);
  QOR_KEY_PROPERTY(DeploymentKey);
  QOR_KEY_PROPERTY(TargetKey);
  const std::string& GetProductName() const { return product_name_; }
  int32_t SetProductName(const std::string& name, const NotifyContext& ctx);

  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  int32_t Validate() const override;
  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeBase(side, ctx); }
  std::unique_ptr<GameObjData> NewData() const override { return std::make_unique<ManuMgrData>(); }
  int32_t IsPermanent() const override { return 1; }
  int32_t InheritsObservation() const override { return 0; }

  // 0 shipyard, 1 construction yard, 2 training facility.
  virtual int32_t GetManufacturingKind() const = 0;
  virtual int32_t GetManufactureOrderCode() const = 0;

  // A Usable manufacturing facility of this kind and ControlKind at the manager's system.
  int32_t FacilityServes(const GameObj& facility) const;
  int32_t CountFacilities(int32_t with_suspended) const;
  int32_t HasFacility(int32_t with_suspended) const { return CountFacilities(with_suspended) > 0 ? 1 : 0; }

  // The queue; views have none and see an empty one.
  const ObjectKeyValueSet& GetQueueKeys() const;
  int32_t QueueHasKey(ObjectKey key) const;

  // One finished point from a serving facility.
  int32_t AddPoint(const NotifyContext& ctx);
  // The object joined or left the queue; picks the product again.
  int32_t UpdateQueueMembership(ObjectKey key, const NotifyContext& ctx);
  int32_t OnProductMoved(ObjectKey key, const NotifyContext& ctx);
  // A product's Completed changed: the queue is updated and the overflow carried into the next product.
  int32_t OnProductStateChanged(ObjectKey key, int32_t value, const NotifyContext& ctx);
  // Wakes or idles serving facilities until as many work as points are still needed; without any
  // serving facility the whole queue is destroyed.
  int32_t AdjustFacilities(const NotifyContext& ctx);
  int32_t CancelQueue(const NotifyContext& ctx);

  int32_t GetProductionRate(CheckResult& result, int32_t& rate) const;
  int32_t CountPointsWithin(int32_t days, int32_t with_progress, CheckResult& result, int32_t& points) const;
  int32_t EstimateBuildDays(TypeKey type, int32_t count, int32_t with_progress, CheckResult& result,
                            int32_t& days) const;
  int32_t EstimateNewBuildDays(TypeKey type, int32_t count, CheckResult& result, int32_t& days) const {
    return EstimateBuildDays(type, count, 0, result, days);
  }

  virtual int32_t OnRemainingGameObjCountChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnCompletedPointCountChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnOverflowPointCountChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnSeedKeyChanged(TypeKey old_value, TypeKey new_value, const NotifyContext& ctx);
  virtual int32_t OnRequiredPointCountChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnTotalRequiredPointCountChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnReservedChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnProductKeyChanged(ObjectKey old_value, ObjectKey new_value, const NotifyContext& ctx);
  virtual int32_t OnDeploymentKeyChanged(ObjectKey old_value, ObjectKey new_value, const NotifyContext& ctx);
  virtual int32_t OnTargetKeyChanged(ObjectKey old_value, ObjectKey new_value, const NotifyContext& ctx);
  virtual int32_t RemainingGameObjCountNotif(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t CompletedPointCountNotif(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OverflowPointCountNotif(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t SeedKeyNotif(TypeKey old_value, TypeKey new_value, const NotifyContext& ctx);
  virtual int32_t RequiredPointCountNotif(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t TotalRequiredPointCountNotif(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t ReservedNotif(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t ProductKeyNotif(ObjectKey old_value, ObjectKey new_value, const NotifyContext& ctx);
  virtual int32_t DeploymentKeyNotif(ObjectKey old_value, ObjectKey new_value, const NotifyContext& ctx);
  virtual int32_t TargetKeyNotif(ObjectKey old_value, ObjectKey new_value, const NotifyContext& ctx);

 protected:
  ManuMgr() = default;

 private:
  struct Props;
  ManuMgrData* GetManuMgrData() const { return dynamic_cast<ManuMgrData*>(GetData()); }
  int32_t IsBuilding(const GameObj& object) const;
  int32_t RecomputeTotalRequired(const NotifyContext& ctx);
  int32_t ChooseProduct(const NotifyContext& ctx);
  int32_t RecomputeDeploymentKey(const NotifyContext& ctx);
  int32_t CompleteProduct(const NotifyContext& ctx);
  // Serving, not Suspended facilities in the state, in key order.
  int32_t ForEachWorking(int32_t state, ProcFacil** best, bool largest) const;

  int32_t remaining_game_obj_count_ = 0;
  int32_t completed_point_count_ = 0;
  int32_t overflow_point_count_ = 0;
  TypeKey seed_key_;
  int32_t required_point_count_ = 0;
  int32_t total_required_point_count_ = 0;
  int32_t reserved_ = 0;
  ObjectKey product_key_;
  ObjectKey deployment_key_;
  ObjectKey target_key_;
  std::string product_name_;
};

template <uint32_t kCode, int32_t kKind, int32_t kOrder>
class ManuMgrOf final : public ManuMgr {
 public:
  uint32_t GetTypeCode() const override { return kCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<ManuMgrOf>(); }
  int32_t GetManufacturingKind() const override { return kKind; }
  int32_t GetManufactureOrderCode() const override { return kOrder; }
};

using ConstructionYardManuMgr = ManuMgrOf<type_code::kConstructionYardManuMgr, 1, 528>;
using ShipyardManuMgr = ManuMgrOf<type_code::kShipyardManuMgr, 0, 529>;
using TrainingFacilManuMgr = ManuMgrOf<type_code::kTrainingFacilManuMgr, 2, 530>;

}  // namespace qor
