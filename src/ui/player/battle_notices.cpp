/*
 * Turns battles, waiting orders and attacks on systems into notice texts and key sets. Notice2
 * sorts the forces at a system by controlling side when it is built. Notice1 later takes those
 * same sets, looks every key up again to see what was lost or withdrew, and writes its texts once
 * the notification group has told it the winner. Notice8 does all its work in the constructor,
 * from the order's type. Notice15 gathers its sets over several notifications and writes its texts
 * when code 2 arrives. Objects are remembered by key and looked up in the view of the notice's own
 * side, so a lookup can come back null.
 */
#include "ui/player/battle_notices.h"

#include <memory>
#include <string>

#include "core/base/check_result.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/host_hooks.h"
#include "core/objects/typed_lookup.h"
#include "sim/ai_notice_group.h"
#include "sim/order_base.h"
#include "sim/orders/move_order.h"
#include "ui/toolkit/startup_asset_store.h"
#include "world/character.h"
#include "world/role.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::player {

namespace {

// Wide range for walks that take children of many types and sort them in the loop body.
constexpr TypeCodeRange kAllTypes{0x01, 0x100};

// The type test must stay ahead of the cast: static_cast does not check that the object really is
// a Role. Null gives false.
bool IsCapturedCharacter(const GameObj* object) {
  return object != nullptr && type_range::kPersons.Contains(object->GetTypeCode()) && static_cast<const Role*>(object)->IsCaptured() != 0;
}

// Looks the key up first, so a key already in the set is not passed to InsertKey again.
void InsertOnce(ObjectKeySet& set, ObjectKey key) {
  if (set.Find(key) == nullptr) set.InsertKey(key);
}

// Sends one message per key and leaves the set as it is, so a second call would send the same keys
// again.
void Release(int32_t side, const ObjectKeySet& keys) {
  for (const auto& [key, node] : keys.GetItems()) SessionSendReadyForDelete(side, key);
}

}  // namespace

// ---- 2: battle question ----

Notice2::Notice2(ObjectKey system, int32_t side) : NoticeKind(side), system_key_(system) {
  // A side other than 1 or 2 is kept as 0 here, while Build goes on using GetSide().
  own_side_ = side == 1 || side == 2 ? side : 0;
  Build();
  // Set even if Build returned early, in which case title, text and both force sets are still
  // empty.
  SetReadyWord(1);
}

void Notice2::Build() {
  // Nothing is decided yet: winner is simply the notice's own side and loser the other one.
  Side* winner = SideObject(GetSide(), GetSide());
  Side* loser = SideObject(GetSide(), OtherSide(GetSide()));
  System* system = SystemViewOf(GetSide(), system_key_);
  // Leaving here also skips the force lists, so a Notice1 made from this question would have
  // nothing to sort.
  if (winner == nullptr || loser == nullptr || system == nullptr) return;
  ExpandInto(title_, 28704, system);
  ready_side_ = system->GetControlKindBattleReady();
  const int32_t control = ControlSide(system);
  // The text depends on who controls the system and whether that side is also the ready side. For
  // a notice of side 1: control 1 and ready 1 gives 28706, control 1 and ready 2 gives 28705,
  // control 2 and ready 2 gives 28708, control 2 and ready 1 gives 28707. With control 0 it is
  // 28709 whatever the ready side. The order of the objects differs between ids, so change an id
  // and its arguments together.
  const bool ready_is_control = ready_side_ == control;
  if (control == GetSide()) {
    if (ready_is_control) {
      ExpandInto(text_, 28706, winner, system, loser);
    } else {
      ExpandInto(text_, 28705, loser, system, winner);
    }
  } else if (control == OtherSide(GetSide())) {
    if (ready_is_control) {
      ExpandInto(text_, 28708, loser, winner, system);
    } else {
      ExpandInto(text_, 28707, winner, system, loser);
    }
  } else {
    ExpandInto(text_, 28709, winner, loser, system);
  }
  // Goes down from fleets to ships to what the ships carry. Squadrons and characters directly at
  // the system follow below; regiments directly at the system are not listed.
  for (GameObj* fleet : ChildIterator::Usable(system, type_range::kFleets)) {
    List(fleet);
    for (GameObj* ship : ChildIterator::Usable(fleet, type_range::kShipsAndStations)) {
      List(ship);
      for (GameObj* squadron : ChildIterator::Usable(ship, type_range::kSquadrons)) List(squadron);
      for (GameObj* character : ChildIterator::Usable(ship, type_range::kPersons)) List(character);
      for (GameObj* regiment : ChildIterator::Usable(ship, type_range::kRegiments)) List(regiment);
    }
  }
  for (GameObj* squadron : ChildIterator::Usable(system, type_range::kSquadrons)) List(squadron);
  for (GameObj* character : ChildIterator::Usable(system, type_range::kPersons)) List(character);
}

