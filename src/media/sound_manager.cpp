/*
 * Keeps a DirectSound device, its primary buffer and an optional 3D listener behind free functions
 * that look up the current manager through an atomic pointer. OpenSoundOutput creates the device,
 * picks the plain or the 3D primary buffer and starts the callback thread; CloseSoundOutput undoes
 * this when the open count runs out. Secondary buffers come from the same device, so it must be
 * open before they are made.
 */
#include "media/sound_manager.h"

#include "media/sound_host.h"

namespace qor::media {
namespace {

// Does not own the manager. The destructor leaves this pointer alone, so the owner must replace it
// before destroying the current manager.
std::atomic<SoundManager*> g_current_manager{nullptr};

constexpr minwin::DWORD kPrimaryFlags = minwin::DSBCAPS_PRIMARYBUFFER | minwin::DSBCAPS_CTRLVOLUME;
// Primary, 3D control, global focus.
constexpr minwin::DWORD kPrimary3DFlags = 0x8011;
// What SetPrimaryVolume and GetPrimaryVolume open when no primary buffer is there.
constexpr uint32_t kVolumePrimaryFormat = 0x2B110208;

}  // namespace

// Unpacks rate, channels and bits from one word and derives the rest. 0x2B110110 gives 0x2B11 =
// 11025 Hz, 1 channel and 16 bits, so a frame takes 1 * 16 / 8 = 2 bytes and a second 11025 * 2 =
// 22050. The rate has 16 bits, so 65535 is its ceiling.
minwin::WAVEFORMATEX PrimaryFormat(uint32_t word) {
  const auto channels = static_cast<minwin::WORD>((word >> 8) & 0xFF);
  const auto bits = static_cast<minwin::WORD>(word & 0xFF);
  const minwin::DWORD rate = word >> 16;
  const auto align = static_cast<minwin::WORD>(channels * bits / 8);
  return {minwin::WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

SoundManager::SoundManager(SoundHost* host) : host_(host), notices_(std::make_shared<SoundNoticeQueue>()) {}

SoundManager::~SoundManager() {
  // The queue is co-owned, so dropping the manager's pointer need not destroy it; the thread is
  // joined explicitly, before the sources and the catalog go.
  notices_->Stop();
  sources_.Clear();
  catalog_.Clear();
  cd_audio_.Release();
}

const char* SoundManager::Asset(const char* name) const {
  return host_ != nullptr ? host_->StartupAssetValue(name) : nullptr;
}

SoundManager* CurrentSoundManager() { return g_current_manager.load(); }

SoundManager* SetCurrentSoundManager(SoundManager* manager) { return g_current_manager.exchange(manager); }

// The steps act on whichever manager is current, so a call for another one must do nothing. The
// thread is joined first, so no callback runs while the lists are emptied. With the thread stopped
// and the callback null, new posts are refused and ClearNotices can drop what is left.
void ShutdownSoundManager(SoundManager& manager) {
  if (CurrentSoundManager() != &manager) return;
  StopSoundCallbackThread();
  SetSoundCallback(nullptr);
  StopMusic();
  manager.catalog().Clear();
  manager.notices()->ClearNotices();
  CloseSoundOutput(1);
  manager.sources().Clear();
  manager.cd_audio().Close();
}

// Reuses a primary buffer that is already there and only sets its format again. A refused format
// leaves the buffer open, unlike in the 3D variant, so the volume calls still have a buffer to
// work on.
uint32_t OpenPrimaryBuffer(SoundManager& manager, uint32_t word) {
  manager.primary_format_ = PrimaryFormat(word);
  if (manager.primary_ == nullptr) {
    if (manager.direct_sound_ == nullptr) return kNoPrimaryBuffer;
    // DirectSound wants a size of 0 and no format when a primary buffer is created; the format
    // follows through SetFormat.
    const minwin::DSBUFFERDESC description{sizeof(minwin::DSBUFFERDESC), kPrimaryFlags, 0, 0, nullptr};
    if (manager.direct_sound_->lpVtbl->CreateSoundBuffer(manager.direct_sound_, &description, &manager.primary_,
                                                         nullptr) != minwin::S_OK) {
      manager.primary_ = nullptr;
      return kNoPrimaryBuffer;
    }
  }
  if (manager.primary_->lpVtbl->SetFormat(manager.primary_, &manager.primary_format_) != minwin::S_OK) {
    return kFormatRefused;
  }
  return kSoundDone;
}

// Goes through buffer, format, listener and looping playback in that order, since the listener is
// queried from the primary buffer. A failing SetFormat or Play releases what is held, while a
// missing listener answers 9 and leaves the buffer open without starting it.
uint32_t OpenPrimaryBuffer3D(SoundManager& manager, uint32_t word) {
  manager.primary_format_ = PrimaryFormat(word);
  if (manager.direct_sound_ == nullptr) return kNoPrimaryBuffer;
  const minwin::DSBUFFERDESC description{sizeof(minwin::DSBUFFERDESC), kPrimary3DFlags, 0, 0, nullptr};
  if (manager.primary_ == nullptr &&
      manager.direct_sound_->lpVtbl->CreateSoundBuffer(manager.direct_sound_, &description, &manager.primary_,
                                                       nullptr) != minwin::S_OK) {
    manager.primary_ = nullptr;
    return kNoPrimaryBuffer;
  }
  if (manager.primary_->lpVtbl->SetFormat(manager.primary_, &manager.primary_format_) != minwin::S_OK) {
    ReleasePrimaryBuffer(manager);
    return kFormatRefused;
  }
  void* listener = nullptr;
  if (manager.primary_->lpVtbl->QueryInterface(manager.primary_, minwin::IID_IDirectSound3DListener, &listener) !=
          minwin::S_OK ||
      listener == nullptr) {
    return kNoListener;
  }
  manager.listener_ = static_cast<minwin::IDirectSound3DListener*>(listener);
  if (manager.primary_->lpVtbl->Play(manager.primary_, 0, 0, minwin::DSBPLAY_LOOPING) != minwin::S_OK) {
    ReleasePrimaryBuffer(manager);
    return kNoPrimaryBuffer;
  }
  return kSoundDone;
}

void ReleasePrimaryBuffer(SoundManager& manager) {
  if (manager.primary_ != nullptr) {
    manager.primary_->lpVtbl->Stop(manager.primary_);
    manager.primary_->lpVtbl->Release(manager.primary_);
    manager.primary_ = nullptr;
  }
  if (manager.listener_ != nullptr) {
    manager.listener_->lpVtbl->Release(manager.listener_);
    manager.listener_ = nullptr;
  }
}

uint32_t OpenSoundOutput(minwin::HWND window, uint32_t flags, uint32_t /*value*/) {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return kSoundNoManager;
  manager->owner_window_ = window;
  if ((flags & kOpenCdAudio) != 0) manager->cd_audio_.Open(window);
  // Stays the answer when the device already exists; the cooperative level and the primary buffer
  // are then left alone.
  uint32_t result = kAlreadyOpen;
  if (manager->direct_sound_ == nullptr) {
    if (minwin::DirectSoundCreate(nullptr, &manager->direct_sound_, nullptr) != minwin::S_OK) {
      manager->direct_sound_ = nullptr;
      result = kNoDirectSound;
    } else if (manager->direct_sound_->lpVtbl->SetCooperativeLevel(manager->direct_sound_, window,
                                                                   minwin::DSSCL_EXCLUSIVE) != minwin::S_OK) {
      result = kCooperativeLevelRefused;
    } else {
      result = (flags & kOpen3D) != 0 ? OpenPrimaryBuffer3D(*manager, kPrimaryFormat3D)
                                      : OpenPrimaryBuffer(*manager, kPrimaryFormat);
    }
  }
  StartSoundCallbackThread();
  // Failed opens count too, so each call that found a manager needs its own CloseSoundOutput.
  ++manager->open_count_;
  return result;
}

void CloseSoundOutput(int force) {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return;
  --manager->open_count_;
  // After two opens the first close takes the count from 2 to 1 and returns, and the second
  // reaches 0 and falls through to the teardown. A close without an open would leave -1, so the
  // count is put back to 0 and the teardown runs as well.
  if (force == 1 || manager->open_count_ < 0) {
    manager->open_count_ = 0;
  } else if (manager->open_count_ > 0) {
    return;
  }
  StopSoundCallbackThread();
  // The sources are emptied while the device still exists.
  manager->sources_.Clear();
  ReleasePrimaryBuffer(*manager);
  if (manager->direct_sound_ != nullptr) {
    manager->direct_sound_->lpVtbl->Release(manager->direct_sound_);
    manager->direct_sound_ = nullptr;
  }
}

minwin::IDirectSound* GetDirectSound() {
  SoundManager* manager = CurrentSoundManager();
  return manager != nullptr ? manager->direct_sound() : nullptr;
}

void SetSoundCallback(SoundCallback callback) {
  if (SoundManager* manager = CurrentSoundManager()) manager->notices()->SetCallback(callback);
}

void SetDefaultSoundVolume(int32_t volume) {
  if (SoundManager* manager = CurrentSoundManager()) manager->default_volume_ = volume;
}

void SetPrimaryVolume(int32_t volume) {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return;
  if (manager->primary() == nullptr) OpenPrimaryBuffer(*manager, kVolumePrimaryFormat);
  if (minwin::IDirectSoundBuffer* primary = manager->primary()) primary->lpVtbl->SetVolume(primary, volume);
}

int32_t GetPrimaryVolume() {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return 0;
  if (manager->primary() == nullptr) OpenPrimaryBuffer(*manager, kVolumePrimaryFormat);
  minwin::IDirectSoundBuffer* primary = manager->primary();
  if (primary == nullptr) return 0;
  minwin::LONG volume = 0;
  primary->lpVtbl->GetVolume(primary, &volume);
  return volume;
}

uint32_t NewDirectSoundBuffer(const minwin::DSBUFFERDESC& description, minwin::IDirectSoundBuffer** out) {
  *out = nullptr;
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr || manager->direct_sound_ == nullptr) return kNoDirectSound;
  const minwin::HRESULT result =
      manager->direct_sound_->lpVtbl->CreateSoundBuffer(manager->direct_sound_, &description, out, nullptr);
  if (result != minwin::S_OK) {
    *out = nullptr;
    return static_cast<uint32_t>(result);
  }
  // The default is kept as an attenuation: a positive one is meant as its negative.
  if (manager->default_volume_ > 10000) {
    manager->default_volume_ = 0;
  } else if (manager->default_volume_ > 0) {
    // A default of 600 becomes -600, which the next new buffer finds already negative and uses as
    // it is.
    manager->default_volume_ = -manager->default_volume_;
  }
  (*out)->lpVtbl->SetVolume(*out, manager->default_volume_);
  return kSoundDone;
}

uint32_t DuplicateDirectSoundBuffer(minwin::IDirectSoundBuffer* source, minwin::IDirectSoundBuffer** out) {
  *out = nullptr;
  minwin::IDirectSound* device = GetDirectSound();
  if (device == nullptr) return kNoDirectSound;
  const minwin::HRESULT result = device->lpVtbl->DuplicateSoundBuffer(device, source, out);
  if (result != minwin::S_OK) *out = nullptr;
  return static_cast<uint32_t>(result);
}

// The exchange tests and sets the flag in one step, so of two competing callers only one gets
// true. That caller must call EndCollection, or later claims keep failing.
bool ClaimCollection() {
  SoundManager* manager = CurrentSoundManager();
  return manager != nullptr && !manager->collecting_.exchange(true);
}

void EndCollection() {
  if (SoundManager* manager = CurrentSoundManager()) manager->collecting_.store(false);
}

uint32_t StartSoundCallbackThread() {
  SoundManager* manager = CurrentSoundManager();
  return manager != nullptr ? manager->notices()->Start() : kSoundNoManager;
}

void StopSoundCallbackThread() {
  if (SoundManager* manager = CurrentSoundManager()) manager->notices()->Stop();
}

bool PostSoundNotice(int32_t message, uint32_t source_key, uint32_t buffer_id) {
  SoundManager* manager = CurrentSoundManager();
  return manager != nullptr && manager->notices()->Post(message, source_key, buffer_id);
}

}  // namespace qor::media
