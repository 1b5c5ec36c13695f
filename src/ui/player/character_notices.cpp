/*
 * Turns notification codes into notices about characters and story events. A handler checks its
 * code, finds what it needs in the view of its side, decides whether the notice is valid and fills
 * in picture, sound, advisor event, voice and texts. StoryIndex numbers six story instances from 0
 * to 5, and the six-entry tables here follow that order; ApplyCharacterRule uses it to pick the
 * advisor event and voice for many of the notices. Some notices collect over several
 * notifications: Notice21 and Notice36 keep keys and flags until code 2, and Notice20 holds back
 * text until its whole group is fed.
 */
#include "ui/player/character_notices.h"

#include "core/objects/child_iterator.h"
#include "core/objects/character_notifs.h"
#include "core/objects/game_obj.h"
#include "core/objects/notif_payload.h"
#include "core/objects/typed_lookup.h"
#include "missions/mission.h"
#include "sim/ai_notice_group.h"
#include "ui/player/voice_lines.h"
#include "world/character.h"
#include "world/notif_payload_types.h"
#include "world/side.h"
#include "world/story_character.h"
#include "world/system.h"

namespace qor::player {

namespace {

// The system whose controlling side decides whether Notice30 is valid.
constexpr ObjectKey kCapitalKey{0x90000109u};
// A character whose parent has this key gets change 5 in Notice25.
constexpr ObjectKey kRoleContainerOfReleased{0x98000481u};
// Notice20 refuses a role whose type key has this value, even if all its other conditions hold.
constexpr uint32_t kExcludedSpecialForces = 0x3c000009u;

// The index of a story instance among 576, 577, 578, 579, 640, 641; -1 for any other.
int32_t StoryIndex(ObjectKey key) {
  // Compares the instance alone, not the type, so callers pair it with IsStoryRange. Reordering
  // these numbers would shift every six-entry table in the file.
  switch (key.GetInstance()) {
    case 576: return 0;
    case 577: return 1;
    case 578: return 2;
    case 579: return 3;
    case 640: return 4;
    case 641: return 5;
    default: return -1;
  }
}

bool IsPerson(ObjectKey key) { return KeyTypeIn(key, 0x30, 0x3b); }
// Lies within the range of IsPerson: a story key is also a person, but a person need not be a
// story character.
bool IsStoryRange(ObjectKey key) { return KeyTypeIn(key, 0x30, 0x37); }

// Filters by key type before the lookup, so callers need one null check for both a key of the
// wrong type and a character their side cannot see.
Character* CharacterOf(int32_t side, ObjectKey key) { return IsPerson(key) ? FindCharacterView(side, key) : nullptr; }

// Answers from the given side's view, and false if that side has no view of the character.
bool TarvoTrained(int32_t side) {
  const Tarvo* tarvo = FindTarvoView(side);
  return tarvo != nullptr && tarvo->GetZelvothCompleted() != 0;
}

// Null counts as not captured, and likewise as not injured in the next function.
bool IsCaptured(const Character* character) { return character != nullptr && character->GetCaptured() != 0; }
bool IsInjured(const Character* character) { return character != nullptr && character->GetInjury() != 0; }

// The instance's value of a six-entry row; `fallback` outside the story instances.
int32_t ByInstance(ObjectKey key, const std::array<int32_t, 6>& row, int32_t fallback) {
  if (!IsStoryRange(key)) return fallback;
  // A key of story type whose instance is not one of the six gives 0, not the fallback, and
  // callers take 0 as no event. With kCaptureEvents, instance 578 has index 2 and gives 37.
  const int32_t index = StoryIndex(key);
  return index < 0 ? 0 : row[static_cast<size_t>(index)];
}

// List 0 stands for no voice line, which is how the tables leave out single characters.
void PickVoice(UiNotice& notice, int32_t list) {
  if (list != 0) notice.SetVoiceLine(PickVoiceLine(list));
}

}  // namespace

// A character outside the story range gets event 21 and no voice, and a story key with an unlisted
// instance changes nothing. Instance 577 has index 1 and so gets event 24 and, with the table of
// Notice20, voice list 220. Null voices means that only the event is set.
void ApplyCharacterRule(UiNotice& notice, ObjectKey key, const StoryVoices* voices) {
  if (!IsStoryRange(key)) {
    notice.SetAdvisorEvent(21);
    return;
  }
  static constexpr std::array<int32_t, 6> kEvents = {23, 24, 22, 25, 26, 27};
  const int32_t index = StoryIndex(key);
  if (index < 0) return;
  notice.SetAdvisorEvent(kEvents[static_cast<size_t>(index)]);
  if (voices == nullptr) return;
  int32_t list = voices->lists[static_cast<size_t>(index)];
  // Index 2 alone has a second voice list for after the training. With the table of Notice20 it is
  // 210 instead of 200; a tarvo_trained of 0 keeps the normal list.
  if (index == 2 && voices->tarvo_trained != 0 && TarvoTrained(notice.GetSide())) list = voices->tarvo_trained;
  PickVoice(notice, list);
}

// ---- 20: characters arrived ----

int32_t Notice20::SendToListeners(const AiNoticeGroup* group) {
  SetAdvisorEvent(20);
  // Counted before the group is fed, because the leader's text depends on the total and the
  // leader's payload may come before the others.
  arrivals_ = 0;
  if (group != nullptr) {
    for (const auto& payload : group->Payloads()) {
      if (payload == nullptr || payload->GetCode() != 0x200) continue;
      if (static_cast<const IntPairPayload&>(*payload).GetNewValue() == 0) ++arrivals_;
    }
  }
  // Feeding comes first: validity, character_key_ and extra_text_ are complete only after this
  // call.
  const int32_t fed = UiTextNotice::SendToListeners(group);
  if (IsValid() != 0) {
    // Subject pictures are set for persons only, so a special forces leader has its portrait shown
    // as the main picture instead.
    if (GetMedia().subject_picture == 0 && type_range::kSpecialForces.Contains(character_key_)) {
      SetMainPicture(ObjectPortraitId(ViewOf(GetSide(), character_key_)));
    }
    // Held back until now so that the lines on the other arrivals follow the leader's text,
    // whatever the order of the payloads.
    BodyText() += extra_text_;
  }
  return fed;
}

void Notice20::OnPayloadNotif(int32_t code, const NotifPayload& payload) {
  if (code != 0x200) return;
  const auto& role_payload = static_cast<const UiNotif200&>(payload);
  const ObjectKey key = role_payload.GetObjectKey();
  if (TakeFirst()) {
    SetMainPicture(BySide(GetSide(), 1042, 1043));
    SetSound(BySide(GetSide(), 1148, 1149));
  }
  GameObj* role = FindRoleView(GetSide(), key);
  // The validity is written anew for each 0x200 payload. A missing role, a nonzero value or a role
  // still under way clears it.
  if (role == nullptr || role_payload.GetNewValue() != 0 || HasState(role, GameObjStateFlags::EnrouteActive)) {
    SetValid(0);
  } else {
    GameObj* system = nullptr;
    // Climbs from the role through its parents to the nearest system. Meeting a role container
    // first ends the climb without a system, and the notice is then not valid.
    for (GameObj* at = role; at != nullptr; at = at->GetParent()) {
      if (type_range::kRoleContainers.Contains(at->GetTypeCode())) break;
      if (type_range::kSystems.Contains(at->GetTypeCode())) {
        system = at;
        break;
      }
    }
    SetValid(KeyTypeIn(role_payload.GetMissionKey(), 0x40, 0x4f) && system != nullptr ? 1 : 0);
    if (role->GetTypeKey().Value() == kExcludedSpecialForces) SetValid(0);
    if (IsValid() != 0) {
      const bool leader = role_payload.GetLeaderFlag() != 0;
      // The leader supplies subject, title and body. The others only add a line to extra_text_.
      if (leader) {
        character_key_ = key;
        SetSubjectKey(key);
        if (IsStoryRange(key)) {
          ExpandInto(TitleText(), 28865, role, system);
          // Two or more arrivals in the group take 28868, a single one 28869.
          ExpandInto(BodyText(), arrivals_ >= 2 ? 28868 : 28869, role, system);
          static const StoryVoices kVoices{{240, 220, 200, 230, 260, 250}, 210};
          ApplyCharacterRule(*this, key, &kVoices);
        } else {
          ExpandInto(TitleText(), 28864, role, system);
          ExpandInto(BodyText(), 28867, role, system);
          SetAdvisorEvent(21);
        }
        if (IsPerson(key)) SetSubjectPicture(ObjectPortraitId(role));
      }
      // A story leader is already named in the body; any other leader gets this line as well.
      if (!leader || !IsStoryRange(key)) ExpandInto(extra_text_, 28866, role, system);
    }
  }
  // Without a leader there is no subject, and then the notice is not shown as valid.
  if (!SubjectKey().IsValid()) SetValid(0);
}

// extra_text_ is not stored on its own, since SendToListeners has already added it to the body of
// a valid notice.
int32_t Notice20::Load(io::istream& in) { return LoadKindFields<UiTextNotice>(*this, in, first_, character_key_); }

int32_t Notice20::Save(io::ostream& out) const {
  return SaveKindFields<UiTextNotice>(*this, out, first_, character_key_);
}

// ---- 21: a system destroyed by a battle station ----

void Notice21::OnKeyValueNotif(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value) {
  if (code != 0x14f) return;
  if (SystemViewOf(GetSide(), key) == nullptr) return SetValid(0);
  SetSubjectKey(key);
  // The nonzero value brings the side and the zero value makes the notice valid, so the side is
  // known before the texts are written at code 2.
  if (new_value != 0) {
    bombarding_side_ = old_value;
  } else {
    SetValid(1);
  }
}

void Notice21::OnValueNotif(int32_t code, ObjectKey key, int32_t) {
  if (code == 0x182) {
    GameObj* fleet = FindFleetView<GameObj>(GetSide(), key);
    if (fleet == nullptr) return;
    ChildIterator walk = ChildIterator::Existing(fleet, type_range::kBattleStations);
    walk.First();
    // Takes the first battle station of the fleet. With none, station_key_ stays as it was, but
    // the notice still becomes valid.
    if (walk.GetCurrent() != nullptr) station_key_ = walk.GetCurrent()->GetKey();
    SetValid(1);
    return;
  }
  // The texts wait for code 2 because they name the station, the system and the side, which come
  // with separate notifications.
  if (code != 2) return;
  GameObj* station = ViewOf(GetSide(), station_key_);
  System* system = SystemViewOf(GetSide(), SubjectKey());
  ExpandInto(TitleText(), 28872, station, system);
  Side* bombarder = SideObject(GetSide(), bombarding_side_);
  if (bombarder != nullptr) {
    ExpandInto(BodyText(), 28873, bombarder, station, system);
  } else {
    ExpandInto(BodyText(), 28874, station, system);
  }
  SetMovie(111);
}

int32_t Notice21::Load(io::istream& in) {
  return LoadKindFields<UiKeyNotice>(*this, in, reserved_, bombarding_side_, station_key_);
}

int32_t Notice21::Save(io::ostream& out) const {
  return SaveKindFields<UiKeyNotice>(*this, out, reserved_, bombarding_side_, station_key_);
}

// ---- 25: character state change ----

void Notice25::OnPayloadNotif(int32_t code, const NotifPayload& payload) {
  if (code != 0x1e0) return;
  const auto& state = static_cast<const UiNotif1e0&>(payload);
  // Starting values. Every case below replaces the picture, but changes 3 and 4 keep this sound.
  SetSound(1100);
  SetMainPicture(BySide(GetSide(), 1042, 1043));
  GameObj* place = nullptr;
  // The first key that resolves names the place, trying system, then role container, then fleet.
  // It stays null if none does.
  for (ObjectKey key : {state.GetSystemKey(), state.GetRoleContainerKey(), state.GetFleetKey()}) {
    place = ViewOf(GetSide(), key);
    if (place != nullptr) break;
  }
  const ObjectKey key = state.GetObjectKey();
  Character* character = CharacterOf(GetSide(), key);
  if (character == nullptr) return SetValid(0);
  SetSubjectKey(key);
  SetValid(1);
  const bool own = character->GetTypeSide() == GetSide();
  // change_ selects the texts: 1 and 2 for a capture of an own or another side's character, 3 and
  // 4 for a release of the same, 5 for a character now in the container of the released. The
  // container is tested before the side, so 5 applies to both sides.
  if (state.GetNewValue() != 0) {
    SetMainPicture(1029);
    SetSound(1129);
    change_ = own ? 1 : 2;
  } else if (character->GetParent() != nullptr && character->GetParent()->GetKey() == kRoleContainerOfReleased) {
    SetMainPicture(1065);
    SetSound(1144);
    change_ = 5;
  } else {
    SetMainPicture(character->GetTypeSide() == 1 ? 1048 : 1049);
    change_ = own ? 3 : 4;
    // Clears the validity only; the texts below are still filled in.
    if (key == kDoskelKey && static_cast<Doskel*>(character)->GetCapturedByBountyHunters() != 0) SetValid(0);
  }
  Side* other = SideObject(GetSide(), OtherSide(GetSide()));
  // Both rows are in StoryIndex order: instance 576 gives 38 on capture and 31 on release.
  static constexpr std::array<int32_t, 6> kCaptureEvents = {38, 24, 37, 25, 39, 40};
  static constexpr std::array<int32_t, 6> kReleaseEvents = {31, 32, 30, 33, 34, 35};
  switch (change_) {
    case 1:
    case 2: {
      ExpandInto(TitleText(), change_ == 1 ? 29020 : 29022, character, place, other);
      ExpandInto(BodyText(), change_ == 1 ? 29021 : 29023, character, place, other);
      const int32_t event = ByInstance(key, kCaptureEvents, change_ == 1 ? 21 : 36);
      if (event != 0) SetAdvisorEvent(event);
      // Only the capture of an own character has a voice. The list is picked here because
      // ApplyCharacterRule would also replace the event just set with its own. Instance 578 takes
      // list 206, or 216 once trained.
      if (change_ == 1) {
        static const StoryVoices kVoices{{246, 226, 206, 236, 266, 256}, 216};
        const int32_t index = StoryIndex(key);
        if (IsStoryRange(key) && index >= 0) {
          int32_t list = kVoices.lists[static_cast<size_t>(index)];
          if (index == 2 && TarvoTrained(GetSide())) list = kVoices.tarvo_trained;
          PickVoice(*this, list);
        }
      }
      break;
    }
    case 3:
    case 4:
    case 5: {
      // The body id is the title id plus one, so change 3 uses 29016 and 29017. Keep the ids in
      // such pairs.
      const int32_t title = change_ == 3 ? 29016 : change_ == 4 ? 29018 : 29014;
      if (change_ == 5) {
        ExpandInto(TitleText(), title, character);
        ExpandInto(BodyText(), title + 1, character);
      } else {
        ExpandInto(TitleText(), title, character, place, other);
        ExpandInto(BodyText(), title + 1, character, place, other);
      }
      const int32_t event = ByInstance(key, kReleaseEvents, 21);
      if (event != 0) SetAdvisorEvent(event);
      if (change_ == 5 && key == kDoskelKey) SetValid(0);
      break;
    }
    default:
      break;
  }
}

// ---- 26: bounty attack, and a character injured, healed or killed ----

void Notice26a::OnValueNotif(int32_t code, ObjectKey, int32_t new_value) {
  // Acts on value 0 and ignores the key, as this notice is about kDoskelKey alone.
  if (code != 0x212 || new_value != 0) return;
  Character* doskel = CharacterOf(GetSide(), kDoskelKey);
  if (doskel == nullptr) return SetValid(0);
  SetValid(1);
  // The same for both sides. It returns before the subject key is set at the end, so this case has
  // no subject.
  if (IsCaptured(doskel)) {
    SetMainPicture(1053);
    SetSound(1142);
    SetAdvisorEvent(33);
    PickVoice(*this, 287);
    ExpandInto(TitleText(), 29036);
    ExpandInto(BodyText(), 29037);
    return;
  }
  if (GetSide() == 1) {
    SetMainPicture(1052);
    SetSound(1141);
    SetAdvisorEvent(25);
    PickVoice(*this, 288);
    ExpandInto(TitleText(), 29032);
    ExpandInto(BodyText(), 29033);
  } else {
    GameObj* system = SystemOf(doskel);
    // The text for side 2 names the system, so without one the validity set above is taken back.
    // Side 1 gets a text with no place in it and needs no system.
    if (system == nullptr) return SetValid(0);
    SetMainPicture(1054);
    SetSound(1143);
    SetAdvisorEvent(45);
    ExpandInto(TitleText(), 29034, system);
    ExpandInto(BodyText(), 29035, system);
  }
  SetSubjectKey(kDoskelKey);
}

void Notice26b::OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) {
  if (code != 0x106 || !IsPerson(key)) return;
  Character* character = CharacterOf(GetSide(), key);
  if (character == nullptr) return SetValid(0);
  SetSubjectKey(key);
  const bool destroyed = HasState(character, GameObjStateFlags::Destroyed);
  // Destroyed reason 7 is passed over here. The subject is set by then, but the notice is not
  // valid.
  if (destroyed && character->GetDestroyedReason() == 7) return SetValid(0);
  SetValid(1);
  SetSound(1140);
  // Tested before the value, so a dead character is not reported as injured or healed.
  if (destroyed) {
    SetMainPicture(character->GetTypeSide() == 1 ? 1070 : 1075);
    ExpandInto(TitleText(), 29028, character);
    ExpandInto(BodyText(), 29541, character);
    ApplyCharacterRule(*this, key);
  } else if (new_value != 0) {
    SetMainPicture(1050);
    ExpandInto(TitleText(), 29024, character);
    ExpandInto(BodyText(), 29025, character);
    ApplyCharacterRule(*this, key);
  } else {
    SetMainPicture(1051);
    // Of the three cases only this one sets a subject picture and passes voices; the others set
    // just the advisor event.
    SetSubjectPicture(ObjectPortraitId(character));
    ExpandInto(TitleText(), 29026, character);
    ExpandInto(BodyText(), 29027, character);
    static const StoryVoices kVoices{{247, 227, 207, 237, 267, 257}, 217};
    ApplyCharacterRule(*this, key, &kVoices);
  }
}

