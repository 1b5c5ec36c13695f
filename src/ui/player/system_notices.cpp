/*
 * Turns simulation notifications into the title, body, picture, sound and advisor event of a
 * notice. A handler typically filters on its code, looks the objects up through the view of the
 * notice's side, and then settles with SetValid whether the notice stands. Kinds fed several
 * objects use TakeFirst so that the heading is written once, and some add a body line for later
 * objects. Fields beyond the text base pass through LoadKindFields and SaveKindFields, so a Load
 * and its Save must name the same fields in the same order.
 */
#include "ui/player/system_notices.h"

#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "sim/ai_notice_group.h"
#include "ui/player/voice_lines.h"
#include "world/manu_mgr.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::player {

namespace {

// The notice side owns the object (control side equal to the notice's side).
bool Owns(const UiNotice& notice, const GameObj* object) { return ControlSide(object) == notice.GetSide(); }

// The object's control side is the other side of the notice.
bool HeldByOtherSide(const UiNotice& notice, const GameObj* object) {
  // A result of 0 means there is no opposing side, and the test below keeps an object whose
  // control side is also 0 from matching it.
  const int32_t other = OtherSide(notice.GetSide());
  return other != 0 && ControlSide(object) == other;
}

}  // namespace

// ---- 3: uprising ----

void Notice3::OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) {
  if (code != 0x14b) return;
  SetSubjectKey(key);
  System* system = SystemViewOf(GetSide(), key);
  if (system == nullptr) return SetValid(0);
  Side* side_object = nullptr;
  int32_t own = 0;
  switch (ControlSide(system)) {
    case 2:
      side_object = SideObject(GetSide(), 2);
      SetMainPicture(1012);
      // Set when the controlling side is the notice's own side; the advisor event at the end
      // depends on it.
      own = GetSide() == 2 ? 1 : 0;
      break;
    case 1:
      side_object = SideObject(GetSide(), 1);
      SetMainPicture(1011);
      own = GetSide() == 1 ? 1 : 0;
      break;
    default:
      return SetValid(0);
  }
  const bool rising = new_value != 0;
  // The reported value must agree with the system's flag as the view shows it now. A report of a
  // rising whose flag is already clear is dropped, as is an ending while the flag is still set.
  SetValid(side_object != nullptr && rising == HasSystemFlag(system, SystemFlags::Uprising) ? 1 : 0);
  if (IsValid() == 0) return;
  if (rising) {
    uprising_state_ = 1;
    SetSound(1108);
    ExpandInto(TitleText(), 28720, system);
    ExpandInto(BodyText(), 28723, side_object, system);
    // Replaces the side picture chosen in the switch, so 1011 and 1012 remain only when an
    // uprising ends.
    SetMainPicture(1010);
  } else {
    uprising_state_ = 0;
    SetSound(1109);
    ExpandInto(TitleText(), 28721, system);
    ExpandInto(BodyText(), 28722, side_object, system);
  }
  // Event 2 goes with an uprising starting on an own system or ending on the other side's, and
  // event 1 with the reverse. For side 1 and its own system, own is 1: a start gives state 1 and
  // event 2, an end gives state 0 and event 1.
  SetAdvisorEvent(uprising_state_ == own ? 2 : 1);
}

int32_t Notice3::Load(io::istream& in) { return LoadKindFields<UiTextNotice>(*this, in, uprising_state_); }

int32_t Notice3::Save(io::ostream& out) const { return SaveKindFields<UiTextNotice>(*this, out, uprising_state_); }

// ---- 4: control change ----

void Notice4::OnKeyValueNotif(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value) {
  if (code != 0x100 || !type_range::kSystems.Contains(key)) return;
  SetSubjectKey(key);
  System* system = SystemViewOf(GetSide(), key);
  // The view must already show the new controller; if control has moved on since the notification,
  // its text would name the wrong side.
  if (system == nullptr || ControlSide(system) != new_value) return SetValid(0);
  // Changes of control with another cause are left out here, since the texts below are for loyalty
  // alone.
  if (!HasSystemFlag(system, SystemFlags::LoyaltyCausedCurrentControlKind)) return SetValid(0);
  SetValid(1);
  new_control_side_ = new_value;
  Side* winner = SideObject(GetSide(), new_value);
  Side* loser = SideObject(GetSide(), old_value);
  // The new controller picks the texts. When it has no side object, the else branch names the side
  // that lost the system instead, and no advisor event is set.
  if (winner != nullptr) {
    SetSound(1104);
    const bool ours = new_value == GetSide();
    SetAdvisorEvent(ours ? 1 : 2);
    ExpandInto(TitleText(), ours ? 28728 : 28729, system, winner);
    ExpandInto(BodyText(), ours ? 28731 : 28732, system, winner);
  } else {
    SetSound(1105);
    ExpandInto(TitleText(), 28730, system, loser);
    ExpandInto(BodyText(), 28733, system, loser);
  }
  SetMainPicture(1005);
}

