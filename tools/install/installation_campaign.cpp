// The installation's campaign: the galaxy of three sizes, the forces, facilities, cast and mission kinds of
// a whole war, and the rules that let an economy last.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "install/campaign_data.h"

namespace qor::install {

namespace {

// ---------------------------------------------------------------------------------------------
// The galaxy. Sectors of ten systems as GeneratedCampaignGalaxy lays them out; the sectors holding the
// first half of the systems exist at every galaxy size, those up to three quarters from size 2, the rest
// at size 3 only. The capital and side 1's home open the first two sectors, which every size has.

// The texts of the sectors' and systems' names: sector n is 3201 + n, system id is 3800 + id - 100.
constexpr uint16_t kFirstSectorName = 3201;
constexpr uint16_t kFirstSystemName = 3800;

int32_t MinimumGalaxySize(size_t sector, size_t system_count) {
  const size_t first_system = 10 * sector;
  if (sector < 2 || 2 * first_system < system_count) return 1;
  if (4 * first_system < 3 * system_count) return 2;
  return 3;
}

// ---------------------------------------------------------------------------------------------
// Rules. Every general parameter below holds in every column (difficulty).

// The economy. A system's energy (facility slots) and raw material (mine slots) start in the same bands that
// the resource drift keeps them in: energy 10 to 16, raw material 2 to 8 (never above energy). Every 90 to
// 180 days a disaster strikes one system: each slot is lost with 1 % per remaining slot (at least one goes)
// and each of its facilities with 5 %. Every 10 to 20 days a drift moves one system's slots by the table 43
// draw: raw material down 15 % (only where a mine works), energy down 10 % (only where a facility works),
// raw material up 25 %, energy up 30 %. So a year takes some 5 energy slots of the galaxy by disasters and
// gives about as many back, and mines and refineries outlast their systems' bad years.
const std::map<int32_t, int32_t> kEconomyParams = {
    {7711, 2},  {7712, 8},   // raw material band
    {7713, 10}, {7714, 16},  // energy band
    {7715, 1},  {7716, 5},   // disaster: slot loss per remaining slot, facility loss (percent)
    {7717, 150}, {7718, 150},  // disaster timer: base, spread (days)
    {7719, 10}, {7720, 10},  // resource drift timer
    {7721, 10}, {7722, 6},   // energy of a 0x90 system: 10 + up to 6
    {7723, 2},  {7724, 4},   // its raw material: 2 + up to 4
    {7725, 10}, {7726, 3},  {7727, 3},  // energy of a 0x92 system: 10 + up to 3 + up to 3
    {7728, 1},  {7729, 4},   // its raw material: 1 + up to 4
    // A mine for each free raw-material slot one draw in ten of a new system's facility draws.
    {7766, 10}, {7767, 10},
    // Research advances every 10 to 20 days; a side short of maintenance scraps a unit every 20 days.
    {7168, 20}, {7169, 10}, {7170, 10},
    // A mine or refinery works a point in its processing days plus one day per half of its share allocated.
    {4096, 50},
};

// Control, garrisons and unrest: a system answers to the side it leans to from loyalty 60; below loyalty
// 70 its controller keeps a regiment for every 10 points short, twice that while it rises; an uprising
// costs the controller 2 points of loyalty every 30 days and flares every 20 to 40 days; it ends 20 to 40
// days after the garrison suffices again.
const std::map<int32_t, int32_t> kControlParams = {
    {7760, 60}, {7761, 70}, {7762, -10}, {7682, 2},
    // An unrest pulse scores 10 to 30 and the shortfall of the garrison: a facility is lost from 40 (table 40).
    {7707, 5},  {7708, 10},
    {7697, -2}, {7698, 30}, {7699, 20},  {7700, 20}, {7701, 20}, {7702, 20},
    // Garrisons of side 2 weigh twice near a battle station, and loyalty moves half as fast there.
    {7680, 2},  {7681, 2},
    // Assault and blockade: the occupier wins 2 points every 30 days, a blockader 1 (favoured 2) every 30.
    {7691, 2},  {7692, 30}, {7693, 2},   {7694, 30}, {7695, 1},  {7696, 30},
    // Populated systems: 70 % of the 0x90 kind, 50 % of the 0x92 kind; neutral loyalty 40 to 60.
    {7730, 70}, {7731, 50}, {7764, 20}, {7765, 20},
};

// Missions and the story: rating gains of a success, research points of a research success, the story
// timers (Tarvo's call to Zelvoth after 200 to 400 days, a bounty hunt tried every 60 to 120 days with a
// chance of 25 %), the Vyre of the final battle and Tarvo's readiness for it.
const std::map<int32_t, int32_t> kMissionParams = {
    {6146, 200}, {6147, 200}, {6148, 60}, {6149, 60}, {6150, 25}, {6151, 100}, {6152, 20}, {6153, 20},
    {6154, 4},   {6155, 4},
    {6156, 2},   {6157, 2},   {6158, 2},  {6159, 2},  {6160, 2},  {6161, 2},  {6162, 2},  {6163, 2},
    {6164, 3},   {6165, 1},   {6166, 1},  {6167, 2},  {6168, 2},  {6169, 2},  {6170, 2},
    {6171, 4},   {6172, 8},   {6173, 25}, {6174, 50}, {6175, 10},
    // Espionage reveals: extra systems 0 + up to 1, at the capital 1 + up to 2, with a headquarters 2 + up to 2.
    {6176, 0},   {6177, 1},   {6178, 1},  {6179, 2},  {6180, 2},  {6181, 2},
    // Loyalty a diplomacy or subdual success brings: at an own system 1 + up to 3, at a neutral one 2 + up to 4.
    {6183, 1},   {6184, 3},   {6185, 2},  {6186, 4},  {6187, 1},  {6188, 3},  {6189, 2},  {6190, 4},
    {3078, 80},
};

// Side parameters (side 1, side 2), every column: each side populates its systems with a tenth of its free
// maintenance at every galaxy size, and recruits one, two or three minor characters at the start of a game
// of galaxy size 1, 2 or 3.
const std::map<int32_t, std::array<int32_t, 2>> kSideParams = {
    {5168, {10, 10}}, {5169, {10, 10}}, {5170, {10, 10}},
    {5120, {1, 1}},   {5121, {2, 2}},   {5122, {3, 3}},
};

// Chances in percent by a rating difference, for the success tables 20 to 29, the encounter rolls 10 to 13
// and the escape roll 44.
constexpr const char* kChanceLines =
    "-100,5\n-50,10\n-25,25\n0,40\n10,50\n25,65\n50,80\n75,90\n100,95\n";

// ---------------------------------------------------------------------------------------------
// Seed lists. Upkeep is what a side's mines and refineries must carry: 50 for each pair.

// Troop regiments (training line): defence regiments (defence above attack) garrison, assault regiments
// (attack above defence) invade; side 2's garrison troopers are the regiment class 6 that the rules count
// for the Empire. Columns after the research points: W26, detection, resistance, attack, defence.
constexpr const char* kTroops =
    "Militia,1,0x10,2101,1,0,3,1,0,0,1,2,4,2,5\n"
    "Army regiment,2,0x10,2102,1,0,4,1,0,0,1,2,3,4,5\n"
    "Assault regiment,3,0x10,2103,1,0,6,2,0,0,1,3,3,7,4\n"
    "Ranger regiment,4,0x10,2104,1,0,8,2,1,60,1,4,4,8,7\n"
    "Garrison troopers,6,0x10,2106,0,1,3,1,0,0,1,2,4,3,6\n"
    "Assault legion,7,0x10,2107,0,1,6,2,0,0,1,3,3,7,4\n"
    "Guard legion,8,0x10,2108,0,1,4,1,0,0,1,2,3,5,4\n"
    "Storm legion,9,0x10,2109,0,1,8,2,1,60,1,4,4,8,7\n";

// Capital ships (shipyard line) and the battle station. Columns after the research points: W26, detection,
// shield, speed, manoeuvre, hyperdrive, backup hyperdrive, the weapon grid (fore, aft, port, starboard: three
// weapon kinds each), the three weapon ranges, hull, tractor power and range, gravity well, interdiction,
// bombardment, repair chance, weapon and shield recharge, squadron berths, troop berths, W63. Every role for
// each side: line ships, escorts, carriers, transports unarmed and armed, siege ships that bombard,
// interdictors that hold a fleet, heavy line ships; and side 2's battle station, slow but able to jump.
constexpr const char* kCapitalShips =
    "Cruiser,1,0x14,2201,1,0,20,4,0,0,1,40,400,4,3,100,150,4,2,6,1,0,2,2,0,3,2,0,3,20,15,25,"
    "1200,0,0,0,0,5,20,10,10,4,0,1\n"
    "Destroyer,2,0x14,2202,0,1,20,4,0,0,1,40,400,4,3,100,150,4,2,6,1,0,2,2,0,3,2,0,3,20,15,25,"
    "1200,0,0,0,0,5,20,10,10,4,0,1\n"
    "Battle station,3,0x18,2203,0,1,90,12,2,200,1,80,2000,1,0,150,0,10,5,10,10,5,10,10,5,10,10,5,10,30,20,30,"
    "5000,0,0,0,0,0,30,10,10,12,0,1\n"
    "Transport,4,0x14,2204,1,0,12,2,0,0,1,20,150,5,3,100,150,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
    "600,0,0,0,0,0,20,10,10,0,6,1\n"
    "Troop carrier,5,0x14,2205,0,1,12,2,0,0,1,20,150,5,3,100,150,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
    "600,0,0,0,0,0,20,10,10,0,6,1\n"
    "Frigate,6,0x14,2206,1,0,10,2,0,0,1,50,150,6,5,90,150,1,0,4,0,0,1,1,0,2,1,0,2,15,10,25,"
    "500,0,0,0,0,0,20,10,10,0,0,1\n"
    "Corvette,7,0x14,2207,0,1,10,2,0,0,1,50,150,6,5,90,150,1,0,4,0,0,1,1,0,2,1,0,2,15,10,25,"
    "500,0,0,0,0,0,20,10,10,0,0,1\n"
    "Carrier,8,0x14,2208,1,0,30,6,1,60,1,45,500,3,2,100,150,2,0,2,1,0,1,1,0,2,1,0,2,20,15,25,"
    "1500,0,0,0,0,0,20,10,10,12,0,1\n"
    "Fleet carrier,9,0x14,2209,0,1,30,6,1,60,1,45,500,3,2,100,150,2,0,2,1,0,1,1,0,2,1,0,2,20,15,25,"
    "1500,0,0,0,0,0,20,10,10,12,0,1\n"
    "Assault ship,10,0x14,2210,1,0,25,5,1,60,1,30,350,4,3,100,150,3,1,2,1,0,1,1,0,1,1,0,1,20,15,20,"
    "1000,0,0,0,0,0,20,10,10,0,4,1\n"
    "Assault cruiser,11,0x14,2211,0,1,25,5,1,60,1,30,350,4,3,100,150,3,1,2,1,0,1,1,0,1,1,0,1,20,15,20,"
    "1000,0,0,0,0,0,20,10,10,0,4,1\n"
    "Siege cruiser,12,0x14,2212,1,0,35,6,2,150,1,40,500,3,2,110,150,2,2,2,1,0,1,1,1,1,1,1,1,20,20,20,"
    "1800,0,0,0,0,40,20,10,10,0,0,1\n"
    "Siege destroyer,13,0x14,2213,0,1,35,6,2,150,1,40,500,3,2,110,150,2,2,2,1,0,1,1,1,1,1,1,1,20,20,20,"
    "1800,0,0,0,0,40,20,10,10,0,0,1\n"
    "Battleship,14,0x14,2214,1,0,45,8,2,150,1,50,800,3,2,110,150,8,4,8,2,1,2,4,2,4,4,2,4,25,20,30,"
    "2600,0,0,0,0,10,25,12,12,6,0,1\n"
    "Dreadnought,15,0x14,2215,0,1,45,8,2,150,1,50,850,3,2,110,150,8,4,8,2,1,2,4,2,4,4,2,4,25,20,30,"
    "2800,0,0,0,0,10,25,12,12,6,0,1\n"
    "Interdictor,16,0x14,2216,1,0,28,5,1,60,1,60,400,4,3,100,150,2,1,3,0,0,1,1,0,2,1,0,2,20,15,25,"
    "1200,40,20,1,1,0,20,10,10,0,0,1\n"
    "Warden,17,0x14,2217,0,1,28,5,1,60,1,60,400,4,3,100,150,2,1,3,0,0,1,1,0,2,1,0,2,20,15,25,"
    "1200,40,20,1,1,0,20,10,10,0,0,1\n";

// Squadrons (shipyard line): fighters and interceptors, bombers with torpedoes that bombard, and heavy
// fighters; each with a hyperdrive slower than a ship's. Columns after the research points: W26, detection,
// shield, speed, manoeuvre, hyperdrive, backup hyperdrive, the per-craft weapon grid, the three ranges, craft
// torpedoes, torpedo range, squad size, bombardment.
constexpr const char* kSquadrons =
    "Fighter squadron,1,0x1C,2301,1,0,6,1,0,0,1,50,2,8,6,130,0,0,0,2,0,0,0,0,0,1,0,0,1,0,0,6,0,0,6,0\n"
    "Interceptor squadron,2,0x1C,2302,0,1,6,1,0,0,1,50,2,9,7,130,0,0,0,2,0,0,0,0,0,1,0,0,1,0,0,6,0,0,6,0\n"
    "Bomber squadron,3,0x1C,2303,1,0,8,2,1,60,1,40,3,6,4,150,0,0,2,0,0,0,0,0,0,0,0,0,0,0,8,0,2,8,6,4\n"
    "Strike bomber squadron,4,0x1C,2304,0,1,8,2,1,60,1,40,3,6,4,150,0,0,2,0,0,0,0,0,0,0,0,0,0,0,8,0,2,8,6,4\n"
    "Heavy fighter squadron,5,0x1C,2305,1,0,10,2,2,150,1,55,4,7,5,120,0,1,0,3,0,0,0,0,0,1,0,0,1,4,0,8,1,6,6,1\n"
    "Heavy interceptor squadron,6,0x1C,2306,0,1,10,2,2,150,1,55,4,8,6,120,0,1,0,3,0,0,0,0,0,1,0,0,1,4,0,8,1,6,6,1\n";

// Facilities (construction-yard line). The headquarters is never built (no cost). Defences: strength (fire
// chance in an assault) and shielding against bombardment. Manufacturing and production facilities: energy
// and processing days.
constexpr const char* kHeadquarters = "Headquarters,1,0x20,2401,1,1,0,0,0,0,1\n";
constexpr const char* kDefences =
    "Ion battery,1,0x22,2501,1,1,8,2,0,0,1,40,2\n"
    "Arclance battery,2,0x23,2502,1,1,10,2,1,60,1,50,1\n"
    "Planetary shield,3,0x24,2503,1,1,12,2,1,60,1,10,8\n"
    "Station shield projector,4,0x25,2504,1,1,12,2,2,150,1,20,4\n";
constexpr const char* kManufacturing =
    "Shipyard,1,0x28,2601,1,1,15,2,0,0,1,4\n"
    "Training facility,2,0x29,2602,1,1,12,2,0,0,1,4\n"
    "Construction yard,3,0x2A,2603,1,1,12,2,0,0,1,4\n";
// Mines and refineries carry the maintenance and cost none themselves, so a side short of maintenance
// never scraps one of them to make up for it.
constexpr const char* kProduction =
    "Mine,1,0x2C,2701,1,1,8,0,0,0,1,4\n"
    "Refinery,2,0x2D,2702,1,1,8,0,0,0,1,4\n";

// Special forces (training line): for each side commandos (the fighting missions), infiltrators (espionage,
// recon, incitement), envoys (diplomacy, subdual) and engineers (research), each kind its mission bit (word
// 42, 1 << kind as the AI files them by key); the bounty hunters (bit 0x10) only come with the story. Columns
// after the research points: the eight (base, spread) ratings, then the mission bits.
constexpr const char* kSpecialForces =
    "Commandos,1,0x3C,3001,1,0,8,1,0,0,10,5,40,20,0,0,0,0,0,0,60,20,20,10,80,10,0x1\n"
    "Infiltrators,2,0x3C,3002,1,0,8,1,0,0,10,5,60,20,0,0,0,0,0,0,35,15,20,10,80,10,0x2\n"
    "Envoys,3,0x3C,3003,1,0,8,1,1,60,55,20,20,10,0,0,0,0,0,0,20,10,45,15,80,10,0x4\n"
    "Engineers,4,0x3C,3004,1,0,8,1,1,60,10,5,10,5,40,20,40,20,40,20,10,5,20,10,80,10,0x8\n"
    "Shock troopers,5,0x3C,3005,0,1,8,1,0,0,10,5,40,20,0,0,0,0,0,0,60,20,20,10,80,10,0x1\n"
    "Spies,6,0x3C,3006,0,1,8,1,0,0,10,5,60,20,0,0,0,0,0,0,35,15,20,10,80,10,0x2\n"
    "Emissaries,7,0x3C,3007,0,1,8,1,1,60,55,20,20,10,0,0,0,0,0,0,20,10,45,15,80,10,0x4\n"
    "Technicians,8,0x3C,3008,0,1,8,1,1,60,10,5,10,5,40,20,40,20,40,20,10,5,20,10,80,10,0x8\n"
    "Bounty hunters,9,0x3C,3009,0,1,0,0,0,0,10,5,55,15,0,0,0,0,0,0,70,20,30,10,90,10,0x10\n";

// Mission kinds: words 20 to 41 of each record, as the mission framework reads them (the sides, special
// forces and characters allowed, the phase timer, repeat, hidden, encounters, resign, how members leave, the
// end conditions, where the target may lie and whom the objective may belong to).
struct MissionKind {
  const char* label;
  uint32_t id;
  uint32_t code;
  int32_t side_1, side_2;
  uint32_t forces, characters;
  int32_t days, spread;
  int32_t repeat, hidden, encounters, resign, leave;
  int32_t ends_with_target, explored, populated, ends_with_objective;
  int32_t own, neutral, enemy;
  int32_t uprising, calm, captured, free;
};

constexpr uint32_t kCharacters = 0x10000;
constexpr uint32_t kCommandos = 0x1;
constexpr uint32_t kInfiltrators = 0x2;
constexpr uint32_t kEnvoys = 0x4;
constexpr uint32_t kEngineers = 0x8;
constexpr uint32_t kBountyHunters = 0x10;
constexpr uint32_t kAnyForces = 0x1F;

// The travel kinds carry characters and forces hidden from the lists; the rule kinds are listed for the
// sides whose cast can lead them; the story kinds are started by the story (and the vacation by an order).
const MissionKind kMissionKinds[] = {
    // label, id, code, s1, s2, forces, characters, days, spread, repeat, hidden, encounters, resign, leave,
    // ends with target, explored, populated, ends with objective, own, neutral, enemy, uprising, calm,
    // captured, free
    {"Travel", 1, 0x41, 1, 1, kAnyForces, kCharacters, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1},
    {"Return", 2, 0x42, 1, 1, kAnyForces, kCharacters, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1},
    {"Autoroute", 3, 0x43, 1, 1, kAnyForces, kCharacters, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1},
    {"Adrift", 4, 0x44, 1, 1, kAnyForces, kCharacters, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1},
    {"Diplomacy", 16, 0x51, 1, 1, kEnvoys, kCharacters, 20, 10, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0},
    {"Rescue", 17, 0x61, 1, 1, kCommandos, kCharacters, 10, 5, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0},
    {"Sabotage", 18, 0x69, 1, 1, kCommandos | kInfiltrators, kCharacters, 10, 5, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1,
     1, 1, 0, 0},
    {"Espionage", 19, 0x52, 1, 1, kInfiltrators, kCharacters, 15, 10, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0,
     0},
    {"Reconnaissance", 21, 0x54, 1, 1, kInfiltrators, kCharacters, 8, 4, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0,
     0},
    {"Recruitment", 22, 0x55, 1, 1, 0, kCharacters, 30, 15, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0, 0, 1, 0, 0},
    {"Abduction", 23, 0x62, 1, 1, kCommandos, kCharacters, 10, 5, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1},
    {"Vyre training", 24, 0x58, 1, 1, 0, kCharacters, 30, 10, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0},
    {"Shipyard research", 32, 0x53, 1, 1, kEngineers, kCharacters, 30, 10, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0,
     1, 0, 0},
    {"Construction research", 33, 0x53, 1, 1, kEngineers, kCharacters, 30, 10, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0,
     0, 1, 0, 0},
    {"Training research", 34, 0x53, 1, 1, kEngineers, kCharacters, 30, 10, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1,
     0, 0},
    {"Incitement", 64, 0x56, 1, 1, kInfiltrators, kCharacters, 20, 10, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0,
     0},
    {"Battle station sabotage", 65, 0x6A, 1, 0, kCommandos, kCharacters, 15, 5, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1,
     1, 1, 0, 0},
    {"Retreat", 66, 0x72, 1, 0, 0, kCharacters, 60, 30, 0, 0, 0, 1, 2, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0},
    {"Zelvoth training", 67, 0x71, 1, 0, 0, kCharacters, 90, 30, 0, 1, 0, 1, 2, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0},
    {"Palace rescue", 68, 0x64, 1, 0, 0, kCharacters, 10, 5, 0, 1, 1, 1, 2, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0},
    {"Subdual", 128, 0x57, 1, 1, kEnvoys, kCharacters, 20, 10, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0},
    {"Assassination", 129, 0x63, 1, 1, kCommandos, kCharacters, 10, 5, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0,
     1},
    {"Prisoner pickup", 130, 0x73, 0, 1, 0, kCharacters, 5, 2, 0, 1, 0, 1, 2, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0},
    {"Bounty hunt", 131, 0x65, 0, 1, kBountyHunters, 0, 10, 5, 0, 1, 0, 0, 2, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1},
};

std::string MissionLines() {
  std::string text;
  for (const MissionKind& k : kMissionKinds) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%s,%u,0x%X,%u,%d,%d,0x%X,0x%X,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n", k.label,
                  k.id, k.code, 3100 + k.id, k.side_1, k.side_2, k.forces, k.characters, k.days, k.spread, k.repeat,
                  k.hidden, k.encounters, k.resign, k.leave, k.ends_with_target, k.explored, k.populated,
                  k.ends_with_objective, k.own, k.neutral, k.enemy, k.uprising, k.calm, k.captured, k.free);
    text += line;
  }
  return text;
}