// ---- 28: mystic power or command discovered ----

void Notice28::OnPayloadNotif(int32_t code, const NotifPayload& payload) {
  if (code != 0x362) return;
  const auto& keys = static_cast<const KeyPairPayload&>(payload);
  const ObjectKey a_key = keys.GetObjectKey();
  const ObjectKey b_key = keys.GetNewKey();
  SetMainPicture(BySide(GetSide(), 1042, 1043));
  SetSound(BySide(GetSide(), 1148, 1149));
  GameObj* a = ViewOf(GetSide(), a_key);
  GameObj* b = ViewOf(GetSide(), b_key);
  // Returns without touching the validity, unlike the check below, which sets it to 0.
  if (a == nullptr || b == nullptr) return;
  SetSubjectKey(b_key);
  // The type checks guard the cast, so they must stay to its left. The first character has to be
  // of the notice's own side; the second may be of any.
  const bool valid = IsPerson(a_key) && IsPerson(b_key) && static_cast<Character*>(a)->GetTypeSide() == GetSide();
  SetValid(valid ? 1 : 0);
  if (!valid) return;
  SetSubjectPicture(ObjectPortraitId(a));
  static const StoryVoices kVoices{{0, 292, 309, 0, 0, 310}, 0};
  // For this key the notice is about b itself, so picture and advisor rule follow b. Otherwise
  // they follow a, while the subject key is b in both cases.
  if (b_key == kImsaKey) {
    SetSubjectPicture(ObjectPortraitId(b));
    ExpandInto(TitleText(), 29144);
    ExpandInto(BodyText(), 29145);
    ApplyCharacterRule(*this, b_key, &kVoices);
    return;
  }
  // Filled by the call and used to choose between two bodies for the same title.
  int32_t meets = 0;
  static_cast<Character*>(a)->MeetsVyreThreshold(&meets);
  ExpandInto(TitleText(), 29048, b, a);
  ExpandInto(BodyText(), meets != 0 ? 29049 : 29050, b, a);
  ApplyCharacterRule(*this, a_key, &kVoices);
}

