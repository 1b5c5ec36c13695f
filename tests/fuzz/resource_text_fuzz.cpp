// Fuzzes the resource texts: the input is a set of RCDATA resources of the text module (layout in
// support/fuzz_seeds.h), read as the data files' names (LoadResourceText), as texts a host hands over
// (LoadTextRef, from a loader that may fill its whole buffer) and as the advisors' message tables of both
// sides (LoadAdvisorMessageTable).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/file_error.h"
#include "core/base/text_ref.h"
#include "core/tables/data_table_file.h"
#include "os/win32_resources.h"
#include "support/fake_win32.h"
#include "support/fuzz_round_trip.h"
#include "support/fuzz_seeds.h"
#include "support/test_host.h"
#include "world/side.h"

namespace {

// The longest text either loader hands out.
constexpr size_t kMaxText = 255;

void CheckText(const std::string& text) {
  if (text.size() > kMaxText || std::memchr(text.data(), 0, text.size()) != nullptr) qor::test::FuzzFault();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<qor::test::FuzzResource> resources = qor::test::DecodeFuzzResources(data, size);
  if (!resources.empty()) qor::test::NoteFuzzInputAccepted();
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::test::FakeWin32 win32;
  qor::test::FakeResources& module = win32.resources();
  std::map<uint16_t, std::vector<uint8_t>> by_id;
  for (const auto& resource : resources) {
    module.AddResource(nullptr, resource.id, qor::os::RT_RCDATA, resource.bytes);
    by_id[resource.id] = resource.bytes;
  }
  qor::test::TestHost host(campaign);
  // A loader that copies the resource's bytes as they are, as many as fit, terminated or not.
  host.load_text = [&by_id](qor::TextRef ref, int buffer_size, char* buffer) {
    const auto found = by_id.find(static_cast<uint16_t>(ref & 0xFFFF));
    if (found == by_id.end() || buffer_size <= 0) return 0;
    const size_t copied = std::min(found->second.size(), static_cast<size_t>(buffer_size));
    if (copied > 0) std::memcpy(buffer, found->second.data(), copied);
    return 1;
  };
  host.find_resource_module = [&module](int32_t) { return module.DefaultModule(); };

  for (const auto& [id, bytes] : by_id) {
    const std::string text = qor::LoadResourceText(id);
    CheckText(text);
    if (text.size() > bytes.size()) qor::test::FuzzFault();
    CheckText(qor::LoadTextRef(id | (uint32_t{1} << 16)));
  }
  // An id the module lacks: the empty text and the missing-text error.
  uint16_t missing = 1;
  while (by_id.count(missing) != 0) ++missing;
  if (!qor::LoadResourceText(missing).empty() || qor::GetFileErrorCode() != qor::kFileErrorMissingText) {
    qor::test::FuzzFault();
  }
  for (int32_t side = 1; side <= 2; ++side) {
    std::map<uint16_t, int32_t> table;
    qor::LoadAdvisorMessageTable(side, table);
  }
  return 0;
}
