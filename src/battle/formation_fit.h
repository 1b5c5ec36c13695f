// Deployment fitting: where a formation of units may stand inside a side's deployment zone. The engine's
// deploy command and the command HUD's drag preview share it, so what the preview shows is what a deploy
// does.
#pragma once

#include <cstdint>
#include <span>

#include "battle/battle_records.h"

namespace qor::battle {

struct World;

// One unit of a formation, placed relative to the formation's centre.
struct FormationEntry {
  float offsetX = 0;
  float offsetY = 0;
  float radius = 0;
  // Only capital ships keep clear of the planet; craft may fly over it.
  uint8_t ship = 0;
};

// The room a formation has: the deployment circle, the planet to keep clear of and the battlefield square.
struct FormationZone {
  float anchorX = 0;
  float anchorY = 0;
  float radius = 0;
  float planetX = 0;
  float planetY = 0;
  float planetKeepOut = 9000;
  float halfSize = 33000;
};

// Moves centre until every entry fits the zone; true when they all do. The centre is left where the search
// ended, fitting or not. An empty formation fits anywhere.
bool FitFormation(std::span<const FormationEntry> entries, Point& centre, const FormationZone& zone);

// The farthest point of the segment from -> to at which the formation, centred there, still fits.
Point SlideFormation(std::span<const FormationEntry> entries, Point from, Point to, const FormationZone& zone);

// Where a set of units stands as one: the mean of their positions and the direction of their summed
// heading vectors.
struct FormationPose {
  Point centre;
  float heading = 0;
};
// The pose of the listed units, which must be valid; the origin facing along x for none.
FormationPose MeanPose(const World& world, std::span<const int32_t> units);

// The side's deployment zone in the world as it stands.
FormationZone DeploymentZone(const World& world, uint8_t side);

// Moves the units of `units` that are in play, as one rigid formation turned by the change of heading the
// order asks for, toward the order's point as far as the side's zone lets it. A turn that does not fit
// where the formation stands is cut down to the largest share that does; units no placement fits are
// placed one by one.
void DeployFormation(World& world, uint8_t side, std::span<const int32_t> units, const PointOrder& order);

}  // namespace qor::battle