// Goes by the object's own controlling side, not that of the fleet or ship it was found in. An
// object controlled by neither 1 nor 2 enters no set.
void Notice2::List(GameObj* object) {
  switch (ControlSide(object)) {
    case 1:
      side1_forces_.InsertKey(object->GetKey());
      break;
    case 2:
      side2_forces_.InsertKey(object->GetKey());
      break;
    default:
      break;
  }
}

// Must read in exactly the order Save writes. The expanded texts are stored too, so Build is not
// run again after loading.
int32_t Notice2::Load(io::istream& in) {
  UiNotice::Load(in);
  system_key_.Read(in);
  ReadInt32(in, own_side_);
  ReadInt32(in, choice_value_);
  ReadInt32(in, ready_side_);
  side1_forces_.Read(in);
  side2_forces_.Read(in);
  ReadString(in, title_);
  ReadString(in, text_);
  return io::IsStreamGood(in);
}

int32_t Notice2::Save(io::ostream& out) const {
  UiNotice::Save(out);
  system_key_.Write(out);
  // The stored order is own side, choice, ready side, which differs from the order of the
  // declarations in the class.
  WriteInt32(out, own_side_);
  WriteInt32(out, choice_value_);
  WriteInt32(out, ready_side_);
  side1_forces_.Write(out);
  side2_forces_.Write(out);
  WriteString(out, title_);
  WriteString(out, text_);
  return io::IsStreamGood(out);
}

// ---- 1: battle result ----

Notice1::Notice1(const AiNoticeGroup& group, int32_t side, const Notice2& question) : NoticeKind(side) {
  own_side_ = side == 1 || side == 2 ? side : 0;
  // BuildTexts has to come last. It needs the ready side from the question, the retreat system
  // found by TakeForces, and the system, winner and withdrawer that OnValueNotif stores while the
  // group is fed.
  ready_side_ = question.GetReadySide();
  TakeForces(question.Side1Forces(), side1_losses_);
  TakeForces(question.Side2Forces(), side2_losses_);
  FeedNoticeGroup(*this, &group);
  BuildTexts();
  SetReadyWord(1);
}

// Judges the forces by their state now, after the battle, not by their state when the question was
// asked. Losses and withdrawals are noted for both sides, the retreat system and first fleet for
// the own side alone.
void Notice1::TakeForces(const ObjectKeySet& forces, ObjectKeySet& losses) {
  for (const auto& [key, node] : forces.GetItems()) {
    GameObj* object = ViewOf(GetSide(), key);
    // A key that no longer resolves is passed over and counts as neither lost nor withdrawn.
    if (object == nullptr) continue;
    const bool own = ControlSide(object) == GetSide();
    if (HasState(object, GameObjStateFlags::Destroyed)) InsertOnce(losses, key);
    // Tested apart from Destroyed, so an object with both flags appears among the losses and among
    // the withdrawn.
    if (HasState(object, GameObjStateFlags::EnrouteActive)) {
      const bool fleet = type_range::kFleets.Contains(key);
      const bool squadron = type_range::kSquadrons.Contains(key);
      if (fleet) withdrawn_fleets_.InsertKey(key);
      if (squadron) withdrawn_squadrons_.InsertKey(key);
      if (KeyTypeIn(key, 0x30, 0x3b)) withdrawn_characters_.InsertKey(key);
      // The first own fleet or squadron under way that has a parent fixes the retreat system;
      // later ones do not replace it. Characters are not used for this.
      if ((fleet || squadron) && own && !retreat_system_key_.IsValid() && object->GetParent() != nullptr) {
        retreat_system_key_ = object->GetParent()->GetKey();
      }
    }
    // Takes the first own fleet in set order that was not destroyed. A fleet that withdrew
    // qualifies as well.
    if (type_range::kFleets.Contains(key) && own && !HasState(object, GameObjStateFlags::Destroyed) &&
        !first_own_fleet_key_.IsValid()) {
      first_own_fleet_key_ = key;
    }
  }
}

