// The Quarn strategist on the AI galaxy: how many troops it wants, its choice of main fleet and objective,
// the plan's order and its trace lines, and its saved fields.
#include "ai/quarn_ai_player.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_kinds.h"
#include "ai/ai_system_eval.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "core/objects/child_iterator.h"
#include "sim/order_base.h"
#include "support/ai_galaxy_builder.h"
#include "support/driver_game.h"
#include "support/rank_classes.h"
#include "support/recording_ai_player.h"
#include "support/saved_player.h"
#include "support/synthetic_campaign.h"
#include "support/synthetic_facilities.h"
#include "support/test_notify_context.h"
#include "support/test_platform.h"
#include "world/fleet.h"
#include "world/troop_reg.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor {
namespace {

using test::AiGalaxyBuilder;

// These are masks for the role word of a system evaluation. kOwn also serves as the ownership flag
// of a fleet evaluation, where SetFleet sets it by default.
constexpr uint32_t kOwn = 1u << 0;
constexpr uint32_t kNeutral = 1u << 1;
constexpr uint32_t kOther = 1u << 2;
constexpr uint32_t kForeignFleet = 1u << 9;
constexpr uint32_t kCapital = 1u << 30;
// A bit position in the 64-bit flag word, not a mask like the constants above, so it has to be
// used as uint64_t(1) << kExplored; a shift of a plain 32-bit int by 59 would be undefined.
constexpr int32_t kExplored = 59;

// Sets QOR_AI_TRACE for the life of the guard (or unsets it), and puts back what was there.
class TraceVariable {
 public:
  explicit TraceVariable(bool on) {
    // The value is copied into a string because the pointer from getenv may go stale at the setenv
    // or unsetenv below. If the variable was absent, saved_ stays disengaged, which the destructor
    // reads as "unset it again"; a variable set to an empty text is still put back as set.
    if (const char* value = std::getenv("QOR_AI_TRACE")) saved_ = value;
    if (on) {
      setenv("QOR_AI_TRACE", "1", 1);
    } else {
      unsetenv("QOR_AI_TRACE");
    }
  }
  ~TraceVariable() {
    if (saved_) {
      setenv("QOR_AI_TRACE", saved_->c_str(), 1);
    } else {
      unsetenv("QOR_AI_TRACE");
    }
  }

