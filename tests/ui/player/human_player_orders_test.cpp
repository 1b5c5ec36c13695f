// The human player's orders over a real galaxy: confirmations (scrap, a move out of a friendly blockaded
// system, confirmed moves), targeting, refusals, the system order of a fleet, the maintenance counter from
// the side's view and object portraits.
#include "ui/player/human_player.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/objects/typed_lookup.h"
#include "support/ai_galaxy_builder.h"
#include "support/player_test_host.h"
#include "support/player_test_parts.h"
#include "support/rank_classes.h"
#include "ui/player/voice_lines.h"
#include "world/fleet.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::player {
namespace {

using test::KeyText;

// Drives a player of side 1 over a built galaxy in which that side controls two systems and has a
// fleet in the first. A command number, a set of object keys and a target go in through DoCommand,
// and the resulting order is sent over the link, held as a notice until confirmed, handed to the
// window for targeting, or refused. The link and the player's parts write to one shared log, while
// the window keeps its own, so each test reads the outcome from those two.
class HumanPlayerOrdersTest : public test::AiGalaxyGame {
 protected:
  void SetUp() override {
    // The classes are registered before the base class sets anything up, so they are on file for
    // whatever is made after this.
    test::RegisterClassesUpToMissions();
    AiGalaxyGame::SetUp();
    // The host goes on the galaxy's campaign, which is current from here on.
    host_ = std::make_unique<test::PlayerTestHost>();
    host_->window = &window_;
    // The link writes into the parts' log, which puts sent orders in one sequence with the
    // advisor's and the queue's lines.
    link_ = std::make_unique<test::RecordingLink>(&parts_.log);
    player_ = std::make_unique<HumanPlayer>(1, parts_);
    // The player gets a plain pointer and the fixture stays the owner, so the link has to outlive
    // the player.
    player_->SetLink(link_.get());
    home_ = galaxy_->SystemAt(2, 0);
    away_ = galaxy_->SystemAt(2, 1);
    ASSERT_EQ(galaxy_->SetControl(home_, 1), 1);
    // Both systems belong to the player's side, so a move between them meets no enemy control.
    ASSERT_EQ(galaxy_->SetControl(away_, 1), 1);
    fleet_ = galaxy_->AddFleet(home_, 1, 1);
    ASSERT_NE(fleet_, nullptr);
    // Drops whatever the set-up logged, so a test sees the lines of its own commands alone.
    parts_.log.clear();
  }
  // Takes things down in the reverse order of SetUp: the player before the link it points to, then
  // the host, and the base class's game last.
  void TearDown() override {
    player_.reset();
    link_.reset();
    host_.reset();
    AiGalaxyGame::TearDown();
  }

