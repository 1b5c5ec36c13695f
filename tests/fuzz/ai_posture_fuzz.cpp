// Fuzzes the saved form of the postures: the input is read as a posture of each of the six kinds, made blank
// as a system record makes it, and as a system record that holds its posture; whatever loads must save back
// to a form that loads again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ai/ai_posture.h"
#include "ai/ai_system_record.h"
#include "core/base/campaign.h"
#include "support/fuzz_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  const std::span<const uint8_t> bytes(data, size);
  for (int32_t kind = 1; kind <= 6; ++kind) {
    qor::test::FuzzForm<qor::AiPosture> form;
    form.make = [kind] { return qor::MakePosture(kind, 1, nullptr, nullptr); };
    form.read = [](qor::AiPosture& posture, qor::io::istream& in) { return posture.Load(in) == 1; };
    form.write = [](const qor::AiPosture& posture, qor::io::ostream& out) { return posture.Save(out) == 1; };
    qor::test::FuzzRoundTrip(bytes, form);
  }
  qor::test::FuzzForm<qor::AiSystemRecord> record;
  record.make = [] { return std::make_unique<qor::AiSystemRecord>(); };
  record.read = [](qor::AiSystemRecord& r, qor::io::istream& in) { return r.Load(in) == 1; };
  record.write = [](const qor::AiSystemRecord& r, qor::io::ostream& out) { return r.Save(out) == 1; };
  qor::test::FuzzRoundTrip(bytes, record);
  return 0;
}
