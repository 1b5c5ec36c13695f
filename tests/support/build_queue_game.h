// A new game run by the real game manager, for the build-queue managers' orders and commands: a system of
// side 1 with its three managers, facilities added on demand, the sides' free maintenance set by hand.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "core/base/check_result.h"
#include "core/base/object_key.h"
#include "core/base/order_origin.h"
#include "sim/message_factory.h"
#include "support/managed_game.h"

namespace qor {
class GameObj;
class ManuMgr;
class OrderBase;
class Side;
}  // namespace qor

namespace qor::test {

namespace build_queue {
// The manufacturing facilities of the synthetic data by the kind of manager they serve.
inline constexpr TypeKey kShipyardFacility = TypeKey::Make(0x28, 1);
inline constexpr TypeKey kTrainingFacility = TypeKey::Make(0x29, 2);
inline constexpr TypeKey kConstructionFacility = TypeKey::Make(0x2A, 3);
// Products: side 1's regiment (upkeep 1, training line), the cruiser (upkeep 3) and fighters (upkeep 1,
// shipyard line), a planet battery (construction line) and the headquarters, which is on that line too.
inline constexpr TypeKey kRegiment = TypeKey::Make(0x10, 2);
inline constexpr TypeKey kEnemyRegiment = TypeKey::Make(0x10, 8);
inline constexpr TypeKey kCruiser = TypeKey::Make(0x14, 1);
inline constexpr TypeKey kFighters = TypeKey::Make(0x1C, 1);
inline constexpr TypeKey kBattery = TypeKey::Make(0x23, 2);
inline constexpr TypeKey kHeadquarters = TypeKey::Make(0x20, 1);
inline constexpr TypeKey kFleet = TypeKey::Make(0x08, 4);
// The energy each of the fixture's systems is given, for the facilities the tests add.
inline constexpr int32_t kSystemEnergy = 40;
}  // namespace build_queue

// While it lives: the game and its campaign made current. Every research line of both sides is open, and the
// fixture's systems have energy for kSystemEnergy facilities.
class BuildQueueGame {
 public:
  BuildQueueGame();
  ~BuildQueueGame();
  BuildQueueGame(const BuildQueueGame&) = delete;
  BuildQueueGame& operator=(const BuildQueueGame&) = delete;

  ManagedGame& game() { return *game_; }
  // 1 when set-up finished and a side-1 and a side-2 system were found.
  int32_t ok() const { return ok_; }
  // A system of the side with its three managers; side 1 has two (Home, Second), side 2 one.
  GameObj* Home() const { return home_; }
  GameObj* Second() const { return second_; }
  GameObj* Enemy() const { return enemy_; }
  // The system's manager of the type code (0xA0 construction yard, 0xA2 shipyard, 0xA4 training).
  static ManuMgr* Manager(const GameObj* system, uint32_t code);
  // Adds Completed facilities of the type until the system holds `count` more, events run.
  void AddFacilities(GameObj* system, TypeKey type, int32_t count);
  static Side* SideObject(int32_t side);
  // The side's free maintenance made exactly `room`.
  void SetFreeMaintenance(int32_t side, int32_t room);
  // A new registered order of the class for the side over the objects, not stamped.
  template <class T>
  std::unique_ptr<T> NewOrder(int32_t side) const {
    std::unique_ptr<MessageBase> message = CreatePlayerMessage(T::kTypeId);
    auto* order = dynamic_cast<T*>(message.get());
    if (order == nullptr) return nullptr;
    message.release();
    order->SetSide(side);
    return std::unique_ptr<T>(order);
  }
  // Posts the order under the side's next id and runs the manager's queues dry.
  void Run(std::unique_ptr<OrderBase> order);
  void Drain();
  static OrderOrigin Origin(int32_t order_type, int32_t side, ObjectKey target = ObjectKey());

 private:
  std::unique_ptr<ManagedGame> game_;
  std::unique_ptr<CampaignScope> scope_;
  int32_t ok_ = 0;
  GameObj* home_ = nullptr;
  GameObj* second_ = nullptr;
  GameObj* enemy_ = nullptr;
  uint32_t next_id_1_ = 1;
  uint32_t next_id_2_ = 2000000001u;
};

}  // namespace qor::test