int32_t Notice4::Load(io::istream& in) { return LoadKindFields<UiTextNotice>(*this, in, new_control_side_); }

int32_t Notice4::Save(io::ostream& out) const { return SaveKindFields<UiTextNotice>(*this, out, new_control_side_); }

// ---- 5: research order ----

void Notice5::OnValueNotif(int32_t code, ObjectKey, int32_t new_value) {
  // The code selects the facility family whose records are searched with new_value. The pointer
  // starts null so that a lookup that finds nothing can be told apart below.
  const DatRecord* record = nullptr;
  switch (code) {
    case 0x125:
      FindShipyardRdRecord(GetSide(), new_value, record);
      break;
    case 0x126:
      FindTrainingFacilRdRecord(GetSide(), new_value, record);
      break;
    case 0x127:
      FindConstructionYardRdRecord(GetSide(), new_value, record);
      break;
    default:
      return;
  }
  SetValid(1);
  // Without a record the title stays empty and the desk drops the notice when it files it.
  if (record == nullptr) return;
  ExpandInto(TitleText(), 28744, record, nullptr, nullptr, nullptr);
  ExpandInto(BodyText(), 28745, record, nullptr, nullptr, nullptr);
  SetSecondValue(record->GetTypeKey().Value());
  SetAdvisorEvent(4);
  SetMainPicture(1017);
  SetSound(1113);
}

// ---- 6: unit repaired ----

void Notice6::OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) {
  // A nonzero value leaves the notice untouched instead of marking it invalid.
  if (code != 0x106 || new_value != 0) return;
  GameObj* object = ViewOf(GetSide(), key);
  GameObj* place = object != nullptr ? object->GetParent() : nullptr;
  const bool ship = KeyTypeIn(key, 0x14, 0x1b);
  if (ship) {
    SetCategory(128);
  } else if (KeyTypeIn(key, 0x1c, 0x1f)) {
    // A squadron carried by a ship is reported at the place where that ship is, so the lookup
    // climbs one more level and the category becomes the ship one, 128. The climb may end in null,
    // which the check below catches.
    if (place != nullptr && KeyTypeIn(place->GetKey(), 0x14, 0x1b)) {
      place = place->GetParent();
      SetCategory(128);
    } else {
      SetCategory(64);
    }
  } else {
    return SetValid(0);
  }
  // Only an object held by the other side is refused; one that neither side controls still passes,
  // unlike with a test for ownership.
  if (object == nullptr || place == nullptr || HeldByOtherSide(*this, object)) return SetValid(0);
  SetValid(1);
  SetSubjectKey(key);
  if (ship) {
    SetAdvisorEvent(8);
    SetSound(1118);
    ExpandInto(TitleText(), 28737, object, place);
    ExpandInto(BodyText(), 28739, object, place);
  } else {
    SetAdvisorEvent(9);
    SetSound(BySide(GetSide(), 1111, 1112));
    ExpandInto(TitleText(), 28736, object, place);
    ExpandInto(BodyText(), 28738, object, place);
  }
  SetMainPicture(ObjectPortraitId(object));
}

// ---- 7: blockade ----

void Notice7::OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) {
  if (code != 0x14e) return;
  SetSubjectKey(key);
  System* system = SystemViewOf(GetSide(), key);
  // A value of 0 reports no running blockade, so it invalidates the notice before any text is
  // written.
  if (new_value == 0 || system == nullptr) return SetValid(0);
  GameObj* first_fleet = FirstUsableChild(system, type_range::kFleets);
  Side* blockader = nullptr;
  int32_t own = 0;
  switch (ControlSide(system)) {
    case 2:
      // The blockader is taken to be the side opposite the controller: a system of side 2 is
      // blockaded by side 1. A system without a controlling side has no such opposite and ends in
      // the default case.
      blockader = SideObject(GetSide(), 1);
      SetMainPicture(1027);
      own = GetSide() == 2 ? 1 : 0;
      break;
    case 1:
      blockader = SideObject(GetSide(), 2);
      SetMainPicture(1028);
      own = GetSide() == 1 ? 1 : 0;
      break;
    default:
      return SetValid(0);
  }
  // A blockade that merely follows from a pending battle is not announced. The side object is
  // needed as well, because both body texts name the blockader.
  if (HasSystemFlag(system, SystemFlags::BattlePendingCausedCurrentBlockade) || blockader == nullptr) {
    return SetValid(0);
  }
  SetValid(1);
  SetSound(1118);
  if (own != 0) {
    ExpandInto(TitleText(), 28834, system);
    ExpandInto(BodyText(), 28835, blockader, system, first_fleet);
    SetAdvisorEvent(14);
  } else {
    ExpandInto(TitleText(), 28832, system);
    ExpandInto(BodyText(), 28833, blockader, system, first_fleet);
    SetAdvisorEvent(13);
  }
}

