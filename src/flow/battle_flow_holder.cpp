// The application's current game flow.
#include "flow/battle_flow_holder.h"

#include <utility>

#include "flow/battle_flow.h"
#include "sim/campaign_game.h"

namespace qor {

BattleFlowHolder::BattleFlowHolder(Campaign& campaign, GameShell& shell) : campaign_(&campaign), shell_(&shell) {}

BattleFlowHolder::~BattleFlowHolder() { Clear(); }

BattleFlow& BattleFlowHolder::Recreate() {
  // The old flow and its game go before the new flow is made over the same campaign.
  Clear();
  flow_ = std::make_unique<BattleFlow>(*campaign_, *shell_);
  return *flow_;
}

void BattleFlowHolder::Clear() { flow_.reset(); }

BattleFlowHolder& AttachBattleFlowHolder(Campaign& campaign, GameShell& shell) {
  // The game part is attached first so that it outlives the holder: parts go in the reverse order of
  // their attaching, and the flow gives its driver back to the game part when it goes.
  GameOf(campaign);
  return campaign.Attach(std::make_unique<BattleFlowHolder>(campaign, shell));
}

namespace {

BattleFlowHolder* CurrentHolder() { return CurrentCampaign().Find<BattleFlowHolder>(); }

}  // namespace

BattleFlow* RecreateBattleFlow() {
  BattleFlowHolder* holder = CurrentHolder();
  return holder != nullptr ? &holder->Recreate() : nullptr;
}

void ClearBattleFlow() {
  if (BattleFlowHolder* holder = CurrentHolder()) holder->Clear();
}

BattleFlow* CurrentBattleFlow() {
  const BattleFlowHolder* holder = CurrentHolder();
  return holder != nullptr ? holder->Get() : nullptr;
}

uint32_t ResetCurrentStepDriver() {
  BattleFlow* flow = CurrentBattleFlow();
  return flow != nullptr ? flow->ResetStepDriver() : 0;
}

int32_t AppBattleFlowState() {
  const BattleFlow* flow = CurrentBattleFlow();
  return flow != nullptr ? flow->GetState() : 0;
}

}  // namespace qor
