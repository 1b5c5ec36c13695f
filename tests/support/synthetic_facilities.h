// A small world for the facility classes: invented facility types, the production parameter and a system.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/base/object_key.h"

#include "support/test_game_obj.h"
#include "support/world_builder.h"

namespace qor {
class DatRecord;
class Side;
}  // namespace qor

namespace qor::test {

namespace facilities {
// Record ids are unique within a family's seed list.
// The headquarters; energy use 2.
inline constexpr TypeKey kHeadquarters = TypeKey::Make(type_code::kAllFacility, 1);
// Defence facilities: energy use 3, words 28 and 29 are 6 and 2.
inline constexpr TypeKey kDefense22 = TypeKey::Make(type_code::kDefenseFacility22, 1);
inline constexpr TypeKey kDefense23 = TypeKey::Make(type_code::kDefenseFacility23, 2);
inline constexpr TypeKey kDefense24 = TypeKey::Make(type_code::kDefenseFacility24, 3);
inline constexpr TypeKey kDefense25 = TypeKey::Make(type_code::kDefenseFacility25, 4);
// Manufacturing facilities whose processing days are kShipyardDays, kTrainingDays, kYardDays.
inline constexpr TypeKey kShipyard = TypeKey::Make(type_code::kManufacturingFacility28, 1);
inline constexpr TypeKey kTrainingFacility = TypeKey::Make(type_code::kManufacturingFacility29, 2);
inline constexpr TypeKey kConstructionYard = TypeKey::Make(type_code::kManufacturingFacility2A, 3);
// The mine and the refinery: base processing days kProductionDays.
inline constexpr TypeKey kMine = TypeKey::Make(type_code::kProductionFacilityType2C, 1);
inline constexpr TypeKey kRefinery = TypeKey::Make(type_code::kProductionFacilityType2D, 2);

inline constexpr int32_t kShipyardDays = 5;
inline constexpr int32_t kTrainingDays = 6;
inline constexpr int32_t kYardDays = 7;
inline constexpr int32_t kProductionDays = 4;
// General parameter 4096.
inline constexpr int32_t kAllocationPercent = 10;
}  // namespace facilities

// A WorldBuilder with the invented facility types in its type database, the rules tables (the
// production allocation percent) and the facility classes registered with the object factory. No rules
// random generator is installed until UseSeed: without one every RollUpTo answers 0. One fixture at a time.
class FacilitiesFixture {
 public:
  FacilitiesFixture();
  ~FacilitiesFixture();
  FacilitiesFixture(const FacilitiesFixture&) = delete;
  FacilitiesFixture& operator=(const FacilitiesFixture&) = delete;

  WorldBuilder& builder() { return builder_; }
  TestWorld& world() { return builder_.world(); }

  // A system-like place (type 0x90) of the side, under the GameRoot, Created and Completed.
  GameObj* NewSystem(int32_t side);
  // A Side of the number, every copy of it carrying a static side record as set-up gives it (validation
  // wants one); null when it cannot be made.
  Side* NewSide(int32_t side);
  // A new master of the type, initialised for the side and moved under the parent, then Created and
  // Completed as asked; null when the factory or the record is missing.
  GameObj* NewFacility(TypeKey type, GameObj* parent, int32_t side, int32_t created = 1, int32_t completed = 1);
  void SetGeneralParam(int32_t id, int32_t value);
  void UseSeed(int32_t seed);
  void FinishSetup() { world().FinishSetup(); }

 private:
  // Outlives the world, whose sides point at it.
  std::unique_ptr<DatRecord> side_record_;
  WorldBuilder builder_;
};

}  // namespace qor::test