void Notice1::OnValueNotif(int32_t code, ObjectKey key, int32_t) {
  // The notification's value is ignored; the outcome is read from the system itself. If the system
  // cannot be found, winner and withdrawer stay 0 and BuildTexts returns without writing a text.
  if (code != 0x14d || !type_range::kSystems.Contains(key)) return;
  system_key_ = key;
  if (System* system = SystemViewOf(GetSide(), key)) {
    winner_ = system->GetControlKindBattleWon();
    withdrawer_ = system->GetControlKindBattleWithdrew();
  }
}

void Notice1::BuildTexts() {
  // w and l are the own side and the other side, whoever won. The branches below handle no winner,
  // own victory and defeat in that order.
  Side* w = SideObject(GetSide(), GetSide());
  Side* l = SideObject(GetSide(), OtherSide(GetSide()));
  System* s = SystemViewOf(GetSide(), system_key_);
  System* r = withdrawer_ == GetSide() ? SystemViewOf(GetSide(), retreat_system_key_) : nullptr;
  const int32_t control = ControlSide(s);
  const bool neither = control != 1 && control != 2;
  // No winner. For a notice of side 1, the body starts with 28686. Withdrawer 1 adds 28685 and
  // 28683, with summary 28689 and closing 28691. Withdrawer 0 adds 28687, and withdrawer 2 adds
  // 28683 for the own side and 28684 for the other; both end with 28688 and 28692.
  if (winner_ == 0) {
    if (w == nullptr || l == nullptr || s == nullptr) return;
    ExpandInto(title_, 28673, s);
    ExpandInto(headline_, 28676, s);
    ExpandInto(body_, 28686, w, l);
    if (withdrawer_ == GetSide()) {
      // Without a retreat system the notice keeps its title, headline and opening sentence, and
      // summary and closing stay empty.
      if (r == nullptr) return;
      ExpandInto(body_, 28685, w, r);
      ExpandInto(body_, 28683, l);
      ExpandInto(summary_, 28689, w, s, r);
      ExpandInto(closing_, 28691);
      return;
    }
    if (withdrawer_ == 0) {
      ExpandInto(body_, 28687, w, l);
    } else {
      ExpandInto(body_, 28683, w);
      ExpandInto(body_, 28684, l);
    }
    ExpandInto(summary_, 28688, w, s);
    ExpandInto(closing_, 28692);
    return;
  }
  if (winner_ == GetSide()) {
    // The headline needs only the own side, so it is set before the check that the system and the
    // other side exist too.
    if (w != nullptr) ExpandInto(headline_, 28674, w);
    if (w == nullptr || l == nullptr || s == nullptr) return;
    ExpandInto(title_, 28673, s);
    ExpandInto(summary_, 28690, w, s);
    ExpandInto(closing_, 28691);
    if (neither) {
      ExpandInto(body_, 28679, s, l);
    } else if (control == ready_side_) {
      ExpandInto(body_, control == GetSide() ? 28694 : 28693, s, w);
    } else if (control == GetSide()) {
      ExpandInto(body_, 28677, s, l);
    } else {
      ExpandInto(body_, 28678, s, w);
    }
    ExpandInto(body_, withdrawer_ == 0 ? 28683 : 28684, l);
    return;
  }
  if (w != nullptr) ExpandInto(headline_, 28675, w);
  if (w == nullptr || l == nullptr || s == nullptr) return;
  ExpandInto(title_, 28673, s);
  if (neither) {
    ExpandInto(body_, 28682, s, l);
  } else if (control == ready_side_) {
    // Texts 28693 and 28694 take the victor as second object, so this is l here and w in the
    // branch for an own victory. 28694 goes with a controller that won and 28693 with one that
    // lost, which is why the two ids are swapped between the branches.
    ExpandInto(body_, control == GetSide() ? 28693 : 28694, s, l);
  } else if (control == GetSide()) {
    ExpandInto(body_, 28680, s, l);
  } else {
    ExpandInto(body_, 28681, s, w);
  }
  if (withdrawer_ != 0) {
    // r is looked up only when the own side withdrew, so this return covers a withdrawer that is
    // the other side as well as a retreat system that was not found.
    if (r == nullptr) return;
    ExpandInto(body_, 28685, w, r);
    ExpandInto(summary_, 28689, w, s, r);
    ExpandInto(closing_, 28691);
  } else {
    ExpandInto(body_, 28683, w);
    ExpandInto(summary_, 28688, w, s);
    ExpandInto(closing_, 28692);
  }
}

