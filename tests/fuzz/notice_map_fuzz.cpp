// Fuzzes the notice map stream (a 16-bit count, then per notice its type number and body), which comes
// from saved games, checkpoints and a peer's replica: whatever loads whole must save back to a form that
// loads again to the same bytes, with every notice of a filed kind and the map within its count.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "support/fuzz_round_trip.h"
#include "ui/player/notice_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::test::FuzzForm<qor::NoticeMap> form;
  form.make = [] { return std::make_unique<qor::NoticeMap>(); };
  form.read = [](qor::NoticeMap& map, qor::io::istream& in) { return map.Load(in) == 1; };
  form.write = [](const qor::NoticeMap& map, qor::io::ostream& out) { return map.Save(out) == 1; };
  form.probe = [](qor::NoticeMap& map) {
    if (map.Size() > qor::NoticeMap::kMaxSavedNotices) qor::test::FuzzFault();
    uint32_t expected_id = 1;
    for (const auto& [id, node] : map.GetItems()) {
      const auto& notice = static_cast<const qor::UiNotice&>(*node);
      if (id != expected_id++ || qor::player::IsNoticeTypeFiled(notice.NoticeType()) == 0) qor::test::FuzzFault();
      (void)notice.Title();
      (void)notice.Text();
      (void)notice.SubjectKind();
      (void)notice.SubjectKey();
      (void)notice.SecondKey();
    }
  };
  qor::test::FuzzRoundTrip(std::span<const uint8_t>(data, size), form);
  return 0;
}