// The cast. Ratings in the order of the records: diplomacy, espionage, shipyard, training and
// construction-yard research, combat, leadership, loyalty; each a base and a spread.
using Ratings = std::array<std::array<int32_t, 2>, 8>;

constexpr Ratings kDiplomat = {{{65, 25}, {30, 15}, {10, 10}, {10, 10}, {10, 10}, {25, 15}, {50, 20}, {75, 20}}};
constexpr Ratings kSpy = {{{25, 15}, {65, 25}, {10, 10}, {10, 10}, {10, 10}, {55, 20}, {35, 15}, {70, 20}}};
constexpr Ratings kLeader = {{{35, 15}, {30, 15}, {10, 10}, {10, 10}, {10, 10}, {60, 25}, {65, 25}, {75, 20}}};
constexpr Ratings kEngineer = {{{20, 10}, {20, 10}, {50, 25}, {50, 25}, {50, 25}, {20, 10}, {30, 15}, {70, 20}}};
constexpr Ratings kVeteran = {{{45, 15}, {45, 15}, {25, 15}, {25, 15}, {25, 15}, {50, 20}, {50, 20}, {70, 20}}};

struct Person {
  const char* label;
  uint32_t id;
  uint32_t code;
  int32_t side;
  Ratings ratings;
  // Chance of mystic potential (percent), aware at creation, first Vyre experience (base, spread), the three
  // command traits, loyalty-shift exemption, mystic discovery.
  int32_t potential, aware, experience, experience_spread, commands, exempt, discovers;
};

