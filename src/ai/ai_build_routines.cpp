// The building tasks' shared routines and their build profiles.
#include "ai/ai_build_routines.h"

#include "ai/ai_ranked_list.h"
#include "ai/ai_world_model.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "sim/message_factory.h"
#include "sim/orders/manufacture_orders.h"
#include "sim/orders/object_orders.h"

namespace qor {

namespace {

// Supplies the fixed numbers each building task works by and the helper that turns a set of
// objects into an order. A task number leads through FindBuildProfile to its profile, and a
// profile's family numbers lead through FamilyTypeCode to type codes. MakeAiOrder then makes an
// order of a given type for a side, its objects and an optional target. Options packs four small
// values with the first in the lowest byte, so (0, 0, 1, 1) becomes 0x01010000; a value above 255
// would spill into the next byte.
constexpr int32_t Options(int32_t b0, int32_t b1, int32_t b2, int32_t b3) {
  return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}

}  // namespace

// world percent, spent entry, site percent, committed, cost, room, sector flags, sector column, system
// excluded flags, system column, site mark, sector room column, class mask, turn bit, affordable stage,
// overspent stage, first family, first guard, second family, second guard, options.
const AiBuildProfile kAiTask1Profile{{0, 0, 100, 36, 36, 6, 0x80, 21, 0x3800003, 6, 0x800000, 21, 0x10000, 0x80, 0,
                                      0, 0, 0x200000, 1, 0x400000, Options(0, 0, 0, 0)}};
// The site marks of tasks 1, 2 and 3 are 0x800000, 0x1000000 and 0x2000000. Together with 0x3 they
// make the excluded flags 0x3800003 that all three share, so a mark set by one of them also rules
// the system out for the other two.
const AiBuildProfile kAiTask2Profile{{0, 0, 100, 36, 36, 6, 0x80, 21, 0x3800003, 6, 0x1000000, 21, 0x10000, 0x40, 8,
                                      6, 0, 0x200000, 1, 0x400000, Options(0, 0, 1, 0)}};
// World and site percent add up to 100 here (90 and 10), as they do in tasks 5, 7, 10 and 11.
const AiBuildProfile kAiTask3Profile{{90, 22, 10, 36, 36, 6, 0x80, 21, 0x3800003, 6, 0x2000000, 21, 0x10000, 0x01,
                                      11, 8, 0, 0x200000, 1, 0x400000, Options(0, 0, 1, 1)}};
// Tasks 5 and 6 share the mark 0x400000, which is also in their excluded flags 0x400003. The
// second guard 0x3800000 is the union of the marks of tasks 1, 2 and 3, so a change to those marks
// has to be carried over here.
const AiBuildProfile kAiTask5Profile{{70, 80, 30, 35, 35, 5, 0x40, 19, 0x400003, 5, 0x400000, 19, 0x8000, 0x04, 10,
                                      8, 0, 0x200000, 2, 0x3800000, Options(1, 0, 0, 0)}};
const AiBuildProfile kAiTask6Profile{{0, 0, 20, 35, 35, 5, 0x40, 19, 0x400003, 5, 0x400000, 19, 0x8000, 0x20, 12, 10,
                                      0, 0x200000, 2, 0x3800000, Options(0, 1, 0, 0)}};
// Tasks 7, 10 and 11 share the mark 0x200000, which is the guard the other profiles pair with
// family 0. A family has the same guard wherever it appears: 0x200000 for 0, 0x400000 for 1 and
// 0x3800000 for 2.
const AiBuildProfile kAiTask7Profile{{80, 23, 20, 34, 34, 4, 0x20, 17, 0x200003, 4, 0x200000, 17, 0x4000, 0x08, 11, 9,
                                      1, 0x400000, 2, 0x3800000, Options(0, 1, 1, 0)}};
const AiBuildProfile kAiTask10Profile{{80, 52, 20, 34, 34, 4, 0x20, 17, 0x200003, 4, 0x200000, 17, 0x4000, 0x10, 9,
                                       7, 1, 0x400000, 2, 0x3800000, Options(0, 0, 1, 0)}};
// The turn bits of the eight profiles are all different and together fill 0xFF, so a further task
// would need a wider mask or a shared bit.
const AiBuildProfile kAiTask11Profile{{90, 50, 10, 36, 34, 4, 0x20, 17, 0x200003, 4, 0x200000, 17, 0x4000, 0x02, 14,
                                       12, 1, 0x400000, 2, 0x3800000, Options(0, 0, 1, 0)}};

// Numbers 4, 8 and 9 have no profile and give null like any unknown number, so the caller must
// test the result. The profiles are constants and are not to be freed.
const AiBuildProfile* FindBuildProfile(int32_t kind) {
  switch (kind) {
    case 1: return &kAiTask1Profile;
    case 2: return &kAiTask2Profile;
    case 3: return &kAiTask3Profile;
    case 5: return &kAiTask5Profile;
    case 6: return &kAiTask6Profile;
    case 7: return &kAiTask7Profile;
    case 10: return &kAiTask10Profile;
    case 11: return &kAiTask11Profile;
    default: return nullptr;
  }
}

uint32_t FamilyTypeCode(int32_t family) {
  switch (family) {
    case 0: return 0x28;
    case 1: return 0x29;
    case 2: return 0x2a;
    default: return 0;
  }
}

// Gives null when the factory's message is not an order. An invalid target is skipped, leaving the
// order's target as the factory made it.
std::unique_ptr<OrderBase> MakeAiOrder(int32_t type_id, int32_t side, const ObjectKeyValueSet& objects,
                                       ObjectKey target) {
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(type_id);
  auto* order = dynamic_cast<OrderBase*>(message.get());
  if (order == nullptr) return nullptr;
  message.release();
  std::unique_ptr<OrderBase> made(order);
  made->SetSide(side);
  made->CopyObjects(objects);
  if (target.IsValid()) made->SetTarget(target);
  return made;
}

int32_t AiBuildContext::WorldAllowance(const AiBuildProfile&) const { return 0; }
int32_t AiBuildContext::SiteAllowance(const AiBuildProfile&) const { return 0; }
int32_t AiBuildContext::CheckQuota(const AiBuildProfile&) { return 0; }
int32_t AiBuildContext::ChooseSite(const AiBuildProfile&) { return 0; }
int32_t AiBuildContext::ChooseBuilder(const AiBuildProfile&) { return 0; }
std::unique_ptr<OrderBase> AiBuildContext::MakeRoomAtSite(const AiBuildProfile&) { return nullptr; }
std::unique_ptr<OrderBase> AiBuildContext::ScrapAtPlannedSite(const AiBuildProfile&, int32_t) { return nullptr; }
void AiBuildContext::PlanNextSite(const AiBuildProfile&) {}
void AiBuildContext::MarkCurrentSite(const AiBuildProfile&) {}
std::unique_ptr<OrderBase> AiBuildContext::MakeDestinationOrder(ObjectKey, uint32_t, uint32_t, uint32_t) const {
  return nullptr;
}
std::unique_ptr<OrderBase> AiBuildContext::MakeManufactureOrder(int32_t, uint32_t) const { return nullptr; }
int32_t AiBuildContext::AddAllOfFamily(int32_t, const GameObj&, ObjectKeyValueSet*) { return 0; }
int32_t AiBuildContext::AddAllType25(const GameObj&, ObjectKeyValueSet*) { return 0; }
int32_t AiBuildContext::AddFirstOf(ChildIterator&, ObjectKeyValueSet*) { return 0; }

}  // namespace qor
