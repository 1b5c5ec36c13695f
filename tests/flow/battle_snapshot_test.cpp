// The text battle snapshot: its exact text, its value forms, the strict reader's refusals and the round
// trip of a whole battle description.
#include "flow/battle_snapshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

// A battle of one ship and one squadron aboard it, in text: the base the refusal cases change.
constexpr std::string_view kSmallSnapshot =
    "qorvessan-battle-snapshot 4\n"
    "battle system=\"Ardan\" picture=7 destroyed=0 held-first=empire control=2 opponent-ai=1 "
    "human-is-not-alliance=0 seed=99\n"
    "alliance withdraw=0.25 can-retreat=1 retreat-days=2 human=1\n"
    "empire withdraw=0.5 can-retreat=0 retreat-days=0 human=0\n"
    "ship family=0x14 id=0x2a side=alliance type-bits=0x74b type-index=12 name=\"Resolve\" "
    "class-name=\"Cruiser\" known-alliance=1 known-empire=0 hull-max=1200 hull=900 shield-max=600 sublight=4 "
    "maneuverability=3 detection=60 hyperdrive=2 hyperdrive-backup=1 shield-recharge=10 weapon-recharge=10 "
    "damage-control=20 tractor-power=0 tractor-range=0 gravity-well=0 interdiction=0 fighter-capacity=12 "
    "hangar-free=6 troop-capacity=0 grid-total=0 fore=4/2/6 aft=0/0/0 port=2/0/4 starboard=2/0/4 "
    "range=20/15/25 crit-speed=0 crit-shield=0 crit-weapon=0 crit-tractor=0 crit-hyperdrive=0 "
    "crit-hyperdrive-backup=0\n"
    "squadron family=0x40 id=0x2b side=alliance type-bits=0x10 type-index=29 name=\"Blue\" class-name=\"\" "
    "known-alliance=1 known-empire=1 carrier=0 squad-size=6 current-size=5 shield=1 sublight=9 maneuverability=8 "
    "detection=20 hyperdrive=0 hyperdrive-backup=0 torpedoes=2 torpedo-range=12 fore=0/0/2 aft=0/0/0 port=0/0/0 "
    "starboard=0/0/0 range=0/0/6\n"
    "defense family=0x21 id=0x5 side=empire type-bits=0x3 type-index=-1 name=\"Battery\" class-name=\"Battery\" "
    "known-alliance=0 known-empire=1 weapon=ion attack=64\n"
    "end units=2 defenses=1\n";

// Only the first match is changed, so the searched text has to be unique or come first in the
// snapshot. A missing text fails the test here; without that check a case whose base had drifted
// would go on with unchanged text and test nothing.
std::string Replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  const size_t at = out.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

// The line of the text that begins with the word, with its line feed.
std::string LineOf(std::string_view text, std::string_view word) {
  // The line feed before and the blank after make the word match only as the whole first word of a
  // line, so "defense" does not match "defenses=1". The very first line has no line feed before it
  // and cannot be found this way.
  const size_t at = text.find("\n" + std::string(word) + " ");
  if (at == std::string_view::npos) return {};
  // The match stands on the line feed before the line, so the text starts one past it. The
  // distance from there to the closing line feed equals the line's length with that closing feed:
  // in "\nab \n" the feeds are at 0 and 4, and the four characters from 1 are "ab " and its feed.
  return std::string(text.substr(at + 1, text.find('\n', at + 1) - at));
}

// The small snapshot in an older version: the header digit changed and the keys that version lacks removed.
std::string OlderVersion(int version) {
  // The steps below add up: version 3 takes only the first, version 2 the first two, version 1 all
  // three. Version 4 comes back as it is.
  std::string text = Replaced(kSmallSnapshot, "snapshot 4", "snapshot " + std::to_string(version));
  if (version < 4) {
    text = Replaced(text, " defenses=1", "");
    // The line goes as a whole, so its own class name and known flags need no removal in the steps
    // below. The count on the end line has to go with it, since version 3 has no such key.
    text = Replaced(text, LineOf(kSmallSnapshot, "defense"), "");
  }
  if (version < 3) {
    // The ship carries 1 and 0 and the squadron 1 and 1, and each replacement removes one
    // occurrence, so each of the two units needs its own text here. Changing the flags in the
    // small snapshot means changing them here too.
    for (const char* key : {" known-alliance=1 known-empire=0", " known-alliance=1 known-empire=1"})
      text = Replaced(text, key, "");
  }
  if (version < 2) {
    // As with the flags, one removal for the ship's class name and one for the squadron's empty
    // one.
    text = Replaced(text, " class-name=\"Cruiser\"", "");
    text = Replaced(text, " class-name=\"\"", "");
  }
  return text;
}

