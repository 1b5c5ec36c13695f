// The character agents over a real new game and the world model's records: the orders each kind gives on
// its way from claiming a character to placing it, what a release gives back, and the saved form. The
// orders go out through a controller of the real step driver.
#include "ai/ai_character_agents.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ai_character_record.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/order_base.h"
#include "sim/orders/move_order.h"
#include "sim/orders/root_orders.h"
#include "support/ai_model_game.h"

namespace qor {
namespace {

constexpr uint32_t kWanted = AiCharacterRecord::kAvailable | AiCharacterRecord::kOwnHands;
constexpr uint32_t kHidden = AiCharacterRecord::kHiddenPerson | AiCharacterRecord::kOwnHands;

// What a pass of an agent's machine gave: the order's type id (0 for none) and its one object and target.
struct Given {
  int32_t type_id = 0;
  ObjectKey object;
  ObjectKey target;
};

class AiCharacterAgentsTest : public test::AiModelGame {
 protected:
  void SetUp() override {
    test::AiModelGame::SetUp();
    if (HasFatalFailure()) return;
    BuildEvaluations(true);
    // No person qualifies for a job until a case makes one.
    for (const auto& [key, node] : model_->CharacterRecords().GetItems()) {
      static_cast<AiCharacterRecord&>(*node).SetFlags(AiCharacterRecord::kCharacter);
    }
  }
  // Side 1's first character that stands in a system, made the one candidate: status, abilities, rating.
  AiCharacterRecord* Candidate(uint32_t status, uint32_t abilities, int32_t rating = 80) {
    for (const auto& [key, node] : model_->CharacterRecords().GetItems()) {
      if (!type_range::kCharacters.Contains(key) || key.GetTypeCode() >= 0x3C) continue;
      const GameObj* view = FindGameObjView(1, key);
      if (view == nullptr || view->GetParent() == nullptr) continue;
      if (!type_range::kSystems.Contains(view->GetParent()->GetKey())) continue;
      auto& record = static_cast<AiCharacterRecord&>(*node);
      record.SetFlags(status | AiCharacterRecord::kCharacter);
      record.SetMissionKinds(abilities);
      record.SetRating(AiAgentBase::kRatingColumn, rating);
      record.SetLocation(view->GetParent()->GetKey());
      return &record;
    }
    ADD_FAILURE() << "side 1 has no character in a system";
    return nullptr;
  }

  // A system evaluation other than the one at `not_at`, with its sector, made a target by their bits.
  AiSystemEval* TargetSystem(ObjectKey not_at, uint32_t class_bits, uint32_t sector_flag, uint32_t sector_class) {
    for (const auto& [key, node] : model_->SectorEvals().GetItems()) {
      auto& sector = static_cast<AiSectorEval&>(*node);
      for (int32_t i = 0; i < sector.GetSystemCount(); ++i) {
        AiSystemEval* system = sector.GetSystem(i);
        if (system->GetKey() == not_at) continue;
        system->SetCondition(1u << 31);
        system->SetRole(class_bits);
        system->SetColumn(33, 5);
        sector.SetFlagWord(sector_flag);
        sector.SetRole(sector_class);
        return system;
      }
    }
    ADD_FAILURE() << "no system to target";
    return nullptr;
  }

  AiAgentBase& MakeAgent(int32_t kind) {
    const int32_t id = model_->Agents().CreateAgent(kind);
    AiAgentBase* agent = model_->Agents().FindAgent(id);
    EXPECT_NE(agent, nullptr) << kind;
    return *agent;
  }

  // Steps the agent through one pass of its machine, the flag at 1 each call as the agent task passes it;
  // the order it gave goes to side 1's controller.
  Given Pass(AiAgentBase& agent) {
    Given given;
    for (int32_t call = 0; call < 10; ++call) {
      int32_t more = 1;
      std::unique_ptr<OrderBase> order = agent.NextOrder(&more);
      if (order != nullptr) {
        given.type_id = order->TypeId();
        given.target = order->GetTarget();
        if (order->Objects().Size() == 1) given.object = order->Objects().GetItems().begin()->first;
        Send(std::move(order));
      }
      if (more == 1) return given;
      EXPECT_EQ(more, 0);
    }
    ADD_FAILURE() << "the pass never ended";
    return given;
  }

  // Into the real driver's queues: the order is filed in side 1's controller queue, which hands it to the
  // game manager at the next step.
  void Send(std::unique_ptr<OrderBase> order) { SendOrder(1, std::move(order)); }

