// The base of every simulated object: identity, the master and two side views, the object tree, the
// common properties, the per-master data record, and the saved and checksummed form of one object.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/base/base_node.h"
#include "core/base/check_result.h"
#include "core/base/notify_context.h"
#include "core/base/object_key.h"
#include "core/base/timer_spec.h"
#include "core/base/vptr_recheck.h"
#include "core/objects/child_iterator.h"
#include "core/objects/property.h"

namespace qor {

class Crc32;
class DatRecord;
class GameObj;
class GameObjChildSet;
class ObjectEntry;
class ObjectKeySet;
struct OrderOrigin;

// What the property lines post, declared only (see ui_notif.h); the rows are in object_notifs.h.
class UiNotif100;
class UiNotif101;
class UiNotif102;
class UiNotif103;
class UiNotif104;
class UiNotif105;
class UiNotif106;
class UiNotif107;
class UiNotif302;
namespace io {
class istream;
class ostream;
}  // namespace io

// The accepted command codes of a class: command code -> 1.
using CommandCodeMap = std::map<int32_t, int32_t>;

// The eighteen state flags of every object (bit 10 is not assigned).
struct GameObjStateFlags {
  static constexpr uint32_t Usable = 1u << 0;
  static constexpr uint32_t Created = 1u << 1;
  static constexpr uint32_t Completed = 1u << 2;
  static constexpr uint32_t Destroyed = 1u << 3;
  static constexpr uint32_t Enroute = 1u << 4;
  static constexpr uint32_t EnrouteActive = 1u << 5;
  static constexpr uint32_t Existing = 1u << 6;
  static constexpr uint32_t ObservedByAlliance = 1u << 7;
  static constexpr uint32_t ObservedByEmpire = 1u << 8;
  static constexpr uint32_t Damaged = 1u << 9;
  static constexpr uint32_t HyperdriveActive = 1u << 11;
  static constexpr uint32_t Autorouting = 1u << 12;
  static constexpr uint32_t AutoscrapRequest = 1u << 13;
  static constexpr uint32_t Locked = 1u << 14;
  static constexpr uint32_t ReadyForDelete = 1u << 15;
  static constexpr uint32_t Constructed = 1u << 16;
  static constexpr uint32_t Deployed = 1u << 17;
};

// Visibility modes of a copy (status bits 0-3).
inline constexpr int32_t kVisibilityFollows = 1;
inline constexpr int32_t kVisibilityFrozen = 2;
inline constexpr int32_t kVisibilityAlways = 3;

// DestroyedReason codes the base class itself uses.
inline constexpr int32_t kDestroyedControlLost = 3;
inline constexpr int32_t kDestroyedExcess = 4;
inline constexpr int32_t kDestroyedScrapped = 20;
inline constexpr int32_t kDestroyedAutoscrap = 21;

// Per-master record that never reaches the views; classes derive their own kinds.
class GameObjData {
 public:
  GameObjData() = default;
  virtual ~GameObjData() = default;

  // BattleSlot, LockCount, DeploymentLocationKey, HyperdriveTimer; subclasses append their fields.
  virtual int32_t Read(io::istream& in);
  virtual int32_t Write(io::ostream& out) const;
  virtual int32_t AddToCrc(Crc32& crc) const;
  virtual int32_t Validate() const { return 1; }

  int32_t GetBattleSlot() const { return battle_slot_; }
  void SetBattleSlot(int32_t slot) { battle_slot_ = slot; }
  int32_t GetLockCount() const { return lock_count_; }
  void SetLockCount(int32_t count) { lock_count_ = count; }
  ObjectKey GetDeploymentLocationKey() const { return deployment_location_key_; }
  void SetDeploymentLocationKey(ObjectKey key) { deployment_location_key_ = key; }
  TimerSpec* GetHyperdriveTimer() { return &hyperdrive_timer_; }
  const TimerSpec* GetHyperdriveTimer() const { return &hyperdrive_timer_; }

