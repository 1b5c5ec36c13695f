// The GameObj properties: master setters, view sync steps, master change hooks and view notification handlers.
#include <string>
#include <vector>

#include "core/game_obj.h"
#include "core/game_obj_child_set.h"
#include "core/host_hooks.h"
#include "core/notif_payload.h"
#include "core/object_registry.h"
#include "sim/event_posting.h"

namespace qor {

namespace {

using FlagMember = int32_t (GameObj::*)(int32_t, const NotifyContext&);
using IntMember = int32_t (GameObj::*)(int32_t, int32_t, const NotifyContext&);
using KeyMember = int32_t (GameObj::*)(ObjectKey, ObjectKey, const NotifyContext&);

// No notification for a handler that only traces.
constexpr int32_t kNoNotif = 0;

// One row per flag property: its bit, its hook and handler, its labels and what its handler posts.
struct FlagProperty {
  uint32_t mask;
  FlagMember hook;
  FlagMember notif;
  const char* notif_name;
  const char* property_name;
  // kNoNotif makes FlagNotif stop after the trace; another value is the code it posts.
  int32_t notif_code;
};

// One name yields the mask, the hook, the handler and the labels: Usable gives OnUsableChanged,
// UsableNotif and "GameObjUsableNotif", the last by joining adjacent literals. The two observation
// flags are written out below because their labels do not follow this pattern.
#define QOR_FLAG_ROW(Prop, label, code)                                                             \
  FlagProperty {                                                                                    \
    GameObjStateFlags::Prop, &GameObj::On##Prop##Changed, &GameObj::Prop##Notif, "GameObj" label, \
        #Prop, code                                                                                 \
  }

// In the order of the property table; Destroyed's handler posts key pairs and has its own body.
const FlagProperty kFlagProperties[] = {
    QOR_FLAG_ROW(Usable, "UsableNotif", 0x101),
    QOR_FLAG_ROW(Created, "CreatedNotif", 0x102),
    QOR_FLAG_ROW(Completed, "CompletedNotif", 0x103),
    QOR_FLAG_ROW(Destroyed, "DestroyedNotif", 0x302),
    QOR_FLAG_ROW(Enroute, "EnrouteNotif", 0x104),
    QOR_FLAG_ROW(EnrouteActive, "EnrouteActiveNotif", 0x105),
    QOR_FLAG_ROW(Existing, "ExistingNotif", kNoNotif),
    FlagProperty{GameObjStateFlags::ObservedByAlliance, &GameObj::OnObservedByAllianceChanged,
                 &GameObj::ObservedByAllianceNotif, "GameObjObservedByAlliance", "Observed", kNoNotif},
    FlagProperty{GameObjStateFlags::ObservedByEmpire, &GameObj::OnObservedByEmpireChanged,
                 &GameObj::ObservedByEmpireNotif, "GameObjObservedByEmpire", "Observed", kNoNotif},
    QOR_FLAG_ROW(Damaged, "DamagedNotif", 0x106),
    QOR_FLAG_ROW(HyperdriveActive, "HyperdriveActiveNotif", kNoNotif),
    QOR_FLAG_ROW(Autorouting, "AutoroutingNotif", kNoNotif),
    QOR_FLAG_ROW(AutoscrapRequest, "AutoscrapRequestNotif", kNoNotif),
    QOR_FLAG_ROW(Locked, "LockedNotif", kNoNotif),
    QOR_FLAG_ROW(ReadyForDelete, "ReadyForDeleteNotif", kNoNotif),
    QOR_FLAG_ROW(Constructed, "ConstructedNotif", kNoNotif),
    QOR_FLAG_ROW(Deployed, "DeployedNotif", 0x107),
};
#undef QOR_FLAG_ROW

// The mask must equal a row's mask exactly, so two flags combined in one mask find nothing, and
// the callers then answer 0 without touching the object.
const FlagProperty* FindFlagProperty(uint32_t mask) {
  for (const FlagProperty& row : kFlagProperties) {
    if (row.mask == mask) return &row;
  }
  return nullptr;
}

}  // namespace

// Reaches the stored fields for the table-driven integer and key properties.
class GameObjPropertyAccess {
 public:
  // Replaces one byte of the packed counters and keeps the others: with counters_ 0x00030201,
  // shift 8 and value 5 the result is 0x00030501. A value over 255 loses its upper bits, so 300 is
  // stored as 44.
  static void StoreByte(GameObj& object, int shift, int32_t value) {
    object.counters_ = (object.counters_ & ~(0xFFu << shift)) | ((static_cast<uint32_t>(value) & 0xFFu) << shift);
  }
  static void StoreDestroyedReason(GameObj& o, int32_t v) { StoreByte(o, 0, v); }
  static void StoreDeploymentCount(GameObj& o, int32_t v) { StoreByte(o, 8, v); }
  static void StoreDestinationCount(GameObj& o, int32_t v) { StoreByte(o, 16, v); }
  static void StoreETA(GameObj& o, int32_t v) { o.eta_ = v; }
  static void StoreBuilderKey(GameObj& o, ObjectKey k) { o.builder_key_ = k; }
  static void StoreDestinationKey(GameObj& o, ObjectKey k) { o.destination_key_ = k; }
};

namespace {

// Ties a property's accessors, hook and handler together, so that one setter and one sync step
// serve the four integer properties. The getter is called on both the master and the copy.
struct IntProperty {
  int32_t (GameObj::*get)() const;
  void (*store)(GameObj&, int32_t);
  IntMember hook;
  IntMember notif;
  const char* message;
  const char* notif_name;
  const char* property_name;
};

using Access = GameObjPropertyAccess;

// The four integer properties take any non-negative value; the byte fields keep their low 8 bits.
const IntProperty kDestroyedReasonProperty{
    &GameObj::GetDestroyedReason, &Access::StoreDestroyedReason, &GameObj::OnDestroyedReasonChanged,
    &GameObj::DestroyedReasonNotif, "Invalid DestroyedReason value!", "GameObjDestroyedReasonNotif",
    "DestroyedReason"};
const IntProperty kDeploymentCountProperty{
    &GameObj::GetDeploymentCount, &Access::StoreDeploymentCount, &GameObj::OnDeploymentCountChanged,
    &GameObj::DeploymentCountNotif, "capshp: Invalid DeploymentCount value!", "GameObjDeploymentCountNotif",
    "DeploymentCount"};
const IntProperty kDestinationCountProperty{
    &GameObj::GetDestinationCount, &Access::StoreDestinationCount, &GameObj::OnDestinationCountChanged,
    &GameObj::DestinationCountNotif, "capshp: Invalid DestinationCount value!", "GameObjDestinationCountNotif",
    "DestinationCount"};
const IntProperty kETAProperty{&GameObj::GetETA,      &Access::StoreETA,     &GameObj::OnETAChanged,
                               &GameObj::ETANotif,    "Invalid ETA value!", "GameObjETANotif",
                               "ETA"};

// The key counterpart of IntProperty; it has no message because a key is not range checked, and a
// null key is a normal value that clears the property.
struct KeyProperty {
  ObjectKey (GameObj::*get)() const;
  void (*store)(GameObj&, ObjectKey);
  KeyMember hook;
  KeyMember notif;
};

const KeyProperty kBuilderKeyProperty{&GameObj::GetBuilderKey, &Access::StoreBuilderKey,
                                      &GameObj::OnBuilderKeyChanged, &GameObj::BuilderKeyNotif};
const KeyProperty kDestinationKeyProperty{
    &GameObj::GetDestinationLocationAtDepartureKey, &Access::StoreDestinationKey,
    &GameObj::OnDestinationLocationAtDepartureKeyChanged, &GameObj::DestinationLocationAtDepartureKeyNotif};

// Pulls the master's value into one side's copy. It answers 0 only when called on a master, when
// the copy has no master, or when the handler fails.
int32_t SyncIntProperty(GameObj& copy, const IntProperty& prop, const NotifyContext& ctx) {
  if (!copy.IsView()) return 0;
  const GameObj* master = copy.GetView(kMasterView);
  if (master == nullptr) return 0;
  // A side that cannot see the object keeps the value it last knew. That counts as success, and a
  // later sync with visibility brings the copy up to date.
  if (!copy.IsVisibleTo(ctx.visibleSides)) return 1;
  const int32_t old_value = (copy.*prop.get)();
  const int32_t new_value = (master->*prop.get)();
  if (old_value == new_value) return 1;
  // The copy is changed before its handler runs, so a handler that reads the copy finds the new
  // value.
  prop.store(copy, new_value);
  if (copy.ShouldNotifyView(ctx)) return (copy.*prop.notif)(old_value, new_value, ctx);
  return 1;
}

// The order matters: the master is stored first because the copies read from it, and the hook runs
// last so that the changes it sets off start from copies already in step. Results of the syncs and
// of the hook are dropped; once the value is stored the answer is 1.
int32_t SetIntProperty(GameObj& object, const IntProperty& prop, int32_t value, const NotifyContext& ctx) {
  if (object.IsView()) return 0;
  // The value serves as its own upper bound, so only a negative one can be refused.
  if (!IsInRange(value, 0, value, prop.message)) return 0;
  const int32_t old_value = (object.*prop.get)();
  if (value == old_value) return 1;
  prop.store(object, value);
  // Read back for the hook, since a byte field may have kept less than was passed: 300 reaches the
  // hook as 44.
  const int32_t stored = (object.*prop.get)();
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    // An object need not have a copy for each side; a missing one is skipped.
    if (GameObj* copy = object.GetView(view)) SyncIntProperty(*copy, prop, ctx);
  }
  (object.*prop.hook)(old_value, stored, ctx);
  return 1;
}

int32_t SyncKeyProperty(GameObj& copy, const KeyProperty& prop, const NotifyContext& ctx) {
  if (!copy.IsView()) return 0;
  const GameObj* master = copy.GetView(kMasterView);
  if (master == nullptr) return 0;
  if (!copy.IsVisibleTo(ctx.visibleSides)) return 1;
  const ObjectKey old_key = (copy.*prop.get)();
  const ObjectKey new_key = (master->*prop.get)();
  if (old_key == new_key) return 1;
  prop.store(copy, new_key);
  if (copy.ShouldNotifyView(ctx)) return (copy.*prop.notif)(old_key, new_key, ctx);
  return 1;
}

// Works as SetIntProperty does, but the hook gets the key as passed, since a key is stored whole.
int32_t SetKeyProperty(GameObj& object, const KeyProperty& prop, ObjectKey key, const NotifyContext& ctx) {
  if (object.IsView()) return 0;
  const ObjectKey old_key = (object.*prop.get)();
  if (old_key == key) return 1;
  prop.store(object, key);
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    if (GameObj* copy = object.GetView(view)) SyncKeyProperty(*copy, prop, ctx);
  }
  (object.*prop.hook)(old_key, key, ctx);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Setters

int32_t GameObj::SetName(const std::string& text, const NotifyContext& ctx) {
  if (IsView()) return 0;
  // A copy rather than a reference, because the assignment below may overwrite the very string
  // that holds the old name, and the hook needs both.
  const std::string old_name = GetNameRef();
  if (text == old_name) return 1;
  // The object gets a string of its own only at its first real change of name; later changes reuse
  // it.
  if (!own_name_) own_name_ = std::make_unique<std::string>();
  *own_name_ = text;
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    if (GameObj* copy = GetView(view)) copy->SyncName(ctx);
  }
  OnNameChanged(old_name, *own_name_, ctx);
  return 1;
}

