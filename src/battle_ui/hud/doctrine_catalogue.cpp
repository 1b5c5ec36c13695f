/*
 * Translates between the setting and option numbers a picker works with and the values stored in a
 * DoctrinePair, and supplies the texts and field bits that go with them. A setting number indexes
 * the parallel tables, and for most settings an option's row number is also the stored value.
 * Targets, Withdraw and Mission are the exceptions, each with its own conversion in
 * DoctrineOptionOf and the reverse in SetDoctrineOption. The tables are constant and the functions
 * keep no state, so calls may come in any order; a write goes only to the pair passed in.
 */
#include "battle_ui/hud/doctrine_catalogue.h"

#include <span>

namespace qor::battle_ui {

namespace {

using battle::FieldBit;
using battle::FlightDoctrineField;
using battle::ShipDoctrineField;
using battle::TargetPriority;

// The row order is the setting number, from 0 for Role to 13 for Launch. kOptions, kShipMasks and
// the numbered cases in the functions below rely on it, so a row cannot be moved or inserted here
// alone.
constexpr std::array<DoctrineTexts, kDoctrineSettingCount> kSettings = {{
    {"Role", "What the group is for; it shapes movement, formation and default targets."},
    {"Range", "The distance at which the group fights."},
    {"Approach", "How the group closes with its target."},
    {"Facing", "Which side of each ship turns toward the enemy; Qorvessan's ships carry different guns in each arc."},
    {"Targets", "What kinds of enemy targets this group prioritises automatically."},
    {"Fire", "How the group shares its fire between targets."},
    {"Aim",
     "The system that hull hits favour; anything but Hull costs 30% of the damage and triples critical hits."},
    {"Power", "Where the ships route power; a switch takes about five seconds."},
    {"Withdraw", "When a ship spools its hyperdrive and leaves the battle on its own."},
    {"Formation", "How the ships hold station around each other."},
    {"Mission", "What the flight does when it has no direct order."},
    {"Dogfight", "Whether the flight fights enemy fighters or avoids them."},
    {"Rearm", "When the flight returns to a carrier to rearm."},
    {"Launch", "When the flight launches from its carrier."},
}};

// The row number is the value stored in the role field, so inserting a row in the middle would
// change what existing doctrines mean. The same holds for the other tables whose setting is found
// by ShipField or FlightField. Each row gives a full label, a shorter one and a description.
constexpr OptionTexts kRole[] = {
    {"Line", "Line", "Fight in the battle line, engaging enemy capital ships at the chosen range."},
    {"Strike", "Strike", "Drive at the priority targets and accept exposure to reach them."},
    {"Flank", "Flank", "Work round the enemy's side to bring guns to bear where its own are weakest."},
    {"Screen", "Screen", "Stay between the threat and the escorted ship and cover it with point defence."},
    {"Carrier", "Carrier", "Stand off out of reach and keep launching and recovering squadrons."},
    {"Picket", "Picket", "Hold an outlying station, such as the enemy's escape side."},
    {"Reserve", "Reserve", "Hold back out of the fight until committed."},
};
constexpr OptionTexts kRange[] = {
    {"Close", "Close", "Close in so that every weapon fires, lasers included."},
    {"Optimal", "Optimal", "Hold the range at which this group's own mix of batteries does the most damage."},
    {"Stand-off", "Stand-off", "Stay outside the enemy's best range; needs a speed advantage."},
};
constexpr OptionTexts kApproach[] = {
    {"Direct", "Direct", "Head straight for the target."},
    {"Left Hook", "Left Hook", "Swing round the target group's left flank before engaging."},
    {"Right Hook", "Right Hook", "Swing round the target group's right flank before engaging."},
    {"Pincer", "Pincer", "Split and take both flanks at once."},
    {"Hold", "Hold", "Stay in position and let the enemy come."},
    {"Under the guns", "Under guns",
     "Fight inside your planetary batteries' cover: engage whatever comes in, but never leave the ring. Without "
     "batteries, the same as Direct."},
};
constexpr OptionTexts kFacing[] = {
    {"Auto", "Auto", "Turn to bring the most firepower to bear on the current targets."},
    {"Bow-on", "Bow-on", "Keep the bow pointed at the target."},
    {"Broadside", "Broadside", "Turn side-on and rake the target with a full broadside."},
    {"Strongest arc", "Strongest", "Present the strongest arc to the strongest threat."},
};
// Rows line up with kPriorityOptions: picking row n writes list n.
constexpr OptionTexts kTargets[] = {
    {"Capital ships", "Capitals", "Focus on enemy cruisers, destroyers and battlecruisers."},
    {"Carriers & transports", "Carriers", "Hunt enemy carriers and troop transports first."},
    {"Interdictors & tractors", "Interdictors", "Target gravity-well and tractor ships so your fleet can escape."},
    {"Fighters & bombers", "Fighters", "Prioritise incoming bombers and starfighter squadrons."},
    {"Damaged & withdrawing", "Damaged", "Finish crippled enemies and ships spooling their hyperdrives."},
    {"Nearest enemy", "Nearest", "Engage the closest enemy in range."},
};
constexpr OptionTexts kFire[] = {
    {"Auto", "Auto", "Split fire between targets without wasting shots on ships that are already dying."},
    {"Concentrate", "Concentrate", "The whole group fires at one target."},
    {"Spread", "Spread", "Each ship picks its own target."},
};
constexpr OptionTexts kAim[] = {
    {"Hull", "Hull", "Aim for the hull: full damage and no system focus."},
    {"Shields", "Shields", "Aim at the shield generator to slow the target's shield recharge."},
    {"Engines", "Engines", "Aim at the engines so the line can outmanoeuvre a slowed target."},
    {"Weapons", "Weapons", "Aim at the weapon generator to blunt a ship you cannot kill in time."},
    {"Hyperdrive", "Hyperdrive", "Aim at the hyperdrive so that the target cannot escape."},
    {"Tractor beam", "Tractor", "Aim at the tractor beam to break or prevent its lock."},
};
// The percentages are display text only; nothing here calculates from them, so they must be kept
// in step with the battle rules by hand.
constexpr OptionTexts kPower[] = {
    {"Balanced", "Balanced", "Normal weapon recharge, shield recharge and speed."},
    {"Weapons", "Weapons", "Weapons recharge 30% faster, shields at half rate, speed 10% lower."},
    {"Shields", "Shields", "Shields recharge 80% faster, weapons 30% slower, speed 10% lower."},
    {"Engines", "Engines", "Speed and turn rate 40% higher, weapons and shields recharge 20% slower."},
};
// Row numbers differ from the stored rule: row 0 is stored as 5, and rows 1 to 5 as 0 to 4. "Hull
// below 25%" is row 2 and is stored as 1.
constexpr OptionTexts kWithdraw[] = {
    {"On order", "On order", "Jump out when you order it; an AI given the side pulls badly damaged ships out."},
    {"Never", "Never", "Fight on until ordered to withdraw, even under an AI given the side."},
    {"Hull below 25%", "Hull < 25%", "Jump out once the hull falls below 25%."},
    {"Hull below 50%", "Hull < 50%", "Jump out once the hull falls below 50%."},
    {"Hull below 75%", "Hull < 75%", "Jump out once the hull falls below 75%."},
    {"Shields down", "Shields down", "Jump out as soon as the shields collapse."},
};
constexpr OptionTexts kFormation[] = {
    {"Line abreast", "Abreast", "Side by side across the line of advance."},
    {"Column", "Column", "One behind another along the line of advance."},
    {"Wedge", "Wedge", "An arrowhead behind the leading ship."},
    {"Ring", "Ring", "Around the ship the group escorts."},
    {"Loose", "Loose", "No fixed formation: each ship keeps its own station."},
};
// Rows 0 to 3 stand for missions 0, 1, 2 and 4; mission 3 has no row of its own.
constexpr OptionTexts kMission[] = {
    {"Intercept", "Intercept", "Hunt enemy fighters and bombers in the area."},
    {"Escort", "Escort", "Fly cover for a ship or another flight."},
    {"Strike", "Strike", "Attack enemy capital ships in priority order."},
    {"Hold in hangar", "Hangar", "Stay docked until ordered out."},
};
// For this table and the two after it the row number is again the stored value.
constexpr OptionTexts kDogfight[] = {
    {"Engage", "Engage", "Fight enemy fighters freely."},
    {"Avoid", "Avoid", "Ignore enemy fighters unless attacked and press on to the strike target."},
};
constexpr OptionTexts kRearm[] = {
    {"Torpedoes spent", "No torpedoes", "Return to a carrier to rearm once the torpedoes are gone."},
    {"Half losses", "50% losses", "Return to a carrier once half the craft are lost."},
    {"Never", "Never", "Stay in the fight."},
};
constexpr OptionTexts kLaunch[] = {
    {"Immediately", "At once", "Launch as soon as the battle starts."},
    {"When enemy fighters commit", "Enemy launch", "Launch when enemy fighters commit to an attack."},
    {"On order", "On order", "Stay in the hangar until given the Launch order."},
};

// Spans let tables of different lengths share one array, and DoctrineOptionCount reads the length
// from them, so a row added to a table is counted without further changes. The order must be that
// of kSettings.
constexpr std::array<std::span<const OptionTexts>, kDoctrineSettingCount> kOptions = {
    kRole, kRange, kApproach, kFacing, kTargets, kFire, kAim, kPower, kWithdraw, kFormation,
    kMission, kDogfight, kRearm, kLaunch};

// The row number is the category number used in the priority lists, from 0 for Fighters to 18 for
// Nearest.
constexpr OptionTexts kCategories[] = {
    {"Fighters", "Fighters", "Starfighter squadrons."},
    {"Light ships", "Light", "Corvettes and frigates."},
    {"Medium ships", "Medium", "Destroyers and light cruisers."},
    {"Heavy ships", "Heavy", "Heavy cruisers and battlecruisers."},
    {"Super ships", "Super", "Battleships and the largest command ships."},
    {"Ossarak", "Ossarak", "The battle station."},
    {"Carriers", "Carriers", "Ships with hangars; losing one strands its fighters."},
    {"Transports", "Transports", "Troop carriers: the weak point of an invasion."},
    {"Interdictors", "Interdictors", "Ships with a gravity well projector, which stops every enemy jump."},
    {"Tractor ships", "Tractors", "Ships with a tractor beam."},
    {"Pickets", "Pickets", "Laser-heavy anti-fighter ships."},
    {"Bombers", "Bombers", "Fighters carrying ion cannons or torpedoes against capital ships."},
    {"Flagships", "Flagships", "Ships with a commander aboard."},
    {"Shields down", "Shields down", "Targets whose shields have collapsed."},
    {"Damaged", "Damaged", "Targets with less than half their hull."},
    {"Withdrawing", "Withdrawing", "Targets spooling their hyperdrive to escape."},
    {"Tractored", "Tractored", "Targets held by a tractor beam."},
    {"Threatening", "Threatening", "Ships firing at a ship this group escorts."},
    {"Nearest", "Nearest", "Whatever is closest."},
};

// Indexed by signal number through SignalInfo.
constexpr OptionTexts kSignals[] = {
    {"Concentrate fire", "Concentrate",
     "Every ship in range turns its fire on one target for 20 s, with an accuracy bonus."},
    {"Hold the line", "Hold the line", "No automatic withdrawal and double damage-control rate for 30 s."},
    {"Scramble", "Scramble", "Every hangar launches at three times the normal rate."},
    {"Coordinated jump", "Coord. jump", "Ships that start withdrawing within 15 s spool their hyperdrives 40% faster."},
};

// The Targets options' priority lists; the last, Nearest, is the one written for any larger option.
struct PriorityList {
  // Category numbers, the leading one deciding which option the list reads as.
  std::array<uint8_t, 4> categories;
  // How many of the four slots are in use; the rest are filler.
  uint8_t count;
  // Copied to the priority's finishOff; of the lists below only the one for fighters and bombers
  // has it at 0.
  uint8_t flag;
};
// The row is the Targets option. Row 1, for example, lists carriers (6), transports (7), damaged
// (14) and nearest (18). The last row uses one slot, so its other three 18s are filler. Each
// list's first category has to lead back to its own row in PriorityOption, or a choice would show
// as a different one.
constexpr PriorityList kPriorityOptions[] = {
    {{3, 2, 4, 1}, 4, 1},     {{6, 7, 14, 18}, 4, 1}, {{8, 9, 3, 18}, 4, 1},
    {{11, 0, 17, 18}, 4, 0},  {{15, 14, 13, 18}, 4, 1}, {{18, 18, 18, 18}, 1, 1},
};
// The option a priority list reads as, by its first category.
constexpr std::array<uint8_t, 18> kOptionByFirstCategory = {3, 0, 0, 0, 0, 0, 1, 1, 2, 2, 0, 3, 0, 4, 4, 4, 4, 3};

// One bit per setting. The bits start again at 0x1 for setting 10, where the flight fields begin,
// so 0x1 is Role on a ship and Mission on a flight, and a mask means nothing without knowing which
// of the two it is for.
constexpr std::array<uint32_t, kDoctrineSettingCount> kShipMasks = {0x1,  0x2,  0x4,  0x8,   0x10, 0x20, 0x40,
                                                                    0x80, 0x100, 0x200, 0x1, 0x4,  0x8,  0x10};

// Ships and flights each carry their own target priority. The reference points into the pair, so
// SetDoctrineOption writes through it; the const overload serves the readers.
TargetPriority& PriorityOf(bool squadron, DoctrinePair& pair) {
  return squadron ? pair.flight.priority : pair.ship.priority;
}
const TargetPriority& PriorityOf(bool squadron, const DoctrinePair& pair) {
  return squadron ? pair.flight.priority : pair.ship.priority;
}

// Only the first category counts, so different lists can read as the same option: one led by
// transports (7) gives 1, just like one led by carriers (6). An empty list, or one led by 18 or
// more, reads as Nearest, option 5; that test also keeps the index inside the 18 entries of the
// table.
int32_t PriorityOption(const TargetPriority& priority) {
  if (priority.count == 0 || priority.categories[0] >= 18) return 5;
  return kOptionByFirstCategory[priority.categories[0]];
}

// The ship field a setting of 0-3, 5-7 or 9 lives in; null for the others.
uint8_t* ShipField(uint8_t setting, battle::ShipDoctrine& ship) {
  switch (setting) {
    case 0: return &ship.role;
    case 1: return &ship.range;
    case 2: return &ship.approach;
    case 3: return &ship.facing;
    case 5: return &ship.fireDistribution;
    case 6: return &ship.systemFocus;
    case 7: return &ship.power;
    case 9: return &ship.formation;
    default: return nullptr;
  }
}
// The flight counterpart, for settings 11 to 13. Mission, setting 10, is left to the callers
// because its option numbers are not its stored values.
uint8_t* FlightField(uint8_t setting, battle::FlightDoctrine& flight) {
  switch (setting) {
    case 11: return &flight.versusFighters;
    case 12: return &flight.returnRule;
    case 13: return &flight.launchRule;
    default: return nullptr;
  }
}

}  // namespace

// An unknown setting gives empty texts instead of reading past the table.
DoctrineTexts DoctrineSettingInfo(uint8_t setting) {
  return setting < kDoctrineSettingCount ? kSettings[setting] : DoctrineTexts{};
}

// Zero for an unknown setting, so a loop over its options does nothing.
int32_t DoctrineOptionCount(uint8_t setting) {
  return setting < kDoctrineSettingCount ? static_cast<int32_t>(kOptions[setting].size()) : 0;
}

OptionTexts DoctrineOptionInfo(uint8_t setting, int32_t option) {
  // The count is 0 for an unknown setting, so this one test also rejects a bad setting before
  // kOptions is indexed with it.
  if (option < 0 || option >= DoctrineOptionCount(setting)) return {};
  return kOptions[setting][static_cast<size_t>(option)];
}

uint32_t DoctrineFieldMask(uint8_t setting, bool squadron) {
  if (setting >= kDoctrineSettingCount) return 0;
  // Targets is the one setting both sides have, so its bit depends on squadron and is settled
  // before the table is consulted.
  if (setting == static_cast<uint8_t>(DoctrineSetting::kTargets)) {
    return squadron ? FieldBit(FlightDoctrineField::kPriority) : FieldBit(ShipDoctrineField::kPriority);
  }
  return kShipMasks[setting];
}

// Gives the row to show as current, or -1 for an unknown setting. Plain fields come back as
// stored, without a check against the number of options.
int32_t DoctrineOptionOf(uint8_t setting, bool squadron, const DoctrinePair& pair) {
  if (setting >= kDoctrineSettingCount) return -1;
  // ShipField and FlightField hand out writable pointers, so the const pair is copied to let
  // reading share their lookup. The pointers lead into this local and are read before it goes.
  DoctrinePair copy = pair;
  if (const uint8_t* field = ShipField(setting, copy.ship)) return *field;
  if (const uint8_t* field = FlightField(setting, copy.flight)) return *field;
  switch (setting) {
    case 4:
      return PriorityOption(PriorityOf(squadron, pair));
    case 8: {
      const auto rule = static_cast<uint8_t>(pair.ship.withdrawal);
      // Undoes the shift made in SetDoctrineOption: a stored 1 becomes option 2, and the on-order
      // rule becomes option 0.
      return rule == static_cast<uint8_t>(battle::WithdrawRule::kOnOrder) ? 0 : rule + 1;
    }
    default:  // 10: the station attack run (3) shows as Intercept
      // The reverse of kMissionByOption: a stored 4 is row 3, Hold in hangar. Values without a
      // case fall back to row 0.
      switch (pair.flight.mission) {
        case 1: return 1;
        case 2: return 2;
        case 4: return 3;
        default: return 0;
      }
  }
}

// Changes one setting in the pair and leaves the others alone. For a plain field the option is
// stored as given, so callers must pass a row number from that setting's table. The squadron
// argument matters for Targets alone.
void SetDoctrineOption(uint8_t setting, bool squadron, int32_t option, DoctrinePair& pair) {
  const auto value = static_cast<uint8_t>(option);
  if (uint8_t* field = ShipField(setting, pair.ship)) {
    *field = value;
  } else if (uint8_t* field = FlightField(setting, pair.flight)) {
    *field = value;
  } else if (setting == 4) {
    // Negative options also end up at Nearest. Categories, count and finishOff are all replaced
    // together, so nothing of the earlier list survives.
    const auto& list = kPriorityOptions[option >= 0 && option <= 4 ? option : 5];
    TargetPriority& priority = PriorityOf(squadron, pair);
    priority.categories = list.categories;
    priority.count = list.count;
    priority.finishOff = list.flag;
  } else if (setting == 8) {
    // Option 0 is stored as 5 and the rest move down by one, so option 5, Shields down, is stored
    // as 4.
    pair.ship.withdrawal = static_cast<battle::WithdrawRule>(option == 0 ? 5 : option - 1);
  } else if (setting == 10 && option >= 0 && option <= 3) {
    // Options outside 0 to 3 leave the mission unchanged. Choosing Intercept for a flight on
    // mission 3 replaces it with 0, although both show as the same row.
    static constexpr uint8_t kMissionByOption[] = {0, 1, 2, 4};
    pair.flight.mission = kMissionByOption[option];
  }
}

bool DoctrineSettingDiffers(uint8_t setting, bool squadron, const DoctrinePair& a, const DoctrinePair& b) {
  // Other settings are compared by the option they show, so missions 0 and 3 count as equal.
  // Targets needs a closer look, because lists starting 3, 2 and 2, 3 both read as option 0 yet
  // rank their targets differently.
  if (setting != 4) return DoctrineOptionOf(setting, squadron, a) != DoctrineOptionOf(setting, squadron, b);
  const TargetPriority& pa = PriorityOf(squadron, a);
  const TargetPriority& pb = PriorityOf(squadron, b);
  if (pa.count != pb.count || pa.finishOff != pb.finishOff) return true;
  // The counts are already known to be equal, so one bound serves both lists. Slots past the count
  // are ignored, and the size test keeps a count above four from running off the array.
  for (size_t i = 0; i < pa.count && i < pa.categories.size(); ++i) {
    if (pa.categories[i] != pb.categories[i]) return true;
  }
  return false;
}

// Categories from 19 up have no row and give empty texts.
OptionTexts TargetCategoryInfo(uint8_t category) {
  return category < std::size(kCategories) ? kCategories[category] : OptionTexts{};
}

// Signals 0 to 3 have texts; any higher number gives empty ones.
OptionTexts SignalInfo(uint8_t signal) { return signal < std::size(kSignals) ? kSignals[signal] : OptionTexts{}; }

}  // namespace qor::battle_ui