// The six major characters under their fixed keys.
const Person kMajors[] = {
    {"Commander", 576, 0x30, 1,
     {{{60, 20}, {40, 20}, {30, 10}, {30, 10}, {30, 10}, {60, 20}, {85, 10}, {90, 10}}}, 10, 0, 0, 0, 1, 1, 0},
    {"Seer", 577, 0x31, 1,
     {{{80, 15}, {50, 20}, {20, 10}, {20, 10}, {20, 10}, {40, 10}, {85, 10}, {95, 5}}}, 100, 0, 20, 10, 1, 1, 0},
    {"Heir", 578, 0x32, 1,
     {{{40, 10}, {40, 10}, {10, 5}, {10, 5}, {10, 5}, {70, 15}, {60, 15}, {100, 0}}}, 100, 1, 20, 10, 1, 1, 1},
    {"Smuggler", 579, 0x33, 1,
     {{{50, 10}, {70, 15}, {20, 10}, {20, 10}, {20, 10}, {65, 10}, {70, 10}, {80, 10}}}, 0, 0, 0, 0, 1, 0, 0},
    {"Regent", 640, 0x34, 2,
     {{{70, 10}, {60, 10}, {30, 10}, {30, 10}, {30, 10}, {80, 10}, {90, 5}, {100, 0}}}, 100, 1, 120, 20, 1, 1, 1},
    {"Warlord", 641, 0x35, 2,
     {{{40, 10}, {50, 10}, {20, 5}, {20, 5}, {20, 5}, {90, 10}, {85, 10}, {100, 0}}}, 100, 1, 90, 20, 1, 1, 1},
};

