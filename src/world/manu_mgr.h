// Build-queue managers: one per system and manufacturing kind, turning facility points into products.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/base/exact_cast.h"
#include "core/base/check_result.h"
#include "core/objects/game_obj.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "core/objects/property.h"

namespace qor {

// What the property lines post, declared only (see ui_notif.h); the rows are in manu_notifs.h.
class UiNotif160;
class UiNotif161;
class UiNotif162;
class UiNotif163;
class UiNotif320;
class UiNotif321;
class UiNotif400;
class UiNotif520;

class ProcFacil;
struct OrderOrigin;

// One product of a build order: the place where it comes into being and its type.
struct ManufactureEntry {
  ObjectKey location;
  TypeKey type;
};

// One queued object of a destination order and the place it is sent to.
struct DestinationEntry {
  ObjectKey object;
  ObjectKey destination;
};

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

// The build queue of one system for one manufacturing kind. Its objects under construction name it as
// their builder; it spends the points its facilities deliver on the current product (the first buildable
// queued key) and carries points beyond a product's need over to the next. Order checks and commands
// run on the master; the saved queue lives in the master's record only.
class ManuMgr : public GameObj {
 public:
  static constexpr int32_t kCancelledReason = 22;

  ~ManuMgr() override = default;

  QOR_PROPERTIES(ManuMgr);
  QOR_INT(RemainingGameObjCount, int32_t, remaining_game_obj_count_, Posts<UiNotif160>(), Hooked());
  QOR_INT(CompletedPointCount, int32_t, completed_point_count_, Posts<UiNotif161>(), Hooked());
  QOR_INT(OverflowPointCount, int32_t, overflow_point_count_, NotifName("(ManuMgrOverflowPointCountNotif)"));
  // Posts a nullable key pair: an unset seed key is 0, not the null key.
  QOR_VALUE(SeedKey, TypeKey, seed_key_, Posts<UiNotif400>(), Hooked(), OwnNotif());
  QOR_INT(RequiredPointCount, int32_t, required_point_count_, Posts<UiNotif162>());
  QOR_INT(TotalRequiredPointCount, int32_t, total_required_point_count_,
          NotifName("(ManuMgrTotalRequiredPointCountNotif)"));
  // An int field that is told as a flag.
  QOR_INT(Reserved, int32_t, reserved_, Posts<UiNotif163>(), OwnNotif());
  QOR_KEY(ProductKey, product_key_, Posts<UiNotif320>(), Hooked());
  QOR_KEY(DeploymentKey, deployment_key_, Posts<UiNotif321>());
  QOR_KEY(TargetKey, target_key_, Hooked());
  // The current product's name; "" without one. The setter compares the strings and stores a copy. It
  // follows the other fields in the saved form and is not checksummed.
  QOR_VALUE(ProductName, std::string, product_name_, Posts<UiNotif520>(), Hooked(), OwnNotif(), NotSaved());
  QOR_END_PROPERTIES();

  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  // The GameObj part, and on the master a queue as large as RemainingGameObjCount.
  int32_t Validate() const override;
  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeBase(side, ctx); }
  std::unique_ptr<GameObjData> NewData() const override { return std::make_unique<ManuMgrData>(); }
  int32_t IsPermanent() const override { return 1; }
  int32_t InheritsObservation() const override { return 0; }
  // Every manager takes 531, 532 and 534, and the build order of its kind (construction yard 528,
  // shipyard 529 and 533, training facility 530); any other code is (1, 0x17).
  int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const override;
  int32_t CheckCommandAllowed(int32_t selection, int32_t command_code, CheckResult* out) const override;
  // Code 6: RemainingGameObjCount in decimal; code 5: the name of SeedKey's type record; else the
  // GameObj forms.
  void FormatName(std::string& out, int32_t code, uint8_t escape) const override;
  // The GameObj hook, then (once Created) every queued object destroyed and Reserved cleared.
  int32_t OnControlKindChanged(int32_t old_side, int32_t new_side, const NotifyContext& ctx) override;
  // The GameObj hook, then TargetKey := the own system's key.
  int32_t OnCreatedChanged(int32_t flag, const NotifyContext& ctx) override;
  // The GameObj hook; on losing Existing the queue is destroyed, the manager falls to side 3 and
  // Reserved is cleared.
  int32_t OnExistingChanged(int32_t flag, const NotifyContext& ctx) override;