 private:
  int32_t battle_slot_ = 0;
  int32_t lock_count_ = 0;
  ObjectKey deployment_location_key_;
  TimerSpec hyperdrive_timer_;
};

// Tree links and the status word every copy carries.
class GameObjRoot : public IdNode {
 public:
  static constexpr uint32_t kStatusBit31 = 0x80000000u;
  static constexpr uint32_t kVisibilityMask = 0x0Fu;
  static constexpr uint32_t kViewIndexMask = 0x30u;
  static constexpr uint32_t kControlKindMask = 0xC0u;
  static constexpr uint32_t kDestroyedAckBit = 0x100u;

  ~GameObjRoot() override = default;

  virtual uint32_t GetTypeCode() const = 0;
  // Every class is summed; static, so the checksum walk pays nothing per object for asking (not even the
  // sanitized build's check of the object's type).
  static int32_t IsChecksummed() { return 1; }
  // Asks the parent chain; without a parent the null key.
  virtual int32_t GetLocationKey(ObjectKey* out) const = 0;
  virtual int32_t IsUnderSideRoot() const = 0;
  virtual int32_t Read(io::istream& in) = 0;
  virtual int32_t Write(io::ostream& out) const = 0;
  virtual int32_t AddToCrc(Crc32& crc) const = 0;
  virtual int32_t Validate() const = 0;

  // The accessors the checksum, save and load walks ask of every copy read their own fields alone
  // (QOR_NO_VPTR_RECHECK), here and in the classes below.
  QOR_NO_VPTR_RECHECK uint32_t GetStatusWord() const { return status_; }
  QOR_NO_VPTR_RECHECK int32_t GetVisibilityMode() const { return static_cast<int32_t>(status_ & kVisibilityMask); }
  void SetVisibilityMode(int32_t mode) {
    status_ = (status_ & ~kVisibilityMask) | (mode & kVisibilityMask);
    MarkChanged();
  }
  QOR_NO_VPTR_RECHECK int32_t GetViewIndex() const { return static_cast<int32_t>((status_ & kViewIndexMask) >> 4); }
  void SetViewIndex(int32_t index) {
    status_ = (status_ & ~kViewIndexMask) | ((static_cast<uint32_t>(index) << 4) & kViewIndexMask);
    MarkChanged();
  }
  QOR_NO_VPTR_RECHECK int32_t GetControlKind() const { return static_cast<int32_t>((status_ & kControlKindMask) >> 6); }
  QOR_NO_VPTR_RECHECK int32_t IsDestroyedAcknowledged() const { return (status_ & kDestroyedAckBit) != 0 ? 1 : 0; }

  // The checksum keeps, for each copy, the run its subtree adds to its parent's stream (its type code, its
  // own fields, its children) and sums it again only after a change. Every write of a summed value marks
  // its copy, and with it the copies above, changed; a copy with no kept run has none kept above it, so
  // the marking stops at the first such copy.
  void MarkChanged();
  QOR_NO_VPTR_RECHECK bool HasKeptRun() const { return run_kept_; }
  QOR_NO_VPTR_RECHECK const Crc32Run& KeptRun() const { return kept_run_; }
  QOR_NO_VPTR_RECHECK void KeepRun(const Crc32Run& run) const {
    kept_run_ = run;
    run_kept_ = true;
  }

  QOR_NO_VPTR_RECHECK GameObj* GetParent() const { return parent_; }
  QOR_NO_VPTR_RECHECK ObjectEntry* GetEntry() const { return entry_; }
  // The registry files and unfiles copies; nothing else sets the entry.
  void SetEntry(ObjectEntry* entry) { entry_ = entry; }
  // Sets the parent link alone, the parent's child set untouched: the world replica's repairs (a retired
  // copy keeps naming its parent; a re-read copy gets back the link its read cleared).
  void SetParentLink(GameObj* parent);

 protected:
  GameObjRoot() = default;

