// qor_war_census: plays headless AI matches on invented installations through the program's own runner
// (QOR_SIM), counts each side's war from the game's objects as it goes, and prints the census's tables.
//
//   qor_war_census [--days N] [--victory 0|1] [--galaxy 1-3] [--seeds 1-3] [--pairings classic/zorrin,...]
//                  [--jobs N] [--out DIR] INSTALL...
//
// Each INSTALL is a folder written by qor_synthetic_install (its galaxy is the match's); every pairing plays
// every seed on every installation, each match in a process of its own, up to --jobs at once, for the days
// asked (20 years by default) or until a side has won. Each match's
// counts are kept in OUT/<install's folder name>-<ai1>-<ai2>-<seed>.census beside the runner's log and saved game.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell_extensions.h"
#include "app/census_tables.h"
#include "app/war_census.h"
#include "program/program_entry.h"

extern char** environ;

namespace {

using qor::app::MatchRecord;
using qor::app::Tally;

const char* const kDefaultPairings[] = {"classic/classic", "classic/zorrin", "zorrin/classic", "quarn/classic",
                                        "quarn/zorrin"};
// The AI sides play two ticks a game day.
constexpr int64_t kTicksPerDay = 2;

// The program's extensions with the census watching the runner.
class CensusExtensions final : public qor::app::ShellExtensions {
 public:
  qor::app::SimRunWatch* SimWatch() override { return &census; }
  qor::app::WarCensus census;
};

struct Options {
  int64_t days = 20 * 365;
  int32_t victory = 1;
  int32_t galaxy_size = 1;
  std::vector<int32_t> seeds = {1, 2, 3};
  std::vector<std::string> pairings;
  int32_t jobs = 3;
  std::string out = "census";
  std::vector<std::string> installs;
};

struct Match {
  std::string install;
  std::string ai1;
  std::string ai2;
  int32_t seed = 0;
  std::string stem;
};

int Usage() {
  std::fprintf(stderr,
               "usage: qor_war_census [--days N] [--victory 0|1] [--galaxy 1-3] [--seeds A-B] "
               "[--pairings a/b,...] [--jobs N] [--out DIR] INSTALL...\n");
  return 2;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

bool ParseSeeds(const std::string& text, std::vector<int32_t>* seeds) {
  seeds->clear();
  for (const std::string& part : Split(text, ',')) {
    const size_t dash = part.find('-');
    const int32_t first = std::atoi(part.substr(0, dash).c_str());
    const int32_t last = dash == std::string::npos ? first : std::atoi(part.substr(dash + 1).c_str());
    if (first < 1 || last < first) return false;
    for (int32_t seed = first; seed <= last; ++seed) seeds->push_back(seed);
  }
  return !seeds->empty();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One match in this process: the runner plays it on the installation, the census counts, the counts are
// written to `out`. The runner's exit code.
int PlayOneMatch(const std::string& install, const std::string& ai1, const std::string& ai2, int32_t seed,
                 int64_t days, int32_t victory, int32_t galaxy_size, const std::string& stem) {
  const std::string config = std::filesystem::absolute(install).string() + "/config.ini";
  // The program enters its installation's folder: every path it or this process writes is made absolute first.
  const std::string save = std::filesystem::absolute(stem).string();
  const int64_t ticks = days * kTicksPerDay;
  std::string sim = "new:" + std::to_string(galaxy_size) + ",ticks:" + std::to_string(ticks) + ",every:" +
                    std::to_string(ticks) + ",ai1:" + ai1 + ",ai2:" + ai2 + ",seed:" + std::to_string(seed) +
                    ",victory:" + std::to_string(victory) + ",until:win,save:" + save;

  setenv("QORVESSAN_CONFIG", config.c_str(), 1);
  setenv("QOR_SIM", sim.c_str(), 1);
  setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIO_DRIVER", "dummy", 0);
  CensusExtensions extensions;
  qor::program::ProgramHooks hooks;
  hooks.extensions = &extensions;
  const double cpu_before = CpuSeconds();
  const char* argv[] = {"qorvessan", nullptr};
  const int code = qor::program::RunQorvessan(1, argv, hooks);
  Tally tally = extensions.census.Counts();
  tally["exit_code"] = code;
  tally["cpu_ms"] = static_cast<int64_t>((CpuSeconds() - cpu_before) * 1000.0);
  std::ofstream counts(save + ".census", std::ios::binary | std::ios::trunc);
  counts << qor::app::WriteTally(tally);
  if (!counts.flush()) {
    std::fprintf(stderr, "qor_war_census: cannot write %s.census\n", save.c_str());
    return 1;
  }
  return code;
}

pid_t Spawn(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // A child: one match, then its counts in its file.
  if (args.size() == 9 && args[0] == "--match") {
    return PlayOneMatch(args[1], args[2], args[3], std::atoi(args[4].c_str()), std::atoll(args[5].c_str()),
                        std::atoi(args[6].c_str()), std::atoi(args[7].c_str()), args[8]);
  }
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--days" && has_value) {
      options.days = std::atoll(args[++i].c_str());
    } else if (arg == "--victory" && has_value) {
      options.victory = std::atoi(args[++i].c_str());
    } else if (arg == "--galaxy" && has_value) {
      options.galaxy_size = std::atoi(args[++i].c_str());
    } else if (arg == "--seeds" && has_value) {
      if (!ParseSeeds(args[++i], &options.seeds)) return Usage();
    } else if (arg == "--pairings" && has_value) {
      options.pairings = Split(args[++i], ',');
    } else if (arg == "--jobs" && has_value) {
      options.jobs = std::max(1, std::atoi(args[++i].c_str()));
    } else if (arg == "--out" && has_value) {
      options.out = args[++i];
    } else if (!arg.empty() && arg[0] != '-') {
      options.installs.push_back(arg);
    } else {
      return Usage();
    }
  }
  if (options.installs.empty() || options.days < 1 || options.victory < 0 || options.victory > 1 ||
      options.galaxy_size < 1 || options.galaxy_size > 3) {
    return Usage();
  }
  if (options.pairings.empty()) options.pairings.assign(std::begin(kDefaultPairings), std::end(kDefaultPairings));
  std::filesystem::create_directories(options.out);

  std::vector<Match> matches;
  for (const std::string& install : options.installs) {
    for (const std::string& pairing : options.pairings) {
      const size_t slash = pairing.find('/');
      if (slash == std::string::npos) return Usage();
      for (int32_t seed : options.seeds) {
        Match match{install, pairing.substr(0, slash), pairing.substr(slash + 1), seed, ""};
        match.stem = options.out + "/" + std::filesystem::path(install).filename().string() + "-" + match.ai1 + "-" +
                     match.ai2 + "-" + std::to_string(seed);
        matches.push_back(match);
      }
    }
  }

  const std::string self = argc > 0 ? argv[0] : "qor_war_census";
  std::vector<std::pair<pid_t, size_t>> running;
  size_t next = 0;
  int failures = 0;
  while (next < matches.size() || !running.empty()) {
    while (next < matches.size() && running.size() < size_t(options.jobs)) {
      const Match& match = matches[next];
      std::fprintf(stderr, "qor_war_census: %s\n", match.stem.c_str());
      const pid_t pid = Spawn({self, "--match", match.install, match.ai1, match.ai2, std::to_string(match.seed),
                               std::to_string(options.days), std::to_string(options.victory),
                               std::to_string(options.galaxy_size), match.stem});
      if (pid < 0) {
        std::fprintf(stderr, "qor_war_census: cannot start the match %s\n", match.stem.c_str());
        ++failures;
      } else {
        running.emplace_back(pid, next);
      }
      ++next;
    }
    if (running.empty()) continue;
    int status = 0;
    const pid_t done = wait(&status);
    for (auto it = running.begin(); it != running.end(); ++it) {
      if (it->first != done) continue;
      // The runner's own exit codes: 0 done, 7 the day limit came without a victory.
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      if (code != 0 && code != 7) {
        std::fprintf(stderr, "qor_war_census: the match %s ended with %d; see %s.log\n", matches[it->second].stem.c_str(),
                     code, matches[it->second].stem.c_str());
        ++failures;
      }
      running.erase(it);
      break;
    }
  }

  std::vector<MatchRecord> records;
  for (const Match& match : matches) {
    MatchRecord record{0, match.ai1, match.ai2, match.seed, {}};
    const std::string counts = ReadFile(match.stem + ".census");
    if (counts.empty() || !qor::app::ReadTally(counts, &record.tally)) {
      std::fprintf(stderr, "qor_war_census: %s.census is not a census\n", match.stem.c_str());
      ++failures;
    }
    record.systems = static_cast<int32_t>(record.tally["systems"]);
    records.push_back(std::move(record));
  }
  std::printf("%s", qor::app::CensusTables(records).c_str());
  return failures == 0 ? 0 : 1;
}
