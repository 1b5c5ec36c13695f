// The battle corpus's entries and files.
#include "flow/battle_corpus.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <initializer_list>
#include <utility>

#include "core/objects/game_root.h"
#include "flow/battle_engine.h"
#include "flow/battle_snapshot.h"
#include "os/whole_file.h"
#include "sim/game_manager.h"

namespace qor {
namespace {

template <class Int>
std::string Decimal(Int value) {
  char digits[24];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

std::string Flag(int32_t value) { return value != 0 ? "1" : "0"; }

const char* FateWord(uint8_t fate) {
  switch (fate) {
    case 0:
      return "active";
    case 1:
      return "withdrawn";
    case 2:
      return "destroyed";
    case 3:
      return "docked";
    default:
      return "?";
  }
}

// "<seed>-NNNN": the counter padded to four digits, longer when it needs more.
std::string EntryName(int32_t seed, int32_t counter) {
  std::string number = Decimal(counter);
  if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
  return Decimal(seed) + "-" + number;
}

bool EndsWithSeparator(const std::string& folder) {
  if (folder.back() == '/') return true;
  return std::filesystem::path::preferred_separator != '/' &&
         folder.back() == static_cast<char>(std::filesystem::path::preferred_separator);
}

std::string JoinEntry(const std::string& folder, const std::string& name) {
  if (folder.empty() || EndsWithSeparator(folder)) return folder + name;
  return folder + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

void AppendLine(std::string& text, std::string_view kind,
                std::initializer_list<std::pair<std::string_view, std::string>> values) {
  text += kind;
  for (const auto& [key, value] : values) {
    text += ' ';
    text += key;
    text += '=';
    text += value;
  }
  text += '\n';
}

// Writes the text whole: to a temporary file beside the target, then moved over it, so a reader never sees
// half a file. A failure names the target's path.
void WriteCorpusFile(const std::string& path, const std::string& text) {
  if (!os::WriteWholeFile(path, text)) std::fprintf(stderr, "battle corpus: cannot write %s\n", path.c_str());
}

// Whether either file of the entry is there (a folder that cannot be looked into holds none).
bool EntryExists(const std::string& base_path) {
  std::error_code error;
  return std::filesystem::exists(base_path + ".snapshot", error) ||
         std::filesystem::exists(base_path + ".space.result", error);
}

}  // namespace

std::optional<std::string> GetBattleCorpusDir() {
  const char* value = std::getenv("QOR_BATTLE_CORPUS");
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

void BattleCorpus::WriteBattleStart(const battle::BattleSetup& setup) {
  base_path_.clear();
  const std::optional<std::string> folder = GetBattleCorpusDir();
  if (!folder.has_value()) return;
  GameSettings settings;
  CopyCurrentGameSettings(&settings);
  // The numbers restart with every game and load, so an entry an earlier game or run left under a name is
  // passed over: nothing already in the folder is replaced.
  do {
    ++entries_opened_;
    base_path_ = JoinEntry(*folder, EntryName(settings.seed, entries_opened_));
  } while (EntryExists(base_path_));
  WriteCorpusFile(base_path_ + ".snapshot", battle::WriteBattleSnapshot(setup));
}

void BattleCorpus::WriteBattleResult(BattleEngine& engine) {
  if (base_path_.empty()) return;
  WriteCorpusFile(base_path_ + ".space.result", BuildResultText(engine));
  base_path_.clear();
}

std::string BattleCorpus::BuildResultText(BattleEngine& engine) {
  // The outcome first, then the side flags, then the clock: the order the engine is asked in.
  const battle::BattleOutcome outcome = engine.GetOutcome();
  const SideFlags flags = engine.GetSideFlags();
  const int64_t steps = engine.CurrentTick();
  const bool stalemate = engine.IsUndecided();

  std::string text = "qorvessan-battle-result 1\n";
  AppendLine(text, "engine", {{"name", "space"}, {"steps", Decimal(steps)}, {"stalemate", Flag(stalemate)}});
  AppendLine(text, "outcome",
             {{"alliance-present", Flag(outcome.alliancePresent)},
              {"empire-present", Flag(outcome.empirePresent)},
              {"alliance-withdrew", Flag(outcome.allianceWithdrew)},
              {"empire-withdrew", Flag(outcome.empireWithdrew)}});
  AppendLine(text, "legacy-outcome",
             {{"side-a-final", Flag(flags.allianceWithdrew)},
              {"side-a-alive", Flag(flags.alliancePresent)},
              {"side-b-final", Flag(flags.empireWithdrew)},
              {"side-b-alive", Flag(flags.empirePresent)},
              {"unfinished", "0"}});
  for (const battle::ShipOutcome& ship : outcome.ships) {
    AppendLine(text, "ship",
               {{"unit", Decimal(ship.unit)},
                {"fate", FateWord(ship.state)},
                {"hull", Decimal(ship.hull)},
                {"crit-speed", Decimal(ship.critSpeed)},
                {"crit-shield", Decimal(ship.critShield)},
                {"crit-weapon", Decimal(ship.critWeapon)},
                {"crit-tractor", Decimal(ship.critTractor)},
                {"crit-hyperdrive", Decimal(ship.critHyperdrive)},
                {"crit-hyperdrive-backup", Decimal(ship.critHyperdriveBackup)}});
  }
  for (const battle::SquadronOutcome& squadron : outcome.squadrons) {
    AppendLine(text, "squadron",
               {{"unit", Decimal(squadron.unit)},
                {"fate", FateWord(squadron.fate)},
                {"size", Decimal(squadron.size)},
                {"carrier", Decimal(squadron.carrier)}});
  }
  for (const battle::StationOutcome& station : outcome.stations) {
    AppendLine(text, "ossarak",
               {{"unit", Decimal(station.unit)},
                {"alive", Flag(station.alive)},
                {"withdrew", Flag(station.withdrew)},
                {"hull", Decimal(station.hull)}});
  }
  return text;
}

}  // namespace qor