  GameObj* parent_ = nullptr;
  ObjectEntry* entry_ = nullptr;
  uint32_t status_ = 0x800000C1u;
  mutable bool run_kept_ = false;
  mutable Crc32Run kept_run_;
};

// Owns the children and holds the static type record.
class GameObjNotifier : public GameObjRoot {
 public:
  ~GameObjNotifier() override;

  virtual int32_t SyncView(const NotifyContext& ctx) = 0;
  // 0 when a non-null record is of another type code than the object.
  virtual int32_t SetTypeRecord(const DatRecord* record);
  // 1 for the classes whose SetTypeRecord makes the record's id the instance number. Such an object keeps
  // that id when it is placed, even an id of 1 (which otherwise marks an object still to be numbered):
  // the data may well give a record id 1.
  virtual int32_t TakesRecordId() const { return 0; }
  // Empties `out` and inserts this object's key with value 0.
  virtual int32_t CollectKeys(const OrderOrigin* origin, int32_t value, ObjectKeySet* out) = 0;

  QOR_NO_VPTR_RECHECK const DatRecord* GetTypeRecord() const { return type_record_; }
  QOR_NO_VPTR_RECHECK GameObjChildSet* GetChildSet() const { return children_.get(); }
  // Destroys the child set with any children it holds; the world replica drops one the peer has not.
  void DropChildSet();

 protected:
  GameObjNotifier();

  // Keeps the record's id beside it: the checksum reads the id of every object on every step.
  void AssignTypeRecord(const DatRecord* record);

  std::unique_ptr<GameObjChildSet> children_;
  const DatRecord* type_record_ = nullptr;
  int32_t type_record_id_ = 0;
};

class GameObj : public GameObjNotifier, public ObjectBase {
 public:
  GameObj();
  GameObj(const GameObj&) = delete;
  GameObj& operator=(const GameObj&) = delete;
  // Frees the own name and the data record; the child set deletes the whole subtree.
  ~GameObj() override;

  // ---- identity ----
  QOR_NO_VPTR_RECHECK ObjectKey GetKey() const { return ObjectKey::Make(GetTypeCode(), static_cast<uint32_t>(GetId())); }
  // The TypeKey of the static type record; 0 without one.
  TypeKey GetTypeKey() const;
  QOR_NO_VPTR_RECHECK int32_t GetTypeRecordId() const { return type_record_id_; }
  GameObj* GetView(int32_t view_index) const;
  QOR_NO_VPTR_RECHECK int32_t IsMaster() const { return GetViewIndex() == kMasterView ? 1 : 0; }
  QOR_NO_VPTR_RECHECK int32_t IsView() const { return GetViewIndex() != kMasterView ? 1 : 0; }
  int32_t IsVisibleTo(int32_t visibility_mask) const;
  int32_t IsFullyRegistered() const;

  // ---- tree ----
  using GameObjRoot::GetParent;
  int32_t GetParent(GameObj** out) const;
  int32_t GetParentKey(ObjectKey* out) const;
  int32_t StoreParentKey(ObjectKey* out) const;
  GameObj* FirstChild() const;
  GameObj* FirstChildInRange(TypeCodeRange range) const;
  GameObj* NextSiblingInRange(TypeCodeRange range) const;
  // This copy adopts `child` (same view index); reports the child's previous parent.
  int32_t AttachChild(GameObj* child, GameObj** old_parent);
  int32_t Detach();
  int32_t CanAdopt(const GameObj* child) const;
  int32_t PassesStateFilter(int32_t filter) const;
  int32_t IsGameRoot() const { return GetTypeCode() == type_code::kGameRoot ? 1 : 0; }
  int32_t IsSideRoot() const { return GetTypeCode() == type_code::kSideRoot ? 1 : 0; }