 private:
  std::optional<std::string> saved_;
};

// Stands where the game session stands: keeps what the player sends.
class KeepingLink : public PlayerLink {
 public:
  // Only the type number survives, since the message is destroyed when the call returns. Cases can
  // therefore compare which orders were sent and in what sequence, but not their units or targets.
  void DeliverMessage(std::unique_ptr<MessageBase> message, int32_t) override { sent.push_back(message->TypeId()); }
  std::vector<int32_t> sent;
};

TEST(QuarnTroopsWantedTest, TwoMoreThanTheSystemNeedsFromThreeOnWithinFourAndSixteen) {
  struct Case {
    int32_t needed;
    int32_t wanted;
  };
  // The rule is needed + 2, held between 4 and 16: 3 gives 5, 14 gives 16, and 15 is capped at 16.
  // The last three rows pin the 32-bit edge: 0x7FFFFFFD + 2 is still INT32_MAX and gives 16, while
  // from 0x7FFFFFFE on the sum no longer fits and the expected answer is the floor, 4.
  const Case cases[] = {{-5, 4}, {0, 4}, {1, 4}, {2, 4}, {3, 5}, {10, 12}, {13, 15},
                        {14, 16}, {15, 16}, {1000, 16}, {0x7FFFFFFD, 16}, {0x7FFFFFFE, 4}, {INT32_MAX, 4}};
  for (const Case& c : cases) EXPECT_EQ(QuarnTroopsWanted(c.needed), c.wanted) << c.needed;
}

// The galaxy with a Quarn player of side 1 set up over it, its evaluations shaped by hand: side 1 holds
// its home sector; the first sector (the capital's) is side 2's.
class QuarnAiPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    galaxy_ = std::make_unique<AiGalaxyBuilder>();
    ASSERT_EQ(galaxy_->ok(), 1);
    // Control of both sectors is settled before any fleet is added and before the player is set
    // up, so the model is built over the finished map.
    ASSERT_EQ(galaxy_->SetSectorControl(galaxy_->SectorAt(1), 1), 1);
    ASSERT_EQ(galaxy_->SetSectorControl(galaxy_->SectorAt(0), 2), 1);
    home_ = galaxy_->SystemAt(1, 0);
    enemy_ = galaxy_->SystemAt(0, 1);
    far_enemy_ = galaxy_->SystemAt(0, 2);
    ASSERT_NE(home_, nullptr);
    ASSERT_NE(enemy_, nullptr);
    ASSERT_NE(far_enemy_, nullptr);
    first_ = galaxy_->AddFleet(home_, 1, 2);
    second_ = galaxy_->AddFleet(galaxy_->SystemAt(1, 1), 1, 1);
    ASSERT_NE(first_, nullptr);
    ASSERT_NE(second_, nullptr);
    // Side 1's fleet at the enemy system, of no use to a plan until a case says so.
    at_enemy_ = galaxy_->AddFleet(enemy_, 1, 1);
    ASSERT_NE(at_enemy_, nullptr);
    quarn_ = std::make_unique<QuarnAiPlayer>(1);
    quarn_->SetLink(&link_);
    // SetUp works in slices and answers 0 while there is more to do. The call limit here and in
    // the next loop turns a player that never gets ready into a failed assertion on the phase
    // instead of a hang.
    for (int32_t call = 0; call < 100000 && quarn_->SetUp() == 0; ++call) {
    }
    for (int32_t call = 0; call < 100000 && quarn_->GetPhase() != AiPlayer::kOrdersPhase; ++call) quarn_->Step();
    ASSERT_EQ(quarn_->GetPhase(), AiPlayer::kOrdersPhase);
    // A plain slate: no system is anything to the plan until a case says so.
    for (const auto& [key, node] : quarn_->Model().SystemEvals().GetItems()) {
      // The wipe has to come after the stepping above, because the model's own build fills these
      // values. Role, flag word and columns all go, the explored bit included, so a system counts
      // again only once Shape or a case sets it up.
      auto* eval = static_cast<AiSystemEval*>(node.get());
      eval->SetRole(0);
      eval->SetFlagWord(0);
      for (int32_t column = 0; column < AiSystemEval::kColumnCount; ++column) eval->SetColumn(column, 0);
    }
    for (const auto& [key, node] : quarn_->Model().FleetEvals().GetItems()) {
      // Only the flags are cleared, not the counters. That is enough to take a fleet out of play,
      // since without kOwn it is neither a main fleet nor a reinforcement; at_enemy_ stays that
      // way until a case calls SetFleet on it.
      static_cast<AiFleetEval*>(node.get())->SetFlags(0);
    }
    Shape(home_, kOwn, 0);
    // With 100 here and 60 in second_, the usable force adds up to 160, the figure the strength
    // limits in the cases are worked out from.
    SetFleet(first_, 100);
    SetFleet(second_, 60);
    SetDay(40);
  }
  void TearDown() override {
    // The player goes first because its model was set up over the galaxy's objects.
    quarn_.reset();
    galaxy_.reset();
  }

  AiSystemEval& Eval(const System* system) {
    // The system must have an evaluation in the model, as the result is dereferenced. EXPECT_NE is
    // used because the ASSERT macros only compile in functions returning void; the same holds for
    // FleetEval.
    AiSystemEval* eval = quarn_->Model().FindSystemEval(system->GetKey());
    EXPECT_NE(eval, nullptr);
    return *eval;
  }
  AiFleetEval& FleetEval(const Fleet* fleet) {
    AiFleetEval* eval = quarn_->Model().FindFleetEval(fleet->GetKey());
    EXPECT_NE(eval, nullptr);
    return *eval;
  }
  // The system's role word, explored, with its maintenance (the objective score's first term).
  void Shape(const System* system, uint32_t role, int32_t maintenance) {
    AiSystemEval& eval = Eval(system);
    eval.SetRole(role);
    // The explored bit is added to the flag word, while the role and column 33 are replaced
    // outright. Calling Shape again on a system therefore keeps its other columns, such as a
    // shield strength in column 8 or a foreign strength in column 39.
    eval.SetFlagWord(eval.GetFlagWord() | uint64_t(1) << kExplored);
    eval.SetColumn(33, maintenance);
  }
  // An own settled fleet with capital ships and the strength.
  void SetFleet(const Fleet* fleet, int32_t strength, uint32_t flags = kOwn) {
    AiFleetEval& eval = FleetEval(fleet);
    // The whole flag word is replaced, so a later call with the default flags also settles a fleet
    // that an earlier call had put under way with 0x2.
    eval.SetFlags(flags);
    // Counter 0 stands for the capital ships; a fleet with 0 here is not usable, however strong
    // counter 2 makes it.
    eval.SetCounter(0, 1);
    eval.SetCounter(2, strength);
  }
  static void SetDay(int32_t day) { CurrentGameManager()->MutableCounters().day = day; }
  // The headquarters facility moved into the fleet.
  void PutHeadquartersIn(Fleet* fleet) {
    GameObj* headquarters = FirstAllFacility<GameObj>();
    // A facility already in the galaxy is moved instead of adding a second one.
    if (headquarters == nullptr) headquarters = galaxy_->AddFacility(home_, test::facilities::kHeadquarters, 1);
    ASSERT_NE(headquarters, nullptr);
    ASSERT_EQ(headquarters->MoveTo(fleet->GetKey(), test::kCtx), 1);
    AiGalaxyBuilder::Show(headquarters);
    // The check reads side 1's view and not the object itself, so the helper fails if the move has
    // not reached what side 1 sees.
    ASSERT_EQ(FirstAllFacilityView<GameObj>(1)->GetParent()->GetKey(), fleet->GetKey());
  }

  std::unique_ptr<AiGalaxyBuilder> galaxy_;
  // The player is given this object's address, so it is declared before quarn_ and outlives it.
  KeepingLink link_;
  std::unique_ptr<QuarnAiPlayer> quarn_;
  System* home_ = nullptr;
  System* enemy_ = nullptr;
  System* far_enemy_ = nullptr;
  Fleet* first_ = nullptr;
  Fleet* second_ = nullptr;
  Fleet* at_enemy_ = nullptr;
};

