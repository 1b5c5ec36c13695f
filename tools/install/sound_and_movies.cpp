#include "install/sound_and_movies.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "install/art_motifs.h"
#include "install/canvas.h"
#include "install/installation.h"
#include "install/resource_library.h"
#include "install/smacker_encoder.h"
#include "install/sound_art.h"
#include "install/startup_values.h"

namespace qor::install {

namespace {

constexpr int32_t kMovieWidth = 320;
constexpr int32_t kMovieHeight = 240;
constexpr int32_t kMovieFrames = 16;
// Milliseconds a frame: two seconds a movie.
constexpr int32_t kMovieFrameMs = 125;

std::array<uint8_t, 768> MoviePalette() {
  std::array<uint8_t, 768> table{};
  const std::vector<uint32_t>& palette = ArtPalette();
  for (size_t i = 0; i < 256; ++i) {
    table[3 * i] = static_cast<uint8_t>((palette[i] >> 18) & 0x3F);
    table[3 * i + 1] = static_cast<uint8_t>((palette[i] >> 10) & 0x3F);
    table[3 * i + 2] = static_cast<uint8_t>((palette[i] >> 2) & 0x3F);
  }
  return table;
}

// The side a movie is about, by the words of its title: its emblem and its ship's colour.
int32_t MovieSide(const MovieFile& movie) {
  const std::string title = movie.title;
  if (title.find("ALLIANCE") != std::string::npos) return 1;
  if (title.find("EMPIRE") != std::string::npos) return 2;
  return 0;
}

// The still picture of a movie: space, the side's emblem and the two lines of the title.
Canvas MovieStill(const MovieFile& movie) {
  // A plain floor with stars rather than the dithered clouds of the screens: a movie's blocks of one colour
  // cost a few bits each, and every test that writes the installation encodes all sixteen.
  Canvas still(kMovieWidth, kMovieHeight, Shade(Hue::kSteel, 1));
  ArtRandom random(static_cast<uint32_t>(movie.id));
  still.Stars(random, 0, 0, kMovieWidth, kMovieHeight, kMovieWidth * kMovieHeight * 3 / 1000);
  PaintEmblem(still, MovieSide(movie), kMovieWidth / 2, 46, 26);
  still.CentredText(0, 92, kMovieWidth, 24, movie.title, Shade(Hue::kGold, 28), Shade(Hue::kGrey, 2), 3);
  still.CentredText(0, 124, kMovieWidth, 16, movie.subtitle, Shade(Hue::kGrey, 28), Shade(Hue::kGrey, 2), 2);
  return still;
}

// A ship crossing the lower band of the still, frame by frame.
std::vector<uint8_t> MovieFrame(const Canvas& still, const MovieFile& movie, int32_t frame) {
  Canvas picture = still;
  const Hue hue = SideHue(MovieSide(movie) == 0 ? 1 : MovieSide(movie));
  const int32_t x = 20 + frame * (kMovieWidth - 60) / (kMovieFrames - 1);
  const int32_t y = 182;
  for (int32_t row = -6; row <= 6; ++row) {
    const int32_t reach = 24 - 3 * (row < 0 ? -row : row);
    picture.FillRect(x - reach / 2, y + row, reach, 1, Shade(hue, 18 + (row < 0 ? 6 : 0)));
  }
  picture.FillRect(x - 16, y - 1, 4, 3, Shade(Hue::kAmber, 30));
  return picture.pixels();
}

Bytes Movie(const MovieFile& movie) {
  SmackerMovieSpec spec;
  spec.width = kMovieWidth;
  spec.height = kMovieHeight;
  spec.rate = kMovieFrameMs;
  const Canvas still = MovieStill(movie);
  for (int32_t frame = 0; frame < kMovieFrames; ++frame) {
    SmackerFrameSpec picture;
    picture.pixels = MovieFrame(still, movie, frame);
    if (frame == 0) {
      picture.key = true;
      picture.palette = MoviePalette();
    }
    spec.frames.push_back(std::move(picture));
  }
  return EncodeSmacker(spec);
}

// The file a movie row names, with '/' between folders as the installation keeps its paths.
std::string InstallationPath(const char* dos_name) {
  std::string path = dos_name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// The battle screen's sound libraries, each a WAVE resource for every id its cues play: the effects (13000
// to 13065: shots, hits and explosions), the Alliance's voices (14001 to 14122 and its pilots' 15133 to
// 15162) and the Empire's (15001 to 15132). The voices are short radio blips: nearly three hundred clips
// of speech would be most of the installation.
struct BattleSoundRange {
  uint16_t first;
  uint16_t last;
};
struct BattleSoundLibrary {
  const char* name;
  SoundKind kind;
  std::vector<BattleSoundRange> ranges;
};

ResourceLibrary BattleSounds(const BattleSoundLibrary& library) {
  ResourceLibrary sounds = NamedLibrary(library.name);
  for (const BattleSoundRange& range : library.ranges) {
    for (uint32_t id = range.first; id <= range.last; ++id) {
      // Every fourth effect a blast, the others shots; each id its own pitch.
      const SoundKind kind = library.kind == SoundKind::kBlast && id % 4 != 0 ? SoundKind::kClick : library.kind;
      sounds.Wave(static_cast<uint16_t>(id), SoundWave(kind, id));
    }
  }
  return sounds;
}

}  // namespace

void AddBattleSoundLibraries(Installation& installation) {
  static const std::vector<std::pair<std::string, ResourceLibrary>> libraries = [] {
    const BattleSoundLibrary specs[] = {
        {"FRAYPICT", SoundKind::kBlast, {{13000, 13065}}},
        {"LEAGVOX", SoundKind::kClick, {{14001, 14122}, {15133, 15162}}},
        {"DOMVOX", SoundKind::kClick, {{15001, 15132}}},
    };
    std::vector<std::pair<std::string, ResourceLibrary>> built;
    for (const BattleSoundLibrary& spec : specs) built.emplace_back(std::string(spec.name) + ".DLL", BattleSounds(spec));
    return built;
  }();
  for (const auto& [name, library] : libraries) installation.AddLibrary({name}, library);
}

void AddSoundAndMovies(Installation& installation) {
  installation.AddFolder("MDATA");
  // The archive the folder check asks for: the music and the movies lie beside it.
  const std::string note = "Kelvorath: Qorvessan, the invented installation's music and movies.\n";
  installation.AddFile("MDATA/MDATA.000", std::vector<uint8_t>(note.begin(), note.end()));
  // Built once a process: the tests write many installations.
  static const std::vector<std::pair<std::string, Installation::Bytes>> files = [] {
    std::vector<std::pair<std::string, Installation::Bytes>> built;
    for (const MovieFile& movie : InstallationMovies()) {
      built.emplace_back(InstallationPath(movie.file), std::make_shared<const std::vector<uint8_t>>(Movie(movie)));
    }
    for (int32_t track = 0; track < kMusicTrackCount; ++track) {
      built.emplace_back("MDATA/" + MusicFileName(track),
                         std::make_shared<const std::vector<uint8_t>>(MusicWave(track)));
    }
    return built;
  }();
  for (const auto& [path, bytes] : files) installation.AddFile(path, bytes);
}

}  // namespace qor::install