// The minor characters of each side: those the character manager places at the start (side 1's 833, 835,
// 836 at its home, 898, 899 and 908 anywhere of side 1; side 2's 896 and 897), and the recruits that the
// start-up recruitment and the recruitment missions call, a specialist of every mission kind among them.
struct Minor {
  uint32_t id;
  int32_t side;
  const Ratings* ratings;
  // The invented name after the rank ("Officer" on side 1, "Agent" on side 2), so the lists and the
  // encyclopedia tell the characters apart: short, as a mission team's list shows an officer's whole name
  // in one cell, and in the order of the ids, so a list sorted by name keeps them in it.
  const char* name;
  // Aware of a mystic potential from the start, with a first Vyre experience below the masters': a pupil
  // for a Vyre training.
  bool adept = false;
};

const Minor kMinors[] = {
    {833, 1, &kLeader, "Abrin"},   {835, 1, &kSpy, "Bessa"},      {836, 1, &kDiplomat, "Caddo", true},
    {837, 1, &kEngineer, "Dorv"},   {838, 1, &kDiplomat, "Ebrel"}, {839, 1, &kSpy, "Falka"},
    {840, 1, &kLeader, "Garo"},    {841, 1, &kVeteran, "Hess"},   {842, 1, &kEngineer, "Ivrel"},
    {843, 1, &kDiplomat, "Jorra"}, {844, 1, &kSpy, "Kesk"},       {845, 1, &kLeader, "Lanne"},
    {898, 1, &kVeteran, "Morv"},   {899, 1, &kEngineer, "Nessa"}, {908, 1, &kLeader, "Orrin"},
    {896, 2, &kLeader, "Ashk"},    {897, 2, &kSpy, "Brevan", true}, {900, 2, &kDiplomat, "Corr"},
    {901, 2, &kEngineer, "Drask"}, {902, 2, &kSpy, "Erro"},       {903, 2, &kLeader, "Fesk"},
    {904, 2, &kVeteran, "Grull"},  {905, 2, &kDiplomat, "Harsk"}, {906, 2, &kEngineer, "Ithra"},
    {907, 2, &kSpy, "Jesk"},       {909, 2, &kLeader, "Korv"},    {910, 2, &kDiplomat, "Lusk"},
    {911, 2, &kVeteran, "Mord"},
};

