// What the battle screen draws of a battle, as plain values it owns: the frame filled once per drawn frame
// (header, one row per unit with its status line, and the lists of craft, shots, batteries, markers, beams,
// wells, groups, sides, zones and log lines) and the details of one unit. The screen never reads the world.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "battle/battle_records.h"

namespace qor::battle_ui {

using battle::FlightDoctrine;
using battle::Point;
using battle::ShipDoctrine;

struct BatteryView {
  uint8_t side = 0;
  uint8_t ion = 0;
  std::string label;
  Point position;
  float power = 0;
  int32_t target = -1;
  float sinceFired = -1;  // seconds since its last shot; -1 when it never fired
  uint8_t knownAlliance = 0;
  uint8_t knownEmpire = 0;
};

struct CraftView {
  int32_t squadron = -1;
  Point position;
  float heading = 0;
};

struct ShotView {
  uint8_t weaponKind = 0;
  uint8_t side = 0;
  Point from;
  Point to;
  float progress = 0;  // 0 at the muzzle, 1 on arrival
  uint8_t hits = 0;
  uint8_t shieldsUp = 0;
  int64_t firedTick = 0;
  int64_t arrivalTick = 0;
  int32_t shooter = -1;
  int32_t target = -1;
  int32_t targetFighter = -1;
  uint16_t weaponSlot = 0xffff;
};

struct MarkerView {
  uint8_t kind = 0;
  Point position;
  float size = 0;
  float age = 0;  // seconds
  int32_t unit = -1;
  int64_t tick = 0;
};

struct TractorLink {
  int32_t holder = -1;
  int32_t held = -1;
};

struct GravityWellView {
  int32_t unit = -1;
  Point position;
  uint8_t side = 0;
};

struct GroupView {
  int32_t id = 0;
  uint8_t side = 0;
  uint8_t isFlight = 0;
  std::string name;
  std::vector<int32_t> members;
  ShipDoctrine shipDoctrine;
  FlightDoctrine flightDoctrine;
};

struct SideView {
  float strength = 0;
  float initialStrength = 0;
  int32_t signalsLeft = 0;
  int32_t signalsMax = 0;
  uint8_t someoneWithdrawing = 0;
};

struct AnchorView {
  Point anchor;
  float deployRadius = 0;  // 0 once the battle has begun
};

struct EventView {
  float time = 0;
  uint8_t side = 0;
  std::string text;
  int32_t unit = -1;
};

// Bits of a row's `status`. The screen takes a row as in play while none of kWithdrew, kDestroyed and
// kDocked is set.
enum UnitStatus : uint16_t {
  kStatusWithdrawing = 1,
  kStatusWithdrew = 2,
  kStatusDestroyed = 4,
  kStatusDocked = 8,
  kStatusTractored = 16,
  kStatusTractoring = 32,
  kStatusIonised = 64,
  kStatusInEnemyWell = 128,
  kStatusFlagship = 256,
  kStatusShieldsDown = 512,
  kStatusUnderEnemyBatteries = 1024,
};

// One unit's row. `kind` is 0 capital ship, 1 squadron, 2 battle station.
struct UnitFacts {
  int32_t id = -1;
  uint8_t kind = 0;
  uint8_t side = 0;
  int32_t typeIndex = 0;
  int32_t group = -1;
  Point position;
  float heading = 0;
  float radius = 0;
  float hullFraction = 0;
  float shieldFraction = 0;
  int32_t craftAlive = 0;
  int32_t craftTotal = 0;
  float spoolFraction = 0;
  uint16_t status = 0;
  int32_t critSpeed = 0;
  int32_t critShield = 0;
  int32_t critWeapon = 0;
  int32_t critTractor = 0;
  int32_t critHyperdrive = 0;
  int32_t critHyperdriveBackup = 0;
  std::string statusText;
  int32_t target = -1;
  uint8_t firing = 0;  // fired at `target` within the last second
  Point velocity;
  float hullMax = 0;
  uint8_t cannotJump = 0;
  uint8_t stationShieldFacility = 0;
  uint8_t onStationRun = 0;
  uint8_t runActive = 0;

