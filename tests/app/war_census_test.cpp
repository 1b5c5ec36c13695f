// The war census over a short headless AI match on the invented installation, played by the runner as the
// census tool plays it: what it counts of each side, its written form, and its tables.
#include "app/war_census.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/census_tables.h"
#include "app/shell_extensions.h"
#include "ai/ai_order_watch.h"
#include "core/base/campaign.h"
#include "core/objects/destruction_watch.h"
#include "core/objects/game_root.h"
#include "core/objects/master_walk.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/victory.h"
#include "install/campaign_data.h"
#include "sim/game_manager.h"
#include "sim/orders/fleet_orders.h"
#include "support/sim_install_fixture.h"
#include "world/character.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::app {
namespace {

// The runner's extensions with the census watching, as qor_war_census has them.
class CensusExtensions final : public ShellExtensions {
 public:
  SimRunWatch* SimWatch() override { return &census; }
  WarCensus census;
};

int64_t Count(const Tally& tally, const std::string& name) {
  const auto found = tally.find(name);
  return found != tally.end() ? found->second : 0;
}

// A year of classic against Zorrin on the fixture's galaxy, played once for the cases below.
class WarCensusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    extensions_ = new CensusExtensions;
    fixture_ = new test::SimInstallFixture(extensions_);
    ASSERT_TRUE(fixture_->ok()) << fixture_->failure();
    code_ = fixture_->RunSim("new:1,ticks:730,ai1:classic,ai2:zorrin,until:win,save:" + fixture_->Path("census"));
  }
  static void TearDownTestSuite() {
    delete fixture_;
    delete extensions_;
  }
  const Tally& counts() const { return extensions_->census.Counts(); }

  static CensusExtensions* extensions_;
  static test::SimInstallFixture* fixture_;
  static int32_t code_;
};

CensusExtensions* WarCensusTest::extensions_ = nullptr;
test::SimInstallFixture* WarCensusTest::fixture_ = nullptr;
int32_t WarCensusTest::code_ = -1;

TEST_F(WarCensusTest, ItCountsTheMatchTheRunnerPlayedAndLetsGoOfTheCampaignAtItsEnd) {
  // Played to the day limit without a decision (7), or to a decision within the year (0).
  ASSERT_TRUE(code_ == 7 || code_ == 0) << code_ << " " << fixture_->error_output;
  const Tally& t = counts();
  EXPECT_EQ(Count(t, "systems"), install::InstallationGalaxy(test::SimInstallFixture::kSystems).CountSystems(1));
  EXPECT_EQ(Count(t, "galaxy_size"), 1);
  EXPECT_EQ(Count(t, "days"), Count(t, "winner") != 0 ? Count(t, "decided.day") : 365);
  EXPECT_GT(Count(t, "battles"), 0);
  for (const char* side : {"s1.", "s2."}) {
    SCOPED_TRACE(side);
    // Each side's starting forces and the year's first sample of its upkeep.
    EXPECT_GT(Count(t, std::string(side) + "start.ship"), 0);
    EXPECT_GT(Count(t, std::string(side) + "y0.capacity"), 0);
    EXPECT_GT(Count(t, std::string(side) + "y0.required"), 0);
    EXPECT_GT(Count(t, std::string(side) + "systems.held"), 0);
    EXPECT_GT(SumOf(t, std::string(side) + "orders."), 0);
  }
  // Side 1's classic tasks and side 2's admiral and tasks made its orders.
  EXPECT_GT(SumOf(t, "s1.orders.task"), 0);
  EXPECT_GT(SumOf(t, "s2.orders.task"), 0);
  // Every mission kind the invented data lets both sides order is listed.
  EXPECT_EQ(Count(t, "data.mission.52.s1"), 1);
  EXPECT_EQ(Count(t, "data.mission.52.s2"), 1);
  // The watches went with the run's end: the campaign tells nobody any more.
  CampaignScope scope(fixture_->application().GetCampaign());
  EXPECT_EQ(CurrentCampaign().Find<AiOrderWatch>(), nullptr);
  EXPECT_EQ(CurrentCampaign().Find<DestructionWatch>(), nullptr);
}

