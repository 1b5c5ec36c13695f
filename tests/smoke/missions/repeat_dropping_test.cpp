// A queued repeat written in its saved form by hand and read back, and the rule that drops it once its team
// is given other work, on scratch stores.
#include "smoke/missions/repeat_dropping.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "smoke/missions/mission_repeat_smoke.h"
#include "support/ui_smoke_fixture.h"
#include "ui/player/human_player.h"

namespace qor::smoke {
namespace {

using player::MissionRepeater;
using player::MissionRepeatPlan;

// The tests below rest on this shape: two agents, one decoy and a five-letter name put the name's
// length at byte 44 of the saved form and its end after 51 bytes. A change here moves the literal
// sizes they check.
MissionRepeatPlan TwoAgentsOneDecoy() {
  MissionRepeatPlan plan;
  plan.mission = ObjectKey::Make(0x69, 0x12);
  plan.mission_type = TypeKey::Make(0x69, 23);
  plan.objective = ObjectKey::Make(0x10, 0x345);
  plan.target_location = ObjectKey::Make(0x92, 0x77);
  plan.team = {ObjectKey::Make(0x31, 0x241), ObjectKey::Make(0x38, 0x341)};
  plan.decoys = {ObjectKey::Make(0x32, 0x242)};
  plan.name = "Raids";
  return plan;
}

// Appends the word least significant byte first, one byte for each shift of 0, 8, 16 and 24; the
// cast keeps the low eight bits. For example, 0x345 becomes 45 03 00 00.
void PutWord(std::vector<uint8_t>& bytes, uint32_t word) {
  for (int32_t shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
}

std::string ThrownByRepeatDropping(const std::function<void()>& call) { return test::ThrownText(call); }

TEST(QueuedRepeatForm, TheFormFollowsTheOffsetTableByteForByte) {
  const MissionRepeatPlan plan = TwoAgentsOneDecoy();
  std::vector<uint8_t> expected;
  // The leading 0 and 1 count the offers and the queued repeats. With the four keys and the two
  // list counts they make eight words, or 32 bytes; the three listed characters add 12.
  for (uint32_t word :
       {0u, 1u, plan.mission.Value(), plan.mission_type.Value(), plan.objective.Value(), plan.target_location.Value(),
        2u, plan.team[0].Value(), plan.team[1].Value(), 1u, plan.decoys[0].Value()}) {
    PutWord(expected, word);
  }
  // Offset 32 + 4 * (2 + 1): the 16-bit length, then the text without a terminator.
  ASSERT_EQ(expected.size(), 44u);
  // The length goes low byte first, and its literal 5 must follow the number of letters in
  // "Raids".
  expected.push_back(5);
  expected.push_back(0);
  for (char c : plan.name) expected.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(QueuedRepeatForm(plan), expected);
}

TEST(QueuedRepeatForm, ThePlanReadsBackAsTheOnlyQueuedRepeatReplacingOffersAndQueue) {
  const MissionRepeatPlan plan = TwoAgentsOneDecoy();
  MissionRepeater target;
  // A store holding an offer (under message 7) and another queued repeat.
  MissionRepeatPlan other = plan;
  other.name = "Other";
  std::vector<uint8_t> held;
  PutWord(held, 1);
  PutWord(held, 7);
  // The form opens with its two counts, so skipping 8 bytes leaves the bare plan. The held store
  // then reads: one offer, its message 7, the plan, one queued repeat, the plan again.
  std::vector<uint8_t> form = QueuedRepeatForm(other);
  held.insert(held.end(), form.begin() + 8, form.end());
  PutWord(held, 1);
  held.insert(held.end(), form.begin() + 8, form.end());
  {
    io::MemoryReader reader(held);
    ASSERT_EQ(target.Load(reader.Stream()), 1);
  }
  // Both lists must be filled first, or the checks after the call could not show that the earlier
  // contents were replaced.
  ASSERT_EQ(target.Offers().size(), 1u);
  ASSERT_EQ(target.Waiting().size(), 1u);
  EXPECT_EQ(ThrownByRepeatDropping([&] { QueueRepeatThroughSavedForm(target, plan); }), "");
  EXPECT_TRUE(target.Offers().empty());
  ASSERT_EQ(target.Waiting().size(), 1u);
  EXPECT_EQ(target.Waiting().front(), plan);
}

TEST(QueuedRepeatForm, APlanWithoutAgentsOrAFormLongerThanTheLoadReadsFails) {
  MissionRepeater target;
  MissionRepeatPlan alone = TwoAgentsOneDecoy();
  // An empty team is refused while reading, with the same message as the surplus byte below.
  alone.team.clear();
  EXPECT_EQ(ThrownByRepeatDropping([&] { QueueRepeatThroughSavedForm(target, alone); }), "a queued repeat reads from its saved form");
  const MissionRepeatPlan plan = TwoAgentsOneDecoy();
  std::vector<uint8_t> longer = QueuedRepeatForm(plan);
  // A single byte left over after the whole plan is enough for a refusal.
  longer.push_back(0);
  EXPECT_EQ(ThrownByRepeatDropping([&] { QueueRepeatFromForm(target, longer, plan); }), "a queued repeat reads from its saved form");
}

TEST(QueuedRepeatForm, OnlyTheNameAndTheNumberOfDecoysMustMatchThePlan) {
  const MissionRepeatPlan plan = TwoAgentsOneDecoy();
  MissionRepeatPlan other_agents = plan;
  other_agents.team = {ObjectKey::Make(0x38, 0x999), ObjectKey::Make(0x38, 0x998)};
  MissionRepeater target;
  EXPECT_EQ(ThrownByRepeatDropping([&] { QueueRepeatFromForm(target, QueuedRepeatForm(other_agents), plan); }), "");
  MissionRepeatPlan renamed = plan;
  // As long as "Raids", so the form still reads and only the comparison with the plan can refuse
  // it.
  renamed.name = "Raidz";
  EXPECT_EQ(ThrownByRepeatDropping([&] { QueueRepeatFromForm(target, QueuedRepeatForm(renamed), plan); }),
            "the saved form keeps the queued repeat");
  MissionRepeatPlan more_decoys = plan;
  more_decoys.decoys.push_back(ObjectKey::Make(0x38, 0x997));
  EXPECT_EQ(ThrownByRepeatDropping([&] { QueueRepeatFromForm(target, QueuedRepeatForm(more_decoys), plan); }),
            "the saved form keeps the queued repeat");
}

// The campaign scope opens only once the game has started, and TearDown closes it before the
// fixture is destroyed. When SetUp stops early the optional is still empty and the reset does
// nothing.
class RepeatDroppingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixture_.ok()) << fixture_.failure();
    ASSERT_TRUE(fixture_.StartGame(1));
    scope_.emplace(fixture_.application().GetCampaign());
  }
  void TearDown() override { scope_.reset(); }

