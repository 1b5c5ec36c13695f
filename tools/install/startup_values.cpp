/*
 * Builds the start-up texts, keyed by row name, and writes them in two forms: into sections of an
 * executable image, or as a flat pack of named values. FullStartupValues lays down a filler for
 * every table row, then overwrites many of them, taking movie and music names from the same
 * functions that name the files themselves, so texts and files agree. AddStartupTexts walks the
 * row table and looks each name up, while StartupAssetPackBytes walks the values, so a name
 * outside the table reaches only the pack.
 */
#include "install/startup_values.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "minwin/emulated_registry.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::install {

StartupValues FullStartupValues() {
  StartupValues values;
  // A text for every row first, short enough for the smallest (4 bytes with the terminator) ...
  int index = 0;
  for (const ui::StartupAssetRow& row : ui::StartupAssetTable()) values[row.name] = "v" + std::to_string(index++);
  // ... then the installation's own: the names of its files, the window classes, the registry's value names
  // and the texts a player reads. Every one fits its row's limit with its terminator.
  const std::pair<const char*, const char*> texts[] = {
      {"cool-drag-list-class-name/0", "QorDragList"},
      {"dll-location-name", "DllLocation"},
      {"data-location-name", "DataLocation"},
      {"too-big-location-name", "TooBigLocation"},
      {"installed-location-name", "InstalledLocation"},
      {"basepict-dll-name", "BASEPICT.DLL"},
      {"file-version-query-format", "\\StringFileInfo\\%04x%04x\\FileVersion"},
      {"translation-query", "\\VarFileInfo\\Translation"},
      {"orbword-dll-name", "ORBWORD.DLL"},
      {"baseword-dll-name", "BASEWORD.DLL"},
      {"game-options-request-load-text", "Load the saved game and leave this one?"},
      {"space-string", " "},
      {"version-text", "1.00"},
      {"newline-string", "\n"},
      {"autosave-name/0", "AUTOSAVE"},
      {"volume-name", "Volume"},
      {"display-opts-name", "DisplayOpts"},
      {"mismatch-opts-name", "MismatchOpt"},
      {"qordlog-dll-name", "QORDLOG.DLL"},
      {"app-class-name", "QorvessanApp"},
      {"intro-music-failed-text", "The music could not start."},
      {"sound-manager-caption", "Sound"},
      {"local-machine-root-name", "HKEY_LOCAL_MACHINE"},
      {"music-switch-name", "MusicOff"},
      {"music-volume-name", "MusicVolume"},
      {"orbview-dll-name", "ORBVIEW.DLL"},
      {"domtalk-dll-name", "DOMTALK.DLL"},
      // The Alliance's briefings: the folder check's LEAGTALK.DLL is one letter too long for this row.
      {"leagtalk-dll-name", "LEAGTLK.DLL"},
      {"dompict-dll-name", "DOMPICT.DLL"},
      {"leagpict-dll-name", "LEAGPICT.DLL"},
      {"current-latency-text", "Latency: "},
      {"unitpict-dll-name", "UNITPICT.DLL"},
      {"game-menu-window-class-name", "QorGameMenu"},
      {"status-separator", ": "},
      {"no-text", "No"},
      {"yes-text", "Yes"},
      {"attached-text", "Location"},
      {"status-text", "Status"},
      {"tally-separator", "/"},
      {"ency-bitmap-dll-name", "LOREPICT.DLL"},
      {"ency-text-dll-name", "LOREWORD.DLL"},
      {"ency-default-data-directory", "EData"},
      {"ency-location-value-name", "LoreLocation"},
      {"no-forces-text", "-"},
      {"detail-close-text", "<<"},
      {"detail-open-text", ">>"},
      {"transit-days-separator", ", "},
      {"battle-in-progress-text", "A battle is under way"},
      {"custom-dialog-box-class-name", "QorDialogBox"},
      {"invalid-command-text", "That order cannot be given now."},
      {"vowel-characters", "AEIOUaeiou"},
      {"path-unknown-caption", "Movie"},
      {"avi-device-type", "avivideo"},
      {"tooltip-class-name", "tooltips_class32"},
      {"display-too-small-message", "The screen is too small for the game: it needs 640 x 480."},
      {"already-running-message", "The game is already running."},
      {"display-driver-name", "DISPLAY"},
      {"no-mouse-message", "The game needs a mouse."},
      {"wave-resource-type", "WAVE"},
  };
  // Assignment replaces the filler, so this must come after the first loop. A misspelt name would
  // not fail: it would add a new entry and leave the real row with its filler.
  for (const auto& [name, text] : texts) values[name] = text;
  for (const MovieFile& movie : InstallationMovies()) values[movie.asset] = movie.file;
  for (int32_t track = 0; track < kMusicTrackCount; ++track) {
    // A bare file name, although the wave itself is added under MDATA: track 3 gives
    // music-file-names/3 the text MUSIC03.WAV.
    values["music-file-names/" + std::to_string(track)] = MusicFileName(track);
  }
  return values;
}