TEST_F(WarCensusTest, OrdersAreCountedByTheirMakerInOneWordAndTheirKind) {
  // Zorrin's steps name their orders in words ("merge into flagship"); a count's name holds no blank, or its
  // written form would not read back.
  bool labelled = false;
  for (const auto& [name, value] : counts()) {
    if (name.compare(0, 10, "s2.orders.") != 0) continue;
    EXPECT_EQ(name.find(' '), std::string::npos) << name;
    labelled = labelled || name.compare(0, 14, "s2.orders.task") != 0;
  }
  EXPECT_TRUE(labelled);
  Tally read;
  EXPECT_TRUE(ReadTally(WriteTally(counts()), &read));
}

TEST(WarCensusOrderTest, AssaultsAndBombardmentsOfTheCapitalAreCountedBySide) {
  struct Case {
    const char* what;
    std::unique_ptr<OrderBase> order;
    int32_t side;
    ObjectKey target;
    const char* counted;  // nullptr: no capital count
  };
  Case cases[] = {
      {"an assault on the capital", std::make_unique<Order234>(), 1, kCapitalSystemKey, "s1.capital.assaults"},
      {"a bombardment of the capital", std::make_unique<Order220>(), 1, kCapitalSystemKey, "s1.capital.bombards"},
      {"the battle station's strike on it", std::make_unique<Order223>(), 2, kCapitalSystemKey, "s2.capital.bombards"},
      {"an assault elsewhere", std::make_unique<Order234>(), 1, ObjectKey(0x90000108u), nullptr},
  };
  for (Case& c : cases) {
    WarCensus census;
    c.order->SetTarget(c.target);
    census.OrderSent(c.side, AiOrderSource{8, ""}, *c.order);
    const Tally& t = census.Counts();
    EXPECT_EQ(SumOf(t, "s1.capital.") + SumOf(t, "s2.capital."), c.counted != nullptr ? 1 : 0) << c.what;
    if (c.counted != nullptr) EXPECT_EQ(Count(t, c.counted), 1) << c.what;
  }
}

TEST_F(WarCensusTest, AYearsSampleHoldsEachSidesMaintenanceAndTheGalaxysEnergyAndRawMaterialAsTheObjectsHaveThem) {
  const Tally& t = counts();
  ASSERT_EQ(Count(t, "days"), 365) << "the match ends on its sample day";
  CampaignScope scope(fixture_->application().GetCampaign());
  int64_t energy = 0;
  int64_t raw_material = 0;
  ForEachMasterInTypeRange(type_range::kSystems, [&](const GameObj& object) {
    const auto& system = static_cast<const System&>(object);
    energy += system.GetDestroyed() == 0 ? system.GetSystemEnergy() : 0;
    raw_material += system.GetDestroyed() == 0 ? system.GetSystemRawMaterial() : 0;
  });
  EXPECT_GT(raw_material, 0);
  EXPECT_EQ(Count(t, "y1.energy"), energy);
  EXPECT_EQ(Count(t, "y1.raw_material"), raw_material);
  EXPECT_GT(Count(t, "y0.energy"), 0);
  for (int32_t side : {1, 2}) {
    const auto* object = dynamic_cast<const Side*>(GetSide(side));
    ASSERT_NE(object, nullptr);
    const std::string year = "s" + std::to_string(side) + ".y1.";
    EXPECT_EQ(Count(t, year + "capacity"), object->GetMaintState().capacity) << side;
    EXPECT_EQ(Count(t, year + "allocated"), object->GetMaintState().allocated) << side;
    EXPECT_EQ(Count(t, year + "required"), object->GetMaintRequired()) << side;
    int64_t held = 0;
    ForEachMasterInTypeRange(type_range::kSystems, [&](const GameObj& system_object) {
      const auto& system = static_cast<const System&>(system_object);
      held += system.GetDestroyed() == 0 && system.GetControlKind() == side ? 1 : 0;
    });
    EXPECT_GT(held, 0) << side;
    EXPECT_EQ(Count(t, year + "systems"), held) << side;
    EXPECT_GT(Count(t, "s" + std::to_string(side) + ".y0.allocated"), 0) << side;
  }
}