  test::UiSmokeFixture fixture_;
  std::optional<CampaignScope> scope_;
};

TEST_F(RepeatDroppingTest, TheRulePassesWithAndWithoutADecoyAndLeavesTheHumansStoreAlone) {
  auto& own = static_cast<MissionRepeater&>(RequireHumanPlayer().Repeats());
  const MissionRepeatPlan queued = TwoAgentsOneDecoy();
  // The human's own store holds the same plan that the first check uses, so a check that worked on
  // this store would show as a missing, doubled or changed entry.
  QueueRepeatThroughSavedForm(own, queued);
  MissionRepeatPlan without_decoy = TwoAgentsOneDecoy();
  without_decoy.decoys.clear();
  for (const MissionRepeatPlan& plan : {TwoAgentsOneDecoy(), without_decoy}) {
    EXPECT_EQ(ThrownByRepeatDropping([&] { CheckRepeatDropping(plan); }), "");
  }
  ASSERT_EQ(own.Waiting().size(), 1u);
  EXPECT_EQ(own.Waiting().front(), queued);
  EXPECT_TRUE(own.Offers().empty());
}

TEST_F(RepeatDroppingTest, AnOrderForTheOutsideCharacterKeepsTheRepeatAndOnlyTheFirstAgentOrDecoyIsTaken) {
  // A plan whose team is the outside character itself cannot show that other orders leave it alone.
  MissionRepeatPlan outside = TwoAgentsOneDecoy();
  outside.team = {kOutsideCharacter};
  EXPECT_EQ(ThrownByRepeatDropping([&] { CheckRepeatDropping(outside); }), "orders for other characters leave a queued repeat alone");
  // With several agents and decoys the first of each drops the repeat.
  MissionRepeatPlan many = TwoAgentsOneDecoy();
  many.decoys.push_back(ObjectKey::Make(0x38, 0x555));
  EXPECT_EQ(ThrownByRepeatDropping([&] { CheckRepeatDropping(many); }), "");
  EXPECT_EQ(kOutsideCharacter.Value(), 0x38FFFFF0u);
  EXPECT_EQ(kStandInDecoy.Value(), 0x38FFFFF1u);
}

}  // namespace
}  // namespace qor::smoke