// ---- 29: mystic power grows ----

void Notice29::OnPayloadNotif(int32_t code, const NotifPayload& payload) {
  if (code != 0x1e1) return;
  const auto& values = static_cast<const IntPairPayload&>(payload);
  const ObjectKey key = values.GetObjectKey();
  SetSubjectKey(key);
  SetMainPicture(BySide(GetSide(), 1042, 1043));
  SetSound(BySide(GetSide(), 1148, 1149));
  Character* character = CharacterOf(GetSide(), key);
  const int32_t other = OtherSide(GetSide());
  // Both values must be nonzero: a change from 5 to 7 is reported, one from 0 to 7 is not.
  // Characters of the other side are left out; if there is no other side, any character passes.
  const bool valid = character != nullptr && values.GetOldValue() != 0 && values.GetNewValue() != 0 &&
                     (other == 0 || character->GetTypeSide() != other);
  SetValid(valid ? 1 : 0);
  if (!valid) return;
  SetSubjectPicture(ObjectPortraitId(character));
  ExpandInto(TitleText(), 29056, character);
  ExpandInto(BodyText(), 29057, character);
  static const StoryVoices kVoices{{0, 308, 306, 0, 0, 0}, 307};
  ApplyCharacterRule(*this, key, &kVoices);
}

// ---- 30, 31: the capital taken, victory ----

