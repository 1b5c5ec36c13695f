// The invented installation's writer (tools/install/): the folder it writes is one the program's folder
// check takes, the same options give the same bytes, and its options change what the libraries hold.
#include "install/installation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ai/tasks/ai_naming_task.h"
#include "app/game_folder_check.h"
#include "install/bmp_file_builder.h"
#include "install/campaign_data.h"
#include "install/config_file.h"
#include "install/resource_library.h"
#include "install/startup_values.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace qor::install {
namespace {

// The default installation, built once for the cases that only read it.
const Installation& DefaultInstallation() {
  static const Installation whole = [] {
    Installation built;
    std::string why;
    if (!BuildInstallation(InstallationOptions(), &built, &why)) ADD_FAILURE() << why;
    return built;
  }();
  return whole;
}

// Its strategy texts (slot 2), which hold the message templates and the advisor's tips.
const ResourceLibrary* DefaultStrategyTexts() {
  return DefaultInstallation().Library(InstallationStartupValues().at("orbword-dll-name"));
}

// The default installation's strategy-screens library (slot 7), null when it has none.
const ResourceLibrary* StrategyArt() {
  return DefaultInstallation().Library(InstallationStartupValues().at("orbview-dll-name"));
}

// The little-endian 32-bit word at the byte offset of a packed DIB.
int32_t DibWord(const std::vector<uint8_t>& dib, size_t at) {
  return static_cast<int32_t>(dib[at] | dib[at + 1] << 8 | dib[at + 2] << 16 | uint32_t{dib[at + 3]} << 24);
}

TEST(Installation, TheWrittenFolderHoldsEverythingTheFolderCheckAsksForAndItsSettingsNameIt) {
  test::TempDir dir;
  const std::string folder = (dir.path() / "install").string();
  std::string why;
  ASSERT_TRUE(WriteInstallation(folder, InstallationOptions(), &why)) << why;
  EXPECT_EQ(app::ListMissingGameFiles(folder, folder), std::vector<std::string>());
  EXPECT_EQ(test::ReadFileText(folder + "/" + kConfigFileName), "install_dir=" + folder + "\n");
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/SAVE"));
}

TEST(Installation, AFolderThatCannotBeMadeIsNamedAndSoIsAGalaxyOutsideTwoTo200Systems) {
  test::TempDir dir;
  const std::string file = dir.Write("taken", std::string("a file"));
  std::string why;
  EXPECT_FALSE(WriteInstallation(file + "/install", InstallationOptions(), &why));
  EXPECT_EQ(why, "cannot make the folder " + file + "/install");
  for (const int32_t systems : {1, 201}) {
    InstallationOptions options;
    options.systems = systems;
    Installation installation;
    why.clear();
    EXPECT_FALSE(BuildInstallation(options, &installation, &why)) << systems;
    EXPECT_EQ(why, "the galaxy takes 2 to 200 systems");
  }
  for (const int32_t systems : {2, 200}) {
    InstallationOptions options;
    options.systems = systems;
    Installation installation;
    EXPECT_TRUE(BuildInstallation(options, &installation, &why)) << systems << ": " << why;
  }
}

TEST(Installation, TheSameOptionsBuildTheSameFilesOfEveryKind) {
  Installation first;
  Installation second;
  std::string why;
  ASSERT_TRUE(BuildInstallation(InstallationOptions(), &first, &why)) << why;
  ASSERT_TRUE(BuildInstallation(InstallationOptions(), &second, &why)) << why;
  ASSERT_EQ(first.files().size(), second.files().size());
  for (const auto& [name, bytes] : first.files()) {
    const auto found = second.files().find(name);
    ASSERT_NE(found, second.files().end()) << name;
    EXPECT_EQ(*bytes, *found->second) << name;
  }
  // The executable, a data table, the music and movie archive and the HD companions.
  for (const char* name : {"RORUZU.EXE", "Data/Rules60.dat", "MDATA/MDATA.000"}) {
    EXPECT_EQ(first.files().count(name), 1u) << name;
  }
  size_t companions = 0;
  for (const auto& [name, bytes] : first.files()) companions += name.rfind(std::string(kHdFolder) + "/", 0) == 0;
  EXPECT_EQ(companions, 2u);
}

TEST(Installation, TheLibrariesHoldTheirArtUnderTheExecutablesNamesAndTheSelfTestsOwn) {
  const StartupValues values = InstallationStartupValues();
  Installation whole;
  std::string why;
  ASSERT_TRUE(BuildInstallation(InstallationOptions(), &whole, &why)) << why;
  const std::string strategy = values.at("orbview-dll-name");
  ASSERT_NE(whole.Library(strategy), nullptr);
  EXPECT_EQ(whole.Library(strategy)->Bitmaps().count(10335), 1u);
  for (const char* name : {"qordlog-dll-name", "baseword-dll-name", "basepict-dll-name", "orbword-dll-name",
                           "unitpict-dll-name", "leagpict-dll-name", "dompict-dll-name", "leagtalk-dll-name",
                           "domtalk-dll-name", "ency-bitmap-dll-name", "ency-text-dll-name"}) {
    EXPECT_NE(whole.Library(values.at(name)), nullptr) << name;
  }
  // Every library the folder check asks for is a library, under the name the check asks for: the program
  // opens most of them under the same names (the Alliance's briefings under a shorter one too).
  for (const char* name : app::kGameFolderLibraries) EXPECT_NE(whole.Library(name), nullptr) << name;
  EXPECT_EQ(*whole.files().at("LEAGTALK.DLL"), *whole.files().at(values.at("leagtalk-dll-name")));
  // The report frames the finders and the message index share are taken out when none are asked for, and the
  // cockpit art is left out on its own.
  InstallationOptions less;
  less.art.report_frame_height = 0;
  less.art.cockpit_art = false;
  Installation thin;
  ASSERT_TRUE(BuildInstallation(less, &thin, &why)) << why;
  ASSERT_NE(thin.Library(strategy), nullptr);
  EXPECT_EQ(thin.Library(strategy)->Bitmaps().count(10335), 0u);
  EXPECT_EQ(thin.Library(strategy)->Bitmaps().count(10336), 0u);
  EXPECT_EQ(thin.Library(values.at("basepict-dll-name")), nullptr);
  EXPECT_EQ(thin.files().count(values.at("basepict-dll-name")), 0u);
}

// The AI renames the capital ships it builds from its side's three lists in the strategy texts: every name
// of every list is there, and no name serves twice, within a side or across the two.
TEST(Installation, EveryShipNameTheAiTakesIsAnInventedNameOfItsOwn) {
  const StartupValues values = InstallationStartupValues();
  const Installation& whole = DefaultInstallation();
  const ResourceLibrary* texts = whole.Library(values.at("orbword-dll-name"));
  ASSERT_NE(texts, nullptr);
  std::set<std::string> seen;
  for (const int32_t side : {1, 2}) {
    for (int32_t list = 0; list < AiTask14::kListCount; ++list) {
      const AiTask14::NameList names = AiTask14::ListOf(side, list);
      ASSERT_GT(names.length, 0) << side << " " << list;
      for (uint32_t id = names.first; id < uint32_t{names.first} + names.length; ++id) {
        const auto found = texts->resources().strings.find(id);
        ASSERT_NE(found, texts->resources().strings.end()) << "text " << id;
        EXPECT_FALSE(found->second.empty()) << "text " << id;
        EXPECT_TRUE(seen.insert(found->second).second) << found->second << " twice (text " << id << ")";
      }
    }
  }
}

// The encyclopedia's index lists each record under its name text: no two records' or systems' names read
// the same, so each of the officers and agents, and every other entry, can be told from the others. Nor do
// two characters' titles in command (their name texts raised by 26624, 27648 or 28672), which a character
// of each command kind has for each of them.
TEST(Installation, NoTwoRecordsOfTheCampaignShareANameNorTwoCommandersATitle) {
  constexpr uint16_t kFirstTitle = 26624;
  const std::map<uint16_t, std::string> texts = CampaignNameTexts(AiCampaignData(200));
  std::map<std::string, uint16_t> names;
  std::map<std::string, uint16_t> titles;
  for (const auto& [text, name] : texts) {
    auto& seen = text < kFirstTitle ? names : titles;
    const auto [at, added] = seen.emplace(name, text);
    EXPECT_TRUE(added) << "\"" << name << "\" under texts " << at->second << " and " << text;
  }
  EXPECT_EQ(names.count("Officer"), 0u);
  EXPECT_EQ(names.count("Agent"), 0u);
  // Officer Abrin (text 2806) and the story's commander (2800).
  for (const uint16_t offset : {26624, 27648, 28672}) {
    for (const uint16_t name : {2800, 2806}) EXPECT_EQ(texts.count(static_cast<uint16_t>(name + offset)), 1u) << name + offset;
  }
  EXPECT_EQ(texts.at(2806 + 26624), "Admiral Abrin");
  EXPECT_EQ(texts.at(2806 + 28672), "Commander Abrin");
}

// Each side's voice library (slot 9) holds the voice-line lists its notices and order replies pick for its
// story leaders and the story's moments, each one line (picked without a draw of the session's random
// numbers) naming a WAVE of the same library; an id of the other side's leaders is not there.
TEST(Installation, EachSidesVoiceListsAreOneLineNamingAWaveOfItsLibrary) {
  const StartupValues values = InstallationStartupValues();
  struct SideVoices {
    const char* library;
    std::vector<uint16_t> lists;  // some the side's notices pick: arriving, ordered, succeeding, captive, story
    uint16_t other;               // one of the other side's
  };
  const SideVoices sides[] = {
      {"leagpict-dll-name", {240, 241, 221, 202, 212, 231, 246, 208, 229, 305, 285, 309, 312}, 260},
      {"dompict-dll-name", {260, 261, 252, 263, 257, 304, 310, 312}, 240},
  };
  for (const SideVoices& side : sides) {
    const ResourceLibrary* voices = DefaultInstallation().Library(values.at(side.library));
    ASSERT_NE(voices, nullptr) << side.library;
    const auto& rcdata = voices->resources().rcdata;
    for (const uint16_t list : side.lists) EXPECT_EQ(rcdata.count(list), 1u) << side.library << " list " << list;
    EXPECT_EQ(rcdata.count(side.other), 0u) << side.library << " list " << side.other;
    for (auto it = rcdata.lower_bound(200); it != rcdata.end() && it->first <= 313; ++it) {
      const std::vector<uint8_t>& list = *it->second;
      ASSERT_EQ(list.size(), 4u) << side.library << " list " << it->first;
      EXPECT_EQ(list[0] | list[1] << 8, 1) << side.library << " list " << it->first;
      const auto line = static_cast<uint16_t>(list[2] | list[3] << 8);
      EXPECT_EQ(voices->resources().waves.count(line), 1u) << side.library << " list " << it->first << " line " << line;
    }
  }
}

// Each record's encyclopedia entry has its words, and its picture library names a picture file the
// installation holds in the encyclopedia's folder, under the entry's number and 0x1000 above it (a
// character's entry on the Empire's side).
TEST(Installation, EveryEncyclopediaEntryHasItsWordsAndAPictureFileThere) {
  const StartupValues values = InstallationStartupValues();
  const Installation& whole = DefaultInstallation();
  const ResourceLibrary* words = whole.Library(values.at("ency-text-dll-name"));
  const ResourceLibrary* pictures = whole.Library(values.at("ency-bitmap-dll-name"));
  ASSERT_NE(words, nullptr);
  ASSERT_NE(pictures, nullptr);
  ASSERT_FALSE(words->resources().rcdata.empty());
  for (const auto& [entry, text] : words->resources().rcdata) {
    EXPECT_EQ(entry & 0xF000, 0x1000) << entry;
    EXPECT_GT(text->size(), 1u) << entry;
    EXPECT_EQ(text->back(), 0) << entry;
    for (const uint32_t number : {uint32_t{entry}, uint32_t{entry} + 0x1000u}) {
      const auto file = pictures->resources().strings.find(number);
      ASSERT_NE(file, pictures->resources().strings.end()) << "picture " << number;
      EXPECT_EQ(whole.files().count(values.at("ency-default-data-directory") + "/" + file->second), 1u) << file->second;
    }
  }
}

// The strategy screens' windows get pictures painted at the sizes the windows lay them out by, not the
// plain faces of one grey and their key a fixture would use: a frame, a page, a strip, a tab and a button
// of each.
TEST(Installation, TheWindowsPicturesArePaintedAtTheirSizes) {
  struct Picture {
    uint16_t id;
    int32_t width;
    int32_t height;
  };
  const Picture pictures[] = {
      {10335, 470, 330}, {10522, 400, 304}, {10584, 58, 330},  {10500, 49, 41},   {10532, 44, 41},   // finders
      {10822, 400, 304}, {10820, 58, 331},  {10830, 36, 41},   {10900, 56, 20},   {10906, 18, 17},   // messages
      {10338, 400, 304}, {10337, 400, 304}, {10585, 58, 330},  {11616, 49, 42},   {10382, 21, 17},   // lore
      {10577, 235, 304}, {11165, 235, 304}, {10570, 36, 33},   {11560, 61, 43},   {10299, 231, 16},  // forces
      {10770, 235, 304}, {10407, 138, 275}, {10409, 31, 28},   {10401, 91, 70},   {10404, 12, 10},   // fleet
      {11554, 379, 272}, {11590, 50, 40},   {11612, 32, 31},   {11013, 20, 16},                      // status
      {10710, 470, 331}, {10712, 400, 280}, {10722, 134, 27},  {10728, 41, 41},   {10744, 44, 45},   // vote
      {10800, 210, 261}, {10801, 206, 16},  {10594, 64, 33},   {10606, 65, 18},   {10610, 16, 9},    // build
      {11100, 259, 355}, {11101, 259, 355}, {11103, 116, 33},  {11121, 108, 26},  {11117, 16, 16},   // mission
      {10771, 27, 18},   {10786, 27, 18},                                                            // sector
      {11125, 424, 331}, {10926, 51, 35},   {10764, 169, 96},  {10769, 380, 200},                      // others
  };
  const ResourceLibrary* art = StrategyArt();
  ASSERT_NE(art, nullptr);
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(picture.id);
    const auto found = art->Bitmaps().find(picture.id);
    ASSERT_NE(found, art->Bitmaps().end());
    const std::vector<uint8_t>& dib = *found->second;
    ASSERT_GE(dib.size(), 40u);
    EXPECT_EQ(DibWord(dib, 4), picture.width);
    EXPECT_EQ(std::abs(DibWord(dib, 8)), picture.height);
    ASSERT_EQ(DibWord(dib, 16), 0) << "stored plain";
    const int32_t colours = DibWord(dib, 32) != 0 ? DibWord(dib, 32) : 256;
    const size_t pixels = 40 + 4 * static_cast<size_t>(colours);
    const size_t stride = (static_cast<size_t>(picture.width) + 3) / 4 * 4;
    ASSERT_EQ(dib.size(), pixels + stride * static_cast<size_t>(picture.height));
    std::set<uint8_t> indices;
    for (int32_t y = 0; y < picture.height; ++y) {
      const auto row = dib.begin() + static_cast<std::ptrdiff_t>(pixels + stride * static_cast<size_t>(y));
      indices.insert(row, row + picture.width);
    }
    EXPECT_GE(indices.size(), 3u) << "a picture of " << indices.size() << " colours";
  }
}