  // A system record of the model that wants a commander for the first ship of side 1's first fleet.
  AiSystemRecord& ShipRecordTarget(ObjectKey* ship, ObjectKey* fleet_location) {
    const AiFleetEval* fleet = nullptr;
    for (const auto& [key, node] : model_->FleetEvals().GetItems()) {
      const auto& candidate = static_cast<const AiFleetEval&>(*node);
      if (candidate.ShipCount() > 0 && type_range::kSystems.Contains(candidate.GetLocation())) {
        fleet = &candidate;
        break;
      }
    }
    EXPECT_NE(fleet, nullptr);
    *ship = fleet->Ships().GetItems().begin()->first;
    *fleet_location = fleet->GetLocation();
    const int32_t id = model_->SystemRecords().CreateRecord();
    AiSystemRecord& record = *model_->SystemRecords().Find(id);
    const AiSystemEval* system = model_->FindSystemEval(*fleet_location);
    record.SetKey(system != nullptr && system->GetSector() != nullptr ? system->GetSector()->GetKey()
                                                                       : ObjectKey::Null());
    record.SetShipKey(*ship);
    record.SetRally(*fleet_location);
    return record;
  }

};

TEST_F(AiCharacterAgentsTest, EveryKindIsMadeByThePoolAndWritesZeroToTheStepFlagOnEntry) {
  struct Case {
    int32_t kind;
    int32_t family;
    int32_t role_order;
  };
  const Case cases[] = {{1, AiAgentBase::kSimple, RootOrder263::kTypeId},
                        {3, AiAgentBase::kTargeted, RootOrder262::kTypeId},
                        {4, AiAgentBase::kTargeted, RootOrder263::kTypeId},
                        {5, AiAgentBase::kTargeted, RootOrder261::kTypeId},
                        {6, AiAgentBase::kSimple, 0}};
  for (const Case& c : cases) {
    AiAgentBase& agent = MakeAgent(c.kind);
    EXPECT_EQ(agent.Kind(), c.kind);
    EXPECT_EQ(agent.Family(), c.family);
    EXPECT_EQ(agent.RoleOrderType(), c.role_order);
    EXPECT_EQ(agent.GetSide(), 1);
    int32_t more = 1;
    EXPECT_EQ(agent.NextOrder(&more), nullptr);
    EXPECT_EQ(more, 0) << c.kind;
    EXPECT_EQ(agent.GetState(), 1);
  }
  EXPECT_EQ(model_->Agents().MakeAgent(2), nullptr);
}

TEST_F(AiCharacterAgentsTest, AKindOneAgentMovesItsCommanderToTheBestSystemAndGivesItRoleThree) {
  AiCharacterRecord* candidate = Candidate(kWanted, 0x4000000);
  ASSERT_NE(candidate, nullptr);
  AiSystemEval* target = TargetSystem(candidate->GetLocation(), 1u << 28, 1u << 30, 1u << 28);
  ASSERT_NE(target, nullptr);
  AiAgentBase& agent = MakeAgent(1);

  const Given move = Pass(agent);
  EXPECT_EQ(move.type_id, MoveOrder::kTypeId);
  EXPECT_EQ(move.object, candidate->GetKey());
  EXPECT_EQ(move.target, target->GetKey());
  // The claim: the record is the agent's, no longer free, and the system is marked served.
  EXPECT_EQ(candidate->GetOwnerId(), agent.GetId());
  EXPECT_EQ(candidate->GetFlags() & AiAgentBase::kFree, 0u);
  EXPECT_NE(target->GetRole() & AiAgentKind1::kServed, 0u);
  EXPECT_EQ(agent.GetState(), 0);
  // The driver's next step takes the order from the queue to the game manager.
  ASSERT_EQ(game_->RunStep(), 1);
  EXPECT_EQ(game_->driver().GetSession()->GetController(1)->Messages().Size(), 0u);

  // While the commander travels the agent is not stepped.
  EXPECT_EQ(agent.IsReady(), 1);
  candidate->AddFlags(AiCharacterRecord::kEnRoute);
  EXPECT_EQ(agent.IsReady(), 0);
  candidate->ClearFlags(AiCharacterRecord::kEnRoute);

  // Once there, the role.
  candidate->SetLocation(target->GetKey());
  const Given role = Pass(agent);
  EXPECT_EQ(role.type_id, RootOrder263::kTypeId);
  EXPECT_EQ(role.object, candidate->GetKey());

  // Released while holding the role and not busy: relieved, freed, retired, the system no longer served.
  candidate->AddFlags(AiCharacterRecord::kCommandKind1);
  const int32_t id = agent.GetId();
  model_->Agents().ReleaseAgent(id);
  const Given relieved = Pass(agent);
  EXPECT_EQ(relieved.type_id, RootOrder260::kTypeId);
  EXPECT_EQ(relieved.object, candidate->GetKey());
  EXPECT_NE(candidate->GetFlags() & AiAgentBase::kFree, 0u);
  EXPECT_EQ(model_->Agents().FindAgent(id), nullptr);
  EXPECT_NE(model_->RetiredAgents().FindAgent(id), nullptr);
  EXPECT_EQ(target->GetRole() & AiAgentKind1::kServed, 0u);
}

TEST_F(AiCharacterAgentsTest, AKindOneAgentFallsBackToSystemsWithoutTheFlagBits) {
  AiCharacterRecord* candidate = Candidate(kWanted, 0x4000000);
  ASSERT_NE(candidate, nullptr);
  // Neither the sector's flag bit 30 nor the system's condition bit 31: only the class bits qualify it.
  AiSystemEval* target = TargetSystem(candidate->GetLocation(), 1u << 28, 0, 1u << 28);
  ASSERT_NE(target, nullptr);
  target->SetCondition(0);
  AiAgentBase& agent = MakeAgent(1);
  const Given move = Pass(agent);
  EXPECT_EQ(move.type_id, MoveOrder::kTypeId);
  EXPECT_EQ(move.target, target->GetKey());
  EXPECT_NE(agent.GetFlags() & AiAgentBase::kTargetValid, 0u);
}

TEST_F(AiCharacterAgentsTest, AKindOneAgentPassesOverAServedSystemAndAnUnsafeCandidate) {
  AiCharacterRecord* candidate = Candidate(kWanted, 0x4000000);
  ASSERT_NE(candidate, nullptr);
  AiSystemEval* served = TargetSystem(candidate->GetLocation(), (1u << 28) | AiAgentKind1::kServed, 1u << 30, 1u << 28);
  ASSERT_NE(served, nullptr);
  AiAgentBase& agent = MakeAgent(1);
  EXPECT_EQ(Pass(agent).type_id, 0);
  EXPECT_EQ(candidate->GetOwnerId(), 0);

  // The target is free again, but the candidate stands in a blockaded system.
  served->SetRole(1u << 28);
  model_->FindSystemEval(candidate->GetLocation())->SetCondition(AiSystemEval::kUnsafe);
  EXPECT_EQ(agent.IsCharacterUsable(candidate->GetKey()), 0);
  EXPECT_EQ(Pass(agent).type_id, 0);
  EXPECT_EQ(candidate->GetOwnerId(), 0);
  // Unless it is en route.
  candidate->AddFlags(AiCharacterRecord::kEnRoute);
  EXPECT_EQ(agent.IsCharacterUsable(candidate->GetKey()), 1);
}

TEST_F(AiCharacterAgentsTest, AKindSixAgentMovesAHiddenPersonToAnOwnSystemAndThereGivesNoOrder) {
  AiCharacterRecord* candidate = Candidate(kHidden, 0, 0);
  ASSERT_NE(candidate, nullptr);
  AiSystemEval* target = TargetSystem(candidate->GetLocation(), 0x1 | (1u << 30), 1u << 30, 1u << 30);
  ASSERT_NE(target, nullptr);
  AiAgentBase& agent = MakeAgent(6);
  const Given move = Pass(agent);
  EXPECT_EQ(move.type_id, MoveOrder::kTypeId);
  EXPECT_EQ(move.object, candidate->GetKey());
  EXPECT_EQ(move.target, target->GetKey());

  candidate->SetLocation(target->GetKey());
  const Given there = Pass(agent);
  EXPECT_EQ(there.type_id, 0);
  EXPECT_EQ(agent.GetCharacterKey(), candidate->GetKey());

  // A held person that is no longer hidden is let go.
  candidate->ClearFlags(AiCharacterRecord::kHiddenPerson);
  EXPECT_EQ(Pass(agent).type_id, 0);
  EXPECT_EQ(candidate->GetOwnerId(), 0);
  EXPECT_NE(candidate->GetFlags() & AiAgentBase::kFree, 0u);
}

TEST_F(AiCharacterAgentsTest, TargetedAgentsWalkTheirCommanderToTheShipAndGiveTheirKindsRole) {
  struct Case {
    int32_t kind;
    uint32_t ability;
    int32_t role_order;
  };
  const Case cases[] = {{3, 0x1000000, RootOrder262::kTypeId},
                        {4, 0x4000000, RootOrder263::kTypeId},
                        {5, 0x2000000, RootOrder261::kTypeId}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    AiCharacterRecord* candidate = Candidate(kWanted, c.ability);
    ASSERT_NE(candidate, nullptr);
    ObjectKey ship;
    ObjectKey waypoint;
    AiSystemRecord& record = ShipRecordTarget(&ship, &waypoint);
    auto& agent = static_cast<AiAgentTargeted&>(MakeAgent(c.kind));
    agent.BindRecord(record.GetId(), record.GetKey());
    agent.SetPriority(3);

    // Elsewhere: to the waypoint first (unless it already stands there: then aboard).
    const ObjectKey elsewhere = ObjectKey::Make(0x90, 0xFFFF);
    candidate->SetLocation(elsewhere);
    const Given to_waypoint = Pass(agent);
    EXPECT_EQ(to_waypoint.type_id, MoveOrder::kTypeId);
    EXPECT_EQ(to_waypoint.target, waypoint);
    EXPECT_EQ(candidate->GetOwnerId(), agent.GetId());
    EXPECT_EQ(candidate->GetReservation(), 3);
    // At the fleet's system: aboard.
    candidate->SetLocation(waypoint);
    const Given aboard = Pass(agent);
    EXPECT_EQ(aboard.type_id, MoveOrder::kTypeId);
    EXPECT_EQ(aboard.target, ship);
    EXPECT_NE(agent.GetFlags() & AiAgentBase::kAtTarget, 0u);
    // Aboard the ship: the role of the kind.
    candidate->SetLocation(ship);
    const Given role = Pass(agent);
    EXPECT_EQ(role.type_id, c.role_order);
    EXPECT_EQ(role.object, candidate->GetKey());
    EXPECT_NE(agent.GetFlags() & AiAgentBase::kInRole, 0u);

    // A busy commander released gives no order, but its record is freed.
    candidate->AddFlags(AiCharacterRecord::kCommandKind1 | AiCharacterRecord::kOnMission);
    model_->Agents().ReleaseAgent(agent.GetId());
    EXPECT_EQ(Pass(agent).type_id, 0);
    EXPECT_NE(candidate->GetFlags() & AiAgentBase::kFree, 0u);
    candidate->SetFlags(AiCharacterRecord::kCharacter);
  }
}

TEST_F(AiCharacterAgentsTest, AShipThatTakesNoCharactersIsNeverBoarded) {
  AiCharacterRecord* candidate = Candidate(kWanted, 0x1000000);
  ASSERT_NE(candidate, nullptr);
  ObjectKey ship;
  ObjectKey waypoint;
  AiSystemRecord& record = ShipRecordTarget(&ship, &waypoint);
  model_->FindShipRecord(ship)->SetFlags(AiShipRecord::kNoCharacters);
  auto& agent = static_cast<AiAgentTargeted&>(MakeAgent(3));
  agent.BindRecord(record.GetId(), record.GetKey());
  candidate->SetLocation(waypoint);
  EXPECT_EQ(Pass(agent).type_id, 0);
  EXPECT_EQ(agent.GetFlags() & AiAgentBase::kAtTarget, 0u);
  // Without its record the agent claims nobody.
  agent.BindRecord(0, ObjectKey::Null());
  candidate->SetOwnerId(0);
  agent.SetCharacterKey(ObjectKey::Null());
  EXPECT_EQ(Pass(agent).type_id, 0);
  EXPECT_EQ(candidate->GetOwnerId(), 0);
}

TEST_F(AiCharacterAgentsTest, AgentsRoundTripThroughThePoolAndRefuseDamagedForms) {
  AiCharacterRecord* candidate = Candidate(kWanted, 0x1000000);
  ASSERT_NE(candidate, nullptr);
  ObjectKey ship;
  ObjectKey waypoint;
  AiSystemRecord& record = ShipRecordTarget(&ship, &waypoint);
  auto& targeted = static_cast<AiAgentTargeted&>(MakeAgent(3));
  targeted.BindRecord(record.GetId(), record.GetKey());
  Pass(targeted);
  MakeAgent(6);
  io::MemoryWriter writer(1 << 20);
  ASSERT_EQ(model_->Agents().Save(writer), 1);
  const std::vector<uint8_t> bytes = writer.TakeBytes();

  AiWorldModel loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Agents().Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(loaded.Agents().Size(), 2u);
  const auto* copy = dynamic_cast<const AiAgentTargeted*>(loaded.Agents().FindAgent(targeted.GetId()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetCharacterKey(), candidate->GetKey());
  EXPECT_EQ(copy->GetSystemRecordId(), record.GetId());
  EXPECT_EQ(copy->GetWaypoint(), waypoint);
  EXPECT_EQ(copy->GetRoleMask(), 0x1000000u);
  io::MemoryWriter again(1 << 20);
  ASSERT_EQ(loaded.Agents().Save(again), 1);
  EXPECT_EQ(again.TakeBytes(), bytes);

  // A state outside the machine: the fail bit, no agent.
  std::vector<uint8_t> damaged = bytes;
  damaged[16] = 9;  // side, count, kind, id, then the first agent's state
  AiWorldModel refused;
  io::MemoryReader bad(damaged);
  EXPECT_EQ(refused.Agents().Load(bad), 0);
  EXPECT_EQ(io::IsStreamGood(bad), 0);
}

}  // namespace
}  // namespace qor