void Notice30::OnValueNotif(int32_t code, ObjectKey, int32_t) {
  if (code != 0x128) return;
  SetSubjectKey(kCapitalKey);
  System* capital = SystemViewOf(GetSide(), kCapitalKey);
  if (capital == nullptr) return SetValid(0);
  // Valid when side 1 holds the capital, whichever side the notice belongs to. The side then
  // changes only the advisor event.
  SetValid(ControlSide(capital) == 1 ? 1 : 0);
  if (IsValid() == 0) return;
  extra_value_ = 1;
  SetAdvisorEvent(GetSide() == 1 ? 1 : 2);
  ExpandInto(TitleText(), 29040);
  ExpandInto(BodyText(), 29041);
  SetMovie(116);
}

int32_t Notice30::Load(io::istream& in) { return LoadKindFields<UiKeyNotice>(*this, in, extra_value_); }

int32_t Notice30::Save(io::ostream& out) const { return SaveKindFields<UiKeyNotice>(*this, out, extra_value_); }

void Notice31::OnValueNotif(int32_t code, ObjectKey, int32_t new_value) {
  // Only the lowest bit of the value counts: 1 and 3 pass, 2 does not.
  if (code != 0x128 || (new_value & 1) == 0) return;
  SetValid(1);
  SetAdvisorEvent(17);
  ExpandInto(TitleText(), 29064);
  ExpandInto(BodyText(), 29065);
  SetMovie(115);
}

