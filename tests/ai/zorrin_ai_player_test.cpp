// The Zorrin admiral over the AI galaxy: its veto, its order routine and day limit, its picture and
// claims, its target choice, strike cycle, scout and headquarters rules, and a campaign against the
// classic AI through the real driver. The cases that depend on QOR_ZORRIN_OFF and QOR_AI_TRACE, which a
// process reads once, run in processes of their own with the variables set (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/zorrin_ai_player.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/orders/move_order.h"
#include "sim/orders/object_orders.h"
#include "sim/player_queue.h"
#include "support/ai_galaxy_builder.h"
#include "support/recording_ai_player.h"
#include "support/saved_player.h"
#include "support/rank_classes.h"
#include "support/synthetic_campaign.h"
#include "support/test_host.h"
#include "support/test_notify_context.h"
#include "world/cap_ship.h"
#include "world/fight_squad.h"
#include "world/fleet.h"
#include "world/system.h"
#include "world/troop_reg.h"

namespace qor {
namespace {

// Stands where the game session stands: keeps the type ids of what the player sends.
class SentLink : public PlayerLink {
 public:
  void DeliverMessage(std::unique_ptr<MessageBase> message, int32_t) override {
    sent.push_back(message->TypeId());
    const auto* order = dynamic_cast<const OrderBase*>(message.get());
    targets.push_back(order != nullptr ? order->GetTarget() : ObjectKey());
  }
  std::vector<int32_t> sent;
  std::vector<ObjectKey> targets;
};

class ZorrinTest : public test::AiGalaxyGame {
 protected:
  void SetUp() override {
    test::AiGalaxyGame::SetUp();
    player_ = std::make_unique<ZorrinAiPlayer>(1);
    player_->SetLink(&link_);
    today_ = CurrentGameDay();
  }
  void TearDown() override {
    player_.reset();
    test::AiGalaxyGame::TearDown();
  }

  // Set-up to the end, then one whole refresh of the model, so that its evaluations hold what the
  // galaxy holds now.
  void BuildModel() { BuildModelOf(*player_); }
  static void BuildModelOf(AiPlayer& player) {
    for (int32_t call = 0; call < 1000 && player.SetUp() == 0; ++call) {
    }
    for (int32_t call = 0; call < 100000 && player.Model().Refresh() == 0; ++call) {
    }
  }
  // A system entry of the day's picture for the galaxy's system.
  ZorrinSystemEntry& Plant(System* system, int32_t controller) {
    ZorrinSystemEntry& entry = player_->Working().systems[system->GetKey().Value()];
    entry.key = system->GetKey();
    entry.system = system;
    entry.controller = controller;
    entry.explored = true;
    return entry;
  }
  // A fleet entry of the day's picture; the key need not be a real fleet's.
  void PlantFleet(uint32_t key, ObjectKey location, double attack, double hull = 1.0) {
    ZorrinFleetEntry entry;
    entry.fleet_key = ObjectKey(key);
    entry.location_key = location;
    entry.attack = attack;
    entry.hull = hull;
    entry.capital_ships = 1;
    player_->Working().fleets.push_back(entry);
  }
  System* At(int32_t sector, int32_t slot) { return galaxy_->SystemAt(sector, slot); }
  // An own fleet at the first system of side 1's sector, free to move to the second, and the model built.
  Fleet* FleetToMove() {
    EXPECT_EQ(galaxy_->SetControl(At(1, 0), 1), 1);
    EXPECT_EQ(galaxy_->SetControl(At(1, 1), 1), 1);
    Fleet* fleet = galaxy_->AddFleet(At(1, 0), 1, 1);
    EXPECT_NE(fleet, nullptr);
    BuildModel();
    return fleet;
  }