// A description with every kind of unit, values of every form and odd bytes in its names.
BattleSetup FullDescription() {
  BattleSetup setup = test::TwoFleetSetup(0xFEEDBEEF);
  // A quote, a backslash, a control byte and a byte above ASCII: each has to be escaped to come
  // back unchanged.
  setup.systemName = "Qel \"Prime\"\\\t\xe9";
  setup.picture = -2;  // the bits 0xFFFFFFFE, written unsigned
  setup.systemDestroyed = 1;
  setup.heldFirst = 1;
  setup.control = -5;
  setup.opponentAi = 0;
  setup.humanIsNotAlliance = 1;
  // Neither 0.33 nor a third is exact in binary, so these come back equal only if the writer
  // spells enough digits.
  setup.sideParams[0] = {0.33f, 1, 1.0f / 3.0f, 1};
  setup.sideParams[1] = {100.0f, 0, 2.5e-7f, 0};
  BattleUnitSetup passenger;
  passenger.family = 0x50;
  // The top bit is set, so the id is negative as a signed number; it has to survive the unsigned
  // hexadecimal form the snapshot uses for ids.
  passenger.id = static_cast<int32_t>(0x80000001u);
  passenger.side = 1;
  passenger.typeBits = -1;
  passenger.typeIndex = -1;
  passenger.name = "Raiders";
  passenger.knownAlliance = 0;
  passenger.knownEmpire = 1;
  passenger.payload = PassengerSetup{6, 1};
  setup.units.push_back(passenger);
  // Throws if the first unit is not a ship, so this relies on the builder putting one first.
  ShipSetup& ship = std::get<ShipSetup>(setup.units[0].payload);
  // Six different values, one of them negative, so that two levels swapped by the writer or the
  // reader show up in the comparison.
  ship.critSpeed = 1;
  ship.critShield = 2;
  ship.critWeapon = 3;
  ship.critTractor = 4;
  ship.critHyperdrive = 5;
  ship.critHyperdriveBackup = -6;
  ship.aft = {-1, 0, 2147483647};
  // The lowest 32-bit value, written as a subtraction because 2147483648 does not fit an int
  // literal.
  ship.gridTotal = -2147483647 - 1;
  setup.units[0].typeBits = static_cast<int32_t>(0xC0DE0000u);
  setup.defenses[1].weapon = 2;
  return setup;
}

// Pins the defaults of a fresh setup as well as the layout: the opponent is an AI unless told
// otherwise, the other numbers are zero and the side that held first is the Alliance. An added
// field with a default shows up here.
TEST(BattleSnapshotTest, AnEmptySetupWritesTheFiveLinesOfItsFrame) {
  EXPECT_EQ(WriteBattleSnapshot(BattleSetup{}),
            "qorvessan-battle-snapshot 4\n"
            "battle system=\"\" picture=0 destroyed=0 held-first=alliance control=0 opponent-ai=1 "
            "human-is-not-alliance=0 seed=0\n"
            "alliance withdraw=0 can-retreat=0 retreat-days=0 human=0\n"
            "empire withdraw=0 can-retreat=0 retreat-days=0 human=0\n"
            "end units=0 defenses=0\n");
}

TEST(BattleSnapshotTest, AWholeDescriptionReadsBackExactlyAndWritesTheSameText) {
  const BattleSetup setup = FullDescription();
  const std::string text = WriteBattleSnapshot(setup);
  std::string error;
  const std::optional<BattleSetup> read = TryReadBattleSnapshot(text, &error);
  ASSERT_TRUE(read.has_value()) << error;
  // Equality of the whole description catches a field lost on the way. Writing it again then shows
  // that the text has one form for one description, and the searches below pin the spellings that
  // a matching mistake in writer and reader would hide.
  EXPECT_EQ(*read, setup);
  EXPECT_EQ(WriteBattleSnapshot(*read), text);
  EXPECT_NE(text.find(" picture=4294967294 "), std::string::npos);
  EXPECT_NE(text.find(" type-bits=0xc0de0000 "), std::string::npos);
  EXPECT_NE(text.find(" aft=-1/0/2147483647 "), std::string::npos);
  EXPECT_NE(text.find(" weapon=laser "), std::string::npos);
}