// ---- 9: smuggling ----

void Notice9::OnKeyValueNotif(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value) {
  if (code != 0x145) return;
  // Only a change from or to zero counts as a beginning or an end. Going from 3 to 5 is a change
  // of amount and is dropped, while 0 to 3 goes on.
  if (new_value != 0 && old_value != 0) return SetValid(0);
  SetValid(1);
  System* system = SystemViewOf(GetSide(), key);
  if (system == nullptr) return SetValid(0);
  switch (ControlSide(system)) {
    case 2:
      own_flag_ = GetSide() == 2 ? 1 : 0;
      // The sign of the old value has to fit the controller: a positive one rules the notice out
      // for side 2, a negative one for side 1. At a beginning the old value is 0, so neither test
      // applies.
      if (old_value > 0) SetValid(0);
      break;
    case 1:
      own_flag_ = GetSide() == 1 ? 1 : 0;
      if (old_value < 0) SetValid(0);
      break;
    default:
      own_flag_ = 0;
      SetValid(0);
      break;
  }
  if (IsValid() != 0) {
    // A nonzero new value is the beginning and has its own sound; the ending sets none here.
    // Within each pair of texts the first is for the notice side's own system.
    if (new_value != 0) {
      SetSound(1103);
      ExpandInto(TitleText(), own_flag_ != 0 ? 28768 : 28770, system);
      ExpandInto(BodyText(), own_flag_ != 0 ? 28772 : 28774, system);
    } else {
      ExpandInto(TitleText(), own_flag_ != 0 ? 28769 : 28771, system);
      ExpandInto(BodyText(), own_flag_ != 0 ? 28773 : 28775, system);
    }
  }
  SetMainPicture(1004);
  SetSubjectKey(key);
}

int32_t Notice9::Load(io::istream& in) { return LoadKindFields<UiTextNotice>(*this, in, reserved_, own_flag_); }

int32_t Notice9::Save(io::ostream& out) const { return SaveKindFields<UiTextNotice>(*this, out, reserved_, own_flag_); }

// ---- 10: chat line ----

Notice10::Notice10(const std::string& text, int32_t side, int32_t from_other) : NoticeKind(side) {
  // Picture and sound follow the speaker, not the reader. With side 1 and from_other set, the
  // speaker is side 2, which gives picture 1041 and sound 1122.
  const int32_t speaker = from_other != 0 ? OtherSide(side) : side;
  SetValid(1);
  SetMainPicture(speaker == 1 ? 1040 : 1041);
  SetSound(speaker == 1 ? 1121 : 1122);
  BodyText() = text;
  Side* other = SideObject(side, OtherSide(side));
  // The title is filled with the other side's object in both directions, but only a received line
  // raises the advisor event.
  if (from_other != 0) {
    ExpandInto(TitleText(), 29168, other);
    SetAdvisorEvent(41);
  } else {
    ExpandInto(TitleText(), 29169, other);
  }
}

// ---- 11: troops withdrawn ----

void Notice11::OnKeyValueNotif(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value) {
  if (code != 0x148) return;
  SetSubjectKey(key);
  System* system = SystemViewOf(GetSide(), key);
  const int32_t owner = ControlSide(system);
  if (owner != 1 && owner != 2) return SetValid(0);
  SetMainPicture(owner == 1 ? 1008 : 1009);
  SetSound(owner == 1 ? 1106 : 1107);
  // Picture and sound are set before this test, but the notice goes only to the side that controls
  // the system.
  if (owner != GetSide()) return SetValid(0);
  // The count must drop to zero from something: 4 to 0 qualifies, 4 to 1 and 0 to 0 do not. The
  // system must also be flagged as garrisoned and not be in an uprising.
  const bool withdrawn = HasSystemFlag(system, SystemFlags::Garrisoned) &&
                         !HasSystemFlag(system, SystemFlags::Uprising) && new_value == 0 && old_value != 0;
  if (!withdrawn) return SetValid(0);
  SetValid(1);
  ExpandInto(TitleText(), 28784, system);
  ExpandInto(BodyText(), 28785, system);
  SetAdvisorEvent(2);
}

