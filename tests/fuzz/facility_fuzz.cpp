// Fuzzes the saved forms of the facility classes, processing facilities included, with arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/objects/object_factory.h"
#include "support/fuzz_round_trip.h"
#include "support/fuzz_static_data.h"
#include "support/synthetic_facilities.h"
#include "world/proc_facility.h"

namespace {

// The first byte picks the class; the rest is its saved form (master or view, as its status word says).
constexpr uint32_t kCodes[] = {
    qor::type_code::kAllFacility,           qor::type_code::kDefenseFacility22,
    qor::type_code::kDefenseFacility25,     qor::type_code::kManufacturingFacility28,
    qor::type_code::kManufacturingFacility2A, qor::type_code::kProductionFacilityType2C,
    qor::type_code::kProductionFacilityType2D};

void Probe(qor::GameObj& object) {
  if (auto* facility = dynamic_cast<qor::ProcFacil*>(&object)) {
    facility->NextState();
    facility->GetStamp();
  }
  if (auto* production = dynamic_cast<qor::ProductionFacility*>(&object)) {
    int32_t days = 0;
    production->ComputeProcessingDays(&days);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The fixture's types and tables once; each input a fresh campaign and world over them.
  static const auto static_data = qor::test::CaptureFixtureStaticData<qor::test::FacilitiesFixture>();
  qor::test::FuzzInputCampaign campaign(static_data);
  qor::test::TestWorld world(qor::test::RegisterTestClassesOnce());
  const uint32_t code = kCodes[data[0] % (sizeof(kCodes) / sizeof(kCodes[0]))];
  const auto make = [code] { return qor::CreateGameObj(static_cast<int32_t>(code)); };
  qor::test::FuzzRoundTrip(data + 1, size - 1, qor::test::GameObjForm<qor::GameObj>(make, &Probe));
  return 0;
}