TEST(BattleSnapshotTest, NamesEscapeQuotesBackslashesAndBytesOutsidePrintableAscii) {
  BattleSetup setup;
  setup.systemName = "a\"b\\c\td\xe9";
  const std::string text = WriteBattleSnapshot(setup);
  // The raw string keeps the backslashes as they stand in the file: the tab becomes \x09 and the
  // last byte \xe9, two lower-case digits each. The blanks at both ends make sure the whole value
  // is matched.
  EXPECT_NE(text.find(R"( system="a\"b\\c\x09d\xe9" )"), std::string::npos) << text;
  const std::optional<BattleSetup> read = TryReadBattleSnapshot(text);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->systemName, setup.systemName);
}

// Shortest counts significant digits, not characters. Ten needs a single digit, and with a
// precision of one the %g style moves to an exponent, so it is spelled 1e+01; 250 needs two digits
// and becomes 2.5e+02. A third needs eight digits before it reads back as the same float.
TEST(BattleSnapshotTest, FloatsAreWrittenInTheShortestFormThatReadsBack) {
  const struct {
    float value;
    const char* text;
  } kCases[] = {{0.5f, "0.5"},         {1.5f, "1.5"},      {3.0f, "3"},
                {0.0f, "0"},           {10.0f, "1e+01"},   {100.0f, "1e+02"},
                {250.0f, "2.5e+02"},   {0.33f, "0.33"},    {1.0f / 3.0f, "0.33333334"},
                {-0.0001f, "-0.0001"}, {0.00001f, "1e-05"}};
  for (const auto& c : kCases) {
    BattleSetup setup;
    setup.sideParams[1].withdrawRatio = c.value;
    const std::string text = WriteBattleSnapshot(setup);
    // The blank after the number ends the match; without it 0.33 would also be found at the start
    // of 0.33333334.
    EXPECT_NE(text.find(std::string("empire withdraw=") + c.text + " "), std::string::npos) << c.text << "\n" << text;
    const std::optional<BattleSetup> read = TryReadBattleSnapshot(text);
    ASSERT_TRUE(read.has_value()) << c.text;
    EXPECT_EQ(read->sideParams[1].withdrawRatio, c.value) << c.text;
  }
}

