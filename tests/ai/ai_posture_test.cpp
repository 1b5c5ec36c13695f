// Postures over a real new game and the world model built from it: the passes
// of the step machine, the actions of assigned fleets at their targets, the
// planner advice, the requirements some kinds set and the saved form. The
// orders go out through a controller of the real step driver.
#include "ai/ai_posture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ai_posture_kinds.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_session.h"
#include "sim/order_base.h"
#include "sim/orders/fleet_orders.h"
#include "sim/orders/move_order.h"
#include "support/ai_model_game.h"

namespace qor {
namespace {

// What one order of a pass was: its type id, its one object and its target.
struct GivenPosture {
  int32_t type_id = 0;
  ObjectKey object;
  ObjectKey target;
};

class AiPostureTest : public test::AiModelGame {
 protected:
  void SetUp() override {
    AiModelGame::SetUp();
    RunBuild([&] { return model_->SystemEvals().SetupStep(); });
    RunBuild([&] { return model_->SectorEvals().SetupStep(model_->SystemEvals(), model_.get()); });
    RunBuild([&] { return model_->ShipRecords().SetupStep(); });
    for (const auto &[key, node] : model_->FleetEvals().GetItems()) static_cast<AiFleetEval &>(*node).Refresh();
  }

  // Side 1's first fleet with ships standing in a system of a sector the model
  // evaluates.
  AiFleetEval *SideFleet() {
    for (const auto &[key, node] : model_->FleetEvals().GetItems()) {
      auto &fleet = static_cast<AiFleetEval &>(*node);
      const AiSystemEval *at = model_->FindSystemEval(fleet.GetLocation());
      if (fleet.ShipCount() > 0 && (fleet.GetFlags() & AiPosture::kFleetOwn) != 0 && at != nullptr &&
          at->GetSector() != nullptr) {
        return &fleet;
      }
    }
    ADD_FAILURE() << "side 1 has no fleet in an evaluated sector";
    return nullptr;
  }

  // A record on the sector with a posture of the kind, owning the fleets given.
  AiSystemRecord &Record(int32_t kind, ObjectKey sector, std::vector<AiFleetEval *> fleets = {}) {
    const int32_t id = model_->SystemRecords().CreateRecord();
    AiSystemRecord &record = *model_->SystemRecords().Find(id);
    record.SetKey(sector);
    for (AiFleetEval *fleet : fleets) {
      record.Fleets().InsertKey(fleet->GetKey());
      fleet->SetOwnerRecordId(id);
    }
    EXPECT_NE(record.CreatePosture(kind), nullptr);
    return record;
  }

