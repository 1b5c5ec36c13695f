// The fixture the task forces' and the batteries' targeting tests share: a side's ships in one fresh task
// force facing the other side's.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::test {

// Side 0's ships in one fresh task force at x = 0 facing +x, side 1's ships 3000 ahead facing them. The
// helpers only one side's tests use are defined beside those tests.
class TaskForceTargets : public ::testing::Test {
 protected:
  void Build(int ownShips, int enemyShips) {
    BattleSetupBuilder builder;
    for (int i = 0; i < ownShips; ++i) own_.push_back(builder.AddShip(0));
    for (int i = 0; i < enemyShips; ++i) enemies_.push_back(builder.AddShip(1));
    ASSERT_TRUE(test::SetUpBattleWorld(world_, builder.Setup()));
    group_ = world_.AddGroup(0, false, "Task Force 9");
    for (size_t i = 0; i < own_.size(); ++i) {
      world_.MoveToGroup(own_[i], group_);
      Place(own_[i], 0, 1000.0f * static_cast<float>(i), 0);
    }
    for (size_t i = 0; i < enemies_.size(); ++i) {
      Place(enemies_[i], 3000, 1000.0f * static_cast<float>(i), std::numbers::pi_v<float>);
    }
  }

  void Place(int32_t unit, float x, float y, float heading) {
    world_.units[static_cast<size_t>(unit)].position = {x, y};
    world_.units[static_cast<size_t>(unit)].heading = heading;
  }
  battle::Group& TaskForce() { return world_.groups[static_cast<size_t>(group_)]; }

  // The batteries' tests' (battery_targets_test.cpp).
  void SquadronBeforeAForeBattery(int size, int32_t& squadron, int& battery);
  std::pair<int32_t, int32_t> BareThenShieldedAhead();
  int32_t ExpectPassChoosesAsAlone(const std::vector<int32_t>& candidates, int32_t expected);

  // The task forces' tests' (task_force_targets_test.cpp).
  const battle::TargetEntry* EntryOf(int32_t unit);
  void LastsFor(int32_t unit, float fire, float seconds);
  float GroupFireOn(int32_t unit);
  int32_t OneEnemyLastingUnderFinishOff(float seconds);
  // Leaves every task force so far to decide later, then gives side 0 a new task force for each list of its
  // ships, each due to decide now and spreading its fire: their indexes, in the lists' order.
  std::vector<int32_t> SpreadingTaskForcesDueNow(const std::vector<std::vector<int32_t>>& members);

  battle::World world_;
  int32_t group_ = -1;
  std::vector<int32_t> own_;
  std::vector<int32_t> enemies_;
};

}  // namespace qor::test
