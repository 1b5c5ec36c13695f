// The start-up values (the texts the toolkit's start-up table names) of the invented installation, placed
// in an image of the classic executable where the table says, or in the start-up asset pack that can carry
// them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "install/pe_image_builder.h"

namespace qor::install {

using StartupValues = std::map<std::string, std::string>;

// A text for every row: the names of the installation's libraries, movies and music, the window classes,
// the registry's value names and the texts a player reads; "v" and the row's index for a row the program
// loads and never reads.
StartupValues FullStartupValues();
// The installation's values: FullStartupValues with the registry's product key.
StartupValues InstallationStartupValues();

// A movie the program plays: its id, its start-up row, its file (from the installation's folder) and the two
// lines of its title.
struct MovieFile {
  int32_t id;
  const char* asset;
  const char* file;
  const char* title;
  const char* subtitle;
};
const std::vector<MovieFile>& InstallationMovies();

// The sixteen music tracks' files in the music and movie folder.
inline constexpr int32_t kMusicTrackCount = 16;
std::string MusicFileName(int32_t track);

// Where the classic executable keeps its start-up texts (the store reads them there) and its image base.
inline constexpr uint32_t kStartupTextRegionRva = 0x26E000;
inline constexpr uint32_t kStartupTextRegionEnd = 0x2AD000;
inline constexpr uint64_t kExecutableImageBase = 0x400000;

// Sets the builder's image base and adds the sections of the start-up texts: the region holding every
// kind-0 row's text at its place (cut to the row's limit) and the pointers of the kind-1 rows, then a section
// of the texts they point at. `null_pointer_row` stores a 0 pointer for that kind-1 row instead.
void AddStartupTexts(PeImageBuilder& builder, const StartupValues& values, const std::string& null_pointer_row = "");

// The pack's bytes: magic, count, entries in the map's order. `count` overrides the stored count.
Bytes StartupAssetPackBytes(const StartupValues& values, int64_t count = -1);

}  // namespace qor::install