  // ---- names ----
  // The own name if set, else the type record's name, else empty. A copy: the record's name is
  // held by the type database.
  std::string GetNameRef() const;
  std::string GetName() const { return GetNameRef(); }
  int32_t HasOwnName() const { return own_name_ != nullptr ? 1 : 0; }
  // Puts the name in place of this copy's own name (null: it shows its type's name again) and gives back
  // the one it had; no other copy follows and nobody is told. For a caller that names one copy for a
  // while and must leave it as it found it.
  std::unique_ptr<std::string> ExchangeOwnName(std::unique_ptr<std::string> name) {
    own_name_.swap(name);
    return name;
  }
  void FormatName(std::string& out, int32_t code, uint8_t escape) const override;

  // ---- life cycle ----
  int32_t InitializeBase(int32_t side, const NotifyContext& ctx);
  GameObj* CreateChild(TypeKey type_key, int32_t side, const NotifyContext& ctx, int32_t created,
                       int32_t completed);
  int32_t CreateChildren(int32_t count, TypeKey type_key, int32_t side, const NotifyContext& ctx,
                         int32_t created, int32_t completed);
  int32_t AddLock(const NotifyContext& ctx);
  int32_t ReleaseLock(const NotifyContext& ctx);
  int32_t StopHyperdrive(const NotifyContext& ctx);
  int32_t SetHyperdriveDelay(int32_t delay, const NotifyContext& ctx);
  int32_t DestroyWithParent(const NotifyContext& ctx);
  int32_t RecomputeEnroute(const NotifyContext& ctx);
  int32_t RecomputeETA(const NotifyContext& ctx);
  int32_t RecomputeDestinationKey(const NotifyContext& ctx);
  int32_t AcknowledgeDestroyed(const NotifyContext& ctx);
  // Runs on any copy; acts on the master of `copy`.
  static int32_t CheckReadyForDelete(GameObj* copy, const NotifyContext& ctx);
  int32_t IsReadyForDeletion() const;
  int32_t DeleteReadyObject();
  int32_t RecordDeletedKey() const;
  int32_t CheckOrderForSide(const OrderOrigin& origin, CheckResult* out) const;

  // ---- per-master data record (views have none) ----
  QOR_NO_VPTR_RECHECK const GameObjData* GetData() const { return data_.get(); }
  // For a write into the record: the copy is marked changed.
  GameObjData* MutableData() {
    MarkChanged();
    return data_.get();
  }
  // The battle index (the record's battle slot): the object's 1-based unit number in the battle that last
  // took it in, 0 when never set. The getter answers 1 (0 in `out` on a view); the setter 0 on a view.
  int32_t GetBattleIndex(int32_t* out) const;
  int32_t SetBattleIndex(int32_t index);
  int32_t GetLockCount(int32_t* out) const;
  ObjectKey GetDeploymentLocationKey() const;
  int32_t SetDeploymentLocationKey(ObjectKey key);
  const TimerSpec* GetHyperdriveTimer() const;
  TimerSpec* MutableHyperdriveTimer();

  // ---- saved form, checksum, validation of the GameObj part ----
  int32_t ReadBase(io::istream& in);
  int32_t WriteBase(io::ostream& out) const;
  QOR_NO_VPTR_RECHECK int32_t AddToCrcBase(Crc32& crc) const;
  int32_t ValidateBase() const;

