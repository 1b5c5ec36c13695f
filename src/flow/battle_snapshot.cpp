// The text battle snapshot's writer and strict reader.
#include "flow/battle_snapshot.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <type_traits>
#include <variant>

namespace qor::battle {
namespace {

// Turns a battle description into line-based text and back. The text is a header with the format
// version, a battle line, two side lines, one line per unit, then per defence, and an end line
// with the counts. Reading walks the same order and throws ParseError at the first departure. A
// line is parsed into a map of keys and values, and the Take methods remove what they read, so a
// leftover is an unknown key. The unit bodies' field lists are templates shared by writer and
// reader. References between units are checked last, once the whole list is known.
constexpr std::string_view kHeaderWord = "qorvessan-battle-snapshot";
// The position of a word is the unit's kind number: the writer indexes the list with Kind() and
// the reader hands the position to EmptyBody, so the order has to match both.
constexpr std::string_view kUnitKindWords[] = {"ship", "squadron", "character", "passenger", "ossarak"};
// The position of a word is the weapon number stored in a defence: the writer indexes with it and
// TakeWeapon returns it.
constexpr std::string_view kWeaponWords[] = {"arclance", "ion", "laser"};

// Being noreturn lets the Take methods that return a value end in a refusal without a return after
// it.
[[noreturn]] void Refuse(std::string reason) { throw ParseError(reason); }

// Quote and backslash get a backslash before them, and bytes outside 0x20 to 0x7E become two hex
// digits: a line feed is written as \x0a. A name holding one therefore cannot cut its line in two.
std::string Quoted(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : bytes) {
    // Where char is signed, a byte above 0x7F would be negative and its shifted value would index
    // before the start of kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

template <class Int>
std::string Decimal(Int value) {
  // The longest 64-bit decimal takes 20 characters, sign included, so the conversion fits and its
  // error code needs no check.
  char digits[24];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

std::string Hex(uint32_t value) {
  // Eight digits are the most a 32-bit value needs. Nothing is padded: 26 gives 0x1a and 0 gives
  // 0x0.
  char digits[16];
  return "0x" + std::string(digits, std::to_chars(digits, digits + sizeof digits, value, 16).ptr);
}

// Reads a whole value as a float the way the format defines it: standard extraction in the classic locale.
bool ReadFloat(std::string_view text, float* value) {
  std::istringstream in{std::string(text)};
  // A new stream starts with the program's global locale, which may expect a decimal comma; the
  // text must read the same everywhere.
  in.imbue(std::locale::classic());
  float read = 0;
  in >> read;
  // Extraction also fails on a number too large for a float, not just on text that is no number.
  if (in.fail()) return false;
  // Text after the number refuses the whole value, so 1.5x is not read as 1.5.
  if (in.peek() != std::char_traits<char>::eof()) return false;
  *value = read;
  return true;
}

// The shortest general-format text (1 to 9 significant digits) that reads back as the same float.
std::string FloatText(float value) {
  char digits[48];
  std::string text;
  // Nine significant digits tell any two finite floats apart, so the loop reaches a match for them
  // by its last round. 0.1f stops at one digit as 0.1; a third needs eight, 0.33333334, because
  // 0.3333333 reads back as a neighbouring float.
  for (int precision = 1; precision <= 9; ++precision) {
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, precision).ptr;
    text.assign(digits, end);
    float back = 0;
    // The test goes through ReadFloat, the same routine the reader uses, so a match here means the
    // file gives back this value.
    if (ReadFloat(text, &back) && back == value) break;
  }
  return text;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The character must already have passed a digit test; anything else would fall through to the
// last line and give a meaningless number.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Digits of one base making up the whole text, at least one, whose value does not pass `limit`; the sum
// is refused as soon as it passes, so no run of digits overflows it.
bool ReadDigits(std::string_view text, int base, uint64_t limit, uint64_t* value) {
  // With this, a bare 0x or a lone minus sign is no number, since the callers strip those before
  // they get here.
  if (text.empty()) return false;
  uint64_t sum = 0;
  for (const char c : text) {
    const bool digit = base == 16 ? IsHexDigit(c) : (c >= '0' && c <= '9');
    if (!digit) return false;
    // The limits passed in here are below 2^32, so the sum before this step is too, and sixteen
    // times it plus 15 stays far inside 64 bits.
    sum = sum * static_cast<uint64_t>(base) + static_cast<uint64_t>(HexDigit(c));
    if (sum > limit) return false;
  }
  *value = sum;
  return true;
}

// The signed rule: an optional "0x" choosing base 16, an optional "-", then digits of the base, within
// the signed 32-bit range (so 0x80000000 is refused).
bool ReadSigned(std::string_view text, int32_t* value) {
  // The base prefix comes before the sign: 0x-10 reads as -16, while -0x10 is refused because the
  // x is no decimal digit.
  const bool hex = text.starts_with("0x");
  if (hex) text.remove_prefix(2);
  const bool negative = text.starts_with("-");
  if (negative) text.remove_prefix(1);
  // The negative side reaches one further, to 2^31, so -2147483648 is accepted and 2147483648 is
  // not. The sign is applied in 64 bits because 2^31 itself does not fit the result type.
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  uint64_t number = 0;
  if (!ReadDigits(text, hex ? 16 : 10, limit, &number)) return false;
  *value = static_cast<int32_t>(negative ? -static_cast<int64_t>(number) : static_cast<int64_t>(number));
  return true;
}

// One line's writer: the kind word, then " key=value" per token.
class LineWriter {
 public:
  // The kind word goes out on construction and the line feed on destruction, so a line ends where
  // its writer's scope closes. Two writers on the same string must not be alive together.
  LineWriter(std::string& out, std::string_view kind) : out_(out) { out_ += kind; }
  ~LineWriter() { out_ += '\n'; }

  // Nothing is escaped here: the text must hold no blank unless it is already quoted, or the
  // reader would cut the token short.
  void Raw(std::string_view key, std::string_view text) {
    out_ += ' ';
    out_ += key;
    out_ += '=';
    out_ += text;
  }
  void String(std::string_view key, const std::string& value) { Raw(key, Quoted(value)); }
  void Unsigned(std::string_view key, uint32_t value) { Raw(key, Decimal(value)); }
  void Int(std::string_view key, int32_t value) { Raw(key, Decimal(value)); }
  void HexValue(std::string_view key, uint32_t value) { Raw(key, Hex(value)); }
  // A non-zero value is written as 1, because the reader takes nothing but 0 and 1.
  void Flag(std::string_view key, uint8_t value) { Raw(key, value != 0 ? "1" : "0"); }
  void Side(std::string_view key, uint8_t value) { Raw(key, value != 0 ? "empire" : "alliance"); }
  void Float(std::string_view key, float value) { Raw(key, FloatText(value)); }
  void Arc(std::string_view key, const ArcTriple& value) {
    Raw(key, Decimal(value.arclance) + "/" + Decimal(value.ion) + "/" + Decimal(value.laser));
  }

 private:
  std::string& out_;
};

// The reader's side of the body lists (Int, Flag and Arc, as the writer has them): each field taken from the line.
class LineReader {
 public:
  // Holds a reference, so the line must outlive the reader. The fields it takes disappear from
  // that line, which is what makes the later ExpectEmpty work.
  explicit LineReader(SnapshotLine& line) : line_(line) {}
  void Int(std::string_view key, int32_t& value) { value = line_.TakeSigned(key); }
  void Flag(std::string_view key, uint8_t& value) { value = line_.TakeFlag(key); }
  void Arc(std::string_view key, ArcTriple& value) { value = line_.TakeTriple(key); }

 private:
  SnapshotLine& line_;
};

// The body keys of each unit kind, in the order a line holds them. Ships and squadrons share the guns of
// the four arcs and the ranges.
template <class Fields, class Armed>
void ArcFields(Fields& f, Armed& s) {
  // One token per arc with three numbers in the order arclance, ion, laser, so 3/0/1 is three
  // arclance, no ion and one laser.
  f.Arc("fore", s.fore);
  f.Arc("aft", s.aft);
  f.Arc("port", s.port);
  f.Arc("starboard", s.starboard);
  f.Arc("range", s.range);
}

// The order here fixes the order written; the reader looks fields up by key and accepts them in
// another order. A missing key is refused, so adding or renaming one makes existing files
// unreadable unless the read depends on the version.
template <class Fields, class Ship>
void ShipFields(Fields& f, Ship& s) {
  f.Int("hull-max", s.hullMax);
  f.Int("hull", s.hull);
  f.Int("shield-max", s.shieldMax);
  f.Int("sublight", s.sublight);
  f.Int("maneuverability", s.maneuverability);
  f.Int("detection", s.detection);
  f.Int("hyperdrive", s.hyperdrive);
  f.Int("hyperdrive-backup", s.hyperdriveBackup);
  f.Int("shield-recharge", s.shieldRecharge);
  f.Int("weapon-recharge", s.weaponRecharge);
  f.Int("damage-control", s.damageControl);
  f.Int("tractor-power", s.tractorPower);
  f.Int("tractor-range", s.tractorRange);
  f.Int("gravity-well", s.gravityWell);
  f.Int("interdiction", s.interdiction);
  f.Int("fighter-capacity", s.fighterCapacity);
  f.Int("hangar-free", s.hangarFree);
  f.Int("troop-capacity", s.troopCapacity);
  f.Int("grid-total", s.gridTotal);
  ArcFields(f, s);
  f.Int("crit-speed", s.critSpeed);
  f.Int("crit-shield", s.critShield);
  f.Int("crit-weapon", s.critWeapon);
  f.Int("crit-tractor", s.critTractor);
  f.Int("crit-hyperdrive", s.critHyperdrive);
  f.Int("crit-hyperdrive-backup", s.critHyperdriveBackup);
}

template <class Fields, class Squadron>
void SquadronFields(Fields& f, Squadron& s) {
  // A position in the unit list, or -1 for none. The value is taken as it stands here and checked
  // in CheckReferences, as the ship named may come on a later line.
  f.Int("carrier", s.carrier);
  f.Int("squad-size", s.squadSize);
  f.Int("current-size", s.currentSize);
  f.Int("shield", s.shield);
  f.Int("sublight", s.sublight);
  f.Int("maneuverability", s.maneuverability);
  f.Int("detection", s.detection);
  f.Int("hyperdrive", s.hyperdrive);
  f.Int("hyperdrive-backup", s.hyperdriveBackup);
  f.Int("torpedoes", s.torpedoes);
  f.Int("torpedo-range", s.torpedoRange);
  ArcFields(f, s);
}

template <class Fields, class Character>
void CharacterFields(Fields& f, Character& c) {
  // A position in the unit list under the same rule as a squadron's carrier.
  f.Int("ship", c.ship);
  f.Flag("major", c.major);
  f.Flag("admiral", c.admiral);
  f.Flag("commander", c.commander);
  f.Flag("injured", c.injured);
  f.Int("leadership", c.leadership);
  f.Int("combat", c.combat);
}

template <class Fields, class Passenger>
void PassengerFields(Fields& f, Passenger& p) {
  // Also a position in the unit list, or -1 for none.
  f.Int("ship", p.ship);
  f.Flag("troops", p.troops);
}

// The body behind the kind word ossarak, the last in the word list and the default case of
// EmptyBody.
template <class Fields, class Station>
void StationFields(Fields& f, Station& s) {
  f.Flag("completed", s.completed);
  f.Flag("shield-facility", s.shieldFacility);
  f.Int("hull-max", s.hullMax);
  f.Int("hull", s.hull);
  f.Int("hangar-free", s.hangarFree);
}

// Calls `fields` with the body's field list for the payload the unit holds.
template <class Fields, class Payload>
void BodyFields(Fields& f, Payload& payload) {
  // The body arrives const when writing and mutable when reading, which is how one list serves
  // both directions. Its const is stripped before the type tests, or none of them would match
  // while writing.
  std::visit(
      [&f](auto& body) {
        using Body = std::remove_const_t<std::remove_reference_t<decltype(body)>>;
        // The tests run at compile time, so a field list is instantiated just for the body type it
        // belongs to. A payload type without a test here would add no fields.
        if constexpr (std::is_same_v<Body, ShipSetup>) ShipFields(f, body);
        if constexpr (std::is_same_v<Body, SquadronSetup>) SquadronFields(f, body);
        if constexpr (std::is_same_v<Body, CharacterSetup>) CharacterFields(f, body);
        if constexpr (std::is_same_v<Body, PassengerSetup>) PassengerFields(f, body);
        if constexpr (std::is_same_v<Body, StationSetup>) StationFields(f, body);
      },
      payload);
}

// The signed numbers family, id and type bits go out as their 32-bit pattern: -1 becomes
// 0xffffffff, and the cast after TakeHex turns it back into -1.
void WriteIdentity(LineWriter& line, const SetupCommon& identity) {
  line.HexValue("family", static_cast<uint32_t>(identity.family));
  line.HexValue("id", static_cast<uint32_t>(identity.id));
  line.Side("side", identity.side);
  line.HexValue("type-bits", static_cast<uint32_t>(identity.typeBits));
  line.Int("type-index", identity.typeIndex);
  line.String("name", identity.name);
  line.String("class-name", identity.className);
  line.Flag("known-alliance", identity.knownAlliance);
  line.Flag("known-empire", identity.knownEmpire);
}

void WriteSide(std::string& out, std::string_view kind, const SideParams& side) {
  LineWriter line(out, kind);
  line.Float("withdraw", side.withdrawRatio);
  line.Flag("can-retreat", side.canRetreat);
  line.Float("retreat-days", side.retreatDays);
  line.Flag("human", side.human);
}

// The identity of a record read from a file: type index -1 and known to both sides unless it says more.
void ReadIdentity(SnapshotLine& line, SetupCommon& identity) {
  // The known flags set below keep their 1 for versions 1 and 2, whose lines are read without
  // those keys; the type index is overwritten in each version.
  identity.typeIndex = -1;
  identity.knownAlliance = 1;
  identity.knownEmpire = 1;
  identity.family = static_cast<int32_t>(line.TakeHex("family"));
  identity.id = static_cast<int32_t>(line.TakeHex("id"));
  identity.side = line.TakeSide("side");
  identity.typeBits = static_cast<int32_t>(line.TakeHex("type-bits"));
  identity.typeIndex = line.TakeSigned("type-index");
  identity.name = line.Take("name");
  // A key newer than the file's version is not taken, so it stays in the map and the line is
  // refused as having an unknown key.
  if (line.version >= 2) identity.className = line.Take("class-name");
  if (line.version >= 3) {
    identity.knownAlliance = line.TakeFlag("known-alliance");
    identity.knownEmpire = line.TakeFlag("known-empire");
  }
}

void ReadSide(SnapshotLine line, std::string_view kind, SideParams& side) {
  if (line.kind != kind)
    Refuse("line " + std::string(kind == "alliance" ? "3" : "4") + " is not the " + std::string(kind) + " line");
  side.withdrawRatio = line.TakeFloat("withdraw");
  side.canRetreat = line.TakeFlag("can-retreat");
  side.retreatDays = line.TakeFloat("retreat-days");
  side.human = line.TakeFlag("human");
  line.ExpectEmpty();
}

// The payload has to hold the right body before BodyFields runs, because that picks its field list
// by the type currently held.
UnitSetupPayload EmptyBody(size_t kind) {
  switch (kind) {
    case 0:
      return ShipSetup{};
    case 1:
      return SquadronSetup{};
    case 2:
      return CharacterSetup{};
    case 3:
      return PassengerSetup{};
    default:
      return StationSetup{};
  }
}

// Whether a unit may hold others aboard: a capital ship or a battle station.
bool CanCarry(const BattleUnitSetup& unit) { return unit.Ship() != nullptr || unit.Station() != nullptr; }

// An index into the unit list that must name a ship or station, or be -1 for none.
void CheckAboard(const BattleSetup& setup, size_t unit, std::string_view key, int32_t index) {
  // With a ship as unit 0 and a squadron as unit 1, the squadron's carrier may be -1 or 0; 1 names
  // the squadron itself and 2 lies past the end, so both are refused.
  if (index == -1) return;
  if (index >= 0 && static_cast<size_t>(index) < setup.units.size() && CanCarry(setup.units[index])) return;
  Refuse("unit " + std::to_string(unit) + ": " + std::string(key) + "=" + std::to_string(index) +
         " names no ship or battle station");
}

// What the format cannot say by itself: the references between units and the squadron sizes, each and
// all together (the set-up's bounds, battle_setup.h).
void CheckReferences(const BattleSetup& setup) {
  // The total of squadron sizes so far, in 64 bits.
  int64_t craft = 0;
  for (size_t i = 0; i < setup.units.size(); ++i) {
    const BattleUnitSetup& unit = setup.units[i];
    if (const SquadronSetup* squadron = unit.Squadron()) {
      CheckAboard(setup, i, "carrier", squadron->carrier);
      // Each size is checked before it joins the total, so a negative one cannot lower the sum and
      // hide an excess elsewhere.
      if (squadron->squadSize < 0 || squadron->squadSize > kMaxSquadronCraft) {
        Refuse("unit " + std::to_string(i) + ": squad-size " + std::to_string(squadron->squadSize) +
               " is out of range");
      }
      craft += squadron->squadSize;
      if (craft > kMaxBattleCraft) {
        Refuse("unit " + std::to_string(i) + ": more than the " + std::to_string(kMaxBattleCraft) +
               " craft a system can gather");
      }
    } else if (const CharacterSetup* character = unit.Character()) {
      CheckAboard(setup, i, "ship", character->ship);
    } else if (const PassengerSetup* passenger = unit.Passenger()) {
      CheckAboard(setup, i, "ship", passenger->ship);
    }
  }
}

// The lines of a text, one at a time: cut at every line feed; a final line feed ends the last line and
// starts no empty one. Taken one by one so that a text of line feeds alone costs no list of lines.
class LineCursor {
 public:
  // Holds a view, so the text must outlive the cursor and the lines it hands out.
  explicit LineCursor(std::string_view text) : rest_(text) {}
  bool Done() const { return rest_.empty(); }
  // The next line; the lines read so far are counted for messages.
  std::string_view Next() {
    const size_t end = rest_.find('\n');
    const std::string_view line = rest_.substr(0, end);
    // The line feed is dropped with its line. From "a", line feed, "b" the first call leaves "b"
    // and the second leaves nothing, which Done reports.
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    ++number_;
    return line;
  }
  // Fewer than five lines are no snapshot.
  std::string_view NextOfFrame() {
    // Used for the header, the battle line, the two sides and the first line after them, which
    // together make the five.
    if (Done()) Refuse("fewer than five lines");
    return Next();
  }
  size_t Number() const { return number_; }

 private:
  std::string_view rest_;
  size_t number_ = 0;
};

}  // namespace

std::string SnapshotLine::Take(std::string_view key) {
  const auto found = values.find(key);
  if (found == values.end()) Refuse(kind + " line: no " + std::string(key));
  // The value is moved out before the entry is erased. Taking the same key a second time is
  // refused as missing.
  std::string value = std::move(found->second);
  values.erase(found);
  return value;
}

// Accepts decimal or 0x hexadecimal, unlike TakeHex, which insists on the prefix. A minus sign is
// refused in both.
uint32_t SnapshotLine::TakeUnsigned(std::string_view key) {
  const std::string value = Take(key);
  const std::string_view text = value;
  uint64_t number = 0;
  const bool hex = text.starts_with("0x");
  if (!ReadDigits(hex ? text.substr(2) : text, hex ? 16 : 10, std::numeric_limits<uint32_t>::max(), &number)) {
    Refuse(kind + " line: " + std::string(key) + " is not an unsigned 32-bit number");
  }
  return static_cast<uint32_t>(number);
}

int32_t SnapshotLine::TakeSigned(std::string_view key) {
  int32_t number = 0;
  // The string from Take is a temporary that lives until the end of this condition, long enough
  // for the view passed to ReadSigned.
  if (!ReadSigned(Take(key), &number)) Refuse(kind + " line: " + std::string(key) + " is not a signed 32-bit number");
  return number;
}

uint32_t SnapshotLine::TakeHex(std::string_view key) {
  const std::string value = Take(key);
  std::string_view text = value;
  uint64_t number = 0;
  // The prefix test must come first: on a text shorter than two characters substr(2) would throw
  // out_of_range instead of the ParseError callers expect.
  if (!text.starts_with("0x") || !ReadDigits(text.substr(2), 16, std::numeric_limits<uint32_t>::max(), &number)) {
    Refuse(kind + " line: " + std::string(key) + " is not a 0x hexadecimal 32-bit number");
  }
  return static_cast<uint32_t>(number);
}

uint8_t SnapshotLine::TakeFlag(std::string_view key) {
  // Compared as text, so 01 or true is refused even though it could be taken to mean 1.
  const std::string value = Take(key);
  if (value == "0") return 0;
  if (value == "1") return 1;
  Refuse(kind + " line: " + std::string(key) + " is not 0 or 1");
}

uint8_t SnapshotLine::TakeSide(std::string_view key) {
  const std::string value = Take(key);
  if (value == "alliance") return 0;
  if (value == "empire") return 1;
  Refuse(kind + " line: " + std::string(key) + " is not alliance or empire");
}

uint8_t SnapshotLine::TakeWeapon(std::string_view key) {
  const std::string value = Take(key);
  for (uint8_t weapon = 0; weapon < std::size(kWeaponWords); ++weapon) {
    if (value == kWeaponWords[weapon]) return weapon;
  }
  Refuse(kind + " line: " + std::string(key) + " names no weapon");
}

ArcTriple SnapshotLine::TakeTriple(std::string_view key) {
  const std::string value = Take(key);
  const std::string_view text = value;
  const size_t first = text.find('/');
  // Without a first slash the search is skipped and the not-found value carried over; adding one
  // to it would wrap to 0 and search from the start again.
  const size_t second = first == std::string_view::npos ? first : text.find('/', first + 1);
  ArcTriple triple;
  // The slash tests stand before the substr calls, which need both positions. For 3/0/-1 the
  // slashes are at 1 and 3, so the parts are 3, 0 and -1; a third slash is refused.
  if (second == std::string_view::npos || text.find('/', second + 1) != std::string_view::npos ||
      !ReadSigned(text.substr(0, first), &triple.arclance) ||
      !ReadSigned(text.substr(first + 1, second - first - 1), &triple.ion) ||
      !ReadSigned(text.substr(second + 1), &triple.laser)) {
    Refuse(kind + " line: " + std::string(key) + " is not three signed numbers");
  }
  return triple;
}

float SnapshotLine::TakeFloat(std::string_view key) {
  const std::string value = Take(key);
  float number = 0;
  if (!ReadFloat(value, &number)) Refuse(kind + " line: " + std::string(key) + " is not a number");
  return number;
}

void SnapshotLine::ExpectEmpty() const {
  // Must run after the line's last Take, since a field not yet taken would be reported as unknown.
  if (!values.empty()) Refuse(kind + " line: unknown key " + values.begin()->first);
}

SnapshotLine ParseSnapshotLine(std::string_view line) {
  SnapshotLine parsed;
  const size_t blank = line.find(' ');
  parsed.kind = std::string(line.substr(0, blank));
  // A line without a blank is a kind word with no values; its missing keys are reported when they
  // are taken.
  if (blank == std::string_view::npos) return parsed;
  size_t at = blank + 1;
  while (at < line.size()) {
    // In "end units=2 defenses=0" the first key starts at 4 and its equals sign is at 9, giving
    // units; the value ends at the blank at 11 and the next key starts at 12. A stray word without
    // an equals sign becomes part of the following key, which then matches no known one.
    const size_t equals = line.find('=', at);
    if (equals == std::string_view::npos || equals == at) Refuse(parsed.kind + " line: a token without a key");
    std::string key(line.substr(at, equals - at));
    at = equals + 1;
    std::string value;
    // Quotes let a value hold blanks and equals signs. An opening quote counts just at the start
    // of a value; further in, it is an ordinary character.
    if (at < line.size() && line[at] == '"') {
      ++at;
      for (;;) {
        if (at >= line.size()) Refuse(parsed.kind + " line: " + key + " has no closing quote");
        const char c = line[at++];
        if (c == '"') break;
        if (c != '\\') {
          value += c;
          continue;
        }
        if (at >= line.size()) Refuse(parsed.kind + " line: " + key + " ends inside an escape");
        const char escaped = line[at++];
        if (escaped == '"' || escaped == '\\') {
          value += escaped;
        } else if (escaped == 'x' && at + 1 < line.size() && IsHexDigit(line[at]) && IsHexDigit(line[at + 1])) {
          value += static_cast<char>(HexDigit(line[at]) * 16 + HexDigit(line[at + 1]));
          at += 2;
        } else {
          Refuse(parsed.kind + " line: " + key + " has a bad escape");
        }
      }
    } else {
      // An unquoted value runs to the next blank or, when there is none, to the end of the line.
      // It may be empty, which the number readers refuse later.
      const size_t end = std::min(line.find(' ', at), line.size());
      value = std::string(line.substr(at, end - at));
      at = end;
    }
    if (at < line.size()) {
      // Can fail just after a closing quote, as an unquoted value stops at a blank or the end. One
      // blank is skipped; a second would become the start of the next key.
      if (line[at] != ' ') Refuse(parsed.kind + " line: " + key + " runs into the next token");
      ++at;
    }
    // Inserting leaves an existing entry alone and reports it, so a repeated key is refused rather
    // than one value silently winning.
    if (!parsed.values.emplace(std::move(key), std::move(value)).second) Refuse(parsed.kind + " line: a key twice");
  }
  return parsed;
}

std::string WriteBattleSnapshot(const BattleSetup& setup) {
  std::string out;
  out += kHeaderWord;
  out += ' ';
  // The reader expects a single digit after the word, so the version has to stay below 10 while
  // the header check is as it is.
  out += Decimal(kSnapshotVersion);
  out += '\n';
  {
    // The block around this writer closes the line before the next one begins on the same string.
    LineWriter line(out, "battle");
    line.String("system", setup.systemName);
    line.Unsigned("picture", static_cast<uint32_t>(setup.picture));
    line.Flag("destroyed", setup.systemDestroyed);
    line.Side("held-first", setup.heldFirst);
    line.Int("control", setup.control);
    line.Flag("opponent-ai", setup.opponentAi);
    line.Int("human-is-not-alliance", setup.humanIsNotAlliance);
    line.Unsigned("seed", setup.seed);
  }
  WriteSide(out, "alliance", setup.sideParams[0]);
  WriteSide(out, "empire", setup.sideParams[1]);
  for (const BattleUnitSetup& unit : setup.units) {
    const uint8_t kind = unit.Kind();
    // Keeps the index inside the word list. A bad description to write is the caller's error and
    // raises invalid_argument, not the ParseError that bad text raises.
    if (kind >= std::size(kUnitKindWords)) throw std::invalid_argument("a battle unit without a kind");
    LineWriter line(out, kUnitKindWords[kind]);
    WriteIdentity(line, unit);
    BodyFields(line, unit.payload);
  }
  // Defences follow the units because the reader refuses a unit line once a defence has been read.
  for (const BattleDefenseSetup& defense : setup.defenses) {
    if (defense.weapon >= std::size(kWeaponWords)) throw std::invalid_argument("a planetary defense without a weapon");
    LineWriter line(out, "defense");
    WriteIdentity(line, defense);
    line.Raw("weapon", kWeaponWords[defense.weapon]);
    line.Int("attack", defense.attack);
  }
  {
    LineWriter line(out, "end");
    // The counts let the reader notice an object line that was lost or added in the middle of the
    // text.
    line.Int("units", static_cast<int32_t>(setup.units.size()));
    line.Int("defenses", static_cast<int32_t>(setup.defenses.size()));
  }
  return out;
}

BattleSetup ReadBattleSnapshot(std::string_view text) {
  if (text.empty()) Refuse("an empty snapshot");
  LineCursor lines(text);
  const std::string_view header = lines.NextOfFrame();
  // The size must be the word plus a blank and one digit, so trailing text or a two-digit version
  // is refused. The checks on the last character then bound the digit from 1 to the current
  // version.
  if (header.size() != kHeaderWord.size() + 2 || !header.starts_with(kHeaderWord) ||
      header[kHeaderWord.size()] != ' ' || header.back() < '1' || header.back() > '0' + kSnapshotVersion) {
    Refuse("not a battle snapshot header of version 1 to " + std::to_string(kSnapshotVersion));
  }
  const int version = header.back() - '0';
  // Stamps the file's version on the parsed line, where ReadIdentity looks to decide which keys to
  // take.
  auto parse = [version](std::string_view line) {
    SnapshotLine parsed = ParseSnapshotLine(line);
    parsed.version = version;
    return parsed;
  };

  BattleSetup setup;
  {
    SnapshotLine line = parse(lines.NextOfFrame());
    if (line.kind != "battle") Refuse("line 2 is not the battle line");
    setup.systemName = line.Take("system");
    setup.picture = static_cast<int32_t>(line.TakeUnsigned("picture"));
    setup.systemDestroyed = line.TakeFlag("destroyed");
    setup.heldFirst = line.TakeSide("held-first");
    setup.control = line.TakeSigned("control");
    setup.opponentAi = line.TakeFlag("opponent-ai");
    setup.humanIsNotAlliance = line.TakeSigned("human-is-not-alliance");
    setup.seed = line.TakeUnsigned("seed");
    line.ExpectEmpty();
  }
  ReadSide(parse(lines.NextOfFrame()), "alliance", setup.sideParams[0]);
  ReadSide(parse(lines.NextOfFrame()), "empire", setup.sideParams[1]);

  // Every line between the sides and the last is an object line; the last is the end line.
  std::string_view last = lines.NextOfFrame();
  // One line is held back, because a line is known to be an object only once another follows it.
  // With five lines the loop does not run and the fifth is the end line; with six, the fifth is
  // parsed as an object and the sixth held.
  while (!lines.Done()) {
    // Taken before the next line is read, while the cursor's count is still that of the line about
    // to be parsed.
    const size_t at = lines.Number();
    SnapshotLine line = parse(last);
    last = lines.Next();
    size_t kind = 0;
    while (kind < std::size(kUnitKindWords) && line.kind != kUnitKindWords[kind]) ++kind;
    if (kind < std::size(kUnitKindWords)) {
      if (!setup.defenses.empty()) Refuse("line " + std::to_string(at) + ": a unit after the defenses");
      // Tested before the unit is read and added, so the list stops at the limit however long the
      // text is.
      if (setup.units.size() == kMaxBattleUnits) {
        Refuse("line " + std::to_string(at) + ": more than the " + std::to_string(kMaxBattleUnits) +
               " units a system can gather");
      }
      BattleUnitSetup unit;
      ReadIdentity(line, unit);
      unit.payload = EmptyBody(kind);
      LineReader fields(line);
      BodyFields(fields, unit.payload);
      setup.units.push_back(std::move(unit));
    } else if (line.kind == "defense" && version >= 4) {
      BattleDefenseSetup defense;
      ReadIdentity(line, defense);
      defense.weapon = line.TakeWeapon("weapon");
      defense.attack = line.TakeSigned("attack");
      setup.defenses.push_back(std::move(defense));
    } else {
      Refuse("line " + std::to_string(at) + ": unknown kind \"" + line.kind + "\"");
    }
    line.ExpectEmpty();
  }

  SnapshotLine end = parse(last);
  if (end.kind != "end") Refuse("the last line is not the end line");
  const int32_t units = end.TakeSigned("units");
  // An end line before version 4 has no defence count, and 0 matches the empty list such a file
  // must have.
  const int32_t defenses = version >= 4 ? end.TakeSigned("defenses") : 0;
  end.ExpectEmpty();
  if (units < 0 || static_cast<size_t>(units) != setup.units.size()) Refuse("the end line counts other units");
  if (defenses < 0 || static_cast<size_t>(defenses) != setup.defenses.size()) {
    Refuse("the end line counts other defenses");
  }
  // Has to wait until the unit list is complete, because a unit may name a carrier that comes
  // later in the text.
  CheckReferences(setup);
  return setup;
}

// Just ParseError becomes an empty result; other exceptions, such as running out of memory, pass
// through. The error text is written on failure alone and may be null when the caller does not
// want it.
std::optional<BattleSetup> TryReadBattleSnapshot(std::string_view text, std::string* error) {
  try {
    return ReadBattleSnapshot(text);
  } catch (const ParseError& failure) {
    if (error != nullptr) *error = failure.what();
    return std::nullopt;
  }
}

}  // namespace qor::battle