  // One pass of the machine: the states it stood in after each call, and the
  // orders it gave, each sent to side 1's controller.
  std::vector<GivenPosture> Pass(AiPosture &posture, std::vector<int32_t> *states = nullptr) {
    std::vector<GivenPosture> given;
    for (int32_t call = 0; call < 100; ++call) {
      int32_t done = 7;
      std::unique_ptr<OrderBase> order = posture.Step(&done);
      if (states != nullptr) states->push_back(posture.GetStep());
      if (order != nullptr) {
        GivenPosture g{order->TypeId(), ObjectKey(), order->GetTarget()};
        if (order->Objects().Size() == 1) g.object = order->Objects().GetItems().begin()->first;
        given.push_back(g);
        SendOrder(1, std::move(order));
      }
      if (done == 1) return given;
      EXPECT_EQ(done, 0);
    }
    ADD_FAILURE() << "the pass never ended";
    return given;
  }
};

TEST_F(AiPostureTest, APassWithoutFleetsEndsAtOnceAndWithoutABaseSkipsTheGroundForces) {
  struct Case {
    const char *what;
    bool held_system;
    std::vector<int32_t> states;
    int32_t has_base;
  };
  const Case cases[] = {
      {"no base, no fleet", false, {1, 2, 5, 14, 0}, 0},
      {"a held system becomes the base", true, {1, 2, 3, 4, 5, 14, 0}, 1},
  };
  AiFleetEval *fleet = SideFleet();
  ASSERT_NE(fleet, nullptr);
  AiSectorEval *sector = model_->FindSystemEval(fleet->GetLocation())->GetSector();
  // The base marks each kind leaves on a new base (bits 16 to 18 of its control
  // word).
  const uint32_t marks[] = {0, 0x40000, 0x40000, 0x40000, 0x50000, 0x60000, 0x50000};
  for (const Case &c : cases) {
    for (int32_t kind = 1; kind <= 6; ++kind) {
      // A base already marked is no candidate for another record: each kind
      // starts from the same sector.
      for (int32_t i = 0; i < sector->GetSystemCount(); ++i) sector->GetSystem(i)->SetRole(0);
      if (c.held_system) sector->GetSystem(0)->SetRole(0x1);
      AiSystemRecord &record = Record(kind, sector->GetKey());
      std::vector<int32_t> states;
      EXPECT_TRUE(Pass(*record.GetPosture(), &states).empty()) << c.what << " kind " << kind;
      EXPECT_EQ(states, c.states) << c.what << " kind " << kind;
      EXPECT_EQ(type_range::kSystems.Contains(record.GetBase()), c.has_base == 1) << c.what << " kind " << kind;
      EXPECT_EQ(sector->GetSystem(0)->GetRole() & AiPosture::kBaseMarks, c.has_base == 1 ? marks[kind] : 0)
          << c.what << " kind " << kind;
    }
  }
}

TEST_F(AiPostureTest, ABombardmentIsClearedAfterOneOrderWhileAnAssaultStays) {
  AiFleetEval *fleet = SideFleet();
  ASSERT_NE(fleet, nullptr);
  const ObjectKey at = fleet->GetLocation();
  AiSystemEval *target = model_->FindSystemEval(at);
  // Held by the enemy, bombardable, with nothing at the fleet's own place to
  // stop an assault.
  target->SetRole(0x24);
  target->SetColumn(7, 1);
  fleet->SetCounter(6, 5);

  struct Case {
    uint32_t assignment;
    int32_t order;
    uint32_t left;
  };
  const Case cases[] = {{AiPosture::kBombardment, Order222::kTypeId, 0},
                        {AiPosture::kAssault, Order234::kTypeId, AiPosture::kAssault}};
  for (const Case &c : cases) {
    fleet->SetFlags((fleet->GetFlags() & ~AiPosture::kAssignments) | c.assignment);
    fleet->SetTarget(at);
    AiSystemRecord &record = Record(3, target->GetSector()->GetKey(), {fleet});
    // A kept assignment acts again at the next pass; a cleared one leaves the
    // fleet free for a new search.
    for (int32_t pass = 0; pass < (c.left != 0 ? 2 : 1); ++pass) {
      const std::vector<GivenPosture> given = Pass(*record.GetPosture());
      ASSERT_EQ(given.size(), 1u) << c.order << " pass " << pass;
      EXPECT_EQ(given[0].type_id, c.order);
      EXPECT_EQ(given[0].object, fleet->GetKey());
      EXPECT_EQ(given[0].target, at);
      EXPECT_EQ(fleet->GetFlags() & AiPosture::kAssignments, c.left) << c.order;
      EXPECT_EQ(fleet->GetTarget(), c.left != 0 ? at : ObjectKey::Null()) << c.order;
    }
    fleet->SetOwnerRecordId(0);
  }
}

TEST_F(AiPostureTest, AFreeFleetDefendsAThreatenedSystemWhenItOutweighsTheThreatByAFifth) {
  AiFleetEval *fleet = SideFleet();
  ASSERT_NE(fleet, nullptr);
  AiSectorEval *sector = model_->FindSystemEval(fleet->GetLocation())->GetSector();
  AiSystemEval *threatened = nullptr;
  for (int32_t i = 0; i < sector->GetSystemCount(); ++i) {
    sector->GetSystem(i)->SetRole(0);
    if (threatened == nullptr && sector->GetSystem(i)->GetKey() != fleet->GetLocation()) {
      threatened = sector->GetSystem(i);
    }
  }
  ASSERT_NE(threatened, nullptr);
  // A hostile fleet of strength 10 and no defences: any fleet stronger than 12 can hold it.
  threatened->SetRole(1u << 9);
  threatened->SetColumn(39, 10);
  struct Case {
    int32_t strength;
    bool defends;
  };
  for (const Case &c : {Case{13, true}, Case{12, false}}) {
    fleet->SetFlags(fleet->GetFlags() & ~(AiPosture::kAssignments | 0x3800u | AiPosture::kFleetEnroute));
    fleet->SetTarget(ObjectKey::Null());
    fleet->SetCounter(2, c.strength);
    AiSystemRecord &record = Record(3, sector->GetKey(), {fleet});
    const std::vector<GivenPosture> given = Pass(*record.GetPosture());
    EXPECT_EQ(record.GetPosture()->GetCurrentFleet(), fleet->GetKey());
    if (c.defends) {
      ASSERT_EQ(given.size(), 1u);
      EXPECT_EQ(given[0].type_id, MoveOrder::kTypeId);
      EXPECT_EQ(given[0].object, fleet->GetKey());
      EXPECT_EQ(given[0].target, threatened->GetKey());
      EXPECT_EQ(fleet->GetFlags() & AiPosture::kAssignments, AiPosture::kDefence);
      EXPECT_EQ(fleet->GetTarget(), threatened->GetKey());
    } else {
      EXPECT_TRUE(given.empty()) << c.strength;
      EXPECT_EQ(fleet->GetFlags() & AiPosture::kAssignments, 0u);
    }
    fleet->SetOwnerRecordId(0);
  }
}

TEST_F(AiPostureTest, AFleetCarryingTheRecordsAgentsGoesToTheRallySystemAndTheRallyFollowsTheBase) {
  AiFleetEval *fleet = SideFleet();
  ASSERT_NE(fleet, nullptr);
  AiSectorEval *sector = model_->FindSystemEval(fleet->GetLocation())->GetSector();
  for (int32_t i = 0; i < sector->GetSystemCount(); ++i) sector->GetSystem(i)->SetRole(0);
  AiSystemEval *rally = nullptr;
  for (int32_t i = 0; i < sector->GetSystemCount() && rally == nullptr; ++i) {
    if (sector->GetSystem(i)->GetKey() != fleet->GetLocation()) rally = sector->GetSystem(i);
  }
  ASSERT_NE(rally, nullptr);
  fleet->SetFlags(fleet->GetFlags() & ~(AiPosture::kAssignments | 0x3800u | AiPosture::kFleetEnroute));
  AiSystemRecord &record = Record(1, sector->GetKey(), {fleet});
  record.SetShipKey(fleet->Ships().GetItems().begin()->first);
  record.SetRally(rally->GetKey());
  record.SetFlags(AiSystemRecord::kAgentsAtTarget);
  std::vector<int32_t> states;
  const std::vector<GivenPosture> given = Pass(*record.GetPosture(), &states);
  ASSERT_EQ(given.size(), 1u);
  EXPECT_EQ(given[0].type_id, MoveOrder::kTypeId);
  EXPECT_EQ(given[0].object, fleet->GetKey());
  EXPECT_EQ(given[0].target, rally->GetKey());
  // Handled: no assignment search follows.
  EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 5, 6, 14, 0}));

  // A fleet already at the rally system is where it should be: no move, which would only spend an order.
  record.SetRally(fleet->GetLocation());
  std::vector<int32_t> at_rally;
  EXPECT_TRUE(Pass(*record.GetPosture(), &at_rally).empty());
  EXPECT_EQ(at_rally, (std::vector<int32_t>{1, 2, 5, 6, 14, 0}));
  record.SetRally(rally->GetKey());

  // A held, untroubled base is the rally system; a rally system no longer held is dropped for another.
  AiSystemEval *base = sector->GetSystem(0) == rally ? sector->GetSystem(1) : sector->GetSystem(0);
  base->SetRole(0x1);
  record.SetBase(base->GetKey());
  ObjectKey chosen = rally->GetKey();
  record.GetPosture()->ChooseRallySystem(&chosen);
  EXPECT_EQ(chosen, base->GetKey());
  record.SetBase(ObjectKey::Null());
  chosen = rally->GetKey();
  record.GetPosture()->ChooseRallySystem(&chosen);
  EXPECT_EQ(chosen, base->GetKey()) << "the one held system of the sector";
}

