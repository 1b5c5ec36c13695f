// Object keys (type code and instance number in one word), type keys, and the class type codes.
#pragma once

#include <compare>
#include <cstdint>

#include "core/base/crc32.h"

namespace qor::io {
class istream;
class ostream;
}  // namespace qor::io

namespace qor {

// Bits 24-31 are the class's type code, bits 0-23 the instance number. Keys
// order as unsigned words: by type code, then by instance number.
class ObjectKey {
 public:
  // Not 0: a zero word is an ordinary (if unusable) key value.
  static constexpr uint32_t kNullValue = 2;

  constexpr ObjectKey() = default;
  constexpr explicit ObjectKey(uint32_t value) : value_(value) {}

  // Only the low 24 bits of the instance number are kept.
  static constexpr ObjectKey Make(uint32_t type_code, uint32_t instance) {
    return ObjectKey((type_code << 24) | (instance & 0xFFFFFFu));
  }
  static constexpr ObjectKey Null() { return ObjectKey(); }

  ObjectKey& InitNull() {
    value_ = kNullValue;
    return *this;
  }
  ObjectKey& Assign(const ObjectKey& source) {
    value_ = source.value_;
    return *this;
  }
  void SetNull() { value_ = kNullValue; }

  constexpr bool IsValid() const { return value_ != kNullValue; }
  // This key when valid, else null.
  const ObjectKey* GetIfValid() const { return IsValid() ? this : nullptr; }

  constexpr uint32_t Value() const { return value_; }
  constexpr uint32_t GetTypeCode() const { return value_ >> 24; }
  constexpr uint32_t GetInstance() const { return value_ & 0xFFFFFFu; }

  // Four bytes, least significant first. Both answer 1; a failure shows in the
  // stream's state.
  int Read(io::istream& in);
  int Write(io::ostream& out) const;
  // Inline: the whole-state checksum adds keys by the hundred thousand.
  int AddToCrc(Crc32& crc) const {
    crc.AddUInt32(value_);
    return 1;
  }

  friend constexpr bool operator==(ObjectKey a, ObjectKey b) = default;
  friend constexpr std::strong_ordering operator<=>(ObjectKey a, ObjectKey b) = default;

 private:
  uint32_t value_ = kNullValue;
};

// The key of a static type record: record type code << 24 | (record id & 0xFFFFFF).
// Its empty value is 0, unlike the null object key.
class TypeKey {
 public:
  constexpr TypeKey() = default;
  constexpr explicit TypeKey(uint32_t value) : value_(value) {}

  static constexpr TypeKey Make(uint32_t type_code, uint32_t record_id) {
    return TypeKey((type_code << 24) | (record_id & 0xFFFFFFu));
  }

  constexpr bool IsSet() const { return value_ != 0; }
  const TypeKey* GetIfSet() const { return IsSet() ? this : nullptr; }

  constexpr uint32_t Value() const { return value_; }
  constexpr uint32_t GetTypeCode() const { return value_ >> 24; }
  constexpr uint32_t GetRecordId() const { return value_ & 0xFFFFFFu; }

  friend constexpr bool operator==(TypeKey a, TypeKey b) = default;
  friend constexpr std::strong_ordering operator<=>(TypeKey a, TypeKey b) = default;

 private:
  uint32_t value_ = 0;
};

// The type code each concrete class reports; the codes in between belong to abstract bases.
namespace type_code {
inline constexpr uint32_t kFleet = 0x08;
inline constexpr uint32_t kTroopReg = 0x10;
inline constexpr uint32_t kCapitalShip = 0x14;
inline constexpr uint32_t kOssarak = 0x18;
inline constexpr uint32_t kFightSquad = 0x1C;
inline constexpr uint32_t kAllFacility = 0x20;
inline constexpr uint32_t kDefenseFacility22 = 0x22;
inline constexpr uint32_t kDefenseFacility23 = 0x23;
inline constexpr uint32_t kDefenseFacility24 = 0x24;
inline constexpr uint32_t kDefenseFacility25 = 0x25;
inline constexpr uint32_t kManufacturingFacility28 = 0x28;
inline constexpr uint32_t kManufacturingFacility29 = 0x29;
inline constexpr uint32_t kManufacturingFacility2A = 0x2A;
inline constexpr uint32_t kProductionFacilityType2C = 0x2C;
inline constexpr uint32_t kProductionFacilityType2D = 0x2D;
inline constexpr uint32_t kMajorChar30 = 0x30;
inline constexpr uint32_t kImsa = 0x31;
inline constexpr uint32_t kTarvo = 0x32;
inline constexpr uint32_t kDoskel = 0x33;
inline constexpr uint32_t kMajorChar34 = 0x34;
inline constexpr uint32_t kMajorChar35 = 0x35;
inline constexpr uint32_t kCharacter38 = 0x38;
inline constexpr uint32_t kSpecialForces = 0x3C;
inline constexpr uint32_t kMission41 = 0x41;
inline constexpr uint32_t kMission42 = 0x42;
inline constexpr uint32_t kMissionAutoroute = 0x43;
inline constexpr uint32_t kMissionAdrift = 0x44;
inline constexpr uint32_t kMissionDiplomacy = 0x51;
inline constexpr uint32_t kMissionEspionage = 0x52;
inline constexpr uint32_t kMissionResearch = 0x53;
inline constexpr uint32_t kMissionRecon = 0x54;
inline constexpr uint32_t kMissionRecruit = 0x55;
inline constexpr uint32_t kMissionIncite = 0x56;
inline constexpr uint32_t kMissionSubdue = 0x57;
inline constexpr uint32_t kMissionVelariTraining = 0x58;
inline constexpr uint32_t kMissionRescue = 0x61;
inline constexpr uint32_t kMissionAbduction = 0x62;
inline constexpr uint32_t kMissionAssassination = 0x63;
inline constexpr uint32_t kMissionPalace = 0x64;
inline constexpr uint32_t kMissionBounty = 0x65;
inline constexpr uint32_t kMissionSabotage = 0x69;
inline constexpr uint32_t kMissionOssSabotage = 0x6A;
inline constexpr uint32_t kZelvothMission = 0x71;
inline constexpr uint32_t kMissionVacation = 0x72;
inline constexpr uint32_t kMissionPickup = 0x73;
inline constexpr uint32_t kSector = 0x80;
inline constexpr uint32_t kSystemType90 = 0x90;
inline constexpr uint32_t kSystemType92 = 0x92;
inline constexpr uint32_t kRoleContainer = 0x98;
inline constexpr uint32_t kConstructionYardManuMgr = 0xA0;
inline constexpr uint32_t kShipyardManuMgr = 0xA2;
inline constexpr uint32_t kTrainingFacilManuMgr = 0xA4;
inline constexpr uint32_t kGameRoot = 0xF1;
inline constexpr uint32_t kSideRoot = 0xF2;
inline constexpr uint32_t kSide = 0xF3;
inline constexpr uint32_t kMissionMgr = 0xF8;
inline constexpr uint32_t kRulesMgr = 0xF9;
inline constexpr uint32_t kCharacterMgr = 0xFA;
}  // namespace type_code

// A half-open range [lo, hi) of type codes; lookups and iterators recognise a
// family of classes by such a range rather than by class.
struct TypeCodeRange {
  uint32_t lo = 0;
  uint32_t hi = 0;