  // ---- properties ----
  // Setters work on the master only (0 on a view or for a refused value); Sync steps on a view only
  // (0 on a master). Name and Parent have shapes of their own; their steps stand in the list.
  int32_t SetName(const std::string& text, const NotifyContext& ctx);
  int32_t SyncName(const NotifyContext& ctx);
  int32_t SetParent(GameObj* new_parent, const NotifyContext& ctx);
  int32_t SyncParent(const NotifyContext& ctx);
  QOR_PROPERTIES(GameObj);
  QOR_VIEW_STEP(SyncParent);
  // 1..3 in status bits 6-7 (the word is GameObjRoot's).
  QOR_BITS(ControlKind, status_, 6, 2, Between(1, 3), NoMessage(), Posts<UiNotif100>(), Hooked());
  QOR_VIEW_STEP(SyncName);
  QOR_KEY(BuilderKey, builder_key_, PropertyName("Builder"));
  QOR_KEY(DestinationLocationAtDepartureKey, destination_key_, PropertyName("DestinationLocationAtDeparture"),
          Hooked());
  // Bits 0-7 DestroyedReason, 8-15 DeploymentCount, 16-23 DestinationCount, 24-31 spare: 0..255 each.
  QOR_FIELD(uint32_t, counters_);
  QOR_BITS(DestroyedReason, counters_, 0, 8, AtLeastZero(), Hooked());
  QOR_BITS(DeploymentCount, counters_, 8, 8, AtLeastZero(), Message("capshp: Invalid DeploymentCount value!"),
           Hooked());
  QOR_BITS(DestinationCount, counters_, 16, 8, AtLeastZero(), Message("capshp: Invalid DestinationCount value!"));
  QOR_INT(ETA, int32_t, eta_, AtLeastZero(), Hooked());
  QOR_FIELD(uint32_t, state_flags_);
  QOR_FLAG(Usable, state_flags_, GameObjStateFlags::Usable, Posts<UiNotif101>(), Hooked());
  QOR_FLAG(Created, state_flags_, GameObjStateFlags::Created, Posts<UiNotif102>(), Hooked());
  QOR_FLAG(Completed, state_flags_, GameObjStateFlags::Completed, Posts<UiNotif103>(), Hooked());
  // Its handler posts key pairs, and its view step ends by offering the copy for deletion.
  QOR_FLAG(Destroyed, state_flags_, GameObjStateFlags::Destroyed, Posts<UiNotif302>(), Hooked(), OwnNotif(),
           OwnSync(&GameObj::TakeDestroyed));
  QOR_FLAG(Enroute, state_flags_, GameObjStateFlags::Enroute, Posts<UiNotif104>(), Hooked());
  QOR_FLAG(EnrouteActive, state_flags_, GameObjStateFlags::EnrouteActive, Posts<UiNotif105>(), Hooked(), OwnNotif());
  QOR_FLAG(Existing, state_flags_, GameObjStateFlags::Existing, Hooked());
  QOR_FLAG(ObservedByAlliance, state_flags_, GameObjStateFlags::ObservedByAlliance,
           NotifName("GameObjObservedByAlliance"), PropertyName("Observed"), Hooked());
  QOR_FLAG(ObservedByEmpire, state_flags_, GameObjStateFlags::ObservedByEmpire, NotifName("GameObjObservedByEmpire"),
           PropertyName("Observed"), Hooked());
  QOR_FLAG(Damaged, state_flags_, GameObjStateFlags::Damaged, Posts<UiNotif106>(), Hooked());
  QOR_FLAG(HyperdriveActive, state_flags_, GameObjStateFlags::HyperdriveActive, Hooked());
  QOR_FLAG(Autorouting, state_flags_, GameObjStateFlags::Autorouting, Hooked());
  QOR_FLAG(AutoscrapRequest, state_flags_, GameObjStateFlags::AutoscrapRequest, Hooked());
  QOR_FLAG(Locked, state_flags_, GameObjStateFlags::Locked, Hooked());
  QOR_FLAG(ReadyForDelete, state_flags_, GameObjStateFlags::ReadyForDelete, Hooked());
  QOR_FLAG(Constructed, state_flags_, GameObjStateFlags::Constructed, Hooked());
  QOR_FLAG(Deployed, state_flags_, GameObjStateFlags::Deployed, Posts<UiNotif107>());
  QOR_END_PROPERTIES();