TEST_F(QuarnAiPlayerTest, TheMainFleetIsTheStrongestUsableOneAndKeptUntilAnotherIsTwiceAsStrong) {
  // No main fleet is set yet, so strength alone decides, 100 against 60.
  const AiFleetEval* main = quarn_->SelectMainFleet();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetKey(), first_->GetKey());
  // SetPlan takes the main fleet, the objective, the reinforcement and the day the objective was
  // chosen. Day 40 is today in this fixture, so the objective is fresh and age cannot be the
  // reason it is dropped.
  quarn_->SetPlan(first_->GetKey(), enemy_->GetKey(), second_->GetKey(), 40);

  // Kept while the other is at most twice as strong; the plan stays.
  SetFleet(second_, 200);
  // 200 is exactly twice 100 and does not yet displace the main fleet; the next step uses 201, the
  // first strength that would.
  EXPECT_EQ(quarn_->SelectMainFleet()->GetKey(), first_->GetKey());
  EXPECT_EQ(quarn_->GetObjective(), enemy_->GetKey());
  // A fleet under way is kept whatever the others' strength.
  SetFleet(second_, 201);
  SetFleet(first_, 100, kOwn | 0x2);
  EXPECT_EQ(quarn_->SelectMainFleet()->GetKey(), first_->GetKey());
  EXPECT_EQ(quarn_->GetObjective(), enemy_->GetKey());
  // Settled again, it gives way, and the plan starts afresh.
  SetFleet(first_, 100);
  // The strengths are still 201 against 100; only the under-way flag has gone. Changing the main
  // fleet clears the objective and the reinforcement, since both were chosen for the old one.
  EXPECT_EQ(quarn_->SelectMainFleet()->GetKey(), second_->GetKey());
  EXPECT_FALSE(quarn_->GetObjective().IsValid());
  EXPECT_FALSE(quarn_->GetReinforcement().IsValid());
}

TEST_F(QuarnAiPlayerTest, AFleetCarryingTheHeadquartersIsNeverTheMainFleet) {
  PutHeadquartersIn(first_);
  EXPECT_TRUE(quarn_->CarriesHeadquarters(FleetEval(first_)));
  // Its strength of 100 and its own, settled flags would otherwise qualify it, so the headquarters
  // aboard is the only thing ruling it out.
  EXPECT_FALSE(quarn_->IsUsableFleet(FleetEval(first_)));
  EXPECT_EQ(quarn_->SelectMainFleet()->GetKey(), second_->GetKey());
  // Not even when it was the main fleet, nor when it is the only fleet with strength.
  quarn_->SetPlan(first_->GetKey(), enemy_->GetKey(), ObjectKey(), 40);
  SetFleet(second_, 0);
  SetFleet(second_, 1);
  const AiFleetEval* main = quarn_->SelectMainFleet();
  ASSERT_NE(main, nullptr);
  // A strength of 1 wins over 100 because first_ is out of the running. As the plan named first_
  // as its main fleet, the switch also drops the objective.
  EXPECT_EQ(main->GetKey(), second_->GetKey());
  EXPECT_FALSE(quarn_->GetObjective().IsValid());
  // Without capital ships second_ is unusable too. With no candidate left, the selection answers
  // null and also clears the stored main fleet, so no stale key remains in the plan.
  FleetEval(second_).SetCounter(0, 0);
  EXPECT_EQ(quarn_->SelectMainFleet(), nullptr);
  EXPECT_FALSE(quarn_->GetMainFleet().IsValid());
}

TEST_F(QuarnAiPlayerTest, TheObjectiveIsTheBestScoredReachableEnemySystem) {
  Shape(enemy_, kOther, 10);
  Shape(far_enemy_, kOther, 5000);
  // Unexplored, destroyed or beyond the whole force's strength: not a candidate.
  AiSystemEval& unexplored = Eval(galaxy_->SystemAt(0, 3));
  // The role and column are set directly because Shape would mark the system explored. Its
  // maintenance of 100000 would win by far if it were a candidate.
  unexplored.SetRole(kOther);
  unexplored.SetColumn(33, 100000);
  AiSystemEval& guarded = Eval(galaxy_->SystemAt(0, 4));
  guarded.SetRole(kOther | kForeignFleet);
  guarded.SetFlagWord(guarded.GetFlagWord() | uint64_t(1) << kExplored);
  guarded.SetColumn(33, 100000);
  // The 160 is first_ with 100 plus second_ with 60; at_enemy_ adds nothing while its flags are
  // cleared. That makes it 14000 against 1120, so the highest maintenance on the map does not help
  // this system.
  guarded.SetColumn(39, 1000);  // 14 x 1000 above 7 x 160
  // The choice is returned and also written into the plan, dated with the current day, which the
  // checks below read back.
  const AiSystemEval* objective = quarn_->ChooseObjective(FleetEval(first_));
  ASSERT_NE(objective, nullptr);
  EXPECT_EQ(objective->GetKey(), far_enemy_->GetKey());
  EXPECT_EQ(quarn_->GetObjective(), far_enemy_->GetKey());
  EXPECT_EQ(quarn_->GetObjectiveDay(), 40);
  // With nothing to take there is no objective.
  for (System* system : {enemy_, far_enemy_}) Eval(system).SetRole(0);
  quarn_->SetPlan(first_->GetKey(), ObjectKey(), ObjectKey(), 0);
  // The unexplored and the guarded system still carry the other side's role here, so the null
  // answer shows that they are refused outright and not merely outscored.
  EXPECT_EQ(quarn_->ChooseObjective(FleetEval(first_)), nullptr);
  EXPECT_FALSE(quarn_->GetObjective().IsValid());
}

