// A small running campaign for tests: the synthetic release loaded, a GameRoot with its fixed objects, and
// the object factories that loading it back needs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/objects/game_root.h"
#include "core/base/object_key.h"
#include "support/synthetic_release.h"

namespace qor::test {

// Registers a factory for every type code a TestCampaign holds: the real SideRoot and GameRoot, and
// TestGameObj for the fixed objects (0x20, 0x98, 0xF3, 0xF8, 0xF9, 0xFA) and for fleets (0x08). Once per
// process; the factory table keeps the first factory of a code.
void RegisterTestCampaignFactories();


// Builds a campaign the way new-game set-up shapes one (the root with its type record, generator and
// views; the SideRoot; the eleven other fixed objects placed in the root) over the synthetic release's
// data, with a few fleets numbered from 1280. The root is the running root; the rules manager's
// neighbour-table hook is a recorder answering 1. Its destruction tears the game down (when the root is
// still held) and removes the hooks it installed. One campaign at a time.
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
  // A new master of the type, Initialized for the side and moved under `parent`, Created and Completed.
  GameObj* AddObject(uint32_t type_code, GameObj* parent, int32_t side = 3, int32_t id = 1);

  // The rules-manager keys the neighbour-table hook was called with.
  static std::vector<ObjectKey>& NeighbourTableCalls();

 private:
  BuildNeighbourTableHook previous_neighbour_table_ = nullptr;
  SyntheticReleaseFixture release_;
  std::unique_ptr<GameRoot> root_;
  std::vector<ObjectKey> fleets_;
  int32_t ok_ = 0;
};

}  // namespace qor::test
