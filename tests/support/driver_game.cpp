// The step driver over a campaign of its own.
#include "support/driver_game.h"

#include <utility>

#include "campaign/new_game_setup.h"
#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "sim/game_manager.h"
#include "support/rank_classes.h"

namespace qor::test {

namespace {

// The driver makes the game's objects, events and messages by code: the game's classes come first.
std::unique_ptr<TestShell> AfterRegistration(std::unique_ptr<TestShell> shell) {
  RegisterTestClasses();
  return shell != nullptr ? std::move(shell) : std::make_unique<TestShell>();
}

}  // namespace

DriverGame::DriverGame(std::shared_ptr<const StaticData> data, std::unique_ptr<TestShell> shell)
    : shell_(AfterRegistration(std::move(shell))),
      synthetic_(std::move(data)),
      driver_(InstallStepDriver(campaign(), std::make_unique<GameStepDriver>(campaign(), *shell_))) {
  InstallNewGameSetupStages(campaign());
}

// The driver and its game go before the campaign and the shell the players came from.
DriverGame::~DriverGame() { TakeStepDriver(campaign()).reset(); }

int32_t DriverGame::NewGame(uint32_t game_kind, int32_t local_side, const GameSettings& settings) {
  driver_->NewGameSession(game_kind, local_side);
  if (driver_->GetSession() == nullptr) return 0;
  StartNewGame(*driver_, settings);
  driver_->AllowStart();
  for (int32_t i = 0; i < kMaxCalls; ++i) {
    int32_t flag = 0;
    if (driver_->SetUpStep(&flag) == 1) {
      driver_->Resume();
      return 1;
    }
  }
  return 0;
}

int32_t DriverGame::RunStep() {
  bool left = false;
  for (int32_t i = 0; i < kMaxCalls; ++i) {
    driver_->CycleStep(nullptr);
    if (driver_->GetCycleState() != GameStepDriver::kTickGate) {
      left = true;
    } else if (left) {
      return 1;
    }
  }
  return 0;
}

uint32_t DriverGame::StateChecksum() {
  GameManager* manager = driver_->GetGameManager();
  if (manager == nullptr) return 0;
  CampaignScope scope(campaign());
  Crc32 crc;
  manager->StateChecksum(crc);
  return crc.Value();
}

std::vector<uint8_t> DriverGame::Save() {
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  // A game's saved form grows slowly from save to save: room for the last one and an eighth more is one
  // block, where growing by doubling took (and under the sanitizers mapped and zeroed) every size below.
  writer.Reserve(last_save_bytes_ + last_save_bytes_ / 8);
  if (driver_->Save(writer.Stream()) != 1) return {};
  std::vector<uint8_t> bytes = writer.TakeBytes();
  last_save_bytes_ = bytes.size();
  return bytes;
}

std::span<const uint8_t> DriverGame::SaveInPlace() {
  // The kept storage is zeroed as far as the last save reached, as a fresh writer's would be.
  in_place_writer_.Clear();
  in_place_writer_.Stream().clear();
  if (driver_->Save(in_place_writer_.Stream()) != 1) return {};
  return in_place_writer_.GetBytes();
}

std::vector<uint8_t> DriverGame::SessionBytes() {
  GameSession* session = driver_->GetSession();
  CampaignScope scope(campaign());
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  if (session == nullptr || session->Save(writer.Stream()) != 1) return {};
  return writer.TakeBytes();
}

int32_t DriverGame::Load(const std::vector<uint8_t>& bytes) {
  // The old driver and its game go when the campaign takes the new one.
  driver_ = InstallStepDriver(campaign(), std::make_unique<GameStepDriver>(campaign(), *shell_));
  io::MemoryReader reader(bytes.data(), bytes.size());
  return driver_->Load(reader.Stream());
}

}  // namespace qor::test