TEST_F(AiPostureTest, WantedMissionsAddsAndDropsOnePlannerByTheClassMaskAndTheCounts) {
  struct Case {
    const char *what;
    int32_t side;
    uint32_t mask;
    int32_t abduction, espionage, recon, sabotage;
    int32_t add, add_variant, drop, drop_variant;
  };
  const Case cases[] = {
      {"nothing yet: espionage first", 1, 0, 0, 0, 0, 0, 0x52, 0, 0, 0},
      {"recon wanted, espionage crowded", 1, 0x8, 0, 3, 0, 0, 0x54, 0, 0x52, 0},
      {"enough recon: sabotage", 1, 0x8, 0, 1, 2, 0, 0x69, 0, 0, 0},
      {"abduction on side 2", 2, 1u << 18, 0, 1, 0, 0, 0x63, 4, 0, 0},
      {"abduction on side 1", 1, 0x8, 0, 1, 2, 1, 0x62, 4, 0, 0},
      {"recon beyond need", 1, 0, 1, 1, 3, 2, 0, 0, 0x54, 0},
      {"sabotage beyond need", 1, 0x8, 1, 1, 2, 2, 0, 0, 0x69, 0},
      {"abduction beyond need", 1, 0, 2, 1, 0, 0, 0, 0, 0x62, 4},
  };
  AiFleetEval *fleet = SideFleet();
  ASSERT_NE(fleet, nullptr);
  AiSectorEval *sector = model_->FindSystemEval(fleet->GetLocation())->GetSector();
  for (const Case &c : cases) {
    model_->SetSide(c.side);
    sector->SetRole(c.mask);
    AiSystemRecord &record = Record(1, sector->GetKey());
    record.SetSide(c.side);
    record.CreatePosture(1);
    record.SetPlannersOfKind(AiSystemRecord::kAbductionPlanners, c.abduction);
    record.SetPlannersOfKind(AiSystemRecord::kEspionagePlanners, c.espionage);
    record.SetPlannersOfKind(AiSystemRecord::kReconPlanners, c.recon);
    record.SetPlannersOfKind(AiSystemRecord::kSabotagePlanners, c.sabotage);
    int32_t out[4] = {-1, -1, -1, -1};
    record.GetPosture()->WantedMissions(&out[0], &out[1], &out[2], &out[3]);
    EXPECT_EQ(out[0], c.add) << c.what;
    EXPECT_EQ(out[1], c.add_variant) << c.what;
    EXPECT_EQ(out[2], c.drop) << c.what;
    EXPECT_EQ(out[3], c.drop_variant) << c.what;
  }
  // Without a sector record nothing is wanted.
  AiSystemRecord &lost = Record(1, ObjectKey::Null());
  int32_t out[4] = {-1, -1, -1, -1};
  lost.GetPosture()->WantedMissions(&out[0], &out[1], &out[2], &out[3]);
  EXPECT_EQ((std::vector<int32_t>{out[0], out[1], out[2], out[3]}), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST_F(AiPostureTest, RequirementsRiseByKindAndAreTakenOffTheBalance) {
  AiFleetEval *fleet = SideFleet();
  ASSERT_NE(fleet, nullptr);
  AiSectorEval *sector = model_->FindSystemEval(fleet->GetLocation())->GetSector();
  sector->SetColumn(72, 10);
  sector->SetColumn(53, 10);
  AiSystemRecord &first = Record(1, sector->GetKey());
  std::array<int32_t, 10> balance{};
  first.GetPosture()->ApplyRequirements(balance);
  EXPECT_EQ(balance[0], -12);  // 10 * 12 / 10
  EXPECT_EQ(balance[5], -11);  // 10 * 11 / 10
  EXPECT_EQ(balance[9], -1);
  // A raised requirement never falls while the posture lives.
  sector->SetColumn(72, 0);
  first.GetPosture()->ApplyRequirements(balance);
  EXPECT_EQ(first.GetPosture()->GetRequirement(0), 12);

  // Kind 5 sets r2 to 1 once and then leaves it.
  AiSystemRecord &fifth = Record(5, sector->GetKey());
  fifth.GetPosture()->ApplyRequirements(balance);
  EXPECT_EQ(fifth.GetPosture()->GetRequirement(2), 1);
  fifth.GetPosture()->ApplyRequirements(balance);
  EXPECT_EQ(fifth.GetPosture()->GetRequirement(2), 1);

  // Without a sector record nothing is required.
  AiSystemRecord &lost = Record(3, ObjectKey::Null());
  std::array<int32_t, 10> untouched{};
  lost.GetPosture()->ApplyRequirements(untouched);
  EXPECT_EQ(untouched, (std::array<int32_t, 10>{}));
}

TEST_F(AiPostureTest, AKind4PostureWithoutCandidatesHasNoAttackTargetNeedOrMark) {
  AiFleetEval *fleet = SideFleet();
  ASSERT_NE(fleet, nullptr);
  AiSectorEval *sector = model_->FindSystemEval(fleet->GetLocation())->GetSector();
  AiSystemRecord &record = Record(4, sector->GetKey());
  auto &posture = static_cast<AiPostureKind4 &>(*record.GetPosture());
  posture.ComputeRequirements();
  EXPECT_FALSE(posture.GetAttackTarget().IsValid());
  EXPECT_EQ(posture.ReinforcementNeed(), 0);
  uint64_t flags = 0;
  posture.MarkRecord(&flags);
  EXPECT_EQ(flags, (1ull << 26) | (1ull << 27));

  // A system held by the other side, with column 0 at least 1 (the sector's
  // value names no column), is the target.
  AiSystemEval *enemy = sector->GetSystem(0);
  enemy->SetRole(0x20);
  enemy->SetColumn(0, 3);
  posture.ComputeRequirements();
  EXPECT_EQ(posture.GetAttackTarget(), enemy->GetKey());
  flags = 0;
  posture.MarkRecord(&flags);
  EXPECT_EQ(flags, (1ull << 26) | (1ull << 27) | (1ull << 17));
}

TEST_F(AiPostureTest, ARecordSavesAndLoadsItsPostureAndRefusesADamagedOne) {
  AiFleetEval *fleet = SideFleet();
  ASSERT_NE(fleet, nullptr);
  AiSectorEval *sector = model_->FindSystemEval(fleet->GetLocation())->GetSector();
  AiSystemEval *enemy = sector->GetSystem(0);
  enemy->SetRole(0x20);
  enemy->SetColumn(0, 3);
  for (int32_t kind = 1; kind <= 6; ++kind) {
    AiSystemRecord &record = Record(kind, sector->GetKey(), {fleet});
    record.AddAgentId(7);
    std::array<int32_t, 10> balance{};
    record.GetPosture()->ApplyRequirements(balance);
    int32_t done = 0;
    for (int32_t call = 0; call < 3; ++call) record.GetPosture()->Step(&done);
    if (kind == 2) static_cast<AiPostureKind2 &>(*record.GetPosture()).ChooseFleetDestination();

    io::MemoryWriter writer(1 << 20);
    ASSERT_EQ(record.Save(writer.Stream()), 1);
    const std::vector<uint8_t> bytes = writer.TakeBytes();
    AiSystemRecord loaded(1, model_.get());
    io::MemoryReader reader(bytes);
    ASSERT_EQ(loaded.Load(reader.Stream()), 1) << kind;
    ASSERT_NE(loaded.GetPosture(), nullptr);
    EXPECT_EQ(loaded.GetPosture()->Kind(), kind);
    EXPECT_EQ(loaded.GetPosture()->GetStep(), record.GetPosture()->GetStep());
    EXPECT_EQ(loaded.HasAgent(7), 1);
    EXPECT_EQ(loaded.Fleets().Size(), 1u);
    io::MemoryWriter again(1 << 20);
    ASSERT_EQ(loaded.Save(again.Stream()), 1);
    EXPECT_EQ(again.TakeBytes(), bytes) << kind;

    // A truncated form and a step outside the machine are refused.
    for (std::size_t cut : {bytes.size() - 1, bytes.size() / 2}) {
      AiSystemRecord partial(1, model_.get());
      io::MemoryReader short_reader(std::span<const uint8_t>(bytes.data(), cut));
      EXPECT_EQ(partial.Load(short_reader.Stream()), 0) << kind << " cut " << cut;
    }
  }
  AiPostureKind3 posture(1, model_.get(), nullptr);
  io::MemoryWriter writer(1 << 16);
  WriteInt32(writer.Stream(), 1);
  WriteInt32(writer.Stream(), 15);
  const std::vector<uint8_t> bad_step = writer.TakeBytes();
  io::MemoryReader reader(bad_step);
  EXPECT_EQ(posture.Load(reader.Stream()), 0);
}

TEST_F(AiPostureTest, ThePlannersTargetsComeFromTheKindsTablesThroughTheRecord) {
  // A system without fighter squadrons: their sabotage finds the system but no object.
  AiSystemEval *empty = nullptr;
  for (const auto &[key, node] : model_->SystemEvals().GetItems()) {
    auto &system = static_cast<AiSystemEval &>(*node);
    const GameObj *view = FindSystemView<GameObj>(1, key);
    if (system.GetSector() != nullptr && view != nullptr && !FightSquadIterator::AnyState(view).Any()) {
      empty = &system;
      break;
    }
  }
  ASSERT_NE(empty, nullptr) << "every system holds squadrons";
  AiSectorEval *sector = empty->GetSector();
  empty->SetOpportunity((1u << 9) | (1u << 7) | 0x400000);
  empty->SetRole(0x4);
  AiSystemRecord &record = Record(2, sector->GetKey());

  struct Case {
    int32_t instance;
    ObjectKey system;
    ObjectKey target;
  };
  const Case cases[] = {
      {0x12, empty->GetKey(), ObjectKey::Null()},    // kind 2's first sabotage row: no squadron there
      {0x13, empty->GetKey(), empty->GetKey()},      // espionage by age: both outputs the system
      {0x15, empty->GetKey(), empty->GetKey()},      // recon by age
      {0x17, ObjectKey::Null(), ObjectKey::Null()},  // no abduction opportunity in the sector
      {0x14, ObjectKey::Null(), ObjectKey::Null()},  // no planner of that instance asks the posture
  };
  for (const Case &c : cases) {
    ObjectKey system = ObjectKey::Make(0x90, 1);
    ObjectKey target = ObjectKey::Make(0x90, 1);
    record.PostureQuery(c.instance, &system, &target);
    EXPECT_EQ(system, c.system) << c.instance;
    EXPECT_EQ(target, c.target) << c.instance;
  }
  ObjectKey object;
  EXPECT_EQ(record.GetPosture()->ChooseReconTarget(&object, &object), empty->GetKey());

  // A record on no sector chooses nothing.
  AiSystemRecord &lost = Record(2, ObjectKey::Null());
  ObjectKey system = ObjectKey::Make(0x90, 1);
  ObjectKey target = ObjectKey::Make(0x90, 1);
  lost.PostureQuery(0x13, &system, &target);
  EXPECT_FALSE(system.IsValid());
  EXPECT_FALSE(target.IsValid());
}

}  // namespace
}  // namespace qor