int32_t GameObj::SetControlKind(int32_t side, const NotifyContext& ctx) {
  if (IsView() || side < 1 || side > 3) return 0;
  const int32_t old_side = GetControlKind();
  if (side == old_side) return 1;
  // The kind sits in status_ from bit 6 up, so 1, 2 and 3 are stored as 0x40, 0x80 and 0xC0, and
  // the other status bits are kept.
  status_ = (status_ & ~kControlKindMask) | (static_cast<uint32_t>(side) << 6);
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    if (GameObj* copy = GetView(view)) copy->SyncControlKind(ctx);
  }
  OnControlKindChanged(old_side, side, ctx);
  return 1;
}

int32_t GameObj::SetParent(GameObj* new_parent, const NotifyContext& ctx) {
  // Both ends must be masters: a copy is moved only through SyncParent and the parking steps.
  // CanAdopt is asked before the test for the same parent, so a parent that refuses the object
  // gives 0 even when it already holds it.
  if (new_parent == nullptr || IsView() || new_parent->IsView() || !new_parent->CanAdopt(this)) return 0;
  if (new_parent == parent_) return 1;
  // Taken before the move, because ReparentChild changes parent_ and the hook needs the parent
  // that was left.
  GameObj* old_parent = parent_;
  const int32_t moved = new_parent->ReparentChild(this, ctx);
  if (!moved) return 0;
  // The master has moved by now, so each copy can find its target through the master's new parent.
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    if (GameObj* copy = GetView(view)) copy->SyncParent(ctx);
  }
  OnParentChanged(old_parent, new_parent, ctx);
  return moved;
}

