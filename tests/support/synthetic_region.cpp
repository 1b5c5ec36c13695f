// The region fixture: system, sector, manager and container records added to the forces fixture's database.
#include "support/synthetic_region.h"

#include <memory>

#include "support/type_record_builder.h"
#include "world/role_container.h"
#include "world/sector.h"
#include "world/system.h"
#include "support/rank_classes.h"

namespace qor::test {

namespace {

std::vector<TypeRecordFamily> RegionFamilies() {
  // A system names its sector in word 20; nothing else here reads a word.
  TypeRecords systems;
  for (uint32_t id : region::kSystemIds) {
    systems.push_back({TypeKey::Make(type_code::kSystemType90, id),
                       {{20, static_cast<int32_t>(region::kSector.GetRecordId())}}});
  }
  return {
      {0x80, 0x90, {{region::kSector, {}}}},
      {0x90, 0x98, systems},
      {0x98, 0xA0, {{region::kContainer, {}}}},
      // The managers every system creates for its controlling side.
      {0xA0, 0xB0, {{TypeKey(0xA0000005u), {}}, {TypeKey(0xA2000006u), {}}, {TypeKey(0xA4000007u), {}}}},
  };
}

}  // namespace

RegionFixture::RegionFixture() {
  RegisterTestClasses();
  forces_.builder().AddFamilies(RegionFamilies());
}

System* RegionFixture::NewSystem(uint32_t id, int32_t side) {
  const NotifyContext ctx;
  if (sector_ == nullptr) {
    sector_ = static_cast<Sector*>(world().GameRoot()->CreateChild(region::kSector, 3, ctx, 1, 1));
    if (sector_ == nullptr) return nullptr;
  }
  GameObj* system = sector_->CreateChild(TypeKey::Make(type_code::kSystemType90, id), side, ctx, 1, 1);
  return system != nullptr && type_range::kSystems.Contains(system->GetTypeCode())
             ? static_cast<System*>(system)
             : nullptr;
}

RoleContainer* RegionFixture::NewContainer(int32_t side) {
  GameObj* container = world().GameRoot()->CreateChild(region::kContainer, side, NotifyContext(), 1, 1);
  return container != nullptr && type_range::kRoleContainers.Contains(container->GetTypeCode())
             ? static_cast<RoleContainer*>(container)
             : nullptr;
}

}  // namespace qor::test
