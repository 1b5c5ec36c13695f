// Fuzzes the side advisor's record (its words, light model, scripts, task set, topics and held tips), which
// comes from saved games and checkpoints, for either side: whatever loads whole must save back to a form
// that loads again to the same bytes, keep its side's topic count and speak, tick and release tips without
// harm.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "missions/game_classes.h"
#include "support/fuzz_round_trip.h"
#include "ui/player/human_player.h"
#include "ui/player/standard_human_player_parts.h"
#include "ui/player/side_advisor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using qor::player::SideAdvisor;
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  static const bool registered = (qor::RegisterGameClasses(), true);
  (void)registered;
  qor::player::StandardHumanPlayerParts parts;
  qor::player::HumanPlayer owner(parts);
  for (int32_t side : {1, 2}) {
    qor::test::FuzzForm<SideAdvisor> form;
    form.make = [&owner, side] { return qor::player::MakeSideAdvisor(side, owner); };
    form.read = [&owner](SideAdvisor& advisor, qor::io::istream& in) { return advisor.Load(in, owner) == 1; };
    form.write = [](const SideAdvisor& advisor, qor::io::ostream& out) { return advisor.Save(out) == 1; };
    form.probe = [](SideAdvisor& advisor) {
      for (int32_t topic = 0; topic < advisor.Voice().topic_count; ++topic) (void)advisor.GetDeadline(topic);
      advisor.SetSpeakReady(1);
      advisor.Tick();
      advisor.Tick();
      advisor.EndStep();
      (void)advisor.ChooseMusicTrack();
    };
    form.writer_limit = 0x4000000;
    qor::test::FuzzRoundTrip(std::span<const uint8_t>(data, size), form);
  }
  return 0;
}