TEST_F(WarCensusTest, EachLossIsCountedByItsSideKindAndTheReasonTheGameGave) {
  const Tally& t = counts();
  int64_t losses = 0;
  for (const char* side : {"s1.", "s2."}) losses += SumOf(t, std::string(side) + "lost.");
  EXPECT_GT(losses, 0);
  for (const auto& [name, value] : t) {
    if (name.compare(0, 8, "s1.lost.") != 0 && name.compare(0, 8, "s2.lost.") != 0) continue;
    // s<side>.lost.<kind>.<reason>, the reason a number the game gave.
    const std::string rest = name.substr(std::string("s1.lost.").size());
    const size_t dot = rest.find('.');
    ASSERT_NE(dot, std::string::npos) << name;
    bool known = false;
    for (uint32_t code = 0x10; code < 0x40; ++code) {
      const char* kind = UnitCategory(code);
      known = known || (kind != nullptr && rest.substr(0, dot) == kind);
    }
    EXPECT_TRUE(known) << name;
    EXPECT_GT(std::stoi(rest.substr(dot + 1)), 0) << name;
    EXPECT_GT(value, 0) << name;
  }
}

// The census watching a run, with a step of the case's own at each new tick.
class CensusWithATickStep : public ShellExtensions, public SimRunWatch {
 public:
  SimRunWatch* SimWatch() override { return this; }
  void Started(QorvessanApplication& application) override { census.Started(application); }
  void Finished(QorvessanApplication& application, int32_t winner) override { census.Finished(application, winner); }
  WarCensus census;
};

// The runner's exit code for the run on an invented installation of its own, with the extensions; -1 when
// the installation could not be made. What went wrong, in `output`.
int32_t RunWithCensus(ShellExtensions* extensions, const std::string& run, std::string* output) {
  test::SimInstallFixture fixture(extensions);
  if (!fixture.ok()) {
    *output = fixture.failure();
    return -1;
  }
  const int32_t code = fixture.RunSim(run + ",save:" + fixture.Path("census"));
  *output = fixture.error_output;
  return code;
}

// The capital handed to the Alliance in the first tick after the census's pass: the game is decided in that
// tick, and no pass of the runner's comes after it.
class CapitalFallsInTheFirstTick final : public CensusWithATickStep {
 public:
  void NewTick(QorvessanApplication& application, uint32_t tick, const SimRunStats& stats) override {
    census.NewTick(application, tick, stats);
    if (handed) return;
    handed = true;
    System* capital = FindSystem(kCapitalSystemKey);
    ASSERT_NE(capital, nullptr);
    capital->SetControlKind(1, NotifyContext());
    GetGameRoot()->SetVictoryWord(VictoryBits::Side1Won | VictoryBits::CapitalHeldBySide1 | VictoryBits::Decided);
  }
  bool handed = false;
};

TEST(WarCensusEndTest, WhatTheDecidingTickChangedIsCountedAtTheRunsEnd) {
  CapitalFallsInTheFirstTick extensions;
  std::string output;
  ASSERT_EQ(RunWithCensus(&extensions, "new:1,ticks:40,ai1:classic,ai2:classic,until:win", &output), 0) << output;
  const Tally& t = extensions.census.Counts();
  EXPECT_EQ(Count(t, "winner"), 1);
  EXPECT_EQ(Count(t, "s1.taken.loyalty") + Count(t, "s1.taken.force") + Count(t, "s1.taken.uprising"), 1);
  ASSERT_TRUE(t.contains("capital.taken.day"));
  EXPECT_EQ(Count(t, "capital.taken.day"), Count(t, "decided.day"));
  EXPECT_TRUE(DecidedByTheWar(t));
}

// The Empire's two leaders held captive from the run's fifth tick, the Regent until its twenty-first: the
// Alliance holds the Warlord from then on, and both for the days between. (The rules free a captive held at
// its own side's system; the captivity is renewed before each of the census's passes.)
class EmpireLeadersHeld final : public CensusWithATickStep {
 public:
  void NewTick(QorvessanApplication& application, uint32_t tick, const SimRunStats& stats) override {
    ++ticks;
    Character* warlord = FindCharacter(kMajorChar35Key);
    Character* regent = FindCharacter(kMajorChar34Key);
    ASSERT_NE(warlord, nullptr);
    ASSERT_NE(regent, nullptr);
    if (ticks == 5) taken_day = CurrentGameDay();
    if (ticks == 21) freed_day = CurrentGameDay();
    if (ticks >= 5 && warlord->GetCaptured() == 0) warlord->SetState(kStateCaptured, NotifyContext());
    if (ticks >= 5 && ticks < 21 && regent->GetCaptured() == 0) regent->SetState(kStateCaptured, NotifyContext());
    if (ticks == 21) regent->SetState(kStateFreed, NotifyContext());
    census.NewTick(application, tick, stats);
  }
  int32_t ticks = 0;
  int32_t taken_day = -1;
  int32_t freed_day = -1;
};

