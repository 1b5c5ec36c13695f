// A small galaxy with every kind of force and facility a system rules over, for the system rule tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/objects/child_iterator.h"
#include "core/objects/notif_payload.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_type_db.h"
#include "core/posting/event_base.h"
#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "support/rank_classes.h"
#include "support/synthetic_facilities.h"
#include "support/synthetic_forces.h"
#include "support/synthetic_galaxy.h"
#include "support/type_record_builder.h"
#include "world/fleet.h"
#include "world/notif_payload_types.h"
#include "world/system.h"

namespace qor::test {

// The galaxy's own records: the reserve fleet and the two regiments (the second a side-2 guard legion).
inline constexpr TypeKey kGalaxyFleet{0x08000004u};
inline constexpr TypeKey kArmyRegiment{0x10000002u};
inline constexpr TypeKey kGuardLegion{0x10000006u};
inline constexpr uint32_t kSystem100 = 0x90000064u;
// Type 0x92: unlike type 0x90, both sides see nothing of it they are not shown.
inline constexpr uint32_t kSystem101 = 0x92000065u;

// Rule parameters chosen so that every derived value is easy to follow by hand.
inline RulesTablesBuilder SystemRulesTables() {
  RulesTablesBuilder tables;
  tables
      .SetGeneral(7760, 60)   // control by loyalty from 60 on
      .SetGeneral(7761, 60)   // troops needed below loyalty 60 ...
      .SetGeneral(7762, -10)  // ... one per 10 points, rounded up
      .SetGeneral(7682, 2)    // twice as many during an uprising
      .SetGeneral(7680, 2)
      .SetGeneral(7681, 2)
      .SetGeneral(7683, 2)  // two type-0x24 defences stop an assault
      .SetGeneral(7684, 30)
      .SetGeneral(7685, 10)
      .SetGeneral(7686, 10)
      .SetGeneral(7687, 5)
      .SetGeneral(7688, 5)
      .SetGeneral(7689, 5)
      .SetGeneral(7690, 50)
      .SetGeneral(7691, -4)
      .SetGeneral(7693, 6)
      .SetGeneral(7695, 3)
      .SetGeneral(7697, -7)
      .SetGeneral(7706, 10)
      .SetGeneral(7707, 0)
      .SetGeneral(7708, 0)
      .SetGeneral(7709, 0)
      .SetGeneral(7710, 0)
      .SetGeneral(7711, 0)
      .SetGeneral(7712, 10)
      .SetGeneral(7713, 0)
      .SetGeneral(7714, 10)
      .SetGeneral(7715, 0)
      .SetGeneral(7716, 0)
      .SetGeneral(7732, 80)
      .SetGeneral(7733, 10)
      .SetGeneral(7734, 60)
      .SetGeneral(7735, 20)
      .SetGeneral(7736, 30)
      .SetGeneral(7737, 40)
      .SetGeneral(7763, 50)
      .SetGeneral(7692, 4)
      .SetGeneral(7694, 5)
      .SetGeneral(7696, 9)
      .SetGeneral(7698, 3)
      .SetGeneral(7699, 2)
      .SetGeneral(7700, 0)
      .SetGeneral(7701, 6)
      .SetGeneral(7702, 0)
      .SetGeneral(7703, 7)
      .SetGeneral(7704, 0);
  return tables;
}

// A SyntheticGalaxy whose type database also holds the ships, squadrons, facilities and officers of the
// forces and facilities fixtures, with every concrete class registered, the rules of SystemRulesTables and
// set-up finished, so the system's rules run and its events are posted.
class SystemRulesWorld {
 public:
  explicit SystemRulesWorld(const RulesTablesBuilder& tables = SystemRulesTables(), int32_t seed = 12345) {
    test::RegisterTestClasses();
    RegisterNotifPayloads();
    AddFamily(0x14, 0x1C, {forces::kCruiser, forces::kBattleStation}, &ForceRecordWords);
    AddFamily(0x1C, 0x20, {forces::kFighters}, &ForceRecordWords);
    AddFamily(0x30, 0x38, {forces::kOfficers[0], forces::kOfficers[1]}, &ForceRecordWords);
    AddFamily(0x20, 0x22, {facilities::kHeadquarters}, &FacilityWords);
    AddFamily(0x22, 0x28, {facilities::kDefense22, facilities::kDefense24}, &FacilityWords);
    AddFamily(0x28, 0x2C, {facilities::kShipyard}, &FacilityWords);
    EXPECT_EQ(galaxy_.LoadRules(tables, seed), 1);
    galaxy_.world().FinishSetup();
  }