  constexpr bool Contains(uint32_t code) const { return code >= lo && code < hi; }
  constexpr bool Contains(ObjectKey key) const { return Contains(key.GetTypeCode()); }
};

namespace type_range {
inline constexpr TypeCodeRange kFleets{0x08, 0x10};
inline constexpr TypeCodeRange kRegiments{0x10, 0x14};
inline constexpr TypeCodeRange kCapitalShips{0x14, 0x18};
inline constexpr TypeCodeRange kBattleStations{0x18, 0x1C};
// Capital ships and battle stations together: what a fleet carries as ships.
inline constexpr TypeCodeRange kShipsAndStations{0x14, 0x1C};
inline constexpr TypeCodeRange kSquadrons{0x1C, 0x20};
inline constexpr TypeCodeRange kFacilities{0x20, 0x30};
// The production facilities: each stands on one of its system's raw-material slots.
inline constexpr TypeCodeRange kMinesAndRefineries{0x2C, 0x2E};
inline constexpr TypeCodeRange kCharacters{0x30, 0x40};
// The characters proper, without the special forces.
inline constexpr TypeCodeRange kPersons{0x30, 0x3C};
inline constexpr TypeCodeRange kSpecialForces{0x3C, 0x40};
inline constexpr TypeCodeRange kMissions{0x40, 0x80};
inline constexpr TypeCodeRange kSectors{0x80, 0x90};
inline constexpr TypeCodeRange kSystems{0x90, 0x98};
inline constexpr TypeCodeRange kRoleContainers{0x98, 0xA0};
// Systems and role containers: the places a mission starts from and goes to.
inline constexpr TypeCodeRange kPlaces{0x90, 0xA0};
inline constexpr TypeCodeRange kManuMgrs{0xA0, 0xB0};

// The players' message ids: side 1's controller numbers from 1, side 2's from kSide2FirstMessageId, and
// each side has as many ids as side 1 has below side 2's first, so side 1's ids are always the lower.
inline constexpr uint32_t kSide2FirstMessageId = 2000000001u;
// The side whose range holds the id: 1 or 2; 0 for the id 0 and for an id past side 2's range.
constexpr int32_t SideOfMessageId(uint32_t id) {
  if (id == 0) return 0;
  if (id < kSide2FirstMessageId) return 1;
  return id - kSide2FirstMessageId < kSide2FirstMessageId - 1 ? 2 : 0;
}
// The first id of the side's range (0 for a side other than 1 and 2).
constexpr uint32_t FirstMessageIdOf(int32_t side) { return side == 1 ? 1u : side == 2 ? kSide2FirstMessageId : 0u; }
}  // namespace type_range

// The six major characters have fixed instance numbers, so their keys are constants.
inline constexpr ObjectKey kMajorChar30Key{0x30000240u};
inline constexpr ObjectKey kImsaKey{0x31000241u};
inline constexpr ObjectKey kTarvoKey{0x32000242u};
inline constexpr ObjectKey kDoskelKey{0x33000243u};
inline constexpr ObjectKey kMajorChar34Key{0x34000280u};
inline constexpr ObjectKey kMajorChar35Key{0x35000281u};

// 1 for the six fixed major-character keys.
bool IsMajorCharacterKey(uint32_t key_value);
// 1 for the four major characters that lead: 0x30000240, 0x32000242, 0x34000280, 0x35000281.
bool IsLeaderCharacterKey(uint32_t key_value);

}  // namespace qor
