// Fuzzes the saved forms of fleets, ships, the battle station, squadrons and regiments with arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/crc32.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "support/synthetic_forces.h"

namespace {

// The first byte picks the class; the rest is its saved form (master or view, as its status word says).
constexpr uint32_t kCodes[] = {qor::type_code::kFleet, qor::type_code::kTroopReg,
                               qor::type_code::kCapitalShip, qor::type_code::kOssarak,
                               qor::type_code::kFightSquad};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  qor::test::ForcesFixture fixture;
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
    // The ratings read the type record the bytes named, or none.
    const auto* unit = dynamic_cast<const qor::CombatUnit*>(object.get());
    if (unit != nullptr) {
      unit->GetBombardmentRating();
      unit->GetShieldLoss();
      unit->GetWeaponGridLoss(1, 1);
      unit->GetTravelTimeFactor(1);
    }
  }
  qor::UnregisterObject(object.get());
  return 0;
}
