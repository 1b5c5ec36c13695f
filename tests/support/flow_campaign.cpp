// A whole campaign of two classic AI sides through the game flow.
#include "support/flow_campaign.h"

#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

#include "ai/ai_player.h"
#include "battle/battle.h"
#include "battle/world.h"
#include "campaign/new_game_setup.h"
#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "core/objects/master_walk.h"
#include "core/objects/typed_lookup.h"
#include "flow/battle_engine.h"
#include "sim/campaign_game.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "support/rank_classes.h"
#include "world/system.h"

namespace qor::test {

namespace {

// The flow makes the game's objects, events and messages by code: the game's classes come first.
std::shared_ptr<const StaticData> AfterRegistration(std::shared_ptr<const StaticData> data) {
  RegisterTestClasses();
  return data;
}

}  // namespace

FlowCampaign::FlowCampaign(std::shared_ptr<const StaticData> data, int32_t side1_kind, int32_t side2_kind)
    : shell_(side1_kind, side2_kind),
      synthetic_(AfterRegistration(std::move(data))),
      flow_(std::make_unique<BattleFlow>(synthetic_.campaign(), shell_)) {
  SetSetupStages(campaign(), &stages_);
}

// The flow and its driver go before the campaign and the shell the players came from.
FlowCampaign::~FlowCampaign() { flow_.reset(); }

int32_t FlowCampaign::NewGame(const GameSettings& settings) {
  if (flow_->StartNewGame(settings, kLocalGameKind, 0) == 0) return 0;
  GameStepDriver* driver = flow_->GetStepDriver();
  if (driver == nullptr) return 0;
  // The galaxy screen lets a new game start once it is shown; here nothing waits for one.
  driver->AllowStart();
  for (int32_t frame = 0; frame < kMaxFrames; ++frame) {
    Frame();
    if (flow_->GetState() != kFlowStrat) continue;
    // A new game waits, halted, until the player has read the opening notice; with no human player
    // nobody reads it, so the game goes on at once, as the notice's dismissal would let it.
    driver->Resume();
    CountChangesOfHands();
    return stages_.failed().empty() ? 1 : 0;
  }
  return 0;
}

void FlowCampaign::Frame() {
  const int32_t before = flow_->GetState();
  // The step from these states writes the outcome back and drops the engine.
  if (before == kFlowTactAbstractToStrat || before == kFlowTactToStrat) CountLosses();
  int32_t stepped = 0;
  flow_->Step(&stepped);
  const int32_t after = flow_->GetState();
  if (before == kFlowTactAbstract) ++battle_seconds_;
  if (after == kFlowTact && before != kFlowTact) ++live_battles_;
  if ((after == kFlowTact || after == kFlowTactAbstract) && before != after) {
    BattleEngine* engine = flow_->GetEngine();
    if (after == kFlowTactAbstract && engine != nullptr && engine->GetBattle() != nullptr) ++battles_;
    GameStepDriver* driver = flow_->GetStepDriver();
    battle_system_ = ObjectKey::Null();
    if (driver != nullptr) driver->CurrentBattleKey(&battle_system_);
    held_by_ = HolderOf(battle_system_);
    if (battle_system_.IsValid()) battle_days_[battle_system_] = Day();
  }
  // The post-battle rules have run: a system whose holder changed was taken in the battle.
  if (before == kFlowBattleFinish && after == kFlowChooseDone && battle_system_.IsValid()) {
    const int32_t now = HolderOf(battle_system_);
    if (now != held_by_ && (now == 1 || now == 2)) ++systems_captured_;
    battle_system_ = ObjectKey::Null();
  }
}

void FlowCampaign::CountLosses() {
  BattleEngine* engine = flow_->GetEngine();
  const battle::Battle* battle = engine != nullptr ? engine->GetBattle() : nullptr;
  if (battle == nullptr) return;
  const battle::BattleOutcome outcome = engine->GetOutcome();
  for (const battle::ShipOutcome& ship : outcome.ships) {
    if (ship.state == 2) ++ships_destroyed_;
  }
  for (const battle::StationOutcome& station : outcome.stations) {
    if (station.alive == 0 && station.withdrew == 0) ++ships_destroyed_;
  }
  const std::vector<battle::BattleUnitSetup>& units = battle->GetWorld().unitSetups;
  for (const battle::SquadronOutcome& squadron : outcome.squadrons) {
    if (squadron.unit < 0 || static_cast<size_t>(squadron.unit) >= units.size()) continue;
    const battle::SquadronSetup* setup = units[static_cast<size_t>(squadron.unit)].Squadron();
    if (setup != nullptr && setup->currentSize > squadron.size) craft_lost_ += setup->currentSize - squadron.size;
  }
}

int32_t FlowCampaign::HolderOf(ObjectKey system) const {
  if (!system.IsValid()) return 0;
  CampaignScope scope(campaign());
  const auto* found = dynamic_cast<const System*>(FindObject(system));
  return found != nullptr ? found->GetControlKind() : 0;
}

void FlowCampaign::CountChangesOfHands() {
  CampaignScope scope(campaign());
  // The systems come in key order, as the map keeps them: the entry after the last one is the hint that
  // finds the next at once, and a known system makes no node (emplace would make one to find that out).
  auto hint = holders_.begin();
  const int32_t day = Day();
  ForEachMasterInTypeRange(type_range::kSystems, [&](GameObj& system) {
    const int32_t holder = system.GetDestroyed() ? 0 : system.GetControlKind();
    const size_t before = holders_.size();
    const auto kept = holders_.try_emplace(hint, system.GetKey(), holder);
    hint = std::next(kept);
    if (holders_.size() == before && kept->second != holder) {
      ++systems_changed_hands_;
      const auto battle = battle_days_.find(system.GetKey());
      changes_.push_back({day, system.GetKey(), kept->second, holder,
                          battle != battle_days_.end() ? battle->second : 0});
      kept->second = holder;
    }
  });
}

int32_t FlowCampaign::RunDay() {
  const int32_t day = Day();
  for (int32_t frame = 0; frame < kMaxFrames; ++frame) {
    if (Decided() != 0 || (Day() != day && flow_->GetState() == kFlowStrat)) {
      CountChangesOfHands();
      return 1;
    }
    Frame();
  }
  return 0;
}

int32_t FlowCampaign::Day() const {
  GameStepDriver* driver = flow_->GetStepDriver();
  const GameManager* manager = driver != nullptr ? driver->GetGameManager() : nullptr;
  return manager != nullptr ? manager->Counters().day : 0;
}

int32_t FlowCampaign::Decided() const {
  GameStepDriver* driver = flow_->GetStepDriver();
  const GameManager* manager = driver != nullptr ? driver->GetGameManager() : nullptr;
  return manager != nullptr ? manager->IsGameDecided() : 0;
}

void PrintTo(const FlowCampaignDigest& digest, std::ostream* out) {
  char line[260];
  std::snprintf(line, sizeof line,
                "{day %d, battles %d, battle seconds %d, ships destroyed %d, craft lost %d, systems captured %d, "
                "victory %08x, state %08x, tree %08x, ai %08x}",
                digest.day, digest.battles, digest.battle_seconds, digest.ships_destroyed, digest.craft_lost,
                digest.systems_captured, static_cast<unsigned>(digest.victory_word), digest.state_checksum,
                digest.tree_crc, digest.ai_crc);
  *out << line;
}

FlowCampaignDigest FlowCampaign::Digest() {
  FlowCampaignDigest digest;
  digest.day = Day();
  digest.battles = battles_;
  digest.battle_seconds = battle_seconds_;
  digest.ships_destroyed = ships_destroyed_;
  digest.craft_lost = craft_lost_;
  digest.systems_captured = systems_captured_;
  GameStepDriver* driver = flow_->GetStepDriver();
  GameManager* manager = driver != nullptr ? driver->GetGameManager() : nullptr;
  if (manager == nullptr) return digest;
  CampaignScope scope(campaign());
  Crc32 state;
  manager->StateChecksum(state);
  digest.state_checksum = state.Value();
  if (const GameRoot* root = ObjectsOf(campaign()).running_root) {
    digest.victory_word = root->GetVictoryWord();
    Crc32 tree;
    if (AddCampaignTreeToCrc(*root, tree) == 1) digest.tree_crc = tree.Value();
  }
  Crc32 ai;
  GameSession* session = driver->GetSession();
  for (int32_t side : {1, 2}) {
    const auto* player = session != nullptr ? dynamic_cast<const AiPlayer*>(session->GetController(side)) : nullptr;
    io::MemoryWriter saved(io::MemoryWriter::kMaxLimit);
    if (player == nullptr || player->Save(saved.Stream()) != 1) continue;
    const auto bytes = saved.GetBytes();
    ai.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  }
  digest.ai_crc = ai.Value();
  return digest;
}

}  // namespace qor::test
