// Tests of the system: properties, views, data record, forces, saved form and the two kinds' new-game values.
#include "world/system.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/host_hooks.h"
#include "core/objects/notif_payload.h"
#include "core/objects/object_registry.h"
#include "core/objects/property.h"
#include "support/saved_form.h"
#include "support/synthetic_galaxy.h"
#include "support/test_notify_context.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/notif_payload_types.h"
#include "world/sector.h"
#include "world/system_types.h"

namespace qor {
namespace {

using test::RulesTablesBuilder;
using test::SyntheticGalaxy;

using ::qor::test::kCtx;
// The top byte of a key is the type code and the low 24 bits are the id: 0x90000064 is type 0x90
// with id 0x64 = 100, and 0x92000065 is type 0x92 with id 0x65 = 101.
constexpr uint32_t kSystemTestSystem100 = 0x90000064u;  // type 0x90, sector 11
constexpr uint32_t kSystemSystem101 = 0x92000065u;  // type 0x92, sector 12

// The cast is unchecked and relies on the views of a system being systems themselves. The view
// comes back mutable even from a const system, because some tests call setters on it to see them
// refused.
System* ViewOfSystem(const System* system, int32_t view) { return static_cast<System*>(system->GetView(view)); }

// ---------------------------------------------------------------------------------------------------------
// What the views post and trace

struct PostedSystem {
  // Holds -1 when the payload is not a keyed one and so names no view.
  int32_t view;
  int32_t code;
  // Both values are 0 when the payload is not an int pair, so a 0 here can also mean that the
  // payload carried no values.
  int32_t old_value;
  int32_t new_value;
  // The member-wise comparison lets a test compare a whole list of posts, order included, with a
  // single EXPECT_EQ.
  bool operator==(const PostedSystem&) const = default;
};
// The host hooks are plain functions without access to the fixture, so what they record lives at
// namespace scope. It outlasts a test, which is why the fixture's constructor empties it; a test
// that first changes its system during set-up empties it again before the step it checks.
std::vector<PostedSystem> g_posted;

// Stands in for the host's notification hook. It owns the payload, which is freed on return, so
// the four numbers are copied out here. The casts only decide which fields can be read; the
// payload itself must not be null.
int32_t TakeNotificationSystem(std::unique_ptr<NotifPayload> payload) {
  const auto* pair = dynamic_cast<const IntPairPayload*>(payload.get());
  const auto* keyed = dynamic_cast<const KeyedNotifPayload*>(payload.get());
  g_posted.push_back({keyed != nullptr ? keyed->GetViewIndex() : -1, payload->GetCode(),
                      pair != nullptr ? pair->GetOldValue() : 0, pair != nullptr ? pair->GetNewValue() : 0});
  return 1;
}

// Picks the posts of one code and keeps their posting order, so a test can ignore other properties
// that changed in the same step.
std::vector<PostedSystem> PostedWithCode(int32_t code) {
  std::vector<PostedSystem> found;
  for (const PostedSystem& posted : g_posted) {
    if (posted.code == code) found.push_back(posted);
  }
  return found;
}

// The texts are owned copies, so an entry stays valid after the traced call has returned and its
// character buffers are gone.
struct Traced {
  int32_t view;
  std::string notif_name;
  std::string property_name;
  std::string text;
};
std::vector<Traced> g_traced;

// Stands in for the host's trace hook. A null new_text is stored as an empty string, since
// building a std::string from a null pointer is undefined.
void TakeTrace(const GameObj& object, const char* notif_name, const char* property_name,
               const PropertyTraceValues& values, const NotifyContext&) {
  g_traced.push_back(
      {object.GetViewIndex(), notif_name, property_name, values.new_text != nullptr ? values.new_text : ""});
}

// Rule parameters that make every new-game roll come out one way: no spreads, fixed bases.
RulesTablesBuilder SystemRules() {
  // The side pairs hold side 1's value first, then side 2's. Loyalty is stored toward side 1, so
  // side 2's bases come out as 100 - 20 = 80 and 100 - 30 = 70, while side 1's stay 60 and 80. Int
  // tables 1 and 2 have one row each, a type 0x2D and a type 0x2C facility, so a draw from either
  // has one possible outcome.
  RulesTablesBuilder tables;
  tables
      .SetSide(7682, 60, 20)  // loyalty base without the stronghold flag
      .SetSide(7683, 0, 0)
      .SetSide(7684, 80, 30)  // with the flag
      .SetSide(7685, 0, 0)
      .SetGeneral(7764, 0)
      .SetGeneral(7765, 0)
      .SetGeneral(7730, 100)
      .SetGeneral(7731, 100)
      .SetGeneral(7721, 5)  // type 0x90 energy 5
      .SetGeneral(7722, 0)
      .SetGeneral(7725, 3)  // type 0x92 energy 3
      .SetGeneral(7726, 0)
      .SetGeneral(7727, 0)
      .SetGeneral(7713, 0)
      .SetGeneral(7714, 8)
      .SetGeneral(7723, 9)  // raw material 9, above the energy
      .SetGeneral(7724, 0)
      .SetGeneral(7728, 2)
      .SetGeneral(7729, 0)
      .SetGeneral(7711, 0)
      .SetGeneral(7712, 20)
      .SetGeneral(7766, 0)
      .SetGeneral(7767, 0)
      .SetGeneral(7692, 40)
      .SetGeneral(7694, 50)
      .SetGeneral(7698, 30)
      .SetGeneral(7699, 20)
      .SetGeneral(7700, 5)
      .SetGeneral(7701, 60)
      .SetGeneral(7702, 6)
      .SetGeneral(7703, 70)
      .SetGeneral(7704, 7)
      .SetIntTable(1, {{0, 0x2D000002}})
      .SetIntTable(2, {{0, 0x2C000001}});
  return tables;
}

// Gives each test a new galaxy with the SystemRules loaded and with the host's notification and
// trace hooks pointing at the recorders above. Set-up is left unfinished; the tests that compare
// g_posted call FinishSetup themselves before they add their system.
class SystemTest : public ::testing::Test {
 protected:
  // The lists are emptied last, so nothing recorded while the rules load, or left by an earlier
  // test, reaches the test body.
  SystemTest() {
    RegisterNotifPayloads();
    host_.post_notification = &TakeNotificationSystem;
    host_.trace_property = &TakeTrace;
    EXPECT_EQ(galaxy_.LoadRules(SystemRules()), 1);
    g_posted.clear();
    g_traced.clear();
  }

  // Side 3 is the neutral side. The check is an EXPECT because gtest's ASSERT macros need a
  // function that returns void; a failed add therefore returns null, and callers assert on the
  // pointer before they use it.
  System* NewSystem(uint32_t key = kSystemTestSystem100, int32_t side = 3) {
    System* system = galaxy_.AddSystem(key, side);
    EXPECT_NE(system, nullptr) << std::hex << key;
    return system;
  }