TEST(BattleSnapshotTest, TheSmallSnapshotReadsWithTheValuesItSpells) {
  std::string error;
  const std::optional<BattleSetup> read = TryReadBattleSnapshot(kSmallSnapshot, &error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(read->systemName, "Ardan");
  // The words of the text stand for numbers in the description: the Empire is 1 here, and the ion
  // weapon further down is 1 as well.
  EXPECT_EQ(read->heldFirst, 1);
  EXPECT_EQ(read->control, 2);
  EXPECT_EQ(read->seed, 99u);
  EXPECT_EQ(read->sideParams[0].withdrawRatio, 0.25f);
  ASSERT_EQ(read->units.size(), 2u);
  // Kind 0 is the ship, the first unit; its index 0 is what the squadron's carrier below refers
  // to.
  EXPECT_EQ(read->units[0].Kind(), 0);
  EXPECT_EQ(read->units[0].typeBits, 0x74b);
  EXPECT_EQ(read->units[0].knownEmpire, 0);
  EXPECT_EQ(read->units[0].Ship()->fore, (ArcTriple{4, 2, 6}));
  ASSERT_NE(read->units[1].Squadron(), nullptr);
  EXPECT_EQ(read->units[1].Squadron()->carrier, 0);
  EXPECT_EQ(read->units[1].Squadron()->currentSize, 5);
  ASSERT_EQ(read->defenses.size(), 1u);
  EXPECT_EQ(read->defenses[0].weapon, 1);
  EXPECT_EQ(read->defenses[0].typeIndex, -1);
  // What it reads writes back as the same text.
  EXPECT_EQ(WriteBattleSnapshot(*read), kSmallSnapshot);
}

TEST(BattleSnapshotTest, ValueFormsReadAsTheirRulesSay) {
  auto read = [](std::string_view from, std::string_view to) {
    std::string error;
    const std::optional<BattleSetup> setup = TryReadBattleSnapshot(Replaced(kSmallSnapshot, from, to), &error);
    EXPECT_TRUE(setup.has_value()) << to << ": " << error;
    return setup.value_or(BattleSetup{});
  };
  // A decimal field also takes hexadecimal after a lower-case 0x, so 0x10 gives 16.
  EXPECT_EQ(read("picture=7", "picture=0x10").picture, 16);
  EXPECT_EQ(read("control=2", "control=-5").control, -5);
  // In a signed hexadecimal value the sign follows the prefix: 0x-10 is -16. The other order,
  // -0x10, is among the refusals below.
  EXPECT_EQ(read("control=2", "control=0x-10").control, -16);
  // Leading zeros do not matter, so a value may be padded to eight digits.
  EXPECT_EQ(read("family=0x14", "family=0x00000001").units[0].family, 1);
  // Quotes are optional around a value without blanks, and an empty value is an empty name. The
  // last case below shows the reverse, a number that may stand in quotes.
  EXPECT_EQ(read("name=\"Resolve\"", "name=abc").units[0].name, "abc");
  EXPECT_EQ(read("name=\"Resolve\"", "name=").units[0].name, "");
  EXPECT_EQ(read("seed=99", "seed=4294967295").seed, 4294967295u);
  EXPECT_EQ(read("control=2", "control=-2147483648").control, -2147483647 - 1);
  EXPECT_EQ(read("hull=900", "hull=\"900\"").units[0].Ship()->hull, 900);
}

TEST(BattleSnapshotTest, OlderVersionsReadWithTheDefaultsOfWhatTheyLack) {
  for (int version = 1; version <= 3; ++version) {
    std::string error;
    const std::optional<BattleSetup> read = TryReadBattleSnapshot(OlderVersion(version), &error);
    ASSERT_TRUE(read.has_value()) << "version " << version << ": " << error;
    EXPECT_TRUE(read->defenses.empty());
    const BattleUnitSetup& ship = read->units[0];
    EXPECT_EQ(ship.className, version >= 2 ? "Cruiser" : "");
    EXPECT_EQ(ship.knownAlliance, 1);
    // This flag tells the versions apart: the small snapshot says 0, so a 0 was read from the text
    // and a 1 is the default. The Alliance's flag is 1 either way.
    EXPECT_EQ(ship.knownEmpire, version >= 3 ? 0 : 1);
  }
}

TEST(BattleSnapshotTest, TheReaderRefusesEveryBreachOfTheFormat) {
  // Apart from the first two, the cases start from a text that reads and break one rule, so the
  // refusal can be laid to that rule. Where one edit would break a second rule, the rest is
  // adjusted: the passenger placed after the defense raises the end count to 3, leaving only the
  // order wrong. The number cases sit just past the limits: 4294967296 is one more than 32
  // unsigned bits hold, and 0x80000000 is one more than the largest signed value.
  const struct {
    const char* what;
    std::string text;
  } kRefused[] = {
      {"empty text", ""},
      {"four lines", "qorvessan-battle-snapshot 4\nbattle\nalliance\nempire\n"},
      {"version 0", Replaced(kSmallSnapshot, "snapshot 4", "snapshot 0")},
      {"version 5", Replaced(kSmallSnapshot, "snapshot 4", "snapshot 5")},
      {"header ending in CR", Replaced(kSmallSnapshot, "snapshot 4\n", "snapshot 4\r\n")},
      {"negative unsigned", Replaced(kSmallSnapshot, "picture=7", "picture=-1")},
      {"unsigned past 32 bits", Replaced(kSmallSnapshot, "seed=99", "seed=4294967296")},
      {"signed hexadecimal past the range", Replaced(kSmallSnapshot, "control=2", "control=0x80000000")},
      {"signed below the range", Replaced(kSmallSnapshot, "control=2", "control=-2147483649")},
      {"sign before the prefix", Replaced(kSmallSnapshot, "control=2", "control=-0x10")},
      {"upper-case unsigned prefix", Replaced(kSmallSnapshot, "picture=7", "picture=0X10")},
      {"hexadecimal without prefix", Replaced(kSmallSnapshot, "family=0x14", "family=16")},
      {"hexadecimal past 32 bits", Replaced(kSmallSnapshot, "family=0x14", "family=0x100000000")},
      {"flag 2", Replaced(kSmallSnapshot, "destroyed=0", "destroyed=2")},
      {"side word", Replaced(kSmallSnapshot, "held-first=empire", "held-first=Empire")},
      {"weapon word", Replaced(kSmallSnapshot, "weapon=ion", "weapon=torpedo")},
      {"triple of two", Replaced(kSmallSnapshot, "fore=4/2/6", "fore=4/2")},
      {"triple of four", Replaced(kSmallSnapshot, "fore=4/2/6", "fore=4/2/6/1")},
      {"float with a tail", Replaced(kSmallSnapshot, "withdraw=0.25", "withdraw=0.25x")},
      {"float out of range", Replaced(kSmallSnapshot, "withdraw=0.25", "withdraw=1e999")},
      {"duplicate key", Replaced(kSmallSnapshot, "seed=99", "seed=99 seed=99")},
      {"missing key", Replaced(kSmallSnapshot, " hull=900", "")},
      {"unknown key", Replaced(kSmallSnapshot, "seed=99", "seed=99 colour=1")},
      {"two blanks", Replaced(kSmallSnapshot, "control=2 ", "control=2  ")},
      {"quoted value running into a byte", Replaced(kSmallSnapshot, "name=\"Resolve\"", "name=\"a\"b")},
      {"upper-case X escape", Replaced(kSmallSnapshot, "\"Resolve\"", "\"\\X41\"")},
      {"q escape", Replaced(kSmallSnapshot, "\"Resolve\"", "\"\\q\"")},
      {"escape cut off", Replaced(kSmallSnapshot, "\"Resolve\"", "\"\\x4\"")},
      {"no closing quote", Replaced(kSmallSnapshot, "weapon=ion attack=64", "weapon=\"ion attack=64")},
      {"token without key", Replaced(kSmallSnapshot, "seed=99", "seed=99 =1")},
      {"token without equals", Replaced(kSmallSnapshot, "seed=99", "seed=99 x")},
      {"empty line inside", Replaced(kSmallSnapshot, "empire withdraw", "\nempire withdraw")},
      {"second line feed at the end", std::string(kSmallSnapshot) + "\n"},
      {"unknown kind", Replaced(kSmallSnapshot, "squadron family", "fighter family")},
      {"end line not last", Replaced(kSmallSnapshot, "defense family", "end units=1 defenses=0\ndefense family")},
      {"unit after a defense", Replaced(kSmallSnapshot, "end units=2",
                                        "passenger family=0x1 id=0x1 side=alliance type-bits=0x0 "
                                        "type-index=-1 name=\"\" class-name=\"\" known-alliance=1 "
                                        "known-empire=1 ship=0 troops=0\nend units=3")},
      {"end counting other units", Replaced(kSmallSnapshot, "units=2", "units=3")},
      {"end counting other defenses", Replaced(kSmallSnapshot, "defenses=1", "defenses=0")},
      {"end without defenses in version 4", Replaced(kSmallSnapshot, " defenses=1", "")},
      {"defense line in version 3",
       Replaced(OlderVersion(3), "end units", LineOf(kSmallSnapshot, "defense") + "end units")},
      {"defenses key in version 3", Replaced(OlderVersion(3), "units=2", "units=2 defenses=0")},
      {"class name in version 1", Replaced(OlderVersion(1), "name=\"Resolve\"", "name=\"Resolve\" class-name=\"\"")},
      {"known flags in version 2", Replaced(OlderVersion(2), "name=\"Resolve\"", "name=\"Resolve\" known-alliance=1")},
  };
  for (const auto& c : kRefused) {
    EXPECT_FALSE(TryReadBattleSnapshot(c.text).has_value()) << c.what;
  }
  // The same refusal through the other entry point, which throws where the Try form returns
  // nothing.
  EXPECT_THROW(ReadBattleSnapshot(Replaced(kSmallSnapshot, "picture=7", "picture=-1")), ParseError);
}

TEST(BattleSnapshotTest, TheReaderRefusesReferencesToNoUnitOfTheRightKindAndSquadronSizesOutOfRange) {
  const std::string character_line =
      "character family=0x30 id=0x9 side=alliance type-bits=0x0 type-index=-1 name=\"Vos\" class-name=\"\" "
      "known-alliance=1 known-empire=1 ship=0 major=1 admiral=1 commander=0 injured=0 leadership=70 combat=5\n";
  // The character goes before the defense line because units have to come before defenses.
  const std::string with_character = Replaced(kSmallSnapshot, "defense family", character_line + "defense family");
  // The end line has to count the added unit, or the text would be refused for its count and not
  // for the reference under test.
  const std::string with_character_counted = Replaced(with_character, "units=2", "units=3");
  // Shows that the changed base reads, so that the two character cases below fail for their
  // reference alone.
  ASSERT_TRUE(TryReadBattleSnapshot(with_character_counted).has_value());
  // References are unit indices from 0: the ship is 0, the squadron 1 and the added character 2. A
  // carrier of 2 in the text of two units is therefore the first index past the end, and a carrier
  // of 1 makes the squadron its own carrier.
  const struct {
    const char* what;
    std::string text;
  } kRefused[] = {
      {"carrier past the units", Replaced(kSmallSnapshot, "carrier=0", "carrier=2")},
      {"carrier below -1", Replaced(kSmallSnapshot, "carrier=0", "carrier=-2")},
      {"carrier that is a squadron", Replaced(kSmallSnapshot, "carrier=0", "carrier=1")},
      {"character aboard a squadron", Replaced(with_character_counted, "ship=0 major", "ship=1 major")},
      {"character aboard no unit", Replaced(with_character_counted, "ship=0 major", "ship=99 major")},
      {"negative squadron size", Replaced(kSmallSnapshot, "squad-size=6", "squad-size=-1")},
      {"squadron larger than any",
       Replaced(kSmallSnapshot, "squad-size=6", "squad-size=" + std::to_string(kMaxSquadronCraft + 1))},
      // The bound before, which let a saved battle stall its load for an hour.
      {"squadron of 4096", Replaced(kSmallSnapshot, "squad-size=6", "squad-size=4096")},
  };
  for (const auto& c : kRefused) {
    EXPECT_FALSE(TryReadBattleSnapshot(c.text).has_value()) << c.what;
  }
  // The accepted neighbours of the refused values: -1 means aboard nothing, for a squadron as for
  // a character, and the largest squadron size is itself allowed.
  EXPECT_TRUE(TryReadBattleSnapshot(Replaced(kSmallSnapshot, "carrier=0", "carrier=-1")).has_value());
  EXPECT_TRUE(TryReadBattleSnapshot(
                  Replaced(kSmallSnapshot, "squad-size=6", "squad-size=" + std::to_string(kMaxSquadronCraft)))
                  .has_value());
  EXPECT_TRUE(TryReadBattleSnapshot(Replaced(with_character_counted, "ship=0 major", "ship=-1 major")).has_value());
}

TEST(BattleSnapshotTest, TheReaderRefusesMoreUnitsThanASystemCanGather) {
  BattleSetup setup;
  for (size_t i = 0; i < kMaxBattleUnits; ++i) setup.units.push_back(test::BattleShip(i % 2 == 0 ? 0 : 1));
  const std::optional<BattleSetup> full = TryReadBattleSnapshot(WriteBattleSnapshot(setup));
  // Exactly the bound has to read, so the refusal below comes from the one unit added.
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->units.size(), kMaxBattleUnits);

  setup.units.push_back(test::BattleShip(0));
  std::string error;
  EXPECT_FALSE(TryReadBattleSnapshot(WriteBattleSnapshot(setup), &error).has_value());
  // The frame's four lines, then the units: the one past the bound is named.
  EXPECT_NE(error.find("line " + std::to_string(4 + kMaxBattleUnits + 1) + ": more than the 512 units"),
            std::string::npos)
      << error;
}

