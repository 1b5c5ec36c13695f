#include "install/single_player_game.h"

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

// The new games' seed, and the side whose characters the saved game sends.
constexpr int32_t kSeed = 77;
constexpr int32_t kSide = 1;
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
  std::vector<Role*> roles;
  for (GameObj* system = SideFirstInTypeRange(kSide, lookup_range::kSystem, 1);
       system != nullptr && roles.size() < 2; system = NextObjectInTypeRange(system, lookup_range::kSystem, 1)) {
    for (Role* role : RoleIterator::Existing(system).As<Role>()) {
      if (role->GetControlKind() == kSide && roles.size() < 2) roles.push_back(role);
    }
  }
  if (roles.size() < 2) return false;
  const NotifyContext context{};
  uint32_t mission = kFirstMission;
  for (Role* view : roles) {
    auto* master = FindGameObj<Role>(view->GetKey());
    if (master == nullptr || master->SetMissionSeedKey(kMissionKind, context) != 1 ||
        master->SetMissionKey(ObjectKey::Make(kMissionKind.GetTypeCode(), mission++), context) != 1) {
      return false;
    }
    if (view == roles.front() && master->SetOnHiddenMission(1, context) != 1) return false;
  }
  return true;
}

}  // namespace qor::install