  SyntheticGalaxy galaxy_;
  test::TestHost host_;
};

// ---------------------------------------------------------------------------------------------------------
// Loyalty

TEST_F(SystemTest, LoyaltyIsRefusedWhileTheSystemIsUnpopulated) {
  System* system = NewSystem();
  ASSERT_NE(system, nullptr);
  // A new system starts at the even value 50. While it is unpopulated both setters return 0 and
  // leave that value alone.
  EXPECT_EQ(system->GetLoyalty(), 50);
  EXPECT_EQ(system->SetLoyalty(60, kCtx), 0);
  EXPECT_EQ(system->SetLoyaltyToward(70, 2, kCtx), 0);
  EXPECT_EQ(system->GetLoyalty(), 50);

  // From here the setters work. Loyalty is kept as one number toward side 1, so 70 toward side 2
  // is stored as 100 - 70 = 30. GetLoyalty(1) returns the stored 30, while sides 2 and 3 both read
  // the complement 70. A value given toward side 1 is stored unchanged, as the 80 below shows.
  ASSERT_EQ(system->SetPopulated(1, kCtx), 1);
  EXPECT_EQ(system->SetLoyaltyToward(70, 2, kCtx), 1);
  EXPECT_EQ(system->GetLoyalty(), 30);
  EXPECT_EQ(system->GetLoyalty(1), 30);
  EXPECT_EQ(system->GetLoyalty(2), 70);
  EXPECT_EQ(system->GetLoyalty(3), 70);
  EXPECT_EQ(system->SetLoyaltyToward(80, 1, kCtx), 1);
  EXPECT_EQ(system->GetLoyalty(), 80);

  struct Case {
    int32_t value;
    int32_t accepted;
  };
  // The accepted range is 0 to 100, both ends included. The cases run on one system and 100 is the
  // last one accepted, which is what the check after the loop reads; a changed order changes that
  // value.
  for (Case c : {Case{-1, 0}, Case{101, 0}, Case{INT_MIN, 0}, Case{0, 1}, Case{100, 1}}) {
    EXPECT_EQ(system->SetLoyalty(c.value, kCtx), c.accepted) << c.value;
  }
  EXPECT_EQ(system->GetLoyalty(), 100);
  // A view refuses the setter even for a value in range: changes are made on the master and reach
  // the views from there.
  EXPECT_EQ(ViewOfSystem(system, kAllianceView)->SetLoyalty(10, kCtx), 0);
}

// Follows one loyalty change from the master through both views to the posted pairs and the traced
// texts. The number is stored toward side 1 everywhere, and only what side 2's view reports is
// turned round.
TEST_F(SystemTest, EachViewReportsLoyaltyTowardItsOwnSide) {
  galaxy_.world().FinishSetup();
  System* system = NewSystem(kSystemTestSystem100, 1);
  ASSERT_NE(system, nullptr);
  SyntheticGalaxy::ShowToBothSides(system);
  // A system that becomes populated starts fully loyal to its controller.
  ASSERT_EQ(system->SetPopulated(1, kCtx), 1);
  ASSERT_EQ(system->GetLoyalty(), 100);
  // Becoming populated has already moved the loyalty and reported it, so both lists are emptied to
  // leave only the next change.
  g_posted.clear();
  g_traced.clear();

  // The stored value goes from 100 to 30. View 1 posts that pair as it is; view 2 posts the
  // complements, 100 - 100 = 0 and 100 - 30 = 70. The traced differences are therefore -70 for
  // view 1 and +70 for view 2.
  ASSERT_EQ(system->SetLoyalty(30, kCtx), 1);
  EXPECT_EQ(PostedWithCode(0x140), (std::vector<PostedSystem>{{1, 0x140, 100, 30}, {2, 0x140, 0, 70}}));
  // The derived properties that follow the loyalty trace their own changes; only loyalty's count here.
  std::vector<Traced> loyalty;
  for (const Traced& traced : g_traced) {
    if (traced.property_name == "Loyalty") loyalty.push_back(traced);
  }
  ASSERT_EQ(loyalty.size(), 2u);
  EXPECT_EQ(loyalty[0].notif_name, "SystemLoyaltyNotif");
  EXPECT_EQ(loyalty[0].text, "Delta=-70");
  EXPECT_EQ(loyalty[1].view, 2);
  EXPECT_EQ(loyalty[1].text, "Delta=70");
  // The views store the value toward side 1, as the master does.
  EXPECT_EQ(ViewOfSystem(system, kEmpireView)->GetLoyalty(), 30);
  // Asking the view for side 2 gives the complement, 100 - 30 = 70, just as it does on the master.
  EXPECT_EQ(ViewOfSystem(system, kEmpireView)->GetLoyalty(2), 70);
}

// ---------------------------------------------------------------------------------------------------------
// The other properties

TEST_F(SystemTest, SettersCheckTheirRanges) {
  System* system = NewSystem();
  ASSERT_NE(system, nullptr);
  using Setter = int32_t (System::*)(int32_t, const NotifyContext&);
  using Getter = int32_t (System::*)() const;
  // One row is a setter call with its expected return value. The member pointers let a single loop
  // drive all the properties.
  struct Case {
    const char* name;
    Setter set;
    Getter get;
    int32_t value;
    int32_t accepted;
  };
  // The rows run in order on the same system, so a refused value is measured against what earlier
  // rows left: SystemEnergy -1 must leave INT_MAX in place. The setters check only a property's
  // own range. An allocation of 4 is accepted without 4 raw material to cover it, and it is
  // Validate that compares the two.
  const Case cases[] = {
      {"SmugglingPercent", &System::SetSmugglingPercent, &System::GetSmugglingPercent, -100, 1},
      {"SmugglingPercent", &System::SetSmugglingPercent, &System::GetSmugglingPercent, 100, 1},
      {"SmugglingPercent", &System::SetSmugglingPercent, &System::GetSmugglingPercent, -101, 0},
      {"SmugglingPercent", &System::SetSmugglingPercent, &System::GetSmugglingPercent, 101, 0},
      {"SystemEnergy", &System::SetSystemEnergy, &System::GetSystemEnergy, 0, 1},
      {"SystemEnergy", &System::SetSystemEnergy, &System::GetSystemEnergy, INT_MAX, 1},
      {"SystemEnergy", &System::SetSystemEnergy, &System::GetSystemEnergy, -1, 0},
      {"SystemEnergyAllocated", &System::SetSystemEnergyAllocated, &System::GetSystemEnergyAllocated, -1, 0},
      {"SystemRawMaterial", &System::SetSystemRawMaterial, &System::GetSystemRawMaterial, -1, 0},
      {"SystemRawMaterialAllocated", &System::SetSystemRawMaterialAllocated,
       &System::GetSystemRawMaterialAllocated, 4, 1},
      {"ProductionModifier", &System::SetProductionModifier, &System::GetProductionModifier, 250, 1},
      {"ProductionModifier", &System::SetProductionModifier, &System::GetProductionModifier, -1, 0},
      {"TroopRegWithdrawPercent", &System::SetTroopRegWithdrawPercent, &System::GetTroopRegWithdrawPercent, 0,
       1},
      {"TroopRegWithdrawPercent", &System::SetTroopRegWithdrawPercent, &System::GetTroopRegWithdrawPercent,
       101, 0},
      {"TroopRegWithdrawPercent", &System::SetTroopRegWithdrawPercent, &System::GetTroopRegWithdrawPercent,
       -1, 0},
      {"TroopRegSurplus", &System::SetTroopRegSurplus, &System::GetTroopRegSurplus, -7, 1},
      {"TroopRegRequired", &System::SetTroopRegRequired, &System::GetTroopRegRequired, INT_MIN, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    // The value before the call is what a refused setter must leave behind, so a setter that
    // stores first and then returns 0 fails here.
    const int32_t before = (system->*c.get)();
    EXPECT_EQ((system->*c.set)(c.value, kCtx), c.accepted);
    EXPECT_EQ((system->*c.get)(), c.accepted ? c.value : before);
  }
}

// The four control kinds share one word, two bits each. Writing one field must cut the value to
// two bits and leave its neighbours as they are.
TEST_F(SystemTest, ControlKindFieldsKeepTheirLowTwoBitsAndTheOtherFields) {
  System* system = NewSystem();
  ASSERT_NE(system, nullptr);
  // The cut takes the low bits of the binary form: 5 is 101 and leaves 01 = 1, and -2 ends in 10
  // and leaves 2. Without it the 5 would spill into the uprising field.
  EXPECT_EQ(system->SetControlKindBattleWon(2, kCtx), 1);
  EXPECT_EQ(system->SetControlKindBattleWithdrew(5, kCtx), 1);  // stored as 1
  EXPECT_EQ(system->SetControlKindUprising(3, kCtx), 1);
  EXPECT_EQ(system->SetControlKindBattleReady(-2, kCtx), 1);  // stored as 2
  EXPECT_EQ(system->GetControlKindBattleWon(), 2);
  EXPECT_EQ(system->GetControlKindBattleWithdrew(), 1);
  EXPECT_EQ(system->GetControlKindUprising(), 3);
  EXPECT_EQ(system->GetControlKindBattleReady(), 2);
  // From the lowest bits up the fields are won, withdrew, uprising and ready: 2 + 4 + 48 + 128 =
  // 182, or 0xB6.
  EXPECT_EQ(system->GetControlKindWord(), 2u | (1u << 2) | (3u << 4) | (2u << 6));
}

// Runs setters one after another on a system shown to both sides and compares everything posted,
// in order. A change that posts does so for view 1 and then for view 2, so the expected list has
// two entries for each.
TEST_F(SystemTest, FlagAndFieldNotificationsPostTheirOwnPairs) {
  galaxy_.world().FinishSetup();
  System* system = NewSystem(kSystemTestSystem100, 1);
  ASSERT_NE(system, nullptr);
  SyntheticGalaxy::ShowToBothSides(system);
  g_posted.clear();

  // The order of these five calls is the order of the expected list below; moving one means moving
  // its pair of entries too.
  ASSERT_EQ(system->SetBombard(1, kCtx), 1);
  ASSERT_EQ(system->SetAssault(1, kCtx), 1);
  ASSERT_EQ(system->SetExplored(1, kCtx), 1);
  ASSERT_EQ(system->SetControlKindUprising(2, kCtx), 1);
  ASSERT_EQ(system->SetSystemEnergy(6, kCtx), 1);
  // Handlers that only trace post nothing.
  ASSERT_EQ(system->SetGarrisoned(1, kCtx), 1);
  ASSERT_EQ(system->SetControlKindBattleWon(1, kCtx), 1);
  ASSERT_EQ(system->SetControlData(ControlData::FromInt(0x25), kCtx), 1);
  // An unchanged value runs nothing.
  ASSERT_EQ(system->SetSystemEnergy(6, kCtx), 1);
  ASSERT_EQ(system->SetExplored(1, kCtx), 1);

  const std::vector<PostedSystem> want = {
      {1, 0x14F, 1, 1}, {2, 0x14F, 1, 1},  // Bombard: (controlling side, new flag)
      {1, 0x150, 1, 1}, {2, 0x150, 1, 1},  // Assault: the same
      {1, 0x14A, 0, 1}, {2, 0x14A, 0, 1},  // Explored: (not flag, flag)
      {1, 0x151, 0, 2}, {2, 0x151, 0, 2},  // ControlKindUprising: (old, new)
      {1, 0x141, 0, 6}, {2, 0x141, 0, 6},
  };
  // The whole list is compared, so a post from a handler that only traces, or from a repeated
  // value, would fail here as an extra entry.
  EXPECT_EQ(g_posted, want);
  // Posting nothing does not mean that the view is skipped: ControlData and Garrisoned have still
  // been copied to side 2's view.
  EXPECT_EQ(ViewOfSystem(system, kEmpireView)->GetControlData().Value(), 0x25);
  EXPECT_EQ(ViewOfSystem(system, kEmpireView)->GetGarrisoned(), 1);
}

// A frozen view ignores changes on the master until SyncView is called on it, and the context then
// decides how much is copied.
TEST_F(SystemTest, AFrozenViewKeepsItsValuesUntilARefreshAndNamesOnlyRefreshesLeaveThemAlone) {
  System* system = NewSystem();  // neutral: both views stay frozen
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->SetSystemEnergy(4, kCtx), 1);
  System* view = ViewOfSystem(system, kAllianceView);
  EXPECT_EQ(view->GetSystemEnergy(), 0);

  // Both contexts name the same visible sides, so syncMode is the one setting that differs. Mode 2
  // brings the name and the state flags and leaves the energy at 0; the default mode of the second
  // context brings the energy of 4 as well.
  NotifyContext names_only;
  names_only.syncMode = 2;
  names_only.visibleSides = 3;
  EXPECT_EQ(view->SyncView(names_only), 1);
  EXPECT_EQ(view->GetSystemEnergy(), 0);
  EXPECT_EQ(view->GetCreated(), 1);  // the state flags come along with the name

  NotifyContext full;
  full.visibleSides = 3;
  EXPECT_EQ(view->SyncView(full), 1);
  EXPECT_EQ(view->GetSystemEnergy(), 4);
  EXPECT_EQ(system->SyncView(full), 0);  // a master has no view part
}

// The system is neutral, so its views are frozen while the values are set. Destroying it must copy
// the full state to both views, including what they had not been shown before.
TEST_F(SystemTest, DestroyingASystemRevealsItsWholeStateToBothSides) {
  System* system = NewSystem();
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->SetSystemEnergy(4, kCtx), 1);
  ASSERT_EQ(system->SetBombard(1, kCtx), 1);
  // Populating comes before the loyalty, which an unpopulated system would refuse.
  ASSERT_EQ(system->SetPopulated(1, kCtx), 1);
  ASSERT_EQ(system->SetLoyalty(35, kCtx), 1);