// The record of a person: name text 2800 + its place in the cast (the unit pictures' numbers).
constexpr uint32_t kFirstPersonName = 2800;
std::string PersonLine(const char* label, uint32_t id, uint32_t code, int32_t side, const Ratings& ratings,
                       uint32_t name, const std::array<int32_t, 7>& values) {
  char line[256];
  std::snprintf(line, sizeof line, "%s,%u,0x%X,%u,%d,%d,0,0,0,0", label, id, code, name, side == 1, side == 2);
  std::string text = line;
  for (const auto& [base, spread] : ratings) text += "," + std::to_string(base) + "," + std::to_string(spread);
  const auto [potential, aware, experience, spread, commands, exempt, discovers] = values;
  for (const int32_t value : {potential, aware, experience, spread, commands, commands, commands, exempt, discovers})
    text += "," + std::to_string(value);
  return text + "\n";
}

std::string MajorLines() {
  std::string text;
  uint32_t name = kFirstPersonName;
  for (const Person& p : kMajors) {
    text += PersonLine(p.label, p.id, p.code, p.side, p.ratings, name++,
                       {p.potential, p.aware, p.experience, p.experience_spread, p.commands, p.exempt, p.discovers});
  }
  return text;
}

std::string MinorLines() {
  std::string text;
  uint32_t name = kFirstPersonName + static_cast<uint32_t>(std::size(kMajors));
  for (const Minor& m : kMinors) {
    // Officers of side 1, agents of side 2; one in ten of them with a mystic potential, the adepts aware of
    // theirs.
    const std::array<int32_t, 7> values =
        m.adept ? std::array<int32_t, 7>{100, 1, 5, 5, 1, 0, 0} : std::array<int32_t, 7>{10, 0, 10, 10, 1, 0, 0};
    const std::string label = std::string(m.side == 1 ? "Officer " : "Agent ") + m.name;
    text += PersonLine(label.c_str(), m.id, 0x38, m.side, *m.ratings, name++, values);
  }
  return text;
}

