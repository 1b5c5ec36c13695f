// Tests of the build-queue managers in a galaxy: the system finds them and refreshes their views, and
// their views tell the sides of every change.
#include "world/manu_mgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/objects/host_hooks.h"
#include "core/objects/notif_payload.h"
#include "support/synthetic_galaxy.h"
#include "support/test_notify_context.h"
#include "world/notif_payload_types.h"
#include "world/system.h"

namespace qor {
namespace {

using test::SyntheticGalaxy;

using ::qor::test::kCtx;
constexpr uint32_t kSystem100 = 0x90000064u;
constexpr uint32_t kSystem101 = 0x92000065u;
constexpr TypeKey kArmyRegiment = TypeKey::Make(type_code::kTroopReg, 2);  // cost 4

// What a view posted, with the payload's two values written out.
struct Posted {
  int32_t view;
  int32_t code;
  std::string values;
  bool operator==(const Posted&) const = default;
};
void PrintTo(const Posted& p, std::ostream* os) {
  *os << "{" << p.view << ", " << std::hex << p.code << std::dec << ", " << p.values << "}";
}
std::vector<Posted> g_manu_posted;

std::string Hex(uint32_t word) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", word);
  return text;
}

int32_t TakeNotificationManuMgrSystem(std::unique_ptr<NotifPayload> payload) {
  std::string values = "?";
  if (const auto* p = dynamic_cast<const IntPairPayload*>(payload.get())) {
    values = "int " + std::to_string(p->GetOldValue()) + " " + std::to_string(p->GetNewValue());
  } else if (const auto* p = dynamic_cast<const KeyPairPayload*>(payload.get())) {
    values = "key " + Hex(p->GetOldKey().Value()) + " " + Hex(p->GetNewKey().Value());
  } else if (const auto* p = dynamic_cast<const NullableKeyPairPayload*>(payload.get())) {
    values = "nullable " + Hex(p->GetOldWord()) + " " + Hex(p->GetNewWord());
  } else if (const auto* p = dynamic_cast<const StringPairPayload*>(payload.get())) {
    values = "string '" + p->GetOldString() + "' '" + p->GetNewString() + "'";
  }
  const auto* keyed = dynamic_cast<const KeyedNotifPayload*>(payload.get());
  g_manu_posted.push_back({keyed != nullptr ? keyed->GetViewIndex() : -1, payload->GetCode(), values});
  return 1;
}

// The same entry from both views, side 1's first.
std::vector<Posted> BothViews(int32_t code, const std::string& values) {
  return {{1, code, values}, {2, code, values}};
}

class ManuMgrSystemTest : public ::testing::Test {
 protected:
  ManuMgrSystemTest() {
    RegisterNotifPayloads();
    host_.post_notification = &TakeNotificationManuMgrSystem;
    g_manu_posted.clear();
  }

  test::TestHost host_;
};

TEST_F(ManuMgrSystemTest, TheSystemFindsItsManagerOfEachKind) {
  SyntheticGalaxy galaxy;
  System* system = galaxy.AddSystem(kSystem100, 1);
  ASSERT_NE(system, nullptr);
  // An object in the managers' range that is no manager is passed over.
  galaxy.world().NewPlacedObject(0xA1, system, 1);
  struct Case {
    int32_t kind;
    uint32_t type_code;
  };
  for (Case c : {Case{0, 0xA2}, Case{1, 0xA0}, Case{2, 0xA4}}) {
    ManuMgr* manager = system->FindManuMgr(c.kind);
    ASSERT_NE(manager, nullptr) << c.kind;
    EXPECT_EQ(manager->GetTypeCode(), c.type_code);
    EXPECT_EQ(manager->GetParent(), system);
    EXPECT_EQ(manager->GetTargetKey(), system->GetKey());
    EXPECT_EQ(manager->Validate(), 1);
  }
  EXPECT_EQ(system->FindManuMgr(3), nullptr);

  // In any state: a manager that lost Existing is still the system's.
  ManuMgr* shipyard = system->FindManuMgr(0);
  shipyard->SetCreated(0, kCtx);
  EXPECT_EQ(system->FindManuMgr(0), shipyard);
  EXPECT_EQ(shipyard->GetControlKind(), 3);
}

TEST_F(ManuMgrSystemTest, SyncManuMgrViewsRefreshesTheManagersOfTheView) {
  SyntheticGalaxy galaxy;
  // A neutral system's copies stay frozen, so a change stays on the master until a refresh.
  System* system = galaxy.AddSystem(kSystem101, 3);
  ASSERT_NE(system, nullptr);
  ManuMgr* yard = system->FindManuMgr(1);
  ASSERT_NE(yard, nullptr);
  ASSERT_EQ(yard->SetReserved(1, kCtx), 1);
  ASSERT_EQ(system->SetSystemEnergy(7, kCtx), 1);
  const auto* seen = static_cast<const ManuMgr*>(yard->GetView(kEmpireView));
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->GetReserved(), 0);