int32_t Notice31::Load(io::istream& in) { return LoadKindFields<UiKeyNotice>(*this, in, extra_value_); }

int32_t Notice31::Save(io::ostream& out) const { return SaveKindFields<UiKeyNotice>(*this, out, extra_value_); }

// ---- 35: a battle station sabotaged ----

void Notice35::OnKeyNotif(int32_t code, ObjectKey key, ObjectKey place_key) {
  if (code != 0x305) return UiNotice::OnKeyNotif(code, key, place_key);
  GameObj* place = ViewOf(GetSide(), place_key);
  if (place == nullptr) return SetValid(0);
  // The place itself is not the system but must sit directly in one, and the text names that
  // system.
  System* system = AsSystem(place->GetParent());
  // Leaves the validity untouched, whereas an unknown place clears it.
  if (system == nullptr || !type_range::kBattleStations.Contains(key)) return;
  SetValid(1);
  SetAdvisorEvent(21);
  ExpandInto(TitleText(), 29117);
  ExpandInto(BodyText(), 29118, system);
  SetMovie(114);
}

// ---- 36: characters of both sides met ----

void Notice36::OnPayloadNotif(int32_t code, const NotifPayload& payload) {
  if (code != 0x360) return;
  const ObjectKey key = static_cast<const KeyPairPayload&>(payload).GetObjectKey();
  if (!IsPerson(key)) {
    // No step here clears this bit, so one bad key makes the notice invalid at code 2, even if
    // good ones follow.
    encounter_.SetBits(kUnusable);
    SetValid(0);
    return;
  }
  Character* character = CharacterOf(GetSide(), key);
  const int32_t type_side = character != nullptr ? character->GetTypeSide() : 0;
  if (type_side != 1 && type_side != 2) {
    encounter_.SetBits(kUnusable);
    return;
  }
  (type_side == 1 ? side1_character_ : side2_character_) = key;
  // The subject is the character of the notice's own side. A later character of the same side
  // replaces an earlier one.
  if (type_side == GetSide()) SetSubjectKey(key);
}