// The bottom edge of the frame the popup menus and sector windows lay over their edges (10106) is keyed
// above its line: the display-mode menu, 160 high, puts its last entry ("No view") at 142, where a frame
// solid to its inner edge covered the lower half of the words.
TEST(Installation, TheMenuFramesBottomEdgeIsKeyedAboveItsLineSoTheLastEntryShowsWhole) {
  const ResourceLibrary* art = StrategyArt();
  ASSERT_NE(art, nullptr);
  const auto found = art->Bitmaps().find(10106);
  ASSERT_NE(found, art->Bitmaps().end());
  const std::vector<uint8_t>& dib = *found->second;
  const int32_t width = DibWord(dib, 4);
  const int32_t height = DibWord(dib, 8);
  ASSERT_LT(height, 0) << "stored from the top";
  const int32_t colours = DibWord(dib, 32) != 0 ? DibWord(dib, 32) : 256;
  const size_t pixels = 40 + 4 * static_cast<size_t>(colours);
  const size_t stride = (static_cast<size_t>(width) + 3) / 4 * 4;
  const auto at = [&](int32_t x, int32_t y) {
    return dib[pixels + stride * static_cast<size_t>(y) + static_cast<size_t>(x)];
  };
  const uint8_t key = at(0, 0);
  // The entry's words reach about 14 pixels down, to 156 of 160: only the frame's last three rows are drawn.
  int32_t drawn = 0;
  for (int32_t y = 0; y < -height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (at(x, y) == key) continue;
      ++drawn;
      EXPECT_GE(y, -height - 3) << "at " << x << ", " << y;
    }
  }
  EXPECT_GT(drawn, 0);
}