  // ---- order checks ----
  // The Rule forms run GameObj::CheckOrderForSide first and answer 0 with (1, 1) when a check cannot
  // be made; the plain forms preset no objection and turn a failed rule into (1, 1). A refusal is an
  // answer of 1 with the reason in `out`.
  // (0xA0, 3) when no serving facility is free of Suspended.
  virtual int32_t CheckManufactureRule(const OrderOrigin& origin, CheckResult* out) const;
  virtual int32_t CheckManufacture(const OrderOrigin& origin, CheckResult* out) const;
  // (0xA0, 1) without a product, else the product's own rename rule for a rename order (515).
  virtual int32_t CheckRenameProductRule(const OrderOrigin& origin, const std::string& name,
                                         CheckResult* out) const;
  virtual int32_t CheckRenameProduct(const OrderOrigin& origin, const std::string& name, CheckResult* out) const;
  // (0xA0, 1) without a product.
  virtual int32_t CheckCancelRule(const OrderOrigin& origin, CheckResult* out) const;
  virtual int32_t CheckCancel(const OrderOrigin& origin, CheckResult* out) const;
  virtual int32_t CheckReserveRule(const OrderOrigin& origin, int32_t value, CheckResult* out) const;
  virtual int32_t CheckReserve(const OrderOrigin& origin, int32_t value, CheckResult* out) const;
  // The Rule form is the general order check only: a destination order is offered (and validated) before
  // its target is picked. The plain form adds (1, 1) unless the order's target key names an object the
  // ordering side sees.
  virtual int32_t CheckDestinationRule(const OrderOrigin& origin, CheckResult* out) const;
  virtual int32_t CheckDestination(const OrderOrigin& origin, CheckResult* out) const;
  // The rename check the interface asks before it offers a rename order (533) of the product to the
  // side that holds the manager.
  int32_t CheckRenameOrderOnProduct(const std::string& name, CheckResult* out) const;

  // The kind's build order: 528 construction yard, 529 shipyard, 530 training facility.
  virtual int32_t GetManufactureOrderCode() const = 0;
  // 0 shipyard, 1 construction yard, 2 training facility.
  virtual int32_t GetManufacturingKind() const = 0;

  // ---- commands ----
  // The checks of these entries are the orders' (see CreateProducts and SetDestination).
  // Destroys the queue, then creates the listed products.
  virtual int32_t Manufacture(const OrderOrigin& origin, std::span<const ManufactureEntry> entries,
                              const NotifyContext& ctx);
  // With no objection from CheckRenameProduct and a product: ProductName := name.
  virtual int32_t RenameProduct(const OrderOrigin& origin, const std::string& name, const NotifyContext& ctx);
  // With no objection from CheckCancel: destroys the queue.
  virtual int32_t CancelProduction(const OrderOrigin& origin, const NotifyContext& ctx);
  // With no objection from CheckReserve: Reserved := value.
  virtual int32_t Reserve(const OrderOrigin& origin, int32_t value, const NotifyContext& ctx);
  // TargetKey := the order's target key, then every listed object moves to its destination; stops
  // with 0 at the first object not found or move that fails.
  virtual int32_t SetDestination(const OrderOrigin& origin, std::span<const DestinationEntry> entries,
                                 const NotifyContext& ctx);
  // Puts a destination back as it was before a destination order ran: TargetKey := target through its
  // setter, then each recorded product (second key) moves back under its recorded parent (first key), in
  // set order; stops with 0 at the first product not found or move that fails.
  int32_t RestoreDestination(const ObjectKeyPairSet& parents, ObjectKey target, const NotifyContext& ctx);

  // A Usable manufacturing facility of this kind and ControlKind at the manager's system.
  int32_t FacilityServes(const GameObj& facility) const;
  int32_t CountFacilities(int32_t with_suspended) const;
  int32_t HasFacility(int32_t with_suspended) const { return CountFacilities(with_suspended) > 0 ? 1 : 0; }

  // The queue; views have none and see an empty one (QueueHasKey and CopyQueueKeys answer 0 there).
  const ObjectKeyValueSet& GetQueueKeys() const;
  int32_t QueueHasKey(ObjectKey key) const;
  // The campaign check: a unit in production must be on its builder's queue.
  int32_t QueueHoldsUnit(ObjectKey unit) const override { return QueueHasKey(unit); }
  int32_t CopyQueueKeys(ObjectKeyValueSet* out) const;
  // The master of the current product; null without one.
  GameObj* FindProduct() const;

  // For each entry in order: a new object of the type under the location, for the manager's
  // ControlKind, Created but not Completed, with this manager as its builder. The objects join the
  // queue when their change events come back. Any type key is built as given: which types a side may
  // build, and where, is for the orders to check.
  int32_t CreateProducts(std::span<const ManufactureEntry> entries, const NotifyContext& ctx);
  // One finished point from a serving facility.
  int32_t AddPoint(const NotifyContext& ctx);
  // The object joined or left the queue; picks the product again.
  int32_t UpdateQueueMembership(ObjectKey key, const NotifyContext& ctx);
  int32_t OnProductMoved(ObjectKey key, const NotifyContext& ctx);
  // The product moved: DeploymentKey follows its parent. Other objects change nothing.
  int32_t OnProductParentChanged(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent,
                                 const NotifyContext& ctx);
  // A product's Completed changed: the queue is updated and the overflow carried into the next product.
  int32_t OnProductStateChanged(ObjectKey key, int32_t value, const NotifyContext& ctx);
  // Wakes or idles serving facilities until as many work as points are still needed; without any
  // serving facility the whole queue is destroyed.
  int32_t AdjustFacilities(const NotifyContext& ctx);
  int32_t CancelQueue(const NotifyContext& ctx);