void Notice36::OnValueNotif(int32_t code, ObjectKey, int32_t) {
  // These two codes just leave a mark; the scene is chosen at code 2, when both characters and all
  // marks are known.
  if (code == 0x220) {
    encounter_.SetBits(kFinalBattle);
    return;
  }
  if (code == 0x211) {
    encounter_.SetBits(kHeritage);
    return;
  }
  if (code != 2) return;
  if (encounter_.Has(kUnusable)) return SetValid(0);
  SetValid(1);
  const bool heroes = side1_character_ == kTarvoKey || side1_character_ == kImsaKey;
  const bool villains = side2_character_ == kMajorChar35Key || side2_character_ == kMajorChar34Key;
  // The final battle outranks everything and needs no pair. The heritage mark counts only if a
  // hero and a villain met; without such a pair the result is a plain meeting.
  if (encounter_.Has(kFinalBattle)) {
    SetSubjectKey(kTarvoKey);
    FinalBattle();
  } else if (heroes && villains) {
    if (encounter_.Has(kHeritage)) {
      Heritage();
    } else {
      Duel();
    }
  } else {
    Meeting();
  }
  // Called without voices, so the voice line picked by the scene is kept and only the advisor
  // event is set.
  ApplyCharacterRule(*this, SubjectKey());
}

void Notice36::FinalBattle() {
  Character* tarvo = CharacterOf(GetSide(), kTarvoKey);
  if (tarvo == nullptr) return SetValid(0);
  ExpandInto(TitleText(), 29152);
  ExpandInto(BodyText(), IsCaptured(tarvo) ? 29154 : 29153);
  // The cast relies on the lookup by kTarvoKey above. The result picks picture, sound and voice as
  // one set: 1064, 1139 and 303 when trained, otherwise 1063, 1138 and 284.
  const bool trained = static_cast<Tarvo*>(tarvo)->GetZelvothCompleted() != 0;
  SetMainPicture(trained ? 1064 : 1063);
  SetSound(trained ? 1139 : 1138);
  PickVoice(*this, trained ? 303 : 284);
}

void Notice36::Duel() {
  Character* a = CharacterOf(GetSide(), side1_character_);
  Character* b = CharacterOf(GetSide(), side2_character_);
  if (a == nullptr || b == nullptr) return SetValid(0);
  ExpandInto(TitleText(), 29096, a, b);
  ExpandInto(BodyText(), 29097, a, b);
  // Records whether a sentence on a was added. Captured takes precedence over injured for both,
  // and 29102 is used only if neither applies to either. With a injured and b unharmed, the body
  // is 29097 and 29099.
  bool appended_for_a = true;
  if (IsCaptured(a)) {
    ExpandInto(BodyText(), 29098, a);
  } else if (IsInjured(a)) {
    ExpandInto(BodyText(), 29099, a);
  } else {
    appended_for_a = false;
  }
  if (IsCaptured(b)) {
    ExpandInto(BodyText(), 29100, b);
  } else if (IsInjured(b)) {
    ExpandInto(BodyText(), 29101, b);
  } else if (!appended_for_a) {
    ExpandInto(BodyText(), 29102);
  }
  const bool tarvo = side1_character_ == kTarvoKey;
  // The key test comes first because a is a Tarvo only then.
  const bool trained = tarvo && static_cast<Tarvo*>(a)->GetZelvothCompleted() != 0;
  // Picture, sound and voice belong together and depend on both opponents. An untrained Tarvo
  // against kMajorChar35Key gives 1059, 1134 and 280; a trained one against the other villain
  // gives 1062, 1137 and 283.
  if (side2_character_ != kMajorChar35Key) {
    if (!tarvo) {
      SetMainPicture(1056), SetSound(1131), PickVoice(*this, 312);
    } else if (trained) {
      SetMainPicture(1062), SetSound(1137), PickVoice(*this, 283);
    } else {
      SetMainPicture(1061), SetSound(1136), PickVoice(*this, 281);
    }
  } else if (!tarvo) {
    SetMainPicture(1055), SetSound(1130), PickVoice(*this, 311);
  } else if (trained) {
    SetMainPicture(1060), SetSound(1135), PickVoice(*this, 282);
  } else {
    SetMainPicture(1059), SetSound(1134), PickVoice(*this, 280);
  }
}

void Notice36::Heritage() {
  Character* tarvo = side1_character_ == kTarvoKey ? CharacterOf(GetSide(), kTarvoKey) : nullptr;
  Character* mystic = side2_character_ == kMajorChar35Key ? CharacterOf(GetSide(), kMajorChar35Key) : nullptr;
  // Stricter than the test in OnValueNotif, which also lets kImsaKey and kMajorChar34Key through.
  // Any pair but Tarvo and kMajorChar35Key makes the notice invalid.
  if (tarvo == nullptr || mystic == nullptr) return SetValid(0);
  ExpandInto(TitleText(), 29088);
  ExpandInto(BodyText(), 29089);
  if (IsCaptured(tarvo)) {
    int32_t line = 29091;
    // Read from side 2's view whichever side the notice is for.
    Character* tarvo2 = CharacterOf(2, kTarvoKey);
    Character* mystic2 = CharacterOf(2, kMajorChar35Key);
    // Both must be on the same mission. The validity check keeps two characters without a mission
    // from matching on equal empty keys.
    if (tarvo2 != nullptr && mystic2 != nullptr && tarvo2->GetMissionKey().IsValid() &&
        tarvo2->GetMissionKey() == mystic2->GetMissionKey()) {
      Character* emperor2 = CharacterOf(2, kMajorChar34Key);
      Mission* mission = FindMissionView(2, tarvo2->GetMissionKey());
      if (emperor2 != nullptr && mission != nullptr) {
        ObjectKey place;
        // 29090 needs the emperor's parent to be the mission's target; in every other case the
        // line stays 29091.
        line = emperor2->GetParentKey(&place) != 0 && place == mission->GetTargetKey() ? 29090 : 29091;
      }
    }
    ExpandInto(BodyText(), line);
  } else if (IsInjured(tarvo)) {
    ExpandInto(BodyText(), 29092);
  } else if (!IsCaptured(mystic)) {
    ExpandInto(BodyText(), 29093);
  }
  if (IsCaptured(mystic)) {
    ExpandInto(BodyText(), 29094);
  } else if (IsInjured(mystic)) {
    ExpandInto(BodyText(), 29095);
  }
  SetMainPicture(1058);
  SetSound(1133);
  PickVoice(*this, 286);
}

