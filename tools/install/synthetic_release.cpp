// The synthetic release: invented rules tables and seed lists in text form, written as the binary data files.
#include "install/synthetic_release.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "core/base/file_error.h"
#include "core/base/save_stream.h"
#include "core/base/strstream.h"
#include "core/tables/dat_record.h"
#include "core/tables/data_table_file.h"
#include "core/tables/table.h"
#include "core/tables/table_entry.h"
#include "install/rule_parameters.h"

namespace qor::install {

namespace {

// ---------------------------------------------------------------------------------------------
// Rules tables. Each text is a title line (its second field the entry class), a column line, the
// "****" line ending the header, then one entry per line with the keys ascending.

// Chances in percent by a rating difference.
constexpr const char* kChanceLines =
    "-50,10\n"
    "0,50\n"
    "50,90\n";

// One rules table as source text. RulesText joins the fields in the order title, entry_class,
// columns, lines, so the struct holds no line breaks between them, while `lines` ends each of its
// rows with its own.
struct RulesTableText {
  // Numbers the file's name (13 gives RULES13.DAT), feeds the name id in BuildFiles and picks the
  // tables whose rows come from SyntheticParamLines, so it has to be unique within kRulesTables.
  int32_t table_id;
  const char* title;
  const char* entry_class;
  const char* columns;
  // Null just for tables 60 and 61, where RulesText takes another branch. A null in another row
  // would be appended to a std::string, which is undefined behaviour.
  const char* lines;
};

// The order here is the order of Files() and so of writing. Where a row holds a type code followed
// by an id, the pair names a record of the seed lists below: 0x2C,1 in table 1 is the Mine of list
// 1707, and 0x1C,1 in table 3 is the Fighter squadron of list 1703. Renumbering or removing a seed
// record therefore means changing these rows too.
const RulesTableText kRulesTables[] = {
    {1, "Facility of a new system of kind 0x90", "SeedTableEntry", "Draw,Type code,Record id",
     "0,0x2C,1\n"
     "60,0x2D,2\n"},
    {2, "Facility of a new system of kind 0x92", "SeedTableEntry", "Draw,Type code,Record id",
     "0,0x2D,2\n"
     "40,0x2C,1\n"},
    {3, "Side 1 forces at galaxy population", "SeedFamilyTableEntry",
     "Draw,Value,Type,Id,Type,Id,Count,Type,Id,Count",
     "1,1,0x14,1,0x10,1,2\n"
     "51,2,0x14,1,0x1C,1,3,0x10,1,1\n"},
    {4, "Side 2 forces at galaxy population", "SeedFamilyTableEntry",
     "Draw,Value,Type,Id,Type,Id,Count,Type,Id,Count",
     "1,1,0x14,2,0x10,2,2\n"
     "51,2,0x14,2,0x1C,1,3,0x10,2,1\n"},
    {5, "Effect of a system hit on a capital ship", "IntTableEntry", "Draw,Effect",
     "0,1\n15,2\n30,3\n45,4\n60,5\n75,6\n90,7\n"},
    {10, "Mission outcome chance A", "IntTableEntry", "Odds,Percent", kChanceLines},
    {11, "Mission outcome chance B", "IntTableEntry", "Odds,Percent", kChanceLines},
    {12, "Mission outcome chance C", "IntTableEntry", "Odds,Percent", kChanceLines},
    {13, "Duel chance", "IntTableEntry", "Rating difference,Percent", kChanceLines},
    {20, "Diplomacy success", "IntTableEntry", "Difference,Level", kChanceLines},
    {21, "Rescue success", "IntTableEntry", "Difference,Level", kChanceLines},
    {22, "Sabotage success", "IntTableEntry", "Difference,Level", kChanceLines},
    {23, "Espionage success", "IntTableEntry", "Difference,Level", kChanceLines},
    {24, "Recruitment success", "IntTableEntry", "Difference,Level", kChanceLines},
    {25, "Abduction success", "IntTableEntry", "Difference,Level", kChanceLines},
    {26, "Incitement success", "IntTableEntry", "Difference,Level", kChanceLines},
    {27, "Battle-station sabotage success", "IntTableEntry", "Difference,Level", kChanceLines},
    {28, "Subdual success", "IntTableEntry", "Difference,Level", kChanceLines},
    {29, "Assassination success", "IntTableEntry", "Difference,Level", kChanceLines},
    {40, "System unrest outcome A", "IntTableEntry", "Score,Outcome", "0,0\n50,1\n80,2\n"},
    {41, "System unrest outcome B", "IntTableEntry", "Score,Outcome", "0,0\n50,1\n80,2\n"},
    {42, "Detail level of a reveal", "IntTableEntry", "Draw,Level", "0,1\n50,2\n90,3\n"},
    {43, "Resource incident effect", "IntTableEntry", "Draw,Effect", "0,1\n25,2\n50,3\n75,4\n"},
    {44, "Escape chance of a captive", "IntTableEntry", "Score,Percent", kChanceLines},
    // Tables 60 and 61 are written from the parameter lists below.
    {60, "General rule parameters", "GeneralParamTableEntry", "Label,Id,Column 0 ... column 7", nullptr},
    {61, "Side rule parameters", "SideParamTableEntry", "Label,Id,Column 0 side 1,side 2 ... column 7", nullptr},
    {80, "Fixed seed families 80", "SeedFamilyTableEntry", "Key,Value,Type,Id",
     "1,1,0x98,1\n2,1,0xA0,1\n"},
    {81, "Fixed seed families 81", "SeedFamilyTableEntry", "Key,Value,Type,Id", "1,1,0xA2,2\n2,1,0xA4,3\n"},
    {82, "Fixed seed families 82", "SeedFamilyTableEntry", "Key,Value,Type,Id", "1,1,0x20,1\n2,1,0x22,1\n"},
    {83, "Fixed seed families 83", "SeedFamilyTableEntry", "Key,Value,Type,Id", "1,1,0x28,1\n2,1,0x29,2\n"},
    {84, "Fixed seed families 84", "SeedFamilyTableEntry", "Key,Value,Type,Id", "1,1,0x2A,3\n2,1,0x2C,1\n"},
    {85, "Fixed seed families 85", "SeedFamilyTableEntry", "Key,Value,Type,Id", "1,1,0x38,1\n2,1,0x3C,1\n"},
    {86, "Fixed seed families 86", "SeedFamilyTableEntry", "Key,Value,Type,Id", "1,1,0x23,2\n2,1,0x2D,2\n"},
};

// Puts together the whole text that Table::ParseText reads. Table 13, for example, becomes "Duel
// chance,IntTableEntry", "Rating difference,Percent", "****", then the three chance lines from
// -50,10 to 50,90.
std::string RulesText(const RulesTableText& table) {
  // The title is turned into a std::string first so that each following + joins text; two plain
  // character pointers cannot be added.
  std::string text = std::string(table.title) + "," + table.entry_class + "\n" + table.columns + "\n****\n";
  // The rule parameters are shared with the rule tests, so both load the same values.
  if (table.table_id == 60 || table.table_id == 61)
    text += SyntheticParamLines(table.table_id);
  else
    text += table.lines;
  return text;
}

// ---------------------------------------------------------------------------------------------
// Seed lists. Line 1: the type-code family; line 2: the research-family range of the records;
// line 3: the module index of the names; a column line; "****"; one record per line:
// label, id, type code, name string id, then the class's fields (SdRecord kinds start with
// side 1, side 2, cost, upkeep, research level, research points).

struct SeedListText {
  // Runs from 1700 to 1717 in kSeedLists. The file's number is this id less 1700, so an id below
  // 1700 would give a negative number in the name.
  uint16_t name_string_id;
  const char* text;
};

const SeedListText kSeedLists[] = {
    {1700,
     "Fleets,0x08,0x10\nFamily,0,0\nNames,1\nLabel,Id,Type,Name\n****\n"
     "Fleet,1,0x08,2001\n"},
    {1701,
     "Troops,0x10,0x14\nFamily,41,42\nNames,1\n"
     "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,W26,Detection,Resistance,Attack,Defence\n****\n"
     "Army regiment,1,0x10,2101,1,0,4,1,1,10,1,2,3,4,5\n"
     "Legion,2,0x10,2102,0,1,4,1,1,10,1,2,3,5,4\n"},
    {1702,
     "Capital ships,0x14,0x1C\nFamily,40,41\nNames,1\n"
     "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,W26,Detection,Shield,Speed,W30,Travel,W32,"
     "Grid 0-11,W45-47,W52-63\n****\n"
     "Cruiser,1,0x14,2201,1,0,20,3,1,30,1,4,5,6,1,100,1,1,2,3,4,5,6,7,8,9,10,11,12,1,1,1,1,2,1,1,1,1,1,1,3,2,1,1\n"
     "Destroyer,2,0x14,2202,0,1,20,3,1,30,1,4,5,6,1,100,1,2,2,2,3,3,3,4,4,4,5,5,5,1,1,1,1,2,1,1,1,1,1,1,3,2,1,1\n"
     "Battle station,3,0x18,2203,0,1,90,9,3,90,1,6,9,1,1,100,1,5,5,5,5,5,5,5,5,5,5,5,5,1,1,1,1,1,1,1,1,1,1,1,5,5,1,1\n"},
    {1703,
     "Squadrons,0x1C,0x20\nFamily,40,41\nNames,1\n"
     "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,W26,Detection,Shield,Speed,W30,Travel,W32,"
     "Grid 0-11,W45-47,Craft rating,W53,Squad size,Bombardment\n****\n"
     "Fighter squadron,1,0x1C,2301,1,1,6,1,1,10,1,2,3,4,1,100,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,2,1,6,3\n"},
    {1704,
     "Headquarters,0x20,0x22\nFamily,42,43\nNames,1\n"
     "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,Energy\n****\n"
     "Headquarters,1,0x20,2401,1,1,10,1,1,10,1\n"},
    {1705,
     "Defences,0x22,0x28\nFamily,42,43\nNames,1\n"
     "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,Energy,Strength,Shielding\n****\n"
     "Shield generator,1,0x22,2501,1,1,8,1,1,10,2,40,2\n"
     "Planet battery,2,0x23,2502,1,1,8,1,1,10,2,50,1\n"
     "Ion cannon,3,0x24,2503,1,1,9,1,2,20,2,60,1\n"
     "Deflector,4,0x25,2504,1,1,9,1,2,20,2,30,3\n"},
    {1706,
     "Manufacturing,0x28,0x2C\nFamily,42,43\nNames,1\n"
     "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,Energy,Days\n****\n"
     "Construction yard,1,0x28,2601,1,1,10,1,1,10,1,5\n"
     "Shipyard,2,0x29,2602,1,1,10,1,1,10,1,5\n"
     "Training facility,3,0x2A,2603,1,1,10,1,1,10,1,5\n"},
    {1707,
     "Production,0x2C,0x30\nFamily,42,43\nNames,1\n"
     "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,Energy,Days\n****\n"
     "Mine,1,0x2C,2701,1,1,5,1,1,10,1,4\n"
     "Refinery,2,0x2D,2702,1,1,5,1,1,10,1,4\n"},
    {1708,
     "Major characters,0x30,0x38\nFamily,0,0\nNames,1\n"
     "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,Eight base and spread pairs,"
     "Potential,Awareness,Experience base,Experience spread,Trait 1,Trait 2,Trait 3,Exemption,Discovery\n****\n"
     "Commander,1,0x30,2801,1,0,0,0,0,0,50,10,50,10,50,10,50,10,50,10,50,10,50,10,50,10,10,5,20,5,1,1,1,0,1\n"
     "Seer,2,0x31,2802,1,0,0,0,0,0,40,10,40,10,40,10,40,10,40,10,40,10,40,10,40,10,90,20,30,5,1,1,1,0,1\n"
     "Heir,3,0x32,2803,1,0,0,0,0,0,40,10,40,10,40,10,40,10,40,10,40,10,40,10,40,10,90,20,30,5,1,1,1,0,1\n"
     "Smuggler,4,0x33,2804,1,0,0,0,0,0,30,10,30,10,30,10,30,10,30,10,30,10,30,10,30,10,10,5,10,5,1,1,1,0,1\n"
     "Regent,5,0x34,2805,0,1,0,0,0,0,60,10,60,10,60,10,60,10,60,10,60,10,60,10,60,10,50,10,40,5,1,1,1,1,1\n"
     "Warlord,6,0x35,2806,0,1,0,0,0,0,60,10,60,10,60,10,60,10,60,10,60,10,60,10,60,10,10,5,20,5,1,1,1,0,1\n"},
    {1709,
     "Minor characters,0x38,0x3C\nFamily,0,0\nNames,1\n"
     "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,Eight base and spread pairs,Nine values\n****\n"
     "Officer,1,0x38,2901,1,1,0,0,0,0,20,10,20,10,20,10,20,10,20,10,20,10,20,10,20,10,5,1,10,5,1,1,1,0,1\n"},
    {1710,
     "Special forces,0x3C,0x40\nFamily,41,42\nNames,1\n"
     "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,Eight base and spread pairs,Mission mask\n****\n"
     "Commandos,1,0x3C,3001,1,1,6,1,1,10,20,10,20,10,20,10,20,10,20,10,20,10,20,10,20,10,0x0F\n"},
    {1711,
     "Missions,0x40,0x80\nFamily,0,0\nNames,1\nLabel,Id,Type,Name,W20-W41\n****\n"
     "Diplomacy,1,0x51,3101,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n"
     "Espionage,2,0x52,3102,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n"
     "Sabotage,3,0x69,3103,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n"},
    {1712,
     "Sectors,0x80,0x90\nFamily,0,0\nNames,1\nLabel,Id,Type,Name,Group,Minimum galaxy size,X,Y\n****\n"
     "Core sector,1,0x80,3201,1,1,100,100\n"
     "Rim sector,2,0x80,3202,2,1,300,200\n"},
    // Never loaded by the type database; present so every name text has its file.
    {1713, "Unused,0xF0,0xFF\nFamily,0,0\nNames,1\nLabel,Id,Type,Name\n****\n"},
    {1714,
     "Systems,0x90,0x98\nFamily,0,0\nNames,1\nLabel,Id,Type,Name,Sector,Picture,W22,X,Y,W24\n****\n"
     "Outpost,100,0x90,3403,1,3,1,120,110,1\n"
     "Frontier,101,0x92,3404,2,4,1,320,210,1\n"
     "Capital world,265,0x90,3401,1,1,1,110,105,1\n"
     "Haven,289,0x92,3402,2,2,1,310,205,1\n"},
    {1715,
     "Role containers,0x98,0xA0\nFamily,0,0\nNames,1\nLabel,Id,Type,Name\n****\n"
     "Role container,1,0x98,3501\n"},
    {1716,
     "Build-queue managers,0xA0,0xB0\nFamily,0,0\nNames,1\nLabel,Id,Type,Name\n****\n"
     "Construction yard queue,1,0xA0,3601\n"
     "Shipyard queue,2,0xA2,3602\n"
     "Training facility queue,3,0xA4,3603\n"},
    {1717,
     "Roots and managers,0xF0,0xFF\nFamily,0,0\nNames,1\nLabel,Id,Type,Name\n****\n"
     "Game root,1,0xF1,3701\n"
     "Side root,2,0xF2,3702\n"
     "Side,3,0xF3,3703\n"
     "Mission manager,4,0xF8,3704\n"
     "Rules manager,5,0xF9,3705\n"
     "Character manager,6,0xFA,3706\n"},
};

// Turns both text arrays into one list, the rules tables first and the seed lists after them. The
// rules tables get name ids from 1800 to 1886 and the seed lists keep 1700 to 1717, so the two
// ranges never meet and a name id finds a single file.
std::vector<SyntheticDataFile> BuildFiles() {
  std::vector<SyntheticDataFile> files;
  for (const RulesTableText& table : kRulesTables) {
    // Table 1 is named by text 1800, table 2 by 1801, every later table by 1800 + its id.
    uint16_t name_id = uint16_t(table.table_id <= 2 ? 1799 + table.table_id : 1800 + table.table_id);
    // By the rule above, tables 1, 2 and 3 get 1800, 1801 and 1803, which leaves 1802 without a
    // file. The false marks a rules table, which decides both the file's name and the class that
    // parses it.
    files.push_back({name_id, table.table_id, false, RulesText(table)});
  }
  // A seed list has no table id, so 0 stands in that field; its number comes from the name id
  // instead, and the true flag keeps the 0 from being read as a table's number.
  for (const SeedListText& list : kSeedLists) files.push_back({list.name_string_id, 0, true, list.text});
  return files;
}

// Pads the number with a zero to at least two digits and does not shorten longer ones: "RULES"
// with 5 gives RULES05, with 86 RULES86. The buffer holds 31 characters and the ending zero;
// snprintf would cut a longer name instead of writing past it.
std::string NumberedName(const char* stem, int number) {
  char name[32];
  std::snprintf(name, sizeof(name), "%s%02d", stem, number);
  return name;
}

}  // namespace

// The upper-case name: list 1702 is SEEDS02.DAT and table 5 is RULES05.DAT. WriteFiles also uses
// it in its failure message, whichever layout it writes.
std::string SyntheticDataFile::DosName() const {
  return seed_list ? NumberedName("SEEDS", name_string_id - 1700) + ".DAT"
                   : NumberedName("RULES", table_id) + ".DAT";
}

// Has the same number as DosName in mixed case, such as Seeds02.dat. The difference matters on a
// file system that tells upper from lower case, where the two are separate files.
std::string SyntheticDataFile::DiskName() const {
  return seed_list ? NumberedName("Seeds", name_string_id - 1700) + ".dat"
                   : NumberedName("Rules", table_id) + ".dat";
}

// The list is built on the first call, which C++ guards against several threads arriving at once,
// and lives until the process ends. The pointers FindFile returns into it stay valid for that
// reason.
const std::vector<SyntheticDataFile>& SyntheticRelease::Files() {
  static const std::vector<SyntheticDataFile> files = BuildFiles();
  return files;
}

// Searches by name id in list order; the caller gets a pointer into the shared list, not a copy,
// and null for an id such as 1802 that has no file.
const SyntheticDataFile* SyntheticRelease::FindFile(uint16_t name_string_id) {
  for (const SyntheticDataFile& file : Files())
    if (file.name_string_id == name_string_id) return &file;
  return nullptr;
}

namespace {

// Reads the text into a seed list or a table, then has that object write itself in binary form to
// memory. An empty result stands for failure, and WriteFiles relies on that.
std::vector<unsigned char> ParseAndWrite(const SyntheticDataFile& file) {
  io::istrstream text(file.text.c_str());
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  int ok = 0;
  if (file.seed_list) {
    SeedList list;
    // The && keeps the order: nothing is written unless the whole text was parsed.
    ok = list.ParseText(text) && list.Write(writer.Stream());
  } else {
    Table table;
    ok = table.ParseText(text) && table.Write(writer.Stream());
  }
  // Both the results of the two steps and the state of the stream have to be good, so bytes from a
  // stream that failed part way are not handed out.
  if (!ok || !io::IsStreamGood(writer)) return {};
  auto bytes = writer.GetBytes();
  // The bytes are copied into a vector of their own, because the writer ends with this function.
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

}  // namespace

// The entry classes and record factories are registered ahead of any parsing, on every call, even
// when the bytes are already built. The result is a copy, so a caller may change it without
// touching the stored one.
std::vector<unsigned char> SyntheticRelease::BuildBinary(const SyntheticDataFile& file) {
  RegisterTableEntryClasses();
  RegisterRecordFactories();
  // The bytes follow from the text alone, and parsing and writing it again for every install a test writes
  // was much of its set-up under the sanitizers: each text is built once per process.
  static std::mutex mutex;
  // The key holds just what ParseAndWrite reads: the flag, which picks the parser, and the text.
  // Files that differ only in their ids share an entry. If the bytes came to depend on another
  // field, that field would have to join the key.
  static std::map<std::pair<bool, std::string>, std::vector<unsigned char>> built;
  // Held through the lookup, the parse and the insertion, so a second thread asking for the same
  // text waits and then finds it built. The price is that different texts are built one at a time
  // too.
  const std::lock_guard<std::mutex> lock(mutex);
  std::pair<bool, std::string> key{file.seed_list, file.text};
  // A text that failed is stored as an empty vector like any other result, so asking again returns
  // empty without another parse.
  if (const auto found = built.find(key); found != built.end()) return found->second;
  // The key may be moved from in the same call, since ParseAndWrite reads the file's own text and
  // not the key.
  return built.emplace(std::move(key), ParseAndWrite(file)).first->second;
}

// Writes the whole release, with the disk names the declaration gives by default.
int SyntheticRelease::WriteFiles(const std::filesystem::path& root, std::string* failure) {
  return WriteFiles(root, Files(), failure);
}

// Returns 1 when every file was written and 0 at the first that was not. Files written before that
// stay on disk and the later ones are not tried. `failure` may be null; it is set only on failure.
int SyntheticRelease::WriteFiles(const std::filesystem::path& root, const std::vector<SyntheticDataFile>& files,
                                 std::string* failure, SyntheticDiskNames names) {
  std::error_code error;
  // With an error code the call does not throw. If the folder could not be made, opening the first
  // file in it fails, and the check in the loop reports that.
  std::filesystem::create_directories(DiskFolder(root, names), error);
  for (const SyntheticDataFile& file : files) {
    std::vector<unsigned char> bytes = BuildBinary(file);
    std::filesystem::path path = DiskPath(root, file, names);
    // Binary mode keeps the bytes as they are; in text mode Windows would write each 0x0A as two
    // bytes. An existing file of this name is replaced.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Empty bytes need a test of their own, because writing nothing leaves the stream good. A
    // failed open shows in the stream's state, so it ends here as well.
    if (bytes.empty() || !out) {
      if (failure) *failure = "cannot build " + file.DosName();
      return 0;
    }
  }
  return 1;
}

// The copied layout has a folder constant of its own; the other takes its folder from
// kFolderPrefix, which ends in a backslash.
std::filesystem::path SyntheticRelease::DiskFolder(const std::filesystem::path& root, SyntheticDiskNames names) {
  if (names == SyntheticDiskNames::kCopied) return root / kDiskFolder;
  const std::string_view prefix = kFolderPrefix;
  // On systems other than Windows a backslash is an ordinary character and would become part of
  // the folder's name. The last character is dropped without a look at it, so the prefix has to
  // keep its single ending separator.
  return root / prefix.substr(0, prefix.size() - 1);  // without the backslash
}

// Chooses folder and file name by the same layout, so the two always match. Code that looks for a
// written file has to pass the layout WriteFiles was given.
std::filesystem::path SyntheticRelease::DiskPath(const std::filesystem::path& root, const SyntheticDataFile& file,
                                                 SyntheticDiskNames names) {
  return DiskFolder(root, names) / (names == SyntheticDiskNames::kCopied ? file.DiskName() : file.DosName());
}

}  // namespace qor::install
