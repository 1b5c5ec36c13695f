// Typed lookups: keys turned back into masters or side views, the class recognised by its type-code range.
#pragma once

#include <cstdint>

#include "core/base/check_result.h"
#include "core/objects/game_obj.h"
#include "core/base/object_key.h"
#include "core/objects/object_registry.h"

namespace qor {

// How the classes plug in. The lookups are declared here, long before most of the classes they
// return exist, and the class of an object is told by its key's type-code range, never by a
// run-time type test. So every lookup is a function template whose result class T defaults to the
// class it is named for, which this header only declares:
//
//   System* system = FindSystem(key);      // compiles where "world/system.h" is included
//
// The body downcasts the registry's GameObj* with static_cast<T*>, which needs the complete class
// only when a caller instantiates it; a caller that sees the class's header gets its own class
// back, and a new class needs no change here. The range belongs to the name, not to T: asking
// FindSystem<GameObj>(key) still only answers systems. Nothing here checks that a copy in the
// range is really of class T; the factory makes each type code's class, which is what makes the
// range a class test.

// ---- the shared bodies (GameObj* forms of the five lookups) ----

// The master filed under the key when its type code is in the range; else null.
GameObj* FindMasterInTypeRange(ObjectKey key, TypeCodeRange range);
// The side's view filed under the key when its type code is in the range; null for a side other
// than 1 and 2.
GameObj* FindViewInTypeRange(int32_t side, ObjectKey key, TypeCodeRange range);
// Key check of order validation: object := null and result := no objection first; a master of
// another class answers 0; a master in the range is returned with the caller's verdict when it is
// Destroyed (no objection otherwise); a missing object gives the caller's verdict. Those two
// answer 1. Null out pointers are allowed and left alone.
int32_t CheckKeyInTypeRange(ObjectKey key, TypeCodeRange range, GameObj** object, CheckResult verdict,
                            CheckResult* result);

// ---- the five forms, one macro each (local to this header) ----

// Declares the class and names its range; every form of the class uses that range.
#define QOR_LOOKUP_CLASS(Class, lo, hi)            \
  class Class;                                     \
  namespace lookup_range {                         \
  inline constexpr TypeCodeRange k##Class{lo, hi}; \
  }

// FindClass (key): the master, or null.
#define QOR_FIND(Class)                                                         \
  template <class T = Class>                                                    \
  T* Find##Class(ObjectKey key) {                                               \
    return static_cast<T*>(FindMasterInTypeRange(key, lookup_range::k##Class)); \
  }

// CheckClassKey (key, out object, verdict, out result) -> 0/1, as CheckKeyInTypeRange.
#define QOR_CHECK_KEY(Class)                                                                          \
  template <class T = Class>                                                                          \
  int32_t Check##Class##Key(ObjectKey key, T** object, CheckResult verdict, CheckResult* result) {    \
    GameObj* found = nullptr;                                                                         \
    const int32_t answer = CheckKeyInTypeRange(key, lookup_range::k##Class, &found, verdict, result); \
    if (object != nullptr) *object = static_cast<T*>(found);                                          \
    return answer;                                                                                    \
  }

// FirstClass (): the first master in key order in the range, passing over those under the SideRoot.
#define QOR_FIRST(Class)                                                    \
  template <class T = Class>                                                \
  T* First##Class() {                                                       \
    return static_cast<T*>(FirstMasterInTypeRange(lookup_range::k##Class)); \
  }

// FindClassView (side, key): the side's view, or null.
#define QOR_FIND_VIEW(Class)                                                        \
  template <class T = Class>                                                        \
  T* Find##Class##View(int32_t side, ObjectKey key) {                               \
    return static_cast<T*>(FindViewInTypeRange(side, key, lookup_range::k##Class)); \
  }

// FirstClassView (side): the side's copy of the first object in the range, passing over those
// under the SideRoot; null for a side other than 1 and 2.
#define QOR_FIRST_VIEW(Class)                                                      \
  template <class T = Class>                                                       \
  T* First##Class##View(int32_t side) {                                            \
    return static_cast<T*>(FirstViewInTypeRange(lookup_range::k##Class, side, 1)); \
  }

// ---- the classes and the forms each one has ----

QOR_LOOKUP_CLASS(GameObj, 0x01, 0xFF)
QOR_FIND(GameObj) QOR_CHECK_KEY(GameObj) QOR_FIRST(GameObj) QOR_FIND_VIEW(GameObj)
QOR_LOOKUP_CLASS(Fleet, 0x08, 0x10)
QOR_FIND(Fleet) QOR_CHECK_KEY(Fleet) QOR_FIRST(Fleet) QOR_FIND_VIEW(Fleet) QOR_FIRST_VIEW(Fleet)
QOR_LOOKUP_CLASS(UnitObjBase, 0x10, 0x40)
QOR_FIRST(UnitObjBase)
QOR_LOOKUP_CLASS(Detector, 0x10, 0x20)
QOR_FIRST(Detector)
QOR_LOOKUP_CLASS(TroopReg, 0x10, 0x14)
QOR_FIRST_VIEW(TroopReg)
QOR_LOOKUP_CLASS(CapShip, 0x14, 0x1C)
QOR_FIND(CapShip) QOR_FIND_VIEW(CapShip) QOR_FIRST_VIEW(CapShip)
QOR_LOOKUP_CLASS(CombatUnit, 0x14, 0x20)
QOR_CHECK_KEY(CombatUnit)
QOR_LOOKUP_CLASS(CapitalShip, 0x14, 0x18)
QOR_FIRST_VIEW(CapitalShip)
QOR_LOOKUP_CLASS(Ossarak, 0x18, 0x1C)
QOR_FIND(Ossarak) QOR_FIRST(Ossarak) QOR_FIRST_VIEW(Ossarak)
QOR_LOOKUP_CLASS(FightSquad, 0x1C, 0x20)
QOR_FIND_VIEW(FightSquad) QOR_FIRST_VIEW(FightSquad)
QOR_LOOKUP_CLASS(Facility, 0x20, 0x30)
QOR_FIND(Facility)
QOR_LOOKUP_CLASS(AllFacility, 0x20, 0x22)
QOR_FIRST(AllFacility) QOR_FIND_VIEW(AllFacility) QOR_FIRST_VIEW(AllFacility)
QOR_LOOKUP_CLASS(DefenseFacility22, 0x22, 0x23)
QOR_FIRST_VIEW(DefenseFacility22)
QOR_LOOKUP_CLASS(DefenseFacility23, 0x23, 0x24)
QOR_FIRST_VIEW(DefenseFacility23)
QOR_LOOKUP_CLASS(DefenseFacility24, 0x24, 0x25)
QOR_FIRST_VIEW(DefenseFacility24)
QOR_LOOKUP_CLASS(DefenseFacility25, 0x25, 0x26)
QOR_FIRST_VIEW(DefenseFacility25)
QOR_LOOKUP_CLASS(ProcFacil, 0x28, 0x30)
QOR_FIND(ProcFacil) QOR_CHECK_KEY(ProcFacil)
QOR_LOOKUP_CLASS(ManufacturingFacility, 0x28, 0x2C)
QOR_FIRST(ManufacturingFacility)
QOR_LOOKUP_CLASS(ManufacturingFacility28, 0x28, 0x29)
QOR_FIRST_VIEW(ManufacturingFacility28)
QOR_LOOKUP_CLASS(ManufacturingFacility29, 0x29, 0x2A)
QOR_FIRST_VIEW(ManufacturingFacility29)
QOR_LOOKUP_CLASS(ManufacturingFacility2A, 0x2A, 0x2B)
QOR_FIRST_VIEW(ManufacturingFacility2A)
QOR_LOOKUP_CLASS(ProductionFacilityType2C, 0x2C, 0x2D)
QOR_FIRST(ProductionFacilityType2C) QOR_FIRST_VIEW(ProductionFacilityType2C)
QOR_LOOKUP_CLASS(ProductionFacilityType2D, 0x2D, 0x2E)
QOR_FIRST(ProductionFacilityType2D) QOR_FIRST_VIEW(ProductionFacilityType2D)
QOR_LOOKUP_CLASS(Role, 0x30, 0x40)
QOR_FIND(Role) QOR_CHECK_KEY(Role) QOR_FIRST(Role) QOR_FIND_VIEW(Role) QOR_FIRST_VIEW(Role)
QOR_LOOKUP_CLASS(Character, 0x30, 0x3C)
QOR_FIND(Character) QOR_CHECK_KEY(Character) QOR_FIRST(Character) QOR_FIND_VIEW(Character)
QOR_LOOKUP_CLASS(Character38, 0x38, 0x3C)
QOR_FIND(Character38)
QOR_LOOKUP_CLASS(SpecialForces, 0x3C, 0x40)
QOR_FIND_VIEW(SpecialForces) QOR_FIRST_VIEW(SpecialForces)
QOR_LOOKUP_CLASS(Mission, 0x40, 0x80)
QOR_FIND(Mission) QOR_CHECK_KEY(Mission) QOR_FIRST(Mission) QOR_FIND_VIEW(Mission)
QOR_LOOKUP_CLASS(Sector, 0x80, 0x90)
QOR_FIND(Sector) QOR_FIRST(Sector) QOR_FIND_VIEW(Sector) QOR_FIRST_VIEW(Sector)
QOR_LOOKUP_CLASS(System, 0x90, 0x98)
QOR_FIND(System) QOR_CHECK_KEY(System) QOR_FIRST(System) QOR_FIND_VIEW(System) QOR_FIRST_VIEW(System)
QOR_LOOKUP_CLASS(SystemType90, 0x90, 0x92)
QOR_FIRST(SystemType90)
QOR_LOOKUP_CLASS(ManuMgr, 0xA0, 0xB0)
QOR_FIND(ManuMgr) QOR_CHECK_KEY(ManuMgr) QOR_FIND_VIEW(ManuMgr)
QOR_LOOKUP_CLASS(Side, 0xF3, 0xF4)
QOR_CHECK_KEY(Side)
QOR_LOOKUP_CLASS(MissionMgr, 0xF8, 0xF9)
QOR_CHECK_KEY(MissionMgr)
QOR_LOOKUP_CLASS(RulesMgr, 0xF9, 0xFA)
QOR_CHECK_KEY(RulesMgr)

// ---- walks with the caller's range ----

// FirstViewInTypeRange with the caller's range and skip flag.
template <class T = GameObj>
T* SideFirstInTypeRange(int32_t side, TypeCodeRange range, int32_t skip_side_root) {
  return static_cast<T*>(FirstViewInTypeRange(range, side, skip_side_root));
}
// The same copy (master or side view) of the next registered object after `object` in key order,
// while its type code stays in the range; null at the end.
template <class T = GameObj>
T* NextObjectInTypeRange(const GameObj* object, TypeCodeRange range, int32_t skip_side_root) {
  return static_cast<T*>(NextInTypeRange(object, range, skip_side_root));
}

// ---- objects with fixed keys (the key fixes the class, so no range test) ----

class GameRoot;
class Tarvo;
class Imsa;
class Doskel;
class MajorChar34;
class MajorChar35;

namespace lookup_key {
inline constexpr ObjectKey kGameRoot = ObjectKey::Make(type_code::kGameRoot, 4);
// The Side objects of side 1 and side 2.
inline constexpr ObjectKey kAllianceSide = ObjectKey::Make(type_code::kSide, 15);
inline constexpr ObjectKey kEmpireSide = ObjectKey::Make(type_code::kSide, 16);
}  // namespace lookup_key

#define QOR_FIXED_KEY_FIND(Class, key)       \
  template <class T = Class>                 \
  T* Find##Class() {                         \
    return static_cast<T*>(FindObject(key)); \
  }
#define QOR_FIXED_KEY_FIND_VIEW(Class, key)            \
  template <class T = Class>                           \
  T* Find##Class##View(int32_t side) {                 \
    return static_cast<T*>(FindObjectView(key, side)); \
  }

QOR_FIXED_KEY_FIND(Tarvo, kTarvoKey) QOR_FIXED_KEY_FIND_VIEW(Tarvo, kTarvoKey)
QOR_FIXED_KEY_FIND(Imsa, kImsaKey)
QOR_FIXED_KEY_FIND(Doskel, kDoskelKey)
QOR_FIXED_KEY_FIND(MajorChar34, kMajorChar34Key) QOR_FIXED_KEY_FIND_VIEW(MajorChar34, kMajorChar34Key)
QOR_FIXED_KEY_FIND(MajorChar35, kMajorChar35Key) QOR_FIXED_KEY_FIND_VIEW(MajorChar35, kMajorChar35Key)
QOR_FIXED_KEY_FIND_VIEW(GameRoot, lookup_key::kGameRoot)

// The viewing side's copy of the Side object of `side`: instance 15 for side 1, instance 16 for
// any other value. Null for a viewing side other than 1 and 2.
template <class T = Side>
T* FindSideView(int32_t viewing_side, int32_t side) {
  const ObjectKey key = side == 1 ? lookup_key::kAllianceSide : lookup_key::kEmpireSide;
  return static_cast<T*>(FindObjectView(key, viewing_side));
}

#undef QOR_LOOKUP_CLASS
#undef QOR_FIND
#undef QOR_CHECK_KEY
#undef QOR_FIRST
#undef QOR_FIND_VIEW
#undef QOR_FIRST_VIEW
#undef QOR_FIXED_KEY_FIND
#undef QOR_FIXED_KEY_FIND_VIEW

}  // namespace qor
