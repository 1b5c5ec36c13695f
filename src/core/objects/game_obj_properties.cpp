// The GameObj properties of their own shape (Name, Parent, the Destroyed step), the derived flags, the
// master change hooks, the view notification handlers and the view synchronisation steps.
#include <string>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/objects/destruction_watch.h"
#include "core/objects/game_obj_child_set.h"
#include "core/objects/host_hooks.h"
#include "core/objects/notif_payload.h"
#include "core/objects/object_notifs.h"
#include "core/objects/object_registry.h"
#include "core/objects/property.h"
#include "core/posting/event_posting.h"
#include "core/posting/change_events.h"
#include "core/posting/owned_timer_event.h"

namespace qor {

// ---------------------------------------------------------------------------------------------------------
// Destroyed and the state flags by mask

int32_t GameObj::TakeDestroyed(const NotifyContext& ctx) {
  int32_t flag = 0;
  const ViewTake take = DestroyedProperty().Take(*this, ctx, &flag);
  if (take != ViewTake::kTaken) return TakeResult(take);
  // The handler's result does not count: the copy must still be offered for deletion.
  if (ShouldNotifyView(ctx)) DestroyedNotif(flag, ctx);
  // Runs for a taken flag whether or not the side was notified. A take that ended in another way
  // has already returned through TakeResult and does not get here.
  CheckReadyForDelete(this, ctx);
  return 1;
}

namespace {

// The state flag rows in bit order.
constexpr FlagProperty<GameObj> kStateFlags[] = {
    GameObj::UsableProperty(),           GameObj::CreatedProperty(),          GameObj::CompletedProperty(),
    GameObj::DestroyedProperty(),        GameObj::EnrouteProperty(),          GameObj::EnrouteActiveProperty(),
    GameObj::ExistingProperty(),         GameObj::ObservedByAllianceProperty(), GameObj::ObservedByEmpireProperty(),
    GameObj::DamagedProperty(),          GameObj::HyperdriveActiveProperty(), GameObj::AutoroutingProperty(),
    GameObj::AutoscrapRequestProperty(), GameObj::LockedProperty(),           GameObj::ReadyForDeleteProperty(),
    GameObj::ConstructedProperty(),      GameObj::DeployedProperty()};

// Compares whole masks, so a value that combines two flags matches no row and answers null.
// SetStateFlag and SyncStateFlag turn that null into 0, their answer for a refused call.
const FlagProperty<GameObj>* FindStateFlag(uint32_t mask) {
  for (const FlagProperty<GameObj>& row : kStateFlags) {
    if (row.mask == mask) return &row;
  }
  return nullptr;
}

}  // namespace

int32_t GameObj::SetStateFlag(uint32_t mask, int32_t on, const NotifyContext& ctx) {
  const FlagProperty<GameObj>* row = FindStateFlag(mask);
  return row != nullptr ? row->Set(*this, on, ctx) : 0;
}

int32_t GameObj::SyncStateFlag(uint32_t mask, const NotifyContext& ctx) {
  const FlagProperty<GameObj>* row = FindStateFlag(mask);
  return row != nullptr ? row->Sync(*this, ctx) : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Name and Parent

int32_t GameObj::SetName(const std::string& text, const NotifyContext& ctx) {
  // Names are set on the master; a view pulls its name from there through SyncName.
  if (IsView()) return 0;
  // A copy, not a reference: the hook at the end still needs the old text after own_name_ has been
  // overwritten.
  const std::string old_name = GetNameRef();
  if (text == old_name) return 1;
  // The object gets a string of its own at its first differing name. Setting the name it already
  // shows returns above and allocates nothing.
  if (!own_name_) own_name_ = std::make_unique<std::string>();
  *own_name_ = text;
  // Both side copies are offered the new name before the master's hook runs. Their results are
  // ignored, so a view that fails to sync does not undo or fail the rename.
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    if (GameObj* copy = GetView(view)) copy->SyncName(ctx);
  }
  OnNameChanged(old_name, *own_name_, ctx);
  return 1;
}

// Pulls the master's name into this view. It answers 0 for a master or for a view whose master is
// gone, and 1 when there is nothing to do.
int32_t GameObj::SyncName(const NotifyContext& ctx) {
  if (!IsView()) return 0;
  const GameObj* master = GetView(kMasterView);
  if (master == nullptr) return 0;
  // A view hidden from the context's sides keeps its old name, and that counts as success: a stale
  // name is the expected state of a hidden copy.
  if (!IsVisibleTo(ctx.visibleSides)) return 1;
  const std::string old_name = GetNameRef();
  const std::string new_name = master->GetNameRef();
  if (old_name == new_name) return 1;
  if (!own_name_) own_name_ = std::make_unique<std::string>();
  *own_name_ = new_name;
  if (ShouldNotifyView(ctx)) return NameNotif(old_name, new_name, ctx);
  return 1;
}

// Moves a master, then its views, then runs the master's hook. CanAdopt is asked before the check
// for an unchanged parent, so an object that already sits under new_parent still gets 0 if that
// parent would refuse it.
int32_t GameObj::SetParent(GameObj* new_parent, const NotifyContext& ctx) {
  if (new_parent == nullptr || IsView() || new_parent->IsView() || !new_parent->CanAdopt(this)) return 0;
  if (new_parent == parent_) return 1;
  // Kept now because ReparentChild changes the link, and OnParentChanged needs both ends of the
  // move.
  GameObj* old_parent = parent_;
  const int32_t moved = new_parent->ReparentChild(this, ctx);
  if (!moved) return 0;
  // SyncParent reads the master's new parent, so the views can follow only after the master has
  // moved. A view that cannot follow does not fail the move.
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    if (GameObj* copy = GetView(view)) copy->SyncParent(ctx);
  }
  OnParentChanged(old_parent, new_parent, ctx);
  return moved;
}

