// The one sound manager of the program: the DirectSound object with its primary buffer, the loaded
// sounds, the notice queue with its callback thread and the music state. The application builds it,
// makes it current and shuts it down; every sound operation asks for the current manager and does
// nothing, answering its no-manager code, without one.
// Thread rules: everything runs on the main thread except the notice queue (any thread posts, the
// callback thread delivers) and the music notices the callback queues for the main loop's pass.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "media/music_tracks.h"
#include "media/sound_notice_queue.h"
#include "media/sound_request.h"
#include "media/sound_source.h"
#include "minwin/direct_sound.h"

namespace qor::media {

class SoundHost;

// OpenSoundOutput's codes besides 0 and 1.
inline constexpr uint32_t kNoDirectSound = 6;
inline constexpr uint32_t kAlreadyOpen = 7;
inline constexpr uint32_t kNoPrimaryBuffer = 8;
inline constexpr uint32_t kNoListener = 9;
inline constexpr uint32_t kFormatRefused = 10;
inline constexpr uint32_t kCooperativeLevelRefused = 14;
inline constexpr uint32_t kAlreadyLoaded = 15;
// OpenSoundOutput options.
inline constexpr uint32_t kOpenCdAudio = 0x10000;
inline constexpr uint32_t kOpen3D = 0x100000;
// Primary formats: rate << 16 | channels << 8 | bits.
inline constexpr uint32_t kPrimaryFormat = 0x2B110110;
inline constexpr uint32_t kPrimaryFormat3D = 0x2B110208;

minwin::WAVEFORMATEX PrimaryFormat(uint32_t word);

class SoundManager {
 public:
  // The host may be null: no assets, no large-data folder, display word 256.
  explicit SoundManager(SoundHost* host = nullptr);
  ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  SoundSourceList& sources() { return sources_; }
  SoundCatalogList& catalog() { return catalog_; }
  const std::shared_ptr<SoundNoticeQueue>& notices() const { return notices_; }
  SoundHost* host() const { return host_; }
  // Null without a host or without the asset.
  const char* Asset(const char* name) const;

  minwin::IDirectSound* direct_sound() const { return direct_sound_; }
  minwin::IDirectSoundBuffer* primary() const { return primary_; }
  int32_t open_count() const { return open_count_; }
  int32_t default_volume() const { return default_volume_; }
  const minwin::WAVEFORMATEX& primary_format() const { return primary_format_; }
  minwin::HWND owner_window() const { return owner_window_; }

  SoundRequest& music() { return music_; }
  uint32_t music_flags() const { return music_flags_; }
  const std::string& base_path() const { return base_path_; }
  int32_t music_on() const { return music_on_; }
  int32_t music_volume() const { return music_volume_; }
  CdAudioDevice& cd_audio() { return cd_audio_; }

 private:
  friend uint32_t OpenSoundOutput(minwin::HWND window, uint32_t flags, uint32_t value);
  friend void CloseSoundOutput(int force);
  friend void SetDefaultSoundVolume(int32_t volume);
  friend uint32_t NewDirectSoundBuffer(const minwin::DSBUFFERDESC& description, minwin::IDirectSoundBuffer** out);
  friend bool ClaimCollection();
  friend void EndCollection();
  friend uint32_t OpenPrimaryBuffer(SoundManager& manager, uint32_t word);
  friend uint32_t OpenPrimaryBuffer3D(SoundManager& manager, uint32_t word);
  friend void ReleasePrimaryBuffer(SoundManager& manager);
  friend void LoadSoundSettings();
  friend void PlayMusicTrack(uint32_t track);
  friend void SwitchMusicTrack(uint32_t track);
  friend void StopMusic();
  friend void SetMusicVolume(int32_t volume);
  friend void SetMusicEnabled(bool on);
  friend void OnMusicNotice(int32_t message, uint32_t source_key, uint32_t buffer_id);
  friend void RunMusicNotices();

  SoundHost* host_;
  CdAudioDevice cd_audio_;
  SoundSourceList sources_;
  SoundCatalogList catalog_;
  std::shared_ptr<SoundNoticeQueue> notices_;
  minwin::HWND owner_window_ = 0;
  minwin::IDirectSound* direct_sound_ = nullptr;
  minwin::IDirectSoundBuffer* primary_ = nullptr;
  minwin::IDirectSound3DListener* listener_ = nullptr;
  int32_t open_count_ = 0;
  int32_t default_volume_ = 0;
  minwin::WAVEFORMATEX primary_format_{};
  std::atomic<bool> collecting_{false};
  SoundRequest music_{SoundRequest::kWaveKind, 0, 0};
  uint32_t music_flags_ = 0;
  std::string base_path_;
  int32_t music_on_ = 1;
  int32_t music_volume_ = 0;
  // The music files already named as there but of no use, so each is named once.
  std::set<std::string> reported_files_;
  // Track ends the callback thread has seen, for the main loop's pass.
  std::mutex music_lock_;
  std::vector<SoundNotice> music_notices_;
};

// The manager the application made current; null before start-up and without an application. Any
// thread may read it.
SoundManager* CurrentSoundManager();
// Makes the manager current (null: none) and answers the previous one.
SoundManager* SetCurrentSoundManager(SoundManager* manager);
// Only for the current manager: stops the callback thread and the music, empties the lists and the
// queue, closes the output and the CD-audio device.
void ShutdownSoundManager(SoundManager& manager);

// Opens output for the window: a second open answers 7 and only counts. The program passes flags 1.
uint32_t OpenSoundOutput(minwin::HWND window, uint32_t flags, uint32_t value);
// Drops one open; the last (or a forced one, 1) closes everything.
void CloseSoundOutput(int force);
minwin::IDirectSound* GetDirectSound();
void SetSoundCallback(SoundCallback callback);
void SetDefaultSoundVolume(int32_t volume);
void SetPrimaryVolume(int32_t volume);
int32_t GetPrimaryVolume();
uint32_t OpenPrimaryBuffer(SoundManager& manager, uint32_t word);
uint32_t OpenPrimaryBuffer3D(SoundManager& manager, uint32_t word);
void ReleasePrimaryBuffer(SoundManager& manager);
// Every secondary buffer is made here and gets the default volume (a positive default d becomes -d, one
// above 10000 becomes 0, and is stored back); 6 without a DirectSound object.
uint32_t NewDirectSoundBuffer(const minwin::DSBUFFERDESC& description, minwin::IDirectSoundBuffer** out);
uint32_t DuplicateDirectSoundBuffer(minwin::IDirectSoundBuffer* source, minwin::IDirectSoundBuffer** out);
// The collecting flag: one collection at a time.
bool ClaimCollection();
void EndCollection();

uint32_t StartSoundCallbackThread();
void StopSoundCallbackThread();
bool PostSoundNotice(int32_t message, uint32_t source_key, uint32_t buffer_id);

}  // namespace qor::media