TEST(Installation, TheCommonTextsGiveTheVersionWordAndEachSizePicturesTipTheirOwnIds) {
  const StartupValues values = InstallationStartupValues();
  const Installation& whole = DefaultInstallation();
  const ResourceLibrary* texts = whole.Library(values.at("baseword-dll-name"));
  ASSERT_NE(texts, nullptr);
  // The options screen's version label starts with 4108; the main menu's size pictures for galaxy sizes 3,
  // 2 and 1 show 4109, 4110 and 4111.
  const std::pair<uint32_t, const char*> cases[] = {
      {4107, "Watch"}, {4108, "Version "}, {4109, "Large galaxy"}, {4110, "Medium galaxy"}, {4111, "Small galaxy"}};
  for (const auto& [id, text] : cases) {
    const auto found = texts->resources().strings.find(id);
    ASSERT_NE(found, texts->resources().strings.end()) << id;
    EXPECT_EQ(found->second, text) << id;
  }
}

// The message templates the notices expand, by what each notice passes: a template names only objects its
// notice passes (a number past them reads nothing), it says something of its own rather than the range's
// plain news, and one that a notice appends to another starts apart from it. A template's bytes: text, and a
// field of six bytes for each name (the escape marker, the object's number, its name form).
TEST(Installation, EachMessageTemplateNamesOnlyTheObjectsItsNoticePasses) {
  struct Case {
    uint16_t id;
    int32_t passed;  // the objects the notice passes, in order
    bool appended;
  };
  const Case cases[] = {
      // The battle result: W the notice's side, L the other side, S the system, R where W withdrew to.
      {28673, 1, false}, {28674, 1, false}, {28675, 1, false}, {28676, 1, false}, {28677, 2, false},
      {28678, 2, false}, {28679, 2, false}, {28680, 2, false}, {28681, 2, false}, {28682, 2, false},
      {28693, 2, false}, {28694, 2, false}, {28683, 1, true},  {28684, 1, true},  {28685, 2, true},
      {28686, 2, false}, {28687, 2, true},  {28688, 2, false}, {28689, 3, false}, {28690, 2, false},
      {28691, 0, false}, {28692, 0, false},
      // The battle question.
      {28704, 1, false}, {28705, 3, false}, {28706, 3, false}, {28707, 3, false}, {28708, 3, false},
      {28709, 3, false},
      // The orders waiting for confirmation and their objects' lines.
      {28752, 0, false}, {28753, 0, false}, {28754, 0, false}, {28755, 0, false}, {28756, 1, true},
      {28757, 1, true},  {28758, 0, false}, {28759, 0, false},
      // The assault and bombardment reports.
      {28816, 1, false}, {28817, 3, false}, {28818, 3, false}, {28819, 2, false}, {28820, 2, false},
      {28824, 1, false}, {28825, 3, false}, {28826, 2, false},
      // The system, side and unit notices.
      {28720, 1, false}, {28723, 2, false}, {28721, 1, false}, {28722, 2, false}, {28728, 2, false},
      {28731, 2, false}, {28729, 2, false}, {28732, 2, false}, {28730, 2, false}, {28733, 2, false},
      {28736, 2, false}, {28738, 2, false}, {28737, 2, false}, {28739, 2, false}, {28744, 1, false},
      {28745, 1, false}, {28768, 1, false}, {28772, 1, false}, {28770, 1, false}, {28774, 1, false},
      {28769, 1, false}, {28773, 1, false}, {28771, 1, false}, {28775, 1, false}, {28784, 1, false},
      {28785, 1, false}, {28790, 2, false}, {28791, 2, false}, {28792, 2, false}, {28793, 2, false},
      {28794, 2, false}, {28795, 2, false}, {28796, 2, false}, {28797, 2, false}, {28798, 2, true},
      {28806, 2, false}, {28807, 2, false}, {28808, 2, false}, {28809, 2, false}, {28799, 2, true},
      {28810, 2, false}, {28811, 2, false}, {28812, 2, false}, {28813, 2, false}, {28814, 2, false},
      {28815, 2, false}, {28800, 0, false}, {28801, 3, false}, {28802, 2, true},  {28803, 3, false},
      {28804, 3, false}, {28805, 2, true},  {28832, 1, false}, {28833, 3, false}, {28834, 1, false},
      {28835, 3, false}, {28840, 2, false}, {28841, 2, false}, {28842, 2, true},  {28848, 2, false},
      {28849, 2, false}, {29008, 1, false}, {29009, 1, false}, {29072, 1, false}, {29073, 1, false},
      {29074, 1, false}, {29075, 1, false}, {29083, 1, true},  {29076, 1, false}, {29078, 1, false},
      {29079, 1, false}, {29080, 1, false}, {29081, 1, false}, {29082, 1, false}, {29168, 1, false},
      {29169, 1, false}, {29176, 1, false}, {29177, 1, false}, {29178, 1, false}, {29179, 1, false},
      {29180, 1, false}, {29181, 1, false}, {29208, 0, false}, {29209, 0, false}, {29210, 0, false},
      {29211, 0, false},
      // How missions ended, story leaders' and others', and the enemy's.
      {28880, 2, false}, {28881, 2, false}, {28882, 2, false}, {28883, 2, false}, {28884, 2, false},
      {28885, 1, false}, {28886, 1, false}, {28887, 1, false}, {28888, 0, true},  {28889, 0, true},
      {28890, 0, true},  {28891, 0, true},  {28936, 2, false}, {28937, 2, false}, {28938, 2, false},
      {28939, 1, false}, {28940, 1, false}, {28941, 1, false}, {28942, 0, true},  {28943, 1, true},
      {28960, 3, false}, {28961, 3, false}, {28962, 3, false}, {28963, 3, false}, {28964, 2, false},
      {28965, 2, false}, {28966, 2, false}, {28967, 2, false}, {28904, 0, false}, {28905, 1, false},
      {28906, 1, false}, {28955, 3, false}, {28953, 3, false}, {28952, 2, false}, {28954, 2, false},
      {28928, 2, false}, {28929, 2, false}, {28930, 2, false}, {28935, 2, false}, {28931, 1, false},
      {28932, 1, false}, {28933, 1, false}, {28934, 1, false}, {28944, 2, false}, {28945, 2, false},
      {28946, 2, false}, {28947, 1, false}, {28948, 1, false}, {28949, 1, false}, {29120, 3, false},
      {29121, 3, false}, {29122, 3, false}, {29123, 2, false}, {29124, 2, false}, {29125, 2, false},
      {28976, 3, false}, {28977, 3, false}, {28978, 3, false}, {28979, 2, false}, {28980, 2, false},
      {28981, 2, false}, {28912, 3, false}, {28913, 3, false}, {28918, 3, false}, {28914, 3, false},
      {28915, 2, false}, {28916, 2, false}, {28919, 2, false}, {28917, 2, false}, {28920, 3, false},
      {28921, 3, false}, {28922, 3, false}, {28927, 3, false}, {28923, 2, false}, {28924, 2, false},
      {28926, 2, false}, {28925, 2, false}, {28896, 2, false}, {28897, 1, false}, {28898, 2, false},
      {28899, 3, false}, {28864, 2, false}, {28867, 2, false}, {28866, 2, true},  {28865, 2, false},
      {28868, 2, false}, {28869, 2, false}, {29000, 2, false}, {29001, 3, false}, {29002, 2, false}, {29003, 3, false},
      {28984, 2, false}, {28985, 3, false}, {28986, 2, false}, {28987, 3, false}, {28988, 3, false},
      {28989, 3, false}, {28992, 2, false}, {28993, 4, false}, {28994, 2, false}, {28995, 4, false},
      {28996, 3, false}, {28997, 3, false}, {28990, 1, false}, {28991, 2, false},
      // The characters' and the story's notices.
      {28872, 2, false}, {28873, 3, false}, {28874, 2, false}, {29020, 3, false}, {29021, 3, false},
      {29022, 3, false}, {29023, 3, false}, {29016, 3, false}, {29017, 3, false}, {29018, 3, false},
      {29019, 3, false}, {29014, 1, false}, {29015, 1, false}, {29024, 1, false}, {29025, 1, false},
      {29026, 1, false}, {29027, 1, false}, {29028, 1, false}, {29541, 1, false}, {29032, 0, false},
      {29033, 0, false}, {29036, 0, false}, {29037, 0, false}, {29034, 1, false}, {29035, 1, false},
      {29048, 2, false}, {29049, 2, false}, {29050, 2, false}, {29144, 0, false}, {29145, 0, false},
      {29056, 1, false}, {29057, 1, false}, {29040, 0, false}, {29041, 0, false}, {29064, 0, false},
      {29065, 0, false}, {29117, 0, false}, {29118, 1, false}, {29152, 0, false}, {29153, 0, false},
      {29154, 0, false}, {29096, 2, false}, {29097, 2, false}, {29098, 1, true},  {29099, 1, true},
      {29100, 1, true},  {29101, 1, true},  {29102, 0, true},  {29088, 0, false}, {29089, 0, false},
      {29090, 0, true},  {29091, 0, true},  {29092, 0, true},  {29093, 0, true},  {29094, 0, true},
      {29095, 0, true},  {29104, 2, false}, {29105, 2, false}, {29112, 0, false}, {29113, 0, false},
      {29114, 0, false}, {29115, 0, false}, {29128, 0, false}, {29129, 0, false}, {29160, 2, false},
      {29161, 3, false}, {29162, 1, false}, {29163, 1, false}, {29184, 0, false}, {29185, 0, false},
      {29192, 3, false}, {29193, 3, false}, {29200, 0, false}, {29201, 0, false},
      // The closing sentences that follow a mission report's first.
      {28900, 1, true},  {28901, 1, true},  {28902, 1, true},  {28903, 0, true},
  };
  const ResourceLibrary* texts = DefaultStrategyTexts();
  ASSERT_NE(texts, nullptr);
  const auto& rcdata = texts->resources().rcdata;
  const uint8_t end = rcdata.at(3001)->at(0);
  const uint8_t escape = rcdata.at(3000)->at(0);
  const std::vector<uint8_t>& plain = *rcdata.at(29215);
  for (const Case& c : cases) {
    const auto found = rcdata.find(c.id);
    ASSERT_NE(found, rcdata.end()) << c.id;
    const std::vector<uint8_t>& bytes = *found->second;
    EXPECT_NE(bytes, plain) << c.id << " is the plain news";
    std::set<int32_t> named;
    std::string words;
    for (size_t i = 0; i < bytes.size() && bytes[i] != end;) {
      if (bytes[i] == escape) {
        ASSERT_LE(i + 6, bytes.size()) << c.id;
        named.insert(bytes[i + 1]);
        words += '#';
        i += 6;
      } else {
        words += static_cast<char>(bytes[i++]);
      }
    }
    for (const int32_t n : named) EXPECT_TRUE(n >= 1 && n <= c.passed) << c.id << ": \"" << words << "\"";
    ASSERT_FALSE(words.empty()) << c.id;
    EXPECT_EQ(words[0] == ' ' || words[0] == '\n', c.appended) << c.id << ": \"" << words << "\"";
  }
}