TEST_F(QuarnAiPlayerTest, AnOwnCapitalWithAForeignFleetBecomesTheObjectiveAtOnce) {
  Shape(enemy_, kOther | kCapital, 100000);
  // The plan is one day old and its target has a huge maintenance, so neither age nor score gives
  // a reason to leave it.
  quarn_->SetPlan(first_->GetKey(), enemy_->GetKey(), ObjectKey(), 39);
  System* capital = galaxy_->SystemAt(1, 2);
  Shape(capital, kOwn | kCapital, 0);
  // An own capital alone changes nothing: the objective keeps its old date, 39, instead of being
  // chosen anew.
  EXPECT_EQ(quarn_->ChooseObjective(FleetEval(first_))->GetKey(), enemy_->GetKey());
  EXPECT_EQ(quarn_->GetObjectiveDay(), 39);
  Shape(capital, kOwn | kCapital | kForeignFleet, 0);
  // Only the foreign fleet's bit was added. It overrides an objective one day old and a
  // maintenance of 100000 against 0, and the plan is dated again with day 40.
  EXPECT_EQ(quarn_->ChooseObjective(FleetEval(first_))->GetKey(), capital->GetKey());
  EXPECT_EQ(quarn_->GetObjective(), capital->GetKey());
  EXPECT_EQ(quarn_->GetObjectiveDay(), 40);
}

TEST_F(QuarnAiPlayerTest, AnObjectiveIsChosenAgainWithin180DaysOrAsSoonAsItNoLongerQualifies) {
  Shape(enemy_, kOther, 10);
  Shape(far_enemy_, kOther, 5000);
  quarn_->SetPlan(first_->GetKey(), enemy_->GetKey(), ObjectKey(), 10);
  // Day 189 is 179 days after the choice on day 10, so the poorer target is kept although
  // far_enemy_ scores far higher. On day 190 the age reaches 180 and the choice is made again.
  SetDay(189);
  EXPECT_EQ(quarn_->ChooseObjective(FleetEval(first_))->GetKey(), enemy_->GetKey());
  EXPECT_EQ(quarn_->GetObjectiveDay(), 10);
  SetDay(190);
  EXPECT_EQ(quarn_->ChooseObjective(FleetEval(first_))->GetKey(), far_enemy_->GetKey());
  EXPECT_EQ(quarn_->GetObjectiveDay(), 190);
  // Taken or destroyed, it goes at once.
  quarn_->SetPlan(first_->GetKey(), enemy_->GetKey(), ObjectKey(), 189);
  // The plan was dated 189 and today is 190, so age plays no part. Role bit 0x10 alone
  // disqualifies the system, even though kOther is still set.
  Shape(enemy_, kOther | 0x10, 10);
  EXPECT_EQ(quarn_->ChooseObjective(FleetEval(first_))->GetKey(), far_enemy_->GetKey());
}

TEST_F(QuarnAiPlayerTest, TheAlliancesObjectiveMayBeTheEmpiresCapitalInNobodysHands) {
  Shape(enemy_, kOther, 10);
  System* capital = galaxy_->SystemAt(0, 3);
  Shape(capital, kNeutral | kCapital, 0);
  // The capital wins with a maintenance of 0 against 10, so its standing outweighs the first term
  // of the score.
  EXPECT_EQ(quarn_->ChooseObjective(FleetEval(first_))->GetKey(), capital->GetKey());
  // Any other system in nobody's hands is none.
  Shape(capital, kNeutral, 100000);
  // The stored objective is cleared first, so that the answer comes from a new choice and not from
  // the one made above.
  quarn_->SetPlan(first_->GetKey(), ObjectKey(), ObjectKey(), 0);
  EXPECT_EQ(quarn_->ChooseObjective(FleetEval(first_))->GetKey(), enemy_->GetKey());
}

TEST_F(QuarnAiPlayerTest, AtItsObjectiveWithNothingToDoTheMainFleetGoesHomeOnlyForTroopsToBeHad) {
  // Strong enough, but nothing to land or strike there: it stays and blockades, objective kept, unless
  // troops are to be had at home; sent home without, it would only sail back at the next plan.
  Shape(enemy_, kOther, 100);
  Eval(enemy_).SetColumn(8, -1);
  SetFleet(at_enemy_, 1000);
  // Counter 22 holds the free berths. With room for two more regiments, the one thing that decides
  // whether the trip home pays is whether there are troops to fetch.
  FleetEval(at_enemy_).SetCounter(22, 2);
  quarn_->SetPlan(at_enemy_->GetKey(), enemy_->GetKey(), ObjectKey(), 40);
  quarn_->Plan();
  EXPECT_TRUE(link_.sent.empty());
  EXPECT_EQ(quarn_->GetObjective(), enemy_->GetKey());
  // Column 18 counts the regiments at a system. Ten is above the two that a plain own system
  // keeps, so there are troops to be had, and the second plan sends a single move order, 0x201.
  Eval(home_).SetColumn(18, 10);
  quarn_->Plan();
  EXPECT_EQ(link_.sent, std::vector<int32_t>{0x201});
}

