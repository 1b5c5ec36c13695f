// Fuzzes the saved forms of the facility classes, processing facilities included, with arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/crc32.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "support/synthetic_facilities.h"
#include "world/proc_facility.h"

namespace {

// The first byte picks the class; the rest is its saved form (master or view, as its status word says).
constexpr uint32_t kCodes[] = {
    qor::type_code::kAllFacility,           qor::type_code::kDefenseFacility22,
    qor::type_code::kDefenseFacility25,     qor::type_code::kManufacturingFacility28,
    qor::type_code::kManufacturingFacility2A, qor::type_code::kProductionFacilityType2C,
    qor::type_code::kProductionFacilityType2D};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  qor::test::FacilitiesFixture fixture;
  const uint32_t code = kCodes[data[0] % (sizeof(kCodes) / sizeof(kCodes[0]))];
  std::unique_ptr<qor::GameObj> object = qor::CreateGameObj(static_cast<int32_t>(code));
  if (!object) __builtin_trap();
  qor::io::MemoryReader reader(data + 1, size - 1);
  if (object->Read(reader) == 1) {
    qor::io::MemoryWriter writer(1 << 20);
    if (object->Write(writer) != 1) __builtin_trap();  // whatever was read can be written again
    qor::Crc32 crc;
    object->AddToCrc(crc);
    object->Validate();
    if (auto* facility = dynamic_cast<qor::ProcFacil*>(object.get())) {
      facility->NextState();
      facility->GetStamp();
    }
    if (auto* production = dynamic_cast<qor::ProductionFacility*>(object.get())) {
      int32_t days = 0;
      production->ComputeProcessingDays(&days);
    }
  }
  qor::UnregisterObject(object.get());
  return 0;
}
