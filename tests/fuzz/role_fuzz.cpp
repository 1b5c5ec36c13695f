// Fuzzes the saved forms of the role classes (characters, story characters, special forces) and of a
// role container with arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "world/story_character.h"
#include "support/fuzz_round_trip.h"
#include "support/test_game_obj.h"
#include "world/character.h"
#include "world/role_container.h"
#include "world/special_forces.h"

namespace {

template <class T>
void ReadOne(const uint8_t* data, size_t size) {
  qor::test::TestWorld world(qor::test::RegisterTestClassesOnce());
  qor::test::FuzzRoundTrip(data, size, qor::test::GameObjForm<T>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  ReadOne<qor::MajorChar30>(data, size);
  ReadOne<qor::Character38>(data, size);
  ReadOne<qor::Tarvo>(data, size);
  ReadOne<qor::SpecialForces>(data, size);
  ReadOne<qor::RoleContainer>(data, size);
  return 0;
}