// ---- 12: autoscrapped ----

Notice12::Notice12(const AiNoticeGroup& group, int32_t side) : NoticeKind(side) {
  // This runs in the constructor body, when first_ is initialised and virtual calls already reach
  // this class, so the group arrives in OnKeyNotif below. Validity is known only after it returns.
  SendToListeners(&group);
  if (IsValid() != 0) {
    SetAdvisorEvent(12);
    SetSound(1110);
    SetMainPicture(BySide(GetSide(), 1013, 1014));
  }
}

void Notice12::OnKeyNotif(int32_t code, ObjectKey key, ObjectKey place_key) {
  if (code != 0x304) return;
  GameObj* place = ViewOf(GetSide(), place_key);
  if (place == nullptr) return SetValid(0);
  GameObj* system = SystemOf(place);
  if (system != nullptr) SetSubjectKey(system->GetKey());
  GameObj* object = ViewOf(GetSide(), key);
  if (object == nullptr) return SetValid(0);
  // The null checks come before TakeFirst, so an object missing from the view does not use up the
  // heading.
  if (TakeFirst()) {
    ExpandInto(TitleText(), 28800);
    ExpandInto(BodyText(), 28801, object, place, system);
    SetAdvisorEvent(12);
    SetSound(1110);
  }
  // Runs for the first object too, which therefore gets its own line after the introduction.
  ExpandInto(BodyText(), 28802, object, place);
  SetValid(HeldByOtherSide(*this, object) ? 0 : 1);
}

int32_t Notice12::Load(io::istream& in) { return LoadKindFields<UiTextNotice>(*this, in, first_); }

int32_t Notice12::Save(io::ostream& out) const { return SaveKindFields<UiTextNotice>(*this, out, first_); }

// ---- 13: arrival ----

void Notice13::OnValueNotif(int32_t code, ObjectKey key, int32_t) {
  if (code != 0x105) return;
  GameObj* object = ViewOf(GetSide(), key);
  if (object == nullptr) return SetValid(0);
  SetSubjectKey(key);
  GameObj* system = SystemOf(object);
  // The first unit settles class, category, texts and validity for the whole notice; later ones
  // only reach the body line at the end.
  if (TakeFirst()) {
    SetValid(Owns(*this, object) ? 1 : 0);
    // This side-dependent sound is a default that the branches for classes 1, 2 and 4 replace, so
    // class 3 keeps it.
    SetSound(BySide(GetSide(), 1115, 1116));
    if (KeyTypeIn(key, 0x08, 0x0f)) {
      unit_class_ = 1;
      SetSound(1114);
      SetCategory(128);
    } else if (KeyTypeIn(key, 0x20, 0x21)) {
      unit_class_ = 4;
      SetSound(1117);
      SetCategory(64);
    } else if (KeyTypeIn(key, 0x14, 0x1b)) {
      unit_class_ = 2;
      SetSound(1114);
      SetCategory(128);
    } else if (!KeyTypeIn(key, 0x30, 0x3f)) {
      // Takes every type not matched above that lies outside 0x30 to 0x3f. Types inside that range
      // get class 0 and are rejected below.
      unit_class_ = 3;
      if (KeyTypeIn(key, 0x22, 0x27)) {
        SetCategory(64);
      } else if (KeyTypeIn(key, 0x10, 0x13) || KeyTypeIn(key, 0x1c, 0x1f)) {
        // These units can be directly in a system or inside something else, and the parent
        // decides: 64 when it is a system, 128 otherwise.
        SetCategory(AsSystem(object->GetParent()) != nullptr ? 64 : 128);
      } else if (KeyTypeIn(key, 0x28, 0x2f)) {
        SetCategory(8);
      } else {
        SetCategory(128);
      }
    } else {
      unit_class_ = 0;
    }
    // The null test must stay first, because the flag is read from the same system. A battle still
    // pending there holds the arrival back.
    if (system == nullptr || HasSystemFlag(AsSystem(system), SystemFlags::BattlePending) || unit_class_ == 0) {
      SetValid(0);
    }
    if (IsValid() != 0) {
      switch (unit_class_) {
        case 1:
        case 2:
          ExpandInto(TitleText(), unit_class_ == 1 ? 28792 : 28790, object, system);
          ExpandInto(BodyText(), unit_class_ == 1 ? 28793 : 28791, object, system);
          SetAdvisorEvent(5);
          SetMainPicture(BySide(GetSide(), 1018, 1019));
          break;
        case 3:
          ExpandInto(TitleText(), 28794, object, system);
          ExpandInto(BodyText(), 28795, object, system);
          SetAdvisorEvent(6);
          SetMainPicture(BySide(GetSide(), 1020, 1021));
          break;
        case 4:
          // Class 4 is announced to side 1 alone; for any other side the notice is withdrawn
          // before it gets a text.
          if (GetSide() != 1) {
            SetValid(0);
            break;
          }
          ExpandInto(TitleText(), 28796, object, system);
          ExpandInto(BodyText(), 28797, object, system);
          SetAdvisorEvent(6);
          SetMainPicture(1022);
          break;
        default:
          break;
      }
    }
  }
  // Adds a line per unit for classes 2 and 3, the first unit included. The class is the one the
  // first unit set, so classes 1 and 4 keep their single body text.
  if (IsValid() != 0 && (unit_class_ == 2 || unit_class_ == 3)) ExpandInto(BodyText(), 28798, object, system);
}

