// A region for the route tests: the forces fixture plus real systems, their sector and a role container.
#pragma once

#include <cstdint>

#include "support/synthetic_forces.h"

namespace qor {
class RoleContainer;
class Sector;
class System;
}  // namespace qor

namespace qor::test {

namespace region {
// Systems of type 0x90 in one sector, by instance number.
inline constexpr uint32_t kSystemIds[] = {100, 101, 102};
inline constexpr TypeKey kSector = TypeKey::Make(type_code::kSector, 11);
inline constexpr TypeKey kContainer = TypeKey::Make(type_code::kRoleContainer, 1088);
}  // namespace region

// While it lives: a ForcesFixture whose type database also holds the systems above, their sector, the three
// build-queue managers a system creates and a role container, with the game's own class list
// (RegisterTestClasses) registered. One at a time (it is a ForcesFixture).
class RegionFixture {
 public:
  RegionFixture();
  RegionFixture(const RegionFixture&) = delete;
  RegionFixture& operator=(const RegionFixture&) = delete;

  ForcesFixture& forces() { return forces_; }
  TestWorld& world() { return forces_.world(); }

  // The system of record 0x90/id in the sector (created under the GameRoot on first use) for the side,
  // Created and Completed; null when the record is missing or the creation fails.
  System* NewSystem(uint32_t id, int32_t side);
  // The role container of the record, under the GameRoot, for the side, Created and Completed.
  RoleContainer* NewContainer(int32_t side);
  Sector* sector() const { return sector_; }

  // Both sides' views of the object and of everything under it follow their masters and are brought up to
  // date, parents first, as if both sides observed them.
  static void ShowTree(GameObj* master) { WorldBuilder::ShowTree(master); }

 private:
  ForcesFixture forces_;
  Sector* sector_ = nullptr;
};

}  // namespace qor::test