void Notice36::Meeting() {
  // Turns the side 1 and side 2 slots into own and other, so one text serves both sides.
  const ObjectKey own_key = GetSide() == 1 ? side1_character_ : side2_character_;
  const ObjectKey other_key = GetSide() == 1 ? side2_character_ : side1_character_;
  Character* own = CharacterOf(GetSide(), own_key);
  Character* other = CharacterOf(GetSide(), other_key);
  if (own == nullptr || other == nullptr) return SetValid(0);
  SetMainPicture(BySide(GetSide(), 1042, 1043));
  SetSound(BySide(GetSide(), 1148, 1149));
  SetSubjectPicture(ObjectPortraitId(own));
  ExpandInto(TitleText(), 29104, own, other);
  ExpandInto(BodyText(), 29105, own, other);
  if (own_key == kTarvoKey) PickVoice(*this, TarvoTrained(GetSide()) ? 218 : 208);
  if (own_key == kImsaKey) PickVoice(*this, 228);
}

// ---- 37: Tarvo at Zelvoth ----

void Notice37::OnPayloadNotif(int32_t code, const NotifPayload& payload) {
  // The side is tested after TakeFirst, so side 2 uses up its first call too, though it gets no
  // notice.
  if (code != 0x221 || !TakeFirst() || GetSide() != 1) return;
  Character* tarvo = CharacterOf(1, kTarvoKey);
  // Requires that the mission he is on has type 0x71; the zero value in the next step cancels the
  // notice even then.
  SetValid(tarvo != nullptr && tarvo->GetMissionKey().GetTypeCode() == 0x71 ? 1 : 0);
  if (static_cast<const IntPairPayload&>(payload).GetNewValue() == 0) SetValid(0);
  if (IsValid() == 0) return;
  SetMainPicture(1057);
  SetSound(1132);
  SetAdvisorEvent(22);
  PickVoice(*this, 285);
  ExpandInto(TitleText(), 29112);
  ExpandInto(BodyText(), 29113);
}

void Notice37::OnValueNotif(int32_t code, ObjectKey, int32_t new_value) {
  // A separate event from the one above, with its own texts. It does not use TakeFirst, so it can
  // follow the other in the same notice.
  if (code != 0x210 || new_value == 0 || GetSide() != 1) return;
  Character* tarvo = CharacterOf(1, kTarvoKey);
  if (tarvo == nullptr) return SetValid(0);
  SetMainPicture(1042);
  SetSound(1148);
  SetSubjectPicture(ObjectPortraitId(tarvo));
  SetAdvisorEvent(22);
  ExpandInto(TitleText(), 29114);
  ExpandInto(BodyText(), 29115);
  SetValid(1);
}

// ---- 38: seat of power ----

void Notice38::OnValueNotif(int32_t code, ObjectKey, int32_t new_value) {
  // TakeFirst stands last so that other codes and zero values do not use it up.
  if (code != 0x230 || new_value == 0 || !TakeFirst()) return;
  // Only side 2 gets a valid notice, but the fields below are filled for either side.
  SetValid(GetSide() == 2 ? 1 : 0);
  SetSubjectKey(kMajorChar34Key);
  SetMainPicture(1068);
  SetSound(1147);
  SetAdvisorEvent(26);
  PickVoice(*this, 304);
  ExpandInto(TitleText(), 29128);
  ExpandInto(BodyText(), 29129);
}

// ---- 39: a traitor discovered ----

void Notice39::OnKeyPairNotif(int32_t code, ObjectKey key, ObjectKey, ObjectKey new_key) {
  if (code != 0x361 || !IsPerson(key) || !IsPerson(new_key)) return;
  SetSubjectKey(key);
  Character* a = CharacterOf(GetSide(), key);
  Character* b = CharacterOf(GetSide(), new_key);
  Side* other_side = SideObject(GetSide(), OtherSide(GetSide()));
  // The first character must not be of the other side; one of no side passes. The other side must
  // exist because the body names it.
  const bool valid = a != nullptr && b != nullptr && other_side != nullptr && a->GetTypeSide() != OtherSide(GetSide());
  SetValid(valid ? 1 : 0);
  if (!valid) return;
  SetMainPicture(BySide(GetSide(), 1042, 1043));
  SetSound(BySide(GetSide(), 1148, 1149));
  SetSubjectPicture(ObjectPortraitId(a));
  ExpandInto(TitleText(), 29160, a, b);
  ExpandInto(BodyText(), 29161, a, b, other_side);
  // The 0 at index 3 means that instance 579 gets an advisor event but no voice.
  static const StoryVoices kVoices{{0, 295, 293, 0, 297, 296}, 294};
  ApplyCharacterRule(*this, key, &kVoices);
}

