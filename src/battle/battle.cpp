// The battle facade: creation, the command queue and log, stepping, and save and restore.
#include "battle/battle.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "battle/battle_commands.h"
#include "battle/battle_state.h"
#include "core/base/fnv1a64.h"

namespace qor::battle {

namespace {

constexpr size_t kLoggedCommandsPerUnit = 4;
constexpr size_t kOrdersKeptInPlace = 2;

// What no battle can be made of: a unit without a payload, and a NaN or infinite ratio, length or angle.
bool RefuseInput(const BattleSetup& setup, const BattleOptions& options, std::string* error) {
  const auto refuse = [error](std::string reason) {
    if (error != nullptr) *error = std::move(reason);
    return true;
  };
  for (size_t i = 0; i < setup.units.size(); ++i) {
    if (setup.units[i].Kind() == static_cast<uint8_t>(SetupKind::kNone)) {
      return refuse("battle unit " + std::to_string(i) + " has no payload");
    }
  }
  for (const SideParams& side : setup.sideParams) {
    if (!std::isfinite(side.withdrawRatio) || !std::isfinite(side.retreatDays)) {
      return refuse("a side's withdrawal ratio or retreat days is not a finite number");
    }
  }
  if (!std::isfinite(options.autoWithdrawRatio) || !std::isfinite(options.angle)) {
    return refuse("the battle options' withdrawal ratio or axis angle is not a finite number");
  }
  return false;
}

}  // namespace

Battle::Battle(std::unique_ptr<World> world) : world_(std::move(world)) {
  // Only the battle's own passes and commands write its world from now on: those that change a craft
  // forget its squadron's kept sums, and the damage to a hull lists its ship once the hull is low.
  world_->scratch.craftSums.Enable();
  // Its classes stay as they were set up.
  world_->scratch.gunBands.Enable();
  world_->scratch.shipMotion.Enable();
  world_->scratch.tractorShips.enabled = true;
  world_->scratch.shipDecisions.enabled = true;
  world_->scratch.withdrawalShips.enabled = true;
  // No one else reads its squadrons' headings but through the world's questions.
  world_->squadronHeadings.Enable();
  world_->KeepLowHulls();
}

Battle::~Battle() {
  commanders_[1].reset();
  commanders_[0].reset();
  world_.reset();
}

std::unique_ptr<World> Battle::BuildWorld(const BattleSetup& setup, const BattleOptions& options, std::string* error) {
  if (RefuseInput(setup, options, error)) return nullptr;
  auto world = std::make_unique<World>();
  world->systemName = setup.systemName;
  world->picture = setup.picture;
  world->systemDestroyed = setup.systemDestroyed;
  world->heldFirst = setup.heldFirst;
  world->control = setup.control;
  world->opponentAi = setup.opponentAi;
  world->humanIsNotAlliance = setup.humanIsNotAlliance;
  world->seed = setup.seed;
  world->sideParams = setup.sideParams;
  world->unitSetups = setup.units;
  world->defenseSetups = setup.defenses;
  world->options = options;
  std::string reason;
  if (!SetUpWorld(*world, &reason)) {
    if (error != nullptr) *error = reason.empty() ? "the battle set-up failed" : reason;
    return nullptr;
  }
  return world;
}

std::unique_ptr<Commander> Battle::MakeCommander(uint8_t side) const {
  if (world_->options.commanderFactory) {
    if (std::unique_ptr<Commander> made = world_->options.commanderFactory(side)) return made;
  }
  return std::make_unique<DefaultCommander>(side, world_->options.commanderSettings[side]);
}

std::unique_ptr<Battle> Battle::Create(const BattleSetup& setup, const BattleOptions& options, std::string* error) {
  std::unique_ptr<World> world = BuildWorld(setup, options, error);
  if (world == nullptr) return nullptr;
  std::unique_ptr<Battle> battle(new Battle(std::move(world)));
  for (uint8_t side = 0; side < kSideCount; ++side) battle->commanders_[side] = battle->MakeCommander(side);
  battle->ReserveCommandRoom();
  return battle;
}

void Battle::ReserveCommandRoom() {
  World& world = *world_;
  const size_t units = world.units.size();
  const size_t groups = world.groups.size();
  // A commander gives few commands a unit over a whole battle (its doctrine changes, a recall, a
  // withdrawal); a battle fought to its end logs under three a unit and group.
  world.commandLog.reserve(std::max(world.commandLog.size(), kLoggedCommandsPerUnit * (units + groups) + 64));
  // One decision gives at most a withdrawal and a recall for each unit, a doctrine for each group, and the
  // station's shot, the attack run and a signal.
  decided_.reserve(2 * units + groups + 8);
  due_.reserve(16);
  commandUnits_.reserve(units);
  // Room in every queue for an order and one queued behind it: a command that replaces orders then
  // only writes into room the queue has.
  for (Unit& unit : world.units) unit.orders.reserve(kOrdersKeptInPlace);
  for (Group& group : world.groups) group.orders.reserve(kOrdersKeptInPlace);
}

bool Battle::SubmitCommand(const BattleCommand& command) {
  World& world = *world_;
  if (world.finished || world.result != 0) return false;
  BattleCommand stamped = command;
  stamped.tick = std::max(stamped.tick, world.tick);
  if (!CheckCommand(world, stamped, commandUnits_)) return false;
  world.commandLog.push_back(stamped);
  if (stamped.tick > world.tick) {
    // After every command of the same or an earlier tick, so one tick's commands keep their order.
    const auto at = std::upper_bound(world.pendingCommands.begin(), world.pendingCommands.end(), stamped.tick,
                                     [](int64_t tick, const BattleCommand& queued) { return tick < queued.tick; });
    world.pendingCommands.insert(at, std::move(stamped));
  } else {
    ApplyCommand(world, stamped, commandUnits_);
  }
  return true;
}

void Battle::AskCommanders() {
  // A commander only reads the world; only a command applied now changes it for the next one.
  asking_ = true;
  askedStrengths_.reset();
  for (uint8_t side = 0; side < kSideCount; ++side) {
    if (world_->options.aiControlled[side] != 1 || commanders_[side] == nullptr) continue;
    decided_.clear();
    commanders_[side]->Decide(*this, side, decided_);
    for (BattleCommand& command : decided_) {
      command.side = side;
      if (SubmitCommand(command) && command.tick <= world_->tick) askedStrengths_.reset();
    }
  }
  asking_ = false;
  askedStrengths_.reset();
}

std::array<float, kSideCount> Battle::SideStrengths() const {
  if (!asking_) return world_->SideStrengthsNow();
  if (!askedStrengths_) askedStrengths_ = world_->SideStrengthsNow();
  return *askedStrengths_;
}

void Battle::ApplyDueCommands() {
  World& world = *world_;
  const auto end = std::find_if(world.pendingCommands.begin(), world.pendingCommands.end(),
                                [&world](const BattleCommand& queued) { return queued.tick > world.tick; });
  due_.assign(std::make_move_iterator(world.pendingCommands.begin()), std::make_move_iterator(end));
  world.pendingCommands.erase(world.pendingCommands.begin(), end);
  for (const BattleCommand& command : due_) {
    // The world may have moved on since the command was accepted: one that no longer passes is dropped.
    if (CheckCommand(world, command, commandUnits_)) ApplyCommand(world, command, commandUnits_);
  }
}

void Battle::Step() {
  if (world_->finished) return;
  if (world_->result == 0) {
    AskCommanders();
    ApplyDueCommands();
  }
  world_->Tick();
}

bool Battle::StepTicks(int64_t count) {
  for (int64_t i = 0; i < count && !world_->finished; ++i) Step();
  return world_->finished != 0;
}

void Battle::SetAftermathSeconds(float seconds) {
  const float length = seconds > 0 ? std::min(seconds, kLongestAftermathSeconds) : 0.0f;
  world_->aftermathTicks = static_cast<int64_t>(length * kTicksPerSecond + 0.5f);
}

const World& Battle::SkipAftermath() {
  if (world_->result != 0) world_->finished = 1;
  return *world_;
}

void Battle::SetAiControl(uint8_t side, bool on) {
  if (side >= kSideCount) return;
  if (on && world_->options.aiControlled[side] != 1) commanders_[side] = MakeCommander(side);
  world_->options.aiControlled[side] = on ? 1 : 0;
}

void Battle::FillScreenFrame(float fraction, battle_ui::ScreenFrame& frame) const {
  battle::FillScreenFrame(*world_, fraction, frameScratch_, frame);
}

std::vector<uint8_t> Battle::SaveState() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(restoredStateSize_);
  WriteWorldState(*world_, bytes, kBattleStateVersion);
  for (const std::unique_ptr<Commander>& commander : commanders_) {
    std::vector<uint8_t> block;
    if (commander != nullptr) commander->SaveState(block);
    const auto length = static_cast<uint32_t>(block.size());
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
    bytes.insert(bytes.end(), block.begin(), block.end());
  }
  return bytes;
}

