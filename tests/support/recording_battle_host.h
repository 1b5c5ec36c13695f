// A battle screen's owner for the HUD's tests: it resolves nothing and records each hand-over of the
// player's side to the AI (true) and back (false).
#pragma once

#include <vector>

#include "flow/battle_presentation.h"

namespace qor::test {

class RecordingBattleHost final : public BattleHost {
 public:
  bool ResolveNow() override { return false; }
  void SetPlayerAiControl(bool on) override { calls.push_back(on); }
  std::vector<bool> calls;
};

}  // namespace qor::test
