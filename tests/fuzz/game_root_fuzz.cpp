// Fuzzes the campaign stream (deleted keys, the three GameRoot copies and their trees) through the load the
// game manager runs, then checksums, validates and saves whatever loaded.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/crc32.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_root.h"
#include "core/base/save_stream.h"
#include "support/synthetic_release.h"
#include "support/test_campaign.h"

namespace {

int32_t BuildNoNeighbourTable(qor::GameObj&) { return 1; }

// The synthetic data files stay on disk for the whole run; every load reads them again.
struct Setup {
  Setup() {
    qor::test::RegisterTestCampaignFactories();
    qor::InstallBuildNeighbourTableHook(&BuildNoNeighbourTable);
  }
  qor::test::SyntheticReleaseFixture release;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  std::unique_ptr<qor::GameRoot> root;
  qor::io::MemoryReader reader(data, size);
  if (qor::LoadCampaignTree(reader.Stream(), &root) == 1) {
    qor::Crc32 crc;
    qor::AddCampaignTreeToCrc(*root, crc);
    root->Validate();
    qor::io::MemoryWriter writer(1 << 24);
    if (qor::SaveCampaignTree(*root, writer.Stream()) != 1) __builtin_trap();  // what loaded saves again
  }
  root.reset();  // the running game's teardown
  return 0;
}
