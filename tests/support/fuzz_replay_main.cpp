// Replays a fuzz target's kept corpus, then a bounded set of seeded mutations
// of it, so every build exercises the parser with hostile input without libFuzzer.
// Every target is linked in; the first argument names the one to run.
// QOR_FUZZ_SECONDS bounds a run's CPU time by cutting the mutations short; the
// kept corpus always runs in full. CPU time, not the clock on the wall: a run
// that shares its cores with other tests still gets the rounds it would alone. The n-th mutation is the same whatever the
// budget, so a failure found under a budget shows again without one.
// A missing or empty corpus folder fails the run, and so does a corpus none of
// whose inputs the target's parser accepts (NoteFuzzInputAccepted): such a
// replay would never reach the round trip. The run says how many loaded.
#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_bytes.h"
#include "support/fuzz_targets.h"

namespace {

struct KeptInput {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<KeptInput> LoadCorpus(const char* dir) {
  std::vector<KeptInput> inputs;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return inputs;
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_regular_file()) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());  // a fixed order keeps runs repeatable
  for (const auto& path : paths) {
    inputs.push_back({path.filename().string(), qor::test::ReadFileBytes(path)});
  }
  return inputs;
}

// Runs the target over a copy that ends where the input ends, as libFuzzer hands it: a mutated vector's
// spare capacity would hide a read just past the end from AddressSanitizer.
void RunOnExactCopy(const qor::test::FuzzTarget& target, const std::vector<uint8_t>& bytes) {
  const std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  target.run(exact.get(), bytes.size());
}

void Mutate(std::vector<uint8_t>& bytes, std::mt19937& rng) {
  switch (rng() % 5) {
    case 0:
      if (!bytes.empty()) bytes[rng() % bytes.size()] ^= uint8_t(1u << (rng() % 8));
      break;
    case 1:
      if (!bytes.empty()) bytes.resize(rng() % bytes.size());
      break;
    case 2:
      bytes.insert(bytes.begin() + (bytes.empty() ? 0 : rng() % bytes.size()), uint8_t(rng()));
      break;
    case 3:
      if (!bytes.empty()) bytes[rng() % bytes.size()] = uint8_t(rng() % 2 ? 0xFF : 0x00);
      break;
    default:
      if (bytes.size() >= 4) {
        size_t at = rng() % (bytes.size() - 3);
        uint32_t v = rng() % 3 == 0 ? 0x7FFFFFFFu : rng() % 2 ? 0xFFFFFFFFu : uint32_t(rng());
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
      }
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const qor::test::FuzzTarget* target = nullptr;
  for (size_t i = 0; argc > 1 && i < qor::test::kFuzzTargetCount; ++i)
    if (std::string_view(qor::test::kFuzzTargets[i].name) == argv[1]) target = &qor::test::kFuzzTargets[i];
  if (target == nullptr) {
    std::fprintf(stderr, "usage: %s <target> [corpus folder]; targets:", argv[0]);
    for (size_t i = 0; i < qor::test::kFuzzTargetCount; ++i)
      std::fprintf(stderr, " %s", qor::test::kFuzzTargets[i].name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  const char* dir = argc > 2 ? argv[2] : "";
  unsigned seed = 20261215;
  if (const char* env = std::getenv("QOR_FUZZ_SEED")) seed = unsigned(std::strtoul(env, nullptr, 10));
  long rounds = 2000;
  if (const char* env = std::getenv("QOR_FUZZ_ROUNDS")) rounds = std::strtol(env, nullptr, 10);
  double budget = 0;  // seconds; zero or less means no budget
  if (const char* env = std::getenv("QOR_FUZZ_SECONDS")) budget = std::strtod(env, nullptr);

  const std::clock_t deadline = std::clock() + std::clock_t(std::max(budget, 0.0) * CLOCKS_PER_SEC);
  const std::vector<KeptInput> corpus = LoadCorpus(dir);
  if (corpus.empty()) {
    std::fprintf(stderr, "fuzz replay %s: no kept inputs in the corpus folder \"%s\"\n", target->name, dir);
    return 1;
  }
  size_t loaded = 0;
  std::string refused;
  for (const KeptInput& input : corpus) {
    const long before = qor::test::FuzzAcceptedCount();
    RunOnExactCopy(*target, input.bytes);
    if (qor::test::FuzzAcceptedCount() != before) {
      ++loaded;
    } else {
      refused += (refused.empty() ? "" : ", ") + input.name;
    }
  }

  std::mt19937 rng(seed);
  long done = 0;
  // Kept from round to round: a saved game copied into fresh storage every round met new pages each time,
  // as the sanitizer holds freed blocks back from reuse. The target sees only the exact copy.
  std::vector<uint8_t> bytes;
  for (; done < rounds; ++done) {
    if (budget > 0 && std::clock() >= deadline) break;
    bytes = corpus[rng() % corpus.size()].bytes;
    int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps; ++s) Mutate(bytes, rng);
    RunOnExactCopy(*target, bytes);
  }
  std::printf("fuzz replay %s: %zu of %zu kept inputs loaded, %ld of %ld mutations, seed %u", target->name, loaded,
              corpus.size(), done, rounds, seed);
  if (budget > 0) std::printf(", budget %g s", budget);
  if (!refused.empty()) std::printf("; refused: %s", refused.c_str());
  std::printf("\n");
  if (loaded == 0) {
    std::fprintf(stderr, "fuzz replay %s: no kept input loaded, so no round trip was reached\n", target->name);
    return 1;
  }
  return 0;
}