  SentLink link_;
  std::unique_ptr<ZorrinAiPlayer> player_;
  int32_t today_ = 0;
};

bool Passes(ZorrinAiPlayer& player, ObjectKey key) {
  MpChatMsg order;
  EXPECT_EQ(order.Objects().InsertValue(key, 0), 1);
  return player.FilterOrder(order);
}

TEST(ZorrinFeatureListTest, AFeatureIsOffOnlyWhenItsWholeNameIsListed) {
  struct Case {
    const char* list;
    const char* name;
    bool off;
  };
  const Case cases[] = {
      {"vote,hq", "vote", true},  {"vote,hq", "hq", true},     {"vote,hq", "guard", false},
      {"vote,hq", "scout", false}, {"votes", "vote", false},   {"hq2", "hq", false},
      {"scout", "scout", true},   {",guard,", "guard", true},  {nullptr, "vote", false},
      {"", "hq", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZorrinFeatureListed(c.list, c.name), c.off) << (c.list != nullptr ? c.list : "(unset)") << " " << c.name;
  }
}

// ---- the veto ----

TEST_F(ZorrinTest, TheFilterVetoesTheHeadquartersAlwaysAndUnitsInsideClaimedFleets) {
  System* system = At(1, 0);
  ASSERT_EQ(galaxy_->SetControl(system, 1), 1);
  Fleet* claimed = galaxy_->AddFleet(system, 1, 1);
  Fleet* free_fleet = galaxy_->AddFleet(system, 1, 1);
  ASSERT_NE(claimed, nullptr);
  ASSERT_NE(free_fleet, nullptr);
  CapShip* ship = *CapShipIterator::Existing(claimed).As<CapShip>().begin();
  ASSERT_NE(ship, nullptr);
  GameObj* squadron = galaxy_->AddSquadron(ship, 1);
  GameObj* regiment = galaxy_->AddRegiment(system, 1);
  ASSERT_NE(squadron, nullptr);
  ASSERT_NE(regiment, nullptr);

  // Nothing claimed: only the headquarters is held back.
  EXPECT_FALSE(Passes(*player_, ZorrinAiPlayer::kHeadquarters));
  EXPECT_TRUE(Passes(*player_, squadron->GetKey()));
  EXPECT_TRUE(Passes(*player_, claimed->GetKey()));

  player_->Working().claimed = {claimed->GetKey()};
  EXPECT_FALSE(Passes(*player_, ZorrinAiPlayer::kHeadquarters));
  EXPECT_FALSE(Passes(*player_, claimed->GetKey()));
  EXPECT_FALSE(Passes(*player_, ship->GetKey()));
  // Squadron, ship, fleet: three objects up the walk.
  EXPECT_FALSE(Passes(*player_, squadron->GetKey()));
  // The walk ends at the system for a unit outside any fleet.
  EXPECT_TRUE(Passes(*player_, regiment->GetKey()));
  EXPECT_TRUE(Passes(*player_, free_fleet->GetKey()));
}

TEST_F(ZorrinTest, TheDailyUpdateRunsOnceADayWhenTheClassicPlayerIsAboutToPickATask) {
  BuildModel();
  while (player_->GetPhase() != AiPlayer::kOrdersPhase) ASSERT_EQ(player_->Step(), 0);
  player_->Working().orders_today = 100;
  player_->Step();
  EXPECT_EQ(player_->State().last_day_seen, today_);
  // A new day starts with the layer's whole allowance of orders, and the first status block is due.
  EXPECT_LE(player_->Working().orders_today, ZorrinAiPlayer::kMaxOrdersToday + 1);
  EXPECT_EQ(player_->Working().last_status_day, today_);
  // Later the same day nothing runs again.
  player_->Working().last_status_day = -100;
  for (int32_t call = 0; call < 200; ++call) player_->Step();
  EXPECT_EQ(player_->Working().last_status_day, -100);
}

// ---- the order routine ----

TEST_F(ZorrinTest, TheSeventhOrderOfADayIsNotIssued) {
  System* to = At(1, 1);
  Fleet* fleet = FleetToMove();
  ASSERT_NE(fleet, nullptr);
  EXPECT_FALSE(player_->IssueOrder(MoveOrder::kTypeId, {}, to->GetKey(), "nothing"));
  int32_t issued = 0;
  for (int32_t i = 0; i < 7; ++i) {
    if (player_->IssueOrder(MoveOrder::kTypeId, {fleet->GetKey()}, to->GetKey(), "test")) ++issued;
  }
  EXPECT_EQ(issued, 6);
  EXPECT_EQ(player_->Working().orders_today, 6);
  EXPECT_EQ(player_->GetOrderCount(), 6);
  EXPECT_EQ(link_.sent, std::vector<int32_t>(6, MoveOrder::kTypeId));
}

TEST_F(ZorrinTest, RefusedMovesCountPerFirstUnitAndAnAcceptedOneClearsTheCount) {
  System* to = At(1, 1);
  Fleet* fleet = FleetToMove();
  ASSERT_NE(fleet, nullptr);
  const ObjectKey missing(0x08FFFFF0u);
  for (int32_t i = 0; i < 20; ++i) EXPECT_FALSE(player_->IssueOrder(MoveOrder::kTypeId, {missing}, to->GetKey(), "x"));
  EXPECT_EQ(player_->Working().refusals[missing.Value()].count, 20);
  EXPECT_EQ(player_->Working().refusals[missing.Value()].day, today_);
  // A refusal uses up nothing of the day.
  EXPECT_EQ(player_->Working().orders_today, 0);
  player_->Working().refusals[fleet->GetKey().Value()] = {4, today_};
  ASSERT_TRUE(player_->IssueOrder(MoveOrder::kTypeId, {fleet->GetKey()}, to->GetKey(), "x"));
  EXPECT_EQ(player_->Working().refusals.count(fleet->GetKey().Value()), 0u);
}

// ---- the picture and the claims ----

TEST_F(ZorrinTest, ThePictureListsOwnFleetsWithShipsAndEverySystem) {
  System* home = At(1, 0);
  ASSERT_EQ(galaxy_->SetControl(home, 1), 1);
  Fleet* fleet = galaxy_->AddFleet(home, 1, 2);
  Fleet* empty = galaxy_->AddFleet(home, 1, 0);
  ASSERT_NE(fleet, nullptr);
  ASSERT_NE(empty, nullptr);
  int32_t troop_berths = 0;
  int32_t squadron_berths = 0;
  for (CapShip* ship : CapShipIterator::Existing(fleet).As<CapShip>()) {
    troop_berths += ship->GetTroopCapacity();
    squadron_berths += ship->GetFighterCapacity();
  }
  ASSERT_GT(troop_berths, 0);
  CapShip* first_ship = *CapShipIterator::Existing(fleet).As<CapShip>().begin();
  ASSERT_NE(galaxy_->AddRegiment(first_ship, 1), nullptr);
  BuildModel();
  player_->RebuildPicture();
  EXPECT_EQ(player_->FindFleetEntry(empty->GetKey()), nullptr);
  const ZorrinFleetEntry* listed = player_->FindFleetEntry(fleet->GetKey());
  ASSERT_NE(listed, nullptr);
  const ZorrinFleetEntry& entry = *listed;
  EXPECT_EQ(entry.location_key, home->GetKey());
  EXPECT_EQ(entry.capital_ships, 2);
  EXPECT_EQ(entry.troops_aboard, 1);
  EXPECT_EQ(entry.free_troop_berths, troop_berths - 1);
  EXPECT_EQ(entry.free_squadron_berths, squadron_berths);
  const ZorrinSystemEntry* system = player_->FindSystemEntry(home->GetKey());
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->controller, 1);
  EXPECT_TRUE(system->own_settled_fleet);
  EXPECT_EQ(player_->State().presence_days[home->GetKey().Value()], today_);
}

// A fleet in transit is listed as en route and does not make its system one where the side stands: only
// a settled own fleet (or the side's control) stamps the system's presence day.
TEST_F(ZorrinTest, AFleetInTransitGivesItsSystemNoPresenceUntilItSettles) {
  System* neutral = At(1, 1);
  ASSERT_EQ(galaxy_->SetExplored(neutral, 1), 1);
  Fleet* moving = galaxy_->AddFleet(neutral, 1, 1);
  ASSERT_NE(moving, nullptr);
  ASSERT_EQ(moving->SetEnroute(1, test::kCtx), 1);
  test::AiGalaxyBuilder::Show(moving);
  BuildModel();
  player_->RebuildPicture();
  const ZorrinFleetEntry* listed = player_->FindFleetEntry(moving->GetKey());
  ASSERT_NE(listed, nullptr);
  EXPECT_TRUE(listed->en_route);
  const ZorrinSystemEntry* system = player_->FindSystemEntry(neutral->GetKey());
  ASSERT_NE(system, nullptr);
  EXPECT_NE(system->controller, 1);
  EXPECT_FALSE(system->own_settled_fleet);
  EXPECT_EQ(player_->State().presence_days.count(neutral->GetKey().Value()), 0u);

  ASSERT_EQ(moving->SetEnroute(0, test::kCtx), 1);
  test::AiGalaxyBuilder::Show(moving);
  player_->RebuildPicture();
  listed = player_->FindFleetEntry(moving->GetKey());
  ASSERT_NE(listed, nullptr);
  EXPECT_FALSE(listed->en_route);
  system = player_->FindSystemEntry(neutral->GetKey());
  ASSERT_NE(system, nullptr);
  EXPECT_TRUE(system->own_settled_fleet);
  EXPECT_EQ(player_->State().presence_days[neutral->GetKey().Value()], today_);
}

TEST_F(ZorrinTest, ALostConquestIsReportedOnlyAfterMoreThanOneDay) {
  System* lost = At(1, 0);
  System* lost_yesterday = At(1, 1);
  System* held = At(1, 2);
  ASSERT_EQ(galaxy_->SetControl(lost, 2), 1);
  ASSERT_EQ(galaxy_->SetControl(lost_yesterday, 2), 1);
  ASSERT_EQ(galaxy_->SetControl(held, 1), 1);
  BuildModel();
  ZorrinDayMap& conquests = player_->State().conquest_days;
  conquests = {{lost->GetKey().Value(), today_ - 2},
               {lost_yesterday->GetKey().Value(), today_ - 1},
               {held->GetKey().Value(), today_ - 50},
               {0x97FFFFF0u, today_ - 50}};
  player_->RebuildPicture();
  EXPECT_EQ(conquests.count(lost->GetKey().Value()), 0u);
  EXPECT_EQ(conquests.count(lost_yesterday->GetKey().Value()), 1u);
  EXPECT_EQ(conquests.count(held->GetKey().Value()), 1u);
  EXPECT_EQ(conquests.count(0x97FFFFF0u), 1u);
}

TEST_F(ZorrinTest, GuardsAreTheWeakestHomeFleetsUntilTheyMatchHalfTheLargestEnemy) {
  struct Case {
    std::vector<double> home;
    double away;
    std::vector<uint32_t> claimed;
  };
  // S 100: every home fleet guards (the guard never reaches 150); S 400: the three weakest (40+50+60).
  const Case cases[] = {
      {{40, 10, 30, 20}, 0, {}},
      {{70, 40, 60, 50}, 180, {0x08000100u, 0x08000001u}},
      // Half of 300 is three fleets of 50: the fourth is free (a guard of 0.3 or 0.6 of it would free two or none).
      {{50, 50, 50, 50}, 100, {0x08000100u, 0x08000004u}},
  };
  System* seat_system = At(1, 0);
  for (const Case& c : cases) {
    player_->Working() = ZorrinWorkingState{};
    ZorrinSystemEntry& seat = Plant(seat_system, 1);
    seat.headquarters = true;
    player_->State().largest_enemy_attack = 300;
    uint32_t key = 0x08000001u;
    for (double attack : c.home) PlantFleet(key++, seat.key, attack);
    if (c.away > 0) PlantFleet(0x08000100u, ObjectKey(0x90FFFFF0u), c.away);
    player_->ClaimFleets();
    std::vector<uint32_t> claimed;
    for (ObjectKey fleet : player_->Working().claimed) claimed.push_back(fleet.Value());
    EXPECT_EQ(claimed, c.claimed) << c.away;
  }
}

TEST_F(ZorrinTest, TheScoutIsClaimedEvenWithoutAttack) {
  PlantFleet(0x08000001u, ObjectKey(0x90FFFFF0u), 50);
  PlantFleet(0x08000002u, ObjectKey(0x90FFFFF0u), 0);
  player_->State().scout = ObjectKey(0x08000002u);
  player_->ClaimFleets();
  EXPECT_EQ(player_->Working().claimed, (std::vector<ObjectKey>{ObjectKey(0x08000001u), ObjectKey(0x08000002u)}));
}

TEST_F(ZorrinTest, TheEmpireTrustsAHeadquartersSightingOnlyWhereItsFleetStandsOrWhenItKnowsNone) {
  System* site = At(1, 0);
  System* remembered = At(1, 1);
  ASSERT_EQ(galaxy_->SetControl(site, 1), 1);
  ASSERT_EQ(galaxy_->SetControl(remembered, 1), 1);
  GameObj* headquarters = FindGameObj(ZorrinAiPlayer::kHeadquarters);
  ASSERT_NE(headquarters, nullptr);
  ASSERT_EQ(headquarters->MoveTo(site->GetKey(), test::kCtx), 1);
  if (headquarters->GetControlKind() != 1) {
    ASSERT_EQ(headquarters->SetControlKind(1, test::kCtx), 1);
  }
  test::AiGalaxyBuilder::Show(site);
  ZorrinAiPlayer empire(2);
  SentLink link;
  empire.SetLink(&link);
  BuildModelOf(empire);

  empire.RebuildPicture();
  ASSERT_NE(empire.FindSystemEntry(site->GetKey()), nullptr);
  ASSERT_TRUE(empire.FindSystemEntry(site->GetKey())->headquarters);
  EXPECT_EQ(empire.State().enemy_headquarters, site->GetKey()) << "nothing known: taken at once";

  empire.State().enemy_headquarters = remembered->GetKey();
  empire.RebuildPicture();
  EXPECT_EQ(empire.State().enemy_headquarters, remembered->GetKey()) << "no Empire fleet at the sighting";

  // An Empire fleet at the remembered place finds nothing there: the place is forgotten.
  ASSERT_NE(galaxy_->AddFleet(remembered, 2, 1), nullptr);
  empire.RebuildPicture();
  EXPECT_FALSE(empire.State().enemy_headquarters.IsValid());
}

// ---- the target ----

TEST_F(ZorrinTest, AnUnexploredEnemySystemIsATargetOnlyWhenItIsTheEnemySeat) {
  System* capital = FindSystemView(1, ZorrinAiPlayer::kEmpireCapital);
  ASSERT_NE(capital, nullptr);
  System* other = At(1, 0);
  PlantFleet(0x08000001u, ObjectKey(0x90FFFFF0u), 10);
  const ZorrinFleetEntry flagship = player_->Working().fleets[0];
  Plant(other, 2).explored = false;
  EXPECT_FALSE(player_->ChooseTarget(flagship));
  Plant(capital, 2).explored = false;
  ASSERT_TRUE(player_->ChooseTarget(flagship));
  EXPECT_EQ(player_->State().target, ZorrinAiPlayer::kEmpireCapital);
}

TEST_F(ZorrinTest, AnAbandonedSystemIsSkippedUntilItsDayAndTiesGoToTheSmallerKey) {
  System* first = At(1, 0);
  System* second = At(1, 1);
  ASSERT_LT(first->GetKey(), second->GetKey());
  PlantFleet(0x08000001u, ObjectKey(0x90FFFFF0u), 10);
  const ZorrinFleetEntry flagship = player_->Working().fleets[0];
  // Alike in all but the key, both 999 days from a flagship outside the picture.
  Plant(first, 2);
  Plant(second, 2);
  ASSERT_TRUE(player_->ChooseTarget(flagship));
  EXPECT_EQ(player_->State().target, first->GetKey());
  player_->State().abandoned_until[first->GetKey().Value()] = today_ + 1;
  ASSERT_TRUE(player_->ChooseTarget(flagship));
  EXPECT_EQ(player_->State().target, second->GetKey());
  player_->State().abandoned_until[first->GetKey().Value()] = today_;
  ASSERT_TRUE(player_->ChooseTarget(flagship));
  EXPECT_EQ(player_->State().target, first->GetKey());
}

TEST_F(ZorrinTest, TheTargetScoreWeighsLoyaltyAndTheEnemyCapital) {
  System* loyal = At(1, 0);
  System* capital = FindSystemView(1, ZorrinAiPlayer::kEmpireCapital);
  ASSERT_NE(capital, nullptr);
  ASSERT_EQ(galaxy_->SetControl(loyal, 2), 1);
  ZorrinSystemEntry& entry = Plant(loyal, 2);
  entry.populated = true;
  entry.manufacturing = 1;
  ASSERT_EQ(galaxy_->SetLoyalty(loyal, 1, 70), 1);
  EXPECT_DOUBLE_EQ(player_->TargetScore(entry), 32.0 * 1.0);
  ASSERT_EQ(galaxy_->SetLoyalty(loyal, 1, 0), 1);
  EXPECT_DOUBLE_EQ(player_->TargetScore(entry), 32.0 * 0.3);
  ZorrinSystemEntry& seat = Plant(capital, 2);
  EXPECT_DOUBLE_EQ(player_->TargetScore(seat), 10.0 + 500.0);
}

TEST_F(ZorrinTest, AnEmpirePlayerGivesItsOwnSystemsNoHeadquartersBonusAndWeighsAllianceSystemsByLoyalty) {
  ZorrinAiPlayer empire(2);
  empire.SetLink(&link_);
  auto plant = [&](System* system, int32_t controller, bool headquarters) -> ZorrinSystemEntry& {
    ZorrinSystemEntry& entry = empire.Working().systems[system->GetKey().Value()];
    entry.key = system->GetKey();
    entry.system = system;
    entry.controller = controller;
    entry.explored = true;
    entry.populated = true;
    entry.headquarters = headquarters;
    return entry;
  };
  // Only the Empire's capital is its seat: a headquarters flag on another own system changes nothing.
  System* own = At(0, 1);
  ZorrinSystemEntry& own_entry = plant(own, 2, false);
  const double plain = empire.TargetScore(own_entry);
  own_entry.headquarters = true;
  EXPECT_DOUBLE_EQ(empire.TargetScore(own_entry), plain);

  System* alliance = At(1, 0);
  ASSERT_EQ(galaxy_->SetLoyalty(alliance, 2, 70), 1);
  ZorrinSystemEntry& held = plant(alliance, 1, false);
  EXPECT_DOUBLE_EQ(empire.TargetScore(held), 20.0 * 1.0);
  ASSERT_EQ(galaxy_->SetLoyalty(alliance, 2, 0), 1);
  EXPECT_DOUBLE_EQ(empire.TargetScore(held), 20.0 * 0.3);
  held.headquarters = true;
  EXPECT_DOUBLE_EQ(empire.TargetScore(held), 20.0 + 500.0);
}

TEST_F(ZorrinTest, AtTheTargetAnEnemyTooStrongOrFortyOneDaysWithoutResultAbandonItForNinetyDays) {
  System* system = At(0, 1);
  PlantFleet(0x08000001u, system->GetKey(), 1, 1);
  ZorrinFleetEntry& flagship = player_->Working().fleets[0];
  Fleet* real = galaxy_->AddFleet(At(1, 0), 1, 1);
  ASSERT_NE(real, nullptr);
  flagship.fleet = real;
  ZorrinCampaignState& state = player_->State();
  struct Case {
    double enemy_attack;
    int32_t days_at_target;
    bool abandoned;
  };
  const Case cases[] = {{100.0, 0, true}, {0.0, 41, true}, {0.0, 40, false}};
  for (const Case& c : cases) {
    ZorrinSystemEntry& target = Plant(system, 0);
    target.enemy_attack = c.enemy_attack;
    target.enemy_hull = c.enemy_attack;
    state.abandoned_until.clear();
    state.target = system->GetKey();
    state.phase = 2;
    state.phase_start_day = today_ - c.days_at_target;
    player_->OperateAtTarget(flagship, target);
    if (c.abandoned) {
      EXPECT_EQ(state.abandoned_until[system->GetKey().Value()], today_ + 90) << c.enemy_attack << " " << c.days_at_target;
      EXPECT_FALSE(state.target.IsValid());
    } else {
      EXPECT_EQ(state.abandoned_until.count(system->GetKey().Value()), 0u) << c.days_at_target;
      EXPECT_EQ(state.target, system->GetKey());
    }
  }
}

TEST_F(ZorrinTest, TheBattleWeightIsLowForEverySystemButNoneForTheOwnSeat) {
  BuildModel();
  System* seat = At(1, 0);
  System* other = At(1, 1);
  Plant(seat, 1).headquarters = true;
  Plant(other, 1);
  struct Case {
    ObjectKey key;
    float weight;
  };
  const Case cases[] = {{seat->GetKey(), 0.0f}, {other->GetKey(), 0.35f}, {ObjectKey(0x97FFFFF0u), 0.35f}};
  for (const Case& c : cases) {
    player_->AskBattleChoice(5, c.key, 0);
    EXPECT_EQ(player_->GetChoiceWeight(), c.weight) << std::hex << c.key.Value();
    EXPECT_EQ(player_->GetChoiceCode(), PlayerController::kChoiceResolve);
  }
}

// ---- the saved form ----

TEST_F(ZorrinTest, AGameSavedBetweenDailyUpdatesLoadsWithWhatTheDayStillPlaysWithAndAnOlderFormWithout) {
  BuildModel();
  System* seat = At(1, 0);
  System* other = At(1, 1);
  ASSERT_EQ(galaxy_->SetControl(seat, 1), 1);
  Fleet* claimed = galaxy_->AddFleet(seat, 1, 1);
  ASSERT_NE(claimed, nullptr);
  Plant(seat, 1).headquarters = true;
  Plant(other, 1);
  ZorrinWorkingState& working = player_->Working();
  working.claimed = {claimed->GetKey()};
  working.refusals[claimed->GetKey().Value()] = {5, today_};
  working.strike_stop_count = 2;
  working.last_headquarters_check_day = today_ - 3;
  working.orders_today = 4;
  const std::vector<uint8_t> bytes = test::SavedPlayer(*player_);
  ASSERT_FALSE(bytes.empty());

  ZorrinAiPlayer copy(1);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy.Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(copy.Working().claimed, working.claimed);
  ASSERT_EQ(copy.Working().refusals.size(), 1u);
  EXPECT_EQ(copy.Working().refusals.begin()->first, claimed->GetKey().Value());
  EXPECT_EQ(copy.Working().refusals.begin()->second.count, 5);
  EXPECT_EQ(copy.Working().refusals.begin()->second.day, today_);
  EXPECT_EQ(copy.Working().strike_stop_count, 2);
  EXPECT_EQ(copy.Working().last_headquarters_check_day, today_ - 3);
  EXPECT_EQ(copy.Working().orders_today, 4);
  EXPECT_EQ(test::SavedPlayer(copy), bytes);
  // Until the next daily update it vetoes the claimed fleet and votes as the saved player at its seat.
  EXPECT_FALSE(Passes(copy, claimed->GetKey()));
  copy.AskBattleChoice(5, seat->GetKey(), 0);
  EXPECT_EQ(copy.GetChoiceWeight(), 0.0f);
  copy.AskBattleChoice(5, other->GetKey(), 0);
  EXPECT_EQ(copy.GetChoiceWeight(), 0.35f);

  // The form before these words: its version word says 1 and it ends with the conquest days.
  io::MemoryWriter base(1 << 20);
  ASSERT_EQ(player_->AiPlayer::Save(base.Stream()), 1);
  const size_t version_at = base.GetBytes().size();
  // Refusals (count, one entry of three words), three words, claims (count, one key), seats (count, one of
  // three words).
  const size_t added = 4 + 12 + 12 + 4 + 4 + 4 + 12;
  std::vector<uint8_t> older(bytes.begin(), bytes.end() - std::ptrdiff_t(added));
  for (size_t b = 0; b < 4; ++b) older[version_at + b] = b == 0 ? 1 : 0;
  ZorrinAiPlayer old_copy(1);
  io::MemoryReader older_reader(older);
  ASSERT_EQ(old_copy.Load(older_reader), 1);
  EXPECT_EQ(older_reader.AtEnd(), 1);
  EXPECT_TRUE(old_copy.Working().claimed.empty());
  EXPECT_TRUE(old_copy.Working().refusals.empty());
  EXPECT_EQ(old_copy.Working().strike_stop_count, 0);
  EXPECT_EQ(old_copy.Working().orders_today, 0);
  EXPECT_TRUE(Passes(old_copy, claimed->GetKey()));
  // A damaged claim count fails the load.
  std::vector<uint8_t> damaged = bytes;
  const size_t claims_at = bytes.size() - (4 + 4 + 4 + 12);
  for (size_t b = 0; b < 4; ++b) damaged[claims_at + b] = 0xFF;
  ZorrinAiPlayer damaged_copy(1);
  io::MemoryReader damaged_reader(damaged);
  EXPECT_EQ(damaged_copy.Load(damaged_reader), 0);
}

// ---- the strike cycle ----

TEST_F(ZorrinTest, AFlagshipStuckAtEightRefusalsIsReplacedWhileTheLastIsUnderThirtyDaysOld) {
  struct Case {
    int32_t age;
    uint32_t flagship;
  };
  const Case cases[] = {{29, 0x08000002u}, {30, 0x08000001u}};
  for (const Case& c : cases) {
    player_->Working() = ZorrinWorkingState{};
    PlantFleet(0x08000001u, ObjectKey(0x90FFFFF0u), 100, 100);
    PlantFleet(0x08000002u, ObjectKey(0x90FFFFF0u), 10, 10);
    player_->Working().claimed = {ObjectKey(0x08000001u), ObjectKey(0x08000002u)};
    player_->State().flagship = ObjectKey(0x08000001u);
    player_->State().phase = 2;
    player_->Working().refusals[0x08000001u] = {8, today_ - c.age};
    player_->KeepFlagship();
    EXPECT_EQ(player_->State().flagship, ObjectKey(c.flagship)) << c.age;
    EXPECT_EQ(player_->State().phase, c.flagship == 0x08000001u ? 2 : 0) << c.age;
  }
}

TEST_F(ZorrinTest, AHomeSystemKeepsTheLargerOfEightAndItsRequiredRegiments) {
  System* home = At(1, 0);
  ASSERT_EQ(galaxy_->SetControl(home, 1), 1);
  for (int32_t i = 0; i < 10; ++i) ASSERT_NE(galaxy_->AddRegiment(home, 1), nullptr);
  ZorrinSystemEntry& entry = Plant(home, 1);
  entry.headquarters = true;
  struct Case {
    int32_t required;
    size_t available;
  };
  for (const Case& c : {Case{12, 0}, Case{3, 2}}) {
    ASSERT_EQ(home->SetTroopRegRequired(c.required, test::kCtx), 1);
    test::AiGalaxyBuilder::Show(home);
    EXPECT_EQ(player_->AvailableUnits(entry, 0).size(), c.available) << c.required;
  }
  // A system secured less than 300 days ago gives no troops.
  player_->State().conquest_days[home->GetKey().Value()] = today_ - 299;
  EXPECT_TRUE(player_->AvailableUnits(entry, 0).empty());
}

TEST_F(ZorrinTest, EmbarkingIssuesAtMostTwoAcceptedOrdersPerCall) {
  System* base = At(1, 0);
  ASSERT_EQ(galaxy_->SetControl(base, 1), 1);
  Fleet* fleet = galaxy_->AddFleet(base, 1, 8);
  ASSERT_NE(fleet, nullptr);
  // Three more own systems of the sector, each with two regiments over its reserve of one.
  std::vector<System*> sources;
  for (int32_t slot = 1; slot <= 3; ++slot) {
    System* source = At(1, slot);
    ASSERT_EQ(galaxy_->SetControl(source, 1), 1);
    for (int32_t i = 0; i < 3; ++i) ASSERT_NE(galaxy_->AddRegiment(source, 1), nullptr);
    ASSERT_EQ(source->SetTroopRegRequired(1, test::kCtx), 1);
    test::AiGalaxyBuilder::Show(source);
    sources.push_back(source);
  }
  BuildModel();
  player_->RebuildPicture();
  ZorrinFleetEntry* flagship = player_->FindFleetEntry(fleet->GetKey());
  ASSERT_NE(flagship, nullptr);
  const int32_t berths = flagship->free_troop_berths;
  ASSERT_GE(berths, 7) << "the fixture needs room for all three sources' spare troops";
  int32_t far_sources = 0;
  for (System* source : sources) {
    const int32_t days = player_->TravelDays(source->GetKey(), base->GetKey());
    if (days >= 1 && days <= 30 && !player_->AvailableUnits(*player_->FindSystemEntry(source->GetKey()), 0).empty()) {
      ++far_sources;
    }
  }
  ASSERT_EQ(far_sources, 3) << "the fixture needs three sources with troops to spare";
  const int32_t ordered = player_->Embark(*flagship, 0, berths, 1);
  EXPECT_EQ(link_.sent, std::vector<int32_t>(2, MoveOrder::kTypeId));
  EXPECT_EQ(ordered, 4);
  EXPECT_EQ(flagship->free_troop_berths, berths - ordered);
  // Nothing is local to the base but the base itself, which has no troops.
  link_.sent.clear();
  EXPECT_EQ(player_->Embark(*flagship, 0, berths, 0), 0);
  EXPECT_TRUE(link_.sent.empty());
}

TEST_F(ZorrinTest, AStrikeThatStopsShortThreeTimesAbandonsTheTargetForSixtyDays) {
  System* target = At(0, 1);
  System* halt = At(1, 0);
  Plant(target, 2);
  Plant(halt, 1);
  PlantFleet(0x08000001u, halt->GetKey(), 100, 100);
  ZorrinCampaignState& state = player_->State();
  state.flagship = ObjectKey(0x08000001u);
  for (int32_t strike = 1; strike <= 3; ++strike) {
    state.target = target->GetKey();
    state.phase = 1;
    player_->CampaignStep();
    EXPECT_EQ(state.phase, 0) << strike;
    EXPECT_EQ(player_->Working().strike_stop_count, strike % 3) << strike;
    EXPECT_EQ(state.target.IsValid(), strike < 3) << strike;
  }
  EXPECT_EQ(state.abandoned_until[target->GetKey().Value()], today_ + 60);
}

TEST_F(ZorrinTest, AtTheTargetAnOwnQuietSystemIsSecuredAndANeutralOneOnlyOccupiedWithTroopsAboard) {
  System* system = At(1, 0);
  PlantFleet(0x08000001u, system->GetKey(), 100, 100);
  ZorrinFleetEntry& flagship = player_->Working().fleets[0];
  ZorrinCampaignState& state = player_->State();
  // Held by nobody, nothing aboard: no order at all (the fleet entry names no real fleet, so any order
  // would be refused and counted).
  ZorrinSystemEntry& neutral = Plant(system, 0);
  state.target = system->GetKey();
  state.phase = 2;
  state.phase_start_day = today_;
  Fleet* real = galaxy_->AddFleet(system, 1, 1);
  ASSERT_NE(real, nullptr);
  flagship.fleet = real;
  player_->OperateAtTarget(flagship, neutral);
  EXPECT_TRUE(player_->Working().refusals.empty());
  EXPECT_EQ(state.target, system->GetKey());
  // The side holds it and no enemy is there: secured.
  ZorrinSystemEntry& own = Plant(system, 1);
  player_->OperateAtTarget(flagship, own);
  EXPECT_EQ(state.conquest_days[system->GetKey().Value()], today_);
  EXPECT_FALSE(state.target.IsValid());
  EXPECT_EQ(state.phase, 0);
}

// ---- the scout and the headquarters ----

TEST_F(ZorrinTest, ALostScoutBarsItsDestinationAndDelaysTheNextScout) {
  PlantFleet(0x08000003u, ObjectKey(0x90FFFFF0u), 5);
  ZorrinCampaignState& state = player_->State();
  state.scout = ObjectKey(0x08000002u);
  state.scout_destination = ObjectKey(0x90000150u);
  state.abandoned_until[0x90000150u] = today_ + 500;
  player_->RunScout();
  EXPECT_EQ(state.abandoned_until[0x90000150u], today_ + 500);
  EXPECT_EQ(state.scout_lost_day, today_);
  EXPECT_FALSE(state.scout.IsValid());
  EXPECT_FALSE(state.scout_destination.IsValid());

  state.scout = ObjectKey(0x08000004u);
  state.scout_destination = ObjectKey(0x90000151u);
  state.scout_lost_day = today_ - 100;
  player_->RunScout();
  EXPECT_EQ(state.abandoned_until[0x90000151u], today_ + 300);
  EXPECT_FALSE(state.scout.IsValid()) << "no new scout within 60 days of a loss";

  state.scout_lost_day = today_ - 59;
  player_->RunScout();
  EXPECT_FALSE(state.scout.IsValid());
  state.scout_lost_day = today_ - 60;
  player_->RunScout();
  EXPECT_EQ(state.scout, ObjectKey(0x08000003u));
  EXPECT_TRUE(player_->IsClaimed(ObjectKey(0x08000003u)));
}

TEST_F(ZorrinTest, AThreatenedHeadquartersMovesAwayAndASiteFivePointsBetterDoesNotDisplaceAnEarlierOne) {
  System* home = At(1, 0);
  System* first = At(1, 1);
  System* second = At(1, 2);
  ASSERT_LT(first->GetKey(), second->GetKey());
  for (System* system : {home, first, second}) {
    ASSERT_EQ(galaxy_->SetControl(system, 1), 1);
    ASSERT_EQ(galaxy_->SetEnergy(system, 8), 1);
    ASSERT_EQ(galaxy_->SetLoyalty(system, 1, 100), 1);
  }
  GameObj* headquarters = FindGameObj(ZorrinAiPlayer::kHeadquarters);
  ASSERT_NE(headquarters, nullptr);
  ASSERT_EQ(headquarters->MoveTo(home->GetKey(), test::kCtx), 1);
  if (headquarters->GetControlKind() != 1) {
    ASSERT_EQ(headquarters->SetControlKind(1, test::kCtx), 1);
  }
  test::AiGalaxyBuilder::Show(home);
  // Loyal systems have no cause to rise; what began before the scenario was shaped ends.
  for (System* system : {home, first, second}) ASSERT_EQ(galaxy_->SetUprising(system, 0), 1);
  BuildModel();
  player_->RebuildPicture();
  // Far from any enemy, an unthreatened seat stays where it is.
  ASSERT_GT(player_->TravelDaysToEnemy(*player_->FindSystemEntry(home->GetKey())), 14);
  player_->ReviewHeadquarters();
  EXPECT_TRUE(link_.sent.empty());

  // A site's worth is its garrison, five per shield and its distance from the enemy: the second site gets
  // regiments until it is exactly five points better than the first, then one more.
  const int32_t first_days = player_->TravelDaysToEnemy(*player_->FindSystemEntry(first->GetKey()));
  const int32_t second_days = player_->TravelDaysToEnemy(*player_->FindSystemEntry(second->GetKey()));
  const int32_t level = first_days - second_days + 5;
  ASSERT_GE(level, 0) << "the fixture's second site is too far from the enemy";
  struct Case {
    int32_t regiments;
    System* chosen;
  };
  for (const Case& c : {Case{level, first}, Case{level + 1, second}}) {
    while (TroopRegIterator::Existing(second).Count() < c.regiments) ASSERT_NE(galaxy_->AddRegiment(second, 1), nullptr);
    player_->RebuildPicture();
    player_->State().threat_seen_days[home->GetKey().Value()] = today_;
    player_->State().last_headquarters_move_day = -1000;
    player_->Working().last_headquarters_check_day = today_ - 10;
    link_.targets.clear();
    player_->ReviewHeadquarters();
    EXPECT_EQ(link_.targets, std::vector<ObjectKey>{c.chosen->GetKey()}) << c.regiments;
    EXPECT_EQ(player_->State().last_headquarters_move_day, today_);
  }
}

TEST_F(ZorrinTest, TheExposedSystemAlwaysCountsAsThreatenedOthersForSixHundredDays) {
  EXPECT_TRUE(player_->RecentlyThreatened(today_, ZorrinAiPlayer::kExposedSystem));
  EXPECT_FALSE(player_->RecentlyThreatened(today_, ObjectKey(0x90000101u)));
  player_->State().threat_seen_days[0x90000101u] = today_ - 599;
  EXPECT_TRUE(player_->RecentlyThreatened(today_, ObjectKey(0x90000101u)));
  player_->State().threat_seen_days[0x90000101u] = today_ - 600;
  EXPECT_FALSE(player_->RecentlyThreatened(today_, ObjectKey(0x90000101u)));
}

// ---- a campaign ----

// Side 1 the Zorrin admiral, side 2 the classic AI.
class ZorrinAgainstClassicShell : public test::TestShell {
 public:
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override {
    if (kind == PlayerController::kAiKind && side == 1) return std::make_unique<ZorrinAiPlayer>(1);
    if (kind == PlayerController::kAiKind && side == 2) return std::make_unique<test::RecordingAiPlayer>(2);
    return TestShell::CreateController(kind, side);
  }
};

struct CampaignRunZorrinPlayer {
  std::vector<uint32_t> checksums;
  std::vector<uint8_t> admiral;
  int32_t days_updated = 0;
  // The highest campaign phase the admiral reached.
  int32_t top_phase = 0;
};

CampaignRunZorrinPlayer PlayAgainstClassic(const std::shared_ptr<const StaticData>& data, uint32_t seed, int32_t days) {
  CampaignRunZorrinPlayer run;
  test::DriverGame game(data, std::make_unique<ZorrinAgainstClassicShell>());
  EXPECT_EQ(game.NewGame(kLocalGameKind, 0, GameSettings(1, 0, 7, seed)), 1);
  auto* admiral = dynamic_cast<ZorrinAiPlayer*>(game.driver().GetSession()->GetController(1));
  auto* classic = dynamic_cast<test::RecordingAiPlayer*>(game.driver().GetSession()->GetController(2));
  if (admiral == nullptr || classic == nullptr) {
    ADD_FAILURE() << "the shell's players are not in the game";
    return run;
  }
  const int32_t first_day = classic->Days();
  int32_t last_seen = admiral->State().last_day_seen;
  for (int32_t step = 0; step < 200000 && classic->Days() < first_day + days; ++step) {
    const int32_t day = classic->Days();
    if (game.RunStep() != 1) {
      ADD_FAILURE() << "a step did not finish on day " << day;
      break;
    }
    EXPECT_LE(admiral->GetOrderCount(), AiPlayer::kOrderBudget);
    EXPECT_LE(admiral->Working().orders_today, ZorrinAiPlayer::kMaxOrdersToday + 1);
    run.top_phase = std::max(run.top_phase, admiral->State().phase);
    if (admiral->State().last_day_seen != last_seen) {
      last_seen = admiral->State().last_day_seen;
      ++run.days_updated;
    }
    if (classic->Days() != day) run.checksums.push_back(game.StateChecksum());
  }
  run.admiral = test::SavedPlayer(*admiral);
  return run;
}

TEST(ZorrinCampaignTest, TheAdmiralPlaysTheClassicAiThroughTheDriverAlikeForOneSeed) {
  test::RegisterTestClasses();
  const std::shared_ptr<const StaticData> data = test::SharedSyntheticStaticData();
  ASSERT_NE(data, nullptr);
  constexpr int32_t kDays = 60;
  const CampaignRunZorrinPlayer run = PlayAgainstClassic(data, 4242, kDays);
  EXPECT_EQ(run.checksums.size(), size_t(kDays));
  // The daily update ran on most days (a day whose step never reaches the order phase has none).
  EXPECT_GE(run.days_updated, kDays / 2);
  EXPECT_FALSE(run.admiral.empty());
  // It got as far as ordering a strike on a target.
  EXPECT_GE(run.top_phase, 1);
  const CampaignRunZorrinPlayer again = PlayAgainstClassic(data, 4242, kDays);
  EXPECT_EQ(again.checksums, run.checksums);
  EXPECT_EQ(again.admiral, run.admiral);
}

// ---- the environment's cases: run by tests/CMakeLists.txt with the variables set ----

class DISABLED_ZorrinEnvironmentTest : public ZorrinTest {};

TEST_F(DISABLED_ZorrinEnvironmentTest, TheFeatureSwitchFollowsTheList) {
  const char* list = std::getenv("QOR_ZORRIN_OFF");
  ASSERT_NE(list, nullptr);
  const bool vote_and_hq = std::strcmp(list, "vote,hq") == 0;
  const bool guard = std::strcmp(list, "guard") == 0;
  EXPECT_EQ(ZorrinFeatureOff("vote"), vote_and_hq);
  EXPECT_EQ(ZorrinFeatureOff("hq"), vote_and_hq);
  EXPECT_EQ(ZorrinFeatureOff("guard"), guard);
  EXPECT_FALSE(ZorrinFeatureOff("scout"));
  // The answer stays what the first look-up found.
  const std::string kept = list;
  ASSERT_EQ(setenv("QOR_ZORRIN_OFF", "scout", 1), 0);
  EXPECT_FALSE(ZorrinFeatureOff("scout"));
  ASSERT_EQ(setenv("QOR_ZORRIN_OFF", kept.c_str(), 1), 0);

  // Without the guard every fleet at the seat may be claimed, up to 80% of all attack.
  Plant(At(1, 0), 1).headquarters = true;
  for (uint32_t key = 1; key <= 4; ++key) PlantFleet(0x08000000u + key, At(1, 0)->GetKey(), 25);
  player_->State().largest_enemy_attack = 300;
  player_->ClaimFleets();
  EXPECT_EQ(player_->Working().claimed.size(), guard ? 4u : 0u);
  player_->Working() = ZorrinWorkingState{};

  // With the vote off the classic weight stands; with it on the admiral's.
  BuildModel();
  player_->AskBattleChoice(5, ObjectKey(0x97FFFFF0u), 0);
  AiPlayer classic(1);
  for (int32_t call = 0; call < 1000 && classic.SetUp() == 0; ++call) {
  }
  classic.AskBattleChoice(5, ObjectKey(0x97FFFFF0u), 0);
  EXPECT_EQ(player_->GetChoiceWeight(), vote_and_hq ? classic.GetChoiceWeight() : ZorrinAiPlayer::kBattleWeight);
}

TEST_F(DISABLED_ZorrinEnvironmentTest, TracesNameSideAndDayAndSkipMostRepeatedMoveRefusals) {
  ASSERT_TRUE(ZorrinTraceOn());
  std::vector<std::string> lines;
  test::TestHost host;
  host.log_line = [&lines](const char* line) { lines.emplace_back(line); };
  player_->Trace("hello %d", 7);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[zorrin side 1 day " + std::to_string(today_) + "] hello 7");

  BuildModel();
  System* to = At(1, 1);
  const ObjectKey missing(0x08FFFFF0u);
  std::vector<int32_t> traced;
  for (int32_t i = 1; i <= 20; ++i) {
    lines.clear();
    player_->IssueOrder(MoveOrder::kTypeId, {missing}, to->GetKey(), "lost");
    if (!lines.empty()) traced.push_back(i);
  }
  EXPECT_EQ(traced, (std::vector<int32_t>{1, 2, 3, 20}));
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("refused lost (kind 201, 1 units, first 08fffff0"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("(20 times)"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace qor