// The context's side first: it answers no for a master at once, and the services are asked only after.
int32_t GameObj::ShouldNotifyView(const NotifyContext& ctx) const {
  return (ctx.NotifiesSide(GetViewIndex()) && NotificationsEnabled()) ? 1 : 0;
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
  // The keys are copied first because a step may shift the set's array, which would invalidate a
  // walk over GetItems(). Children filed during the walk under new keys get no turn.
  std::vector<ObjectKey> keys;
  keys.reserve(set->Size());
  for (const auto& item : set->GetItems()) keys.push_back(item.first);
  int32_t all = 1;
  for (ObjectKey key : keys) {
    // The set is fetched again for each key, as an earlier step may have changed it. A child that
    // has left is skipped without counting as a failure, and the filter is tested at the child's
    // turn, so it sees state changed by earlier steps.
    set = parent.GetChildSet();
    GameObj* child = set != nullptr ? set->Find(key) : nullptr;
    if (child == nullptr || !child->PassesStateFilter(filter)) continue;
    // A failed step is remembered but does not stop the walk; the remaining children still get
    // their turn.
    if (!step(*child)) all = 0;
  }
  return all;
}

// Gives an absent parent the null key, so that ParentNotif can report a move with one end missing.
ObjectKey KeyOf(const GameObj* object) { return object != nullptr ? object->GetKey() : ObjectKey::Null(); }

}  // namespace

// Usable is derived from three flags, and the hooks of all three (OnExistingChanged,
// OnCompletedChanged, OnEnrouteChanged) call this. With Existing 1, Completed 1 and Enroute 1 the
// result is 0; when Enroute drops to 0 it becomes 1. A new input would need a call from its own
// hook as well.
int32_t GameObj::RecomputeUsable(const NotifyContext& ctx) {
  if (IsView()) return 0;
  return SetUsable((GetExisting() && GetCompleted() && !GetEnroute()) ? 1 : 0, ctx);
}

// Derived from Created and Destroyed, and called from the hooks of both. Created 1 with Destroyed
// 1 gives 0.
int32_t GameObj::RecomputeExisting(const NotifyContext& ctx) {
  if (IsView()) return 0;
  return SetExisting((GetCreated() && !GetDestroyed()) ? 1 : 0, ctx);
}

int32_t GameObj::RecomputeObservedByAlliance(const NotifyContext& ctx) {
  if (IsView()) return 0;
  // Observation comes down from the parent: the object is observed when its parent is, unless it
  // is moving by itself or does not inherit observation. OnObservedByAllianceChanged repeats this
  // for the children, so a change works its way down the tree.
  const bool observed = !IsGameRoot() && parent_ != nullptr && parent_->GetObservedByAlliance() &&
                        !GetEnrouteActive() && InheritsObservation();
  return SetObservedByAlliance(observed ? 1 : 0, ctx);
}