// What a character is called while in command (CommandKind 1, 2, 3, as the order menus' "Make admiral",
// "Make general" and "Make commander" give it): the title before its name (an officer's or agent's rank
// gives way to it; a story character's name is its role), under its name text raised by the kind's offset,
// in the same module.
void AddCommandTitles(std::map<uint16_t, std::string>& names) {
  const std::pair<uint32_t, const char*> titles[] = {{26624, "Admiral"}, {27648, "General"}, {28672, "Commander"}};
  auto add = [&names, &titles](uint32_t name_text, const std::string& name) {
    for (const auto& [offset, title] : titles) {
      // The commander who is made commander keeps the one word.
      names.emplace(static_cast<uint16_t>(name_text + offset), name == title ? name : std::string(title) + " " + name);
    }
  };
  uint32_t name_text = kFirstPersonName;
  for (const Person& p : kMajors) add(name_text++, p.label);
  for (const Minor& m : kMinors) add(name_text++, m.name);
}

// ---------------------------------------------------------------------------------------------
// Set-up families and draws.

// The facility a draw of a new system makes (the mines its free raw material brings come first): of a 0x90
// system nothing 70 %, a refinery 15 %, a shipyard, a training facility or an ion battery 5 % each; of a
// 0x92 system the same with a construction yard for the ion battery.
constexpr const char* kFacilityDraw90 = "0,0,0\n70,0x2D,2\n85,0x28,1\n90,0x29,2\n95,0x22,1\n";
constexpr const char* kFacilityDraw92 = "0,0,0\n70,0x2D,2\n85,0x28,1\n90,0x29,2\n95,0x2A,3\n";

