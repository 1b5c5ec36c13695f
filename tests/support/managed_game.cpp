// The campaign run by the real game manager.
#include "support/managed_game.h"

#include <utility>
#include <vector>

#include "campaign/new_game_setup.h"
#include "core/base/crc32.h"
#include "sim/campaign_game.h"
#include "core/base/save_stream.h"
#include "core/objects/host_hooks.h"
#include "support/rank_classes.h"

namespace qor::test {

// The campaign owns the manager and manager_ only borrows it, so the pointer is dead once the
// destructor has cleared the campaign's manager.
ManagedGame::ManagedGame(std::shared_ptr<const StaticData> data) : synthetic_(std::move(data)) {
  InstallGameServices(campaign(), &host_);
  InstallNewGameSetupStages(campaign());
  manager_ = InstallGameManager(campaign(), std::make_unique<GameManager>());
}

ManagedGame::~ManagedGame() {
  // The manager and its game go while the services still stand, inside their campaign.
  GameOf(campaign()).SetGameManager(nullptr, false);
  InstallGameServices(campaign(), nullptr);
}

int32_t ManagedGame::NewGame(const GameSettings& settings, int32_t max_calls) {
  CampaignScope scope(campaign());
  manager_->NewGame(settings);
  int32_t all_ok = 1;
  // One failed stage keeps all_ok at 0, but the loop still runs on until the set-up finishes.
  // Using up max_calls answers 0 even if every stage so far succeeded.
  for (int32_t i = 0; i < max_calls; ++i) {
    int32_t result = 0;
    const int32_t finished = manager_->RunSetupStages(&result);
    all_ok = all_ok && result == 1;
    if (finished) return all_ok && IsSetupFinished();
  }
  return 0;
}

int32_t ManagedGame::StepOnce() {
  CampaignScope scope(campaign());
  manager_->AdvanceTick();
  // Each 0 from Step counts as one unit and the first other answer ends the loop uncounted: 0, 0,
  // 0, 1 gives 3.
  int32_t ran = 0;
  while (manager_->Step() == 0) ++ran;
  // Both records must be stored before the comparison, and the recomputation comes last because it
  // replaces the own checksum that was just compared.
  manager_->StorePeerChecksum(manager_->OwnChecksum(), 1);
  manager_->StorePeerChecksum(manager_->OwnChecksum(), 2);
  manager_->CompareChecksums();
  manager_->RecomputeChecksum();
  return ran;
}

uint32_t ManagedGame::StateChecksumNow() const {
  CampaignScope scope(campaign());
  Crc32 crc;
  manager_->StateChecksum(crc);
  return crc.Value();
}

std::vector<uint8_t> ManagedGame::Save() const {
  CampaignScope scope(campaign());
  io::MemoryWriter writer(1 << 28);
  // Bytes written before a failure are dropped, so a caller never gets part of a save.
  if (manager_->Save(writer) != 1) return {};
  return writer.TakeBytes();
}

int32_t ManagedGame::Load(const std::vector<uint8_t>& bytes, std::string* why) {
  CampaignScope scope(campaign());
  io::MemoryReader reader(bytes);
  return manager_->Load(reader, why);
}

std::unique_ptr<ManagedGame> NewSetUpGame(std::string* why) {
  RegisterTestClasses();
  std::shared_ptr<const StaticData> data = SharedSyntheticStaticData(why);
  if (data == nullptr) return nullptr;
  auto game = std::make_unique<ManagedGame>(std::move(data));
  if (game->NewGame(GameSettings(1, 0, 7, 12345)) != 1) {
    if (why != nullptr) *why = "the new game's set-up failed";
    return nullptr;
  }
  // The scope inside NewGame has ended by now, so draining the events that set-up left queued
  // needs one of its own.
  CampaignScope scope(game->campaign());
  game->manager().DrainQueues();
  return game;
}

ManagedGame* LargestSteppedGame() {
  // The static is initialised once, so a failure is kept too: after one null, later calls answer
  // null without trying again. On success release() gives up ownership, and no destructor runs at
  // exit.
  static ManagedGame* const game = []() -> ManagedGame* {
    install::CampaignData data;
    data.galaxy = install::GeneratedCampaignGalaxy(200);
    std::shared_ptr<const StaticData> shared = LoadSyntheticStaticData(data);
    if (shared == nullptr) return nullptr;
    auto made = std::make_unique<ManagedGame>(std::move(shared));
    if (made->NewGame(GameSettings(1, 0, 7, 12345)) != 1) return nullptr;
    for (int32_t i = 0; i < 10; ++i) made->StepOnce();
    return made.release();
  }();
  return game;
}

}  // namespace qor::test