int32_t GameObj::RecomputeObservedByEmpire(const NotifyContext& ctx) {
  if (IsView()) return 0;
  // The same rule as for the Alliance, read from the parent's Empire flag; the two sides are
  // derived independently.
  const bool observed = !IsGameRoot() && parent_ != nullptr && parent_->GetObservedByEmpire() &&
                        !GetEnrouteActive() && InheritsObservation();
  return SetObservedByEmpire(observed ? 1 : 0, ctx);
}

namespace {

// Whether the object is under way: by itself, or carried by an Enroute parent.
bool TravelsNow(const GameObj& object) {
  // EnrouteActive marks an object that moves by itself, while Enroute also covers one that is
  // carried. A child with EnrouteActive 0 under a parent with Enroute 1 travels, so its own
  // Enroute becomes 1 and its children travel in turn. An object that is not constructed, or is
  // destroyed, does not travel even under a moving parent.
  const GameObj* parent = object.GetParent();
  return !object.IsGameRoot() && object.GetConstructed() && !object.GetDestroyed() &&
         (object.GetEnrouteActive() || (parent != nullptr && parent->GetEnroute()));
}

}  // namespace

int32_t GameObj::RecomputeEnroute(const NotifyContext& ctx) { return SetEnroute(TravelsNow(*this) ? 1 : 0, ctx); }

// Three cases: an object at rest gets 0, one that moves by itself keeps the value it has, and a
// carried one copies its parent's. With a parent ETA of 12 a carried child gets 12, and
// OnETAChanged hands it on to the child's children.
int32_t GameObj::RecomputeETA(const NotifyContext& ctx) {
  if (!TravelsNow(*this)) return SetETA(0, ctx);
  // The ETA of a self-moving object is not derived here, so nothing is written; the answer is 1
  // for a master and 0 for a view.
  if (GetEnrouteActive()) return IsMaster();
  return SetETA(parent_ != nullptr ? parent_->GetETA() : 0, ctx);
}

// Follows the same three cases as RecomputeETA, with the null key in place of 0 for an object at
// rest.
int32_t GameObj::RecomputeDestinationKey(const NotifyContext& ctx) {
  if (!TravelsNow(*this)) return SetDestinationLocationAtDepartureKey(ObjectKey::Null(), ctx);
  if (GetEnrouteActive()) return IsMaster();
  const ObjectKey key = parent_ != nullptr ? parent_->GetDestinationLocationAtDepartureKey() : ObjectKey::Null();
  return SetDestinationLocationAtDepartureKey(key, ctx);
}

// ---------------------------------------------------------------------------------------------------------
// Master hooks

int32_t GameObj::OnNameChanged(const std::string&, const std::string&, const NotifyContext&) { return 1; }

int32_t GameObj::OnControlKindChanged(int32_t old_side, int32_t new_side, const NotifyContext& ctx) {
  // First, before anything that may run a side's maintenance pass: the unit now counts for the other side.
  if (GetExisting()) TouchUnitRosterIfUnit(GetTypeCode());
  // Visibility depends on the control kind, so the views are switched before the children and the
  // events hear of the change.
  int32_t ok = RecomputeViewVisibility(ctx);
  // The new step stands to the left of && here and in the hooks below, so it runs even when an
  // earlier one has failed. Written the other way round, one failure would skip the remaining
  // steps.
  ok =
      ForEachChild(*this, kFilterExisting, [&](GameObj& child) { return child.OnParentControlChanged(ctx); }) && ok;
  ok = Post<Event302>(this, old_side, new_side, ctx) && ok;
  ok = Post<Event318>(this, old_side, new_side, ctx) && ok;
  return ok;
}

int32_t GameObj::OnParentChanged(GameObj* old_parent, GameObj* new_parent, const NotifyContext& ctx) {
  // Both ends are needed for the event's keys, so a first placement without an old parent is
  // answered with 0 and no value is recomputed.
  if (old_parent == nullptr || new_parent == nullptr) return 0;
  int32_t ok = SetAutorouting(0, ctx);
  // Counts the parent changes made during one trip; OnEnrouteActiveChanged sets the count back to
  // 0. It stops at 255: 254 becomes 255, and a further move leaves it there.
  if (GetEnrouteActive() && GetDestinationCount() < 255) {
    ok = SetDestinationCount(GetDestinationCount() + 1, ctx) && ok;
  }
  // The values below are derived from parent_, which already points to the new parent at this
  // point. Without these calls the object would keep the observation, ETA and destination it had
  // under the old one.
  ok = RecomputeObservedByAlliance(ctx) && ok;
  ok = RecomputeObservedByEmpire(ctx) && ok;
  ok = RecomputeEnroute(ctx) && ok;
  ok = RecomputeETA(ctx) && ok;
  ok = RecomputeDestinationKey(ctx) && ok;
  // A destroyed master that arrives under a side root meets a condition RetireDestroyedView waits
  // for, so both views are swept now. A missing view counts as a failure, but the other one is
  // still swept.
  if (GetDestroyed() && new_parent->IsSideRoot()) {
    for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
      GameObj* copy = GetView(view);
      ok = (copy != nullptr && copy->SweepSideRootView(ctx)) && ok;
    }
  }
  ok = Post<Event320>(this, old_parent->GetKey(), new_parent->GetKey(), ctx) && ok;
  return ok;
}

