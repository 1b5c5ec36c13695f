#include "install/single_player_game.h"

#include <algorithm>
#include <vector>

#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "app/side_controller_menu.h"
#include "core/base/campaign.h"
#include "core/base/notify_context.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "flow/battle_flow.h"
#include "minwin/message_queue.h"
#include "sim/ui_phases.h"
#include "world/role.h"

namespace qor::install {

namespace {

// The new games' seed, and the sides whose characters the saved game sends.
constexpr int32_t kSeed = 77;
constexpr int32_t kAllianceSide = 1;
constexpr int32_t kEmpireSide = 2;
// Frames a new game takes at most to reach strategic play.
constexpr int32_t kMaxFrames = 20000;
// Diplomacy, a mission kind of the invented data, and the first instance the missions are given.
constexpr TypeKey kMissionKind = TypeKey::Make(0x51, 16);
constexpr uint32_t kFirstMission = 0x401;

void RunFrame(app::QorvessanApplication& application) {
  application.OpenTickLatch();
  minwin::MSG message{};
  int32_t quit = 0;
  application.RunFrame(&message, &quit);
}

// The two roles of the side that are sent, in their side's view: the Empire's regent first, then the first
// roles of the side standing at its systems (systems in key order). An idle regent would be the
// mission-repeat self-test's first agent, from his seat of power, and his coming home there reports the seat
// of power instead of the team's arrival that the self-test waits for.
std::vector<Role*> RolesToSend(int32_t side) {
  std::vector<Role*> roles;
  if (Role* regent = FindMajorChar34View<Role>(side); regent != nullptr && regent->GetControlKind() == side) {
    roles.push_back(regent);
  }
  for (GameObj* system = SideFirstInTypeRange(side, lookup_range::kSystem, 1); system != nullptr && roles.size() < 2;
       system = NextObjectInTypeRange(system, lookup_range::kSystem, 1)) {
    for (Role* role : RoleIterator::Existing(system).As<Role>()) {
      if (role->GetControlKind() == side && roles.size() < 2 && std::find(roles.begin(), roles.end(), role) == roles.end()) {
        roles.push_back(role);
      }
    }
  }
  return roles;
}

}  // namespace

bool StartSinglePlayerGame(app::QorvessanApplication& application, int32_t side) {
  if (!application.Create(false)) return false;
  app::AppSetGameParameters(side, 1, 1, kSeed, 1, side == 1 ? 2 : 5);
  app::LoadSideResourceLibraries(side, 1);
  app::AppQuitQorvessan(kPhaseNewGame);
  for (int32_t frame = 0; frame < kMaxFrames; ++frame) {
    if (application.GetUiPhase() == kPhaseGalaxy && application.GalaxyScreen() != nullptr &&
        app::AppBattleFlowState() == kFlowStrat) {
      return true;
    }
    RunFrame(application);
  }
  return false;
}

bool SendCharactersOnMissions(app::QorvessanApplication& application) {
  CampaignScope scope(application.GetCampaign());
  const NotifyContext context{};
  uint32_t mission = kFirstMission;
  for (int32_t side : {kAllianceSide, kEmpireSide}) {
    const std::vector<Role*> roles = RolesToSend(side);
    if (roles.size() < 2) return false;
    for (Role* view : roles) {
      auto* master = FindGameObj<Role>(view->GetKey());
      if (master == nullptr || master->SetMissionSeedKey(kMissionKind, context) != 1 ||
          master->SetMissionKey(ObjectKey::Make(kMissionKind.GetTypeCode(), mission++), context) != 1) {
        return false;
      }
      if (view == roles.front() && master->SetOnHiddenMission(1, context) != 1) return false;
    }
  }
  return true;
}

bool SwitchSides(app::QorvessanApplication& application) {
  const int32_t side = application.GetPlayerSide();
  application.RequestSideSwitch();
  for (int32_t frame = 0; frame < kMaxFrames; ++frame) {
    if (application.GetPlayerSide() != side) return true;
    RunFrame(application);
  }
  return false;
}

}  // namespace qor::install