TEST_F(QuarnAiPlayerTest, APlanMovesTheMainFleetOnItsObjectiveAndTracesOnlyWhenTheVariableIsSet) {
  Shape(enemy_, kOther, 100);
  // Shields below nothing: the main fleet breaches them.
  Eval(enemy_).SetColumn(8, -1);
  std::vector<std::string> lines;
  test::TestPlatform platform(galaxy_->campaign());
  // Every log line is caught in order, so the comparison below also fails on an extra line or on
  // an order line that comes before its plan line.
  platform.log_line = [&](const char* line) { lines.emplace_back(line); };
  struct Case {
    int32_t day;
    bool traced;
    bool plan_line;
  };
  // An order line is due at every traced plan, a plan line only in the first three days of each
  // thirty: 32 % 30 is 2 and traces, 33 % 30 is 3 and does not. Day 90 falls inside the window but
  // has the variable unset, so nothing is logged.
  const Case cases[] = {{30, true, true},  {31, true, true},  {32, true, true}, {33, true, false},
                        {59, true, false}, {60, true, true},  {62, true, true}, {90, false, false}};
  for (const Case& c : cases) {
    TraceVariable variable(c.traced);
    lines.clear();
    link_.sent.clear();
    // The plan is emptied for each case so that all of them choose fleet and objective afresh. The
    // link only records the order and the fleet never sails, so each case starts with first_ at
    // home.
    quarn_->SetPlan(ObjectKey(), ObjectKey(), ObjectKey(), 0);
    SetDay(c.day);
    quarn_->Plan();
    // The order is expected on day 90 as well: tracing must not change what the player does.
    ASSERT_EQ(link_.sent, std::vector<int32_t>{0x201}) << c.day;
    EXPECT_EQ(quarn_->GetMainFleet(), first_->GetKey());
    EXPECT_EQ(quarn_->GetObjective(), enemy_->GetKey());
    std::vector<std::string> expected;
    char line[256];
    if (c.plan_line) {
      // The strength is the 100 written by SetFleet, but the bombardment figure is asked from the
      // live fleet, since the fixture does not set it. The order number in the line further down
      // is hexadecimal, so 201 there is 0x201.
      std::snprintf(line, sizeof line,
                    "[quarn-plan] day=%d side=1 at=%08x objective=%08x strength=100 enemy=0 troops=0 attack=0 "
                    "shields=-1 bombard=%d need=0",
                    c.day, home_->GetKey().Value(), enemy_->GetKey().Value(), first_->GetBombardmentStrength());
      expected.emplace_back(line);
    }
    if (c.traced) {
      std::snprintf(line, sizeof line, "[quarn] day=%d side=1 order=201 unit=%08x target=%08x", c.day,
                    first_->GetKey().Value(), enemy_->GetKey().Value());
      expected.emplace_back(line);
    }
    EXPECT_EQ(lines, expected) << c.day;
  }
}

TEST_F(QuarnAiPlayerTest, AWeakMainFleetAtHomeCallsItsReinforcementThenGivesUp) {
  Shape(enemy_, kOther | kForeignFleet, 100);
  Eval(enemy_).SetColumn(8, -1);
  // At 80 the main fleet is too weak alone, 1000 against 1120, yet the system is still within
  // reach of the whole force: 14 x 80 is exactly 7 x 160, not above it. A higher value would test
  // the refusal of the objective instead.
  Eval(enemy_).SetColumn(39, 80);  // 10 x 100 below 14 x 80
  // This is where second_ lies; the wipe in SetUp had left the system without a role.
  Shape(galaxy_->SystemAt(1, 1), kOwn, 0);
  quarn_->SetPlan(first_->GetKey(), enemy_->GetKey(), ObjectKey(), 40);
  quarn_->Plan();
  EXPECT_EQ(link_.sent, std::vector<int32_t>{0x201});
  EXPECT_EQ(quarn_->GetReinforcement(), second_->GetKey());
  // While it is on its way nothing more is ordered; without one, the plan gives up its objective.
  SetFleet(second_, 60, kOwn | 0x2);
  quarn_->Plan();
  // The list is not cleared between plans, so a size of 1 means that neither this plan nor the
  // next adds an order to the first call for help.
  EXPECT_EQ(link_.sent.size(), 1u);
  EXPECT_EQ(quarn_->GetObjective(), enemy_->GetKey());
  // With its flags cleared second_ is no longer an own fleet and cannot be called, which leaves
  // the plan without any reinforcement.
  SetFleet(second_, 60, 0);
  quarn_->Plan();
  EXPECT_EQ(link_.sent.size(), 1u);
  EXPECT_FALSE(quarn_->GetObjective().IsValid());
}