int32_t GameObj::OnDestinationLocationAtDepartureKeyChanged(ObjectKey, ObjectKey, const NotifyContext& ctx) {
  // Carried children copy this key, so they are recomputed with it; a child that moves by itself
  // leaves its own key alone.
  return ForEachChild(*this, kFilterAny, [&](GameObj& child) { return child.RecomputeDestinationKey(ctx); });
}

int32_t GameObj::OnDestroyedReasonChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) {
  // The watch hears of the step from no reason to some reason, on the master. A change from 6 to 7
  // is not reported again, and it is told before the Destroyed flag is set below.
  if (old_value == 0 && new_value != 0 && !IsView()) {
    if (DestructionWatch* watch = CurrentCampaign().Find<DestructionWatch>()) watch->Destroyed(*this, new_value);
  }
  // The flag follows the reason: a nonzero reason gives 1, and a return to 0 clears it.
  return SetDestroyed(new_value != 0 ? 1 : 0, ctx);
}

int32_t GameObj::OnDeploymentCountChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) {
  if ((old_value == 0) != (new_value == 0)) return SetDeployed(1, ctx);
  return 1;
}

int32_t GameObj::OnETAChanged(int32_t, int32_t, const NotifyContext& ctx) {
  // Carried children show their parent's ETA, so each change is passed down one level here and
  // further down by the child's own hook.
  return ForEachChild(*this, kFilterAny, [&](GameObj& child) { return child.RecomputeETA(ctx); });
}

int32_t GameObj::OnUsableChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = RecomputeViewVisibility(ctx);
  if (!IsGameRoot()) {
    ObjectKey parent_key;
    // Without a parent the hook reports failure but goes on.
    if (!GetParentKey(&parent_key)) {
      ok = 0;
    } else if (parent_key != GetDeploymentLocationKey()) {
      // The count goes up when the parent differs from the stored deployment location, and stops
      // at 255. With count 3 and stored key A, a change of Usable under parent B gives 4 and
      // stores B; another change under B leaves it at 4.
      if (GetDeploymentCount() < 255) ok = SetDeploymentCount(GetDeploymentCount() + 1, ctx) && ok;
      ok = SetDeploymentLocationKey(parent_key) && ok;
    }
  }
  // Tried here as well as in OnAutoscrapRequestChanged, so a request that is already set is looked
  // at again whenever Usable changes.
  ok = AutoscrapIfRequested(ctx) && ok;
  ok = PostFlag<Event301>(this, flag, ctx) && ok;
  return ok;
}

int32_t GameObj::OnCreatedChanged(int32_t, const NotifyContext& ctx) { return RecomputeExisting(ctx); }

int32_t GameObj::OnCompletedChanged(int32_t flag, const NotifyContext& ctx) {
  // Set to 1 for either value of the flag: an object that loses Completed still counts as
  // constructed. Constructed is one of the conditions for travelling.
  int32_t ok = SetConstructed(1, ctx);
  ok = RecomputeUsable(ctx) && ok;
  ok = PostFlag<Event308>(this, flag, ctx) && ok;
  return ok;
}