int32_t Notice13::Load(io::istream& in) { return LoadKindFields<UiTextNotice>(*this, in, unit_class_, first_); }

int32_t Notice13::Save(io::ostream& out) const { return SaveKindFields<UiTextNotice>(*this, out, unit_class_, first_); }

// ---- 14: deployed ----

void Notice14::OnValueNotif(int32_t code, ObjectKey key, int32_t) {
  if (code != 0x107) return;
  GameObj* object = ViewOf(GetSide(), key);
  if (object == nullptr) return SetValid(0);
  SetSubjectKey(key);
  GameObj* system = SystemOf(object);
  GameObj* parent = object->GetParent();
  // A later unit has already moved the subject key above and stops here; texts, class and validity
  // stay those of the first.
  if (!TakeFirst()) return;
  SetValid(Owns(*this, object) ? 1 : 0);
  const bool parent_is_system = AsSystem(parent) != nullptr;
  if (KeyTypeIn(key, 0x18, 0x1b)) {
    unit_class_ = 4;
    SetCategory(128);
  } else if (KeyTypeIn(key, 0x14, 0x17)) {
    unit_class_ = 3;
    SetCategory(128);
  } else if (KeyTypeIn(key, 0x10, 0x13) || KeyTypeIn(key, 0x1c, 0x1f)) {
    // Both ranges share the category rule, but class 2 and class 1 take different texts below.
    unit_class_ = KeyTypeIn(key, 0x10, 0x13) ? 2 : 1;
    SetCategory(parent_is_system ? 64 : 128);
  } else if (KeyTypeIn(key, 0x20, 0x2f)) {
    unit_class_ = 5;
    // Types 0x20 and 0x21 match none of the three tests, so they keep the category they had.
    if (KeyTypeIn(key, 0x22, 0x27)) {
      SetCategory(64);
    } else if (KeyTypeIn(key, 0x28, 0x2b)) {
      SetCategory(8);
    } else if (KeyTypeIn(key, 0x2c, 0x2f)) {
      SetCategory(4);
    }
  } else if (KeyTypeIn(key, 0x3c, 0x3f)) {
    unit_class_ = 6;
    SetCategory(16);
    // One single type in this range is not announced, so the full type key is compared instead of
    // a range.
    if (object->GetTypeKey().Value() == 0x3c000009u) SetValid(0);
  }
  // A type outside all the ranges above still has class 0 and has no text to show.
  if (system == nullptr || unit_class_ == 0) SetValid(0);
  if (IsValid() == 0) return;
  switch (unit_class_) {
    case 1:
      ExpandInto(TitleText(), 28810, object, system);
      // The title names the system, while the body names the direct parent, which may be something
      // inside that system.
      ExpandInto(BodyText(), 28811, object, parent);
      SetSound(BySide(GetSide(), 1111, 1112));
      break;
    case 3:
      ExpandInto(TitleText(), 28806, object, system);
      ExpandInto(BodyText(), 28807, object, system);
      break;
    case 4:
      ExpandInto(TitleText(), 28814, object, system);
      ExpandInto(BodyText(), 28815, object, system);
      break;
    case 5:
      ExpandInto(TitleText(), 28812, object, system);
      ExpandInto(BodyText(), 28813, object, system);
      break;
    default:  // 2 and 6
      ExpandInto(TitleText(), 28808, object, system);
      ExpandInto(BodyText(), 28809, object, parent);
      ExpandInto(BodyText(), 28799, object, parent);
      break;
  }
  SetMainPicture(ObjectPortraitId(object));
  SetAdvisorEvent(3);
}