  SyntheticGalaxy& galaxy() { return galaxy_; }
  TestWorld& world() { return galaxy_.world(); }

  // The system (by default 100, of type 0x90) for the side, populated as asked, with its type-queue
  // events forgotten.
  System* NewSystem(int32_t side, bool populated, uint32_t key = kSystem100) {
    System* system = galaxy_.AddSystem(key, side);
    EXPECT_NE(system, nullptr);
    if (system == nullptr) return nullptr;
    if (populated) {
      EXPECT_EQ(system->SetPopulated(1, ctx_), 1);
    }
    world().ClearEvents();
    return system;
  }

  // A new child of the type and side, Created and Completed, of which its system has been told as the
  // change events tell it.
  GameObj* Add(System* system, TypeKey type, int32_t side) {
    GameObj* child = system->CreateChild(type, side, ctx_, 1, 1);
    EXPECT_NE(child, nullptr) << std::hex << type.Value();
    if (child != nullptr) Arrive(system, child);
    return child;
  }

  // A fleet of the side at the system with one cruiser aboard, Usable, the system told of it.
  Fleet* AddFleet(System* system, int32_t side, TypeKey ship = forces::kCruiser) {
    auto* fleet = static_cast<Fleet*>(system->CreateChild(kGalaxyFleet, side, ctx_, 1, 1));
    EXPECT_NE(fleet, nullptr);
    if (fleet == nullptr) return nullptr;
    EXPECT_NE(fleet->CreateChild(ship, side, ctx_, 1, 1), nullptr);
    fleet->RecomputeUsable(ctx_);
    EXPECT_EQ(fleet->GetUsable(), 1);
    Arrive(system, fleet);
    return fleet;
  }

  // What the parent-change event tells the system of a child that has just arrived or is about to leave.
  void Arrive(System* system, GameObj* child) { Tell(system, child, 1); }
  void Leave(System* system, GameObj* child) { Tell(system, child, 0); }

  // The new values of the type-queue events of the code, in posting order.
  std::vector<int32_t> PostedValues(int32_t code) {
    std::vector<int32_t> values;
    for (const PostedEvent& posted : world().Events()) {
      const auto* source = dynamic_cast<const SourceEvent*>(posted.event.get());
      if (posted.delay_days < 0 && source != nullptr && source->TypeId() == code) {
        values.push_back(source->GetNewValue());
      }
    }
    return values;
  }

  const NotifyContext& ctx() const { return ctx_; }

 private:
  static RecordWords FacilityWords(TypeKey) { return {{20, 1}, {21, 1}, {26, 1}, {28, 4}}; }

  void AddFamily(int32_t low, int32_t high, std::vector<TypeKey> types, RecordWords (*words)(TypeKey)) {
    TypeRecords records;
    for (TypeKey key : types) records.emplace_back(key, words(key));
    AddTypeFamily(*GetObjectTypeDb(), low, high, records);
  }

  void Tell(System* system, GameObj* child, int32_t arriving) {
    if (child->GetExisting()) {
      system->OnExistingContentMoved(child, arriving, ctx_);
      system->OnExistingContentChangedSystem(child, arriving, ctx_);
    }
    if (child->GetUsable()) {
      system->OnUsableContentMoved(child, arriving, ctx_);
      system->OnUsableContentChangedSystem(child, arriving, ctx_);
    }
  }

  SyntheticGalaxy galaxy_;
  NotifyContext ctx_;
};

}  // namespace qor::test
