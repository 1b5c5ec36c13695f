// The player bridge's host: the campaign's installed one, else the headless answers.
#include "ui/player/player_host.h"

#include "core/base/platform_services.h"
#include "media/sound_request.h"
#include "ui/map/galaxy_window.h"

namespace qor::player {

PlayerHost::~PlayerHost() = default;

GalaxyScreen* PlayerHost::GalaxyWindow() { return map::GetGalaxyWindow(); }

// The platform may answer null, and building a std::string from a null pointer is undefined, so
// null becomes the empty string.
std::string PlayerHost::DataLocation() {
  const char* location = CurrentCampaign().GetPlatform().GetDataLocation();
  return location != nullptr ? std::string(location) : std::string();
}

void PlayerHost::PlaySound(int32_t slot, int32_t id) {
  media::SoundRequest request(media::SoundRequest::kWaveKind, slot, id);
  request.Play();
}

PlayerHost* InstallPlayerHost(PlayerHost* host) { return CurrentCampaign().Install<PlayerHost>(host); }

// The installed host is looked up anew on each call, so a host installed or removed in between
// takes effect at the next call.
PlayerHost& CurrentPlayerHost() {
  static PlayerHost headless;  // stateless: every answer is a default
  PlayerHost* host = CurrentCampaign().Find<PlayerHost>();
  return host != nullptr ? *host : headless;
}

// These shorthands keep nothing between calls; each goes through CurrentPlayerHost, so callers
// need not know whether a host is installed.
GalaxyScreen* GetGalaxyWindow() { return CurrentPlayerHost().GalaxyWindow(); }
LanGame* CurrentLanGame() { return CurrentPlayerHost().CurrentLanGame(); }
int32_t AppGetPlayerSide() { return CurrentPlayerHost().PlayerSide(); }
bool EnhancementsEnabled() { return CurrentPlayerHost().EnhancementsEnabled(); }
std::string ReadDataLocation() { return CurrentPlayerHost().DataLocation(); }

}  // namespace qor::player