// Forces a side populates its systems with, drawn until its share of maintenance is spent: a garrison, a
// line ship with a regiment aboard, a squadron.
constexpr const char* kSide1Forces = "1,1,0,0,0x10,2,1\n41,1,0x14,1,0x10,2,1\n71,1,0,0,0x1C,1,1\n";
constexpr const char* kSide2Forces = "1,1,0,0,0x10,6,1\n41,1,0x14,2,0x10,8,1\n71,1,0,0,0x1C,2,1\n";

}  // namespace

CampaignGalaxy InstallationGalaxy(int32_t system_count) {
  CampaignGalaxy galaxy = GeneratedCampaignGalaxy(system_count);
  // The systems of each sector in their order of placement: ten a sector, the sectors in order.
  const size_t count = galaxy.systems.size();
  for (size_t index = 0; index < galaxy.sectors.size(); ++index) {
    CampaignSector& sector = galaxy.sectors[index];
    sector.minimum_galaxy_size = MinimumGalaxySize(index, count);
    sector.name_text = static_cast<uint16_t>(kFirstSectorName + index);
  }
  for (CampaignSystem& system : galaxy.systems) {
    system.name_text = static_cast<uint16_t>(kFirstSystemName + system.id - 100);
  }
  return galaxy;
}

std::map<uint16_t, std::string> CampaignNameTexts(const CampaignData& data) {
  std::map<uint16_t, std::string> names;
  // Invented names of two syllables; a bijection of the 200 system numbers onto the 200 pairs keeps
  // neighbours unlike.
  static const char* const kFirst[] = {"Ka",  "Vel", "Tor", "Mi",  "Sa", "Dur", "El",  "Qua", "Ri",  "Zen",
                                       "Or",  "Bel", "Ny",  "Ash", "Co", "Fen", "Ha",  "Ix",  "Jo",  "Lur"};
  static const char* const kSecond[] = {"ra", "dos", "mir", "thal", "nis", "kor", "ven", "lia", "rus", "dar"};
  auto invented = [](uint32_t number) {
    const uint32_t mixed = (number * 73u) % 200u;
    return std::string(kFirst[mixed % 20]) + kSecond[mixed / 20];
  };
  // The capital and the Alliance's home have names of their own; a system whose invented name is one of
  // them ("Ha" + "ven") takes the invented name that system leaves free, so no two systems read alike.
  auto named = [](uint32_t id) -> const char* { return id == 265 ? "Ambrisse" : id == 289 ? "Haven" : nullptr; };
  for (const CampaignSystem& system : data.galaxy.systems) {
    std::string name = named(system.id) != nullptr ? named(system.id) : invented(system.id - 100);
    for (const uint32_t holder : {265u, 289u}) {
      if (named(system.id) == nullptr && name == named(holder)) name = invented(holder - 100);
    }
    names.emplace(system.name_text, std::move(name));
  }
  int32_t number = 1;
  for (const CampaignSector& sector : data.galaxy.sectors) {
    names.emplace(sector.name_text, std::string(sector.group == 1 ? "Core reach " : "Outer reach ") +
                                        std::to_string(number++));
  }
  // Every record of the seed lists, its label under its name text; Tarvo's title after Zelvoth, and every
  // character's in command.
  names.emplace(2128, "Vyre knight");
  AddCommandTitles(names);
  for (const SyntheticDataFile& file : SyntheticCampaignFiles(data)) {
    if (!file.seed_list) continue;
    const size_t header_end = file.text.find("****\n");
    size_t at = header_end == std::string::npos ? file.text.size() : header_end + 5;
    while (at < file.text.size()) {
      const size_t end = std::min(file.text.find('\n', at), file.text.size());
      const std::string line = file.text.substr(at, end - at);
      at = end + 1;
      // Label, id, type code, name text.
      std::vector<std::string> fields;
      size_t from = 0;
      while (fields.size() < 4 && from <= line.size()) {
        const size_t comma = std::min(line.find(',', from), line.size());
        fields.push_back(line.substr(from, comma - from));
        from = comma + 1;
      }
      if (fields.size() == 4) {
        names.emplace(static_cast<uint16_t>(std::strtoul(fields[3].c_str(), nullptr, 10)), fields[0]);
      }
    }
  }
  return names;
}

