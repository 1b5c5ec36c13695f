#include "smoke/battle/stalemate_routing_smoke.h"

#include <cstdio>
#include <vector>

#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/victory_battle.h"
#include "flow/battle_flow_holder.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "smoke/battle/opposing_fleet_battle.h"
#include "world/cap_ship.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor::smoke {

namespace {

// Steps after the settlement in which a routed unit must not come back into a battle.
constexpr int32_t kStepsAfterSettlement = 200;

using KeyList = std::vector<ObjectKey>;

// The unit lists, each in the order its units were placed.
struct RoutingLists {
  KeyList routed;     // the first Empire fleet's ships
  KeyList stranded;   // the second Empire fleet's ships, then squadrons left behind that cannot jump
  KeyList aboard;     // squadrons that stay aboard a routed carrier
  KeyList alone;      // squadrons left behind that can jump
  KeyList holders;    // the Alliance's ships in the contested system
};

bool IsDestroyed(ObjectKey key) {
  const GameObj* unit = FindGameObj(key);
  return unit == nullptr || unit->GetDestroyed() != 0;
}

// Still directly in the system and not on its way: the object itself for a squadron left behind, the
// ship's fleet for a ship.
bool StaysIn(const GameObj* placed, const System& system) {
  return placed != nullptr && placed->GetParent() == &system && placed->GetEnroute() == 0;
}

bool ShipStaysIn(ObjectKey key, const System& system) {
  const GameObj* ship = FindGameObj(key);
  return ship != nullptr && StaysIn(ship->GetParent(), system);
}

bool SquadronStaysIn(ObjectKey key, const System& system) { return StaysIn(FindGameObj(key), system); }

std::vector<CapShip*> ShipsOf(const Fleet& fleet) {
  std::vector<CapShip*> ships;
  for (CapShip* ship : CapShipIterator::Usable(&fleet).Controlled(fleet.GetControlKind()).As<CapShip>()) {
    ships.push_back(ship);
  }
  return ships;
}

void AddShipsOf(const Fleet& fleet, KeyList& list) {
  for (const CapShip* ship : ShipsOf(fleet)) list.push_back(ship->GetKey());
}

// Both hyperdrives knocked out: the ship has nowhere to go. Empty when done, else the failure.
const char* StrandShip(CapShip& ship, const NotifyContext& ctx) {
  if (ship.HasPrimaryHyperdrive() != 0) ship.SetPrimaryHyperdriveModifierCHAllocated(1, ctx);
  if (ship.HasBackupHyperdrive() != 0) ship.SetBackupHyperdriveModifierCHAllocated(1, ctx);
  if (ship.GetTravelTimeFactor(0) != 0) return "Knocking out both hyperdrives left a ship able to jump.";
  return nullptr;
}

// Squadrons aboard the routed fleet: alternately kept aboard and left behind in the system, by the parity
// of the units already placed, so both kinds turn up whatever the carriers hold.
const char* LeaveSquadronsBehind(const Fleet& routed, System& system, RoutingLists& lists, const NotifyContext& ctx) {
  for (const CapShip* ship : ShipsOf(routed)) {
    std::vector<GameObj*> squadrons;
    for (GameObj* squadron : FightSquadIterator::Usable(ship).Controlled(2)) squadrons.push_back(squadron);
    for (GameObj* squadron : squadrons) {
      if ((lists.alone.size() + lists.stranded.size() + lists.aboard.size()) % 2 == 0) {
        lists.aboard.push_back(squadron->GetKey());
        continue;
      }
      if (squadron->MoveTo(system.GetKey(), ctx) == 0) return "Could not leave a squadron behind.";
      (squadron->GetTravelTimeFactor(0) != 0 ? lists.alone : lists.stranded).push_back(squadron->GetKey());
    }
  }
  return nullptr;
}

// The checks after the settlement, in order; the first failure, or null.
const char* CheckSettlement(const RoutingLists& lists, const System& system) {
  for (ObjectKey key : lists.holders) {
    if (IsDestroyed(key) || !ShipStaysIn(key, system)) {
      return "A ship of the side holding the system was moved or destroyed.";
    }
  }
  for (ObjectKey key : lists.routed) {
    if (IsDestroyed(key)) return "A loser's ship that could jump was destroyed instead of routed away.";
    if (ShipStaysIn(key, system)) return "A loser's ship that could jump was not routed away.";
  }
  for (ObjectKey key : lists.stranded) {
    if (!IsDestroyed(key)) return "A loser's ship without a working hyperdrive survived with nowhere to go.";
  }
  for (ObjectKey key : lists.aboard) {
    if (IsDestroyed(key)) return "A squadron aboard a routed carrier was destroyed.";
  }
  for (ObjectKey key : lists.alone) {
    if (IsDestroyed(key)) return "A squadron with a hyperdrive was destroyed instead of routed away.";
    if (SquadronStaysIn(key, system)) return "A squadron with a hyperdrive was not routed away.";
  }
  if (System::HasForcesOfSide(&system, 2) != 0) return "The loser still has units in the system.";
  if (System::HasForcesOfSide(&system, 1) == 0) return "The holder lost its place in the system.";
  return nullptr;
}

const char* Run(app::QorvessanApplication& application, RoutingLists& lists) {
  GameManager* manager = CurrentGameManager();
  GameRoot* root = manager != nullptr ? manager->GetRoot() : nullptr;
  GameSession* session = CurrentGameSession();
  if (session == nullptr || CurrentBattleFlow() == nullptr || root == nullptr) return "No running campaign.";
  session->SetDisplayReady(1);
  application.SetUiPhase(kPhaseGalaxy);
  application.ShowGalaxyWindow();
  StepToEndOfStep(application);

  const std::vector<Fleet*> alliance = UsableFleetsOfSide(1);
  std::vector<Fleet*> empire = UsableFleetsOfSide(2);
  if (alliance.empty() || empire.empty()) return "The campaign has no opposing fleets with capital ships.";
  System& system = *static_cast<System*>(alliance.front()->GetParent());
  std::erase_if(empire, [&system](const Fleet* fleet) { return fleet->GetParent() == &system; });
  if (empire.size() < 2) return "The smoke needs two Empire fleets outside the Alliance fleet's system.";
  Fleet& routed = *empire[0];
  Fleet& stranded = *empire[1];

  const NotifyContext ctx = BothSidesContext();
  for (Fleet* fleet : {&routed, &stranded}) {
    if (fleet->MoveTo(system.GetKey(), ctx) == 0) return "Could not move an Empire fleet into the battle system.";
  }
  AddShipsOf(routed, lists.routed);
  for (CapShip* ship : ShipsOf(stranded)) {
    if (const char* failure = StrandShip(*ship, ctx)) return failure;
    lists.stranded.push_back(ship->GetKey());
  }
  if (const char* failure = LeaveSquadronsBehind(routed, system, lists, ctx)) return failure;
  for (const Fleet* fleet : FleetIterator::Usable(&system).Controlled(1).As<Fleet>()) AddShipsOf(*fleet, lists.holders);

  if (system.RecomputeBattleFlags(ctx) == 0 || system.GetBattlePending() == 0) {
    return "The opposing fleets did not create a pending battle.";
  }
  SelectNextBattleSystem(*root);
  if (root->GetCurrentBattleSystem() != system.GetKey()) return "The pending battle was not started in the system.";
  if ((system.GetControlKindBattleReady() & 1) != 0) return "The Alliance, there first, does not hold the contested system.";

  // A stalemate held by the Alliance, settled as the game settles a battle.
  system.SetBattleResultFlag(1);
  system.SetBattleResultSide(1);
  manager->SettleBattle();

  for (ObjectKey key : lists.routed) TraceRoutingUnit("routed", key);
  for (ObjectKey key : lists.stranded) TraceRoutingUnit("stranded", key);
  for (ObjectKey key : lists.holders) TraceRoutingUnit("holder", key);
  if (const char* failure = CheckSettlement(lists, system)) return failure;

  // The checks after the battle mean something only when the game went on meanwhile.
  const int32_t settled_at = CurrentGameTick();
  for (int32_t step = 0; step < kStepsAfterSettlement; ++step) TakeStep(application);
  if (CurrentGameTick() == settled_at) return "The game did not go on after the battle.";
  if (system.GetBattlePending() != 0) return "The battle is pending again.";
  for (ObjectKey key : lists.routed) {
    if (IsDestroyed(key)) return "A routed ship was lost on the way out.";
  }
  return nullptr;
}

}  // namespace