uint64_t Battle::StateDigest() const { return Fnv1a64(SaveState()); }

std::unique_ptr<Battle> Battle::RestoreState(const BattleSetup& setup, const BattleOptions& options,
                                             std::span<const uint8_t>& bytes, std::string* error) {
  const auto fail = [error](const char* reason) -> std::unique_ptr<Battle> {
    if (error != nullptr) *error = reason;
    return nullptr;
  };
  std::unique_ptr<World> world = BuildWorld(setup, options, error);
  if (world == nullptr) return nullptr;
  std::span<const uint8_t> rest = bytes;
  size_t consumed = 0;
  std::string reason;
  if (!ReadWorldState(*world, rest, &consumed, &reason)) {
    if (error != nullptr) *error = "the saved battle state does not fit this battle: " + reason;
    return nullptr;
  }
  rest = rest.subspan(consumed);
  std::unique_ptr<Battle> battle(new Battle(std::move(world)));
  for (uint8_t side = 0; side < kSideCount; ++side) battle->commanders_[side] = battle->MakeCommander(side);
  for (const std::unique_ptr<Commander>& commander : battle->commanders_) {
    if (rest.size() < 4) return fail("the saved battle ends before a commander's state");
    const uint32_t length = static_cast<uint32_t>(rest[0]) | static_cast<uint32_t>(rest[1]) << 8 |
                            static_cast<uint32_t>(rest[2]) << 16 | static_cast<uint32_t>(rest[3]) << 24;
    rest = rest.subspan(4);
    if (rest.size() < length) return fail("a commander's saved state runs past the end");
    if (!commander->RestoreState(rest.first(length))) return fail("a commander refused its saved state");
    rest = rest.subspan(length);
  }
  if (!rest.empty()) return fail("bytes are left after the saved battle");
  battle->restoredStateSize_ = bytes.size();
  bytes = rest;
  battle->ReserveCommandRoom();
  return battle;
}

}  // namespace qor::battle