int32_t Notice14::Load(io::istream& in) { return LoadKindFields<UiTextNotice>(*this, in, unit_class_, first_); }

int32_t Notice14::Save(io::ostream& out) const { return SaveKindFields<UiTextNotice>(*this, out, unit_class_, first_); }

// ---- 16: destroyed on arrival ----

void Notice16::OnKeyNotif(int32_t code, ObjectKey key, ObjectKey system_key) {
  if (code != 0x303) return;
  GameObj* object = ViewOf(GetSide(), key);
  System* system = SystemViewOf(GetSide(), system_key);
  if (object == nullptr || system == nullptr) return SetValid(0);
  // The first object found decides for the whole group, and later ones change nothing.
  if (!TakeFirst()) return;
  // class_ stays 0 for types outside 0x20 to 0x2f, which makes the notice invalid in the next
  // step.
  if (KeyTypeIn(key, 0x20, 0x2f)) class_ = 5;
  SetValid(class_ == 5 ? 1 : 0);
  if (IsValid() == 0) return;
  ExpandInto(TitleText(), 28848, object, system);
  ExpandInto(BodyText(), 28849, object, system);
  SetMainPicture(BySide(GetSide(), 1015, 1016));
  SetAdvisorEvent(3);
  SetSubjectKey(system_key);
}

int32_t Notice16::Load(io::istream& in) { return LoadKindFields<UiTextNotice>(*this, in, class_, first_); }

int32_t Notice16::Save(io::ostream& out) const { return SaveKindFields<UiTextNotice>(*this, out, class_, first_); }

// ---- 19: regiments lost running a blockade ----

void Notice19::OnKeyNotif(int32_t code, ObjectKey key, ObjectKey system_key) {
  // Codes other than its own go on to the base handler instead of being dropped.
  if (code != 0x340) return UiNotice::OnKeyNotif(code, key, system_key);
  SetSubjectKey(system_key);
  GameObj* regiment = ViewOf(GetSide(), key);
  System* system = SystemViewOf(GetSide(), system_key);
  if (regiment == nullptr || system == nullptr) return SetValid(0);
  // Only the first regiment found can make the notice valid. A failed lookup before it leaves the
  // heading unused, but one after it switches the notice off for the rest of the group.
  if (TakeFirst()) {
    SetValid(1);
    ExpandInto(TitleText(), 28840, regiment, system);
    ExpandInto(BodyText(), 28841, regiment, system);
    SetAdvisorEvent(16);
    SetMainPicture(BySide(GetSide(), 1031, 1030));
    SetSound(BySide(GetSide(), 1120, 1119));
  }
  // Each regiment gets a line here, the first included, as long as the notice is still valid.
  if (IsValid() != 0) ExpandInto(BodyText(), 28842, regiment, system);
}

int32_t Notice19::Load(io::istream& in) { return LoadKindFields<UiTextNotice>(*this, in, first_); }

int32_t Notice19::Save(io::ostream& out) const { return SaveKindFields<UiTextNotice>(*this, out, first_); }

// ---- 24: informant ----

void Notice24::OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) {
  if (code != 0x153) return;
  SetSubjectKey(key);
  System* system = SystemViewOf(GetSide(), key);
  if (new_value == 0 || system == nullptr) return SetValid(0);
  // The side that controls the system is not told. Texts, picture and sound are filled in either
  // way, since validity alone decides.
  SetValid(ControlSide(system) == GetSide() ? 0 : 1);
  ExpandInto(TitleText(), 29008, system);
  ExpandInto(BodyText(), 29009, system);
  SetMainPicture(1000);
  SetSound(1100);
  SetAdvisorEvent(28);
}

// ---- 32: disaster or resource find ----