TEST(WarCensusLeadersTest, EachLeaderTakenIsCountedWithTheDaysHeldAndTheDaysBothOfASidesLeadersWereHeld) {
  EmpireLeadersHeld extensions;
  std::string output;
  ASSERT_EQ(RunWithCensus(&extensions, "new:1,ticks:60,ai1:classic,ai2:classic,victory:1,until:win", &output), 7)
      << output;
  const Tally& t = extensions.census.Counts();
  ASSERT_GT(extensions.freed_day, extensions.taken_day);
  const int64_t first_day = Count(t, "s1.leader.35.first_day");
  const int64_t both = Count(t, "s1.leaders.both_held_days");
  EXPECT_EQ(Count(t, "s1.leader.35.captured"), 1);
  EXPECT_EQ(Count(t, "s1.leader.34.captured"), 1);
  EXPECT_EQ(Count(t, "s1.leader.34.first_day"), first_day);
  EXPECT_EQ(Count(t, "s1.leaders.both_held.day"), first_day);
  // Held from the first day the census saw it to the run's end, the Regent until it went free.
  EXPECT_EQ(Count(t, "s1.leader.35.held_days"), Count(t, "days") - first_day + 1);
  EXPECT_EQ(both, extensions.freed_day - extensions.taken_day);
  EXPECT_EQ(Count(t, "s1.leader.34.held_days"), both);
  EXPECT_FALSE(t.contains("s2.leader.32.captured"));
  EXPECT_FALSE(t.contains("s2.leaders.both_held_days"));
}

TEST(WarCensusFormTest, TheTallyReadsBackAsWrittenAndALineThatIsNoCountIsRefused) {
  const Tally tally = {{"s1.built.ship", 3}, {"s2.lost.mine.21", 12}, {"days", 7300}, {"winner", -1}};
  Tally read;
  ASSERT_TRUE(ReadTally(WriteTally(tally), &read));
  EXPECT_EQ(read, tally);
  for (const char* bad : {"days\n", "days x\n", "days 12y\n", " 12\n"}) {
    Tally none;
    EXPECT_FALSE(ReadTally(bad, &none)) << bad;
  }
}

