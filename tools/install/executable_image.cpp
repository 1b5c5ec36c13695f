/*
 * Assembles the executable's image in memory. One builder collects the start-up texts, the
 * pictures and string table, and then the raw-data texts, before Build turns them into the
 * returned bytes. The text ids come from constants the program's other code declares, not from
 * numbers repeated here.
 */
#include "install/executable_image.h"

#include "app/saved_game.h"
#include "core/tables/data_table_file.h"
#include "install/executable_art.h"
#include "install/introduction_art.h"
#include "install/synthetic_release.h"
#include "ui/player/side_advisor.h"

namespace qor::install {

namespace {

constexpr uint16_t kRcData = 10;
constexpr uint16_t kEnglish = 0x409;

// The terminating zero is part of the resource's data, so "GAME" takes five bytes and an empty
// text one.
Bytes TextBytes(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

}  // namespace

Bytes InstallationExecutable(const StartupValues& values) {
  PeImageBuilder builder;
  AddStartupTexts(builder, values);
  AddExecutableArt(builder);
  builder.Add(PeName::Id(kRcData), PeName::Id(app::kSaveFolderText), kEnglish, TextBytes("SAVE\\"));
  builder.Add(PeName::Id(kRcData), PeName::Id(app::kSingleSaveStemText), kEnglish, TextBytes("GAME"));
  builder.Add(PeName::Id(kRcData), PeName::Id(app::kMultiplayerSaveStemText), kEnglish, TextBytes("MPGAME"));
  builder.Add(PeName::Id(kRcData), PeName::Id(kDataFolderStringId), kEnglish,
              TextBytes(SyntheticRelease::kFolderPrefix));
  // The advisors' script files lie in the data folder too.
  builder.Add(PeName::Id(kRcData), PeName::Id(player::SideAdvisor::kScriptFolderText), kEnglish,
              TextBytes(SyntheticRelease::kFolderPrefix));
  // Side 1 is the Alliance and 2 the Empire; swapping the arguments would give each advisor the
  // other's script name.
  builder.Add(PeName::Id(kRcData), PeName::Id(player::SideAdvisor::kAllianceScriptText), kEnglish,
              TextBytes(AdvisorScriptName(1)));
  builder.Add(PeName::Id(kRcData), PeName::Id(player::SideAdvisor::kEmpireScriptText), kEnglish,
              TextBytes(AdvisorScriptName(2)));
  // Every listed data file carries its own text id, so a file added to the list gets its name here
  // too.
  for (const SyntheticDataFile& file : SyntheticRelease::Files()) {
    builder.Add(PeName::Id(kRcData), PeName::Id(file.name_string_id), kEnglish, TextBytes(file.DosName()));
  }
  return builder.Build();
}

}  // namespace qor::install