// Built on first use and kept for the whole run, so the reference stays good. The id seeds the
// stars of the generated picture, and the word ALLIANCE or EMPIRE in the title, not the subtitle,
// picks the emblem and the ship's colour, so rewording a title can change the picture.
const std::vector<MovieFile>& InstallationMovies() {
  // Each movie's start-up row, its file in the music and movie folder, and what it shows.
  static const std::vector<MovieFile> movies = {
      {101, "movie-file000", "MDATA\\M101.SMK", "A LONG NIGHT", "TWO POWERS WAKE"},
      {102, "movie-file001", "MDATA\\M102.SMK", "KELVORATH", "THE WAR BEGINS"},
      {103, "movie-file002", "MDATA\\M103.SMK", "THE GALAXY", "WAITS"},
      {104, "movie-file003", "MDATA\\M104.SMK", "THE ALLIANCE", "GATHERS ITS FLEETS"},
      {105, "movie-file004", "MDATA\\M105.SMK", "THE EMPIRE", "SENDS ITS FLEETS"},
      {106, "movie-file106", "MDATA\\M106.SMK", "THE ALLIANCE", "HAS FALLEN"},
      {107, "movie-file105", "MDATA\\M107.SMK", "THE ALLIANCE", "IS VICTORIOUS"},
      {108, "movie-file107", "MDATA\\M108.SMK", "THE EMPIRE", "HAS FALLEN"},
      {109, "movie-file108", "MDATA\\M109.SMK", "THE EMPIRE", "IS VICTORIOUS"},
      {110, "movie-file005", "MDATA\\M110.SMK", "KELVORATH", "QORVESSAN"},
      {111, "movie-file101", "MDATA\\M111.SMK", "A HERO", "COMES HOME"},
      {112, "movie-file202", "MDATA\\M112.SMK", "A STATION", "IS BUILT"},
      {113, "movie-file201", "MDATA\\M113.SMK", "A STATION", "IS LOST"},
      {114, "movie-file104", "MDATA\\M114.SMK", "A LEADER", "IS TAKEN"},
      {115, "movie-file102", "MDATA\\M115.SMK", "THE CAPITAL", "FALLS"},
      {116, "movie-file103", "MDATA\\M116.SMK", "A MESSAGE", "FROM AFAR"},
  };
  return movies;
}

std::string MusicFileName(int32_t track) {
  char name[16];
  std::snprintf(name, sizeof name, "MUSIC%02d.WAV", static_cast<int>(track));
  return name;
}

StartupValues InstallationStartupValues() {
  StartupValues values = FullStartupValues();
  values["registry-key-path"] = minwin::kProductKeyPath;
  return values;
}

void AddStartupTexts(PeImageBuilder& builder, const StartupValues& values, const std::string& null_pointer_row) {
  Bytes region(kStartupTextRegionEnd - kStartupTextRegionRva, 0);
  Bytes pointed;  // the kind-1 rows' texts, in a section after the region
  const uint32_t pointed_rva = kStartupTextRegionEnd;
  for (const ui::StartupAssetRow& row : ui::StartupAssetTable()) {
    const auto found = values.find(row.name);
    std::string text = found != values.end() ? found->second : std::string();
    // Kind 0 keeps its text in the region itself; other rows keep a pointer there and their text
    // goes to the later section. A name missing from the values counts as an empty text. Each
    // location must lie inside the region, with room for the text or the pointer.
    if (row.kind == 0) {
      // Keeps one byte for the terminator, which the region's zero fill supplies: with a limit of
      // 4, a five-letter text is cut to three.
      if (text.size() >= row.byte_limit) text.resize(row.byte_limit - 1);
      std::copy(text.begin(), text.end(), region.begin() + (row.location - kStartupTextRegionRva));
      continue;
    }
    uint32_t pointer = 0;
    if (row.name != null_pointer_row) {
      // An absolute address, worked out before the text is appended so that it marks the first
      // byte: after a three-letter text and its terminator, the next one starts at offset 4.
      pointer = static_cast<uint32_t>(kExecutableImageBase + pointed_rva + pointed.size());
      pointed.insert(pointed.end(), text.begin(), text.end());
      pointed.push_back(0);
    }
    PutU32(region, row.location - kStartupTextRegionRva, pointer);
  }
  builder.SetImageBase(kExecutableImageBase);
  // A section of padding first, so that the region lands at its address.
  builder.AddSection(kStartupTextRegionRva - PeImageBuilder::kFirstSectionRva, Bytes(16, 0));
  // The pointed texts must follow the region directly, because the pointers above already assume
  // that their section starts at kStartupTextRegionEnd.
  builder.AddSection(static_cast<uint32_t>(region.size()), region);
  // Rounds up to a multiple of 16: 17 bytes become 32, and an empty list stays empty.
  pointed.resize((pointed.size() + 15) / 16 * 16, 0);
  builder.AddSection(static_cast<uint32_t>(pointed.size()), pointed);
}

Bytes StartupAssetPackBytes(const StartupValues& values, int64_t count) {
  Bytes bytes = {'Q', 'S', 'A', 'S', 'S', 'E', 'T', '1'};
  // A negative count means the real number of values. Any other is written as given while the
  // entries still cover all the values, so the header can be made to disagree with them.
  AppendU32(bytes, static_cast<uint32_t>(count >= 0 ? count : static_cast<int64_t>(values.size())));
  for (const auto& [name, value] : values) {
    // Both lengths come before both strings, and no terminator is stored: the name no-text with
    // the value No takes 2 + 4 + 7 + 2 = 15 bytes. A name's length has to fit in 16 bits.
    AppendU16(bytes, static_cast<uint16_t>(name.size()));
    AppendU32(bytes, static_cast<uint32_t>(value.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), value.begin(), value.end());
  }
  return bytes;
}

}  // namespace qor::install
