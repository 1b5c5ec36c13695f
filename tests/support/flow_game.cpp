// The game flow's test campaign.
#include "support/flow_game.h"

#include <utility>

#include "campaign/new_game_setup.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "flow/battle_presentation.h"
#include "sim/campaign_game.h"
#include "sim/game_step_driver.h"
#include "support/rank_classes.h"
#include "support/test_notify_context.h"
#include "support/world_builder.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor::test {

// Keeps the tick and key it was asked about and answers within the same call, with the done_answer
// that stands at that moment.
void FlowAi::AskBattleDone(int32_t tick, ObjectKey key, int32_t) {
  SetBattleRequest(tick, key);
  SetChoice(done_answer, 0.0f);
}

void FlowHuman::AskBattleDone(int32_t tick, ObjectKey key, int32_t) {
  SetBattleRequest(tick, key);
  SetChoice(done_answer, 0.0f);
}

int32_t RecordingSetupStages::RunStage(GameRoot& root, int32_t* result) const {
  // Read before the stage runs, so a failure is filed under the stage that was run even if running
  // it moves the current stage on.
  const int32_t stage = GetSetupStage();
  // Starts at 1, so a stage that leaves its result unset counts as a success; only an explicit 0
  // is recorded.
  int32_t answer = 1;
  const int32_t finished = NewGameSetupStages().RunStage(root, &answer);
  if (answer == 0) failed_.push_back(stage);
  if (result != nullptr) *result = answer;
  return finished;
}

// The shell's answers are copied into the controller as it is made, so changing them later does
// not reach controllers that already exist. Kinds handled by the base shell are not added to the
// made list.
std::unique_ptr<PlayerController> FlowShell::CreateController(int32_t kind, int32_t side) {
  std::unique_ptr<PlayerController> made_one;
  if (kind == PlayerController::kHumanKind) {
    auto human = std::make_unique<FlowHuman>(side);
    human->battle_answer = human_answer;
    human->introduction_to_come = human_introduction_to_come;
    made_one = std::move(human);
  } else if (kind >= PlayerController::kAiKind && kind <= PlayerController::kZorrinAiKind) {
    auto ai = std::make_unique<FlowAi>(kind, side);
    ai->battle_answer = ai_answer;
    made_one = std::move(ai);
  } else {
    return TestShell::CreateController(kind, side);
  }
  // A plain pointer beside the caller's ownership: the entry is good only while the caller keeps
  // the controller.
  made.push_back(made_one.get());
  return made_one;
}

int32_t FlowShell::SaveScreenState(io::ostream& out) {
  WriteInt32(out, screen_word);
  return io::IsStreamGood(out);
}

int32_t FlowShell::LoadScreenState(io::istream& in) {
  ReadInt32(in, &screen_read);
  if (!io::IsStreamGood(in)) return 0;
  // The word is taken before screen_fails is looked at, so a forced failure still changes
  // screen_word and moves the stream past it.
  screen_word = screen_read;
  return !screen_fails ? 1 : 0;
}

int32_t FlowShell::CheckScreenState(io::istream& in) {
  // Read into a local, so a check leaves screen_word and screen_read as they were.
  int32_t word = 0;
  ReadInt32(in, &word);
  return io::IsStreamGood(in) && !screen_fails ? 1 : 0;
}

// Twelve systems: the capital's core sector of ten, then a rim sector with side 1's home and the one other
// system side 1's start is drawn from (the headquarters and the characters' places need it); no forces are
// dealt at galaxy population, so a test places the battles it wants.
std::shared_ptr<const StaticData> FlowCampaignData(const std::function<void(install::CampaignData&)>& change) {
  const auto load = [&change] {
    install::CampaignData campaign;
    campaign.galaxy = install::GeneratedCampaignGalaxy(12);
    for (int32_t id = 5168; id <= 5170; ++id) campaign.side_params[id] = {0, 0};
    // Runs last, so a test's change can overwrite the galaxy and the parameters set above.
    if (change) change(campaign);
    return LoadSyntheticStaticData(campaign);
  };
  // Changed data is built anew for each call; the unchanged data is built once and shared by later
  // callers.
  if (change) return load();
  static const std::shared_ptr<const StaticData> data = load();
  return data;
}

namespace {

// The game's classes are filed before the campaign is made.
std::unique_ptr<FlowShell> RegisteredShell() {
  RegisterTestClasses();
  return std::make_unique<FlowShell>();
}

}  // namespace

// Members are initialised in the order the class declares them, so shell_ must be declared before
// synthetic_ for the classes to be registered before the campaign is built.
FlowGame::FlowGame(bool presentation, std::shared_ptr<const StaticData> data)
    : shell_(RegisteredShell()), synthetic_(data != nullptr ? std::move(data) : FlowCampaignData()) {
  SetSetupStages(campaign(), &stages_);
  if (presentation) {
    presentation_ = std::make_unique<FakeBattlePresentation>();
    campaign().Install<BattlePresentation>(presentation_.get());
  }
  // Made last, so the flow starts on a campaign that already has its set-up stages and any
  // presentation.
  flow_ = std::make_unique<BattleFlow>(campaign(), *shell_);
}