  NotifyContext every_copy;
  every_copy.visibleSides = 3;
  EXPECT_EQ(system->SyncManuMgrViews(every_copy), 0);  // views only
  auto* view = static_cast<System*>(system->GetView(kEmpireView));
  EXPECT_EQ(view->SyncManuMgrViews(every_copy), 1);
  EXPECT_EQ(seen->GetReserved(), 1);
  EXPECT_EQ(view->GetSystemEnergy(), 0);  // the system itself is not refreshed
  EXPECT_EQ(static_cast<const ManuMgr*>(yard->GetView(kAllianceView))->GetReserved(), 0);
  // The view finds its own copies.
  EXPECT_EQ(view->FindManuMgr(1), seen);
}

TEST_F(ManuMgrSystemTest, TheViewsTellBothSidesOfEachChange) {
  const std::string system_key = Hex(kSystem100);
  struct Case {
    const char* what;
    std::function<int32_t(ManuMgr&, System&)> change;
    std::vector<Posted> posted;
  };
  const Case cases[] = {
      {"RemainingGameObjCount", [](ManuMgr& m, System&) { return m.SetRemainingGameObjCount(2, kCtx); },
       BothViews(0x160, "int 0 2")},
      {"CompletedPointCount", [](ManuMgr& m, System&) { return m.SetCompletedPointCount(3, kCtx); },
       BothViews(0x161, "int 0 3")},
      {"OverflowPointCount tells nothing", [](ManuMgr& m, System&) { return m.SetOverflowPointCount(1, kCtx); },
       {}},
      {"TotalRequiredPointCount tells nothing",
       [](ManuMgr& m, System&) { return m.SetTotalRequiredPointCount(5, kCtx); }, {}},
      // The seed key's cost follows at once.
      {"SeedKey", [](ManuMgr& m, System&) { return m.SetSeedKey(kArmyRegiment, kCtx); },
       {{1, 0x400, "nullable 00000000 10000002"},
        {2, 0x400, "nullable 00000000 10000002"},
        {1, 0x162, "int 0 4"},
        {2, 0x162, "int 0 4"}}},
      {"Reserved as a flag", [](ManuMgr& m, System&) { return m.SetReserved(1, kCtx); },
       BothViews(0x163, "int 0 1")},
      {"DeploymentKey", [](ManuMgr& m, System&) { return m.SetDeploymentKey(ObjectKey(0x8000000Bu), kCtx); },
       BothViews(0x321, "key " + system_key + " 8000000b")},
      // TargetKey itself tells nothing; the deployment follows it while there is no product.
      {"TargetKey", [](ManuMgr& m, System&) { return m.SetTargetKey(ObjectKey(0x8000000Bu), kCtx); },
       BothViews(0x321, "key " + system_key + " 8000000b")},
      {"ProductName", [](ManuMgr& m, System&) { return m.SetProductName("Vigil", kCtx); },
       BothViews(0x520, "string '' 'Vigil'")},
      // Any object stands in for a product here: its type becomes the seed, its place the deployment.
      {"ProductKey", [](ManuMgr& m, System& s) { return m.SetProductKey(s.GetKey(), kCtx); },
       {{1, 0x320, "key 00000002 " + system_key},
        {2, 0x320, "key 00000002 " + system_key},
        {1, 0x400, "nullable 00000000 " + system_key},
        {2, 0x400, "nullable 00000000 " + system_key},
        {1, 0x321, "key " + system_key + " 8000000b"},
        {2, 0x321, "key " + system_key + " 8000000b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SyntheticGalaxy galaxy;
    System* system = galaxy.AddSystem(kSystem100, 1);
    ASSERT_NE(system, nullptr);
    ManuMgr* yard = system->FindManuMgr(1);
    ASSERT_NE(yard, nullptr);
    SyntheticGalaxy::ShowToBothSides(yard);
    galaxy.world().FinishSetup();
    g_manu_posted.clear();
    ASSERT_EQ(c.change(*yard, *system), 1);
    EXPECT_EQ(g_manu_posted, c.posted);
  }
}

}  // namespace
}  // namespace qor