int32_t GameObj::SetBuilderKey(ObjectKey key, const NotifyContext& ctx) {
  return SetKeyProperty(*this, kBuilderKeyProperty, key, ctx);
}

int32_t GameObj::SetDestinationLocationAtDepartureKey(ObjectKey key, const NotifyContext& ctx) {
  return SetKeyProperty(*this, kDestinationKeyProperty, key, ctx);
}

int32_t GameObj::SetDestroyedReason(int32_t value, const NotifyContext& ctx) {
  return SetIntProperty(*this, kDestroyedReasonProperty, value, ctx);
}

int32_t GameObj::SetDeploymentCount(int32_t value, const NotifyContext& ctx) {
  return SetIntProperty(*this, kDeploymentCountProperty, value, ctx);
}

int32_t GameObj::SetDestinationCount(int32_t value, const NotifyContext& ctx) {
  return SetIntProperty(*this, kDestinationCountProperty, value, ctx);
}

int32_t GameObj::SetETA(int32_t value, const NotifyContext& ctx) {
  return SetIntProperty(*this, kETAProperty, value, ctx);
}

int32_t GameObj::SetStateFlag(uint32_t mask, int32_t on, const NotifyContext& ctx) {
  const FlagProperty* prop = FindFlagProperty(mask);
  if (prop == nullptr || IsView()) return 0;
  // SetFlagBits answers whether the bit changed. An unchanged flag ends here, which also ends the
  // chains in which hooks set one another's flags.
  if (!SetFlagBits(mask, on, &state_flags_)) return 1;
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    if (GameObj* copy = GetView(view)) copy->SyncStateFlag(mask, ctx);
  }
  (this->*prop->hook)(on, ctx);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// View sync steps

int32_t GameObj::ShouldNotifyView(const NotifyContext& ctx) const {
  // The context has to name the side of this copy as well; a copy can therefore be brought up to
  // date silently.
  return (NotificationsEnabled() && ctx.NotifiesSide(GetViewIndex())) ? 1 : 0;
}

int32_t GameObj::SyncName(const NotifyContext& ctx) {
  if (!IsView()) return 0;
  const GameObj* master = GetView(kMasterView);
  if (master == nullptr) return 0;
  if (!IsVisibleTo(ctx.visibleSides)) return 1;
  // Both names are copied before the store, so the handler still has the old text after own_name_
  // is overwritten.
  const std::string old_name = GetNameRef();
  const std::string new_name = master->GetNameRef();
  if (old_name == new_name) return 1;
  if (!own_name_) own_name_ = std::make_unique<std::string>();
  *own_name_ = new_name;
  if (ShouldNotifyView(ctx)) return NameNotif(old_name, new_name, ctx);
  return 1;
}

int32_t GameObj::SyncControlKind(const NotifyContext& ctx) {
  if (!IsView()) return 0;
  const GameObj* master = GetView(kMasterView);
  if (master == nullptr) return 0;
  if (!IsVisibleTo(ctx.visibleSides)) return 1;
  const int32_t old_side = GetControlKind();
  const int32_t new_side = master->GetControlKind();
  if (old_side == new_side) return 1;
  status_ = (status_ & ~kControlKindMask) | (static_cast<uint32_t>(new_side) << 6);
  if (ShouldNotifyView(ctx)) return ControlKindNotif(old_side, new_side, ctx);
  return 1;
}

int32_t GameObj::SyncBuilderKey(const NotifyContext& ctx) { return SyncKeyProperty(*this, kBuilderKeyProperty, ctx); }

int32_t GameObj::SyncDestinationLocationAtDepartureKey(const NotifyContext& ctx) {
  return SyncKeyProperty(*this, kDestinationKeyProperty, ctx);
}

int32_t GameObj::SyncDestroyedReason(const NotifyContext& ctx) {
  return SyncIntProperty(*this, kDestroyedReasonProperty, ctx);
}

int32_t GameObj::SyncDeploymentCount(const NotifyContext& ctx) {
  return SyncIntProperty(*this, kDeploymentCountProperty, ctx);
}

int32_t GameObj::SyncDestinationCount(const NotifyContext& ctx) {
  return SyncIntProperty(*this, kDestinationCountProperty, ctx);
}

int32_t GameObj::SyncETA(const NotifyContext& ctx) { return SyncIntProperty(*this, kETAProperty, ctx); }