  static ObjectKeyValueSet Objects(ObjectKey key) {
    ObjectKeyValueSet objects;
    objects.InsertValue(key, 0);
    return objects;
  }
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : parts_.log) {
      // Searching backwards from position 0 can match only at the start of the line, so this is a
      // starts-with test. The lines keep their order in the log.
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  test::TestPlayerParts parts_;
  test::RecordingGalaxyWindow window_;
  std::unique_ptr<test::PlayerTestHost> host_;
  std::unique_ptr<test::RecordingLink> link_;
  std::unique_ptr<HumanPlayer> player_;
  System* home_ = nullptr;
  System* away_ = nullptr;
  Fleet* fleet_ = nullptr;
};

TEST_F(HumanPlayerOrdersTest, AScrapOrderWaitsForConfirmationAndTheConfirmedOneIsSentOnce) {
  player_->DoCommand(512, Objects(fleet_->GetKey()), ObjectKey(), nullptr);
  ASSERT_EQ(parts_.queue->order_notices.size(), 1u);
  EXPECT_TRUE(Lines("Send").empty());
  // Moving the order out leaves an empty pointer in the list. The list is therefore cleared, or
  // the last check, that no new notice was made, would fail.
  std::unique_ptr<OrderBase> order = std::move(parts_.queue->order_notices.front());
  parts_.queue->order_notices.clear();
  // The 1 marks the order as confirmed, so it goes to the link instead of asking a second time.
  player_->SubmitOrder(std::move(order), 1);
  EXPECT_EQ(Lines("Send"), std::vector<std::string>{"Send 512 side 1 " + KeyText(ObjectKey())});
  EXPECT_TRUE(parts_.queue->order_notices.empty());
}

TEST_F(HumanPlayerOrdersTest, AMoveOutOfAFriendlyBlockadedSystemAsksAndElsewhereItIsSent) {
  ASSERT_EQ(galaxy_->SetBlockade(home_, 1), 1);
  player_->DoCommand(513, Objects(fleet_->GetKey()), away_->GetKey(), nullptr);
  EXPECT_EQ(Lines("OrderNotice"), std::vector<std::string>{"OrderNotice 513 " + KeyText(away_->GetKey())});
  EXPECT_TRUE(Lines("Send").empty());
  // Lifting the blockade is the one change between the two identical commands, so it alone decides
  // between asking and sending.
  ASSERT_EQ(galaxy_->SetBlockade(home_, 0), 1);
  player_->DoCommand(513, Objects(fleet_->GetKey()), away_->GetKey(), nullptr);
  EXPECT_EQ(Lines("Send"), std::vector<std::string>{"Send 513 side 1 " + KeyText(away_->GetKey())});
  // The log is not cleared between the commands: the single notice is the first command's, and the
  // second added none.
  EXPECT_EQ(Lines("OrderNotice").size(), 1u);
}

TEST_F(HumanPlayerOrdersTest, AConfirmedMoveWithoutATargetStartsTargetingAndWithOneAsks) {
  // The key made of zeros counts as no target, so the order goes to the window to have one chosen,
  // and nothing is sent or asked yet.
  player_->DoCommand(514, Objects(fleet_->GetKey()), ObjectKey::Make(0, 0), nullptr);
  EXPECT_EQ(window_.log(), std::vector<std::string>{"Targeting 514 00000000"});
  ASSERT_EQ(window_.orders.size(), 1u);
  // The order carries the player's side already while it waits for its target.
  EXPECT_EQ(window_.orders[0]->GetSide(), 1);
  // No blockade is set here, so unlike command 513, command 514 asks even for a move that 513
  // would send at once.
  player_->DoCommand(514, Objects(fleet_->GetKey()), away_->GetKey(), nullptr);
  EXPECT_EQ(Lines("OrderNotice"), std::vector<std::string>{"OrderNotice 514 " + KeyText(away_->GetKey())});
  EXPECT_TRUE(Lines("Send").empty());
}

TEST_F(HumanPlayerOrdersTest, ARefusedOrderReachesTheAdvisorAndIsDeleted) {
  System* enemy_home = galaxy_->SystemAt(2, 2);
  ASSERT_EQ(galaxy_->SetControl(enemy_home, 2), 1);
  Fleet* enemy = galaxy_->AddFleet(enemy_home, 2, 1);
  ASSERT_NE(enemy, nullptr);
  parts_.log.clear();
  // Side 1 gives an order to a fleet of side 2, which makes the order invalid although its target
  // is a friendly system.
  player_->DoCommand(513, Objects(enemy->GetKey()), away_->GetKey(), nullptr);
  const std::vector<std::string> refused = Lines("Refused");
  ASSERT_EQ(refused.size(), 1u);
  // Compares the start of the line alone, since more text may follow the target.
  EXPECT_EQ(refused[0].rfind("Refused 513 " + KeyText(away_->GetKey()), 0), 0u) << refused[0];
  EXPECT_TRUE(Lines("Send").empty());
  // A refused order stops before the advisor is asked whether it repeats an earlier one.
  EXPECT_TRUE(Lines("RepeatsOrder").empty());
  EXPECT_TRUE(parts_.queue->order_notices.empty());
}

TEST_F(HumanPlayerOrdersTest, TheSystemOrderOfAFleetNamesTheFleetsSystem) {
  // No target is given: the order has to take the system from the fleet, so the line must hold the
  // key of the fleet's home system.
  player_->DoCommand(624, Objects(fleet_->GetKey()), ObjectKey(), nullptr);
  // Sent, or refused by the game's rules: either way it is an order for the fleet's system.
  std::vector<std::string> lines = Lines("Send");
  for (const std::string& line : Lines("Refused")) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("624"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(KeyText(home_->GetKey())), std::string::npos) << lines[0];
  parts_.log.clear();
  player_->DoCommand(624, ObjectKeyValueSet(), ObjectKey(), nullptr);
  // This key is made by hand and not taken from a fleet. Like the empty set before it, it leaves
  // the log empty, without even a refusal.
  player_->DoCommand(624, Objects(ObjectKey::Make(0x08, 0xFFFFF)), ObjectKey(), nullptr);
  EXPECT_TRUE(parts_.log.empty());
}

TEST_F(HumanPlayerOrdersTest, TheMaintenanceCounterShowsWhatTheSidesViewLeavesFree) {
  const Side* view = FindSideView(1, 1);
  ASSERT_NE(view, nullptr);
  const MaintPair state = view->GetMaintState();
  host_->player_side = 1;
  // The counter shows the free part first and the capacity second: a capacity of 10 with 4
  // allocated would read 6 and 10.
  player_->OnUiNotif600(state.capacity, state.allocated);
  EXPECT_EQ(window_.log(), std::vector<std::string>{test::LogLine(
                               "Counter", {334, state.capacity - state.allocated, state.capacity})});
  // The player itself is still of side 1, so the zeros below show that the handler takes the side
  // from the host and not from the player.
  host_->player_side = 0;
  window_.ClearLog();
  player_->OnUiNotif600(state.capacity, state.allocated);
  EXPECT_EQ(window_.log(), std::vector<std::string>{"Counter 334 0 0"});
}

TEST_F(HumanPlayerOrdersTest, APortraitIsTheNameTextsLowTwelveBitsAboveFourThousandNinetySix) {
  EXPECT_EQ(ObjectPortraitId(nullptr), 0);
  const int32_t portrait = ObjectPortraitId(fleet_);
  // A text id of 0x2345 would give 0x1345: the low twelve bits are kept and 0x1000 is set above
  // them.
  EXPECT_EQ(portrait, 0x1000 | (fleet_->GetNameTextId() & 0xFFF));
  // A fleet without a name text would also pass the formula, so the id must not be zero for the
  // check to mean anything.
  EXPECT_NE(fleet_->GetNameTextId(), 0);
}

}  // namespace
}  // namespace qor::player
