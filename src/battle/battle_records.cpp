// Battle command, order and doctrine records: priority lists, doctrine merges and the defaults by role.
#include "battle/battle_records.h"

#include <algorithm>

namespace qor::battle {

// Builds the doctrines new groups start with and ties each command kind to the payload it must
// carry. The default doctrines switch on a class role, start from the structs' own initial values
// and change only what the role needs, filling their target lists through the priority list
// builder. The payload table serves the check that a command's variant matches its kind. Nothing
// here keeps state between calls.
TargetPriority MakePriorityList(std::span<const TargetCategory> categories, uint8_t finishOff) {
  TargetPriority priority;
  const size_t used = std::min<size_t>(categories.size(), TargetPriority::kPlaces);
  // Places past those given keep the struct's initial 18. An empty list therefore leaves count at
  // 0, not the struct's initial 1.
  for (size_t i = 0; i < used; ++i) priority.categories[i] = static_cast<uint8_t>(categories[i]);
  priority.count = static_cast<uint8_t>(used);
  priority.finishOff = finishOff;
  return priority;
}

// The span only views the initializer list's array, which outlives this call because the
// categories are copied out before it returns.
TargetPriority MakePriorityList(std::initializer_list<TargetCategory> categories, uint8_t finishOff) {
  return MakePriorityList(std::span<const TargetCategory>(categories.begin(), categories.size()), finishOff);
}

ShipDoctrine DefaultShipDoctrine(uint8_t role, int32_t groupId) {
  using C = TargetCategory;
  ShipDoctrine doctrine;
  switch (static_cast<ClassRole>(role)) {
    case ClassRole::kBowGunnedLine:
      doctrine.priority = MakePriorityList({C::kHeavyShips, C::kSuperHeavyShips, C::kMediumShips, C::kLightShips}, 1);
      break;
    case ClassRole::kBroadsideLine:
      // Testing against 0 also sends negative odd ids right: -3 % 2 is -1, so group -3 gets 2, as
      // group 7 does.
      doctrine.approach = groupId % 2 == 0 ? 1 : 2;  // left hook for even groups, right for odd
      doctrine.priority = MakePriorityList({C::kHeavyShips, C::kMediumShips, C::kSuperHeavyShips, C::kLightShips}, 1);
      doctrine.formation = 1;
      break;
    case ClassRole::kPicket:
      doctrine.role = 3;
      doctrine.range = 0;
      doctrine.priority = MakePriorityList({C::kBombers, C::kFighters, C::kLightShips, C::kNearest}, 0);
      doctrine.formation = 4;
      break;
    case ClassRole::kEscortFrigate:
      doctrine.role = 3;
      doctrine.facing = 1;
      doctrine.priority = MakePriorityList({C::kBombers, C::kFighters, C::kLightShips, C::kMediumShips}, 0);
      doctrine.formation = 4;
      break;
    case ClassRole::kCarrier:
      doctrine.role = 4;
      doctrine.range = 2;
      doctrine.priority = MakePriorityList({C::kBombers, C::kFighters, C::kNearest}, 0);
      doctrine.formation = 1;
      break;
    case ClassRole::kInterdictor:
      doctrine.role = 5;
      doctrine.range = 2;
      doctrine.priority = MakePriorityList({C::kBombers, C::kFighters, C::kNearest}, 0);
      doctrine.formation = 4;
      break;
    case ClassRole::kTransport:
      doctrine.role = 6;
      doctrine.range = 2;
      doctrine.priority = MakePriorityList({C::kFighters, C::kNearest}, 0);
      doctrine.formation = 1;
      break;
    // A role without a case keeps the struct's initial values, with 18 as its one counted
    // category.
    default:
      break;
  }
  return doctrine;
}

FlightDoctrine DefaultFlightDoctrine(uint8_t role) {
  using C = TargetCategory;
  FlightDoctrine doctrine;
  switch (static_cast<ClassRole>(role)) {
    case ClassRole::kMultiroleFighter:
      doctrine.mission = 2;
      doctrine.priority = MakePriorityList({C::kShieldsDown, C::kCarriers, C::kDamaged, C::kNearest}, 1);
      break;
    case ClassRole::kBomber:
      doctrine.mission = 2;
      doctrine.priority = MakePriorityList({C::kShieldsDown, C::kCarriers, C::kTransports, C::kNearest}, 1);
      doctrine.versusFighters = 1;
      break;
    default:
      doctrine.mission = 0;
      doctrine.priority = MakePriorityList({C::kBombers, C::kFighters, C::kNearest}, 0);
      break;
  }
  return doctrine;
}

// The numbers follow the order of alternatives in CommandPayload, so reordering the variant or
// adding a kind means changing this table too. For example, kind 16 gives 4, the int32
// alternative, and kind 19 gives -1.
int PayloadIndexFor(uint8_t kind) {
  // Variant indexes: 0 none, 1 target list, 2 point, 3 engage, 4 unit or group, 5 power, 6 ship doctrine
  // change, 7 flight doctrine change, 8 signal.
  static constexpr int kIndexByKind[kCommandKindCount] = {1, 2, 3, 0, 4, 4, 0, 0, 4, 0, 0, 5, 6, 7, 4, 8, 4, 0, 2};
  return kind < kCommandKindCount ? kIndexByKind[kind] : -1;
}

// The move constructor also runs through here, so a field added to the struct but not here would
// be lost in every move.
BattleCommand& BattleCommand::operator=(BattleCommand&& other) noexcept {
  // Without this test, a self-move would reach the clears below and empty the command's own lists.
  if (this == &other) return *this;
  tick = other.tick;
  side = other.side;
  units = std::move(other.units);
  groups = std::move(other.groups);
  payload = std::move(other.payload);
  kind = other.kind;
  queued = other.queued;
  other.units.clear();
  other.groups.clear();
  return *this;
}

bool BattleCommand::PayloadFits() const {
  const int index = PayloadIndexFor(kind);
  // The sign test must come first: -1 cast to size_t equals variant_npos, the index of a valueless
  // variant, so an unknown kind could otherwise match one.
  return index >= 0 && static_cast<size_t>(index) == payload.index();
}

}  // namespace qor::battle