int32_t GameObj::SyncStateFlag(uint32_t mask, const NotifyContext& ctx) {
  const FlagProperty* prop = FindFlagProperty(mask);
  if (prop == nullptr || !IsView()) return 0;
  const GameObj* master = GetView(kMasterView);
  if (master == nullptr) return 0;
  if (!IsVisibleTo(ctx.visibleSides)) return 1;
  // As in the setter, an unchanged bit ends the step without a notification or a check for
  // deletion.
  if (!CopyFlagBits(mask, master->state_flags_, &state_flags_)) return 1;
  const int32_t flag = TestStateFlag(mask);
  if (mask == GameObjStateFlags::Destroyed) {
    // The handler's result does not count: the copy must still be offered for deletion.
    if (ShouldNotifyView(ctx)) DestroyedNotif(flag, ctx);
    // Runs whether or not the side was notified.
    CheckReadyForDelete(this, ctx);
    return 1;
  }
  if (ShouldNotifyView(ctx)) return (this->*prop->notif)(flag, ctx);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Derived flags and travel values

namespace {

// Runs `step` on every child that passes the filter, in key order. Steps may move children out of
// the set, so each child is looked up again by key before its turn.
template <typename Step>
int32_t ForEachChild(GameObj& parent, int32_t filter, Step step) {
  const GameObjChildSet* set = parent.GetChildSet();
  if (set == nullptr) return 1;
  // The keys are gathered first because a step that moves a child out would invalidate an iterator
  // over the set.
  std::vector<ObjectKey> keys;
  keys.reserve(set->Size());
  for (const auto& item : set->GetItems()) keys.push_back(item.first);
  int32_t all = 1;
  for (ObjectKey key : keys) {
    // The set itself is fetched again too, since an earlier step may have changed what the parent
    // holds.
    set = parent.GetChildSet();
    GameObj* child = set != nullptr ? set->Find(key) : nullptr;
    if (child == nullptr || !child->PassesStateFilter(filter)) continue;
    // A failed step is remembered but does not stop the loop, so the remaining children still get
    // their turn.
    if (!step(*child)) all = 0;
  }
  return all;
}

ObjectKey KeyOf(const GameObj* object) { return object != nullptr ? object->GetKey() : ObjectKey::Null(); }

}  // namespace

// Usable is derived from three other flags, whose hooks call this after a change. An object that
// exists and is completed but still under way gives 0, and gets 1 once Enroute is cleared.
int32_t GameObj::RecomputeUsable(const NotifyContext& ctx) {
  if (IsView()) return 0;
  return SetUsable((GetExisting() && GetCompleted() && !GetEnroute()) ? 1 : 0, ctx);
}

// The first link of a chain: Created or Destroyed changes Existing, whose hook then works out
// Usable.
int32_t GameObj::RecomputeExisting(const NotifyContext& ctx) {
  if (IsView()) return 0;
  return SetExisting((GetCreated() && !GetDestroyed()) ? 1 : 0, ctx);
}

int32_t GameObj::RecomputeObservedByAlliance(const NotifyContext& ctx) {
  if (IsView()) return 0;
  // Observation comes down from the parent, and an object travelling by itself does not take it.
  // The flag's hook repeats this for the children, so a change runs down the tree until it meets
  // an object whose flag stays the same.
  const bool observed = !IsGameRoot() && parent_ != nullptr && parent_->GetObservedByAlliance() &&
                        !GetEnrouteActive() && InheritsObservation();
  return SetObservedByAlliance(observed ? 1 : 0, ctx);
}

int32_t GameObj::RecomputeObservedByEmpire(const NotifyContext& ctx) {
  if (IsView()) return 0;
  const bool observed = !IsGameRoot() && parent_ != nullptr && parent_->GetObservedByEmpire() &&
                        !GetEnrouteActive() && InheritsObservation();
  return SetObservedByEmpire(observed ? 1 : 0, ctx);
}

namespace {

// Whether the object is under way: by itself, or carried by an Enroute parent.
bool TravelsNow(const GameObj& object) {
  // A parent's Enroute flag is itself set from this test, so the state passes down through several
  // levels: a carrier with EnrouteActive makes its cargo Enroute, and that in turn whatever the
  // cargo holds.
  const GameObj* parent = object.GetParent();
  return !object.IsGameRoot() && object.GetConstructed() && !object.GetDestroyed() &&
         (object.GetEnrouteActive() || (parent != nullptr && parent->GetEnroute()));
}

}  // namespace

int32_t GameObj::RecomputeEnroute(const NotifyContext& ctx) { return SetEnroute(TravelsNow(*this) ? 1 : 0, ctx); }

int32_t GameObj::RecomputeETA(const NotifyContext& ctx) {
  if (!TravelsNow(*this)) return SetETA(0, ctx);
  // An object travelling by itself holds its own ETA, which must not be replaced by its parent's;
  // nothing is stored here. A carried object takes the parent's value below.
  if (GetEnrouteActive()) return IsMaster();
  return SetETA(parent_ != nullptr ? parent_->GetETA() : 0, ctx);
}

int32_t GameObj::RecomputeDestinationKey(const NotifyContext& ctx) {
  // Follows the same three cases as RecomputeETA: a null key at rest, its own key when it travels
  // by itself, the parent's when carried.
  if (!TravelsNow(*this)) return SetDestinationLocationAtDepartureKey(ObjectKey::Null(), ctx);
  if (GetEnrouteActive()) return IsMaster();
  const ObjectKey key = parent_ != nullptr ? parent_->GetDestinationLocationAtDepartureKey() : ObjectKey::Null();
  return SetDestinationLocationAtDepartureKey(key, ctx);
}

// ---------------------------------------------------------------------------------------------------------
// Master hooks

int32_t GameObj::OnNameChanged(const std::string&, const std::string&, const NotifyContext&) { return 1; }

int32_t GameObj::OnControlKindChanged(int32_t old_side, int32_t new_side, const NotifyContext& ctx) {
  // The kind decides which side sees the object, so visibility is settled before the children
  // react and the events go out.
  int32_t ok = RecomputeViewVisibility(ctx);
  // The call stands to the left of ok, here and in the other hooks, so an earlier failure does not
  // short-circuit a later step. Writing ok first would skip it.
  ok = ForEachChild(*this, kFilterExisting, [&](GameObj& child) { return child.OnParentControlChanged(ctx); }) && ok;
  ok = PostIntPairEvent(0x302, this, old_side, new_side, ctx) && ok;
  ok = PostIntPairEvent(0x318, this, old_side, new_side, ctx) && ok;
  return ok;
}

int32_t GameObj::OnParentChanged(GameObj* old_parent, GameObj* new_parent, const NotifyContext& ctx) {
  // An object that had no parent before gets none of the steps below.
  if (old_parent == nullptr || new_parent == nullptr) return 0;
  int32_t ok = SetAutorouting(0, ctx);
  // Counts the changes of parent during one journey. It stops at 255 because the field is one
  // byte, and 256 would be stored as 0, which reads as no change of parent at all.
  if (GetEnrouteActive() && GetDestinationCount() < 255) {
    ok = SetDestinationCount(GetDestinationCount() + 1, ctx) && ok;
  }
  // The observation flags, Enroute, the ETA and the destination may all be inherited, so they are
  // worked out again under the new parent.
  ok = RecomputeObservedByAlliance(ctx) && ok;
  ok = RecomputeObservedByEmpire(ctx) && ok;
  ok = RecomputeEnroute(ctx) && ok;
  ok = RecomputeETA(ctx) && ok;
  ok = RecomputeDestinationKey(ctx) && ok;
  // A destroyed object that has come to rest under a side root can be retired from the sides'
  // copies; the sweep does that for the copy and its children.
  if (GetDestroyed() && new_parent->IsSideRoot()) {
    for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
      GameObj* copy = GetView(view);
      // Here a missing copy counts as a failure, yet the other side is still swept.
      ok = (copy != nullptr && copy->SweepSideRootView(ctx)) && ok;
    }
  }
  ok = PostKeyPairEvent(0x320, this, old_parent->GetKey(), new_parent->GetKey(), ctx) && ok;
  return ok;
}