// A library stores a bitmap of a kilobyte of pixels or more run-length coded where that is smaller; a smaller
// one, and one that coding would make bigger, as they are.
TEST(Installation, ABigBitmapIsStoredCodedWhereThatIsSmallerAndAnyOtherPlain) {
  const auto compression = [](const std::vector<uint8_t>& dib) { return dib[16]; };
  const std::vector<uint8_t> big = SolidGreyDib(64, 64, 9);
  const std::vector<uint8_t> stored = StoredBitmap(big);
  EXPECT_EQ(compression(stored), 1);
  EXPECT_LT(stored.size(), big.size() / 3);
  const std::vector<uint8_t> small = SolidGreyDib(30, 30, 9);  // 960 bytes of pixels
  EXPECT_EQ(StoredBitmap(small), small);
  std::vector<uint8_t> noise(64 * 64);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7 + i / 64);
  const std::vector<uint8_t> busy = GreyDib(64, 64, noise);
  EXPECT_EQ(StoredBitmap(busy), busy);
  // The library's image holds the stored form.
  ResourceLibrary library;
  library.Bitmap(7, big);
  const std::vector<uint8_t> image = library.Image();
  EXPECT_NE(std::search(image.begin(), image.end(), stored.begin(), stored.end()), image.end());
}

// Each side's tips as the advisor collects them (a count, then a record of kind and key every three ids) and
// posts them: a tip notice expands the title and text templates its tip value names, (index + 1) x 3 from
// 26625 (Alliance 2048 before), which hold words of their own; the advisor's highlight captions are there too.
TEST(Installation, EveryTipTheAdvisorCollectsHasTheTitleAndTextItsNoticeExpands) {
  const ResourceLibrary* texts = DefaultStrategyTexts();
  ASSERT_NE(texts, nullptr);
  const auto& rcdata = texts->resources().rcdata;
  const uint8_t end = rcdata.at(3001)->at(0);
  const auto words = [&](uint32_t id) {
    const auto found = rcdata.find(static_cast<uint16_t>(id));
    if (found == rcdata.end()) return std::string();
    std::string text;
    for (const uint8_t byte : *found->second) {
      if (byte == end) break;
      text += static_cast<char>(byte);
    }
    return text;
  };
  for (const int32_t side : {1, 2}) {
    SCOPED_TRACE(side);
    const uint16_t base = side == 1 ? 0x6000 : 0x6800;
    ASSERT_TRUE(rcdata.contains(base));
    const std::vector<uint8_t>& count = *rcdata.at(base);
    ASSERT_GE(count.size(), 2u);
    const int32_t tips = count[0] | count[1] << 8;
    EXPECT_GE(tips, 1);
    std::set<std::string> titles;
    for (int32_t i = 0; i < tips; ++i) {
      const std::vector<uint8_t>& record = *rcdata.at(static_cast<uint16_t>(base + 3 + 3 * i));
      ASSERT_GE(record.size(), 4u) << i;
      const int32_t tip = ((i + 1) << 4) | (record[0] & 0x0F);
      const int32_t title = (tip >> 4) * 3 - (side == 1 ? 2048 : 0) + 26625;
      EXPECT_GE(words(static_cast<uint32_t>(title)).size(), 5u) << "tip " << i << " title " << title;
      EXPECT_GE(words(static_cast<uint32_t>(title + 1)).size(), 20u) << "tip " << i << " text " << title + 1;
      EXPECT_TRUE(titles.insert(words(static_cast<uint32_t>(title))).second) << "tip " << i << " repeats a title";
    }
  }
  for (uint32_t caption = 5666; caption <= 5672; ++caption) {
    const auto found = texts->resources().strings.find(caption);
    ASSERT_NE(found, texts->resources().strings.end()) << caption;
    EXPECT_FALSE(found->second.empty()) << caption;
  }
}

}  // namespace
}  // namespace qor::install