  // ---- estimates (result preset to no objection, then the refusals of domain 0xA0) ----
  int32_t GetProductionRate(CheckResult& result, int32_t& rate) const;
  int32_t CountPointsWithin(int32_t days, int32_t with_progress, CheckResult& result, int32_t& points) const;
  int32_t EstimateBuildDays(TypeKey type, int32_t count, int32_t with_progress, CheckResult& result,
                            int32_t& days) const;
  int32_t EstimateNewBuildDays(TypeKey type, int32_t count, CheckResult& result, int32_t& days) const {
    return EstimateBuildDays(type, count, 0, result, days);
  }
  // Days until the queued key (its 1-based place in key order, every place at the current product's
  // cost) is built; (0xA0, 1) for an empty queue, (0xA0, 5) for a key not in it. Only a copy that
  // follows its master (visibility mode 1) estimates.
  int32_t EstimateQueuePositionDays(ObjectKey key, CheckResult& result, int32_t& days) const;
  // The same for the last key of the queue.
  int32_t EstimateQueueEndDays(CheckResult& result, int32_t& days) const;

  virtual int32_t OnRemainingGameObjCountChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnCompletedPointCountChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnSeedKeyChanged(TypeKey old_value, TypeKey new_value, const NotifyContext& ctx);
  virtual int32_t OnProductKeyChanged(ObjectKey old_value, ObjectKey new_value, const NotifyContext& ctx);
  virtual int32_t OnTargetKeyChanged(ObjectKey old_value, ObjectKey new_value, const NotifyContext& ctx);
  // Renames the product; without one only the empty name succeeds.
  virtual int32_t OnProductNameChanged(std::string old_value, std::string new_value, const NotifyContext& ctx);
  virtual int32_t SeedKeyNotif(TypeKey old_value, TypeKey new_value, const NotifyContext& ctx);
  virtual int32_t ReservedNotif(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t ProductNameNotif(std::string old_value, std::string new_value, const NotifyContext& ctx);

 protected:
  ManuMgr() = default;

 private:
  const ManuMgrData* GetManuMgrData() const { return ExactOrDynamicCast<const ManuMgrData>(GetData()); }
  ManuMgrData* MutableManuMgrData() { return ExactOrDynamicCast<ManuMgrData>(MutableData()); }
  int32_t IsBuilding(const GameObj& object) const;
  int32_t RecomputeTotalRequired(const NotifyContext& ctx);
  int32_t ChooseProduct(const NotifyContext& ctx);
  // SeedKey := the type key of the product's record; the null key without a product.
  int32_t RecomputeSeedKey(const NotifyContext& ctx);
  int32_t RecomputeDeploymentKey(const NotifyContext& ctx);
  int32_t CompleteProduct(const NotifyContext& ctx);
  // TargetKey := target, then every entry's object moves to its destination; 0 at the first object not
  // found or move that fails.
  int32_t MoveToDestination(ObjectKey target, std::span<const DestinationEntry> entries, const NotifyContext& ctx);
  // Serving, not Suspended facilities in the state, in key order.
  int32_t ForEachWorking(int32_t state, ProcFacil** best, bool largest) const;
  // The queue the two queue estimates count places in, after setting result and days to accepted and 0;
  // null when they stop at once with 1: an empty queue ((0xA0, 1)) or a copy that does not follow its master.
  const ObjectKeyValueSet* EstimatedQueue(CheckResult& result, int32_t& days) const;
  // The estimate of the queue up to its `place`-th key (1-based) at the current product's cost.
  int32_t EstimateQueuePlaceDays(int64_t place, CheckResult& result, int32_t& days) const;

};

template <uint32_t kCode, int32_t kKind, int32_t kOrder>
class ManuMgrOf final : public ManuMgr {
 public:
  static constexpr uint32_t kTypeCode = kCode;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<ManuMgrOf>(); }
  int32_t GetManufacturingKind() const override { return kKind; }
  int32_t GetManufactureOrderCode() const override { return kOrder; }
};

using ConstructionYardManuMgr = ManuMgrOf<type_code::kConstructionYardManuMgr, 1, 528>;
using ShipyardManuMgr = ManuMgrOf<type_code::kShipyardManuMgr, 0, 529>;
using TrainingFacilManuMgr = ManuMgrOf<type_code::kTrainingFacilManuMgr, 2, 530>;

}  // namespace qor