// The craft of all squadrons together are bounded too: as many full squadrons as make kMaxBattleCraft
// read, one craft more does not, and the unit past the bound is named.
TEST(BattleSnapshotTest, TheReaderRefusesMoreCraftThanASystemCanGather) {
  BattleSetup setup;
  setup.units.push_back(test::BattleShip(0));
  // The division has to leave no remainder: otherwise the full squadrons would stop short of the
  // bound and the single craft added later could still fit.
  constexpr int64_t kFullSquadrons = kMaxBattleCraft / kMaxSquadronCraft;
  for (int64_t i = 0; i < kFullSquadrons; ++i) {
    setup.units.push_back(test::BattleSquadron(0, -1));
    std::get<SquadronSetup>(setup.units.back().payload).squadSize = kMaxSquadronCraft;
  }
  std::string error;
  ASSERT_TRUE(TryReadBattleSnapshot(WriteBattleSnapshot(setup), &error).has_value()) << error;

  setup.units.push_back(test::BattleSquadron(1, -1));
  std::get<SquadronSetup>(setup.units.back().payload).squadSize = 1;
  EXPECT_FALSE(TryReadBattleSnapshot(WriteBattleSnapshot(setup), &error).has_value());
  // This message counts units from 0, unlike the line numbers above, which start at 1. The ship is
  // unit 0 and the full squadrons are units 1 to kFullSquadrons, so the squadron of one craft is
  // the next.
  EXPECT_NE(error.find("unit " + std::to_string(kFullSquadrons + 1) + ": more than the 8192 craft"),
            std::string::npos)
      << error;
}

}  // namespace
}  // namespace qor::battle