TEST_F(QuarnAiPlayerTest, AtTheObjectiveTheMainFleetLandsAttacksOrBombardsInThatOrder) {
  Fleet* strike = at_enemy_;
  GameObj* ship = nullptr;
  // The loop simply ends up with the last capital ship of the fleet; any one would do to carry the
  // regiments.
  for (GameObj* child : CapShipIterator::Existing(strike)) ship = child;
  ASSERT_NE(ship, nullptr);
  for (int32_t i = 0; i < 2; ++i) ASSERT_NE(galaxy_->AddRegiment(ship, 1), nullptr);
  // A landing needs the fleet blockading the system.
  ASSERT_EQ(strike->SetBlockade(1, test::kCtx), 1);
  AiGalaxyBuilder::Show(strike);
  ASSERT_EQ(galaxy_->SetBlockade(enemy_, 1), 1);
  struct Case {
    const char* name;
    uint32_t role;
    int32_t troops_aboard;
    int32_t free_berths;
    bool troops_at_home;
    int32_t shield_strength;
    int32_t shields;
    bool garrison;
    // 0x234 is a landing, 0x222 a strike at the shields and 0x220 a bombardment of the garrison.
    int32_t order;  // 0: none
  };
  // The rows must stay in this order: a garrison, once added, is never removed, so rows without
  // one have to come before the first row that has one. A shield strength of 100000 is beyond the
  // bombardment and -1 is below anything, which switches striking off or on. Four troops are
  // enough without a garrison, because 4 is the least that QuarnTroopsWanted answers.
  const Case cases[] = {
      {"troops enough to outfight no garrison land", kOther, 4, 0, true, 100000, 0, false, 0x234},
      {"troops land on the Empire's capital in nobody's hands", kNeutral | kCapital, 4, 0, true, 100000, 0, false,
       0x234},
      {"nobody's capital offers nothing to strike", kNeutral | kCapital, 0, 3, true, -1, 1, false, 0},
      {"too few troops with berths for more to be had, and nothing to strike", kOther, 1, 3, true, -1, 0, false, 0},
      {"a full fleet with fewer troops than wanted lands them", kOther, 2, 0, true, 100000, 0, false, 0x234},
      {"with none to be had, fewer troops than wanted land", kOther, 2, 3, false, 100000, 0, false, 0x234},
      {"shields to strike", kOther, 1, 3, true, -1, 1, false, 0x222},
      {"a garrison to bombard", kOther, 0, 3, true, -1, 0, true, 0x220},
      {"shields stronger than the bombardment", kOther, 0, 3, true, 100000, 1, true, 0},
      {"not the other side's", kForeignFleet, 4, 0, true, -1, 1, true, 0},
  };
  for (const Case& c : cases) {
    // The count keeps the later garrison rows from adding a second and a third regiment.
    if (c.garrison && TroopRegIterator::Existing(enemy_).Controlled(2).Count() == 0) {
      ASSERT_NE(galaxy_->AddRegiment(enemy_, 2), nullptr);
    }
    Shape(enemy_, c.role, 0);
    AiSystemEval& objective = Eval(enemy_);
    objective.SetColumn(8, c.shield_strength);
    objective.SetColumn(7, c.shields);
    AiFleetEval& fleet = FleetEval(strike);
    fleet.SetFlags(kOwn);
    fleet.SetCounter(12, c.troops_aboard);
    fleet.SetCounter(22, c.free_berths);
    // Regiments at home decide whether a fleet with free berths waits for more troops or lands
    // with what it has: two aboard and three berths free still land when there is nothing to
    // fetch.
    Eval(home_).SetColumn(18, c.troops_at_home ? 10 : 0);
    fleet.SetCounter(7, 10);
    link_.sent.clear();
    quarn_->SetPlan(strike->GetKey(), enemy_->GetKey(), ObjectKey(), 40);
    // The answer must match what was sent: true with exactly one order, false with none.
    EXPECT_EQ(quarn_->AttackObjective(fleet, objective), c.order != 0) << c.name;
    EXPECT_EQ(link_.sent, c.order != 0 ? std::vector<int32_t>{c.order} : std::vector<int32_t>{}) << c.name;
  }
}

TEST_F(QuarnAiPlayerTest, TroopsComeAboardFromTheNearestSafeOwnSystemWithRegimentsToSpare) {
  System* depot = galaxy_->SystemAt(1, 1);
  // These are real regiments, but the decision rests on column 18: the capital with 7 in that
  // column gives troops although only three regiments stand there.
  for (int32_t i = 0; i < 3; ++i) ASSERT_NE(galaxy_->AddRegiment(depot, 1), nullptr);
  Shape(depot, kOwn, 0);
  AiFleetEval& main = FleetEval(first_);
  main.SetCounter(22, 4);
  quarn_->SetPlan(first_->GetKey(), enemy_->GetKey(), ObjectKey(), 40);
  struct Case {
    const char* name;
    uint32_t role;
    int32_t regiments;      // column 18
    int32_t loyalty_need;   // column 20
    int32_t foreign_attack;
    int32_t aboard;
    bool loaded;
  };
  // A plain system keeps two regiments and a capital six, so 3 and 7 are the first counts that
  // give any away. A loyalty need of 2 holds back the third regiment as well. In the last row four
  // are aboard and four are wanted, so nothing is loaded in spite of nine on offer.
  const Case cases[] = {
      {"three regiments, two kept", kOwn, 3, 0, 0, 0, true},
      {"two regiments are kept", kOwn, 2, 0, 0, 0, false},
      {"loyalty keeps more", kOwn, 3, 2, 0, 0, false},
      {"a capital keeps six", kOwn | kCapital, 6, 0, 0, 0, false},
      {"a capital gives its seventh", kOwn | kCapital, 7, 0, 0, 0, true},
      {"not safe", kOwn | kForeignFleet, 9, 0, 5, 0, false},
      {"enough aboard", kOwn, 9, 0, 0, 4, false},
  };
  for (const Case& c : cases) {
    Shape(depot, c.role, 0);
    AiSystemEval& eval = Eval(depot);
    eval.SetColumn(18, c.regiments);
    eval.SetColumn(20, c.loyalty_need);
    eval.SetColumn(39, c.foreign_attack);
    main.SetCounter(12, c.aboard);
    link_.sent.clear();
    // The third argument is the number of troops wanted aboard. Home itself has 0 in column 18, so
    // the depot is the only possible source.
    EXPECT_EQ(quarn_->LoadTroops(main, Eval(home_), 4), c.loaded) << c.name;
    EXPECT_EQ(link_.sent.size(), c.loaded ? 1u : 0u) << c.name;
  }
}