CampaignData AiCampaignData(int32_t system_count) {
  CampaignData campaign;
  campaign.galaxy = InstallationGalaxy(system_count);
  for (const auto* params : {&kEconomyParams, &kControlParams, &kMissionParams}) {
    campaign.general_params.insert(params->begin(), params->end());
  }
  campaign.side_params = kSideParams;

  campaign.table_lines[1] = kFacilityDraw90;
  campaign.table_lines[2] = kFacilityDraw92;
  campaign.table_lines[3] = kSide1Forces;
  campaign.table_lines[4] = kSide2Forces;
  for (int32_t table : {10, 11, 12, 13, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 44}) {
    campaign.table_lines[table] = kChanceLines;
  }
  // Unrest (tables 40 and 41 by the uprising score): nothing below 40, then a facility lost, a regiment lost
  // and at the top a character hurt and the captives freed.
  campaign.table_lines[40] = "0,0\n40,1\n60,2\n80,3\n";
  campaign.table_lines[41] = "0,0\n70,4\n90,5\n";
  // What an informant reveals, and the resource drift (see kEconomyParams).
  campaign.table_lines[42] = "0,2\n50,4\n90,6\n";
  campaign.table_lines[43] = "0,0\n44,1\n47,2\n50,3\n75,4\n";
  // Side 1's home: a shield generator, a shipyard and a construction yard.
  campaign.table_lines[80] = "1,1,0,0,0x22,1,1\n2,1,0,0,0x28,1,1,0x2A,3,1\n";
  // The start system: an arclance battery and a training facility.
  campaign.table_lines[81] = "1,1,0,0,0x23,2,1\n2,1,0,0,0x29,2,1\n";
  // The capital: two ion batteries and a planetary shield, and a construction yard.
  campaign.table_lines[82] = "1,1,0,0,0x22,1,2,0x24,3,1\n2,1,0,0,0x2A,3,1\n";
  // Side 1's first fleet: a cruiser with a regiment aboard, a squadron and a transport.
  campaign.table_lines[83] = "1,1,0x14,1,0x10,2,1,0x1C,1,1\n2,1,0x14,4\n";
  // The capital fleet: two destroyers with squadrons aboard and the battle station.
  campaign.table_lines[84] = "1,2,0x14,2,0x1C,2,1\n2,1,0x18,3\n";
  // The start system becomes side 1's headquarters, with a mine and two refineries (its draws have filled
  // its raw material with mines already).
  campaign.table_lines[85] = "1,1,0x20,1\n2,1,0,0,0x2C,1,1,0x2D,2,2\n";
  // The capital's mine and two refineries, its shipyard and a training facility.
  campaign.table_lines[86] = "1,1,0,0,0x2C,1,1,0x2D,2,2\n2,1,0,0,0x28,1,1,0x29,2,1\n";

  campaign.seed_list_lines[1701] = kTroops;
  campaign.seed_list_lines[1702] = kCapitalShips;
  campaign.seed_list_lines[1703] = kSquadrons;
  campaign.seed_list_lines[1704] = kHeadquarters;
  campaign.seed_list_lines[1705] = kDefences;
  campaign.seed_list_lines[1706] = kManufacturing;
  campaign.seed_list_lines[1707] = kProduction;
  campaign.seed_list_lines[1708] = MajorLines();
  campaign.seed_list_lines[1709] = MinorLines();
  campaign.seed_list_lines[1710] = kSpecialForces;
  campaign.seed_list_lines[1711] = MissionLines();
  return campaign;
}

}  // namespace qor::install