int32_t GameObj::OnBuilderKeyChanged(ObjectKey, ObjectKey, const NotifyContext&) { return 1; }

int32_t GameObj::OnDestinationLocationAtDepartureKeyChanged(ObjectKey, ObjectKey, const NotifyContext& ctx) {
  // Children carried along take the new key, while those travelling by themselves keep their own.
  // Each change runs this hook again one level down.
  return ForEachChild(*this, kFilterAny, [&](GameObj& child) { return child.RecomputeDestinationKey(ctx); });
}

int32_t GameObj::OnDestroyedReasonChanged(int32_t, int32_t new_value, const NotifyContext& ctx) {
  // The reason drives the flag: nonzero destroys, zero clears. The setter has already copied the
  // reason to the sides that see the object, so DestroyedNotif can read it when the flag follows.
  return SetDestroyed(new_value != 0 ? 1 : 0, ctx);
}

int32_t GameObj::OnDeploymentCountChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) {
  // Only a change between zero and nonzero counts: 0 to 1 reaches SetDeployed, 1 to 2 does not.
  if ((old_value == 0) != (new_value == 0)) return SetDeployed(1, ctx);
  return 1;
}

int32_t GameObj::OnDestinationCountChanged(int32_t, int32_t, const NotifyContext&) { return 1; }

int32_t GameObj::OnETAChanged(int32_t, int32_t, const NotifyContext& ctx) {
  // Carried children copy this ETA, so a change on a carrier spreads down through whatever it
  // holds.
  return ForEachChild(*this, kFilterAny, [&](GameObj& child) { return child.RecomputeETA(ctx); });
}

int32_t GameObj::OnUsableChanged(int32_t flag, const NotifyContext& ctx) {
  // Runs for both directions of the flag, as do the location check and the event below.
  int32_t ok = RecomputeViewVisibility(ctx);
  if (!IsGameRoot()) {
    ObjectKey parent_key;
    // Without a parent the hook reports failure but goes on.
    if (!GetParentKey(&parent_key)) {
      ok = 0;
    } else if (parent_key != GetDeploymentLocationKey()) {
      // The limit keeps the one-byte count from wrapping to 0.
      if (GetDeploymentCount() < 255) ok = SetDeploymentCount(GetDeploymentCount() + 1, ctx) && ok;
      ok = SetDeploymentLocationKey(parent_key) && ok;
    }
  }
  ok = AutoscrapIfRequested(ctx) && ok;
  ok = PostFlagEvent(0x301, this, flag, ctx) && ok;
  return ok;
}

int32_t GameObj::OnCreatedChanged(int32_t, const NotifyContext& ctx) { return RecomputeExisting(ctx); }

int32_t GameObj::OnCompletedChanged(int32_t flag, const NotifyContext& ctx) {
  // Constructed comes first because travel depends on it: its hook settles Enroute, which
  // RecomputeUsable reads next.
  int32_t ok = SetConstructed(1, ctx);
  ok = RecomputeUsable(ctx) && ok;
  ok = PostFlagEvent(0x308, this, flag, ctx) && ok;
  return ok;
}

int32_t GameObj::OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = RecomputeExisting(ctx);
  // The children are told after Existing has been settled, so they find this object's new state
  // when they look at it.
  ok = ForEachChild(*this, kFilterExisting, [&](GameObj& child) { return child.OnParentDestroyed(ctx); }) && ok;
  // Only destruction stops the movement; clearing the flag does not start it again.
  if (flag != 0) {
    ok = SetEnrouteActive(0, ctx) && ok;
    ok = SetHyperdriveActive(0, ctx) && ok;
    ok = SetAutorouting(0, ctx) && ok;
  }
  // The test for travel fails on a destroyed object, so these three clear Enroute, the ETA and the
  // destination.
  ok = RecomputeEnroute(ctx) && ok;
  ok = RecomputeETA(ctx) && ok;
  ok = RecomputeDestinationKey(ctx) && ok;
  // Last, so that deletion is considered only after the flags and travel values have settled.
  ok = CheckReadyForDelete(this, ctx) && ok;
  return ok;
}

int32_t GameObj::OnEnrouteChanged(int32_t, const NotifyContext& ctx) {
  // Usable requires an object that is not under way, and the children's Enroute depends on this
  // flag, so both follow it.
  int32_t ok = RecomputeUsable(ctx);
  ok = ForEachChild(*this, kFilterAny, [&](GameObj& child) { return child.RecomputeEnroute(ctx); }) && ok;
  return ok;
}

int32_t GameObj::OnEnrouteActiveChanged(int32_t, const NotifyContext& ctx) {
  // Cleared at both ends of a journey, so that the count of parent changes starts from 0 at each
  // departure.
  int32_t ok = SetDestinationCount(0, ctx);
  ok = RecomputeObservedByAlliance(ctx) && ok;
  ok = RecomputeObservedByEmpire(ctx) && ok;
  ok = RecomputeEnroute(ctx) && ok;
  ok = RecomputeETA(ctx) && ok;
  ok = RecomputeDestinationKey(ctx) && ok;
  return ok;
}

int32_t GameObj::OnExistingChanged(int32_t flag, const NotifyContext& ctx) {
  // Usable is settled before event 0x300 is posted, so a resulting 0x301 is posted ahead of it.
  int32_t ok = RecomputeUsable(ctx);
  ok = PostFlagEvent(0x300, this, flag, ctx) && ok;
  return ok;
}

int32_t GameObj::OnObservedByAllianceChanged(int32_t, const NotifyContext& ctx) {
  // This object's copy is brought up to date before the children, whose copies look for their
  // parent on the same side.
  int32_t ok = RecomputeViewVisibility(ctx);
  ok = ForEachChild(*this, kFilterAny, [&](GameObj& child) { return child.RecomputeObservedByAlliance(ctx); }) &&
       ok;
  return ok;
}

int32_t GameObj::OnObservedByEmpireChanged(int32_t, const NotifyContext& ctx) {
  int32_t ok = RecomputeViewVisibility(ctx);
  ok = ForEachChild(*this, kFilterAny, [&](GameObj& child) { return child.RecomputeObservedByEmpire(ctx); }) && ok;
  return ok;
}