// ---- 40: a palace mission departs ----

void Notice40::OnPayloadNotif(int32_t code, const NotifPayload& payload) {
  if (code != 0x200) return;
  const auto& role_payload = static_cast<const UiNotif200&>(payload);
  const ObjectKey key = role_payload.GetObjectKey();
  if (TakeFirst()) {
    SetMainPicture(BySide(GetSide(), 1042, 1043));
    SetSound(BySide(GetSide(), 1148, 1149));
    // A stand-by until the leader's payload replaces it below.
    character_key_ = key;
  }
  if (GetSide() == 2 || !IsPerson(key) || role_payload.GetNewValue() == 0) return SetValid(0);
  // Another mission type does not clear the validity, so a notice made valid by an earlier payload
  // stays so.
  if (role_payload.GetMissionKey().GetTypeCode() == 0x64) SetValid(1);
  // Subject, voice and texts come from the leader alone.
  if (IsValid() == 0 || role_payload.GetLeaderFlag() == 0) return;
  character_key_ = key;
  SetSubjectKey(key);
  static const StoryVoices kVoices{{0, 229, 209, 0, 0, 0}, 219};
  ApplyCharacterRule(*this, key, &kVoices);
  GameObj* role = FindRoleView(GetSide(), key);
  ExpandInto(TitleText(), 29162, role);
  ExpandInto(BodyText(), 29163, role);
  if (role != nullptr) SetSubjectPicture(ObjectPortraitId(role));
}

int32_t Notice40::Load(io::istream& in) { return LoadKindFields<UiTextNotice>(*this, in, first_, character_key_); }

int32_t Notice40::Save(io::ostream& out) const {
  return SaveKindFields<UiTextNotice>(*this, out, first_, character_key_);
}

// ---- 41: a pickup under way ----

void Notice41::OnValueNotif(int32_t code, ObjectKey, int32_t new_value) {
  if (code != 0x231 || new_value == 0 || !TakeFirst()) return;
  SetValid(1);
  Character* tarvo = CharacterOf(GetSide(), kTarvoKey);
  if (tarvo == nullptr) return SetValid(0);
  // n is 1 before the training is completed and shifts both ids down by one: 1066, 1145 and voice
  // 291. Afterwards n is 0, giving 1067, 1146 and voice 313.
  const int32_t n = static_cast<Tarvo*>(tarvo)->GetZelvothCompleted() == 0 ? 1 : 0;
  SetMainPicture(1067 - n);
  SetSound(1146 - n);
  PickVoice(*this, n == 1 ? 291 : 313);
  SetAdvisorEvent(27);
  SetSubjectKey(kMajorChar35Key);
  ExpandInto(TitleText(), 29184);
  ExpandInto(BodyText(), 29185);
}

// ---- 43: an assassination ----

void Notice43::OnKeyNotif(int32_t code, ObjectKey key, ObjectKey place_key) {
  if (code != 0x306) return;
  GameObj* place = ViewOf(GetSide(), place_key);
  if (place == nullptr) return SetValid(0);
  GameObj* system = SystemOf(place);
  if (system != nullptr) SetSubjectKey(system->GetKey());
  GameObj* character = ViewOf(GetSide(), key);
  if (character == nullptr) return SetValid(0);
  // Reached only when place and character were both found, so a failed notification does not use
  // up the first turn. Later ones keep these texts but can still move the subject to their own
  // system.
  if (TakeFirst()) {
    ExpandInto(TitleText(), 29192, character, place, system);
    ExpandInto(BodyText(), 29193, character, place, system);
    SetAdvisorEvent(21);
    SetMainPicture(1070);
    SetSound(1140);
  }
  // Side 2 gets the same fields but no valid notice.
  SetValid(GetSide() == 1 ? 1 : 0);
}

// first_ is stored so that a loaded notice still knows whether its texts were written.
int32_t Notice43::Load(io::istream& in) { return LoadKindFields<UiTextNotice>(*this, in, first_); }

int32_t Notice43::Save(io::ostream& out) const { return SaveKindFields<UiTextNotice>(*this, out, first_); }

// ---- 45: recruitment done ----

void Notice45::OnValueNotif(int32_t code, ObjectKey, int32_t new_value) {
  // As in Notice38, TakeFirst is tested last, so the first nonzero 0x12c is the one that fills the
  // notice.
  if (code != 0x12c || new_value == 0 || !TakeFirst()) return;
  SetMainPicture(BySide(GetSide(), 1042, 1043));
  SetSound(BySide(GetSide(), 1148, 1149));
  SetValid(1);
  ExpandInto(TitleText(), 29200);
  ExpandInto(BodyText(), 29201);
}

}  // namespace qor::player