TEST_F(QuarnAiPlayerTest, WhileAnObjectiveIsSetTheClassicTasksMayNotUseThePlanFleets) {
  Shape(enemy_, kOther, 100);
  Eval(enemy_).SetColumn(8, -1);
  // The filter is asked about an order through the objects it names, so a message holding a single
  // key is enough to test one fleet or ship.
  const auto passes = [&](ObjectKey key) {
    MpChatMsg order;
    EXPECT_EQ(order.Objects().InsertValue(key, 0), 1);
    return quarn_->FilterOrder(order);
  };
  // No objective is set yet, so even the strongest fleet is free for the classic tasks.
  EXPECT_TRUE(passes(first_->GetKey()));
  quarn_->Plan();
  ASSERT_EQ(quarn_->GetMainFleet(), first_->GetKey());
  EXPECT_FALSE(passes(first_->GetKey()));
  GameObj* ship = nullptr;
  for (GameObj* child : CapShipIterator::Existing(first_)) ship = child;
  ASSERT_NE(ship, nullptr);
  // The ban covers the ships inside the fleet too; otherwise a task could take the main fleet
  // apart by ordering its ships one by one.
  EXPECT_FALSE(passes(ship->GetKey()));
  // The enemy system has no foreign strength, so the plan called no reinforcement and second_
  // stays available.
  EXPECT_TRUE(passes(second_->GetKey()));
}

TEST_F(QuarnAiPlayerTest, ThePlanRunsEveryThirdDayWhenTheClassicPlayerHasBudgetLeft) {
  Shape(enemy_, kOther, 100);
  Eval(enemy_).SetColumn(8, -1);
  // Steps until the classic player is about to ask its tasks for orders again.
  const auto reach_orders = [&] {
    for (int32_t call = 0; call < 100000; ++call) {
      if (quarn_->GetPhase() == AiPlayer::kOrdersPhase && quarn_->CurrentTask() == nullptr) return;
      quarn_->Step();
    }
    FAIL() << "the player never came back to its orders";
  };
  // Today is day 40, so the step below comes one day too early: it leaves the date alone and
  // chooses no main fleet.
  quarn_->SetNextPlanDay(41);
  quarn_->Step();
  EXPECT_EQ(quarn_->GetNextPlanDay(), 41);
  EXPECT_FALSE(quarn_->GetMainFleet().IsValid());
  quarn_->Step();
  reach_orders();
  SetDay(41);
  quarn_->Step();
  // The next plan is due three days after the one just run, 41 + 3.
  EXPECT_EQ(quarn_->GetNextPlanDay(), 44);
  EXPECT_TRUE(quarn_->GetMainFleet().IsValid());
}

TEST_F(QuarnAiPlayerTest, ItsSavedFieldsFollowTheClassicFormAndComeBack) {
  quarn_->SetPlan(first_->GetKey(), enemy_->GetKey(), second_->GetKey(), 17);
  quarn_->SetNextPlanDay(23);
  const std::vector<uint8_t> bytes = test::SavedPlayer(*quarn_);
  // Guards the iterator arithmetic below, which would run off the front of a shorter save.
  ASSERT_GE(bytes.size(), 20u);
  // Three keys and two words at the end, little-endian.
  const std::vector<uint8_t> fields(bytes.end() - 20, bytes.end());
  io::MemoryReader tail(fields);
  int32_t words[5] = {};
  for (int32_t& word : words) ReadInt32(tail, &word);
  EXPECT_EQ(uint32_t(words[0]), first_->GetKey().Value());
  EXPECT_EQ(uint32_t(words[1]), enemy_->GetKey().Value());
  EXPECT_EQ(uint32_t(words[2]), second_->GetKey().Value());
  // The day of the next plan is stored before the objective's day, so 23 precedes 17 although
  // SetPlan was called first.
  EXPECT_EQ(words[3], 23);
  EXPECT_EQ(words[4], 17);

  // The copy is created for side 0, not 1, so the byte-for-byte match at the end has to come from
  // what the load restored.
  std::unique_ptr<PlayerController> copy = CreateAiPlayer(PlayerController::kQuarnAiKind, 0);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy->Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  auto& restored = dynamic_cast<QuarnAiPlayer&>(*copy);
  EXPECT_EQ(restored.GetMainFleet(), first_->GetKey());
  EXPECT_EQ(restored.GetObjective(), enemy_->GetKey());
  EXPECT_EQ(restored.GetReinforcement(), second_->GetKey());
  EXPECT_EQ(restored.GetNextPlanDay(), 23);
  EXPECT_EQ(restored.GetObjectiveDay(), 17);
  EXPECT_EQ(test::SavedPlayer(restored), bytes);

  // Cut short in its own fields, the load fails.
  std::unique_ptr<PlayerController> cut = CreateAiPlayer(PlayerController::kQuarnAiKind, 0);
  // Three bytes less leave one byte of the last word, the objective's day. Everything before it is
  // intact, so the failure can only come from the end of the strategist's own fields.
  const std::vector<uint8_t> cut_bytes(bytes.begin(), bytes.end() - 3);
  io::MemoryReader short_reader(cut_bytes);
  EXPECT_EQ(cut->Load(short_reader), 0);
}

