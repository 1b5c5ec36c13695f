// Battle set-up: the record the game flow fills before a battle (the system, both fleets' units, the
// planetary defences), the options a battle runs under, and the set-up that turns them into a world.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace qor::battle {

// The most unit records one battle may list: the largest forces a campaign gathers at one system (a few
// dozen capital ships a side with the squadrons, characters and troops aboard them) and a wide margin.
// The engine's cost grows with the square of the units, so a set-up or a saved battle listing more is
// refused rather than left to run for minutes.
inline constexpr size_t kMaxBattleUnits = 512;
// The most craft one squadron may hold, and the most in the whole battle. A squadron's craft are records
// of their own, and the engine's cost grows with them: with the earlier bounds (4096 a squadron, 2^20 in
// all) a saved battle within every bound ran ticks of seconds and stalled its load for an hour. A
// squadron's size is its class's squad size in the data, a dozen craft in the squadrons the game's rules
// speak of and twenty at the most; a battle's squadrons are among the kMaxBattleUnits units a system can
// gather, so a campaign fields at most 512 squadrons of a dozen, 6144 craft. The bounds leave a margin
// over both: a squadron of 256, some twelve times the largest, and 8192 craft in all.
inline constexpr int32_t kMaxSquadronCraft = 256;
inline constexpr int64_t kMaxBattleCraft = 8192;

class Commander;
struct World;

// Per side: when its AI withdraws, whether it may leave at all, how far away its retreat lies (sets the
// hyperdrive spool time) and whether a person commands it.
struct SideParams {
  float withdrawRatio = 0;
  uint8_t canRetreat = 0;
  float retreatDays = 0;
  uint8_t human = 0;
  friend bool operator==(const SideParams&, const SideParams&) = default;
};

// Gun counts of one arc by weapon kind, or the ranges of the three kinds.
struct ArcTriple {
  int32_t arclance = 0;
  int32_t ion = 0;
  int32_t laser = 0;
  friend bool operator==(const ArcTriple&, const ArcTriple&) = default;
};

struct ShipSetup {
  int32_t hullMax = 0;
  int32_t hull = 0;
  int32_t shieldMax = 0;
  int32_t sublight = 0;
  int32_t maneuverability = 0;
  int32_t detection = 0;
  int32_t hyperdrive = 0;
  int32_t hyperdriveBackup = 0;
  int32_t shieldRecharge = 0;
  int32_t weaponRecharge = 0;
  int32_t damageControl = 0;
  int32_t tractorPower = 0;
  int32_t tractorRange = 0;
  int32_t gravityWell = 0;
  int32_t interdiction = 0;
  int32_t fighterCapacity = 0;
  int32_t hangarFree = 0;
  int32_t troopCapacity = 0;
  int32_t gridTotal = 0;
  ArcTriple fore;
  ArcTriple aft;
  ArcTriple port;
  ArcTriple starboard;
  ArcTriple range;
  int32_t critSpeed = 0;
  int32_t critShield = 0;
  int32_t critWeapon = 0;
  int32_t critTractor = 0;
  int32_t critHyperdrive = 0;
  int32_t critHyperdriveBackup = 0;
  friend bool operator==(const ShipSetup&, const ShipSetup&) = default;
};

struct SquadronSetup {
  int32_t carrier = -1;  // setup index of the carrier
  int32_t squadSize = 0;
  int32_t currentSize = 0;
  int32_t shield = 0;
  int32_t sublight = 0;
  int32_t maneuverability = 0;
  int32_t detection = 0;
  int32_t hyperdrive = 0;
  int32_t hyperdriveBackup = 0;
  int32_t torpedoes = 0;
  int32_t torpedoRange = 0;
  ArcTriple fore;
  ArcTriple aft;
  ArcTriple port;
  ArcTriple starboard;
  ArcTriple range;
  friend bool operator==(const SquadronSetup&, const SquadronSetup&) = default;
};

struct CharacterSetup {
  int32_t ship = -1;  // setup index of the ship carrying the character
  uint8_t major = 0;
  uint8_t admiral = 0;
  uint8_t commander = 0;
  uint8_t injured = 0;
  int32_t leadership = 0;
  int32_t combat = 0;
  friend bool operator==(const CharacterSetup&, const CharacterSetup&) = default;
};

struct PassengerSetup {
  int32_t ship = -1;
  uint8_t troops = 0;
  friend bool operator==(const PassengerSetup&, const PassengerSetup&) = default;
};

struct StationSetup {
  uint8_t completed = 0;
  uint8_t shieldFacility = 0;
  int32_t hullMax = 0;
  int32_t hull = 0;
  int32_t hangarFree = 0;
  friend bool operator==(const StationSetup&, const StationSetup&) = default;
};

