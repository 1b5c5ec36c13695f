// A small running campaign for tests: the synthetic release loaded, a GameRoot with its fixed objects, and
// the object factories that loading it back needs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/object_key.h"
#include "core/objects/game_root.h"
#include "support/synthetic_campaign.h"
#include "support/synthetic_release_fixture.h"
#include "support/test_game_obj.h"
#include "support/world_builder.h"

namespace qor::test {

// Builds a campaign the way new-game set-up begins one: stages 2 to 9 over the synthetic campaign's data
// (the root with its type record, generator and views; the SideRoot and the other fixed objects from their
// records), the headquarters (0x20, instance 5) under the root, a few fleets numbered from 1280, and a
// sector with one system of side 1 (which makes its three build queues) that the fleets are in. Every
// object is of the game's own class. The root is the running root. Its destruction tears the game down
// (when the root is still held). One campaign at a time.
class TestCampaign {
 public:
  explicit TestCampaign(const GameSettings& settings = GameSettings(2, 1, 5, 12345), int32_t fleets = 2);
  ~TestCampaign();
  TestCampaign(const TestCampaign&) = delete;
  TestCampaign& operator=(const TestCampaign&) = delete;

  // 1 when the data loaded and every object was built.
  int32_t ok() const { return ok_; }
  GameRoot* root() const { return root_.get(); }
  std::unique_ptr<GameRoot>& root_holder() { return root_; }
  // The fleets built, in creation order (their keys run from 1280).
  const std::vector<ObjectKey>& fleets() const { return fleets_; }
  // The system the fleets are in (looked up: a load replaces it).
  GameObj* system() const;
  // A new master of the game's class for the type (made from the type's first record), Initialized for
  // the side and moved under `parent` (none: left parked under the SideRoot), Created and Completed; null
  // when the game has no class for it or a step failed.
  GameObj* AddObject(uint32_t type_code, GameObj* parent, int32_t side = 3);
  // The same for a stand-in of a type whose class the game does not have; null for a code the game has a
  // class for.
  TestGameObj* AddStandIn(uint32_t type_code, GameObj* parent, int32_t side = 3);

 private:
  SyntheticReleaseFixture release_{install::SyntheticCampaignFiles(install::CampaignData())};
  std::unique_ptr<GameRoot> root_;
  GameObj* Place(uint32_t type_code, GameObj* parent, int32_t side, const Placement& how);

  ObjectKey system_;
  std::vector<ObjectKey> fleets_;
  int32_t ok_ = 0;
};

}  // namespace qor::test