// The withdrawn sets are not sent, since TakeForces fills them by the EnrouteActive flag and not
// by Destroyed.
void Notice1::ReleaseKeptObjects() {
  Release(GetSide(), side1_losses_);
  Release(GetSide(), side2_losses_);
}

// Same order as Save. ready_side_ is not stored because it serves BuildTexts alone, whose finished
// texts are. first_own_fleet_key_ and withdrawn_characters_ are not stored either, so a loaded
// notice has them at their defaults.
int32_t Notice1::Load(io::istream& in) {
  UiNotice::Load(in);
  system_key_.Read(in);
  retreat_system_key_.Read(in);
  ReadInt32(in, winner_);
  ReadInt32(in, withdrawer_);
  ReadInt32(in, own_side_);
  withdrawn_fleets_.Read(in);
  withdrawn_squadrons_.Read(in);
  side1_losses_.Read(in);
  side2_losses_.Read(in);
  ReadString(in, title_);
  ReadString(in, headline_);
  ReadString(in, body_);
  ReadString(in, summary_);
  ReadString(in, closing_);
  return io::IsStreamGood(in);
}

int32_t Notice1::Save(io::ostream& out) const {
  UiNotice::Save(out);
  system_key_.Write(out);
  retreat_system_key_.Write(out);
  WriteInt32(out, winner_);
  WriteInt32(out, withdrawer_);
  WriteInt32(out, own_side_);
  withdrawn_fleets_.Write(out);
  withdrawn_squadrons_.Write(out);
  side1_losses_.Write(out);
  side2_losses_.Write(out);
  WriteString(out, title_);
  WriteString(out, headline_);
  WriteString(out, body_);
  WriteString(out, summary_);
  WriteString(out, closing_);
  return io::IsStreamGood(out);
}

// ---- 8: order confirmation ----

Notice8::Notice8(int32_t side, OrderBase* order) : NoticeKind(side), order_(order) {
  if (order == nullptr) return;
  // Adds one text per object and passes over keys the side has no view of.
  const auto each_existing = [&](const ObjectKeySet& objects, int32_t id) {
    for (const auto& [key, node] : objects.GetItems()) {
      if (GameObj* object = ViewOf(side, key)) ExpandInto(text_, id, object);
    }
  };
  switch (order->TypeId()) {
    case 512: {
      SetSound(BySide(side, 1121, 1122));
      SetMainPicture(BySide(side, 1032, 1033));
      ExpandInto(text_, 28752);
      // Lists what the order expands its objects to, not the plain Objects() set that case 578
      // uses.
      ObjectKeySet expanded;
      CheckResult result;
      order->ExpandObjects(&expanded, &result);
      each_existing(expanded, 28756);
      break;
    }
    case 513:
    case 514: {
      const auto& objects = order->Objects().GetItems();
      GameObj* first = objects.empty() ? nullptr : ViewOf(side, objects.begin()->first);
      GameObj* place = first != nullptr ? first->GetParent() : nullptr;
      // The first object alone decides, through its direct parent. A fleet never counts as
      // blockaded here, and an empty order takes the unblockaded picture and text. Note that the
      // blockade pair is passed as 1031, 1030, with the higher number first, unlike the other
      // picture pairs.
      const bool blockaded = first != nullptr && !type_range::kFleets.Contains(first->GetTypeCode()) &&
                             HasSystemFlag(AsSystem(place), SystemFlags::Blockade);
      SetMainPicture(blockaded ? BySide(side, 1031, 1030) : BySide(side, 1018, 1019));
      ExpandInto(text_, blockaded ? 28758 : 28759);
      AppendTransitDays(*order);
      break;
    }
    case 531:
      SetSound(1125);
      SetMainPicture(BySide(side, 1038, 1039));
      ExpandInto(text_, 28755);
      for (const auto& [key, node] : order->Objects().GetItems()) {
        // These keys are looked up with FindManuMgrView, so each_existing, which is tied to
        // ViewOf, does not fit.
        ExpandInto(text_, 28757, FindManuMgrView<GameObj>(side, key));
      }
      break;
    case 578:
      SetSound(BySide(side, 1121, 1122));
      SetMainPicture(BySide(side, 1034, 1035));
      ExpandInto(text_, 28753);
      each_existing(order->Objects(), 28756);
      break;
    case 592:
      SetSound(BySide(side, 1123, 1124));
      SetMainPicture(BySide(side, 1036, 1037));
      ExpandInto(text_, 28754);
      break;
    default:
      break;
  }
}