  // The one in-play test of the screen, its panels and the renderer.
  bool IsInPlay() const { return (status & (kStatusWithdrew | kStatusDestroyed | kStatusDocked)) == 0; }
};

// Looks rows up by id in a frame's unit table.
struct UnitTable {
  // The row with the id, by a linear search; null when none has it.
  static const UnitFacts* Find(std::span<const UnitFacts> units, int32_t id) {
    for (const UnitFacts& row : units) {
      if (row.id == id) return &row;
    }
    return nullptr;
  }
};

// Everything the screen draws of one frame. A caller keeps one and passes it to every fill: the lists
// are refilled in place, so once they have grown a fill allocates nothing.
struct ScreenFrame {
  int64_t tick = 0;
  float time = 0;
  Point planeMin;
  Point planeMax;
  Point planetCentre;
  float planetRadius = 0;
  std::vector<BatteryView> batteries;
  float batteryCoverRadius = 0;
  std::vector<UnitFacts> units;
  std::vector<CraftView> craft;
  std::vector<ShotView> shots;
  std::vector<MarkerView> markers;
  std::vector<TractorLink> tractorLinks;
  std::vector<GravityWellView> gravityWells;
  std::vector<GroupView> groups;
  std::array<SideView, 2> sides{};
  float stationCharge = -1;  // the main weapon's charge 0..1; -1 without a ready station
  uint8_t stationOpen = 0;
  std::array<AnchorView, 2> anchors{};
  std::vector<EventView> events;
  uint8_t decided = 0;
  uint8_t result = 0;
  uint8_t finished = 0;
  float stalemateSeconds = -1;
  uint8_t heldFirst = 0;
  uint8_t stalemateWarning = 0;
};

// The details box of one unit; every field keeps its default for a unit that takes no part.
struct UnitDetails {
  int32_t id = -1;
  std::string name;
  std::string roleName;
  uint8_t knownAlliance = 1;
  uint8_t knownEmpire = 1;
  // Arclance, ion and laser counts of the fore, aft, port and starboard arcs.
  std::array<int32_t, 12> weaponCounts{};
  std::array<int32_t, 3> weaponRanges{};
  float tractorRange = 0;
  ShipDoctrine shipDoctrine;
  FlightDoctrine flightDoctrine;
  uint32_t overrideMask = 0;
  int32_t torpedoes = 0;
  int32_t freeHangar = 0;
  int32_t hangarCapacity = 0;
  friend bool operator==(const UnitDetails&, const UnitDetails&) = default;
};

}  // namespace qor::battle_ui

namespace qor::battle {

struct Unit;
struct World;

// What a fill keeps from one frame to the next so that it allocates nothing once warmed up: the units'
// shown names (fixed for a battle, so one scratch serves one battle), each unit's current target and
// firing mark, and whether each side projects a gravity well.
struct ScreenFrameScratch {
  std::vector<std::string> names;
  // Texts with room made at a frame's first fill, handed to the views of log lines added later.
  std::vector<std::string> spareTexts;
  std::vector<int32_t> targets;
  std::vector<uint8_t> firing;
  std::array<uint8_t, 2> wells{};
};

// Fills the frame from the world, positions and headings taken `fraction` (clamped to 0..1) of the way
// from the last tick to the current one.
void FillScreenFrame(const World& world, float fraction, ScreenFrameScratch& scratch, battle_ui::ScreenFrame& frame);
// The details of one unit; the defaults for a bad index or a unit that takes no part.
battle_ui::UnitDetails GetUnitDetails(const World& world, int32_t unit);

// The target-priority phrase of a unit's status line, appended to `out`.
void AppendPriorityText(const Unit& unit, std::string& out);
std::string PriorityText(const Unit& unit);

}  // namespace qor::battle
