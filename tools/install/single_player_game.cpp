#include "install/single_player_game.h"

#include <algorithm>
#include <map>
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
#include "world/character.h"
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

// A character of the side that a mission could take: on none, unhurt, free, commanding nothing.
bool IsFree(const Character& character, int32_t side) {
  return character.GetControlKind() == side && character.TestStateFlag(GameObjStateFlags::Destroyed) == 0 &&
         character.IsCaptured() == 0 && !character.GetMissionKey().IsValid() && character.GetInjury() == 0 &&
         character.GetCommandKind() == 0;
}

// The system the object rests at, itself and whatever carries it up to there under way on none; null when
// something is under way or no system is above it.
const GameObj* RestingSystem(const GameObj& object) {
  for (const GameObj* at = &object; at != nullptr; at = at->GetParent()) {
    if (at->TestStateFlag(GameObjStateFlags::Enroute) != 0) return nullptr;
    if (at != &object && lookup_range::kSystem.Contains(at->GetTypeCode())) return at;
  }
  return nullptr;
}

// The side's free characters at each of its own systems: how many stand at it, and those aboard something
// resting there, in key order.
struct FreeAtSystem {
  int32_t standing = 0;
  std::vector<ObjectKey> aboard;
};

std::map<ObjectKey, FreeAtSystem> FreeCharactersBySystem(int32_t side) {
  std::map<ObjectKey, FreeAtSystem> systems;
  for (const Character* character = SideFirstInTypeRange<Character>(side, lookup_range::kCharacter, 0);
       character != nullptr; character = NextObjectInTypeRange<Character>(character, lookup_range::kCharacter, 0)) {
    const GameObj* system = IsFree(*character, side) ? RestingSystem(*character) : nullptr;
    if (system == nullptr || system->GetControlKind() != side) continue;
    FreeAtSystem& free = systems[system->GetKey()];
    if (character->GetParent() == system) {
      ++free.standing;
    } else {
      free.aboard.push_back(character->GetKey());
    }
  }
  return systems;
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

bool StandCharactersAtSystems(app::QorvessanApplication& application) {
  CampaignScope scope(application.GetCampaign());
  const NotifyContext context{};
  for (int32_t side : {kAllianceSide, kEmpireSide}) {
    std::map<ObjectKey, FreeAtSystem> systems = FreeCharactersBySystem(side);
    const auto has_two = [](const auto& entry) { return entry.second.standing >= 2; };
    if (std::any_of(systems.begin(), systems.end(), has_two)) continue;
    const auto can_have_two = [](const auto& entry) {
      return entry.second.standing + static_cast<int32_t>(entry.second.aboard.size()) >= 2;
    };
    const auto first = std::find_if(systems.begin(), systems.end(), can_have_two);
    if (first == systems.end()) return false;
    auto& [system, free] = *first;
    for (ObjectKey key : free.aboard) {
      if (free.standing >= 2) break;
      auto* master = FindGameObj<Character>(key);
      if (master == nullptr || master->MoveTo(system, context) != 1) return false;
      ++free.standing;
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
