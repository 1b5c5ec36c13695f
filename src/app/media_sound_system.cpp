/*
 * Owns the sound manager and gives it its way back to the application: event signalling, startup
 * asset values and a folder location. Creating a manager also installs it as the current one, and
 * destroying it withdraws that pointer first, so the global pointer does not outlive the object.
 */
#include "app/media_sound_system.h"

#include "media/event_set.h"
#include "media/sound_manager.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::app {

MediaSoundSystem::MediaSoundSystem() = default;

MediaSoundSystem::~MediaSoundSystem() { DestroyManager(); }

void MediaSoundSystem::CreateManager() {
  // Any earlier manager goes first, so this system never owns two.
  DestroyManager();
  manager_ = std::make_unique<media::SoundManager>(this);
  media::SetCurrentSoundManager(manager_.get());
}

void MediaSoundSystem::ShutdownManager() {
  if (manager_ != nullptr) media::ShutdownSoundManager(*manager_);
}

void MediaSoundSystem::DestroyManager() {
  if (manager_ == nullptr) return;
  // Only the manager this system made stops being current: another one installed since stays.
  if (media::CurrentSoundManager() == manager_.get()) media::SetCurrentSoundManager(nullptr);
  manager_.reset();
}

void MediaSoundSystem::SignalEvent(uint64_t handle) { SignalEventHandle(handle); }

// The result points into the asset store's own string, so it must not be kept beyond that entry's
// life. An unknown name gives null.
const char* MediaSoundSystem::StartupAssetValue(const char* name) {
  const ui::ToolkitState* toolkit = ui::CurrentToolkitState();
  if (name == nullptr || toolkit == nullptr || toolkit->startup_assets == nullptr) return nullptr;
  const ui::StartupAssetStore::Values& values = toolkit->startup_assets->values();
  const auto found = values.find(std::string_view(name));
  return found != values.end() ? found->second.c_str() : nullptr;
}

std::string MediaSoundSystem::ReadTooBigLocation() { return ui::ReadTooBigLocation().value_or(std::string()); }

}  // namespace qor::app
