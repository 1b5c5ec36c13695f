/*
 * Turns a request into a key, finds the loaded source under that key in the current manager and
 * passes the operation on with the request's buffer handle. Play and PlayFile load the source
 * first when the key is absent, then share PlayLoaded. The request holds no pointer to its source,
 * so a source deleted in the meantime shows up as a failed lookup.
 */
#include "media/sound_request.h"

#include <memory>

#include "core/base/campaign.h"
#include "core/base/platform_services.h"
#include "media/sound_manager.h"
#include "media/sound_source.h"
#include "os/win32_resources.h"

namespace qor::media {
namespace {

SoundSource* FindSource(SoundManager& manager, uint32_t key) { return manager.sources().Find(key); }

}  // namespace

SoundRequest::SoundRequest(uint32_t kind, int32_t module_index, int32_t resource_id, bool loop, bool keep_loaded,
                           uint32_t buffer_handle)
    : resource_id_(resource_id), module_index_(module_index), buffer_handle_(buffer_handle) {
  // A looping wave request that stays loaded gets 1 | 0x8 | 0x10 = 0x19; the playing bit is added
  // by PlayLoaded.
  flags_ = (kind & kKindMask) | (loop ? kLoopBit : 0) | (keep_loaded ? kKeepLoadedBit : 0);
}

// Keeps the kind and the option bits up to 0x40 and drops higher ones, whereas assignment copies
// the whole word.
SoundRequest::SoundRequest(const SoundRequest& other)
    : resource_id_(other.resource_id_),
      module_index_(other.module_index_),
      buffer_handle_(other.buffer_handle_),
      flags_(other.flags_ & 0x7F) {}

// Module 2 and id 300 give 0x2012C. The mask keeps a negative or large id out of the module half,
// so ids that differ by 65536 share a key.
uint32_t SoundRequest::Key() const {
  return (static_cast<uint32_t>(resource_id_) & 0xFFFF) | (static_cast<uint32_t>(module_index_) << 16);
}

// Expects a current manager, which Play has checked. Each lookup depends on the one before it, and
// a failure at any of them enters nothing in the list.
bool SoundRequest::LoadResource() {
  SoundManager* manager = CurrentSoundManager();
  if (resource_id_ == 0 || (flags_ & kKindMask) != kWaveKind) return false;
  os::HMODULE module = CurrentCampaign().GetPlatform().FindResourceModule(module_index_);
  if (module == nullptr) return false;
  const char* type = manager->Asset("wave-resource-type");
  if (type == nullptr) return false;
  os::HRSRC resource =
      os::FindResourceA(module, os::MakeIntResource(static_cast<uint16_t>(resource_id_ & 0xFFFF)), type);
  if (resource == nullptr) return false;
  const auto* bytes = static_cast<const uint8_t*>(os::LockResource(os::LoadResource(module, resource)));
  if (bytes == nullptr) return false;
  // The resource's own length bounds every read of the sound.
  const uint32_t size = os::SizeofResource(module, resource);
  auto source = std::make_unique<SoundSource>(bytes, size, kStaticBuffer, *this);
  if ((flags_ & kKeepLoadedBit) != 0) source->set_keep_loaded(1);
  // A refused insert leaves the node in the local pointer, which deletes it on return.
  return manager->sources().Insert(source) != 0;
}

bool SoundRequest::LoadFile(const char* path, int64_t offset) {
  SoundManager* manager = CurrentSoundManager();
  if (path == nullptr || (flags_ & kKindMask) != kWaveKind) return false;
  auto source = std::make_unique<SoundSource>();
  source->OpenFile(path, offset, kStreamedBuffer, *this);
  if ((flags_ & kKeepLoadedBit) != 0) source->set_keep_loaded(1);
  return manager->sources().Insert(source) != 0;
}

uint32_t SoundRequest::PlayLoaded() {
  SoundManager* manager = CurrentSoundManager();
  SoundSource* source = FindSource(*manager, Key());
  if (source == nullptr) return kSoundNotLoaded;
  const uint32_t result = source->Play(buffer_handle_, (flags_ & kLoopBit) != 0);
  // Set only on success; a failed play leaves the bit as it was.
  if (result == 0) flags_ |= kPlayingBit;
  CollectIdleSounds();
  return result;
}

uint32_t SoundRequest::Play() {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return kSoundNoManager;
  if (FindSource(*manager, Key()) == nullptr && !LoadResource()) {
    CollectIdleSounds();
    return kSoundNoManager;
  }
  return PlayLoaded();
}

uint32_t SoundRequest::PlayFile(const char* path, int64_t offset) {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return kSoundNoManager;
  // When the key is already loaded, the path and offset are not looked at and the loaded sound
  // plays.
  if (FindSource(*manager, Key()) == nullptr && !LoadFile(path, offset)) {
    CollectIdleSounds();
    return kSoundNoManager;
  }
  return PlayLoaded();
}

uint32_t SoundRequest::Stop(int free) {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return kSoundNotLoaded;
  SoundSource* source = FindSource(*manager, Key());
  if (source == nullptr) return kSoundNotLoaded;
  const uint32_t result = source->Stop(buffer_handle_, free);
  if (free == 1) CollectIdleSounds();
  return result;
}

uint32_t SoundRequest::RefreshPlaying() {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return kSoundNotLoaded;
  SoundSource* source = FindSource(*manager, Key());
  if (source == nullptr) {
    // The sound is gone, so the request must no longer count as playing or kept loaded.
    flags_ &= ~(kKeepLoadedBit | kPlayingBit);
    return kSoundNotLoaded;
  }
  return source->RefreshStatus(*this);
}

uint32_t SoundRequest::SetVolume(int32_t volume) {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return kSoundNotLoaded;
  if (volume < -10000 || volume > 0) return kSoundNoManager;
  SoundSource* source = FindSource(*manager, Key());
  if (source == nullptr) return kSoundNotLoaded;
  return source->SetVolume(buffer_handle_, volume);
}

// Deletes the shared source, so other requests with the same key lose it too and must load it
// again to play.
uint32_t SoundRequest::Unload() {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return kNothingToUnload;
  bool found = false;
  while (SoundSource* source = FindSource(*manager, Key())) {
    manager->sources().Delete(source);
    found = true;
  }
  return found ? kSoundDone : kNothingToUnload;
}

}  // namespace qor::media