int32_t GameObj::OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) {
  // Existing depends on Destroyed and is brought up to date first, before the children are told
  // and before anything is offered for deletion.
  int32_t ok = RecomputeExisting(ctx);
  ok = ForEachChild(*this, kFilterExisting, [&](GameObj& child) { return child.OnParentDestroyed(ctx); }) && ok;
  // Stops the object's own movement when it is destroyed. Clearing the flag back to 0 does not
  // start the movement again.
  if (flag != 0) {
    ok = SetEnrouteActive(0, ctx) && ok;
    ok = SetHyperdriveActive(0, ctx) && ok;
    ok = SetAutorouting(0, ctx) && ok;
  }
  // TravelsNow answers no for a destroyed object, so these three give Enroute 0, ETA 0 and the
  // null destination key.
  ok = RecomputeEnroute(ctx) && ok;
  ok = RecomputeETA(ctx) && ok;
  ok = RecomputeDestinationKey(ctx) && ok;
  // Comes last, so that the object is offered for deletion after its children have been told and
  // its own state has settled.
  ok = CheckReadyForDelete(this, ctx) && ok;
  return ok;
}

int32_t GameObj::OnEnrouteChanged(int32_t, const NotifyContext& ctx) {
  // An object under way is not usable, so Usable goes to 0 at departure and may come back on
  // arrival.
  int32_t ok = RecomputeUsable(ctx);
  // TravelsNow reads the parent's Enroute, so the children are recomputed after this object's flag
  // has changed; their own hooks carry it further down.
  ok = ForEachChild(*this, kFilterAny, [&](GameObj& child) { return child.RecomputeEnroute(ctx); }) && ok;
  return ok;
}

int32_t GameObj::OnEnrouteActiveChanged(int32_t, const NotifyContext& ctx) {
  // Reset both when a trip begins and when it ends, so the count covers the parent changes of a
  // single trip.
  int32_t ok = SetDestinationCount(0, ctx);
  ok = RecomputeObservedByAlliance(ctx) && ok;
  ok = RecomputeObservedByEmpire(ctx) && ok;
  ok = RecomputeEnroute(ctx) && ok;
  ok = RecomputeETA(ctx) && ok;
  ok = RecomputeDestinationKey(ctx) && ok;
  return ok;
}

int32_t GameObj::OnExistingChanged(int32_t flag, const NotifyContext& ctx) {
  // The roster depends on which units exist, so it is touched before the recomputation below,
  // which can run further hooks.
  TouchUnitRosterIfUnit(GetTypeCode());
  int32_t ok = RecomputeUsable(ctx);
  ok = PostFlag<Event300>(this, flag, ctx) && ok;
  return ok;
}

int32_t GameObj::OnObservedByAllianceChanged(int32_t, const NotifyContext& ctx) {
  // This object's views are switched first; the children then derive their own observation from
  // the flag that has just changed.
  int32_t ok = RecomputeViewVisibility(ctx);
  ok =
      ForEachChild(*this, kFilterAny, [&](GameObj& child) { return child.RecomputeObservedByAlliance(ctx); }) && ok;
  return ok;
}

int32_t GameObj::OnObservedByEmpireChanged(int32_t, const NotifyContext& ctx) {
  int32_t ok = RecomputeViewVisibility(ctx);
  ok = ForEachChild(*this, kFilterAny, [&](GameObj& child) { return child.RecomputeObservedByEmpire(ctx); }) && ok;
  return ok;
}

int32_t GameObj::OnDamagedChanged(int32_t flag, const NotifyContext& ctx) {
  return PostFlag<Event31d>(this, flag, ctx);
}

int32_t GameObj::OnHyperdriveActiveChanged(int32_t flag, const NotifyContext& ctx) {
  TimerSpec* timer = MutableHyperdriveTimer();
  // An object without a hyperdrive timer makes the hook answer 0, yet the event is still posted.
  int32_t ok = timer != nullptr ? SetTimerActive(*timer, CodeOf<HyperdriveTimer>(), flag, this, ctx) : 0;
  ok = PostFlag<Event306>(this, flag, ctx) && ok;
  return ok;
}

int32_t GameObj::OnAutoroutingChanged(int32_t flag, const NotifyContext& ctx) {
  return PostFlag<Event307>(this, flag, ctx);
}

int32_t GameObj::OnAutoscrapRequestChanged(int32_t, const NotifyContext& ctx) { return AutoscrapIfRequested(ctx); }

int32_t GameObj::OnLockedChanged(int32_t flag, const NotifyContext& ctx) {
  return PostFlag<Event316>(this, flag, ctx);
}

int32_t GameObj::OnReadyForDeleteChanged(int32_t flag, const NotifyContext& ctx) {
  return PostFlag<Event31a>(this, flag, ctx);
}