TEST(WarCensusFormTest, AGameIsDecidedByTheWarWhenTheCapitalFallsTheEnemyDestroysTheHeadquartersOrHoldsTheLeaders) {
  constexpr int64_t kWon1 = VictoryBits::Side1Won | VictoryBits::Decided;
  constexpr int64_t kWon2 = VictoryBits::Side2Won | VictoryBits::Decided;
  struct Case {
    const char* what;
    Tally tally;
    bool by_war;
  };
  const Case cases[] = {
      {"undecided", {{"winner", 0}}, false},
      {"the Alliance takes the capital", {{"winner", 1}, {"capital.taken.day", 900}}, true},
      {"the Alliance wins without the capital changing hands", {{"winner", 1}}, false},
      {"the Empire bombards the headquarters", {{"winner", 2}, {"headquarters.lost.reason", 15}}, true},
      {"the Empire assaults the headquarters", {{"winner", 2}, {"headquarters.lost.reason", 14}}, true},
      {"the Alliance's upkeep scraps its headquarters", {{"winner", 2}, {"headquarters.lost.reason", 21}}, false},
      {"its system's energy is gone", {{"winner", 2}, {"headquarters.lost.reason", 4}}, false},
      {"the Empire holds its system when an incident destroys it",
       {{"winner", 2}, {"headquarters.lost.reason", 8}, {"headquarters.lost.side", 2}},
       true},
      {"the Alliance holds both of the Empire's leaders",
       {{"winner", 1}, {"victory_word", kWon1 | VictoryBits::MajorChar35Captured | VictoryBits::MajorChar34Captured}},
       true},
      {"the Alliance holds one of them", {{"winner", 1}, {"victory_word", kWon1 | VictoryBits::MajorChar35Captured}},
       false},
      {"the Empire holds both of the Alliance's leaders",
       {{"winner", 2}, {"victory_word", kWon2 | VictoryBits::TarvoCaptured | VictoryBits::MajorChar30Captured}},
       true},
      {"the Empire holds the Empire's own leaders' bits",
       {{"winner", 2}, {"victory_word", kWon2 | VictoryBits::MajorChar35Captured | VictoryBits::MajorChar34Captured}},
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(DecidedByTheWar(c.tally), c.by_war) << c.what;
}

TEST(WarCensusFormTest, AnUndecidedStandardGameSaysWhichHalfOfAVictoryStandsAndHowManyLeadersEachSideHolds) {
  struct Case {
    const char* what;
    int64_t mode;
    int64_t word;
    const char* how;
  };
  const Case cases[] = {
      {"nothing stands", 0, 0, "undecided "},
      {"the Alliance holds the capital", 0, VictoryBits::CapitalHeldBySide1, "undecided: capital taken "},
      {"the capital is destroyed", 0, VictoryBits::CapitalDestroyed, "undecided: capital taken "},
      {"the headquarters is lost and the Empire holds the heir", 0,
       VictoryBits::HeadquartersLost | VictoryBits::TarvoCaptured, "undecided: HQ lost, E holds 1 of 2 leaders "},
      {"both halves stand, each side holds a leader", 0,
       VictoryBits::HeadquartersLost | VictoryBits::CapitalHeldBySide1 | VictoryBits::MajorChar34Captured |
           VictoryBits::MajorChar30Captured,
       "undecided: capital taken, HQ lost, A holds 1 of 2 leaders, E holds 1 of 2 leaders "},
      {"victory rule 1 knows no halves", 1, VictoryBits::TarvoCaptured, "undecided "},
  };
  for (const Case& c : cases) {
    MatchRecord match{200, "quarn", "classic", 1, {}};
    match.tally = {{"days", 7300}, {"winner", 0}, {"victory_mode", c.mode}, {"victory_word", c.word}};
    const std::string tables = CensusTables({match});
    const size_t row = tables.find("\n200 ");
    ASSERT_NE(row, std::string::npos) << tables;
    const std::string line = tables.substr(row + 1, tables.find('\n', row + 1) - row - 1);
    EXPECT_NE(line.find(std::string(" ") + c.how), std::string::npos)
        << c.what << "\n" << line;
  }
}

TEST(WarCensusFormTest, TheTablesShowEachMatchsOutcomeForcesUpkeepOrdersAndMissions) {
  MatchRecord match{40, "classic", "zorrin", 2, {}};
  match.tally = {{"days", 1200},         {"winner", 1},
                 {"decided.day", 1200},  {"capital.taken.day", 1200},
                 {"battles", 31},        {"s1.taken.force", 4},
                 {"s1.built.ship", 9},   {"s1.lost.ship.21", 2},
                 {"s1.lost.ship.11", 1}, {"s1.orders.task11.201", 40},
                 {"s1.orders.task11.201.nothing", 2},
                 {"s1.orders.task11.201.dropped", 30},
                 {"s2.mission.sent.52", 3},
                 {"s2.mission.won.52", 1},
                 {"data.mission.52.s1", 1},
                 {"s1.capital.assaults", 7},
                 {"s1.capital.bombards", 3},
                 {"s1.leader.35.captured", 2},
                 {"s1.leader.35.held_days", 410},
                 {"s1.leader.34.captured", 1},
                 {"s1.leader.34.held_days", 95},
                 {"s1.leaders.both_held_days", 61},
                 {"s1.leaders.both_held.day", 1139}};
  const std::string tables = CensusTables({match});
  // The mission kinds' rows: each kind by its code, with the sides the data lets order it.
  const size_t row = tables.find("\n52 ");
  ASSERT_NE(row, std::string::npos) << tables;
  const std::string line = tables.substr(row + 1, tables.find('\n', row + 1) - row - 1);
  EXPECT_NE(line.find(" s1 "), std::string::npos) << line;
  for (const char* part : {"classic/zorrin", "day 1200", "Alliance, capital taken day 1200", "yes", "4/0/0", "9/3",
                           "21:2 11:1", "40", "2 (5.0%)", "7/3", "task11.201 30", "zorrin (E) sent/won", "3/1", "2/410",
                           "1/95", " 61 ", "1139",
                           "Decided by the war: 1 of 1 (days 1200)"}) {
    EXPECT_NE(tables.find(part), std::string::npos) << part << "\n" << tables;
  }
}

}  // namespace
}  // namespace qor::app
