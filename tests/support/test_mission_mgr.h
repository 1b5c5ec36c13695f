// The stand-in for the mission manager, the one fixed object whose class the game does not have yet.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "sim/object_change_events_listeners.h"
#include "support/test_game_obj.h"

namespace qor::test {

// A mission manager with only the GameObj part, made under its fixed key (0xF8, instance 6) and permanent,
// as set-up's stage 9 needs it. It hears the object-change reactions through the reaction a test gives
// the master; without one each answers 1 and does nothing.
class TestMissionMgr : public TestGameObj, public MissionChangeReceiver {
 public:
  using Reaction = std::function<int32_t(const MissionChange& change, const NotifyContext& ctx)>;

  TestMissionMgr();
  std::unique_ptr<GameObj> New() const override;
  int32_t OnMissionChange(const MissionChange& change, const NotifyContext& ctx) override;

  void SetReaction(Reaction reaction) { reaction_ = std::move(reaction); }

 private:
  Reaction reaction_;
};

// The game's own registrations (RegisterTestClasses) and the mission manager stand-in. Once per
// process is enough; the factory table keeps the first factory of a code.
void RegisterGameAndMissionMgrStandIn();

}  // namespace qor::test