void TraceRoutingUnit(const char* list, ObjectKey key) {
  const GameObj* unit = FindGameObj(key);
  if (unit == nullptr) {
    std::fprintf(stderr, "STALEMATE_ROUTING_SMOKE %s: deleted\n", list);
    return;
  }
  const GameObj* fleet = unit->GetParent();
  const GameObj* system = fleet != nullptr ? fleet->GetParent() : nullptr;
  const uint32_t system_number =
      system != nullptr && type_range::kSystems.Contains(system->GetTypeCode()) ? system->GetKey().Value() : 0;
  std::fprintf(stderr, "STALEMATE_ROUTING_SMOKE %s: flags 0x%x, fleet flags 0x%x, system %u\n", list,
               unit->GetStateFlags(), fleet != nullptr ? fleet->GetStateFlags() : 0u, system_number);
}

bool RunStalemateRoutingSmoke(app::QorvessanApplication& application, std::string& error) {
  CampaignScope scope(application.GetCampaign());
  RoutingLists lists;
  if (const char* failure = Run(application, lists)) {
    error = failure;
    return false;
  }
  std::fprintf(stderr,
               "STALEMATE_ROUTING_SMOKE passed: %zu ships routed with %zu squadrons aboard, %zu squadrons routed "
               "alone, %zu stranded units destroyed, %zu holder ships kept\n",
               lists.routed.size(), lists.aboard.size(), lists.alone.size(), lists.stranded.size(),
               lists.holders.size());
  return true;
}

}  // namespace qor::smoke