int32_t GameObj::OnDamagedChanged(int32_t flag, const NotifyContext& ctx) {
  return PostFlagEvent(0x31D, this, flag, ctx);
}

int32_t GameObj::OnHyperdriveActiveChanged(int32_t flag, const NotifyContext& ctx) {
  TimerSpec* timer = GetHyperdriveTimer();
  // An object without the timer answers 0, but event 0x306 is posted all the same.
  int32_t ok = timer != nullptr ? timer->SetActive(0x387, flag, this, ctx) : 0;
  ok = PostFlagEvent(0x306, this, flag, ctx) && ok;
  return ok;
}

int32_t GameObj::OnAutoroutingChanged(int32_t flag, const NotifyContext& ctx) {
  return PostFlagEvent(0x307, this, flag, ctx);
}

int32_t GameObj::OnAutoscrapRequestChanged(int32_t, const NotifyContext& ctx) { return AutoscrapIfRequested(ctx); }

int32_t GameObj::OnLockedChanged(int32_t flag, const NotifyContext& ctx) { return PostFlagEvent(0x316, this, flag, ctx); }

int32_t GameObj::OnReadyForDeleteChanged(int32_t flag, const NotifyContext& ctx) {
  return PostFlagEvent(0x31A, this, flag, ctx);
}

int32_t GameObj::OnConstructedChanged(int32_t, const NotifyContext& ctx) {
  // Constructed is a condition of being under way, so the three values built on that test are
  // renewed.
  int32_t ok = RecomputeEnroute(ctx);
  ok = RecomputeETA(ctx) && ok;
  ok = RecomputeDestinationKey(ctx) && ok;
  return ok;
}

int32_t GameObj::OnDeployedChanged(int32_t, const NotifyContext&) { return 1; }

// ---------------------------------------------------------------------------------------------------------
// View notification handlers

int32_t PropertyTraceHook(const GameObj&, const char*, const char*, const NotifyContext&) { return 1; }

namespace {

// The handler of a property that only traces.
int32_t TraceOnly(const GameObj& copy, const char* notif_name, const char* property_name, const NotifyContext& ctx) {
  // Besides tracing, this is the guard of the handlers that call it: on a master they answer 0 and
  // post nothing.
  if (!copy.IsView()) return 0;
  PropertyTraceHook(copy, notif_name, property_name, ctx);
  return 1;
}

int32_t FlagNotif(const GameObj& copy, uint32_t mask, int32_t flag, const NotifyContext& ctx) {
  const FlagProperty* prop = FindFlagProperty(mask);
  // The row supplies the labels and the code, so the flag handlers differ only in their mask:
  // Damaged traces and posts 0x106, while Locked traces and stops.
  if (prop == nullptr || !TraceOnly(copy, prop->notif_name, prop->property_name, ctx)) return 0;
  if (prop->notif_code == kNoNotif) return 1;
  return PostFlagNotif(prop->notif_code, copy, flag, ctx);
}

}  // namespace

int32_t GameObj::NameNotif(const std::string& old_name, const std::string& new_name, const NotifyContext& ctx) {
  if (!TraceOnly(*this, "GameObjNameNotif", "Name", ctx)) return 0;
  return PostStringPairNotif(0x500, *this, old_name, new_name, ctx);
}

int32_t GameObj::ControlKindNotif(int32_t old_side, int32_t new_side, const NotifyContext& ctx) {
  if (!TraceOnly(*this, "GameObjControlKindNotif", "ControlKind", ctx)) return 0;
  return PostIntPairNotif(0x100, *this, old_side, new_side, ctx);
}

int32_t GameObj::ParentNotif(GameObj* old_parent, GameObj* new_parent, const NotifyContext& ctx) {
  if (!TraceOnly(*this, "GameObjParentNotif", "Parent", ctx)) return 0;
  const ObjectKey old_key = KeyOf(old_parent);
  const ObjectKey new_key = KeyOf(new_parent);
  int32_t posted = PostKeyPairNotif(0x300, *this, old_key, new_key, ctx);
  // The copy is told before the master's hook raises the count, so the first change of parent on a
  // journey finds 0 and posts 0x300 alone. The next finds 1 and posts 0x301 as well.
  if (posted && GetEnrouteActive() && GetDestinationCount() != 0) {
    PropertyTraceHook(*this, "GameObjParentReroutedNotif", "ParentRerouted", ctx);
    posted = PostKeyPairNotif(0x301, *this, old_key, new_key, ctx);
  }
  return posted;
}

int32_t GameObj::BuilderKeyNotif(ObjectKey, ObjectKey, const NotifyContext& ctx) {
  return TraceOnly(*this, "GameObjBuilderKeyNotif", "Builder", ctx);
}

int32_t GameObj::DestinationLocationAtDepartureKeyNotif(ObjectKey, ObjectKey, const NotifyContext& ctx) {
  return TraceOnly(*this, "GameObjDestinationLocationAtDepartureKeyNotif", "DestinationLocationAtDeparture", ctx);
}

int32_t GameObj::DestroyedReasonNotif(int32_t, int32_t, const NotifyContext& ctx) {
  return TraceOnly(*this, "GameObjDestroyedReasonNotif", "DestroyedReason", ctx);
}

int32_t GameObj::DeploymentCountNotif(int32_t, int32_t, const NotifyContext& ctx) {
  return TraceOnly(*this, "GameObjDeploymentCountNotif", "DeploymentCount", ctx);
}

int32_t GameObj::DestinationCountNotif(int32_t, int32_t, const NotifyContext& ctx) {
  return TraceOnly(*this, "GameObjDestinationCountNotif", "DestinationCount", ctx);
}

int32_t GameObj::ETANotif(int32_t, int32_t, const NotifyContext& ctx) {
  return TraceOnly(*this, "GameObjETANotif", "ETA", ctx);
}