// ---------------------------------------------------------------------------------------------
// A campaign against the classic AI

// Side 1 is the Quarn strategist; side 2 the classic AI, recording what it files.
class QuarnAgainstClassicShell : public test::RecordingAiShell {
 public:
  QuarnAgainstClassicShell() : RecordingAiShell({2}) {}
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override {
    // Only the controller asked for as a classic AI on side 1 is replaced. The session needs no
    // knowledge of the Quarn kind, and other requests go to the recording shell.
    if (kind == PlayerController::kAiKind && side == 1) return std::make_unique<QuarnAiPlayer>(side);
    return RecordingAiShell::CreateController(kind, side);
  }
};

struct QuarnCampaign {
  std::vector<uint32_t> checksums;
  std::vector<std::string> lines;
  int32_t plan_lines = 0;
  int32_t order_lines = 0;
  std::vector<test::FiledOrder> classic_orders;
};

// With thirty days to a trace period this is five whole periods, but a run that starts inside one
// can touch six. That is why the test below allows 3 x 6 = 18 plan lines.
constexpr int32_t kCampaignDays = 150;

QuarnCampaign PlayQuarnCampaign(const std::shared_ptr<const StaticData>& data, uint32_t seed) {
  // Declared first, so tracing is on before the game is created and the old setting comes back
  // only after the game is gone.
  TraceVariable variable(true);
  QuarnCampaign run;
  test::DriverGame game(data, std::make_unique<QuarnAgainstClassicShell>());
  test::TestPlatform platform(game.campaign());
  platform.log_line = [&](const char* line) {
    const std::string text(line);
    // rfind with position 0 tests for a prefix. It lets both kinds of trace line through and drops
    // the rest of the log, which is not part of the comparison.
    if (text.rfind("[quarn", 0) != 0) return;
    run.lines.push_back(text);
    if (text.rfind("[quarn-plan] day=", 0) == 0) ++run.plan_lines;
    if (text.rfind("[quarn] day=", 0) == 0) ++run.order_lines;
  };
  EXPECT_EQ(game.NewGame(kLocalGameKind, 0, GameSettings(1, 0, 7, seed)), 1);
  PlayerController* quarn = game.driver().GetSession()->GetController(1);
  auto* classic = dynamic_cast<test::RecordingAiPlayer*>(game.driver().GetSession()->GetController(2));
  EXPECT_EQ(quarn->Kind(), PlayerController::kQuarnAiKind);
  EXPECT_NE(classic, nullptr);
  if (classic == nullptr) return run;
  // Days are counted from where the new game starts, so the length of the run does not depend on
  // the first day's number.
  const int32_t first_day = classic->Days();
  for (int32_t step = 0; step < 400000 && classic->Days() < first_day + kCampaignDays; ++step) {
    const int32_t day = classic->Days();
    if (game.RunStep() != 1) {
      ADD_FAILURE() << "a step did not finish on day " << day;
      break;
    }
    // One checksum is taken when the day has changed, not at every step. The test expects exactly
    // 150 of them, so a step that skipped a day would show as a missing entry.
    if (classic->Days() != day) run.checksums.push_back(game.StateChecksum());
    // Checked after every step, because the strategist's own orders and those of the classic tasks
    // share one budget.
    EXPECT_LE(dynamic_cast<AiPlayer&>(*quarn).GetOrderCount(), AiPlayer::kOrderBudget);
  }
  // Also catches a run that used up the step limit before its days were over.
  EXPECT_EQ(classic->Days(), first_day + kCampaignDays);
  run.classic_orders = classic->FiledOrders();
  return run;
}

TEST(QuarnCampaignTest, TheQuarnStrategistPlaysTheClassicAiThroughTheDriverAlikeForOneSeed) {
  test::RegisterTestClasses();
  const std::shared_ptr<const StaticData> data = test::SharedSyntheticStaticData();
  ASSERT_NE(data, nullptr);
  const QuarnCampaign run = PlayQuarnCampaign(data, 4242);
  EXPECT_EQ(run.checksums.size(), size_t(kCampaignDays));
  EXPECT_FALSE(run.classic_orders.empty());
  // The strategist gives orders of its own beside the classic tasks'.
  EXPECT_GT(run.order_lines, 0);
  // Plans trace only near the turn of each thirty days: at most three a period.
  EXPECT_LE(run.plan_lines, 3 * (kCampaignDays / QuarnAiPlayer::kPlanTracePeriod + 1));
  // Order lines begin with "[quarn] day=" and do not match the pattern, so sscanf answers 0 for
  // them and they are passed over.
  for (const std::string& line : run.lines) {
    int32_t day = -1;
    if (std::sscanf(line.c_str(), "[quarn-plan] day=%d", &day) == 1) {
      EXPECT_LT(day % QuarnAiPlayer::kPlanTracePeriod, QuarnAiPlayer::kPlanTraceDays) << line;
    }
  }

  // The second run builds a new game on the same static data, so it would also show anything the
  // first run left behind that alters play. Comparing the daily checksums first gives the day on
  // which two runs part.
  const QuarnCampaign again = PlayQuarnCampaign(data, 4242);
  EXPECT_EQ(again.checksums, run.checksums);
  EXPECT_EQ(again.lines, run.lines);
  EXPECT_EQ(again.classic_orders, run.classic_orders);
}

}  // namespace
}  // namespace qor