// Adds one line per object that has an estimate: name, separator, number. An order that is not a
// MoveOrderBase adds nothing.
void Notice8::AppendTransitDays(OrderBase& order) {
  auto* move = dynamic_cast<MoveOrderBase*>(&order);
  if (move == nullptr) return;
  ObjectKeyValueSet arrivals;
  CheckResult result;
  move->EstimateArrivals(&result, &arrivals);
  const std::string separator = ui::StartupText(ui::StartupAssetId::kTransitDaysSeparator);
  for (const auto& [key, node] : arrivals.GetItems()) {
    GameObj* object = ViewOf(GetSide(), key);
    if (object == nullptr) continue;
    text_ += '\n';
    text_ += object->GetName();
    text_ += separator;
    // The set hands out its nodes by their base type. The cast holds because arrivals is an
    // ObjectKeyValueSet.
    text_ += std::to_string(static_cast<const ObjectKeyValueNode&>(*node).GetValue());
  }
}

// The order pointer is not stored, so a default-built notice that is then loaded has its texts but
// returns null from GetOrder.
int32_t Notice8::Load(io::istream& in) {
  UiNotice::Load(in);
  ReadString(in, title_);
  ReadString(in, text_);
  return io::IsStreamGood(in);
}

int32_t Notice8::Save(io::ostream& out) const {
  UiNotice::Save(out);
  WriteString(out, title_);
  WriteString(out, text_);
  return io::IsStreamGood(out);
}

// ---- 15: bombardment and assault report ----

void Notice15::OnKeyValueNotif(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value) {
  if (code != 0x14f && code != 0x150) return;
  const bool assault = code == 0x150;
  if (assault) assault_ = 1;
  System* system = SystemViewOf(GetSide(), key);
  if (system == nullptr) return SetValid(0);
  SetSubjectKey(key);
  // A nonzero value only records the side. The zero value makes the notice valid and sorts the
  // system's children, comparing them with that side, so the nonzero one has to come first.
  if (new_value != 0) {
    side_value_ = old_value;
    return;
  }
  SetValid(1);
  for (GameObj* child : ChildIterator::Usable(system, kAllTypes)) {
    const ObjectKey child_key = child->GetKey();
    // A bombardment only separates captured characters from the rest. In an assault with
    // side_value_ 2, a regiment controlled by 2 goes to remaining_ and one controlled by 1 to
    // listed_; a captured character of type side 2 goes to captured_of_side_value_ and one of type
    // side 1 to other_captured_.
    if (!assault) {
      (IsCapturedCharacter(child) ? other_captured_ : remaining_).InsertKey(child_key);
    } else if (type_range::kRegiments.Contains(child_key)) {
      (ControlSide(child) == side_value_ ? remaining_ : listed_).InsertKey(child_key);
    } else if (IsCapturedCharacter(child)) {
      const int32_t type_side = static_cast<Character*>(child)->GetTypeSide();
      (type_side == side_value_ ? captured_of_side_value_ : other_captured_).InsertKey(child_key);
    } else {
      remaining_.InsertKey(child_key);
    }
  }
}

