// Fuzzes the saved forms of fleets, ships, the battle station, squadrons and regiments with arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/objects/object_factory.h"
#include "support/fuzz_round_trip.h"
#include "support/fuzz_static_data.h"
#include "support/synthetic_forces.h"

namespace {

// The first byte picks the class; the rest is its saved form (master or view, as its status word says).
constexpr uint32_t kCodes[] = {qor::type_code::kFleet, qor::type_code::kTroopReg,
                               qor::type_code::kCapitalShip, qor::type_code::kOssarak,
                               qor::type_code::kFightSquad};

void Probe(qor::GameObj& object) {
  // The ratings read the type record the bytes named, or none.
  const auto* unit = dynamic_cast<const qor::CombatUnit*>(&object);
  if (unit != nullptr) {
    unit->GetBombardmentRating();
    unit->GetShieldLoss();
    unit->GetWeaponGridLoss(1, 1);
    unit->GetTravelTimeFactor(1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The fixture's types and tables once; each input a fresh campaign and world over them.
  static const auto static_data = qor::test::CaptureFixtureStaticData<qor::test::ForcesFixture>();
  qor::test::FuzzInputCampaign campaign(static_data);
  qor::test::TestWorld world(qor::test::RegisterTestClassesOnce());
  const uint32_t code = kCodes[data[0] % (sizeof(kCodes) / sizeof(kCodes[0]))];
  const auto make = [code] { return qor::CreateGameObj(static_cast<int32_t>(code)); };
  qor::test::FuzzRoundTrip(data + 1, size - 1, qor::test::GameObjForm<qor::GameObj>(make, &Probe));
  return 0;
}
