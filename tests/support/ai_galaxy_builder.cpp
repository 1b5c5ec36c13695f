// The AI tests' galaxy: a new game over generated campaign data, and the calls that shape it.
#include "support/ai_galaxy_builder.h"

#include <algorithm>
#include <map>

#include "ai/ai_evaluation_set.h"
#include "core/objects/child_iterator.h"
#include "core/objects/object_registry.h"
#include "core/objects/property_sync.h"
#include "sim/game_session.h"
#include "support/rank_classes.h"
#include "support/test_notify_context.h"
#include "support/world_builder.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/fight_squad.h"
#include "world/fleet.h"
#include "world/sector.h"
#include "world/system.h"
#include "world/troop_reg.h"

namespace qor::test {

namespace ai_galaxy {
// Builds a small playable galaxy for AI tests and lets a scenario reshape it. Campaign data is
// generated and loaded per galaxy size, a constructor starts a game on it and enters its campaign,
// and the shaping and placing calls then work on the master objects. Changes end by showing the
// touched object to both sides, so the side views follow the masters. The calls rely on the
// entered campaign, so they belong within the builder's lifetime. The fixture at the end pairs a
// builder with a world model and fills that model on request. Any side other than 2 gets side 1's
// default ship and regiment.
TypeKey ShipOf(int32_t side) { return side == 2 ? kEmpireShip : kAllianceShip; }
TypeKey RegimentOf(int32_t side) { return side == 2 ? kEmpireRegiment : kAllianceRegiment; }
}  // namespace ai_galaxy

install::CampaignData AiGalaxyCampaign(int32_t sectors) {
  install::CampaignData campaign;
  // Ten systems per sector after clamping: 3 sectors ask for 30 systems, 0 for 10 and 25 for 200.
  campaign.galaxy = install::GeneratedCampaignGalaxy(10 * std::clamp(sectors, 1, 20));
  // The sides spend no share of their maintenance at galaxy population, so no forces are dealt at
  // random: a scenario places its own.
  for (int32_t id = 5168; id <= 5170; ++id) campaign.side_params[id] = {0, 0};
  return campaign;
}

// The count is clamped before the lookup, so requests for 0 and 1 sectors share one entry. A load
// that gave null is tried again on the next call, because only a non-null entry counts as loaded.
std::shared_ptr<const StaticData> AiGalaxyData(int32_t sectors) {
  static std::map<int32_t, std::shared_ptr<const StaticData>> loaded;
  const int32_t count = std::clamp(sectors, 1, 20);
  std::shared_ptr<const StaticData>& data = loaded[count];
  if (data == nullptr) data = LoadSyntheticStaticData(AiGalaxyCampaign(count));
  return data;
}

AiGalaxyBuilder::AiGalaxyBuilder(int32_t sectors, int32_t local_side, int32_t seed)
    : AiGalaxyBuilder(AiGalaxyData(sectors), local_side, seed) {}

// With null data the constructor stops before making a game, leaving ok() at 0; game() and
// campaign() dereference that game, so check ok() first.
AiGalaxyBuilder::AiGalaxyBuilder(std::shared_ptr<const StaticData> data, int32_t local_side, int32_t seed) {
  RegisterTestClasses();
  if (data == nullptr) return;
  game_ = std::make_unique<DriverGame>(data);
  ok_ = game_->NewGame(kLocalGameKind, local_side, GameSettings(1, 0, 7, seed));
  scope_ = std::make_unique<CampaignScope>(game_->campaign());
}

// The campaign is left while the game that owns it still exists.
AiGalaxyBuilder::~AiGalaxyBuilder() { scope_.reset(); }

std::vector<Sector*> AiGalaxyBuilder::Sectors() const {
  std::vector<Sector*> sectors;
  for (GameObj* at = FirstInTypeRange(type_range::kSectors, kMasterView, 1); at != nullptr;
       at = NextInTypeRange(at, type_range::kSectors, 1)) {
    sectors.push_back(static_cast<Sector*>(at));
  }
  return sectors;
}

Sector* AiGalaxyBuilder::SectorAt(int32_t index) const {
  const std::vector<Sector*> sectors = Sectors();
  // The negative test comes before the cast, since -1 as a size_t would become a huge index.
  return index >= 0 && size_t(index) < sectors.size() ? sectors[size_t(index)] : nullptr;
}

std::vector<System*> AiGalaxyBuilder::SystemsOf(const GameObj* sector) {
  std::vector<System*> systems;
  // A null sector gives an empty list, which is how SystemAt turns a bad sector index into null.
  if (sector == nullptr) return systems;
  for (System* system : ChildIterator::AnyState(sector, type_range::kSystems).template As<System>()) {
    systems.push_back(system);
  }
  return systems;
}

System* AiGalaxyBuilder::SystemAt(int32_t sector_index, int32_t slot) const {
  const std::vector<System*> systems = SystemsOf(SectorAt(sector_index));
  return slot >= 0 && size_t(slot) < systems.size() ? systems[size_t(slot)] : nullptr;
}

void AiGalaxyBuilder::Show(GameObj* object) {
  if (object != nullptr) WorldBuilder::ShowTree(object);
}

int32_t AiGalaxyBuilder::SetControl(System* system, int32_t side) {
  if (system == nullptr) return 0;
  // Results are combined with &=, so a refused change makes the answer 0 but the later changes are
  // still attempted.
  int32_t all = system->SetPopulated(1, kCtx);
  all &= system->SetExplored(1, kCtx);
  if (system->GetControlKind() != side) all &= system->SetControlKind(side, kCtx);
  Show(system);
  return all;
}

int32_t AiGalaxyBuilder::SetSectorControl(const GameObj* sector, int32_t side) {
  const std::vector<System*> systems = SystemsOf(sector);
  // A sector that is null or has no systems answers 0 instead of passing as a success with nothing
  // changed.
  int32_t all = systems.empty() ? 0 : 1;
  for (System* system : systems) all &= SetControl(system, side);
  return all;
}

int32_t AiGalaxyBuilder::SetLoyalty(System* system, int32_t side, int32_t loyalty) {
  if (system == nullptr) return 0;
  // Read before anything changes, because the loyalty call may move control. If side 1 holds the
  // system and its loyalty is set to 10, the rules may give the system up; the remembered 1 is
  // then put back. A remembered 0 is never restored.
  const int32_t control = system->GetControlKind();
  int32_t all = system->GetPopulated() != 0 ? 1 : system->SetPopulated(1, kCtx);
  all &= system->SetLoyaltyToward(loyalty, side, kCtx);
  // The rules may hand a system of low loyalty to nobody; a scenario keeps the side it gave.
  if (control != 0 && system->GetControlKind() != control) all &= system->SetControlKind(control, kCtx);
  Show(system);
  return all;
}

namespace {

// One change to the system, then both sides shown it; 0 for no system.
template <class Change>
int32_t ChangeSystem(System* system, Change change) {
  if (system == nullptr) return 0;
  const int32_t set = change(*system);
  WorldBuilder::ShowTree(system);
  return set;
}

}  // namespace

int32_t AiGalaxyBuilder::SetEnergy(System* system, int32_t energy) {
  return ChangeSystem(system, [energy](System& s) { return s.SetSystemEnergy(energy, kCtx); });
}

int32_t AiGalaxyBuilder::SetRawMaterial(System* system, int32_t raw_material) {
  return ChangeSystem(system, [raw_material](System& s) { return s.SetSystemRawMaterial(raw_material, kCtx); });
}

int32_t AiGalaxyBuilder::SetUprising(System* system, int32_t on) {
  return ChangeSystem(system, [on](System& s) { return s.SetUprising(on, kCtx); });
}

int32_t AiGalaxyBuilder::SetBlockade(System* system, int32_t on) {
  return ChangeSystem(system, [on](System& s) { return s.SetBlockade(on, kCtx); });
}

int32_t AiGalaxyBuilder::SetExplored(System* system, int32_t on) {
  return ChangeSystem(system, [on](System& s) { return s.SetExplored(on, kCtx); });
}

namespace {

// Creates the child under the parent and shows it. The cast comes last, so a type key that yields
// another class answers null although the object has already been placed.
template <class T>
T* PlaceChild(GameObj* parent, TypeKey type, int32_t side, int32_t completed) {
  if (parent == nullptr) return nullptr;
  GameObj* child = parent->CreateChild(type, side, kCtx, 1, completed);
  if (child == nullptr) return nullptr;
  WorldBuilder::ShowTree(child);
  return dynamic_cast<T*>(child);
}

}  // namespace

Fleet* AiGalaxyBuilder::AddFleet(GameObj* system, int32_t side, int32_t ships) {
  Fleet* fleet = PlaceChild<Fleet>(system, ai_galaxy::kFleet, side, 1);
  if (fleet == nullptr) return nullptr;
  for (int32_t i = 0; i < ships; ++i) {
    // A refused ship ends the loop with null, but the fleet and the ships already added stay in
    // the galaxy. A count of 0 gives an empty fleet.
    if (AddShip(fleet, side) == nullptr) return nullptr;
  }
  return fleet;
}

CapShip* AiGalaxyBuilder::AddShip(GameObj* fleet, int32_t side, TypeKey type, int32_t completed) {
  const TypeKey ship = type.IsSet() ? type : ai_galaxy::ShipOf(side);
  CapShip* placed = PlaceChild<CapShip>(fleet, ship, side, completed);
  // The ship is moved in before it is finished, so the fleet learns only now that it has a usable ship.
  if (placed != nullptr) {
    fleet->RecomputeUsable(kCtx);
    // PlaceChild showed only the ship, and did so before the recompute, so the fleet itself has to
    // be shown again.
    Show(fleet);
  }
  return placed;
}

FightSquad* AiGalaxyBuilder::AddSquadron(GameObj* parent, int32_t side, int32_t completed) {
  return PlaceChild<FightSquad>(parent, ai_galaxy::kFighters, side, completed);
}

TroopReg* AiGalaxyBuilder::AddRegiment(GameObj* parent, int32_t side, int32_t completed) {
  return PlaceChild<TroopReg>(parent, ai_galaxy::RegimentOf(side), side, completed);
}

GameObj* AiGalaxyBuilder::AddFacility(System* system, TypeKey type, int32_t side, int32_t completed) {
  return PlaceChild<GameObj>(system, type, side, completed);
}

std::vector<Character*> AiGalaxyBuilder::CharactersOf(int32_t side) {
  std::vector<Character*> characters;
  for (GameObj* at = FirstInTypeRange(type_range::kPersons, kMasterView, 1); at != nullptr;
       at = NextInTypeRange(at, type_range::kPersons, 1)) {
    // The type range covers persons in general; those that are not Character objects are dropped
    // here.
    auto* character = dynamic_cast<Character*>(at);
    if (character != nullptr && character->GetControlKind() == side) characters.push_back(character);
  }
  return characters;
}

Character* AiGalaxyBuilder::MoveCharacter(ObjectKey key, GameObj* to) {
  auto* character = dynamic_cast<Character*>(FindObject(key));
  if (character == nullptr || to == nullptr) return nullptr;
  // Success needs both a non-zero answer and the expected parent, so a character that ended up
  // elsewhere is reported as null.
  if (character->MoveTo(to->GetKey(), kCtx) == 0 || character->GetParent() != to) return nullptr;
  Show(character);
  return character;
}

void AiGalaxyGame::SetUp() {
  galaxy_ = std::make_unique<AiGalaxyBuilder>();
  // A failure here returns before the model is made; TearDown still runs, and resetting an empty
  // pointer does nothing.
  ASSERT_EQ(galaxy_->ok(), 1);
  model_ = std::make_unique<AiWorldModel>();
  model_->SetSide(1);
}

// The order matters: sector set-up reads the system evaluations, so those are built first, and the
// recomputing passes need filled sets to walk. A step that never finishes records a failure inside
// RunUntilDone but does not stop the calls after it.
void AiGalaxyGame::EvaluateGalaxy() {
  model_->Catalogue().Build(1);
  RunUntilDone([&] { return model_->SystemEvals().SetupStep(); });
  RunUntilDone([&] { return model_->SectorEvals().SetupStep(model_->SystemEvals(), model_.get()); });
  RunUntilDone([&] { return model_->ShipRecords().SetupStep(); });
  for (const auto& [key, node] : model_->SystemEvals().GetItems()) static_cast<AiSystemEval&>(*node).Recompute();
  for (const auto& [key, node] : model_->ShipRecords().GetItems()) static_cast<AiShipRecord&>(*node).Refresh();
  for (const auto& [key, node] : model_->FleetEvals().GetItems()) static_cast<AiFleetEval&>(*node).Refresh();
}

void AiGalaxyGame::TearDown() {
  // The model goes first, while the game and its entered campaign are still there.
  model_.reset();
  galaxy_.reset();
}

}  // namespace qor::test
