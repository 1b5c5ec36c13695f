// Deployment fitting: where a formation of units may stand inside a side's deployment zone. The engine's
// deploy command and the command HUD's drag preview share it, so what the preview shows is what a deploy
// does.
#pragma once

#include <cstdint>
#include <span>

#include "battle/battle_records.h"

namespace qor::battle {

struct World;

// One member of a formation, placed relative to the formation's anchor.
struct FormationMember {
  float offsetX = 0;
  float offsetY = 0;
  float radius = 0;  // fighter squadrons 0
  // Only capital ships keep clear of the planet; craft may fly over it.
  uint8_t planetBound = 0;
};

// The room a formation has: the deployment circle, the planet to keep clear of and the battle area square.
struct DeploymentBounds {
  float zoneX = 0;
  float zoneY = 0;
  float zoneRadius = 0;
  float planetX = 0;
  float planetY = 0;
  float planetClearance = 9000;
  float halfWidth = 33000;
};

// The engine and the HUD's drag preview must agree bit for bit, so all three work in single precision
// (the sweep's quadratic in double where it says so) and allocate nothing.

// Whether the member fits at the anchor: inside the zone, the area and clear of the planet, each with a
// hundredth of slack. A comparison with a NaN operand counts as fitting.
bool MemberFits(const FormationMember& member, Point anchor, const DeploymentBounds& bounds);

// Moves the anchor until every member fits (at most 512 correction passes); true when they all do. The
// anchor holds the last corrected value either way; an empty formation fits where it is.
bool SettleFormation(std::span<const FormationMember> members, Point& anchor, const DeploymentBounds& bounds);

// The anchor reached moving from `from` toward `to` until a member would leave its room, stopped a
// hundredth short of the contact. `from` itself is not tested: settle first.
Point SweepFormation(std::span<const FormationMember> members, Point from, Point to, const DeploymentBounds& bounds);

// Where a set of units stands as one: the mean of their positions and the direction of their summed
// heading vectors.
struct FormationPose {
  Point centre;
  float heading = 0;
};
// The pose of the listed units, which must be valid; the origin facing along x for none.
FormationPose MeanPose(const World& world, std::span<const int32_t> units);

// The side's deployment bounds in the world as it stands.
DeploymentBounds DeploymentZone(const World& world, uint8_t side);

// Moves the units of `units` that are in play, as one rigid formation turned by the change of heading the
// order asks for, toward the order's point as far as the side's zone lets it. A turn that does not fit
// where the formation stands is cut down to the largest share that does; units no placement fits are
// placed one by one.
void DeployFormation(World& world, uint8_t side, std::span<const int32_t> units, const PointOrder& order);

}  // namespace qor::battle