// The kind of a setup unit: which payload it holds.
enum class SetupKind : uint8_t {
  kShip = 0,
  kSquadron = 1,
  kCharacter = 2,
  kPassenger = 3,
  kStation = 4,
  kNone = 255,
};

// The payload alternatives in SetupKind order, after the empty one (kind 255).
using UnitSetupPayload =
    std::variant<std::monostate, ShipSetup, SquadronSetup, CharacterSetup, PassengerSetup, StationSetup>;

// What every battle participant and defence battery has: its campaign object, side, class and names.
struct SetupCommon {
  int32_t family = 0;
  int32_t id = 0;  // the campaign object's id
  uint8_t side = 0;
  int32_t typeBits = 0;
  int32_t typeIndex = -1;  // index of the unit's class; -1 none
  std::string name;
  std::string className;
  // Whether each side knows what the unit is; a unit is known unless the gatherer says otherwise.
  uint8_t knownAlliance = 1;
  uint8_t knownEmpire = 1;
  friend bool operator==(const SetupCommon&, const SetupCommon&) = default;
};

// One battle participant as the campaign knows it: the common part and the payload of its kind.
struct BattleUnitSetup : SetupCommon {
  UnitSetupPayload payload;
  friend bool operator==(const BattleUnitSetup&, const BattleUnitSetup&) = default;

  // The kind the payload makes it: 0 ship .. 4 battle station, 255 without a payload.
  uint8_t Kind() const {
    return payload.index() == 0 ? static_cast<uint8_t>(SetupKind::kNone) : static_cast<uint8_t>(payload.index() - 1);
  }
  const ShipSetup* Ship() const { return std::get_if<ShipSetup>(&payload); }
  const SquadronSetup* Squadron() const { return std::get_if<SquadronSetup>(&payload); }
  const CharacterSetup* Character() const { return std::get_if<CharacterSetup>(&payload); }
  const PassengerSetup* Passenger() const { return std::get_if<PassengerSetup>(&payload); }
  const StationSetup* Station() const { return std::get_if<StationSetup>(&payload); }
};

// The weapon kinds of a planetary defence battery: 0 arclance, 1 ion, 2 laser.
inline constexpr uint8_t kLastDefenseWeapon = 2;

// One planetary defence battery: the common part (with the side that owns it), its weapon and attack.
struct BattleDefenseSetup : SetupCommon {
  uint8_t weapon = 0;  // 0 arclance, 1 ion, 2 laser
  int32_t attack = 0;
  friend bool operator==(const BattleDefenseSetup&, const BattleDefenseSetup&) = default;
};

// Everything the game flow gathered about one battle in the campaign.
struct BattleSetup {
  std::string systemName;
  int32_t picture = 0;
  uint8_t systemDestroyed = 0;
  uint8_t heldFirst = 0;  // 0 Alliance, 1 Empire
  int32_t control = 0;
  uint8_t opponentAi = 1;
  int32_t humanIsNotAlliance = 0;
  uint32_t seed = 0;
  std::array<SideParams, 2> sideParams{};
  std::vector<BattleUnitSetup> units;
  std::vector<BattleDefenseSetup> defenses;
  friend bool operator==(const BattleSetup&, const BattleSetup&) = default;
};

// Gives a side its commander; none (or an empty factory) gives it the built-in one.
using CommanderFactory = std::function<std::unique_ptr<Commander>(uint8_t side)>;

// The built-in commander's settings of one side: behaviour profile 0..2, and pace 0 (decides every 100
// ticks), 1 (every 40) or 2 (every 20).
struct CommanderSettings {
  uint8_t commanderProfile = 1;
  uint8_t commanderPace = 1;
  friend bool operator==(const CommanderSettings&, const CommanderSettings&) = default;
};

// How a battle runs. Not saved with it: a restore must be given the options in force when it was saved.
struct BattleOptions {
  std::array<uint8_t, 2> aiControlled = {1, 1};  // 1: the side's commander is asked each tick
  float autoWithdrawRatio = 0.33f;               // an AI commander withdraws a human side below it
  int64_t tickLimit = 18000;                     // the battle ends on time at this tick
  float angle = 0;                               // direction of the battle axis, radians
  std::array<CommanderSettings, 2> commanderSettings{};
  CommanderFactory commanderFactory;
};

// Builds the battle on a world that holds only its defaults and the setup and options copies: classes,
// generator, units and their records, sides, batteries, groups and places. False with a reason when the
// setup cannot make a battle (a unit without a payload); the world is then to be thrown away.
bool SetUpWorld(World& world, std::string* error);

}  // namespace qor::battle