// The flow and its game go before the presentation, the campaign and the shell.
FlowGame::~FlowGame() {
  flow_.reset();
  // The campaign was given a plain pointer, which must not outlive the presentation.
  if (presentation_ != nullptr) campaign().Install<BattlePresentation>(nullptr);
}

int32_t FlowGame::Start(int32_t local_side, int32_t galaxy_size, int32_t seed) {
  if (flow_->StartNewGame(GameSettings(galaxy_size, 0, 7, seed), kLocalGameKind, local_side) == 0) return 0;
  flow_->GetStepDriver()->AllowStart();
  // The loop also ends when kMaxSteps runs out, hence the second look at the state below it.
  for (int32_t i = 0; i < kMaxSteps && flow_->GetState() != kFlowStrat; ++i) flow_->Step(nullptr);
  if (flow_->GetState() != kFlowStrat) return 0;
  flow_->GetStepDriver()->Resume();
  return stages_.failed().empty() ? 1 : 0;
}

// Puts one fleet of each side into the third system of the first sector: with ships = 3, three
// cruisers for side 1 face three destroyers for side 2. A false answer does not undo what was
// already created.
bool PlaceBattleIn(Campaign& campaign, int32_t ships, ObjectKey* system_key) {
  CampaignScope scope(campaign);
  GameObj* sector = FirstInTypeRange(type_range::kSectors, kMasterView, 1);
  if (sector == nullptr) return false;
  std::vector<System*> systems;
  for (System* system : ChildIterator::AnyState(sector, type_range::kSystems).As<System>()) systems.push_back(system);
  if (systems.size() < 3) return false;
  System* system = systems[2];
  // A single & makes both calls run whatever the first answers; the result is 1 only when both
  // give 1.
  if ((system->SetPopulated(1, kCtx) & system->SetExplored(1, kCtx)) != 1) return false;
  if (system->GetControlKind() != 1 && system->SetControlKind(1, kCtx) != 1) return false;
  for (int32_t side : {1, 2}) {
    auto* fleet = dynamic_cast<Fleet*>(system->CreateChild(install::campaign::kSetupFleet, side, kCtx, 1, 1));
    if (fleet == nullptr) return false;
    for (int32_t i = 0; i < ships; ++i) {
      if (fleet->CreateChild(side == 2 ? install::campaign::kDestroyer : install::campaign::kCruiser, side, kCtx, 1,
                             1) == nullptr)
        return false;
    }
    fleet->RecomputeUsable(kCtx);
    WorldBuilder::ShowTree(fleet);
  }
  WorldBuilder::ShowTree(system);
  // Comes after both fleets are filled, made usable and shown, so the flags are worked out from
  // the finished forces.
  system->RecomputeBattleFlags(kCtx);
  // Written before the final answer, so the key is set even when no battle turns out to be
  // pending; the earlier returns leave it alone.
  if (system_key != nullptr) *system_key = system->GetKey();
  return system->GetBattlePending() != 0;
}

bool FlowGame::PlaceBattle(int32_t ships) { return PlaceBattleIn(campaign(), ships, &battle_system_); }

System* FlowGame::BattleSystem() const {
  CampaignScope scope(campaign());
  return dynamic_cast<System*>(FindObject(battle_system_));
}

// Returns the states passed through with repeats in a row folded: strat, strat, finish, finish,
// strat gives strat, finish, strat. Running out of kMaxSteps is not reported, so a caller has to
// look at the last entry.
std::vector<int32_t> FlowGame::RunBattles(std::optional<int32_t> stop_at) {
  std::vector<int32_t> states = {flow_->GetState()};
  bool left = false;
  for (int32_t i = 0; i < kMaxSteps; ++i) {
    flow_->Step(nullptr);
    const int32_t state = flow_->GetState();
    if (state != states.back()) states.push_back(state);
    // The run normally begins in kFlowStrat, so that state ends it only after another one has been
    // seen.
    if (state != kFlowStrat) left = true;
    if (stop_at.has_value() && state == *stop_at) break;
    if (left && state == kFlowStrat) break;
  }
  return states;
}

std::vector<uint8_t> FlowGame::Save() {
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  if (flow_->Save(writer.Stream()) != 1) return {};
  return writer.TakeBytes();
}

// Gives 0 when the restore itself fails, otherwise the flow's own GetOk value.
uint32_t FlowGame::Restore(const std::vector<uint8_t>& bytes) {
  io::MemoryReader reader(bytes.data(), bytes.size());
  return flow_->Restore(reader.Stream()) == 1 ? flow_->GetOk() : 0;
}

}  // namespace qor::test
