// The working lists a world's passes reuse from tick to tick, so that a battle under way allocates nothing
// in a tick once the lists have grown to its size. They hold nothing between two uses: they are never
// saved, compared or copied, and a copied world starts with empty ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/ship_grid.h"
#include "battle/task_force_targets.h"

namespace qor::battle {

struct BattleScratch {
  BattleScratch() = default;
  BattleScratch(const BattleScratch&) {}
  BattleScratch& operator=(const BattleScratch&) { return *this; }

  // The one grid of the ships in play: built for the ships' decisions, then again for the pushes apart.
  ShipGrid grid;
  // Ships near a deciding ship; near a ship being pushed, and near where the push left it.
  std::vector<int32_t> nearShips;
  std::vector<int32_t> pushNear;
  std::vector<int32_t> pushAgain;
  // A task force's target choice: its members in play, the units its targets must spare, and per unit the
  // members' guns, the fire already on it and how many ships of the side and of the group aim at it.
  std::vector<int32_t> targetMembers;
  std::vector<int32_t> shielded;
  // A task force's members with their damage rates wherever the target is, for the finish-off weight.
  std::vector<SteadyDamageRates> memberFire;
  std::vector<float> guns;
  std::vector<float> assigned;
  // Per target of the list, the members' scores added up, for a concentrating task force's focus.
  std::vector<float> focusSums;
  std::vector<int32_t> sideCounts;
  std::vector<int32_t> groupCounts;
  // A task force's manoeuvre: its steering members, and the members a formation sorts with their keys.
  std::vector<int32_t> steering;
  std::vector<float> steeringKeys;
  std::vector<int32_t> formation;
  std::vector<float> formationKeys;
  // The places in a ship's group target list within reach of its guns, for its batteries' choice; per
  // group its targets as the range test sees them, and whether the batteries' pass has filled them yet.
  std::vector<int32_t> batteryCandidates;
  std::vector<std::vector<ReachEntry>> groupReach;
  std::vector<uint8_t> groupReachFilled;
  // The squadrons docked as the hangars' pass begins, by place in the world's list.
  std::vector<int32_t> dockedSquadrons;
  // A station attack run's flight, walked over a copy because losses change it.
  std::vector<int32_t> runMembers;
};

}  // namespace qor::battle