void Notice32::OnValueNotif(int32_t code, ObjectKey key, int32_t) {
  // These two codes only name the system and mark whether this is a disaster. The other handlers
  // gather what changed, and code 2 builds the notice from it, so it has to come last.
  if (code == 0x154 || code == 0x155) {
    SetSubjectKey(key);
    if (code == 0x154) {
      incidents_.SetBits(kDisaster);
    } else {
      incidents_.ClearBits(kDisaster);
    }
    return;
  }
  if (code != 2) return;
  // Starts as invalid, so each early return below drops the notice. Without 0x154 or 0x155 before
  // it, the subject key is not set here and the range test guards against that.
  SetValid(0);
  if (!type_range::kSystems.Contains(SubjectKey())) return;
  System* system = SystemViewOf(GetSide(), SubjectKey());
  const int32_t owner = ControlSide(system);
  if (system == nullptr || (owner != 1 && owner != 2)) return;
  if (owner != GetSide()) return;
  SetValid(1);
  const bool lost = incidents_.Has(kFacilitiesLost);
  const bool changed = incidents_.Has(kRawMaterial | kEnergy);
  if (incidents_.Has(kDisaster)) {
    SetSound(1102);
    ExpandInto(TitleText(), 29072, system);
    int32_t text = 0;
    // The body depends on what was hit: 29075 for facilities and resources, 29074 for facilities
    // alone, 29073 for resources alone. A disaster that hit nothing is not shown.
    if (lost && changed) {
      text = 29075;
    } else if (lost) {
      text = 29074;
    } else if (changed) {
      text = 29073;
    } else {
      SetValid(0);
    }
    if (IsValid() != 0) {
      ExpandInto(BodyText(), text, system);
      // The lines gathered per destroyed facility follow the main text, so they are added only
      // after it.
      if (lost) BodyText() += extra_text_;
    }
    SetMainPicture(1003);
  } else {
    const int32_t rose = incidents_.Has(kRose) ? 1 : 0;
    SetMainPicture(1002);
    SetSound(1101);
    ExpandInto(TitleText(), rose != 0 ? 29076 : 29078, system);
    // The text number is computed from two flags: 29079 for energy falling, 29080 for raw material
    // falling, 29081 for energy rising and 29082 for raw material rising. If both resources
    // changed, raw material decides.
    ExpandInto(BodyText(), 29079 + 2 * rose + (incidents_.Has(kRawMaterial) ? 1 : 0), system);
  }
  SetAdvisorEvent(28);
}

void Notice32::OnKeyValueNotif(int32_t code, ObjectKey, int32_t new_value, int32_t old_value) {
  if (code != 0x141 && code != 0x143) return;
  incidents_.SetBits(code == 0x141 ? kEnergy : kRawMaterial);
  // The flag is set but not cleared here, so one rise among several changes marks the whole notice
  // as a rise.
  if (new_value > old_value) incidents_.SetBits(kRose);
}

void Notice32::OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) {
  if (code != kDestroyedCode) return UiNotice::OnKeyNotif(code, key, old_key);
  if (!KeyTypeIn(key, 0x20, 0x2f)) return;
  incidents_.SetBits(kFacilitiesLost);
  // Kept apart from the body because the main text, which must stand first, is not chosen until
  // code 2.
  ExpandInto(extra_text_, 29083, ViewOf(GetSide(), key));
}

int32_t Notice32::Load(io::istream& in) { return LoadKindFields<UiTextNotice>(*this, in, incidents_); }

// extra_text_ is not stored: it is working text that has been copied into the body once code 2 was
// handled.
int32_t Notice32::Save(io::ostream& out) const { return SaveKindFields<UiTextNotice>(*this, out, incidents_); }

// ---- 33: production finished ----

void Notice33::OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) {
  if (code != 0x160) return;
  // Kept separately because the subject key is later replaced by the facility's, while IsExpired
  // still needs the manager.
  manager_key_ = key;
  SetSubjectKey(key);
  ManuMgr* manager = FindManuMgrView(GetSide(), key);
  if (manager == nullptr) return;
  GameObj* system = manager->GetParent();
  SetValid(manager->GetRemainingGameObjCount() == 0 ? 1 : 0);
  // Both conditions can only withdraw validity: the manager must belong to the notice's side, and
  // the reported value must be 0 as well as the remaining count.
  if (ControlSide(manager) != GetSide() || new_value != 0) SetValid(0);
  uint32_t facility_type = 0;
  // The manager's kind and facility_kind_ are numbered differently: kinds 0, 1 and 2 become 3, 1
  // and 2, with facility types 0x28, 0x2a and 0x29.
  switch (manager->GetManufacturingKind()) {
    case 0:
      facility_kind_ = 3;
      facility_type = 0x28;
      break;
    case 1:
      facility_kind_ = 1;
      facility_type = 0x2a;
      break;
    case 2:
      facility_kind_ = 2;
      facility_type = 0x29;
      break;
    default:
      return SetValid(0);
  }
  if (IsValid() == 0) return;
  // The range spans from the type code to the next one, such as 0x2a and 0x2b for kind 1. The
  // facility found supplies both portrait and subject, so the notice is dropped without one.
  GameObj* facility = FirstUsableChild(system, TypeCodeRange{facility_type, facility_type + 1});
  if (facility == nullptr) return SetValid(0);
  // The body text follows its title directly: facility kind 3 uses 29180 and 29181.
  const int32_t title = facility_kind_ == 3 ? 29180 : facility_kind_ == 2 ? 29178 : 29176;
  ExpandInto(TitleText(), title, system);
  ExpandInto(BodyText(), title + 1, system);
  SetSubjectKey(facility->GetKey());
  SetMainPicture(ObjectPortraitId(facility));
  SetAdvisorEvent(3);
  SetSound(1101);
}