  EXPECT_EQ(system->Destroy(11, kCtx), 1);
  EXPECT_EQ(system->GetDestroyed(), 1);
  EXPECT_EQ(system->GetDestroyedReason(), 11);
  for (int32_t side : {kAllianceView, kEmpireView}) {
    SCOPED_TRACE(side);
    const System* view = ViewOfSystem(system, side);
    EXPECT_EQ(view->GetDestroyed(), 1);
    EXPECT_EQ(view->GetBombard(), 1);
    EXPECT_EQ(view->GetSystemEnergy(), 4);
    EXPECT_EQ(view->GetLoyalty(), 35);
    EXPECT_EQ(view->GetPopulated(), 1);
  }
  // A system is permanent: destroying it marks it and records the reason, here 11, but the object
  // stays and can still be read.
  EXPECT_EQ(system->IsPermanent(), 1);
  EXPECT_EQ(system->IsDeletedWhenDestroyed(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// The data record

TEST_F(SystemTest, DataRecordSettersRefuseWhatTheRecordCannotHold) {
  System* system = NewSystem();
  ASSERT_NE(system, nullptr);
  struct SideCase {
    int32_t side;
    int32_t accepted;
  };
  using LossSetter = int32_t (System::*)(int32_t, int32_t);
  using LossGetter = int32_t (System::*)(int32_t) const;
  // The three kinds of loss are kept separately for sides 1 to 3 and follow the same rule. Sides 0
  // and 4 have no slot, so the setter returns 0 and the getter answers 0 for them.
  const std::pair<LossSetter, LossGetter> losses[] = {
      {&System::SetBlockadeLosses, &System::GetBlockadeLosses},
      {&System::SetBlockadeLossesB, &System::GetBlockadeLossesB},
      {&System::SetBattleLosses, &System::GetBattleLosses},
  };
  for (const auto& [set, get] : losses) {
    for (SideCase c : {SideCase{0, 0}, SideCase{1, 1}, SideCase{3, 1}, SideCase{4, 0}}) {
      EXPECT_EQ((system->*set)(c.side, 9), c.accepted) << c.side;
      EXPECT_EQ((system->*get)(c.side), c.accepted ? 9 : 0) << c.side;
    }
  }
  // The battle result side may be 0 to 3, so 0 is stored here although it is refused as an index
  // for losses. The 3 is accepted last and the 4 after it is refused, which leaves 3 to be read
  // below.
  for (SideCase c : {SideCase{-1, 0}, SideCase{0, 1}, SideCase{3, 1}, SideCase{4, 0}}) {
    EXPECT_EQ(system->SetBattleResultSide(c.side), c.accepted) << c.side;
  }
  EXPECT_EQ(system->GetBattleResultSide(), 3);
  // The blockading side has a narrower range than the battle result side: the neutral side 3 is
  // refused.
  EXPECT_EQ(system->SetBlockadingSide(3), 0);
  EXPECT_EQ(system->SetBlockadingSide(2), 1);
  EXPECT_EQ(system->GetBlockadingSide(), 2);

  // The review and result flags are separate bits of one word. Setting the second must keep the
  // first, and the final comparison also shows that no other bit is set.
  EXPECT_EQ(system->IsBattleReviewPending(), 0);
  EXPECT_EQ(system->SetBattleReviewPending(1), 1);
  EXPECT_EQ(system->IsBattleReviewPending(), 1);
  EXPECT_EQ(system->SetBattleResultFlag(1), 1);
  EXPECT_EQ(system->GetSystemData()->GetDataFlags(),
            SystemData::kBattleResultPresent | SystemData::kBattleReviewPending);
}

// The data record belongs to the master alone. On a view the pointers come back null, the setters
// return 0 and the getters fall back to fixed answers without looking at the master: its incite
// strength of 12 reads as 0 here.
TEST_F(SystemTest, ViewsHaveNoDataRecord) {
  System* system = NewSystem();
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->SetInciteStrength(12), 1);
  System* view = ViewOfSystem(system, kEmpireView);
  EXPECT_EQ(view->GetSystemData(), nullptr);
  EXPECT_EQ(view->GetUprisingEndTimerSpec(), nullptr);
  EXPECT_EQ(view->GetInformantIncidentTimerSpec(), nullptr);
  EXPECT_EQ(view->GetBattleResultSide(), 0);
  EXPECT_EQ(view->GetInciteStrength(), 0);
  // This fallback is 1, unlike the 0 of the other getters, so on a view the answer says nothing
  // about a real review.
  EXPECT_EQ(view->IsBattleReviewPending(), 1);
  EXPECT_EQ(view->SetInciteStrength(3), 0);
  EXPECT_EQ(view->SetBattleResultSide(1), 0);
  EXPECT_EQ(view->SetBlockadeLosses(1, 1), 0);
  EXPECT_EQ(view->SetPlaced(1), 0);
  EXPECT_NE(system->GetUprisingEndTimerSpec(), nullptr);
}

// The total for side 1 or 2 is its A plus its B losses, and the side that is not blockading also
// takes on side 3's. Side 3 has no total of its own, and with no blockading side the totals are 0.
TEST_F(SystemTest, BlockadeLossTotalAddsTheUnaffiliatedLossesToTheSideNotBlockading) {
  System* system = NewSystem();
  ASSERT_NE(system, nullptr);
  for (int32_t side = 1; side <= 3; ++side) {
    system->SetBlockadeLosses(side, side);        // A: 1, 2, 3
    system->SetBlockadeLossesB(side, 10 * side);  // B: 10, 20, 30
    system->SetBattleLosses(side, 1000);          // never part of the total
  }
  EXPECT_EQ(system->GetBlockadeLossTotal(1), 0);  // nobody blockades yet
  // With side 1 blockading, side 1 has 1 + 10 = 11 and side 2 has 2 + 20 plus side 3's 3 + 30,
  // which makes 55. When side 2 takes over the blockade, the 33 moves to side 1.
  ASSERT_EQ(system->SetBlockadingSide(1), 1);
  EXPECT_EQ(system->GetBlockadeLossTotal(1), 11);
  EXPECT_EQ(system->GetBlockadeLossTotal(2), 22 + 33);
  EXPECT_EQ(system->GetBlockadeLossTotal(3), 0);
  ASSERT_EQ(system->SetBlockadingSide(2), 1);
  EXPECT_EQ(system->GetBlockadeLossTotal(1), 11 + 33);
  EXPECT_EQ(system->GetBlockadeLossTotal(2), 22);
}

// ---------------------------------------------------------------------------------------------------------
// Forces at the system

TEST_F(SystemTest, ForcesAreCountedBySideAndState) {
  System* system = NewSystem(kSystemTestSystem100, 1);
  ASSERT_NE(system, nullptr);
  test::TestWorld& world = galaxy_.world();
  // The ships go inside the fleets, while squadrons and regiments sit directly at the system. The
  // counts below depend on that, because capital ships are reached through their fleets.
  GameObj* fleet_1 = world.NewPlacedObject(0x08, system, 1);
  GameObj* fleet_2 = world.NewPlacedObject(0x08, system, 2);
  ASSERT_NE(fleet_1, nullptr);
  ASSERT_NE(fleet_2, nullptr);
  world.NewPlacedObject(0x14, fleet_1, 1);
  world.NewPlacedObject(0x15, fleet_1, 1);
  world.NewPlacedObject(0x18, fleet_1, 1);
  world.NewObject(0x14, 1)->SetParent(fleet_1, kCtx);  // aboard, but not Created: not Usable
  world.NewPlacedObject(0x14, fleet_2, 2);
  world.NewPlacedObject(0x1C, system, 2);
  world.NewPlacedObject(0x10, system, 1);
  GameObj* guard = world.NewPlacedObject(0x10, system, 2);
  GameObj* other = world.NewPlacedObject(0x10, system, 2);
  // Both regiments belong to side 2 and differ only in their type record. The record with id 6
  // makes the first one count in CountEmpireTroopsOfKind6, and the other, with id 2, does not.
  ASSERT_EQ(guard->SetTypeRecord(FindTypeRecord(TypeKey(0x10000006u))), 1);
  ASSERT_EQ(other->SetTypeRecord(FindTypeRecord(TypeKey(0x10000002u))), 1);
  // A fleet is Usable once it holds a settled ship; the events that would tell it are not run here.
  ASSERT_EQ(fleet_1->RecomputeUsable(kCtx), 1);
  ASSERT_EQ(fleet_2->RecomputeUsable(kCtx), 1);

  // Fleet 1 holds three settled ships, of types 0x14, 0x15 and 0x18, and one that was never
  // Created. The Usable filter gives 3 and the open filter gives 4.
  EXPECT_EQ(system->CountFleetCapShips(1, kFilterUsable), 3);
  EXPECT_EQ(system->CountFleetCapShips(1, kFilterAny), 4);
  EXPECT_EQ(system->CountFleetOssaraks(1, kFilterUsable), 1);
  EXPECT_EQ(system->CountFleetCapShips(2, kFilterUsable), 1);
  EXPECT_EQ(system->CountFightSquads(2, kFilterUsable), 1);
  EXPECT_EQ(system->CountFightSquads(1, kFilterUsable), 0);
  EXPECT_EQ(system->CountTroopRegs(2, kFilterUsable), 2);
  EXPECT_EQ(system->CountEmpireTroopsOfKind6(), 1);
  EXPECT_EQ(System::HasForcesOfSide(system, 1), 1);
  EXPECT_EQ(System::HasForcesOfSide(system, 3), 0);
  EXPECT_EQ(System::HasForcesOfSide(fleet_1, 1), 0);  // ships are neither fleets nor squadrons
}

// The return value says that the question was answered, and the answer itself is in the out
// parameter: 0 without a blockade, 3 when blockaded with no Usable fleet present, and otherwise
// the side of the fleet.
TEST_F(SystemTest, TheBlockadingSideIsTheFirstUsableFleetsSide) {
  System* system = NewSystem(kSystemTestSystem100, 1);
  ASSERT_NE(system, nullptr);
  // Both start at -1, which is none of the expected answers, so a call that returns 1 without
  // writing its result is noticed.
  int32_t side = -1;
  int32_t favoured = -1;
  EXPECT_EQ(system->GetBlockadingFleetSide(&side), 1);
  EXPECT_EQ(side, 0);  // no blockade
  ASSERT_EQ(system->SetBlockade(1, kCtx), 1);
  EXPECT_EQ(system->GetBlockadingFleetSide(&side), 1);
  EXPECT_EQ(side, 3);  // blockaded, but no Usable fleet
  EXPECT_EQ(system->IsBlockaderFavoured(&favoured), 1);
  EXPECT_EQ(favoured, 0);

  // A fleet of side 2 made Usable by its settled ship.
  GameObj* fleet = galaxy_.world().NewPlacedObject(0x08, system, 2);
  // The ship must be aboard before RecomputeUsable runs, because an empty fleet does not become
  // Usable.
  ASSERT_NE(galaxy_.world().NewPlacedObject(0x14, fleet, 2), nullptr);
  ASSERT_EQ(fleet->RecomputeUsable(kCtx), 1);
  ASSERT_EQ(fleet->GetUsable(), 1);
  EXPECT_EQ(system->GetBlockadingFleetSide(&side), 1);
  EXPECT_EQ(side, 2);
  // SetLoyalty in the loop below is refused on an unpopulated system.
  ASSERT_EQ(system->SetPopulated(1, kCtx), 1);
  struct Case {
    int32_t loyalty;
    int32_t favoured;
  };
  // The blockader is side 2, so its share is 100 minus the stored loyalty. A stored 49 gives it 51
  // and it is favoured; at 50 the two sides are level and it is not, nor is it with 49.
  for (Case c : {Case{49, 1}, Case{50, 0}, Case{51, 0}}) {
    ASSERT_EQ(system->SetLoyalty(c.loyalty, kCtx), 1);
    EXPECT_EQ(system->IsBlockaderFavoured(&favoured), 1);
    EXPECT_EQ(favoured, c.favoured) << c.loyalty;
  }
}

// The second argument of CreateReserveFleet picks the kind, 1 for the holding fleet and 0 for the
// spare one. The finders return 1 even when there is nothing to find and report that with a null
// pointer.
TEST_F(SystemTest, ReserveFleetsAreCreatedAndFoundPerSide) {
  System* system = NewSystem(kSystemTestSystem100, 1);
  ASSERT_NE(system, nullptr);
  Fleet* found = nullptr;
  EXPECT_EQ(system->FindHoldingFleet(2, &found), 1);
  EXPECT_EQ(found, nullptr);

  ASSERT_EQ(system->CreateReserveFleet(2, 1, kCtx), 1);
  ASSERT_EQ(system->CreateReserveFleet(2, 0, kCtx), 1);
  Fleet* holding = nullptr;
  Fleet* spare = nullptr;
  EXPECT_EQ(system->FindHoldingFleet(2, &holding), 1);
  EXPECT_EQ(system->FindSpareFleet(2, &spare), 1);
  ASSERT_NE(holding, nullptr);
  ASSERT_NE(spare, nullptr);
  EXPECT_NE(holding, spare);
  // A reserve fleet takes the side it was asked for, not that of the system, which here is side
  // 1's. It is left neither Created nor Completed, so code that looks only for finished or Usable
  // fleets passes it over.
  for (const Fleet* fleet : {holding, spare}) {
    EXPECT_EQ(fleet->GetParent(), system);
    EXPECT_EQ(fleet->GetControlKind(), 2);
    EXPECT_EQ(fleet->GetAutoDisband(), 0);
    EXPECT_EQ(fleet->GetCreated(), 0);
    EXPECT_EQ(fleet->GetCompleted(), 0);
  }
  EXPECT_EQ(holding->GetSpareFleet(), 0);
  EXPECT_EQ(spare->GetHoldingFleet(), 0);
  EXPECT_EQ(system->FindHoldingFleet(1, &found), 1);
  EXPECT_EQ(found, nullptr);
  // A destroyed reserve fleet is no longer found.
  ASSERT_EQ(holding->Destroy(4, kCtx), 1);
  EXPECT_EQ(system->FindHoldingFleet(2, &found), 1);
  EXPECT_EQ(found, nullptr);
}

TEST_F(SystemTest, WithoutCharactersOrFleetsNoCommanderIsFound) {
  System* system = NewSystem(kSystemTestSystem100, 1);
  ASSERT_NE(system, nullptr);
  // The pointer is never followed. It only has to be non-null at the start, so the check for null
  // proves that the search wrote its result.
  Character* commander = reinterpret_cast<Character*>(system);  // any non-null value
  EXPECT_EQ(system->FindCharacterByCommandKind(1, &commander), 1);
  EXPECT_EQ(commander, nullptr);
  // With an empty fleet present the commander searches have a fleet to look into, and they must
  // still end with null.
  ASSERT_EQ(system->CreateReserveFleet(1, 1, kCtx), 1);
  EXPECT_EQ(system->FindBestCommanderKind1(1, &commander), 1);
  EXPECT_EQ(commander, nullptr);
  EXPECT_EQ(system->FindBestCommanderKind2(1, &commander), 1);
  EXPECT_EQ(commander, nullptr);
  // A missing out pointer is the one failure here: the call returns 0, whereas a search that finds
  // nobody returns 1.
  EXPECT_EQ(system->FindBestCommanderKind2(1, nullptr), 0);
}

TEST_F(SystemTest, TheSystemIsItsOwnLocation) {
  System* system = NewSystem();
  ASSERT_NE(system, nullptr);
  // An object inside the system reports the system's key as its location. The system reports its
  // own key, and a null object gives the null key.
  GameObj* squad = galaxy_.world().NewPlacedObject(0x1C, system, 3);
  EXPECT_EQ(GetObjectLocationKey(system), ObjectKey(kSystemTestSystem100));
  EXPECT_EQ(GetObjectLocationKey(squad), ObjectKey(kSystemTestSystem100));
  EXPECT_EQ(GetObjectLocationKey(nullptr), ObjectKey::Null());
  // The position packs two coordinates into one number, x = 120 in the low 16 bits and 110 above
  // them.
  EXPECT_EQ(system->GetPosition(), (110 << 16) | 120);
  EXPECT_EQ(system->GetMapPosition().x, 120);
  EXPECT_EQ(system->GetPictureId(), 3);
  // A system that was never given a type record must answer 0 for what it reads from the record.
  SystemType90 bare;
  EXPECT_EQ(bare.GetPosition(), 0);
  EXPECT_EQ(bare.GetPictureId(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Initialization and validation

TEST_F(SystemTest, InitializeCreatesTheThreeManagersAndTheTimerSettings) {
  // The event list is emptied before the system exists because adding the system is what schedules
  // the informant timer, which is looked for at the end.
  galaxy_.world().ClearEvents();
  System* system = NewSystem(kSystemTestSystem100, 2);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->GetKey(), ObjectKey(kSystemTestSystem100));
  // The parent is the sector with type 0x80 and id 0x0B = 11.
  EXPECT_EQ(system->GetParent()->GetKey(), ObjectKey(0x8000000Bu));

  // The shipyard's, then the training facility's, then the construction yard's, numbered in that order.
  std::vector<std::pair<uint32_t, int32_t>> managers;
  auto children = ManuMgrIterator::AnyState(system);
  for (children.First(); children.GetCurrent() != nullptr; children.Next()) {
    const GameObj& manager = *children.GetCurrent();
    EXPECT_EQ(manager.GetControlKind(), 2);
    EXPECT_EQ(manager.GetCreated(), 1);
    EXPECT_EQ(manager.GetCompleted(), 1);
    managers.emplace_back(manager.GetTypeCode(), manager.GetId());
  }
  ASSERT_EQ(managers.size(), 3u);
  EXPECT_EQ(managers[0].first, 0xA0u);
  EXPECT_EQ(managers[1].first, 0xA2u);
  EXPECT_EQ(managers[2].first, 0xA4u);
  // The iterator goes by type code, 0xA0, 0xA2, 0xA4, but the ids rise in another order: 0xA2 has
  // the lowest, then 0xA4, then 0xA0. Creating the managers in a different order would change
  // their ids.
  EXPECT_LT(managers[1].second, managers[2].second);
  EXPECT_LT(managers[2].second, managers[0].second);

  struct TimerCase {
    const TimerSpec* spec;
    int32_t base;
    int32_t spread;
    int32_t active;
  };
  // Each base and spread is a value from SystemRules, such as 7699 and 7700 for the uprising end
  // timer's 20 and 5. The six bases all differ, so two timers with swapped parameters would fail.
  // Only the informant timer runs from the start.
  const TimerCase timers[] = {
      {system->GetUprisingEndTimerSpec(), 20, 5, 0},    {system->GetUprisingLoyaltyTimerSpec(), 30, 0, 0},
      {system->GetAssaultLoyaltyTimerSpec(), 40, 0, 0}, {system->GetBlockadeLoyaltyTimerSpec(), 50, 0, 0},
      {system->GetUprisingPulseTimerSpec(), 60, 6, 0},  {system->GetInformantIncidentTimerSpec(), 70, 7, 1},
  };
  for (const TimerCase& t : timers) {
    ASSERT_NE(t.spec, nullptr);
    EXPECT_EQ(t.spec->GetBase(), t.base);
    EXPECT_EQ(t.spec->GetSpread(), t.spread);
    EXPECT_EQ(t.spec->IsActive(), t.active);
  }
  // The informant timer was scheduled.
  bool scheduled = false;
  // A delay of zero or more days marks a scheduled event, as against one on the type queue, whose
  // delay is negative.
  for (const test::PostedEvent& posted : galaxy_.world().Events()) {
    scheduled = scheduled || (posted.delay_days >= 0 && posted.event->TypeId() == 0x38E);
  }
  EXPECT_TRUE(scheduled);
}

// Side 3 gets the same timer settings from the rules, but its informant timer is not started.
TEST_F(SystemTest, ANeutralSystemStartsWithoutItsInformantTimer) {
  System* system = NewSystem(kSystemTestSystem100, 3);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->GetInformantIncidentTimerSpec()->IsActive(), 0);
  EXPECT_EQ(system->GetInformantIncidentTimerSpec()->GetBase(), 70);
}

// Makes a Created and Completed fleet with no ship aboard, so it is not Usable. The key's type
// 0x08 is what makes the cast to Fleet correct.
Fleet* AddFleet(System& system, int32_t side) {
  return static_cast<Fleet*>(system.CreateChild(TypeKey(0x08000004u), side, kCtx, 1, 1));
}

// A case takes a system that validates, makes one change and calls Validate again. The setters
// accept these changes, so Validate is what catches combinations that no single setter sees.
TEST(SystemValidateTest, ASystemValidatesOnlyWithItsManagersSlotsAndChildrenInOrder) {
  struct Case {
    const char* what;
    void (*change)(System& system, test::TestWorld& world);
    int32_t valid;
  };
  const Case cases[] = {
      {"as created", [](System&, test::TestWorld&) {}, 1},
      {"energy allocated above the energy",
       [](System& s, test::TestWorld&) {
         // Either value is fine by itself. The system becomes invalid because 3 is allocated out
         // of 2.
         s.SetSystemEnergy(2, kCtx);
         s.SetSystemEnergyAllocated(3, kCtx);
       },
       0},
      {"raw material allocated up to the raw material",
       [](System& s, test::TestWorld&) {
         s.SetSystemEnergy(2, kCtx);  // raw material never exceeds the energy
         s.SetSystemRawMaterial(2, kCtx);
         s.SetSystemRawMaterialAllocated(2, kCtx);
       },
       1},
      {"raw material allocated above it",
       [](System& s, test::TestWorld&) { s.SetSystemRawMaterialAllocated(1, kCtx); }, 0},
      {"a capital ship directly at the system",
       [](System& s, test::TestWorld& w) { w.NewPlacedObject(0x14, &s, 1); }, 0},
      {"a sector inside the system", [](System& s, test::TestWorld& w) { w.NewPlacedObject(0x80, &s, 1); },
       0},
      {"an empty fleet of another side", [](System& s, test::TestWorld&) { AddFleet(s, 2); }, 1},
      {"an empty fleet at a blockaded system",
       [](System& s, test::TestWorld&) {
         AddFleet(s, 2);
         s.SetBlockade(1, kCtx);
       },
       1},
      {"a fleet that blockades without being Usable",
       [](System& s, test::TestWorld&) { AddFleet(s, 2)->SetBlockade(1, kCtx); }, 0},

      {"a facility of another side", [](System& s, test::TestWorld& w) { w.NewPlacedObject(0x2C, &s, 2); },
       0},
      {"a destroyed, locked facility of another side",
       [](System& s, test::TestWorld& w) {
         // The same facility alive makes the system invalid, as the case before shows. Once
         // destroyed it no longer breaks the rule about sides, even though it is still a child of
         // the system.
         GameObj* mine = w.NewPlacedObject(0x2C, &s, 2);
         mine->Destroy(4, kCtx);
         mine->AddLock(kCtx);
       },
       1},
      {"a regiment of another side", [](System& s, test::TestWorld& w) { w.NewPlacedObject(0x10, &s, 2); },
       0},
      {"a second shipyard manager", [](System& s, test::TestWorld& w) { w.NewPlacedObject(0xA3, &s, 1); }, 0},
      {"a manager that left",
       [](System& s, test::TestWorld& w) {
         // Moving one of the three managers to the side root is enough to make a living system
         // invalid.
         auto managers = ManuMgrIterator::AnyState(&s);
         managers.First();
         managers.GetCurrent()->SetParent(w.SideRoot(), kCtx);
       },
       0},
      {"a destroyed system without its managers",
       [](System& s, test::TestWorld& w) {
         auto managers = ManuMgrIterator::AnyState(&s);
         // The loop starts again from First after each move, because moving a manager away takes
         // it out of the children being walked. It ends once no manager is left.
         for (managers.First(); managers.GetCurrent() != nullptr; managers.First()) {
           managers.GetCurrent()->SetParent(w.SideRoot(), kCtx);
         }
         s.Destroy(11, kCtx);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The galaxy is built anew for each case, since the changes are not undone and would otherwise
    // carry over into the next one.
    SyntheticGalaxy galaxy;
    System* system = galaxy.AddSystem(kSystemTestSystem100, 1);
    ASSERT_NE(system, nullptr);
    c.change(*system, galaxy.world());
    EXPECT_EQ(system->Validate(), c.valid);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Saved form and checksum

TEST(SystemSavedFormTest, MasterAndViewRoundTripAndTheChecksumFollowsTheFields) {
  // These outlive the block below, so the first galaxy is already gone when the bytes are read
  // back. The reading side has only the bytes and the records of a galaxy of its own.
  std::vector<uint8_t> master_bytes;
  std::vector<uint8_t> view_bytes;
  uint32_t master_crc = 0;
  {
    SyntheticGalaxy galaxy;
    System* system = galaxy.AddSystem(kSystemSystem101, 1);
    ASSERT_NE(system, nullptr);
    // Populating has to come first, or the loyalty of 64 would be refused and the later check
    // would read another value.
    system->SetPopulated(1, kCtx);
    system->SetLoyalty(64, kCtx);
    system->SetSystemEnergy(7, kCtx);
    system->SetSystemEnergyAllocated(3, kCtx);
    system->SetSmugglingPercent(-40, kCtx);
    system->SetTroopRegSurplus(-2, kCtx);
    system->SetControlKindBattleReady(2, kCtx);
    system->SetControlData(ControlData::FromInt(0x25), kCtx);
    system->SetUprisingIncident(1, kCtx);
    system->SetBattleLosses(2, 17);
    system->SetBlockadingSide(1);
    system->SetPlaced(1);
    master_bytes = test::SavedBytes(*system);
    view_bytes = test::SavedBytes(*system->GetView(kAllianceView));
    master_crc = test::ObjectCrc(*system);

    // Every ControlKind field counts in the checksum.
    const uint32_t before = test::ObjectCrc(*system);
    // The change comes after the bytes and the checksum were taken, so those still describe the
    // system as it was set up above.
    system->SetControlKindBattleWon(1, kCtx);
    EXPECT_NE(test::ObjectCrc(*system), before);
  }
  // This galaxy must exist before Read, which looks up the type record by the id in the bytes. The
  // system that is read stands alone and is not added to the galaxy.
  SyntheticGalaxy galaxy;
  SystemType92 master;
  io::MemoryReader reader(master_bytes.data(), master_bytes.size());
  ASSERT_EQ(master.Read(reader), 1);
  // Reading must use up the bytes exactly; leftovers would mean that Read and the saved form
  // disagree about the layout.
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(master.GetKey(), ObjectKey(kSystemSystem101));
  EXPECT_EQ(master.GetLoyalty(), 64);
  EXPECT_EQ(master.GetSmugglingPercent(), -40);
  EXPECT_EQ(master.GetTroopRegSurplus(), -2);
  EXPECT_EQ(master.GetControlKindBattleReady(), 2);
  EXPECT_EQ(master.GetControlData().Value(), 0x25);
  EXPECT_EQ(master.GetUprisingIncident(), 1);
  EXPECT_EQ(master.GetBattleLosses(2), 17);
  EXPECT_EQ(master.GetBlockadingSide(), 1);
  EXPECT_EQ(master.IsPlaced(), 1);
  EXPECT_EQ(master.GetPictureId(), 4);  // the record was found again by its id
  // Saving again must give the same bytes, which also covers the fields that have no check of
  // their own above, such as the allocated energy of 3.
  EXPECT_EQ(test::SavedBytes(master), master_bytes);
  EXPECT_EQ(test::ObjectCrc(master), master_crc);

  SystemType92 view;
  io::MemoryReader view_reader(view_bytes.data(), view_bytes.size());
  ASSERT_EQ(view.Read(view_reader), 1);
  EXPECT_EQ(view.IsView(), 1);
  EXPECT_EQ(view.GetSystemData(), nullptr);
  EXPECT_EQ(test::SavedBytes(view), view_bytes);
}

// Covers two ways a saved system can be bad: it ends too early, or a value in it is out of range.
// Read returns 0 for a short form and for most bad values, but an impossible ControlData is
// replaced and the system is kept.
TEST(SystemSavedFormTest, ShortReadsFailAndAnImpossibleControlDataReadsAsNone) {
  std::vector<uint8_t> bytes;
  {
    SyntheticGalaxy galaxy;
    System* system = galaxy.AddSystem(kSystemTestSystem100, 2);
    ASSERT_NE(system, nullptr);
    bytes = test::SavedBytes(*system);
  }
  // The cuts remove one byte, the last word, the whole system part of 13 * 4 = 52 bytes, and half
  // of everything.
  for (size_t cut : {size_t{1}, size_t{4}, size_t{52}, bytes.size() / 2}) {
    SCOPED_TRACE(cut);
    SyntheticGalaxy galaxy;
    SystemType90 system;
    io::MemoryReader reader(bytes.data(), bytes.size() - cut);
    EXPECT_EQ(system.Read(reader), 0);
  }
  // The system part is the last 13 words: Loyalty first, ControlData last.
  const size_t loyalty_at = bytes.size() - 13 * 4;
  // The flag word is the ninth of the system part, eight words after Loyalty.
  const size_t flags_at = loyalty_at + 8 * 4;
  struct Case {
    const char* what;
    size_t at;
    uint8_t byte;
    int32_t result;
  };
  // A case overwrites a single byte. Words are stored low byte first, so 0x80 in the second byte
  // of the flag word sets bit 15, and 0xFF in the lowest byte of the smuggling percent makes 255,
  // which is above its limit of 100.
  const Case cases[] = {
      {"an impossible ControlData reads as none", bytes.size() - 4, 0x0C, 1},
      {"loyalty 101", loyalty_at, 101, 0},
      {"a flag bit no setter sets", flags_at + 1, 0x80, 0},
      {"a smuggling percent of 255", loyalty_at + 5 * 4, 0xFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> damaged = bytes;
    damaged[c.at] = c.byte;
    SyntheticGalaxy galaxy;
    SystemType90 system;
    io::MemoryReader reader(damaged.data(), damaged.size());
    ASSERT_EQ(system.Read(reader), c.result);
    if (c.result) {
      EXPECT_EQ(system.GetControlData().Value(), ControlData::kNone);
    }
  }
}

// A saved game is outside input: loss words beyond their bound and side words no setter stores refuse the
// record, so the blockade totals can never overflow.
TEST(SystemSavedFormTest, LossAndSideWordsOutsideTheirBoundsRefuseTheRecord) {
  std::vector<uint8_t> bytes;
  {
    SyntheticGalaxy galaxy;
    System* system = galaxy.AddSystem(kSystemTestSystem100, 2);
    ASSERT_NE(system, nullptr);
    bytes = test::SavedBytes(*system);
  }
  // The data record's words before the 13 of the system part, counted back from it: the flag word 1,
  // the three mission words 2-4, battle result side 5, blockading side 6, then side 3's battle, B and A
  // losses 7-9, side 2's 10-12 and side 1's 13-15.
  const size_t system_part = bytes.size() - 13 * 4;
  // Gives the offset of the k-th word before the system part: k = 1 is the flag word directly in
  // front of it and k = 15 starts 60 bytes back.
  const auto word_back = [&](int k) { return system_part - static_cast<size_t>(k) * 4; };
  constexpr int32_t kMax = SystemData::kMaxLoss;
  struct Case {
    const char* what;
    int back;
    int32_t value;
    int32_t result;
  };
  // The bounds match those of the setters: the blockading side is 0 to 2 and the battle result
  // side 0 to 3. Losses may run from -kMax to kMax, both included, and one step beyond either end
  // refuses the whole record.
  const Case cases[] = {
      {"side 1 A at the bound", 15, kMax, 1},
      {"side 1 A past the bound", 15, kMax + 1, 0},
      {"side 1 B at the negative bound", 14, -kMax, 1},
      {"side 1 B at the lowest word", 14, INT32_MIN, 0},
      {"side 2 battle losses at the highest word", 10, INT32_MAX, 0},
      {"side 3 A past the bound", 9, kMax + 1, 0},
      {"side 3 B past the bound", 8, kMax + 1, 0},
      {"side 3 battle losses past the bound", 7, -kMax - 1, 0},
      {"no blockading side", 6, 0, 1},
      {"blockading side 2", 6, 2, 1},
      {"blockading side 3", 6, 3, 0},
      {"blockading side -1", 6, -1, 0},
      {"battle result side 3", 5, 3, 1},
      {"battle result side 4", 5, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> damaged = bytes;
    // The value is made unsigned so that the shifts below are well defined for negative numbers.
    // It is written low byte first; -1, for example, becomes four 0xFF bytes.
    const uint32_t word = static_cast<uint32_t>(c.value);
    for (int i = 0; i < 4; ++i) damaged[word_back(c.back) + i] = static_cast<uint8_t>(word >> (8 * i));
    SyntheticGalaxy galaxy;
    SystemType90 system;
    io::MemoryReader reader(damaged.data(), damaged.size());
    EXPECT_EQ(system.Read(reader), c.result);
  }
}

// The largest total adds four losses, a side's own A and B and those of side 3. The bound on a
// single loss must therefore stay at or below a quarter of INT32_MAX, or the sum would overflow.
TEST_F(SystemTest, BlockadeLossTotalsOfLossesAtTheirBoundFitAndLossesStayWithinIt) {
  System* system = NewSystem();
  ASSERT_NE(system, nullptr);
  constexpr int32_t kMax = SystemData::kMaxLoss;
  for (int32_t side = 1; side <= 3; ++side) {
    ASSERT_EQ(system->SetBlockadeLosses(side, kMax), 1);
    ASSERT_EQ(system->SetBlockadeLossesB(side, kMax), 1);
  }
  ASSERT_EQ(system->SetBlockadingSide(1), 1);
  // Side 1 blockades and has only its own two losses; side 2 also gets the two of side 3.
  EXPECT_EQ(system->GetBlockadeLossTotal(1), 2 * kMax);
  EXPECT_EQ(system->GetBlockadeLossTotal(2), 4 * kMax);

  const struct {
    int32_t losses;
    // The added loss is 64 bits wide, so a value above INT32_MAX arrives whole. Cut to 32 bits it
    // would turn negative and end at the wrong bound.
    int64_t loss;
    int32_t sum;
  } adds[] = {
      {5, 7, 12},
      {kMax - 1, 5, kMax},
      {-kMax + 1, -5, -kMax},
      {0, int64_t{INT32_MAX} + 10, kMax},  // a record word minus a deduction can exceed 32 bits
      {kMax, -kMax, 0},
  };
  // AddLoss stops at the bound instead of passing it: kMax - 1 plus 5 gives kMax, and the negative
  // end does the same. Sums within the bounds are exact.
  for (const auto& a : adds) EXPECT_EQ(SystemData::AddLoss(a.losses, a.loss), a.sum) << a.losses << " " << a.loss;
}

// ---------------------------------------------------------------------------------------------------------
// The two kinds: new-game values

TEST(SystemNewGameTest, EachKindTakesItsNewGameValues) {
  struct Case {
    const char* what;
    uint32_t key;
    int32_t side;
    int32_t stronghold;
    int32_t populated_percent;  // p7730 for type 0x90, p7731 for type 0x92
    int32_t populated;
    int32_t loyalty;
    int32_t energy;
    int32_t raw_material;
    int32_t never_been_controlled;
  };
  // Loyalty is listed as stored, toward side 1: side 2's bases of 20 and 30 appear as 80 and 70.
  // The capital gets 0 whichever side holds it. Populated systems of type 0x92 get 100 for side 1
  // and 50 for side 2, and an unpopulated system of either type stays at 50.
  const Case cases[] = {
      {"0x90 not populated keeps loyalty 50", kSystemTestSystem100, 1, 0, 0, 0, 50, 5, 5, 0},
      {"0x90 of side 1", kSystemTestSystem100, 1, 0, 100, 1, 60, 5, 5, 0},
      {"0x90 stronghold of side 1", kSystemTestSystem100, 1, 1, 100, 1, 80, 5, 5, 0},
      {"0x90 of side 2", kSystemTestSystem100, 2, 0, 100, 1, 80, 5, 5, 0},
      {"0x90 stronghold of side 2", kSystemTestSystem100, 2, 1, 100, 1, 70, 5, 5, 0},
      {"0x90 neutral", kSystemTestSystem100, 3, 0, 100, 1, 50, 5, 5, 0},
      {"the capital of side 2", kCapitalSystemKey.Value(), 2, 1, 100, 1, 0, 5, 5, 0},
      {"the capital of side 1", kCapitalSystemKey.Value(), 1, 0, 100, 1, 0, 5, 5, 0},
      {"0x92 of side 1, populated without a roll", kSystemSystem101, 1, 0, 0, 1, 100, 3, 2, 1},
      {"0x92 of side 2 not populated", kSystemSystem101, 2, 0, 0, 0, 50, 3, 2, 1},
      {"0x92 of side 2 populated", kSystemSystem101, 2, 0, 100, 1, 50, 3, 2, 1},
      {"side 1's home", kSide1HomeSystemKey.Value(), 1, 0, 0, 1, 100, 3, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SyntheticGalaxy galaxy;
    ASSERT_EQ(galaxy.LoadRules(
                  SystemRules().SetGeneral(7730, c.populated_percent).SetGeneral(7731, c.populated_percent)),
              1);
    System* system = galaxy.AddSystem(c.key, c.side);
    ASSERT_NE(system, nullptr);
    // The stronghold flag must be set before InitAtUnitPlacement, which uses it to pick the
    // loyalty base: 60 without and 80 with it for side 1.
    ASSERT_EQ(system->SetInitialStronghold(c.stronghold), 1);
    EXPECT_EQ(system->InitAtUnitPlacement(kCtx), 1);
    EXPECT_EQ(system->GetPopulated(), c.populated);
    EXPECT_EQ(system->GetLoyalty(), c.loyalty);
    EXPECT_EQ(system->GetExplored(), 1);
    // Raw material 9 is rolled, but it never starts above the energy.
    EXPECT_EQ(system->GetSystemEnergy(), c.energy);
    // For type 0x90 the 9 is cut to the energy of 5. Type 0x92 gets 2, which is below its energy
    // of 3, so the limit does not act there.
    EXPECT_EQ(system->GetSystemRawMaterial(), c.raw_material);
    EXPECT_EQ(system->GetNeverBeenControlled(), c.never_been_controlled);
  }
}

// Side 2's view of this system is frozen, yet placement writes four values into it: control,
// loyalty, population and explored. The view stays frozen afterwards, so later changes do not
// follow by themselves.
TEST(SystemNewGameTest, Side1sHomeIsKnownToSide2FromTheStart) {
  SyntheticGalaxy galaxy;
  ASSERT_EQ(galaxy.LoadRules(SystemRules()), 1);
  System* home = galaxy.AddSystem(kSide1HomeSystemKey.Value(), 1);
  ASSERT_NE(home, nullptr);
  System* empire = ViewOfSystem(home, kEmpireView);
  ASSERT_EQ(empire->GetVisibilityMode(), kVisibilityFrozen);
  // Until placement the view shows the neutral side 3, although side 1 already controls the
  // system.
  EXPECT_EQ(empire->GetControlKind(), 3);
  ASSERT_EQ(home->InitAtUnitPlacement(kCtx), 1);
  EXPECT_EQ(empire->GetControlKind(), 1);
  EXPECT_EQ(empire->GetLoyalty(), 100);
  EXPECT_EQ(empire->GetPopulated(), 1);
  EXPECT_EQ(empire->GetExplored(), 1);
  // The master's energy is 3 under these rules, so the 0 shows that placement did not simply
  // refresh the whole view.
  EXPECT_EQ(empire->GetSystemEnergy(), 0);  // only those four
  EXPECT_EQ(empire->GetVisibilityMode(), kVisibilityFrozen);
}

// Makes the same changes to a system of each type and reads them from side 1's frozen view. Type
// 0x90 passes five properties through to it; with type 0x92 the view keeps its starting values,
// such as loyalty 50 and control 3.
TEST(SystemNewGameTest, Type90ShowsControlLoyaltyPopulationAndUprisingToBothSides) {
  for (uint32_t key : {kSystemTestSystem100, kSystemSystem101}) {
    SCOPED_TRACE(std::to_string(key >> 24));
    const bool both_see = key == kSystemTestSystem100;
    SyntheticGalaxy galaxy;
    System* system = galaxy.AddSystem(key, 3);  // neutral: both views frozen
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->SetPopulated(1, kCtx), 1);
    ASSERT_EQ(system->SetLoyalty(77, kCtx), 1);
    ASSERT_EQ(system->SetUprising(1, kCtx), 1);
    ASSERT_EQ(system->SetLoyaltyCausedCurrentControlKind(1, kCtx), 1);
    ASSERT_EQ(system->SetSystemEnergy(5, kCtx), 1);
    // Side 2's view follows once side 2 controls the system; side 1's stays frozen.
    ASSERT_EQ(system->SetControlKind(2, kCtx), 1);
    const System* alliance = ViewOfSystem(system, kAllianceView);
    EXPECT_EQ(alliance->GetVisibilityMode(), kVisibilityFrozen);
    EXPECT_EQ(alliance->GetPopulated(), both_see ? 1 : 0);
    EXPECT_EQ(alliance->GetLoyalty(), both_see ? 77 : 50);
    EXPECT_EQ(alliance->GetUprising(), both_see ? 1 : 0);
    EXPECT_EQ(alliance->GetControlKind(), both_see ? 2 : 3);
    EXPECT_EQ(alliance->GetLoyaltyCausedCurrentControlKind(), both_see ? 1 : 0);
    // Energy is 5 on the master but is not among the properties that type 0x90 shows, so both
    // types read 0 here.
    EXPECT_EQ(alliance->GetSystemEnergy(), 0);
  }
}

// One facility is drawn for each point of energy. A draw gives a mine with a chance of the
// percentage times the raw material not yet used by a mine, and otherwise takes its type from
// table 1 for type 0x90 or table 2 for type 0x92.
TEST(SystemNewGameTest, InitialFacilitiesFollowEnergyRawMaterialAndTheTables) {
  struct Case {
    const char* what;
    uint32_t key;
    int32_t populated;
    int32_t energy;
    int32_t raw_material;
    int32_t mine_percent;  // p7766 and p7767
    bool drop_table;
    int32_t result;
    int32_t mines;
    int32_t refineries;
  };
  // With raw material 0 the mine chance is 0 at any percentage, so the table 2 case gets both its
  // mines from the table. The last case also goes straight to the table, finds none, and the call
  // returns 0 with nothing built. An unpopulated system of type 0x90 still gets its facilities,
  // unlike one of type 0x92.
  const Case cases[] = {
      {"no energy, no facility", kSystemTestSystem100, 1, 0, 0, 100, false, 1, 0, 0},
      {"unpopulated 0x92 gets none", kSystemSystem101, 0, 3, 3, 100, false, 1, 0, 0},
      // raw 2: the first two draws give mines at 200% and 100%, the third falls to table 1.
      {"mines while raw material is left, then table 1", kSystemTestSystem100, 0, 3, 2, 100, false, 1, 2, 1},
      {"table 2 for 0x92", kSystemSystem101, 1, 2, 0, 100, false, 1, 2, 0},
      {"no table: the draw fails", kSystemTestSystem100, 1, 2, 0, 0, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SyntheticGalaxy galaxy;
    RulesTablesBuilder tables =
        SystemRules().SetGeneral(7766, c.mine_percent).SetGeneral(7767, c.mine_percent);
    if (c.drop_table) tables.DropTable(1);
    ASSERT_EQ(galaxy.LoadRules(tables), 1);
    System* system = galaxy.AddSystem(c.key, 2);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->SetPopulated(c.populated, kCtx), 1);
    // Energy is set before raw material, which cannot go above it; in the other order the raw
    // material would not take its value.
    ASSERT_EQ(system->SetSystemEnergy(c.energy, kCtx), 1);
    ASSERT_EQ(system->SetSystemRawMaterial(c.raw_material, kCtx), 1);
    EXPECT_EQ(system->CreateInitialFacilities(kCtx), c.result);
    // The type range leaves out its upper end, so {0x2C, 0x2D} counts type 0x2C alone.
    EXPECT_EQ(CountChildrenWithControl(system, {0x2C, 0x2D}, 2, kFilterUsable), c.mines);
    EXPECT_EQ(CountChildrenWithControl(system, {0x2D, 0x2E}, 2, kFilterUsable), c.refineries);
    // Counting facilities in any state shows that nothing else was created: no third type, and
    // none that is unfinished or belongs to another side.
    EXPECT_EQ(FacilityIterator::AnyState(system).Count(), c.mines + c.refineries);
  }
}

}  // namespace
}  // namespace qor