void Notice15::OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) {
  // Finish reads the subject system and both sides, so the other notifications must have arrived
  // before code 2.
  if (code == 2) return Finish();
  if (code != 0x182 && code != 0x183) return;
  GameObj* fleet = FindFleetView<GameObj>(GetSide(), key);
  if (fleet == nullptr) return;
  // Ships and what they carry are listed at value 0 only, while the attacking side is taken at any
  // value.
  if (new_value == 0) {
    for (GameObj* ship : ChildIterator::Usable(fleet, type_range::kShipsAndStations)) {
      listed_.InsertKey(ship->GetKey());
      for (GameObj* child : ChildIterator::Usable(ship, kAllTypes)) {
        (IsCapturedCharacter(child) ? other_captured_ : listed_).InsertKey(child->GetKey());
      }
    }
  }
  attacking_side_ = ControlSide(fleet);
  // Code 0x183 leaves the validity as it was.
  if (code == 0x182) SetValid(1);
}

void Notice15::OnKeyNotif(int32_t code, ObjectKey key, ObjectKey place_key) {
  if (code != kDestroyedCode) return UiNotice::OnKeyNotif(code, key, place_key);
  GameObj* object = ViewOf(GetSide(), key);
  const bool place_is_system = type_range::kSystems.Contains(place_key);
  // An object counts as destroyed elsewhere when its place is not a system and it is either gone
  // from the view or marked Completed. One whose place is a fleet but which still resolves without
  // that flag is put with those at the system.
  const bool elsewhere = !place_is_system && (object == nullptr || HasState(object, GameObjStateFlags::Completed));
  (elsewhere ? destroyed_elsewhere_ : destroyed_at_system_).InsertKey(key);
}

void Notice15::Finish() {
  // Any attacking side other than 1, including 0, is shown as side 2.
  Side* attacker = SideObject(GetSide(), attacking_side_ == 1 ? 1 : 2);
  Side* defender = SideObject(GetSide(), side_value_);
  System* system = SystemViewOf(GetSide(), SubjectKey());
  if (system == nullptr) return SetValid(0);
  const bool own = attacking_side_ == GetSide();
  if (assault_ != 0) {
    if (!own) SetAdvisorEvent(47);
    ExpandInto(TitleText(), 28816, system);
    SetMainPicture(attacking_side_ == 1 ? 11160 : 11161);
    // Reads control as it stands when the report is finished: the attacker holds the system if it
    // controls it now. Without a defending side, the texts that leave the defender out are used.
    const bool held = ControlSide(system) == attacking_side_;
    if (defender != nullptr) {
      ExpandInto(BodyText(), held ? 28817 : 28818, attacker, defender, system);
    } else {
      ExpandInto(BodyText(), held ? 28819 : 28820, attacker, system);
    }
    return;
  }
  if (!own) SetAdvisorEvent(46);
  ExpandInto(TitleText(), 28824, system);
  if (defender != nullptr) {
    ExpandInto(BodyText(), 28825, attacker, defender, system);
  } else {
    ExpandInto(BodyText(), 28826, attacker, system);
  }
  // Losses at the system take precedence over losses elsewhere; 11162 is left for a bombardment
  // with neither.
  SetMainPicture(!destroyed_at_system_.Empty() ? 11163 : !destroyed_elsewhere_.Empty() ? 11164 : 11162);
}

void Notice15::ReleaseKeptObjects() {
  Release(GetSide(), destroyed_elsewhere_);
  Release(GetSide(), destroyed_at_system_);
}

int32_t Notice15::Load(io::istream& in) {
  // The argument order is the stored order and has to match Save. The two captured sets are not
  // among the stored fields.
  return LoadKindFields<UiTextNotice>(*this, in, reserved_, assault_, side_value_, attacking_side_, remaining_,
                                      destroyed_at_system_, listed_, destroyed_elsewhere_);
}

int32_t Notice15::Save(io::ostream& out) const {
  return SaveKindFields<UiTextNotice>(*this, out, reserved_, assault_, side_value_, attacking_side_, remaining_,
                                      destroyed_at_system_, listed_, destroyed_elsewhere_);
}

}  // namespace qor::player
