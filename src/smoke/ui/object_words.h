// Words of game objects that the interface self-test's fixtures write straight into one copy: no setter
// runs, no other copy follows and nothing is told. Records of them put the words back as they were.
#pragma once

#include <cstdint>

#include "core/base/object_key.h"
#include "core/objects/game_obj.h"
#include "world/character.h"
#include "world/role.h"

namespace qor::smoke {

inline void PutBits(uint32_t& word, uint32_t mask, bool on) { word = on ? word | mask : word & ~mask; }

// The words are written in place, past the setters: each is marked changed for the checksum as it is
// handed out.
inline uint32_t& StateWord(GameObj& object) {
  object.MarkChanged();
  return object.*(GameObj::EnrouteProperty().word);
}
inline ObjectKey& DestinationWord(GameObj& object) {
  object.MarkChanged();
  return object.*(GameObj::DestinationLocationAtDepartureKeyProperty().member);
}
inline void PutEta(GameObj& object, int32_t day) { GameObj::ETAProperty().store(object, day); }
inline void PutControlKind(GameObj& object, int32_t side) { GameObj::ControlKindProperty().store(object, side); }
inline uint32_t& RoleFlagWord(Role& role) {
  role.MarkChanged();
  return role.*(Role::OnMissionProperty().word);
}
inline ObjectKey& MissionKeyWord(Role& role) {
  role.MarkChanged();
  return role.*(Role::MissionKeyProperty().member);
}
inline uint32_t& CharacterFlagWord(Character& character) {
  character.MarkChanged();
  return character.*(Character::CapturedProperty().word);
}
inline void PutInjury(Character& character, int32_t injury) { Character::InjuryProperty().store(character, injury); }
inline void PutCommandKind(Character& character, int32_t kind) {
  Character::CommandKindProperty().store(character, kind);
}

// The travel words of one copy: its state flag word, its arrival day and its destination at departure.
struct TravelWords {
  uint32_t state = 0;
  int32_t eta = 0;
  ObjectKey destination;

  static TravelWords Of(GameObj& object) {
    return TravelWords{StateWord(object), object.GetETA(), DestinationWord(object)};
  }
  void WriteInto(GameObj& object) const {
    StateWord(object) = state;
    PutEta(object, eta);
    DestinationWord(object) = destination;
  }
};

// What the decoy fixture changes of a character: its side, state flag word, role flags, character flags,
// injury, command kind, mission and parent.
struct CharacterWords {
  int32_t control_kind = 0;
  uint32_t state = 0;
  uint32_t role_flags = 0;
  uint32_t character_flags = 0;
  int32_t injury = 0;
  int32_t command_kind = 0;
  ObjectKey mission;
  GameObj* parent = nullptr;

  static CharacterWords Of(Character& character) {
    return CharacterWords{character.GetControlKind(), StateWord(character),      RoleFlagWord(character),
                          CharacterFlagWord(character), character.GetInjury(), character.GetCommandKind(),
                          MissionKeyWord(character),    character.GetParent()};
  }
  void WriteInto(Character& character) const {
    PutControlKind(character, control_kind);
    StateWord(character) = state;
    RoleFlagWord(character) = role_flags;
    CharacterFlagWord(character) = character_flags;
    PutInjury(character, injury);
    PutCommandKind(character, command_kind);
    MissionKeyWord(character) = mission;
    character.SetParentLink(parent);
  }
};

}  // namespace qor::smoke
