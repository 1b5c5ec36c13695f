// A mission ordered from a player's queue in a whole game: the order runs through the step driver, its command
// makes the mission under the mission manager, and the mission runs its phases to an outcome; the same
// campaign with the same seed and the same order goes exactly alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/typed_lookup.h"
#include "missions/mission.h"
#include "missions/travel_missions.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/message_factory.h"
#include "sim/orders/mission_order.h"
#include "support/driver_game.h"
#include "support/rank_classes.h"
#include "support/synthetic_campaign.h"
#include "support/test_players.h"
#include "world/role.h"
#include "world/system.h"

namespace qor {
namespace {

using test::DriverGame;

constexpr TypeKey kTravelKind = TypeKey::Make(Mission41::kTypeCode, 1);
const GameSettings kSettings(1, 0, 7, 4711);
constexpr int32_t kMissionOrderDriverMaxSteps = 400;

// The campaign data with the travel kind as the only mission kind: either side may order it, characters
// and special forces go, any objective side; the team waits one day at its target. Loaded once for the
// process: the data does not change, and each case starts a game of its own from it.
std::shared_ptr<const StaticData> TravelData() {
  static const std::shared_ptr<const StaticData> loaded = [] {
    install::CampaignData data;
    data.seed_list_lines[1711] = "Travel,1,0x41,3101,1,1,15,65536,1,0,0,0,0,0,0,0,0,0,0,1,1,1,0,0,0,0\n";
    return test::LoadSyntheticStaticData(data);
  }();
  return loaded;
}

// A side-1 character standing at a system, and another side-1 system for it to travel to.
struct Trip {
  ObjectKey traveller;
  ObjectKey destination;
};

Trip PickTrip() {
  Trip trip{ObjectKey::Null(), ObjectKey::Null()};
  for (Role* role = FirstCharacter<Role>(); role != nullptr;
       role = NextObjectInTypeRange<Role>(role, lookup_range::kCharacter, 1)) {
    const GameObj* place = role->GetParent();
    if (role->GetControlKind() == 1 && role->GetCompleted() && !role->GetEnroute() && place != nullptr &&
        lookup_range::kSystem.Contains(place->GetKey())) {
      trip.traveller = role->GetKey();
      break;
    }
  }
  const Role* traveller = FindRole(trip.traveller);
  if (traveller == nullptr) return trip;
  for (System* system = FirstSystem(); system != nullptr;
       system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 1)) {
    if (system->GetControlKind() == 1 && system->GetKey() != traveller->GetParent()->GetKey()) {
      trip.destination = system->GetKey();
      break;
    }
  }
  return trip;
}

// What a campaign shows of the trip each step: the mission's phase (0 without one) and the checksum.
struct StepRecord {
  int32_t phase;
  uint32_t checksum;
  friend bool operator==(const StepRecord&, const StepRecord&) = default;
};

class MissionOrderDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(data_, nullptr) << "the campaign data did not load";
    test::RegisterTestClasses();
  }

  // A new game in which side 1's human orders the trip as its first message, then the steps until the
  // mission is gone or kMaxSteps have run. Fills the records and the phases the mission went through.
  void Play(std::vector<StepRecord>* records, std::vector<int32_t>* phases, Trip* trip, int32_t* status,
            ObjectKey* arrived_at, std::vector<uint8_t>* saved) {
    DriverGame game(data_);
    ASSERT_EQ(game.NewGame(kLocalGameKind, 1, kSettings), 1);
    ObjectKey mission_key = ObjectKey::Null();
    {
      CampaignScope scope(game.campaign());
      *trip = PickTrip();
      ASSERT_TRUE(trip->traveller.IsValid());
      ASSERT_TRUE(trip->destination.IsValid());
      std::unique_ptr<MessageBase> message = CreatePlayerMessage(MissionOrder241::kTypeId);
      auto* order = dynamic_cast<MissionOrder241*>(message.get());
      ASSERT_NE(order, nullptr);
      order->SetSide(1);
      order->SetTarget(trip->destination);
      order->SetMissionTypeKey(kTravelKind);
      ASSERT_EQ(order->Objects().InsertValue(trip->traveller, 0), 1);
      PlayerController* human = game.driver().GetSession()->GetController(1);
      ASSERT_NE(human, nullptr);
      human->SendMessage(std::move(message));
    }
    for (int32_t step = 0; step < kMissionOrderDriverMaxSteps; ++step) {
      ASSERT_EQ(game.RunStep(), 1);
      CampaignScope scope(game.campaign());
      const Role* traveller = FindRole(trip->traveller);
      ASSERT_NE(traveller, nullptr);
      if (!mission_key.IsValid()) mission_key = traveller->GetMissionKey();
      const Mission* found = FindMission(mission_key);
      // A removed mission is destroyed before it is deleted.
      const Mission* mission = found != nullptr && !found->GetDestroyed() ? found : nullptr;
      const int32_t phase = mission != nullptr ? mission->GetPhase() : 0;
      if (mission != nullptr && (phases->empty() || phases->back() != phase)) phases->push_back(phase);
      if (mission != nullptr) *status = mission->GetCompletionStatus();
      records->push_back({phase, game.StateChecksum()});
      if (mission_key.IsValid() && mission == nullptr) {
        traveller->GetLocationKey(arrived_at);
        break;
      }
    }
    *saved = game.Save();
  }

  const std::shared_ptr<const StaticData> data_ = TravelData();
};

TEST_F(MissionOrderDriverTest, AnOrderedTripRunsItsPhasesToAnOutcomeAndReplaysAlike) {
  std::vector<StepRecord> records;
  std::vector<int32_t> phases;
  Trip trip;
  int32_t status = 0;
  ObjectKey arrived_at = ObjectKey::Null();
  std::vector<uint8_t> saved;
  ASSERT_NO_FATAL_FAILURE(Play(&records, &phases, &trip, &status, &arrived_at, &saved));
  // The first step takes the mission from phase 1 to the journey.
  ASSERT_FALSE(phases.empty()) << "no mission was made";
  EXPECT_EQ(phases.front(), 4);
  EXPECT_NE(std::find(phases.begin(), phases.end(), 8), phases.end()) << "the team waits at its target";
  EXPECT_EQ(phases.back(), 11);
  EXPECT_NE(status, 0);
  EXPECT_EQ(arrived_at, trip.destination);
  EXPECT_EQ(records.back().phase, 0) << "the finished mission is destroyed";

  std::vector<StepRecord> replay;
  std::vector<int32_t> replay_phases;
  Trip again;
  int32_t replay_status = 0;
  ObjectKey replay_arrival = ObjectKey::Null();
  std::vector<uint8_t> replay_saved;
  ASSERT_NO_FATAL_FAILURE(Play(&replay, &replay_phases, &again, &replay_status, &replay_arrival, &replay_saved));
  EXPECT_EQ(again.traveller, trip.traveller);
  EXPECT_EQ(replay, records);
  EXPECT_EQ(replay_phases, phases);
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(replay_saved, saved);
}

}  // namespace
}  // namespace qor