int32_t GameObj::OnConstructedChanged(int32_t, const NotifyContext& ctx) {
  // Travelling requires Constructed, so an object finished under a moving parent takes over that
  // parent's travel state here.
  int32_t ok = RecomputeEnroute(ctx);
  ok = RecomputeETA(ctx) && ok;
  ok = RecomputeDestinationKey(ctx) && ok;
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// View notification handlers with bodies of their own

int32_t GameObj::NameNotif(const std::string& old_name, const std::string& new_name, const NotifyContext& ctx) {
  // A master has no side to tell, so the handler refuses it.
  if (!IsView()) return 0;
  PropertyTraceHook(*this, "GameObjNameNotif", "Name", {.old_text = old_name.c_str(), .new_text = new_name.c_str()},
                    ctx);
  return PostStringPairNotif(CodeOf<UiNotif500>(), *this, old_name, new_name, ctx);
}

int32_t GameObj::ParentNotif(GameObj* old_parent, GameObj* new_parent, const NotifyContext& ctx) {
  if (!IsView()) return 0;
  const ObjectKey old_key = KeyOf(old_parent);
  const ObjectKey new_key = KeyOf(new_parent);
  const PropertyTraceValues keys{.old_value = static_cast<int32_t>(old_key.Value()),
                                 .new_value = static_cast<int32_t>(new_key.Value())};
  PropertyTraceHook(*this, "GameObjParentNotif", "Parent", keys, ctx);
  int32_t posted = PostKeyPairNotif(CodeOf<UiNotif300>(), *this, old_key, new_key, ctx);
  // The second message needs a first one that went out, an object still moving by itself, and a
  // nonzero destination count, meaning that its parent has changed during the trip.
  if (posted && GetEnrouteActive() && GetDestinationCount() != 0) {
    PropertyTraceHook(*this, "GameObjParentReroutedNotif", "ParentRerouted", keys, ctx);
    posted = PostKeyPairNotif(CodeOf<UiNotif301>(), *this, old_key, new_key, ctx);
  }
  return posted;
}

int32_t GameObj::DestroyedNotif(int32_t flag, const NotifyContext& ctx) {
  // The message names the parent, so a view without one cannot report its destruction.
  if (!IsView() || parent_ == nullptr) return 0;
  const ObjectKey parent_key = parent_->GetKey();
  const ObjectKey none = ObjectKey::Null();
  // The old value is not handed in but derived as the opposite of the new one: flag 1 is traced as
  // 0 to 1.
  const PropertyTraceValues flags{.old_value = flag == 0 ? 1 : 0, .new_value = flag};
  PropertyTraceHook(*this, "GameObjDestroyedNotif", "Destroyed", flags, ctx);
  int32_t posted = PostKeyPairNotif(CodeOf<UiNotif302>(), *this, parent_key, none, ctx);
  // Follows the test in ParentNotif: a self-moving object whose parent has changed during the trip
  // gets a second message for its destruction on arrival.
  if (posted && GetEnrouteActive() && GetDestinationCount() != 0) {
    PropertyTraceHook(*this, "GameObjDestroyedOnArrivalNotif", "DestroyedOnArrival", flags, ctx);
    posted = PostKeyPairNotif(CodeOf<UiNotif303>(), *this, parent_key, none, ctx);
  }
  struct ReasonNotif {
    int32_t reason;
    ClassCode code;
    const char* notif_name;
    const char* property_name;
  };
  static constexpr ReasonNotif kReasonNotifs[] = {
      {kDestroyedAutoscrap, CodeOf<UiNotif304>(), "GameObjDestroyedAutoscrapNotif", "DestroyedAutoscrap"},
      {6, CodeOf<UiNotif305>(), "GameObjDestroyedSabotageNotif", "DestroyedSabotage"},
      {7, CodeOf<UiNotif306>(), "GameObjDestroyedAssassinationNotif", "DestroyedAssassination"},
  };
  // Adds a message for the reasons listed in the table; another reason sends nothing more and
  // leaves the result as it is. A failed post stops the later ones, since each is sent only while
  // posted holds.
  for (const ReasonNotif& row : kReasonNotifs) {
    if (posted && GetDestroyedReason() == row.reason) {
      PropertyTraceHook(*this, row.notif_name, row.property_name, flags, ctx);
      posted = PostKeyPairNotif(row.code, *this, parent_key, none, ctx);
    }
  }
  return posted;
}

// ---------------------------------------------------------------------------------------------------------
// View synchronisation

int32_t GameObj::SyncViewBase(const NotifyContext& ctx) {
  // Mode 2 refreshes the name alone, mode 1 runs the whole property table, and other modes change
  // nothing. The results of the single syncs are dropped: the answer says just whether this is a
  // view.
  if (ctx.syncMode == 2) {
    SyncName(ctx);
  } else if (ctx.syncMode == 1) {
    PropertyTable<GameObj>::SyncAll(*this, ctx);
  }
  return IsView();
}

int32_t GameObj::SyncViewAt(int32_t view_index, const NotifyContext& ctx) {
  GameObj* copy = GetView(view_index);
  // A side without a copy has nothing to bring up to date, which counts as success.
  return copy != nullptr ? copy->SyncView(ctx) : 1;
}

int32_t GameObj::RecomputeViewVisibility(const NotifyContext& ctx) {
  if (IsView()) return 0;
  for (int32_t side = 1; side <= 2; ++side) {
    GameObj* view = GetView(side);
    // A missing view ends the pass with 0; if it is the first side's, the second side is not
    // looked at.
    if (view == nullptr) return 0;
    const int32_t observed = side == 1 ? GetObservedByAlliance() : GetObservedByEmpire();
    // The controlling side sees the object in any state. The other side needs it completed, not
    // under way and observed. With control kind 1, Enroute 1 and both observed flags 1, side 1
    // follows and side 2 is frozen.
    const bool sees = GetControlKind() == side || (GetCompleted() && !GetEnroute() && observed);
    const int32_t wanted = sees ? kVisibilityFollows : kVisibilityFrozen;
    const int32_t old_mode = view->GetVisibilityMode();
    if (old_mode == wanted) continue;
    // Set before the refresh below, so that SyncView runs on a copy that already follows its
    // master. In the other direction nothing is synced: the copy keeps the last values it took.
    view->SetVisibilityMode(wanted);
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
  // AttachChild reports the former parent here; it is needed below because the child's own link
  // has moved on by then.
  GameObj* old_parent = nullptr;
  if (!AttachChild(child, &old_parent)) return 0;
  // The move changed the children of both parents, so whichever of them is already destroyed is
  // checked again for deletion.
  if (GetDestroyed()) CheckReadyForDelete(this, ctx);
  if (old_parent != nullptr && old_parent->GetDestroyed()) CheckReadyForDelete(old_parent, ctx);
  return 1;
}

int32_t GameObj::SyncParent(const NotifyContext& ctx) {
  // A game root's view has no parent to follow, so this is a success and not the failure that the
  // parent checks below would give.
  if (IsView() && IsGameRoot()) return 1;
  if (!IsView()) return 0;
  const GameObj* master = GetView(kMasterView);
  const GameObj* master_parent = master != nullptr ? master->parent_ : nullptr;
  if (master_parent == nullptr || !master_parent->IsFullyRegistered()) return 0;
  if (parent_ == nullptr || !parent_->IsFullyRegistered()) return 0;
  // The view belongs under the copy of the master's parent on its own side. If the master moved
  // from A to B, the Alliance view goes to B's Alliance view.
  GameObj* target = master_parent->GetView(GetViewIndex());
  if (target == nullptr || !target->IsView()) return 0;
  if (parent_->GetKey() == target->GetKey()) return 1;
  if (IsVisibleTo(ctx.visibleSides)) {
    GameObj* old_parent = parent_;
    // Moved before the notification, which reports the old and new parents, and before the sweep,
    // which tests where the view now sits.
    if (!target->ReparentChild(this, ctx)) return 0;
    if (ShouldNotifyView(ctx) && !ParentNotif(old_parent, target, ctx)) return 0;
    return SweepSideRootView(ctx);
  }
  // The object is hidden but its old parent is not, so it must not go on showing there. parent_
  // differs from the target at this point, so CheckViewParent parks it under the side root and
  // does not reveal the new place.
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
  // Compares the copies themselves. Without a master, or without a parent copy on this side,
  // target is null and the view is parked.
  if (parent_ != nullptr && parent_ == target) return 1;
  return ParkUnderSideRoot(ctx);
}

int32_t GameObj::ParkUnderSideRoot(const NotifyContext& ctx) {
  if (!IsView()) return 0;
  if (IsGameRoot()) return 1;
  if (parent_ == nullptr || !parent_->IsFullyRegistered()) return 0;
  // The range holds the single type code kSideRoot, looked up among the objects of this view's own
  // side.
  GameObj* side_root =
      FirstInTypeRange(TypeCodeRange{type_code::kSideRoot, type_code::kSideRoot + 1}, GetViewIndex(), 0);
  if (side_root == nullptr) return 0;
  GameObj* old_parent = nullptr;
  // Calls AttachChild directly because the old parent is needed for the notification below; the
  // deletion checks that ReparentChild would make are therefore repeated here.
  const int32_t adopted = side_root->AttachChild(this, &old_parent);
  if (side_root->GetDestroyed()) CheckReadyForDelete(side_root, ctx);
  if (old_parent != nullptr && old_parent->GetDestroyed()) CheckReadyForDelete(old_parent, ctx);
  int32_t notified = 1;
  if (adopted && ShouldNotifyView(ctx)) notified = ParentNotif(old_parent, side_root, ctx);
  return (adopted && notified) ? 1 : 0;
}

int32_t GameObj::SweepSideRootView(const NotifyContext& ctx) {
  // A view that is not under a side root is left alone and counts as success, which also ends the
  // recursion at such children.
  if (parent_ == nullptr || !IsUnderSideRoot()) return 1;
  // The children go first, so each has been swept before this copy is itself retired.
  int32_t ok = ForEachChild(*this, kFilterAny, [&](GameObj& child) { return child.SweepSideRootView(ctx); });
  ok = RetireDestroyedView(ctx) && ok;
  return ok;
}

int32_t GameObj::RetireDestroyedView(const NotifyContext& ctx) {
  if (!IsView()) return 0;
  const GameObj* master = GetView(kMasterView);
  if (master == nullptr || master->parent_ == nullptr) return 0;
  // A view is retired when its master is destroyed, is not locked and sits under a side root.
  // Until all three hold this answers 1, as not being due is no failure, and a later sweep tries
  // again.
  if (!master->GetDestroyed() || master->GetLocked() || !master->parent_->IsSideRoot()) return 1;
  // The children are moved out first, so that they do not stay under a copy that is about to go.
  // This takes them out of the set being walked, which ForEachChild allows for.
  int32_t ok = ForEachChild(*this, kFilterAny, [&](GameObj& child) { return child.ParkUnderSideRoot(ctx); });
  // A copy of the context, so the wider visibility and the silenced side apply to these last steps
  // and not to the caller's.
  NotifyContext last(ctx);
  last.syncMode = 1;
  last.visibleSides = 3;
  // A side that never saw the object come into being is not told that it went.
  if (!GetCreated()) last.SetNotifiesSide(GetViewIndex(), 0);
  ok = OnDestroyedInView(last) && ok;
  ok = SyncDestroyed(last) && ok;
  ok = CheckViewParent(last) && ok;
  return ok;
}

int32_t GameObj::RefreshViewChildren(TypeCodeRange range, const NotifyContext& ctx) {
  if (!IsView()) return 0;
  GameObj* master = GetView(kMasterView);
  if (master != nullptr) {
    const int32_t view_index = GetViewIndex();
    // The first pass goes through the master's children, so it also reaches copies that are not
    // yet filed under this view and can bring them in. Its results are ignored.
    ForEachChild(*master, kFilterAny, [&](GameObj& child) {
      if (range.Contains(child.GetTypeCode())) child.SyncViewAt(view_index, ctx);
      return 1;
    });
  }
  // The second pass takes the children this view holds after the first. One whose master has gone
  // elsewhere, and which did not follow, is parked under the side root.
  return ForEachChild(*this, kFilterAny, [&](GameObj& child) {
    if (!range.Contains(child.GetTypeCode())) return 1;
    // Both steps run before their results are combined, so a failed parent check does not skip the
    // sweep.
    const int32_t parent_ok = child.CheckViewParent(ctx);
    const int32_t swept = child.SweepSideRootView(ctx);
    return (parent_ok && swept) ? 1 : 0;
  });
}

int32_t GameObj::RefreshAllViewChildren(const NotifyContext& ctx) {
  return RefreshViewChildren(TypeCodeRange{1, 0xFF}, ctx);
}

int32_t GameObj::ResyncView(const NotifyContext& ctx) {
  // The parent is settled first because the sweep acts on views under a side root, and this call
  // may have just put the view there.
  const int32_t parent_ok = CheckViewParent(ctx);
  const int32_t swept = SweepSideRootView(ctx);
  return (parent_ok && swept) ? 1 : 0;
}

}  // namespace qor
