// The game object base: identity, tree links, life cycle, order checks, saved form and validation.
#include "core/posting/event_posting.h"
#include "core/objects/game_obj.h"

#include <algorithm>

#include "core/base/crc32.h"
#include "core/objects/game_obj_child_set.h"
#include "core/objects/host_hooks.h"
#include "core/base/object_key_set.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/base/save_stream.h"
#include "core/base/string_utils.h"
#include "core/base/text_ref.h"
#include "core/tables/dat_record.h"
#include "core/tables/game_parameters.h"
#include "core/base/order_origin.h"
#include "core/posting/owned_timer_event.h"

namespace qor {

namespace {

// Article texts of the name forms 32 to 34.
constexpr TextRef kConsonantArticle = 19873u | (2u << 16);
constexpr TextRef kVowelArticle = 19874u | (2u << 16);

void AppendWithArticle(std::string& out, const std::string& name) {
  out += LoadTextRef(StartsWithNonVowel(name) ? kConsonantArticle : kVowelArticle);
  out += name;
}

// Order types that may be given to an object that is not yet Completed.
bool AcceptedBeforeCompletion(int32_t order_type) {
  return order_type == kRenameOrder || order_type == kObjectMoveOrder || order_type == kManagerRenameOrder ||
         order_type == kMissionTeamOrder;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// GameObjData

int32_t GameObjData::Read(io::istream& in) {
  // The four fields carry no tags in the stream, so this order has to stay the same as in Write. A
  // failed read shows only in the stream state tested at the end, and the fields may then be
  // partly filled.
  ReadInt32(in, &battle_slot_);
  ReadInt32(in, &lock_count_);
  deployment_location_key_.Read(in);
  hyperdrive_timer_.Read(in);
  return in.good() ? 1 : 0;
}

int32_t GameObjData::Write(io::ostream& out) const {
  WriteInt32(out, battle_slot_);
  WriteInt32(out, lock_count_);
  deployment_location_key_.Write(out);
  hyperdrive_timer_.Write(out);
  return out.good() ? 1 : 0;
}

// Sums the same four fields that Write saves. A field added to the record has to go into Read,
// Write and this sum together, or two records that differ would sum alike.
int32_t GameObjData::AddToCrc(Crc32& crc) const {
  crc.AddUInt32s(battle_slot_, lock_count_, deployment_location_key_.Value());
  hyperdrive_timer_.AddToCrc(crc);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// GameObjNotifier

GameObjNotifier::GameObjNotifier() = default;
GameObjNotifier::~GameObjNotifier() = default;

void GameObjRoot::MarkChanged() {
  // Climbs towards the root and stops at the first object whose run is already dropped. That early
  // stop relies on a rule: once an object has lost its run, its ancestors have lost theirs too. A
  // second change to the same child therefore costs one test.
  for (GameObjRoot* at = this; at != nullptr && at->run_kept_; at = at->parent_) {
    at->run_kept_ = false;
    // A large parent keeps the runs of blocks of its children: the block of this one goes with its run.
    if (at->parent_ != nullptr) {
      if (const GameObjChildSet* set = at->parent_->GetChildSet(); set != nullptr && !set->RunBlocks().empty()) {
        set->DropRunBlockOf(static_cast<const GameObj*>(at)->GetKey());
      }
    }
  }
}

// Sets the link alone. The child set of the old or new parent is not touched, so the caller keeps
// the two in step; AttachChild and DetachFromParent do both sides.
void GameObjRoot::SetParentLink(GameObj* parent) {
  parent_ = parent;
  TouchUnitRoster();
}

void GameObjNotifier::DropChildSet() {
  children_.reset();
  MarkChanged();
}

// A record of another type code is refused and the old record stays. Null is accepted and clears
// the record. AssignTypeRecord makes no such test, so its callers must already know that the
// record fits.
int32_t GameObjNotifier::SetTypeRecord(const DatRecord* record) {
  if (record != nullptr && static_cast<uint32_t>(record->GetTypeCode()) != GetTypeCode()) return 0;
  AssignTypeRecord(record);
  return 1;
}

void GameObjNotifier::AssignTypeRecord(const DatRecord* record) {
  type_record_ = record;
  // Id 0 stands for no record; WriteBase saves it that way and ReadBase turns it back into null.
  type_record_id_ = record != nullptr ? record->GetId() : 0;
  MarkChanged();
  // A unit's record gives its maintenance cost. A copy filed nowhere yet is seen when it is filed.
  if (entry_ != nullptr) TouchUnitRosterIfUnit(GetTypeCode());
}

// ---------------------------------------------------------------------------------------------------------
// Construction and identity

GameObj::GameObj() { SetId(1); }

// A copy still filed as it goes would leave a walk reading it; the walks' caches are told.
GameObj::~GameObj() {
  if (entry_ != nullptr) TouchUnitRoster();
}

TypeKey GameObj::GetTypeKey() const {
  return type_record_ != nullptr ? type_record_->GetTypeKey() : TypeKey();
}


// Index 0 is the master and 1 and 2 are the side views. An unregistered copy has no entry to look
// in, so it answers null even for its own index.
GameObj* GameObj::GetView(int32_t view_index) const {
  if (entry_ == nullptr || view_index < 0 || view_index > 2) return nullptr;
  return entry_->GetCopy(view_index);
}

// The values are compared as a whole, not bit by bit, with 3 on either side matching everything.
// Mask 1 against mode 2 gives 0, mask 1 against mode 3 gives 1, and mask 3 gives 1 for each mode.
int32_t GameObj::IsVisibleTo(int32_t visibility_mask) const {
  const int32_t mode = GetVisibilityMode();
  return (visibility_mask == 3 || visibility_mask == mode || mode == 3) ? 1 : 0;
}

// Filing alone is not enough: each of the three copies must also point back to this same entry, so
// a copy left over from another registration counts as missing.
int32_t GameObj::IsFullyRegistered() const {
  if (entry_ == nullptr) return 0;
  for (int32_t i = 0; i < 3; ++i) {
    const GameObj* copy = entry_->GetCopy(i);
    if (copy == nullptr || copy->entry_ != entry_) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Tree

int32_t GameObj::GetParent(GameObj** out) const {
  if (out != nullptr) *out = parent_;
  return parent_ != nullptr ? 1 : 0;
}

int32_t GameObj::GetParentKey(ObjectKey* out) const {
  StoreParentKey(out);
  return parent_ != nullptr ? 1 : 0;
}

// Stores the null key for a copy without a parent and still answers 1. GetParentKey stores the
// same key but answers 0 in that case, so callers that must tell a root apart use that one.
int32_t GameObj::StoreParentKey(ObjectKey* out) const {
  if (out != nullptr) *out = parent_ != nullptr ? parent_->GetKey() : ObjectKey::Null();
  return 1;
}

GameObj* GameObj::FirstChild() const {
  if (!children_ || children_->Empty()) return nullptr;
  return children_->GetItems().begin()->second.get();
}

GameObj* GameObj::FirstChildInRange(TypeCodeRange range) const {
  return children_ ? children_->FirstInTypeRange(range) : nullptr;
}

// Looks only at the direct successor in key order and does not skip forward to the range. From a
// child of type 0x08 followed by one of type 0x09, asking for 0x10 to 0x14 answers null even when
// a 0x10 child comes later. It is meant to be stepped from a child already in the range.
GameObj* GameObj::NextSiblingInRange(TypeCodeRange range) const {
  if (parent_ == nullptr || parent_->children_ == nullptr) return nullptr;
  const GameObjChildSet& siblings = *parent_->children_;
  const auto next = siblings.UpperBound(GetKey());
  if (next == siblings.GetItems().end() || !range.Contains(next->first)) return nullptr;
  return next->second.get();
}

// An object is not its own descendant, which is why CanAdopt and AttachChild test for the object
// itself separately.
int32_t GameObj::IsDescendantOf(const GameObj* ancestor) const {
  for (const GameObj* node = parent_; node != nullptr; node = node->parent_) {
    if (node == ancestor) return 1;
  }
  return 0;
}

// Asks the questions AttachChild asks before it looks at keys. A yes is no promise: AttachChild
// can still refuse because the child's key is taken here or no instance number is left.
int32_t GameObj::CanAdopt(const GameObj* child) const {
  if (child == nullptr || child->IsGameRoot() || child->GetViewIndex() != GetViewIndex()) return 0;
  // Adopting oneself or an ancestor would cut a loop out of the tree that nothing owns.
  if (child == this || IsDescendantOf(child)) return 0;
  return (child->parent_ == nullptr || child->parent_->children_ != nullptr) ? 1 : 0;
}

// Moves the child from its old parent's set into this one and answers 0 when it refuses. The child
// set is created first, so it exists afterwards even when the child is refused.
int32_t GameObj::AttachChild(GameObj* child, GameObj** old_parent) {
  if (!children_) {
    // An empty set is summed, no set is not.
    children_ = std::make_unique<GameObjChildSet>();
    MarkChanged();
  }
  if (child == nullptr || child->IsGameRoot() || child->GetViewIndex() != GetViewIndex()) return 0;
  if (child == this || IsDescendantOf(child)) return 0;
  GameObj* previous = child->parent_;
  if (previous != nullptr && previous->children_ == nullptr) return 0;
  // Written before the key checks below, so the caller gets the old parent even when the move is
  // then refused; only the return value tells whether the child moved.
  if (old_parent != nullptr) *old_parent = previous;

  // Settle that the insertion will succeed before the child leaves its old parent: a refused
  // move must not leave the child owned by nothing.
  if (child->GetId() != 0) {
    // A child that has an id keeps its key, so that key must be free here. Finding the child
    // itself is fine: it is being attached again to the parent it already has.
    const GameObj* filed = children_->Find(child->GetKey());
    if (filed != nullptr && filed != child) return 0;
  } else if (children_->GetNextFreeInstance() == 0) {
    // With id 0 there is no number to look up; the set must have a free instance to offer, and 0
    // means it has none.
    return 0;
  }
  if (previous != nullptr) {
    // Remove is called only if the old set really files this very child under its key. Otherwise
    // the link and the set disagree, and the move stops with nothing changed in either set.
    if (previous->children_->Find(child->GetKey()) != child) return 0;
    previous->children_->Remove(child);
  }
  if (children_->Insert(child) == 0) {
    // The child's parent link has not been changed yet, so putting it back into the old set
    // restores the former state.
    if (previous != nullptr) previous->children_->Insert(child);
    return 0;
  }
  if (previous != nullptr) previous->MarkChanged();
  child->parent_ = this;
  MarkChanged();
  // A copy without a parent leaves its entry incomplete; a move between parents changes nothing the walks
  // over the units see.
  if (previous == nullptr) TouchUnitRosterIfWalked(child->GetEntry());
  return 1;
}

int32_t GameObj::Detach() { return DetachFromParent(); }

// Answers 1 for a copy without a parent, and 0 with the link kept when the parent's set does not
// hold this copy. After a successful detach no child set owns the copy, so the caller must attach
// it again or free it.
int32_t GameObj::DetachFromParent() {
  if (parent_ == nullptr) return 1;
  GameObjChildSet* set = parent_->children_.get();
  if (set == nullptr || set->Find(GetKey()) != this) return 0;
  set->Remove(this);
  // Has to come before the link is cleared, because the mark climbs from the parent to the root.
  parent_->MarkChanged();
  parent_ = nullptr;
  TouchUnitRosterIfWalked(GetEntry());
  return 1;
}

// An unknown filter number passes nothing, so a walk given one finds no child.
int32_t GameObj::PassesStateFilter(int32_t filter) const {
  switch (filter) {
    case kFilterUsable:
      return GetUsable();
    case kFilterEnroute:
      return GetEnroute();
    case kFilterExisting:
      return GetExisting();
    case kFilterAny:
      return 1;
    default:
      return 0;
  }
}

// Goes through the whole set, testing the cheap key range first, and needs no iterator. A null
// parent or one without a child set counts as 0.
int32_t CountChildrenWithControl(const GameObj* parent, TypeCodeRange range, int32_t side, StateFilter filter) {
  if (parent == nullptr || parent->GetChildSet() == nullptr) return 0;
  int32_t count = 0;
  for (const auto& [key, child] : parent->GetChildSet()->GetItems()) {
    if (range.Contains(key) && child->PassesStateFilter(filter) && child->GetControlKind() == side) ++count;
  }
  return count;
}

// Takes the masked bits from source and keeps the rest of target. With mask 0x0C, source 0x0F and
// target 0x01 the target becomes 0x0D and the answer is 1. The answer is 0 when nothing changed,
// so a caller can skip what follows a change.
int32_t CopyFlagBits(uint32_t mask, uint32_t source, uint32_t* target) {
  const uint32_t updated = (*target & ~mask) | (source & mask);
  if (updated == *target) return 0;
  *target = updated;
  return 1;
}

// Sets or clears all masked bits at once. Mask 0x06 switched on over 0x02 gives 0x06 and answers
// 1; doing it again answers 0.
int32_t SetFlagBits(uint32_t mask, int32_t on, uint32_t* target) {
  const uint32_t updated = on != 0 ? (*target | mask) : (*target & ~mask);
  if (updated == *target) return 0;
  *target = updated;
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Names

std::string GameObj::GetNameRef() const {
  // An own name wins whenever there is one, even an empty one; the record's name is used only
  // while no own name is held.
  if (own_name_) return *own_name_;
  if (type_record_ != nullptr) return type_record_->GetName();
  return std::string();
}

void GameObj::FormatName(std::string& out, int32_t code, uint8_t escape) const {
  (void)escape;
  // Codes 1, 2, 4, 32 and 33 use the object's own name if it has one; 3 and 34 use the type's name
  // even for a renamed object. Text is appended to out, and an unknown code appends nothing.
  switch (code) {
    case 1:
    case 2:
    case 4:
      out += GetNameRef();
      break;
    case 3:
      if (type_record_ != nullptr) out += type_record_->GetName();
      break;
    case 32:
    case 33:
      AppendWithArticle(out, GetNameRef());
      break;
    case 34:
      if (type_record_ != nullptr) AppendWithArticle(out, type_record_->GetName());
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Life cycle

int32_t GameObj::InitializeBase(int32_t side, const NotifyContext& ctx) {
  // Only a master can be initialized, with a side from 1 to 3, since it makes its own two views
  // below.
  if (side < 1 || side > 3 || IsView()) return 0;
  // Both views are made before anything is placed, so a failure here leaves the tree untouched.
  std::unique_ptr<GameObj> views[2] = {New(), New()};
  if (!views[0] || !views[1]) return 0;
  int32_t ok = PlaceNewMaster(this);
  for (int32_t i = 0; i < 2; ++i) {
    // The call stands before the && on purpose: the second view is placed even when an earlier
    // step failed. The same form is used for the registrations and setters below.
    ok = PlaceNewView(views[i].get(), this, kAllianceView + i) && ok;
  }
  // A view that found no parent would be owned by nothing (only the GameRoot keeps its own views):
  // undo the placement, so the caller still owns an unattached master.
  if (!IsGameRoot() && (views[0]->parent_ == nullptr || views[1]->parent_ == nullptr)) {
    // The two views are still held by the array, so they must leave any child set before the
    // return frees them.
    for (auto& view : views) view->DetachFromParent();
    DetachFromParent();
    return 0;
  }
  data_ = NewData();
  MarkChanged();
  ok = RegisterObject(this) && ok;
  for (auto& view : views) {
    ok = RegisterObject(view.get()) && ok;
    // Released even when the registration answered 0: from here on the tree holds the view, and
    // keeping the pointer as well would free it twice.
    view.release();  // now owned by its parent's child set (the GameRoot owns its own)
  }
  // Side and name are set only after all three copies are registered, because GetView answers null
  // for a copy without an entry.
  ok = SetControlKind(side, ctx) && ok;
  const TextRef name_text = type_record_ != nullptr ? type_record_->GetNameText() : 0;
  ok = SetName(LoadTextRef(name_text), ctx) && ok;
  return ok ? 1 : 0;
}

GameObj* GameObj::CreateChild(TypeKey type_key, int32_t side, const NotifyContext& ctx, int32_t created,
                              int32_t completed) {
  std::unique_ptr<GameObj> object = CreateObjectFromKey(type_key);
  if (!object) return nullptr;
  object->Initialize(side, ctx);
  // Initialize parks the master under the SideRoot, whose child set then owns it; one that found
  // no place is not kept.
  if (object->parent_ == nullptr) return nullptr;
  // Ownership passes to the tree here, as the object now has a parent whose set holds it. From
  // this point the child must not be freed directly.
  GameObj* child = object.release();
  // The move goes by key, so this object must be one FindObject can find. The child is returned
  // whatever the move and the two setters answer.
  child->MoveTo(GetKey(), ctx);
  child->SetCreated(created, ctx);
  child->SetCompleted(completed, ctx);
  return child;
}

// A failure does not stop the loop: the remaining children are still tried, and 0 means that at
// least one could not be made. A count of 0 or less makes nothing and answers 1.
int32_t GameObj::CreateChildren(int32_t count, TypeKey type_key, int32_t side, const NotifyContext& ctx,
                                int32_t created, int32_t completed) {
  int32_t all = 1;
  for (int32_t i = 0; i < count; ++i) {
    if (CreateChild(type_key, side, ctx, created, completed) == nullptr) all = 0;
  }
  return all;
}

// Locks are counted so that several holders can overlap. The flag follows the new count: from 0 to
// 1 it is set, and from -1 to 0 it is not.
int32_t GameObj::AddLock(const NotifyContext& ctx) {
  if (!data_) return 0;
  const int32_t old_count = data_->GetLockCount();
  MutableData()->SetLockCount(old_count + 1);
  return SetLocked(old_count != -1 ? 1 : 0, ctx);
}

// The count stops at 0 and the flag stays set while a holder remains. From 2 to 1 the object stays
// locked, from 1 to 0 it is unlocked, and a release at 0 leaves it at 0.
int32_t GameObj::ReleaseLock(const NotifyContext& ctx) {
  if (!data_) return 0;
  const int32_t old_count = data_->GetLockCount();
  MutableData()->SetLockCount(std::max(old_count - 1, 0));
  SetLocked(old_count > 1 ? 1 : 0, ctx);
  return 1;
}

int32_t GameObj::StopHyperdrive(const NotifyContext& ctx) {
  if (!GetHyperdriveActive()) return 0;
  // Both setters run before their answers are combined, so the ETA is cleared even if the first
  // one answers 0.
  const int32_t stopped = SetHyperdriveActive(0, ctx);
  const int32_t cleared = SetETA(0, ctx);
  return (stopped && cleared) ? 1 : 0;
}

int32_t GameObj::SetHyperdriveDelay(int32_t delay, const NotifyContext& ctx) {
  if (!data_) return 0;
  return SetTimerDelay(*MutableData()->GetHyperdriveTimer(), CodeOf<HyperdriveTimer>(), delay, this, ctx);
}

// Passes the parent's own reason on, so a whole subtree is destroyed for the same cause. Answers 0
// when there is no parent or the parent is not destroyed.
int32_t GameObj::DestroyWithParent(const NotifyContext& ctx) {
  if (parent_ == nullptr || !parent_->GetDestroyed()) return 0;
  return Destroy(parent_->GetDestroyedReason(), ctx);
}

// Each copy acknowledges its destruction once, and a repeat does nothing. The last missing
// acknowledgement may be what makes the object ready, so readiness is tested after each one.
int32_t GameObj::AcknowledgeDestroyed(const NotifyContext& ctx) {
  if (GetDestroyed() && !IsDestroyedAcknowledged()) {
    status_ |= kDestroyedAckBit;
    MarkChanged();
    CheckReadyForDelete(this, ctx);
  }
  return 1;
}

// Accepts any copy and works on its master, which carries the decision. It only sets the flag; the
// copies are freed later by DeleteReadyObject.
int32_t GameObj::CheckReadyForDelete(GameObj* copy, const NotifyContext& ctx) {
  if (copy == nullptr) return 1;
  GameObj* master = copy->IsMaster() ? copy : copy->GetView(kMasterView);
  if (master != nullptr && !master->GetReadyForDelete() && master->IsReadyForDeletion()) {
    master->SetReadyForDelete(1, ctx);
  }
  return 1;
}

int32_t GameObj::IsReadyForDeletion() const {
  if (!IsMaster()) return 0;
  for (int32_t i = 0; i < 3; ++i) {
    const GameObj* copy = i == 0 ? this : GetView(i);
    // One copy that is not destroyed, or whose class is kept after destruction, holds back the
    // whole object.
    if (copy == nullptr || !copy->GetDestroyed() || !copy->IsDeletedWhenDestroyed()) return 0;
    // Children still filed here must be moved or deleted first, because the child set owns them.
    if (copy->children_ && !copy->children_->Empty()) return 0;
    // A copy that was never created has nothing to acknowledge; a created one must have done so.
    if (copy->GetCreated() && !copy->IsDestroyedAcknowledged()) return 0;
  }
  // The master must already stand directly under a SideRoot; anywhere else it still counts as part
  // of the game tree.
  if (!IsGameRoot() && (parent_ == nullptr || !parent_->IsSideRoot())) return 0;
  return 1;
}

// Answers 1 when the object is not ready, as there is nothing to do. Otherwise it frees all three
// copies, this one included, so the caller must not touch the object after a call that found it
// ready.
int32_t GameObj::DeleteReadyObject() {
  if (!GetReadyForDelete()) return 1;
  if (!IsFullyRegistered()) return 0;
  // The three pointers are taken out first, since the entry cannot be relied on once the copies
  // are unregistered.
  GameObj* copies[3] = {entry_->GetCopy(0), entry_->GetCopy(1), entry_->GetCopy(2)};
  const GameObj* master = copies[0];
  // All three leave the registry before any is freed, so no lookup by key can reach a copy that is
  // already gone.
  for (GameObj* copy : copies) UnregisterObject(copy);
  // The key has to be recorded while the master still exists.
  master->RecordDeletedKey();
  for (GameObj* copy : copies) {
    DetachForDeletion(copy);
    // A copy still filed in a parent's child set stays owned there rather than being freed twice.
    if (copy->parent_ != nullptr && !copy->DetachFromParent()) continue;
    // The GameRoot is detached like the others but not freed here, since no child set owns it.
    if (copy->IsGameRoot()) continue;
    delete copy;
  }
  return 1;
}

int32_t GameObj::RecordDeletedKey() const {
  ObjectKeySet* deleted = GetDeletedObjectKeys();
  if (deleted == nullptr) return 0;
  deleted->InsertKey(GetKey());
  return 1;
}

// The return value says whether the check could be made; the verdict is in out. A refused order
// therefore also answers 1, and 0 comes only when the command check itself failed.
int32_t GameObj::CheckOrderForSide(const OrderOrigin& origin, CheckResult* out) const {
  out->SetAccepted();
  // Selection 0: the object itself, not a system's children picked by a selection mode.
  if (!CheckCommandAllowed(0, origin.orderTypeId, out)) {
    out->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  // The command's own refusal is kept, because the state tests below would write over it.
  if (out->IsRefused()) return 1;
  const int32_t control = GetControlKind();
  // The tests run in order and the first that fails gives the reason: a destroyed object of
  // another side is reported as mixed allegiance. Control kind 3 is refused even to an origin of
  // side 3.
  if ((control != 1 && control != 2) || control != origin.side) {
    out->SetGeneral(kReasonMixedAllegiance);
  } else if (!GetCompleted() && !AcceptedBeforeCompletion(origin.orderTypeId)) {
    out->SetGeneral(kReasonNotCompleted);
  } else if (GetDestroyed()) {
    out->SetGeneral(kReasonObjectGone);
  } else if (GetEnroute()) {
    out->SetGeneral(kReasonEnroute);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Data record

int32_t GameObj::GetBattleIndex(int32_t* out) const {
  *out = data_ ? data_->GetBattleSlot() : 0;
  return 1;
}

// Only a master has a data record, so a view refuses the change; GetBattleIndex on a view stores
// 0.
int32_t GameObj::SetBattleIndex(int32_t index) {
  if (!data_ || !IsMaster()) return 0;
  MutableData()->SetBattleSlot(index);
  return 1;
}

int32_t GameObj::GetLockCount(int32_t* out) const {
  *out = data_ ? data_->GetLockCount() : 0;
  return 1;
}

ObjectKey GameObj::GetDeploymentLocationKey() const {
  return data_ ? data_->GetDeploymentLocationKey() : ObjectKey::Null();
}

int32_t GameObj::SetDeploymentLocationKey(ObjectKey key) {
  if (!data_ || !IsMaster()) return 0;
  MutableData()->SetDeploymentLocationKey(key);
  return 1;
}

const TimerSpec* GameObj::GetHyperdriveTimer() const { return data_ ? data_->GetHyperdriveTimer() : nullptr; }
TimerSpec* GameObj::MutableHyperdriveTimer() { return data_ ? MutableData()->GetHyperdriveTimer() : nullptr; }

// ---------------------------------------------------------------------------------------------------------
// Saved form, checksum, validation

int32_t GameObj::ReadBase(io::istream& in) {
  // Whatever the read leaves, the copy is summed again.
  MarkChanged();
  int32_t id = 0;
  int32_t record_id = 0;
  int32_t has_name = 0;
  // The order here and below mirrors WriteBase: id, status, record id and name flag, then the name
  // if flagged, then the state words, and for a master its data record.
  ReadInt32s(in, &id, &status_, &record_id, &has_name);
  SetId(id);
  // The stream holds only the record's id. The record is looked up again with this object's type
  // code, so the class must be the one that was saved.
  AssignTypeRecord(record_id != 0 ? FindTypeRecord(TypeKey::Make(GetTypeCode(), static_cast<uint32_t>(record_id)))
                                  : nullptr);
  // Neither link is in the stream. The entry comes back through the registration at the end, while
  // the parent stays null until the copy is attached again.
  parent_ = nullptr;
  entry_ = nullptr;
  if (has_name != 0) {
    std::string name;
    if (!ReadString(in, &name)) return 0;
    own_name_ = std::make_unique<std::string>(std::move(name));
  } else {
    own_name_.reset();
  }
  // Keys are read as plain words through these locals and wrapped again afterwards.
  uint32_t builder = builder_key_.Value();
  uint32_t destination = destination_key_.Value();
  ReadInt32s(in, &state_flags_, &builder, &destination, &counters_, &eta_, &extra_word1_, &extra_word2_);
  builder_key_ = ObjectKey(builder);
  destination_key_ = ObjectKey(destination);
  if (!in.good()) return 0;
  // The stream has no mark for the data record, so IsMaster must answer here as it did when the
  // copy was written; otherwise the bytes that follow would be read out of step.
  if (IsMaster()) {
    data_ = NewData();
    if (!data_ || !data_->Read(in)) return 0;
  } else {
    data_.reset();
  }
  // The read set the side, the flags, the parent and the entry of a copy that may already be filed.
  TouchUnitRoster();
  return RegisterObject(this);
}

int32_t GameObj::WriteBase(io::ostream& out) const {
  WriteInt32s(out, GetId(), status_, GetTypeRecordId(), HasOwnName());
  if (own_name_ && !WriteString(out, *own_name_)) return 0;
  WriteInt32s(out, state_flags_, builder_key_.Value(), destination_key_.Value(), counters_, eta_, extra_word1_,
              extra_word2_);
  // A master without a data record cannot be saved. By then the earlier fields are already in the
  // stream, so a 0 means the output is incomplete.
  if (IsMaster() && (!data_ || !data_->Write(out))) return 0;
  return out.good() ? 1 : 0;
}

int32_t GameObj::ValidateBase() const {
  if (type_record_ == nullptr || !IsFullyRegistered()) return 0;
  // The data record exists on the master and on no view.
  if (IsMaster() != (data_ != nullptr ? 1 : 0)) return 0;
  if (GetEnrouteActive() && !GetEnroute()) return 0;
  // Moving under its own power and having an active hyperdrive must go together.
  if (GetEnrouteActive() != GetHyperdriveActive()) return 0;
  if (!IsGameRoot() && (parent_ == nullptr || !parent_->GetCreated())) return 0;
  // An object that is under way without moving itself must be carried, so its parent has to be
  // under way too.
  if (GetEnroute() && !GetEnrouteActive() && (parent_ == nullptr || !parent_->GetEnroute())) return 0;
  // Autorouting is a passing state, set when an unsettled object loses its place, and must be
  // dealt with before the game is validated.
  if (GetAutorouting()) return 0;
  if (GetEnroute()) {
    // Arrival may be today but not earlier: on day 100 an ETA of 100 passes and 99 fails. An
    // object that is not under way must have ETA 0.
    if (eta_ <= 0 || eta_ < GetGameDay()) return 0;
  } else if (eta_ != 0) {
    return 0;
  }
  // A destination is present exactly while the object is under way.
  if (destination_key_.IsValid() != (GetEnroute() != 0)) return 0;
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Virtual operations with their base behaviour

int32_t GameObj::GetLocationKey(ObjectKey* out) const {
  *out = ObjectKey::Null();
  // The question goes up the parents until one of them supplies a key; with this base behaviour
  // alone the key stays null.
  if (parent_ != nullptr && !parent_->GetLocationKey(out)) return 0;
  // A null location is an error only for an existing master that is no root; views and objects
  // that do not exist may have none.
  if (!out->IsValid() && GetExisting() && IsMaster() && !IsSideRoot() && !IsGameRoot()) return 0;
  return 1;
}

int32_t GameObj::IsUnderSideRoot() const {
  for (const GameObj* node = parent_; node != nullptr; node = node->parent_) {
    if (node->IsSideRoot()) return 1;
  }
  return 0;
}

int32_t GameObj::CollectKeys(const OrderOrigin* origin, int32_t value, ObjectKeySet* out) {
  (void)origin;
  (void)value;
  out->Clear();
  return out->InsertValue(GetKey(), 0);
}

int32_t GameObj::GetNameTextId() const {
  // Keeps the low 12 bits of the text reference. For a reference such as kConsonantArticle, the
  // upper part falls away and 19873 (0x4DA1) becomes 3489 (0xDA1).
  return type_record_ != nullptr ? static_cast<int32_t>(type_record_->GetNameText() & 0xFFFu) : 0;
}

int32_t GameObj::GetTravelTimeFactor(int32_t flag) const {
  if (flag == 0 || !GetExisting()) return 0;
  return GetGeneralParamSlot(param::kDefaultTravelFactor);
}

int32_t GameObj::GetAllowedCommands(int32_t selection, CommandCodeMap* out) const {
  (void)selection;
  out->clear();
  return 1;
}

int32_t GameObj::CanBeControlledBy(int32_t side) const {
  (void)side;
  return 1;
}

// Always answers 1; the verdict is in out and the first failing test gives the reason. The moving
// side and completion count only when their flags ask for them, so a caller can accept an
// unfinished carrier.
int32_t GameObj::CheckCarrierState(int32_t ordering_side, int32_t moving_side, bool require_completed,
                                   bool check_moving_side, CheckResult* out) const {
  out->SetAccepted();
  const int32_t control = GetControlKind();
  if (ordering_side != control) {
    out->SetGeneral(kReasonOtherAllegiance);
  } else if (check_moving_side && moving_side != control) {
    out->SetGeneral(kReasonNotMovingSide);
  } else if (require_completed && !GetCompleted()) {
    out->SetGeneral(kReasonCarrierNotCompleted);
  } else if (GetDestroyed()) {
    out->SetGeneral(kReasonTargetGone);
  } else if (GetEnroute()) {
    out->SetGeneral(kReasonCarrierEnroute);
  }
  return 1;
}

// Without another object it answers 0 and leaves out as it was, so the caller must test the answer
// before reading the verdict.
int32_t GameObj::CheckMayEnter(const GameObj* other, CheckResult* out) const {
  if (other == nullptr) return 0;
  if (other->GetControlKind() != GetControlKind()) {
    out->SetGeneral(kReasonOtherAllegiance);
  } else {
    out->SetAccepted();
  }
  return 1;
}

// Refuses every command by default. CheckOrderForSide asks this first, so a class that takes
// orders has to override it before its state tests matter.
int32_t GameObj::CheckCommandAllowed(int32_t selection, int32_t command_code, CheckResult* out) const {
  (void)selection;
  (void)command_code;
  out->SetGeneral(kReasonCommandNotAccepted);
  return 1;
}

int32_t GameObj::CheckScrapRule(const OrderOrigin& request, CheckResult* out) const {
  (void)request;
  out->SetGeneral(kReasonCommandNotAccepted);
  return 1;
}

// The result is set to accepted before the rule runs, so an overriding rule needs to write only
// its refusals. CheckRename and CheckMove work the same way.
int32_t GameObj::CheckScrap(const OrderOrigin& request, CheckResult* out) const {
  out->SetAccepted();
  return CheckScrapRule(request, out);
}

int32_t GameObj::CheckRenameRule(const OrderOrigin& request, const std::string& name, CheckResult* out) const {
  (void)request;
  (void)name;
  out->SetGeneral(kReasonCommandNotAccepted);
  return 1;
}

int32_t GameObj::CheckRename(const OrderOrigin& request, const std::string& name, CheckResult* out) const {
  out->SetAccepted();
  return CheckRenameRule(request, name, out);
}

int32_t GameObj::CheckMoveRule(const OrderOrigin& request, CheckResult* out) const {
  (void)request;
  out->SetGeneral(kReasonCommandNotAccepted);
  return 1;
}

int32_t GameObj::CheckMove(const OrderOrigin& request, CheckResult* out) const {
  out->SetAccepted();
  return CheckMoveRule(request, out);
}

int32_t GameObj::CheckRoomFor(int32_t side, int32_t second_side, int32_t order_type, TypeCodeRange child_range,
                              CheckResult* out) const {
  (void)side;
  (void)second_side;
  (void)order_type;
  (void)child_range;
  out->SetGeneral(kReasonNoRoom);
  return 1;
}

// Reports that capacity does not apply to this object and refuses as well; a class that carries
// others overrides it together with CheckRoomFor.
int32_t GameObj::GetFreeCapacity(TypeCodeRange range, StateFilter state_filter, int32_t* applies,
                                 int32_t* unlimited, int32_t* free_count, CheckResult* out) const {
  (void)range;
  (void)state_filter;
  *applies = 0;
  *unlimited = 0;
  *free_count = 0;
  out->SetGeneral(kReasonNoCapacity);
  return 1;
}

int32_t GameObj::CheckNestedRoomFor(int32_t side, int32_t second_side, int32_t order_type,
                                    TypeCodeRange child_range, CheckResult* out) const {
  (void)side;
  (void)second_side;
  (void)order_type;
  (void)child_range;
  out->SetAccepted();
  return 1;
}

// Unlike the direct check, the nested one sets no limit by default. The free count stays 0 here,
// so callers must look at unlimited before they use it.
int32_t GameObj::GetNestedFreeCapacity(TypeCodeRange range, StateFilter state_filter, int32_t* applies,
                                       int32_t* unlimited, int32_t* free_count, CheckResult* out) const {
  (void)range;
  (void)state_filter;
  *applies = 1;
  *unlimited = 1;
  *free_count = 0;
  out->SetAccepted();
  return 1;
}

int32_t GameObj::RequestScrap(const OrderOrigin& request, const NotifyContext& ctx) {
  CheckResult result;
  const int32_t checked = CheckScrap(request, &result);
  if (result.IsAccepted()) return Scrap(ctx);
  // A refused request hands back the answer of the check, which is 1 when the check itself worked.
  // The return value therefore does not tell whether the object was scrapped; RequestRename
  // behaves alike.
  return checked;
}

int32_t GameObj::RequestRename(const OrderOrigin& request, const std::string& name, const NotifyContext& ctx) {
  CheckResult result;
  const int32_t checked = CheckRename(request, name, &result);
  if (result.IsAccepted()) return Rename(name, ctx);
  return checked;
}

int32_t GameObj::Scrap(const NotifyContext& ctx) { return Destroy(kDestroyedScrapped, ctx); }

int32_t GameObj::Rename(const std::string& name, const NotifyContext& ctx) { return SetName(name, ctx); }

int32_t GameObj::MoveTo(ObjectKey parent_key, const NotifyContext& ctx) {
  GameObj* master = FindObject(parent_key);
  if (master == nullptr) return 0;
  return SetParent(master, ctx);
}

// Only records the reason. The copies live on until each has been acknowledged and emptied and
// DeleteReadyObject frees them.
int32_t GameObj::Destroy(int32_t reason, const NotifyContext& ctx) { return SetDestroyedReason(reason, ctx); }

int32_t GameObj::IsSettled() const { return (GetCompleted() && !GetEnrouteActive()) ? 1 : 0; }

int32_t GameObj::OnParentControlChanged(const NotifyContext& ctx) {
  // An object still unfinished or moving itself is not judged by the new parent's side; it is
  // marked for autorouting instead. One already destroyed needs nothing and answers 1.
  if (!IsSettled()) return GetDestroyed() ? 1 : SetAutorouting(1, ctx);
  const int32_t side = parent_ != nullptr ? parent_->GetControlKind() : 0;
  if (side == 0) return 0;
  // A settled object follows its parent's side if it may serve it, and is destroyed otherwise. A
  // parent of side 0, or no parent, leaves it unchanged and answers 0.
  if (CanBeControlledBy(side)) return SetControlKind(side, ctx);
  return Destroy(kDestroyedControlLost, ctx);
}

int32_t GameObj::OnParentDestroyed(const NotifyContext& ctx) {
  if (!IsSettled()) return GetDestroyed() ? 1 : SetAutorouting(1, ctx);
  return DestroyWithParent(ctx);
}

int32_t GameObj::DestroyAsExcess(const NotifyContext& ctx) {
  if (!IsSettled()) return GetDestroyed() ? 1 : SetAutorouting(1, ctx);
  return Destroy(kDestroyedExcess, ctx);
}

// This and the following hooks answer 1, meaning success, so a class overrides only the events it
// reacts to.
int32_t GameObj::InitAtUnitPlacement(const NotifyContext&) { return 1; }
int32_t GameObj::InitAtSetupEnd(const NotifyContext&) { return 1; }
int32_t GameObj::OnExistingContentMoved(GameObj*, int32_t, const NotifyContext&) { return 1; }
int32_t GameObj::OnUsableContentMoved(GameObj*, int32_t, const NotifyContext&) { return 1; }
int32_t GameObj::OnDamagedContentMoved(GameObj*, int32_t, const NotifyContext&) { return 1; }
int32_t GameObj::OnExistingContentChangedSystem(GameObj*, int32_t, const NotifyContext&) { return 1; }
int32_t GameObj::OnUsableContentChangedSystem(GameObj*, int32_t, const NotifyContext&) { return 1; }

int32_t GameObj::RefreshSideView(int32_t side, int32_t ignored, const NotifyContext& ctx) {
  (void)ignored;
  if (side != 1 && side != 2) return 1;
  // The change is made on a copy of the context, so the caller's own sync mode and visible sides
  // stay as they were.
  NotifyContext every(ctx);
  every.syncMode = 1;
  every.visibleSides = 3;
  // The side number serves as the view index, which is why only 1 and 2 get this far.
  return SyncViewAt(side, every);
}

int32_t GameObj::OnDestroyedInView(const NotifyContext&) { return 1; }

// Answers 1 when there is nothing to do. A request on an object that is not usable stays pending
// until a later call finds it usable.
int32_t GameObj::AutoscrapIfRequested(const NotifyContext& ctx) {
  if (GetUsable() && GetAutoscrapRequest()) return Destroy(kDestroyedAutoscrap, ctx);
  return 1;
}

// InitializeBase and ReadBase both get their record here, so a class with a larger record
// overrides this one place and its saved form follows.
std::unique_ptr<GameObjData> GameObj::NewData() const { return std::make_unique<GameObjData>(); }

}  // namespace qor