// Looks the manager up anew at each call. The notice lapses when the manager is gone, has objects
// to build again, or has left the notice's side; control is compared only for sides 1 and 2.
bool Notice33::IsExpired() const {
  const ManuMgr* manager = FindManuMgrView(GetSide(), manager_key_);
  if (manager == nullptr || manager->GetRemainingGameObjCount() != 0) return true;
  return (GetSide() == 1 || GetSide() == 2) && ControlSide(manager) != GetSide();
}

int32_t Notice33::Load(io::istream& in) {
  return LoadKindFields<UiTextNotice>(*this, in, facility_kind_, reserved_, manager_key_);
}

int32_t Notice33::Save(io::ostream& out) const {
  return SaveKindFields<UiTextNotice>(*this, out, facility_kind_, reserved_, manager_key_);
}

// ---- 34: sabotage ----

void Notice34::OnKeyNotif(int32_t code, ObjectKey key, ObjectKey place_key) {
  if (code != 0x305) return;
  GameObj* place = ViewOf(GetSide(), place_key);
  if (place == nullptr) return SetValid(0);
  GameObj* system = SystemOf(place);
  if (system != nullptr) SetSubjectKey(system->GetKey());
  GameObj* object = ViewOf(GetSide(), key);
  if (object == nullptr) return SetValid(0);
  if (TakeFirst()) {
    ExpandInto(TitleText(), 28803, object, place, system);
    ExpandInto(BodyText(), 28804, object, place, system);
    SetAdvisorEvent(12);
    SetSound(1110);
    SetCategory(256);
  }
  ExpandInto(BodyText(), 28805, object, place);
  // Demands real ownership, so an object that neither side controls does not count, unlike with
  // autoscrapped objects.
  SetValid(Owns(*this, object) ? 1 : 0);
}

// Lets the base feed the group to OnKeyNotif first, because validity is settled there. The picture
// is set only at this point, and the base's result is passed on unchanged.
int32_t Notice34::SendToListeners(const AiNoticeGroup* group) {
  const int32_t fed = UiTextNotice::SendToListeners(group);
  if (IsValid() != 0) {
    SetAdvisorEvent(12);
    SetSound(1110);
    SetMainPicture(BySide(GetSide(), 1013, 1014));
  }
  return fed;
}

int32_t Notice34::Load(io::istream& in) { return LoadKindFields<UiTextNotice>(*this, in, first_); }

int32_t Notice34::Save(io::ostream& out) const { return SaveKindFields<UiTextNotice>(*this, out, first_); }

// ---- 42: advisor tip ----

Notice42::Notice42(int32_t side, int32_t tip) : NoticeKind(side) {
  SetAdvisorEvent(42);
  SetValid(1);
  SetMainPicture(side == 1 ? 1071 : 1072);
  SetSound(side == 1 ? 1121 : 1122);
  // The low four bits of the tip are dropped and each remaining step moves three text numbers on.
  // Tip 37 gives 2 and base 6, so side 2 gets title 26631 and body 26632; side 1 is shifted down
  // by 2048 to 24583 and 24584.
  int32_t base = (tip >> 4) * 3;
  if (side == 1) base -= 2048;
  ExpandInto(TitleText(), base + 26625);
  ExpandInto(BodyText(), base + 26626);
}

// ---- 44: research result ----

void Notice44::OnValueNotif(int32_t code, ObjectKey, int32_t) {
  // These three are set before the code is checked, so they are in place for any value
  // notification, but only codes 0x129 to 0x12b make the notice valid.
  SetAdvisorEvent(4);
  SetMainPicture(1017);
  SetSound(1113);
  if (code < 0x129 || code > 0x12b) return;
  SetValid(1);
  ExpandInto(TitleText(), 29208);
  // The three codes map in order to 29209, 29210 and 29211; the range check above leaves 0x12b as
  // the last case.
  ExpandInto(BodyText(), code == 0x129 ? 29209 : code == 0x12a ? 29210 : 29211);
}

}  // namespace qor::player
