// Writes the seed inputs of the fuzz targets support/fuzz_seeds.h names under a folder, by default the kept
// corpora: fuzz_seeds [folder].
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "support/fuzz_lan_campaign.h"
#include "support/fuzz_seeds.h"
#include "support/test_folders.h"

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : qor::test::SourceFolder("fuzz/corpus");
  std::string failure;
  // The seeds are made in a campaign of the program's own; the fixtures make theirs inside it.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  if (!qor::test::WriteFuzzSeeds(dir, &failure)) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", failure.c_str());
    return 1;
  }
  // The LAN campaign targets' seeds come from their own support, above the simulation.
  const std::vector<qor::test::FuzzSeed> lan = qor::test::LanCampaignFuzzSeeds();
  if (lan.empty()) failure = "the LAN host's campaign did not start";
  if (lan.empty() || !qor::test::WriteFuzzSeedFiles(dir, lan, &failure)) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", failure.c_str());
    return 1;
  }
  std::printf("fuzz_seeds: seeds written under %s\n", dir.string().c_str());
  return 0;
}
