// The AI kinds: the option texts, the factory, the shell the session makes its AI controllers through,
// and the two alternative players' vetoes and saved fields.
#include "ai/ai_kinds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ai/alternative_ai_players.h"
#include "core/base/save_stream.h"
#include "sim/order_base.h"
#include "support/rank_classes.h"
#include "support/saved_player.h"
#include "support/synthetic_forces.h"
#include "world/cap_ship.h"
#include "world/fight_squad.h"
#include "world/fleet.h"

namespace qor {
namespace {

using test::SavedPlayer;

// Parsing is exact: a capital letter, a trailing space, an empty text and null all give 0, the
// value for no kind.
TEST(AiKindsTest, OptionTextsParseExactly) {
  struct Case {
    const char* text;
    int32_t kind;
  };
  const Case cases[] = {{"classic", 3}, {"quarn", 4}, {"zorrin", 5}, {"Classic", 0},
                        {"classic ", 0}, {"", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ParseAiKind(c.text), c.kind) << (c.text != nullptr ? c.text : "(null)");
  }
  EXPECT_STREQ(AiKindName(3), "classic");
  EXPECT_STREQ(AiKindName(4), "quarn");
  EXPECT_STREQ(AiKindName(5), "zorrin");
  // Kinds outside 3 to 5 have no name, and the answer is null rather than an empty text.
  for (int32_t kind : {0, 1, 2, 6}) EXPECT_EQ(AiKindName(kind), nullptr) << kind;

  AiKindList list;
  DescribeAiKindTable(&list);
  ASSERT_EQ(list.count, 3);
  EXPECT_STREQ(list.rows[0].display_label, "Classic (game default)");
  EXPECT_STREQ(list.rows[1].display_label, "Quarn Strategist");
  EXPECT_STREQ(list.rows[2].display_label, "Zorrin Admiral");
  // Round trip over the table: a row whose option text did not parse back to its own kind could be
  // listed but not chosen.
  for (int32_t i = 0; i < list.count; ++i) EXPECT_EQ(ParseAiKind(list.rows[i].option_text), list.rows[i].kind);
}

// Side 0 asks for a blank player for Load to fill, which starts in the restored phase; sides 1 and
// 2 get a fresh one in the build phase. An unknown kind gives null, and so does a known kind with
// side 3.
TEST(AiKindsTest, TheFactoryMakesEachKindFreshOrBlank) {
  struct Case {
    int32_t kind;
    int32_t side;
    bool made;
    int32_t phase;
  };
  const Case cases[] = {
      {3, 1, true, AiPlayer::kBuildPhase}, {3, 0, true, AiPlayer::kRestoredPhase},
      {4, 2, true, AiPlayer::kBuildPhase}, {4, 0, true, AiPlayer::kRestoredPhase},
      {5, 1, true, AiPlayer::kBuildPhase}, {5, 0, true, AiPlayer::kRestoredPhase},
      {1, 1, false, 0},  {2, 1, false, 0},  {6, 2, false, 0},  {0, 0, false, 0},  {3, 3, false, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<PlayerController> player = CreateAiPlayer(c.kind, c.side);
    ASSERT_EQ(player != nullptr, c.made) << c.kind << "/" << c.side;
    // A refused row has a null player, so there is nothing further to look at.
    if (!c.made) continue;
    EXPECT_EQ(player->Kind(), c.kind);
    EXPECT_EQ(player->GetSide(), c.side);
    EXPECT_EQ(dynamic_cast<AiPlayer&>(*player).GetPhase(), c.phase);
  }
  // A blank player starts with no plan: its three plan keys are invalid and its next plan day is
  // 0.
  std::unique_ptr<PlayerController> quarn = CreateAiPlayer(4, 0);
  auto* as_quarn = dynamic_cast<QuarnAiPlayer*>(quarn.get());
  ASSERT_NE(as_quarn, nullptr);
  EXPECT_EQ(as_quarn->Kind(), 4);
  EXPECT_FALSE(as_quarn->GetMainFleet().IsValid());
  EXPECT_FALSE(as_quarn->GetObjective().IsValid());
  EXPECT_FALSE(as_quarn->GetReinforcement().IsValid());
  EXPECT_EQ(as_quarn->GetNextPlanDay(), 0);
}

// A shell whose configuration holds a text per side.
class ConfiguredShell : public AiGameShell {
 public:
  // Every side other than 1 gets the second text, so side 0 reads "Zorrin" too; its capital Z
  // keeps it from parsing.
  const char* ConfiguredAiOption(int32_t side) override { return side == 1 ? alliance : empire; }
  const char* alliance = "quarn";
  const char* empire = "Zorrin";
};

TEST(AiKindsTest, TheShellMakesTheConfiguredAiControllers) {
  ConfiguredShell shell;
  EXPECT_EQ(shell.ConfiguredAiKind(1), 4);
  // A text that does not parse, and any other side, give the classic AI.
  EXPECT_EQ(shell.ConfiguredAiKind(2), 3);
  EXPECT_EQ(shell.ConfiguredAiKind(0), 3);
  shell.empire = nullptr;
  EXPECT_EQ(shell.ConfiguredAiKind(2), 3);
  // The plain shell, with no configuration of its own, also falls back to the classic kind.
  EXPECT_EQ(AiGameShell().ConfiguredAiKind(1), 3);
  EXPECT_STREQ(shell.AiKindName(5), "zorrin");
  EXPECT_EQ(shell.AiKindName(1), nullptr);
  // Kind 1 is no AI kind, so the shell makes no controller for it.
  EXPECT_EQ(shell.CreateController(1, 1), nullptr);
  std::unique_ptr<PlayerController> zorrin = shell.CreateController(5, 2);
  ASSERT_NE(zorrin, nullptr);
  EXPECT_NE(dynamic_cast<ZorrinAiPlayer*>(zorrin.get()), nullptr);

  // A game of two AIs: each side gets its configured kind.
  test::RegisterTestClasses();
  // The lower case text now parses, so side 2 becomes kind 5 instead of the fallback 3.
  shell.empire = "zorrin";
  GameSession session(shell, kLocalGameKind, 0);
  ASSERT_EQ(session.GetStatus(), 1u);
  EXPECT_EQ(session.GetController(1)->Kind(), 4);
  EXPECT_EQ(session.GetController(2)->Kind(), 5);
  EXPECT_EQ(session.GetController(2)->GetSide(), 2);
}

TEST(AiKindsTest, TheQuarnPlayerVetoesOrdersOfItsPlanFleetsWhileAnObjectiveIsSet) {
  QuarnAiPlayer quarn(1);
  const ObjectKey strike(0x08000101u);
  const ObjectKey support(0x08000102u);
  // The filter is tested on an order's object list, so each message here carries just one key.
  MpChatMsg order;
  ASSERT_EQ(order.Objects().InsertValue(strike, 0), 1);
  MpChatMsg other;
  ASSERT_EQ(other.Objects().InsertValue(ObjectKey(0x08000103u), 0), 1);
  MpChatMsg supporting;
  ASSERT_EQ(supporting.Objects().InsertValue(support, 0), 1);

  // With an invalid objective key the same strike fleet may still be ordered about; the next plan
  // differs only in its objective, which is what turns the veto on.
  quarn.SetPlan(strike, ObjectKey(), support, 4);
  EXPECT_TRUE(quarn.FilterOrder(order));
  quarn.SetPlan(strike, ObjectKey(0x90000101u), support, 4);
  EXPECT_FALSE(quarn.FilterOrder(order));
  EXPECT_FALSE(quarn.FilterOrder(supporting));
  EXPECT_TRUE(quarn.FilterOrder(other));
}

// The order names a ship or squadron, not the fleet, so the veto has to follow the parents
// upwards: the squadron sits in the carrier and the carrier in the strike fleet.
TEST(AiKindsTest, TheQuarnVetoReachesTheForcesInsideItsPlanFleets) {
  test::ForcesFixture forces;
  GameObj* place = forces.NewPlace(1);
  ASSERT_NE(place, nullptr);
  Fleet* strike = forces.NewFleet(place, 1);
  Fleet* elsewhere = forces.NewFleet(place, 1);
  ASSERT_NE(strike, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  CapShip* carrier = forces.NewShip(test::forces::kCruiser, strike, 1);
  CapShip* free_ship = forces.NewShip(test::forces::kCruiser, elsewhere, 1);
  ASSERT_NE(carrier, nullptr);
  ASSERT_NE(free_ship, nullptr);
  FightSquad* squadron = forces.NewSquadron(test::forces::kFighters, carrier, 1);
  ASSERT_NE(squadron, nullptr);

  QuarnAiPlayer quarn(1);
  quarn.SetPlan(strike->GetKey(), ObjectKey(0x90000101u), ObjectKey(), 0);
  // Builds a new order for each key, so that no earlier key can influence the answer.
  const auto passes = [&](ObjectKey key) {
    MpChatMsg order;
    EXPECT_EQ(order.Objects().InsertValue(key, 0), 1);
    return quarn.FilterOrder(order);
  };
  EXPECT_FALSE(passes(carrier->GetKey()));
  EXPECT_FALSE(passes(squadron->GetKey()));
  EXPECT_TRUE(passes(free_ship->GetKey()));
  // This fleet stands in the same place as the strike fleet, yet passes: sharing a place does not
  // make it part of the plan.
  EXPECT_TRUE(passes(elsewhere->GetKey()));
}

TEST(AiKindsTest, TheAlternativePlayersPlanWhenAboutToAskForOrders) {
  test::RegisterTestClasses();
  QuarnAiPlayer quarn(1);
  ZorrinAiPlayer zorrin(2);
  for (AiPlayer* player : {static_cast<AiPlayer*>(&quarn), static_cast<AiPlayer*>(&zorrin)}) {
    // SetUp works in slices and returns 0 until it is finished, so the call itself is the whole
    // loop.
    while (player->SetUp() == 0) {
    }
    while (player->GetPhase() != AiPlayer::kOrdersPhase) ASSERT_EQ(player->Step(), 0);
  }
  // Reaching the orders phase must not plan anything yet; the planning belongs to the next step,
  // taken in that phase.
  EXPECT_EQ(quarn.GetNextPlanDay(), 0);
  EXPECT_EQ(zorrin.State().last_day_seen, -1);
  quarn.Step();
  zorrin.Step();
  // Day 0 without a running game.
  EXPECT_EQ(quarn.GetNextPlanDay(), QuarnAiPlayer::kPlanInterval);
  EXPECT_EQ(zorrin.State().last_day_seen, 0);
}

// Each player is saved, loaded into a blank one of side 0 and saved again. Equal bytes the second
// time also cover fields that have no check of their own.
TEST(AiKindsTest, TheAlternativePlayersKeepTheirSavedFields) {
  test::RegisterTestClasses();
  QuarnAiPlayer quarn(2);
  quarn.SetPlan(ObjectKey(0x08000101u), ObjectKey(0x90000101u), ObjectKey(0x08000102u), 17);
  const std::vector<uint8_t> quarn_bytes = SavedPlayer(quarn);
  ASSERT_FALSE(quarn_bytes.empty());
  std::unique_ptr<PlayerController> quarn_copy = CreateAiPlayer(4, 0);
  io::MemoryReader quarn_reader(quarn_bytes);
  ASSERT_EQ(quarn_copy->Load(quarn_reader), 1);
  // The reader must be used up exactly; bytes left over would mean that Save and Load disagree
  // about the layout.
  EXPECT_EQ(quarn_reader.AtEnd(), 1);
  auto& restored_quarn = dynamic_cast<QuarnAiPlayer&>(*quarn_copy);
  EXPECT_EQ(restored_quarn.GetObjective(), ObjectKey(0x90000101u));
  EXPECT_EQ(restored_quarn.GetReinforcement(), ObjectKey(0x08000102u));
  EXPECT_EQ(restored_quarn.GetObjectiveDay(), 17);
  EXPECT_EQ(SavedPlayer(restored_quarn), quarn_bytes);

  ZorrinAiPlayer zorrin(1);
  ZorrinCampaignState& state = zorrin.State();
  state.flagship = ObjectKey(0x08000201u);
  state.target = ObjectKey(0x90000102u);
  state.scout = ObjectKey(0x08000202u);
  state.phase = 2;
  state.last_day_seen = 12;
  state.largest_enemy_attack = 300;
  state.last_headquarters_move_day = 55;
  int32_t i = 0;
  // Each map gets different contents, so that two maps swapped in Save or Load would show: the
  // first holds days 0 and 0, the fourth key 0x90000104 with day 30 and day -3.
  for (ZorrinDayMap* map : {&state.abandoned_until, &state.presence_days, &state.threat_seen_days, &state.conquest_days}) {
    *map = {{0x90000101u + i, 10 * i}, {0x92000100u, -i}};
    ++i;
  }
  zorrin.Working().refusals[0x08000201u] = {5, 3};
  zorrin.Working().orders_today = 4;
  const std::vector<uint8_t> zorrin_bytes = SavedPlayer(zorrin);
  ASSERT_FALSE(zorrin_bytes.empty());
  std::unique_ptr<PlayerController> zorrin_copy = CreateAiPlayer(5, 0);
  io::MemoryReader zorrin_reader(zorrin_bytes);
  ASSERT_EQ(zorrin_copy->Load(zorrin_reader), 1);
  EXPECT_EQ(zorrin_reader.AtEnd(), 1);
  auto& restored = dynamic_cast<ZorrinAiPlayer&>(*zorrin_copy);
  EXPECT_EQ(restored.State().flagship, ObjectKey(0x08000201u));
  EXPECT_EQ(restored.State().target, ObjectKey(0x90000102u));
  EXPECT_EQ(restored.State().scout, ObjectKey(0x08000202u));
  EXPECT_EQ(restored.State().phase, 2);
  EXPECT_EQ(restored.State().last_day_seen, 12);
  EXPECT_EQ(restored.State().largest_enemy_attack, 300);
  // Never set above, so this is the starting value brought through the save.
  EXPECT_EQ(restored.State().scout_lost_day, -100);
  EXPECT_EQ(restored.State().last_headquarters_move_day, 55);
  EXPECT_EQ(restored.State().abandoned_until, state.abandoned_until);
  EXPECT_EQ(restored.State().presence_days, state.presence_days);
  EXPECT_EQ(restored.State().threat_seen_days, state.threat_seen_days);
  EXPECT_EQ(restored.State().conquest_days, state.conquest_days);
  // The refusal counts and the day's order count come back; traces and the day's picture start afresh.
  ASSERT_EQ(restored.Working().refusals.size(), 1u);
  EXPECT_EQ(restored.Working().refusals.begin()->first, 0x08000201u);
  EXPECT_EQ(restored.Working().refusals.begin()->second.count, 5);
  EXPECT_EQ(restored.Working().refusals.begin()->second.day, 3);
  EXPECT_EQ(restored.Working().orders_today, 4);
  EXPECT_TRUE(restored.Working().battle_traces.empty());
  EXPECT_TRUE(restored.Working().fleets.empty());
  EXPECT_EQ(SavedPlayer(restored), zorrin_bytes);

  // The fields end with the version, nine words, the abandoned and presence maps (count and two pairs
  // each), four words, the threat and conquest maps: 4 + 36 + 4 * 20 + 16 = 136 bytes, the version first
  // and the abandoned map's count 40 bytes into them; its pairs are in key order. Then the day's working
  // words: the refusals (count and one entry of three words), three words, no claims and no seats (a count
  // each): 16 + 12 + 8 = 36 bytes.
  const std::size_t fields_at = zorrin_bytes.size() - 136 - 36;
  EXPECT_EQ(zorrin_bytes[fields_at], ZorrinAiPlayer::kVersion);
  const std::size_t count_at = fields_at + 40;
  // Numbers are stored low byte first, so the count of 2 shows in its first byte.
  ASSERT_EQ(zorrin_bytes[count_at], 2);
  // The pairs start 4 bytes after the count and take 8 bytes each, key first. The top byte of a
  // key is its fourth, hence offsets 4 + 3 and 12 + 3.
  EXPECT_EQ(zorrin_bytes[count_at + 4 + 3], 0x90);
  EXPECT_EQ(zorrin_bytes[count_at + 12 + 3], 0x92);
  // A map's count beyond the bound fails the load.
  std::vector<uint8_t> hostile = zorrin_bytes;
  // Overwriting the top byte turns the count from 2 into 0x7F000002, over two thousand million
  // pairs, which Load must refuse instead of trying to read them.
  hostile[count_at + 3] = 0x7F;
  std::unique_ptr<PlayerController> hostile_copy = CreateAiPlayer(5, 0);
  io::MemoryReader hostile_reader(hostile);
  EXPECT_EQ(hostile_copy->Load(hostile_reader), 0);
}

}  // namespace
}  // namespace qor