  QOR_NO_VPTR_RECHECK uint32_t GetCountersWord() const { return counters_; }
  QOR_NO_VPTR_RECHECK int32_t GetExtraWord1() const { return extra_word1_; }
  // Stores the word as it is, without a notification or a sync: the LAN replica check edits it by hand.
  void StoreExtraWord1(int32_t word) {
    extra_word1_ = word;
    MarkChanged();
  }
  QOR_NO_VPTR_RECHECK int32_t GetExtraWord2() const { return extra_word2_; }
  QOR_NO_VPTR_RECHECK uint32_t GetStateFlags() const { return state_flags_; }
  QOR_NO_VPTR_RECHECK int32_t TestStateFlag(uint32_t mask) const { return (state_flags_ & mask) != 0 ? 1 : 0; }
  // The setter and sync step of the state flag `mask` (one GameObjStateFlags bit); 0 for any other mask.
  int32_t SetStateFlag(uint32_t mask, int32_t on, const NotifyContext& ctx);
  int32_t SyncStateFlag(uint32_t mask, const NotifyContext& ctx);
  // Nonzero when notifications are on and the context asks for this view's side.
  int32_t ShouldNotifyView(const NotifyContext& ctx) const;

  // ---- view synchronisation of one object and of a view's children ----
  int32_t SyncViewBase(const NotifyContext& ctx);
  int32_t SyncViewAt(int32_t view_index, const NotifyContext& ctx);
  int32_t RecomputeViewVisibility(const NotifyContext& ctx);
  int32_t ReparentChild(GameObj* child, const NotifyContext& ctx);
  int32_t CheckViewParent(const NotifyContext& ctx);
  int32_t ParkUnderSideRoot(const NotifyContext& ctx);
  int32_t SweepSideRootView(const NotifyContext& ctx);
  int32_t RetireDestroyedView(const NotifyContext& ctx);
  int32_t RefreshViewChildren(TypeCodeRange range, const NotifyContext& ctx);
  int32_t RefreshAllViewChildren(const NotifyContext& ctx);
  int32_t ResyncView(const NotifyContext& ctx);