int32_t GameObj::DestroyedNotif(int32_t, const NotifyContext& ctx) {
  // The notification carries the parent's key as the place of the loss, so a copy without a parent
  // cannot report it.
  if (!IsView() || parent_ == nullptr) return 0;
  PropertyTraceHook(*this, "GameObjDestroyedNotif", "Destroyed", ctx);
  const ObjectKey parent_key = parent_->GetKey();
  const ObjectKey none = ObjectKey::Null();
  int32_t posted = PostKeyPairNotif(0x302, *this, parent_key, none, ctx);
  // A nonzero count means that the parent has already changed during this journey; 0x303 then
  // follows the general 0x302.
  if (posted && GetEnrouteActive() && GetDestinationCount() != 0) {
    PropertyTraceHook(*this, "GameObjDestroyedOnArrivalNotif", "DestroyedOnArrival", ctx);
    posted = PostKeyPairNotif(0x303, *this, parent_key, none, ctx);
  }
  // Ties a destruction reason to the extra notification it causes; a reason without a row gets
  // only the ones above.
  struct ReasonNotif {
    int32_t reason;
    int32_t code;
    const char* notif_name;
    const char* property_name;
  };
  static constexpr ReasonNotif kReasonNotifs[] = {
      {21, 0x304, "GameObjDestroyedAutoscrapNotif", "DestroyedAutoscrap"},
      {6, 0x305, "GameObjDestroyedSabotageNotif", "DestroyedSabotage"},
      {7, 0x306, "GameObjDestroyedAssassinationNotif", "DestroyedAssassination"},
  };
  for (const ReasonNotif& row : kReasonNotifs) {
    // At most one row can match. Reason 6 adds 0x305, for example, but only if the earlier posts
    // succeeded, since posted holds the result of the last one.
    if (posted && GetDestroyedReason() == row.reason) {
      PropertyTraceHook(*this, row.notif_name, row.property_name, ctx);
      posted = PostKeyPairNotif(row.code, *this, parent_key, none, ctx);
    }
  }
  return posted;
}

#define QOR_FLAG_NOTIF(Prop) \
  int32_t GameObj::Prop##Notif(int32_t flag, const NotifyContext& ctx) { \
    return FlagNotif(*this, GameObjStateFlags::Prop, flag, ctx);         \
  }
// There is one line for each row of kFlagProperties except Destroyed; a new row needs its handler
// here or a body of its own.
QOR_FLAG_NOTIF(Usable)
QOR_FLAG_NOTIF(Created)
QOR_FLAG_NOTIF(Completed)
QOR_FLAG_NOTIF(Enroute)
QOR_FLAG_NOTIF(EnrouteActive)
QOR_FLAG_NOTIF(Existing)
QOR_FLAG_NOTIF(ObservedByAlliance)
QOR_FLAG_NOTIF(ObservedByEmpire)
QOR_FLAG_NOTIF(Damaged)
QOR_FLAG_NOTIF(HyperdriveActive)
QOR_FLAG_NOTIF(Autorouting)
QOR_FLAG_NOTIF(AutoscrapRequest)
QOR_FLAG_NOTIF(Locked)
QOR_FLAG_NOTIF(ReadyForDelete)
QOR_FLAG_NOTIF(Constructed)
QOR_FLAG_NOTIF(Deployed)
#undef QOR_FLAG_NOTIF

// ---------------------------------------------------------------------------------------------------------
// View synchronisation

int32_t GameObj::SyncViewBase(const NotifyContext& ctx) {
  // Mode 2 refreshes the name alone and mode 1 the whole set; any other mode changes nothing.
  if (ctx.syncMode == 2) {
    SyncName(ctx);
  } else if (ctx.syncMode == 1) {
    // The parent comes first, so that the later handlers, such as DestroyedNotif with its parent
    // key, see where the copy now stands.
    SyncParent(ctx);
    SyncControlKind(ctx);
    SyncName(ctx);
    SyncBuilderKey(ctx);
    SyncDestinationLocationAtDepartureKey(ctx);
    // Must precede the flags: DestroyedNotif picks its extra notification by the reason held in
    // the copy.
    SyncDestroyedReason(ctx);
    SyncDeploymentCount(ctx);
    SyncDestinationCount(ctx);
    SyncETA(ctx);
    for (const FlagProperty& row : kFlagProperties) SyncStateFlag(row.mask, ctx);
  }
  // The results of the steps are not passed on; the answer says only whether this object is a
  // view.
  return IsView();
}

int32_t GameObj::SyncViewAt(int32_t view_index, const NotifyContext& ctx) {
  GameObj* copy = GetView(view_index);
  // A side without a copy has nothing to bring up to date, which counts as success.
  return copy != nullptr ? copy->SyncView(ctx) : 1;
}

int32_t GameObj::RecomputeViewVisibility(const NotifyContext& ctx) {
  if (IsView()) return 0;
  // The side number serves both as a view index and as a control kind, so kind 3 matches neither
  // side and both must then observe the object to see it.
  for (int32_t side = 1; side <= 2; ++side) {
    GameObj* view = GetView(side);
    if (view == nullptr) return 0;
    const int32_t observed = side == 1 ? GetObservedByAlliance() : GetObservedByEmpire();
    // The controlling side sees its object in any state. The other side needs it completed, at
    // rest and observed, so an object that departs drops out of that side's view.
    const bool sees = GetControlKind() == side || (GetCompleted() && !GetEnroute() && observed);
    const int32_t wanted = sees ? kVisibilityFollows : kVisibilityFrozen;
    const int32_t old_mode = view->GetVisibilityMode();
    if (old_mode == wanted) continue;
    view->SetVisibilityMode(wanted);
    // The opposite change needs no more work: a copy that becomes frozen simply keeps the state
    // last seen.
    if (old_mode == kVisibilityFrozen && wanted == kVisibilityFollows) {
      // The side has just begun to see the object: bring the frozen copy and its children up to date.
      NotifyContext refresh(ctx);
      refresh.visibleSides = 1;
      if (!view->SyncView(refresh)) return 0;
      if (!view->RefreshAllViewChildren(refresh)) return 0;
    }
  }
  return 1;
}

int32_t GameObj::ReparentChild(GameObj* child, const NotifyContext& ctx) {
  GameObj* old_parent = nullptr;
  if (!AttachChild(child, &old_parent)) return 0;
  // The move changed the children of both parents, so a destroyed one is offered for deletion
  // again.
  if (GetDestroyed()) CheckReadyForDelete(this, ctx);
  if (old_parent != nullptr && old_parent->GetDestroyed()) CheckReadyForDelete(old_parent, ctx);
  return 1;
}

