// Fuzzes the data files as the game loads them: one file of the campaign's release (a seed list or a rules
// table, picked by the first byte) is replaced by the rest of the input, possibly a file of another kind or
// entry class; then the object type database or the rules tables are loaded whole, as the file is one of
// theirs (SeedListFile and TableBase::LoadFile, ObjectTypeDb::Load with its checks, GDataTables::LoadAll),
// and the research lists, or the table lookups and the rule parameters (in a column the first byte also
// picks), run over whatever loaded.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/base/id_map.h"
#include "core/objects/object_type_db.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"
#include "support/fuzz_round_trip.h"
#include "support/fuzz_seeds.h"
#include "support/synthetic_campaign.h"
#include "support/synthetic_release_fixture.h"

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const uint8_t* bytes, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  if (!out) qor::test::FuzzFault();  // the fixture's own folder: a failed write is no finding
}

// The release's files on disk for the whole run, and each file's own bytes to put back after an input.
// The release on disk, served by the host of a campaign of its own, made and torn down in its scope.
struct Release {
  Release() {
    qor::CampaignScope scope(campaign);
    // Named as the texts say: each input opens every file of a loader, and finding a name that differs
    // in case reads the folder through.
    fixture = std::make_unique<qor::test::SyntheticReleaseFixture>(
        qor::install::SyntheticCampaignFiles(qor::test::FuzzCampaignData()),
        qor::install::SyntheticDiskNames::kAsNamed);
    if (!fixture->ok()) qor::test::FuzzFault();
    for (uint16_t id : qor::test::DataFileFuzzSlots()) originals.push_back(ReadFile(fixture->DiskPath(id)));
    // The game runs in its install folder, where a loader finds each file under its relative name at the
    // first look. From the replay's own folder every file of every input was first looked for there in
    // vain, a read of the folder each: a third of the replay's CPU.
    std::error_code ec;
    run_from = std::filesystem::current_path(ec);
    std::filesystem::current_path(fixture->root(), ec);
  }
  ~Release() {
    std::error_code ec;
    if (!run_from.empty()) std::filesystem::current_path(run_from, ec);
    qor::CampaignScope scope(campaign);
    fixture.reset();
  }
  qor::Campaign campaign;
  std::unique_ptr<qor::test::SyntheticReleaseFixture> fixture;
  std::vector<std::vector<uint8_t>> originals;
  std::filesystem::path run_from;
};

void ProbeTypes() {
  qor::ObjectRefList keys;
  qor::ListAllTypeKeys(keys);
  for (int32_t side = 1; side <= 2; ++side) {
    for (int32_t family = qor::kShipyardFamily; family <= qor::kConstructionYardFamily + 1; ++family) {
      qor::StatusIdMap list;
      int32_t highest = 0;
      qor::ListResearchRecords(side, family, 1, true, true, true, list, highest);
      int32_t found = 0;
      int32_t level = 0;
      int32_t points = 0;
      qor::FindNextResearchLevel(side, family, 0, found, level, points);
      const qor::DatRecord* record = nullptr;
      qor::FindResearchRecord(side, family, highest, record);
    }
  }
}

void ProbeTables() {
  for (const qor::DataTableSource& source : qor::GetDataTableSources()) {
    for (int32_t key : {INT32_MIN, -1, 0, 1, 50, 5000, INT32_MAX}) {
      int32_t value = 0;
      qor::GetTableValue(source.table_id, key, value);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Release release;
  if (size == 0) return 0;
  const auto& slots = qor::test::DataFileFuzzSlots();
  const size_t slot = data[0] % slots.size();
  const std::filesystem::path path = release.fixture->DiskPath(slots[slot]);
  WriteFile(path, data + 1, size - 1);
  {
    // A fresh campaign that finds the release as the fixture's campaign does.
    qor::Campaign campaign;
    campaign.ShareServices(release.campaign);
    campaign.TakeFileState(release.campaign);
    qor::CampaignScope scope(campaign);
    // Only the loader of the replaced file runs: the other one would read the release's own files again.
    qor::Crc32 crc;
    if (slot < qor::ObjectTypeDb::LoadOrder().size()) {
      std::string why;
      const int types = qor::BuildObjectTypeDb(&why);
      if (!types && why.empty()) qor::test::FuzzFault();  // a failed load says which file
      qor::AddObjectTypeDbToCrc(crc);
      if (types) {
        qor::test::NoteFuzzInputAccepted();
        ProbeTypes();
      }
    } else {
      const int tables = qor::ReloadGDataTables();
      if (!tables && qor::GetGDataTablesFailure().empty()) qor::test::FuzzFault();
      qor::AddGDataTablesToCrc(crc);
      if (tables) {
        qor::test::NoteFuzzInputAccepted();
        ProbeTables();
        qor::ResetRuleParameters(static_cast<int32_t>(data[0] / slots.size()) % 8);
      }
    }
  }
  const std::vector<uint8_t>& original = release.originals[slot];
  WriteFile(path, original.data(), original.size());
  return 0;
}