  // ---- virtual operations of GameObj, in slot order after those of its bases ----
  virtual int32_t GetNameTextId() const;
  virtual int32_t GetTravelTimeFactor(int32_t flag) const;
  virtual int32_t IsMobile() const { return GetConstructed(); }
  // `selection` is the value the object was picked with in an ordered set; only a system reads it,
  // as its selection mode.
  virtual int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const;
  virtual int32_t IsPermanent() const { return 0; }
  virtual int32_t IsDeletedWhenDestroyed() const { return IsPermanent() ? 0 : 1; }
  virtual int32_t IsShipOrFleet() const { return 0; }
  virtual int32_t InheritsObservation() const { return 1; }
  virtual int32_t CanBeControlledBy(int32_t side) const;
  virtual int32_t CheckMayEnter(const GameObj* other, CheckResult* out) const;
  // The room check every carrier and place shares: the object must belong to the ordering side
  // ((1, 0x24)), with the moving-side check to the moving side too ((1, 0x28)), be Completed when asked
  // ((1, 0x20)), not Destroyed ((1, 0x22)) and not Enroute ((1, 0x21)). Answers 1.
  int32_t CheckCarrierState(int32_t ordering_side, int32_t moving_side, bool require_completed,
                            bool check_moving_side, CheckResult* out) const;
  virtual int32_t CheckCommandAllowed(int32_t selection, int32_t command_code, CheckResult* out) const;
  virtual int32_t CheckScrapRule(const OrderOrigin& request, CheckResult* out) const;
  virtual int32_t CheckScrap(const OrderOrigin& request, CheckResult* out) const;
  virtual int32_t CheckRenameRule(const OrderOrigin& request, const std::string& name, CheckResult* out) const;
  virtual int32_t CheckRename(const OrderOrigin& request, const std::string& name, CheckResult* out) const;
  virtual int32_t CheckMoveRule(const OrderOrigin& request, CheckResult* out) const;
  virtual int32_t CheckMove(const OrderOrigin& request, CheckResult* out) const;
  // The capacity questions a class answers itself, as bits: a class answering neither pair keeps GameObj's
  // answers, the same for every range, and a carrier's room is filled without asking them range by range
  // (every order's check fills every carrier of a region). A class overriding a pair says so here.
  static constexpr uint32_t kAnswersRoom = 1;        // CheckRoomFor and GetFreeCapacity
  static constexpr uint32_t kAnswersNestedRoom = 2;  // CheckNestedRoomFor and GetNestedFreeCapacity
  virtual uint32_t CapacityAnswers() const { return 0; }
  virtual int32_t CheckRoomFor(int32_t side, int32_t second_side, int32_t order_type, TypeCodeRange child_range,
                               CheckResult* out) const;
  virtual int32_t GetFreeCapacity(TypeCodeRange range, StateFilter state_filter, int32_t* applies,
                                  int32_t* unlimited, int32_t* free_count, CheckResult* out) const;
  virtual int32_t CheckNestedRoomFor(int32_t side, int32_t second_side, int32_t order_type,
                                     TypeCodeRange child_range, CheckResult* out) const;
  virtual int32_t GetNestedFreeCapacity(TypeCodeRange range, StateFilter state_filter, int32_t* applies,
                                        int32_t* unlimited, int32_t* free_count, CheckResult* out) const;
  virtual int32_t RecomputeUsable(const NotifyContext& ctx);
  virtual int32_t RecomputeExisting(const NotifyContext& ctx);
  virtual int32_t RecomputeObservedByAlliance(const NotifyContext& ctx);
  virtual int32_t RecomputeObservedByEmpire(const NotifyContext& ctx);
  virtual int32_t Initialize(int32_t side, const NotifyContext& ctx) = 0;
  virtual int32_t RequestScrap(const OrderOrigin& request, const NotifyContext& ctx);
  virtual int32_t RequestRename(const OrderOrigin& request, const std::string& name, const NotifyContext& ctx);
  virtual int32_t Scrap(const NotifyContext& ctx);
  virtual int32_t Rename(const std::string& name, const NotifyContext& ctx);
  virtual int32_t MoveTo(ObjectKey parent_key, const NotifyContext& ctx);
  virtual int32_t Destroy(int32_t reason, const NotifyContext& ctx);
  virtual int32_t OnParentControlChanged(const NotifyContext& ctx);
  virtual int32_t OnParentDestroyed(const NotifyContext& ctx);
  virtual int32_t DestroyAsExcess(const NotifyContext& ctx);
  virtual int32_t InitAtUnitPlacement(const NotifyContext& ctx);
  virtual int32_t InitAtSetupEnd(const NotifyContext& ctx);
  virtual int32_t OnExistingContentMoved(GameObj* unit, int32_t arriving, const NotifyContext& ctx);
  virtual int32_t OnUsableContentMoved(GameObj* unit, int32_t arriving, const NotifyContext& ctx);
  virtual int32_t OnDamagedContentMoved(GameObj* unit, int32_t arriving, const NotifyContext& ctx);
  virtual int32_t OnExistingContentChangedSystem(GameObj* unit, int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnUsableContentChangedSystem(GameObj* unit, int32_t flag, const NotifyContext& ctx);
  virtual int32_t RefreshSideView(int32_t side, int32_t ignored, const NotifyContext& ctx);
  virtual int32_t OnDestroyedInView(const NotifyContext& ctx);
  virtual int32_t AutoscrapIfRequested(const NotifyContext& ctx);
  // The two stat timer settings a class may keep; null unless the class has them.
  virtual const TimerSpec* GetStatATimerSpec() const { return nullptr; }
  virtual const TimerSpec* GetStatBTimerSpec() const { return nullptr; }
  // A new, empty, unregistered object of the same class.
  virtual std::unique_ptr<GameObj> New() const = 0;
  virtual std::unique_ptr<GameObjData> NewData() const;

  // Master hooks; their results are ignored by the setters.
  virtual int32_t OnNameChanged(const std::string& old_name, const std::string& new_name, const NotifyContext& ctx);
  virtual int32_t OnControlKindChanged(int32_t old_side, int32_t new_side, const NotifyContext& ctx);
  virtual int32_t OnParentChanged(GameObj* old_parent, GameObj* new_parent, const NotifyContext& ctx);
  virtual int32_t OnDestinationLocationAtDepartureKeyChanged(ObjectKey old_key, ObjectKey new_key,
                                                             const NotifyContext& ctx);
  virtual int32_t OnDestroyedReasonChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnDeploymentCountChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnETAChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnUsableChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnCreatedChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnCompletedChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnDestroyedChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnEnrouteChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnEnrouteActiveChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnExistingChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnObservedByAllianceChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnObservedByEmpireChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnDamagedChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnHyperdriveActiveChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnAutoroutingChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnAutoscrapRequestChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnLockedChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnReadyForDeleteChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnConstructedChanged(int32_t flag, const NotifyContext& ctx);

  // View notification handlers of their own; they answer the sync step's result.
  virtual int32_t NameNotif(const std::string& old_name, const std::string& new_name, const NotifyContext& ctx);
  virtual int32_t ParentNotif(GameObj* old_parent, GameObj* new_parent, const NotifyContext& ctx);
  virtual int32_t DestroyedNotif(int32_t flag, const NotifyContext& ctx);
  // The plain handler; roles add an event of their own.
  virtual int32_t EnrouteActiveNotif(int32_t flag, const NotifyContext& ctx) {
    return EnrouteActiveProperty().Notify(*this, flag, ctx);
  }

  // ---- what the campaign asks of the classes built on top of the object model ----
  // Each class that has the answer overrides its query; every other object gives the default.
  // The key this copy holds a lock on: a mission master's Objective, a role view's MissionKey; null here.
  virtual ObjectKey GetHeldLockKey() const { return ObjectKey::Null(); }
  // A mission view's leading role; null here.
  virtual ObjectKey GetMissionLeaderKey() const { return ObjectKey::Null(); }
  // Whether a build-queue manager's queue holds the unit; 0 here.
  virtual int32_t QueueHoldsUnit(ObjectKey /*unit*/) const { return 0; }
  // The rules manager master rebuilds its system neighbour table after a load; 0 here (no table).
  virtual int32_t BuildNeighbourTable() { return 0; }
  // The same, the rows' order taken from the earlier rules manager's table when that one was built over
  // the same galaxy (null, or no rules manager: built afresh); 0 here.
  virtual int32_t BuildNeighbourTableLike(const GameObj* /*earlier*/) { return 0; }

  // ---- bases' operations with the GameObj behaviour ----
  int32_t GetLocationKey(ObjectKey* out) const override;
  int32_t IsUnderSideRoot() const override;
  int32_t CollectKeys(const OrderOrigin* origin, int32_t value, ObjectKeySet* out) override;

 private:
  // The Destroyed view step: the handler's result does not count, the copy is then offered for deletion.
  int32_t TakeDestroyed(const NotifyContext& ctx);
  int32_t DetachFromParent();
  int32_t IsSettled() const;
  int32_t IsDescendantOf(const GameObj* ancestor) const;

  std::unique_ptr<std::string> own_name_;
  int32_t extra_word1_ = 0;
  int32_t extra_word2_ = 0;
  std::unique_ptr<GameObjData> data_;
};

// Inline, so that each class's own AddToCrc takes it in: every object of the campaign passes here on
// every checksum. One run; the spare byte of the counters word is saved but not checksummed.
inline int32_t GameObj::AddToCrcBase(Crc32& crc) const {
  crc.AddUInt32s(GetId(), status_, GetTypeRecordId(), state_flags_, builder_key_.Value(), destination_key_.Value(),
                 GetDestroyedReason(), GetDeploymentCount(), GetDestinationCount(), eta_, extra_word1_,
                 extra_word2_);
  if (IsMaster() && data_) return data_->AddToCrc(crc);
  return 1;
}

// Counts the parent's children in the range that pass the filter and whose ControlKind is `side`.
int32_t CountChildrenWithControl(const GameObj* parent, TypeCodeRange range, int32_t side, StateFilter filter);

}  // namespace qor
