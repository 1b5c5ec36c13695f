// Fuzzes the notice desk's record (side, queue flags, the message and battle notice maps, the categories,
// the default bits, the battle-window mark, the strobe mask and the answered questions), which comes from
// saved games and checkpoints: whatever loads whole must save back to a form that loads again to the same
// bytes, hold no alert and no alert bit, and keep its categories within the saved count.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "support/fuzz_round_trip.h"
#include "ui/player/notice_desk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using qor::player::NoticeDesk;
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::test::FuzzForm<NoticeDesk> form;
  form.make = [] { return std::make_unique<NoticeDesk>(); };
  form.read = [](NoticeDesk& desk, qor::io::istream& in) { return desk.Load(in) == 1; };
  form.write = [](const NoticeDesk& desk, qor::io::ostream& out) { return desk.Save(out) == 1; };
  form.probe = [](NoticeDesk& desk) {
    if (!desk.Alerts().Empty() || desk.IsIdle() != 1) qor::test::FuzzFault();
    if ((desk.GetQueueFlags() & (NoticeDesk::kAlertShown | NoticeDesk::kAlertWaits)) != 0) qor::test::FuzzFault();
    if (desk.Categories().size() > NoticeDesk::kMaxSavedCategories) qor::test::FuzzFault();
    if (desk.Categories().count(0) != 0) qor::test::FuzzFault();
    desk.ShowNext();
    desk.ClearUnread(0);
  };
  qor::test::FuzzRoundTrip(std::span<const uint8_t>(data, size), form);
  return 0;
}