int32_t GameObj::SyncParent(const NotifyContext& ctx) {
  if (IsView() && IsGameRoot()) return 1;
  if (!IsView()) return 0;
  const GameObj* master = GetView(kMasterView);
  const GameObj* master_parent = master != nullptr ? master->parent_ : nullptr;
  if (master_parent == nullptr || !master_parent->IsFullyRegistered()) return 0;
  if (parent_ == nullptr || !parent_->IsFullyRegistered()) return 0;
  // The target is the copy of the master's parent on this same side, so that a view's tree holds
  // only copies of its own side.
  GameObj* target = master_parent->GetView(GetViewIndex());
  if (target == nullptr || !target->IsView()) return 0;
  if (parent_->GetKey() == target->GetKey()) return 1;
  // A visible copy follows its master to the new parent, and the side is told when the context
  // asks for it.
  if (IsVisibleTo(ctx.visibleSides)) {
    GameObj* old_parent = parent_;
    if (!target->ReparentChild(this, ctx)) return 0;
    if (ShouldNotifyView(ctx) && !ParentNotif(old_parent, target, ctx)) return 0;
    return SweepSideRootView(ctx);
  }
  // The object is hidden, but the side still sees the parent it left and must not find it there
  // any more. CheckViewParent then parks the copy under the side root instead of showing where it
  // went.
  if (parent_->IsVisibleTo(ctx.visibleSides)) {
    if (!CheckViewParent(ctx)) return 0;
    return SweepSideRootView(ctx);
  }
  // A hidden object under a hidden parent stays where it is.
  return 1;
}

int32_t GameObj::CheckViewParent(const NotifyContext& ctx) {
  if (!IsView()) return 0;
  const GameObj* master = GetView(kMasterView);
  const GameObj* master_parent = master != nullptr ? master->parent_ : nullptr;
  const GameObj* target = master_parent != nullptr ? master_parent->GetView(GetViewIndex()) : nullptr;
  // A copy that already has the right parent stays. Otherwise it is not moved to the master's
  // parent, which would give away a place the side may not see.
  if (parent_ != nullptr && parent_ == target) return 1;
  return ParkUnderSideRoot(ctx);
}

int32_t GameObj::ParkUnderSideRoot(const NotifyContext& ctx) {
  if (!IsView()) return 0;
  if (IsGameRoot()) return 1;
  if (parent_ == nullptr || !parent_->IsFullyRegistered()) return 0;
  // The range covers the single type code of side roots, and the view index selects the root
  // belonging to this copy's side.
  GameObj* side_root = FirstInTypeRange(TypeCodeRange{type_code::kSideRoot, type_code::kSideRoot + 1},
                                        GetViewIndex(), 0);
  if (side_root == nullptr) return 0;
  GameObj* old_parent = nullptr;
  const int32_t adopted = side_root->AttachChild(this, &old_parent);
  if (side_root->GetDestroyed()) CheckReadyForDelete(side_root, ctx);
  if (old_parent != nullptr && old_parent->GetDestroyed()) CheckReadyForDelete(old_parent, ctx);
  int32_t notified = 1;
  // Only a move that took place is announced; a failed one answers 0.
  if (adopted && ShouldNotifyView(ctx)) notified = ParentNotif(old_parent, side_root, ctx);
  return (adopted && notified) ? 1 : 0;
}

int32_t GameObj::SweepSideRootView(const NotifyContext& ctx) {
  if (parent_ == nullptr || !IsUnderSideRoot()) return 1;
  // The children go first, so the tree is handled from the bottom up, before retiring this copy
  // moves its children away.
  int32_t ok = ForEachChild(*this, kFilterAny, [&](GameObj& child) { return child.SweepSideRootView(ctx); });
  ok = RetireDestroyedView(ctx) && ok;
  return ok;
}

int32_t GameObj::RetireDestroyedView(const NotifyContext& ctx) {
  if (!IsView()) return 0;
  const GameObj* master = GetView(kMasterView);
  if (master == nullptr || master->parent_ == nullptr) return 0;
  // The three conditions look at the master: destroyed, not locked, and resting directly under a
  // side root. Until they hold there is nothing to retire, which is a success.
  if (!master->GetDestroyed() || master->GetLocked() || !master->parent_->IsSideRoot()) return 1;
  // The children are moved out first, so that none stays below a copy about to be retired.
  int32_t ok = ForEachChild(*this, kFilterAny, [&](GameObj& child) { return child.ParkUnderSideRoot(ctx); });
  // The settings are changed on a copy of the context, which leaves the caller's context as it was
  // for the objects handled next.
  NotifyContext last(ctx);
  last.syncMode = 1;
  last.visibleSides = 3;
  // A side that never saw the object come into being is not told that it went.
  if (!GetCreated()) last.SetNotifiesSide(GetViewIndex(), 0);
  ok = OnDestroyedInView(last) && ok;
  // DestroyedNotif reports the key of the copy's current parent, so the flag is synced before
  // CheckViewParent may move the copy.
  ok = SyncDestroyed(last) && ok;
  ok = CheckViewParent(last) && ok;
  return ok;
}

int32_t GameObj::RefreshViewChildren(TypeCodeRange range, const NotifyContext& ctx) {
  if (!IsView()) return 0;
  GameObj* master = GetView(kMasterView);
  // The first pass goes through the master's children, which finds copies that belong here but
  // still stand elsewhere on this side. Its results are ignored.
  if (master != nullptr) {
    const int32_t view_index = GetViewIndex();
    ForEachChild(*master, kFilterAny, [&](GameObj& child) {
      if (range.Contains(child.GetTypeCode())) child.SyncViewAt(view_index, ctx);
      return 1;
    });
  }
  // The second pass goes through the copy's own children, including those just brought in, and
  // deals with those whose master has moved away.
  return ForEachChild(*this, kFilterAny, [&](GameObj& child) {
    if (!range.Contains(child.GetTypeCode())) return 1;
    const int32_t parent_ok = child.CheckViewParent(ctx);
    const int32_t swept = child.SweepSideRootView(ctx);
    // Both steps have run by now whatever the first answered; joining the calls with && would skip
    // the sweep after a failed parent check.
    return (parent_ok && swept) ? 1 : 0;
  });
}

int32_t GameObj::RefreshAllViewChildren(const NotifyContext& ctx) {
  return RefreshViewChildren(TypeCodeRange{1, 0xFF}, ctx);
}

int32_t GameObj::ResyncView(const NotifyContext& ctx) {
  // The parent check comes first because it may park the copy under the side root, and the sweep
  // acts only on objects there.
  const int32_t parent_ok = CheckViewParent(ctx);
  const int32_t swept = SweepSideRootView(ctx);
  return (parent_ok && swept) ? 1 : 0;
}

}  // namespace qor
