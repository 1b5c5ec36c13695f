// The start-up values: the short texts of the classic release the program needs before any resource
// library is open (registry value names, library file names, window class names, music and movie file
// names, a few interface texts), read once at start-up from the pack "startup-assets.bin" beside the
// program or else out of the classic executable's 32-bit image at fixed places, and reached afterwards by
// their table row. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <string_view>

namespace qor::minwin {
class Module;
}

namespace qor::ui {

// The rows of the start-up value table, in table order.
enum class StartupAssetId : int32_t {
  kCoolDragListClassName0,
  kDllLocationName,
  kDataLocationName,
  kTooBigLocationName,
  kInstalledLocationName,
  kBasepictDllName,
  kFileVersionQueryFormat,
  kTranslationQuery,
  kOrbwordDllName,
  kBasewordDllName,
  kGameOptionsRequestLoadText,
  kSpaceString,
  kVersionText,
  kNewlineString,
  kAutosaveName0,
  kVolumeName,
  kDisplayOptsName,
  kRegistryKeyPath,
  kMismatchOptsName,
  kQordlogDllName,
  kAppClassName,
  kIntroMusicFailedText,
  kSoundManagerCaption,
  kLocalMachineRootName,
  kMovieFile000,
  kMusicFileNames0,
  kMusicFileNames1,
  kMusicFileNames2,
  kMusicFileNames3,
  kMusicFileNames4,
  kMusicFileNames5,
  kMusicFileNames6,
  kMusicFileNames7,
  kMusicFileNames8,
  kMusicFileNames9,
  kMusicFileNames10,
  kMusicFileNames11,
  kMusicFileNames12,
  kMusicFileNames13,
  kMusicFileNames14,
  kMusicFileNames15,
  kMusicSwitchName,
  kMusicVolumeName,
  kMovieFile103,
  kMovieFile102,
  kMovieFile104,
  kMovieFile201,
  kMovieFile202,
  kMovieFile101,
  kMovieFile005,
  kMovieFile108,
  kMovieFile107,
  kMovieFile105,
  kMovieFile106,
  kMovieFile004,
  kMovieFile003,
  kMovieFile002,
  kMovieFile001,
  kOrbviewDllName,
  kDomtalkDllName,
  kLeagtalkDllName,
  kDompictDllName,
  kLeagpictDllName,
  kCurrentLatencyText,
  kUnitpictDllName,
  kGameMenuWindowClassName,
  kStatusSeparator,
  kNoText,
  kYesText,
  kAttachedText,
  kStatusText,
  kTallySeparator,
  kEncyBitmapDllName,
  kEncyTextDllName,
  kEncyDefaultDataDirectory,
  kEncyLocationValueName,
  kNoForcesText,
  kDetailCloseText,
  kDetailOpenText,
  kTransitDaysSeparator,
  kBattleInProgressText,
  kCustomDialogBoxClassName,
  kInvalidCommandText,
  kVowelCharacters,
  kPathUnknownCaption,
  kAviDeviceType,
  kTooltipClassName,
  kDisplayTooSmallMessage,
  kAlreadyRunningMessage,
  kDisplayDriverName,
  kNoMouseMessage,
  kWaveResourceType,
  kCount,
};

inline constexpr size_t kStartupAssetCount = static_cast<size_t>(StartupAssetId::kCount);

// Kind 0: the text is stored at the location; kind 1: a 32-bit pointer to the text is.
struct StartupAssetRow {
  const char* name;
  uint32_t location;
  int32_t kind;
  uint32_t byte_limit;
};

const std::array<StartupAssetRow, kStartupAssetCount>& StartupAssetTable();

// The pack's bounds: a count, a name or a value beyond them is refused before anything is allocated.
inline constexpr uint32_t kMaxStartupAssets = 1024;
inline constexpr uint32_t kMaxStartupAssetNameBytes = 256;
inline constexpr uint32_t kMaxStartupAssetValueBytes = 65536;

// Value name -> text, compared bytewise; every row's target points into it after a load.
class StartupAssetStore {
 public:
  using Values = std::map<std::string, std::string, std::less<>>;

  // Checks that every table name is among the values (else throws "Missing startup asset: " and the
  // name, leaving the store as it was), then replaces the contents and points every target.
  void Adopt(Values values);
  const Values& values() const { return values_; }
  // The row's text; null before a load.
  const char* Target(StartupAssetId id) const { return targets_[static_cast<size_t>(id)]; }

 private:
  Values values_;
  std::array<const char*, kStartupAssetCount> targets_{};
};

// The value's text; throws "Missing startup asset: " and the name when the store lacks it.
const std::string& StartupAssetValue(const StartupAssetStore& store, std::string_view name);

// "startup-assets.bin" in the folder of the running program's own file.
std::string StartupAssetPackPath();
// The pack when one is a regular file at StartupAssetPackPath, else the install folder's RORUZU.EXE;
// throws a runtime error with the reason.
void LoadStartupAssets(StartupAssetStore& store, const std::string& install_folder);
void LoadStartupAssetsFrom(StartupAssetStore& store, const std::string& pack_path, const std::string& install_folder);
void ReadStartupAssetPack(StartupAssetStore& store, const std::string& pack_path);
// The pack's values as the stream holds them (format checks only); throws a runtime error.
StartupAssetStore::Values ParseStartupAssetPack(std::istream& in);
// Exactly `length` bytes without a NUL; throws on a short read or an embedded NUL.
std::string ReadStartupAssetText(std::istream& in, uint32_t length);
void OpenClassicExecutableForStartup(StartupAssetStore& store, const std::string& executable_path);
// The values at the table's places of a mapped 32-bit image; throws a runtime error.
StartupAssetStore::Values ReadStartupAssetsFromExecutable(const minwin::Module& image);

// The row's text in the toolkit's start-up values; the empty text while none are loaded.
const char* StartupText(StartupAssetId id);

}  // namespace qor::ui
