// The application's current game flow: one holder on the application's campaign, through which the
// application and the battle HUD reach the flow without any process-wide state.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/campaign.h"

namespace qor {

class BattleFlow;
class GameShell;

// Holds the one flow of the application's campaign, made over that campaign and the application's shell.
// The application attaches it once (AttachBattleFlowHolder); a campaign without one has no application,
// and the operations below answer as without a flow.
class BattleFlowHolder final : public CampaignPart {
 public:
  BattleFlowHolder(Campaign& campaign, GameShell& shell);
  // The flow goes (with its game) before the campaign's game part does.
  ~BattleFlowHolder() override;

  BattleFlow* Get() const { return flow_.get(); }
  // Replaces the flow held (deleting it first, its game with it) by a new one: ok 1, state 1, both
  // weights 0, no driver, engine or session.
  BattleFlow& Recreate();
  // Deletes the flow held; none is held then.
  void Clear();

 private:
  Campaign* campaign_;
  GameShell* shell_;
  std::unique_ptr<BattleFlow> flow_;
};

// Attaches the holder to the application's campaign (which must have none yet) and answers it. The shell
// must outlive the campaign.
BattleFlowHolder& AttachBattleFlowHolder(Campaign& campaign, GameShell& shell);

// ---- through the current campaign's holder ----
// A new current flow in place of the one held (at the start of a new game or a load); null without a holder.
BattleFlow* RecreateBattleFlow();
// Deletes the current flow.
void ClearBattleFlow();
// A new, empty step driver for the current flow (BattleFlow::ResetStepDriver); 0 without a flow.
uint32_t ResetCurrentStepDriver();
// The current flow; null without a holder or a flow.
BattleFlow* CurrentBattleFlow();
// The current flow's state; 0 without a flow.
int32_t AppBattleFlowState();

}  // namespace qor
