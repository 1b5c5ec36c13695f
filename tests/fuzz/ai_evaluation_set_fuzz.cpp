// Fuzzes the saved forms of the world model's evaluation sets: the input is read as the system, the sector
// (over an empty system set), the ship and the fleet evaluation set in turn; whatever loads must save back
// to a form that loads again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "ai/ai_world_model.h"
#include "core/base/campaign.h"
#include "missions/game_classes.h"
#include "support/fuzz_round_trip.h"

namespace {

using Read = std::function<bool(qor::AiWorldModel&, qor::io::istream&)>;
using Write = std::function<bool(const qor::AiWorldModel&, qor::io::ostream&)>;

qor::test::FuzzForm<qor::AiWorldModel> SetForm(Read read, Write write) {
  qor::test::FuzzForm<qor::AiWorldModel> form;
  form.make = [] { return std::make_unique<qor::AiWorldModel>(); };
  form.read = std::move(read);
  form.write = std::move(write);
  form.writer_limit = 0x4000000;
  return form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  static const bool registered = (qor::RegisterGameClasses(), true);
  (void)registered;
  const std::span<const uint8_t> bytes(data, size);
  qor::test::FuzzRoundTrip(
      bytes, SetForm([](qor::AiWorldModel& m, qor::io::istream& in) { return m.SystemEvals().Read(in) == 1; },
                     [](const qor::AiWorldModel& m, qor::io::ostream& out) {
                       return m.SystemEvals().Write(out) == 1;
                     }));
  qor::test::FuzzRoundTrip(
      bytes, SetForm(
                 [](qor::AiWorldModel& m, qor::io::istream& in) {
                   return m.SectorEvals().Read(in, m.SystemEvals(), &m) == 1;
                 },
                 [](const qor::AiWorldModel& m, qor::io::ostream& out) {
                   return m.SectorEvals().Write(out) == 1;
                 }));
  qor::test::FuzzRoundTrip(
      bytes, SetForm([](qor::AiWorldModel& m, qor::io::istream& in) { return m.ShipRecords().Read(in) == 1; },
                     [](const qor::AiWorldModel& m, qor::io::ostream& out) {
                       return m.ShipRecords().Write(out) == 1;
                     }));
  qor::test::FuzzRoundTrip(
      bytes, SetForm([](qor::AiWorldModel& m, qor::io::istream& in) { return m.FleetEvals().Load(in) == 1; },
                     [](const qor::AiWorldModel& m, qor::io::ostream& out) {
                       return m.FleetEvals().Save(out) == 1;
                     }));
  return 0;
}
